// The report library's exports: the report view's data grid to an Excel file, and to a printer
// through the print preview. Nothing may leave an export as an exception: every failure comes
// back as the error text.

#include "host/CodePage.h"
#include "host/Vnwaitform.h"
#include "host/zaZovudo.h"
#include "installation/zaZovudo/ExcelExport.h"
#include "installation/zaZovudo/PrintPreview.h"
#include "installation/zaZovudo/PrintRenderer.h"
#include "installation/zaZovudo/ReportError.h"
#include "installation/zaZovudo/ReportSettings.h"
#include "installation/zaZovudo/ReportTable.h"
#include "platform/grid/DBGridEh.h"

#include <QPrinter>

#include <exception>
#include <memory>

namespace {

reports::ReportTable tableOf(QWidget* reportView)
{
    if (!reportView)
        throw reports::ReportError(QStringLiteral("没有指定报表视图。"));
    const grid::TDBGridEh* grid = reports::findReportGrid(reportView);
    if (!grid)
        throw reports::ReportError(QStringLiteral("报表视图中没有数据表格。"));
    reports::ReportTable table(*grid);
    if (table.columns().isEmpty())
        throw reports::ReportError(QStringLiteral("表格中没有可输出的数据列。"));
    return table;
}

template <typename Run>
unsigned char guarded(QString* error, const QString& failure, Run run)
{
    QString text;
    try {
        run();
        return 1;
    } catch (const reports::ReportError& e) {
        text = e.message();
    } catch (const data::EDatabaseError& e) {
        text = failure + e.message();
    } catch (const std::exception& e) {
        text = failure + QString::fromLocal8Bit(e.what());
    }
    if (error)
        *error = text;
    return 0;
}

} // namespace

extern "C" {

unsigned char ReportToExcel(QObject* action, QWidget* reportView, const char* fileName, QString* error)
{
    return guarded(error, QStringLiteral("导出失败："), [&] {
        const WaitCursorScope wait;
        const reports::ReportTable table = tableOf(reportView);
        const reports::ReportSettings settings = reports::ReportSettings::read(action, reportView);
        reports::ExcelExport::write(table, settings.title, FromCodePage(fileName));
    });
}

unsigned char ReportPrint(QObject* action, QWidget* reportView, QString* error)
{
    return guarded(error, QStringLiteral("打印失败："), [&] {
        const reports::ReportTable table = tableOf(reportView);
        const reports::ReportSettings settings = reports::ReportSettings::read(action, reportView);
        reports::PrintOptions options;
        options.title = settings.title;
        options.fitColumns = settings.autoFitColumns;
        options.footText = settings.footText;
        options.pagePattern = settings.pagePattern;
        options.font = reportView->font();
        reports::PrintRenderer renderer(table, options);

        QPrinter printer(QPrinter::HighResolution);
        // A list wider than a portrait page is printed across the paper.
        printer.setPageOrientation(QPageLayout::Portrait);
        const int resolution = printer.resolution();
        if (renderer.naturalWidth(resolution) > printer.pageLayout().paintRectPixels(resolution).width())
            printer.setPageOrientation(QPageLayout::Landscape);
        std::unique_ptr<reports::PrintPreviewDialog> preview;
        {
            // Laying out reads every row: the hourglass while it does, not while the user looks.
            const WaitCursorScope wait;
            preview = std::make_unique<reports::PrintPreviewDialog>(renderer, printer, reportView->window());
        }
        preview->exec();
        if (preview->failure())
            throw reports::ReportError(*preview->failure());
    });
}

} // extern "C"
