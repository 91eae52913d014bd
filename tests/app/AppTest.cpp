// The host application run as a user runs it: a separate process, offscreen, leaving a screenshot.

#include "installation/backend/DemoData.h"
#include "installation/backend/HostDatabase.h"
#include "tests/support/PgTestServer.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Output of one finished host process; the two streams stay apart so that a test can say which one
// a message must reach.
struct HostRun {
    // Stays -1 for a process that crashed, so a crash can pass for neither a clean exit nor the
    // exit code 1 that some cases expect.
    int exitCode = -1;
    QString out;
    QString err;
};

class HostAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The handle returned is dropped at once, so the file is closed again before a host
        // process opens it. The fixed day is the one the cases look for as date=2024-03-15.
        backend::openHostDatabase(database(), backend::DemoOptions{QDate(2024, 3, 15)});
    }

    QString database() const { return m_dir.filePath(QStringLiteral("host.db")); }
    QString screenshot() const { return m_dir.filePath(QStringLiteral("shot.png")); }
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // Starts the host and blocks until it ends. Arguments are taken by value because the library
    // folder and, when unattended, the screenshot option are appended here. Without unattended the
    // host gets no screenshot option, so something else has to end the run.
    HostRun run(QStringList arguments, const QString& libraryFolder = QStringLiteral(TEST_MODULE_FOLDER),
        const QProcessEnvironment& extra = {}, bool unattended = true)
    {
        // Runs of one test share the folder; without this a picture left by an earlier case would
        // satisfy, or break, the check of a later one.
        QFile::remove(screenshot());
        arguments << QStringLiteral("--library-folder") << libraryFolder;
        if (unattended)
            arguments << QStringLiteral("--screenshot") << screenshot();
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Inserted last, so a test's own value wins over both the inherited environment and the
        // offscreen setting.
        for (const QString& key : extra.keys())
            environment.insert(key, extra.value(key));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(FUNDHOST), arguments);
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and this
        // function has one to return. A host that hangs is recorded as a failure after 60 seconds.
        EXPECT_TRUE(process.waitForFinished(60000)) << qPrintable(arguments.join(QLatin1Char(' ')));
        HostRun result;
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

private:
    QTemporaryDir m_dir;
};

TEST_F(HostAppTest, StartsTheModuleForTheUserAndSavesTheWindow)
{
    // What the test module must print for the given arguments; it is matched as one piece, so the
    // order of user, rights and date matters.
    struct Case {
        QStringList arguments;
        const char* moduleSaw;
    };
    // The first case names no user and must come out as user 1.
    const Case cases[] = {
        {{}, "user=1 rights=1 date=2024-03-15"},
        {{"--user", "lina"}, "user=2 rights=0 date=2024-03-15"},
        {{"--user", "wangfang"}, "user=3 rights=1 date=2024-03-15"},
    };
    for (const Case& c : cases) {
        const HostRun result = run(QStringList{"--db", database()} + c.arguments);
        EXPECT_EQ(result.exitCode, 0) << qPrintable(result.err);
        EXPECT_TRUE(result.out.contains(QString::fromLatin1(c.moduleSaw))) << qPrintable(result.out);
        // The module prints 1 here once its panel has a parent other than its form, that is, when
        // the host had taken the panel over before it asked for the navigator to be built.
        EXPECT_TRUE(result.out.contains(QStringLiteral("panel-moved=1"))) << qPrintable(result.out);
        // A missing or unreadable file loads as a null image of width 0, so both checks below fail
        // if no picture was saved.
        const QImage shot(screenshot());
        EXPECT_FALSE(shot.isNull());
        EXPECT_GE(shot.width(), 600);
    }
}

TEST_F(HostAppTest, MissingDatabaseIsCreatedAndDemoRowsAreAdded)
{
    // The folder "new" does not exist either, so the host has to create the path as well as the
    // file.
    const QString fresh = path("new/fresh.db");
    const HostRun first = run({"--db", fresh});
    EXPECT_EQ(first.exitCode, 0) << qPrintable(first.err);
    EXPECT_TRUE(QFile::exists(fresh));

    // Must run before the scaled run: both use the same file, and this one gives the count that
    // the 300 added rows are measured against.
    const HostRun before = run({"--db", database()});
    const HostRun scaled = run({"--db", database(), "--demo-rows", "300"});
    EXPECT_EQ(scaled.exitCode, 0) << qPrintable(scaled.err);
    // Reads the number between "rows=" and the next blank: "rows=12 panel-moved=1" gives 12.
    // Output without the mark gives -1, which the check for more than 0 rejects, as it does the -1
    // the module prints when its list call fails.
    auto rows = [](const HostRun& r) {
        const qsizetype at = r.out.indexOf(QStringLiteral("rows="));
        return at < 0 ? -1 : r.out.mid(at + 5).section(QLatin1Char(' '), 0, 0).toInt();
    };
    EXPECT_GT(rows(before), 0);
    EXPECT_EQ(rows(scaled), rows(before) + 300);
}

TEST_F(HostAppTest, StartUpFailuresSayWhatAndExitNonZero)
{
    QTemporaryDir emptyFolder;
    const QString foreign = path("foreign.db");
    {
        // The inner scope closes the file, so its bytes are on disk before a host reads them.
        QFile file(foreign);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a database");
    }
    struct Case {
        QStringList arguments;
        QString libraryFolder;
        QString says;
    };
    // In order: an unknown user, a folder without the module library, a file that is no database,
    // and a negative row count. Each message must name the thing at fault, not merely report
    // failure.
    const Case cases[] = {
        {{"--db", database(), "--user", "nobody"}, QStringLiteral(TEST_MODULE_FOLDER), QStringLiteral("nobody")},
        {{"--db", database()}, emptyFolder.path(), QStringLiteral("libdaVuviZarevova.so")},
        {{"--db", foreign}, QStringLiteral(TEST_MODULE_FOLDER), foreign},
        {{"--db", database(), "--demo-rows", "-5"}, QStringLiteral(TEST_MODULE_FOLDER), QStringLiteral("--demo-rows")},
    };
    for (const Case& c : cases) {
        const HostRun result = run(c.arguments, c.libraryFolder);
        EXPECT_NE(result.exitCode, 0) << qPrintable(c.arguments.join(QLatin1Char(' ')));
        EXPECT_TRUE(result.err.contains(c.says)) << qPrintable(result.err);
        // Holds for each case because run() removes any older picture first.
        EXPECT_FALSE(QFile::exists(screenshot()));
    }
    // The host may create a missing database, but must not turn a file it does not recognise into
    // one; the content has to survive the refused start.
    QFile file(foreign);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("not a database"));
}

TEST_F(HostAppTest, OnAServerTheUserIsTheLoginAndNoOtherCanBeChosen)
{
    TemporaryServerDatabase server{backend::DemoOptions{QDate(2024, 3, 15)}};
    struct Case {
        QStringList arguments;
        int exitCode;
        QString says; // on standard output when the run works, else on the error stream
    };
    // The login in the connection decides the user. Naming that same user again is accepted,
    // naming another is refused, and so is a login that is no user. A password in the connection
    // string is refused with a pointer to the environment variable, and demo data is not written
    // over a database that already has data.
    const Case cases[] = {
        {{"--db", server.connection(QStringLiteral("zhangwei"))}, 0, QStringLiteral("user=1 rights=1")},
        {{"--db", server.connection(QStringLiteral("lina"))}, 0, QStringLiteral("user=2 rights=0")},
        {{"--db", server.connection(QStringLiteral("lina")), "--user", "lina"}, 0, QStringLiteral("user=2 rights=0")},
        {{"--db", server.connection(QStringLiteral("lina")), "--user", "zhangwei"}, 1, QStringLiteral("--user")},
        {{"--db", server.connection(QStringLiteral("stranger"))}, 1, QStringLiteral("stranger")},
        {{"--db", server.connection(QStringLiteral("lina")) + QStringLiteral(" password=hunter2")}, 1,
            QStringLiteral("PGPASSWORD")},
        {{"--db", server.connection(QStringLiteral("lina")), "--init-demo"}, 1, QStringLiteral("已有数据")},
    };
    for (const Case& c : cases) {
        const HostRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << qPrintable(c.arguments.join(QLatin1Char(' '))) << qPrintable(result.err);
        // Picks the stream by the expected exit code, so a refusal printed on standard output
        // would not count.
        EXPECT_TRUE((c.exitCode == 0 ? result.out : result.err).contains(c.says))
            << qPrintable(c.arguments.join(QLatin1Char(' '))) << ": " << qPrintable(result.out + result.err);
        // The error text must not repeat the password that one case passes in.
        EXPECT_FALSE(result.err.contains(QStringLiteral("hunter2")));
    }
}

TEST_F(HostAppTest, ExceptionInAnEventHandlerIsReportedAndTheRunGoesOn)
{
    QProcessEnvironment extra;
    // Makes the module throw from a timer, so the exception surfaces in the host's event loop and
    // not inside its call to the module.
    extra.insert(QStringLiteral("TEST_MODULE_THROW"), QStringLiteral("1"));
    const HostRun result = run({"--db", database()}, QStringLiteral(TEST_MODULE_FOLDER), extra);
    EXPECT_TRUE(result.err.contains(QStringLiteral("测试模块的处理程序失败"))) << qPrintable(result.err);
    // The run still gets as far as its screenshot, but its exit code has to show that a handler
    // failed.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(QImage(screenshot()).isNull());
}

TEST_F(HostAppTest, ClosingTheModulesFormEndsTheApplication)
{
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("TEST_MODULE_CLOSE"), QStringLiteral("1"));
    // Started without the screenshot option, so closing the form is what must end the process; a
    // host that stayed open would fail the wait in run().
    const HostRun result = run({"--db", database()}, QStringLiteral(TEST_MODULE_FOLDER), extra, false);
    EXPECT_EQ(result.exitCode, 0) << qPrintable(result.err);
}

} // namespace
