/*
 * Turns the raw bytes of a rowset document into one UTF-8 range, m_begin to m_end. The first bytes
 * decide between UTF-16 and ASCII-compatible text, and for the latter the XML declaration then
 * picks UTF-8 or an iconv conversion. UTF-8 input is not copied: the range points into the
 * caller's buffer, which must outlive its use. Converted text is held in m_converted. Failures
 * here are thrown as Kind::Xml errors.
 */
#include "platform/ado/RowsetXmlEncoding.h"

#include "platform/ado/Error.h"
#include "platform/ado/RowsetXmlText.h"
#include "platform/core/AsciiRules.h"
#include "platform/core/Iconv.h"

#include <QString>

#include <cstring>
#include <string_view>

namespace ado::rowsetxml {

namespace {

[[noreturn]] void fail(const QString& message)
{
    throw Error(Error::Kind::Xml, QStringLiteral("Rowset XML: %1").arg(message));
}

std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = platform::asciiLower(c);
    return out;
}

// The encoding named by an XML declaration at the start of ASCII-compatible text; empty when none.
std::string declaredEncoding(std::string_view text)
{
    if (text.substr(0, 5) != "<?xml")
        return {};
    const std::string_view decl = text.substr(0, text.find("?>"));
    const std::size_t at = decl.find("encoding");
    if (at == std::string_view::npos)
        return {};
    // Either quote may open the value, and the same one must close it: encoding='GBK' gives "gbk".
    // A value without quotes counts as no declaration.
    std::size_t p = decl.find_first_of("\"'", at);
    if (p == std::string_view::npos)
        return {};
    const std::size_t close = decl.find(decl[p], p + 1);
    if (close == std::string_view::npos)
        return {};
    return lower(decl.substr(p + 1, close - p - 1));
}

bool isUtf8Name(const std::string& name)
{
    return name == "utf-8" || name == "utf8";
}

bool isUtf16Name(const std::string& name)
{
    return name.rfind("utf-16", 0) == 0 || name == "utf16" || name == "ucs-2" || name == "iso-10646-ucs-2";
}

// Producers label GB18030 text with its older subsets; reading them as GB18030 keeps every byte.
std::string iconvName(const std::string& name)
{
    if (name == "gb2312" || name == "gbk" || name == "cp936" || name == "ms936" || name == "windows-936"
        || name == "x-gbk" || name == "euc-cn")
        return "GB18030";
    return name;
}

void convertUtf16(const unsigned char* p, std::size_t size, bool bigEndian, std::string& out)
{
    if (size % 2)
        fail(QStringLiteral("the UTF-16 text has an odd number of bytes"));
    // A two-byte unit becomes at most three UTF-8 bytes and a four-byte pair becomes four, so one
    // and a half times the size is enough.
    out.reserve(size + size / 2);
    const auto unit = [&](std::size_t i) {
        return bigEndian ? char16_t((p[i] << 8) | p[i + 1]) : char16_t(p[i] | (p[i + 1] << 8));
    };
    for (std::size_t i = 0; i < size; i += 2) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 2 < size) {
            const char16_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each half of a pair carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
                // 0x1F600. The extra step of i skips the low half.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        // Still a surrogate here means a high half without its low one, or a low half alone. The
        // offset reported does not count a BOM.
        if (c >= 0xD800 && c <= 0xDFFF)
            fail(QStringLiteral("the UTF-16 text holds an unpaired surrogate at byte %1").arg(i));
        appendUtf8(out, c);
    }
}

void convertIconv(const char* data, std::size_t size, const std::string& name, std::string& out)
{
    platform::IconvConversion conversion("UTF-8", iconvName(name).c_str());
    if (!conversion.isOpen())
        fail(QStringLiteral("the encoding \"%1\" is not supported").arg(QString::fromStdString(name)));
    out.reserve(size * 2 + 16);
    // The handler throws instead of returning a length to skip, so the first bad byte ends the
    // conversion and nothing is replaced or dropped.
    conversion.convert(data, size, out, [&name](std::string&, std::size_t offset) -> std::size_t {
        fail(QStringLiteral("byte %1 is not valid %2 text").arg(qulonglong(offset)).arg(QString::fromStdString(name)));
    });
}

} // namespace

Utf8Text::Utf8Text(const char* data, std::size_t size)
{
    const auto* u = reinterpret_cast<const unsigned char*>(data);
    if (size == 0)
        fail(QStringLiteral("the text is empty"));
    if (size >= 2 && ((u[0] == 0xFF && u[1] == 0xFE) || (u[0] == 0xFE && u[1] == 0xFF))) {
        convertUtf16(u + 2, size - 2, u[0] == 0xFE, m_converted);
        useConverted();
    } else if (size >= 2 && ((u[0] == '<' && u[1] == 0) || (u[0] == 0 && u[1] == '<'))) {
        // Without a BOM, the zero byte beside the opening "<" gives the order: zero first is
        // big-endian.
        convertUtf16(u, size, u[0] == 0, m_converted);
        useConverted();
    } else {
        const bool bom = size >= 3 && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF;
        m_begin = data + (bom ? 3 : 0);
        m_end = data + size;
        const std::string name = declaredEncoding(std::string_view(m_begin, std::size_t(m_end - m_begin)));
        if (name.empty() || isUtf8Name(name))
            return;
        // A declaration readable as ASCII cannot be UTF-16, and a UTF-8 BOM rules out any other
        // name.
        if (bom || isUtf16Name(name))
            fail(QStringLiteral("the declared encoding \"%1\" contradicts the bytes of the text").arg(QString::fromStdString(name)));
        convertIconv(m_begin, std::size_t(m_end - m_begin), name, m_converted);
        useConverted();
        // Returns early because the check below accepts UTF-16 names alone and would reject the
        // label just converted from.
        return;
    }
    const std::string name = declaredEncoding(m_converted);
    if (!name.empty() && !isUtf16Name(name))
        fail(QStringLiteral("the declared encoding \"%1\" contradicts the UTF-16 bytes of the text").arg(QString::fromStdString(name)));
}

void Utf8Text::useConverted()
{
    // Call this after the conversion is complete, since appending to m_converted may move its
    // buffer.
    m_begin = m_converted.data();
    m_end = m_begin + m_converted.size();
}

} // namespace ado::rowsetxml
