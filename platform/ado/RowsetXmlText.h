/*
 * Classifies code points by the character and name rules of XML 1.0 and converts between UTF-8 and
 * code points. Decoding checks the byte form alone and encoding checks nothing, so whether XML may
 * carry a character is a separate question for isXmlChar.
 */
#pragma once
// Character-level helpers shared by the rowset XML reader and writer.

#include <cstdint>
#include <string>

namespace ado::rowsetxml {

// Characters XML 1.0 can carry at all (raw or as a reference).
inline bool isXmlChar(char32_t c)
{
    // Leaves out the control characters other than TAB, LF and CR, the surrogates, and U+FFFE and
    // U+FFFF.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// The colon is not included, so code that reads prefixed names has to handle it itself.
inline bool isNameStart(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0xC0 && c <= 0xD6)
        || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D)
        || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F)
        || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
        || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

inline bool isNameChar(char32_t c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7
        || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// One UTF-8 sequence at p: its length, or 0 when ill-formed (overlong, surrogate, cut off).
inline int decodeUtf8(const char* p, const char* end, char32_t& cp)
{
    // The first byte is read without a check, so p must be before end. cp may be written even when
    // 0 is returned.
    const auto byte = [&](int i) { return static_cast<unsigned char>(p[i]); };
    const unsigned c = byte(0);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    const auto cont = [&](int i) { return p + i < end && (byte(i) & 0xC0) == 0x80; };
    // 80 to BF are continuation bytes; C0 and C1 could only begin overlong forms.
    if (c < 0xC2)
        return 0;
    if (c < 0xE0) {
        if (!cont(1))
            return 0;
        cp = ((c & 0x1F) << 6) | (byte(1) & 0x3F);
        return 2;
    }
    if (c < 0xF0) {
        if (!cont(1) || !cont(2))
            return 0;
        cp = ((c & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
        // E2 82 AC gives 0x20AC and passes; ED A0 80 gives the surrogate 0xD800 and is refused.
        return cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF) ? 0 : 3;
    }
    if (c < 0xF5) {
        if (!cont(1) || !cont(2) || !cont(3))
            return 0;
        cp = ((c & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
        return cp < 0x10000 || cp > 0x10FFFF ? 0 : 4;
    }
    return 0;
}

// A hexadecimal digit's value, or -1.
inline int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Bytes: std::string or QByteArray.
template <typename Bytes>
void appendUtf8(Bytes& out, char32_t c)
{
    // Expects at most 0x10FFFF and would encode a surrogate as three bytes. U+00E9 becomes C3 A9.
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace ado::rowsetxml
