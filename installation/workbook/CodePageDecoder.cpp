#include "installation/workbook/CodePageDecoder.h"

#include "installation/workbook/ReadError.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace workbook {
namespace {

// One code page's text converted into a buffer that grows as the code page needs. A single byte
// may stand for several characters: TSCII gives up to four UTF-16 units, and glibc's TSCII loses
// characters when the output runs full in the middle of a byte, so there is room for four from
// the start.
class Conversion {
public:
    Conversion(iconv_t cd, size_t inputSize)
        : m_cd(cd)
        , m_out(inputSize * 4 + 16)
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    }

    void run(const char* data, size_t size)
    {
        char* in = const_cast<char*>(data);
        size_t inLeft = size;
        while (inLeft > 0) {
            char* dst = reinterpret_cast<char*>(m_out.data() + m_used);
            size_t outLeft = (m_out.size() - m_used) * sizeof(char16_t);
            const size_t result = iconv(m_cd, &in, &inLeft, &dst, &outLeft);
            const int error = errno;
            m_used = size_t(reinterpret_cast<char16_t*>(dst) - m_out.data());
            if (result != size_t(-1))
                break;
            if (error == E2BIG) {
                grow();
                continue;
            }
            // An undecodable or cut-off sequence: one replacement character for its first byte.
            if (m_used == m_out.size())
                grow();
            m_out[m_used++] = u'\uFFFD';
            ++in;
            --inLeft;
        }
        // A code page that holds characters back until it sees what follows gives them now.
        for (;;) {
            char* dst = reinterpret_cast<char*>(m_out.data() + m_used);
            size_t outLeft = (m_out.size() - m_used) * sizeof(char16_t);
            const size_t result = iconv(m_cd, nullptr, nullptr, &dst, &outLeft);
            const int error = errno;
            m_used = size_t(reinterpret_cast<char16_t*>(dst) - m_out.data());
            if (result != size_t(-1) || error != E2BIG)
                break;
            grow();
        }
    }

    QString text() const { return QString(reinterpret_cast<const QChar*>(m_out.data()), qsizetype(m_used)); }

private:
    void grow() { m_out.resize(m_out.size() * 2); }

    iconv_t m_cd;
    std::vector<char16_t> m_out;
    size_t m_used = 0;
};

bool isAscii(const char* data, size_t size)
{
    return std::all_of(data, data + size, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

QString decoded(iconv_t cd, const QByteArray& text)
{
    Conversion conversion(cd, size_t(text.size()));
    conversion.run(text.constData(), size_t(text.size()));
    return conversion.text();
}

// Read byte by byte: digits, letters and the blank are themselves (numbers, dates and names of a
// table are ASCII), and no sequence switches to other characters (ISO-2022, HZ, UTF-7 do).
bool readsByteWise(iconv_t cd)
{
    const QByteArray plain = "0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    if (decoded(cd, plain) != QLatin1StringView(plain))
        return false;
    for (const QByteArray shift : {"\x1B$B!!\x1B(B", "\x1B$)A\x0E!!\x0F", "~{!!~}", "+AGE-"}) {
        if (decoded(cd, shift).size() != shift.size())
            return false;
    }
    return true;
}

// Every ASCII character but NUL decodes to itself (not so in Shift-JIS, whose 0x5C is a yen sign).
bool keepsAscii(iconv_t cd)
{
    QByteArray ascii(127, '\0');
    for (int i = 0; i < 127; ++i)
        ascii[i] = char(i + 1);
    return decoded(cd, ascii) == QLatin1StringView(ascii);
}

iconv_t openDecodable(const QByteArray& codePage)
{
    const iconv_t cd = iconv_open("UTF-16LE", codePage.constData());
    if (cd == iconv_t(-1))
        return cd;
    if (!readsByteWise(cd)) {
        iconv_close(cd);
        return iconv_t(-1);
    }
    return cd;
}

} // namespace

CodePageDecoder::CodePageDecoder(const QByteArray& codePage)
    : m_cd(openDecodable(codePage))
{
    if (m_cd == iconv_t(-1))
        throw ReadError(QStringLiteral("不支持的字符编码：%1").arg(QString::fromLatin1(codePage)));
    m_keepsAscii = keepsAscii(m_cd);
}

CodePageDecoder::~CodePageDecoder()
{
    iconv_close(m_cd);
}

bool CodePageDecoder::isDecodable(const QByteArray& codePage)
{
    const iconv_t cd = openDecodable(codePage);
    if (cd == iconv_t(-1))
        return false;
    iconv_close(cd);
    return true;
}

QString CodePageDecoder::decode(const char* data, size_t size)
{
    if (m_keepsAscii && isAscii(data, size))
        return QString::fromLatin1(data, qsizetype(size));
    Conversion conversion(m_cd, size);
    conversion.run(data, size);
    return conversion.text();
}

} // namespace workbook
