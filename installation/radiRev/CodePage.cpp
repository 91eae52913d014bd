// GB18030 through iconv. Conversion runs in chunks; a byte that does not decode becomes
// U+FFFD and the conversion goes on after it.

#include "host/CodePage.h"

#include <cerrno>
#include <algorithm>
#include <stdexcept>

#include <iconv.h>

namespace {

class Converter {
public:
    Converter(const char* to, const char* from)
        : m_cd(iconv_open(to, from))
    {
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Converter() { iconv_close(m_cd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts all input; `onInvalid` is called for an input byte sequence that cannot be
    // converted and returns how many input bytes to skip, writing its replacement to `out`.
    template <typename OnInvalid>
    QByteArray convert(const char* data, size_t size, OnInvalid onInvalid)
    {
        QByteArray out;
        char buffer[4096];
        char* in = const_cast<char*>(data);
        size_t inLeft = size;
        while (inLeft > 0) {
            char* next = buffer;
            size_t outLeft = sizeof buffer;
            const size_t rc = iconv(m_cd, &in, &inLeft, &next, &outLeft);
            const int err = errno;
            out.append(buffer, next - buffer);
            if (rc != size_t(-1))
                continue;
            if (err == E2BIG)
                continue;
            // EILSEQ or an incomplete sequence at the end
            const size_t skip = std::min(inLeft, onInvalid(out));
            in += skip;
            inLeft -= skip;
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t m_cd;
};

} // namespace

QByteArray ToCodePage(const QString& text)
{
    if (text.isEmpty())
        return QByteArray();
    const QByteArray utf8 = text.toUtf8(); // unpaired surrogates are already U+FFFD here
    Converter converter("GB18030", "UTF-8");
    return converter.convert(utf8.constData(), size_t(utf8.size()), [](QByteArray& out) {
        out.append('?');
        return size_t(1);
    });
}

QString FromCodePage(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QString();
    Converter converter("UTF-8", "GB18030");
    const QByteArray utf8 = converter.convert(bytes.constData(), size_t(bytes.size()), [](QByteArray& out) {
        out.append("\xEF\xBF\xBD");
        return size_t(1);
    });
    return QString::fromUtf8(utf8);
}

QString FromCodePage(const char* text)
{
    return text ? FromCodePage(QByteArray(text)) : QString();
}
