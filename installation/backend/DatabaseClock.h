#pragma once
// The database's current date and time. A database may fix its day with the setting
// "DatabaseDate" (yyyy-MM-dd: that day at the current time of day; yyyy-MM-ddTHH:mm:ss: exactly
// that moment); without the setting it is the local clock.

#include "installation/backend/Database.h"

#include <QDateTime>

namespace backend {

inline constexpr const char* DatabaseDateSetting = "DatabaseDate";

// A zone-less wall clock (held as Qt::UTC), as the rowsets carry dates. Throws DatabaseError when
// the stored setting is not a date.
QDateTime databaseNow(Database& db);

} // namespace backend
