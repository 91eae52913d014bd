#pragma once
// Field definitions and value conversions shared by the methods that answer with rowsets.

#include "platform/ado/Field.h"

#include <QDateTime>
#include <QString>

namespace backend::rowset {

ado::FieldDef integer(const char* name, bool nullable = true);
ado::FieldDef text(const char* name, int size, bool nullable = true);
// numeric with precision 18 and the given scale.
ado::FieldDef numeric(const char* name, int scale);
ado::FieldDef dateTime(const char* name, bool nullable = true);

// A stored ISO date (yyyy-MM-dd) or date and time as a zone-less wall clock; an invalid
// QDateTime when the text is neither.
QDateTime wallClock(const QString& iso);

} // namespace backend::rowset
