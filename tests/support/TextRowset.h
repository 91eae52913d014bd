#pragma once
// Small rowset texts in the persisted-XML form, written out by hand as other tools write them.

#include <QString>
#include <QStringList>

namespace testrowset {

// Two text columns, one row per pair; a null text (QString()) leaves the attribute out.
inline QString textRowset(const QString& first, const QString& second, const QList<QStringList>& rows)
{
    auto attribute = [](const QString& name, const QString& value) {
        if (value.isNull())
            return QString();
        QString escaped = value;
        escaped.replace('&', "&amp;").replace('<', "&lt;").replace('"', "&quot;");
        return QStringLiteral(" %1=\"%2\"").arg(name, escaped);
    };
    QString data;
    for (const QStringList& row : rows)
        data += QStringLiteral("<z:row%1%2/>").arg(attribute(first, row.value(0)), attribute(second, row.value(1)));
    return QStringLiteral(
        "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
        "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>"
        "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>"
        "<s:AttributeType name='%1' rs:number='1' rs:nullable='true'><s:datatype dt:type='string' dt:maxLength='40'/></s:AttributeType>"
        "<s:AttributeType name='%2' rs:number='2' rs:nullable='true'><s:datatype dt:type='string' dt:maxLength='80'/></s:AttributeType>"
        "<s:extends type='rs:rowbase'/></s:ElementType></s:Schema>"
        "<rs:data>%3</rs:data></xml>")
        .arg(first, second, data);
}

} // namespace testrowset
