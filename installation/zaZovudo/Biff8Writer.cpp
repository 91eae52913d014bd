/*
 * Turns a report table into a BIFF8 workbook with one sheet and hands it to CompoundFileWriter as
 * the stream "Workbook". The sheet is written first, into its own buffer; as its rows pass, Styles
 * and StringTable give each cell its format and string numbers and remember what they gave out.
 * The globals are written afterwards and list those formats and strings in the same order, so no
 * number may be asked for once the globals are begun. Sizes and offsets known only later are
 * written as zero and patched in place. Both buffers stay in memory until the final call writes to
 * the device.
 */
#include "installation/zaZovudo/Biff8Writer.h"

#include "installation/zaZovudo/CompoundFileWriter.h"
#include "installation/zaZovudo/ReportError.h"
#include "installation/zaZovudo/ReportTable.h"

#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace reports {

namespace {

// The most data bytes one BIFF8 record may hold, its 4-byte header not counted.
constexpr int MaxRecordData = 8224;
// Excel's limit for the text of one cell, in UTF-16 units; writeRows cuts titles and text cells to
// it.
constexpr int MaxTextLength = 32'767;
constexpr int RowBlock = 32;
// Numbers below this belong to formats built into Excel, so the workbook's own FORMAT records
// start here.
constexpr int FirstCustomFormat = 164;
constexpr int FirstCellXf = 16; // 15 style XFs and the default cell XF come first
constexpr std::uint16_t DefaultRowHeight = 285; // twips: 14.25 points
constexpr std::uint16_t TitleRowHeight = 420;

// The trailing underscore in EOF_ keeps the name clear of the EOF macro of the C library.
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

// A part of the workbook stream: records appended in place, fields little-endian.
class Bytes {
public:
    void reserve(size_t bytes) { m_data.reserve(bytes); }
    // Room for `n` more bytes, to be filled by the caller.
    char* extend(size_t n)
    {
        // resize() zeroes the new bytes, which zeros() and the room for ROW records count on. The
        // pointer holds only until the buffer next grows, so it has to be filled before anything
        // else is appended.
        const size_t at = m_data.size();
        m_data.resize(at + n);
        return m_data.data() + at;
    }
    // For patching bytes already written. Callers keep offsets rather than pointers, because
    // appending may move the buffer.
    char* at(size_t offset) { return m_data.data() + offset; }

    void u8(int v) { *extend(1) = char(v); }
    void u16(int v) { qToLittleEndian(std::uint16_t(v), extend(2)); }
    void u32(std::uint32_t v) { qToLittleEndian(v, extend(4)); }
    void f64(double v) { qToLittleEndian(std::bit_cast<std::uint64_t>(v), extend(8)); }
    void utf16(QStringView text)
    {
        char* out = extend(2 * size_t(text.size()));
        for (QChar c : text) {
            qToLittleEndian(c.unicode(), out);
            out += 2;
        }
    }
    // Unicode string with a 16-bit (long) or 8-bit (short) length, always in UTF-16.
    void longString(QStringView text)
    {
        // The length counts UTF-16 units, not bytes; the option byte 1 after it says that each
        // unit takes two bytes.
        u16(int(text.size()));
        u8(1);
        utf16(text);
    }
    void shortString(QStringView text)
    {
        // One byte of length, so the text may have at most 255 units.
        u8(int(text.size()));
        u8(1);
        utf16(text);
    }
    void zeros(int n) { extend(size_t(n)); }

    void header(Record type, int length)
    {
        u16(type);
        u16(length);
    }
    // Writes the body as one record without splitting it, so it must fit MaxRecordData; only
    // StringTable::write spreads its data over CONTINUE records.
    void record(Record type, const Bytes& body)
    {
        header(type, int(body.size()));
        append(body);
    }
    void append(const Bytes& raw) { m_data.insert(m_data.end(), raw.m_data.begin(), raw.m_data.end()); }

    size_t size() const { return m_data.size(); }
    QByteArrayView view() const { return QByteArrayView(m_data.data(), qsizetype(m_data.size())); }

private:
    std::vector<char> m_data;
};

// Shared strings, split over SST and CONTINUE records as they fill; a string cut in two goes on
// after its CONTINUE's option byte. EXTSST points into the buckets of `bucketSize` strings.
// The strings' characters are kept in one pool, found again through an open-addressing table of
// their hashes, so that a string is hashed once, stored once and never rehashed.
class StringTable {
public:
    // Returns the string's index in the SST, the same for equal texts. Each call also counts as
    // one use by a cell, so call it once for each text cell written: the SST opens with that
    // total.
    std::uint32_t indexOf(QStringView text)
    {
        ++m_references;
        const auto hash = std::uint32_t(qHash(text));
        // Runs before the search, so the first call creates the table and there is always an empty
        // slot to end the loop below. With 1024 slots, 512 strings still fit; the next call
        // doubles the table.
        if (2 * (m_strings.size() + 1) > m_slots.size())
            grow();
        // The slot count is a power of two, so masking gives the remainder and lets the probe wrap
        // round to slot 0.
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = m_slots[i];
            if (slot.index == EmptySlot) {
                slot = {std::uint32_t(m_strings.size()), hash};
                // The entry must take the pool's size before the characters are appended, since
                // that is where they will start. It keeps an offset because the pool moves as it
                // grows.
                m_strings.push_back({m_chars.size(), text.size(), isLatin1(text)});
                m_chars.insert(m_chars.end(), text.begin(), text.end());
                return slot.index;
            }
            // Different texts can share a 32-bit hash, so the characters decide; comparing the
            // hashes first spares most of those comparisons.
            if (slot.hash == hash && textOf(m_strings[slot.index]) == text)
                return slot.index;
        }
    }

    void write(Bytes& out) const
    {
        // Rounded up so that there are at most 128 buckets and EXTSST fits one record. 10,000
        // strings give (10,000 + 127) / 128 = 79 a bucket, hence 127 buckets and 2 + 127 * 8 =
        // 1018 bytes. Small tables use 8.
        const int bucketSize = std::max(8, int((m_strings.size() + 127) / 128));
        struct Bucket {
            // Counted from the start of `out`, which is the position in the workbook stream only
            // because the globals are the first thing in it.
            std::uint32_t streamPosition;
            std::uint16_t recordOffset;
        };
        std::vector<Bucket> buckets;
        buckets.reserve(m_strings.size() / size_t(bucketSize) + 1);
        // The record being filled, its length patched in when the next one starts.
        size_t recordStart = out.size();
        out.header(SST, 0);
        // Data bytes in the current record, without its 4-byte header.
        auto used = [&] { return qsizetype(out.size() - recordStart - 4); };
        auto next = [&] {
            // The finished record's length has to be patched before recordStart moves on to the
            // CONTINUE.
            qToLittleEndian(std::uint16_t(used()), out.at(recordStart + 2));
            recordStart = out.size();
            out.header(CONTINUE, 0);
        };
        // All uses first, then the number of distinct strings.
        out.u32(std::uint32_t(m_references));
        out.u32(std::uint32_t(m_strings.size()));
        for (size_t i = 0; i < m_strings.size(); ++i) {
            const Entry& entry = m_strings[i];
            const QStringView text = textOf(entry);
            const int charSize = entry.compressed ? 1 : 2;
            // A string starts in the record that holds its header and its first character.
            if (used() + 3 + charSize > MaxRecordData)
                next();
            // Done after the possible switch to a new record, so that the bucket points at the
            // string itself. The record offset includes the 4 header bytes.
            if (i % size_t(bucketSize) == 0)
                buckets.push_back({std::uint32_t(out.size()), std::uint16_t(out.size() - recordStart)});
            out.u16(int(text.size()));
            out.u8(entry.compressed ? 0 : 1);
            qsizetype done = 0;
            while (done < text.size()) {
                // Whole characters only: with 8223 bytes used, a two-byte string has room for 1 /
                // 2 = 0, so the odd byte stays unused and the character goes whole into the next
                // record.
                const qsizetype room = qsizetype(MaxRecordData - used()) / charSize;
                if (room <= 0) {
                    next();
                    // Only the option byte is repeated after a cut; the length stands once, at the
                    // string's start, and covers all its pieces.
                    out.u8(entry.compressed ? 0 : 1);
                    continue;
                }
                const qsizetype n = std::min(room, text.size() - done);
                appendChars(out, text.mid(done, n), entry.compressed);
                done += n;
            }
        }
        // The last record has no successor to patch its length, so it is done here; with no
        // strings at all this is the SST itself, holding just the two counts.
        qToLittleEndian(std::uint16_t(used()), out.at(recordStart + 2));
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
    static constexpr std::uint32_t EmptySlot = 0xFFFFFFFF;

    struct Entry {
        size_t start; // in the pool
        qsizetype length;
        bool compressed; // Latin-1 only: one byte a character
    };
    // The hash beside the index, so that a probe reads no entry but the one it finds.
    struct Slot {
        std::uint32_t index;
        std::uint32_t hash;
    };

    // The view points into the pool and is valid only until the next string is added.
    QStringView textOf(const Entry& entry) const { return QStringView(m_chars.data() + entry.start, entry.length); }

    void grow()
    {
        // Starts at 1024 and doubles, which keeps the count a power of two as the masks require.
        std::vector<Slot> grown(std::max<size_t>(1024, 2 * m_slots.size()), Slot{EmptySlot, 0});
        const size_t mask = grown.size() - 1;
        for (const Slot& slot : m_slots) {
            if (slot.index == EmptySlot)
                continue;
            // The kept hash gives the new place without reading the characters, and no texts are
            // compared because the stored strings are already distinct.
            size_t i = slot.hash & mask;
            while (grown[i].index != EmptySlot)
                i = (i + 1) & mask;
            grown[i] = slot;
        }
        m_slots = std::move(grown);
    }

    static bool isLatin1(QStringView text)
    {
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
    }

    static void appendChars(Bytes& out, QStringView text, bool compressed)
    {
        if (compressed) {
            char* p = out.extend(size_t(text.size()));
            for (QChar c : text)
                *p++ = char(c.unicode());
        } else {
            out.utf16(text);
        }
    }

    std::vector<QChar> m_chars;
    std::vector<Entry> m_strings;
    std::vector<Slot> m_slots; // a power of two of them, at most half used
    qint64 m_references = 0;
};

// Everything that tells one cell format from another; cells with equal keys share one XF record.
struct XfKey {
    std::uint16_t font;
    std::uint16_t format;
    int align;
    bool border;
    friend bool operator==(const XfKey&, const XfKey&) = default;
};

size_t qHash(const XfKey& k, size_t seed = 0)
{
    // The fields are packed into separate bits, so different keys give different numbers before
    // hashing. Font 5, format 0, centred (2) with a border gives 0x50000000201.
    return ::qHash(std::uint64_t(k.font) << 40 | std::uint64_t(k.format) << 24 | std::uint64_t(k.align) << 8 | k.border, seed);
}

// Number formats and cell formats in the order the globals list them.
class Styles {
public:
    // The first new key gets 16, the next 17, and so on. These numbers are right only as long as
    // write() lists m_xfs in order, straight after the 16 fixed XFs.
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

    void write(Bytes& out) const
    {
        // Four regular fonts take the indexes 0 to 3. Since index 4 does not exist, the fifth
        // record counts as 5 and the sixth as 6, which is what BoldFont and TitleFont name.
        // Heights are in twips: 220 is 11 points, 320 is 16.
        writeFont(out, 220, false, u"宋体");
        for (int i = 0; i < 3; ++i)
            writeFont(out, 220, false, u"宋体");
        writeFont(out, 220, true, u"宋体");
        writeFont(out, 320, true, u"宋体");
        for (size_t i = 0; i < m_formats.size(); ++i) {
            Bytes b;
            // The number follows from the position in m_formats, just as formatIndex() computed it
            // when the cell asked.
            b.u16(FirstCustomFormat + int(i));
            b.longString(m_formats[i]);
            out.record(FORMAT, b);
        }
        // Fifteen style XFs, 0 to 14, of which the first is the Normal style; the default cell XF
        // after them is number 15. Changing how many are written here would shift every cell's
        // format unless FirstCellXf changes too.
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
        // Format 0 is the built-in General format and needs no FORMAT record.
        if (format.isEmpty())
            return 0;
        for (size_t i = 0; i < m_formats.size(); ++i)
            if (m_formats[i] == format)
                return std::uint16_t(FirstCustomFormat + i);
        m_formats.push_back(format);
        return std::uint16_t(FirstCustomFormat + m_formats.size() - 1);
    }

    // BIFF's codes for horizontal alignment, 0 leaving it to the cell's type. Vertical flags are
    // ignored, and right wins if several horizontal flags are set.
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

    static void writeFont(Bytes& out, int twips, bool bold, const char16_t* name)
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

    static void writeXf(Bytes& out, const XfKey& key, bool style, bool normal)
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
        // Four line styles of 4 bits each, then the left and right colours from bits 16 and 23;
        // the next field holds the top and bottom colours. Colour 64 is the automatic one. With a
        // border the two fields are 0x20401111 and 0x2040, without one both are 0.
        b.u32(line | line << 4 | line << 8 | line << 12 | (key.border ? (64u << 16 | 64u << 23) : 0));
        b.u32(key.border ? (64u | 64u << 7) : 0);
        b.u16(0x20C0); // automatic pattern colours
        out.record(XF, b);
    }

    std::vector<QString> m_formats;
    std::vector<XfKey> m_xfs;
    QHash<XfKey, int> m_xfIndex;
};

std::uint16_t columnWidth(int pixels)
{
    // BIFF counts widths in 1/256 of a character, here taken as 7 pixels plus 5 of padding: 75
    // pixels give 10 characters, or 2560. Both formulas give 1 character at 12 pixels, so there is
    // no jump between them. The clamp keeps the result from 1 to 255 characters, which fits 16
    // bits.
    const double characters = pixels > 12 ? (pixels - 5) / 7.0 : pixels / 12.0;
    return std::uint16_t(std::clamp(characters * 256 + 0.5, 256.0, 255.0 * 256));
}

// Opens a part of the stream, 0x0005 for the globals and 0x0010 for the sheet; each is closed by
// an EOF_ record.
void writeBof(Bytes& out, int type)
{
    Bytes bof;
    bof.u16(0x0600);
    bof.u16(type);
    bof.u16(0x0DBB);
    bof.u16(0x07CC);
    bof.u32(0x00000041);
    bof.u32(0x00000006);
    out.record(BOF, bof);
}

// The sheet's records, written as its rows come. Each block of 32 rows starts with their ROW
// records: their room is taken when the block starts and their columns filled in as each row
// ends, so that no cell is held back.
class SheetWriter {
public:
    // Record sizes with the 4-byte header. They must match the fields that beginRow(), text() and
    // number() fill in, since the room is taken by these sizes.
    static constexpr int RowRecord = 4 + 16;
    static constexpr int TextRecord = 4 + 10;
    static constexpr int NumberRecord = 4 + 14;

    // rowCount must be the exact number of rows to come, title and header included: the sheet's
    // dimensions and the room for the last block's ROW records are taken from it. `out` is kept by
    // reference and must outlive the writer.
    SheetWriter(Bytes& out, int rowCount, const std::vector<std::uint16_t>& widths)
        : m_out(out)
        , m_rowCount(rowCount)
    {
        // Reckons every cell as a number, the larger of the two cell records, so that the buffer
        // should not have to move while the rows are written.
        m_out.reserve(m_out.size() + size_t(rowCount) * (RowRecord + widths.size() * NumberRecord) + 1024);
        writeBof(m_out, 0x0010);
        Bytes defaultWidth;
        defaultWidth.u16(8);
        m_out.record(DEFCOLWIDTH, defaultWidth);
        for (size_t c = 0; c < widths.size(); ++c) {
            Bytes b;
            // First and last column of the range, here the same: one record for each column.
            b.u16(int(c));
            b.u16(int(c));
            b.u16(widths[c]);
            b.u16(FirstCellXf - 1);
            b.u16(0);
            b.u16(0);
            m_out.record(COLINFO, b);
        }
        Bytes dims;
        // First row and one past the last, then the same for the columns.
        dims.u32(0);
        dims.u32(std::uint32_t(rowCount));
        dims.u16(0);
        dims.u16(int(widths.size()));
        dims.u16(0);
        m_out.record(DIMENSIONS, dims);
    }

    // Rows are numbered by the order of the calls, each to be closed by endRow() before the next
    // begins.
    void beginRow(std::uint16_t height)
    {
        ++m_row;
        if (m_row % RowBlock == 0) {
            m_blockStart = m_out.size();
            // The last block may be shorter: of 40 rows, row 0 takes room for 32 records (640
            // bytes) and row 32 for the remaining 8 (160 bytes). Taking 32 there too would leave
            // blank bytes that are no records.
            m_out.extend(size_t(std::min(RowBlock, m_rowCount - m_row)) * RowRecord);
        }
        // Found from the block's start, as the cells of earlier rows already follow the ROW
        // records: row 33 lies 20 bytes into the second block.
        m_rowAt = m_blockStart + size_t(m_row % RowBlock) * RowRecord;
        m_firstColumn = m_lastColumn = -1;
        // Ten fields of two bytes fill the 20 bytes exactly. The two zeros after the row number
        // are its column range, which endRow() fills in.
        put(m_out.at(m_rowAt), {ROW, 16, m_row, 0, 0, height, 0, 0, height == DefaultRowHeight ? 0x0100 : 0x0140, FirstCellXf - 1}); // 0x40: custom height
    }

    void text(int column, std::uint16_t xf, std::uint32_t sst)
    {
        char* at = cell(TextRecord, column);
        put(at, {LABELSST, 10, m_row, column, xf});
        // Past the five 16-bit fields: record type, length, row, column and format.
        qToLittleEndian(sst, at + 10);
    }

    void number(int column, std::uint16_t xf, double value)
    {
        char* at = cell(NumberRecord, column);
        put(at, {NUMBER, 14, m_row, column, xf});
        qToLittleEndian(std::bit_cast<std::uint64_t>(value), at + 10);
    }

    void endRow()
    {
        // Its columns: the first and one past the last, 0 and 0 for a row without cells.
        if (m_firstColumn >= 0)
            put(m_out.at(m_rowAt + 6), {m_firstColumn, m_lastColumn + 1});
    }

    // Call once, after the last row has ended: nothing may follow the sheet's EOF_ record.
    void finish()
    {
        Bytes window;
        window.u16(0x06B6);
        window.zeros(4);
        window.u16(64);
        window.zeros(10);
        m_out.record(WINDOW2, window);
        m_out.record(EOF_, Bytes());
    }

private:
    static void put(char* at, std::initializer_list<int> fields)
    {
        for (const int v : fields) {
            qToLittleEndian(std::uint16_t(v), at);
            at += 2;
        }
    }

    // Takes room for a cell record and widens the row's column range. The first call sets the
    // first column and each later one the last, so cells must come from left to right. The pointer
    // must be filled before the next cell is taken.
    char* cell(int size, int column)
    {
        if (m_firstColumn < 0)
            m_firstColumn = column;
        m_lastColumn = column;
        return m_out.extend(size_t(size));
    }

    Bytes& m_out;
    const int m_rowCount;
    int m_row = -1;
    size_t m_blockStart = 0;
    size_t m_rowAt = 0; // the current row's ROW record
    int m_firstColumn = -1;
    int m_lastColumn = -1;
};

// The rows started here, an optional title, the header and the table's own, must add up to the
// count that write() gave the SheetWriter.
void writeRows(const ReportTable& table, const QString& title, Styles& styles, StringTable& strings, SheetWriter& sheet)
{
    const QList<ReportColumn>& columns = table.columns();
    if (!title.isEmpty()) {
        const std::uint16_t xf = std::uint16_t(styles.xf(TitleFont, QString(), {}));
        sheet.beginRow(TitleRowHeight);
        sheet.text(0, xf, strings.indexOf(QStringView(title).left(MaxTextLength)));
        sheet.endRow();
    }
    const std::uint16_t headerXf = std::uint16_t(styles.xf(BoldFont, QString(), Qt::AlignHCenter, true));
    sheet.beginRow(DefaultRowHeight);
    // Some readers refuse an empty shared string: an untitled column gets no title cell.
    for (int c = 0; c < columns.size(); ++c)
        if (!columns[c].title.isEmpty())
            sheet.text(c, headerXf, strings.indexOf(columns[c].title));
    sheet.endRow();

    // The XF for each column and cell kind, -1 until first needed. Styles is thus searched once
    // for each pair rather than for each cell, and pairs that never occur add no format to the
    // workbook. The kind is the index, so its values must stay below 6.
    std::vector<std::array<int, 6>> xfs(size_t(columns.size()));
    for (auto& x : xfs)
        x.fill(-1);
    const int count = table.rowCount();
    for (int r = 0; r < count; ++r) {
        sheet.beginRow(DefaultRowHeight);
        for (int c = 0; c < columns.size(); ++c) {
            const ReportCell cell = table.cell(r, c);
            if (cell.kind == CellKind::Blank)
                continue;
            int& xf = xfs[size_t(c)][size_t(cell.kind)];
            if (xf < 0)
                xf = styles.xf(RegularFont, columns[c].formatOf(cell.kind), columns[c].alignment);
            if (cell.kind == CellKind::Text)
                sheet.text(c, std::uint16_t(xf), strings.indexOf(QStringView(cell.text).left(MaxTextLength)));
            else
                sheet.number(c, std::uint16_t(xf), cell.value);
        }
        sheet.endRow();
    }
    sheet.finish();
}

// The globals; `sheetOffsetAt` is where the sheet's place goes once it is known.
void writeGlobals(Bytes& out, const Styles& styles, const StringTable& strings, size_t& sheetOffsetAt)
{
    writeBof(out, 0x0005);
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
    // The sheet's offset is the first field of the BOUNDSHEET body, 4 bytes after the record's
    // start. It has to be noted before the record is appended.
    sheetOffsetAt = out.size() + 4;
    out.record(BOUNDSHEET, sheet);
    strings.write(out);
    out.record(EOF_, Bytes());
}

} // namespace

bool Biff8Writer::write(const ReportTable& table, const QString& title, QIODevice& device)
{
    // The header always counts as a row, the title only when there is one. Reckoned in 64 bits so
    // that adding to a huge row count cannot overflow. Both limits are checked before anything
    // reaches the device.
    const qint64 rows = qint64(table.rowCount()) + 1 + (title.isEmpty() ? 0 : 1);
    if (rows > MaxRows)
        throw ReportError(QStringLiteral("导出的数据连同标题共 %1 行，超过了Excel 97-2003 工作簿（*.xls）每张工作表 %2 行的上限，请导出为Excel 工作簿（*.xlsx）。")
                              .arg(rows)
                              .arg(MaxRows));
    if (table.columns().size() > MaxColumns)
        throw ReportError(QStringLiteral("导出的数据共 %1 列，超过了Excel 97-2003 工作簿（*.xls）每张工作表 %2 列的上限，请导出为Excel 工作簿（*.xlsx）。")
                              .arg(table.columns().size())
                              .arg(MaxColumns));
    std::vector<std::uint16_t> widths;
    for (const ReportColumn& c : table.columns())
        widths.push_back(columnWidth(c.width));
    // The sheet first, so that the globals can list every string and format it uses.
    Styles styles;
    StringTable strings;
    Bytes sheet;
    SheetWriter sheetWriter(sheet, int(rows), widths);
    writeRows(table, title, styles, strings, sheetWriter);
    Bytes globals;
    size_t sheetOffsetAt = 0;
    writeGlobals(globals, styles, strings, sheetOffsetAt);
    // The sheet follows directly on the globals, so its BOF lies at their size. This holds only
    // while the two views are passed on in this order and nothing more is added to the globals.
    qToLittleEndian(std::uint32_t(globals.size()), globals.at(sheetOffsetAt));
    return CompoundFileWriter::write(device, QStringLiteral("Workbook"), {globals.view(), sheet.view()});
}

} // namespace reports
