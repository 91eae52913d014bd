/*
 * Walks UTF-8 rowset XML held in memory and hands out one start tag or end tag per call of next(),
 * checking the syntax on the way. Names and raw attribute values stay pointers into the text,
 * which must therefore outlive the scanner; references in values are resolved on request. A start
 * tag is read in a fixed order: attributes, uniqueness, push onto m_open, namespace declarations,
 * then prefixes, as a tag may use prefixes it declares itself. m_bindings grows with those
 * declarations and is cut back when the element ends. The attributes of the tag before are kept,
 * so that rows of the same shape skip most name scanning. Malformed input ends in fail, which
 * throws.
 */
#include "platform/ado/RowsetXmlScanner.h"

#include "platform/ado/Error.h"
#include "platform/ado/RowsetXmlText.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ado::rowsetxml {

namespace {

// Bound to the prefix xml by the constructor; declareNamespaces lets neither the prefix nor this
// URI be paired with anything else.
const char* const XmlUri = "http://www.w3.org/XML/1998/namespace";
// No prefix may be bound to this one, nor may it become the default namespace.
const char* const XmlnsUri = "http://www.w3.org/2000/xmlns/";

// Byte classes of text and attribute values; Plain needs no attention.
enum : std::uint8_t { Plain,
    Lt,
    Amp,
    Quote,
    Space,
    Control,
    High,
    Bracket };

// Built at compile time, one lookup per byte. The assignments after the loop overwrite what the
// loop set, so their order matters.
struct ByteClasses {
    std::uint8_t table[256];
    constexpr ByteClasses()
        : table()
    {
        for (int c = 0; c < 256; ++c)
            table[c] = c < 0x20 ? Control : c >= 0x80 ? High
                                                      : Plain;
        // These three were set to Control by the loop; they are legal in XML but have to become
        // blanks in attribute values, hence a class of their own.
        table[int('\t')] = table[int('\n')] = table[int('\r')] = Space;
        table[int('<')] = Lt;
        table[int('&')] = Amp;
        table[int('"')] = table[int('\'')] = Quote;
        // Matters to scanText alone, which must refuse "]]>"; in attribute values a bracket is
        // treated like a Plain byte.
        table[int(']')] = Bracket;
    }
};
constexpr ByteClasses byteClasses;

// Eight bytes with the first in the lowest bits.
std::uint64_t load8(const char* p)
{
    // Copied rather than read through a cast pointer, as p may have any alignment.
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    // With the order fixed, byte n of the text is at bits 8 * n on every platform; the masks and
    // shifts of the callers count on that.
    if constexpr (std::endian::native == std::endian::big)
        x = __builtin_bswap64(x);
    return x;
}

// The bytes of attribute values that need attention: the closing quote, '&', '<', a control
// character or a byte of a multi-byte character. Marked for a window of the tag at once, so that
// the end of each value is found from bits rather than by reading on from its start.
constexpr std::size_t MarkWindow = 64;

// Bit i stands for byte base[i] of the window.
struct WindowMarks {
    // Null until the first window is taken, which makes covers() false for every p.
    const char* base = nullptr;
    std::uint64_t apostrophes = 0;
    std::uint64_t quotationMarks = 0;
    std::uint64_t others = 0; // '&', '<', controls, bytes of multi-byte characters

    // A window outlives the value it was taken for: short attributes that follow are found in the
    // same bits without reading the text again.
    bool covers(const char* p) const { return base && p >= base && std::size_t(p - base) < MarkWindow; }
    // Marks from p on, closing quote included, in the low bits.
    std::uint64_t from(const char* p, char quote) const
    {
        // The other kind of quote is left out, as it is ordinary content here. p must be covered,
        // or the shift would be out of range. With p at base + 10 and the closing quote at base +
        // 13, bit 3 is the lowest one set.
        return ((quote == '\'' ? apostrophes : quotationMarks) | others) >> (p - base);
    }
    bool isClosing(const char* p, char quote) const
    {
        // Tells the end of the value from a byte that merely needs a closer look, both of which
        // from() reports.
        return (((quote == '\'' ? apostrophes : quotationMarks) >> (p - base)) & 1u) != 0;
    }
};

// The marks of the MarkWindow bytes at p, which must be there to read.
WindowMarks marksOf(const char* p)
{
    WindowMarks marks;
    marks.base = p;
#if defined(__SSE2__)
    // Four blocks of 16 bytes, each giving 16 bits that move up by its offset: a quote at p + 35
    // is bit 3 of the block at 32 and so bit 35 of the mask.
    for (std::size_t at = 0; at < MarkWindow; at += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        const auto bits = [&](__m128i m) { return std::uint64_t(unsigned(_mm_movemask_epi8(m))) << at; };
        marks.apostrophes |= bits(_mm_cmpeq_epi8(x, _mm_set1_epi8('\'')));
        marks.quotationMarks |= bits(_mm_cmpeq_epi8(x, _mm_set1_epi8('"')));
        // Signed, the bytes of multi-byte characters are negative: below 0x20 with the controls.
        marks.others |= bits(_mm_or_si128(_mm_cmplt_epi8(x, _mm_set1_epi8(0x20)),
            _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('&')), _mm_cmpeq_epi8(x, _mm_set1_epi8('<')))));
    }
#else
    // The same marks as above, one byte at a time, where SSE2 is not available.
    for (std::size_t i = 0; i < MarkWindow; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        const std::uint64_t bit = std::uint64_t(1) << i;
        marks.apostrophes |= c == '\'' ? bit : 0;
        marks.quotationMarks |= c == '"' ? bit : 0;
        // The conditional operator binds more weakly than ||, so the whole test selects the bit.
        // Tab and line ends fall under c < 0x20 and are marked too, since they need decoding.
        marks.others |= c == '&' || c == '<' || c < 0x20 || c >= 0x80 ? bit : 0;
    }
#endif
    return marks;
}

// Three bytes must be readable. The range leaves out the leads that need more than a check for
// continuation bytes: E0 may start an overlong form, ED a surrogate, EF the noncharacters U+FFFE
// and U+FFFF. E4 B8 AD, which is U+4E2D, passes.
bool isCommonThreeByte(const char* p)
{
    const auto byte = [p](int i) { return static_cast<unsigned char>(p[i]); };
    return byte(0) >= 0xE1 && byte(0) <= 0xEC && (byte(1) & 0xC0) == 0x80 && (byte(2) & 0xC0) == 0x80;
}

// The same for the two characters at p, read at once.
bool twoCommonThreeBytes(const char* p)
{
    // Reads eight bytes though six are tested, so the caller must have eight left.
    const std::uint64_t x = load8(p);
    // The subtraction is unsigned: a byte below E1 wraps to a huge number, so one comparison
    // accepts just the twelve values E1 to EC.
    const auto lead = [x](int shift) { return unsigned((x >> shift) & 0xFF) - 0xE1u < 12u; };
    // The mask picks the top two bits of bytes 1, 2, 4 and 5, which must be 10 in each
    // continuation byte; the leads are bytes 0 and 3, hence the shifts 0 and 24.
    return (x & 0xC0C000C0C000ull) == 0x808000808000ull && lead(0) && lead(24);
}

// ASCII name characters: bit 0 may start a name, bit 1 may continue one (':' is handled apart).
struct NameClasses {
    std::uint8_t table[128];
    constexpr NameClasses()
        : table()
    {
        // In ASCII a small letter is its capital plus 32, so one loop fills both.
        for (int c = 'A'; c <= 'Z'; ++c)
            table[c] = table[c + 32] = 3;
        table[int('_')] = 3;
        for (int c = '0'; c <= '9'; ++c)
            table[c] = 2;
        table[int('-')] = table[int('.')] = 2;
    }
};
constexpr NameClasses nameClasses;

// The same for every byte: bit 2 marks ':' and bytes of multi-byte characters, which take the
// general path.
struct NameBytes {
    // Zero means that the byte ends a name, which sameNameAt relies on. A 4 has neither of the low
    // bits, so the fast loop of scanName stops there and can tell this case from a real end.
    std::uint8_t table[256];
    constexpr NameBytes()
        : table()
    {
        for (int c = 0; c < 128; ++c)
            table[c] = nameClasses.table[c];
        table[int(':')] = 4;
        for (int c = 128; c < 256; ++c)
            table[c] = 4;
    }
};
constexpr NameBytes nameBytes;

bool startsWith(const char* p, const char* end, const char* text)
{
    const std::size_t n = std::strlen(text);
    // The length is compared first, so that memcmp does not read past end.
    return std::size_t(end - p) >= n && std::memcmp(p, text, n) == 0;
}

bool isSpace(char c)
{
    // Includes the blank, unlike the class Space of byteClasses.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A reference after its '&': the five predefined entities or a character reference.
bool parseReference(const char*& p, const char* end, char32_t& cp)
{
    // p stands on the '&'. Both p and cp are written on success alone, p then being just past the
    // ';'.
    const char* q = p + 1;
    if (q < end && *q == '#') {
        ++q;
        // Only a small x introduces hexadecimal digits; after a capital X the digit loop fails at
        // once.
        const bool hex = q < end && *q == 'x';
        if (hex)
            ++q;
        std::uint32_t v = 0;
        const char* digits = q;
        for (; q < end && *q != ';'; ++q) {
            const char c = *q;
            std::uint32_t d;
            if (c >= '0' && c <= '9')
                d = std::uint32_t(c - '0');
            else if (hex && c >= 'a' && c <= 'f')
                d = std::uint32_t(c - 'a' + 10);
            else if (hex && c >= 'A' && c <= 'F')
                d = std::uint32_t(c - 'A' + 10);
            else
                return false;
            // Checked after each digit, v is at most 0x10FFFF before the next step, and 16 times
            // that plus 15 still fits in 32 bits. For the digits 41 in hexadecimal: 4, then 4 * 16
            // + 1 = 65, the letter A.
            v = v * (hex ? 16 : 10) + d;
            if (v > 0x10FFFF)
                return false;
        }
        // Refuses a reference without digits, one that runs into the end of the text, and one to a
        // character XML does not allow, such as number 0.
        if (q == digits || q == end || !isXmlChar(v))
            return false;
        cp = v;
        p = q + 1;
        return true;
    }
    // The ';' is part of each name, so a reference that lacks it does not match.
    static const struct {
        const char* name;
        char32_t cp;
    } entities[] = {{"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"apos;", '\''}, {"quot;", '"'}};
    for (const auto& e : entities) {
        if (startsWith(q, end, e.name)) {
            cp = e.cp;
            p = q + std::strlen(e.name);
            return true;
        }
    }
    return false;
}

QString controlCharacter(unsigned char c)
{
    return QStringLiteral("control character U+%1 is not allowed in XML").arg(uint(c), 4, 16, QLatin1Char('0'));
}

} // namespace

// Keeps the pointers and copies no text. Throws if the text opens with a malformed XML
// declaration.
Scanner::Scanner(const char* begin, const char* end)
    : m_begin(begin)
    , m_end(end)
    , m_p(begin)
{
    // The bottom entry of the stack: every element records a binding count that includes it, so
    // ending an element cannot remove it.
    m_bindings.push_back({"xml", XmlUri, Ns::Xml});
    // The byte after the five characters decides: a processing instruction whose target merely
    // begins with xml is left to scanProcessingInstruction.
    if (startsWith(m_p, m_end, "<?xml") && m_end - m_p > 5 && (isSpace(m_p[5]) || m_p[5] == '?'))
        parseDeclaration();
}

int Scanner::lineOf(const char* at) const
{
    int line = 1;
    for (const char* p = m_begin; p < at && p < m_end; ++p) {
        // CR LF counts once, at its LF; a lone CR counts as a line end of its own.
        if (*p == '\n' || (*p == '\r' && (p + 1 == m_end || p[1] != '\n')))
            ++line;
    }
    return line;
}

// Does not return, and callers depend on it: several go on to use a pointer or fall out of a
// switch case that would be wrong after a failure. The line is counted from the start of the text
// here, so scanning need not keep track of it.
void Scanner::fail(const char* at, const QString& message) const
{
    throw Error(Error::Kind::Xml, QStringLiteral("Rowset XML, line %1: %2").arg(lineOf(at)).arg(message));
}

const char* Scanner::skipSpace(const char* p) const
{
    while (p < m_end && isSpace(*p))
        ++p;
    return p;
}

// Checks the one character at p and returns the position after it. A length of 0 from decodeUtf8
// stands for invalid or cut-off bytes.
const char* Scanner::scanUtf8(const char* p) const
{
    char32_t cp = 0;
    const int n = decodeUtf8(p, m_end, cp);
    if (n == 0)
        fail(p, QStringLiteral("the text is not valid UTF-8"));
    if (!isXmlChar(cp))
        fail(p, QStringLiteral("character U+%1 is not allowed in XML").arg(uint(cp), 4, 16, QLatin1Char('0')));
    return p + n;
}

// Used inside comments, CDATA sections and processing instructions, where '&' and '<' have no
// meaning. p must be before m_end; a whole character is passed, so the caller's search for its
// terminator resumes at a character start.
const char* Scanner::scanPlainChar(const char* p) const
{
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0x80)
        return scanUtf8(p);
    if (c < 0x20 && !isSpace(char(c)))
        fail(p, controlCharacter(c));
    return p + 1;
}

// Checks the reference and moves past it; the character itself is dropped here and worked out
// again by decoded() if the value is asked for.
const char* Scanner::scanReference(const char* p) const
{
    const char* at = p;
    char32_t cp = 0;
    if (!parseReference(p, m_end, cp)) {
        const char* stop = at;
        // Bounds what the message quotes, as a stray '&' may be followed by any amount of text. A
        // ';' found right at the stop is added to the quotation.
        while (stop < m_end && stop - at < 12 && *stop != ';' && !isSpace(*stop))
            ++stop;
        fail(at, QStringLiteral("\"%1\" is not a known entity or a valid character reference").arg(QString::fromUtf8(at, stop - at + (stop < m_end && *stop == ';'))));
    }
    return p;
}

// Returns the position after the name. localOffset is where the local part starts, 0 without a
// prefix: for "rs:data" it is 3. The key is computed only when the caller passes somewhere to put
// it.
const char* Scanner::scanName(const char* p, std::uint32_t& localOffset, std::uint64_t* key) const
{
    const char* start = p;
    localOffset = 0;
    // Unprefixed ASCII names, every column of a row, in one pass.
    const auto kind = [](const char* at) { return nameBytes.table[static_cast<unsigned char>(*at)]; };
    if (p < m_end && (kind(p) & 1)) {
        const char* q = p + 1;
        while (q < m_end && (kind(q) & 2))
            ++q;
        // A ':' or a byte of a multi-byte character sends the name through the general loop from
        // its start, as does a name that touches the end of the text.
        if (q < m_end && !(kind(q) & 4)) {
            if (key)
                *key = nameKey(std::string_view(start, std::size_t(q - start)));
            return q;
        }
    }
    bool first = true;
    while (p < m_end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x80) {
            if (c == ':') {
                if (first || localOffset)
                    fail(p, QStringLiteral("a name may hold one ':' between two parts"));
                localOffset = std::uint32_t(p - start + 1);
                ++p;
                continue;
            }
            if (!(nameClasses.table[c] & (first ? 1 : 2)))
                break;
            ++p;
        } else {
            char32_t cp = 0;
            const int n = decodeUtf8(p, m_end, cp);
            if (n == 0)
                fail(p, QStringLiteral("the text is not valid UTF-8"));
            if (!(first ? isNameStart(cp) : isNameChar(cp)))
                break;
            p += n;
        }
        first = false;
    }
    if (first)
        fail(p, p == start ? QStringLiteral("a name was expected") : QStringLiteral("a name must not end with ':'"));
    if (key)
        *key = nameKey(std::string_view(start, std::size_t(p - start)));
    return p;
}

// Checks the form of the declaration and moves m_p past it. The encoding's name is checked for its
// characters only and has no effect on how the scanner reads the bytes.
void Scanner::parseDeclaration()
{
    const char* p = m_p + 5;
    const auto malformed = [&] { fail(p, QStringLiteral("the XML declaration is malformed")); };
    // Reads ` name = 'value'`, returning false when the next pseudo-attribute is not `name`.
    const auto pseudo = [&](const char* name, std::string_view& value) {
        // White space must come before the name. When it or the name is missing, p stays where it
        // was, so the next pseudo-attribute can be tried at the same place.
        const char* q = skipSpace(p);
        if (q == p || !startsWith(q, m_end, name))
            return false;
        q = skipSpace(q + std::strlen(name));
        if (q == m_end || *q != '=')
            malformed();
        q = skipSpace(q + 1);
        if (q == m_end || (*q != '"' && *q != '\''))
            malformed();
        const char quote = *q++;
        const char* v = q;
        // Stopping at '<' keeps an unclosed quote from running through the rest of the document to
        // some later quote.
        while (q < m_end && *q != quote && *q != '<')
            ++q;
        if (q == m_end || *q != quote)
            malformed();
        value = std::string_view(v, std::size_t(q - v));
        p = q + 1;
        return true;
    };
    std::string_view v;
    // Accepts "1." followed by at least one digit, so 1.0 and 1.1 but not 2.0.
    if (!pseudo("version", v) || v.size() < 3 || v.substr(0, 2) != "1."
        || v.substr(2).find_first_not_of("0123456789") != std::string_view::npos)
        malformed();
    if (pseudo("encoding", v)) {
        // Setting bit 0x20 turns a capital ASCII letter into its small one, so one range test
        // covers both. The first character has to be a letter.
        const auto ok = [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
        if (v.empty() || !ok(v[0]))
            malformed();
        for (char c : v) {
            if (!ok(c) && !(c >= '0' && c <= '9') && c != '.' && c != '_' && c != '-')
                malformed();
        }
    }
    if (pseudo("standalone", v) && v != "yes" && v != "no")
        malformed();
    p = skipSpace(p);
    // Also enforces the order: an encoding written after standalone is still unread at this point
    // and fails here.
    if (!startsWith(p, m_end, "?>"))
        malformed();
    m_p = p + 2;
}

// Whether the name at p is the attribute's name: the same bytes, then a byte that cannot go on a name.
bool Scanner::sameNameAt(const char* p, std::string_view name) const
{
    const std::size_t n = name.size();
    // At least one byte must follow the name, and it must not be able to continue it: "id" is not
    // found in "idx", nor in "id:x".
    if (std::size_t(m_end - p) <= n || nameBytes.table[static_cast<unsigned char>(p[n])] != 0)
        return false;
    // Short names, most columns' names, in one comparison rather than a call.
    if (n < 8 && m_end - p >= 8 && m_end - name.data() >= 8)
        return ((load8(p) ^ load8(name.data())) & ((std::uint64_t(1) << (8 * n)) - 1)) == 0;
    return std::memcmp(p, name.data(), n) == 0;
}

// The opening quote when the bytes at p are the attribute as the previous tag wrote it, from the
// blank before its name to the quote after '='; nullptr otherwise.
const char* Scanner::repeatedStart(const char* p, const RawAttribute& before) const
{
    const char* written = before.name - 1; // a blank: attributes are separated by white space
    const std::size_t n = std::size_t(before.value - written);
    // Two loads of eight bytes are all that is compared; longer starts go through the ordinary
    // path.
    if (n > 16 || m_end - p < 16)
        return nullptr;
    // Sixteen bytes are there to read from both: the previous tag lies before p.
    const std::uint64_t low = load8(p) ^ load8(written);
    // Equal bytes give zero under XOR, and the left shift throws away those beyond n. For a blank,
    // id, '=' and a quote, n is 5: a shift by 24 keeps five bytes, and the quote is at p + 4.
    const bool same = n <= 8 ? (low << (64 - 8 * n)) == 0 : low == 0 && ((load8(p + 8) ^ load8(written + 8)) << (128 - 8 * n)) == 0;
    return same ? p + n - 1 : nullptr;
}

// Checks character data and drops it; no event reports it. Returns true with m_p on a '<', false
// when the text is used up.
bool Scanner::scanText()
{
    const bool top = m_open.empty();
    const char* p = m_p;
    while (p < m_end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        const std::uint8_t k = byteClasses.table[c];
        // Tab and line ends, which are allowed both inside and outside the root element.
        if (k == Space) {
            ++p;
            continue;
        }
        if (k == Lt) {
            m_p = p;
            return true;
        }
        // The table keeps the space Plain so that attribute values scan fast; outside the root it is white space too.
        if (top && c == ' ') {
            ++p;
            continue;
        }
        if (top)
            fail(p, QStringLiteral("text outside the root element"));
        switch (k) {
        case Amp:
            p = scanReference(p);
            break;
        case Control:
            fail(p, controlCharacter(c));
        case High:
            p = scanUtf8(p);
            break;
        case Bracket:
            if (startsWith(p, m_end, "]]>"))
                fail(p, QStringLiteral("\"]]>\" is not allowed in text"));
            ++p;
            break;
        default:
            ++p;
            break;
        }
    }
    m_p = p;
    return false;
}

Scanner::Event Scanner::next()
{
    // The tag read last closed itself: it was reported as Start, and its End follows here without
    // reading any text. The binding count is taken from the entry before the entry is popped.
    if (m_pendingEnd) {
        m_pendingEnd = false;
        m_bindings.resize(m_open.back().bindings);
        m_open.pop_back();
        m_rootClosed = m_open.empty();
        return Event::End;
    }
    for (;;) {
        if (!scanText()) {
            // Reached at the end of the text. With no element open and a root seen, every further
            // call gives Done again.
            if (!m_open.empty())
                fail(m_end, QStringLiteral("the document ends inside element <%1>").arg(QString::fromUtf8(m_open.back().name, m_open.back().size)));
            if (!m_rootSeen)
                fail(m_end, QStringLiteral("the document has no root element"));
            return Event::Done;
        }
        const char* p = m_p;
        if (p + 1 >= m_end)
            fail(p, QStringLiteral("the document ends inside a tag"));
        switch (p[1]) {
        case '/':
            scanEndTag();
            return Event::End;
        // Comments, CDATA sections and processing instructions produce no event: they are passed
        // over and the loop looks for the next tag.
        case '!':
            if (startsWith(p, m_end, "<!--"))
                scanComment();
            else if (startsWith(p, m_end, "<![CDATA["))
                scanCData();
            else if (startsWith(p, m_end, "<!DOCTYPE"))
                fail(p, QStringLiteral("document type declarations are not supported"));
            else
                fail(p, QStringLiteral("malformed markup after \"<!\""));
            break;
        case '?':
            scanProcessingInstruction();
            break;
        default:
            scanStartTag();
            return Event::Start;
        }
    }
}

// Call it after a Start, while that element is still open: it consumes everything up to and
// including the element's own End. Ends of inner elements leave m_open at depth or above and do
// not stop it. If the text runs out first, next() throws.
void Scanner::skipContent()
{
    const std::size_t depth = m_open.size();
    while (!(next() == Event::End && m_open.size() < depth)) {
    }
}

void Scanner::scanStartTag()
{
    // Kept as the place that errors about the whole tag refer to, also from resolveNames, when m_p
    // has already moved on.
    m_tagStart = m_p;
    const char* p = m_p + 1;
    std::uint32_t elementLocal = 0;
    // Rows follow rows: the name of the element before, most likely.
    if (!m_qname.empty() && sameNameAt(p, m_qname)) {
        p += m_qname.size();
        // The prefix length of the previous name holds for this one too: for "rs:row" it is 6 - 3
        // = 3.
        elementLocal = std::uint32_t(m_qname.size() - m_local.size());
    } else {
        p = scanName(p, elementLocal, nullptr);
    }
    // Set even when the name was repeated, so that the views point into this tag.
    m_qname = std::string_view(m_tagStart + 1, std::size_t(p - m_tagStart - 1));
    m_local = m_qname.substr(elementLocal);
    // The last tag's attributes become m_previous, and the list before them is cleared for reuse.
    // m_previous then stays untouched through the loop, so before remains valid while m_attributes
    // grows.
    std::swap(m_attributes, m_previous);
    m_attributes.clear();
    bool repeated = true; // every name so far is the previous tag's at the same place
    WindowMarks window;
    bool anyDeclaration = false;
    bool anyPrefixed = false;
    bool empty = false;
    for (;;) {
        const std::size_t index = m_attributes.size();
        // Rows repeat the row before: most attributes start with its blank, name, '=' and quote.
        const RawAttribute* before = index < m_previous.size() ? &m_previous[index] : nullptr;
        const char* open = before ? repeatedStart(p, *before) : nullptr; // the opening quote
        const char* q = p;
        if (!open) {
            // Ordinary path: white space, then the end of the tag or a name. The two ends are
            // tested before the check for a separating blank because they may follow a value
            // directly.
            q = skipSpace(p);
            if (q == m_end)
                fail(m_tagStart, QStringLiteral("the tag <%1 is not closed").arg(QString::fromUtf8(m_qname.data(), qsizetype(m_qname.size()))));
            if (*q == '>') {
                p = q + 1;
                break;
            }
            if (*q == '/') {
                if (q + 1 < m_end && q[1] == '>') {
                    p = q + 2;
                    empty = true;
                    break;
                }
                fail(q, QStringLiteral("'/' must be followed by '>'"));
            }
            if (q == p)
                fail(q, QStringLiteral("attributes must be separated by white space"));
        }
        // Filled in place: a copy of a freshly written attribute would stall on every row.
        RawAttribute& a = m_attributes.emplace_back();
        // open covers the blank as well, so the name starts at p + 1; without it, q already stands
        // on the name. The size, offset and key can be taken over because the bytes are equal.
        if (open || (before && sameNameAt(q, before->qname()))) {
            // The name is the previous tag's at this place: no need to scan it again.
            a.name = open ? p + 1 : q;
            a.nameSize = before->nameSize;
            a.localOffset = before->localOffset;
            a.key = before->key;
            a.isDeclaration = before->isDeclaration;
            p = a.name + a.nameSize;
        } else {
            repeated = false;
            a.name = q;
            p = scanName(q, a.localOffset, &a.key);
            a.nameSize = std::uint32_t(p - q);
            // Either the bare name xmlns or that prefix: a local part at offset 6 means five
            // letters and a ':'. A name such as xmlnsx is an ordinary attribute.
            a.isDeclaration = (a.nameSize == 5 && std::memcmp(a.name, "xmlns", 5) == 0)
                || (a.localOffset == 6 && std::memcmp(a.name, "xmlns:", 6) == 0);
        }
        if (!open) {
            open = p + 1; // when the attribute is written name='value'
            // The length is tested first, so that reading *open stays inside the text. Otherwise
            // white space around '=' is allowed for.
            if (m_end - p < 2 || p[0] != '=' || (*open != '"' && *open != '\'')) {
                p = skipSpace(p);
                if (p == m_end || *p != '=')
                    fail(p, QStringLiteral("'=' expected after attribute %1").arg(QString::fromUtf8(a.name, a.nameSize)));
                open = skipSpace(p + 1);
                if (open == m_end || (*open != '"' && *open != '\''))
                    fail(open, QStringLiteral("quoted value expected for attribute %1").arg(QString::fromUtf8(a.name, a.nameSize)));
            }
        }
        const char quote = *open;
        p = open + 1;
        a.value = p;
        for (;;) {
            // Most values are plain ASCII: they end at the next mark.
            if (window.covers(p) || std::size_t(m_end - p) >= MarkWindow) {
                if (!window.covers(p))
                    window = marksOf(p);
                const std::uint64_t marks = window.from(p, quote);
                // Nothing of interest up to the window's end, so the value goes on in the next
                // window. That end is at most m_end, and an unclosed value is caught there.
                if (!marks) {
                    p = window.base + MarkWindow;
                    continue;
                }
                // The lowest set bit is the nearest mark. If it is not the closing quote, the byte
                // is classified below and scanning resumes after it.
                p += std::countr_zero(marks);
                if (window.isClosing(p, quote))
                    break;
            } else if (p == m_end) {
                fail(a.value, QStringLiteral("the value of attribute %1 is not closed").arg(QString::fromUtf8(a.name, a.nameSize)));
            } else if (*p == quote) {
                break;
            }
            const unsigned char c = static_cast<unsigned char>(*p);
            const std::uint8_t k = byteClasses.table[c];
            // Quote is the other kind here, as the closing one has already left the loop.
            if (k == Plain || k == Bracket || k == Quote) {
                ++p;
            } else if (k == Space) {
                // A tab or line end inside a value stands for a blank, which decoded() puts in.
                a.needsDecoding = true;
                ++p;
            } else if (k == Amp) {
                a.needsDecoding = true;
                a.ascii = false; // a reference may stand for any character
                p = scanReference(p);
            } else if (k == High) {
                a.ascii = false;
                // Three-byte characters from E1 to EC (U+1000 to U+CFFF, CJK among them) are all XML
                // characters: a run of them, a Chinese name say, needs no closer look.
                const char* run = p;
                // Two characters per step while eight bytes can be read, then one at a time for
                // what is left.
                while (m_end - p >= 8 && twoCommonThreeBytes(p))
                    p += 6;
                while (m_end - p >= 3 && isCommonThreeByte(p))
                    p += 3;
                // No progress: a character of two or four bytes, or a three-byte one outside the
                // quick range, gets the full check.
                if (p == run)
                    p = scanUtf8(p);
            } else if (k == Lt) {
                fail(p, QStringLiteral("'<' is not allowed in an attribute value"));
            } else {
                fail(p, controlCharacter(c));
            }
        }
        // p is on the closing quote, which is not counted.
        a.valueSize = std::uint32_t(p - a.value);
        ++p;
        anyDeclaration |= a.isDeclaration;
        anyPrefixed |= a.localOffset != 0;
    }
    m_p = p;
    m_anyDeclaration = anyDeclaration;
    m_anyPrefixed = anyPrefixed;
    // The previous tag's names were checked to be unique; those same names at the same places are too.
    if (!repeated)
        checkUniqueAttributes();
    if (m_open.size() >= MaxDepth)
        fail(m_tagStart, QStringLiteral("elements are nested deeper than %1 levels").arg(MaxDepth));
    if (m_open.empty()) {
        // Set once the root's End has been delivered; any later start tag at the top level is a
        // second root.
        if (m_rootClosed)
            fail(m_tagStart, QStringLiteral("the document has more than one root element"));
        m_rootSeen = true;
    }
    // The binding count is saved before this tag's declarations are added, so that they go away
    // with the element.
    m_open.push_back({m_qname.data(), std::uint32_t(m_qname.size()), m_bindings.size()});
    // Must come before resolveNames, since a declaration applies to the tag it stands in, whatever
    // the order of the attributes.
    declareNamespaces();
    resolveNames();
    // A self-closing tag is pushed like any other; the next call of next() pops it.
    m_pendingEnd = empty;
}

void Scanner::checkUniqueAttributes()
{
    const auto duplicate = [this](const RawAttribute& a) {
        fail(a.name, QStringLiteral("attribute %1 appears twice").arg(QString::fromUtf8(a.name, a.nameSize)));
    };
    const std::size_t n = m_attributes.size();
    if (n <= 16) {
        // Names are compared only when their keys share one of 1024 buckets.
        std::uint64_t seen[16] = {};
        for (std::size_t i = 0; i < n; ++i) {
            // The product's top ten bits give a bucket from 0 to 1023: bucket 200 is bit 8 of word
            // 3. Equal names have equal keys and so the same bucket, so no duplicate is missed.
            const auto bucket = std::uint32_t((m_attributes[i].key * 0x9E3779B97F4A7C15ull) >> 54);
            std::uint64_t& word = seen[bucket >> 6];
            const std::uint64_t bit = std::uint64_t(1) << (bucket & 63u);
            if (word & bit) {
                // A shared bucket may be chance, so the earlier names themselves are compared.
                for (std::size_t j = 0; j < i; ++j) {
                    if (sameName(m_attributes[i].qname(), m_attributes[i].key, m_attributes[j].qname(), m_attributes[j].key))
                        duplicate(m_attributes[i]);
                }
            }
            word |= bit;
        }
        return;
    }
    // Many attributes: sorted, so that a tag of thousands costs no more than its length.
    std::vector<const RawAttribute*> sorted;
    sorted.reserve(n);
    for (const RawAttribute& a : m_attributes)
        sorted.push_back(&a);
    // Ordering by key and then by name puts equal names next to each other, so that comparing
    // neighbours is enough.
    std::sort(sorted.begin(), sorted.end(), [](const RawAttribute* a, const RawAttribute* b) {
        return a->key != b->key ? a->key < b->key : a->qname() < b->qname();
    });
    for (std::size_t i = 1; i < n; ++i) {
        if (sameName(sorted[i]->qname(), sorted[i]->key, sorted[i - 1]->qname(), sorted[i - 1]->key))
            duplicate(*sorted[i]);
    }
}

void Scanner::declareNamespaces()
{
    if (!m_anyDeclaration)
        return;
    for (const RawAttribute& a : m_attributes) {
        if (!a.isDeclaration)
            continue;
        // A bare xmlns declares the default namespace, kept under the empty prefix.
        const std::string_view prefix = a.localOffset ? a.local() : std::string_view();
        std::string scratch;
        // Copied, because value() may return a view into scratch, which is gone after this round
        // of the loop.
        const std::string uri(value(a, scratch));
        if (prefix == "xmlns")
            fail(a.name, QStringLiteral("the prefix xmlns cannot be declared"));
        // The first test refuses both xml with another URI and that URI with another prefix;
        // declaring xml with its own URI again is allowed.
        if ((prefix == "xml") != (uri == XmlUri) || uri == XmlnsUri)
            fail(a.name, QStringLiteral("the reserved namespace of prefix %1 cannot be changed").arg(QString::fromUtf8(a.name, a.nameSize)));
        // An empty URI is accepted for the default namespace only, where it switches off an outer
        // default.
        if (!prefix.empty() && uri.empty())
            fail(a.name, QStringLiteral("prefix %1 cannot be bound to an empty namespace").arg(QString::fromUtf8(prefix.data(), qsizetype(prefix.size()))));
        if (m_bindings.size() >= MaxBindings)
            fail(a.name, QStringLiteral("more than %1 namespace declarations are in force").arg(MaxBindings));
        m_bindings.push_back({std::string(prefix), uri, nsOfUri(uri)});
    }
}

int Scanner::findBinding(std::string_view prefix) const
{
    // From the innermost declaration outwards, so that an inner one hides an outer one of the same
    // prefix. The empty prefix finds the default namespace, if one is declared.
    for (std::size_t i = m_bindings.size(); i-- > 0;) {
        if (sameShortText(m_bindings[i].prefix, prefix))
            return int(i);
    }
    return -1;
}

void Scanner::resolveNames()
{
    // Includes the ':', which is cut off below: "rs:data" gives "rs:" here and is looked up as
    // "rs".
    const std::string_view elementPrefix = m_qname.substr(0, m_qname.size() - m_local.size());
    const int element = findBinding(elementPrefix.empty() ? elementPrefix : elementPrefix.substr(0, elementPrefix.size() - 1));
    // An element without a prefix and without a default namespace is simply in none; a prefix has
    // to be declared.
    if (element < 0 && !elementPrefix.empty())
        fail(m_tagStart, QStringLiteral("prefix %1 is not declared").arg(QString::fromUtf8(elementPrefix.data(), qsizetype(elementPrefix.size() - 1))));
    m_elementNs = element < 0 ? Ns::None : m_bindings[std::size_t(element)].ns;
    if (!m_anyPrefixed)
        return;
    bool prefixed = false;
    for (RawAttribute& a : m_attributes) {
        // The default namespace applies to elements, not to attributes, so names without a prefix
        // are left unresolved.
        if (a.localOffset == 0 || a.isDeclaration)
            continue;
        a.binding = findBinding(a.prefix());
        if (a.binding < 0)
            fail(a.name, QStringLiteral("prefix %1 is not declared").arg(QString::fromUtf8(a.name, qsizetype(a.localOffset - 1))));
        a.ns = m_bindings[std::size_t(a.binding)].ns;
        prefixed = true;
    }
    if (!prefixed)
        return;
    // Two different names can mean the same attribute: a:x and b:x collide when both prefixes
    // stand for one URI. This is checked even on a tag with repeated names, since the bindings may
    // have changed.
    std::vector<const RawAttribute*> named;
    for (const RawAttribute& a : m_attributes) {
        if (a.binding >= 0)
            named.push_back(&a);
    }
    // URIs are compared as text, not by their Ns value, because all unknown ones share Ns::Other.
    const auto key = [this](const RawAttribute* a) { return std::make_pair(a->local(), std::string_view(uri(*a))); };
    std::sort(named.begin(), named.end(), [&](const RawAttribute* a, const RawAttribute* b) { return key(a) < key(b); });
    for (std::size_t i = 1; i < named.size(); ++i) {
        if (key(named[i]) == key(named[i - 1]))
            fail(named[i]->name, QStringLiteral("attribute %1 appears twice in one namespace").arg(QString::fromUtf8(named[i]->name, named[i]->nameSize)));
    }
}

void Scanner::scanEndTag()
{
    const char* at = m_p;
    std::uint32_t local = 0;
    const char* p = scanName(m_p + 2, local, nullptr);
    const std::string_view name(at + 2, std::size_t(p - at - 2));
    p = skipSpace(p);
    if (p == m_end || *p != '>')
        fail(at, QStringLiteral("the end tag </%1 is not closed").arg(QString::fromUtf8(name.data(), qsizetype(name.size()))));
    if (m_open.empty())
        fail(at, QStringLiteral("end tag </%1> has no start tag").arg(QString::fromUtf8(name.data(), qsizetype(name.size()))));
    const Open& top = m_open.back();
    // Compared byte by byte with the prefix included: another prefix for the same namespace does
    // not close the element.
    if (name != std::string_view(top.name, top.size))
        fail(at, QStringLiteral("end tag </%1> does not match <%2>").arg(QString::fromUtf8(name.data(), qsizetype(name.size())), QString::fromUtf8(top.name, top.size)));
    m_p = p + 1;
    // top refers into m_open, so it has to be used before the pop.
    m_bindings.resize(top.bindings);
    m_open.pop_back();
    m_rootClosed = m_open.empty();
}

void Scanner::scanComment()
{
    // Starts behind the opening four characters, so that its two hyphens cannot also serve as the
    // closing ones.
    const char* p = m_p + 4;
    for (;;) {
        if (p >= m_end)
            fail(m_p, QStringLiteral("the comment is not closed"));
        if (*p == '-' && p + 1 < m_end && p[1] == '-') {
            // Two hyphens must be followed directly by the closing bracket, so a comment ending in
            // three hyphens is refused.
            if (p + 2 < m_end && p[2] == '>') {
                m_p = p + 3;
                return;
            }
            fail(p, QStringLiteral("\"--\" is not allowed inside a comment"));
        }
        p = scanPlainChar(p);
    }
}

// The section counts as text: it is checked, dropped and allowed inside the root element only. No
// reference is looked for in it.
void Scanner::scanCData()
{
    if (m_open.empty())
        fail(m_p, QStringLiteral("CDATA outside the root element"));
    const char* p = m_p + 9;
    for (;;) {
        if (p >= m_end)
            fail(m_p, QStringLiteral("the CDATA section is not closed"));
        if (*p == ']' && startsWith(p, m_end, "]]>")) {
            m_p = p + 3;
            return;
        }
        p = scanPlainChar(p);
    }
}

void Scanner::scanProcessingInstruction()
{
    const char* at = m_p;
    std::uint32_t local = 0;
    const char* p = scanName(m_p + 2, local, nullptr);
    const std::string_view target(at + 2, std::size_t(p - at - 2));
    if (local)
        fail(at, QStringLiteral("a processing instruction target must not hold ':'"));
    // The constructor has already consumed a proper declaration, so one met here is out of place.
    // Bit 0x20 makes the test ignore case.
    if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l')
        fail(at, QStringLiteral("the XML declaration must stand at the very beginning"));
    if (!startsWith(p, m_end, "?>")) {
        // Without white space after the target, only the closing mark may follow it.
        if (p == m_end || !isSpace(*p))
            fail(p, QStringLiteral("the processing instruction is malformed"));
        for (;;) {
            if (p >= m_end)
                fail(at, QStringLiteral("the processing instruction is not closed"));
            if (*p == '?' && startsWith(p, m_end, "?>"))
                break;
            p = scanPlainChar(p);
        }
    }
    m_p = p + 2;
}

// The result is a view of scratch and holds as long as scratch is left alone. The value must come
// from a tag that scanStartTag accepted: its references were checked there, so the result of
// parseReference is not looked at.
std::string_view Scanner::decoded(const RawAttribute& a, std::string& scratch) const
{
    scratch.clear();
    const char* p = a.value;
    const char* end = a.value + a.valueSize;
    while (p < end) {
        // The text between references and line ends in one piece.
        const char* run = p;
        while (p < end && *p != '&' && *p != '\t' && *p != '\n' && *p != '\r')
            ++p;
        scratch.append(run, std::size_t(p - run));
        if (p == end)
            break;
        if (*p == '&') {
            char32_t cp = 0;
            parseReference(p, end, cp);
            appendUtf8(scratch, cp);
        } else {
            scratch += ' ';
            // CR LF becomes a single blank. A line end written as a character reference goes
            // through the branch above and is kept as it is.
            p += (*p == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
        }
    }
    return scratch;
}

QString Scanner::valueText(const RawAttribute& a) const
{
    std::string scratch;
    const std::string_view v = value(a, scratch);
    // Makes the QString before scratch, which v may point into, goes out of scope.
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

// Requires a resolved prefix, that is, a binding of at least 0. The index and the reference hold
// only until next() is called again, which may drop or move bindings.
const std::string& Scanner::uri(const RawAttribute& a) const
{
    return m_bindings[std::size_t(a.binding)].uri;
}

// Compares exactly, case included. An unknown URI is no error: it gives Other, and its text
// remains available from the binding.
Ns Scanner::nsOfUri(std::string_view uri)
{
    if (uri.empty())
        return Ns::None;
    if (uri == "uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882")
        return Ns::Schema;
    if (uri == "uuid:C2F41010-65B3-11d1-A29F-00AA00C14882")
        return Ns::DataType;
    if (uri == "urn:schemas-microsoft-com:rowset")
        return Ns::Rowset;
    if (uri == "#RowsetSchema")
        return Ns::Row;
    if (uri == XmlUri)
        return Ns::Xml;
    return Ns::Other;
}

} // namespace ado::rowsetxml
