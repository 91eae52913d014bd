#pragma once
// The record stream of an .xls file and the look-ups the reader makes in it before and beside
// FreeXL: the container is checked here first, because FreeXL trusts its lengths, and formula
// cells are found here, because FreeXL hands them out as empty (a range holding formulas would
// silently lose their values, so the reader refuses it).

#include "installation/workbook/WorkbookQuery.h"

#include <QByteArray>

#include <optional>

namespace workbook {

struct CellPosition {
    int row = 0;
    int col = 0;
};

struct BiffStream {
    QByteArray records;
    bool bare = false; // a BIFF2-4 file of one sheet, no compound file around it
};

// The workbook stream of a whole .xls file; nullopt when the compound file holds none (a file
// of another program). Throws ReadError when the compound file is damaged.
std::optional<BiffStream> workbookStream(const QByteArray& file);

// The first formula cell within the range of the sheet (0-based, in the workbook's sheet order).
// Throws ReadError when the sheet directory is damaged.
std::optional<CellPosition> firstFormulaCell(const BiffStream& stream, int sheetIndex, const CellRange& range);

// "C3" for row 2, column 2.
QString cellName(CellPosition cell);

} // namespace workbook
