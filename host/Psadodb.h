#pragma once
// TpsADOData: reading values of a recordset's current row for the module's key fields.

#include "host/HostExport.h"
#include "platform/ado/Recordset.h"

#include <QString>
#include <QVariant>

class RADIREV_EXPORT TpsADOData {
public:
    // The field's value in the current row; a null QVariant for a null value. ado::Error when
    // there is no current row or no such field, as the recordset reports it.
    static QVariant GetFieldValue(const ado::Recordset& recordset, int fieldIndex);
    static QVariant GetFieldValue(const ado::Recordset& recordset, const QString& fieldName);
};
