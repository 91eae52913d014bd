#pragma once
// The import of split assignments from a workbook (or a dBASE table): every usable row names a
// date, a trade code, an investment type, an account set, a fifth value and a position class in
// its first six columns, and all usable rows go to the host in one call of "DataSperateImport".
// A row is usable when none of the six values is empty after trimming (spaces and ASCII control
// characters at both ends); the host checks the rest.

#include "platform/ado/Recordset.h"

#include <QString>

#include <functional>

struct TImportItems {
    QString text; // the Item elements, one after the other
    int count = 0;
};

// <Item rq=".." cjbm=".." tzlx=".." ztbh=".." mbb=".." ccfl=".."/> for every usable row, in
// recordset order, each value (the field's value as text, trimmed) as escaped attribute text.
// Line breaks and tabs are written as character references, so that they arrive as they are.
// Raises ado::Error when a row cannot be read, as when the recordset has fewer than six fields,
// or when a usable row holds a NUL character.
TImportItems ReadImportItems(ado::Recordset& rows);

// The parameter of "DataSperateImport": "<param > " + items + "</param>". Items handed over
// whole (as ReadImportItems leaves them, with room to spare) are wrapped in their own buffer.
QString ImportParamText(QString items);

// Reads the file, sends its usable rows to the host and tells the user the outcome in a message
// box; a success names the number of trades imported on a line of its own. The read can be
// cancelled from the wait window, which imports nothing. `reloadVisibleList` runs once the host has taken the rows. The hourglass and the host's
// wait window are shown while the file is read and sent, and are gone again in every case, also
// when an error goes on to the caller; the message box comes after them, so that the wait window
// never covers it. For any file but a dBASE one the settings file remembers that a workbook was
// imported ("DataSeprateImport"/"DefaultExt" = "1").
void ImportTradeSplits(const QString& fileName, const std::function<void()>& reloadVisibleList);
