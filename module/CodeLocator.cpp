/*
 * Finds or filters rows of a dataset by the start of their vc_isin code. ApplyCodePos clears the
 * old filter, checks the text, builds the condition and then either hands it to locate() or sets
 * it as the filter. PassKeyToGrid works apart from this and forwards a key press to the grid.
 */
#include "module/CodeLocator.h"

#include "host/Vnstrutils.h"

#include "platform/data/DataSet.h"
#include "platform/grid/DBGridEh.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QScopeGuard>

namespace {

void locate(data::TDataSet& dataSet, const QString& condition)
{
    const auto* adoDataSet = qobject_cast<data::TADODataSet*>(&dataSet);
    const ado::RecordsetPtr recordset = adoDataSet ? adoDataSet->Recordset() : nullptr;
    if (!recordset)
        return;
    // The first match in the order the list shows; a clone starts unsorted. Filtering is off.
    const ado::RecordsetPtr clone = recordset->clone(ado::adLockReadOnly);
    clone->setSort(adoDataSet->Sort());
    clone->moveFirst();
    clone->find(condition, 0, ado::adSearchForward);
    if (clone->eof())
        return;
    // Clones share bookmarks with their source, so the clone's position can be used here; SetRecNo
    // then brings the dataset to the same record.
    recordset->setBookmark(clone->bookmark());
    dataSet.SetRecNo(recordset->absolutePosition());
}

} // namespace

QString CodePosCondition(const QString& text)
{
    return QStringLiteral("vc_isin like '") + vnStrReplace(text, QStringLiteral("'"), QStringLiteral("''"), rfReplaceAll)
        + QStringLiteral("%'");
}

bool HasWildcard(const QString& text)
{
    return text.contains(u'*') || text.contains(u'%');
}

bool ApplyCodePos(data::TDataSet& dataSet, grid::TDBGridEh* grid, const QString& text, TCodePosMode mode)
{
    // Done before the early returns, so an empty or refused text still removes the earlier filter.
    dataSet.SetFiltered(false);
    if (text.isEmpty())
        return true;
    if (HasWildcard(text))
        return false;
    const QString condition = CodePosCondition(text);
    // Repainted whether the search ends or raises.
    const auto repaint = qScopeGuard([grid] {
        if (grid)
            grid->Invalidate();
    });
    if (mode == TCodePosMode::Locate) {
        locate(dataSet, condition);
    } else {
        dataSet.SetFilter(condition);
        dataSet.SetFiltered(true);
    }
    return true;
}

void PassKeyToGrid(grid::TDBGridEh* grid, int key, Qt::KeyboardModifiers modifiers)
{
    grid->setFocus(Qt::OtherFocusReason);
    // postEvent takes ownership of the event, so it must be on the heap.
    QCoreApplication::postEvent(grid, new QKeyEvent(QEvent::KeyPress, key, modifiers));
}
