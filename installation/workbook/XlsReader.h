#pragma once
// Reads a cell range of one worksheet of a .xls workbook (BIFF8 and BIFF5, XlsCells.h) into
// rows of texts, as CellText.h makes them.

#include "installation/workbook/WorkbookQuery.h"
#include "installation/workbook/XlsCells.h"
#include "platform/ado/RowStore.h"

#include <QString>

namespace workbook {

// Throws ReadError when the file is no workbook, is damaged, protected or too large, lacks the
// sheet, holds an error result the import would send, or when `cancel` is set.
ado::RowStorePtr readXlsRange(const QString& fileName, const SheetQuery& query, const CancelFlag* cancel);

} // namespace workbook
