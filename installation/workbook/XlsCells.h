#pragma once
// The cells of a worksheet range as a workbook reader hands them on, and the reader of .xls
// workbooks (BIFF8, Excel 97 and later; BIFF5, Excel 95) that yields them.
//
// The .xls reader reads the compound file and the record stream itself, in the caller's
// process: every length and index it meets is checked against the bytes of the file, and what
// it keeps is bounded by those bytes (MaxXlsFileBytes), so a damaged or hostile file gives a
// ReadError, never a crash or a runaway allocation.

#include "installation/workbook/WorkbookQuery.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace workbook {

namespace xlscells {
enum Kind : std::uint8_t { Whole = 1,
    Number,
    Text,
    Date,
    DateTime,
    Time,
    Boolean,
    Error };
} // namespace xlscells

// A cell's value as stored, by kind:
// - Whole: `whole`; Number: `number`;
// - Date, DateTime, Time: `number`, a serial day of the 1900 date system (1 is 1900-01-01, 61 is
//   1900-03-01; a 1904 workbook's serials already shifted), the kind from the cell's number format;
// - Text: `text`/`length`, well-formed UTF-8 (a formula's text result too; ill-formed bytes of
//   the file as U+FFFD); Error: its text, such as "#DIV/0!";
// - Boolean: `whole`, 0 or 1.
struct XlsCell {
    int row = 0; // from the range's first row
    int col = 0; // from the range's first column
    xlscells::Kind kind = xlscells::Text;
    std::int32_t whole = 0;
    double number = 0;
    const char* text = nullptr; // within SheetCells::data, not terminated
    std::uint32_t length = 0;
};

// The cells of the range that are not blank, row by row and, within a row, by column: an
// empty sheet full of formatting costs nothing.
struct SheetCells {
    int sheetIndex = 0;
    QByteArray data;
    std::vector<XlsCell> cells;
};

// Set from another thread to stop a read; the reader then throws ReadError(readCancelled()).
using CancelFlag = std::atomic<bool>;
QString readCancelled(const QString& fileName);

// Larger files are refused before they are read.
inline constexpr qint64 MaxXlsFileBytes = 256LL * 1024 * 1024;
// A sheet with more cells that hold a value in the range is refused: the cells take about
// 40 bytes each.
inline constexpr std::size_t MaxXlsCells = std::size_t(1) << 23;
QString xlsTooLarge(const QString& fileName, qint64 bytes);

// The sheet named by the query (exact name, else ASCII letter case ignored) or, without a
// name, the first worksheet in the workbook's order, whichever sheet was active when saved.
// Throws ReadError with the user's message, naming the file, when the workbook cannot be read.
SheetCells readXlsCells(const QByteArray& file, const QString& fileName, const SheetQuery& query, const CancelFlag* cancel);

} // namespace workbook
