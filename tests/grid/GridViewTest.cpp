// The grid as the user meets it: clicks on cells, titles and indicator, keys, frozen columns,
// the cell events and what gets painted.

#include "GridFixture.h"

#include "platform/grid/PopupMenu.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QPainter>
#include <QScrollBar>

#include <set>

namespace gridtest {
namespace {

using grid::TColumnEh;
using grid::TGridCoord;

// Three data columns, kept by pointer so that a test can name the column it expects. With titles
// and indicator on, grid column 0 is the indicator and grid row 0 the titles, so columns[1] stands
// at grid column 2 and, unscrolled, record 3 at grid row 3.
class GridView : public GridFixture {
protected:
    GridView() { columns = addColumns({"vc_isin", "cjje", "l_tzlx"}); }
    std::vector<TColumnEh*> columns;
};

// Checks that MouseCoord undoes CellRect: the centre of a cell's rectangle must give back the same
// column and row, whichever of the title row and the indicator are switched on.
TEST_F(GridView, MouseCoordCountsTitleRowAndIndicator)
{
    struct Case {
        const char* name;
        grid::TDBGridOptions options;
        int columnOffset; // grid column of the first data column
        int rowOffset; // grid row of the first data row
    };
    const Case cases[] = {
        {"title row and indicator", grid::dgTitles | grid::dgIndicator, 1, 1},
        {"title row only", grid::dgTitles, 0, 1},
        {"indicator only", grid::dgIndicator, 1, 0},
        {"neither", {}, 0, 0},
    };
    int recNo = 1;
    for (const Case& c : cases) {
        // Raised before use, so the four cases click records 2 to 5. Each is a different record
        // from the one the case before left current, so a click that moves nothing fails.
        ++recNo;
        grid.SetOptions(c.options | grid::dgColLines | grid::dgRowLines);
        grid.SetRowHeight(22);
        for (int x = 0; x < 3; ++x) {
            for (int y = 0; y < 3; ++y) {
                const QRect cell = grid.CellRect(x, y);
                ASSERT_FALSE(cell.isEmpty()) << c.name << " " << x << "," << y;
                EXPECT_EQ(grid.MouseCoord(cell.center().x(), cell.center().y()), (TGridCoord{x, y})) << c.name;
                // The title row is left out, as the row height is required of data rows alone.
                if (y >= c.rowOffset) {
                    EXPECT_EQ(cell.height(), 22) << c.name;
                }
            }
            // The indicator belongs to no column. With an offset of 1, x = 0 gives null and x = 2
            // gives columns[1]; with an offset of 0, x = 2 gives columns[2].
            TColumnEh* expected = x >= c.columnOffset ? columns[size_t(x - c.columnOffset)] : nullptr;
            EXPECT_EQ(grid.ColumnAtCoord(x), expected) << c.name << " column " << x;
        }
        // Turns a record number into a grid row: record 2 under a title row is 1 + 2 - 1 = 2,
        // record 5 without one is 0 + 5 - 1 = 4. The column clicked is the second data column, so
        // SelectedIndex must be 1 in all cases, as it does not count the indicator.
        clickAt(cellCentre(c.columnOffset + 1, c.rowOffset + recNo - 1));
        EXPECT_EQ(dataSet.RecNo(), recNo) << c.name;
        EXPECT_EQ(grid.SelectedIndex(), 1) << c.name;
    }
}

// The two axes fail separately: a point below the last record keeps its column and gets row -1, a
// point right of the last column keeps its row and gets column -1.
TEST_F(GridView, MouseCoordIsMinusOneOffTheCellsAndCountsFromTheTopRow)
{
    dataSet.SetRecordset(makeTrades(3));
    // Three records under the title row end at grid row 3, and three columns after the indicator
    // end at grid column 3, so this is the bottom right cell.
    const QRect last = grid.CellRect(3, 3);
    EXPECT_EQ(grid.MouseCoord(last.center().x(), last.bottom() + 10), (TGridCoord{3, -1}));
    EXPECT_EQ(grid.MouseCoord(last.right() + 10, last.center().y()), (TGridCoord{-1, 3}));

    dataSet.SetRecordset(makeTrades(100));
    // The scroll bar counts records. At 10 the first ten are scrolled off, so grid row 1 still
    // names the topmost data row but now holds record 11.
    grid.verticalScrollBar()->setValue(10);
    const QPoint first = cellCentre(1, 1);
    EXPECT_EQ(grid.MouseCoord(first.x(), first.y()), (TGridCoord{1, 1}));
    clickAt(first);
    EXPECT_EQ(dataSet.RecNo(), 11);
}

// The handler reads RecNo while it runs, which shows the order: the dataset has already moved to
// the pressed row when OnMouseDown is called. This holds for the right button, with modifiers
// held, and for the indicator, where there is no column.
TEST_F(GridView, PressMakesTheRowCurrentBeforeMouseDown)
{
    struct Case {
        const char* name;
        int x, y;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        int recNo;
        TColumnEh* column;
    };
    const Case cases[] = {
        {"left on a cell", 2, 3, Qt::LeftButton, {}, 3, columns[1]},
        {"right with Ctrl", 1, 2, Qt::RightButton, Qt::ControlModifier, 2, columns[0]},
        {"left with Shift on the indicator", 0, 5, Qt::LeftButton, Qt::ShiftModifier, 5, nullptr},
    };
    for (const Case& c : cases) {
        // No record has this number, so the check also fails if the handler is not called at all.
        int recNoSeen = -1;
        Qt::MouseButton buttonSeen = Qt::NoButton;
        Qt::KeyboardModifiers modifiersSeen;
        QPoint posSeen;
        grid.OnMouseDown.set([&](Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& pos) {
            recNoSeen = dataSet.RecNo();
            buttonSeen = button;
            modifiersSeen = modifiers;
            posSeen = pos;
        });
        const QPoint pos = cellCentre(c.x, c.y);
        clickAt(pos, c.button, c.modifiers);
        EXPECT_EQ(recNoSeen, c.recNo) << c.name;
        EXPECT_EQ(buttonSeen, c.button) << c.name;
        EXPECT_EQ(modifiersSeen, c.modifiers) << c.name;
        // Both points are in the grid's own coordinates, so a handler can pass what it gets
        // straight to MouseCoord.
        EXPECT_EQ(posSeen, pos) << c.name;
        EXPECT_EQ(grid.ColumnAtCoord(grid.MouseCoord(pos.x(), pos.y()).X), c.column) << c.name;
    }
}

// OnTitleClick fires with title buttons on or off; OnTitleBtnClick joins it when they are on. The
// index it passes counts data columns: a click on grid column 2 reports 1.
TEST_F(GridView, TitleClickAndTitleButtonClickNameTheColumn)
{
    for (const bool buttons : {false, true}) {
        grid.SetTitleButtons(buttons);
        // Fresh lists in each pass, with handlers set again to fill them, so clicks of the first
        // pass cannot satisfy the second.
        std::vector<TColumnEh*> clicked;
        std::vector<std::pair<int, TColumnEh*>> buttonClicks;
        grid.OnTitleClick.set([&](TColumnEh* column) { clicked.push_back(column); });
        grid.OnTitleBtnClick.set([&](int index, TColumnEh* column) { buttonClicks.emplace_back(index, column); });
        const int recNo = dataSet.RecNo();

        clickAt(cellCentre(2, 0));
        EXPECT_EQ(clicked, std::vector<TColumnEh*>({columns[1]}));
        if (buttons) {
            EXPECT_EQ(buttonClicks, (std::vector<std::pair<int, TColumnEh*>>({{1, columns[1]}})));
        } else {
            EXPECT_TRUE(buttonClicks.empty());
        }
        EXPECT_EQ(dataSet.RecNo(), recNo) << "a title click moves no row";
    }
}

// An event holds one handler, and set replaces the one before it. clearIf removes the handler only
// for the token that its own set returned, so code that was replaced cannot take away its
// successor's handler.
TEST_F(GridView, HandlersAreRemovedOnlyByTheirOwnToken)
{
    int calls = 0;
    // Adds 100 so that a call of the replaced handler shows in the total: if both ran, calls would
    // be 101 instead of 1.
    const platform::HandlerToken replaced = grid.OnTitleClick.set([&](TColumnEh*) { calls += 100; });
    const platform::HandlerToken own = grid.OnTitleClick.set([&](TColumnEh*) { ++calls; });
    const platform::HandlerToken elsewhere = grid.OnDblClick.set([](const QPoint&) {});
    // Three tokens that must be refused: one already replaced, one from another event, and an
    // empty one. The click that follows proves the current handler outlived them.
    EXPECT_FALSE(grid.OnTitleClick.clearIf(replaced));
    EXPECT_FALSE(grid.OnTitleClick.clearIf(elsewhere));
    EXPECT_FALSE(grid.OnTitleClick.clearIf({}));
    clickAt(cellCentre(1, 0));
    EXPECT_EQ(calls, 1);

    EXPECT_TRUE(grid.OnTitleClick.clearIf(own));
    clickAt(cellCentre(1, 0));
    EXPECT_EQ(calls, 1);
}

TEST_F(GridView, DoubleClickReportsWhereItHappened)
{
    std::vector<QPoint> seen;
    grid.OnDblClick.set([&](const QPoint& pos) { seen.push_back(pos); });
    for (const QPoint pos : {cellCentre(2, 4), cellCentre(0, 2)}) {
        // The mouse event has to go to the child widget under the point, in that child's
        // coordinates. The handler must still report the point relative to the grid, for a cell as
        // well as for the indicator.
        QWidget* target = grid.childAt(pos);
        QTest::mouseDClick(target, Qt::LeftButton, {}, target->mapFrom(&grid, pos));
    }
    EXPECT_EQ(seen, (std::vector<QPoint>{cellCentre(2, 4), cellCentre(0, 2)}));
}

TEST_F(GridView, ArrowKeysMoveTheRowAndCopyingIsTheHandlers)
{
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(dataSet.RecNo(), 2);
    // The same key by way of the event queue, as when another widget passes it on. The queue owns
    // and deletes the event, so it must be made with new.
    QCoreApplication::postEvent(&grid, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
    QCoreApplication::processEvents();
    EXPECT_EQ(dataSet.RecNo(), 3);

    // The key comes by reference. Setting it to 0 stops the grid's own handling, so the row stays
    // at record 3.
    grid.OnKeyDown.set([](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Down)
            key = 0;
    });
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(dataSet.RecNo(), 3) << "a key set to 0 is consumed";

    // Keys and texts pair up by position: the current record holds "5", the second key, so the
    // cell displays the second text.
    columns[2]->KeyList().Assign({"0", "5"});
    columns[2]->PickList().Assign({"交易性金融资产", "交易性金融负债"});
    grid.SetSelectedIndex(2);
    EXPECT_EQ(grid.Columns()[grid.SelectedIndex()]->DisplayText(), "交易性金融负债");
    // Copies the field's stored value. A grid that also copied the cell would leave the displayed
    // text on the clipboard instead of "5".
    grid.OnKeyDown.set([this](int& key, Qt::KeyboardModifiers modifiers) {
        if (key == Qt::Key_C && modifiers == Qt::ControlModifier)
            QGuiApplication::clipboard()->setText(grid.SelectedField()->AsString());
    });
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "5") << "the grid adds no copy of its own";
}

TEST_F(GridView, FrozenColumnsStayWhenScrollingSideways)
{
    // Five columns more make eight, widened to 100 pixels each so that the grid can scroll well
    // past its first column.
    for (TColumnEh* column : addColumns({"sn", "flag", "sn", "vc_isin", "cjje"}))
        column->SetWidth(100);
    for (TColumnEh* column : columns)
        column->SetWidth(100);
    grid.OnGetCellParams.set([this](TColumnEh* column, grid::TColCellParamsEh& params) {
        if (column == columns[0])
            params.Background = Qt::green;
    });
    // Taken before any scrolling. It stays a fixed place on screen, where the first column shows
    // later only if it is frozen.
    const QRect first = grid.CellRect(1, 2);
    for (const int frozen : {0, 1}) {
        grid.SetFrozenCols(frozen);
        // Setting a scroll bar to the value it already has does nothing, so going through 0 makes
        // the second pass scroll again under the new frozen count.
        grid.horizontalScrollBar()->setValue(0);
        grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
        // More than the 100 pixels of the first column, so without freezing nothing of it is left
        // in view.
        ASSERT_GT(grid.horizontalScrollBar()->value(), 150);
        const QImage image = render();
        // Compares two truths, so one line covers both passes: green must be there with one frozen
        // column and must be absent with none.
        EXPECT_EQ(image.pixelColor(first.left() + 1, first.top() + 1) == QColor(Qt::green), frozen == 1) << frozen;
        EXPECT_EQ(grid.MouseCoord(first.left() + 1, first.center().y()).X == 1, frozen == 1) << frozen;
        clickAt({first.left() + 5, first.center().y()});
        EXPECT_EQ(grid.SelectedIndex() == 0, frozen == 1) << frozen;
    }
    // Moving left onto a column scrolled under the frozen one brings it out from under it.
    grid.SetSelectedIndex(4);
    QTest::keyClick(&grid, Qt::Key_Left);
    EXPECT_EQ(grid.SelectedIndex(), 3);
    // The frozen column covers the first 100 pixels of the viewport, and the selected cell must
    // start to the right of them.
    EXPECT_GE(grid.visualRect(grid.currentIndex()).left(), 100);
}

// For a painted cell the grid's OnGetCellParams runs first, then the column's own, then the
// default drawing, then OnDrawColumnCell. Meanwhile the dataset stands on the painted record, so
// handlers can read its fields, and it is back on the current one afterwards.
TEST_F(GridView, CellEventsRunAroundTheDefaultDrawingOnThePaintedRow)
{
    TColumnEh* select = grid.Columns().Add();
    select->SetFieldName("_Select");
    select->SetCheckboxes(true);
    select->SetWidth(31);
    // Moves the check box column to the front: it becomes grid column 1 and columns[0] moves to
    // grid column 2, which the rectangles below rely on.
    select->SetIndex(0);
    dataSet.SetRecNo(1);
    grid.SetSelectedIndex(1);

    std::vector<std::string> log;
    auto note = [&](const char* what, TColumnEh* column, const grid::TColCellParamsEh& params) {
        EXPECT_EQ(dataSet.RecNo(), params.RecNo) << what << ": the painted row is the active one";
        log.push_back(std::string(what) + ":" + std::to_string(params.RecNo) + ":" + column->FieldName().toStdString());
    };
    grid.OnGetCellParams.set([&](TColumnEh* column, grid::TColCellParamsEh& params) {
        note("grid", column, params);
        if (params.RecNo == 2)
            params.Background = Qt::red;
    });
    select->OnGetCellParams.set([&](TColumnEh* column, grid::TColCellParamsEh& params) {
        note("column", column, params);
        params.CheckState = params.RecNo % 2 ? Qt::Checked : Qt::Unchecked;
    });
    grid.OnDrawColumnCell.set([&](QPainter& canvas, const QRect& rect, int, TColumnEh* column, const grid::TColCellParamsEh& params) {
        note("draw", column, params);
        EXPECT_EQ(canvas.brush().color(), params.Background);
        if (params.RecNo == 3 && column == columns[0])
            canvas.fillRect(rect, Qt::blue);
    });

    const QImage image = render();
    EXPECT_EQ(dataSet.RecNo(), 1) << "painting leaves the current row";
    ASSERT_FALSE(log.empty());
    for (size_t i = 0; i < log.size(); ++i) {
        const std::string& entry = log[i];
        if (entry.rfind("draw:", 0) != 0)
            continue;
        // Drops the five characters of "draw:", so "draw:2:cjje" leaves "2:cjje". The entry just
        // before must then be "grid:2:cjje"; for _Select it must be "column:" and, one further
        // back, "grid:".
        const std::string cell = entry.substr(5);
        const bool isSelect = cell.ends_with(":_Select");
        // Keeps the look back inside the log: without it i - 1 or i - 2 could wrap round, as i is
        // unsigned.
        ASSERT_GE(i, isSelect ? 2u : 1u);
        EXPECT_EQ(log[i - 1], (isSelect ? "column:" : "grid:") + cell);
        if (isSelect) {
            EXPECT_EQ(log[i - 2], "grid:" + cell);
        }
    }

    const QRect red = grid.CellRect(2, 2);
    EXPECT_EQ(image.pixelColor(red.left() + 1, red.top() + 1), QColor(Qt::red));
    const QRect blue = grid.CellRect(2, 3);
    EXPECT_EQ(image.pixelColor(blue.center()), QColor(Qt::blue)) << "the draw-cell event paints last";

    // The check box: 13 by 13, from 9 to 22 in a 30 pixel cell, ticked on odd rows.
    const QRect checked = grid.CellRect(1, 1).adjusted(0, 0, -1, -1);
    // Six pixels above the centre line, the line itself and six below make the 13 of the height.
    const QRect box(checked.left() + 9, checked.center().y() - 6, 13, 13);
    // The pixel just left of the box still has the cell's background, the first pixel of the box
    // does not: this pins its left edge.
    EXPECT_EQ(image.pixelColor(box.left() - 1, box.center().y()), image.pixelColor(checked.left() + 1, checked.top() + 1));
    EXPECT_NE(image.pixelColor(box.left(), box.center().y()), image.pixelColor(checked.left() + 1, checked.top() + 1));
    EXPECT_EQ(image.pixelColor(box.center()), QColor(Qt::black));
    const QRect unticked = grid.CellRect(1, 2).adjusted(0, 0, -1, -1);
    // Record 2 has a red background, so white here shows that the box fills its own inside.
    EXPECT_EQ(image.pixelColor(unticked.center()), QColor(Qt::white));

    // One pixel goes to the grid line, which leaves 10, fewer than the 13 of the box. Its left
    // edge must therefore show the box and not the red background.
    select->SetWidth(11);
    const QRect narrow = grid.CellRect(1, 2).adjusted(0, 0, -1, -1);
    const QImage narrowImage = render();
    EXPECT_NE(narrowImage.pixelColor(narrow.left(), narrow.center().y()), QColor(Qt::red)) << "a 10 pixel cell is all box";
}

TEST_F(GridView, WordWrapStartsTextAtTheTopAndAlignmentPlacesIt)
{
    grid.SetRowHeight(48);
    columns[0]->SetWidth(200);
    // Dark pixels of the text of record 2 (not the current row) in a band of the cell.
    auto ink = [this](int fromY, int toY, int fromX, int toX) {
        // Renders anew on every call, so a changed column setting shows in the next count.
        const QImage image = render();
        const QRect cell = grid.CellRect(1, 2);
        int count = 0;
        for (int y = cell.top() + fromY; y < cell.top() + toY; ++y)
            for (int x = cell.left() + fromX; x < cell.left() + toX; ++x)
                count += qGray(image.pixel(x, y)) < 128;
        return count;
    };
    EXPECT_EQ(ink(1, 12, 0, 200), 0) << "a single line is centred";
    columns[0]->SetWordWrap(true);
    EXPECT_GT(ink(1, 12, 0, 200), 0) << "wrapped text starts at the top";
    EXPECT_GT(ink(1, 40, 0, 100), 0);
    // The same band held ink just before, so finding none now is due to the alignment and not to
    // missing text.
    columns[0]->SetAlignment(Qt::AlignRight);
    EXPECT_EQ(ink(1, 40, 0, 100), 0) << "right-aligned text keeps off the left half";
}

TEST_F(GridView, ContextMenuOpensForTheGridFromCellsAndTitles)
{
    grid::TPopupMenu menu;
    grid.SetPopupMenu(&menu);
    std::vector<QWidget*> openedFor;
    menu.OnPopup.set([&](grid::TPopupMenu* sender) {
        EXPECT_FALSE(sender->isVisible()) << "the popup event comes before the menu shows";
        openedFor.push_back(sender->PopupComponent());
    });
    for (QWidget* part : {grid.viewport(), grid.horizontalHeader()->viewport()}) {
        // Cells and titles are separate child widgets, each getting its own event, yet both must
        // name the grid as the component the menu opens for.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 5), part->mapToGlobal(QPoint(20, 5)));
        QApplication::sendEvent(part, &event);
        EXPECT_TRUE(menu.isVisible());
        menu.hide();
    }
    EXPECT_EQ(openedFor, (std::vector<QWidget*>{&grid, &grid}));
}

class LargeGrid : public GridFixture {
protected:
    LargeGrid()
        : GridFixture(100000)
    {
        addColumns({"sn", "vc_isin", "cjje", "l_tzlx"});
    }
};

// Counts the records and cells the grid asks parameters for during one painting; they must depend
// on the height of the viewport and not on the 100000 records.
TEST_F(LargeGrid, PaintsOnlyTheVisibleCells)
{
    std::set<int> rows;
    int cells = 0;
    grid.OnGetCellParams.set([&](TColumnEh*, grid::TColCellParamsEh& params) {
        rows.insert(params.RecNo);
        ++cells;
    });
    // The division drops a partly shown row, and the 1 adds it back: 450 pixels with rows of 22
    // give 20 + 1 = 21.
    const int visibleRows = grid.viewport()->height() / grid.RowHeight() + 1;
    for (const int top : {0, 50000, grid.verticalScrollBar()->maximum()}) {
        grid.verticalScrollBar()->setValue(top);
        // Cleared after the scroll, so that the counts start right before the painting.
        rows.clear();
        cells = 0;
        render();
        EXPECT_LE(int(rows.size()), visibleRows) << top;
        EXPECT_LE(cells, visibleRows * 4) << top;
        ASSERT_FALSE(rows.empty());
        // A scroll value of 50000 puts record 50001 on top. One record of difference is allowed,
        // as at the maximum the last row may be aligned to the bottom edge.
        EXPECT_LE(std::abs(*rows.begin() - (top + 1)), 1) << "the first row shown, or the one above it at the end";
    }
    // The set still holds the last pass, scrolled to the maximum, so its highest record must be
    // the last one.
    EXPECT_EQ(*rows.rbegin(), 100000);
}

} // namespace
} // namespace gridtest
