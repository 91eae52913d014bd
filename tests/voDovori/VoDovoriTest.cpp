// The common library as the module reaches it: looked up by name, answering from a demo database.

#include "host/CodePage.h"
#include "host/DllInterface.h"
#include "host/voDovori.h"
#include "installation/radiRev/BusinessBackend.h"
#include "tests/support/GatewaySession.h"
#include "tests/support/TemporaryHostDatabase.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Gives each test both library functions, a demo database dated 2024-03-15 and a signed-in
// session. The session is built from the host's backend, so m_host must stay declared before
// m_session; members are destroyed in reverse order, which ends the session first.
class VoDovoriTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder has to be set before the lookups by name that follow.
        radiRev::SetLibraryFolder(QStringLiteral(VODOVORI_FOLDER));
        // The cast is unchecked, so the function type must match what the library exports. If a
        // lookup gives null, the assertions below fail in SetUp and the test body is not run.
        fill = reinterpret_cast<FillDictionaryToItemsFunc>(GetLibProcAddress(QString::fromLatin1(voDovoriDllName), FillDictionaryToItemsName));
        databaseDate = reinterpret_cast<GetDatabaseDateFunc>(GetLibProcAddress(QString::fromLatin1(voDovoriDllName), GetDatabaseDateName));
        ASSERT_NE(fill, nullptr);
        ASSERT_NE(databaseDate, nullptr);
    }
    // Changes an existing row; if the key were absent, the update would do nothing.
    void setDatabaseDate(const char* value)
    {
        backend::Statement(m_host.db(), "UPDATE sys_setting SET vc_value = ?1 WHERE vc_key = 'DatabaseDate'")
            .bind(1, QString::fromLatin1(value))
            .run();
    }

    FillDictionaryToItemsFunc fill = nullptr;
    GetDatabaseDateFunc databaseDate = nullptr;

private:
    TemporaryHostDatabase m_host{backend::DemoOptions{QDate(2024, 3, 15)}};
    GatewaySession m_session{m_host.backend(), 2, QStringLiteral("lina")};
};

TEST_F(VoDovoriTest, FillsBothListsInPlaceFromTheNamedDictionary)
{
    struct Case {
        QByteArray name; // GB18030
        QStringList codes;
        QStringList names;
    };
    const Case cases[] = {
        {ToCodePage(QStringLiteral("用户账套")), {"1", "2"},
            {QStringLiteral("鼎元稳健增利债券型证券投资基金"), QStringLiteral("鼎元中短债债券型证券投资基金")}},
        {QByteArray("\xCD\xB6\xD7\xCA\xC0\xE0\xD0\xCD"), {"0", "1", "2", "3"}, // 投资类型
            {QStringLiteral("交易性金融资产"), QStringLiteral("可供出售金融资产"), QStringLiteral("持有至到期投资"),
                QStringLiteral("贷款和应收款项")}},
    };
    for (const Case& c : cases) {
        platform::TStringList keys;
        platform::TStringList names;
        // Five old keys and a single old name make one list longer and the other shorter than the
        // results of 2 and 4 entries, so both leftovers and appending would show up.
        keys.Assign({"stale", "entries", "here", "and", "more"});
        names.Assign({"stale"});
        EXPECT_EQ(fill(c.name.constData(), &keys, &names), c.codes.size());
        EXPECT_EQ(keys.Items(), c.codes);
        EXPECT_EQ(names.Items(), c.names);
    }
}

TEST_F(VoDovoriTest, NothingLoadedLeavesTheListsAlone)
{
    platform::TStringList keys;
    platform::TStringList names;
    keys.Assign({"k"});
    names.Assign({"n"});
    const QByteArray unknown = ToCodePage(QStringLiteral("没有的字典"));
    // Zero or any negative number counts as nothing loaded; the tests do not tell them apart.
    EXPECT_LE(fill(unknown.constData(), &keys, &names), 0);
    EXPECT_LE(fill(nullptr, &keys, &names), 0);
    const QByteArray sets = ToCodePage(QStringLiteral("用户账套"));
    EXPECT_LE(fill(sets.constData(), nullptr, &names), 0);
    // Has to come after the other cases, since without a backend even a known dictionary loads
    // nothing and they would pass for the wrong reason.
    radiRev::RegisterBusinessBackend(nullptr);
    EXPECT_LE(fill(sets.constData(), &keys, &names), 0);
    EXPECT_EQ(keys.Items(), QStringList{"k"});
    EXPECT_EQ(names.Items(), QStringList{"n"});
}

TEST_F(VoDovoriTest, DatabaseDateAsOleAutomationDate)
{
    struct Case {
        const char* setting;
        double expected;
    };
    // The whole part counts days from 1899-12-30 and the fraction is the time of day: 10:30 is
    // 10.5 / 24 = 0.4375. For 1899-12-29 06:00 the day is -1 and the quarter day is taken off as
    // well, giving -1.25.
    const Case cases[] = {
        {"2024-03-15T10:30:00", 45366.4375},
        {"1899-12-30T00:00:00", 0.0},
        {"1899-12-29T06:00:00", -1.25}, // before day 0 the time still counts away from zero
        {"1900-03-01T18:00:00", 61.75},
    };
    for (const Case& c : cases) {
        setDatabaseDate(c.setting);
        EXPECT_DOUBLE_EQ(databaseDate(), c.expected) << c.setting;
    }
    setDatabaseDate("2024-03-15"); // the day fixed, the time of day running
    // The running time changes the fraction from call to call, so the day number alone is
    // compared.
    EXPECT_EQ(std::floor(databaseDate()), 45366.0);
}

TEST_F(VoDovoriTest, LocalClockWhenTheDatabaseCannotAnswer)
{
    radiRev::RegisterBusinessBackend(nullptr);
    const double today = QDate(1899, 12, 30).daysTo(QDate::currentDate());
    const double value = databaseDate();
    EXPECT_GE(value, today);
    // The bound is two days and not one because midnight may pass between reading today's date and
    // the call.
    EXPECT_LT(value, today + 2);
}

} // namespace
