#pragma once
// Finds formula cells in a worksheet's records. FreeXL hands formula cells out as empty, so
// a range that holds formulas would silently lose their values; the reader refuses it instead.

#include "installation/workbook/WorkbookQuery.h"

#include <QByteArray>

#include <optional>

namespace workbook {

struct CellPosition {
    int row = 0;
    int col = 0;
};

// The first formula cell of the sheet (0-based, in the workbook's sheet order) within the
// range. `file` is the whole .xls file: a compound file, or a bare BIFF2-4 stream of one sheet.
// Throws ReadError when the file's structure is damaged.
std::optional<CellPosition> firstFormulaCell(const QByteArray& file, int sheetIndex, const CellRange& range);

// "C3" for row 2, column 2.
QString cellName(CellPosition cell);

} // namespace workbook
