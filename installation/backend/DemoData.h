#pragma once
// Demo content of a new database: account sets, users and their rights, dictionaries, account
// parameters and interbank trades of all five categories on the database date and the two days
// before it. Deterministic: the same day gives the same rows.

#include "installation/backend/Database.h"

#include <QDate>

namespace backend {

// The demo's users, by code: one with the split right and all account sets, one without the
// right and with two account sets, one with the right and the other account sets.
inline constexpr const char* DemoUserWithRight = "zhangwei";
inline constexpr const char* DemoUserWithoutRight = "lina";

// Fills an empty schema; `today` becomes the database's fixed date. Call inside a transaction.
void fillDemoData(Database& db, QDate today);

// Replaces the trades generated for scale work by `count` new ones on the database date, of the
// first category, placed by the first fund account set. One transaction.
void replaceScaleRows(Database& db, int count);

} // namespace backend
