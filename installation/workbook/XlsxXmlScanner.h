#pragma once
// A pull scanner over the XML of one large workbook part, read in pieces: the worksheet and
// the shared strings hold up to millions of elements, which a document tree would hold in ten
// times their size. It checks what the reader relies on (tags nested and closed, attributes
// quoted, character references valid) and throws ReadError naming the file and the part
// otherwise. Element and attribute names are local names: a namespace prefix is dropped.
// A document type declaration is refused: workbooks have none.

#include <QString>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace workbook {

class XlsxPartStream;

class XlsxXmlScanner {
public:
    enum Token { StartElement,
        EndElement,
        Text,
        Finished };

    struct OpenElement {
        std::uint32_t hash;
        std::uint32_t size;
        friend bool operator==(const OpenElement&, const OpenElement&) = default;
    };

    XlsxXmlScanner(XlsxPartStream& in, const QString& fileName, const QString& part);

    // An empty element gives its start and then its end.
    Token next();

    // The views stay valid until the next call of next().
    std::string_view name() const { return m_name; }
    std::optional<std::string_view> attribute(std::string_view localName);
    std::string_view text() const { return m_text; }

    // Elements open around the current token; the start of an element counts itself.
    int depth() const { return int(m_depth); }

    // After a start: the element's text and that of its descendants, up to its end.
    std::string elementText();
    // After a start, when the element holds nothing but one child of that name with plain text
    // (<c r="A1"><v>5</v></c>, the bulk of a sheet): that text, valid until the next call of
    // next(), and the scanner at the element's end. Otherwise nullopt and nothing consumed.
    std::optional<std::string_view> onlyChildText(std::string_view child);
    // After a start: moves to its end.
    void skipElement();

    [[noreturn]] void fail(const QString& detail) const;

private:
    struct RawAttribute {
        std::string_view localName;
        std::string_view value;
    };

    // At least wanted bytes from m_pos in the buffer; false at the end of the part.
    bool fill(std::size_t wanted) { return m_end - m_pos >= wanted || readMore(wanted); }
    bool readMore(std::size_t wanted);
    std::size_t scanStartTag();
    std::size_t findFrom(std::size_t from, char c);
    void parseStartTag();
    std::string_view decoded(std::string_view raw, bool attribute);
    void skipPast(std::string_view terminator);
    static std::string_view localName(std::string_view qualified);

    XlsxPartStream& m_in;
    QString m_fileName;
    QString m_part;
    std::vector<char> m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    bool m_eof = false;
    bool m_pendingEnd = false;
    bool m_sawRoot = false;

    // The open elements, m_depth of them, by the hash and length of their qualified names: an
    // end tag is checked against them, and no name is copied.
    std::vector<OpenElement> m_open;
    std::size_t m_depth = 0;
    std::string_view m_name;
    std::string_view m_text;
    std::vector<RawAttribute> m_attributes;
    std::deque<std::string> m_decoded;
};

} // namespace workbook
