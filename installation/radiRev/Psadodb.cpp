#include "host/Psadodb.h"

QVariant TpsADOData::GetFieldValue(const ado::Recordset& recordset, int fieldIndex)
{
    return recordset.value(fieldIndex);
}

QVariant TpsADOData::GetFieldValue(const ado::Recordset& recordset, const QString& fieldName)
{
    return recordset.value(QStringView(fieldName));
}
