/*
 * Checks the small lookup calls: account parameters, the list of encrypted parameters,
 * dictionaries, the database date and form grants. Most tests run a table of requests against the
 * demo data and compare one column or the first cell of the answer. The date test instead edits
 * the DatabaseDate row of sys_setting between its calls, so its steps depend on their order.
 */
#include "BackendFixture.h"

namespace {

using BackendParamsTest = BackendFixture;

QString paramRequest(int fundId, const QString& name, const QString& fallback)
{
    // The two texts go in with one arg call, so a percent sign in the name is not taken for a
    // placeholder. They are not escaped, so callers must pass text that is valid inside an XML
    // attribute.
    return QStringLiteral("<Param FundID=\"%1\" Param=\"%2\" Default=\"%3\" Desc=\"\"/>").arg(fundId).arg(name, fallback);
}

TEST_P(BackendParamsTest, AccountParameterIsTheFirstFieldOfTheFirstRowOrTheDefault)
{
    struct Case {
        int fundId;
        const char* name;
        const char* fallback;
        const char* expected;
    };
    const Case cases[] = {
        {1, "JYQS_SFHSTZLX", "2", "1"},
        {2, "JYQS_SFHSTZLX", "9", "2"},
        {3, "JYQS_SFHSTZLX", "2", "0"},
        {5, "JYQS_SFHSTZLX", "2", "2"}, // not set for this account set
        {8, "JYQS_SFHSTZLX", "X_1", "X_1"},
        {77, "JYQS_SFHSTZLX", "2", "2"}, // no such account set
        {1, "jyqs_sfhstzlx", "2", "1"}, // codes compare upper-cased
        {1, "NO_SUCH_PARAM", "", ""},
    };
    for (const Case& c : cases) {
        const Answer answer = call(QStringLiteral("Get_Account_SysParam"),
            paramRequest(c.fundId, QString::fromLatin1(c.name), QString::fromLatin1(c.fallback)));
        ASSERT_EQ(answer.status, 0) << qPrintable(answer.error);
        // One row is expected in every case, also when the default is used: a parameter that isn't
        // set gives a row holding the default, not an empty rowset.
        ASSERT_EQ(answer.rows->recordCount(), 1);
        answer.rows->moveFirst();
        EXPECT_EQ(answer.rows->value(0).toString(), QString::fromLatin1(c.expected)) << c.fundId << " " << c.name;
    }
}

TEST_P(BackendParamsTest, EncryptedParameterListHasCodeAndMethodInOrder)
{
    const Answer answer = call(QStringLiteral("Get_SysParam_Encrypt"), QString());
    ASSERT_EQ(answer.status, 0) << qPrintable(answer.error);
    // This order is not alphabetical, since JYQS_FTPMM would then come first, so the answer must
    // keep the order in which the parameters are stored or ranked.
    EXPECT_EQ(column(answer.rows, "VC_CSDM"), (QStringList{"JYQS_JKMM", "JYQS_FTPMM"}));
    EXPECT_EQ(column(answer.rows, "L_JMFS"), (QStringList{"2", "1"}));
    // The columns above are compared as text, which would hide a change of type, so the type of
    // the second field is checked by itself.
    EXPECT_EQ(answer.rows->field(1).type, ado::adInteger);
}

using BackendDictionaryTest = BackendFixture;

TEST_P(BackendDictionaryTest, DictionariesInOrderWithTheCallersAccountSets)
{
    struct Case {
        int userId;
        const char* name;
        QStringList codes;
    };
    // Only "用户账套" depends on the caller: user 2 gets 1 and 2 there, yet sees all five sets under
    // "基金账套" and set 90 under "管理账套".
    const Case cases[] = {
        {1, "用户账套", {"1", "2", "3", "5", "8", "90"}},
        {2, "用户账套", {"1", "2"}},
        {3, "用户账套", {"3", "5", "8", "90"}},
        {2, "基金账套", {"1", "2", "3", "5", "8"}},
        {2, "管理账套", {"90"}},
        {1, "投资类型", {"0", "1", "2", "3"}},
        {1, "交易市场", {"1", "2", "3", "4", "5"}},
        {1, "用户列表", {"zhangwei", "lina", "wangfang"}},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        const Answer answer = call(QStringLiteral("sys_Dictionary"), QStringLiteral("<param Name=\"%1\"/>").arg(name), c.userId);
        ASSERT_EQ(answer.status, 0) << qPrintable(answer.error);
        EXPECT_EQ(column(answer.rows, "code"), c.codes) << c.name << " user " << c.userId;
    }
    const Answer sets = call(QStringLiteral("sys_Dictionary"), QStringLiteral("<param Name=\"用户账套\"/>"), 2);
    EXPECT_EQ(column(sets.rows, "name"),
        (QStringList{QStringLiteral("鼎元稳健增利债券型证券投资基金"), QStringLiteral("鼎元中短债债券型证券投资基金")}));
}

using BackendDatabaseDateTest = BackendFixture;

TEST_P(BackendDatabaseDateTest, FixedDayFixedMomentOrTheClock)
{
    auto now = [this] {
        const Answer answer = call(QStringLiteral("sys_DatabaseDate"), QString());
        EXPECT_EQ(answer.status, 0) << qPrintable(answer.error);
        EXPECT_EQ(answer.rows->field(0).name, QStringLiteral("d_now"));
        answer.rows->moveFirst();
        return answer.rows->value(0).toDateTime();
    };
    // The demo setting holds a plain day, so only the date is compared.
    EXPECT_EQ(now().date(), DemoDay);

    // A setting with a time of day must come back as that very moment, read as UTC and not shifted
    // by the local time zone.
    backend::Statement(db(), "UPDATE sys_setting SET vc_value = '2030-01-02T08:30:00' WHERE vc_key = 'DatabaseDate'").run();
    EXPECT_EQ(now(), QDateTime(QDate(2030, 1, 2), QTime(8, 30), Qt::UTC));

    backend::Statement(db(), "DELETE FROM sys_setting WHERE vc_key = 'DatabaseDate'").run();
    // Read before the call, so if midnight falls between the two the answer can only be one day
    // later, never earlier.
    const QDate today = QDate::currentDate();
    const QDate date = now().date();
    EXPECT_TRUE(date == today || date == today.addDays(1)); // a run across midnight

    // The row was deleted above, so it has to be inserted again. A value that is no date must fail
    // and be quoted in the message, not fall back to the clock.
    backend::Statement(db(), "INSERT INTO sys_setting (vc_key, vc_value) VALUES ('DatabaseDate', 'soon')").run();
    const Answer bad = call(QStringLiteral("sys_DatabaseDate"), QString());
    EXPECT_LT(bad.status, 0);
    EXPECT_TRUE(bad.error.contains(QStringLiteral("soon"))) << qPrintable(bad.error);
}

using BackendRightsTest = BackendFixture;

TEST_P(BackendRightsTest, FormGrantPerUserAndForm)
{
    struct Case {
        int userId;
        const char* form;
        int rights;
    };
    const Case cases[] = {
        {1, "DataSeperateForm", 1},
        {2, "DataSeperateForm", 0},
        {3, "DataSeperateForm", 1},
        {1, "OtherForm", 0},
        {99, "DataSeperateForm", 0},
    };
    // An unknown user or form gives 0 here and is no error, unlike call, which refuses user 99.
    for (const Case& c : cases)
        EXPECT_EQ(backend().formGrant(c.userId, QString::fromLatin1(c.form)), c.rights) << c.userId << " " << c.form;
}

BACKEND_SUITE(BackendParamsTest);
BACKEND_SUITE(BackendDictionaryTest);
BACKEND_SUITE(BackendDatabaseDateTest);
BACKEND_SUITE(BackendRightsTest);

} // namespace
