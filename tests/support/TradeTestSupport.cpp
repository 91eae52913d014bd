/*
 * Sets up the host that trade tests run against and holds the test executable's main function.
 * SetUp opens a demo database, puts a recording wrapper around its backend and registers the
 * wrapper, so business calls pass through Backend::call, where a test can replace answers.
 * Exceptions that escape Qt event handlers are caught in the application's notify and gathered in
 * one list shared by the whole process. TearDown expects that list to be empty, so a test that
 * provokes such errors has to take them itself before it ends.
 */
#include "tests/support/TradeTestSupport.h"

#include "installation/backend/HostDatabase.h"
#include "installation/radiRev/BusinessBackend.h"

#include <QApplication>
#include <QHash>

#include <exception>

namespace {

QStringList g_reportedErrors;

// Catches at the event-loop boundary what a handler let through, as the host application does.
class ReportingApplication : public QApplication {
public:
    using QApplication::QApplication;
    // Only exceptions derived from std::exception are recorded; the event then counts as not
    // handled and the loop goes on.
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            g_reportedErrors << QString::fromUtf8(e.what());
            return false;
        }
    }
};

// A null code has to reach the table as NULL, because toInt() would turn it into 0, which is a
// stored code.
void bindCode(backend::Statement& statement, int index, const QVariant& code)
{
    if (code.isNull())
        statement.bindNull(index);
    else
        statement.bind(index, code.toInt());
}

} // namespace

class HostFixture::Backend : public radiRev::BusinessBackend {
public:
    explicit Backend(backend::SqliteDb& db)
        : m_real(db)
    {
    }
    int call(int userId, const QString& method, const QString& param, QVariant& result, QString& error) override
    {
        // Logged before the lookup, so calls with a replaced answer are listed too.
        calls << method + QLatin1Char(' ') + param;
        if (const auto answer = answers.constFind(method); answer != answers.constEnd())
            return (*answer)(result, error);
        return m_real.call(userId, method, param, result, error);
    }
    int formGrant(int userId, const QString& formName) override { return m_real.formGrant(userId, formName); }

    QHash<QString, Answer> answers;
    QStringList calls;

private:
    backend::HostBackend m_real;
};

// Constructor and destructor are defined here because the unique_ptr member needs the complete
// Backend class, which the header only declares.
HostFixture::HostFixture() = default;
HostFixture::~HostFixture() = default;

void HostFixture::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    m_db = backend::openHostDatabase(m_dir.filePath(QStringLiteral("host.db")), backend::DemoOptions{DemoDay});
    m_backend = std::make_unique<Backend>(*m_db);
    radiRev::RegisterBusinessBackend(m_backend.get());
    radiRev::SetLibraryFolder(QStringLiteral(COMMON_LIBRARY_FOLDER));
    logOn(1, QStringLiteral("zhangwei"));
    // Drops errors left from before, so that TearDown judges this test alone.
    takeReportedErrors();
}

void HostFixture::TearDown()
{
    // Delivered while the backend is still registered, so that errors still waiting in the queue
    // are counted as well.
    deliverPostedEvents();
    EXPECT_EQ(takeReportedErrors(), QStringList());
    // The registration holds a raw pointer, so it has to go before the fixture destroys the
    // backend.
    radiRev::RegisterBusinessBackend(nullptr);
    radiRev::SetCurrentUser(0, QString());
}

void HostFixture::logOn(int userId, const QString& code)
{
    radiRev::SetCurrentUser(userId, code);
}

void HostFixture::tamper(const QString& method, Answer answer)
{
    m_backend->answers.insert(method, std::move(answer));
}

void HostFixture::clearTampering()
{
    m_backend->answers.clear();
}

QStringList& HostFixture::calls()
{
    return m_backend->calls;
}

QList<int> HostFixture::addTrades(QDate day, const QList<TestTrade>& trades)
{
    QList<int> sns;
    backend::Statement insert(*m_db,
        "INSERT INTO bank_trade (d_ywrq, l_ywlb, l_wtztbh, l_ztbh, l_tzlx, l_ccfl, vc_jylb, l_sclb, vc_isin, d_cjsj, "
        "orddt, clrdt, vc_cjbh, en_sl, cjje, vc_jyds, vc_bz) VALUES (?1, ?2, ?3, ?4, ?5, ?6, '买入', 3, ?7, ?8, ?1, ?1, "
        "?9, ?10, ?11, '东海商业银行股份有限公司', NULL)");
    for (const TestTrade& trade : trades) {
        // One prepared statement serves all the rows; it is reset before its eleven parameters are
        // bound anew. ?1 appears three times, so one bind fills three date columns.
        insert.reset();
        // sns.size() counts the rows already inserted: the third trade of 20 March without a
        // number becomes "T0320-3".
        const QString number = trade.number.isEmpty() ? QStringLiteral("T%1-%2").arg(day.toString(u"MMdd")).arg(sns.size() + 1)
                                                      : trade.number;
        insert.bind(1, day.toString(Qt::ISODate)).bind(2, trade.type).bind(3, trade.accountSet);
        bindCode(insert, 4, trade.ztbh);
        bindCode(insert, 5, trade.tzlx);
        bindCode(insert, 6, trade.ccfl);
        insert.bind(7, trade.isin);
        // The minute is the row's position modulo 60: the fifth trade gets T10:04:00, the 61st
        // T10:00:00 again.
        insert.bind(8, day.toString(Qt::ISODate) + QStringLiteral("T10:%1:00").arg(sns.size() % 60, 2, 10, QLatin1Char('0')));
        insert.bind(9, number).bind(10, trade.quantity).bind(11, trade.amount);
        insert.run();
        // The row id belongs to the connection and its latest insert, so it is asked for on the
        // same database before the next row.
        backend::Statement last(*m_db, "SELECT last_insert_rowid()");
        last.step();
        sns << last.int32(0);
    }
    return sns;
}

void deliverPostedEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

QStringList takeReportedErrors()
{
    return std::exchange(g_reportedErrors, {});
}

int main(int argc, char** argv)
{
    // The platform plugin is chosen when the application object is constructed, so the default
    // must be set before that; a value from the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ReportingApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
