/*
 * Adapts a dataset to Qt's table-model interface. The data source's signals lead into
 * resetFromDataSet(), which refreshes the columns and caches the record count inside one model
 * reset. Views then see that cached count as the row count, while cell requests go by record
 * number to the live dataset through the column objects. Because the two can differ for a while,
 * data() checks the live count again. Changes to a single column arrive through columnChanged()
 * and become narrower signals than a reset.
 */
#include "platform/grid/GridModel.h"

#include "platform/data/DataSet.h"

namespace grid {

TGridDataModel::TGridDataModel(TDBGridEh* grid, QObject* parent)
    : QAbstractTableModel(parent)
    , m_columns(std::make_unique<TDBGridColumnsEh>(grid, this))
{
}

TGridDataModel::~TGridDataModel() = default;

void TGridDataModel::SetDataSource(data::TDataSource* source)
{
    if (m_source == source)
        return;
    // The old source's connections must go first, or its signals would still reset this model
    // after the switch.
    for (const QMetaObject::Connection& connection : std::as_const(m_sourceConnections))
        disconnect(connection);
    m_sourceConnections.clear();
    m_source = source;
    if (source) {
        // QObject::destroyed is emitted after QPointers to the object are cleared, so the reset it
        // triggers finds no source and leaves zero rows.
        m_sourceConnections = {
            connect(source, &data::TDataSource::dataSetReplaced, this, &TGridDataModel::resetFromDataSet),
            connect(source, &data::TDataSource::dataSetChanged, this, &TGridDataModel::resetFromDataSet),
            connect(source, &data::TDataSource::recordMoved, this, &TGridDataModel::currentRecordMoved),
            connect(source, &QObject::destroyed, this, &TGridDataModel::resetFromDataSet),
        };
    }
    resetFromDataSet();
}

data::TDataSet* TGridDataModel::DataSet() const
{
    return m_source ? m_source->DataSet() : nullptr;
}

data::TDataSet* TGridDataModel::ActiveDataSet() const
{
    data::TDataSet* dataSet = DataSet();
    return dataSet && dataSet->Active() ? dataSet : nullptr;
}

void TGridDataModel::resetFromDataSet()
{
    // The column refresh and the new row count both lie between begin and end, so views never see
    // new columns with an old count.
    beginResetModel();
    m_columns->fieldsChanged();
    data::TDataSet* dataSet = ActiveDataSet();
    m_rowCount = dataSet ? dataSet->RecordCount() : 0;
    endResetModel();
}

int TGridDataModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int TGridDataModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns->Count();
}

QVariant TGridDataModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TColumnEh* column = m_columns->Items(index.column());
    const int recNo = index.row() + 1;
    // The dataset may have changed while its views were not told (controls disabled).
    data::TDataSet* dataSet = ActiveDataSet();
    // With 10 cached rows and a dataset now down to 7 records, row 8 asks for record 9 and gets an
    // empty value instead of a read past the end.
    if (!column || !dataSet || recNo > dataSet->RecordCount())
        return {};
    switch (role) {
    case DisplayTextRole:
        return column->DisplayTextAt(recNo);
    case StoredValueRole: {
        const data::TField* field = column->Field();
        return field ? field->ValueAt(recNo) : QVariant();
    }
    case Qt::TextAlignmentRole:
        return int(column->Alignment() | Qt::AlignVCenter);
    case Qt::CheckStateRole:
        if (column->Checkboxes())
            return int(column->CheckStateAt(recNo));
        return {};
    default:
        return {};
    }
}

QVariant TGridDataModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    const TColumnEh* column = m_columns->Items(section);
    if (!column)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return column->Title()->Caption();
    case Qt::TextAlignmentRole:
        return int(column->Title()->Alignment() | Qt::AlignVCenter);
    case SortMarkerRole:
        return int(column->Title()->SortMarker());
    default:
        return {};
    }
}

Qt::ItemFlags TGridDataModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void TGridDataModel::columnChanged(int column, TColumnEh::Change change)
{
    switch (change) {
    case TColumnEh::Change::Title:
        emit headerDataChanged(Qt::Horizontal, column, column);
        break;
    case TColumnEh::Change::Content:
        emit headerDataChanged(Qt::Horizontal, column, column);
        // Without rows there is no valid cell index to name as a corner, so only the header is
        // announced.
        if (m_rowCount > 0)
            emit dataChanged(index(0, column), index(m_rowCount - 1, column));
        break;
    case TColumnEh::Change::Layout:
        emit columnLayoutChanged();
        break;
    }
}

} // namespace grid
