/*
 * Checks how many signals a data source passes on when its dataset changes, moves, opens or
 * closes, and how a scoped record number alters what reads return. Told hooks spies to the
 * source's signals before the step under test. Most tests then do one step, compare the triple
 * from counts() with the expected one and clear it, so a figure belongs to that step alone. The
 * last test works on the dataset directly and watches its AfterScroll event instead.
 */
#include "Fixtures.h"

#include "platform/data/DataSet.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>

using namespace data;

namespace {

// What the views of a data source were told.
struct Told {
    explicit Told(TDataSource& source)
        : changed(&source, &TDataSource::dataSetChanged)
        , moved(&source, &TDataSource::recordMoved)
        , state(&source, &TDataSource::stateChanged)
        , replaced(&source, &TDataSource::dataSetReplaced)
    {
    }
    void clear()
    {
        // Clearing a QSignalSpy only empties its recorded emissions; it stays connected, so one
        // Told serves a whole test.
        changed.clear();
        moved.clear();
        state.clear();
        replaced.clear();
    }
    // changed, moved, state
    std::array<qsizetype, 3> counts() const { return {changed.count(), moved.count(), state.count()}; }

    QSignalSpy changed;
    QSignalSpy moved;
    QSignalSpy state;
    QSignalSpy replaced;
};

using Counts = std::array<qsizetype, 3>;

TEST(Notifications, EachStepTellsTheViewsOnce)
{
    TADODataSet ds;
    TDataSource source;
    source.SetDataSet(&ds);
    Told told(source);

    ds.SetRecordset(fixtures::trades()); // opened: close and open are held into one
    EXPECT_EQ(told.counts(), (Counts{1, 1, 1}));
    told.clear();
    ds.SetRecordset(fixtures::trades()); // open before and after: no state change
    EXPECT_EQ(told.counts(), (Counts{1, 1, 0}));
    told.clear();
    ds.Next();
    EXPECT_EQ(told.counts(), (Counts{0, 1, 0}));
    told.clear();
    ds.SetSort(QStringLiteral("sn DESC"));
    EXPECT_EQ(told.counts(), (Counts{1, 1, 0}));
    told.clear();
    // A display format alters what views must draw but neither the record nor the state, so only
    // the first count rises.
    ds.FieldByName(QStringLiteral("en_sl"))->SetDisplayFormat(QStringLiteral("####,0.00"));
    EXPECT_EQ(told.counts(), (Counts{1, 0, 0}));
    told.clear();
    ds.Close();
    EXPECT_EQ(told.counts(), (Counts{1, 0, 1}));
}

TEST(Notifications, DisabledControlsNestAndRepaintOnceAtTheEnd)
{
    TADODataSet ds;
    TDataSource source;
    source.SetDataSet(&ds);
    ds.SetRecordset(fixtures::trades());
    int scrolls = 0;
    ds.AfterScroll.set([&](TDataSet*) { ++scrolls; });
    // Created after the first load, so the signals from opening are not in the counts.
    Told told(source);

    ds.DisableControls();
    ds.DisableControls();
    EXPECT_TRUE(ds.ControlsDisabled());
    for (ds.First(); !ds.Eof(); ds.Next()) {
    }
    ds.SetRecordset(fixtures::trades());
    ds.Locate(QStringLiteral("sn"), 4);
    // Matches only the second of two DisableControls calls, so the controls stay disabled and
    // nothing is told yet.
    ds.EnableControls();
    EXPECT_TRUE(ds.ControlsDisabled());
    EXPECT_EQ(told.counts(), (Counts{0, 0, 0}));
    ds.EnableControls();
    EXPECT_FALSE(ds.ControlsDisabled());
    EXPECT_EQ(told.counts(), (Counts{1, 1, 0}));
    EXPECT_EQ(scrolls, 8); // AfterScroll is the dataset's: raised per move all the same
    EXPECT_EQ(ds.RecNo(), 4);

    told.clear();
    // The count must not drop below zero here: the next DisableControls would then only bring it
    // back to zero, and the two moves that follow would be told separately.
    ds.EnableControls(); // unbalanced: nothing
    EXPECT_FALSE(ds.ControlsDisabled());

    ds.DisableControls(); // moves only: the current record, no reset
    ds.SetRecNo(2);
    ds.SetRecNo(5);
    ds.EnableControls();
    // No clear() since the unbalanced call, so this also shows that the call itself told nothing.
    EXPECT_EQ(told.counts(), (Counts{0, 1, 0}));

    told.clear();
    ds.DisableControls(); // nothing happened: nothing to tell
    ds.EnableControls();
    EXPECT_EQ(told.counts(), (Counts{0, 0, 0}));

    ds.DisableControls(); // closed at the end: the state and the reset, no record
    ds.Close();
    ds.EnableControls();
    EXPECT_EQ(told.counts(), (Counts{1, 0, 1}));
}

TEST(Notifications, DataSourceRebindsAndForgetsDestroyedDataSets)
{
    TDataSource source;
    Told told(source);
    auto first = std::make_unique<TADODataSet>();
    TADODataSet second;
    source.SetDataSet(first.get());
    // Binding the same dataset again is no replacement, so the count stays at 1.
    source.SetDataSet(first.get());
    EXPECT_EQ(told.replaced.count(), 1);
    source.SetDataSet(&second);
    EXPECT_EQ(told.replaced.count(), 2);
    first->SetRecordset(fixtures::trades()); // no longer bound
    EXPECT_EQ(told.counts(), (Counts{0, 0, 0}));
    source.SetDataSet(first.get());
    // Destroying the bound dataset unbinds it and counts as a replacement: first, second, first
    // again and this one make 4.
    first.reset();
    EXPECT_EQ(source.DataSet(), nullptr);
    EXPECT_EQ(told.replaced.count(), 4);
}

TEST(ActiveRecordScope, AnswersForThePaintedRowWithoutMoving)
{
    TADODataSet ds;
    ds.SetRecordset(fixtures::trades());
    ds.SetRecNo(2);
    int scrolls = 0;
    ds.AfterScroll.set([&](TDataSet*) { ++scrolls; });
    TField* sn = ds.FieldByName(QStringLiteral("sn"));
    {
        // Scopes nest: inside row1 the dataset answers for record 1, and when row1 ends it answers
        // for record 4 again.
        const TDataSet::ActiveRecordScope row4(&ds, 4);
        EXPECT_EQ(ds.RecNo(), 4);
        EXPECT_EQ(sn->Value(), QVariant(4));
        {
            const TDataSet::ActiveRecordScope row1(&ds, 1);
            EXPECT_EQ(ds.RecNo(), 1);
            EXPECT_EQ(sn->AsInteger(), 1);
        }
        EXPECT_EQ(ds.RecNo(), 4);
        // The scope changes only what the dataset answers; the recordset's own cursor stays on
        // record 2, and AfterScroll is not raised.
        EXPECT_EQ(ds.Recordset()->absolutePosition(), 2);
    }
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(sn->Value(), QVariant(2));
    EXPECT_EQ(scrolls, 0);
}

} // namespace
