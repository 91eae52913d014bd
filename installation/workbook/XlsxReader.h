#pragma once
// Reads the cells of one worksheet of an .xlsx workbook (Excel 2007 and later, LibreOffice,
// openpyxl, our own export): the first worksheet in the workbook's order, whatever sheet is
// active, or the one the query names (exact, else ASCII letter case ignored).
//
// Cells come as in XlsCells.h, the cells that are not empty, row by row:
// - numbers as Number, unless their style's number format shows a date, date-time or time
//   (NumberFormat.h): then Date, DateTime or Time, the number a serial of the 1900 date
//   system whatever the workbook's;
// - shared and inline strings as Text (rich runs joined, phonetic runs left out, _xHHHH_
//   escapes decoded); ISO dates (t="d") as Date or DateTime;
// - formula cells as their stored result (number, text, Boolean, error); Boolean as whole 0 or
//   1; errors as Error with their text ("#DIV/0!").
//
// The range is the query's (WorkbookQuery.h), except that a range reaching the old format's last
// row (65,535) runs on to the sheet's last row.
//
// Bounded: a part that inflates past its cap (XlsxPackage.h: 16 MB for the workbook, its
// relationships and styles, 512 MB for the worksheet and the shared strings), a cell past row
// 1,048,576 or column 16,384 (XFD), more than 8,388,608 shared strings or cells with a value in
// the range, rows or cells out of order, are refused.

#include "installation/workbook/WorkbookQuery.h"
#include "installation/workbook/XlsCells.h"

#include <QByteArray>
#include <QString>

namespace workbook {

// Throws ReadError with the user's message, naming the file, when it cannot be read, and
// ReadError(readCancelled()) soon after cancel is set.
SheetCells readXlsxCells(const QString& fileName, const SheetQuery& query, const CancelFlag* cancel = nullptr);
// The same over the bytes of a file.
SheetCells readXlsxCells(const QByteArray& bytes, const QString& fileName, const SheetQuery& query);

} // namespace workbook
