#pragma once
// Reads a cell range of one worksheet of a .xls workbook (BIFF2 to BIFF8, as FreeXL reads them,
// in the cell reader process of XlsCells.h).
//
// Every row of the range is a data row; the fields are F1, F2, ... from the range's first
// column up to the last column in the range that holds a value (at least F1). Rows run from
// the range's first row to the last row that holds a value; empty rows in between are kept as
// rows of nulls, so row i of the result is always sheet row first+i.
//
// Each field takes one type from all its cells:
// - only numbers: adInteger (adBigInt beyond 32 bits) when all are whole, otherwise adDouble;
//   so 5 reads as the integer 5 and its text is "5";
// - only dates: adDBDate; dates with date-times: adDBTimeStamp; only times: adDBTime;
// - anything else, mixed kinds included: adVarWChar, each value as its text (whole numbers
//   without decimals, other numbers in their shortest exact form, dates as yyyy-MM-dd,
//   date-times as yyyy-MM-dd hh:mm:ss, times as hh:mm:ss).
// Blank cells and empty texts are nulls; texts are not trimmed.

#include "installation/workbook/WorkbookQuery.h"
#include "installation/workbook/XlsCells.h"
#include "platform/ado/RowStore.h"

#include <QString>

namespace workbook {

// Throws ReadError when the file is no workbook, is damaged or protected, lacks the sheet or
// holds formula cells in the range (their values would be read as empty).
ado::RowStorePtr readXlsRange(const QString& fileName, const SheetQuery& query);

// The rows and fields above, from the cells of a range.
ado::RowStorePtr rowsOfCells(const SheetCells& cells);

} // namespace workbook
