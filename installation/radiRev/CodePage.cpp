// GB18030 through iconv. Conversion runs in chunks; a byte that does not decode becomes
// U+FFFD and the conversion goes on after it.

#include "host/CodePage.h"

#include "platform/core/Iconv.h"

#include <stdexcept>
#include <string>

namespace {

QByteArray converted(const char* to, const char* from, const QByteArray& bytes, const char* replacement)
{
    platform::IconvConversion conversion(to, from);
    if (!conversion.isOpen())
        throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    QByteArray out;
    conversion.convert(bytes.constData(), size_t(bytes.size()), out, [replacement](QByteArray& text, size_t) {
        text.append(replacement);
        return size_t(1);
    });
    return out;
}

} // namespace

QByteArray ToCodePage(const QString& text)
{
    if (text.isEmpty())
        return QByteArray();
    // Unpaired surrogates are already U+FFFD in the UTF-8.
    return converted("GB18030", "UTF-8", text.toUtf8(), "?");
}

QString FromCodePage(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QString();
    return QString::fromUtf8(converted("UTF-8", "GB18030", bytes, "\xEF\xBF\xBD"));
}

QString FromCodePage(const char* text)
{
    return text ? FromCodePage(QByteArray(text)) : QString();
}
