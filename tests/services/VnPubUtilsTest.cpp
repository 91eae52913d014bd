// Dictionaries, dates and workbook reading through the common library: the real one over a demo
// database, a fake one with answers the real one never gives, and none at all.

#include "services/vnPubUtils.h"

#include "host/CodePage.h"
#include "host/DllInterface.h"
#include "host/Vniniutils.h"
#include "installation/radiRev/BusinessBackend.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/GatewaySession.h"
#include "tests/support/TemporaryHostDatabase.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The demo database is created with this day, so it is the date the real library reports.
const QDate DemoDay(2024, 3, 15);
// A recordset with a single row, used to fill a variable that a later call has to clear.
const QString OneRow = QStringLiteral(
    "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
    "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'><s:Schema id='RowsetSchema'>"
    "<s:ElementType name='row' content='eltOnly'><s:AttributeType name='A'><s:datatype dt:type='string' "
    "dt:maxLength='20'/></s:AttributeType></s:ElementType></s:Schema><rs:data><z:row A='x'/></rs:data></xml>");

// Gives each test its own demo database, a signed-in session and the real common library. Tests
// swap the library by changing the folder it is looked up in.
class VnPubUtilsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        useLibrary(QStringLiteral(VODOVORI_FOLDER));
    }
    // The settings file belongs to the test program and not to the temporary host, so it would
    // otherwise carry over into the next test.
    void TearDown() override { QFile::remove(IniFilename()); }

    static void useLibrary(const QString& folder) { radiRev::SetLibraryFolder(folder); }
    // The temporary host's folder holds no common library and so stands for an installation
    // without one.
    QString emptyFolder() const { return m_host.folder(); }

    // Finds an exported function in the library that is currently selected. The cast is unchecked,
    // so the caller must name the exact signature and test the result for null.
    template <typename Function>
    static Function fake(const char* name)
    {
        return reinterpret_cast<Function>(GetLibProcAddress(QStringLiteral("voDovori.dll"), name));
    }

private:
    // Order matters: the session uses the host's backend, so the host is constructed first and
    // destroyed last.
    TemporaryHostDatabase m_host{backend::DemoOptions{DemoDay}};
    GatewaySession m_session{m_host.backend(), 1, QStringLiteral("zhangwei")};
};

// ByName calls the overload without a flag, which decides from the dictionary's name; the other
// two pass the choice explicitly.
enum class Codes { ByName,
    Shown,
    Hidden };

TEST_F(VnPubUtilsTest, LoadsDictionariesWithCodesShownForAccountSets)
{
    struct Case {
        QString name;
        Codes codes;
        QStringList keys;
        QStringList names;
    };
    const QStringList fundNames{QStringLiteral("鼎元稳健增利债券型证券投资基金"), QStringLiteral("鼎元中短债债券型证券投资基金")};
    const QStringList investNames{QStringLiteral("交易性金融资产"), QStringLiteral("可供出售金融资产"),
        QStringLiteral("持有至到期投资"), QStringLiteral("贷款和应收款项")};
    // By name, the account set dictionaries get the code in front, as in 90_ for the company's own
    // set, while 投资类型 stays plain. The explicit flag turns this round in both directions.
    const Case cases[] = {
        {QStringLiteral("用户账套"), Codes::ByName, {"1", "2"}, {"1_" + fundNames[0], "2_" + fundNames[1]}},
        {QStringLiteral("投资类型"), Codes::ByName, {"0", "1", "2", "3"}, investNames},
        {QStringLiteral("用户账套"), Codes::Hidden, {"1", "2"}, fundNames},
        {QStringLiteral("投资类型"), Codes::Shown, {"0", "1", "2", "3"},
            {"0_" + investNames[0], "1_" + investNames[1], "2_" + investNames[2], "3_" + investNames[3]}},
        {QStringLiteral("基金账套"), Codes::ByName, {"1", "2", "3", "5", "8"},
            {QStringLiteral("1_鼎元稳健增利债券型证券投资基金"), QStringLiteral("2_鼎元中短债债券型证券投资基金"),
                QStringLiteral("3_鼎元货币市场基金"), QStringLiteral("5_鼎元双利混合型证券投资基金"),
                QStringLiteral("8_鼎元纯债定期开放债券型证券投资基金")}},
        {QStringLiteral("管理账套"), Codes::ByName, {"90"}, {QStringLiteral("90_鼎元基金管理有限公司固有资金")}},
    };
    // Leaves the user of the fixture's session for one who has only sets 1 and 2 in 用户账套. The
    // dictionary 基金账套 still lists five.
    radiRev::SetCurrentUser(2, QStringLiteral("lina"));
    for (const Case& c : cases) {
        platform::TStringList keys;
        platform::TStringList names;
        const int count = c.codes == Codes::ByName ? LoadDictionary(c.name, keys, names)
                                                   : LoadDictionary(c.name, keys, names, c.codes == Codes::Shown);
        EXPECT_EQ(count, c.keys.size()) << qPrintable(c.name);
        EXPECT_EQ(keys.Items(), c.keys) << qPrintable(c.name);
        EXPECT_EQ(names.Items(), c.names) << qPrintable(c.name);
    }
}

TEST_F(VnPubUtilsTest, ObserversHearOfALoadOnceNamesFirst)
{
    platform::TStringList keys;
    platform::TStringList names;
    QStringList heard;
    keys.OnChange.set([&] { heard << QStringLiteral("keys"); });
    // The count is taken at the moment of the notice, so a notice sent while the list is still
    // being filled would show a smaller number than 6.
    names.OnChange.set([&] { heard << QStringLiteral("names %1").arg(names.Count()); });
    EXPECT_EQ(LoadDictionary(QStringLiteral("用户账套"), keys, names), 6);
    EXPECT_EQ(heard, (QStringList{"names 6", "keys"}));
}

TEST_F(VnPubUtilsTest, AnUnknownDictionaryShowsNoCodesAndReturnsTheLibrarysCount)
{
    platform::TStringList keys;
    platform::TStringList names;
    // Entries from before the call make a change visible: with codes requested, a careless load
    // would turn "n" into "k_n".
    keys.Assign({"k"});
    names.Assign({"n"});
    EXPECT_LE(LoadDictionary(QStringLiteral("基金账套X"), keys, names, true), 0);
    EXPECT_EQ(names.Items(), QStringList{"n"});
}

TEST_F(VnPubUtilsTest, WithoutTheCommonLibraryNothingIsLoadedOrRead)
{
    useLibrary(emptyFolder());
    platform::TStringList keys;
    platform::TStringList names;
    keys.Assign({"k"});
    names.Assign({"n"});
    EXPECT_EQ(LoadDictionary(QStringLiteral("用户账套"), keys, names), 0);
    EXPECT_EQ(LoadDictionary(QStringLiteral("投资类型"), keys, names, true), 0);
    EXPECT_EQ(keys.Items(), QStringList{"k"});
    EXPECT_EQ(names.Items(), QStringList{"n"});

    ado::RecordsetPtr rows;
    // The recordset and the error text are filled beforehand, so the null and empty results below
    // prove that ReadWorkbook resets both even when there is no library to call.
    XmlToRecordSet(OneRow, rows);
    ASSERT_NE(rows, nullptr);
    QString error = QStringLiteral("stale");
    EXPECT_FALSE(ReadWorkbook(QStringLiteral("select * from [$A2:IU65535]"), QStringLiteral("a.xls"), false, rows, error));
    EXPECT_EQ(rows, nullptr);
    EXPECT_TRUE(error.isEmpty());

    // Without the library the local clock answers, so the value must lie between two readings
    // taken around the call.
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = DatabaseDate();
    EXPECT_LE(before, now);
    EXPECT_LE(now, QDateTime::currentDateTime());
}

// One test for every business-date case: they share the test program's settings file.
TEST_F(VnPubUtilsTest, BusinessDateIsTheDatabaseDayShiftedByTheSettingAtMidnight)
{
    // Each row combines a setting with the presence of the library, as the shift applies to the
    // database day and to the local day alike.
    struct Case {
        const char* step; // nullptr: no settings file
        bool library;
        int daysFromDatabase; // from the local today without the library
    };
    // With the library, -1 gives 14 March 2024 and 3 gives 18 March. A text that is no number,
    // like "zwei", shifts by nothing.
    const Case cases[] = {
        {nullptr, true, 0},
        {"-1", true, -1},
        {"3", true, 3},
        {"zwei", true, 0},
        {nullptr, false, 0},
        {"-1", false, -1},
    };
    for (const Case& c : cases) {
        // Removes the file of the previous row, since a row without a step expects no settings
        // file at all.
        QFile::remove(IniFilename());
        if (c.step)
            WriteIniValue(IniFilename(), QStringLiteral("SysInfo"), QStringLiteral("AccountDateStep"), QString::fromLatin1(c.step));
        useLibrary(c.library ? QStringLiteral(VODOVORI_FOLDER) : emptyFolder());
        const QDate base = c.library ? DemoDay : QDate::currentDate();
        EXPECT_EQ(DefaultBusinessDate(), base.addDays(c.daysFromDatabase)) << (c.step ? c.step : "none") << c.library;
    }
}

class FakeLibraryTest : public VnPubUtilsTest {
protected:
    void SetUp() override
    {
        // The base SetUp selects the real library, so it has to run before the fake folder is set.
        VnPubUtilsTest::SetUp();
        useLibrary(QStringLiteral(FAKE_COMMON_FOLDER));
    }
};

TEST_F(FakeLibraryTest, DatabaseDateConvertsOleDatesAndFallsBackOnUnusableOnes)
{
    struct Case {
        double value;
        QDateTime expected; // invalid: the local clock
    };
    // The whole part counts days from 30 December 1899 and the fraction is the time: 45366.75 is
    // 15 March 2024, 18:00. For negative values the fraction still runs forward, so -1.25 is 29
    // December at 06:00. The value just below 45367 is microseconds short of midnight and rounds
    // to the next day. Values that are not finite or lie outside the date range fall back to the
    // clock.
    const Case cases[] = {
        {45366.75, QDateTime(QDate(2024, 3, 15), QTime(18, 0))},
        {45366.0, QDateTime(QDate(2024, 3, 15), QTime(0, 0))},
        {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
        {45366.9999999999, QDateTime(QDate(2024, 3, 16), QTime(0, 0))},
        {NAN, {}},
        {INFINITY, {}},
        {1e12, {}},
    };
    const auto setDate = fake<void (*)(double)>("FakeSetDatabaseDate");
    ASSERT_NE(setDate, nullptr);
    for (const Case& c : cases) {
        setDate(c.value);
        const QDateTime now = DatabaseDate();
        if (c.expected.isValid())
            EXPECT_EQ(now, c.expected) << c.value << " gave " << qPrintable(now.toString(Qt::ISODateWithMs));
        else
            EXPECT_LE(std::abs(now.secsTo(QDateTime::currentDateTime())), 5) << c.value;
    }
}

TEST_F(FakeLibraryTest, ALibraryThatOvercountsOrFailsLeavesTheListsUsable)
{
    platform::TStringList keys;
    platform::TStringList names;
    // The library's count is returned as it is, although it claims three entries. The codes are
    // added by the list's real length, so the single entry becomes 7_七 and nothing beyond it is
    // touched.
    EXPECT_EQ(LoadDictionary(QStringLiteral("多报"), keys, names, true), 3);
    EXPECT_EQ(names.Items(), QStringList{QStringLiteral("7_七")});

    // The fake fills both lists before it throws. The exception must pass through with the update
    // counts back at 0, or the lists would stay silent afterwards; the names remain without codes.
    EXPECT_THROW(LoadDictionary(QStringLiteral("出错"), keys, names, true), std::runtime_error);
    EXPECT_EQ(keys.UpdateCount(), 0);
    EXPECT_EQ(names.UpdateCount(), 0);
    EXPECT_EQ(names.Items(), QStringList{QStringLiteral("七")});
}

TEST_F(FakeLibraryTest, WorkbookReadSucceedsOnlyOnAnswerOne)
{
    // The file name steers the fake: its first digit becomes the answer, and "rows" in it adds a
    // recordset to a failing one.
    struct Case {
        QString query;
        QString file;
        bool option;
        bool ok;
        bool rows;
        QString error;
    };
    const QString range = QStringLiteral("select * from [$A2:IU65535]");
    // The answer 2 is not zero and still means failure. In the third row it comes with a
    // recordset, which is handed on together with the error.
    const Case cases[] = {
        {range, QStringLiteral("1 拆分.xls"), false, true, true, {}},
        {range, QStringLiteral("2 拆分.xls"), true, false, false, QStringLiteral("无法读取2 拆分.xls")},
        {QString(), QStringLiteral("2rows.dbf"), false, false, true, QStringLiteral("无法读取2rows.dbf")},
        {QString(), QStringLiteral("0.dbf"), false, false, false, QStringLiteral("无法读取0.dbf")},
    };
    const auto lastCall = fake<const char* (*)()>("FakeLastCall");
    ASSERT_NE(lastCall, nullptr);
    for (const Case& c : cases) {
        ado::RecordsetPtr rows;
        // The old text must be gone after a successful read as well, where the library sets no
        // error.
        QString error = QStringLiteral("stale");
        EXPECT_EQ(ReadWorkbook(c.query, c.file, c.option, rows, error), c.ok) << qPrintable(c.file);
        EXPECT_EQ(rows != nullptr, c.rows) << qPrintable(c.file);
        EXPECT_EQ(error, c.error);
        // An empty query reaches the library as a null pointer, not as an empty string. Other
        // texts arrive in the host's code page and are compared in hex.
        const QByteArray query = c.query.isEmpty() ? QByteArray("null") : ToCodePage(c.query).toHex();
        EXPECT_EQ(QByteArray(lastCall()), query + '|' + ToCodePage(c.file).toHex() + '|' + (c.option ? "1" : "0"));
    }
}

} // namespace
