#pragma once
// Exports of the installation's common library, looked up by name with GetLibProcAddress at
// each use. 8-bit texts are null-terminated GB18030 (host/CodePage.h); an empty text is nullptr.

#include "platform/ado/Recordset.h"
#include "platform/core/StringList.h"

#include <QString>

#include <cstdint>

inline constexpr const char* voDovoriDllName = "voDovori.dll";
inline constexpr const char* FillDictionaryToItemsName = "FillDictionaryToItems";
inline constexpr const char* GetDatabaseDateName = "GetDatabaseDate";
inline constexpr const char* ReadExcelFileName = "ReadExcelFile";

extern "C" {
// Fills both lists in place with the named dictionary's entries, code and text at the same
// position, and returns their number; 0 or less means nothing was loaded.
using FillDictionaryToItemsFunc = std::int32_t (*)(const char* dictionaryName, platform::TStringList* keys,
    platform::TStringList* names);
// The database's current date and time as an OLE automation date (days since 1899-12-30).
using GetDatabaseDateFunc = double (*)();
// Reads the file and stores a recordset of the rows the query selects, returning 1; any other
// result is failure, and a message may have been stored in `error`.
using ReadExcelFileFunc = unsigned char (*)(const char* query, const char* fileName, unsigned char option,
    ado::RecordsetPtr* recordset, QString* error);
}
