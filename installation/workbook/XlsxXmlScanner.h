#pragma once
// A pull scanner over the XML of one large workbook part, read in pieces: the worksheet and
// the shared strings hold up to millions of elements, which a document tree would hold in ten
// times their size. It checks what the reader relies on (tags nested and closed, attributes
// quoted, character references valid) and throws ReadError naming the file and the part
// otherwise. Element and attribute names are local names: a namespace prefix is dropped.
// A document type declaration is refused: workbooks have none.

#include <QString>

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace workbook {

class XlsxPartStream;

class XlsxXmlScanner {
public:
    enum Token { StartElement, EndElement, Text, Finished };

    XlsxXmlScanner(XlsxPartStream& in, const QString& fileName, const QString& part);

    // An empty element gives its start and then its end.
    Token next();

    // The views stay valid until the next call of next().
    std::string_view name() const { return m_name; }
    std::optional<std::string_view> attribute(std::string_view localName);
    std::string_view text() const { return m_text; }

    // Elements open around the current token; the start of an element counts itself.
    int depth() const { return int(m_open.size()); }

    // After a start: the element's text and that of its descendants, up to its end.
    std::string elementText();
    // After a start: moves to its end.
    void skipElement();

    [[noreturn]] void fail(const QString& detail) const;

private:
    struct RawAttribute {
        std::string_view name;
        std::string_view value;
    };

    bool fill(std::size_t wanted);
    std::size_t findFrom(std::size_t from, char c);
    void parseStartTag(std::size_t tagEnd);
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

    std::vector<std::string> m_open;
    std::string_view m_name;
    std::string_view m_text;
    std::vector<RawAttribute> m_attributes;
    std::deque<std::string> m_decoded;
};

} // namespace workbook
