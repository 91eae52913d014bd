// The grid's model and columns over a real ADO dataset, through a grid on screen.

#include "GridFixture.h"

#include <QSignalSpy>

namespace gridtest {
namespace {

using grid::TColumnEh;
using grid::TGridDataModel;

class GridModel : public GridFixture {
protected:
    TGridDataModel& model() { return *grid.DataModel(); }
    // Rows and columns count from 0 here, while record numbers count from 1: row 0 is sn 1 in
    // unsorted data.
    QVariant cell(int row, int column, int role = Qt::DisplayRole) { return model().data(model().index(row, column), role); }
    QStringList captions()
    {
        QStringList list;
        for (int i = 0; i < model().columnCount(); ++i)
            list << model().headerData(i, Qt::Horizontal).toString();
        return list;
    }
};

// The checking is done mainly by the fixture's model tester, which aborts the run on any breach of
// the item model rules. The steps therefore mix changes to columns, records and source without
// looking at results, and just the final row count is compared.
TEST_F(GridModel, StaysConformingWhileDataAndColumnsChange)
{
    auto columns = addColumns({"vc_isin", "cjje", "l_tzlx", "flag"});
    columns[2]->KeyList().Assign({"0", "5"});
    columns[2]->PickList().Assign({"zero", "five"});
    columns[3]->SetCheckboxes(true);
    columns[3]->SetIndex(0);
    columns[1]->Title()->SetSortMarker(grid::smDownEh);
    dataSet.SetRecNo(7);
    dataSet.SetFilter("vc_isin like 'IB001%'");
    dataSet.SetFiltered(true);
    dataSet.SetSort("cjje DESC");
    // The records are exchanged while the controls are disabled, so the model has to catch up in
    // one go when they are enabled.
    dataSet.DisableControls();
    dataSet.SetRecordset(makeTrades(5));
    dataSet.EnableControls();
    // Deleting a column takes it out of the grid, so columns[0] must not be used after this.
    delete columns[0];
    dataSet.Close();
    dataSet.SetFiltered(false);
    grid.SetDataSource(nullptr);
    grid.SetDataSource(&source);
    dataSet.SetRecordset(makeTrades(3));
    grid.Columns().Clear();
    EXPECT_EQ(model().rowCount(), 3);
}

TEST_F(GridModel, ResetsOncePerDataSetChangeAndFollowsMovesWithoutReset)
{
    addColumns({"sn", "vc_isin"});
    QSignalSpy resets(&model(), &QAbstractItemModel::modelReset);

    // A move changes the view's current index, record 5 being row 4, but not the model's contents,
    // so a reset would be needless.
    dataSet.SetRecNo(5);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(grid.currentIndex().row(), 4);

    dataSet.SetRecordset(makeTrades(30));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model().rowCount(), 30);

    // Setting the text while filtering is off causes no reset; the one counted comes from
    // SetFiltered. The pattern matches IB0001 to IB0009, nine rows, as IB0010 already differs in
    // the fifth character.
    dataSet.SetFilter("vc_isin like 'IB000%'");
    dataSet.SetFiltered(true);
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(model().rowCount(), 9);

    // Three changes between disabling and enabling add up to one reset. Sorted downwards, the
    // first of 30 rows is sn 30, and record 3 becomes row 2.
    dataSet.DisableControls();
    dataSet.SetFiltered(false);
    dataSet.SetSort("sn DESC");
    dataSet.SetRecNo(3);
    dataSet.EnableControls();
    EXPECT_EQ(resets.count(), 3);
    EXPECT_EQ(cell(0, 0).toString(), "30");
    EXPECT_EQ(grid.currentIndex().row(), 2);
}

TEST_F(GridModel, ShowsTheFieldsUntilColumnsAreAddedInCode)
{
    EXPECT_TRUE(grid.Columns().IsDefault());
    EXPECT_EQ(captions(), QStringList({"sn", "vc_isin", "cjje", "flag", "l_tzlx"})) << "hidden columns are not shown";

    TColumnEh* added = addColumns({"CJJE"})[0];
    added->Title()->SetCaption("成交金额");
    EXPECT_FALSE(grid.Columns().IsDefault());
    EXPECT_EQ(captions(), QStringList({"成交金额"}));
    EXPECT_EQ(added->Field(), dataSet.FindField("cjje")) << "bound by name, ASCII case ignored";

    dataSet.SetRecordset(makeTrades(4));
    EXPECT_EQ(captions(), QStringList({"成交金额"})) << "a reload keeps the columns";

    // With the last added column gone, the list falls back to one column for each field that isn't
    // hidden.
    delete added;
    EXPECT_EQ(captions(), QStringList({"sn", "vc_isin", "cjje", "flag", "l_tzlx"}));
}

TEST_F(GridModel, KeyAndPickListsShowPickTextAndKeepStoredValue)
{
    TColumnEh* type = addColumns({"l_tzlx"})[0];
    // The second 5 is a duplicate. Lookup takes the first match, so the third pick text never
    // appears.
    type->KeyList().Assign({"0", "5", "5"});
    type->PickList().Assign({"交易性金融资产", "交易性金融负债", "never shown"});

    // Row 0 is sn 1, an odd number, and so stores 5, the second key; row 1 stores 0, the first.
    EXPECT_EQ(cell(0, 0).toString(), "交易性金融负债");
    EXPECT_EQ(cell(0, 0, TGridDataModel::StoredValueRole).toString(), "5");
    EXPECT_EQ(cell(1, 0).toString(), "交易性金融资产");

    dataSet.SetRecNo(2);
    EXPECT_EQ(type->DisplayText(), "交易性金融资产") << "the current row's text";

    type->KeyList().Assign({"0"});
    type->PickList().Assign({"zero"});
    EXPECT_EQ(cell(0, 0).toString(), "5") << "a value missing from the key list shows its own text";
}

// Check boxes take precedence over everything else, and images over a pick list. A key list counts
// only together with pick texts or images; alone it leaves the column plain.
TEST_F(GridModel, ColumnTypeFollowsSettings)
{
    struct Case {
        const char* name;
        bool checkboxes;
        QStringList keys;
        QStringList picks;
        bool images;
        grid::TColumnEhType expected;
    };
    const Case cases[] = {
        {"plain", false, {}, {}, false, grid::ctCommon},
        {"pick list alone", false, {}, {"a"}, false, grid::ctPickList},
        {"key and pick list", false, {"0"}, {"a"}, false, grid::ctKeyPickList},
        {"key list alone", false, {"0"}, {}, false, grid::ctCommon},
        {"image list", false, {"0"}, {}, true, grid::ctKeyImageList},
        {"check boxes win", true, {"0"}, {"a"}, true, grid::ctCheckboxes},
    };
    for (const Case& c : cases) {
        // A new column for each case, so that no setting of an earlier case, such as its images,
        // carries over.
        TColumnEh* column = addColumns({"l_tzlx"})[0];
        column->SetCheckboxes(c.checkboxes);
        column->KeyList().Assign(c.keys);
        column->PickList().Assign(c.picks);
        if (c.images)
            column->SetImageList({QIcon()});
        EXPECT_EQ(column->GetColumnType(), c.expected) << c.name;
    }
}

TEST_F(GridModel, ColumnSettingsReachTitlesCellsAndView)
{
    auto columns = addColumns({"sn", "vc_isin", "cjje", "flag"});
    // The mask keeps just the horizontal part, so the test doesn't depend on vertical flags in the
    // same value.
    EXPECT_EQ(cell(0, 2, Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, Qt::AlignRight) << "numbers default right";
    EXPECT_EQ(cell(0, 1, Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    columns[1]->SetAlignment(Qt::AlignHCenter);
    EXPECT_EQ(cell(0, 1, Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

    columns[0]->Title()->SetAlignment(Qt::AlignHCenter);
    columns[0]->Title()->SetSortMarker(grid::smUpEh);
    EXPECT_EQ(model().headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(model().headerData(0, Qt::Horizontal, TGridDataModel::SortMarkerRole).toInt(), grid::smUpEh);
    EXPECT_EQ(model().headerData(1, Qt::Horizontal, TGridDataModel::SortMarkerRole).toInt(), grid::smNoneEh);

    // Widths travel both ways: set on the column they reach the view, and dragged in the view they
    // come back to the column.
    columns[2]->SetWidth(120);
    EXPECT_EQ(grid.columnWidth(2), 120);
    grid.horizontalHeader()->resizeSection(2, 80);
    EXPECT_EQ(columns[2]->Width(), 80) << "a width dragged in the title row is the column's";

    // The order is now flag, sn, vc_isin, cjje, but the vector keeps the order of creation:
    // columns[3] is flag, at index 0.
    columns[3]->SetIndex(0);
    EXPECT_EQ(captions(), QStringList({"flag", "sn", "vc_isin", "cjje"}));
    delete addColumns({"l_tzlx"})[0];
    EXPECT_EQ(grid.columnWidth(columns[2]->Index()), 80) << "widths survive moves, additions and removals";
    // Four columns allow 0 to 3, so 4 is one past the end.
    columns[3]->SetIndex(4);
    EXPECT_EQ(columns[3]->Index(), 0) << "an index outside the list is ignored";

    columns[1]->SetVisible(false);
    EXPECT_TRUE(grid.isColumnHidden(columns[1]->Index()));
    // With vc_isin hidden, the visible ones are flag 1, sn 2 and cjje 3.
    EXPECT_EQ(grid.ColumnAtCoord(3), columns[2]) << "grid column numbers skip hidden columns";

    columns[3]->SetCheckboxes(true);
    // Model column 0 is flag, true for odd sn: row 0 holds sn 1 and is checked, row 1 holds sn 2
    // and isn't.
    EXPECT_EQ(cell(0, 0, Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(cell(1, 0, Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

// The unflagged sn keeps its 50 pixels and the other two share the rest by their own widths, 100
// to 300. In a client area of 410 pixels that would leave 360, shared as 90 and 270.
TEST_F(GridModel, AutoFitSharesTheClientWidthAmongFlaggedColumns)
{
    auto columns = addColumns({"sn", "vc_isin", "cjje"});
    columns[0]->SetWidth(50);
    columns[1]->SetWidth(100);
    columns[2]->SetWidth(300);
    columns[1]->SetAutoFitColWidth(true);
    columns[2]->SetAutoFitColWidth(true);
    grid.SetAutoFitColWidths(true);

    const int client = grid.viewport()->width();
    EXPECT_EQ(grid.columnWidth(0), 50);
    EXPECT_EQ(grid.columnWidth(0) + grid.columnWidth(1) + grid.columnWidth(2), client);
    // A rounding error of one pixel in column 1 counts three times here, hence the tolerance of 3.
    EXPECT_NEAR(grid.columnWidth(2), 3 * grid.columnWidth(1), 3);
    EXPECT_EQ(columns[2]->Width(), 300) << "the column keeps its own width";
}

TEST_F(GridModel, SelectedColumnAndFieldAndThePublishedDataSource)
{
    EXPECT_EQ(grid.property("DataSource").value<data::TDataSource*>(), &source);
    addColumns({"sn", "vc_isin"});
    grid.SetSelectedIndex(1);
    EXPECT_EQ(grid.SelectedIndex(), 1);
    EXPECT_EQ(grid.SelectedField(), dataSet.FindField("vc_isin"));
    // A closed dataset leaves no field to select, though the column itself remains in the grid.
    dataSet.Close();
    EXPECT_EQ(grid.SelectedField(), nullptr);
}

} // namespace
} // namespace gridtest
