#pragma once
// Dictionaries, the business date and workbook reading through the installation's common
// library. Its functions are looked up by name at every use, never kept: the library may be
// missing, and each service then falls back as described with it. Nothing here shows a message.

#include "platform/ado/Recordset.h"
#include "platform/core/StringList.h"

#include <QDate>
#include <QDateTime>
#include <QString>

// Fills keys (codes) and names (display texts) in parallel from the named host dictionary and
// returns the number of entries, as the library reports it (0 or less: nothing loaded, no code
// display). The lists are left alone when the library or its function is missing (result 0).
// Both lists are in update mode while they are filled, so their observers hear of it once.
// This form shows codes ("code_name") exactly for the account-set dictionaries "用户账套",
// "基金账套" and "管理账套" (whole name, letter case counts).
int LoadDictionary(const QString& name, platform::TStringList& keys, platform::TStringList& names);
int LoadDictionary(const QString& name, platform::TStringList& keys, platform::TStringList& names, bool showCodes);

// The host database's date and time; the local clock when the library, its function or a usable
// answer is missing.
QDateTime DatabaseDate();

// The database's day shifted by "SysInfo"/"AccountDateStep" days of the host's settings file
// (0 when the file or the key is missing).
QDate DefaultBusinessDate();

// Reads a workbook (or a dBASE file, with an empty query) into a recordset. Both outputs are
// emptied first; true exactly when the library answered 1. A missing library gives false with
// no recordset and an empty error text.
bool ReadWorkbook(const QString& query, const QString& fileName, bool option, ado::RecordsetPtr& recordset,
    QString& error);
