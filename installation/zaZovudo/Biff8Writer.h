#pragma once
// Writes a report table as an Excel 97-2003 workbook (.xls): a compound file whose "Workbook"
// stream holds BIFF8 records. Globals: BOF, CODEPAGE 1200, WINDOW1, the fonts, the number
// formats, the cell formats (XF) and the Normal style, one BOUNDSHEET, the shared strings (SST
// with CONTINUE and EXTSST), EOF. The sheet: BOF, column widths (COLINFO), DIMENSIONS, rows in
// blocks of 32 (ROW records, then LABELSST and NUMBER cells), WINDOW2, EOF.
//
// A sheet holds at most 65,536 rows and 256 columns: a larger table is refused with a message
// that points to .xlsx, rather than cut or split over sheets. Texts longer than 32,767
// characters (a cell's limit) are cut to it.

#include <QString>

class QIODevice;

namespace reports {

class ReportTable;

class Biff8Writer {
public:
    static constexpr int MaxRows = 65'536;
    static constexpr int MaxColumns = 256;

    // Reads the whole table, then writes the whole file to `device`; false when the device did not
    // take every byte. Throws ReportError for a table that does not fit a sheet, and whatever
    // reading the table throws, before anything is written.
    static bool write(const ReportTable& table, const QString& title, QIODevice& device);
};

} // namespace reports
