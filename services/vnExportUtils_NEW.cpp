/*
 * Runs report actions that pass a report view to functions looked up by name in a separate
 * library, one exporting to Excel and one printing. Triggering an action leads to ActionExecute,
 * which insists on a view and then calls DoReport. That clears the report flag, looks up the
 * function, calls it with the action, the view and an error string, and shows the string if the
 * call fails. The Excel action settles the file name beforehand, through a save dialog when
 * needed.
 */
#include "services/vnExportUtils_NEW.h"

#include "host/CodePage.h"
#include "host/DllInterface.h"
#include "host/Vnwinutils.h"
#include "host/zaZovudo.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QWidget>

namespace {

const QString ExcelFilter = QStringLiteral("Excel 工作簿97-2003（*.xls）|*.xls|Excel 工作簿（*.xlsx）|*.xlsx");

void* reportFunction(const char* name)
{
    return GetLibProcAddress(QString::fromLatin1(zaZovudoDllName), name);
}

} // namespace

// Takes the pieces in pairs of description and patterns; a last piece without a partner is
// dropped. "Text (*.txt)|*.txt" becomes "Text (*.txt)", and patterns split by semicolons come out
// split by spaces.
QStringList QtNameFilters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        // A description that names its patterns already shows them once, in the parentheses
        // from which the dialog takes them.
        QString description = parts[i].trimmed();
        for (const QString& named : {QStringLiteral("（%1）").arg(patterns), QStringLiteral("(%1)").arg(patterns)}) {
            if (description.endsWith(named)) {
                description.chop(named.size());
                description = description.trimmed();
                break;
            }
        }
        filters.append(QStringLiteral("%1 (%2)").arg(description, patterns));
    }
    return filters;
}

TRepExportAction::TRepExportAction(QObject* owner)
    : QAction(owner)
{
    connect(this, &QAction::triggered, this, &TRepExportAction::ActionExecute);
}

void TRepExportAction::ActionExecute()
{
    if (!m_reportView) {
        vnMsgBox(QString::fromLatin1(metaObject()->className()) + QStringLiteral(":未对ReportView赋值，程序调用失败。"),
            QStringLiteral("调用失败"), MB_ICONERROR);
        return;
    }
    DoReport();
}

void TRepExportAction::DoReport()
{
    // Cleared at the start of each run, so that a flag set in an earlier one does not carry over.
    m_reportFlag = false;
}

void TRepExportAction::SetReportFlag()
{
    m_reportFlag = true;
}

TRepExportExcel::TRepExportExcel(QObject* owner)
    : TRepExportAction(owner)
{
    setText(QStringLiteral("导出Excel"));
}

void TRepExportExcel::DoReport()
{
    TRepExportAction::DoReport();
    QString file = m_defaultFile;
    // A default file skips the dialog unless m_saveFileDlg is set. Cancelling ends the run without
    // a message, before the library is looked up.
    if ((m_saveFileDlg || file.isEmpty()) && !AskFileName(file))
        return;
    const auto toExcel = reinterpret_cast<ReportToExcelFunc>(reportFunction(ReportToExcelName));
    if (!toExcel) {
        vnMsgBox(QStringLiteral("无法载入动态库zaZovudo.dll中的ReportToExcel函数"), QStringLiteral("导出Excel"), MB_ICONERROR);
        return;
    }
    QString error;
    // The converted name is a temporary that lives until this call returns, so its pointer is
    // valid only during the call.
    if (!toExcel(this, ReportView(), ToCodePage(file).constData(), &error))
        vnMsgBox(error, QStringLiteral("导出Excel"), MB_ICONWARNING);
}

bool TRepExportExcel::AskFileName(QString& file)
{
    file.clear();
    QWidget* parent = qobject_cast<QWidget*>(this->parent());
    if (!parent && ReportView())
        parent = ReportView()->window();
    QFileDialog dialog(parent, text());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QStringList filters = QtNameFilters(ExcelFilter);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.first());
    dialog.setDefaultSuffix(QStringLiteral("xls"));
    // A name typed without extension takes the one of the format chosen.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, filters](const QString& chosen) {
        // Relies on the xlsx pair being second in ExcelFilter; reordering the pairs would give
        // typed names the wrong suffix.
        dialog.setDefaultSuffix(chosen == filters.value(1) ? QStringLiteral("xlsx") : QStringLiteral("xls"));
    });
    if (!m_defaultFile.isEmpty())
        dialog.selectFile(m_defaultFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    file = dialog.selectedFiles().first();
    if (QFileInfo::exists(file)) {
        const QFileDevice::Permissions permissions = QFile::permissions(file);
        // Adds the owner's write permission to an existing read-only file so that it can be
        // overwritten; its other permissions are kept.
        if (!(permissions & QFileDevice::WriteOwner))
            QFile::setPermissions(file, permissions | QFileDevice::WriteOwner);
    }
    return true;
}

void TRepPrintAction::DoReport()
{
    TRepExportAction::DoReport();
    const auto print = reinterpret_cast<ReportPrintFunc>(reportFunction(ReportPrintName));
    if (!print) {
        vnMsgBox(QStringLiteral("无法载入动态库zaZovudo.dll中的ReportPrint函数"), QStringLiteral("打印"), MB_ICONERROR);
        return;
    }
    QString error;
    if (!print(this, ReportView(), &error))
        vnMsgBox(error, QStringLiteral("打印"), MB_ICONWARNING);
}
