#include "installation/workbook/XlsCells.h"

#include "installation/workbook/BiffStream.h"
#include "installation/workbook/CodePageDecoder.h"
#include "installation/workbook/CompoundFile.h"
#include "installation/workbook/NumberFormat.h"
#include "installation/workbook/ReadError.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

namespace workbook {
namespace {

using namespace xlscells;

namespace record {
constexpr std::uint16_t Bof = 0x0809;
constexpr std::uint16_t Eof = 0x000A;
constexpr std::uint16_t FilePass = 0x002F;
constexpr std::uint16_t CodePage = 0x0042;
constexpr std::uint16_t DateMode = 0x0022;
constexpr std::uint16_t Format = 0x041E;
constexpr std::uint16_t Xf = 0x00E0;
constexpr std::uint16_t BoundSheet = 0x0085;
constexpr std::uint16_t Sst = 0x00FC;
constexpr std::uint16_t Number = 0x0203;
constexpr std::uint16_t Rk = 0x027E;
constexpr std::uint16_t MulRk = 0x00BD;
constexpr std::uint16_t Label = 0x0204;
constexpr std::uint16_t RString = 0x00D6;
constexpr std::uint16_t LabelSst = 0x00FD;
constexpr std::uint16_t BoolErr = 0x0205;
constexpr std::uint16_t Formula = 0x0006;
constexpr std::uint16_t String = 0x0207;
constexpr std::uint16_t SharedFormula = 0x04BC;
constexpr std::uint16_t Array = 0x0221;
constexpr std::uint16_t Table = 0x0236;
} // namespace record

constexpr std::uint16_t Biff5 = 0x0500;
constexpr std::uint16_t Biff8 = 0x0600;
constexpr std::uint16_t Utf16CodePage = 1200;
constexpr int WorksheetType = 0;
constexpr int CancelCheckEvery = 4096;
// Serial 0 of the 1904 date system is serial 1462 of the 1900 one.
constexpr double Days1904 = 1462;

QString damagedMessage(const QString& fileName, const QString& detail)
{
    return QStringLiteral("Excel 工作簿已损坏，无法读取：%1（%2）").arg(fileName, detail);
}

void checkCancel(const CancelFlag* cancel)
{
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed))
        throw ReadError(QString());
}

const char* errorText(std::uint8_t code)
{
    switch (code) {
    case 0x00:
        return "#NULL!";
    case 0x07:
        return "#DIV/0!";
    case 0x0F:
        return "#VALUE!";
    case 0x17:
        return "#REF!";
    case 0x1D:
        return "#NAME?";
    case 0x24:
        return "#NUM!";
    case 0x2A:
        return "#N/A";
    default:
        return "#ERROR!";
    }
}

QByteArray iconvName(std::uint16_t codePage)
{
    switch (codePage) {
    case 367:
        return "ASCII";
    case 936:
        return "GB18030"; // a superset of GBK, the host's code page
    case 10000:
    case 0x8000:
        return "MACINTOSH";
    case 0x8001:
        return "CP1252";
    default:
        return "CP" + QByteArray::number(codePage);
    }
}

struct Sheet {
    QString name;
    std::uint32_t offset = 0;
    int type = 0;
};

struct Globals {
    std::uint16_t version = 0;
    bool encrypted = false;
    bool unknownCodePage = false;
    bool date1904 = false;
    std::uint16_t codePage = 1252;
    std::vector<std::uint16_t> xfFormats;
    std::map<std::uint16_t, Kind> formats;
    std::vector<Sheet> sheets;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> strings; // offset and length in the pool
    QByteArray pool;
    std::unique_ptr<CodePageDecoder> decoder; // BIFF5's 8-bit texts, by the CODEPAGE record

    bool biff8() const { return version == Biff8; }

    // An Excel 95 workbook of code page 1200 (as Gnumeric writes them) holds ASCII texts as
    // bytes and the others in UTF-16.
    void appendBytes(const QByteArray& bytes, QByteArray& utf8) const
    {
        const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u != 0 && u < 0x80;
        });
        if (ascii)
            utf8 += bytes;
        else if (codePage == Utf16CodePage)
            appendUtf16(reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()) / 2, utf8);
        else
            utf8 += decoder->decode(bytes.constData(), size_t(bytes.size())).toUtf8();
    }

    // A text of the workbook's own form: BIFF8 Unicode after its character count, BIFF5 bytes.
    void text(BiffReader& in, std::uint32_t chars, QByteArray& utf8) const
    {
        if (biff8())
            in.unicodeString(chars, utf8);
        else
            appendBytes(in.bytes(chars), utf8);
    }

    Kind kindOfXf(std::uint16_t xf) const
    {
        if (xf >= xfFormats.size())
            return Number;
        const std::uint16_t format = xfFormats[xf];
        const auto custom = formats.find(format);
        return custom != formats.end() ? custom->second : builtInFormatKind(format);
    }
};

Globals readGlobals(const QByteArray& stream, const CancelFlag* cancel)
{
    Globals g;
    BiffRecords records(stream, 0);
    BiffRecord r;
    if (!records.next(r) || r.type != record::Bof || r.length < 4)
        throw ReadError(QStringLiteral("工作簿数据的开头不对"));
    g.version = BiffReader(r).u16();
    if (g.version != Biff5 && g.version != Biff8)
        return g;
    if (!g.biff8())
        g.decoder = std::make_unique<CodePageDecoder>(iconvName(g.codePage));
    for (int seen = 0; records.next(r) && r.type != record::Eof; ++seen) {
        if (seen % CancelCheckEvery == 0)
            checkCancel(cancel);
        switch (r.type) {
        case record::FilePass:
            g.encrypted = true;
            return g;
        case record::CodePage:
            g.codePage = BiffReader(r).u16();
            if (!g.biff8() && g.codePage != Utf16CodePage) {
                if (!CodePageDecoder::isDecodable(iconvName(g.codePage))) {
                    g.unknownCodePage = true;
                    return g;
                }
                g.decoder = std::make_unique<CodePageDecoder>(iconvName(g.codePage));
            }
            break;
        case record::DateMode:
            g.date1904 = BiffReader(r).u16() == 1;
            break;
        case record::Xf: {
            BiffReader in(r);
            in.u16();
            g.xfFormats.push_back(in.u16());
            break;
        }
        case record::Format: {
            BiffReader in(r);
            const std::uint16_t id = in.u16();
            QByteArray code;
            if (g.biff8())
                in.unicodeString(in.u16(), code);
            else
                g.appendBytes(in.bytes(in.u8()), code);
            g.formats[id] = formatCodeKind(std::string_view(code.constData(), std::size_t(code.size())));
            break;
        }
        case record::BoundSheet: {
            BiffReader in(r);
            Sheet sheet;
            sheet.offset = in.u32();
            in.u8();
            sheet.type = in.u8();
            QByteArray name;
            const std::uint8_t chars = in.u8();
            if (g.biff8())
                in.unicodeString(chars, name);
            else
                g.appendBytes(in.bytes(chars), name);
            sheet.name = QString::fromUtf8(name);
            g.sheets.push_back(sheet);
            break;
        }
        case record::Sst: {
            BiffReader in(r, records);
            in.skip(8);
            for (int n = 0; !in.atEnd(); ++n) {
                if (n % CancelCheckEvery == 0)
                    checkCancel(cancel);
                const std::uint32_t chars = in.u16();
                const auto start = std::uint32_t(g.pool.size());
                in.unicodeString(chars, g.pool);
                g.strings.emplace_back(start, std::uint32_t(g.pool.size()) - start);
            }
            break;
        }
        default:
            break;
        }
    }
    return g;
}

bool sameIgnoringAsciiCase(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        if (lower(x) != lower(y))
            return false;
    }
    return true;
}

int findSheet(const Globals& g, const QString& name)
{
    if (name.isEmpty()) {
        const auto first = std::find_if(g.sheets.begin(), g.sheets.end(), [](const Sheet& s) { return s.type == WorksheetType; });
        return first == g.sheets.end() ? -1 : int(first - g.sheets.begin());
    }
    int caseless = -1;
    for (size_t i = 0; i < g.sheets.size(); ++i) {
        if (g.sheets[i].type != WorksheetType)
            continue;
        if (g.sheets[i].name == name)
            return int(i);
        if (caseless < 0 && sameIgnoringAsciiCase(g.sheets[i].name, name))
            caseless = int(i);
    }
    return caseless;
}

double rkValue(std::uint32_t rk, bool& whole)
{
    const bool hundredths = rk & 0x01;
    double v;
    if (rk & 0x02) {
        v = double(std::int32_t(rk) >> 2);
    } else {
        const std::uint64_t bits = std::uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    whole = (rk & 0x02) && !hundredths;
    return hundredths ? v / 100 : v;
}

struct TooManyCells {
};

// Collects the cells of the range; texts go to the sheet's data and get their pointers once
// it is complete, since it grows while it is read.
class CellCollector {
public:
    CellCollector(const Globals& globals, const CellRange& range)
        : m_globals(globals)
        , m_range(range)
        , m_capacity(std::size_t(range.lastRow - range.firstRow + 1) * std::size_t(range.lastCol - range.firstCol + 1))
    {
    }

    bool inRange(int row, int col) const
    {
        return row >= m_range.firstRow && row <= m_range.lastRow && col >= m_range.firstCol && col <= m_range.lastCol;
    }

    void number(int row, int col, std::uint16_t xf, double v, bool whole)
    {
        if (!inRange(row, col))
            return;
        if (!std::isfinite(v)) {
            error(row, col, 0x24);
            return;
        }
        XlsCell& cell = add(row, col);
        const Kind kind = m_globals.kindOfXf(xf);
        if (kind != Number) {
            cell.kind = kind;
            cell.number = m_globals.date1904 ? v + Days1904 : v;
        } else if (whole) {
            cell.kind = Whole;
            cell.whole = std::int32_t(v);
        } else {
            cell.kind = Number;
            cell.number = v;
        }
    }

    void boolean(int row, int col, bool v)
    {
        if (!inRange(row, col))
            return;
        XlsCell& cell = add(row, col);
        cell.kind = Boolean;
        cell.whole = v ? 1 : 0;
    }

    void error(int row, int col, std::uint8_t code)
    {
        if (!inRange(row, col))
            return;
        const char* text = errorText(code);
        const auto start = std::uint32_t(m_sheet.data.size());
        m_sheet.data.append(text);
        addText(row, col, Error, start, std::uint32_t(std::strlen(text)));
    }

    // A text already in the sheet's data from `start` on.
    void text(int row, int col, std::uint32_t start)
    {
        const auto length = std::uint32_t(m_sheet.data.size()) - start;
        if (length == 0 || !inRange(row, col)) {
            m_sheet.data.truncate(start);
            return;
        }
        addText(row, col, Text, start, length);
    }

    void sharedText(int row, int col, std::uint32_t index)
    {
        if (!inRange(row, col))
            return;
        if (index >= m_globals.strings.size())
            throw ReadError(QStringLiteral("%1 单元格引用的共享文字不存在").arg(cellName({row, col})));
        const auto [start, length] = m_globals.strings[index];
        if (length == 0)
            return;
        XlsCell& cell = add(row, col);
        cell.kind = Text;
        cell.length = length;
        m_shared.emplace_back(m_sheet.cells.size() - 1, start);
    }

    QByteArray& data() { return m_sheet.data; }

    SheetCells finish(int sheetIndex)
    {
        m_sheet.sheetIndex = sheetIndex;
        // Shared texts point into the workbook's string table, which the sheet's data holds too.
        const auto poolStart = std::uint32_t(m_sheet.data.size());
        m_sheet.data.append(m_globals.pool);
        for (const auto& [cell, start] : m_shared)
            m_own.emplace_back(cell, start + poolStart);
        const char* data = m_sheet.data.constData();
        for (const auto& [cell, start] : m_own)
            m_sheet.cells[cell].text = data + start;
        auto byPosition = [](const XlsCell& a, const XlsCell& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; };
        std::vector<XlsCell>& cells = m_sheet.cells;
        const bool strictlyOrdered
            = std::adjacent_find(cells.begin(), cells.end(), [&](const XlsCell& a, const XlsCell& b) { return !byPosition(a, b); })
            == cells.end();
        if (!strictlyOrdered) {
            std::stable_sort(cells.begin(), cells.end(), byPosition);
            // A cell written twice keeps its last value, as Excel shows it.
            std::vector<XlsCell> unique;
            for (const XlsCell& c : cells) {
                if (!unique.empty() && unique.back().row == c.row && unique.back().col == c.col)
                    unique.back() = c;
                else
                    unique.push_back(c);
            }
            cells.swap(unique);
        }
        return std::move(m_sheet);
    }

private:
    XlsCell& add(int row, int col)
    {
        if (m_sheet.cells.size() >= m_capacity)
            throw ReadError(QStringLiteral("单元格多于工作表的容量"));
        if (m_sheet.cells.size() == MaxXlsCells)
            throw TooManyCells();
        XlsCell& cell = m_sheet.cells.emplace_back();
        cell.row = row - m_range.firstRow;
        cell.col = col - m_range.firstCol;
        return cell;
    }

    void addText(int row, int col, Kind kind, std::uint32_t start, std::uint32_t length)
    {
        XlsCell& cell = add(row, col);
        cell.kind = kind;
        cell.length = length;
        m_own.emplace_back(m_sheet.cells.size() - 1, start);
    }

    const Globals& m_globals;
    CellRange m_range;
    std::size_t m_capacity;
    SheetCells m_sheet;
    std::vector<std::pair<std::size_t, std::uint32_t>> m_own;
    std::vector<std::pair<std::size_t, std::uint32_t>> m_shared;
};

struct CellHeader {
    int row;
    int col;
    std::uint16_t xf;
};

CellHeader cellHeader(BiffReader& in)
{
    const int row = in.u16();
    const int col = in.u16();
    return {row, col, in.u16()};
}

SheetCells readSheet(const QByteArray& stream, const Globals& g, int sheetIndex, const CellRange& range, const CancelFlag* cancel)
{
    BiffRecords records(stream, g.sheets[size_t(sheetIndex)].offset);
    BiffRecord r;
    if (!records.next(r) || r.type != record::Bof)
        throw ReadError(QStringLiteral("工作表“%1”的开头不对").arg(g.sheets[size_t(sheetIndex)].name));

    CellCollector cells(g, range);
    // A formula whose text result follows in a STRING record.
    bool textPending = false;
    CellPosition pending;
    int depth = 1; // charts and other objects inside the sheet have their own BOF and EOF
    for (int seen = 0; depth > 0 && records.next(r); ++seen) {
        if (seen % CancelCheckEvery == 0)
            checkCancel(cancel);
        if (r.type == record::Bof) {
            ++depth;
            continue;
        }
        if (r.type == record::Eof) {
            --depth;
            continue;
        }
        if (depth > 1)
            continue;
        if (textPending && r.type != record::String && r.type != record::SharedFormula && r.type != record::Array
            && r.type != record::Table)
            textPending = false;
        switch (r.type) {
        case record::Number: {
            BiffReader in(r);
            const CellHeader h = cellHeader(in);
            cells.number(h.row, h.col, h.xf, in.f64(), false);
            break;
        }
        case record::Rk: {
            BiffReader in(r);
            const CellHeader h = cellHeader(in);
            bool whole = false;
            const double v = rkValue(in.u32(), whole);
            cells.number(h.row, h.col, h.xf, v, whole);
            break;
        }
        case record::MulRk: {
            BiffReader in(r);
            const int row = in.u16();
            const int first = in.u16();
            if (r.length < 6)
                throw ReadError(QStringLiteral("MULRK 记录不完整"));
            const int count = (r.length - 6) / 6;
            for (int i = 0; i < count; ++i) {
                const std::uint16_t xf = in.u16();
                bool whole = false;
                const double v = rkValue(in.u32(), whole);
                cells.number(row, first + i, xf, v, whole);
            }
            break;
        }
        case record::Label:
        case record::RString: {
            BiffReader in(r, records);
            const CellHeader h = cellHeader(in);
            const auto start = std::uint32_t(cells.data().size());
            g.text(in, in.u16(), cells.data());
            cells.text(h.row, h.col, start);
            break;
        }
        case record::LabelSst: {
            BiffReader in(r);
            const CellHeader h = cellHeader(in);
            cells.sharedText(h.row, h.col, in.u32());
            break;
        }
        case record::BoolErr: {
            BiffReader in(r);
            const CellHeader h = cellHeader(in);
            const std::uint8_t value = in.u8();
            if (in.u8() != 0)
                cells.error(h.row, h.col, value);
            else
                cells.boolean(h.row, h.col, value != 0);
            break;
        }
        case record::Formula: {
            BiffReader in(r);
            const CellHeader h = cellHeader(in);
            unsigned char result[8];
            for (unsigned char& b : result)
                b = in.u8();
            if (result[6] != 0xFF || result[7] != 0xFF) {
                double v;
                std::memcpy(&v, result, sizeof v);
                cells.number(h.row, h.col, h.xf, v, false);
                break;
            }
            switch (result[0]) {
            case 0:
                textPending = true;
                pending = {h.row, h.col};
                break;
            case 1:
                cells.boolean(h.row, h.col, result[2] != 0);
                break;
            case 2:
                cells.error(h.row, h.col, result[2]);
                break;
            default: // an empty text
                break;
            }
            break;
        }
        case record::String: {
            if (!textPending)
                break;
            BiffReader in(r, records);
            const auto start = std::uint32_t(cells.data().size());
            g.text(in, in.u16(), cells.data());
            cells.text(pending.row, pending.col, start);
            textPending = false;
            break;
        }
        default:
            break;
        }
    }
    return cells.finish(sheetIndex);
}

} // namespace

QString xlsTooLarge(const QString& fileName, qint64 bytes)
{
    return QStringLiteral("Excel 工作簿“%1”太大（%2 MB），最多读取 %3 MB 的 .xls 文件。")
        .arg(fileName)
        .arg(bytes / (1024 * 1024))
        .arg(MaxXlsFileBytes / (1024 * 1024));
}

QString readCancelled(const QString& fileName)
{
    return QStringLiteral("已取消读取“%1”，未导入任何数据。").arg(fileName);
}

SheetCells readXlsCells(const QByteArray& file, const QString& fileName, const SheetQuery& query, const CancelFlag* cancel)
{
    if (file.size() > MaxXlsFileBytes)
        throw ReadError(xlsTooLarge(fileName, file.size()));
    if (file.startsWith("PK\x03\x04"))
        throw ReadError(QStringLiteral("“%1”是 Excel 2007 及以后版本的工作簿，请把文件的扩展名改为 .xlsx 后再读取。").arg(fileName));
    const bool legacy = file.size() >= 4 && file[0] == 0x09 && (file[1] == 0 || file[1] == 2 || file[1] == 4);
    if (legacy)
        throw ReadError(QStringLiteral("“%1”是 Excel 4.0 或更早版本的工作簿，无法读取，请另存为 Excel 97-2003 工作簿（.xls）后再读取。").arg(fileName));
    if (!CompoundFile::hasSignature(file))
        throw ReadError(QStringLiteral("“%1”不是 Excel 工作簿（.xls）。").arg(fileName));

    auto failed = [&](const ReadError& e) {
        if (cancel != nullptr && cancel->load())
            return ReadError(readCancelled(fileName));
        return ReadError(damagedMessage(fileName, e.message()));
    };

    std::optional<QByteArray> stream;
    Globals globals;
    try {
        stream = workbookStream(file);
        if (stream)
            globals = readGlobals(*stream, cancel);
    } catch (const ReadError& e) {
        throw failed(e);
    }
    if (!stream)
        throw ReadError(QStringLiteral("“%1”不是 Excel 工作簿（.xls）：文件中没有工作簿数据。").arg(fileName));
    if (globals.version != Biff5 && globals.version != Biff8)
        throw ReadError(QStringLiteral("“%1”是早期版本的 Excel 工作簿，无法读取，请另存为 Excel 97-2003 工作簿（.xls）后再读取。").arg(fileName));
    if (globals.encrypted)
        throw ReadError(QStringLiteral("工作簿有密码保护，无法读取：%1").arg(fileName));
    if (globals.unknownCodePage)
        throw ReadError(QStringLiteral("工作簿的文字编码（代码页 %1）无法识别，无法读取：%2").arg(globals.codePage).arg(fileName));

    const int sheet = findSheet(globals, query.sheetName);
    if (sheet < 0 && query.sheetName.isEmpty())
        throw ReadError(QStringLiteral("工作簿中没有工作表：%1").arg(fileName));
    if (sheet < 0)
        throw ReadError(QStringLiteral("工作簿中没有名为“%1”的工作表：%2").arg(query.sheetName, fileName));
    try {
        return readSheet(*stream, globals, sheet, query.range, cancel);
    } catch (const TooManyCells&) {
        throw ReadError(QStringLiteral("工作表中有值的单元格过多（超过 %L1 个），无法读取：%2").arg(MaxXlsCells).arg(fileName));
    } catch (const ReadError& e) {
        throw failed(e);
    }
}

} // namespace workbook
