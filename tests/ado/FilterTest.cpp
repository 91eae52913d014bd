/*
 * Checks the criteria language that Recordset::setFilter takes, from parsing to the rows left
 * visible. Most tests set a text on a recordset over in-memory rows and compare the rows it then
 * shows, their count and the cursor. Refused texts must raise a Criteria error and leave filter
 * and cursor as they were. A second store with other column types covers value conversion, and
 * criteria::parseDate is tested directly for the date forms.
 */
#include "TradeRows.h"

#include "platform/ado/Criteria.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ado;
using tradeRows::sns;

namespace {

// The expected numbers are the sn values of the visible rows, in store order.
struct FilterCase {
    const char* criteria;
    std::vector<int> expected;
};

// An unset value meets no comparison, not even <>. Row 4 has no en_cjje, so it is missing from
// both "= 1000" and "<> 1000", and row 6 has no vc_isin, so even "like '%'" leaves it out.
TEST(Filter, SelectsTheRowsThatMeetTheCriteria)
{
    // The precedence rows are chosen so that a wrong grouping shows. In "sn = 1 OR sn = 2 AND
    // vc_isin like 'CJ%'" row 2 is no CJ row, so AND first leaves row 1, while OR first would
    // leave nothing.
    const FilterCase cases[] = {
        // LIKE: % or * at the end or at both ends, letter case ignored, '_' is no wildcard
        {"vc_isin like 'IB01%'", {1, 2, 7}},
        {"vc_isin LIKE 'ib01*'", {1, 2, 7}},
        {"vc_isin Like '*IB01*'", {1, 2, 7, 8}},
        {"vc_isin like '%0001%'", {3, 4}},
        {"vc_isin like '%'", {1, 2, 3, 4, 5, 7, 8}},
        {"vc_isin like 'IB01'", {}},
        {"vc_isin like 'IB_1%'", {}},
        {"vc_isin like 'AB''C%'", {}},
        {"vc_isin like 'O''N%'", {5}},
        // text comparison, quotes doubled or wrapped in #'...'#
        {"vc_isin = 'o''neil'", {5}},
        {"vc_isin = #'IB010203'#", {1}},
        {"vc_isin <> 'CJ0001'", {1, 2, 4, 5, 7, 8}},
        {"vc_isin < 'CJ1'", {3}},
        {"vc_isin >= 'x'", {8}},
        {"vc_isin <> 5", {1, 2, 3, 4, 5, 7, 8}}, // a number against text: its text as written
        {"[trade name] = 'ALPHA'", {1, 4}},
        {"VC_ISIN like 'cj%'", {3}},
        // numbers against decimals and integers; text that reads as a number; $ and exponents
        {"en_cjje = 1000", {1, 3, 8}},
        {"en_cjje >= 250.5", {1, 2, 3, 8}},
        {"en_cjje < $75.26", {5, 6, 7}},
        {"en_cjje = '1000.00'", {1, 3, 8}},
        {"en_cjje > 1e2", {1, 2, 3, 8}},
        {"en_cjje <> 1000", {2, 5, 6, 7}},
        {"sn <= -$1", {}},
        {"sn > 7.5", {8}},
        // booleans and dates
        {"ok = 1", {1, 3, 5, 7}},
        {"ok = 'false'", {2, 6, 8}},
        {"ok <> 'True'", {2, 6, 8}},
        {"d_cjrq = #3/1/2024#", {1, 2}},
        {"d_cjrq = #03/01/24#", {1, 2}},
        {"d_cjrq >= #2024-03-03#", {5, 7, 8}},
        {"d_cjrq < '2024-03-02'", {1, 2}},
        {"d_cjrq > #2024-03-03 23:59:59#", {7, 8}},
        {"d_cjrq < #3/2/2024 12:00 AM#", {1, 2}},
        // AND, OR, parentheses; AND binds tighter than OR
        {"sn <= 2 OR sn = 8", {1, 2, 8}},
        {"sn > 1 AND sn < 4", {2, 3}},
        {"sn = 1 OR sn = 2 AND vc_isin like 'CJ%'", {1}},
        {"sn = 3 AND vc_isin like 'CJ%' OR sn = 8", {3, 8}},
        {"(sn = 1 OR sn = 2) OR sn = 3", {1, 2, 3}},
        {"(sn = 1 AND ok = 'true') OR (sn = 2 AND ok = 'true')", {1}},
        {"((sn = 5))", {5}},
        {"sn=5", {5}},
        {"  vc_isin like 'IB02%'  ", {4}},
    };
    // One recordset serves all cases: a new filter replaces the old one and does not narrow it, so
    // the order of the cases does not matter.
    const RecordsetPtr rs = Recordset::create(tradeRows::store());
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.criteria);
        rs->setFilter(QString::fromUtf8(c.criteria));
        EXPECT_EQ(sns(*rs), c.expected);
        EXPECT_EQ(rs->recordCount(), int(c.expected.size()));
        // The text is kept as given, outer blanks included.
        EXPECT_EQ(rs->filter(), QString::fromUtf8(c.criteria));
    }
}

struct BadCase {
    const char* criteria;
    const char* problem; // a part of the message
};

TEST(Filter, RejectsUnusableCriteriaNamingTheProblemAndKeepsItsState)
{
    // A group of ORs may not be an operand of AND, on either side or inside extra parentheses.
    // Joining such groups by OR is accepted in the test above.
    const BadCase cases[] = {
        {"vc_isin like 'A%B%'", "wildcard may stand only at the end or at both ends"},
        {"vc_isin like '%AB'", "wildcard may stand only"},
        {"vc_isin like 'A*B'", "wildcard may stand only"},
        {"(sn = 1 OR sn = 2) AND sn = 3", "cannot be joined by AND"},
        {"sn = 3 AND (sn = 1 OR sn = 2)", "cannot be joined by AND"},
        {"((sn = 1 OR sn = 2)) AND sn = 3", "cannot be joined by AND"},
        {"nosuch = 1", "\"nosuch\""},
        {"vc_isin = 'abc", "quote is not closed"},
        {"vc_isin 'abc'", "expected =, <>, <, >, <=, >= or LIKE after field \"vc_isin\""},
        {"vc_isin == 'a'", "must be a quoted string"},
        {"vc_isin =", "value is missing"},
        {"vc_isin = abc", "must be a quoted string, a #date# or a number"},
        {"vc_isin = NULL", "NULL"},
        {"sn = 'abc'", "'abc' is not a number"},
        {"sn = 12abc", "12abc is not a number"},
        {"sn = 1.2.3", "not a number"},
        {"sn <> $", "not a number"},
        {"d_cjrq = #2024-02-30#", "is not a date"},
        {"d_cjrq = #3/1/2024 10:00:00.123#", "milliseconds"},
        {"d_cjrq = 'soon'", "'soon' is not a date"},
        {"d_cjrq = #2024-03-01", "'#' is not closed"},
        {"vc_isin = #2024-01-01#", "quoted text"},
        {"sn like '1%'", "LIKE compares text only"},
        {"vc_isin like 5", "LIKE needs a quoted pattern"},
        {"sn = 1 AND", "expected a field name"},
        {"(sn = 1", "is not closed"},
        {"sn = 1)", "')' without its '('"},
        {"sn = 1 sn = 2", "expected AND, OR or the end"},
        {"sn = 1 NOT sn = 2", "expected AND, OR or the end"},
        {"[trade name = 'x'", "'[' is not closed"},
        {"[] = 'x'", "empty field name"},
        {"= 1", "expected a field name"},
    };
    const RecordsetPtr rs = Recordset::create(tradeRows::store());
    // A state that no fresh filter would give: a successful setFilter puts the cursor on position
    // 1, so finding position 2 and "sn > 2" afterwards proves that the refused text changed
    // nothing.
    rs->setFilter(QStringLiteral("sn > 2"));
    rs->moveNext();
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.criteria);
        // Caught by hand and not with EXPECT_THROW, since both the kind and the wording of the
        // error are checked.
        try {
            rs->setFilter(QString::fromUtf8(c.criteria));
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), Error::Kind::Criteria);
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.problem))) << e.message().toStdString();
        }
        EXPECT_EQ(rs->filter(), QLatin1String("sn > 2"));
        EXPECT_EQ(rs->absolutePosition(), 2);
    }
    // The parentheses balance, so it is their depth that is refused; "((sn = 5))" passes above.
    // The parser must stop with an Error and not run out of stack.
    const QString deep = QString(200, u'(') + QStringLiteral("sn = 1") + QString(200, u')');
    EXPECT_THROW(rs->setFilter(deep), Error);
}

TEST(Filter, MovesToTheFirstVisibleRowAndClearingShowsAllRowsFromTheFirst)
{
    const RecordsetPtr rs = Recordset::create(tradeRows::store());
    // Starting on the last row makes position 1 after the filter a real move and not a leftover of
    // opening.
    rs->moveLast();
    rs->setFilter(QStringLiteral("vc_isin like 'IB%'"));
    EXPECT_EQ(rs->absolutePosition(), 1);
    EXPECT_EQ(tradeRows::currentSn(*rs), 1);
    rs->moveNext();
    EXPECT_EQ(tradeRows::currentSn(*rs), 2);
    // Store rows count from 0 and positions from 1. The visible rows are sn 1, 2, 4 and 7, so sn 4
    // stands third, and 0 is free to mean hidden.
    EXPECT_EQ(rs->positionOfRow(3), 3); // store row 3 is sn 4
    EXPECT_EQ(rs->positionOfRow(2), 0); // CJ0001 is hidden

    // With no visible row the cursor is at BOF and EOF together and has no position number.
    rs->setFilter(QStringLiteral("sn > 100"));
    EXPECT_TRUE(rs->bof());
    EXPECT_TRUE(rs->eof());
    EXPECT_EQ(rs->recordCount(), 0);
    EXPECT_EQ(rs->absolutePosition(), adPosUnknown);

    // Clearing the filter must also lead out of the empty state, back onto a real row.
    rs->setFilter(QString());
    EXPECT_EQ(rs->recordCount(), 8);
    EXPECT_EQ(rs->absolutePosition(), 1);
    EXPECT_TRUE(rs->filter().isEmpty());
}

TEST(Filter, ComparesEachFieldKindWithValuesConvertedToIt)
{
    // The setters below address columns by their index in this list, so the two orders must match.
    auto s = std::make_shared<RowStore>(std::vector<FieldDef>{tradeRows::field("dd", adDBDate),
        tradeRows::field("t", adDBTime), tradeRows::field("rate", adDouble), tradeRows::field("u", adUnsignedBigInt),
        tradeRows::field("big", adBigInt), tradeRows::field("bin", adVarBinary)});
    // Values at the edges of their types: -(1LL << 62) is -4611686018427387904, one less than the
    // number in its criterion. As doubles the two would be equal and "<" would fail, so integers
    // must be compared as integers. The all-ones unsigned value lies above the largest signed one.
    const struct {
        QDate date;
        QTime time;
        double rate;
        std::uint64_t u;
        std::int64_t big;
    } rows[] = {
        {QDate(2024, 3, 1), QTime(9, 30), -0.5, 1, -(1LL << 62)},
        {QDate(1995, 8, 24), QTime(0, 0), 2.75, ~std::uint64_t(0), 123456789012345LL},
        {QDate(2024, 3, 2), QTime(23, 59, 59), std::nan(""), 0, 0},
    };
    for (const auto& r : rows) {
        s->beginRow();
        s->setDateJulian(0, r.date.toJulianDay());
        s->setTimeMs(1, r.time.msecsSinceStartOfDay());
        s->setDouble(2, r.rate);
        s->setUnsigned(3, r.u);
        s->setInteger(4, r.big);
        s->endRow();
    }
    // Here the expected numbers are store rows counted from 0, because this store has no sn
    // column. A number outside the field's range, such as 1e30 against an unsigned field, is a
    // valid criterion that no row meets.
    const struct {
        const char* criteria;
        std::vector<int> rows;
    } cases[] = {
        {"dd = #8/24/95#", {1}},
        {"dd > '2024-03-01'", {2}},
        {"dd < #2024-03-01 00:00:01#", {0, 1}}, // a date compares at midnight
        {"t = #09:30#", {0}},
        {"t > #2024-01-01 12:00:00#", {2}}, // a time field takes the value's time of day
        {"rate < 0", {0}},
        {"rate >= 2.75", {1}},
        {"rate <> 1", {0, 1}}, // NaN meets nothing
        {"u > 9223372036854775807", {1}},
        {"u <= 1", {0, 2}},
        {"u > 1e30", {}},
        {"big < -4611686018427387903", {0}},
        {"big = 123456789012345", {1}},
        {"big = 123456789012345.000", {1}},
        {"big > 1.5", {1}},
    };
    // Created after the rows are complete, so the recordset opens over all three.
    const RecordsetPtr rs = Recordset::create(s);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.criteria);
        rs->setFilter(QString::fromUtf8(c.criteria));
        std::vector<int> got;
        // rowAt turns a position among the visible rows, 1 to recordCount, into its store row.
        for (int p = 1; p <= rs->recordCount(); ++p)
            got.push_back(rs->rowAt(p));
        EXPECT_EQ(got, c.rows);
    }
    // A binary field cannot be compared with text, and a bare number is not taken for a date; both
    // must be refused and not just match nothing.
    EXPECT_THROW(rs->setFilter(QStringLiteral("bin = 'x'")), Error);
    EXPECT_THROW(rs->setFilter(QStringLiteral("dd = 5")), Error);
}

// Slash dates are read month first, and a year may have two digits there: 95 gives 1995 and 29
// gives 2029. A text that starts with the year needs all four, so "24-03-01" fails. With AM or PM
// the hour runs to 12: 12:15 am is 00:15, and 13:00 PM is refused.
TEST(Criteria, ReadsDatesAsCriteriaWriteThem)
{
    const struct {
        const char* text;
        bool ok;
        QDateTime expected;
        // A time without a date is placed on 1899-12-30, day zero of OLE dates, and flagged so
        // that a real date of that day can be told apart.
        bool timeOnly;
    } cases[] = {
        {"8/24/95", true, QDateTime(QDate(1995, 8, 24), QTime(0, 0), Qt::UTC), false},
        {"1/2/29", true, QDateTime(QDate(2029, 1, 2), QTime(0, 0), Qt::UTC), false},
        {"1994-09-14T00:00:00", true, QDateTime(QDate(1994, 9, 14), QTime(0, 0), Qt::UTC), false},
        {"2024/03/01 09:30", true, QDateTime(QDate(2024, 3, 1), QTime(9, 30), Qt::UTC), false},
        {"3/1/2024 12:15:30 PM", true, QDateTime(QDate(2024, 3, 1), QTime(12, 15, 30), Qt::UTC), false},
        {"3/1/2024 12:15 am", true, QDateTime(QDate(2024, 3, 1), QTime(0, 15), Qt::UTC), false},
        {"10:30:00", true, QDateTime(QDate(1899, 12, 30), QTime(10, 30), Qt::UTC), true},
        {"2024-13-01", false, {}, false},
        {"24-03-01", false, {}, false},
        {"3/1/2024 25:00", false, {}, false},
        {"3/1/2024 13:00 PM", false, {}, false},
        {"3/1/2024x", false, {}, false},
        {"tomorrow", false, {}, false},
        {"", false, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto d = criteria::parseDate(QString::fromLatin1(c.text));
        ASSERT_EQ(d.has_value(), c.ok);
        if (c.ok) {
            // Both sides are milliseconds since the epoch in UTC, so the machine's time zone has
            // no effect.
            EXPECT_EQ(d->dateMs, c.expected.toMSecsSinceEpoch());
            EXPECT_EQ(d->timeOnly, c.timeOnly);
        }
    }
}

} // namespace
