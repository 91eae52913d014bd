#pragma once
// Pull reader for rowset XML in UTF-8: start and end tags with their raw attributes, prefixes
// resolved to namespace URIs; text, comments, CDATA and processing instructions are checked for
// well-formedness and skipped. It reads the text in place and decodes a value only when asked,
// so a large data section streams through without a tree.

#include <QString>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace ado::rowsetxml {

// The namespaces the format gives a meaning, told apart by URI.
enum class Ns : std::uint8_t { None,
    Schema,
    DataType,
    Rowset,
    Row,
    Xml,
    Other };

// The key of an attribute's qualified name, as RawAttribute::key holds it. A name of up to eight
// bytes is packed whole (names hold no NUL), so two such names of one size are the same exactly
// when their keys are; a longer one is hashed from its length and its first and last eight bytes.
inline std::uint64_t nameKey(std::string_view name)
{
    std::uint64_t head = 0;
    if (name.size() <= 8) {
        // bytes one by one: a copy of a variable length through memory would stall the load
        for (const char c : name)
            head = (head << 8) | static_cast<unsigned char>(c);
        return head;
    }
    std::uint64_t tail = 0;
    std::memcpy(&head, name.data(), 8);
    std::memcpy(&tail, name.data() + name.size() - 8, 8);
    return (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ name.size();
}

// Whether two names are the same, given their keys.
inline bool sameName(std::string_view a, std::uint64_t aKey, std::string_view b, std::uint64_t bKey)
{
    if (aKey != bKey || a.size() != b.size())
        return false;
    if (a.size() <= 8)
        return true;
    return a == b;
}

// Whether two short texts, prefixes and element names, are the same: compared in place, as a
// call to compare a few bytes for every row costs more than the comparison.
inline bool sameShortText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

struct RawAttribute {
    const char* name = nullptr;
    std::uint32_t nameSize = 0;
    std::uint32_t localOffset = 0; // 0 when unprefixed, else prefix length + 1
    const char* value = nullptr; // between the quotes, as written
    std::uint32_t valueSize = 0;
    std::uint64_t key = 0; // nameKey(qname())
    bool needsDecoding = false; // holds references or TAB/CR/LF
    bool ascii = true; // no byte above 0x7F
    bool isDeclaration = false; // xmlns or xmlns:p
    Ns ns = Ns::None; // prefixed attributes only
    int binding = -1; // index of the prefix's binding; -1 unprefixed

    std::string_view qname() const { return {name, nameSize}; }
    std::string_view local() const { return {name + localOffset, nameSize - localOffset}; }
    std::string_view prefix() const { return {name, localOffset ? localOffset - 1 : 0}; }
};

class Scanner {
public:
    enum class Event { Start,
        End,
        Done };
    // Limits that keep hostile input linear; rowsets nest six levels and declare four prefixes.
    static constexpr std::size_t MaxDepth = 256;
    static constexpr std::size_t MaxBindings = 256;

    Scanner(const char* begin, const char* end);

    // Start: a start tag (an empty-element tag yields Start, then End). End: the current
    // element closed. Done: the document ended well-formed.
    Event next();
    // After Start: consumes the element's content up to and including its end.
    void skipContent();

    // The element of the last Start event.
    Ns ns() const { return m_elementNs; }
    std::string_view localName() const { return m_local; }
    std::string_view qname() const { return m_qname; }
    const std::vector<RawAttribute>& attributes() const { return m_attributes; }
    const char* tagPosition() const { return m_tagStart; }

    // The attribute's value with references resolved and TAB/CR/LF normalized to spaces (UTF-8).
    // Returns the raw text itself when nothing needs decoding, else scratch's contents.
    std::string_view value(const RawAttribute& attribute, std::string& scratch) const
    {
        return attribute.needsDecoding ? decoded(attribute, scratch) : std::string_view(attribute.value, attribute.valueSize);
    }
    QString valueText(const RawAttribute& attribute) const;
    // URI bound to the attribute's prefix (prefixed attributes only).
    const std::string& uri(const RawAttribute& attribute) const;

    [[noreturn]] void fail(const char* at, const QString& message) const;
    int lineOf(const char* at) const;

private:
    struct Binding {
        std::string prefix;
        std::string uri;
        Ns ns;
    };
    struct Open {
        const char* name;
        std::uint32_t size;
        std::size_t bindings; // bindings in force before the element
    };

    std::string_view decoded(const RawAttribute& attribute, std::string& scratch) const;
    void parseDeclaration();
    bool scanText(); // content up to '<'; false at the end of input
    const char* scanReference(const char* p) const; // past the reference
    const char* scanName(const char* p, std::uint32_t& localOffset, std::uint64_t* key) const;
    bool sameNameAt(const char* p, std::string_view name) const;
    const char* repeatedStart(const char* p, const RawAttribute& before) const;
    const char* scanUtf8(const char* p) const;
    // One character of a comment, CDATA section or processing instruction: no references, no markup.
    const char* scanPlainChar(const char* p) const;
    const char* skipSpace(const char* p) const;
    void scanStartTag();
    void checkUniqueAttributes();
    void scanEndTag();
    void scanComment();
    void scanCData();
    void scanProcessingInstruction();
    void declareNamespaces();
    void resolveNames();
    int findBinding(std::string_view prefix) const;
    static Ns nsOfUri(std::string_view uri);

    const char* m_begin;
    const char* m_end;
    const char* m_p;
    const char* m_tagStart = nullptr;
    bool m_pendingEnd = false;
    bool m_rootSeen = false;
    bool m_rootClosed = false;
    std::vector<Open> m_open;
    std::vector<Binding> m_bindings;
    std::vector<RawAttribute> m_attributes;
    std::vector<RawAttribute> m_previous; // of the start tag before, kept to compare names with
    bool m_anyDeclaration = false; // among m_attributes
    bool m_anyPrefixed = false;
    std::string_view m_qname;
    std::string_view m_local;
    Ns m_elementNs = Ns::None;
};

} // namespace ado::rowsetxml
