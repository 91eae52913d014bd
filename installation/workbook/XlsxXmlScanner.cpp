/*
 * Reads the XML of one workbook part as a stream of start, end and text tokens without loading the
 * whole part. next() drives it: the unread bytes lie between m_pos and m_end of one buffer,
 * refilled by readMore(), while m_open and m_depth track the open elements. After a start token
 * the caller may ask for attributes, take the element's text or skip the element; the last two
 * also consume its end tag. Names, texts and values are mostly views into the buffer or m_decoded,
 * so they must be copied before the scanner moves on. Malformed or cut-off XML ends in a ReadError
 * thrown by fail().
 */
#include "installation/workbook/XlsxXmlScanner.h"

#include "installation/workbook/ReadError.h"
#include "installation/workbook/XlsxPackage.h"
#include "platform/ado/RowsetXmlText.h"

#include <array>
#include <cstring>

namespace workbook {
namespace {

constexpr std::size_t InitialBuffer = 256 << 10;
// No tag or text of a workbook comes near this (a cell holds at most 32,767 characters).
constexpr std::size_t MaxTokenSize = 16 << 20;
// The largest size_t, which no real offset reaches because readMore() stops at MaxTokenSize.
constexpr std::size_t NotFound = std::size_t(-1);
// Worksheets nest six levels; the names of open elements stay few.
constexpr std::size_t MaxDepth = 256;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The bytes that end a name in a tag: white space, =, /, > and <.
constexpr std::array<bool, 256> NameEnds = [] {
    std::array<bool, 256> ends{};
    for (const unsigned char c : {' ', '\t', '\n', '\r', '=', '/', '>', '<'})
        ends[c] = true;
    return ends;
}();

bool endsName(char c)
{
    // The cast matters where char is signed: bytes of UTF-8 names from 0x80 up would otherwise be
    // negative indexes.
    return NameEnds[static_cast<unsigned char>(c)];
}

bool allBlank(std::string_view s)
{
    for (char c : s) {
        if (!isBlank(c))
            return false;
    }
    return true;
}

// The character of a reference such as "#x4E2D" or "amp" (without & and ;), or 0.
char32_t referencedCharacter(std::string_view ref)
{
    if (ref == "lt")
        return '<';
    if (ref == "gt")
        return '>';
    if (ref == "amp")
        return '&';
    if (ref == "quot")
        return '"';
    if (ref == "apos")
        return '\'';
    if (ref.size() < 2 || ref[0] != '#')
        return 0;
    const bool hex = ref[1] == 'x';
    const std::string_view digits = ref.substr(hex ? 2 : 1);
    // Eight digits at most keep the value within 32 bits (FFFFFFFF in hex), so the sum below
    // cannot wrap round and pass the range check. For "#x4E2D" it runs 4, 78, 1250, 20013, which
    // is U+4E2D.
    if (digits.empty() || digits.size() > 8)
        return 0;
    char32_t c = 0;
    for (char d : digits) {
        int v = -1;
        if (d >= '0' && d <= '9')
            v = d - '0';
        else if (hex && d >= 'a' && d <= 'f')
            v = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F')
            v = d - 'A' + 10;
        if (v < 0)
            return 0;
        c = c * (hex ? 16 : 10) + char32_t(v);
    }
    // Surrogates and values past the last Unicode character have no UTF-8 form; 0 makes decoded()
    // refuse the reference, as it does for "#0".
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return c;
}

// Reduces a name to its hash and length, which stay valid when the buffer moves, unlike a view of
// the name. An end tag is matched to its start tag by these two values, prefix included.
XlsxXmlScanner::OpenElement openElement(std::string_view qualified)
{
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (const char c : qualified)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return {hash, std::uint32_t(qualified.size())};
}

// Names are a few bytes: compared in place rather than by a call.
bool sameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// The text at `at` is `expected`.
bool startsWith(const char* at, const char* end, std::string_view expected)
{
    return std::size_t(end - at) >= expected.size() && sameText(std::string_view(at, expected.size()), expected);
}

} // namespace

XlsxXmlScanner::XlsxXmlScanner(XlsxPartStream& in, const QString& fileName, const QString& part)
    : m_in(in)
    , m_fileName(fileName)
    , m_part(part)
    , m_buffer(InitialBuffer)
{
    if (fill(3) && std::memcmp(m_buffer.data(), "\xEF\xBB\xBF", 3) == 0)
        m_pos = 3;
    // UTF-16 byte order marks begin with FF or FE, and big-endian UTF-16 or UTF-32 without a mark
    // begins with a zero byte before "<". None of these can begin UTF-8 XML.
    if (m_end - m_pos >= 2 && (m_buffer[m_pos] == '\xFF' || m_buffer[m_pos] == '\xFE' || m_buffer[m_pos] == '\0'))
        fail(QStringLiteral("不是 UTF-8 编码"));
}

void XlsxXmlScanner::fail(const QString& detail) const
{
    // The three-argument arg() fills all places in one pass, so a file name that itself contains
    // "%2" is left as it is.
    throw ReadError(QStringLiteral("Excel 工作簿已损坏，无法读取：%1（%2：%3）").arg(m_fileName, m_part, detail));
}

// Makes at least `wanted` unread bytes available from m_pos, or returns false when the part ends
// first. It may move or reallocate the buffer, so pointers and views into it are stale afterwards;
// offsets from m_pos still hold.
bool XlsxXmlScanner::readMore(std::size_t wanted)
{
    while (m_end - m_pos < wanted) {
        if (m_eof)
            return false;
        if (wanted > MaxTokenSize)
            fail(QStringLiteral("一个标记或一段文字超过 %1 MB").arg(MaxTokenSize >> 20));
        if (m_pos > 0) {
            std::memmove(m_buffer.data(), m_buffer.data() + m_pos, m_end - m_pos);
            m_end -= m_pos;
            m_pos = 0;
        }
        // Leaves at least 128 KB free for the read. With 200 KB of an unfinished token in a 256 KB
        // buffer only 56 KB are free, so it doubles to 512 KB. A full buffer would ask for 0
        // bytes, and a result of 0 is taken as the end of the part.
        if (m_buffer.size() - m_end < InitialBuffer / 2)
            m_buffer.resize(m_buffer.size() * 2);
        const std::size_t n = m_in.read(m_buffer.data() + m_end, m_buffer.size() - m_end);
        if (n == 0)
            m_eof = true;
        m_end += n;
    }
    return true;
}

// The offset from m_pos of c at or after offset from, reading on as needed.
std::size_t XlsxXmlScanner::findFrom(std::size_t from, char c)
{
    for (;;) {
        const char* start = m_buffer.data() + m_pos + from;
        const std::size_t available = m_end - m_pos - from;
        if (const void* hit = std::memchr(start, c, available))
            return std::size_t(static_cast<const char*>(hit) - (m_buffer.data() + m_pos));
        // Everything buffered has been searched, so the search goes on at the first new byte. The
        // start pointer is worked out afresh each round because fill() may have moved the buffer.
        from = m_end - m_pos;
        if (!fill(from + 1))
            return NotFound;
    }
}

void XlsxXmlScanner::skipPast(std::string_view terminator)
{
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = findFrom(from, terminator[0]);
        if (at == NotFound)
            fail(QStringLiteral("文件不完整"));
        if (!fill(at + terminator.size()))
            fail(QStringLiteral("文件不完整"));
        if (std::string_view(m_buffer.data() + m_pos + at, terminator.size()) == terminator) {
            m_pos += at + terminator.size();
            return;
        }
        // Goes on one byte later, not a whole terminator later, so overlapping beginnings are
        // found: in "--->" the match for "-->" starts at the second dash.
        from = at + 1;
    }
}

// Drops the namespace prefix, so "x:row" and "row" are the same to callers. The namespace itself
// is not looked at.
std::string_view XlsxXmlScanner::localName(std::string_view qualified)
{
    const std::size_t colon = qualified.rfind(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

// Resolves references and normalises line ends: "a", CR, LF, "b" becomes "a", LF, "b" as text and
// "a b" as an attribute. Text without any of these is returned as the view it came in; otherwise
// the result lives in m_decoded until next() clears it.
std::string_view XlsxXmlScanner::decoded(std::string_view raw, bool attribute)
{
    bool plain = true;
    for (const char c : raw) {
        if (c == '&' || c == '\r' || (attribute && (c == '\n' || c == '\t'))) {
            plain = false;
            break;
        }
    }
    if (plain)
        return raw;
    std::string& out = m_decoded.emplace_back();
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '&') {
            const std::size_t semicolon = raw.find(';', i);
            const char32_t ch = semicolon == std::string_view::npos ? 0 : referencedCharacter(raw.substr(i + 1, semicolon - i - 1));
            if (ch == 0)
                fail(QStringLiteral("无效的字符引用"));
            // The character goes straight to the output and is not looked at again: "&amp;lt;"
            // gives "&lt;", and "&#10;" in an attribute stays a line feed rather than a space.
            ado::rowsetxml::appendUtf8(out, ch);
            i = semicolon;
        } else if (c == '\r') {
            if (i + 1 < raw.size() && raw[i + 1] == '\n')
                ++i;
            out += attribute ? ' ' : '\n';
        } else if (attribute && (c == '\n' || c == '\t')) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

// The start tag at m_pos, when the buffer holds all of it: its length, else 0.
std::size_t XlsxXmlScanner::scanStartTag()
{
    const char* tag = m_buffer.data() + m_pos;
    const std::size_t size = m_end - m_pos;
    std::size_t i = 1;
    while (i < size && !endsName(tag[i]))
        ++i;
    const std::string_view qualified(tag + 1, i - 1);
    m_attributes.clear();
    for (;;) {
        while (i < size && isBlank(tag[i]))
            ++i;
        // The tag runs past the buffered bytes, and the name or attributes seen so far may be cut
        // short. Depth, name and open elements are not yet changed, so the scan can simply be
        // repeated with more bytes.
        if (i >= size)
            return 0;
        if (tag[i] == '>' || tag[i] == '/') {
            const bool empty = tag[i] == '/';
            if (empty && i + 1 >= size)
                return 0;
            if (empty && tag[i + 1] != '>')
                fail(QStringLiteral("属性格式无效"));
            if (qualified.empty())
                fail(QStringLiteral("元素没有名称"));
            // An empty element such as <v/> is counted as open like any other; the next call of
            // next() then reports its end without reading on. Callers thus see a start and an end
            // for both forms.
            m_pendingEnd = empty;
            if (m_depth == 0 && m_sawRoot)
                fail(QStringLiteral("有多个根元素"));
            m_sawRoot = true;
            if (m_depth == MaxDepth)
                fail(QStringLiteral("元素嵌套超过 %1 层").arg(MaxDepth));
            // Entries stay in m_open when elements close and are overwritten by later ones; only
            // the first m_depth of them are open.
            if (m_open.size() == m_depth)
                m_open.emplace_back();
            m_open[m_depth++] = openElement(qualified);
            m_name = localName(qualified);
            return i + (empty ? 2 : 1);
        }
        const std::size_t nameStart = i;
        while (i < size && !endsName(tag[i]))
            ++i;
        const std::string_view name(tag + nameStart, i - nameStart);
        while (i < size && isBlank(tag[i]))
            ++i;
        if (i >= size)
            return 0;
        if (name.empty() || tag[i] != '=')
            fail(QStringLiteral("属性格式无效"));
        ++i;
        while (i < size && isBlank(tag[i]))
            ++i;
        if (i >= size)
            return 0;
        const char quote = tag[i];
        if (quote != '"' && quote != '\'')
            fail(QStringLiteral("属性值没有引号"));
        // Values are a few bytes: looked through in place.
        std::size_t end = i + 1;
        // Only the matching quote ends the value, so a ">" or the other kind of quote inside it is
        // kept.
        while (end < size && tag[end] != quote)
            ++end;
        if (end >= size)
            return 0;
        // The value is stored undecoded; attribute() decodes it when asked, so attributes nobody
        // reads cost little.
        m_attributes.push_back({localName(name), std::string_view(tag + i + 1, end - i - 1)});
        i = end + 1;
        if (i < size && !isBlank(tag[i]) && tag[i] != '>' && tag[i] != '/')
            fail(QStringLiteral("属性之间没有空白"));
    }
}

void XlsxXmlScanner::parseStartTag()
{
    for (;;) {
        if (const std::size_t length = scanStartTag()) {
            m_pos += length;
            return;
        }
        // Asks for one byte more than is buffered, which makes readMore() read as much as there is
        // room for. The tag is then scanned again from its start, because the views in
        // m_attributes may point to where the buffer was.
        if (m_end - m_pos >= MaxTokenSize || !fill(m_end - m_pos + 1))
            fail(m_eof ? QStringLiteral("文件不完整") : QStringLiteral("一个标记超过 %1 MB").arg(MaxTokenSize >> 20));
    }
}

XlsxXmlScanner::Token XlsxXmlScanner::next()
{
    m_attributes.clear();
    if (!m_decoded.empty())
        m_decoded.clear();
    // The name of the empty element is still where its start tag left it.
    if (m_pendingEnd) {
        m_pendingEnd = false;
        --m_depth;
        return EndElement;
    }
    for (;;) {
        if (!fill(1)) {
            // The part may end only after the root element has been opened and closed; an empty
            // part also fails here.
            if (m_depth > 0 || !m_sawRoot)
                fail(QStringLiteral("文件不完整"));
            return Finished;
        }
        if (m_buffer[m_pos] != '<') {
            // Text runs to the next "<" or the end of the part. Comments and CDATA sections split
            // it, so one element's text may come as several Text tokens; elementText() joins them.
            const std::size_t lt = findFrom(0, '<');
            const std::size_t length = lt == NotFound ? m_end - m_pos : lt;
            const std::string_view raw(m_buffer.data() + m_pos, length);
            m_pos += length;
            if (m_depth == 0) {
                if (!allBlank(raw))
                    fail(QStringLiteral("根元素之外有文字"));
                continue;
            }
            m_text = decoded(raw, false);
            return Text;
        }
        if (!fill(2))
            fail(QStringLiteral("文件不完整"));
        const char second = m_buffer[m_pos + 1];
        if (second == '?') {
            skipPast("?>");
            continue;
        }
        if (second == '!') {
            if (fill(4) && std::string_view(m_buffer.data() + m_pos, 4) == "<!--") {
                skipPast("-->");
                continue;
            }
            if (fill(9) && std::string_view(m_buffer.data() + m_pos, 9) == "<![CDATA[") {
                if (m_depth == 0)
                    fail(QStringLiteral("根元素之外有文字"));
                m_pos += 9;
                std::size_t from = 0;
                for (;;) {
                    const std::size_t at = findFrom(from, ']');
                    if (at == NotFound || !fill(at + 3))
                        fail(QStringLiteral("文件不完整"));
                    // The view is taken only after fill(), which may move the buffer. CDATA is
                    // handed out as it stands, with "&lt;" left as four characters. The search
                    // goes on byte by byte, so "a]]]>" gives "a]".
                    if (std::string_view(m_buffer.data() + m_pos + at, 3) == "]]>") {
                        m_text = std::string_view(m_buffer.data() + m_pos, at);
                        m_pos += at + 3;
                        return Text;
                    }
                    from = at + 1;
                }
            }
            // Any other "<!" is refused. Without a document type no entities can be declared, so
            // the five names known to referencedCharacter() are enough.
            fail(QStringLiteral("含有文档类型声明"));
        }
        if (second == '/') {
            const std::size_t gt = findFrom(2, '>');
            if (gt == NotFound)
                fail(QStringLiteral("文件不完整"));
            std::string_view name(m_buffer.data() + m_pos + 2, gt - 2);
            while (!name.empty() && isBlank(name.back()))
                name.remove_suffix(1);
            // The depth test comes first, as m_open[m_depth - 1] needs an open element. The full
            // name is compared, so <x:c> is not closed by </c>.
            if (m_depth == 0 || !(m_open[m_depth - 1] == openElement(name)))
                fail(QStringLiteral("结束标记不匹配"));
            --m_depth;
            m_name = localName(name);
            m_pos += gt + 1;
            return EndElement;
        }
        parseStartTag();
        return StartElement;
    }
}

// Looks through the current start tag; the first attribute with this local name wins, whatever its
// prefix, so "id" finds r:id. An attribute that is present but empty gives an empty view, a
// missing one nullopt.
std::optional<std::string_view> XlsxXmlScanner::attribute(std::string_view name)
{
    for (const RawAttribute& a : m_attributes) {
        if (sameText(a.localName, name))
            return decoded(a.value, true);
    }
    return std::nullopt;
}

// Shortcut for an element that holds just one plain child. After the start of <c>, with
// <v>12</v></c> ahead, onlyChildText("v") returns "12" and consumes </c> too, so no end token
// follows for c. For another shape, such as a child with attributes, or text with references, it
// returns nullopt and moves nothing, and the caller goes on with next().
std::optional<std::string_view> XlsxXmlScanner::onlyChildText(std::string_view child)
{
    if (m_pendingEnd || m_depth == 0)
        return std::nullopt;
    const char* at = m_buffer.data() + m_pos;
    const char* const end = m_buffer.data() + m_end;
    if (!startsWith(at, end, "<") || !startsWith(at + 1, end, child) || !startsWith(at + 1 + child.size(), end, ">"))
        return std::nullopt;
    const char* const text = at + child.size() + 2;
    const char* const textEnd = static_cast<const char*>(std::memchr(text, '<', std::size_t(end - text)));
    if (textEnd == nullptr)
        return std::nullopt;
    for (const char* c = text; c != textEnd; ++c) {
        if (*c == '&' || *c == '\r')
            return std::nullopt;
    }
    const OpenElement parent = m_open[m_depth - 1];
    const char* const tail = textEnd;
    // Skips "</", the child's name and "></", which is the name's length plus 5, to reach the
    // parent's name in its end tag.
    const char* const parentName = tail + child.size() + 5;
    if (!startsWith(tail, end, "</") || !startsWith(tail + 2, end, child) || !startsWith(tail + 2 + child.size(), end, "></")
        || !startsWith(parentName + parent.size, end, ">") || !(openElement(std::string_view(parentName, parent.size)) == parent))
        return std::nullopt;
    m_pos = std::size_t(parentName + parent.size + 1 - m_buffer.data());
    m_name = localName(std::string_view(parentName, parent.size));
    --m_depth;
    m_pendingEnd = false;
    m_attributes.clear();
    return std::string_view(text, std::size_t(textEnd - text));
}

std::string XlsxXmlScanner::elementText()
{
    // Most elements hold plain text and then their end tag.
    if (!m_pendingEnd && m_depth > 0) {
        const char* start = m_buffer.data() + m_pos;
        const void* lt = std::memchr(start, '<', m_end - m_pos);
        const OpenElement open = m_open[m_depth - 1];
        if (lt != nullptr) {
            const char* end = static_cast<const char*>(lt);
            const std::size_t length = std::size_t(end - start);
            // "</", the name and ">" make the name's length plus 3: 4 bytes for "</t>". An end tag
            // with blanks in it fails the test below and takes the slower way through next().
            const std::size_t tagLength = open.size + 3;
            if (length + tagLength <= m_end - m_pos && end[1] == '/' && end[tagLength - 1] == '>'
                && openElement(std::string_view(end + 2, open.size)) == open && std::memchr(start, '&', length) == nullptr
                && std::memchr(start, '\r', length) == nullptr) {
                std::string text(start, length);
                m_pos += length + tagLength;
                m_name = localName(std::string_view(end + 2, open.size));
                --m_depth;
                return text;
            }
        }
    }
    // The element itself counts in the depth, so only its own end tag brings the depth below
    // level. Text of nested elements is joined in; for an empty element the result is an empty
    // string.
    const int level = depth();
    std::string text;
    for (;;) {
        switch (next()) {
        case Text:
            text += m_text;
            break;
        case EndElement:
            if (depth() < level)
                return text;
            break;
        case StartElement:
            break;
        case Finished:
            fail(QStringLiteral("文件不完整"));
        }
    }
}

// Call it right after the element's start token: it reads on through all nested elements and
// consumes the element's own end tag, so the next token is whatever follows the element.
void XlsxXmlScanner::skipElement()
{
    const int level = depth();
    for (;;) {
        const Token token = next();
        if (token == EndElement && depth() < level)
            return;
        if (token == Finished)
            fail(QStringLiteral("文件不完整"));
    }
}

} // namespace workbook
