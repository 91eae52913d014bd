// Title-click sorting with its markers across reloads, and the column chooser of the context menu.

#include "ListFrameFixture.h"

#include <QContextMenuEvent>

namespace frametest {
namespace {

using grid::smDownEh;
using grid::smNoneEh;
using grid::smUpEh;

// Grid column numbers: 1 sn, 2 code, 3 amount.
struct SortCase {
    const char* name;
    // Grid column numbers whose titles are clicked, in this order, on a grid that starts unsorted.
    std::vector<int> titleClicks;
    const char* sort;
    std::vector<grid::TSortMarkerEh> markers; // sn, code, amount
    // The sn expected in the first record after the last click, which shows that the data moved
    // and not just the Sort text.
    int firstSn;
};

void PrintTo(const SortCase& c, std::ostream* out)
{
    *out << c.name;
}

class Sorting : public FrameFixture {
protected:
    void SetUp() override
    {
        // The codes run from C99 for sn 1 down to C90 for sn 10, two digits each, so text order is
        // also number order and an ascending code sort puts sn 10 first.
        for (Row& row : rows)
            row.code = QStringLiteral("C%1").arg(100 - row.sn); // code order is the reverse of sn
        rows[2].cents = 999999; // sn 3 has the largest amount
        frame.SetLookField("sn");
        frame.SetSortEnabled(true);
        addColumns();
        frame.RefreshList();
    }
    std::vector<grid::TSortMarkerEh> markers()
    {
        std::vector<grid::TSortMarkerEh> list;
        for (int i = 0; i < grid().Columns().Count(); ++i)
            list.push_back(grid().Columns().Items(i)->Title()->SortMarker());
        return list;
    }
    // Record numbers count from 1, so this reads the top record in the present sort order.
    int firstSn() { return adoData.FieldByName("sn")->ValueAt(1).toInt(); }
};

class SortClicks : public Sorting, public ::testing::WithParamInterface<SortCase> { };

TEST_P(SortClicks, SortByTheFieldInTheDirectionTheMarkersSay)
{
    // Row 0 is the title row, so each x clicks the title of that grid column.
    for (int x : GetParam().titleClicks)
        clickCell(x, 0);
    EXPECT_EQ(adoData.Sort(), GetParam().sort);
    EXPECT_EQ(markers(), GetParam().markers);
    EXPECT_EQ(firstSn(), GetParam().firstSn);
}

// A repeated click turns the direction round, while a click on a new column takes over the
// direction marked on the old one. After {3, 3} amount is marked down, so the click on 2 gives
// "code DESC" and C99, sn 1, comes first. After {1, 2} the marker was up, so code ascends and C90,
// sn 10, leads. The marker moves with the click; no case leaves two columns marked.
const SortCase sortCases[] = {
    {"first click ascending", {3}, "amount ASC", {smNoneEh, smNoneEh, smUpEh}, 1},
    {"second click descending", {3, 3}, "amount DESC", {smNoneEh, smNoneEh, smDownEh}, 3},
    {"third click ascending again", {3, 3, 3}, "amount ASC", {smNoneEh, smNoneEh, smUpEh}, 1},
    {"another column takes the marked direction", {3, 3, 2}, "code DESC", {smNoneEh, smDownEh, smNoneEh}, 1},
    {"another column after ascending sorts ascending", {1, 2}, "code ASC", {smNoneEh, smUpEh, smNoneEh}, 10},
};

INSTANTIATE_TEST_SUITE_P(Cases, SortClicks, ::testing::ValuesIn(sortCases));

TEST_F(Sorting, TheCurrentRowStaysCurrentAtItsNewPlace)
{
    // Before the click the records stand in sn order, so record 3 is sn 3. Its code is C97, the
    // eighth of C90 to C99, hence record number 8 after the ascending sort.
    adoData.SetRecNo(3);
    clickCell(2, 0);
    EXPECT_EQ(currentSn(), 3);
    EXPECT_EQ(recNo(), 8);
}

TEST_F(Sorting, ReloadsKeepOrderAndMarkersAndSwitchingOffKeepsTheLastOnes)
{
    clickCell(3, 0);
    clickCell(3, 0);
    // Its amount exceeds the 999999 cents of sn 3, so sn 11 comes first only if the reload applies
    // the descending order to the new data as well.
    rows.push_back({11, "C011", 100000000, 0, "0"});
    frame.RefreshList();
    EXPECT_EQ(adoData.Sort(), "amount DESC");
    EXPECT_EQ(firstSn(), 11);
    EXPECT_EQ(markers(), (std::vector{smNoneEh, smNoneEh, smDownEh}));

    frame.SetSortEnabled(false);
    EXPECT_FALSE(grid().TitleButtons());
    // With sorting still on, this click would have taken the marked direction and given "code
    // DESC".
    clickCell(2, 0);
    EXPECT_EQ(adoData.Sort(), "amount DESC");
    EXPECT_EQ(markers(), (std::vector{smNoneEh, smNoneEh, smDownEh}));
}

TEST_F(FrameFixture, TheCheckBoxTitleDoesNotSort)
{
    frame.SetLookField("sn");
    frame.SetSortEnabled(true);
    frame.SetMultiSelect(true);
    addColumns();
    frame.RefreshList();
    // With multiple selection on, grid column 1 is the check box column and sn has moved to 2.
    clickCell(1, 0);
    EXPECT_EQ(adoData.Sort(), "");
    EXPECT_EQ(frame.FindColumn("_Select", false)->Title()->SortMarker(), smNoneEh);
}

class ColumnChooser : public FrameFixture {
protected:
    // The column chooser is left off here, so that a test can count the menu's own entries or set
    // a popup handler before switching it on.
    void SetUp() override
    {
        frame.SetLookField("sn");
        addColumns();
        frame.RefreshList();
    }
    grid::TMenuItem* root() { return frame.PopupMenu1->Items(); }
    // Looked up by caption on every call, so a test needs no pointer kept from an earlier opening.
    grid::TMenuItem* show() { return root()->Find(QStringLiteral("显示")); }
    // Opens the menu the way a right click does, then hides it so that the next call is a new
    // opening. It returns void because ASSERT_TRUE can only stand in a void function.
    void openMenu()
    {
        QWidget* cells = grid().viewport();
        // The event goes to the viewport, which has its own origin below the title row, so the
        // cell's position must be translated from grid coordinates.
        const QPoint pos = cells->mapFrom(&grid(), cellCentre(2, 2));
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, cells->mapToGlobal(pos));
        QApplication::sendEvent(cells, &event);
        ASSERT_TRUE(frame.PopupMenu1->isVisible());
        frame.PopupMenu1->hide();
    }
    // Needs the submenu to exist, so call openMenu() first with the chooser switched on.
    grid::TMenuItem* entry(const char* caption) { return show()->Find(QString::fromUtf8(caption)); }
    QList<bool> visible()
    {
        QList<bool> list;
        for (int i = 0; i < grid().Columns().Count(); ++i)
            list.append(grid().Columns().Items(i)->Visible());
        return list;
    }
};

TEST_F(ColumnChooser, FirstOpeningAppendsASeparatorAndOneCheckedEntryPerColumn)
{
    // Counted before the chooser adds anything: the separator then lands at index entries and the
    // submenu at entries + 1.
    const int entries = root()->Count();
    frame.SetColVisibility(true);
    openMenu();
    ASSERT_NE(show(), nullptr);
    EXPECT_EQ(show()->MenuIndex(), entries + 1);
    EXPECT_TRUE(root()->Items(entries)->IsLine());
    EXPECT_TRUE(show()->Visible());
    ASSERT_EQ(show()->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(show()->Items(i)->Caption(), grid().Columns().Items(i)->Title()->Caption());
        EXPECT_EQ(show()->Items(i)->Tag(), i);
        EXPECT_TRUE(show()->Items(i)->Checked());
    }
    openMenu();
    EXPECT_EQ(root()->Count(), entries + 2) << "made once";
}

TEST_F(ColumnChooser, ChoosingAnEntryHidesAndShowsItsColumnButNeverTheLastOne)
{
    frame.SetColVisibility(true);
    openMenu();
    entry("CODE")->trigger();
    EXPECT_EQ(visible(), (QList<bool>{true, false, true}));
    openMenu();
    EXPECT_FALSE(entry("CODE")->Checked());
    entry("CODE")->trigger();
    EXPECT_EQ(visible(), (QList<bool>{true, true, true}));

    // CODE is visible again here. Hiding SN and AMOUNT leaves it as the last column, and choosing
    // it then changes nothing.
    openMenu();
    entry("SN")->trigger();
    entry("AMOUNT")->trigger();
    openMenu();
    entry("CODE")->trigger();
    EXPECT_EQ(visible(), (QList<bool>{false, true, false}));
}

TEST_F(ColumnChooser, ColumnsTitledAlikeShareOneEntryThatActsOnTheLaterColumn)
{
    // Two columns are now titled CODE, at indexes 1 and 2. The single entry carries Tag 2, so
    // triggering it hides amount and leaves the code column alone.
    frame.SetColumnSpec(frame.FindColumn("amount", false), "title=CODE");
    frame.SetColVisibility(true);
    openMenu();
    ASSERT_EQ(show()->Count(), 2);
    EXPECT_EQ(entry("CODE")->Tag(), 2);
    entry("CODE")->trigger();
    EXPECT_EQ(visible(), (QList<bool>{true, true, false}));
}

TEST_F(ColumnChooser, SwitchingOffHidesTheSubmenuAndTheEarlierPopupHandlerKeepsRunning)
{
    int earlier = 0;
    // Set before the chooser is switched on, because the test is about a handler that is already
    // there at that moment.
    frame.PopupMenu1->OnPopup.set([&](grid::TPopupMenu*) { ++earlier; });
    frame.SetColVisibility(true);
    openMenu();
    const int at = show()->MenuIndex();

    frame.SetColVisibility(false);
    EXPECT_FALSE(show()->Visible());
    EXPECT_FALSE(root()->Items(at - 1)->Visible());
    openMenu();
    EXPECT_FALSE(show()->Visible());

    frame.SetColVisibility(true);
    openMenu();
    EXPECT_TRUE(show()->Visible());
    EXPECT_TRUE(root()->Items(at - 1)->Visible());
    EXPECT_EQ(show()->MenuIndex(), at);
    // One call for each openMenu(), including the one made while the chooser was off.
    EXPECT_EQ(earlier, 3);
}

TEST_F(ColumnChooser, MenuPathsAreFoundByCaptionAndEmptyPiecesFindNothing)
{
    EXPECT_EQ(frame.PopupMenu1->FindMenuPath(QString::fromUtf8("刷新"), false, nullptr), frame.NacRefresh);
    // Creation is allowed in these three calls, yet a blank path, an empty middle piece and an
    // empty last piece all give null.
    EXPECT_EQ(frame.PopupMenu1->FindMenuPath("  ", true, nullptr), nullptr);
    EXPECT_EQ(frame.PopupMenu1->FindMenuPath("a||b", true, nullptr), nullptr);
    EXPECT_EQ(frame.PopupMenu1->FindMenuPath("a|", true, nullptr), nullptr);
    // Passing true creates what is missing: X as a submenu with Y inside it. The lookup below must
    // return that same item despite the blanks and the other letter case.
    grid::TMenuItem* made = frame.PopupMenu1->FindMenuPath("X|Y", true, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Parent()->Caption(), "X");
    EXPECT_EQ(frame.PopupMenu1->FindMenuPath(" x|y ", false, nullptr), made);
}

} // namespace
} // namespace frametest
