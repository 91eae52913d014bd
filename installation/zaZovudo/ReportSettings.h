#pragma once
// The report settings that the calling action carries as Qt properties, and the controls of the
// report view that the reports read.
//
// Decisions:
// - The title is shown only with ShowTitle; it is ReportTitle, or when that is blank the window
//   title of the report view, or else of the window it lies in. No title row when all are blank.
// - PagesInfo, when it holds a text, is the page-number pattern of the printout (%1 the page,
//   %2 the page count); otherwise "第 %1 页 / 共 %2 页".
// - PageFootControlName names a control inside the report view whose text is printed at the foot
//   of every page (its "text" property, or a status bar's message and labels); no such control,
//   no foot text.

#include <QString>

class QObject;
class QWidget;

namespace grid {
class TDBGridEh;
}

namespace reports {

struct ReportSettings {
    QString title;
    bool autoFitColumns = false;
    QString pagePattern;
    QString footText;

    static ReportSettings read(const QObject* action, const QWidget* reportView);
};

// The view itself when it is a data grid, else the first data grid inside it; nullptr when none.
grid::TDBGridEh* findReportGrid(QWidget* reportView);

} // namespace reports
