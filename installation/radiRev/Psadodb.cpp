#include "host/Psadodb.h"

// The store hands out nulls typed by their field; the module's Null is the untyped null QVariant.
QVariant TpsADOData::GetFieldValue(const ado::Recordset& recordset, int fieldIndex)
{
    const QVariant value = recordset.value(fieldIndex);
    return value.isNull() ? QVariant() : value;
}

QVariant TpsADOData::GetFieldValue(const ado::Recordset& recordset, const QString& fieldName)
{
    const QVariant value = recordset.value(QStringView(fieldName));
    return value.isNull() ? QVariant() : value;
}
