/*
 * Gathers what a report needs from outside its table: options from the calling action's dynamic
 * properties, and texts and the grid from the report view's widgets. Missing objects or properties
 * lead to defaults rather than errors.
 */
#include "installation/zaZovudo/ReportSettings.h"

#include "host/zaZovudo.h"
#include "platform/grid/DBGridEh.h"

#include <QLabel>
#include <QStatusBar>
#include <QStringList>
#include <QVariant>

namespace reports {

namespace {

QString textOf(const QWidget* control)
{
    // Reading the property by name serves labels, edits and other controls without knowing their
    // classes. A status bar has no such property and is handled below.
    const QVariant text = control->property("text");
    if (text.isValid())
        return text.toString();
    if (const auto* bar = qobject_cast<const QStatusBar*>(control)) {
        QStringList parts;
        if (!bar->currentMessage().isEmpty())
            parts.append(bar->currentMessage());
        for (const QLabel* label : bar->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                parts.append(label->text());
        return parts.join(QLatin1Char(' ')).trimmed();
    }
    return QString();
}

} // namespace

// Without an action the title and foot stay empty, columns are not widened and the default pattern
// applies. Titles are trimmed before each test, so one of blanks alone falls through to the next
// source.
ReportSettings ReportSettings::read(const QObject* action, const QWidget* reportView)
{
    ReportSettings settings;
    if (action && action->property(ShowTitleProperty).toBool()) {
        settings.title = action->property(ReportTitleProperty).toString().trimmed();
        if (settings.title.isEmpty() && reportView)
            settings.title = reportView->windowTitle().trimmed();
        if (settings.title.isEmpty() && reportView)
            settings.title = reportView->window()->windowTitle().trimmed();
    }
    settings.autoFitColumns = action && action->property(AutoFitColsWidthProperty).toBool();
    const QVariant pages = action ? action->property(PagesInfoProperty) : QVariant();
    // The type is checked because a number or flag would also convert to a text; just a real,
    // non-empty string replaces the default.
    settings.pagePattern = pages.typeId() == QMetaType::QString && !pages.toString().isEmpty()
        ? pages.toString()
        : QStringLiteral("第 %1 页 / 共 %2 页");
    const QString footName = action ? action->property(PageFootControlNameProperty).toString() : QString();
    if (!footName.isEmpty() && reportView) {
        if (const QWidget* foot = reportView->findChild<QWidget*>(footName))
            settings.footText = textOf(foot);
    }
    return settings;
}

grid::TDBGridEh* findReportGrid(QWidget* reportView)
{
    if (!reportView)
        return nullptr;
    // findChild() searches descendants and not the object itself, so the view is tested first.
    if (auto* grid = qobject_cast<grid::TDBGridEh*>(reportView))
        return grid;
    return reportView->findChild<grid::TDBGridEh*>();
}

} // namespace reports
