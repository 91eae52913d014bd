/*
 * Maps ADO type codes to the way a cell's value is held, and tells numeric types and known codes
 * from the rest. valueKind() does the grouping and isNumeric() is built on it, so moving a type to
 * another kind changes both. isKnownType() keeps a list of its own, which has to be extended along
 * with the enum.
 */
#include "platform/ado/Field.h"

namespace ado {

ValueKind valueKind(DataTypeEnum type)
{
    switch (type) {
    case adTinyInt:
    case adSmallInt:
    case adInteger:
    case adBigInt:
        return ValueKind::Integer;
    case adUnsignedTinyInt:
    case adUnsignedSmallInt:
    case adUnsignedInt:
    case adUnsignedBigInt:
        return ValueKind::Unsigned;
    case adSingle:
    case adDouble:
        return ValueKind::Float;
    case adCurrency:
    case adNumeric:
    case adDecimal:
        return ValueKind::Decimal;
    case adBoolean:
        return ValueKind::Boolean;
    case adDate:
    case adDBTimeStamp:
        return ValueKind::DateTime;
    case adDBDate:
        return ValueKind::Date;
    case adDBTime:
        return ValueKind::Time;
    case adBinary:
    case adVarBinary:
    case adLongVarBinary:
        return ValueKind::Binary;
    // Named one by one instead of under a default, so a compiler can warn when a new enumerator is
    // not placed. A code that matches no case ends up as String too.
    case adEmpty:
    case adBSTR:
    case adGUID:
    case adChar:
    case adWChar:
    case adVarChar:
    case adLongVarChar:
    case adVarWChar:
    case adLongVarWChar:
        break;
    }
    return ValueKind::String;
}

bool isNumeric(DataTypeEnum type)
{
    const ValueKind kind = valueKind(type);
    return kind == ValueKind::Integer || kind == ValueKind::Unsigned || kind == ValueKind::Float
        || kind == ValueKind::Decimal;
}

bool isKnownType(int type)
{
    // valueKind() cannot answer this, since it gives String for an unknown number as well.
    switch (type) {
    case adEmpty:
    case adSmallInt:
    case adInteger:
    case adSingle:
    case adDouble:
    case adCurrency:
    case adDate:
    case adBSTR:
    case adBoolean:
    case adDecimal:
    case adTinyInt:
    case adUnsignedTinyInt:
    case adUnsignedSmallInt:
    case adUnsignedInt:
    case adBigInt:
    case adUnsignedBigInt:
    case adGUID:
    case adBinary:
    case adChar:
    case adWChar:
    case adNumeric:
    case adDBDate:
    case adDBTime:
    case adDBTimeStamp:
    case adVarChar:
    case adLongVarChar:
    case adVarWChar:
    case adLongVarWChar:
    case adVarBinary:
    case adLongVarBinary:
        return true;
    default:
        return false;
    }
}

} // namespace ado
