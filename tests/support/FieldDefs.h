#pragma once
// Field definitions for the recordsets that tests and benchmarks build in the store.

#include "platform/ado/Field.h"

#include <QString>

namespace testfields {

inline ado::FieldDef field(const char* name, ado::DataTypeEnum type, int precision = 0, int scale = 0)
{
    ado::FieldDef f;
    f.name = QString::fromUtf8(name);
    f.type = type;
    f.precision = precision;
    f.numericScale = scale;
    return f;
}

// Amounts and keys as the trade list holds them: 18 digits.
inline ado::FieldDef numeric(const char* name, int scale)
{
    return field(name, ado::adNumeric, 18, scale);
}

// A field with its defined size (dt:maxLength) as well.
inline ado::FieldDef sized(const char* name, ado::DataTypeEnum type, int size, int precision = 0, int scale = 0)
{
    ado::FieldDef f = field(name, type, precision, scale);
    f.definedSize = size;
    return f;
}

} // namespace testfields
