/*
 * Walks the records of an .xls workbook stream and reads numbers, bytes and strings out of them.
 * BiffRecords steps from header to header; BiffReader gathers a record and its CONTINUE records as
 * segments and moves one cursor, m_segment and m_pos, over them. Reads must therefore follow the
 * order of the fields. Records and segments point into the stream instead of copying it, so its
 * bytes must outlive them.
 */
#include "installation/workbook/BiffStream.h"

#include "installation/workbook/CompoundFile.h"
#include "installation/workbook/ReadError.h"

#include <QtEndian>

#include <cstring>

namespace workbook {
namespace {

constexpr std::uint16_t Continue = 0x003C;

[[noreturn]] void damaged()
{
    throw ReadError(QStringLiteral("记录不完整"));
}

// The leading byte tells the length and each later byte carries six bits: U+20AC becomes E2 82 AC.
void appendUtf8(QByteArray& out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

// UTF-16 units in; a unit of a broken surrogate pair becomes U+FFFD.
class Utf16ToUtf8 {
public:
    explicit Utf16ToUtf8(QByteArray& out)
        : m_out(out)
    {
    }
    // A high surrogate at the very end of the text is still pending here, so the output is
    // complete only once the converter is destroyed.
    ~Utf16ToUtf8() { flush(); }
    Utf16ToUtf8(const Utf16ToUtf8&) = delete;
    Utf16ToUtf8& operator=(const Utf16ToUtf8&) = delete;

    void unit(char16_t u)
    {
        if (m_high != 0) {
            if (u >= 0xDC00 && u <= 0xDFFF) {
                // Each half gives ten bits: D83D DE00 is 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
                appendUtf8(m_out, 0x10000 + ((char32_t(m_high) - 0xD800) << 10) + (u - 0xDC00));
                m_high = 0;
                return;
            }
            // The pending high surrogate found no partner; it becomes U+FFFD, and the current unit
            // is then handled on its own.
            flush();
        }
        if (u >= 0xD800 && u <= 0xDBFF)
            m_high = u;
        else
            appendUtf8(m_out, u >= 0xDC00 && u <= 0xDFFF ? 0xFFFD : u);
    }

private:
    void flush()
    {
        if (m_high != 0)
            appendUtf8(m_out, 0xFFFD);
        m_high = 0;
    }

    QByteArray& m_out;
    char16_t m_high = 0;
};

} // namespace

// No bounds are checked here: the caller must supply 2 * units readable bytes.
void appendUtf16(const unsigned char* data, std::size_t units, QByteArray& utf8)
{
    Utf16ToUtf8 out(utf8);
    for (std::size_t i = 0; i < units; ++i)
        out.unit(char16_t(data[2 * i] | data[2 * i + 1] << 8));
}

QString cellName(CellPosition cell)
{
    QString letters;
    // Letters count from 1 with no zero digit, hence the c - 1. Column 27 starts as 28, gives B,
    // goes on as 27 / 26 = 1, gives A, and ends as AB.
    for (int c = cell.col + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(cell.row + 1);
}

std::optional<QByteArray> workbookStream(const QByteArray& file)
{
    const CompoundFile compound(file);
    auto workbook = compound.stream(u"Workbook");
    // Book is tried only when there is no Workbook stream.
    if (!workbook)
        workbook = compound.stream(u"Book");
    return workbook;
}

// Only a reference to the array is kept, so it must stay alive and unchanged while records are
// read.
BiffRecords::BiffRecords(const QByteArray& stream, qint64 offset)
    : m_stream(stream)
    , m_pos(offset)
{
}

bool BiffRecords::next(BiffRecord& record)
{
    // Fewer than four bytes left cannot hold a header and count as the end, not as damage.
    if (m_pos < 0 || m_pos + 4 > m_stream.size())
        return false;
    const auto* at = reinterpret_cast<const unsigned char*>(m_stream.constData()) + m_pos;
    record.type = qFromLittleEndian<quint16>(at);
    record.length = qFromLittleEndian<quint16>(at + 2);
    record.data = at + 4;
    if (m_pos + 4 + record.length > m_stream.size())
        throw ReadError(QStringLiteral("记录超出工作簿数据的末尾"));
    m_pos += 4 + record.length;
    return true;
}

std::uint16_t BiffRecords::peekType() const
{
    if (m_pos < 0 || m_pos + 4 > m_stream.size())
        return 0;
    return qFromLittleEndian<quint16>(reinterpret_cast<const unsigned char*>(m_stream.constData()) + m_pos);
}

BiffReader::BiffReader(const BiffRecord& first, BiffRecords& records)
{
    m_segments.push_back({first.data, first.length});
    BiffRecord more;
    // Peeking first leaves the record after the last CONTINUE for the caller's own next().
    while (records.peekType() == Continue && records.next(more))
        m_segments.push_back({more.data, more.length});
}

BiffReader::BiffReader(const BiffRecord& only)
{
    m_segments.push_back({only.data, only.length});
}

bool BiffReader::segmentEnded()
{
    while (m_segment < m_segments.size() && m_pos == m_segments[m_segment].length) {
        // The cursor stays at the end of the last segment instead of passing it, so
        // m_segments[m_segment] remains valid for unicodeString.
        if (m_segment + 1 == m_segments.size())
            return true;
        ++m_segment;
        m_pos = 0;
    }
    return m_segment >= m_segments.size();
}

// Looks ahead without moving the cursor; empty segments that follow do not count as data.
bool BiffReader::atEnd() const
{
    for (size_t s = m_segment; s < m_segments.size(); ++s)
        if (m_segments[s].length > (s == m_segment ? m_pos : 0))
            return false;
    return true;
}

// Small values only (at most 8 bytes), which may straddle two records.
const unsigned char* BiffReader::take(std::uint32_t count)
{
    // The next straddling read on this thread overwrites this buffer, so callers decode the result
    // at once.
    thread_local unsigned char joined[8];
    if (segmentEnded())
        damaged();
    const Segment& s = m_segments[m_segment];
    if (s.length - m_pos >= count) {
        const unsigned char* p = s.data + m_pos;
        m_pos += count;
        return p;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        if (segmentEnded())
            damaged();
        joined[i] = m_segments[m_segment].data[m_pos++];
    }
    return joined;
}

std::uint8_t BiffReader::u8()
{
    return *take(1);
}

std::uint16_t BiffReader::u16()
{
    return qFromLittleEndian<quint16>(take(2));
}

std::uint32_t BiffReader::u32()
{
    return qFromLittleEndian<quint32>(take(4));
}

double BiffReader::f64()
{
    // The bits go through an integer to settle the byte order, and memcpy then reinterprets them
    // as a double.
    const quint64 bits = qFromLittleEndian<quint64>(take(8));
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void BiffReader::skip(std::uint32_t count)
{
    while (count > 0) {
        if (segmentEnded())
            damaged();
        // Takes at most what the current segment still holds; the loop goes on in the next one.
        const std::uint32_t n = std::min(count, m_segments[m_segment].length - m_pos);
        m_pos += n;
        count -= n;
    }
}

QByteArray BiffReader::bytes(std::uint32_t count)
{
    QByteArray out;
    while (count > 0) {
        if (segmentEnded())
            damaged();
        const Segment& s = m_segments[m_segment];
        const std::uint32_t n = std::min(count, s.length - m_pos);
        out.append(reinterpret_cast<const char*>(s.data + m_pos), n);
        m_pos += n;
        count -= n;
    }
    return out;
}

void BiffReader::unicodeString(std::uint32_t chars, QByteArray& utf8)
{
    const std::uint8_t options = u8();
    bool wide = options & 0x01;
    const std::uint32_t runs = options & 0x08 ? u16() : 0;
    const std::uint32_t phonetic = options & 0x04 ? u32() : 0;
    {
        // One converter serves all segments, so a surrogate pair split between two records is
        // still joined.
        Utf16ToUtf8 out(utf8);
        while (chars > 0) {
            // segmentEnded() is not used here: it would step into the next record silently, and
            // its option byte would be read as a character.
            if (m_pos == m_segments[m_segment].length) {
                // The characters go on in the next record, which restates how wide they are.
                if (m_segment + 1 >= m_segments.size())
                    damaged();
                ++m_segment;
                m_pos = 0;
                wide = u8() & 0x01;
                continue;
            }
            const Segment& s = m_segments[m_segment];
            const std::uint32_t width = wide ? 2 : 1;
            const std::uint32_t available = (s.length - m_pos) / width;
            // Bytes remain but not a whole character: a 16-bit character may not straddle two
            // records.
            if (available == 0)
                damaged();
            const std::uint32_t n = std::min(chars, available);
            const unsigned char* p = s.data + m_pos;
            for (std::uint32_t i = 0; i < n; ++i)
                out.unit(wide ? char16_t(p[2 * i] | p[2 * i + 1] << 8) : char16_t(p[i]));
            m_pos += n * width;
            chars -= n;
        }
    }
    // Each formatting run takes four bytes. These skips cross records without expecting an option
    // byte.
    skip(4 * runs);
    skip(phonetic);
}

} // namespace workbook
