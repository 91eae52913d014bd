#include "installation/workbook/XlsReader.h"

#include "installation/workbook/CompoundFile.h"
#include "installation/workbook/FormulaCells.h"
#include "installation/workbook/ReadError.h"

#include <QDate>
#include <QFile>
#include <QLocale>

#include <freexl.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace workbook {
namespace {

constexpr std::int64_t MsPerDay = 86400000;
constexpr double MaxExactWhole = 9007199254740992.0; // 2^53
const std::int64_t UnixEpochJulian = QDate(1970, 1, 1).toJulianDay();

class FreeXlHandle {
public:
    explicit FreeXlHandle(const QString& fileName)
        : m_rc(freexl_open(QFile::encodeName(fileName).constData(), &m_handle))
    {
    }
    ~FreeXlHandle()
    {
        if (m_handle != nullptr)
            freexl_close(m_handle);
    }
    FreeXlHandle(const FreeXlHandle&) = delete;
    FreeXlHandle& operator=(const FreeXlHandle&) = delete;

    int openResult() const { return m_rc; }
    const void* get() const { return m_handle; }

private:
    const void* m_handle = nullptr;
    int m_rc;
};

QString damaged(const QString& fileName, int rc)
{
    return QStringLiteral("Excel 工作簿已损坏，无法读取：%1（错误代码 %2）").arg(fileName).arg(rc);
}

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

void checkOpened(const FreeXlHandle& xls, const QString& fileName)
{
    switch (xls.openResult()) {
    case FREEXL_OK:
        // FreeXL reports some parse failures as success without a handle.
        if (xls.get() == nullptr)
            throw ReadError(QStringLiteral("Excel 工作簿无法读取：%1（文件已损坏，或含有无法解析的内容）").arg(fileName));
        break;
    case FREEXL_FILE_NOT_FOUND:
        throw ReadError(QStringLiteral("无法打开文件：%1").arg(fileName));
    case FREEXL_INSUFFICIENT_MEMORY:
        throw ReadError(QStringLiteral("内存不足，无法读取工作簿：%1").arg(fileName));
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        throw ReadError(QStringLiteral("“%1”不是 Excel 工作簿（.xls）：文件中没有工作簿数据。").arg(fileName));
    case FREEXL_UNSUPPORTED_CHARSET:
    case FREEXL_INVALID_CHARACTER:
        throw ReadError(QStringLiteral("工作簿的文字编码无法识别：%1").arg(fileName));
    default:
        throw ReadError(damaged(fileName, xls.openResult()));
    }
    // Some FreeXL versions answer a protected workbook with a number other than OBFUSCATED.
    unsigned int password = 0;
    if (freexl_get_info(xls.get(), FREEXL_BIFF_PASSWORD, &password) != FREEXL_OK || password != FREEXL_BIFF_PLAIN)
        throw ReadError(QStringLiteral("工作簿有密码保护，无法读取：%1").arg(fileName));
}

unsigned short findSheet(const FreeXlHandle& xls, const QString& name, const QString& fileName)
{
    unsigned int count = 0;
    if (freexl_get_info(xls.get(), FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0)
        throw ReadError(QStringLiteral("工作簿中没有工作表：%1").arg(fileName));
    if (name.isEmpty())
        return 0;
    std::optional<unsigned short> caseless;
    for (unsigned int i = 0; i < count && i <= std::numeric_limits<unsigned short>::max(); ++i) {
        const char* utf8 = nullptr;
        if (freexl_get_worksheet_name(xls.get(), static_cast<unsigned short>(i), &utf8) != FREEXL_OK || utf8 == nullptr)
            continue;
        const QString sheet = QString::fromUtf8(utf8);
        if (sheet == name)
            return static_cast<unsigned short>(i);
        if (!caseless && sheet.compare(name, Qt::CaseInsensitive) == 0)
            caseless = static_cast<unsigned short>(i);
    }
    if (!caseless)
        throw ReadError(QStringLiteral("工作簿中没有名为“%1”的工作表：%2").arg(name, fileName));
    return *caseless;
}

enum CellKind : std::uint8_t { Null, Whole, Fraction, Text, Date, DateTime, Time };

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

// FreeXL writes dates as yyyy-MM-dd, date-times as yyyy-MM-dd hh:mm:ss, times as hh:mm:ss.
std::optional<std::int64_t> julianDay(const char* s)
{
    if (std::strlen(s) < 10 || s[4] != '-' || s[7] != '-')
        return std::nullopt;
    const QDate date(digits(s, 4), digits(s + 5, 2), digits(s + 8, 2));
    if (!date.isValid())
        return std::nullopt;
    return date.toJulianDay();
}

std::optional<std::int64_t> msOfDay(const char* s)
{
    if (std::strlen(s) != 8 || s[2] != ':' || s[5] != ':')
        return std::nullopt;
    const int h = digits(s, 2), m = digits(s + 3, 2), sec = digits(s + 6, 2);
    if (h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59)
        return std::nullopt;
    return ((h * 60 + m) * 60 + sec) * std::int64_t(1000);
}

std::optional<std::int64_t> dateTimeMs(const char* s)
{
    if (std::strlen(s) != 19 || s[10] != ' ')
        return std::nullopt;
    const auto day = julianDay(s);
    const auto ms = msOfDay(s + 11);
    if (!day || !ms)
        return std::nullopt;
    return (*day - UnixEpochJulian) * MsPerDay + *ms;
}

CellKind classify(const FreeXL_CellValue& v)
{
    switch (v.type) {
    case FREEXL_CELL_INT:
        return Whole;
    case FREEXL_CELL_DOUBLE:
        return std::trunc(v.value.double_value) == v.value.double_value && std::fabs(v.value.double_value) <= MaxExactWhole
            ? Whole
            : Fraction;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        return v.value.text_value == nullptr || v.value.text_value[0] == '\0' ? Null : Text;
    case FREEXL_CELL_DATE:
        return julianDay(v.value.text_value) && std::strlen(v.value.text_value) == 10 ? Date : Text;
    case FREEXL_CELL_DATETIME:
        return dateTimeMs(v.value.text_value) ? DateTime : Text;
    case FREEXL_CELL_TIME:
        return msOfDay(v.value.text_value) ? Time : Text;
    default:
        return Null;
    }
}

std::int64_t wholeValue(const FreeXL_CellValue& v)
{
    return v.type == FREEXL_CELL_INT ? v.value.int_value : static_cast<std::int64_t>(v.value.double_value);
}

double numberValue(const FreeXL_CellValue& v)
{
    return v.type == FREEXL_CELL_INT ? v.value.int_value : v.value.double_value;
}

struct ColumnSurvey {
    unsigned kinds = 0; // bit per CellKind seen, nulls left out
    bool beyond32Bits = false;

    void add(CellKind kind, const FreeXL_CellValue& v)
    {
        if (kind == Null)
            return;
        kinds |= 1u << kind;
        if (kind == Whole) {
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
        if (only({ Whole }))
            return beyond32Bits ? ado::adBigInt : ado::adInteger;
        if (only({ Whole, Fraction }))
            return ado::adDouble;
        if (only({ Date }))
            return ado::adDBDate;
        if (only({ Date, DateTime }))
            return ado::adDBTimeStamp;
        if (only({ Time }))
            return ado::adDBTime;
        return ado::adVarWChar;
    }
};

class CellSource {
public:
    CellSource(const FreeXlHandle& xls, const QString& fileName)
        : m_xls(xls)
        , m_fileName(fileName)
    {
    }

    FreeXL_CellValue at(unsigned int row, unsigned short col) const
    {
        FreeXL_CellValue v {};
        const int rc = freexl_get_cell_value(m_xls.get(), row, col, &v);
        if (rc != FREEXL_OK)
            throw ReadError(QStringLiteral("Excel 工作簿已损坏：第 %1 行第 %2 列的单元格无法读取（错误代码 %3）：%4")
                                .arg(row + 1)
                                .arg(col + 1)
                                .arg(rc)
                                .arg(m_fileName));
        return v;
    }

private:
    const FreeXlHandle& m_xls;
    const QString& m_fileName;
};

void setText(ado::RowStore& store, int field, CellKind kind, const FreeXL_CellValue& v)
{
    switch (kind) {
    case Null:
        break;
    case Whole:
        store.setString(field, QString::number(wholeValue(v)));
        break;
    case Fraction:
        store.setString(field, QString::number(numberValue(v), 'g', QLocale::FloatingPointShortest));
        break;
    case Text:
    case Date:
    case DateTime:
    case Time:
        store.setStringUtf8(field, v.value.text_value, std::strlen(v.value.text_value));
        break;
    }
}

void setValue(ado::RowStore& store, int field, ado::DataTypeEnum type, const FreeXL_CellValue& v)
{
    const CellKind kind = classify(v);
    if (kind == Null)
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
        store.setDateJulian(field, *julianDay(v.value.text_value));
        break;
    case ado::adDBTimeStamp:
        store.setDateTimeMs(field,
            kind == Date ? (*julianDay(v.value.text_value) - UnixEpochJulian) * MsPerDay : *dateTimeMs(v.value.text_value));
        break;
    case ado::adDBTime:
        store.setTimeMs(field, *msOfDay(v.value.text_value));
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
    const FreeXlHandle xls(fileName);
    checkOpened(xls, fileName);
    const unsigned short sheet = findSheet(xls, query.sheetName, fileName);
    std::optional<CellPosition> formula;
    try {
        formula = firstFormulaCell(bytes, sheet, query.range);
    } catch (const ReadError& e) {
        throw ReadError(QStringLiteral("Excel 工作簿已损坏，无法读取：%1（%2）").arg(fileName, e.message()));
    }
    if (formula)
        throw ReadError(QStringLiteral("工作表的 %1 单元格是公式，读取不到公式的结果：%2。请先把公式转换为数值（复制后选择性粘贴为数值）再读取。")
                            .arg(cellName(*formula), fileName));
    unsigned int sheetRows = 0;
    unsigned short sheetCols = 0;
    if (freexl_select_active_worksheet(xls.get(), sheet) != FREEXL_OK
        || freexl_worksheet_dimensions(xls.get(), &sheetRows, &sheetCols) != FREEXL_OK)
        throw ReadError(damaged(fileName, FREEXL_BIFF_ILLEGAL_SHEET_INDEX));

    const CellRange& range = query.range;
    const int lastRow = std::min<std::int64_t>(range.lastRow, std::int64_t(sheetRows) - 1);
    const int lastCol = std::min<int>(range.lastCol, int(sheetCols) - 1);
    const CellSource cells(xls, fileName);

    // First pass: the extent of the values and each column's type.
    std::vector<ColumnSurvey> surveys(size_t(std::max(0, lastCol - range.firstCol + 1)));
    int usedRows = 0;
    int usedCols = 0;
    for (int r = range.firstRow; r <= lastRow; ++r) {
        for (int c = range.firstCol; c <= lastCol; ++c) {
            const FreeXL_CellValue v = cells.at(unsigned(r), static_cast<unsigned short>(c));
            const CellKind kind = classify(v);
            if (kind == Null)
                continue;
            surveys[size_t(c - range.firstCol)].add(kind, v);
            usedRows = r - range.firstRow + 1;
            usedCols = std::max(usedCols, c - range.firstCol + 1);
        }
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
    for (int r = 0; r < usedRows; ++r) {
        store->beginRow();
        for (int f = 0; f < usedCols; ++f)
            setValue(*store, f, fields[size_t(f)].type,
                cells.at(unsigned(range.firstRow + r), static_cast<unsigned short>(range.firstCol + f)));
        store->endRow();
    }
    return store;
}

} // namespace workbook
