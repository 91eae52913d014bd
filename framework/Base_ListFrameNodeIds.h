#pragma once
// Reading node IDs: the value of the key field, or a QVariantList of the values of several key
// fields, from a dataset's row or from an ADO recordset's row. Reads "from the recordset" go
// through a read-only clone that carries the dataset's filter and sort, so clone positions are
// the dataset's record numbers and the visible row never moves. The clone is kept between reads
// (the grid reads an ID for every painted cell) and follows the dataset's recordset, filter and sort.

#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace ado {
class Recordset;
}

namespace data {
class TADODataSet;
class TDataSet;
class TField;
} // namespace data

namespace framework_detail {

class TNodeIdReader {
public:
    // The ID of the dataset's active row (the painted row while the grid paints).
    static QVariant fromDataSet(const QStringList& keys, const data::TDataSet& dataSet);
    // The ID of the recordset's current row, values as the host reads them.
    static QVariant fromRecordset(const QStringList& keys, const ado::Recordset& recordset);
    // The ID of the record at a record number of the dataset's current order and filter, without
    // moving the dataset; fromRecordset reads an ADO dataset's recordset.
    QVariant at(const QStringList& keys, const data::TDataSet& dataSet, int recNo, bool fromRecordset);

    // Whether the IDs of this open dataset must come from its recordset: a BCD key wider than
    // the dataset's four decimals, or a hidden key column. Without keys the first field decides.
    static bool keysFromRecordset(const QStringList& keys, const data::TDataSet& dataSet);

    // The form in which IDs meet in a TVariantList when rows are matched to IDs: texts case-folded.
    static QVariant matchForm(QVariant id);
    static bool isNull(const QVariant& id) { return !id.isValid() || id.isNull(); }

    // The IDs of many records of one dataset, read as `at` reads them, with the key fields looked
    // up once for the whole walk instead of once per record.
    class Walk {
    public:
        // EDatabaseError for a key field that the dataset lacks (a missing recordset field is
        // reported by the first read, as the recordset reports it).
        Walk(TNodeIdReader& reader, const QStringList& keys, const data::TDataSet& dataSet, bool fromRecordset);
        QVariant at(int recNo) const;
        // matchForm(at(recNo)); a stored text is folded in a buffer that the walk reuses.
        QVariant matchFormAt(int recNo);

    private:
        const data::TField& field(size_t key) const;

        const QStringList m_keys;
        const data::TDataSet& m_dataSet;
        std::shared_ptr<ado::Recordset> m_clone; // when reading from the recordset
        // Field index of each key: in the recordset (-1 when it has none), or in the dataset.
        std::vector<int> m_columns;
        // One key that is not a decimal: its stored value is the ID, read from the dataset's
        // recordset by position without going through the field or the clone.
        std::shared_ptr<ado::Recordset> m_stored;
        int m_storedColumn = -1;
        bool m_untypedNull = false; // as the recordset's reads give a null
        bool m_storedText = false;
        QString m_folded;
    };

private:
    const std::shared_ptr<ado::Recordset>& cloneOf(const data::TADODataSet& dataSet);

    std::weak_ptr<ado::Recordset> m_source;
    std::shared_ptr<ado::Recordset> m_clone;
};

// The keys of one list: its key fields, whether its IDs come from the recordset (each load
// decides) and the reader that keeps its clone between reads.
class TKeyReader {
public:
    const QStringList& Fields() const { return m_fields; }
    void SetFields(const QStringList& fields) { m_fields = fields; }
    bool FromRecordset() const { return m_fromRecordset; }
    // Decides FromRecordset for an open dataset just loaded.
    void Follow(const data::TDataSet& dataSet) { m_fromRecordset = TNodeIdReader::keysFromRecordset(m_fields, dataSet); }

    QVariant At(const data::TDataSet& dataSet, int recNo) { return m_reader.at(m_fields, dataSet, recNo, m_fromRecordset); }
    TNodeIdReader::Walk Rows(const data::TDataSet& dataSet)
    {
        return TNodeIdReader::Walk(m_reader, m_fields, dataSet, m_fromRecordset);
    }

private:
    QStringList m_fields;
    bool m_fromRecordset = false;
    TNodeIdReader m_reader;
};

} // namespace framework_detail
