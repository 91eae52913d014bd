#pragma once
// The ticked rows of a list frame while multi-selection is on: the node IDs in the order they
// were ticked, the anchor of Shift-click ranges, and the walks that tick ranges, tick all rows
// and revise the ticks after a reload. Walks go by record number over the dataset's current
// order and filter and never move its current row; OnCanSelect is asked with the walked row
// made the dataset's active row, as it is while the grid paints.

#include "host/Vnobjutils.h"
#include "platform/core/Event.h"

#include <QVariant>

namespace data {
class TDataSet;
class TDataSource;
} // namespace data

namespace framework_detail {

class TKeyReader;

class TFrameSelection {
public:
    // Whether a node ID may be ticked (the list's OnCanSelect).
    using CanSelectEvent = platform::Event<void(const QVariant& NodeID, bool& CanSelect)>;

    // The ticks are of the rows of the source's dataset, whichever it is at the time.
    TFrameSelection(const data::TDataSource& source, TKeyReader& keys, const CanSelectEvent& canSelect);

    TVariantList& List() { return m_list; }
    int Anchor() const { return m_anchor; }
    void SetAnchor(int recNo) { m_anchor = recNo; }

    // OnCanSelect for an ID (true when unassigned); recNo > 0 makes that row active meanwhile.
    bool Ask(const QVariant& id, int recNo = 0) const;
    void Toggle(const QVariant& id);
    void SelectOnly(const QVariant& id);
    // Replaces the ticks by the allowed rows between two record numbers, both included.
    void SelectRange(int fromRecNo, int toRecNo);
    // Ticks every allowed row of the open dataset.
    void SelectAll();
    // Keeps the IDs whose rows are still there and allowed; a row that the dataset's filter
    // hides is still there.
    void Prune();
    // The IDs whose rows the dataset shows under its filter, in the order they were ticked.
    void Shown(TVariantList& shown) const;
    int ShownCount() const;

private:
    data::TDataSet* openDataSet() const;
    QVariant idAt(const data::TDataSet& dataSet, int recNo) const;
    void addRows(const data::TDataSet& dataSet, int fromRecNo, int toRecNo);
    // Record numbers of the selected IDs' rows (0: gone); the rows are matched by locating.
    QList<int> locateEach(data::TDataSet& dataSet) const;
    // The same by one pass over the rows, each looked up among the IDs: many IDs would make
    // locating quadratic. The pass ends when every ID has its row.
    QList<int> matchByWalk(const data::TDataSet& dataSet) const;
    // Record numbers of the shown rows of the selected IDs, 0 for the others.
    QList<int> shownRecNos(const data::TDataSet& dataSet) const;
    // For each selected ID whose record number is 0: whether the filter hides its row.
    QList<bool> hiddenByFilter(const data::TDataSet& dataSet, const QList<int>& recNos) const;

    const data::TDataSource& m_source;
    TKeyReader& m_keys;
    const CanSelectEvent& m_canSelect;
    TVariantList m_list;
    int m_anchor = -1;
};

} // namespace framework_detail
