/*
 * Checks how a Recordset moves, sorts, filters, clones, bookmarks and searches over a shared row
 * store. Positions count the visible rows from 1 in sort order, and one phantom row lies before
 * the first and one after the last. Filter and sort rebuild that order, while bookmarks name store
 * rows and so stay usable between a recordset and its clones. The last test joins these parts: it
 * searches on a clone and brings the original to the hit by bookmark. Most tests run a table of
 * steps or cases on one recordset, so some tables depend on their order.
 */
#include "TradeRows.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ado;
using tradeRows::currentSn;
using tradeRows::sns;

namespace {

// The position is a row number from 1 or one of the adPos constants. In an empty list both flags
// are true and the position is adPosUnknown.
struct State {
    int position;
    bool bof;
    bool eof;
    int count;
};

// EXPECT and not ASSERT, so a failing step reports all members that differ.
void expectState(const Recordset& rs, const State& s)
{
    EXPECT_EQ(rs.absolutePosition(), s.position);
    EXPECT_EQ(rs.bof(), s.bof);
    EXPECT_EQ(rs.eof(), s.eof);
    EXPECT_EQ(rs.recordCount(), s.count);
}

// The steps form one chain: each starts from the state the previous one left, so a step cannot be
// moved or removed without changing the expected states after it.
TEST(Recordset, PositionsCountsAndPhantomRowsFollowEachStep)
{
    const RecordsetPtr rs = Recordset::create(tradeRows::store());
    // Stepping off either end is allowed once and lands on a phantom row, from which the opposite
    // move returns to the nearest real row. Moving to the first or last row of an empty list is no
    // error and changes nothing.
    const struct {
        const char* step;
        std::function<void(Recordset&)> run;
        State after;
    } steps[] = {
        {"open", [](Recordset&) {}, {1, false, false, 8}},
        {"last", [](Recordset& r) { r.moveLast(); }, {8, false, false, 8}},
        {"next past the last", [](Recordset& r) { r.moveNext(); }, {adPosEOF, false, true, 8}},
        {"previous from EOF", [](Recordset& r) { r.movePrevious(); }, {8, false, false, 8}},
        {"first", [](Recordset& r) { r.moveFirst(); }, {1, false, false, 8}},
        {"previous before the first", [](Recordset& r) { r.movePrevious(); }, {adPosBOF, true, false, 8}},
        {"next from BOF", [](Recordset& r) { r.moveNext(); }, {1, false, false, 8}},
        {"set position", [](Recordset& r) { r.setAbsolutePosition(5); }, {5, false, false, 8}},
        {"filter", [](Recordset& r) { r.setFilter(QStringLiteral("en_cjje = 1000")); }, {1, false, false, 3}},
        {"sort keeps the record", [](Recordset& r) {
             // The filter leaves sn 1, 3 and 8, so position 3 is sn 8. Sorted descending the order
             // is 8, 3, 1: the cursor stays on the record and its position becomes 1.
             r.setAbsolutePosition(3); // sn 8
             r.setSort(QStringLiteral("sn DESC"));
         },
            {1, false, false, 3}},
        {"filter to nothing", [](Recordset& r) { r.setFilter(QStringLiteral("sn = 0")); }, {adPosUnknown, true, true, 0}},
        {"first on empty", [](Recordset& r) { r.moveFirst(); }, {adPosUnknown, true, true, 0}},
        {"last on empty", [](Recordset& r) { r.moveLast(); }, {adPosUnknown, true, true, 0}},
        {"clear filter, sort stays", [](Recordset& r) { r.setFilter(QString()); }, {1, false, false, 8}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.run(*rs);
        expectState(*rs, s.after);
    }
    // Clearing the filter goes to the first row in sort order, and the sort is still in force, so
    // that row is sn 8.
    EXPECT_EQ(currentSn(*rs), 8);
    EXPECT_EQ(rs->sort(), QLatin1String("sn DESC"));
}

TEST(Recordset, RefusesMovesAndReadsOutsideItsRows)
{
    const RecordsetPtr rs = Recordset::create(tradeRows::store());
    // A refused action may leave the cursor on a phantom row, so cases that depend on the cursor
    // first move to a known row. For the two field cases this also matters for the kind: off the
    // rows, Position would be a possible error as well.
    const struct {
        const char* what;
        std::function<void(Recordset&)> run;
        Error::Kind kind;
    } cases[] = {
        {"position 0", [](Recordset& r) { r.setAbsolutePosition(0); }, Error::Kind::Position},
        {"position past the count", [](Recordset& r) { r.setAbsolutePosition(9); }, Error::Kind::Position},
        {"special position", [](Recordset& r) { r.setAbsolutePosition(adPosEOF); }, Error::Kind::Position},
        {"row at 0", [](Recordset& r) { r.rowAt(0); }, Error::Kind::Position},
        {"next at EOF", [](Recordset& r) { r.moveLast(); r.moveNext(); r.moveNext(); }, Error::Kind::Position},
        {"previous at BOF", [](Recordset& r) { r.moveFirst(); r.movePrevious(); r.movePrevious(); }, Error::Kind::Position},
        {"value at BOF", [](Recordset& r) { r.moveFirst(); r.movePrevious(); r.value(0); }, Error::Kind::Position},
        {"bookmark at EOF", [](Recordset& r) { r.moveLast(); r.moveNext(); r.bookmark(); }, Error::Kind::Position},
        {"unknown field name", [](Recordset& r) { r.moveFirst(); r.value(u"nosuch"); }, Error::Kind::Field},
        {"field index", [](Recordset& r) { r.moveFirst(); r.value(6); }, Error::Kind::Field},
        {"sort on no field", [](Recordset& r) { r.setSort(QStringLiteral("nosuch ASC")); }, Error::Kind::Criteria},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Caught by hand to check the kind, which tells a wrong position from a wrong field or
        // wrong criteria.
        try {
            c.run(*rs);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
    // Field names are matched without regard to letter case, and field indexes count from 0.
    EXPECT_EQ(rs->fieldIndex(u"EN_CJJE"), 2);
    EXPECT_TRUE(rs->isOpen());
    // Closing comes last, since the recordset cannot be used afterwards: isOpen still answers,
    // while counting, moving and cloning throw.
    rs->close();
    EXPECT_FALSE(rs->isOpen());
    EXPECT_THROW(rs->recordCount(), Error);
    EXPECT_THROW(rs->moveFirst(), Error);
    EXPECT_THROW(rs->clone(), Error);
}

// Equal keys keep store order in both directions: the three rows with 1000 come as 1, 3, 8 even
// under DESC, so descending is not the ascending list reversed. Unset values are lowest, first in
// ASC and last in DESC, as row 4 shows for en_cjje.
TEST(Recordset, SortsStablyWithNullsFirstAscending)
{
    const struct {
        const char* sort;
        std::vector<int> expected;
    } cases[] = {
        {"en_cjje ASC", {4, 7, 6, 5, 2, 1, 3, 8}},
        {"en_cjje DESC", {1, 3, 8, 2, 5, 6, 7, 4}},
        {"vc_isin", {6, 3, 7, 1, 2, 4, 5, 8}}, // letter case ignored; '*' before '0'
        {"VC_ISIN desc", {8, 5, 4, 2, 1, 7, 3, 6}},
        {"ok DESC, sn DESC", {7, 5, 3, 1, 8, 6, 2, 4}},
        {"[trade name] ASC, d_cjrq DESC", {7, 8, 5, 3, 6, 4, 1, 2}},
        {"d_cjrq DESC,en_cjje", {7, 8, 5, 4, 3, 2, 1, 6}},
        {"trade name DESC", {2, 1, 4, 3, 5, 6, 7, 8}},
        {"sn\tdesc", {8, 7, 6, 5, 4, 3, 2, 1}},
        {"", {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    // Sorts do not build on each other. Before "trade name DESC" the list has sn 4 ahead of sn 1,
    // and both have the same trade name; the expected 1, 4 shows that ties fall back to store
    // order and not to the previous sort.
    const RecordsetPtr rs = Recordset::create(tradeRows::store());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sort);
        rs->setSort(QString::fromUtf8(c.sort));
        EXPECT_EQ(sns(*rs), c.expected);
    }
    // The last good sort was the empty one, so an empty sort() after each refusal means that the
    // bad text was not kept.
    const char* bad[] = {"nosuch", "sn ASC,", ", sn", "sn UP", "[sn", "sn ASC DESC"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(rs->setSort(QString::fromUtf8(text)), Error);
        EXPECT_TRUE(rs->sort().isEmpty());
    }
}

TEST(Recordset, SortKeepsTheCurrentRecordAndFollowsTheFilter)
{
    const RecordsetPtr rs = Recordset::create(tradeRows::store());
    rs->setFilter(QStringLiteral("vc_isin like 'IB%'")); // sn 1 2 4 7
    rs->setAbsolutePosition(2);
    rs->setSort(QStringLiteral("vc_isin DESC")); // 4 2 1 7
    EXPECT_EQ(sns(*rs), (std::vector<int>{4, 2, 1, 7}));
    EXPECT_EQ(currentSn(*rs), 2);
    EXPECT_EQ(rs->absolutePosition(), 2);
    // At EOF there is no current record for the sort to keep.
    rs->moveLast();
    rs->moveNext();
    rs->setSort(QStringLiteral("sn"));
    EXPECT_EQ(rs->absolutePosition(), 1); // from EOF to the first row
}

TEST(Recordset, CloneSharesRowsWithItsOwnCursorFilterAndSort)
{
    const RecordsetPtr rs = Recordset::create(tradeRows::store());
    // Filter, sort and position are all moved away from their defaults, so that the checks on the
    // new clone can show that none of them is copied.
    rs->setFilter(QStringLiteral("en_cjje >= 10"));
    rs->setSort(QStringLiteral("en_cjje DESC"));
    rs->setAbsolutePosition(4);

    const RecordsetPtr clone = rs->clone(adLockReadOnly);
    EXPECT_TRUE(clone->isReadOnly());
    // The addresses are compared, because the store must be the same object and not an equal copy;
    // shared row numbers and bookmarks rest on this.
    EXPECT_EQ(&clone->rows(), &rs->rows());
    EXPECT_TRUE(clone->filter().isEmpty());
    EXPECT_TRUE(clone->sort().isEmpty());
    expectState(*clone, {1, false, false, 8});

    // The same filter and sort over the same store give the same order, so a position may be
    // carried over. It has to be set last, since a filter moves the cursor.
    clone->setFilter(rs->filter());
    clone->setSort(rs->sort());
    ASSERT_EQ(clone->recordCount(), rs->recordCount());
    for (int p = 1; p <= rs->recordCount(); ++p)
        EXPECT_EQ(clone->rowAt(p), rs->rowAt(p)) << p;
    clone->setAbsolutePosition(rs->absolutePosition());
    EXPECT_EQ(currentSn(*clone), currentSn(*rs));

    clone->moveFirst();
    // Narrowing the clone to one row must leave the original's cursor and filter alone.
    clone->setFilter(QStringLiteral("sn = 6"));
    EXPECT_EQ(rs->absolutePosition(), 4);
    EXPECT_EQ(rs->filter(), QLatin1String("en_cjje >= 10"));

    // The clone keeps the rows alive by itself: closing the original does not close it.
    rs->close();
    EXPECT_EQ(clone->recordCount(), 1);
    // Without a lock argument, the clone of a writable recordset is writable too.
    EXPECT_FALSE(Recordset::create(tradeRows::store())->clone()->isReadOnly());
}

// A bookmark holds the store's address and a row number, not a position. Sn 5 is at position 5 in
// the unsorted clone and at position 7 in the original sorted by vc_isin, and the same mark fits
// both.
TEST(Recordset, BookmarksMoveBetweenARecordsetAndItsClones)
{
    const RecordsetPtr rs = Recordset::create(tradeRows::store());
    rs->setSort(QStringLiteral("vc_isin"));
    const RecordsetPtr clone = rs->clone();
    clone->setAbsolutePosition(5); // sn 5
    const Bookmark mark = clone->bookmark();
    rs->setBookmark(mark);
    EXPECT_EQ(currentSn(*rs), 5);
    EXPECT_EQ(rs->absolutePosition(), rs->positionOfRow(mark.row));
    EXPECT_EQ(rs->bookmark(), mark);

    // Four marks that must be refused: a row the filter hides, a row of another store with equal
    // content, an empty mark, and row 8 of a store whose rows run from 0 to 7.
    rs->setFilter(QStringLiteral("sn <> 5"));
    EXPECT_THROW(rs->setBookmark(mark), Error);
    const RecordsetPtr other = Recordset::create(tradeRows::store());
    EXPECT_THROW(rs->setBookmark(other->bookmark()), Error);
    EXPECT_THROW(rs->setBookmark(Bookmark{}), Error);
    EXPECT_THROW(rs->setBookmark(Bookmark{&rs->rows(), 8}), Error);
}

struct FindCase {
    const char* what;
    int startSn; // 0: the cursor at BOF, -1: at EOF
    const char* criteria;
    int skip;
    SearchDirectionEnum direction;
    int expectedSn; // 0: ends at BOF, -1: ends at EOF
};

// The skip is counted from the starting row before anything is tested: 0 includes that row, and 1
// begins on its neighbour in the search direction. Backward from sn 7 with skip 1 begins at sn 6
// and stops at sn 2. From a phantom row the search enters at the nearest real row, or ends at once
// when it leads away from the rows.
TEST(Recordset, FindSearchesFromTheCurrentRowAndEndsAtEofOrBof)
{
    const char* ib01 = "vc_isin like 'IB01%'";
    const FindCase cases[] = {
        {"the current row is tested", 1, ib01, 0, adSearchForward, 1},
        {"skip 1 finds the next", 1, ib01, 1, adSearchForward, 2},
        {"forward from a later row", 3, ib01, 0, adSearchForward, 7},
        {"nothing after: EOF", 8, ib01, 0, adSearchForward, -1},
        {"a matching last row is found", 8, "vc_isin like 'X%'", 0, adSearchForward, 8},
        {"backward", 8, ib01, 0, adSearchBackward, 7},
        {"backward skip 1", 7, ib01, 1, adSearchBackward, 2},
        {"nothing before: BOF", 1, ib01, 1, adSearchBackward, 0},
        {"forward at EOF finds nothing", -1, ib01, 0, adSearchForward, -1},
        {"backward at EOF starts on the last row", -1, ib01, 0, adSearchBackward, 7},
        {"forward at BOF starts on the first row", 0, ib01, 0, adSearchForward, 1},
        {"backward at BOF finds nothing", 0, ib01, 0, adSearchBackward, 0},
        {"skip past the end", 1, ib01, 20, adSearchForward, -1},
        {"letter case ignored", 1, "vc_isin = 'IB010204'", 0, adSearchForward, 2},
        {"numbers", 1, "en_cjje < 100", 0, adSearchForward, 5},
        {"no match", 1, "vc_isin like 'ZZ%'", 0, adSearchForward, -1},
    };
    const RecordsetPtr rs = Recordset::create(tradeRows::store());
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Resets the cursor that the previous search left, perhaps on a phantom row, where a
        // further step outwards would throw.
        rs->moveFirst();
        if (c.startSn == 0) {
            rs->movePrevious();
        } else if (c.startSn < 0) {
            rs->moveLast();
            rs->moveNext();
        } else {
            // Without filter or sort, sn and position are the same number in this store.
            rs->setAbsolutePosition(c.startSn);
        }
        rs->find(QString::fromUtf8(c.criteria), c.skip, c.direction);
        if (c.expectedSn == 0) {
            EXPECT_TRUE(rs->bof());
            EXPECT_EQ(rs->absolutePosition(), adPosBOF);
        } else if (c.expectedSn < 0) {
            EXPECT_TRUE(rs->eof());
            EXPECT_EQ(rs->absolutePosition(), adPosEOF);
        } else {
            // Must stop here at EOF, because reading a field off the rows throws.
            ASSERT_FALSE(rs->eof());
            EXPECT_EQ(currentSn(*rs), c.expectedSn);
        }
    }
}

TEST(Recordset, FindHonoursTheStartBookmarkTheFilterAndOneCriterionOnly)
{
    const RecordsetPtr rs = Recordset::create(tradeRows::store());
    rs->setAbsolutePosition(3);
    const Bookmark third = rs->bookmark();
    rs->moveFirst();
    // The bookmark replaces the current row as the start: the cursor is on sn 1, which matches,
    // yet the search begins at sn 3 and finds sn 7.
    rs->find(QStringLiteral("vc_isin like 'IB01%'"), 0, adSearchForward, third);
    EXPECT_EQ(currentSn(*rs), 7);
    // One row back from sn 3 is sn 2, which matches and ends the search.
    rs->find(QStringLiteral("vc_isin like 'IB01%'"), 1, adSearchBackward, third);
    EXPECT_EQ(currentSn(*rs), 2);

    // The filter puts the cursor on sn 4, which the first search tests and keeps. Skipping it
    // leads past sn 5 and 6 to sn 7; the matches 1 and 2 are hidden and play no part.
    rs->setFilter(QStringLiteral("sn > 3"));
    rs->find(QStringLiteral("vc_isin like 'IB%'"));
    EXPECT_EQ(currentSn(*rs), 4);
    rs->find(QStringLiteral("vc_isin like 'IB%'"), 1);
    EXPECT_EQ(currentSn(*rs), 7);
    // The marked row, sn 3, is now hidden and cannot serve as a start.
    EXPECT_THROW(rs->find(QStringLiteral("vc_isin like 'IB%'"), 0, adSearchForward, third), Error);

    rs->moveFirst();
    // The first two would do as filters, but a search takes one comparison. Empty text clears a
    // filter, yet it is an error here, for there is nothing to search for.
    const char* refused[] = {"sn = 4 OR sn = 5", "sn > 1 AND sn < 9", "", "vc_isin like '*IB'",
        "d_cjrq = #3/1/2024 10:00:00.5#"};
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        try {
            rs->find(QString::fromUtf8(text));
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), Error::Kind::Criteria);
        }
        // A refused search leaves the cursor where it was.
        EXPECT_EQ(currentSn(*rs), 4);
    }
    // Zero is neither of the two directions, and it must raise an error and not fall back to one
    // of them.
    EXPECT_THROW(rs->find(QStringLiteral("sn = 4"), 0, SearchDirectionEnum(0)), Error);
}

TEST(Recordset, LocatesOnACloneAndMovesTheOriginalByBookmark)
{
    // how the code search bar positions the list: a quote in the typed text is doubled
    const RecordsetPtr rs = Recordset::create(tradeRows::store());
    // Under this sort sn 4 comes last, so the search for "ib02" moves the list from its first row
    // to its last.
    rs->setSort(QStringLiteral("en_cjje DESC"));
    const struct {
        QString typed;
        int expectedSn; // 0: not found, the current row stays
    } cases[] = {
        {QStringLiteral("I"), 1},
        {QStringLiteral("IB0"), 1},
        {QStringLiteral("ib02"), 4},
        {QStringLiteral("O'N"), 5},
        {QStringLiteral("ZZ"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Read before the search, as the expected row for text that is not found. "ZZ" follows the
        // hit on "O'N", so the list must still be on sn 5.
        const int before = currentSn(*rs);
        QString text = c.typed;
        // O'N becomes O''N inside the quoted pattern; a single quote would end the pattern early
        // and make the criteria unusable.
        text.replace(u'\'', QStringLiteral("''"));
        // A fresh clone has no sort and is on the first row, so the search covers the store from
        // its start, wherever the list stands, and takes the first match in store order.
        const RecordsetPtr clone = rs->clone(adLockReadOnly);
        clone->find(QStringLiteral("vc_isin like '") + text + QStringLiteral("%'"), 0, adSearchForward);
        // A miss leaves the clone at EOF, where reading a bookmark throws. The test skips the move
        // then, so the list itself never passes through EOF.
        if (!clone->eof())
            rs->setBookmark(clone->bookmark());
        EXPECT_EQ(currentSn(*rs), c.expectedSn ? c.expectedSn : before);
    }
}

} // namespace
