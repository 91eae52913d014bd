// The framework package's XML operator over arbitrary input: a document, then a path, an
// attribute name and a value, separated by NUL bytes. Only EXmlOperatorError may come out; a
// value that was set reads back, and the changed document parses again with the value in it.

#include "host/Vnxmloperate.h"

#include <QByteArrayList>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Control characters other than tab and line breaks are not XML; line breaks and tabs in an
// attribute are normalised by a reader. Their round trip is not the operator's to promise.
bool plain(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0xD800 && c.unicode() < 0xE000) || c.unicode() >= 0xFFFE)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayList parts = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0');
    const QString xml = QString::fromUtf8(parts.value(0));
    const QString path = QString::fromUtf8(parts.value(1));
    const QString name = QString::fromUtf8(parts.value(2));
    const QString value = QString::fromUtf8(parts.value(3));
    const int index = parts.size() > 4 ? int(parts[4].size()) : 0;
    try {
        TXMLOperator document(xml);
        document.GetElementAttr(path, name, index);
        document.SetElement(path, {name}, {value}, QString(), index);
        check(document.GetElementAttr(path, name, index).toString() == value);
        const QString written = document.XML();
        TXMLOperator again(written);
        if (plain(value))
            check(again.GetElementAttr(path, name, index).toString() == value);
    } catch (const EXmlOperatorError&) {
    }
    return 0;
}
