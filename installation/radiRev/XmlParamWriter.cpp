/*
 * Builds XML attribute text by appending to a caller's string. Values pass through one escaping
 * routine that replaces markup characters, line breaks and tabs with references, whereas attribute
 * names are written as given and must already be valid. Integer ids skip the escaping, because
 * digits and a minus sign never need it.
 */
#include "host/XmlParamWriter.h"

#include <charconv>

namespace {

QLatin1StringView reference(char16_t c)
{
    switch (c) {
    case '&':
        return QLatin1StringView("&amp;");
    case '<':
        return QLatin1StringView("&lt;");
    case '>':
        return QLatin1StringView("&gt;");
    case '"':
        return QLatin1StringView("&quot;");
    case '\'':
        return QLatin1StringView("&apos;");
    // A reader of the attribute turns a literal line break or tab into a blank.
    case '\n':
        return QLatin1StringView("&#10;");
    case '\r':
        return QLatin1StringView("&#13;");
    case '\t':
        return QLatin1StringView("&#9;");
    }
    // An empty result means the character can be copied unchanged.
    return {};
}

} // namespace

void AppendXmlAttrValue(QString& out, QStringView value)
{
    // Runs without special characters are copied whole.
    qsizetype from = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QLatin1StringView entity = reference(value[i].unicode());
        if (entity.isEmpty())
            continue;
        // For "a<b&", i = 1 appends "a" and "&lt;" and moves from to 2; i = 3 appends "b" and
        // "&amp;" and moves from to 4, leaving nothing for the final append.
        out.append(value.constData() + from, i - from);
        out += entity;
        from = i + 1;
    }
    out.append(value.constData() + from, value.size() - from);
}

QString XmlAttrValue(QStringView value)
{
    QString out;
    out.reserve(value.size());
    AppendXmlAttrValue(out, value);
    return out;
}

void AppendXmlAttr(QString& out, QLatin1StringView name, QStringView value)
{
    out += QLatin1Char(' ');
    out += name;
    out += QLatin1String("=\"");
    AppendXmlAttrValue(out, value);
    out += QLatin1Char('"');
}

void AppendXmlAttrId(QString& out, const QVariant& id)
{
    // The longest 64-bit integer takes 20 characters, sign included. to_chars writes no
    // terminating zero, so written.ptr marks the end.
    char digits[24];
    std::to_chars_result written{};
    switch (id.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        written = std::to_chars(digits, digits + sizeof digits, id.toLongLong());
        break;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        written = std::to_chars(digits, digits + sizeof digits, id.toULongLong());
        break;
    default:
        AppendXmlAttrValue(out, id.toString());
        return;
    }
    out += QLatin1StringView(digits, written.ptr);
}
