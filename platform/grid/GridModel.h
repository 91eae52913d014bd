#pragma once
// The grid's one table model: rows are the dataset's records in its current order and filter
// (row r is record number r + 1), columns are the grid's column list. Every cell is answered
// from the dataset by record number, so a view asks only for the cells it shows.
//
// The model never sorts: the dataset's own order is the order shown. It resets once for every
// change of the dataset's contents, fields or binding that its data source reports (opening and
// closing are reported as a change of contents as well); a move of the dataset's current record
// is reported as currentRecordMoved() without a reset.

#include "platform/data/DataSet.h"
#include "platform/grid/ColumnEh.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <memory>

namespace grid {

class TGridDataModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        // Text shown: the pick text of a key/pick-list column, else the field's display text.
        DisplayTextRole = Qt::DisplayRole,
        // The stored value of the field (the code of a key/pick-list column); null for columns
        // without a field.
        StoredValueRole = Qt::EditRole,
        // Qt::TextAlignmentRole: the column's alignment (cells) or the title's (header).
        // Qt::CheckStateRole: the check state of check-box columns from the stored value.
        // Header only: the TSortMarkerEh of the column's title, as int.
        SortMarkerRole = Qt::UserRole + 1,
    };

    explicit TGridDataModel(TDBGridEh* grid, QObject* parent = nullptr);
    ~TGridDataModel() override;

    TDBGridColumnsEh& Columns() { return *m_columns; }
    const TDBGridColumnsEh& Columns() const { return *m_columns; }

    data::TDataSource* DataSource() const { return m_source; }
    void SetDataSource(data::TDataSource* source);
    // The open or closed dataset of the data source, or nullptr.
    data::TDataSet* DataSet() const;
    // The dataset when it is open, else nullptr.
    data::TDataSet* ActiveDataSet() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // Width, visibility or auto-fit of a column changed: views lay out their sections again.
    void columnLayoutChanged();
    // The dataset's current record moved (no reset).
    void currentRecordMoved();

private:
    friend class TDBGridColumnsEh;

    void resetFromDataSet();
    void columnChanged(int column, TColumnEh::Change change);
    void beginColumnInsert(int first, int last) { beginInsertColumns({}, first, last); }
    void endColumnInsert() { endInsertColumns(); }
    void beginColumnRemove(int first, int last) { beginRemoveColumns({}, first, last); }
    void endColumnRemove() { endRemoveColumns(); }
    void beginLayoutReset() { beginResetModel(); }
    void endLayoutReset() { endResetModel(); }

    std::unique_ptr<TDBGridColumnsEh> m_columns;
    QPointer<data::TDataSource> m_source;
    QList<QMetaObject::Connection> m_sourceConnections;
    int m_rowCount = 0;
};

} // namespace grid
