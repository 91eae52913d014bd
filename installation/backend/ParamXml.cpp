#include "installation/backend/ParamXml.h"

#include "installation/backend/MethodError.h"

namespace backend {

namespace {

pugi::xml_node parse(pugi::xml_document& doc, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    const pugi::xml_parse_result parsed = doc.load_buffer(utf8.constData(), size_t(utf8.size()),
        pugi::parse_default, pugi::encoding_utf8);
    if (!parsed)
        throw MethodError(QStringLiteral("参数文本不是有效的XML（第 %1 个字节处：%2）")
                              .arg(parsed.offset + 1)
                              .arg(QString::fromUtf8(parsed.description())));
    return doc.document_element();
}

} // namespace

void checkOptionalParam(const QString& text)
{
    if (text.trimmed().isEmpty())
        return;
    pugi::xml_document doc;
    parse(doc, text);
}

ParamElement::ParamElement(const QString& text, const char* elementName)
{
    m_element = parse(m_doc, text);
    if (QString::fromUtf8(m_element.name()).compare(QLatin1String(elementName), Qt::CaseInsensitive) != 0)
        throw MethodError(QStringLiteral("参数文本应为 <%1> 元素，而不是 <%2>")
                              .arg(QLatin1String(elementName), QString::fromUtf8(m_element.name())));
}

std::optional<QString> ParamElement::attribute(const char* name) const
{
    const pugi::xml_attribute attr = m_element.attribute(name);
    if (!attr)
        return std::nullopt;
    return QString::fromUtf8(attr.value());
}

QString ParamElement::required(const char* name) const
{
    std::optional<QString> value = attribute(name);
    if (!value)
        throw MethodError(QStringLiteral("参数缺少属性 %1").arg(QLatin1String(name)));
    return *value;
}

int ParamElement::requiredInt(const char* name) const
{
    const QString text = required(name);
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || text != text.trimmed())
        throw MethodError(QStringLiteral("参数 %1 的值“%2”不是整数").arg(QLatin1String(name), text));
    return value;
}

QDate ParamElement::requiredDate(const char* name) const
{
    const QString text = required(name);
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        throw MethodError(QStringLiteral("参数 %1 的值“%2”不是日期（yyyy-MM-dd）").arg(QLatin1String(name), text));
    return date;
}

} // namespace backend
