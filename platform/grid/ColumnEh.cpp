/*
 * Keeps the settings of grid columns and turns a record's field value into display text, a check
 * state or an image index. Setters store a value and report the kind of change through the column
 * list to the data model. The list owns its columns and is in one of two modes: default columns
 * rebuilt from the dataset's visible fields, or a customized set that starts with the first Add
 * and ends when it is cleared or its last column is deleted. Changes to the list itself are
 * bracketed by the model's begin and end calls.
 */
#include "platform/grid/ColumnEh.h"

#include "platform/core/AsciiRules.h"
#include "platform/data/DataSet.h"
#include "platform/grid/GridModel.h"

#include <algorithm>

namespace grid {

namespace {

Qt::Alignment horizontalPart(Qt::Alignment alignment)
{
    // Vertical flags are dropped, and a value with no horizontal part, such as AlignVCenter alone,
    // becomes left.
    alignment &= Qt::AlignHorizontal_Mask;
    return alignment ? alignment : Qt::AlignLeft;
}

} // namespace

// ---- title

TColumnTitleEh::TColumnTitleEh(TColumnEh* column)
    : m_column(column)
{
}

QString TColumnTitleEh::Caption() const
{
    // A caption set to an empty text stays empty; only one that was never set falls back to the
    // field name.
    return m_caption ? *m_caption : m_column->FieldName();
}

void TColumnTitleEh::SetCaption(const QString& caption)
{
    if (m_caption == caption)
        return;
    m_caption = caption;
    m_column->changed(TColumnEh::Change::Title);
}

void TColumnTitleEh::SetAlignment(Qt::Alignment alignment)
{
    alignment = horizontalPart(alignment);
    if (m_alignment == alignment)
        return;
    m_alignment = alignment;
    m_column->changed(TColumnEh::Change::Title);
}

void TColumnTitleEh::SetSortMarker(TSortMarkerEh marker)
{
    if (m_sortMarker == marker)
        return;
    m_sortMarker = marker;
    m_column->changed(TColumnEh::Change::Title);
}

// ---- column

TColumnEh::TColumnEh(TDBGridColumnsEh* owner)
    : m_owner(owner)
    , m_title(this)
{
    // The two lists can be edited directly, without a setter of the column, so their own change
    // events have to report it.
    m_keyList.OnChange.set([this] { changed(Change::Content); });
    m_pickList.OnChange.set([this] { changed(Change::Content); });
}

TColumnEh::~TColumnEh()
{
    // Deleting a column directly takes it out of the list. removeAll clears the owner first, so
    // this step is skipped there.
    if (m_owner)
        m_owner->detach(this);
}

TDBGridEh* TColumnEh::Grid() const
{
    return m_owner ? m_owner->Grid() : nullptr;
}

int TColumnEh::Index() const
{
    return m_owner ? m_owner->IndexOf(this) : -1;
}

void TColumnEh::SetIndex(int index)
{
    if (m_owner)
        m_owner->Move(Index(), index);
}

void TColumnEh::SetFieldName(const QString& name)
{
    if (m_fieldName == name)
        return;
    m_fieldName = name;
    // The remembered index belongs to the old name; resetting the generation keeps Field from
    // taking it as current once the list's generation has moved past 0.
    m_bindGeneration = 0;
    changed(Change::Content);
}

data::TField* TColumnEh::Field() const
{
    if (!m_owner || m_fieldName.isEmpty())
        return nullptr;
    data::TDataSet* dataSet = m_owner->dataSet();
    if (!dataSet)
        return nullptr;
    // The binding is looked up once per dataset change; the name check guards against a change
    // the dataset made while its views were not told (controls disabled).
    if (m_bindGeneration == m_owner->bindGeneration()) {
        // A failed lookup is remembered as -1, so a column with an unknown field name does not
        // search again until the list's generation changes.
        if (m_fieldIndex < 0)
            return nullptr;
        if (m_fieldIndex < dataSet->FieldCount()) {
            data::TField* field = dataSet->Fields(m_fieldIndex);
            if (platform::asciiEqualNoCase(field->FieldName(), m_fieldName))
                return field;
        }
    }
    data::TField* field = dataSet->FindField(m_fieldName);
    m_fieldIndex = field ? field->Index() : -1;
    m_bindGeneration = m_owner->bindGeneration();
    return field;
}

void TColumnEh::SetWidth(int width)
{
    width = std::max(0, width);
    if (m_width == width)
        return;
    m_width = width;
    changed(Change::Layout);
}

Qt::Alignment TColumnEh::Alignment() const
{
    if (m_alignment)
        return *m_alignment;
    const data::TField* field = Field();
    return field && field->IsNumeric() ? Qt::AlignRight : Qt::AlignLeft;
}

void TColumnEh::SetAlignment(Qt::Alignment alignment)
{
    alignment = horizontalPart(alignment);
    // An unset alignment differs from every value, so setting left on a numeric column is stored
    // and overrides its right-aligned default.
    if (m_alignment == alignment)
        return;
    m_alignment = alignment;
    changed(Change::Content);
}

void TColumnEh::SetWordWrap(bool wrap)
{
    if (m_wordWrap == wrap)
        return;
    m_wordWrap = wrap;
    changed(Change::Content);
}

void TColumnEh::SetCheckboxes(bool on)
{
    if (m_checkboxes == on)
        return;
    m_checkboxes = on;
    changed(Change::Content);
}

void TColumnEh::SetAutoFitColWidth(bool on)
{
    if (m_autoFit == on)
        return;
    m_autoFit = on;
    changed(Change::Layout);
}

void TColumnEh::SetVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    changed(Change::Layout);
}

void TColumnEh::SetImageList(const QList<QIcon>& images)
{
    // QIcon has no equality test, so each call is reported as a change, even with the same images.
    m_imageList = images;
    changed(Change::Content);
}

TColumnEhType TColumnEh::GetColumnType() const
{
    // The order sets the priority: a column with check boxes stays one even when it also has
    // images or a pick list.
    if (m_checkboxes)
        return ctCheckboxes;
    if (!m_imageList.isEmpty())
        return ctKeyImageList;
    if (m_pickList.Count() > 0)
        return m_keyList.Count() > 0 ? ctKeyPickList : ctPickList;
    const data::TField* field = Field();
    if (field && (field->DataType() == data::ftBytes || field->DataType() == data::ftVarBytes))
        return ctGraphicData;
    return ctCommon;
}

QString TColumnEh::keyTextAt(const data::TField* field, int recNo) const
{
    // AsString takes no record number, so the scope selects the record and has to stay alive until
    // the text has been read.
    data::TDataSet::ActiveRecordScope scope(field->DataSet(), recNo);
    return field->AsString();
}

QString TColumnEh::DisplayText() const
{
    const data::TField* field = Field();
    if (!field || field->DataSet()->RecNo() <= 0)
        return {};
    return DisplayTextAt(field->DataSet()->RecNo());
}

QString TColumnEh::DisplayTextAt(int recNo) const
{
    const data::TField* field = Field();
    if (!field)
        return {};
    // The position in the key list picks the text: with keys "0", "1" and texts "No", "Yes", a
    // value of 1 shows "Yes". A value not among the keys shows the field's own text.
    if (m_keyList.Count() > 0 && m_pickList.Count() > 0) {
        const int at = m_keyList.IndexOf(keyTextAt(field, recNo));
        if (at >= 0)
            return m_pickList.Get(at);
    }
    return field->DisplayTextAt(recNo);
}

Qt::CheckState TColumnEh::CheckStateAt(int recNo) const
{
    const data::TField* field = Field();
    // Null is settled before the key list is consulted, so it shows as unchecked and not as partly
    // checked.
    if (!field || field->ValueAt(recNo).isNull())
        return Qt::Unchecked;
    // The first key means checked and the second unchecked. With keys "1" and "0" a value of 2 is
    // partly checked; with "1" as the only key it is unchecked.
    if (m_keyList.Count() > 0) {
        const QString text = keyTextAt(field, recNo);
        if (text == m_keyList[0])
            return Qt::Checked;
        if (m_keyList.Count() > 1 && text != m_keyList[1])
            return Qt::PartiallyChecked;
        return Qt::Unchecked;
    }
    if (field->IsNumeric()) {
        data::TDataSet::ActiveRecordScope scope(field->DataSet(), recNo);
        return field->AsFloat() != 0 ? Qt::Checked : Qt::Unchecked;
    }
    return field->ValueAt(recNo).toBool() ? Qt::Checked : Qt::Unchecked;
}

int TColumnEh::ImageIndexAt(int recNo) const
{
    const data::TField* field = Field();
    if (!field || m_imageList.isEmpty())
        return -1;
    const QString text = keyTextAt(field, recNo);
    int at = -1;
    if (m_keyList.Count() > 0) {
        at = m_keyList.IndexOf(text);
    } else {
        bool ok = false;
        at = text.toInt(&ok);
        // A failed toInt returns 0, which would otherwise show the first image for a text such as
        // "abc".
        if (!ok)
            at = -1;
    }
    return at >= 0 && at < m_imageList.size() ? at : -1;
}

void TColumnEh::changed(Change change)
{
    if (m_owner)
        m_owner->columnChanged(this, change);
}

// ---- column list

TDBGridColumnsEh::TDBGridColumnsEh(TDBGridEh* grid, TGridDataModel* model)
    : m_grid(grid)
    , m_model(model)
{
}

TDBGridColumnsEh::~TDBGridColumnsEh()
{
    removeAll();
}

TColumnEh* TDBGridColumnsEh::Items(int index) const
{
    return index >= 0 && index < Count() ? m_columns[size_t(index)] : nullptr;
}

int TDBGridColumnsEh::IndexOf(const TColumnEh* column) const
{
    const auto it = std::find(m_columns.begin(), m_columns.end(), column);
    return it == m_columns.end() ? -1 : int(it - m_columns.begin());
}

TColumnEh* TDBGridColumnsEh::Add()
{
    if (!m_customized) {
        if (!m_columns.empty()) {
            // The default columns make way for the first one added in code, and the model hears of
            // that removal before the insertion below is announced.
            m_model->beginColumnRemove(0, Count() - 1);
            removeAll();
            m_model->endColumnRemove();
        }
        m_customized = true;
    }
    auto* column = new TColumnEh(this);
    // Before the push Count() is the new column's position: with two columns present it is 2.
    m_model->beginColumnInsert(Count(), Count());
    m_columns.push_back(column);
    m_model->endColumnInsert();
    return column;
}

void TDBGridColumnsEh::Delete(int index)
{
    // An index out of range yields nullptr, which delete ignores. Otherwise the column's
    // destructor calls detach, which updates the list and the model.
    delete Items(index);
}

void TDBGridColumnsEh::Clear()
{
    if (!m_customized)
        return;
    m_model->beginLayoutReset();
    removeAll();
    m_customized = false;
    rebuildDefault();
    m_model->endLayoutReset();
}

void TDBGridColumnsEh::Move(int from, int to)
{
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to)
        return;
    // A reset, not a column move: the title row keeps no section sizes across moved columns.
    m_model->beginLayoutReset();
    TColumnEh* column = m_columns[size_t(from)];
    m_columns.erase(m_columns.begin() + from);
    // The target is the final position, counted after the removal: moving 0 to 2 in A B C D gives
    // B C A D.
    m_columns.insert(m_columns.begin() + to, column);
    m_model->endLayoutReset();
}

void TDBGridColumnsEh::detach(TColumnEh* column)
{
    const int index = IndexOf(column);
    if (index < 0)
        return;
    if (m_customized && Count() == 1) {
        // The last column added in code goes: the dataset's fields are shown again.
        m_model->beginLayoutReset();
        // The column is already inside its destructor, so its pointer is only dropped. Left in the
        // list, it would be deleted a second time by removeAll during the rebuild.
        m_columns.clear();
        m_customized = false;
        rebuildDefault();
        m_model->endLayoutReset();
        return;
    }
    m_model->beginColumnRemove(index, index);
    m_columns.erase(m_columns.begin() + index);
    m_model->endColumnRemove();
}

void TDBGridColumnsEh::columnChanged(TColumnEh* column, TColumnEh::Change change)
{
    const int index = IndexOf(column);
    if (index >= 0)
        m_model->columnChanged(index, change);
}

data::TDataSet* TDBGridColumnsEh::dataSet() const
{
    return m_model->ActiveDataSet();
}

void TDBGridColumnsEh::fieldsChanged()
{
    // The new generation makes each column look its field up again by name; customized columns are
    // kept and only rebound.
    ++m_bindGeneration;
    if (!m_customized)
        rebuildDefault();
}

void TDBGridColumnsEh::rebuildDefault()
{
    QStringList names;
    if (data::TDataSet* ds = dataSet()) {
        for (const data::TFieldDef& def : ds->FieldDefs()) {
            if (!def.Attributes.testFlag(data::faHiddenCol))
                names.append(def.Name);
        }
    }
    QStringList current;
    for (const TColumnEh* column : m_columns)
        current.append(column->FieldName());
    // The order counts too: the same fields in another order are rebuilt and lose their widths.
    // The model is not told here; Clear and detach wrap this call in a layout reset.
    if (names == current)
        return; // same fields: keep what the user did to the columns (widths)
    removeAll();
    for (const QString& name : names) {
        auto* column = new TColumnEh(this);
        // The name is written directly because SetFieldName would report a change in the middle of
        // the rebuild.
        column->m_fieldName = name;
        m_columns.push_back(column);
    }
}

void TDBGridColumnsEh::removeAll()
{
    // The list is emptied and each owner cleared before the deletes. Otherwise every destructor
    // would call detach, which notifies the model and, for the last customized column, starts a
    // rebuild.
    std::vector<TColumnEh*> columns;
    columns.swap(m_columns);
    for (TColumnEh* column : columns) {
        column->m_owner = nullptr;
        delete column;
    }
}

} // namespace grid
