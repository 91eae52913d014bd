/*
 * Turns a method's parameter text into checked values. Parsing applies the rules that hold for the
 * whole text first: its length, NUL characters, XML syntax, a single root, and then the attributes
 * of the root and its direct children. The accessors afterwards deal only with one attribute's
 * presence and format. Elements and byte views handed out point into the parsed document, so the
 * object that holds the document has to stay alive while they are used.
 */
#include "installation/backend/ParamXml.h"

#include "installation/backend/MethodError.h"
#include "platform/core/AsciiRules.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QVarLengthArray>

#include <charconv>
#include <cstring>
#include <string_view>

namespace backend {

namespace {

// A NUL would cut a value short where pugixml keeps it, so neither the character nor a reference
// to it gets that far.
void refuseNul(const QString& text)
{
    // Matches decimal and hexadecimal references made of zeros alone, such as "&#0;" or "&#x00;";
    // "&#10;" does not match, because a 1 follows the "#".
    static const QRegularExpression nulReference(QStringLiteral("&#(?:0+|[xX]0+);"));
    qsizetype at = text.indexOf(QChar(0));
    if (at < 0)
        at = text.indexOf(nulReference);
    if (at >= 0)
        throw MethodError(QStringLiteral("参数文本的第 %1 个字符处含有 NUL 字符").arg(at + 1));
}

// pugixml accepts an element that repeats an attribute, and a lookup by name would then return the
// first one silently, so repeats are refused here.
void checkElement(pugi::xml_node element)
{
    // Each attribute read once, its name compared with those before it: an element carries a few.
    QVarLengthArray<const char*, 16> names;
    for (pugi::xml_attribute attr = element.first_attribute(); attr; attr = attr.next_attribute()) {
        const char* name = attr.name();
        for (const char* earlier : names) {
            if (std::strcmp(earlier, name) == 0)
                throw MethodError(QStringLiteral("参数的 <%1> 元素重复给出属性 %2")
                                      .arg(QString::fromUtf8(element.name()), QString::fromUtf8(name)));
        }
        names.append(name);
        // A value has no more UTF-16 units than UTF-8 bytes: only a long one is converted.
        const char* value = attr.value();
        // The limit counts UTF-16 units, the test counts bytes: 2000 Chinese characters of three
        // bytes each are 6000 bytes, so they are converted, counted as 2000 and accepted.
        if (std::strlen(value) <= size_t(MaxAttributeValueLength))
            continue;
        const qsizetype length = QString::fromUtf8(value).size();
        if (length > MaxAttributeValueLength)
            throw MethodError(QStringLiteral("参数 %1 的值有 %2 个字符，超过上限 %3")
                                  .arg(QString::fromUtf8(name))
                                  .arg(length)
                                  .arg(MaxAttributeValueLength));
    }
}

pugi::xml_node parse(pugi::xml_document& doc, const QString& text)
{
    // Checked before the text is scanned, converted or parsed, so an oversized one costs nothing
    // more.
    if (text.size() > MaxParamTextLength)
        throw MethodError(QStringLiteral("参数文本有 %1 个字符，超过上限 %2").arg(text.size()).arg(MaxParamTextLength));
    refuseNul(text);
    const QByteArray utf8 = text.toUtf8();
    // load_buffer copies the bytes, so the document stays valid after the local utf8 is gone.
    // Naming the encoding keeps pugixml from guessing it.
    const pugi::xml_parse_result parsed = doc.load_buffer(utf8.constData(), size_t(utf8.size()),
        pugi::parse_default, pugi::encoding_utf8);
    // The offset counts UTF-8 bytes from 0, so the reported position is a byte and not a
    // character, unlike the one in the NUL message.
    if (!parsed)
        throw MethodError(QStringLiteral("参数文本不是有效的XML（第 %1 个字节处：%2）")
                              .arg(parsed.offset + 1)
                              .arg(QString::fromUtf8(parsed.description())));
    const pugi::xml_node root = doc.document_element();
    // pugixml parses several top-level elements without complaint. document_element() is the first
    // of them, so looking at the siblings after it is enough.
    for (pugi::xml_node node = root.next_sibling(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_element)
            throw MethodError(QStringLiteral("参数文本只能有一个根元素，<%1> 之后又有 <%2>")
                                  .arg(QString::fromUtf8(root.name()), QString::fromUtf8(node.name())));
    }
    checkElement(root);
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element)
            checkElement(child);
    }
    return root;
}

// Read from the bytes: a text or an expression per value costs more than the rest of an item.
std::optional<int> wholeNumberOf(std::string_view text)
{
    // The size test comes first, so neither an empty text nor a lone "-" is indexed past its end.
    // A leading 0 passes only as the whole text: "0" is accepted, "007" and "-0" are not.
    const size_t digitsFrom = text.starts_with('-') ? 1 : 0;
    bool shaped = text.size() > digitsFrom && (text[digitsFrom] != '0' || text.size() == 1);
    for (size_t i = digitsFrom; i < text.size() && shaped; ++i)
        shaped = text[i] >= '0' && text[i] <= '9';
    int value = 0;
    // The shape is already known to be digits throughout, so from_chars can only fail on range:
    // 2147483647 is read, 2147483648 gives nullopt.
    if (!shaped || std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc())
        return std::nullopt;
    return value;
}

bool namedAs(pugi::xml_node node, const char* name)
{
    return qstricmp(node.name(), name) == 0;
}

} // namespace

void checkOptionalParam(const QString& text)
{
    if (text.trimmed().isEmpty())
        return;
    pugi::xml_document doc;
    // Parsed only for the exceptions it throws; the document is dropped on return.
    parse(doc, text);
}

std::optional<QString> ParamAttributes::attribute(const char* name) const
{
    // An attribute that is present but empty gives an empty string, not nullopt.
    const pugi::xml_attribute attr = m_element.attribute(name);
    if (!attr)
        return std::nullopt;
    return QString::fromUtf8(attr.value());
}

// The pointer leads into the document's own memory and is not to be freed or kept beyond it.
const char* ParamAttributes::requiredValue(const char* name) const
{
    const pugi::xml_attribute attr = m_element.attribute(name);
    if (!attr)
        throw MethodError(QStringLiteral("参数缺少属性 %1").arg(QLatin1String(name)));
    return attr.value();
}

QString ParamAttributes::required(const char* name) const
{
    return QString::fromUtf8(requiredValue(name));
}

std::optional<QByteArray> ParamAttributes::utf8(const char* name) const
{
    const pugi::xml_attribute attr = m_element.attribute(name);
    if (!attr)
        return std::nullopt;
    // fromRawData wraps the document's bytes without owning them; a caller that keeps the value
    // longer than the document needs a deep copy.
    return QByteArray::fromRawData(attr.value(), qsizetype(std::strlen(attr.value())));
}

QByteArray ParamAttributes::requiredUtf8(const char* name) const
{
    const char* value = requiredValue(name);
    return QByteArray::fromRawData(value, qsizetype(std::strlen(value)));
}

std::optional<int> ParamAttributes::wholeNumber(const char* name) const
{
    const pugi::xml_attribute attr = m_element.attribute(name);
    // A missing attribute, a malformed number and one out of range all give nullopt, so a caller
    // that must tell them apart needs requiredInt.
    return attr ? wholeNumberOf(attr.value()) : std::nullopt;
}

int ParamAttributes::requiredInt(const char* name) const
{
    const char* text = requiredValue(name);
    const std::optional<int> value = wholeNumberOf(text);
    if (!value)
        throw MethodError(QStringLiteral("参数 %1 的值“%2”不是整数").arg(QLatin1String(name), QString::fromUtf8(text)));
    return *value;
}

QDate ParamAttributes::requiredDate(const char* name) const
{
    const std::string_view text(requiredValue(name));
    // Read digit by digit from the bytes: the format parser costs more than all other checks of an item.
    const bool shaped = text.size() == 10 && text[4] == '-' && text[7] == '-';
    // The digits are read only once the length is known to be 10. The -1 must be stopped by the
    // year > 0 test, since QDate accepts negative years. A well-shaped day that does not exist,
    // such as 2023-02-30, is caught by isValid().
    const int year = shaped ? platform::asciiDigits(text, 0, 4) : -1;
    const QDate date = year > 0 ? QDate(year, platform::asciiDigits(text, 5, 2), platform::asciiDigits(text, 8, 2)) : QDate();
    if (!date.isValid())
        throw MethodError(QStringLiteral("参数 %1 的值“%2”不是日期（yyyy-MM-dd）")
                              .arg(QLatin1String(name), QString::fromUtf8(text.data(), qsizetype(text.size()))));
    return date;
}

ParamElement::ParamElement(const QString& text, const char* elementName)
{
    m_element = parse(m_doc, text);
    if (!namedAs(m_element, elementName))
        throw MethodError(QStringLiteral("参数文本应为 <%1> 元素，而不是 <%2>")
                              .arg(QLatin1String(elementName), QString::fromUtf8(m_element.name())));
    // Set only after the name check. Both m_element and m_attributes are handles into m_doc, which
    // owns the nodes.
    m_attributes = ParamAttributes(m_element);
}

// Returns handles, not copies, so the items are usable only while this object lives. An element
// without children gives an empty vector.
std::vector<ParamAttributes> ParamElement::children(const char* childName) const
{
    std::vector<ParamAttributes> items;
    for (pugi::xml_node child = m_element.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && namedAs(child, childName)) {
            items.emplace_back(child);
            continue;
        }
        // Every element before this one was accepted into items, so size() + 1 is its position:
        // after two good items the message names the third.
        if (child.type() == pugi::node_element)
            throw MethodError(QStringLiteral("参数的第 %1 个子元素应为 <%2>，而不是 <%3>")
                                  .arg(items.size() + 1)
                                  .arg(QLatin1String(childName), QString::fromUtf8(child.name())));
        // Both plain text and CDATA count as text here; blank runs, such as line breaks between
        // items, are let through.
        if ((child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            && !QString::fromUtf8(child.value()).trimmed().isEmpty())
            throw MethodError(QStringLiteral("参数的 <%1> 元素之间不应有文字").arg(QLatin1String(childName)));
    }
    return items;
}

} // namespace backend
