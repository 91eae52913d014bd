#pragma once
// Rowset documents for the tests, composed from a schema's AttributeTypes and the rows.

#include "platform/ado/Error.h"
#include "platform/ado/RowsetXml.h"

#include <QByteArray>
#include <QString>

namespace rowsettest {

inline const QByteArray Namespaces = "xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' "
                                     "xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
                                     "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'";

inline QByteArray rowset(const QByteArray& attributeTypes, const QByteArray& rows)
{
    return "<xml " + Namespaces + ">\n<s:Schema id='RowsetSchema'>\n<s:ElementType name='row' content='eltOnly'>\n"
        + attributeTypes + "\n<s:extends type='rs:rowbase'/>\n</s:ElementType>\n</s:Schema>\n<rs:data>\n" + rows
        + "\n</rs:data>\n</xml>\n";
}

// One AttributeType with the given s:datatype attributes.
inline QByteArray column(const QByteArray& name, int number, const QByteArray& datatype, const QByteArray& extra = {})
{
    return "<s:AttributeType name='" + name + "' rs:number='" + QByteArray::number(number) + "'" + extra
        + "><s:datatype " + datatype + "/></s:AttributeType>\n";
}

// The message of the ado::Error the text raises; empty when it loads.
inline QString loadError(const QByteArray& xml)
{
    try {
        ado::readRowsetXml(xml);
    } catch (const ado::Error& e) {
        return e.kind() == ado::Error::Kind::Xml ? e.message() : QStringLiteral("wrong kind: ") + e.message();
    }
    return {};
}

} // namespace rowsettest
