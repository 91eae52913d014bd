#pragma once
// The host database's tables on a PostgreSQL server, and the rights that hold there. The
// connection that creates the schema owns it; clerks are logins that are members of the role
// fund_clerk, which may read the tables and call fund_assign_trades, nothing else. That write
// function runs with its owner's rights: it checks the calling login's split right, its account
// sets (of the new assignment and of the trade as it stands), the investment type and the
// position class, locks the trades, and writes every change together with its history row.
// The marker is the table sys_schema, holding ours and the schema version.

#include "installation/backend/PgDatabase.h"

namespace backend {

inline constexpr const char* ClerkRole = "fund_clerk";

// The schema version of the connected database; 0 when it holds no tables at all. Throws
// DatabaseError naming the problem when the database is not ours, or of a version this program
// does not know.
int pgSchemaVersion(PgDatabase& db);

// Creates the tables, the write function, the clerk role (when missing) and its grants, and
// writes the marker; call inside the creating transaction.
void createPgSchema(PgDatabase& db);

// Brings an older schema to SchemaVersion; call inside a transaction.
void upgradePgSchema(PgDatabase& db, int version);

} // namespace backend
