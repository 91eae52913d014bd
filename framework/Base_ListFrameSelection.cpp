#include "framework/Base_ListFrameSelection.h"

#include "framework/Base_ListFrameNodeIds.h"
#include "platform/ado/Recordset.h"
#include "platform/data/DataSet.h"

#include <algorithm>

namespace framework_detail {

namespace {

// Up to this many ticks are matched by locating each; more by one pass over the rows.
constexpr int locateLimit = 8;

bool isFiltered(const data::TDataSet& dataSet)
{
    return dataSet.Filtered() && !dataSet.Filter().isEmpty();
}

} // namespace

TFrameSelection::TFrameSelection(const data::TDataSource& source, TKeyReader& keys, const CanSelectEvent& canSelect)
    : m_source(source)
    , m_keys(keys)
    , m_canSelect(canSelect)
{
}

data::TDataSet* TFrameSelection::openDataSet() const
{
    data::TDataSet* dataSet = m_source.DataSet();
    return dataSet && dataSet->Active() ? dataSet : nullptr;
}

QVariant TFrameSelection::idAt(const data::TDataSet& dataSet, int recNo) const
{
    return m_keys.At(dataSet, recNo);
}

bool TFrameSelection::Ask(const QVariant& id, int recNo) const
{
    if (!m_canSelect)
        return true;
    bool canSelect = true;
    data::TDataSet* dataSet = openDataSet();
    if (dataSet && recNo > 0) {
        data::TDataSet::ActiveRecordScope activeRow(dataSet, recNo);
        m_canSelect(id, canSelect);
    } else {
        m_canSelect(id, canSelect);
    }
    return canSelect;
}

void TFrameSelection::Toggle(const QVariant& id)
{
    const int at = m_list.IndexOf(id);
    if (at >= 0)
        m_list.Delete(at);
    else
        m_list.Add(id);
}

void TFrameSelection::SelectOnly(const QVariant& id)
{
    m_list.Clear();
    m_list.Add(id);
}

void TFrameSelection::addRows(const data::TDataSet& dataSet, int fromRecNo, int toRecNo)
{
    fromRecNo = std::max(1, fromRecNo);
    toRecNo = std::min(toRecNo, dataSet.RecordCount());
    if (m_keys.Fields().isEmpty() || fromRecNo > toRecNo)
        return;
    const TNodeIdReader::Walk rows = m_keys.Rows(dataSet);
    for (int recNo = fromRecNo; recNo <= toRecNo; ++recNo) {
        const QVariant id = rows.at(recNo);
        // A row without a key cannot be acted on; a key met twice is one tick.
        if (TNodeIdReader::isNull(id) || m_list.IndexOf(id) >= 0)
            continue;
        if (Ask(id, recNo))
            m_list.Add(id);
    }
}

void TFrameSelection::SelectRange(int fromRecNo, int toRecNo)
{
    m_list.Clear();
    if (const data::TDataSet* dataSet = openDataSet())
        addRows(*dataSet, std::min(fromRecNo, toRecNo), std::max(fromRecNo, toRecNo));
}

void TFrameSelection::SelectAll()
{
    if (const data::TDataSet* dataSet = openDataSet())
        addRows(*dataSet, 1, dataSet->RecordCount());
}

QList<int> TFrameSelection::locateEach(data::TDataSet& dataSet) const
{
    const QString fields = m_keys.Fields().join(u';');
    QList<int> recNos(m_list.Count(), 0);
    for (int i = m_list.Count() - 1; i >= 0; --i) {
        if (dataSet.Locate(fields, m_list.Get(i), data::loCaseInsensitive))
            recNos[i] = dataSet.RecNo();
    }
    return recNos;
}

QList<int> TFrameSelection::matchByWalk(const data::TDataSet& dataSet) const
{
    // The ticks' distinct match forms; each tick knows which one is its own.
    TVariantList forms;
    QList<int> formOfTick(m_list.Count());
    for (int i = 0; i < m_list.Count(); ++i) {
        const QVariant form = TNodeIdReader::matchForm(m_list.Get(i));
        const int at = forms.IndexOf(form);
        formOfTick[i] = at >= 0 ? at : forms.Add(form);
    }
    QList<int> recNoOfForm(forms.Count(), 0);
    int unmatched = forms.Count();
    const int count = dataSet.RecordCount();
    if (count > 0) {
        TNodeIdReader::Walk rows = m_keys.Rows(dataSet);
        for (int recNo = 1; recNo <= count && unmatched > 0; ++recNo) {
            const int form = forms.IndexOf(rows.matchFormAt(recNo));
            if (form >= 0 && recNoOfForm[form] == 0) {
                recNoOfForm[form] = recNo;
                --unmatched;
            }
        }
    }
    QList<int> recNos(m_list.Count());
    for (int i = 0; i < m_list.Count(); ++i)
        recNos[i] = recNoOfForm[formOfTick[i]];
    return recNos;
}

QList<bool> TFrameSelection::hiddenByFilter(const data::TDataSet& dataSet, const QList<int>& recNos) const
{
    QList<bool> hidden(recNos.size(), false);
    const auto* ado = qobject_cast<const data::TADODataSet*>(&dataSet);
    if (!ado || !ado->Recordset() || !isFiltered(dataSet) || !recNos.contains(0))
        return hidden;
    TVariantList missing;
    QList<int> missingAt;
    for (int i = 0; i < recNos.size(); ++i) {
        if (recNos[i] == 0) {
            missing.Add(TNodeIdReader::matchForm(m_list.Get(i)));
            missingAt.append(i);
        }
    }
    // Every row of the recordset, the filtered-out ones included.
    const ado::RecordsetPtr all = ado->Recordset()->clone(ado::adLockReadOnly);
    int found = 0;
    for (all->moveFirst(); !all->eof() && found < missing.Count(); all->moveNext()) {
        const int at = missing.IndexOf(TNodeIdReader::matchForm(TNodeIdReader::fromRecordset(m_keys.Fields(), *all)));
        if (at >= 0 && !hidden[missingAt[at]]) {
            hidden[missingAt[at]] = true;
            ++found;
        }
    }
    return hidden;
}

void TFrameSelection::Prune()
{
    data::TDataSet* dataSet = openDataSet();
    if (!dataSet || m_keys.Fields().isEmpty()) {
        m_list.Clear();
        return;
    }
    if (m_list.Count() == 0)
        return;
    const QList<int> recNos = m_list.Count() <= locateLimit ? locateEach(*dataSet) : matchByWalk(*dataSet);
    const QList<bool> hidden = hiddenByFilter(*dataSet, recNos);
    // A kept tick takes the row's own ID: a key that changed only in letter case is still the
    // row, and the ticks are painted and handed to the actions by exact ID. A tick whose row the
    // filter hides stays as it is, to come back with the row.
    QList<QVariant> ticks;
    for (int i = 0; i < m_list.Count(); ++i)
        ticks.append(m_list.Get(i));
    m_list.Clear();
    for (int i = 0; i < ticks.size(); ++i) {
        if (hidden[i]) {
            if (m_list.IndexOf(ticks[i]) < 0 && Ask(ticks[i]))
                m_list.Add(ticks[i]);
            continue;
        }
        if (recNos[i] == 0)
            continue;
        const QVariant id = idAt(*dataSet, recNos[i]);
        if (m_list.IndexOf(id) < 0 && Ask(id, recNos[i]))
            m_list.Add(id);
    }
    // Matching leaves the dataset on the row of the first ticked ID that is still there, as
    // locating them one after the other from the last does.
    const auto first = std::find_if(recNos.begin(), recNos.end(), [](int recNo) { return recNo > 0; });
    if (first != recNos.end())
        dataSet->SetRecNo(*first);
}

QList<int> TFrameSelection::shownRecNos(const data::TDataSet& dataSet) const
{
    if (m_keys.Fields().isEmpty())
        return QList<int>(m_list.Count(), 0);
    // A key field the dataset lacks is the load's error to report, not the count's.
    if (!m_keys.FromRecordset()) {
        for (const QString& key : m_keys.Fields()) {
            if (!dataSet.FindField(key))
                return QList<int>(m_list.Count(), 0);
        }
    }
    if (!isFiltered(dataSet))
        return QList<int>(m_list.Count(), 1);
    return matchByWalk(dataSet);
}

void TFrameSelection::Shown(TVariantList& shown) const
{
    shown.Clear();
    const data::TDataSet* dataSet = openDataSet();
    if (!dataSet)
        return;
    const QList<int> recNos = shownRecNos(*dataSet);
    for (int i = 0; i < m_list.Count(); ++i) {
        if (recNos[i] > 0)
            shown.Add(m_list.Get(i));
    }
}

int TFrameSelection::ShownCount() const
{
    const data::TDataSet* dataSet = openDataSet();
    if (!dataSet)
        return 0;
    const QList<int> recNos = shownRecNos(*dataSet);
    return int(std::count_if(recNos.begin(), recNos.end(), [](int recNo) { return recNo > 0; }));
}

} // namespace framework_detail
