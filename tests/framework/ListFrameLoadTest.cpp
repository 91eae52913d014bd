// The load: binding, re-positioning by node ID, key fields, keys read from the recordset, and
// the clean-up that runs in every case.

#include "ListFrameFixture.h"
#include "tests/support/FieldDefs.h"

#include <functional>
#include <stdexcept>

namespace frametest {
namespace {

using Mutation = std::function<void(std::vector<Row>&)>;

void removeSn(std::vector<Row>& rows, int sn)
{
    // Goes by sn and not by position, so it also works on reordered rows; an sn that is not there
    // changes nothing.
    std::erase_if(rows, [sn](const Row& row) { return row.sn == sn; });
}

struct RepositionCase {
    const char* name;
    int startRecNo;
    // Works on the server's rows. The loaded recordset is a separate copy, so the frame sees the
    // change at the next load.
    Mutation change;
    int loadSn; // 0: the refresh operation; otherwise LoadList with that node ID
    int expectedSn;
};

void PrintTo(const RepositionCase& c, std::ostream* out)
{
    *out << c.name;
}

class Reposition : public FrameFixture, public ::testing::WithParamInterface<RepositionCase> { };

TEST_P(Reposition, EndsOnTheSameRowOrWhereTheRulesSay)
{
    frame.SetLookField("sn");
    addColumns();
    frame.RefreshList();
    // The current row is chosen before the rows change, because the load has to carry this
    // position over to the new recordset.
    adoData.SetRecNo(GetParam().startRecNo);
    GetParam().change(rows);

    if (GetParam().loadSn == 0)
        frame.RefreshList();
    else
        frame.LoadList(GetParam().loadSn);

    EXPECT_EQ(currentSn(), GetParam().expectedSn);
    // The model counts rows from 0 and the dataset counts records from 1.
    EXPECT_EQ(grid().currentIndex().row() + 1, recNo()) << "the grid shows the current row";
}

// With sn 5 gone, a refresh ends on the first row, but LoadList(5) stays at record 5, which is now
// sn 6. Where the list has become shorter the number is cut to its end: record 10 of 9 gives sn 9,
// and record 8 of 3 gives sn 3.
const RepositionCase repositionCases[] = {
    {"refresh keeps the row when it moved", 3, [](auto& r) { std::reverse(r.begin(), r.end()); }, 0, 3},
    {"refresh after the row vanished stays where the reload put it", 5, [](auto& r) { removeSn(r, 5); }, 0, 1},
    {"load of an edited row follows it", 2, [](auto& r) { std::reverse(r.begin(), r.end()); }, 2, 2},
    {"load of a deleted row takes its record number", 5, [](auto& r) { removeSn(r, 5); }, 5, 6},
    {"load of the deleted last row takes the new last", 10, [](auto& r) { removeSn(r, 10); }, 10, 9},
    {"load of a new row goes there", 4, [](auto& r) { r.push_back({99, "C099", 1, 0, "0"}); }, 99, 99},
    {"load of a row not found keeps a shorter list's end", 8, [](auto& r) { r.resize(3); }, 42, 3},
};

INSTANTIATE_TEST_SUITE_P(Cases, Reposition, ::testing::ValuesIn(repositionCases));

TEST_F(FrameFixture, LoadWithoutRefreshHandlerDoesNothing)
{
    // A frame of its own is needed, since the fixture has already given its frame a refresh
    // handler.
    TBaseListFrame bare;
    bare.SetLookField("sn");
    bare.LoadList(QVariant());
    bare.RefreshList();
    EXPECT_EQ(bare.dsData->DataSet(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(bare.GetNodeID().isNull());
}

TEST_F(FrameFixture, FirstLoadMakesTheFirstFieldTheKeyAndBindsTheGrid)
{
    // No key field is set beforehand, so the load has to take sn, the first field of the
    // recordset.
    frame.RefreshList();
    EXPECT_EQ(frame.dsData->DataSet(), &adoData);
    EXPECT_EQ(frame.LookField(), "sn");
    EXPECT_EQ(recNo(), 1);
    EXPECT_EQ(frame.GetNodeID(), QVariant(1));
    EXPECT_EQ(grid().DataModel()->rowCount(), 10);
}

TEST_F(FrameFixture, LoadShowsTheHourglassAndSuspendsUpdatesAndRestoresBothOnFailure)
{
    frame.SetLookField("sn");
    // The frame learns of the dataset through the handler, so one load must have bound it before a
    // later load can suspend its updates.
    frame.RefreshList();
    bool fail = false;
    std::vector<std::pair<Qt::CursorShape, bool>> seen;
    frame.OnRefresh.set([&](data::TDataSet*& dataSet) {
        // Both states are noted on entry, before the throw, so the failing load is covered as
        // well. The arrow stands for no override cursor and makes the check below fail.
        const QCursor* cursor = QApplication::overrideCursor();
        seen.push_back({cursor ? cursor->shape() : Qt::ArrowCursor, adoData.ControlsDisabled()});
        if (fail)
            throw std::runtime_error("host down");
        dataSet = &adoData;
        adoData.SetRecordset(recordsetOf(rows));
    });
    frame.RefreshList();
    fail = true;
    EXPECT_THROW(frame.RefreshList(), std::runtime_error);

    ASSERT_EQ(seen.size(), 2u);
    for (const auto& [shape, suspended] : seen) {
        EXPECT_EQ(shape, Qt::WaitCursor);
        EXPECT_TRUE(suspended);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(adoData.ControlsDisabled());
    // The failed load never assigned dataSet, and the earlier binding must survive that.
    EXPECT_EQ(frame.dsData->DataSet(), &adoData);
}

TEST_F(FrameFixture, AKeyFieldTheDataSetLacksFailsTheLoadAndPaintingStaysQuiet)
{
    frame.SetLookField("nosuch");
    frame.SetMultiSelect(true);
    EXPECT_THROW(frame.RefreshList(), data::EDatabaseError);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The box column is painted with a key that cannot be read. Painting has to swallow that,
    // while GetNodeID called directly still throws.
    render();
    EXPECT_THROW(frame.GetNodeID(), data::EDatabaseError);
}

TEST_F(FrameFixture, SeveralKeyFieldsGiveArrayIdsLocatedWithoutLetterCase)
{
    // The blanks around the list must be ignored. With several fields a node ID is a list of
    // values in the order of the key fields.
    frame.SetLookField(" sn;code ");
    frame.RefreshList();
    adoData.SetRecNo(2);
    EXPECT_EQ(frame.GetNodeID(), QVariant(QVariantList{2, "C002"}));

    frame.LoadList(QVariantList{7, "c007"});
    EXPECT_EQ(currentSn(), 7);
}

TEST_F(FrameFixture, TextKeysAreLocatedWithoutLetterCase)
{
    frame.SetLookField("code");
    frame.RefreshList();
    frame.LoadList(QStringLiteral("c004"));
    EXPECT_EQ(currentSn(), 4);
}

// Keys of six decimals that differ only in the fifth: the dataset's own field keeps four.
ado::RecordsetPtr wideKeys(int scale, bool hiddenCode = false)
{
    std::vector<ado::FieldDef> fields{testfields::numeric("k", scale), testfields::field("code", ado::adVarWChar)};
    fields[1].hidden = hiddenCode;
    auto store = std::make_shared<ado::RowStore>(fields);
    // At six decimals the keys are 1.000010, 1.000020 and 2.000000. Five decimals still keep the
    // first two apart; at four both become 1.0000.
    for (const auto& [mantissa, code] : {std::pair{1000010, "A"}, std::pair{1000020, "B"}, std::pair{2000000, "C"}}) {
        store->beginRow();
        store->setDecimal(0, ado::Decimal(mantissa, 6).rescaled(scale).value());
        store->setString(1, QString::fromLatin1(code));
        store->endRow();
    }
    return ado::Recordset::create(store);
}

TEST_F(FrameFixture, WideDecimalKeysAreReadFromTheRecordsetWithAllTheirDecimals)
{
    frame.OnRefresh.set([this](data::TDataSet*& dataSet) {
        dataSet = &adoData;
        adoData.SetRecordset(wideKeys(6));
    });
    frame.SetLookField("k");
    frame.SetMultiSelect(true);
    frame.RefreshList();
    ASSERT_TRUE(frame.KeysFromRecordset());

    adoData.SetRecNo(2);
    EXPECT_EQ(frame.GetNodeID(), QVariant::fromValue(ado::Decimal(1000020, 6)));
    // Reads the ID and locates it again. Compared at four decimals it would match the first record
    // too, so ending on record 2 shows that the full key was used.
    frame.LoadList(frame.GetNodeID());
    EXPECT_EQ(recNo(), 2);

    // Select all ticks three distinct rows, and the two close keys are painted apart.
    frame.SetMultiSelect(false);
    frame.SetMultiSelect(true);
    // Switching on has ticked the current row, and a title click with ticks present would clear
    // them. The list must be empty for the click to select all.
    frame.SelectList()->Clear();
    frame.GridTitleClick(frame.FindColumn("_Select", false));
    EXPECT_EQ(frame.SelectList()->Count(), 3);
    // The order is now C, B, A, so the ticked key 1.000010 belongs to record 3 and its close
    // neighbour to record 2.
    adoData.SetSort("code DESC");
    frame.SelectList()->Clear();
    frame.SelectList()->Add(QVariant::fromValue(ado::Decimal(1000010, 6)));
    grid::TColCellParamsEh params;
    for (int r = 1; r <= 3; ++r) {
        // Makes record r the active one while the cell is asked for, as the check state depends on
        // that row's key.
        data::TDataSet::ActiveRecordScope paint(&adoData, r);
        params.RecNo = r;
        frame.SelectColumnGetCellParams(nullptr, params);
        EXPECT_EQ(params.CheckState, r == 3 ? Qt::Checked : Qt::Unchecked) << "row " << r << " in code DESC order";
    }
}

struct KeySourceCase {
    const char* lookField;
    int scale;
    bool hiddenCode;
    // The expected answer: true when the keys must come from the recordset because the dataset's
    // own fields cannot supply them.
    bool fromRecordset;
};

void PrintTo(const KeySourceCase& c, std::ostream* out)
{
    *out << "LookField '" << c.lookField << "', scale " << c.scale << (c.hiddenCode ? ", code hidden" : "");
}

class KeySource : public FrameFixture, public ::testing::WithParamInterface<KeySourceCase> { };

TEST_P(KeySource, FollowsTheKeyFieldsDefinitions)
{
    const KeySourceCase c = GetParam();
    frame.OnRefresh.set([this, c](data::TDataSet*& dataSet) {
        dataSet = &adoData;
        adoData.SetRecordset(wideKeys(c.scale, c.hiddenCode));
    });
    frame.SetLookField(c.lookField);
    frame.RefreshList();
    EXPECT_EQ(frame.KeysFromRecordset(), c.fromRecordset);
}

// More than four decimals in a key field, or a hidden key field, calls for the recordset. One such
// field among several is enough, as in "code;k", while a wide k does not matter when the key is
// code alone.
const KeySourceCase keySourceCases[] = {
    {"k", 6, false, true},
    {"k", 5, false, true},
    {"k", 4, false, false},
    {"", 6, false, true}, // no key yet: the first field decides
    {"", 4, false, false},
    {"code", 6, false, false},
    {"code", 4, true, true}, // a hidden key column
    {"code;k", 6, false, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, KeySource, ::testing::ValuesIn(keySourceCases));

TEST_F(FrameFixture, RowHeightFollowsTheScreenResolution)
{
    EXPECT_EQ(frame.PixelsPerInch(), 96);
    EXPECT_EQ(grid().RowHeight(), 18);
}

} // namespace
} // namespace frametest
