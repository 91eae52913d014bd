#include "installation/workbook/XlsReader.h"

#include "installation/workbook/CellText.h"
#include "installation/workbook/ReadError.h"

#include <QFile>

namespace workbook {

ado::RowStorePtr readXlsRange(const QString& fileName, const SheetQuery& query, const CancelFlag* cancel)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ReadError(QStringLiteral("无法打开文件：%1（%2）").arg(fileName, file.errorString()));
    if (file.size() > MaxXlsFileBytes)
        throw ReadError(xlsTooLarge(fileName, file.size()));
    const QByteArray bytes = file.readAll();
    const SheetCells cells = readXlsCells(bytes, fileName, query, cancel);
    return sheetRows(cells, query.range, fileName);
}

} // namespace workbook
