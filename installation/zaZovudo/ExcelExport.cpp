/*
 * Settles the target name first, then lets the chosen writer fill a temporary file that replaces
 * the target only after the writer has succeeded. An exception on the way skips the commit, and
 * the destructor of FileReplacement removes the temporary file.
 */
#include "installation/zaZovudo/ExcelExport.h"

#include "installation/zaZovudo/Biff8Writer.h"
#include "installation/zaZovudo/FileReplacement.h"
#include "installation/zaZovudo/ReportError.h"
#include "installation/zaZovudo/ReportTable.h"
#include "installation/zaZovudo/XlsxWriter.h"

#include <QFile>
#include <QFileInfo>

namespace reports {

QString ExcelExport::targetName(const QString& fileName)
{
    if (fileName.trimmed().isEmpty())
        throw ReportError(QStringLiteral("没有指定导出的文件名。"));
    // Only the part after the last dot counts, so "sales.05" is refused rather than given ".xls".
    // Lower case serves the comparison alone; the returned name keeps its letters.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix.isEmpty())
        return fileName + QStringLiteral(".xls");
    if (suffix != QLatin1String("xls") && suffix != QLatin1String("xlsx"))
        throw ReportError(QStringLiteral("不能导出为“.%1”文件：请选择Excel 工作簿97-2003（*.xls）或Excel 工作簿（*.xlsx）。")
                              .arg(QFileInfo(fileName).suffix()));
    return fileName;
}

QString ExcelExport::write(const ReportTable& table, const QString& title, const QString& fileName)
{
    const QString target = targetName(fileName);
    const bool xlsx = QFileInfo(target).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0;
    FileReplacement replacement(target);
    if (xlsx) {
        XlsxWriter::write(table, title, replacement.temporaryPath());
    } else {
        QFile file(replacement.temporaryPath());
        // The flush brings out errors of buffered writes while the old file can still be kept.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !Biff8Writer::write(table, title, file) || !file.flush())
            throw ReportError(QStringLiteral("无法写入文件“%1”：%2").arg(target, file.errorString()));
        file.close();
    }
    replacement.commit();
    return target;
}

} // namespace reports
