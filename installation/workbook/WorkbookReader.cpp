#include "installation/workbook/WorkbookReader.h"

#include "installation/workbook/CellText.h"
#include "installation/workbook/DbfReader.h"
#include "installation/workbook/ReadError.h"
#include "installation/workbook/WorkbookQuery.h"
#include "installation/workbook/XlsReader.h"
#include "installation/workbook/XlsxReader.h"

#include <QFile>
#include <QFileInfo>

#include <new>

namespace workbook {
namespace {

void checkReadable(const QString& fileName)
{
    if (fileName.isEmpty())
        throw ReadError(QStringLiteral("没有指定要读取的文件。"));
    const QFileInfo info(fileName);
    if (!info.exists())
        throw ReadError(QStringLiteral("无法打开文件：%1（文件不存在）").arg(fileName));
    if (info.isDir())
        throw ReadError(QStringLiteral("无法打开文件：%1（这是一个文件夹）").arg(fileName));
    // Opening a pipe or a device could wait for ever.
    if (!info.isFile())
        throw ReadError(QStringLiteral("无法打开文件：%1（不是普通文件）").arg(fileName));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ReadError(QStringLiteral("无法打开文件：%1（文件无法读取或正被占用：%2）").arg(fileName, file.errorString()));
}

ado::RowStorePtr readRows(const QString& query, const QString& fileName, const CancelFlag* cancel)
{
    if (QFileInfo(fileName).suffix().compare(QLatin1String("dbf"), Qt::CaseInsensitive) == 0) {
        if (!query.trimmed().isEmpty())
            throw ReadError(QStringLiteral("dBASE 文件不支持查询“%1”：读取 dBASE 文件时查询应为空，读出全部记录。").arg(query));
        checkReadable(fileName);
        return readDbfTable(fileName);
    }
    const SheetQuery sheetQuery = parseSheetQuery(query);
    checkReadable(fileName);
    if (QFileInfo(fileName).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
        return sheetRows(readXlsxCells(fileName, sheetQuery, cancel), sheetQuery.range, fileName);
    return readXlsRange(fileName, sheetQuery, cancel);
}

ado::RowStorePtr readFile(const QString& query, const QString& fileName, const CancelFlag* cancel)
{
    ado::RowStorePtr rows = readRows(query, fileName, cancel);
    // The workbook readers look at the flag now and then, the dBASE reader not at all: a cancel
    // after their last look imports nothing too.
    if (cancel != nullptr && cancel->load())
        throw ReadError(readCancelled(fileName));
    return rows;
}

} // namespace

WorkbookReader::Result WorkbookReader::read(const QString& query, const QString& fileName, const CancelFlag* cancel)
{
    try {
        return {readFile(query, fileName, cancel), {}};
    } catch (const ReadError& e) {
        return {nullptr, e.message()};
    } catch (const std::bad_alloc&) {
        return {nullptr, QStringLiteral("内存不足，无法读取文件：%1").arg(fileName)};
    }
}

} // namespace workbook
