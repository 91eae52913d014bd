#pragma once
// Export of a report table to an Excel file, the format chosen by the file's extension:
// ".xls" an Excel 97-2003 workbook, ".xlsx" an Excel workbook (letter case ignored). A name
// without an extension gets ".xls", as the export's file dialog would add; any other extension
// is refused. The file is written beside the target and moved into place when complete.

#include <QString>

namespace reports {

class ReportTable;

class ExcelExport {
public:
    // The file's name after the extension rule; throws ReportError for an empty name or an
    // extension that names no Excel workbook.
    static QString targetName(const QString& fileName);
    // Writes the file and returns its name; throws ReportError, and whatever reading the table
    // throws, with any earlier file of that name untouched.
    static QString write(const ReportTable& table, const QString& title, const QString& fileName);
};

} // namespace reports
