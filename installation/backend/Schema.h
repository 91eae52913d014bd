#pragma once
// The host database's tables and the marker that tells our databases from any other SQLite file:
// the header's application id plus the schema version in user_version.

#include "installation/backend/SqliteDb.h"

namespace backend {

inline constexpr int ApplicationId = 0x464E4448; // "FNDH"
inline constexpr int SchemaVersion = 8;

// Account-set kinds.
inline constexpr int FundAccountSet = 1;
inline constexpr int ManagementAccountSet = 2;

// Creates the tables and writes the marker; call inside the creating transaction.
void createSchema(SqliteDb& db);

// The file's schema version. Throws DatabaseError naming the problem when the file is not one of
// our databases or has a schema version this program does not know.
int checkSchemaMarker(SqliteDb& db);

// The statements that bring a schema of version `version - 1` to `version` (from 2 on); the
// same text serves both engines. Null when the version changes nothing in a file.
const char* schemaUpgradeSql(int version);

// Brings an older schema (as checkSchemaMarker read it) to SchemaVersion; call inside a transaction.
void upgradeSchema(SqliteDb& db, int version);

} // namespace backend
