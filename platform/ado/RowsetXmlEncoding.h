#pragma once
// The bytes of a rowset as UTF-8 text: a byte order mark or the XML declaration's encoding
// decides how they are read; UTF-8 input is used in place, anything else is converted once.

#include <cstddef>
#include <string>

namespace ado::rowsetxml {

class Utf8Text {
public:
    // Throws ado::Error (Kind::Xml) for an unknown encoding or bytes not valid in it.
    Utf8Text(const char* data, std::size_t size);
    Utf8Text(const Utf8Text&) = delete;
    Utf8Text& operator=(const Utf8Text&) = delete;

    const char* begin() const { return m_begin; }
    const char* end() const { return m_end; }

private:
    void useConverted();

    std::string m_converted;
    const char* m_begin = nullptr;
    const char* m_end = nullptr;
};

} // namespace ado::rowsetxml
