/*
 * Exercises a dataset that wraps an ADO-style recordset: opening, cursor moves, searches, filters,
 * sorts and bookmarks. The usual start is the Opened struct, which puts a dataset on the five
 * trade rows and counts AfterScroll calls, so a test compares the count before and after a step.
 * In those rows sn runs from 1 to 5 in stored order, so sn identifies a row while RecNo is its
 * place in the current view. The two agree until a sort or filter is applied, and many expected
 * numbers rest on that difference. Steps within a test often build on the cursor, sort and filter
 * left by earlier ones, so their order matters.
 */
#include "Fixtures.h"

#include "platform/data/DataSet.h"

#include <gtest/gtest.h>

#include <functional>

using namespace data;
using fixtures::column;
using fixtures::dec;

namespace {

// The elements hold int, so the result compares directly with a list of sn values from
// fixtures::column; order and length count as well as the values.
QVariantList ints(std::initializer_list<int> values)
{
    QVariantList out;
    for (int v : values)
        out.append(v);
    return out;
}

// Reads sn through the field, not from RecNo, so it tells which row the fields really show. After
// sorting by en_sl DESC, for instance, sn 2 is at RecNo 4.
int currentSn(const TDataSet& ds)
{
    return ds.FieldByName(QStringLiteral("sn"))->AsInteger();
}

// The handler captures this, so an Opened has to stay at the address where it was built; the tests
// keep it as a local variable.
struct Opened {
    TADODataSet ds;
    int scrolls = 0;
    Opened()
    {
        // Set before the recordset so that the scroll raised by opening is counted. A fresh Opened
        // therefore starts with scrolls at 1, and later checks use differences.
        ds.AfterScroll.set([this](TDataSet*) { ++scrolls; });
        ds.SetRecordset(fixtures::trades());
    }
};

struct NavStep {
    const char* what;
    std::function<void(TDataSet&)> op;
    int recNo;
    bool bof;
    bool eof;
    int scrolls; // AfterScroll raised by the step
};

TEST(DataSetNavigation, MovesAndEndFlags)
{
    Opened o;
    EXPECT_EQ(o.scrolls, 1); // opening scrolls to the first record
    // The steps run in order on one dataset, so a row can't be moved or dropped without reworking
    // those after it. Arriving at record 5 by Next leaves Eof false; one more Next stays on 5,
    // sets Eof and still raises a scroll, and a further Next at Eof does nothing. Last and an
    // overshooting MoveBy set Eof at once: from 1, MoveBy(10) ends on 5 with Eof true. SetRecNo
    // ignores the current number and numbers outside 1 to 5.
    const NavStep steps[] = {
        {"opened", [](TDataSet&) {}, 1, true, false, 0},
        {"Next", [](TDataSet& d) { d.Next(); }, 2, false, false, 1},
        {"Last", [](TDataSet& d) { d.Last(); }, 5, false, true, 1},
        {"Next at Eof", [](TDataSet& d) { d.Next(); }, 5, false, true, 0},
        {"Prior", [](TDataSet& d) { d.Prior(); }, 4, false, false, 1},
        {"Next to last", [](TDataSet& d) { d.Next(); }, 5, false, false, 1},
        {"Next past last", [](TDataSet& d) { d.Next(); }, 5, false, true, 1},
        {"First", [](TDataSet& d) { d.First(); }, 1, true, false, 1},
        {"Prior at Bof", [](TDataSet& d) { d.Prior(); }, 1, true, false, 0},
        {"MoveBy 3", [](TDataSet& d) { d.MoveBy(3); }, 4, false, false, 1},
        {"MoveBy -10", [](TDataSet& d) { d.MoveBy(-10); }, 1, true, false, 1},
        {"MoveBy 10", [](TDataSet& d) { d.MoveBy(10); }, 5, false, true, 1},
        {"SetRecNo 2", [](TDataSet& d) { d.SetRecNo(2); }, 2, false, false, 1},
        {"SetRecNo same", [](TDataSet& d) { d.SetRecNo(2); }, 2, false, false, 0},
        {"SetRecNo 0", [](TDataSet& d) { d.SetRecNo(0); }, 2, false, false, 0},
        {"SetRecNo 6", [](TDataSet& d) { d.SetRecNo(6); }, 2, false, false, 0},
    };
    for (const NavStep& s : steps) {
        SCOPED_TRACE(s.what);
        const int before = o.scrolls;
        s.op(o.ds);
        EXPECT_EQ(o.ds.RecNo(), s.recNo);
        // The view is unsorted, so sn equals the record number and one expected value checks both
        // the position and the row being read.
        EXPECT_EQ(currentSn(o.ds), s.recNo);
        EXPECT_EQ(o.ds.Bof(), s.bof);
        EXPECT_EQ(o.ds.Eof(), s.eof);
        EXPECT_EQ(o.scrolls - before, s.scrolls);
        EXPECT_EQ(o.ds.Recordset()->absolutePosition(), s.recNo); // the recordset follows
    }
}

TEST(DataSetNavigation, WalkVisitsEveryRecordOnce)
{
    Opened o;
    QVariantList seen;
    // The loop relies on Eof turning true on the Next after the last record, not on arrival there;
    // otherwise sn 5 would be missing from the list.
    for (o.ds.First(); !o.ds.Eof(); o.ds.Next())
        seen.append(o.ds.FieldByName(QStringLiteral("sn"))->Value());
    EXPECT_EQ(seen, ints({1, 2, 3, 4, 5}));
}

// Closed and empty are different states. A closed dataset refuses moves with an error, an empty
// one is active and takes them without effect. RecNo, IsEmpty, Bof, Eof and Locate answer alike in
// both, so Active is what tells them apart.
TEST(DataSetState, ClosedAndEmptyDataSets)
{
    TADODataSet closed;
    EXPECT_FALSE(closed.Active());
    EXPECT_TRUE(closed.IsEmpty());
    EXPECT_EQ(closed.RecNo(), 0);
    EXPECT_EQ(closed.RecordCount(), 0);
    EXPECT_TRUE(closed.Bof());
    EXPECT_TRUE(closed.Eof());
    EXPECT_FALSE(closed.Locate(QStringLiteral("sn"), 1));
    EXPECT_EQ(closed.Sort(), QString());
    EXPECT_FALSE(closed.FieldValueAt(1, 0).isValid());
    const std::function<void()> refused[] = {
        [&] { closed.First(); }, [&] { closed.Next(); }, [&] { closed.SetRecNo(1); },
        [&] { closed.SetSort(QStringLiteral("sn ASC")); }, [&] { closed.GotoBookmark(TBookmark()); },
        [&] { closed.Open(); }, // no recordset to open on
    };
    for (const auto& op : refused)
        EXPECT_THROW(op(), EDatabaseError);
    // EXPECT_THROW can't inspect the exception, so the message needs an explicit try. FAIL leaves
    // the test at once if nothing is thrown.
    try {
        closed.Last();
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot perform this operation on a closed dataset"));
    }

    TADODataSet empty;
    // One column and no rows: the field can be looked up, but with no record to read its value is
    // null and the bookmark is invalid.
    empty.SetRecordset(fixtures::recordsetOf({fixtures::field("sn", ado::adInteger)}, {}));
    EXPECT_TRUE(empty.Active());
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.RecNo(), 0);
    EXPECT_TRUE(empty.Bof());
    EXPECT_TRUE(empty.Eof());
    // With no records, 1 is out of range and is ignored, just as 6 is with five records.
    empty.SetRecNo(1);
    empty.Next();
    empty.Last();
    EXPECT_EQ(empty.RecNo(), 0);
    EXPECT_FALSE(empty.Locate(QStringLiteral("sn"), 1));
    EXPECT_TRUE(empty.FieldByName(QStringLiteral("sn"))->IsNull());
    EXPECT_FALSE(empty.GetBookmark().IsValid());
}

TEST(DataSetState, SettingTheRecordsetOpensAndReplaces)
{
    TADODataSet ds;
    ds.SetRecordset(fixtures::trades());
    // Moving off the first record shows that the later RecNo of 1 comes from opening the new
    // recordset.
    ds.SetRecNo(3);
    ASSERT_TRUE(ds.Active());
    ASSERT_EQ(ds.FieldCount(), 5);
    // Replaces an open recordset without closing it first. The field list is rebuilt, from five
    // columns to one, so sn can no longer be found.
    ds.SetRecordset(fixtures::recordsetOf({fixtures::field("code", ado::adVarWChar)}, {{QStringLiteral("a")}, {QStringLiteral("b")}}));
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.FieldCount(), 1);
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(ds.FindField(QStringLiteral("sn")), nullptr);
    ds.SetRecordset(nullptr);
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(ds.FieldCount(), 0);
}

// Field names match whatever their letter case. On a miss, FindField and Fields return a null
// pointer, while FieldByName and FieldDefByName throw.
TEST(DataSetFields, ByNameAndErrors)
{
    Opened o;
    EXPECT_EQ(o.ds.FindField(QStringLiteral("VC_ISIN")), o.ds.Fields(1));
    EXPECT_EQ(o.ds.FieldByName(QStringLiteral("Cjje"))->Index(), 3);
    EXPECT_EQ(o.ds.Fields(5), nullptr);
    EXPECT_EQ(o.ds.Fields(-1), nullptr);
    EXPECT_EQ(o.ds.FieldDefByName(QStringLiteral("EN_SL")).DataType, ftBCD);
    EXPECT_EQ(o.ds.FindField(QStringLiteral("nope")), nullptr);
    for (const auto& lookUp : {std::function<void()>([&] { o.ds.FieldByName(QStringLiteral("nope")); }),
             std::function<void()>([&] { o.ds.FieldDefByName(QStringLiteral("nope")); })}) {
        try {
            lookUp();
            // ADD_FAILURE lets the loop go on to the second lookup, where FAIL would leave the
            // test.
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Field 'nope' not found"));
        }
    }
}

// The field names are separated by semicolons. One field takes a plain value or a list of one;
// several fields need a list with one value for each.
struct LocateCase {
    const char* fields;
    QVariant values;
    TLocateOptions options;
    int found; // record number; 0: not found, the cursor stays
};

TEST(DataSetLocate, KeysOptionsAndTypes)
{
    // A date key stands for midnight of that day: 2024-03-01 finds record 2, stored at 00:00, and
    // passes over record 1 at 09:30. With several fields the whole key must match one row, so sn 1
    // with IB010204 finds nothing although both values occur. Spaces after the semicolon don't
    // matter.
    const LocateCase cases[] = {
        {"sn", 3, {}, 3},
        {"sn", QStringLiteral("4"), {}, 4}, // a text key for a number
        {"sn", 9, {}, 0},
        {"vc_isin", QStringLiteral("ib010203"), {}, 0}, // case matters without the option
        {"vc_isin", QStringLiteral("ib010203"), loCaseInsensitive, 1},
        {"VC_ISIN", QStringLiteral("IB010204"), loCaseInsensitive, 2},
        {"vc_isin", QStringLiteral("IB02"), loPartialKey, 4},
        {"vc_isin", QStringLiteral("IB02"), {}, 0},
        {"vc_isin", QVariant(), {}, 5}, // null finds null
        {"en_sl", dec("1000000"), {}, 3}, // decimals by value, whatever the scale
        {"en_sl", -0.5, {}, 2},
        {"cjje", dec("100.123457"), {}, 2}, // the stored six decimals, not the field's four
        {"cjje", dec("100.1235"), {}, 0},
        {"d_cjsj", QDateTime(QDate(2024, 3, 2), QTime(14, 5, 9)), {}, 4}, // wall clock, whatever the zone
        {"d_cjsj", QDate(2024, 3, 1), {}, 2},
        {"sn;vc_isin", QVariantList{2, QStringLiteral("IB010204")}, loCaseInsensitive, 2},
        {"sn; vc_isin", QVariantList{1, QStringLiteral("IB010204")}, loCaseInsensitive, 0},
        {"sn", QVariantList{5}, {}, 5},
    };
    for (const LocateCase& c : cases) {
        SCOPED_TRACE(std::string(c.fields) + " = " + c.values.toString().toStdString());
        // A fresh dataset keeps the cases independent. Starting from Last sets Eof and puts the
        // cursor behind the wanted rows, so a search that looked forward from the current record
        // would miss sn 3.
        Opened o;
        o.ds.Last();
        const int scrolls = o.scrolls;
        EXPECT_EQ(o.ds.Locate(QString::fromLatin1(c.fields), c.values, c.options), c.found != 0);
        EXPECT_EQ(o.ds.RecNo(), c.found != 0 ? c.found : 5);
        // A hit raises one scroll and clears Eof even when it lands on the record that was already
        // current, as with sn 5. A miss leaves the record, Eof and the count as they were.
        EXPECT_EQ(o.scrolls - scrolls, c.found != 0 ? 1 : 0);
        EXPECT_EQ(o.ds.Eof(), c.found == 0);
    }
}

// Locate walks the rows in place, in the view's order: repeated calls find what the first finds,
// also after the order changed underneath, and a filtered view hides its rows from it.
TEST(DataSetLocate, RepeatedLocatesAgreeWithAWalk)
{
    Opened o;
    for (const char* sort : {"", "sn DESC", "vc_isin ASC"}) {
        o.ds.SetSort(QString::fromLatin1(sort));
        for (int round = 0; round < 3; ++round) {
            // sn 6 doesn't exist, so each round includes a miss after the hits.
            for (int sn = 1; sn <= 6; ++sn) {
                SCOPED_TRACE(std::string(sort) + " sn " + std::to_string(sn));
                const bool found = o.ds.Locate(QStringLiteral("sn"), sn);
                EXPECT_EQ(found, sn <= 5);
                if (found) {
                    EXPECT_EQ(o.ds.FieldByName(QStringLiteral("sn"))->AsInteger(), sn);
                }
            }
            EXPECT_TRUE(o.ds.Locate(QStringLiteral("vc_isin"), QStringLiteral("IB010204"), loCaseInsensitive));
            EXPECT_EQ(o.ds.FieldByName(QStringLiteral("sn"))->AsInteger(), 2);
            EXPECT_FALSE(o.ds.Locate(QStringLiteral("vc_isin"), QStringLiteral("IB010204")));
            EXPECT_TRUE(o.ds.Locate(QStringLiteral("vc_isin"), QVariant()));
            EXPECT_EQ(o.ds.FieldByName(QStringLiteral("sn"))->AsInteger(), 5);
            EXPECT_TRUE(o.ds.Locate(QStringLiteral("en_sl"), QStringLiteral("1000000")));
            EXPECT_EQ(o.ds.FieldByName(QStringLiteral("sn"))->AsInteger(), 3);
        }
    }
    // The vc_isin sort is still in force, so sort and filter apply together. The filter hides sn
    // 2, the one row matching IB010204, so the search that succeeded above must now fail.
    o.ds.SetFilter(QStringLiteral("sn > 2"));
    o.ds.SetFiltered(true);
    EXPECT_FALSE(o.ds.Locate(QStringLiteral("vc_isin"), QStringLiteral("IB010204"), loCaseInsensitive));
    EXPECT_TRUE(o.ds.Locate(QStringLiteral("sn"), 4));
    EXPECT_EQ(o.ds.FieldByName(QStringLiteral("sn"))->AsInteger(), 4);
}

// A wrong field name or number of values raises an error instead of returning false like an
// ordinary miss, and the cursor stays on its record.
TEST(DataSetLocate, UnknownFieldOrValueCountIsAnError)
{
    Opened o;
    EXPECT_THROW(o.ds.Locate(QStringLiteral("nope"), 1), EDatabaseError);
    EXPECT_THROW(o.ds.Locate(QStringLiteral("sn;vc_isin"), 1), EDatabaseError);
    EXPECT_THROW(o.ds.Locate(QStringLiteral("sn;vc_isin"), QVariantList{1}), EDatabaseError);
    EXPECT_EQ(o.ds.RecNo(), 1);
}

TEST(DataSetFilter, PassedToTheRecordset)
{
    Opened o;
    o.ds.SetFilter(QStringLiteral("vc_isin like 'IB%'"));
    EXPECT_EQ(o.ds.RecordCount(), 5); // text alone filters nothing
    // Record 4 passes the filter applied next, yet the cursor goes to the first match: filtering
    // does not keep the current row, unlike sorting.
    o.ds.SetRecNo(4);
    o.ds.SetFiltered(true);
    EXPECT_EQ(o.ds.Recordset()->filter(), QStringLiteral("vc_isin like 'IB%'"));
    // The filter's like ignores letter case, so sn 2 with ib010204 passes IB%.
    EXPECT_EQ(column(o.ds, "sn"), ints({1, 2, 4}));
    EXPECT_EQ(o.ds.RecNo(), 1); // a new filter starts at its first record
    EXPECT_TRUE(o.ds.Bof());
    o.ds.Last();
    EXPECT_EQ(currentSn(o.ds), 4);

    // While Filtered is on, new text takes effect at once.
    o.ds.SetFilter(QStringLiteral("vc_isin like 'SH%'"));
    EXPECT_EQ(column(o.ds, "sn"), ints({3}));

    // This filter leaves sn 4 alone, as record 1 of 1. Removing it keeps that row current, so
    // RecNo goes from 1 to 4 as the other rows return.
    o.ds.SetFilter(QStringLiteral("vc_isin like 'IB02%'"));
    o.ds.SetFiltered(false); // showing all again stays on the record
    EXPECT_EQ(o.ds.RecordCount(), 5);
    EXPECT_EQ(currentSn(o.ds), 4);
    EXPECT_EQ(o.ds.RecNo(), 4);
    EXPECT_EQ(o.ds.Recordset()->filter(), QString());

    o.ds.SetFilter(QStringLiteral("vc_isin like 'XX%'"));
    o.ds.SetFiltered(true);
    EXPECT_TRUE(o.ds.IsEmpty());
    EXPECT_EQ(o.ds.RecNo(), 0);
}

TEST(DataSetFilter, RefusedTextRaisesTheRecordsetsMessageAndChangesNothing)
{
    Opened o;
    o.ds.SetRecNo(3);
    // Accepted here because the text isn't applied while Filtered is off; the error comes from
    // SetFiltered.
    o.ds.SetFilter(QStringLiteral("nope = 1"));
    try {
        o.ds.SetFiltered(true);
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_FALSE(e.message().isEmpty());
        EXPECT_TRUE(e.message().contains(QLatin1String("nope"))) << e.message().toStdString();
    }
    EXPECT_FALSE(o.ds.Filtered());
    EXPECT_EQ(o.ds.RecordCount(), 5);
    EXPECT_EQ(o.ds.RecNo(), 3);
    o.ds.Next();
    EXPECT_EQ(currentSn(o.ds), 4);

    o.ds.SetFilter(QStringLiteral("sn > 3"));
    o.ds.SetFiltered(true);
    // With the filter already on, SetFilter itself raises the error, and the previous text and
    // view stay in force.
    EXPECT_THROW(o.ds.SetFilter(QStringLiteral("sn >")), EDatabaseError);
    EXPECT_EQ(o.ds.Filter(), QStringLiteral("sn > 3"));
    EXPECT_EQ(column(o.ds, "sn"), ints({4, 5}));
}

TEST(DataSetFilter, AppliedWhenANewRecordsetOpens)
{
    TADODataSet ds;
    // Both settings are made on a closed dataset, which holds them until a recordset is opened.
    ds.SetFilter(QStringLiteral("sn >= 4"));
    ds.SetFiltered(true);
    ds.SetRecordset(fixtures::trades());
    EXPECT_EQ(column(ds, "sn"), ints({4, 5}));
    ds.SetRecordset(fixtures::trades()); // a reload keeps the dataset's filter
    EXPECT_EQ(column(ds, "sn"), ints({4, 5}));
}

TEST(DataSetSort, PassedToTheRecordsetAndKeepsTheRecord)
{
    Opened o;
    o.ds.SetRecNo(2);
    const int scrolls = o.scrolls;
    o.ds.SetSort(QStringLiteral("en_sl DESC"));
    EXPECT_EQ(o.ds.Sort(), QStringLiteral("en_sl DESC"));
    EXPECT_EQ(o.ds.Recordset()->sort(), QStringLiteral("en_sl DESC"));
    // The null of sn 5 sorts last in descending order, after 1000000, 1234.50, 0 and -0.50. sn 2
    // therefore moves from record 2 to record 4.
    EXPECT_EQ(column(o.ds, "sn"), ints({3, 1, 4, 2, 5}));
    EXPECT_EQ(currentSn(o.ds), 2);
    EXPECT_EQ(o.ds.RecNo(), 4);
    EXPECT_EQ(o.scrolls - scrolls, 1); // the record number changed

    EXPECT_THROW(o.ds.SetSort(QStringLiteral("nope ASC")), EDatabaseError);
    EXPECT_EQ(o.ds.Sort(), QStringLiteral("en_sl DESC"));
    EXPECT_EQ(currentSn(o.ds), 2);

    o.ds.SetSort(QString());
    EXPECT_EQ(column(o.ds, "sn"), ints({1, 2, 3, 4, 5}));
    EXPECT_EQ(o.ds.RecNo(), 2);
}

TEST(DataSetBookmarks, SurviveSortAndFilter)
{
    Opened o;
    o.ds.SetRecNo(4);
    // A bookmark identifies the row, not its position: taken at record 4, it leads to record 2
    // once the order is 5, 4, 3, 2, 1.
    const TBookmark mark = o.ds.GetBookmark();
    ASSERT_TRUE(mark.IsValid());
    o.ds.SetSort(QStringLiteral("sn DESC"));
    // Sorting keeps the current row, so the cursor must leave sn 4 before the jump back can show
    // anything.
    o.ds.First();
    EXPECT_TRUE(o.ds.BookmarkValid(mark));
    o.ds.GotoBookmark(mark);
    EXPECT_EQ(currentSn(o.ds), 4);
    EXPECT_EQ(o.ds.RecNo(), 2);

    o.ds.SetFilter(QStringLiteral("sn < 3"));
    o.ds.SetFiltered(true);
    EXPECT_FALSE(o.ds.BookmarkValid(mark));
    try {
        o.ds.GotoBookmark(mark);
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Record not found"));
    }
    EXPECT_EQ(o.ds.RecNo(), 1);

    Opened other;
    EXPECT_FALSE(o.ds.BookmarkValid(other.ds.GetBookmark())); // rows of another recordset
    EXPECT_FALSE(o.ds.BookmarkValid(TBookmark()));
}

TEST(DataSetCursor, FollowsARecordFoundOnAClone)
{
    // The locate bar's way: find on a clone, move the dataset's recordset by bookmark, then set
    // the dataset's record number from the recordset.
    Opened o;
    // Sorting keeps sn 1 current, which puts the dataset at record 5.
    o.ds.SetSort(QStringLiteral("sn DESC"));
    const ado::RecordsetPtr clone = o.ds.Recordset()->clone(ado::adLockReadOnly);
    clone->find(QStringLiteral("vc_isin like 'SH%'"));
    ASSERT_FALSE(clone->eof());
    // Moves the recordset without telling the dataset, which still counts itself at record 5.
    // SetRecNo(3) is thus a real move for it and raises the scroll.
    o.ds.Recordset()->setBookmark(clone->bookmark());
    const int scrolls = o.scrolls;
    o.ds.SetRecNo(o.ds.Recordset()->absolutePosition());
    EXPECT_EQ(o.ds.RecNo(), 3);
    EXPECT_EQ(currentSn(o.ds), 3);
    EXPECT_EQ(o.scrolls - scrolls, 1);
}

} // namespace

// Letter case is ignored by the recordset's rule: ASCII letters only.
TEST(DataSetLocate, CaseIsIgnoredForAsciiLettersOnly)
{
    TADODataSet ds;
    ds.SetRecordset(fixtures::recordsetOf({fixtures::field("name", ado::adVarWChar)},
        {{QStringLiteral("Émile")}, {QStringLiteral("émile")}, {QStringLiteral("债券 ib")}}));
    // É and é count as different letters here, so the key passes over Émile in record 1, while
    // MILE and mile match in record 2.
    EXPECT_TRUE(ds.Locate(QStringLiteral("name"), QStringLiteral("éMILE"), loCaseInsensitive));
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_TRUE(ds.Locate(QStringLiteral("name"), QStringLiteral("债券 IB"), loCaseInsensitive));
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_TRUE(ds.Locate(QStringLiteral("name"), QStringLiteral("ÉM"), loCaseInsensitive | loPartialKey));
    EXPECT_EQ(ds.RecNo(), 1);
}
