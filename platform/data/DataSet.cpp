/*
 * Implements what datasets have in common and leaves the rows to the Internal methods of a derived
 * class. Public moves check the state, call an Internal method and then notify. Notifications go
 * out as signals at once or, while controls are disabled, are kept as marks that the last
 * EnableControls delivers. AfterScroll does not wait for that. TDataSource passes the signals of
 * its bound dataset on to the views and can be bound to another dataset at run time.
 */
#include "platform/data/DataSet.h"

#include "platform/core/AsciiRules.h"
#include "platform/data/Values.h"

#include <utility>

namespace data {

namespace {

EDatabaseError fieldNotFound(const QString& name)
{
    return EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
}

} // namespace

TDataSet::TDataSet(QObject* owner)
    : QObject(owner)
{
}

TDataSet::~TDataSet() = default;

void TDataSet::CheckActive() const
{
    if (!m_active)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TDataSet::Open()
{
    if (m_active)
        return;
    // Comes before the flag, so when it throws the dataset is still closed and nobody has been
    // notified.
    InternalOpen();
    SetActiveFlag(true);
    NotifyStateChanged();
    NotifyDataSetChanged();
    NotifyRecordMoved();
}

void TDataSet::Close()
{
    if (!m_active)
        return;
    InternalClose();
    // Destroys the TField objects, so pointers obtained from Fields or FieldByName end here. The
    // flag is cleared before the notifications, so views that react already see a closed dataset.
    ClearFields();
    SetActiveFlag(false);
    NotifyStateChanged();
    NotifyDataSetChanged();
}

bool TDataSet::IsEmpty() const
{
    return !m_active || InternalRecordCount() == 0;
}

int TDataSet::RecordCount() const
{
    return m_active ? InternalRecordCount() : 0;
}

int TDataSet::RecNo() const
{
    // The painted row wins over the real one. The moving methods ask InternalRecNo instead, so a
    // scope does not affect them.
    if (m_paintRecNo > 0)
        return m_paintRecNo;
    return m_active ? InternalRecNo() : 0;
}

void TDataSet::SetRecNo(int recNo)
{
    CheckActive();
    if (recNo < 1 || recNo > InternalRecordCount() || recNo == InternalRecNo())
        return;
    InternalSetRecNo(recNo);
    NotifyRecordMoved();
}

bool TDataSet::Bof() const
{
    return !m_active || InternalBof();
}

bool TDataSet::Eof() const
{
    return !m_active || InternalEof();
}

void TDataSet::First()
{
    CheckActive();
    InternalFirst();
    NotifyRecordMoved();
}

void TDataSet::Last()
{
    CheckActive();
    InternalLast();
    NotifyRecordMoved();
}

void TDataSet::Next()
{
    MoveBy(1);
}

void TDataSet::Prior()
{
    MoveBy(-1);
}

void TDataSet::MoveBy(int distance)
{
    CheckActive();
    // At the end it is heading for, the call returns without a notification or AfterScroll.
    if (distance == 0 || (distance > 0 && InternalEof()) || (distance < 0 && InternalBof()))
        return;
    // From record 4 of 5, MoveBy(3) steps to 5, then runs into Eof and stops with one step unused.
    // However many steps are made, there is one notification.
    for (; distance > 0 && !InternalEof(); --distance)
        InternalNext();
    for (; distance < 0 && !InternalBof(); ++distance)
        InternalPrior();
    NotifyRecordMoved();
}

// Key names are split at semicolons and trimmed, so "a; b" works. The cursor moves only after a
// match, so an error or a failed search leaves it in place.
bool TDataSet::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options)
{
    if (!m_active)
        return false;
    std::vector<int> indexes;
    for (const QString& name : keyFields.split(QLatin1Char(';')))
        indexes.push_back(FieldByName(name.trimmed())->Index());
    QVariantList keys;
    if (indexes.size() == 1) {
        // For one field, a list holding a single value is unwrapped; anything else is taken as the
        // key itself.
        const bool oneElementList = keyValues.metaType() == QMetaType::fromType<QVariantList>()
            && keyValues.toList().size() == 1;
        keys.append(oneElementList ? keyValues.toList().constFirst() : keyValues);
    } else {
        // With several fields, a value that is not a list leaves keys empty and so fails the count
        // check below.
        if (keyValues.metaType() == QMetaType::fromType<QVariantList>())
            keys = keyValues.toList();
        if (keys.size() != qsizetype(indexes.size()))
            throw EDatabaseError(QStringLiteral("Locate on %1 key fields needs %1 key values").arg(indexes.size()));
    }
    // Built once before the walk. The order matters: matcher k belongs to field k of indexes.
    std::vector<values::KeyMatcher> matchers;
    for (const QVariant& key : std::as_const(keys))
        matchers.emplace_back(key, options.testFlag(loCaseInsensitive), options.testFlag(loPartialKey));
    const int recNo = InternalLocate(indexes, matchers);
    if (recNo == 0)
        return false;
    InternalSetRecNo(recNo);
    NotifyRecordMoved();
    return true;
}

// Works for any dataset through FieldValueAt, at the cost of a QVariant per compared field. With
// no matching record it returns 0, which is free because record numbers start at 1.
int TDataSet::InternalLocate(const std::vector<int>& fields, const std::vector<values::KeyMatcher>& matchers) const
{
    const int count = InternalRecordCount();
    for (int recNo = 1; recNo <= count; ++recNo) {
        size_t k = 0;
        while (k < fields.size() && matchers[k].matches(FieldValueAt(recNo, fields[k])))
            ++k;
        if (k == fields.size())
            return recNo;
    }
    return 0;
}

TBookmark TDataSet::GetBookmark() const
{
    if (!m_active || InternalRecNo() == 0)
        return TBookmark();
    return InternalGetBookmark();
}

void TDataSet::GotoBookmark(const TBookmark& bookmark)
{
    CheckActive();
    // An invalid bookmark is sorted out here, so InternalBookmarkRecNo is not called with a
    // negative row.
    const int recNo = bookmark.IsValid() ? InternalBookmarkRecNo(bookmark) : 0;
    if (recNo == 0)
        throw EDatabaseError(QStringLiteral("Record not found"));
    InternalSetRecNo(recNo);
    NotifyRecordMoved();
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark) const
{
    return m_active && bookmark.IsValid() && InternalBookmarkRecNo(bookmark) > 0;
}

TField* TDataSet::Fields(int index) const
{
    if (index < 0 || index >= FieldCount())
        return nullptr;
    return m_fields[size_t(index)].get();
}

TField* TDataSet::FindField(const QString& name) const
{
    // When names differ only in ASCII case or are equal, the first field in order is returned.
    for (const auto& field : m_fields) {
        if (platform::asciiEqualNoCase(field->FieldName(), name))
            return field.get();
    }
    return nullptr;
}

TField* TDataSet::FieldByName(const QString& name) const
{
    if (TField* field = FindField(name))
        return field;
    throw fieldNotFound(name);
}

const TFieldDef& TDataSet::FieldDefByName(const QString& name) const
{
    for (const TFieldDef& def : m_fieldDefs) {
        if (platform::asciiEqualNoCase(def.Name, name))
            return def;
    }
    throw fieldNotFound(name);
}

void TDataSet::SetFilter(const QString& filter)
{
    if (filter == m_filter)
        return;
    const QString previous = m_filter;
    // Set before the call because InternalApplyFilter reads the text through Filter(). The old
    // text is put back if the filter is refused.
    m_filter = filter;
    // While closed or not filtered, the text is only stored; it takes effect on opening or when
    // filtering is turned on.
    if (!m_active || !m_filtered)
        return;
    try {
        InternalApplyFilter();
    } catch (...) {
        m_filter = previous;
        throw;
    }
    NotifyDataSetChanged();
    NotifyRecordMoved();
}

void TDataSet::SetFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    m_filtered = filtered;
    if (!m_active)
        return;
    try {
        InternalApplyFilter();
    } catch (...) {
        // Early return on an equal value means the former state was the opposite, so negating
        // restores it.
        m_filtered = !filtered;
        throw;
    }
    NotifyDataSetChanged();
    NotifyRecordMoved();
}

void TDataSet::DisableControls()
{
    // Only the outermost call records the open state and clears the marks; a nested one must not
    // lose what is already pending.
    if (m_disableCount++ == 0) {
        m_activeWhenDisabled = m_active;
        m_pendingDataSetChanged = false;
        m_pendingRecordMoved = false;
    }
}

void TDataSet::EnableControls()
{
    // A surplus call is ignored, so the count does not go below zero.
    if (m_disableCount == 0 || --m_disableCount > 0)
        return;
    // Taken into locals before any signal, because a slot may call DisableControls, which resets
    // the marks.
    const bool changed = std::exchange(m_pendingDataSetChanged, false);
    const bool moved = std::exchange(m_pendingRecordMoved, false);
    // Compares the two ends only: closing and reopening in between gives no stateChanged, though
    // the pending dataSetChanged still goes out.
    if (m_active != m_activeWhenDisabled)
        emit stateChanged();
    if (changed)
        emit dataSetChanged();
    // New contents imply a new position, so recordMoved follows dataSetChanged even without a move
    // of its own. A closed dataset has no record to report.
    if (m_active && (changed || moved))
        emit recordMoved();
}

// Remembers the previous painted row so that scopes can nest: row 3 inside row 8 gives 8 back on
// leaving. The dataset must outlive the scope.
TDataSet::ActiveRecordScope::ActiveRecordScope(const TDataSet* dataSet, int recNo)
    : m_dataSet(dataSet)
    , m_previous(dataSet->m_paintRecNo)
{
    m_dataSet->m_paintRecNo = recNo;
}

TDataSet::ActiveRecordScope::~ActiveRecordScope()
{
    m_dataSet->m_paintRecNo = m_previous;
}

void TDataSet::CreateFields(std::vector<TFieldDef> defs)
{
    // The old fields go first, so both vectors start empty and field i always belongs to
    // definition i.
    ClearFields();
    m_fieldDefs = std::move(defs);
    m_fields.reserve(m_fieldDefs.size());
    for (size_t i = 0; i < m_fieldDefs.size(); ++i)
        m_fields.push_back(std::make_unique<TField>(this, int(i), m_fieldDefs[i]));
}

void TDataSet::ClearFields()
{
    m_fields.clear();
    m_fieldDefs.clear();
}

void TDataSet::NotifyStateChanged()
{
    if (m_disableCount == 0)
        emit stateChanged();
}

void TDataSet::NotifyDataSetChanged()
{
    if (m_disableCount > 0)
        m_pendingDataSetChanged = true;
    else
        emit dataSetChanged();
}

void TDataSet::NotifyRecordMoved()
{
    if (m_disableCount > 0)
        m_pendingRecordMoved = true;
    else
        emit recordMoved();
    // Raised after the signal, so with controls enabled the views have already been told when the
    // handler runs.
    if (AfterScroll)
        AfterScroll(this);
}

TDataSource::TDataSource(QObject* owner)
    : QObject(owner)
{
}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    if (dataSet == m_dataSet)
        return;
    // Cut before the new dataset is bound, otherwise views would go on receiving signals from the
    // former one.
    for (const QMetaObject::Connection& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_dataSet = dataSet;
    if (dataSet) {
        m_connections = {
            connect(dataSet, &TDataSet::dataSetChanged, this, &TDataSource::dataSetChanged),
            connect(dataSet, &TDataSet::recordMoved, this, &TDataSource::recordMoved),
            connect(dataSet, &TDataSet::stateChanged, this, &TDataSource::stateChanged),
            connect(dataSet, &QObject::destroyed, this, [this] {
                // Qt clears a QPointer before it emits destroyed, so DataSet() already returns
                // null when the views hear of it. The connections end with the sender; only their
                // handles are dropped.
                m_connections.clear();
                emit dataSetReplaced();
            }),
        };
    }
    // Sent last, when the new connections stand, and also when the new dataset is null.
    emit dataSetReplaced();
}

} // namespace data
