/*
 * Builds the column definitions for rowset answers and turns stored ISO text into date values.
 * Each builder starts from the name, type and nullability that field sets and adds the sizes its
 * own type needs. The date conversion stands apart, and nothing here keeps state between calls.
 */
#include "installation/backend/RowsetFields.h"

namespace backend::rowset {

namespace {

ado::FieldDef field(const char* name, ado::DataTypeEnum type, bool nullable)
{
    ado::FieldDef def;
    def.name = QString::fromLatin1(name);
    def.type = type;
    def.nullable = nullable;
    return def;
}

} // namespace

ado::FieldDef integer(const char* name, bool nullable)
{
    ado::FieldDef def = field(name, ado::adInteger, nullable);
    def.definedSize = 4;
    def.precision = 10;
    return def;
}

ado::FieldDef text(const char* name, int size, bool nullable)
{
    ado::FieldDef def = field(name, ado::adVarWChar, nullable);
    def.definedSize = size;
    return def;
}

ado::FieldDef numeric(const char* name, int scale)
{
    ado::FieldDef def = field(name, ado::adNumeric, false);
    def.definedSize = 19;
    def.precision = 18;
    def.numericScale = scale;
    return def;
}

ado::FieldDef dateTime(const char* name, bool nullable)
{
    ado::FieldDef def = field(name, ado::adDBTimeStamp, nullable);
    def.definedSize = 16;
    return def;
}

QDateTime wallClock(const QString& iso)
{
    // Date and time are parsed apart: a local-time parse would reject wall clocks in a DST gap.
    const QDate day = QDate::fromString(iso.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return {};
    if (iso.size() == 10)
        return QDateTime(day, QTime(0, 0), Qt::UTC);
    // A valid day took ten characters and the bare date has returned, so index 10 exists here.
    // Only a T followed by exactly HH:mm:ss passes: a space as separator or a fraction of a second
    // gives an invalid QDateTime.
    const QTime time = iso.at(10) == QLatin1Char('T') ? QTime::fromString(iso.mid(11), QStringLiteral("HH:mm:ss")) : QTime();
    return time.isValid() ? QDateTime(day, time, Qt::UTC) : QDateTime();
}

} // namespace backend::rowset
