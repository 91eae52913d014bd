#include "installation/zaZovudo/Biff8Writer.h"

#include "installation/zaZovudo/CompoundFileWriter.h"
#include "installation/zaZovudo/ReportError.h"
#include "installation/zaZovudo/ReportTable.h"

#include <QHash>
#include <QtEndian>

#include <cstdint>
#include <cstring>
#include <vector>

namespace reports {

namespace {

constexpr int MaxRecordData = 8224;
constexpr int MaxTextLength = 32'767;
constexpr int RowBlock = 32;
constexpr int FirstCustomFormat = 164;
constexpr int FirstCellXf = 16; // 15 style XFs and the default cell XF come first
constexpr std::uint16_t DefaultRowHeight = 285; // twips: 14.25 points
constexpr std::uint16_t TitleRowHeight = 420;

enum Record : std::uint16_t {
    BOF = 0x0809,
    EOF_ = 0x000A,
    CODEPAGE = 0x0042,
    WINDOW1 = 0x003D,
    DATEMODE = 0x0022,
    FONT = 0x0031,
    FORMAT = 0x041E,
    XF = 0x00E0,
    STYLE = 0x0293,
    BOUNDSHEET = 0x0085,
    SST = 0x00FC,
    CONTINUE = 0x003C,
    EXTSST = 0x00FF,
    COLINFO = 0x007D,
    DIMENSIONS = 0x0200,
    ROW = 0x0208,
    LABELSST = 0x00FD,
    NUMBER = 0x0203,
    WINDOW2 = 0x023E,
    DEFCOLWIDTH = 0x0055,
};

// Fonts by their BIFF index (the index 4 does not exist).
enum Font : std::uint16_t { RegularFont = 0,
    BoldFont = 5,
    TitleFont = 6 };

class Bytes {
public:
    void u8(int v) { m_data.append(char(v)); }
    void u16(int v)
    {
        char b[2];
        qToLittleEndian(std::uint16_t(v), b);
        m_data.append(b, 2);
    }
    void u32(std::uint32_t v)
    {
        char b[4];
        qToLittleEndian(v, b);
        m_data.append(b, 4);
    }
    void f64(double v)
    {
        char b[8];
        std::memcpy(b, &v, 8);
        if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian)
            std::reverse(b, b + 8);
        m_data.append(b, 8);
    }
    void utf16(QStringView text)
    {
        for (QChar c : text)
            u16(c.unicode());
    }
    // Unicode string with a 16-bit (long) or 8-bit (short) length, always in UTF-16.
    void longString(QStringView text)
    {
        u16(int(text.size()));
        u8(1);
        utf16(text);
    }
    void shortString(QStringView text)
    {
        u8(int(text.size()));
        u8(1);
        utf16(text);
    }
    void zeros(int n) { m_data.append(n, '\0'); }
    const QByteArray& data() const { return m_data; }
    int size() const { return int(m_data.size()); }

private:
    QByteArray m_data;
};

class Stream {
public:
    void record(Record type, const Bytes& body) { record(type, body.data()); }
    void record(Record type, const QByteArray& body)
    {
        header(type, int(body.size()));
        m_data.append(body);
    }
    void header(Record type, int length)
    {
        char b[4];
        qToLittleEndian(std::uint16_t(type), b);
        qToLittleEndian(std::uint16_t(length), b + 2);
        m_data.append(b, 4);
    }
    void append(const QByteArray& raw) { m_data.append(raw); }
    qint64 position() const { return m_data.size(); }
    QByteArray& data() { return m_data; }

private:
    QByteArray m_data;
};

// Shared strings, split over SST and CONTINUE records as they fill; a string cut in two goes on
// after its CONTINUE's option byte. EXTSST points into the buckets of `bucketSize` strings.
class StringTable {
public:
    int indexOf(const QString& text)
    {
        ++m_references;
        const auto found = m_index.constFind(text);
        if (found != m_index.constEnd())
            return *found;
        const int index = int(m_strings.size());
        m_index.insert(text, index);
        m_strings.push_back(text);
        return index;
    }

    void write(Stream& out) const
    {
        const int bucketSize = std::max(8, int((m_strings.size() + 127) / 128));
        struct Bucket {
            std::uint32_t streamPosition;
            std::uint16_t recordOffset;
        };
        std::vector<Bucket> buckets;
        QByteArray record;
        qint64 recordStart = out.position();
        Record type = SST;
        auto flush = [&] {
            out.record(type, record);
            record.clear();
            type = CONTINUE;
            recordStart = out.position();
        };
        Bytes head;
        head.u32(std::uint32_t(m_references));
        head.u32(std::uint32_t(m_strings.size()));
        record = head.data();
        for (size_t i = 0; i < m_strings.size(); ++i) {
            const QString& text = m_strings[i];
            const bool compressed = isLatin1(text);
            const int charSize = compressed ? 1 : 2;
            // A string starts in the record that holds its header and its first character.
            if (record.size() + 3 + charSize > MaxRecordData)
                flush();
            if (i % size_t(bucketSize) == 0)
                buckets.push_back({std::uint32_t(recordStart + 4 + record.size()), std::uint16_t(4 + record.size())});
            char length[2];
            qToLittleEndian(std::uint16_t(text.size()), length);
            record.append(length, 2);
            record.append(char(compressed ? 0 : 1));
            qsizetype done = 0;
            while (done < text.size()) {
                const qsizetype room = (MaxRecordData - record.size()) / charSize;
                if (room <= 0) {
                    flush();
                    record.append(char(compressed ? 0 : 1));
                    continue;
                }
                const qsizetype n = std::min(room, text.size() - done);
                appendChars(record, QStringView(text).mid(done, n), compressed);
                done += n;
            }
        }
        flush();
        Bytes ext;
        ext.u16(bucketSize);
        for (const Bucket& b : buckets) {
            ext.u32(b.streamPosition);
            ext.u16(b.recordOffset);
            ext.u16(0);
        }
        out.record(EXTSST, ext);
    }

private:
    static bool isLatin1(QStringView text)
    {
        for (QChar c : text)
            if (c.unicode() > 0xFF)
                return false;
        return true;
    }

    static void appendChars(QByteArray& out, QStringView text, bool compressed)
    {
        for (QChar c : text) {
            if (compressed) {
                out.append(char(c.unicode()));
            } else {
                char b[2];
                qToLittleEndian(c.unicode(), b);
                out.append(b, 2);
            }
        }
    }

    std::vector<QString> m_strings;
    QHash<QString, int> m_index;
    qint64 m_references = 0;
};

struct XfKey {
    std::uint16_t font;
    std::uint16_t format;
    int align;
    bool border;
    friend bool operator==(const XfKey&, const XfKey&) = default;
};

size_t qHash(const XfKey& k, size_t seed = 0)
{
    return ::qHash(std::uint64_t(k.font) << 40 | std::uint64_t(k.format) << 24 | std::uint64_t(k.align) << 8 | k.border, seed);
}

// Number formats and cell formats in the order the globals list them.
class Styles {
public:
    int xf(std::uint16_t font, const QString& format, Qt::Alignment alignment, bool border = false)
    {
        const XfKey key{font, formatIndex(format), horizontal(alignment), border};
        const auto found = m_xfIndex.constFind(key);
        if (found != m_xfIndex.constEnd())
            return *found;
        const int index = FirstCellXf + int(m_xfs.size());
        m_xfIndex.insert(key, index);
        m_xfs.push_back(key);
        return index;
    }

    void write(Stream& out) const
    {
        writeFont(out, 220, false, u"宋体");
        for (int i = 0; i < 3; ++i)
            writeFont(out, 220, false, u"宋体");
        writeFont(out, 220, true, u"宋体");
        writeFont(out, 320, true, u"宋体");
        for (size_t i = 0; i < m_formats.size(); ++i) {
            Bytes b;
            b.u16(FirstCustomFormat + int(i));
            b.longString(m_formats[i]);
            out.record(FORMAT, b);
        }
        for (int i = 0; i < FirstCellXf - 1; ++i)
            writeXf(out, {RegularFont, 0, 0, false}, true, i == 0);
        writeXf(out, {RegularFont, 0, 0, false}, false, false);
        for (const XfKey& key : m_xfs)
            writeXf(out, key, false, false);
        Bytes style;
        style.u16(0x8000); // built-in style on XF 0
        style.u8(0); // Normal
        style.u8(0xFF);
        out.record(STYLE, style);
    }

private:
    std::uint16_t formatIndex(const QString& format)
    {
        if (format.isEmpty())
            return 0;
        for (size_t i = 0; i < m_formats.size(); ++i)
            if (m_formats[i] == format)
                return std::uint16_t(FirstCustomFormat + i);
        m_formats.push_back(format);
        return std::uint16_t(FirstCustomFormat + m_formats.size() - 1);
    }

    static int horizontal(Qt::Alignment alignment)
    {
        if (alignment & Qt::AlignRight)
            return 3;
        if (alignment & Qt::AlignHCenter)
            return 2;
        if (alignment & Qt::AlignLeft)
            return 1;
        return 0;
    }

    static void writeFont(Stream& out, int twips, bool bold, const char16_t* name)
    {
        Bytes b;
        b.u16(twips);
        b.u16(0);
        b.u16(0x7FFF); // automatic colour
        b.u16(bold ? 700 : 400);
        b.u16(0);
        b.u8(0);
        b.u8(0);
        b.u8(0x86); // GB2312 character set
        b.u8(0);
        b.shortString(QStringView(name));
        out.record(FONT, b);
    }

    static void writeXf(Stream& out, const XfKey& key, bool style, bool normal)
    {
        Bytes b;
        b.u16(key.font);
        b.u16(key.format);
        b.u16(style ? 0xFFF5 : 0x0001); // locked; style XFs have no parent, cells take XF 0
        b.u8(key.align | 0x20); // bottom aligned
        b.u8(0);
        b.u8(0);
        b.u8(style ? (normal ? 0 : 0xF4) : 0xF8);
        const std::uint32_t line = key.border ? 1 : 0; // thin
        b.u32(line | line << 4 | line << 8 | line << 12 | (key.border ? (64u << 16 | 64u << 23) : 0));
        b.u32(key.border ? (64u | 64u << 7) : 0);
        b.u16(0x20C0); // automatic pattern colours
        out.record(XF, b);
    }

    std::vector<QString> m_formats;
    std::vector<XfKey> m_xfs;
    QHash<XfKey, int> m_xfIndex;
};

struct Cell {
    std::uint16_t column;
    std::uint16_t xf;
    bool text;
    std::uint32_t sst;
    double value;
};

// The sheet's cells, gathered first so that the globals can list every string and format.
struct SheetCells {
    struct Row {
        std::uint16_t height;
        std::vector<Cell> cells;
    };
    std::vector<Row> rows;
    std::vector<std::uint16_t> widths; // 1/256 of a character
};

std::uint16_t columnWidth(int pixels)
{
    const double characters = pixels > 12 ? (pixels - 5) / 7.0 : pixels / 12.0;
    return std::uint16_t(std::clamp(characters * 256 + 0.5, 256.0, 255.0 * 256));
}

SheetCells gather(const ReportTable& table, const QString& title, Styles& styles, StringTable& strings)
{
    const QList<ReportColumn>& columns = table.columns();
    SheetCells sheet;
    for (const ReportColumn& c : columns)
        sheet.widths.push_back(columnWidth(c.width));
    if (!title.isEmpty()) {
        const std::uint16_t xf = std::uint16_t(styles.xf(TitleFont, QString(), {}));
        sheet.rows.push_back({TitleRowHeight, {{0, xf, true, std::uint32_t(strings.indexOf(title.left(MaxTextLength))), 0}}});
    }
    SheetCells::Row header{DefaultRowHeight, {}};
    const std::uint16_t headerXf = std::uint16_t(styles.xf(BoldFont, QString(), Qt::AlignHCenter, true));
    // Some readers refuse an empty shared string: an untitled column gets no title cell.
    for (int c = 0; c < columns.size(); ++c)
        if (!columns[c].title.isEmpty())
            header.cells.push_back({std::uint16_t(c), headerXf, true, std::uint32_t(strings.indexOf(columns[c].title)), 0});
    sheet.rows.push_back(std::move(header));

    std::vector<std::array<int, 6>> xfs(size_t(columns.size()));
    for (auto& x : xfs)
        x.fill(-1);
    const int count = table.rowCount();
    sheet.rows.reserve(sheet.rows.size() + size_t(count));
    for (int r = 0; r < count; ++r) {
        SheetCells::Row row{DefaultRowHeight, {}};
        row.cells.reserve(size_t(columns.size()));
        for (int c = 0; c < columns.size(); ++c) {
            const ReportCell cell = table.cell(r, c);
            if (cell.kind == CellKind::Blank)
                continue;
            int& xf = xfs[size_t(c)][size_t(cell.kind)];
            if (xf < 0)
                xf = styles.xf(RegularFont, columns[c].formatOf(cell.kind), columns[c].alignment);
            if (cell.kind == CellKind::Text)
                row.cells.push_back({std::uint16_t(c), std::uint16_t(xf), true,
                    std::uint32_t(strings.indexOf(cell.text.left(MaxTextLength))), 0});
            else
                row.cells.push_back({std::uint16_t(c), std::uint16_t(xf), false, 0, cell.value});
        }
        sheet.rows.push_back(std::move(row));
    }
    return sheet;
}

void writeGlobals(Stream& out, const Styles& styles, const StringTable& strings, qint64& sheetOffsetAt)
{
    Bytes bof;
    bof.u16(0x0600);
    bof.u16(0x0005);
    bof.u16(0x0DBB);
    bof.u16(0x07CC);
    bof.u32(0x00000041);
    bof.u32(0x00000006);
    out.record(BOF, bof);
    Bytes codepage;
    codepage.u16(1200);
    out.record(CODEPAGE, codepage);
    Bytes window;
    for (int v : {0x01E0, 0x005A, 0x3FCF, 0x2A4E, 0x0038, 0, 0, 1, 0x0258})
        window.u16(v);
    out.record(WINDOW1, window);
    Bytes dateMode;
    dateMode.u16(0); // days counted from 1900
    out.record(DATEMODE, dateMode);
    styles.write(out);
    Bytes sheet;
    sheet.u32(0); // patched once the sheet's place is known
    sheet.u8(0);
    sheet.u8(0);
    sheet.shortString(u"Sheet1");
    sheetOffsetAt = out.position() + 4;
    out.record(BOUNDSHEET, sheet);
    strings.write(out);
    out.record(EOF_, QByteArray());
}

void writeSheet(Stream& out, const SheetCells& sheet)
{
    Bytes bof;
    bof.u16(0x0600);
    bof.u16(0x0010);
    bof.u16(0x0DBB);
    bof.u16(0x07CC);
    bof.u32(0x00000041);
    bof.u32(0x00000006);
    out.record(BOF, bof);
    Bytes defaultWidth;
    defaultWidth.u16(8);
    out.record(DEFCOLWIDTH, defaultWidth);
    for (size_t c = 0; c < sheet.widths.size(); ++c) {
        Bytes b;
        b.u16(int(c));
        b.u16(int(c));
        b.u16(sheet.widths[c]);
        b.u16(FirstCellXf - 1);
        b.u16(0);
        b.u16(0);
        out.record(COLINFO, b);
    }
    Bytes dims;
    dims.u32(0);
    dims.u32(std::uint32_t(sheet.rows.size()));
    dims.u16(0);
    dims.u16(int(sheet.widths.size()));
    dims.u16(0);
    out.record(DIMENSIONS, dims);
    for (size_t first = 0; first < sheet.rows.size(); first += RowBlock) {
        const size_t last = std::min(sheet.rows.size(), first + RowBlock);
        for (size_t r = first; r < last; ++r) {
            const SheetCells::Row& row = sheet.rows[r];
            Bytes b;
            b.u16(int(r));
            b.u16(row.cells.empty() ? 0 : row.cells.front().column);
            b.u16(row.cells.empty() ? 0 : row.cells.back().column + 1);
            b.u16(row.height);
            b.u16(0);
            b.u16(0);
            b.u16(row.height == DefaultRowHeight ? 0x0100 : 0x0140); // custom height
            b.u16(FirstCellXf - 1);
            out.record(ROW, b);
        }
        for (size_t r = first; r < last; ++r) {
            for (const Cell& cell : sheet.rows[r].cells) {
                out.header(cell.text ? LABELSST : NUMBER, cell.text ? 10 : 14);
                Bytes b;
                b.u16(int(r));
                b.u16(cell.column);
                b.u16(cell.xf);
                if (cell.text)
                    b.u32(cell.sst);
                else
                    b.f64(cell.value);
                out.append(b.data());
            }
        }
    }
    Bytes window;
    window.u16(0x06B6);
    window.zeros(4);
    window.u16(64);
    window.zeros(10);
    out.record(WINDOW2, window);
    out.record(EOF_, QByteArray());
}

} // namespace

QByteArray Biff8Writer::workbookStream(const ReportTable& table, const QString& title)
{
    const qint64 rows = qint64(table.rowCount()) + 1 + (title.isEmpty() ? 0 : 1);
    if (rows > MaxRows)
        throw ReportError(QStringLiteral("导出的数据连同标题共 %1 行，超过了Excel 97-2003 工作簿（*.xls）每张工作表 %2 行的上限，请导出为Excel 工作簿（*.xlsx）。")
                              .arg(rows)
                              .arg(MaxRows));
    if (table.columns().size() > MaxColumns)
        throw ReportError(QStringLiteral("导出的数据共 %1 列，超过了Excel 97-2003 工作簿（*.xls）每张工作表 %2 列的上限，请导出为Excel 工作簿（*.xlsx）。")
                              .arg(table.columns().size())
                              .arg(MaxColumns));
    Styles styles;
    StringTable strings;
    const SheetCells sheet = gather(table, title, styles, strings);
    Stream out;
    qint64 sheetOffsetAt = 0;
    writeGlobals(out, styles, strings, sheetOffsetAt);
    qToLittleEndian(std::uint32_t(out.position()), out.data().data() + sheetOffsetAt);
    writeSheet(out, sheet);
    return out.data();
}

QByteArray Biff8Writer::workbook(const ReportTable& table, const QString& title)
{
    return CompoundFileWriter::build(QStringLiteral("Workbook"), workbookStream(table, title));
}

} // namespace reports
