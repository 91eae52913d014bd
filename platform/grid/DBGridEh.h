#pragma once
// The data grid: a read-only table over a data source, with columns bound by field name, a title
// row, a row indicator, frozen columns, sort markers, check-box columns and the events through
// which a frame colours, draws and reacts to cells.
//
// Grid coordinates (MouseCoord, CellRect) count as the class library's grids do: column 0 is
// the row indicator when it is shown, then the visible columns in list order; row 0 is the title
// row when it is shown, then the data rows from the top of the visible window. Positions are in
// the grid's own client coordinates (this widget, frame included).
//
// The row indicator and the title row stay in place while the grid scrolls, and so do the first
// FrozenCols() visible columns when it scrolls sideways.
//
// Columns widen to what they hold when rows arrive: each visible data column not sized by the
// user becomes as wide as its title and the texts of a sample of rows spread over the dataset,
// up to MaxContentChars average characters; a column never narrows this way.
//
// Events are single-handler members: a frame installs its handler with an identity and removes
// it only while it is still the installed one (platform::Event).

#include "platform/core/Event.h"
#include "platform/data/DataSet.h"
#include "platform/grid/ColumnEh.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/PopupMenu.h"

#include <QFlags>
#include <QPointer>
#include <QTableView>

class QPainter;

namespace grid {

class TGridCellDelegate;
class TGridTitleHeader;
class TGridIndicator;
class TFrozenColumnsView;

enum TDBGridOption {
    dgTitles = 0x1, // title row
    dgIndicator = 0x2, // row indicator column
    dgColumnResize = 0x4, // titles' edges can be dragged
    dgColLines = 0x8,
    dgRowLines = 0x10,
    dgTabs = 0x20, // Tab and Shift+Tab move between cells
    dgRowSelect = 0x40, // the whole current row is the selection
};
Q_DECLARE_FLAGS(TDBGridOptions, TDBGridOption)

enum TDBGridOptionEh {
    dghFixed3D = 0x1, // title and indicator cells raised
    dghHighlightFocus = 0x2, // the current cell is painted highlighted
    dghRowHighlight = 0x4, // the cells of the current row are painted highlighted
    dghData3D = 0x8, // data cells raised
};
Q_DECLARE_FLAGS(TDBGridOptionsEh, TDBGridOptionEh)

struct TGridCoord {
    int X = -1;
    int Y = -1;
    friend bool operator==(const TGridCoord&, const TGridCoord&) = default;
};

class TDBGridEh : public QTableView {
    Q_OBJECT
    Q_PROPERTY(data::TDataSource* DataSource READ DataSource WRITE SetDataSource)
public:
    static constexpr int MaxContentChars = 40;

    explicit TDBGridEh(QWidget* parent = nullptr);
    ~TDBGridEh() override;

    data::TDataSource* DataSource() const;
    void SetDataSource(data::TDataSource* source);
    TDBGridColumnsEh& Columns();
    const TDBGridColumnsEh& Columns() const;
    TGridDataModel* DataModel() const { return m_model; }

    // Defaults: title row, indicator, column resize, both kinds of lines, Tab between cells;
    // raised fixed cells and highlighted focus.
    TDBGridOptions Options() const { return m_options; }
    void SetOptions(TDBGridOptions options);
    TDBGridOptionsEh OptionsEh() const { return m_optionsEh; }
    void SetOptionsEh(TDBGridOptionsEh options);
    // The grid never writes to its dataset: check boxes change only through the handlers of a
    // frame, there is no keyboard gesture for them and no in-place editor.
    bool ReadOnly() const { return true; }
    // Flat look of fixed cells and check boxes.
    bool Flat() const { return m_flat; }
    void SetFlat(bool flat);
    // Average advance of the Latin letters in the grid's font on its screen, in pixels: the unit
    // in which widths made for another font carry over.
    double AverageCharWidth() const;
    int RowHeight() const;
    void SetRowHeight(int pixels);
    QFont TitleFont() const;
    void SetTitleFont(const QFont& font);
    // Title-button mode: titles look like buttons and a click on one raises OnTitleBtnClick.
    bool TitleButtons() const { return m_titleButtons; }
    void SetTitleButtons(bool on);
    int FrozenCols() const { return m_frozenCols; }
    void SetFrozenCols(int count);
    // Fits the widths of the auto-fit columns so that the visible columns fill the client width.
    bool AutoFitColWidths() const { return m_autoFitColWidths; }
    void SetAutoFitColWidths(bool on);

    TPopupMenu* PopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(TPopupMenu* menu);

    // The column of the current cell (index in Columns()), and its field; -1 / nullptr when none.
    int SelectedIndex() const;
    void SetSelectedIndex(int index);
    data::TField* SelectedField() const;

    // The grid cell under a client position; X or Y is -1 off the cells.
    TGridCoord MouseCoord(int x, int y) const;
    // The column of a grid column number; nullptr for the indicator and outside.
    TColumnEh* ColumnAtCoord(int coordX) const;
    // Client rectangle of a grid cell; empty when it is not on screen.
    QRect CellRect(int coordX, int coordY) const;

    // Repaints cells, titles and indicator.
    void Invalidate();

    // Any mouse press on the grid, in client coordinates. A press on a data cell or on the
    // indicator has already made the row current (and the column selected).
    platform::Event<void(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& pos)> OnMouseDown;
    platform::Event<void(const QPoint& pos)> OnDblClick;
    // Left click on a title; then, in title-button mode, OnTitleBtnClick.
    platform::Event<void(TColumnEh* column)> OnTitleClick;
    platform::Event<void(int index, TColumnEh* column)> OnTitleBtnClick;
    // Before the grid handles a key; setting key to 0 consumes it. The grid has no Ctrl+C of its
    // own: copying is the handler's.
    platform::Event<void(int& key, Qt::KeyboardModifiers modifiers)> OnKeyDown;
    // For every painted data cell, before the column's own event.
    platform::Event<void(TColumnEh* column, TColCellParamsEh& params)> OnGetCellParams;
    // After the grid has drawn a data cell. The painter's brush, font and pen are the cell's
    // background, font and font colour; rect excludes the grid lines.
    platform::Event<void(QPainter& canvas, const QRect& rect, int dataCol, TColumnEh* column, const TColCellParamsEh& params)>
        OnDrawColumnCell;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void updateGeometries() override;

private:
    friend class TGridCellDelegate;
    friend class TGridTitleHeader;
    friend class TGridIndicator;

    // What lies under a client position: a model row or the title row, a model column or the indicator.
    struct Hit {
        int row = -1;
        int column = -1;
        bool title = false;
        bool indicator = false;
    };
    Hit hitTest(const QPoint& pos) const;
    int logicalColumnOfCoord(int coordX) const;
    QItemSelectionModel::SelectionFlags selectionFlags() const;
    // A press seen by any part of the grid, at a client position.
    void pressAt(QMouseEvent* event, const QPoint& pos);
    void titleClicked(int logicalIndex);
    void applyLayout();
    void applyOptions();
    void fitColumnWidths();
    void widenToContents();
    void placeFrozenView();
    int frozenWidth() const;
    bool isFrozen(int logicalColumn) const;
    void showCurrentRecord();
    void sectionResizedByUser(int logicalIndex, int newSize);
    QPoint toClient(const QWidget* from, const QPoint& pos) const;
    // Visible columns in list order (logical model columns).
    QList<int> visibleColumns() const;

    TGridDataModel* m_model;
    TGridCellDelegate* m_delegate;
    TGridTitleHeader* m_title;
    TGridIndicator* m_indicator;
    TFrozenColumnsView* m_frozen;
    QPointer<TPopupMenu> m_popupMenu;
    TDBGridOptions m_options;
    TDBGridOptionsEh m_optionsEh;
    bool m_flat = false;
    bool m_titleButtons = false;
    int m_frozenCols = 0;
    bool m_autoFitColWidths = false;
    bool m_syncing = false;
    bool m_layingOut = false;
    int m_selectedIndex = 0;
};

} // namespace grid

Q_DECLARE_OPERATORS_FOR_FLAGS(grid::TDBGridOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(grid::TDBGridOptionsEh)
