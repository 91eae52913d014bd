/*
 * Checks what bank_DataSeperate_List answers: which trades it selects by account set, day and
 * type, and how the columns of a row are typed and valued. SetUp adds a few trades that differ in
 * one filter at a time; tests that change a row add their own on later days so that they do not
 * disturb these. Results are read from the answer's recordset after moveFirst().
 */
#include "BackendFixture.h"

#include "platform/ado/Decimal.h"

namespace {

const QDate Day(2031, 6, 2); // no demo trades on this day

class BackendTradeListTest : public BackendFixture {
protected:
    // A and F match the same filter but are not inserted next to each other; B and E differ from
    // them in the third argument, C in category and D in day.
    void SetUp() override
    {
        BackendFixture::SetUp();
        addTrade(Day, 1, 1, QStringLiteral("A"));
        addTrade(Day, 1, 2, QStringLiteral("B"));
        addTrade(Day, 2, 1, QStringLiteral("C"));
        addTrade(Day.addDays(1), 1, 1, QStringLiteral("D"));
        addTrade(Day, 1, 90, QStringLiteral("E"));
        addTrade(Day, 1, 1, QStringLiteral("F"));
    }
};

TEST_P(BackendTradeListTest, FiltersByAccountSetDateAndType)
{
    struct Case {
        int fundId;
        QDate day;
        int type;
        QStringList numbers;
    };
    // FundID 0 lifts only the account set filter: C and D stay out because type and day still
    // apply. The last three cases match nothing and must succeed with an empty list, not fail.
    const Case cases[] = {
        {1, Day, 1, {"A", "F"}},
        {2, Day, 1, {"B"}},
        {0, Day, 1, {"A", "B", "E", "F"}}, // [公共]: every account set, management included
        {1, Day, 2, {"C"}},
        {1, Day.addDays(1), 1, {"D"}},
        {3, Day, 1, {}},
        {1, Day, 5, {}},
        {1, Day.addDays(-1), 1, {}},
    };
    for (const Case& c : cases) {
        const Answer answer = call(QStringLiteral("bank_DataSeperate_List"), listParam(c.fundId, c.day, c.type));
        ASSERT_EQ(answer.status, 0) << qPrintable(answer.error);
        // Compares ordered lists, so the trades must also come in the order shown, A before F.
        EXPECT_EQ(column(answer.rows, "vc_cjbh"), c.numbers)
            << "FundID " << c.fundId << " " << qPrintable(c.day.toString(Qt::ISODate)) << " type " << c.type;
    }
}

TEST_P(BackendTradeListTest, AnswersEveryFieldWithItsTypeAndExactValues)
{
    const int sn = addTrade(Day.addDays(7), 3, 2, QStringLiteral("ORP-1"));
    // l_tzlx is not set, so the row also shows how a null is answered. The text bound for vc_bz
    // mixes quotes, an ampersand, angle brackets and Chinese characters, which must come back
    // unchanged.
    backend::Statement update(db(),
        "UPDATE bank_trade SET l_ztbh = 2, l_ccfl = 103, en_sl = 123456789012, cjje = 9876543210, "
        "vc_bz = ?2, d_cjsj = '2031-06-09T14:05:09', clrdt = '2031-06-10' WHERE sn = ?1");
    update.bind(1, sn).bind(2, QStringLiteral("O'Neil & \"债券\" <T+1>")).run();

    const Answer answer = call(QStringLiteral("bank_DataSeperate_List"), listParam(2, Day.addDays(7), 3));
    ASSERT_EQ(answer.status, 0) << qPrintable(answer.error);
    const ado::RecordsetPtr& rows = answer.rows;
    ASSERT_EQ(rows->recordCount(), 1);

    // The order counts as well as the names: the loop below compares by position, and fields 11
    // and 12 are then read as en_sl and cjje.
    const QStringList names{"sn", "l_ztbh", "l_tzlx", "l_ccfl", "vc_jylb", "l_sclb", "vc_isin", "d_cjsj", "orddt",
        "clrdt", "vc_cjbh", "en_sl", "cjje", "vc_jyds", "vc_bz"};
    ASSERT_EQ(rows->fieldCount(), names.size());
    for (int i = 0; i < rows->fieldCount(); ++i)
        EXPECT_EQ(rows->field(i).name, names[i]);

    const ado::FieldDef& quantity = rows->field(11);
    const ado::FieldDef& amount = rows->field(12);
    EXPECT_EQ(quantity.type, ado::adNumeric);
    EXPECT_EQ(quantity.precision, 18);
    EXPECT_EQ(quantity.numericScale, 4);
    EXPECT_EQ(amount.type, ado::adNumeric);
    EXPECT_EQ(amount.numericScale, 2);
    EXPECT_EQ(rows->field(7).type, ado::adDBTimeStamp);

    rows->moveFirst();
    EXPECT_EQ(rows->value(u"sn").toInt(), sn);
    EXPECT_EQ(rows->value(u"l_ztbh").toInt(), 2);
    EXPECT_TRUE(rows->value(u"l_tzlx").isNull());
    EXPECT_EQ(rows->value(u"l_ccfl").toInt(), 103);
    // The table stores scaled integers and the field supplies the scale: 123456789012 with scale 4
    // is 12345678.9012, and 9876543210 with scale 2 is 98765432.10. Comparing Decimals keeps every
    // digit, which a floating-point comparison might not.
    EXPECT_EQ(rows->value(u"en_sl").value<ado::Decimal>(), ado::Decimal(123456789012, 4));
    EXPECT_EQ(rows->value(u"cjje").value<ado::Decimal>(), ado::Decimal(9876543210, 2));
    EXPECT_EQ(rows->value(u"d_cjsj").toDateTime(), QDateTime(QDate(2031, 6, 9), QTime(14, 5, 9), Qt::UTC));
    // Columns holding a date alone are answered as midnight UTC.
    EXPECT_EQ(rows->value(u"orddt").toDateTime(), QDateTime(Day.addDays(7), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(rows->value(u"clrdt").toDateTime(), QDateTime(QDate(2031, 6, 10), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(rows->value(u"vc_bz").toString(), QStringLiteral("O'Neil & \"债券\" <T+1>"));
}

TEST_P(BackendTradeListTest, StoredDateThatIsNotADateFailsNamingTheTrade)
{
    if (engine() == Engine::Postgres)
        GTEST_SKIP() << "the server's date columns hold dates only";
    const int sn = addTrade(Day.addDays(9), 1, 1, QStringLiteral("BAD"));
    // The file's engine accepts any text in this column. The list must then fail as a whole and
    // name both trade and column, rather than drop the row or answer a null date.
    backend::Statement(db(), "UPDATE bank_trade SET clrdt = 'soon' WHERE vc_cjbh = 'BAD'").run();
    const Answer answer = call(QStringLiteral("bank_DataSeperate_List"), listParam(1, Day.addDays(9), 1));
    EXPECT_LT(answer.status, 0);
    EXPECT_TRUE(answer.error.contains(QStringLiteral("sn=%1").arg(sn))) << qPrintable(answer.error);
    EXPECT_TRUE(answer.error.contains(QStringLiteral("clrdt"))) << qPrintable(answer.error);
}

BACKEND_SUITE(BackendTradeListTest);

} // namespace
