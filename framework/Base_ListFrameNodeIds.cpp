/*
 * Reads the ID of a row, one value or a list of several key values, and brings IDs into a form in
 * which they can be compared. Values come from the dataset's fields or, when the caller asks for
 * it, from a clone that cloneOf matches to the dataset's recordset. Walk serves many rows: its
 * constructor picks the source and looks up the columns, and its reads then go by record number.
 * The reader and its walks can share one clone and its position, so a read by number sets the
 * position first.
 */
#include "framework/Base_ListFrameNodeIds.h"

#include "host/Psadodb.h"
#include "platform/ado/Recordset.h"
#include "platform/core/AsciiRules.h"
#include "platform/data/DataSet.h"
#include "platform/data/Values.h"

#include <algorithm>

namespace framework_detail {

namespace {

// The class library's BCD field keeps four decimals; wider keys would be cut.
constexpr int bcdFieldScale = 4;

template <typename ReadOne>
QVariant combine(const QStringList& keys, ReadOne readOne)
{
    // A single key gives its bare value, several give a list in key order, such as (7, x). readOne
    // runs once per key and in that order, which the counter in Walk::at relies on.
    if (keys.size() == 1)
        return readOne(keys.front());
    QVariantList values;
    values.reserve(keys.size());
    for (const QString& key : keys)
        values.append(readOne(key));
    return values;
}

bool isBcd(data::TFieldType type)
{
    return type == data::ftBCD || type == data::ftFMTBcd;
}

bool wideInRecordset(const data::TADODataSet& dataSet, const QString& name)
{
    const ado::Recordset& recordset = *dataSet.Recordset();
    const int index = recordset.fieldIndex(name);
    // A scale of 6 is wide, a scale of 4 still fits, and a field that the recordset lacks counts
    // as not wide. The caller must have checked that there is a recordset.
    return index >= 0 && recordset.field(index).numericScale > bcdFieldScale;
}

} // namespace

QVariant TNodeIdReader::fromDataSet(const QStringList& keys, const data::TDataSet& dataSet)
{
    return combine(keys, [&](const QString& key) { return dataSet.FieldByName(key)->Value(); });
}

QVariant TNodeIdReader::fromRecordset(const QStringList& keys, const ado::Recordset& recordset)
{
    return combine(keys, [&](const QString& key) { return TpsADOData::GetFieldValue(recordset, key); });
}

QVariant TNodeIdReader::at(const QStringList& keys, const data::TDataSet& dataSet, int recNo, bool fromRecordset)
{
    const auto* ado = qobject_cast<const data::TADODataSet*>(&dataSet);
    if (fromRecordset && ado && ado->Recordset()) {
        ado::Recordset& clone = *cloneOf(*ado);
        clone.setAbsolutePosition(recNo);
        // The class name is needed here, because the bool parameter hides the method of the same
        // name.
        return TNodeIdReader::fromRecordset(keys, clone);
    }
    return combine(keys, [&](const QString& key) { return dataSet.FieldByName(key)->ValueAt(recNo); });
}

const std::shared_ptr<ado::Recordset>& TNodeIdReader::cloneOf(const data::TADODataSet& dataSet)
{
    const ado::RecordsetPtr source = dataSet.Recordset();
    // The weak pointer does not keep the source alive. Once the source has gone, lock() gives
    // null, which differs from the new recordset, so an old clone is not reused even if the same
    // address comes back.
    if (!m_clone || m_source.lock() != source) {
        m_clone = source->clone(ado::adLockReadOnly);
        m_source = source;
    }
    // Filter and sort are set only when they differ, so that repeated reads do not apply them
    // again.
    if (m_clone->filter() != source->filter())
        m_clone->setFilter(source->filter());
    if (m_clone->sort() != source->sort())
        m_clone->setSort(source->sort());
    return m_clone;
}

TNodeIdReader::Walk::Walk(TNodeIdReader& reader, const QStringList& keys, const data::TDataSet& dataSet, bool fromRecordset)
    : m_keys(keys)
    , m_dataSet(dataSet)
{
    const auto* ado = qobject_cast<const data::TADODataSet*>(&dataSet);
    const bool recordsetReads = fromRecordset && ado && ado->Recordset();
    // This runs even if the stored column is chosen below, so that a key missing from the dataset
    // raises its error here.
    if (!recordsetReads) {
        for (const QString& key : keys)
            m_columns.push_back(dataSet.FieldByName(key)->Index());
    }
    if (ado && ado->Recordset() && keys.size() == 1) {
        // A field converts only decimals, and the clone shows the rows in the dataset's order.
        const ado::RecordsetPtr recordset = ado->Recordset();
        const int column = recordset->fieldIndex(keys.front());
        if (column >= 0 && recordset->rows().column(column).kind != ado::ValueKind::Decimal) {
            m_stored = recordset;
            m_storedColumn = column;
            m_untypedNull = recordsetReads;
            m_storedText = recordset->rows().column(column).kind == ado::ValueKind::String;
            return;
        }
    }
    if (recordsetReads) {
        m_clone = reader.cloneOf(*ado);
        for (const QString& key : keys)
            m_columns.push_back(m_clone->fieldIndex(key));
    }
}

const data::TField& TNodeIdReader::Walk::field(size_t key) const
{
    // OnCanSelect, called between reads, may have reopened the dataset: its fields are found again.
    const data::TField* found = m_dataSet.Fields(m_columns[key]);
    // The index holds only while the field there still has the key's name; otherwise the field is
    // looked up by name.
    if (found && platform::asciiEqualNoCase(found->FieldName(), m_keys[int(key)]))
        return *found;
    return *m_dataSet.FieldByName(m_keys[int(key)]);
}

QVariant TNodeIdReader::Walk::at(int recNo) const
{
    if (m_stored) {
        QVariant value = m_stored->rows().value(m_stored->rowAt(recNo), m_storedColumn);
        if (m_untypedNull && value.isNull())
            return QVariant();
        return value;
    }
    // Counts along with combine, which passes each key's name but not its index.
    size_t key = 0;
    if (m_clone) {
        m_clone->setAbsolutePosition(recNo);
        return combine(m_keys, [&](const QString& name) {
            const int column = m_columns[key++];
            return column >= 0 ? TpsADOData::GetFieldValue(*m_clone, column) : TpsADOData::GetFieldValue(*m_clone, name);
        });
    }
    return combine(m_keys, [&](const QString&) { return field(key++).ValueAt(recNo); });
}

QVariant TNodeIdReader::Walk::matchFormAt(int recNo)
{
    if (!m_storedText)
        return matchForm(at(recNo));
    const ado::RowStore& store = m_stored->rows();
    const int row = m_stored->rowAt(recNo);
    if (store.isNull(row, m_storedColumn))
        return QVariant();
    const std::string_view text = store.utf8(row, m_storedColumn);
    // Once the previous form is let go, the buffer is no longer shared and is written in place.
    // Folding ASCII is lowering A to Z; anything else goes through the full case folding.
    m_folded.resize(qsizetype(text.size()));
    // While all bytes are ASCII, one byte is one character, so the byte count is also the length:
    // Ab1 becomes ab1. The first byte of 0x80 or more discards that work, and the whole text is
    // converted and folded from the start.
    QChar* out = m_folded.data();
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        if (c >= 0x80) {
            m_folded = QString::fromUtf8(text).toCaseFolded();
            return m_folded;
        }
        *out++ = QChar(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    return m_folded;
}

bool TNodeIdReader::keysFromRecordset(const QStringList& keys, const data::TDataSet& dataSet)
{
    const auto* ado = qobject_cast<const data::TADODataSet*>(&dataSet);
    if (!ado || !ado->Recordset())
        return false;
    if (keys.isEmpty()) {
        const data::TField* first = dataSet.Fields(0);
        return first && isBcd(first->DataType()) && wideInRecordset(*ado, first->FieldName());
    }
    for (const QString& key : keys) {
        const data::TFieldDef& def = dataSet.FieldDefByName(key);
        // A BCD key counts by its scale, another key by its hidden flag. One such key sends the
        // whole ID to the recordset.
        if (isBcd(def.DataType) ? wideInRecordset(*ado, key) : def.Attributes.testFlag(data::faHiddenCol))
            return true;
    }
    return false;
}

QVariant TNodeIdReader::matchForm(QVariant id)
{
    // Taken and given back by value: a number, the common key, is moved through untouched (a
    // null of any type meets every other null in the selection list).
    switch (id.typeId()) {
    case QMetaType::QString:
        return id.isNull() ? QVariant() : QVariant(id.toString().toCaseFolded());
    case QMetaType::QVariantList: {
        if (id.isNull())
            return QVariant();
        QVariantList items = id.toList();
        // Items are converted one by one, lists inside lists too: (AB, 5) becomes (ab, 5), and a
        // null text inside becomes an invalid QVariant.
        for (QVariant& item : items)
            item = matchForm(std::move(item));
        return items;
    }
    default:
        return id;
    }
}

} // namespace framework_detail
