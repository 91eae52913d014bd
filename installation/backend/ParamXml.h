#pragma once
// The parameter text of a business method: one XML element whose attributes carry the values,
// for the write methods with one child element per item. Every problem (not XML, a second root
// element, a duplicated attribute, another element, a missing or unusable attribute, a text or
// value past its bound, a NUL character) is a MethodError that names it.

#include <QByteArray>
#include <QDate>
#include <QString>

#include <pugixml.hpp>

#include <optional>
#include <vector>

namespace backend {

// Bounds on what a caller may send, in UTF-16 units: room for 100,000 import items, and for any
// value a trade or its history keeps.
inline constexpr qsizetype MaxParamTextLength = 32 * 1024 * 1024;
inline constexpr qsizetype MaxAttributeValueLength = 4096;

// The attributes of one element of a parsed parameter text; the text must outlive it.
class ParamAttributes {
public:
    explicit ParamAttributes(pugi::xml_node element)
        : m_element(element)
    {
    }

    std::optional<QString> attribute(const char* name) const;
    QString required(const char* name) const;
    // The value's UTF-8 bytes, not copied: valid while the parameter text's document lives.
    std::optional<QByteArray> utf8(const char* name) const;
    QByteArray requiredUtf8(const char* name) const;
    // A whole decimal number, as "%d" writes it: no '+', no leading zero, no "-0".
    int requiredInt(const char* name) const;
    // The attribute as requiredInt reads it; nullopt when it is missing or is no such number.
    std::optional<int> wholeNumber(const char* name) const;
    // yyyy-MM-dd, as the host writes dates.
    QDate requiredDate(const char* name) const;

private:
    // The value's UTF-8 bytes; throws when the attribute is missing.
    const char* requiredValue(const char* name) const;

    pugi::xml_node m_element;
};

class ParamElement {
public:
    // `elementName` is compared with ASCII case ignored; callers write "param" and "Param".
    ParamElement(const QString& text, const char* elementName);

    std::optional<QString> attribute(const char* name) const { return m_attributes.attribute(name); }
    QString required(const char* name) const { return m_attributes.required(name); }
    int requiredInt(const char* name) const { return m_attributes.requiredInt(name); }
    QDate requiredDate(const char* name) const { return m_attributes.requiredDate(name); }

    // The child elements in order; each must be named `childName` (ASCII case ignored) and
    // text between them must be blank.
    std::vector<ParamAttributes> children(const char* childName) const;

private:
    pugi::xml_document m_doc;
    pugi::xml_node m_element;
    ParamAttributes m_attributes{pugi::xml_node()};
};

// Methods without parameters accept an empty text or any well-formed element.
void checkOptionalParam(const QString& text);

} // namespace backend
