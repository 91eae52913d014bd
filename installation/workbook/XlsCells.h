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
    int row = 0; // from the range's first row
    int col = 0; // from the range's first column
    xlscells::Kind kind = xlscells::Text;
    std::int32_t whole = 0;
    double number = 0;
    const char* text = nullptr; // UTF-8 within SheetCells::data, not terminated
    std::uint32_t length = 0;
};

// The cells of the range that are not empty, row by row: an empty sheet full of formatting
// costs nothing.
struct SheetCells {
    int sheetIndex = 0;
    QByteArray data;
    std::vector<XlsCell> cells;
};

// Throws ReadError with the user's message when the workbook cannot be read.
SheetCells readSheetCells(const QString& fileName, const SheetQuery& query);

// Beside the module holding this code (the installation's library folder), else in the
// library folder of the build.
QString cellReaderPath();

} // namespace workbook
