/*
 * Keeps a cursor over a shared, ordered list of store rows and moves, filters, sorts and searches
 * it. A recordset holds one view, which maps positions to store rows and back, and a zero-based
 * index into it; cell values are read from the store through that pair. Setting a filter or sort
 * fetches another view from the cache shared with the clones and then places the cursor anew. The
 * constructor leaves the view unset, so create and clone must fetch one before they hand the
 * recordset out.
 */
#include "platform/ado/Recordset.h"

#include "platform/ado/Criteria.h"
#include "platform/ado/RecordView.h"

namespace ado {

// pos has a meaning only together with view, so whoever replaces the view must set pos again.
// first() puts an empty view at -1; bof and eof test the count as well, so both hold there.
struct Recordset::Private {
    std::shared_ptr<ViewCache> cache; // shared with the clones
    RecordViewPtr view;
    int pos = 0; // index into view->rows; -1 is BOF, view->rows.size() is EOF

    int count() const { return int(view->rows.size()); }
    bool onRow() const { return pos >= 0 && pos < count(); }
    void first() { pos = count() > 0 ? 0 : -1; }
};

namespace {

[[noreturn]] void failPosition(const QString& message) { throw Error(Error::Kind::Position, message); }

} // namespace

Recordset::Recordset(RowStorePtr rows)
    : m_rows(std::move(rows))
    , d(std::make_unique<Private>())
{
}

Recordset::~Recordset() = default;

RecordsetPtr Recordset::create(RowStorePtr rows)
{
    if (!rows)
        throw Error(Error::Kind::Closed, QStringLiteral("A recordset needs rows to open on."));
    RecordsetPtr rs(new Recordset(rows));
    rs->d->cache = std::make_shared<ViewCache>(rows);
    rs->d->view = rs->d->cache->view(QString(), QString());
    rs->d->first();
    return rs;
}

RecordsetPtr Recordset::clone(LockTypeEnum lock) const
{
    if (!m_open)
        throw Error(Error::Kind::Closed, QStringLiteral("A closed recordset cannot be cloned."));
    RecordsetPtr rs(new Recordset(m_rows));
    rs->d->cache = d->cache;
    rs->d->view = d->cache->view(QString(), QString());
    rs->d->first();
    rs->m_readOnly = m_readOnly || lock == adLockReadOnly;
    return rs;
}

// Sets only the flag: rows and view are kept, so field lookups go on working while cursor
// operations throw.
void Recordset::close() { m_open = false; }

namespace {

void requireOpen(bool open)
{
    if (!open)
        throw Error(Error::Kind::Closed, QStringLiteral("The operation is not allowed on a closed recordset."));
}

} // namespace

int Recordset::fieldCount() const { return m_rows->fieldCount(); }

const FieldDef& Recordset::field(int index) const
{
    if (index < 0 || index >= m_rows->fieldCount())
        throw Error(Error::Kind::Field, QStringLiteral("The recordset has no field number %1.").arg(index));
    return m_rows->field(index);
}

int Recordset::fieldIndex(QStringView name) const { return m_rows->indexOf(name); }

bool Recordset::bof() const
{
    requireOpen(m_open);
    return d->pos < 0 || d->count() == 0;
}

// The count test matters here: an empty view has its index at -1, which alone would read as not
// yet at the end.
bool Recordset::eof() const
{
    requireOpen(m_open);
    return d->pos >= d->count() || d->count() == 0;
}

void Recordset::moveFirst()
{
    requireOpen(m_open);
    d->first();
}

void Recordset::moveLast()
{
    requireOpen(m_open);
    d->pos = d->count() > 0 ? d->count() - 1 : -1;
}

// From BOF this steps to the first row, and from the last row to EOF without an error; a further
// call fails, as does a call on an empty view.
void Recordset::moveNext()
{
    requireOpen(m_open);
    if (eof())
        failPosition(QStringLiteral("The recordset is at its end: there is no next record."));
    ++d->pos;
}

// From EOF, where the index equals the count, one step back lands on the last row: with 5 records,
// 5 becomes 4.
void Recordset::movePrevious()
{
    requireOpen(m_open);
    if (bof())
        failPosition(QStringLiteral("The recordset is at its beginning: there is no previous record."));
    --d->pos;
    if (d->pos < 0)
        d->pos = -1;
}

int Recordset::recordCount() const
{
    requireOpen(m_open);
    return d->count();
}

// With 3 records, index -1 gives adPosBOF, 0 to 2 give 1 to 3, and 3 gives adPosEOF.
int Recordset::absolutePosition() const
{
    requireOpen(m_open);
    if (d->count() == 0)
        return adPosUnknown;
    if (d->pos < 0)
        return adPosBOF;
    if (d->pos >= d->count())
        return adPosEOF;
    return d->pos + 1;
}

void Recordset::setAbsolutePosition(int position)
{
    requireOpen(m_open);
    if (position < 1 || position > d->count()) {
        failPosition(QStringLiteral("Position %1 is outside the recordset, which has %2 records.")
                         .arg(position)
                         .arg(d->count()));
    }
    d->pos = position - 1;
}

// Holds the store row rather than the position, so it outlives a change of filter or sort and
// works in clones.
Bookmark Recordset::bookmark() const
{
    requireOpen(m_open);
    if (!d->onRow())
        failPosition(QStringLiteral("There is no current record to take a bookmark of."));
    return Bookmark{m_rows.get(), d->view->rows[size_t(d->pos)]};
}

namespace {

int positionOfBookmark(const RowStore* store, const RecordView& view, const Bookmark& bookmark)
{
    // isValid comes first so that a negative row does not reach the cast to size_t.
    if (!bookmark.isValid() || bookmark.store != store || size_t(bookmark.row) >= view.positionOf.size())
        failPosition(QStringLiteral("The bookmark does not belong to this recordset or its clones."));
    const int position = view.positionOf[size_t(bookmark.row)];
    if (position == 0)
        failPosition(QStringLiteral("The bookmarked record is hidden by the filter."));
    return position;
}

} // namespace

void Recordset::setBookmark(const Bookmark& bookmark)
{
    requireOpen(m_open);
    d->pos = positionOfBookmark(m_rows.get(), *d->view, bookmark) - 1;
}

QVariant Recordset::value(int fieldIndex) const
{
    const int row = currentRow();
    if (row < 0)
        failPosition(QStringLiteral("There is no current record (BOF or EOF)."));
    // Called for its range check alone, as RowStore::value indexes the column without one.
    field(fieldIndex);
    return m_rows->value(row, fieldIndex);
}

QVariant Recordset::value(QStringView fieldName) const
{
    const int index = fieldIndex(fieldName);
    if (index < 0)
        throw Error(Error::Kind::Field, QStringLiteral("The recordset has no field \"%1\".").arg(fieldName.toString()));
    return value(index);
}

bool Recordset::isNull(int fieldIndex) const
{
    const int row = currentRow();
    if (row < 0)
        failPosition(QStringLiteral("There is no current record (BOF or EOF)."));
    field(fieldIndex);
    return m_rows->isNull(row, fieldIndex);
}

int Recordset::rowAt(int position) const
{
    requireOpen(m_open);
    if (position < 1 || position > d->count())
        failPosition(QStringLiteral("Position %1 is outside the recordset, which has %2 records.")
                         .arg(position)
                         .arg(d->count()));
    return d->view->rows[size_t(position - 1)];
}

// The reference points into the current view, so take it again after setFilter or setSort.
const std::vector<int>& Recordset::viewRows() const
{
    requireOpen(m_open);
    return d->view->rows;
}

int Recordset::currentRow() const
{
    requireOpen(m_open);
    return d->onRow() ? d->view->rows[size_t(d->pos)] : -1;
}

int Recordset::positionOfRow(int row) const
{
    requireOpen(m_open);
    if (row < 0 || size_t(row) >= d->view->positionOf.size())
        return 0;
    return d->view->positionOf[size_t(row)];
}

void Recordset::setFilter(const QString& criteria)
{
    requireOpen(m_open);
    const QString text = criteria.trimmed().isEmpty() ? QString() : criteria;
    // A text that cannot be used throws here, before the stored text, view or cursor has changed.
    d->view = d->cache->view(text, m_sortText);
    m_filterText = text;
    d->first();
}

void Recordset::setSort(const QString& sortText)
{
    requireOpen(m_open);
    const QString text = sortText.trimmed().isEmpty() ? QString() : sortText;
    // Read before the view is replaced, since pos indexes the old order. The filter stays the
    // same, so the row is in the new view too: a row that moves from position 3 to 1 gets index 0.
    const int row = currentRow();
    d->view = d->cache->view(m_filterText, text);
    m_sortText = text;
    if (row >= 0)
        d->pos = d->view->positionOf[size_t(row)] - 1;
    else
        d->first();
}

// Checks, parses and resolves the start before it touches the cursor, so an error there leaves the
// position as it was. A skip of 1 continues after a previous match: at index 4 a forward search
// then starts at 5, while a skip of 0 can stop on 4 again.
void Recordset::find(const QString& criteria, int skipRecords, SearchDirectionEnum direction,
    std::optional<Bookmark> start)
{
    requireOpen(m_open);
    if (direction != adSearchForward && direction != adSearchBackward)
        failPosition(QStringLiteral("The search direction %1 is neither forward (1) nor backward (-1).").arg(int(direction)));
    const Criteria parsed = criteria::parse(criteria);
    if (!parsed.isSingleClause())
        throw Error(Error::Kind::Criteria,
            QStringLiteral("Find takes one criterion on one field, not AND or OR: \"%1\".").arg(criteria));
    const RowMatcher matcher(parsed, *m_rows);
    const int n = d->count();
    const bool forward = direction == adSearchForward;
    int from = 0;
    if (start) {
        from = positionOfBookmark(m_rows.get(), *d->view, *start) - 1;
    } else if (d->pos < 0) {
        if (!forward)
            return; // already at BOF, nothing lies behind
        from = 0;
    } else if (d->pos >= n) {
        if (forward)
            return; // already at EOF
        from = n - 1;
    } else {
        from = d->pos;
    }
    // 64-bit arithmetic keeps a large skip from overflowing int.
    const long long first = (long long)from + (forward ? skipRecords : -(long long)skipRecords);
    // A negative skip can point before the first row or behind the last; the scan then starts at
    // that end. Forward from index 2 with a skip of -5 gives -3, raised to 0.
    const long long scanFrom = forward ? std::max(first, 0LL) : std::min(first, (long long)n - 1);
    const long long found = matcher.firstMatch(d->view->rows, scanFrom, forward);
    d->pos = found >= 0 ? int(found) : (forward ? n : -1);
}

} // namespace ado
