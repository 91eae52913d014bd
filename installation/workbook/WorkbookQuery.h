#pragma once
// The query text of a workbook read: "select * from [Sheet$A1:B9]". Keywords ignore letter
// case; the sheet part may be empty (the first sheet) or quoted ('My sheet'$ or 'My sheet$');
// the range may be one cell, two corners in any order, or absent (the whole sheet).
// Anything else (field lists, conditions, named ranges) is refused with a ReadError.

#include <QString>
#include <QStringView>

namespace workbook {

// 0-based, inclusive corners within a sheet of at most 65536 rows and 256 columns.
struct CellRange {
    int firstRow = 0;
    int firstCol = 0;
    int lastRow = 65535;
    int lastCol = 255;

    friend bool operator==(const CellRange&, const CellRange&) = default;
};

struct SheetQuery {
    QString sheetName; // empty: the first sheet
    CellRange range;
};

// An empty text selects the whole first sheet.
SheetQuery parseSheetQuery(QStringView text);

} // namespace workbook
