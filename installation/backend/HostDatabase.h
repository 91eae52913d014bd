#pragma once
// Opening the host database. A missing file is created, folder included, with the schema and the
// demo data; it appears under its name only once complete, so a failed creation leaves nothing
// behind. An existing file must carry our marker: any other file is reported and left untouched.
// One of ours with an older schema version is upgraded in place, in one transaction.

#include "installation/backend/SqliteDb.h"

#include <QDate>

#include <memory>

namespace backend {

struct DemoOptions {
    QDate databaseDate; // the new database's fixed date; invalid: today's local date
};

// Throws SqliteError with a message for the user.
std::unique_ptr<SqliteDb> openHostDatabase(const QString& path, const DemoOptions& demo = {});

} // namespace backend
