#pragma once
// The recordset's letter-case rule for the plain loops the benchmarks compare with: ASCII letters
// fold to lower case, every other byte of the UTF-8 text compares as it is.

#include <string>
#include <string_view>

namespace benchsupport {

inline unsigned char foldAscii(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return unsigned(b - 'A') < 26u ? (unsigned char)(b + 32) : b;
}

inline std::string foldedAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = char(foldAscii(c));
    return out;
}

// `folded` already folded.
inline bool startsWithNoCase(std::string_view text, std::string_view folded)
{
    if (text.size() < folded.size())
        return false;
    for (size_t i = 0; i < folded.size(); ++i) {
        if (foldAscii(text[i]) != static_cast<unsigned char>(folded[i]))
            return false;
    }
    return true;
}

inline bool equalsNoCase(std::string_view text, std::string_view folded)
{
    return text.size() == folded.size() && startsWithNoCase(text, folded);
}

} // namespace benchsupport
