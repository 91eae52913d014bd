#pragma once
// Reads an import file into rows of texts (CellText.h): a .dbf table (by its extension, any
// letter case) with an empty query, otherwise a .xlsx (by its extension) or .xls workbook with a
// query such as "select * from [$A2:IU65535]" (WorkbookQuery.h; an empty query reads the whole
// first sheet). What a workbook range and a table turn into is described in CellText.h,
// XlsCells.h, XlsxReader.h and DbfReader.h.
//
// Failure never throws: the result carries no rows and a message for the user, in Chinese,
// naming the file and what is wrong with it (missing, unreadable, not a workbook, damaged,
// protected, too large, no such sheet, unsupported query, an error result the import would
// send, the read cancelled).

#include "installation/workbook/XlsCells.h"
#include "platform/ado/RowStore.h"

#include <QString>

namespace workbook {

class WorkbookReader {
public:
    struct Result {
        ado::RowStorePtr rows; // null on failure
        QString error; // empty on success

        bool ok() const { return rows != nullptr; }
    };

    // `cancel`, when given, may be set from another thread to stop the read.
    static Result read(const QString& query, const QString& fileName, const CancelFlag* cancel = nullptr);
};

} // namespace workbook
