#pragma once
// The cells of a worksheet range, read by the cell reader process (xls-cells, see
// XlsCellsProtocol.h) so that FreeXL crashing or hanging on a damaged workbook only fails the read.

#include "installation/workbook/WorkbookQuery.h"
#include "installation/workbook/XlsCellsProtocol.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace workbook {

struct XlsCell {
    xlscells::Kind kind = xlscells::Null;
    std::int32_t whole = 0;
    double number = 0;
    const char* text = nullptr; // UTF-8 within SheetCells::data, not terminated
    std::uint32_t length = 0;
};

struct SheetCells {
    int sheetIndex = 0;
    int rows = 0; // from the range's first row, cut at the sheet's end
    int cols = 0; // from the range's first column, cut at the sheet's end
    QByteArray data;
    std::vector<XlsCell> cells;

    const XlsCell& at(int row, int col) const { return cells[size_t(row) * size_t(cols) + size_t(col)]; }
};

// Throws ReadError with the user's message when the workbook cannot be read.
SheetCells readSheetCells(const QString& fileName, const SheetQuery& query);

// Beside the module holding this code (the installation's library folder), else in the
// library folder of the build.
QString cellReaderPath();

} // namespace workbook
