/*
 * Lets a dataset read and move over an ado::Recordset. Opening translates the recordset's field
 * definitions into dataset ones, applies an active filter and goes to the first record. From then
 * on m_recNo, m_bof and m_eof hold the position, and moves carry the recordset's cursor along.
 * Filter and sort changes first put the cursor on the active record, let the recordset rearrange
 * its view, and then work out the new record number. Cell reads and Locate go through the view's
 * row list and leave the cursor alone.
 */
#include "platform/data/DataSet.h"

#include <QScopeGuard>

namespace data {

namespace {

constexpr int CurrencyScale = 4;
constexpr int MaxBcdPrecision = 18;
// Nine digits reach at most 999999999, which fits a 32-bit int; ten digits may not.
constexpr int MaxIntegerPrecision = 9;

TFieldType fieldTypeOf(const ado::FieldDef& f)
{
    switch (f.type) {
    case ado::adTinyInt:
        return ftShortint;
    case ado::adUnsignedTinyInt:
        return ftByte;
    case ado::adSmallInt:
        return ftSmallint;
    case ado::adUnsignedSmallInt:
        return ftWord;
    case ado::adInteger:
        return ftInteger;
    case ado::adUnsignedInt:
        return ftLongWord;
    case ado::adBigInt:
    case ado::adUnsignedBigInt:
        return ftLargeint;
    case ado::adSingle:
        return ftSingle;
    case ado::adDouble:
        return ftFloat;
    case ado::adCurrency:
        return ftBCD;
    case ado::adNumeric:
    case ado::adDecimal:
        // Precision 9 with scale 0 gives ftInteger, precision 10 with scale 0 gives ftBCD, and
        // precision 19 gives ftFMTBcd. An unstated precision of 0 fails the middle test and ends
        // as ftBCD.
        if (f.numericScale == 0 && f.precision > 0 && f.precision <= MaxIntegerPrecision)
            return ftInteger;
        return f.precision > MaxBcdPrecision ? ftFMTBcd : ftBCD;
    case ado::adBoolean:
        return ftBoolean;
    case ado::adDate:
    case ado::adDBTimeStamp:
        return ftDateTime;
    case ado::adDBDate:
        return ftDate;
    case ado::adDBTime:
        return ftTime;
    case ado::adVarChar:
        return ftString;
    case ado::adChar:
        return ftFixedChar;
    case ado::adLongVarChar:
        return ftMemo;
    case ado::adBSTR:
    case ado::adVarWChar:
        return ftWideString;
    case ado::adWChar:
        return ftFixedWideChar;
    case ado::adLongVarWChar:
        return ftWideMemo;
    case ado::adGUID:
        return ftGuid;
    case ado::adBinary:
        return ftBytes;
    case ado::adVarBinary:
    case ado::adLongVarBinary:
        return ftVarBytes;
    case ado::adEmpty:
        break;
    }
    return ftUnknown;
}

TFieldDef fieldDefOf(const ado::FieldDef& f)
{
    TFieldDef def;
    def.Name = f.name;
    def.DataType = fieldTypeOf(f);
    def.Precision = f.precision;
    switch (def.DataType) {
    case ftBCD:
    case ftFMTBcd:
        // Currency has a fixed scale, so the definition's own numericScale is not consulted for
        // it.
        def.Size = f.type == ado::adCurrency ? CurrencyScale : f.numericScale;
        break;
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
    case ftMemo:
    case ftWideMemo:
    case ftBytes:
    case ftVarBytes:
        def.Size = f.definedSize;
        break;
    default:
        break;
    }
    if (f.hidden)
        def.Attributes |= faHiddenCol;
    if (!f.nullable)
        def.Attributes |= faRequired;
    if (f.fixedLength)
        def.Attributes |= faFixed;
    return def;
}

// Runs a call on the recordset and turns its ado::Error into EDatabaseError with the same message,
// so callers of the dataset need to catch only one type. Other exceptions pass through unchanged.
template <typename Fn>
void passToRecordset(Fn fn)
{
    try {
        fn();
    } catch (const ado::Error& e) {
        throw EDatabaseError(e.message());
    }
}

} // namespace

TADODataSet::TADODataSet(QObject* owner)
    : TDataSet(owner)
{
}

// A null recordset leaves the dataset closed. Replacing one open recordset by another ends in the
// same open state, so views get dataSetChanged and recordMoved but no stateChanged.
void TADODataSet::SetRecordset(ado::RecordsetPtr recordset)
{
    // One notification for all the steps.
    DisableControls();
    // Enables controls again even when Open throws, for example on a recordset that is not open.
    const auto enable = qScopeGuard([this] { EnableControls(); });
    Close();
    m_recordset = std::move(recordset);
    if (m_recordset)
        Open();
}

QString TADODataSet::Sort() const
{
    return Active() ? m_recordset->sort() : QString();
}

void TADODataSet::SetSort(const QString& sort)
{
    CheckActive();
    if (sort == m_recordset->sort())
        return;
    // The recordset keeps its own current row through a sort, so the cursor must stand on the
    // active record first. If record 5 sorts to place 2, the cursor then reports 2 and m_recNo
    // takes it over.
    syncCursor();
    passToRecordset([&] { m_recordset->setSort(sort); });
    takePositionFromCursor();
    NotifyDataSetChanged();
    NotifyRecordMoved();
}

QVariant TADODataSet::FieldValueAt(int recNo, int fieldIndex) const
{
    // The grid asks for every cell it paints: the view's rows are read once, checked once.
    if (!Active() || fieldIndex < 0 || fieldIndex >= FieldCount())
        return QVariant();
    const std::vector<int>& rows = m_recordset->viewRows();
    if (recNo < 1 || size_t(recNo) > rows.size())
        return QVariant();
    // viewRows holds store row indexes in view order: with {4, 0, 7}, record 3 is row 7 of the
    // store.
    return m_recordset->rows().value(rows[size_t(recNo - 1)], fieldIndex);
}

// Needs at least one field, since the first column is taken before the loops; Locate passes one or
// more. The result is a record number of the view, not a store row.
int TADODataSet::InternalLocate(const std::vector<int>& fields, const std::vector<values::KeyMatcher>& matchers) const
{
    const ado::RowStore& store = m_recordset->rows();
    const std::vector<int>& order = m_recordset->viewRows();
    const ado::RowStore::Column& first = store.column(fields.front());
    if (fields.size() == 1 && first.kind == ado::ValueKind::String) {
        // The common case, a text key, in one tight loop over the bytes.
        const values::KeyMatcher& key = matchers.front();
        // A null key finds only null values, and a null value is found only by a null key.
        const bool keyIsNull = key.keyIsNull();
        for (size_t i = 0; i < order.size(); ++i) {
            const size_t row = size_t(order[i]);
            // A row's text runs from its offset to the next one: with offsets {0, 3, 3, 8}, row 1
            // is empty and row 2 has the five bytes from 3 on. Nulls are tested first, so a null
            // is not taken for an empty text.
            const bool found = first.nulls[row]
                ? keyIsNull
                : !keyIsNull && key.matchesText(std::string_view(first.utf8.data() + first.offsets[row], first.offsets[row + 1] - first.offsets[row]));
            if (found)
                return int(i) + 1;
        }
        return 0;
    }
    for (size_t i = 0; i < order.size(); ++i) {
        size_t k = 0;
        // Stops at the first field that differs; k reaches fields.size() only when all of them
        // match.
        while (k < fields.size() && matchers[k].matches(store, order[i], fields[k]))
            ++k;
        if (k == fields.size())
            return int(i) + 1;
    }
    return 0;
}

void TADODataSet::InternalOpen()
{
    if (!m_recordset || !m_recordset->isOpen())
        throw EDatabaseError(QStringLiteral("Cannot open the dataset: it has no open recordset"));
    std::vector<TFieldDef> defs;
    defs.reserve(size_t(m_recordset->fieldCount()));
    for (int i = 0; i < m_recordset->fieldCount(); ++i)
        defs.push_back(fieldDefOf(m_recordset->field(i)));
    // Applied before the fields are created and before Open sets the active flag, so a refused
    // filter leaves the dataset closed and without fields.
    if (Filtered() && !Filter().isEmpty())
        passToRecordset([&] { m_recordset->setFilter(Filter()); });
    CreateFields(std::move(defs));
    InternalFirst();
}

void TADODataSet::InternalClose()
{
    // The recordset itself is kept, so a later Open can use it again.
    m_recNo = 0;
    m_bof = true;
    m_eof = true;
}

int TADODataSet::count() const
{
    return m_recordset->recordCount();
}

int TADODataSet::InternalRecordCount() const
{
    return count();
}

int TADODataSet::InternalRecNo() const
{
    return m_recNo;
}

// Expects a number within 1..count(), which the callers check. Both end flags are cleared, even on
// the first or last record: Bof and Eof tell that a move ran into an end, not where the record
// lies.
void TADODataSet::InternalSetRecNo(int recNo)
{
    m_recordset->setAbsolutePosition(recNo);
    m_recNo = recNo;
    m_bof = false;
    m_eof = false;
}

bool TADODataSet::InternalBof() const
{
    return m_bof;
}

bool TADODataSet::InternalEof() const
{
    return m_eof;
}

void TADODataSet::InternalFirst()
{
    const int n = count();
    m_bof = true;
    // An empty view is at both ends at once, with record number 0.
    m_eof = n == 0;
    m_recNo = n == 0 ? 0 : 1;
    if (n > 0)
        m_recordset->moveFirst();
}

void TADODataSet::InternalLast()
{
    const int n = count();
    m_eof = true;
    m_bof = n == 0;
    m_recNo = n;
    if (n > 0)
        m_recordset->moveLast();
}

void TADODataSet::InternalNext()
{
    m_bof = false;
    // Eof comes only from a step beyond the last record. With 3 records, Next from 2 goes to 3
    // with Eof still false; the following Next stays on 3 and sets it.
    if (m_recNo < count()) {
        ++m_recNo;
        m_recordset->setAbsolutePosition(m_recNo);
    } else {
        m_eof = true;
    }
}

void TADODataSet::InternalPrior()
{
    m_eof = false;
    if (m_recNo > 1) {
        --m_recNo;
        m_recordset->setAbsolutePosition(m_recNo);
    } else {
        m_bof = true;
    }
}

void TADODataSet::InternalApplyFilter()
{
    // Filtering turned off is passed on as an empty criteria text, while Filter() keeps its own
    // text for later.
    const QString criteria = Filtered() ? Filter() : QString();
    syncCursor();
    // The store row is noted before the view changes, because the record number means something
    // else afterwards: record 1 of a filtered view may be record 7 of the full one.
    const int row = m_recordset->currentRow();
    passToRecordset([&] { m_recordset->setFilter(criteria); });
    InternalFirst();
    // Showing all rows again keeps the user on the record they were on.
    if (criteria.isEmpty() && row >= 0) {
        // Position 1 is where InternalFirst already stands, with Bof set, so only a later position
        // needs a move.
        const int position = m_recordset->positionOfRow(row);
        if (position > 1)
            InternalSetRecNo(position);
    }
}

TBookmark TADODataSet::InternalGetBookmark() const
{
    // The store's address together with the row index identifies the record, so a bookmark means
    // nothing for another store.
    return TBookmark{&m_recordset->rows(), m_recordset->rowAt(m_recNo)};
}

int TADODataSet::InternalBookmarkRecNo(const TBookmark& bookmark) const
{
    // Tested before the lookup so that a bookmark of other rows, or one past the end of the store,
    // reads as not in view.
    if (bookmark.rows != &m_recordset->rows() || bookmark.row >= m_recordset->rows().rowCount())
        return 0;
    return m_recordset->positionOfRow(bookmark.row);
}

void TADODataSet::syncCursor()
{
    // Does nothing without an active record, and spares the recordset a move when the cursor is
    // already there.
    if (m_recNo > 0 && m_recNo <= count() && m_recordset->absolutePosition() != m_recNo)
        m_recordset->setAbsolutePosition(m_recNo);
}

void TADODataSet::takePositionFromCursor()
{
    const int n = count();
    int position = n > 0 ? m_recordset->absolutePosition() : 0;
    // The cursor may stand on no record although the view has some; the first one is taken then.
    if (n > 0 && position < 1) {
        m_recordset->moveFirst();
        position = 1;
    }
    m_recNo = position;
    m_bof = n == 0;
    m_eof = n == 0;
}

} // namespace data
