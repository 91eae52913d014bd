#pragma once
// Field types and field definitions of a recordset, with ADO's type codes so that rowsets of
// other tools keep their meaning.

#include <QString>

namespace ado {

enum DataTypeEnum : int {
    adEmpty = 0,
    adSmallInt = 2,
    adInteger = 3,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adDate = 7, // OLE automation date
    adBSTR = 8,
    adBoolean = 11,
    adDecimal = 14,
    adTinyInt = 16,
    adUnsignedTinyInt = 17,
    adUnsignedSmallInt = 18,
    adUnsignedInt = 19,
    adBigInt = 20,
    adUnsignedBigInt = 21,
    adGUID = 72,
    adBinary = 128,
    adChar = 129,
    adWChar = 130,
    adNumeric = 131,
    adDBDate = 133,
    adDBTime = 134,
    adDBTimeStamp = 135,
    adVarChar = 200,
    adLongVarChar = 201,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adVarBinary = 204,
    adLongVarBinary = 205,
};

// How a value of a type is held and handed out (QVariant type in brackets).
enum class ValueKind {
    Integer, // all signed integer kinds [int for 8/16/32 bit, qlonglong for 64 bit]
    Unsigned, // all unsigned integer kinds [uint, qulonglong for 64 bit]
    Float, // adSingle, adDouble [double]
    Decimal, // adCurrency, adNumeric, adDecimal [ado::Decimal]
    Boolean, // [bool]
    DateTime, // adDate, adDBTimeStamp [QDateTime, Qt::UTC used as a zone-less wall clock]
    Date, // adDBDate [QDate]
    Time, // adDBTime [QTime]
    String, // all character types, adGUID [QString]
    Binary, // adBinary, adVarBinary, adLongVarBinary [QByteArray]
};

ValueKind valueKind(DataTypeEnum type);
bool isNumeric(DataTypeEnum type); // integer, float and decimal kinds
bool isKnownType(int type);

struct FieldDef {
    QString name; // the field's name (rs:name when the XML uses an alias)
    QString alias; // attribute name in the XML rows; empty: same as name
    DataTypeEnum type = adVarWChar;
    int definedSize = 0; // dt:maxLength; 0 when not given
    int precision = 0; // rs:precision
    int numericScale = 0; // rs:scale
    bool nullable = true; // rs:nullable / rs:maybenull
    bool hidden = false; // rs:hidden: a hidden key column
    bool fixedLength = false;
    bool isLong = false;

    const QString& xmlName() const { return alias.isEmpty() ? name : alias; }
};

} // namespace ado
