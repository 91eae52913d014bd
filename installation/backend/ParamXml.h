#pragma once
// The parameter text of a business method: one XML element whose attributes carry the values.
// Every problem (not XML, another element, a missing or unusable attribute) is a MethodError
// that names it.

#include <QDate>
#include <QString>

#include <pugixml.hpp>

#include <optional>

namespace backend {

class ParamElement {
public:
    // `elementName` is compared with ASCII case ignored; callers write "param" and "Param".
    ParamElement(const QString& text, const char* elementName);

    std::optional<QString> attribute(const char* name) const;
    QString required(const char* name) const;
    // A whole decimal number, as "%d" writes it.
    int requiredInt(const char* name) const;
    // yyyy-MM-dd, as the host writes dates.
    QDate requiredDate(const char* name) const;

private:
    pugi::xml_document m_doc;
    pugi::xml_node m_element;
};

// Methods without parameters accept an empty text or any well-formed element.
void checkOptionalParam(const QString& text);

} // namespace backend
