#include "installation/workbook/CodePageDecoder.h"

#include "installation/workbook/ReadError.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace workbook {

CodePageDecoder::CodePageDecoder(const QByteArray& codePage)
    : m_cd(iconv_open("UTF-16LE", codePage.constData()))
{
    if (m_cd == iconv_t(-1))
        throw ReadError(QStringLiteral("不支持的字符编码：%1").arg(QString::fromLatin1(codePage)));
}

CodePageDecoder::~CodePageDecoder()
{
    iconv_close(m_cd);
}

bool CodePageDecoder::isKnown(const QByteArray& codePage)
{
    const iconv_t cd = iconv_open("UTF-16LE", codePage.constData());
    if (cd == iconv_t(-1))
        return false;
    iconv_close(cd);
    return true;
}

QString CodePageDecoder::decode(const char* data, size_t size)
{
    if (std::all_of(data, data + size, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(data, qsizetype(size));

    // Every byte yields at most one UTF-16 unit pair.
    std::vector<char16_t> out(size * 2 + 2);
    char* in = const_cast<char*>(data);
    size_t inLeft = size;
    char* dst = reinterpret_cast<char*>(out.data());
    size_t outLeft = out.size() * sizeof(char16_t);
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
        if (iconv(m_cd, &in, &inLeft, &dst, &outLeft) != size_t(-1))
            break;
        if (errno != EILSEQ && errno != EINVAL)
            break;
        // An undecodable or cut-off sequence: one replacement character for its first byte.
        const char16_t replacement = u'\uFFFD';
        std::copy_n(reinterpret_cast<const char*>(&replacement), sizeof replacement, dst);
        dst += sizeof replacement;
        outLeft -= sizeof replacement;
        ++in;
        --inLeft;
    }
    const size_t units = (reinterpret_cast<char16_t*>(dst) - out.data());
    return QString(reinterpret_cast<const QChar*>(out.data()), qsizetype(units));
}

} // namespace workbook
