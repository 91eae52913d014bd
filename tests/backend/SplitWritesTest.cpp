/*
 * Sends the two write calls, Bank_DataSeperate_Add and DataSperateImport, through call() and
 * checks three things: the answer, the bank_trade rows and the bank_trade_history rows. The
 * request XML comes from Split or Imported, wrapped by splitParam or importParam. Every test
 * starts from the trades that SetUp adds, which hold no assignment yet. Refusal tests take a
 * snapshot before the call and compare it afterwards, because one bad item must undo the whole
 * request. Success tests compare history counts before and after, since each accepted item leaves
 * one history row even when it changes no value.
 */
#include "BackendFixture.h"

#include <tuple>
#include <utility>
#include <vector>

namespace {

const QDate Day(2031, 6, 2); // no demo trades on this day
const QString DayText = Day.toString(Qt::ISODate);
// 2031-06-04: the fixed trades of SetUp lie on 2031-06-02 and 2031-06-03, so a bulk load never
// shares a day with them.
const QDate BulkDay = Day.addDays(2);
const QString BulkDayText = BulkDay.toString(Qt::ISODate);

// One item of a split request, naming its trade by sn. Tests fill it by position, so the member
// order matters: Split{"1", a, "5", "103"} sets fundId, sqbh, tzlx and ccfl and leaves rq at
// 2031-06-02 and type at 1. All members are text so that a test can also send values that are no
// numbers or dates.
struct Split {
    QString fundId;
    QString sqbh;
    QString tzlx = QStringLiteral("0");
    QString ccfl = QStringLiteral("0");
    QString rq = DayText;
    QString type = QStringLiteral("1");

    QString xml() const
    {
        // The placeholders follow the XML attributes, not the member order: %2 is rq and %4 is
        // sqbh. One arg() call with all values replaces them in a single pass, so a percent sign
        // inside a value is not expanded again.
        return QStringLiteral("<Item FundID=\"%1\" rq=\"%2\" Type=\"%3\" sqbh=\"%4\" tzlx=\"%5\" ccfl=\"%6\"/>")
            .arg(fundId, rq, type, sqbh, tzlx, ccfl);
    }
};

// The root must be Param with sjcf 0; the malformed-parameter test shows that another root,
// another value or no sjcf is refused.
QString splitParam(const QString& items)
{
    return QStringLiteral("<Param sjcf=\"0\" >") + items + QStringLiteral("</Param>");
}

// One row of an import request, naming its trade by number instead of sn and carrying an mbb for
// the history. Here tzlx comes before ztbh, unlike the account set of Split, which comes first:
// Imported{DayText, "CBT-A", "0", "5"} asks for account set 5 with tzlx 0.
struct Imported {
    QString rq;
    QString cjbm;
    QString tzlx = QStringLiteral("0");
    QString ztbh = QStringLiteral("3");
    QString mbb = QStringLiteral("M1");
    QString ccfl = QStringLiteral("0");

    QString xml() const
    {
        // Values are inserted without escaping, which lets a test pass character references such
        // as &#13; through to the XML reader.
        return QStringLiteral("<Item rq=\"%1\" cjbm=\"%2\" tzlx=\"%3\" ztbh=\"%4\" mbb=\"%5\" ccfl=\"%6\"/>")
            .arg(rq, cjbm, tzlx, ztbh, mbb, ccfl);
    }
};

QString importParam(const QString& items)
{
    return QStringLiteral("<param > ") + items + QStringLiteral("</param>");
}

// The assignment of one trade as stored. The three values are QVariant because a null column means
// not yet assigned, while 0 is a real value for tzlx and ccfl.
struct Trade {
    int sn = 0;
    QVariant ztbh;
    QVariant tzlx;
    QVariant ccfl;
};

class BackendWritesTest : public BackendFixture {
protected:
    // The trades m_b, m_repo and m_later each differ from m_a in one way that the tests rely on:
    // the third argument, the category (3 instead of 1) and the day (one later). The base SetUp
    // must run first, as addTrade needs its database.
    void SetUp() override
    {
        BackendFixture::SetUp();
        m_a = addTrade(Day, 1, 1, QStringLiteral("CBT-A"));
        m_b = addTrade(Day, 1, 2, QStringLiteral("CBT-B"));
        m_repo = addTrade(Day, 3, 1, QStringLiteral("ORP-C"));
        m_later = addTrade(Day.addDays(1), 1, 1, QStringLiteral("CBT-D"));
    }

    Trade trade(int sn)
    {
        backend::Statement query(db(), "SELECT l_ztbh, l_tzlx, l_ccfl FROM bank_trade WHERE sn = ?1");
        query.bind(1, sn);
        EXPECT_TRUE(query.step());
        // A null column becomes an invalid QVariant, so tests compare with QVariant() for
        // unassigned and with QVariant(0) for an assigned zero.
        auto value = [&](int column) { return query.isNull(column) ? QVariant() : QVariant(query.int32(column)); };
        return Trade{sn, value(0), value(1), value(2)};
    }

    // Counts the whole table, whatever it held at the start, so callers compare with a count taken
    // before the call.
    int historyCount()
    {
        backend::Statement query(db(), "SELECT count(*) FROM bank_trade_history");
        query.step();
        return query.int32(0);
    }

    QString sn(int value) const { return QString::number(value); }

    // `count` trades of BulkDay in category 2, numbered BULK0, BULK1, …, with their statistics
    // current, as a server's own upkeep soon has them; their sn in order.
    std::vector<int> addBulkTrades(int count)
    {
        addTrades(BulkDay, 2, QStringLiteral("BULK"), count);
        db().exec("ANALYZE bank_trade");
        std::vector<int> trades;
        backend::Statement query(db(), "SELECT sn FROM bank_trade WHERE vc_cjbh LIKE 'BULK%' ORDER BY sn");
        while (query.step())
            trades.push_back(query.int32(0));
        return trades;
    }

    // Of the bulk trades, how many are in the account set, and how many of those of type 5, class 203.
    std::pair<int, int> bulkAssignedTo(int ztbh)
    {
        // Both conditions sit in one CASE, so a trade counts in the second number only if its type
        // and class were written together. Assigning 10007 trades with every odd position as 5/203
        // gives 10007 and 5003.
        backend::Statement applied(db(), "SELECT count(*), sum(CASE WHEN l_tzlx = 5 AND l_ccfl = 203 THEN 1 ELSE 0 END) "
                                         "FROM bank_trade WHERE l_ztbh = ?1 AND vc_cjbh LIKE 'BULK%'");
        applied.bind(1, ztbh);
        applied.step();
        return {applied.int32(0), applied.int32(1)};
    }

    int m_a = 0;
    int m_b = 0;
    int m_repo = 0;
    int m_later = 0;
};

// A refusal has a negative status, no result set and an error holding every fragment of `says`. It
// uses EXPECT rather than ASSERT, so a loop over cases goes on after a failure, and `context`
// tells which case it was.
void expectRefused(const Answer& answer, const QStringList& says, const QString& context)
{
    EXPECT_LT(answer.status, 0) << qPrintable(context);
    EXPECT_TRUE(answer.result.isNull()) << qPrintable(context);
    for (const QString& part : says)
        EXPECT_TRUE(answer.error.contains(part)) << qPrintable(context) << ": \"" << qPrintable(part)
                                                 << "\" not in " << qPrintable(answer.error);
}

TEST_P(BackendWritesTest, UserWithoutTheSplitRightIsRefusedByBothMethods)
{
    const QStringList before = tableText();
    // The last argument is the user making the call; without it the call is made as user 1, as the
    // l_user column of the history shows in later tests.
    const Answer split = call(QStringLiteral("Bank_DataSeperate_Add"), splitParam(Split{"1", sn(m_a)}.xml()), 2);
    expectRefused(split, {"Bank_DataSeperate_Add", "权限"}, "split");
    const Answer imported = call(QStringLiteral("DataSperateImport"), importParam(Imported{DayText, "CBT-A", "0", "1"}.xml()), 2);
    expectRefused(imported, {"DataSperateImport", "权限"}, "import");

    // The right is the database's, not the module's: taking it away refuses a user who had it.
    backend::Statement(db(), "UPDATE user_form_right SET l_rights = 2 WHERE l_user = 1").run();
    // The value 2 is binary 10: bit 1 stays set and only bit 0 is cleared, so this refusal shows
    // that other rights do not stand in for the split right.
    expectRefused(call(QStringLiteral("Bank_DataSeperate_Add"), splitParam(Split{"1", sn(m_a)}.xml())), {"权限"}, "bit 0 off");
    EXPECT_EQ(tableText(), before);
}

TEST_P(BackendWritesTest, SplitRefusesTheFirstBadItemByNameAndChangesNothing)
{
    // One bad item, the user who sends it, and the fragments its refusal must contain.
    struct Case {
        const char* name;
        int userId;
        QString bad; // the second item
        QStringList says;
    };
    const QString a = sn(m_a);
    // Each item breaks one rule. The pairing rule of tzlx and ccfl appears in two of them: 5 needs
    // 103 or 203, while 1 needs 0. Number text is taken strictly, so " 0" is refused, and so is
    // the date form 2031/6/2, which the import accepts. Where sqbh itself is missing, the message
    // can only point at the position, 第 2 项.
    const std::vector<Case> cases = {
        {"no such trade", 1, Split{"1", "999999"}.xml(), {"第 2 项", "sqbh 999999", "没有这笔成交"}},
        {"other date", 1, Split{"1", sn(m_later)}.xml(), {"sqbh " + sn(m_later), "业务日期"}},
        {"other category", 1, Split{"1", sn(m_repo)}.xml(), {"sqbh " + sn(m_repo), "业务类别是 3"}},
        {"unknown account set", 1, Split{"77", a}.xml(), {"sqbh " + a, "账套 77 不存在"}},
        {"not the user's account set", 3, Split{"1", a}.xml(), {"账套 1 不是当前用户的账套"}},
        {"unknown investment type", 1, Split{"1", a, "4"}.xml(), {"投资类型 4 未知"}},
        {"liability without collateral class", 1, Split{"1", a, "5", "0"}.xml(), {"103 或 203"}},
        {"asset with collateral class", 1, Split{"1", a, "1", "103"}.xml(), {"投资类型 1 的持仓分类应为 0"}},
        {"non-numeric investment type", 1, Split{"1", a, "0x"}.xml(), {"sqbh " + a, "tzlx", "0x"}},
        {"number with blanks", 1, Split{"1", a, "0", " 0"}.xml(), {"ccfl"}},
        {"date in another form", 1, Split{"1", a, "0", "0", "2031/6/2"}.xml(), {"rq"}},
        {"missing attribute", 1, QStringLiteral("<Item FundID=\"1\" rq=\"%1\" Type=\"1\" sqbh=\"%2\" tzlx=\"0\"/>").arg(DayText, a),
            {"sqbh " + a, "缺少属性 ccfl"}},
        {"missing sqbh", 1, QStringLiteral("<Item FundID=\"1\" rq=\"%1\" Type=\"1\" tzlx=\"0\" ccfl=\"0\"/>").arg(DayText),
            {"第 2 项", "缺少 sqbh"}},
    };
    // A later bad item must not be the one reported.
    const QString thirdBad = Split{"1", "888888"}.xml();
    // A valid item for m_b, which no bad item names. Account set 3 belongs to user 3 too, so the
    // case sent by that user gets past this item and fails on the second. If items were written
    // before all are checked, m_b would show it in the final comparison.
    const QString good = Split{"3", sn(m_b), "5", "203"}.xml();
    const QStringList before = tableText();
    for (const Case& c : cases) {
        const Answer answer = call(QStringLiteral("Bank_DataSeperate_Add"), splitParam(good + c.bad + thirdBad), c.userId);
        expectRefused(answer, c.says + QStringList{"未作任何修改"}, QString::fromUtf8(c.name));
        EXPECT_FALSE(answer.error.contains(QStringLiteral("888888"))) << c.name << ": " << qPrintable(answer.error);
    }
    EXPECT_EQ(tableText(), before);
}

TEST_P(BackendWritesTest, MalformedSplitParameterIsRefusedWithNothingWritten)
{
    struct Case {
        QString param;
        const char* says;
    };
    const QString item = Split{"1", sn(m_a)}.xml();
    // The first two are not well-formed XML: a root without its end tag and an empty text without
    // a root. The others parse but break the expected structure or value forms. 2024-02-30 has the
    // right shape but names no day, even in a leap year, and full-width digits are refused
    // although they read as numbers.
    const Case cases[] = {
        {QStringLiteral("<Param sjcf=\"0\" >") + item, "XML"},
        {QString(), "XML"},
        {QStringLiteral("<Param>") + item + QStringLiteral("</Param>"), "sjcf"},
        {QStringLiteral("<Param sjcf=\"1\">") + item + QStringLiteral("</Param>"), "sjcf"},
        {QStringLiteral("<Items sjcf=\"0\">") + item + QStringLiteral("</Items>"), "Items"},
        {splitParam(item + QStringLiteral("<Row/>")), "<Row>"},
        {splitParam(item + QStringLiteral("stray")), "文字"},
        // Values are read from their bytes: only ASCII digits in the host's own forms count.
        {splitParam(Split{"1", sn(m_a), "0", "0", QStringLiteral("2024-3-15")}.xml()), "“2024-3-15”不是日期"},
        {splitParam(Split{"1", sn(m_a), "0", "0", QStringLiteral("2024-02-30")}.xml()), "“2024-02-30”不是日期"},
        {splitParam(Split{"1", sn(m_a), "0", "0", QStringLiteral("２０２４-03-15")}.xml()), "“２０２４-03-15”不是日期"},
        {splitParam(Split{QStringLiteral("１"), sn(m_a)}.xml()), "“１”不是整数"},
        {splitParam(Split{"1", sn(m_a) + QStringLiteral(" ")}.xml()), "不是整数"},
    };
    // Compares the raw bytes of the file instead of table contents, so a write that was made and
    // taken back in the same file would also show.
    const QByteArray file = fileBytes(path());
    for (const Case& c : cases)
        expectRefused(call(QStringLiteral("Bank_DataSeperate_Add"), c.param), {QString::fromUtf8(c.says)}, c.param);
    EXPECT_EQ(fileBytes(path()), file);
}

TEST_P(BackendWritesTest, SplitAppliesEveryItemAndRecordsEachChange)
{
    const Trade beforeB = trade(m_b);
    const int historyBefore = historyCount();
    // m_a appears as first and third item, so the second assignment must start from the result of
    // the first within one call. The last item has type 3 because m_repo is of category 3; the
    // default type 1 would be refused.
    const QString items = Split{"3", sn(m_a), "5", "103"}.xml() + Split{"3", sn(m_b), "1", "0"}.xml()
        + Split{"5", sn(m_a), "0", "0"}.xml() + Split{"90", sn(m_repo), "2", "0", DayText, "3"}.xml();
    const Answer answer = call(QStringLiteral("Bank_DataSeperate_Add"), splitParam(items));
    ASSERT_EQ(answer.status, 0) << qPrintable(answer.error);
    answer.rows->moveFirst();
    // The answer counts items, not trades: four items on three trades.
    EXPECT_EQ(answer.rows->value(u"l_count").toInt(), 4);

    struct Expected {
        int sn;
        int ztbh, tzlx, ccfl;
    };
    // m_a ends with the values of its last item, 5/0/0, not with the 3/5/103 of its first.
    for (const Expected& e : {Expected{m_a, 5, 0, 0}, Expected{m_b, 3, 1, 0}, Expected{m_repo, 90, 2, 0}}) {
        const Trade now = trade(e.sn);
        EXPECT_EQ(now.ztbh, QVariant(e.ztbh)) << e.sn;
        EXPECT_EQ(now.tzlx, QVariant(e.tzlx)) << e.sn;
        EXPECT_EQ(now.ccfl, QVariant(e.ccfl)) << e.sn;
    }
    EXPECT_EQ(trade(m_later).tzlx, QVariant());
    EXPECT_TRUE(beforeB.tzlx.isNull());

    // Old and new values per change in order: the trade assigned twice shows both steps.
    ASSERT_EQ(historyCount(), historyBefore + 4);
    // l_id gives the order of the changes, which the comparison below depends on as m_a has two
    // rows.
    backend::Statement history(db(),
        "SELECT sn, l_ztbh_old, l_tzlx_old, l_ccfl_old, l_ztbh, l_tzlx, l_ccfl, l_user, d_time, vc_source, vc_mbb "
        "FROM bank_trade_history WHERE sn IN (?1, ?2, ?3) ORDER BY l_id");
    history.bind(1, m_a).bind(2, m_b).bind(3, m_repo);
    QStringList rows;
    while (history.step()) {
        QStringList cells;
        // Columns 0 to 7 run from sn to l_user and go into the compared text; d_time, vc_source
        // and vc_mbb are checked on their own below.
        for (int column = 0; column < 8; ++column)
            cells.append(history.isNull(column) ? QStringLiteral("-") : history.text(column));
        // The database's own time: ISO text in a file, a timestamp on the server.
        const QChar separator = engine() == Engine::Sqlite ? QLatin1Char('T') : QLatin1Char(' ');
        EXPECT_TRUE(history.text(8).startsWith(DemoDay.toString(Qt::ISODate) + separator)) << qPrintable(history.text(8));
        EXPECT_EQ(history.text(9), QStringLiteral("split"));
        // Split items carry no mbb, so the column stays null for them.
        EXPECT_TRUE(history.isNull(10));
        rows.append(cells.join(QLatin1Char(' ')));
    }
    // Each row reads sn, the three old values, the three new ones and the user, with "-" for null.
    // The third row starts from 3 5 103, which the first item wrote, so old values come from the
    // running state and not from the state before the call.
    EXPECT_EQ(rows, (QStringList{
                        sn(m_a) + " - - - 3 5 103 1",
                        sn(m_b) + " - - - 3 1 0 1",
                        sn(m_a) + " 3 5 103 5 0 0 1",
                        sn(m_repo) + " - - - 90 2 0 1",
                    }));
}

TEST_P(BackendWritesTest, TenThousandItemsInOneCall)
{
    constexpr int Count = 10007; // full batches of rows and a short last one
    const std::vector<int> trades = addBulkTrades(Count);
    QString items;
    // Odd positions get 5/203 and even ones 0/0, so neighbouring rows differ and values shifted by
    // a row or repeated for a batch would change the counts.
    for (int i = 0; i < Count; ++i)
        items += Split{"8", sn(trades[i]), i % 2 ? "5" : "0", i % 2 ? "203" : "0", BulkDayText, "2"}.xml();
    const int historyBefore = historyCount();

    const Answer answer = call(QStringLiteral("Bank_DataSeperate_Add"), splitParam(items));
    ASSERT_EQ(answer.status, 0) << qPrintable(answer.error);
    EXPECT_EQ(historyCount(), historyBefore + Count);
    // Positions 0 to 10006 include 5003 odd ones, which is what Count / 2 gives in integer
    // division.
    EXPECT_EQ(bulkAssignedTo(8), std::make_pair(Count, Count / 2));

    // The same load with its last item bad changes none of them.
    const QStringList before = tableText();
    // replace() edits `items` in place and points every item at account set 5. The trades now hold
    // 8, so a single row written before the refusal would change the table text. The bad item
    // follows 10007 good ones, hence 第 10008 项.
    const Answer refused = call(QStringLiteral("Bank_DataSeperate_Add"),
        splitParam(items.replace(QStringLiteral("FundID=\"8\""), QStringLiteral("FundID=\"5\""))
            + Split{"5", "999999", "0", "0", BulkDayText, "2"}.xml()));
    expectRefused(refused, {"第 10008 项", "sqbh 999999"}, "bad last item");
    EXPECT_EQ(tableText(), before);
}

// A busy day's workbook names most of the database's trades by their numbers.
TEST_P(BackendWritesTest, TenThousandImportedRowsInOneCall)
{
    constexpr int Count = 10007;
    addBulkTrades(Count);
    QString items;
    for (int i = 0; i < Count; ++i) {
        const QString number = QStringLiteral("BULK%1").arg(i);
        // Every row gets its own mbb, M0 to M10006, and the same alternation of values as in the
        // split test.
        items += Imported{BulkDayText, number, i % 2 ? "5" : "0", "8", QStringLiteral("M%1").arg(i), i % 2 ? "203" : "0"}.xml();
    }
    const int historyBefore = historyCount();
    const QStringList before = tableText();
    // The refused load goes first, while the bulk trades are still unassigned, so the successful
    // load below starts from an untouched state and its history count is exact.
    expectRefused(call(QStringLiteral("DataSperateImport"), importParam(items + Imported{BulkDayText, "NOSUCH"}.xml())),
        {"第 10008 项", "NOSUCH"}, "unknown last trade number");
    EXPECT_EQ(tableText(), before);

    const Answer answer = call(QStringLiteral("DataSperateImport"), importParam(items));
    ASSERT_EQ(answer.status, 0) << qPrintable(answer.error);
    EXPECT_EQ(historyCount(), historyBefore + Count);
    EXPECT_EQ(bulkAssignedTo(8), std::make_pair(Count, Count / 2));
}

// A day's trades ticked together are read and written by their stretch of trade numbers: the
// trades of the stretch that are not named, one of them of another day, stay as they were, and a
// trade named twice breaks its run and keeps its last values.
TEST_P(BackendWritesTest, ConsecutiveTradesChangeAsNamedAndTheirNeighboursStay)
{
    constexpr int Count = 200;
    const QDate day = Day.addDays(3);
    const QString dayText = day.toString(Qt::ISODate);
    std::vector<int> trades;
    {
        backend::Transaction transaction(db());
        // Trade 99 is inserted in sequence with the others but dated a day later, which puts a
        // trade of another day in the middle of the stretch.
        for (int i = 0; i < Count; ++i)
            trades.push_back(addTrade(i == 99 ? day.addDays(1) : day, 1, 1, QStringLiteral("RUN%1").arg(i)));
        transaction.commit();
    }
    // Left out are both ends, 0 and 199, and the odd day in the middle, 99. That leaves 197 named
    // trades in two runs, 1 to 98 and 100 to 198.
    const auto named = [](int i) { return i != 0 && i != 99 && i != Count - 1; };
    // Final values by position. The block 150 to 159 differs from its surroundings, so a write
    // that spread one set of values over a whole run would be caught on either side of it.
    const auto expected = [](int i) {
        if (i == 10)
            return std::tuple{5, 0, 0};
        if (i >= 150 && i < 160)
            return std::tuple{8, 5, 203};
        return std::tuple{3, 0, 0};
    };
    QString items;
    int itemCount = 0;
    for (int i = 0; i < Count; ++i) {
        if (!named(i))
            continue;
        // Trade 10 is first sent with the same 3/0/0 as its neighbours; its final 5 comes from the
        // extra item added after the loop.
        const auto [ztbh, tzlx, ccfl] = i == 10 ? std::tuple{3, 0, 0} : expected(i);
        items += Split{QString::number(ztbh), sn(trades[size_t(i)]), QString::number(tzlx), QString::number(ccfl), dayText}.xml();
        ++itemCount;
    }
    items += Split{"5", sn(trades[10]), "0", "0", dayText}.xml();
    ++itemCount;
    const int historyBefore = historyCount();

    const Answer answer = call(QStringLiteral("Bank_DataSeperate_Add"), splitParam(items));
    ASSERT_EQ(answer.status, 0) << qPrintable(answer.error);
    // itemCount is 198: 197 named trades and the second item for trade 10.
    EXPECT_EQ(historyCount(), historyBefore + itemCount);
    for (int i = 0; i < Count; ++i) {
        const Trade now = trade(trades[size_t(i)]);
        if (!named(i)) {
            EXPECT_TRUE(now.ztbh.isNull() && now.tzlx.isNull() && now.ccfl.isNull()) << i;
            continue;
        }
        const auto [ztbh, tzlx, ccfl] = expected(i);
        EXPECT_EQ(now.ztbh, QVariant(ztbh)) << i;
        EXPECT_EQ(now.tzlx, QVariant(tzlx)) << i;
        EXPECT_EQ(now.ccfl, QVariant(ccfl)) << i;
    }
    // The trade named twice: its second change starts from its first.
    backend::Statement twice(db(), "SELECT l_ztbh_old, l_ztbh FROM bank_trade_history WHERE sn = ?1 ORDER BY l_id");
    twice.bind(1, trades[10]);
    QStringList steps;
    while (twice.step())
        steps.append((twice.isNull(0) ? QStringLiteral("-") : twice.text(0)) + QStringLiteral(">") + twice.text(1));
    EXPECT_EQ(steps, (QStringList{"->3", "3>5"}));
}

TEST_P(BackendWritesTest, ImportMatchesDateAndTradeNumberAndKeepsMbb)
{
    // Seven spellings of the same day. A time part is accepted when it is midnight; the refusal
    // test below sends 10:00:00 and expects an error.
    const char* dateForms[] = {"2031-06-02", "2031/6/2", "2031/06/02", "2031-6-2", "20310602", "2031-06-02 00:00:00",
        "2031-06-02T00:00:00.000"};
    int historyExpected = historyCount();
    for (const char* rq : dateForms) {
        // The two rows name trades of category 1 and 3. Import rows have no category attribute, so
        // one import may mix them, unlike a split, where each item's Type must match its trade.
        const QString items = Imported{QString::fromLatin1(rq), "CBT-A", "5", "8", QStringLiteral("买入&<1>"), "203"}.xml()
            + Imported{QString::fromLatin1(rq), "ORP-C", "1", "90", "M2", "0"}.xml();
        const Answer answer = call(QStringLiteral("DataSperateImport"), importParam(items));
        ASSERT_EQ(answer.status, 0) << rq << ": " << qPrintable(answer.error);
        // Every pass adds two rows although, from the second on, the trades already hold these
        // values.
        historyExpected += 2;
        EXPECT_EQ(historyCount(), historyExpected) << rq;
    }
    EXPECT_EQ(trade(m_a).ztbh, QVariant(8));
    EXPECT_EQ(trade(m_a).tzlx, QVariant(5));
    EXPECT_EQ(trade(m_a).ccfl, QVariant(203));
    EXPECT_EQ(trade(m_repo).ztbh, QVariant(90));
    EXPECT_EQ(trade(m_b).tzlx, QVariant());

    // Newest first and limited to two: the rows for this trade from the last two passes.
    backend::Statement history(db(),
        "SELECT vc_mbb, vc_source, l_ztbh_old, l_ztbh FROM bank_trade_history WHERE sn = ?1 ORDER BY l_id DESC LIMIT 2");
    history.bind(1, m_a);
    ASSERT_TRUE(history.step());
    EXPECT_EQ(history.text(0), QStringLiteral("买入&<1>"));
    EXPECT_EQ(history.text(1), QStringLiteral("import"));
    // The old account set is already 8, left by the pass before.
    EXPECT_EQ(history.int32(2), 8);
    ASSERT_TRUE(history.step());
    EXPECT_EQ(history.text(0), QStringLiteral("买入&<1>"));
}

TEST_P(BackendWritesTest, ImportRefusesTheFirstBadRowByTradeNumberAndChangesNothing)
{
    struct Case {
        const char* name;
        QString bad;
        QStringList says;
    };
    // CBT-D exists but on 2031-06-03, so its message gives the trade's real date, while NO-SUCH is
    // reported as unknown. Messages name the row by its trade number, the key the import uses,
    // where split messages name sqbh.
    const std::vector<Case> cases = {
        {"unknown trade number", Imported{DayText, "NO-SUCH"}.xml(), {"第 2 项", "成交编号 NO-SUCH", "没有这个成交编号"}},
        {"trade of another day", Imported{DayText, "CBT-D"}.xml(), {"成交编号 CBT-D", "业务日期是 2031-06-03"}},
        {"date that is no date", Imported{"2031-02-30", "CBT-B"}.xml(), {"成交编号 CBT-B", "2031-02-30"}},
        {"date in words", Imported{"6月2日", "CBT-B"}.xml(), {"6月2日"}},
        {"time of day", Imported{"2031-06-02 10:00:00", "CBT-B"}.xml(), {"10:00:00"}},
        {"unknown account set", Imported{DayText, "CBT-B", "0", "77"}.xml(), {"成交编号 CBT-B", "账套 77 不存在"}},
        {"unknown investment type", Imported{DayText, "CBT-B", "9"}.xml(), {"投资类型 9 未知"}},
        {"class does not fit", Imported{DayText, "CBT-B", "5", "3", "M", "0"}.xml(), {"103 或 203"}},
        {"non-numeric class", Imported{DayText, "CBT-B", "0", "3", "M", "自有"}.xml(), {"ccfl"}},
        {"missing mbb", QStringLiteral("<Item rq=\"%1\" cjbm=\"CBT-B\" tzlx=\"0\" ztbh=\"3\" ccfl=\"0\"/>").arg(DayText),
            {"成交编号 CBT-B", "mbb"}},
    };
    const QString good = Imported{DayText, "CBT-A"}.xml();
    const QString thirdBad = Imported{DayText, "LATER-BAD"}.xml();
    const QStringList before = tableText();
    for (const Case& c : cases) {
        const Answer answer = call(QStringLiteral("DataSperateImport"), importParam(good + c.bad + thirdBad));
        expectRefused(answer, c.says + QStringList{"DataSperateImport", "未作任何修改"}, QString::fromUtf8(c.name));
        EXPECT_FALSE(answer.error.contains(QStringLiteral("LATER-BAD"))) << c.name;
    }
    expectRefused(call(QStringLiteral("DataSperateImport"), QStringLiteral("<param > <Item rq=\"x\"")), {"XML"}, "malformed");
    EXPECT_EQ(tableText(), before);
}

TEST_P(BackendWritesTest, TradeSplitToAnotherUsersAccountSetIsNotReassignedByThisUser)
{
    // Sent as user 1, who may use both account sets: m_a goes to 1 and m_b to 3.
    const QString items = Split{"1", sn(m_a)}.xml() + Split{"3", sn(m_b)}.xml();
    ASSERT_EQ(call(QStringLiteral("Bank_DataSeperate_Add"), splitParam(items)).status, 0);

    // wangfang (3) holds account sets 3, 5, 8 and 90: account set 1's trade stays where it is.
    const QStringList before = tableText();
    // The target, account set 3, is one of her own. The refusal therefore comes from where the
    // trade is now, not from where it should go.
    expectRefused(call(QStringLiteral("Bank_DataSeperate_Add"), splitParam(Split{"3", sn(m_a)}.xml()), 3),
        {"sqbh " + sn(m_a), "已分配到账套 1", "不能重新分配", "未作任何修改"}, "split");
    expectRefused(call(QStringLiteral("DataSperateImport"), importParam(Imported{DayText, "CBT-A", "0", "5"}.xml()), 3),
        {"成交编号 CBT-A", "已分配到账套 1", "未作任何修改"}, "import");
    EXPECT_EQ(tableText(), before);

    // A trade of one of her account sets she may move to another of hers.
    const Answer moved = call(QStringLiteral("Bank_DataSeperate_Add"), splitParam(Split{"5", sn(m_b)}.xml()), 3);
    ASSERT_EQ(moved.status, 0) << qPrintable(moved.error);
    EXPECT_EQ(trade(m_b).ztbh, QVariant(5));
}

TEST_P(BackendWritesTest, LineBreaksAndTabsOfAnImportedValueReachTheHistoryUnchanged)
{
    // The breaks are written as character references because an XML reader turns a literal line
    // break or tab inside an attribute into a space, while a reference keeps the character itself.
    const QString items = Imported{DayText, "CBT-A", "0", "3", QStringLiteral("第一行&#13;&#10;第二行&#9;尾&#10;")}.xml();
    const Answer answer = call(QStringLiteral("DataSperateImport"), importParam(items));
    ASSERT_EQ(answer.status, 0) << qPrintable(answer.error);
    backend::Statement history(db(), "SELECT vc_mbb FROM bank_trade_history WHERE sn = ?1");
    history.bind(1, m_a);
    ASSERT_TRUE(history.step());
    EXPECT_EQ(history.text(0), QStringLiteral("第一行\r\n第二行\t尾\n"));
}

// Trade numbers are keys of a lookup that may quote them: any character is only itself.
TEST_P(BackendWritesTest, ImportFindsTradeNumbersWithQuotesAndSeparators)
{
    // The text is CBT"{1,2}\'x: quotes, braces, a comma and a backslash, any of which could split
    // or end a quoted list of keys.
    const QString number = QStringLiteral("CBT\"{1,2}\\'x");
    const int sn = addTrade(Day, 1, 1, number);
    // Only the double quote needs escaping here, since it would end the attribute; the other
    // characters reach the parser as they are.
    const QString escaped = number.toHtmlEscaped();
    const QString items = Imported{DayText, escaped, "0", "3"}.xml() + Imported{DayText, "CBT-A", "0", "3"}.xml();
    const Answer answer = call(QStringLiteral("DataSperateImport"), importParam(items));
    ASSERT_EQ(answer.status, 0) << qPrintable(answer.error);
    EXPECT_EQ(trade(sn).ztbh, QVariant(3));
    EXPECT_EQ(trade(m_a).ztbh, QVariant(3));
}

TEST_P(BackendWritesTest, EmptyItemListsWriteNothingAndSucceed)
{
    const QStringList before = tableText();
    // An empty list still has its root element, so it is valid and answers a row with l_count 0.
    // An empty parameter text is different and is refused as XML.
    for (const auto& [method, param] : {std::pair{"Bank_DataSeperate_Add", splitParam(QString())},
             std::pair{"DataSperateImport", importParam(QString())}}) {
        const Answer answer = call(QString::fromLatin1(method), param);
        ASSERT_EQ(answer.status, 0) << qPrintable(answer.error);
        answer.rows->moveFirst();
        EXPECT_EQ(answer.rows->value(u"l_count").toInt(), 0);
    }
    EXPECT_EQ(tableText(), before);
}

TEST_P(BackendWritesTest, AssigningATradeWhatItHoldsIsRecordedAndLeavesItAsItWas)
{
    ASSERT_EQ(call(QStringLiteral("Bank_DataSeperate_Add"), splitParam(Split{"3", sn(m_a), "5", "103"}.xml())).status, 0);
    const int historyBefore = historyCount();
    const Answer again = call(QStringLiteral("Bank_DataSeperate_Add"), splitParam(Split{"3", sn(m_a), "5", "103"}.xml()));
    ASSERT_EQ(again.status, 0) << qPrintable(again.error);
    again.rows->moveFirst();
    EXPECT_EQ(again.rows->value(u"l_count").toInt(), 1);
    EXPECT_EQ(historyCount(), historyBefore + 1);
    backend::Statement last(db(), "SELECT l_ztbh_old, l_tzlx_old, l_ccfl_old, l_ztbh, l_tzlx, l_ccfl FROM bank_trade_history ORDER BY l_id DESC LIMIT 1");
    ASSERT_TRUE(last.step());
    // Old values equal new ones: the repeated assignment is counted and recorded like any other.
    const int unchanged[] = {3, 5, 103, 3, 5, 103};
    for (int column = 0; column < 6; ++column)
        EXPECT_EQ(last.int32(column), unchanged[column]) << column;
    const Trade now = trade(m_a);
    EXPECT_EQ(now.ztbh, QVariant(3));
    EXPECT_EQ(now.tzlx, QVariant(5));
    EXPECT_EQ(now.ccfl, QVariant(103));
}

// The writes check their references themselves and spare the file's engine its per-row checks:
// only inside their own transaction, whether it commits or is refused.
TEST_P(BackendWritesTest, ReferenceChecksOfTheFileAreBackAfterEveryWrite)
{
    if (engine() != Engine::Sqlite)
        GTEST_SKIP() << "the server's write function checks its references itself";
    const auto expectChecked = [this](const char* after) {
        backend::Statement setting(db(), "PRAGMA foreign_keys");
        ASSERT_TRUE(setting.step());
        EXPECT_EQ(setting.int32(0), 1) << after;
        EXPECT_THROW(db().exec("INSERT INTO bank_trade_history (sn, l_user, d_time, vc_source) VALUES (999999, 1, 'x', 'split')"),
            backend::DatabaseError)
            << after;
    };
    ASSERT_EQ(call(QStringLiteral("Bank_DataSeperate_Add"), splitParam(Split{"3", sn(m_a)}.xml())).status, 0);
    expectChecked("a split");
    expectRefused(call(QStringLiteral("DataSperateImport"), importParam(Imported{DayText, "CBT-A", "0", "99"}.xml())),
        {"账套 99"}, "import");
    expectChecked("a refused import");

    // A write that cannot start: another session holds the write lock.
    db().exec("PRAGMA busy_timeout = 10");
    // The 10 ms timeout makes the blocked call below give up quickly. `holding` is declared after
    // `other`, so it is destroyed first, while its session still exists.
    const std::unique_ptr<backend::Database> other = openSession(1);
    backend::Transaction holding(*other);
    EXPECT_LT(call(QStringLiteral("Bank_DataSeperate_Add"), splitParam(Split{"3", sn(m_a)}.xml())).status, 0);
    expectChecked("a write that could not begin");
}

BACKEND_SUITE(BackendWritesTest);

} // namespace
