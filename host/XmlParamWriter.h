#pragma once
// Parameter texts of host calls, written straight into a QString. TXMLOperator and the business
// methods read every value back exactly as given: markup characters, line breaks and tabs are
// written as references, so no value changes the structure of the request or loses a character.

#include "host/HostExport.h"

#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <QVariant>

// The value as the text between an attribute's quotes.
RADIREV_EXPORT void AppendXmlAttrValue(QString& out, QStringView value);
RADIREV_EXPORT QString XmlAttrValue(QStringView value);

// ` name="value"`; the name is one of the caller's own.
RADIREV_EXPORT void AppendXmlAttr(QString& out, QLatin1StringView name, QStringView value);

// Trade IDs: whole numbers are written without a string of their own, other values as their text.
RADIREV_EXPORT void AppendXmlAttrId(QString& out, const QVariant& id);
