// The common library's workbook export: the import file read by the workbook reader and
// handed back as a recordset, the reader's message as the error text. The read runs on a
// worker thread behind the host's wait window, which keeps the windows painted and lets the
// user cancel a long read.

#include "host/voDovori.h"

#include "host/CodePage.h"
#include "host/Vnwaitform.h"
#include "installation/workbook/WorkbookReader.h"

#include <type_traits>

#define VODOVORI_EXPORT __attribute__((visibility("default")))

extern "C" VODOVORI_EXPORT unsigned char ReadExcelFile(const char* query, const char* fileName, unsigned char option,
    ado::RecordsetPtr* recordset, QString* error);

static_assert(std::is_same_v<decltype(&ReadExcelFile), ReadExcelFileFunc>);

// The option has no meaning for this reader (every row of the range is a data row) and is
// accepted as either value.
unsigned char ReadExcelFile(const char* query, const char* fileName, unsigned char /*option*/,
    ado::RecordsetPtr* recordset, QString* error)
{
    if (recordset == nullptr) {
        if (error != nullptr)
            *error = QStringLiteral("读取 Excel 文件时没有给出存放结果的记录集。");
        return 0;
    }
    const QString queryText = FromCodePage(query);
    const QString file = FromCodePage(fileName);
    workbook::WorkbookReader::Result result;
    RunInWaitForm(QString(), [&](const std::atomic<bool>& cancel) { result = workbook::WorkbookReader::read(queryText, file, &cancel); });
    if (!result.ok()) {
        if (error != nullptr)
            *error = result.error;
        return 0;
    }
    *recordset = ado::Recordset::create(result.rows);
    return 1;
}
