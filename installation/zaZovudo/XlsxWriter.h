#pragma once
// Writes a report table as an Excel workbook (.xlsx) with libxlsxwriter, row by row in its
// constant-memory mode: one sheet, the title in A1 when there is one, the column titles, then
// the rows; numbers and dates as values with their formats, column widths as in the grid.

#include <QString>

namespace reports {

class ReportTable;

class XlsxWriter {
public:
    static constexpr int MaxRows = 1'048'576;
    static constexpr int MaxColumns = 16'384;

    // Throws ReportError (too many rows or columns, a file that cannot be written) and whatever
    // reading the table throws; the file at `path` may then be half written.
    static void write(const ReportTable& table, const QString& title, const QString& path);
};

} // namespace reports
