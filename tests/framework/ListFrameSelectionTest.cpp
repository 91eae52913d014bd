// Multi-selection through the grid: every mouse gesture, the title's select all/none, refused
// rows, the ticks across reloads and the frozen-column rule.

#include "ListFrameFixture.h"

#include <set>

namespace frametest {
namespace {

// Grid column numbers of these tests: 0 indicator, 1 the check boxes, 2.. the data columns.
enum Where { Box = 1,
    // The CODE column: the boxes are 1 and SN is 2.
    Cell = 3,
    Indicator = 0 };

struct Click {
    Where where;
    // Passed on as the grid's y coordinate, where the title row is 0.
    int row; // data row on screen, from 1
    Qt::MouseButton button = Qt::LeftButton;
    Qt::KeyboardModifiers modifiers = {};
};

struct GestureCase {
    const char* name;
    bool multiSelectEx;
    std::vector<Click> clicks;
    QList<int> ticked;
    // The row a Shift click extends from, or -1 when there is none.
    int anchor;
};

void PrintTo(const GestureCase& c, std::ostream* out)
{
    *out << c.name;
}

class Selection : public FrameFixture {
protected:
    // Multi-selection is switched on while nothing is loaded, so it ticks nothing yet. The load
    // then ticks the current row, and each test starts with sn 1 ticked and no anchor.
    void SetUp() override
    {
        frame.SetLookField("sn");
        frame.SetMultiSelect(true);
        addColumns();
        frame.RefreshList();
    }
    void clickTitle(int x) { clickCell(x, 0); }
};

class Gesture : public Selection, public ::testing::WithParamInterface<GestureCase> { };

TEST_P(Gesture, TicksRowsAsTheTableSays)
{
    // The table's results build on this first tick; for instance the first Ctrl case needs a click
    // on row 1 to remove it.
    ASSERT_EQ(ticked(), QList<int>{1}) << "the current row is ticked when multi-selection starts";
    frame.SetMultiSelectEx(GetParam().multiSelectEx);
    for (const Click& click : GetParam().clicks)
        clickCell(click.where, click.row, click.button, click.modifiers);
    EXPECT_EQ(ticked(), GetParam().ticked);
    EXPECT_EQ(frame.AnchorRow(), GetParam().anchor);
}

const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
const Qt::KeyboardModifiers shift = Qt::ShiftModifier;

// With the extended mode {1} becomes {1, 4} and then {4}, and the anchor moves to row 1 though
// that row was just unticked. In the box case the ticks go {2}, {2, 3}, {3}, {3, 5} while the
// anchor stays at 2, so Shift on a box makes no range.
const GestureCase gestureCases[] = {
    {"plain click ticks the clicked row alone", false, {{Cell, 4}}, {4}, 4},
    {"plain click with the extended mode toggles", true, {{Cell, 4}, {Cell, 1}}, {4}, 1},
    {"Ctrl click toggles and moves the anchor", false, {{Cell, 3, Qt::LeftButton, ctrl}, {Cell, 5, Qt::LeftButton, ctrl}, {Cell, 1, Qt::LeftButton, ctrl}}, {3, 5}, 1},
    {"Ctrl click on the row indicator toggles that row", false, {{Indicator, 6, Qt::LeftButton, ctrl}}, {1, 6}, 6},
    {"first Shift click only sets the anchor", false, {{Cell, 3, Qt::LeftButton, shift}}, {1}, 3},
    {"second Shift click ticks the range and replaces the ticks", false, {{Cell, 3, Qt::LeftButton, shift}, {Cell, 6, Qt::LeftButton, shift}}, {3, 4, 5, 6}, 3},
    {"a range upwards is ticked in record order", false, {{Cell, 7}, {Cell, 4, Qt::LeftButton, shift}}, {4, 5, 6, 7}, 7},
    {"Shift with Ctrl is a range too", false, {{Cell, 2}, {Cell, 4, Qt::LeftButton, shift | ctrl}}, {2, 3, 4}, 2},
    {"Alt click is a plain click", false, {{Cell, 4, Qt::LeftButton, Qt::AltModifier}}, {4}, 4},
    {"a box toggles with any button and keeps the anchor", false, {{Cell, 2}, {Box, 3}, {Box, 2, Qt::RightButton}, {Box, 5, Qt::LeftButton, shift}}, {3, 5}, 2},
    {"a right click on a cell clears the anchor only", false, {{Cell, 2}, {Cell, 5, Qt::RightButton}}, {2}, -1},
    {"after a right click Shift starts a new anchor", false, {{Cell, 2}, {Cell, 5, Qt::MiddleButton}, {Cell, 6, Qt::LeftButton, shift}}, {2}, 6},
};

INSTANTIATE_TEST_SUITE_P(Cases, Gesture, ::testing::ValuesIn(gestureCases));

TEST_F(Selection, TitleOfTheBoxesSelectsNoneThenAllAndNoOtherTitleTicks)
{
    // Leaves 1 and 3 ticked. A title click with some rows ticked clears them instead of completing
    // the selection, so selecting all takes a second click.
    clickCell(Cell, 3, Qt::LeftButton, ctrl);
    clickTitle(Box);
    EXPECT_EQ(ticked(), QList<int>{});
    EXPECT_EQ(frame.AnchorRow(), -1);
    clickTitle(Box);
    EXPECT_EQ(ticked(), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    clickTitle(Cell);
    EXPECT_EQ(ticked().size(), 10);
    clickTitle(Box);
    EXPECT_EQ(ticked(), QList<int>{});
}

TEST_F(Selection, RefusedRowsAreNeverTickedNorUntickedAndLeaveOnReload)
{
    // The handler holds this set by reference, so a number inserted later counts from the next
    // question on.
    std::set<int> refused{3, 6};
    frame.OnCanSelect.set([&](const QVariant& id, bool& canSelect) { canSelect = !refused.contains(id.toInt()); });

    // A plain click on a refused row must not clear the other ticks either, so sn 1 stays.
    clickCell(Cell, 3);
    EXPECT_EQ(ticked(), QList<int>{1});
    clickCell(Box, 6);
    EXPECT_EQ(ticked(), QList<int>{1});
    clickCell(Cell, 2);
    // The range runs from 2 to 8 and skips the refused 3 and 6 without stopping there.
    clickCell(Cell, 8, Qt::LeftButton, shift);
    EXPECT_EQ(ticked(), (QList<int>{2, 4, 5, 7, 8}));
    clickTitle(Box);
    clickTitle(Box);
    EXPECT_EQ(ticked(), (QList<int>{1, 2, 4, 5, 7, 8, 9, 10}));

    // Row 5 is still ticked at this point. The reload asks again about ticked rows and drops it,
    // although the row itself is still in the list.
    refused.insert(5);
    frame.RefreshList();
    EXPECT_EQ(ticked(), (QList<int>{1, 2, 4, 7, 8, 9, 10}));
}

TEST_F(Selection, TheRowBeingAskedIsTheDataSetsActiveRow)
{
    QList<int> mismatches;
    // Leaves canSelect as it came and compares the ID passed in with the sn of the active row. A
    // handler may thus read the other fields of the row in question from the dataset.
    frame.OnCanSelect.set([&](const QVariant& id, bool&) {
        if (adoData.FieldByName("sn")->AsInteger() != id.toInt())
            mismatches.append(id.toInt());
    });
    clickTitle(Box);
    clickTitle(Box);
    EXPECT_EQ(recNo(), 1) << "walks leave the current row alone";
    // After the title's walks this covers the range, the reload and the painting with the same
    // check.
    clickCell(Cell, 2);
    clickCell(Cell, 7, Qt::LeftButton, shift);
    frame.RefreshList();
    render();
    EXPECT_EQ(mismatches, QList<int>{});
}

struct PruneCase {
    const char* name;
    QList<int> tick;
    std::vector<int> removed;
    QList<int> kept;
};

void PrintTo(const PruneCase& c, std::ostream* out)
{
    *out << c.name;
}

class Prune : public Selection, public ::testing::WithParamInterface<PruneCase> { };

TEST_P(Prune, KeepsTheTicksWhoseRowsAreStillThere)
{
    // Removes the tick the first load made, so that just the case's own ticks are in the list.
    frame.SelectList()->Clear();
    for (int sn : GetParam().tick)
        frame.SelectList()->Add(sn);
    for (int sn : GetParam().removed)
        std::erase_if(rows, [sn](const Row& row) { return row.sn == sn; });
    // Moves the remaining rows to other record numbers, so ticks can survive only by their IDs.
    // The expected order stays that of ticking: {2, 7}, though 7 now comes before 2.
    std::reverse(rows.begin(), rows.end());
    frame.RefreshList();
    EXPECT_EQ(ticked(), GetParam().kept);
}

// In the last case the only ticked row disappears. The current row, sn 1, is followed to the end
// of the reversed list and gets ticked instead.
const PruneCase pruneCases[] = {
    {"a few ticks", {2, 4, 7}, {4}, {2, 7}},
    {"many ticks", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {3, 9}, {1, 2, 4, 5, 6, 7, 8, 10}},
    {"no tick left ticks the current row", {4}, {4}, {1}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Prune, ::testing::ValuesIn(pruneCases));

TEST_F(FrameFixture, TicksOfTextKeysSurviveAChangeOfLetterCase)
{
    frame.SetLookField("code");
    frame.SetMultiSelect(true);
    frame.RefreshList();
    for (Row& row : rows)
        row.code = row.code.toLower();
    frame.RefreshList();
    ASSERT_EQ(frame.SelectList()->Count(), 1);
    // The ID in the list has the spelling of the reloaded row, not the one it was ticked with.
    EXPECT_EQ(frame.SelectList()->Get(0), QVariant("c001"));
}

TEST_F(FrameFixture, ManyTicksOfTextKeysSurviveAChangeOfLetterCaseBeyondAscii)
{
    rows[0].code = QStringLiteral("ärger");
    rows[1].code = QStringLiteral("ΣΟΦΙΑ");
    frame.SetLookField("code");
    frame.SetMultiSelect(true);
    frame.RefreshList();
    // The reference is used again after the reload, so the load has to update this same list
    // object and not replace it.
    TVariantList& list = *frame.SelectList();
    list.Clear();
    for (const Row& row : rows) // more ticks than are located one by one
        list.Add(row.code);
    // Even positions go to upper case and odd ones to lower: "ärger" becomes "ÄRGER" and "ΣΟΦΙΑ"
    // becomes "σοφια". Comparing without letter case must work beyond ASCII for these two to be
    // kept.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].code = i % 2 ? rows[i].code.toLower() : rows[i].code.toUpper();
    // Removes the row with sn 6, whose tick must go while the other nine stay.
    rows.erase(rows.begin() + 5);
    frame.RefreshList();

    QStringList kept;
    for (int i = 0; i < list.Count(); ++i)
        kept.append(list.Get(i).toString());
    // The kept ticks must follow the order of ticking and carry the new spelling, which is what
    // the rows hold now.
    QStringList expected;
    for (const Row& row : rows)
        expected.append(row.code);
    EXPECT_EQ(kept.join(u'|').toStdString(), expected.join(u'|').toStdString());
}

TEST_F(FrameFixture, SwitchingOnTicksTheCurrentRowOfANonEmptyListOnly)
{
    frame.SetLookField("sn");
    frame.SetMultiSelect(true);
    EXPECT_EQ(ticked(), QList<int>{}) << "nothing loaded";
    frame.SetMultiSelect(false);
    EXPECT_EQ(frame.SelectList(), nullptr);
    EXPECT_EQ(frame.FindColumn("_Select", false), nullptr);

    frame.RefreshList();
    adoData.SetRecNo(4);
    frame.SetMultiSelect(true);
    EXPECT_EQ(ticked(), QList<int>{4});
    EXPECT_EQ(frame.FindColumn("_Select", false)->Index(), 0);

    // The emptied rows reach the dataset at the refresh below. Switching on then meets a loaded
    // list without a current row and must tick nothing.
    rows.clear();
    frame.SetMultiSelect(false);
    frame.RefreshList();
    frame.SetMultiSelect(true);
    EXPECT_EQ(ticked(), QList<int>{});
}

TEST_F(FrameFixture, TheSelectColumnKeepsTheSameDataColumnsFrozen)
{
    addColumns();
    // With two frozen columns the box column in front makes it three, so the same data columns
    // stay frozen. With none frozen the count must stay 0, or the boxes alone would become frozen.
    for (const auto& [before, on] : {std::pair{2, 3}, std::pair{0, 0}}) {
        grid().SetFrozenCols(before);
        frame.SetMultiSelect(true);
        EXPECT_EQ(grid().FrozenCols(), on);
        frame.SetMultiSelect(false);
        EXPECT_EQ(grid().FrozenCols(), before);
    }
}

TEST_F(FrameFixture, MultiSelectionRemovesOnlyItsOwnGridHandlers)
{
    frame.SetMultiSelect(true);
    int presses = 0;
    // Replaces the handler that multi-selection installed. Switching off must recognise that this
    // one is not its own and leave it, while its title handler is still its own and goes.
    grid().OnMouseDown.set([&](Qt::MouseButton, Qt::KeyboardModifiers, const QPoint&) { ++presses; });
    frame.SetMultiSelect(false);
    ASSERT_TRUE(grid().OnMouseDown.isSet());
    EXPECT_FALSE(grid().OnTitleClick.isSet());
}

} // namespace
} // namespace frametest
