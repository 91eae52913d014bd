#pragma once
// Columns of the data grid. A column is bound to a dataset field by name and carries its own
// title, width, alignment, check-box and value-list settings. Columns live in the grid's column
// list and are owned by it; deleting a column takes it out of the grid.
//
// While the list holds no column added in code, it shows one default column per dataset field
// (fields with the hidden-column attribute excepted), rebuilt whenever the fields change. The
// first column added in code replaces the default columns: from then on only the added columns
// are shown, in list order. Removing the last of them brings the default columns back.

#include "platform/core/Event.h"
#include "platform/core/StringList.h"

#include <QColor>
#include <QFlags>
#include <QFont>
#include <QIcon>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace data {
class TDataSet;
class TField;
} // namespace data

namespace grid {

class TDBGridEh;
class TDBGridColumnsEh;
class TGridDataModel;

// Sort marker of a column title: smUpEh shows the ascending order, smDownEh the descending one.
enum TSortMarkerEh { smNoneEh,
    smUpEh,
    smDownEh };

// How a column shows its cells, derived from its settings and its field.
enum TColumnEhType {
    ctCommon, // the field's display text
    ctPickList, // pick list without key list: the field's text, the list is for choosing
    ctLookupField, // a lookup field of the dataset (the datasets here have none)
    ctKeyPickList, // the pick text at the position of the value in the key list
    ctCheckboxes, // a check box
    ctKeyImageList, // an image of the column's image list
    ctGraphicData, // a picture stored in a binary field
};

enum TGridDrawStateFlag {
    gdSelected = 0x1, // painted highlighted: the current cell, or the current row with row highlight
    gdFocused = 0x2, // the current cell while the grid has the input focus
    gdFixed = 0x4, // title or indicator
};
Q_DECLARE_FLAGS(TGridDrawState, TGridDrawStateFlag)

// What a data cell is painted with. The cell-parameters events may change the colours, the font,
// the check state and the text; the painted row is the dataset's active row while they run.
struct TColCellParamsEh {
    int RecNo = 0; // 1-based record number of the painted row
    TGridDrawState State;
    QColor Background;
    QFont Font;
    QColor FontColor;
    Qt::CheckState CheckState = Qt::Unchecked; // check-box columns
    bool CheckEnabled = true; // false: the box is painted greyed and empty
    QString Text; // the column's display text for the row
};

class TColumnEh;

class TColumnTitleEh {
public:
    explicit TColumnTitleEh(TColumnEh* column);

    // The caption shown; the field name until one is set.
    QString Caption() const;
    void SetCaption(const QString& caption);
    Qt::Alignment Alignment() const { return m_alignment; } // horizontal part only
    void SetAlignment(Qt::Alignment alignment);
    TSortMarkerEh SortMarker() const { return m_sortMarker; }
    void SetSortMarker(TSortMarkerEh marker);

private:
    TColumnEh* m_column;
    std::optional<QString> m_caption;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    TSortMarkerEh m_sortMarker = smNoneEh;
};

class TColumnEh {
public:
    static constexpr int DefaultWidth = 64;

    ~TColumnEh();
    TColumnEh(const TColumnEh&) = delete;
    TColumnEh& operator=(const TColumnEh&) = delete;

    TDBGridEh* Grid() const;
    // Position in the column list; setting it moves the column, the ones between shift by one.
    // An index outside the list is ignored.
    int Index() const;
    void SetIndex(int index);

    const QString& FieldName() const { return m_fieldName; }
    void SetFieldName(const QString& name);
    // The dataset field of that name (ASCII case ignored), or nullptr when none is bound.
    data::TField* Field() const;

    TColumnTitleEh* Title() { return &m_title; }
    const TColumnTitleEh* Title() const { return &m_title; }

    int Width() const { return m_width; }
    void SetWidth(int width);
    // Once the user has dragged the column's edge, the grid no longer widens it to its contents.
    bool SizedByUser() const { return m_sizedByUser; }
    void SetSizedByUser(bool on) { m_sizedByUser = on; }
    // Horizontal alignment of the data cells; right for numeric fields and left otherwise until set.
    Qt::Alignment Alignment() const;
    void SetAlignment(Qt::Alignment alignment);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool wrap);
    bool Checkboxes() const { return m_checkboxes; }
    void SetCheckboxes(bool on);
    // Takes part when the grid fits its column widths to its client width.
    bool AutoFitColWidth() const { return m_autoFit; }
    void SetAutoFitColWidth(bool on);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);

    // Parallel lists: a value equal to the n-th key shows the n-th pick text. For check-box
    // columns the first key is the checked value and the second the unchecked one.
    platform::TStringList& KeyList() { return m_keyList; }
    const platform::TStringList& KeyList() const { return m_keyList; }
    platform::TStringList& PickList() { return m_pickList; }
    const platform::TStringList& PickList() const { return m_pickList; }
    // Images of a key/image-list column: the image at the position of the value in the key
    // list, or at the value itself when the key list is empty.
    const QList<QIcon>& ImageList() const { return m_imageList; }
    void SetImageList(const QList<QIcon>& images);

    TColumnEhType GetColumnType() const;

    // Text of the cell in the dataset's active row, and in any row (1-based record number).
    // A value missing from the key list shows the field's own display text.
    QString DisplayText() const;
    QString DisplayTextAt(int recNo) const;
    // Check state from the stored value (check-box columns): a Boolean field, the key list, or
    // a number other than zero. The cell-parameters events may change it for painting.
    Qt::CheckState CheckStateAt(int recNo) const;
    // Index into ImageList for the row, or -1.
    int ImageIndexAt(int recNo) const;

    // Raised for every data cell of this column that is painted, after the grid's own event.
    platform::Event<void(TColumnEh* column, TColCellParamsEh& params)> OnGetCellParams;

private:
    friend class TDBGridColumnsEh;
    friend class TColumnTitleEh;
    friend class TGridDataModel;
    enum class Change { Title,
        Content,
        Layout };

    explicit TColumnEh(TDBGridColumnsEh* owner);
    void changed(Change change);
    // Plain text of the bound field in a row, as the key list compares it.
    QString keyTextAt(const data::TField* field, int recNo) const;

    TDBGridColumnsEh* m_owner;
    QString m_fieldName;
    TColumnTitleEh m_title;
    int m_width = DefaultWidth;
    std::optional<Qt::Alignment> m_alignment;
    bool m_wordWrap = false;
    bool m_checkboxes = false;
    bool m_autoFit = false;
    bool m_sizedByUser = false;
    bool m_visible = true;
    platform::TStringList m_keyList;
    platform::TStringList m_pickList;
    QList<QIcon> m_imageList;
    mutable int m_fieldIndex = -1;
    mutable unsigned m_bindGeneration = 0;
};

// The grid's column list.
class TDBGridColumnsEh {
public:
    TDBGridColumnsEh(TDBGridEh* grid, TGridDataModel* model);
    ~TDBGridColumnsEh();
    TDBGridColumnsEh(const TDBGridColumnsEh&) = delete;
    TDBGridColumnsEh& operator=(const TDBGridColumnsEh&) = delete;

    TDBGridEh* Grid() const { return m_grid; }
    int Count() const { return int(m_columns.size()); }
    TColumnEh* Items(int index) const; // nullptr outside the list
    TColumnEh* operator[](int index) const { return Items(index); }
    int IndexOf(const TColumnEh* column) const;
    // True while the list shows the default columns of the dataset's fields.
    bool IsDefault() const { return !m_customized; }

    // Appends a column added in code (the default columns go first).
    TColumnEh* Add();
    void Delete(int index);
    void Clear();
    // Moves a column; the ones between shift by one. Indexes outside the list are ignored.
    void Move(int from, int to);

private:
    friend class TColumnEh;
    friend class TGridDataModel;

    void detach(TColumnEh* column);
    void columnChanged(TColumnEh* column, TColumnEh::Change change);
    data::TDataSet* dataSet() const;
    unsigned bindGeneration() const { return m_bindGeneration; }
    // Dataset fields changed: field bindings are looked up again, default columns rebuilt.
    void fieldsChanged();
    void rebuildDefault();
    void removeAll();

    TDBGridEh* m_grid;
    TGridDataModel* m_model;
    std::vector<TColumnEh*> m_columns;
    bool m_customized = false;
    unsigned m_bindGeneration = 1;
};

} // namespace grid

Q_DECLARE_OPERATORS_FOR_FLAGS(grid::TGridDrawState)
