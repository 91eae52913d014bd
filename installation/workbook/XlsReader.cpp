#include "installation/workbook/XlsReader.h"

#include "installation/workbook/BiffStream.h"
#include "installation/workbook/CompoundFile.h"
#include "installation/workbook/ReadError.h"
#include "installation/workbook/XlsCells.h"

#include <QDate>
#include <QFile>
#include <QLocale>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace workbook {
namespace {

using namespace xlscells;

constexpr std::int64_t MsPerDay = 86400000;
constexpr double MaxExactWhole = 9007199254740992.0; // 2^53
const std::int64_t UnixEpochJulian = QDate(1970, 1, 1).toJulianDay();

QByteArray readAll(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ReadError(QStringLiteral("无法打开文件：%1（%2）").arg(fileName, file.errorString()));
    return file.readAll();
}

// A clearer word than FreeXL's for the files people mistake for .xls workbooks. Workbooks are
// compound files; the oldest versions (BIFF2 to BIFF4) are bare record streams.
void checkSignature(const QByteArray& bytes, const QString& fileName)
{
    if (bytes.startsWith("PK\x03\x04"))
        throw ReadError(QStringLiteral("“%1”是 Excel 2007 及以后版本的工作簿（.xlsx），请另存为 Excel 97-2003 工作簿（.xls）后再读取。")
                            .arg(fileName));
    const bool legacy = bytes.size() >= 4 && bytes[0] == 0x09 && (bytes[1] == 0 || bytes[1] == 2 || bytes[1] == 4);
    if (!CompoundFile::hasSignature(bytes) && !legacy)
        throw ReadError(QStringLiteral("“%1”不是 Excel 工作簿（.xls）。").arg(fileName));
}

// The workbook stream, its compound file checked before FreeXL, which trusts its lengths.
BiffStream workbookStreamOf(const QByteArray& bytes, const QString& fileName)
{
    std::optional<BiffStream> stream;
    try {
        stream = workbookStream(bytes);
    } catch (const ReadError& e) {
        throw ReadError(QStringLiteral("Excel 工作簿已损坏，无法读取：%1（%2）").arg(fileName, e.message()));
    }
    if (!stream)
        throw ReadError(QStringLiteral("“%1”不是 Excel 工作簿（.xls）：文件中没有工作簿数据。").arg(fileName));
    return *stream;
}

void refuseFormulas(const BiffStream& stream, int sheet, const CellRange& range, const QString& fileName)
{
    std::optional<CellPosition> formula;
    try {
        formula = firstFormulaCell(stream, sheet, range);
    } catch (const ReadError& e) {
        throw ReadError(QStringLiteral("Excel 工作簿已损坏，无法读取：%1（%2）").arg(fileName, e.message()));
    }
    if (formula)
        throw ReadError(QStringLiteral("工作表的 %1 单元格是公式，读取不到公式的结果：%2。请先把公式转换为数值（复制后选择性粘贴为数值）再读取。")
                            .arg(cellName(*formula), fileName));
}

enum CellKind : std::uint8_t { NullCell, WholeCell, FractionCell, TextCell, DateCell, DateTimeCell, TimeCell };

int digits(const char* s, int count)
{
    int v = 0;
    for (int i = 0; i < count; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// Dates come as yyyy-MM-dd, date-times as yyyy-MM-dd hh:mm:ss, times as hh:mm:ss.
std::optional<std::int64_t> julianDay(const char* s, std::uint32_t length)
{
    if (length < 10 || s[4] != '-' || s[7] != '-')
        return std::nullopt;
    const QDate date(digits(s, 4), digits(s + 5, 2), digits(s + 8, 2));
    if (!date.isValid())
        return std::nullopt;
    return date.toJulianDay();
}

std::optional<std::int64_t> msOfDay(const char* s, std::uint32_t length)
{
    if (length != 8 || s[2] != ':' || s[5] != ':')
        return std::nullopt;
    const int h = digits(s, 2), m = digits(s + 3, 2), sec = digits(s + 6, 2);
    if (h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59)
        return std::nullopt;
    return ((h * 60 + m) * 60 + sec) * std::int64_t(1000);
}

std::optional<std::int64_t> dateTimeMs(const char* s, std::uint32_t length)
{
    if (length != 19 || s[10] != ' ')
        return std::nullopt;
    const auto day = julianDay(s, 10);
    const auto ms = msOfDay(s + 11, 8);
    if (!day || !ms)
        return std::nullopt;
    return (*day - UnixEpochJulian) * MsPerDay + *ms;
}

// A date text that does not parse stays text rather than being lost.
CellKind classify(const XlsCell& v)
{
    switch (v.kind) {
    case Whole:
        return WholeCell;
    case Number:
        return std::trunc(v.number) == v.number && std::fabs(v.number) <= MaxExactWhole ? WholeCell : FractionCell;
    case Text:
        return v.length == 0 ? NullCell : TextCell;
    case Date:
        return v.length == 10 && julianDay(v.text, v.length) ? DateCell : TextCell;
    case DateTime:
        return dateTimeMs(v.text, v.length) ? DateTimeCell : TextCell;
    case Time:
        return msOfDay(v.text, v.length) ? TimeCell : TextCell;
    case Boolean:
    case Error:
        return TextCell;
    }
    return NullCell;
}

std::int64_t wholeValue(const XlsCell& v)
{
    return v.kind == Whole ? v.whole : static_cast<std::int64_t>(v.number);
}

double numberValue(const XlsCell& v)
{
    return v.kind == Whole ? v.whole : v.number;
}

struct ColumnSurvey {
    unsigned kinds = 0; // bit per CellKind seen, nulls left out
    bool beyond32Bits = false;

    void add(CellKind kind, const XlsCell& v)
    {
        if (kind == NullCell)
            return;
        kinds |= 1u << kind;
        if (kind == WholeCell) {
            const std::int64_t w = wholeValue(v);
            beyond32Bits = beyond32Bits || w < std::numeric_limits<std::int32_t>::min() || w > std::numeric_limits<std::int32_t>::max();
        }
    }

    ado::DataTypeEnum type() const
    {
        auto only = [this](std::initializer_list<CellKind> allowed) {
            unsigned mask = 0;
            for (CellKind k : allowed)
                mask |= 1u << k;
            return kinds != 0 && (kinds & ~mask) == 0;
        };
        if (only({ WholeCell }))
            return beyond32Bits ? ado::adBigInt : ado::adInteger;
        if (only({ WholeCell, FractionCell }))
            return ado::adDouble;
        if (only({ DateCell }))
            return ado::adDBDate;
        if (only({ DateCell, DateTimeCell }))
            return ado::adDBTimeStamp;
        if (only({ TimeCell }))
            return ado::adDBTime;
        return ado::adVarWChar;
    }
};

void setText(ado::RowStore& store, int field, CellKind kind, const XlsCell& v)
{
    switch (kind) {
    case NullCell:
        break;
    case WholeCell:
        store.setString(field, QString::number(wholeValue(v)));
        break;
    case FractionCell:
        store.setString(field, QString::number(numberValue(v), 'g', QLocale::FloatingPointShortest));
        break;
    case TextCell:
    case DateCell:
    case DateTimeCell:
    case TimeCell:
        store.setStringUtf8(field, v.text, v.length);
        break;
    }
}

void setValue(ado::RowStore& store, int field, ado::DataTypeEnum type, const XlsCell& v)
{
    const CellKind kind = classify(v);
    if (kind == NullCell)
        return;
    switch (type) {
    case ado::adInteger:
    case ado::adBigInt:
        store.setInteger(field, wholeValue(v));
        break;
    case ado::adDouble:
        store.setDouble(field, numberValue(v));
        break;
    case ado::adDBDate:
        store.setDateJulian(field, *julianDay(v.text, v.length));
        break;
    case ado::adDBTimeStamp:
        store.setDateTimeMs(field,
            kind == DateCell ? (*julianDay(v.text, v.length) - UnixEpochJulian) * MsPerDay : *dateTimeMs(v.text, v.length));
        break;
    case ado::adDBTime:
        store.setTimeMs(field, *msOfDay(v.text, v.length));
        break;
    default:
        setText(store, field, kind, v);
        break;
    }
}

} // namespace

ado::RowStorePtr readXlsRange(const QString& fileName, const SheetQuery& query)
{
    const QByteArray bytes = readAll(fileName);
    checkSignature(bytes, fileName);
    const BiffStream stream = workbookStreamOf(bytes, fileName);
    const SheetCells cells = readSheetCells(fileName, query);
    refuseFormulas(stream, cells.sheetIndex, query.range, fileName);
    return rowsOfCells(cells);
}

ado::RowStorePtr rowsOfCells(const SheetCells& cells)
{
    // First pass: the extent of the values and each column's type.
    std::vector<ColumnSurvey> surveys;
    int usedRows = 0;
    int usedCols = 0;
    for (const XlsCell& v : cells.cells) {
        const CellKind kind = classify(v);
        if (kind == NullCell)
            continue;
        if (size_t(v.col) >= surveys.size())
            surveys.resize(size_t(v.col) + 1);
        surveys[size_t(v.col)].add(kind, v);
        usedRows = v.row + 1;
        usedCols = std::max(usedCols, v.col + 1);
    }

    std::vector<ado::FieldDef> fields;
    for (int f = 0; f < std::max(1, usedCols); ++f) {
        ado::FieldDef def;
        def.name = QStringLiteral("F%1").arg(f + 1);
        def.type = f < usedCols ? surveys[size_t(f)].type() : ado::adVarWChar;
        fields.push_back(def);
    }

    auto store = std::make_shared<ado::RowStore>(fields);
    store->reserve(usedRows);
    auto next = cells.cells.begin();
    for (int r = 0; r < usedRows; ++r) {
        store->beginRow();
        for (; next != cells.cells.end() && next->row == r; ++next)
            if (next->col < usedCols)
                setValue(*store, next->col, fields[size_t(next->col)].type, *next);
        store->endRow();
    }
    return store;
}

} // namespace workbook
