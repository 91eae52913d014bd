/*
 * Builds small Excel workbooks, in the BIFF8 layout or the older one, so that tests can make their
 * input without Excel. The setters only fill a sorted map of cells on the sheet added last;
 * nothing is encoded until toBytes() runs. It collects the shared strings, writes the workbook
 * globals and one record stream per sheet, and wraps the result in an OLE compound file. Globals
 * and sheets must be given the same string list, since cells refer to strings by position, and the
 * globals are built twice because they hold the offsets of the sheets behind them.
 */
#include "tests/support/Biff8TestWriter.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <iconv.h>
#include <stdexcept>

namespace testsupport {
namespace {

// Cell formats: 0..14 are style formats, 15 the default cell format, then one each for
// dates, date-times and times with the built-in number formats 14, 22 and 21.
constexpr int XfDefault = 15;
// Cells refer to a format by its position among the XF records. Another format needs a number
// here, a larger XfCount and its own branch in globals().
constexpr int XfDate = 16;
constexpr int XfDateTime = 17;
constexpr int XfTime = 18;
constexpr int XfCount = 19;
// The most data one BIFF8 record may carry, not counting its four-byte header.
constexpr int MaxRecordData = 8224;
constexpr int Biff5CodePage = 936;

// Little-endian, low 16 bits only; anything above them is dropped.
void put16(QByteArray& out, quint32 v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

void put32(QByteArray& out, quint32 v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Copies the bytes in the machine's own order, which is the order of the file format on
// little-endian machines.
void putDouble(QByteArray& out, double v)
{
    char bytes[8];
    std::memcpy(bytes, &v, 8);
    out.append(bytes, 8);
}

// Overwrites four bytes in place, so the array must already reach at + 4.
void set32(QByteArray& out, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = char((v >> (8 * i)) & 0xFF);
}

// The length field counts the data without the header. Nothing is split here: keeping within
// MaxRecordData is up to the caller, as the string table in globals() does.
void record(QByteArray& out, quint16 type, const QByteArray& data)
{
    put16(out, type);
    put16(out, quint32(data.size()));
    out.append(data);
}

QByteArray toGbk(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == iconv_t(-1))
        throw std::runtime_error("iconv has no GBK");
    // Large enough for any text, since GBK needs at most two bytes per character. iconv counts
    // outLeft down as it writes, and what is left over is cut off: one Chinese character is 3
    // bytes in UTF-8, gets a buffer of 10, leaves 8 and ends as 2.
    QByteArray out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.constData());
    size_t inLeft = size_t(utf8.size());
    char* dst = out.data();
    size_t outLeft = size_t(out.size());
    const size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
    // Closed before the result is checked, so the descriptor is released on the failing path too.
    iconv_close(cd);
    if (rc == size_t(-1))
        throw std::runtime_error("text has no GBK form");
    out.truncate(out.size() - int(outLeft));
    return out;
}

// True if every UTF-16 unit has a zero high byte, which BIFF8 may then omit. An empty text counts
// as compressible.
bool isCompressible(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
}

// Writes count UTF-16 units starting at from, so a long string can be written in pieces. With
// compressed set, the text must have passed isCompressible(), or high bytes are lost.
void putChars(QByteArray& out, const QString& text, int from, int count, bool compressed)
{
    for (int i = from; i < from + count; ++i) {
        if (compressed)
            out.append(char(text[i].unicode()));
        else
            put16(out, text[i].unicode());
    }
}

// XLUnicodeString (16-bit length) or ShortXLUnicodeString (8-bit length) of BIFF8.
void putUnicodeString(QByteArray& out, const QString& text, bool shortLength)
{
    // The length counts characters, not bytes, and a flags byte after it tells their width.
    // "Arial" in the short form is 05 00 and then five single bytes. The short form has one length
    // byte, so it holds at most 255 characters.
    const bool compressed = isCompressible(text);
    if (shortLength)
        out.append(char(text.size()));
    else
        put16(out, quint32(text.size()));
    out.append(char(compressed ? 0 : 1));
    putChars(out, text, 0, int(text.size()), compressed);
}

// The older layout has no flags byte, and its length counts GBK bytes: two Chinese characters have
// length 4.
void putByteString(QByteArray& out, const QString& text, bool shortLength)
{
    const QByteArray bytes = toGbk(text);
    if (shortLength)
        out.append(char(bytes.size()));
    else
        put16(out, quint32(bytes.size()));
    out.append(bytes);
}

double excelSerial(QDate date)
{
    // Counting from 1899-12-30 matches Excel from 1900-03-01 on, which is day 61, because Excel
    // also counts a 29 February 1900 that never existed.
    return double(QDate(1899, 12, 30).daysTo(date));
}

// The time as a part of a day: 18:00 is 64800000 / 86400000 = 0.75.
double dayFraction(QTime time)
{
    return time.msecsSinceStartOfDay() / 86400000.0;
}

} // namespace

Biff8TestWriter::Biff8TestWriter(Version version)
    : m_version(version)
{
}

// From here on the setters write to this sheet; earlier ones can no longer be reached.
void Biff8TestWriter::addSheet(const QString& name)
{
    m_sheets.push_back(Sheet{name, {}});
}

// Rows and columns count from 0. The first cell written creates "Sheet1" if no sheet was added,
// and writing to the same position again replaces the cell.
Biff8TestWriter::Cell& Biff8TestWriter::cell(int row, int col)
{
    if (m_sheets.empty())
        addSheet(QStringLiteral("Sheet1"));
    return m_sheets.back().cells[{row, col}];
}

void Biff8TestWriter::setNumber(int row, int col, double value)
{
    cell(row, col) = Cell{Kind::Number, XfDefault, value, 0, {}};
}

// Stored as an RK record, the compact integer form, so that readers can be tested on it as well as
// on full doubles.
void Biff8TestWriter::setWholeNumber(int row, int col, int value)
{
    cell(row, col) = Cell{Kind::Rk, XfDefault, 0, value, {}};
}

void Biff8TestWriter::setText(int row, int col, const QString& text)
{
    // The older layout has no shared string table, so there the text goes into the cell record
    // itself.
    const Kind kind = m_version == Version::Biff8 ? Kind::SharedText : Kind::InlineText;
    cell(row, col) = Cell{kind, XfDefault, 0, 0, text};
}

void Biff8TestWriter::setInlineText(int row, int col, const QString& text)
{
    cell(row, col) = Cell{Kind::InlineText, XfDefault, 0, 0, text};
}

// A date is an ordinary number record; only its cell format tells a reader to take it as a date.
void Biff8TestWriter::setDate(int row, int col, QDate date)
{
    cell(row, col) = Cell{Kind::Number, XfDate, excelSerial(date), 0, {}};
}

void Biff8TestWriter::setDateTime(int row, int col, const QDateTime& dateTime)
{
    const double value = excelSerial(dateTime.date()) + dayFraction(dateTime.time());
    cell(row, col) = Cell{Kind::Number, XfDateTime, value, 0, {}};
}

void Biff8TestWriter::setTime(int row, int col, QTime time)
{
    cell(row, col) = Cell{Kind::Number, XfTime, dayFraction(time), 0, {}};
}

void Biff8TestWriter::setFormula(int row, int col, double cachedResult)
{
    cell(row, col) = Cell{Kind::Formula, XfDefault, cachedResult, 0, {}};
}

void Biff8TestWriter::setBlank(int row, int col)
{
    cell(row, col) = Cell{Kind::Blank, XfDefault, 0, 0, {}};
}

// Lists each shared text once, in order of first use. emplace() reports success only for a text
// not seen before, so repeats are skipped.
std::vector<QString> Biff8TestWriter::sharedStrings() const
{
    std::vector<QString> strings;
    std::map<QString, int> seen;
    for (const Sheet& sheet : m_sheets)
        for (const auto& [pos, c] : sheet.cells)
            if (c.kind == Kind::SharedText && seen.emplace(c.text, int(strings.size())).second)
                strings.push_back(c.text);
    return strings;
}

// The size of the result does not depend on the offset values, which toBytes() relies on to
// measure it first. sheetOffsets needs one entry per sheet.
QByteArray Biff8TestWriter::globals(const std::vector<quint32>& sheetOffsets, const std::vector<QString>& strings) const
{
    const bool biff8 = m_version == Version::Biff8;
    QByteArray out;
    QByteArray d;

    d.clear();
    put16(d, biff8 ? 0x0600 : 0x0500);
    put16(d, 0x0005); // workbook globals
    put16(d, 0x0DBB);
    put16(d, 0x07CC);
    if (biff8) {
        put32(d, 0);
        put32(d, 0x06);
    }
    record(out, 0x0809, d);

    d.clear();
    // BIFF8 text is UTF-16, code page 1200; the older layout must name the page that toGbk()
    // encodes to.
    put16(d, biff8 ? 1200 : Biff5CodePage);
    record(out, 0x0042, d); // CODEPAGE

    d.clear();
    for (quint32 v : {0u, 0u, 0x4000u, 0x2000u, 0x0038u, 0u, 0u, 1u, 0x0258u})
        put16(d, v);
    record(out, 0x003D, d); // WINDOW1

    d.clear();
    // Has to agree with excelSerial(), which counts days in the 1900 system.
    put16(d, 0);
    record(out, 0x0022, d); // DATEMODE: 1900

    d.clear();
    for (quint32 v : {200u, 0u, 0x7FFFu, 400u, 0u})
        put16(d, v);
    d.append(char(0));
    d.append(char(0));
    d.append(char(0));
    d.append(char(0));
    if (biff8)
        putUnicodeString(d, QStringLiteral("Arial"), true);
    else
        putByteString(d, QStringLiteral("Arial"), true);
    record(out, 0x0031, d); // FONT

    // Written in index order, because a cell's format number is simply the position of its record
    // here.
    for (int xf = 0; xf < XfCount; ++xf) {
        const int format = xf == XfDate ? 14 : xf == XfDateTime ? 22
            : xf == XfTime                                      ? 21
                                                                : 0;
        const quint32 flags = xf < XfDefault ? 0xFFF5 : 0x0001;
        d.clear();
        put16(d, 0);
        put16(d, quint32(format));
        put16(d, flags);
        // The two layouts differ in length as well as content: 20 bytes in BIFF8, 16 in the older
        // one.
        if (biff8) {
            d.append(char(0x20));
            d.append(char(0));
            d.append(char(0));
            d.append(char(xf < XfDefault ? 0 : 0x04));
            put32(d, 0);
            put32(d, 0);
            put16(d, 0x20C0);
        } else {
            put16(d, 0x0020);
            put32(d, 0x20C0);
            put32(d, 0);
        }
        record(out, 0x00E0, d); // XF
    }

    d.clear();
    put16(d, 0x8000);
    d.append(char(0));
    d.append(char(0xFF));
    record(out, 0x0293, d); // STYLE: Normal

    for (size_t i = 0; i < m_sheets.size(); ++i) {
        d.clear();
        // The position of the sheet's first record, counted from the start of the workbook stream
        // and not from the start of the file.
        put32(d, sheetOffsets[i]);
        d.append(char(0));
        d.append(char(0));
        if (biff8)
            putUnicodeString(d, m_sheets[i].name, true);
        else
            putByteString(d, m_sheets[i].name, true);
        record(out, 0x0085, d); // BOUNDSHEET
    }

    if (biff8) {
        // The table starts with two counts, all uses and then distinct texts: cells "a", "b", "a"
        // give 3 and 2.
        int total = 0;
        for (const Sheet& sheet : m_sheets)
            total += int(std::count_if(sheet.cells.begin(), sheet.cells.end(),
                [](const auto& entry) { return entry.second.kind == Kind::SharedText; }));
        // The string table spills into CONTINUE records; a string split between two records
        // repeats its flags byte at the start of the next one.
        QByteArray rec;
        put32(rec, quint32(total));
        put32(rec, quint32(strings.size()));
        bool first = true;
        // The first block goes out as the string table record and each later one as a CONTINUE
        // record.
        auto flush = [&] {
            record(out, first ? 0x00FC : 0x003C, rec);
            first = false;
            rec.clear();
        };
        for (const QString& s : strings) {
            const bool compressed = isCompressible(s);
            const int charSize = compressed ? 1 : 2;
            // Length and flags must stay together with at least one character. At 8220 bytes a
            // one-byte text still fits exactly (8220 + 3 + 1 = 8224), while a two-byte one starts
            // a new record.
            if (rec.size() + 3 + charSize > MaxRecordData)
                flush();
            put16(rec, quint32(s.size()));
            rec.append(char(compressed ? 0 : 1));
            int done = 0;
            while (done < s.size()) {
                // Rounds down to whole characters, so a two-byte character is never cut in half. A
                // text of 10000 one-byte characters, first in the table, puts 8224 - 11 = 8213
                // into the first record and 1787 into the next.
                const int room = (MaxRecordData - int(rec.size())) / charSize;
                const int n = std::min(room, int(s.size()) - done);
                putChars(rec, s, done, n, compressed);
                done += n;
                if (done < s.size()) {
                    flush();
                    rec.append(char(compressed ? 0 : 1));
                }
            }
        }
        // Writes the last block, and also an empty table with both counts 0 if the workbook has no
        // shared text.
        flush();
    }

    record(out, 0x000A, {}); // EOF
    return out;
}

// strings must be the list that globals() wrote; a shared text missing from it makes index.at()
// throw.
QByteArray Biff8TestWriter::sheetStream(const Sheet& sheet, const std::vector<QString>& strings) const
{
    const bool biff8 = m_version == Version::Biff8;
    std::map<QString, int> index;
    for (size_t i = 0; i < strings.size(); ++i)
        index.emplace(strings[i], int(i));

    QByteArray out;
    QByteArray d;
    put16(d, biff8 ? 0x0600 : 0x0500);
    put16(d, 0x0010); // worksheet
    put16(d, 0x0DBB);
    put16(d, 0x07CC);
    if (biff8) {
        put32(d, 0);
        put32(d, 0x06);
    }
    record(out, 0x0809, d);

    // The -1 values make an empty sheet come out as 0 to 0, since the ends are written as last +
    // 1.
    int firstRow = 0, lastRow = -1, firstCol = 0, lastCol = -1;
    if (!sheet.cells.empty()) {
        // The map is sorted by row first, so its ends give the row range; the columns need the
        // scan below.
        firstRow = sheet.cells.begin()->first.first;
        lastRow = sheet.cells.rbegin()->first.first;
        firstCol = 255;
        for (const auto& [pos, c] : sheet.cells) {
            firstCol = std::min(firstCol, pos.second);
            lastCol = std::max(lastCol, pos.second);
        }
    }
    d.clear();
    if (biff8) {
        put32(d, quint32(firstRow));
        // The end is exclusive: cells in rows 2 to 5 are written as 2 and 6. Row numbers take four
        // bytes in BIFF8 and two in the older layout.
        put32(d, quint32(lastRow + 1));
    } else {
        put16(d, quint32(firstRow));
        put16(d, quint32(lastRow + 1));
    }
    put16(d, quint32(firstCol));
    put16(d, quint32(lastCol + 1));
    put16(d, 0);
    record(out, 0x0200, d); // DIMENSIONS

    d.clear();
    put16(d, 0x06B6);
    put16(d, 0);
    put16(d, 0);
    put32(d, 0x40);
    if (biff8) {
        put16(d, 0);
        put16(d, 0);
        put32(d, 0);
    }
    record(out, 0x023E, d); // WINDOW2

    for (const auto& [pos, c] : sheet.cells) {
        d.clear();
        put16(d, quint32(pos.first));
        put16(d, quint32(pos.second));
        put16(d, quint32(c.xf));
        switch (c.kind) {
        case Kind::Number:
            putDouble(d, c.number);
            record(out, 0x0203, d);
            break;
        case Kind::Rk:
            // The upper 30 bits hold the integer and bit 1 marks it as one: 5 becomes 5 * 4 + 2 =
            // 22. Values must fit into 30 signed bits, from -536870912 to 536870911.
            put32(d, (quint32(c.rk) << 2) | 0x02);
            record(out, 0x027E, d);
            break;
        case Kind::SharedText:
            put32(d, quint32(index.at(c.text)));
            record(out, 0x00FD, d);
            break;
        case Kind::InlineText:
            if (biff8)
                putUnicodeString(d, c.text, false);
            else
                putByteString(d, c.text, false);
            record(out, 0x0204, d);
            break;
        // Position and format alone, with no value; the cell still counts for the sheet's
        // dimensions.
        case Kind::Blank:
            record(out, 0x0201, d);
            break;
        case Kind::Formula:
            // The cached result comes first. The formula behind it is one constant of the same
            // value, so a recalculation gives the same number.
            putDouble(d, c.number);
            put16(d, 0); // options
            if (biff8)
                put32(d, 0);
            // One token byte and the eight bytes of the double.
            put16(d, 9); // tokens: one number constant
            d.append(char(0x1F));
            putDouble(d, c.number);
            record(out, 0x0006, d);
            break;
        }
    }
    record(out, 0x000A, {});
    return out;
}

QByteArray Biff8TestWriter::toBytes() const
{
    const std::vector<QString> strings = sharedStrings();
    // A first pass with zero offsets measures the globals; the second below writes the real ones.
    // With globals of 1000 bytes and a first sheet of 200, the sheets start at 1000 and 1200.
    std::vector<quint32> offsets(m_sheets.size(), 0);
    const int globalsSize = int(globals(offsets, strings).size());
    QByteArray sheets;
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        offsets[i] = quint32(globalsSize + sheets.size());
        sheets.append(sheetStream(m_sheets[i], strings));
    }
    QByteArray stream = globals(offsets, strings) + sheets;
    // Readers look for the stream by this name, which differs between the two layouts.
    return compoundFile(m_version == Version::Biff8 ? QStringLiteral("Workbook") : QStringLiteral("Book"), stream, m_miniStream);
}

// False if the file cannot be opened or written. Text without a GBK form throws out of here
// instead.
bool Biff8TestWriter::save(const QString& fileName) const
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(toBytes()) >= 0;
}

// Wraps one stream in a compound file laid out as header, data, mini FAT, directory, FAT and
// DIFAT. Sector numbers start at 0 behind the 512-byte header. The stream is taken by value
// because it is padded here.
QByteArray compoundFile(const QString& streamName, QByteArray stream, bool miniStream)
{
    constexpr quint32 EndOfChain = 0xFFFFFFFE;
    constexpr quint32 FreeSector = 0xFFFFFFFF;
    constexpr quint32 FatSector = 0xFFFFFFFD;
    constexpr quint32 DifatSector = 0xFFFFFFFC;
    constexpr int SectorSize = 512;
    constexpr int MiniSectorSize = 64;
    constexpr int EntriesPerSector = SectorSize / 4;
    constexpr int HeaderDifat = 109;
    constexpr int Cutoff = 4096;

    auto padTo = [](QByteArray& bytes, int unit) { bytes.append(QByteArray((unit - bytes.size() % unit) % unit, '\0')); };
    auto sectorCount = [](const QByteArray& bytes) { return int(bytes.size() / SectorSize); };

    const bool inMini = miniStream && stream.size() < Cutoff;
    // Readers look for any stream shorter than the cutoff in the mini stream. A short one that is
    // to lie in regular sectors is therefore padded with zeros and recorded as 4096 bytes.
    const quint32 streamSize = quint32(inMini ? stream.size() : std::max<qsizetype>(stream.size(), Cutoff));
    // Regular sectors: the stream itself, or the mini stream holding it and its allocation table.
    QByteArray body;
    QByteArray miniFat;
    quint32 rootStart = EndOfChain;
    quint32 rootSize = 0;
    if (inMini) {
        // A stream of 100 bytes is padded to 128 and takes two mini sectors, so its table reads 1,
        // end of chain, and then free entries up to a full sector.
        padTo(stream, MiniSectorSize);
        const int miniSectors = int(stream.size() / MiniSectorSize);
        for (int i = 0; i < miniSectors; ++i)
            put32(miniFat, i + 1 < miniSectors ? quint32(i + 1) : EndOfChain);
        while (miniFat.size() % SectorSize != 0)
            put32(miniFat, FreeSector);
        // The root entry owns the mini stream, which begins in sector 0; its size is taken before
        // the padding to a full sector.
        rootStart = 0;
        rootSize = quint32(stream.size());
        padTo(stream, SectorSize);
        body = stream + miniFat;
    } else {
        stream.append(QByteArray(streamSize - stream.size(), '\0'));
        padTo(stream, SectorSize);
        body = stream;
    }
    const int dataSectors = sectorCount(stream);
    const int miniFatSectors = sectorCount(miniFat);
    const int dirSector = dataSectors + miniFatSectors;

    int fatSectors = 1;
    int difatSectors = 0;
    // The FAT also has to cover its own sectors and those of the DIFAT, so it grows until
    // everything fits. With dirSector 127, one FAT sector makes 129 sectors for 128 entries, so a
    // second is added.
    for (;;) {
        // The header lists 109 FAT sectors and each DIFAT sector 127 more: 110 to 236 need one,
        // 237 need two.
        difatSectors = fatSectors > HeaderDifat ? (fatSectors - HeaderDifat + 126) / 127 : 0;
        if (dirSector + 1 + fatSectors + difatSectors <= fatSectors * EntriesPerSector)
            break;
        ++fatSectors;
    }
    const int firstFat = dirSector + 1;
    const int firstDifat = firstFat + fatSectors;

    std::vector<quint32> fat(size_t(fatSectors * EntriesPerSector), FreeSector);
    // Each entry names the next sector and the last one ends the chain. A count of 0 writes
    // nothing, which covers a file without a mini FAT.
    auto chain = [&](int first, int count) {
        for (int i = 0; i < count; ++i)
            fat[size_t(first + i)] = i + 1 < count ? quint32(first + i + 1) : EndOfChain;
    };
    chain(0, dataSectors);
    chain(dataSectors, miniFatSectors);
    chain(dirSector, 1);
    for (int i = 0; i < fatSectors; ++i)
        fat[size_t(firstFat + i)] = FatSector;
    for (int i = 0; i < difatSectors; ++i)
        fat[size_t(firstDifat + i)] = DifatSector;

    QByteArray header;
    header.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(QByteArray(16, '\0'));
    put16(header, 0x003E);
    put16(header, 0x0003);
    put16(header, 0xFFFE);
    // Sector sizes are given as powers of two: 9 for SectorSize 512 and 6 for MiniSectorSize 64.
    put16(header, 9);
    put16(header, 6);
    header.append(QByteArray(6, '\0'));
    put32(header, 0);
    put32(header, quint32(fatSectors));
    put32(header, quint32(dirSector));
    put32(header, 0);
    put32(header, Cutoff);
    put32(header, miniFatSectors > 0 ? quint32(dataSectors) : EndOfChain);
    put32(header, quint32(miniFatSectors));
    put32(header, difatSectors > 0 ? quint32(firstDifat) : EndOfChain);
    put32(header, quint32(difatSectors));
    for (int i = 0; i < HeaderDifat; ++i)
        put32(header, i < fatSectors ? quint32(firstFat + i) : FreeSector);

    // One 128-byte directory entry. The name has room for 31 characters, and its length is in
    // bytes including the terminator: "Book" gives 10. FreeSector has the same value as the mark
    // for no sibling or child.
    auto entry = [](const QString& name, int type, quint32 child, quint32 start, quint32 size) {
        QByteArray e(128, '\0');
        for (int i = 0; i < name.size(); ++i) {
            e[2 * i] = char(name[i].unicode() & 0xFF);
            e[2 * i + 1] = char(name[i].unicode() >> 8);
        }
        const quint32 nameBytes = name.isEmpty() ? 0 : quint32((name.size() + 1) * 2);
        e[0x40] = char(nameBytes & 0xFF);
        e[0x41] = char(nameBytes >> 8);
        e[0x42] = char(type);
        e[0x43] = char(type == 0 ? 0 : 1);
        set32(e, 0x44, FreeSector);
        set32(e, 0x48, FreeSector);
        set32(e, 0x4C, child);
        set32(e, 0x74, start);
        set32(e, 0x78, size);
        return e;
    };
    // Four entries fill exactly one sector. The root's child is entry 1, the stream, whose start 0
    // means the first mini sector or the first regular one, depending on its size.
    const QByteArray directory = entry(QStringLiteral("Root Entry"), 5, 1, rootStart, rootSize)
        + entry(streamName, 2, FreeSector, 0, streamSize) + entry({}, 0, FreeSector, 0, 0) + entry({}, 0, FreeSector, 0, 0);

    QByteArray fatBytes;
    for (quint32 v : fat)
        put32(fatBytes, v);

    QByteArray difat;
    for (int s = 0; s < difatSectors; ++s) {
        for (int i = 0; i < 127; ++i) {
            // Continues where the header's list stops: the first slot is FAT sector number 109,
            // counted from 0.
            const int n = HeaderDifat + s * 127 + i;
            put32(difat, n < fatSectors ? quint32(firstFat + n) : FreeSector);
        }
        put32(difat, s + 1 < difatSectors ? quint32(firstDifat + s + 1) : EndOfChain);
    }

    // This order has to match the sector numbers worked out above, since chains, directory and
    // header all refer to them.
    return header + body + directory + fatBytes + difat;
}

} // namespace testsupport
