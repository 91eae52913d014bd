#pragma once
// How a cell becomes the text the import reads: one rule for .xls and .xlsx cells and .dbf
// values, each cell by its own value and type, whatever the rest of its column holds.
// - numbers: whole ones all digits (100000000000000, 20261221000123), others the shortest
//   decimal that reads back as the same double (0.1, 99.99); never an exponent, never ".0";
// - dates yyyy-MM-dd, date-times yyyy-MM-dd HH:mm:ss, times HH:mm:ss, from the serial day and
//   the kind its number format gave; a serial outside the years 1900 to 9999 reads as a number;
// - texts as stored (the import trims them); booleans TRUE and FALSE;
// - errors as their text (#DIV/0!); sheetRows refuses those the import would send.

#include "installation/workbook/WorkbookQuery.h"
#include "installation/workbook/XlsCells.h"
#include "platform/ado/RowStore.h"

#include <QDate>
#include <QString>

#include <optional>
#include <string_view>

namespace workbook {

// Room for the text of any number, date or boolean.
struct CellTextBuffer {
    char chars[352];
};

// The cell's text, UTF-8: a view of the cell's own text, or of `buffer`.
std::string_view cellText(const XlsCell& cell, CellTextBuffer& buffer);

// A dBASE numeric value as its plain decimal: "5.00" is "5", "-0.50" is "-0.5", "+7" is "7";
// nullopt when the text is no decimal number.
std::optional<QString> decimalText(std::string_view text);
// yyyy-MM-dd, as a date cell shows.
QString dateText(QDate date);

// The rows of a worksheet range: fields F1, F2, ... from the range's first column up to the
// last column that holds a value (at least F1), all texts; rows from the range's first row to
// the last one that holds a value, empty rows in between kept as rows of nulls, so row i is
// always sheet row first+i. Blank cells and empty texts are nulls.
// A cell whose value is an error, in one of the first six fields of a row that is otherwise
// full there (after trimming), is refused with a ReadError naming the cell and the file: the
// import would send that row. Elsewhere an error reads as null.
ado::RowStorePtr sheetRows(const SheetCells& sheet, const CellRange& range, const QString& fileName);

} // namespace workbook
