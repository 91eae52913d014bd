/*
 * Joins two table views into one grid: the main view, and a second one laid over its left edge
 * that shows the frozen columns. Both use the same model, selection model and delegate, and their
 * vertical scroll bars drive each other. Column settings flow to the headers through applyLayout
 * and fitColumnWidths, and a dragged title edge flows back through sectionResizedByUser. The
 * dataset's record becomes the current cell in showCurrentRecord, and a cell chosen by the user
 * becomes the record in currentChanged. The flags m_layingOut and m_syncing mark changes the grid
 * makes itself, so that neither path feeds back into the other.
 */
#include "platform/grid/DBGridEh.h"

#include "platform/data/DataSet.h"
#include "platform/grid/GridParts.h"
#include "platform/grid/PopupMenu.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <algorithm>

namespace grid {

namespace {

constexpr int defaultRowHeightAt96Dpi = 18;

} // namespace

TDBGridEh::TDBGridEh(QWidget* parent)
    : QTableView(parent)
    , m_model(new TGridDataModel(this, this))
    , m_delegate(new TGridCellDelegate(this))
    , m_title(new TGridTitleHeader(this, this))
    , m_indicator(new TGridIndicator(this))
    , m_frozen(nullptr)
    , m_options(dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs)
    , m_optionsEh(dghFixed3D | dghHighlightFocus)
{
    setHorizontalHeader(m_title);
    setVerticalHeader(m_indicator);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSortingEnabled(false);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerItem);

    m_frozen = new TFrozenColumnsView(this);
    m_frozen->setModel(m_model);
    // setSelectionModel does not delete the model it replaces, so the one setModel created is
    // deleted here. Sharing the grid's selection model gives both views the same current cell and
    // selection.
    QItemSelectionModel* ownSelection = m_frozen->selectionModel();
    m_frozen->setSelectionModel(selectionModel());
    delete ownSelection;
    m_frozen->setItemDelegate(m_delegate);
    m_frozen->hide();
    // The frozen view is a sibling of the viewport and has to be stacked above it, or the scrolled
    // columns would cover it.
    viewport()->stackUnder(m_frozen);

    connect(m_model, &TGridDataModel::columnLayoutChanged, this, &TDBGridEh::applyLayout);
    // The view loses its current cell when columns come and go: the dataset's row is shown again.
    const auto columnsChanged = [this] {
        applyLayout();
        showCurrentRecord();
    };
    connect(m_model, &QAbstractItemModel::columnsInserted, this, columnsChanged);
    connect(m_model, &QAbstractItemModel::columnsRemoved, this, columnsChanged);
    // A reset brings new rows, so the column widths are raised first; the applyLayout inside
    // columnsChanged then carries them to the headers in one pass.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this, columnsChanged] {
        widenToContents();
        columnsChanged();
    });
    connect(m_model, &TGridDataModel::currentRecordMoved, this, &TDBGridEh::showCurrentRecord);
    // Frozen columns have their title in the second header, so clicks and drags there must reach
    // the same handlers. Both views show the same model, so a logical index means the same column
    // in either.
    for (QHeaderView* header : {horizontalHeader(), m_frozen->horizontalHeader()}) {
        connect(header, &QHeaderView::sectionClicked, this, &TDBGridEh::titleClicked);
        connect(header, &QHeaderView::sectionResized, this,
            [this](int logicalIndex, int, int newSize) { sectionResizedByUser(logicalIndex, newSize); });
    }
    // The two connections do not chase each other, because a slider emits valueChanged only when
    // its value really changes.
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozen->verticalScrollBar(), &QAbstractSlider::setValue);
    connect(m_frozen->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(), &QAbstractSlider::setValue);
    // Each of these parts receives its mouse events on a viewport of its own. The grid's own
    // viewport is left out, as its events already arrive in mousePressEvent and the other
    // handlers.
    for (QWidget* part : {m_title->viewport(), m_indicator->viewport(), m_frozen->viewport(), m_frozen->horizontalHeader()->viewport()})
        part->installEventFilter(this);

    // Scales the height to the screen: at 96 dpi rows are 18 pixels high, at 144 dpi 18 * 144 / 96
    // = 27.
    SetRowHeight(defaultRowHeightAt96Dpi * logicalDpiY() / 96);
    // Runs last because it configures the headers of both views and places the frozen one.
    applyOptions();
}

TDBGridEh::~TDBGridEh() = default;

data::TDataSource* TDBGridEh::DataSource() const
{
    return m_model->DataSource();
}

void TDBGridEh::SetDataSource(data::TDataSource* source)
{
    m_model->SetDataSource(source);
}

TDBGridColumnsEh& TDBGridEh::Columns()
{
    return m_model->Columns();
}

const TDBGridColumnsEh& TDBGridEh::Columns() const
{
    return m_model->Columns();
}

void TDBGridEh::SetOptions(TDBGridOptions options)
{
    if (m_options == options)
        return;
    m_options = options;
    applyOptions();
}

void TDBGridEh::SetOptionsEh(TDBGridOptionsEh options)
{
    if (m_optionsEh == options)
        return;
    m_optionsEh = options;
    Invalidate();
}

void TDBGridEh::SetFlat(bool flat)
{
    if (m_flat == flat)
        return;
    m_flat = flat;
    Invalidate();
}

int TDBGridEh::RowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

// Both views get the same fixed height, otherwise the rows of the frozen columns would drift away
// from those beside them. Zero and negative heights become 1.
void TDBGridEh::SetRowHeight(int pixels)
{
    pixels = std::max(1, pixels);
    for (QHeaderView* header : {verticalHeader(), m_frozen->verticalHeader()}) {
        header->setMinimumSectionSize(1);
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setDefaultSectionSize(pixels);
    }
}

QFont TDBGridEh::TitleFont() const
{
    return m_title->font();
}

void TDBGridEh::SetTitleFont(const QFont& font)
{
    m_title->setFont(font);
    m_frozen->horizontalHeader()->setFont(font);
    // The height of the title row depends on its font, so the headers, the viewport and the frozen
    // view have to be placed again.
    updateGeometries();
}

void TDBGridEh::SetTitleButtons(bool on)
{
    if (m_titleButtons == on)
        return;
    m_titleButtons = on;
    Invalidate();
}

void TDBGridEh::SetFrozenCols(int count)
{
    count = std::max(0, count);
    if (m_frozenCols == count)
        return;
    m_frozenCols = count;
    applyLayout();
}

void TDBGridEh::SetAutoFitColWidths(bool on)
{
    if (m_autoFitColWidths == on)
        return;
    // Switching this off needs the new layout too: applyLayout puts each column's own width back
    // into the headers, and fitColumnWidths then leaves it alone.
    m_autoFitColWidths = on;
    applyLayout();
}

void TDBGridEh::SetPopupMenu(TPopupMenu* menu)
{
    // Held through a QPointer, so a menu destroyed elsewhere reads as null here and the grid acts
    // as if it had none.
    m_popupMenu = menu;
}

// The current cell decides. Without one, the remembered column is returned as long as it still
// lies in the list; an empty list gives -1.
int TDBGridEh::SelectedIndex() const
{
    const QModelIndex current = currentIndex();
    if (current.isValid())
        return current.column();
    return m_selectedIndex < Columns().Count() ? m_selectedIndex : -1;
}

void TDBGridEh::SetSelectedIndex(int index)
{
    if (index < 0 || index >= Columns().Count())
        return;
    // With no current cell, for example before any rows exist, only the remembered column changes;
    // showCurrentRecord uses it once there is a record to show.
    m_selectedIndex = index;
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.column() != index)
        selectionModel()->setCurrentIndex(m_model->index(current.row(), index), selectionFlags());
}

data::TField* TDBGridEh::SelectedField() const
{
    // An index of -1 needs no check, since Items returns nullptr outside the list.
    const TColumnEh* column = Columns().Items(SelectedIndex());
    return column ? column->Field() : nullptr;
}

QList<int> TDBGridEh::visibleColumns() const
{
    QList<int> visible;
    const TDBGridColumnsEh& columns = Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        if (columns.Items(i)->Visible())
            visible.append(i);
    }
    return visible;
}

// Counts positions among the visible columns, so a hidden column does not use up a frozen place.
// With two frozen columns and column 1 hidden, columns 0 and 2 are frozen.
bool TDBGridEh::isFrozen(int logicalColumn) const
{
    const qsizetype at = visibleColumns().indexOf(logicalColumn);
    return at >= 0 && at < m_frozenCols;
}

int TDBGridEh::frozenWidth() const
{
    const QList<int> visible = visibleColumns();
    int width = 0;
    for (qsizetype i = 0; i < std::min<qsizetype>(m_frozenCols, visible.size()); ++i)
        width += columnWidth(visible[i]);
    return width;
}

// Takes a position in the grid's client coordinates, which the geometries of the headers and the
// viewport share. The row and the column are found independently, so the corner sets both title
// and indicator, and a spot beyond the last row or column leaves -1.
TDBGridEh::Hit TDBGridEh::hitTest(const QPoint& pos) const
{
    Hit hit;
    const QRect area = viewport()->geometry();
    const QRect title = horizontalHeader()->geometry();
    const QRect indicator = verticalHeader()->geometry();
    if (!horizontalHeader()->isHidden() && pos.y() >= title.top() && pos.y() <= title.bottom())
        hit.title = true;
    else if (pos.y() >= area.top() && pos.y() <= area.bottom())
        hit.row = rowAt(pos.y() - area.top());
    if (!verticalHeader()->isHidden() && pos.x() >= indicator.left() && pos.x() <= indicator.right()) {
        hit.indicator = true;
    } else if (pos.x() >= area.left() && pos.x() <= area.right()) {
        const int x = pos.x() - area.left();
        // The main view also has columns beneath the frozen view, scrolled to some other place, so
        // positions inside the frozen width must be looked up in the frozen view.
        hit.column = !m_frozen->isHidden() && x < m_frozen->width() ? m_frozen->columnAt(x) : columnAt(x);
    }
    return hit;
}

// Turns model indexes into grid coordinates. With titles and indicator shown, column 0 hidden and
// row 10 topmost, a hit on model row 12 and column 2 gives Y = 12 - 10 + 1 = 3 and X = 1 + 1 = 2.
TGridCoord TDBGridEh::MouseCoord(int x, int y) const
{
    const Hit hit = hitTest({x, y});
    const int columnOffset = verticalHeader()->isHidden() ? 0 : 1;
    const int rowOffset = horizontalHeader()->isHidden() ? 0 : 1;
    TGridCoord coord;
    if (hit.indicator)
        coord.X = 0;
    else if (hit.column >= 0)
        coord.X = int(visibleColumns().indexOf(hit.column)) + columnOffset;
    if (hit.title)
        coord.Y = 0;
    else if (hit.row >= 0)
        coord.Y = hit.row - rowAt(0) + rowOffset;
    return coord;
}

// The reverse of the column part of MouseCoord. With the indicator shown, coordinate 0 becomes
// position -1 and so yields no column.
int TDBGridEh::logicalColumnOfCoord(int coordX) const
{
    const int at = coordX - (verticalHeader()->isHidden() ? 0 : 1);
    const QList<int> visible = visibleColumns();
    return at >= 0 && at < visible.size() ? visible[at] : -1;
}

TColumnEh* TDBGridEh::ColumnAtCoord(int coordX) const
{
    return Columns().Items(logicalColumnOfCoord(coordX));
}

QRect TDBGridEh::CellRect(int coordX, int coordY) const
{
    const QRect area = viewport()->geometry();
    int left = 0;
    int width = 0;
    if (coordX == 0 && !verticalHeader()->isHidden()) {
        left = verticalHeader()->geometry().left();
        width = verticalHeader()->width();
    } else {
        const int column = logicalColumnOfCoord(coordX);
        if (column < 0)
            return {};
        const bool frozen = !m_frozen->isHidden() && isFrozen(column);
        left = area.left() + (frozen ? m_frozen->columnViewportPosition(column) : columnViewportPosition(column));
        width = columnWidth(column);
        // A column counts as off screen as soon as its left edge passes under the frozen view, or
        // past the viewport's edge when nothing is frozen, even if its right part still shows.
        if (!frozen && left < area.left() + (m_frozen->isHidden() ? 0 : m_frozen->width()))
            return {}; // scrolled under the frozen columns
    }
    int top = 0;
    int height = 0;
    if (coordY == 0 && !horizontalHeader()->isHidden()) {
        top = horizontalHeader()->geometry().top();
        height = horizontalHeader()->height();
    } else {
        // The reverse of the row part of MouseCoord: with row 10 topmost and titles shown,
        // coordinate 3 is row 10 + 3 - 1 = 12. An empty grid has no topmost row, so rowAt(0) is -1
        // and the result is empty.
        const int row = rowAt(0) + coordY - (horizontalHeader()->isHidden() ? 0 : 1);
        if (rowAt(0) < 0 || row < 0 || row >= m_model->rowCount())
            return {};
        top = area.top() + rowViewportPosition(row);
        height = rowHeight(row);
    }
    const QRect cell(left, top, width, height);
    // The rectangle is not clipped: a cell that begins in view is returned at full size even when
    // it runs past the right or bottom edge.
    return cell.left() > area.right() || cell.top() > area.bottom() ? QRect() : cell;
}

// Every part paints on its own viewport, so updating the main one alone would leave old titles,
// markers and frozen cells on screen.
void TDBGridEh::Invalidate()
{
    viewport()->update();
    m_title->viewport()->update();
    m_indicator->viewport()->update();
    if (m_frozen) {
        m_frozen->viewport()->update();
        m_frozen->horizontalHeader()->viewport()->update();
    }
}

// setCurrentIndex on the selection model does not consult the view's selection behavior, so row
// selection has to be asked for in the flags each time.
QItemSelectionModel::SelectionFlags TDBGridEh::selectionFlags() const
{
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    if (m_options & dgRowSelect)
        flags |= QItemSelectionModel::Rows;
    return flags;
}

void TDBGridEh::applyOptions()
{
    const bool titles = m_options.testFlag(dgTitles);
    horizontalHeader()->setHidden(!titles);
    m_frozen->horizontalHeader()->setHidden(!titles);
    verticalHeader()->setHidden(!m_options.testFlag(dgIndicator));
    const QHeaderView::ResizeMode mode = m_options.testFlag(dgColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed;
    horizontalHeader()->setSectionResizeMode(mode);
    m_frozen->horizontalHeader()->setSectionResizeMode(mode);
    setTabKeyNavigation(m_options.testFlag(dgTabs));
    const SelectionBehavior behavior = m_options.testFlag(dgRowSelect) ? SelectRows : SelectItems;
    setSelectionBehavior(behavior);
    m_frozen->setSelectionBehavior(behavior);
    // Hiding or showing a header moves the viewport, and the frozen view has to follow it.
    updateGeometries();
    Invalidate();
}

// Brings visibility and widths of both views in line with the column list. A call made while the
// grid is already setting widths returns at once.
void TDBGridEh::applyLayout()
{
    if (m_layingOut)
        return;
    {
        // Resizing a section emits sectionResized just as a drag does. Without the guard each
        // column would be marked as sized by the user and would stop widening to its contents.
        QScopedValueRollback guard(m_layingOut, true);
        const TDBGridColumnsEh& columns = Columns();
        const QList<int> visible = visibleColumns();
        const qsizetype frozenCount = std::min<qsizetype>(m_frozenCols, visible.size());
        for (int i = 0; i < columns.Count(); ++i) {
            const TColumnEh* column = columns.Items(i);
            const qsizetype at = visible.indexOf(i);
            setColumnHidden(i, !column->Visible());
            // Only the frozen view hides columns here. The main view keeps the frozen ones as
            // well, beneath the overlay, so its scroll range and column positions still count
            // them.
            m_frozen->setColumnHidden(i, at < 0 || at >= frozenCount);
            horizontalHeader()->resizeSection(i, column->Width());
            m_frozen->horizontalHeader()->resizeSection(i, column->Width());
        }
    }
    fitColumnWidths();
    // Scroll ranges and the frozen view follow at once, not at the next event loop turn.
    updateGeometries();
}

namespace {

// Only these types show text that can be measured; check boxes, images and pictures keep the width
// they have.
bool textual(TColumnEhType type)
{
    return type == ctCommon || type == ctPickList || type == ctKeyPickList;
}

} // namespace

// Keeps the fraction because callers multiply it: an average of 7.4 pixels over 40 characters is
// 296 pixels, where a rounded 7 would give 280.
double TDBGridEh::AverageCharWidth() const
{
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return QFontMetricsF(font(), this).horizontalAdvance(letters) / letters.size();
}

void TDBGridEh::widenToContents()
{
    constexpr int SampleRows = 200;
    // The cell's text insets and its grid line; the title's room for the sort marker.
    constexpr int CellRoom = 2 * 2 + 1;
    constexpr int TitleRoom = 16;
    const data::TDataSet* dataSet = m_model->ActiveDataSet();
    const int rows = dataSet ? dataSet->RecordCount() : 0;
    const QFontMetrics cells(font(), this);
    const QFontMetrics titles(m_title->font(), this);
    const int widest = int(MaxContentChars * AverageCharWidth());
    // Bounds the work on large datasets. With no rows there are no samples, so the division by
    // samples in the loop is never reached and only the title counts.
    const int samples = std::min(rows, SampleRows);
    TDBGridColumnsEh& columns = Columns();
    // Holds back applyLayout while widths are set one by one; the caller lays out once afterwards.
    QScopedValueRollback guard(m_layingOut, true);
    for (int i = 0; i < columns.Count(); ++i) {
        TColumnEh* column = columns.Items(i);
        if (!column->Visible() || column->SizedByUser() || !column->Field() || !textual(column->GetColumnType()))
            continue;
        int needed = titles.horizontalAdvance(column->Title()->Caption()) + TitleRoom;
        // Spreads the samples over the dataset: with 1000 rows they are records 1, 6, 11 up to
        // 996, and with 200 rows or fewer every record is measured. The 64-bit product keeps k *
        // rows from overflowing on very large datasets.
        for (int k = 0; k < samples; ++k)
            needed = std::max(needed, cells.horizontalAdvance(column->DisplayTextAt(1 + int(qint64(k) * rows / samples))) + CellRoom);
        // Grows the column only, up to the cap. At width 64 and a cap of 280, a need of 300 gives
        // 280 and a need of 50 leaves 64.
        if (std::min(needed, widest) > column->Width())
            column->SetWidth(std::min(needed, widest));
    }
}

// Shares the width left by the other columns among the auto-fit ones, in proportion to their own
// widths. It changes only the headers, so a later call starts from the same proportions.
void TDBGridEh::fitColumnWidths()
{
    if (!m_autoFitColWidths)
        return;
    QScopedValueRollback guard(m_layingOut, true);
    const TDBGridColumnsEh& columns = Columns();
    int fixedWidth = 0;
    int flexibleWidth = 0;
    QList<int> flexible;
    for (int i : visibleColumns()) {
        const TColumnEh* column = columns.Items(i);
        if (column->AutoFitColWidth()) {
            flexible.append(i);
            flexibleWidth += column->Width();
        } else {
            fixedWidth += column->Width();
        }
    }
    if (flexible.isEmpty() || flexibleWidth <= 0)
        return;
    // The design widths stay the columns' own; only the shown widths follow the client width.
    const int room = std::max(0, viewport()->width() - fixedWidth);
    int given = 0;
    for (qsizetype k = 0; k < flexible.size(); ++k) {
        const int i = flexible[k];
        // The last column takes the remainder, so rounding leaves no gap: three equal columns in
        // 100 pixels get 33, 33 and 34.
        const int width = k + 1 == flexible.size() ? room - given
                                                   : int(qint64(columns.Items(i)->Width()) * room / flexibleWidth);
        given += width;
        horizontalHeader()->resizeSection(i, width);
        m_frozen->horizontalHeader()->resizeSection(i, width);
    }
}

void TDBGridEh::placeFrozenView()
{
    if (!m_frozen)
        return; // the base class lays out while the grid is being built
    const int width = frozenWidth();
    if (m_frozenCols <= 0 || width <= 0) {
        m_frozen->hide();
        return;
    }
    const QRect area = viewport()->geometry();
    // Starts at the title row, so the frozen view's own header covers the main titles above the
    // frozen columns. With titles from 0 and a viewport ending at 219, the height is 219 - 0 + 1 =
    // 220.
    const int top = horizontalHeader()->isHidden() ? area.top() : horizontalHeader()->geometry().top();
    m_frozen->setGeometry(area.left(), top, std::min(width, area.width()), area.bottom() - top + 1);
    m_frozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
    m_frozen->show();
}

// The header reports the grid's own resizing through the same signal; m_layingOut tells it from a
// drag, and only a drag marks the column as sized by the user.
void TDBGridEh::sectionResizedByUser(int logicalIndex, int newSize)
{
    if (m_layingOut)
        return;
    if (TColumnEh* column = Columns().Items(logicalIndex)) {
        column->SetWidth(newSize);
        column->SetSizedByUser(true);
    }
}

void TDBGridEh::showCurrentRecord()
{
    const data::TDataSet* dataSet = m_model->ActiveDataSet();
    if (!dataSet || m_model->columnCount() == 0)
        return;
    // Record numbers start at 1 and model rows at 0. A record number of 0 gives row -1 and leaves
    // the current cell as it is.
    const int row = dataSet->RecNo() - 1;
    if (row < 0 || row >= m_model->rowCount())
        return;
    // Keeps the column when the record moves. A column that is gone or hidden is replaced by the
    // first visible one.
    int column = currentIndex().isValid() ? currentIndex().column() : m_selectedIndex;
    if (column < 0 || column >= m_model->columnCount() || isColumnHidden(column)) {
        const QList<int> visible = visibleColumns();
        column = visible.isEmpty() ? 0 : visible.first();
    }
    const QModelIndex target = m_model->index(row, column);
    if (target == currentIndex())
        return;
    // Tells currentChanged that this move came from the dataset, so it does not set the record
    // number again.
    QScopedValueRollback guard(m_syncing, true);
    selectionModel()->setCurrentIndex(target, selectionFlags());
}

void TDBGridEh::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // An invalid index leaves the remembered column untouched, which lets showCurrentRecord return
    // to it after the view has lost its current cell.
    if (current.isValid())
        m_selectedIndex = current.column();
    if (!m_syncing && current.isValid()) {
        data::TDataSet* dataSet = m_model->ActiveDataSet();
        if (dataSet && dataSet->RecNo() != current.row() + 1) {
            // Moving the record can bring showCurrentRecord back into this method; the guard stops
            // that inner call from moving the record once more.
            QScopedValueRollback guard(m_syncing, true);
            dataSet->SetRecNo(current.row() + 1);
        }
    }
    // Highlight of the current row and the indicator's marker follow the row.
    if (!current.isValid() || !previous.isValid() || current.row() != previous.row() || (m_optionsEh & dghRowHighlight))
        Invalidate();
}

void TDBGridEh::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid() || m_frozen->isHidden()) {
        QTableView::scrollTo(index, hint);
        return;
    }
    if (isFrozen(index.column())) {
        // A frozen cell is always in view sideways: scroll only to its row.
        const int sideways = horizontalScrollBar()->value();
        QTableView::scrollTo(index, hint);
        horizontalScrollBar()->setValue(sideways);
        return;
    }
    QTableView::scrollTo(index, hint);
    // The base class takes a cell under the frozen view for visible. With a frozen width of 120
    // and the cell's left edge at 90, scrolling back by 30 brings it out; this relies on the
    // horizontal scroll bar counting pixels.
    const int hiddenBy = m_frozen->width() - visualRect(index).left();
    if (hiddenBy > 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - hiddenBy);
}

void TDBGridEh::updateGeometries()
{
    // The base class has to run first, because placeFrozenView reads the header and viewport
    // geometry it sets.
    QTableView::updateGeometries();
    placeFrozenView();
}

void TDBGridEh::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // Widths are fitted before the frozen view is placed, since its width is the sum of the widths
    // shown.
    fitColumnWidths();
    placeFrozenView();
}

QPoint TDBGridEh::toClient(const QWidget* from, const QPoint& pos) const
{
    return from->mapTo(this, pos);
}

void TDBGridEh::pressAt(QMouseEvent* event, const QPoint& pos)
{
    const Hit hit = hitTest(pos);
    if (hit.row >= 0) {
        int column = hit.column;
        // A press on the indicator, or right of the last column, names a row but no column, so the
        // selected column is kept.
        if (column < 0)
            column = currentIndex().isValid() ? currentIndex().column() : SelectedIndex();
        // Moving the current cell also moves the dataset's record, through currentChanged, so
        // OnMouseDown already finds the pressed row active.
        if (column >= 0 && column < m_model->columnCount())
            selectionModel()->setCurrentIndex(m_model->index(hit.row, column), selectionFlags());
    }
    setFocus(Qt::MouseFocusReason);
    if (OnMouseDown)
        OnMouseDown(event->button(), event->modifiers(), pos);
}

void TDBGridEh::titleClicked(int logicalIndex)
{
    TColumnEh* column = Columns().Items(logicalIndex);
    if (!column)
        return;
    if (OnTitleClick)
        OnTitleClick(column);
    // The first handler may have changed the columns.
    column = Columns().Items(logicalIndex);
    if (column && m_titleButtons && OnTitleBtnClick)
        OnTitleBtnClick(logicalIndex, column);
}

void TDBGridEh::mousePressEvent(QMouseEvent* event)
{
    pressAt(event, toClient(viewport(), event->position().toPoint()));
    QTableView::mousePressEvent(event);
}

void TDBGridEh::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint pos = toClient(viewport(), event->position().toPoint());
    QTableView::mouseDoubleClickEvent(event);
    if (OnDblClick)
        OnDblClick(pos);
}

bool TDBGridEh::eventFilter(QObject* watched, QEvent* event)
{
    // Presses and context menus on the titles, the indicator and the frozen columns are the grid's as well.
    if (event->type() == QEvent::ContextMenu && m_popupMenu) {
        m_popupMenu->Popup(this, static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = toClient(static_cast<QWidget*>(watched), mouse->position().toPoint());
        if (event->type() == QEvent::MouseButtonPress)
            pressAt(mouse, pos);
        else if (OnDblClick)
            OnDblClick(pos);
    }
    // Presses are reported but passed on, because the headers still need them for dragging edges
    // and raising sectionClicked.
    return QTableView::eventFilter(watched, event);
}

void TDBGridEh::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_popupMenu) {
        QTableView::contextMenuEvent(event);
        return;
    }
    m_popupMenu->Popup(this, event->globalPos());
    event->accept();
}

void TDBGridEh::keyPressEvent(QKeyEvent* event)
{
    int key = event->key();
    // The handler gets a reference to a copy of the key. Setting it to 0 stops the key; any other
    // new value has no effect, as the base class is given the original event.
    if (OnKeyDown)
        OnKeyDown(key, event->modifiers());
    // The base class would answer the copy shortcut by putting the current cell's text on the
    // clipboard and overwrite what the handler has placed there.
    if (key == 0 || event->matches(QKeySequence::Copy)) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace grid
