#pragma once
// Opening the host database, a file or a server's.
//
// A file: a missing one is created, folder included, with the schema and the demo data; it
// appears under its name only once complete, so a failed creation leaves nothing behind. An
// existing file must carry our marker: any other file is reported and left untouched.
//
// A server's database (a libpq connection string): an empty one gets the schema, and the demo
// data when asked; one that holds tables but not our marker is reported and left untouched.
//
// Either: one of ours with an older schema version is upgraded in place, in one transaction.

#include "installation/backend/PgDatabase.h"
#include "installation/backend/SqliteDb.h"

#include <QDate>

#include <memory>

namespace backend {

struct DemoOptions {
    QDate databaseDate; // the new database's fixed date; invalid: today's local date
};

// Throws DatabaseError with a message for the user.
std::unique_ptr<SqliteDb> openHostDatabase(const QString& path, const DemoOptions& demo = {});

// `initDemo`: fill the demo data into a database that has no account sets yet. Throws
// DatabaseError with a message for the user.
std::unique_ptr<PgDatabase> openServerDatabase(const QString& connection, bool initDemo, const DemoOptions& demo = {});

// A connection string opens the server's database, anything else the file.
std::unique_ptr<Database> openDatabase(const QString& target, bool initDemo, const DemoOptions& demo = {});

} // namespace backend
