// The list actions, their enabled state, double click, row colours, copying a cell and the
// shortcuts of the frame in front.

#include "ListFrameFixture.h"

#include <QClipboard>
#include <QKeySequence>
#include <QLineEdit>

namespace frametest {
namespace {

// Compares the freshly built frame with a table in ActionList1 order. Nothing is loaded yet, so
// the actions that need a row are disabled, while add, refresh and close are ready.
TEST_F(FrameFixture, ActionsAndMenuEntriesAreLaidOutAsTheListExpects)
{
    struct Expected {
        TListAction* action;
        const char* caption;
        int glyph;
        QKeySequence shortcut;
        bool enabled;
        bool visible;
    };
    const Expected expected[] = {
        {frame.acAdd, "新建", 2, QKeySequence(Qt::Key_Insert), true, true},
        {frame.acOpen, "查看", 19, QKeySequence(Qt::Key_Return), false, false},
        {frame.acEdit, "编辑", 3, {}, false, true},
        {frame.acDel, "删除", 4, QKeySequence(Qt::Key_Delete), false, true},
        {frame.acUndo, "撤销", 6, {}, false, false},
        {frame.acVerify, "复核", 25, {}, false, false},
        {frame.acUnVerify, "取消复核", 29, {}, false, false},
        {frame.acRefresh, "刷新", 11, QKeySequence(Qt::Key_F5), true, true},
        {frame.acFind, "查找", 21, QKeySequence(Qt::CTRL | Qt::Key_F), false, true},
        {frame.acClose, "关闭", 12, {}, true, true},
    };
    // Fatal on a mismatch, because the loop below indexes the list by the table's size.
    ASSERT_EQ(frame.ActionList1().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.caption);
        EXPECT_EQ(frame.ActionList1()[int(i)], e.action);
        EXPECT_EQ(e.action->text(), QString::fromUtf8(e.caption));
        EXPECT_EQ(e.action->toolTip(), QString::fromUtf8(e.caption));
        EXPECT_EQ(e.action->ImageIndex(), e.glyph);
        EXPECT_FALSE(e.action->icon().isNull());
        EXPECT_EQ(e.action->shortcut(), e.shortcut);
        EXPECT_EQ(e.action->shortcutContext(), Qt::WindowShortcut);
        EXPECT_EQ(e.action->isEnabled(), e.enabled) << "before the first load";
        EXPECT_EQ(e.action->isVisible(), e.visible);
    }
    // Also fatal, as the loop reads glyphs 0 to 29; the highest index in the table above is 29.
    ASSERT_EQ(TBaseListFrame::ImageList().size(), 30);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(TBaseListFrame::ImageList()[i].pixmap(16, 16).size(), QSize(16, 16)) << "glyph " << i;

    // The menu has its own order: view and the two verify entries come first, apart from the
    // editing ones.
    const std::vector<grid::TMenuItem*> entries{frame.NacOpen, frame.NacVerify, frame.NacUnVerify, frame.Nac_Sep1,
        frame.NacAdd, frame.NacEdit, frame.NacDel, frame.NacUndo, frame.Nac_Sep2, frame.NacRefresh, frame.NacFind};
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(frame.PopupMenu1->Items()->Items(int(i)), entries[i]) << i;
    // The three entries above this separator are hidden at the start, so it would divide nothing.
    // It appears once a view handler is set.
    EXPECT_FALSE(frame.Nac_Sep1->Visible());
    EXPECT_TRUE(frame.NacEdit->Default());
}

TEST_F(FrameFixture, RowActionsNeedRowsAndWithMultiSelectionATick)
{
    frame.SetLookField("sn");
    addColumns();
    // Reads the live states in the order view, edit, delete, find, which is the order of every
    // expected vector below.
    auto rowActions = [this] {
        return std::vector{frame.acOpen->isEnabled(), frame.acEdit->isEnabled(), frame.acDel->isEnabled(), frame.acFind->isEnabled()};
    };
    frame.RefreshList();
    EXPECT_EQ(rowActions(), (std::vector{false, true, true, true})) << "a hidden action is disabled";
    // Setting a view handler brings the hidden action into view, so after the update it follows
    // the rows as edit and delete do.
    frame.SetOnOpenNode([](const QVariant&) { return false; });
    frame.UpdateActions();
    EXPECT_EQ(rowActions(), (std::vector{true, true, true, true}));

    frame.SetMultiSelect(true);
    // Switching multi-selection on ticks the current row, so the list is emptied to reach the
    // state with rows but no tick. Find works on the whole list and needs none.
    frame.SelectList()->Clear();
    frame.UpdateActions();
    EXPECT_EQ(rowActions(), (std::vector{false, false, false, true}));
    // Column 3 is a data column here, not the tick column, and clicking it is enough to give the
    // row actions a ticked row.
    clickCell(3, 2);
    EXPECT_EQ(rowActions(), (std::vector{true, true, true, true}));

    // Find has a switch of its own: it can be off although there are rows, and it comes back
    // without a reload.
    frame.SetFindEnabled(false);
    EXPECT_FALSE(frame.FindEnabled());
    EXPECT_FALSE(frame.acFind->isEnabled());
    frame.acFind->trigger();
    frame.SetFindEnabled(true);
    EXPECT_TRUE(frame.acFind->isEnabled());

    frame.acEdit->OnExecute.clear();
    frame.UpdateActions();
    EXPECT_FALSE(frame.acEdit->isEnabled()) << "no execute handler";

    // Multi-selection is still on, but with no rows even find has nothing to work on. Only the
    // actions that need no row stay enabled.
    rows.clear();
    frame.RefreshList();
    EXPECT_EQ(rowActions(), (std::vector{false, false, false, false}));
    EXPECT_TRUE(frame.acAdd->isEnabled());
    EXPECT_TRUE(frame.acRefresh->isEnabled());
    EXPECT_TRUE(frame.acClose->isEnabled());
}

// Starts each test on a loaded list, identified by sn and sortable. The handlers in the tests
// change rows the way a real edit would; returning true makes the frame reload, and the tests then
// check which record is current.
class NodeActions : public FrameFixture {
protected:
    void SetUp() override
    {
        frame.SetLookField("sn");
        frame.SetSortEnabled(true);
        addColumns();
        frame.RefreshList();
    }
};

TEST_F(NodeActions, AnEditThatSucceedsKeepsTheRowWhereTheSortOrderMovesIt)
{
    // Row 0 is the title row, so this click sorts by the amount column.
    clickCell(3, 0); // amount ascending: sn order
    adoData.SetRecNo(2);
    QVariantList seen;
    frame.OnEditNode.set([&](const QVariant& id) {
        seen.append(id);
        // Index 1 is sn 2. After the reload the row sorts last of ten, so the frame must find it
        // again by ID: keeping record number 2 would leave another row current.
        rows[1].cents = 99999999; // now the largest amount
        return true;
    });
    frame.acEdit->trigger();
    EXPECT_EQ(seen, QVariantList{2});
    EXPECT_EQ(currentSn(), 2);
    EXPECT_EQ(recNo(), 10);
}

TEST_F(NodeActions, ADeleteThatSucceedsLandsOnTheRowNowAtThatPlace)
{
    frame.OnDelNode.set([&](const QVariant& id) {
        // Removing sn 4 moves sn 5 up to record 4, which becomes current. Later sn 10 goes from
        // the end, its place no longer exists, and the new last row, sn 9, is taken.
        std::erase_if(rows, [&](const Row& row) { return row.sn == id.toInt(); });
        return true;
    });
    adoData.SetRecNo(4);
    frame.acDel->trigger();
    EXPECT_EQ(currentSn(), 5);
    adoData.Last();
    frame.acDel->trigger();
    EXPECT_EQ(currentSn(), 9);
}

TEST_F(NodeActions, AddEndsOnTheNewRowOrStaysWhenNoIdComesBack)
{
    adoData.SetRecNo(3);
    bool giveId = true;
    // The ID comes in null and is passed by reference; what the handler writes there tells the
    // frame which row to go to.
    frame.OnAddNode.set([&](QVariant& id) {
        EXPECT_TRUE(id.isNull());
        // The new row goes in at the front, so all others move down one and a frame that kept only
        // the record number would end on the wrong row.
        rows.insert(rows.begin(), {50, "C050", 1, 0, "0"});
        if (giveId)
            id = 50;
        return true;
    });
    frame.acAdd->trigger();
    EXPECT_EQ(currentSn(), 50);
    // The list now runs 50, 1, 2, 3, 4, so record 5 is sn 4. The second add moves it to record 6,
    // where record 5 would be sn 3.
    adoData.SetRecNo(5);
    giveId = false;
    frame.acAdd->trigger();
    EXPECT_EQ(currentSn(), 4) << "the row that was current, found again by its ID";
}

TEST_F(NodeActions, EventsThatReturnFalseReloadNothing)
{
    frame.OnEditNode.set([](const QVariant&) { return false; });
    frame.OnAddNode.set([](QVariant&) { return false; });
    const int before = refreshes;
    frame.acEdit->trigger();
    frame.acAdd->trigger();
    // Neither event reported a change, so the list is not loaded again; the refresh action reloads
    // once regardless.
    EXPECT_EQ(refreshes, before);
    frame.acRefresh->trigger();
    EXPECT_EQ(refreshes, before + 1);
}

TEST_F(NodeActions, WithTicksEveryRowActionGetsTheFirstTickedRow)
{
    frame.SetMultiSelect(true);
    // Row 6 is ticked before row 3, and the handlers get 6: first means first ticked, not first in
    // the list. The current row, moved to 9 below, plays no part.
    clickCell(1, 6);
    clickCell(1, 3);
    clickCell(1, 1); // unticks the current row ticked when multi-selection started
    adoData.SetRecNo(9);
    QVariantList seen;
    auto record = [&](const QVariant& id) {
        seen.append(id);
        // Returning false prevents a reload between the runs, so all of them see the same ticks.
        return false;
    };
    for (TEditNodeEvent* event : {&frame.OnEditNode, &frame.OnDelNode, &frame.OnVerifyNode, &frame.OnUndoNode, &frame.OnUnVerifyNode})
        event->set(record);
    frame.SetOnOpenNode(record);
    // Calls the execute methods directly, so hidden or disabled actions do not keep their handlers
    // from running. Five here and the view action make six entries.
    for (auto run : {&TBaseListFrame::acEditExecute, &TBaseListFrame::acDelExecute, &TBaseListFrame::acVerifyExecute,
             &TBaseListFrame::acUndoExecute, &TBaseListFrame::acUnVerifyExecute, &TBaseListFrame::acOpenExecute})
        (frame.*run)(nullptr);
    EXPECT_EQ(seen, (QVariantList{6, 6, 6, 6, 6, 6}));

    frame.SelectList()->Clear();
    for (auto run : {&TBaseListFrame::acEditExecute, &TBaseListFrame::acVerifyExecute, &TBaseListFrame::acOpenExecute})
        (frame.*run)(nullptr);
    EXPECT_EQ(seen.size(), 6) << "nothing ticked: nothing runs";
}

TEST_F(NodeActions, DoubleClickRunsTheEditAndViewEntriesThatTheMenuOffers)
{
    QStringList ran;
    frame.OnEditNode.set([&](const QVariant& id) {
        ran << QStringLiteral("edit %1").arg(id.toInt());
        return false;
    });
    // The list is in sn order, so grid row 3 holds sn 3. The title row belongs to no record, and
    // double-clicking it runs nothing.
    doubleClickCell(2, 3);
    doubleClickCell(0, 4); // the row indicator of a data row
    doubleClickCell(2, 0); // the title row
    EXPECT_EQ(ran, (QStringList{"edit 3", "edit 4"}));

    ran.clear();
    // With a view handler set, one double click runs both, edit first and then view, and view
    // becomes the default entry.
    frame.SetOnOpenNode([&](const QVariant& id) {
        ran << QStringLiteral("view %1").arg(id.toInt());
        return true;
    });
    EXPECT_TRUE(frame.acOpen->isVisible());
    EXPECT_TRUE(frame.Nac_Sep1->Visible());
    EXPECT_TRUE(frame.NacOpen->Default());
    const int before = refreshes;
    doubleClickCell(2, 2);
    EXPECT_EQ(ran, (QStringList{"edit 2", "view 2"}));
    EXPECT_EQ(refreshes, before) << "viewing never reloads";

    ran.clear();
    // Both handlers are still set; hiding the actions alone is enough to stop the double click.
    frame.acEdit->setVisible(false);
    frame.acOpen->setVisible(false);
    doubleClickCell(2, 5);
    EXPECT_EQ(ran, QStringList{});
}

TEST_F(NodeActions, DoubleClickGoesThroughAnEntryRebound)
{
    int clicks = 0;
    // Takes the entry off its action, so only its own OnClick can answer. The double click has to
    // go through the menu entry rather than call the edit action directly.
    frame.NacEdit->SetAction(nullptr);
    frame.NacEdit->SetCaption("other");
    frame.NacEdit->OnClick.set([&](grid::TMenuItem*) { ++clicks; });
    doubleClickCell(2, 2);
    EXPECT_EQ(clicks, 1);
}

class RowColours : public FrameFixture {
protected:
    RowColours()
        : FrameFixture(4)
    {
    }
    void SetUp() override
    {
        frame.SetLookField("sn");
        addColumns();
        frame.RefreshList();
    }
    // Background of a data row, sampled in the code column right of its short text.
    QColor background(int row)
    {
        // Multi-selection puts the tick column in front and moves the code column from 2 to 3.
        const int x = frame.MultiSelect() ? 3 : 2;
        const QRect cell = grid().CellRect(x, row);
        return render().pixelColor(cell.right() - 4, cell.top() + 3);
    }
    // Each call paints the grid afresh, so the colours are those of the moment and none are kept
    // between steps.
    std::vector<QColor> backgrounds() { return {background(1), background(2), background(3), background(4)}; }
};

const QColor white(255, 255, 255);
const QColor green(245, 255, 240);
const QColor blue(223, 232, 246);

TEST_F(RowColours, EvenRowsAreGreenAndTheSelectedRowBlue)
{
    // Record 3 is odd and would be white, so its blue can come only from being current.
    adoData.SetRecNo(3);
    EXPECT_EQ(backgrounds(), (std::vector{white, green, blue, green}));
}

TEST_F(RowColours, WithMultiSelectionOnlyTickedRowsAreBlue)
{
    frame.SetMultiSelect(true);
    // Row 1 was ticked when multi-selection started, so clicking 4 and then 1 leaves only row 4
    // ticked. Row 4 turns blue in place of green, while the current row 2 keeps its plain green.
    clickCell(1, 4);
    clickCell(1, 1);
    adoData.SetRecNo(2);
    EXPECT_EQ(backgrounds(), (std::vector{white, green, white, blue}));
}

TEST_F(FrameFixture, CtrlCCopiesTheStoredValueAndCtrlShiftCTheShownText)
{
    frame.SetLookField("sn");
    addColumns();
    grid::TColumnEh* tzlx = frame.FindColumn("l_tzlx", true);
    // The two lists are matched by position: the stored key 0 shows the first text and 5 the
    // second.
    tzlx->KeyList().Assign({"0", "5"});
    tzlx->PickList().Assign({QString::fromUtf8("交易性金融资产"), QString::fromUtf8("交易性金融负债")});
    frame.RefreshList();
    clickCell(4, 2); // sn 2: "0"
    // Emptied so that the text checked next can only come from the key press.
    QApplication::clipboard()->clear();

    QTest::keyClick(&grid(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "0");
    QTest::keyClick(&grid(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("交易性金融资产"));

    // Stored in cents: 123456789 is 1234567.89, shown as 1,234,567.89 in the format set below.
    rows[1].cents = 123456789;
    frame.RefreshList();
    adoData.FieldByName("amount")->SetDisplayFormat("#,##0.00");
    clickCell(3, 2);
    // Alt with Ctrl copies the shown text as well, here with its thousands separators.
    QTest::keyClick(&grid(), Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "1,234,567.89");
    QTest::keyClick(&grid(), Qt::Key_C);
    EXPECT_EQ(QApplication::clipboard()->text(), "1,234,567.89") << "C alone copies nothing";
    EXPECT_EQ(recNo(), 2);
}

// Two frames fill the same form and have the same shortcuts with window context. Qt treats a key
// claimed by two enabled actions of a window as ambiguous and triggers neither, so only the frame
// in front may hold the keys.
TEST(FrameShortcuts, TheFrameBroughtToTheFrontAnswersTheListKeys)
{
    QWidget form;
    form.resize(500, 300);
    TBaseListFrame first(&form);
    TBaseListFrame second(&form);
    std::map<const TBaseListFrame*, QStringList> heard;
    for (TBaseListFrame* frame : {&first, &second}) {
        frame->setGeometry(0, 0, 500, 300);
        frame->OnRefresh.set([&heard, frame](data::TDataSet*&) { heard[frame] << "F5"; });
        frame->OnAddNode.set([&heard, frame](QVariant&) {
            heard[frame] << "Insert";
            return false;
        });
    }
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    // Bringing a frame to the front must also take the keys from the other: second hears F5 and
    // Insert, and after the switch first alone hears the next F5.
    second.SetZOrder(true);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
    first.SetZOrder(true);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);

    EXPECT_EQ(heard[&second], (QStringList{"F5", "Insert"}));
    EXPECT_EQ(heard[&first], QStringList{"F5"});
    // childAt returns the topmost widget at the centre of the form, a point that both frames
    // cover.
    EXPECT_TRUE(first.isAncestorOf(form.childAt(250, 150))) << "the first frame lies on top";
}

TEST(FrameShortcuts, AHiddenActionAnswersAnywhereOnTheFormAndAnEditKeepsItsOwnKeys)
{
    QWidget form;
    form.resize(500, 300);
    // Lies on the form but outside the frame, so keys typed here reach the list only as window
    // shortcuts.
    auto* edit = new QLineEdit(&form);
    TBaseListFrame frame(&form);
    frame.setGeometry(0, 40, 500, 260);
    QStringList heard;
    frame.OnRefresh.set([&heard](data::TDataSet*&) { heard << "F5"; });
    frame.OnDelNode.set([&heard](const QVariant&) {
        heard << "Delete";
        return false;
    });
    // Qt itself leaves out the shortcut of an invisible action, so the frame has to keep this key
    // working while the action stays hidden.
    frame.acRefresh->setVisible(false);
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    frame.SetZOrder(true);

    edit->setFocus();
    edit->setText("IB01");
    edit->setCursorPosition(0);
    QTest::keyClick(edit, Qt::Key_F5);
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(heard, QStringList{"F5"}) << "the hidden refresh answers, Delete stays with the edit";
    EXPECT_EQ(edit->text(), "B01");
    EXPECT_FALSE(frame.acRefresh->isVisible());
    // Enabled() stays true for a hidden action, unlike Qt's isEnabled(), which counts it as
    // disabled.
    EXPECT_TRUE(frame.acRefresh->Enabled());

    // Has no parent form and is never brought to the front by SetZOrder, yet it must answer F5 in
    // its own window, and the frame on the other form must stay silent.
    TBaseListFrame alone; // a window of its own
    alone.OnRefresh.set([&heard](data::TDataSet*&) { heard << "alone"; });
    alone.show();
    QApplication::setActiveWindow(&alone);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&alone));
    QTest::keyClick(alone.DBGridEh1, Qt::Key_F5);
    EXPECT_EQ(heard, (QStringList{"F5", "alone"}));
}

TEST(FrameClose, TheCloseActionClosesTheFormThatHoldsTheFrame)
{
    QWidget form;
    TBaseListFrame frame(&form);
    form.show();
    // The form has to be on screen first, or its being invisible after the trigger would prove
    // nothing.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    frame.acClose->trigger();
    EXPECT_FALSE(form.isVisible());

    TBaseListFrame alone;
    alone.show();
    alone.acClose->trigger();
    EXPECT_TRUE(alone.isVisible()) << "a frame on no form closes nothing";
}

} // namespace
} // namespace frametest
