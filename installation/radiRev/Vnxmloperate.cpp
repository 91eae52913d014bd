// TXMLOperator over a pugixml document. Texts cross as UTF-8.

#include "host/Vnxmloperate.h"

#include <pugixml.hpp>

#include <QMetaType>

#include <cstring>
#include <sstream>

namespace {

// Enough of XML's Name rule to keep the written document well-formed.
bool isXmlName(const QString& name)
{
    if (name.isEmpty())
        return false;
    const QChar first = name.front();
    // A digit, hyphen or dot is refused only in first place: "a-1" passes, "1a" does not.
    if (first.isDigit() || first == QLatin1Char('-') || first == QLatin1Char('.'))
        return false;
    for (const QChar c : name) {
        if (c.isSpace() || QStringLiteral("<>&\"'=/!?;,()[]{}").contains(c))
            return false;
    }
    return true;
}

// pugixml leaves this part of well-formedness to its user, as it does a second root element.
const char* duplicateAttribute(const pugi::xml_node& element)
{
    // Compares each attribute with those after it, then descends into child elements depth first.
    // The returned name points into the document and is valid only as long as that is.
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
        for (pugi::xml_attribute b = a.next_attribute(); b; b = b.next_attribute()) {
            if (std::strcmp(a.name(), b.name()) == 0)
                return a.name();
        }
    }
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) {
            if (const char* name = duplicateAttribute(child))
                return name;
        }
    }
    return nullptr;
}

} // namespace

struct TXMLOperator::Private {
    pugi::xml_document document;

    // The constructor admits exactly one top-level element, so this is the root and not merely the
    // first of several.
    pugi::xml_node root() const { return document.document_element(); }

    // Splits at the slashes and checks the trimmed parts, but returns them untrimmed, so find
    // trims again. An empty part is an invalid name, which makes "a//b" and a leading slash
    // errors.
    static QStringList steps(const QString& path)
    {
        const QStringList parts = path.split(QLatin1Char('/'));
        for (const QString& part : parts) {
            if (!isXmlName(part.trimmed()))
                throw EXmlOperatorError(QStringLiteral("XML 元素路径“%1”含有无效的元素名“%2”").arg(path, part));
        }
        return parts;
    }

    // The element of a path, or an empty node. With `create`, missing elements are appended.
    pugi::xml_node find(const QString& path, int index, bool create)
    {
        if (index < 0)
            throw EXmlOperatorError(QStringLiteral("XML 元素“%1”的序号 %2 无效").arg(path).arg(index));
        // Paths start below the root, whose own name is not part of them. The empty path means the
        // root itself, which exists only under index 0.
        pugi::xml_node node = root();
        if (path.isEmpty())
            return index == 0 ? node : pugi::xml_node();
        const QStringList names = steps(path);
        // Without create, the first step that finds nothing leaves node empty and ends the loop,
        // so the caller gets an empty node.
        for (qsizetype i = 0; i < names.size() && node; ++i) {
            const QByteArray name = names[i].trimmed().toUtf8();
            const bool last = i == names.size() - 1;
            // The index counts from 0 and applies to the last name only; earlier steps take the
            // first element of their name. "A/B" with index 2 is the third B in the first A.
            const int wanted = last ? index : 0;
            int seen = 0;
            pugi::xml_node match;
            for (pugi::xml_node child = node.child(name.constData()); child; child = child.next_sibling(name.constData())) {
                // If the loop ends without a match, seen holds the number of siblings with this
                // name, which the check below relies on.
                if (seen++ == wanted) {
                    match = child;
                    break;
                }
            }
            if (!match && create) {
                // Only the next element in sequence may be created. With two B present, index 2
                // appends a third, while index 3 would leave a gap and throws.
                if (seen != wanted)
                    throw EXmlOperatorError(QStringLiteral("XML 元素“%1”没有序号 %2 之前的同名元素").arg(path).arg(index));
                match = node.append_child(name.constData());
            }
            node = match;
        }
        return node;
    }
};

namespace {

QByteArray attributeText(const QString& name, const QVariant& value)
{
    // A null value is written as an empty attribute; it does not remove the attribute.
    if (value.isNull())
        return QByteArray();
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QVariantMap
        || !value.canConvert<QString>())
        throw EXmlOperatorError(QStringLiteral("XML 属性“%1”的值不是文本或数字").arg(name));
    return value.toString().toUtf8();
}

} // namespace

TXMLOperator::TXMLOperator(const QString& xml)
    : d(std::make_unique<Private>())
{
    const QByteArray utf8 = xml.toUtf8();
    // load_buffer parses a copy of its own, so the UTF-8 bytes need not outlive the constructor.
    // The encoding is fixed rather than detected, as the text was just converted.
    const pugi::xml_parse_result parsed = d->document.load_buffer(utf8.constData(), size_t(utf8.size()),
        pugi::parse_default, pugi::encoding_utf8);
    if (!parsed)
        throw EXmlOperatorError(QStringLiteral("XML 文本无法解析：%1（位置 %2）")
                                    .arg(QString::fromUtf8(parsed.description()))
                                    .arg(parsed.offset));
    // Only elements count here; comments or processing instructions beside the root are allowed.
    int roots = 0;
    for (pugi::xml_node node = d->document.first_child(); node; node = node.next_sibling())
        roots += node.type() == pugi::node_element ? 1 : 0;
    if (roots != 1)
        throw EXmlOperatorError(roots == 0 ? QStringLiteral("XML 文本没有根元素") : QStringLiteral("XML 文本有多个根元素"));
    if (const char* name = duplicateAttribute(d->root()))
        throw EXmlOperatorError(QStringLiteral("XML 文本中同一元素的属性“%1”出现了两次").arg(QString::fromUtf8(name)));
}

TXMLOperator::~TXMLOperator() = default;

// Sets attributes, and optionally text, on the element at path, creating missing elements on the
// way. names and values are matched by position and must have equal length.
void TXMLOperator::SetElement(const QString& path, const QStringList& names, const QVariantList& values,
    const QString& text, int index)
{
    if (names.size() != values.size())
        throw EXmlOperatorError(QStringLiteral("XML 元素“%1”的属性名有 %2 个，属性值有 %3 个")
                                    .arg(path)
                                    .arg(names.size())
                                    .arg(values.size()));
    for (const QString& name : names) {
        if (!isXmlName(name.trimmed()))
            throw EXmlOperatorError(QStringLiteral("XML 元素“%1”的属性名“%2”无效").arg(path, name));
    }
    // Check every value before touching the document, so a bad argument changes nothing.
    QList<QByteArray> texts;
    for (qsizetype i = 0; i < names.size(); ++i)
        texts.append(attributeText(names[i], values[i]));

    pugi::xml_node element = d->find(path, index, true);
    // Reached, for example, by an empty path with index 1, since the root is never created a
    // second time.
    if (!element)
        throw EXmlOperatorError(QStringLiteral("XML 元素“%1”（序号 %2）不存在").arg(path).arg(index));
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QByteArray name = names[i].trimmed().toUtf8();
        // An existing attribute is overwritten instead of appended again, which keeps names unique
        // in the element. If names holds the same name twice, the later value wins.
        pugi::xml_attribute attribute = element.attribute(name.constData());
        if (!attribute)
            attribute = element.append_attribute(name.constData());
        attribute.set_value(texts[i].constData());
    }
    // An empty text leaves the element's present text as it is, so this call cannot clear it.
    if (!text.isEmpty())
        element.text().set(text.toUtf8().constData());
}

// A missing element or attribute gives a null QVariant, while an attribute that is present but
// empty gives an empty string. A negative index or an invalid path still throws.
QVariant TXMLOperator::GetElementAttr(const QString& path, const QString& name, int index) const
{
    const pugi::xml_node element = d->find(path, index, false);
    if (!element)
        return QVariant();
    const pugi::xml_attribute attribute = element.attribute(name.trimmed().toUtf8().constData());
    if (!attribute)
        return QVariant();
    return QString::fromUtf8(attribute.value());
}

QString TXMLOperator::XML() const
{
    std::ostringstream out;
    // Raw format adds no indentation or line breaks, and the XML declaration is left out.
    d->document.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return QString::fromStdString(out.str());
}
