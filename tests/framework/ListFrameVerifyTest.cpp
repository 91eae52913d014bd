// Verification columns and modes, red rows, and the frame's own drawing of check boxes.

#include "ListFrameFixture.h"

namespace frametest {
namespace {

// Field names by column index, which is the order from left to right.
QStringList fieldOrder(grid::TDBGridEh& grid)
{
    QStringList fields;
    for (int i = 0; i < grid.Columns().Count(); ++i)
        fields << grid.Columns().Items(i)->FieldName();
    return fields;
}

struct Shown {
    bool verify, undo, unVerify;
    friend bool operator==(const Shown&, const Shown&) = default;
    // Prints three digits, so 110 means that verify and undo show and unVerify doesn't.
    friend std::ostream& operator<<(std::ostream& out, const Shown& s) { return out << s.verify << s.undo << s.unVerify; }
};

Shown shown(const TBaseListFrame& frame)
{
    return {frame.acVerify->isVisible(), frame.acUndo->isVisible(), frame.acUnVerify->isVisible()};
}

// The status column goes to the front, or directly behind the check boxes when they are there, and
// the other two go to the end. The order in which the two features are switched on makes no
// difference.
TEST_F(FrameFixture, VerificationColumnsGoBehindTheBoxesOrFirstAndComeOffAgain)
{
    addColumns();
    frame.SetVerifyEnabled(true);
    EXPECT_EQ(fieldOrder(grid()), (QStringList{"L_XGBZ", "sn", "code", "amount", "VC_MAKER", "VC_FHR"}));
    frame.SetMultiSelect(true);
    EXPECT_EQ(fieldOrder(grid()).mid(0, 2), (QStringList{"_Select", "L_XGBZ"}));

    // This time the check box column is already present when the status column is added, so it has
    // to take index 1 and not 0.
    frame.SetVerifyEnabled(false);
    frame.SetVerifyEnabled(true);
    EXPECT_EQ(fieldOrder(grid()), (QStringList{"_Select", "L_XGBZ", "sn", "code", "amount", "VC_MAKER", "VC_FHR"}));
    grid::TColumnEh* status = frame.FindColumn("l_xgbz", false);
    EXPECT_EQ(status->Title()->Caption(), QString::fromUtf8("状态"));
    // Key and text belong together by position: a stored 2 is shown as 修改.
    EXPECT_EQ(status->KeyList().Items(), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(status->PickList().Items(), (QStringList{"新增", "修改", "删除"}));
    EXPECT_EQ(frame.FindColumn("VC_FHR", false)->Title()->Caption(), QString::fromUtf8("复核人"));

    frame.SetVerifyEnabled(false);
    EXPECT_EQ(fieldOrder(grid()), (QStringList{"_Select", "sn", "code", "amount"}));
}

TEST_F(FrameFixture, TheStatusColumnKeepsTheSameDataColumnsFrozen)
{
    addColumns();
    // One frozen column means sn. Every column put in front of it must raise the number by one, or
    // sn would scroll away; taking the two off again must bring the number back to 1.
    grid().SetFrozenCols(1);
    frame.SetVerifyEnabled(true);
    EXPECT_EQ(grid().FrozenCols(), 2);
    frame.SetMultiSelect(true);
    EXPECT_EQ(grid().FrozenCols(), 3);
    frame.SetVerifyEnabled(false);
    frame.SetMultiSelect(false);
    EXPECT_EQ(grid().FrozenCols(), 1);
}

// The verify action shows whenever verification is on, while undo and unVerify each follow their
// own mode. Setting modes with verification off has no visible effect.
TEST_F(FrameFixture, ModesDecideWhichActionsShowAndNoModeSwitchesVerificationOff)
{
    EXPECT_EQ(frame.VerifyModes(), TBaseListFrame::vmUndo);
    EXPECT_EQ(shown(frame), (Shown{false, false, false}));
    frame.SetVerifyEnabled(true);
    EXPECT_EQ(shown(frame), (Shown{true, true, false}));
    frame.SetVerifyModes(TBaseListFrame::vmUnVerify);
    EXPECT_EQ(shown(frame), (Shown{true, false, true}));
    frame.SetVerifyModes(TBaseListFrame::vmUndo | TBaseListFrame::vmUnVerify);
    EXPECT_EQ(shown(frame), (Shown{true, true, true}));
    EXPECT_TRUE(frame.NacUnVerify->Visible()) << "the menu entry follows its action";

    // Without a mode, verification switches itself off and takes its columns away, so the state
    // "on without a mode" can't arise.
    frame.SetVerifyModes({});
    EXPECT_FALSE(frame.VerifyEnabled());
    EXPECT_EQ(frame.FindColumn("L_XGBZ", false), nullptr);
    EXPECT_EQ(shown(frame), (Shown{false, false, false}));

    frame.SetVerifyEnabled(true);
    EXPECT_FALSE(frame.VerifyEnabled()) << "no mode, no verification";
    EXPECT_EQ(frame.FindColumn("VC_MAKER", false), nullptr);
    // A mode makes switching on possible again but doesn't do it; that takes another
    // SetVerifyEnabled(true).
    frame.SetVerifyModes(TBaseListFrame::vmUndo);
    EXPECT_FALSE(frame.VerifyEnabled());
}

class Drawing : public FrameFixture {
protected:
    Drawing()
        : FrameFixture(4)
    {
    }
    // Pixels of the row that are clearly red.
    int redPixels(int row)
    {
        const QImage image = render();
        int count = 0;
        // Spans the first to the last grid column of the row, so red in one cell is enough.
        const QRect cells = grid().CellRect(1, row).united(grid().CellRect(grid().Columns().Count(), row));
        for (int y = cells.top(); y <= cells.bottom(); ++y)
            for (int x = cells.left(); x <= cells.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The limits leave room for the blended edges of smoothed letters, which are not
                // pure red. A true condition adds 1.
                count += c.red() > 200 && c.green() < 80 && c.blue() < 80;
            }
        return count;
    }
};

TEST_F(Drawing, ChangedRowsAreRedWhileVerificationIsOn)
{
    // Index 1 is sn 2, shown in grid row 2; row 1 stays unchanged for comparison.
    rows[1].status = 2;
    frame.SetLookField("sn");
    addColumns();
    frame.RefreshList();
    // Moves the current row away from rows 1 and 2, so that its own colours can't disturb the
    // count.
    adoData.SetRecNo(4);
    EXPECT_EQ(redPixels(2), 0);
    frame.SetVerifyEnabled(true);
    EXPECT_GT(redPixels(2), 0);
    EXPECT_EQ(redPixels(1), 0);
    frame.SetVerifyEnabled(false);
    EXPECT_EQ(redPixels(2), 0);
}

TEST_F(Drawing, CheckBoxesAreCentredInWideCellsAndFillNarrowOnes)
{
    frame.SetLookField("sn");
    frame.SetMultiSelect(true);
    addColumns();
    frame.RefreshList();
    const QColor shadow(128, 128, 128);
    const QColor green(245, 255, 240); // row 2's background
    grid::TColumnEh* boxes = frame.FindColumn("_Select", false);
    // The cell that is drawn excludes the column's grid line on the right.
    boxes->SetWidth(31);
    QRect cell = grid().CellRect(1, 2);
    QImage image = render();
    // The same rule for the height: the grid line comes off first, then half of the rest less 6
    // gives the top edge.
    const int top = cell.top() + (cell.height() - 1) / 2 - 6;
    EXPECT_EQ(image.pixelColor(cell.left() + 9, top), shadow) << "a 30 pixel cell: the box starts at 9";
    EXPECT_EQ(image.pixelColor(cell.left() + 8, top), green);
    EXPECT_EQ(image.pixelColor(cell.left() + 21, top + 6), QColor(Qt::white)) << "and is 13 wide";
    EXPECT_EQ(image.pixelColor(cell.left() + 22, top + 6), green);

    // 10 pixels are left, fewer than the box's 13, so the box starts at the cell's left edge and
    // its last pixel is 9. Cell and picture must be taken anew after the width change.
    boxes->SetWidth(11);
    cell = grid().CellRect(1, 2);
    image = render();
    EXPECT_EQ(image.pixelColor(cell.left(), top), shadow) << "a 10 pixel cell: the box is the cell's width";
    EXPECT_EQ(image.pixelColor(cell.left() + 7, top), shadow);
    EXPECT_EQ(image.pixelColor(cell.left() + 9, top + 6), QColor(Qt::white));
}

TEST_F(Drawing, ARefusedRowGetsADisabledEmptyBox)
{
    frame.SetLookField("sn");
    frame.SetMultiSelect(true);
    addColumns();
    frame.RefreshList();
    // Both ids are in the list, but the handler below refuses 3. Row 2 is thus ticked, row 3
    // refused though listed, and row 4 allowed but not listed.
    frame.SelectList()->Add(2);
    frame.SelectList()->Add(3);
    frame.OnCanSelect.set([](const QVariant& id, bool& canSelect) { canSelect = id.toInt() != 3; });
    // Drawn after the list and the handler are set; both lambdas read this one picture.
    const QImage image = render();
    // A point near the box's top left corner that the tick doesn't cover, so it shows the fill:
    // white when enabled, grey when disabled.
    auto interior = [&](int row) {
        const QRect cell = grid().CellRect(1, row);
        const QRect box(cell.left() + (cell.width() - 1) / 2 - 6, cell.top() + (cell.height() - 1) / 2 - 6, 13, 13);
        return image.pixelColor(box.left() + 2, box.top() + 2);
    };
    // A point on the tick's stroke. It is black if ticked and otherwise has the colour of the
    // fill.
    auto tick = [&](int row) {
        const QRect cell = grid().CellRect(1, row);
        const QRect box(cell.left() + (cell.width() - 1) / 2 - 6, cell.top() + (cell.height() - 1) / 2 - 6, 13, 13);
        return image.pixelColor(box.left() + 3, box.top() + 5);
    };
    EXPECT_EQ(interior(2), QColor(Qt::white));
    EXPECT_EQ(tick(2), QColor(Qt::black)) << "ticked";
    EXPECT_EQ(interior(3), QColor(212, 208, 200)) << "disabled";
    EXPECT_EQ(tick(3), QColor(212, 208, 200)) << "and unticked although the list holds it";
    EXPECT_EQ(interior(4), QColor(Qt::white));
    EXPECT_EQ(tick(4), QColor(Qt::white));
}

} // namespace
} // namespace frametest
