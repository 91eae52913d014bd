// Faults during a write: a writer killed in the middle of a large import, and a database that
// cannot grow (a full disk). Either way the database stays as it was and sound.

#include "BackendFixture.h"

#include "installation/backend/SqliteDb.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

namespace {

const QDate Day(2032, 1, 5); // no demo trades on this day

// Whether the rollback journal holds a write in progress: the file stays between writes, its
// header zeroed when a write ends, and a write begins it with the journal's magic number.
bool journalIsLive(const QString& journal)
{
    static const QByteArray Magic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    QFile file(journal);
    return file.open(QIODevice::ReadOnly) && file.read(Magic.size()) == Magic;
}

// What a failed write must leave exactly as it was: every trade's assignment and the history.
struct Contents {
    QString trades;
    int history = 0;
    friend bool operator==(const Contents&, const Contents&) = default;
};

class BackendFaultsTest : public BackendFixture {
protected:
    Contents contents()
    {
        backend::Statement trades(db(),
            "SELECT group_concat(sn || ':' || ifnull(l_ztbh, '-') || ':' || ifnull(l_tzlx, '-') || ':' || "
            "ifnull(l_ccfl, '-'), ',') FROM (SELECT * FROM bank_trade ORDER BY sn)");
        trades.step();
        backend::Statement history(db(), "SELECT count(*) FROM bank_trade_history");
        history.step();
        return Contents{trades.text(0), history.int32(0)};
    }

    QString integrity()
    {
        backend::Statement check(db(), "PRAGMA integrity_check");
        QStringList lines;
        while (check.step())
            lines.append(check.text(0));
        return lines.join(QLatin1Char('\n'));
    }
};

// Killed at the first sign of writing and later on: the journal takes the database back.
TEST_P(BackendFaultsTest, WriterKilledInTheMiddleOfALargeImportLeavesTheDatabaseAsItWas)
{
    constexpr int Count = 60000;
    addTrades(Day, 1, QStringLiteral("KILL"), Count);
    const Contents before = contents();
    const QString journal = path() + QStringLiteral("-journal");

    for (const int delayMs : {0, 10, 25}) {
        SCOPED_TRACE(delayMs);
        QProcess writer;
        writer.start(QStringLiteral(BACKEND_IMPORT_WRITER),
            {path(), QString::number(Count), Day.toString(Qt::ISODate)});
        ASSERT_TRUE(writer.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        while (!journalIsLive(journal) && writer.state() == QProcess::Running && waited.elapsed() < 60000)
            QThread::usleep(200);
        ASSERT_EQ(writer.state(), QProcess::Running) << "the writer ended before it was killed: "
                                                     << writer.readAllStandardOutput().toStdString();
        QThread::msleep(delayMs);
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished());
        EXPECT_EQ(writer.exitStatus(), QProcess::CrashExit) << writer.readAllStandardOutput().toStdString();

        EXPECT_EQ(integrity(), QStringLiteral("ok"));
        EXPECT_TRUE(contents() == before) << "trades or history changed";
    }
    // The same import, not killed, goes through: the kills met a writer that was really writing.
    QProcess writer;
    writer.start(QStringLiteral(BACKEND_IMPORT_WRITER), {path(), QString::number(Count), Day.toString(Qt::ISODate)});
    ASSERT_TRUE(writer.waitForFinished(60000));
    EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardOutput().toStdString();
    EXPECT_EQ(contents().history, before.history + Count);
}

TEST_P(BackendFaultsTest, FullDiskDuringAWriteIsReportedAndChangesNothing)
{
    constexpr int Count = 2000;
    addTrades(Day, 1, QStringLiteral("KILL"), Count);
    const Contents before = contents();
    const QString mbb(2000, QChar(0x6807));
    QString imported = QStringLiteral("<param > ");
    QString split = QStringLiteral("<Param sjcf=\"0\">");
    backend::Statement sns(db(), "SELECT sn FROM bank_trade WHERE d_ywrq = ?1");
    sns.bind(1, Day.toString(Qt::ISODate));
    for (int i = 0; sns.step(); ++i) {
        imported += QStringLiteral("<Item rq=\"%1\" cjbm=\"KILL%2\" tzlx=\"0\" ztbh=\"3\" mbb=\"%3\" ccfl=\"0\"/>")
                        .arg(Day.toString(Qt::ISODate))
                        .arg(i)
                        .arg(mbb);
        split += QStringLiteral("<Item FundID=\"3\" rq=\"%1\" Type=\"1\" sqbh=\"%2\" tzlx=\"0\" ccfl=\"0\"/>")
                     .arg(Day.toString(Qt::ISODate))
                     .arg(sns.int32(0));
    }
    imported += QStringLiteral("</param>");
    split += QStringLiteral("</Param>");

    // The database may not grow past the pages it has now.
    backend::Statement pages(db(), "PRAGMA page_count");
    pages.step();
    const QByteArray limit = "PRAGMA max_page_count = " + QByteArray::number(pages.int64(0));
    db().exec(limit.constData());

    for (const auto& [method, param] : {std::pair{"DataSperateImport", imported}, std::pair{"Bank_DataSeperate_Add", split}}) {
        SCOPED_TRACE(method);
        const Answer answer = call(QString::fromLatin1(method), param);
        EXPECT_LT(answer.status, 0);
        EXPECT_TRUE(answer.result.isNull());
        EXPECT_TRUE(answer.error.contains(QLatin1String(method))) << qPrintable(answer.error);
        EXPECT_TRUE(answer.error.contains(QStringLiteral("full"))) << qPrintable(answer.error);
        EXPECT_EQ(integrity(), QStringLiteral("ok"));
        EXPECT_TRUE(contents() == before) << "trades or history changed";
    }
}

} // namespace

// A killed process and a file that may not grow are faults of the embedded file; the server's
// own recovery is the server's.
INSTANTIATE_TEST_SUITE_P(Engines, BackendFaultsTest, ::testing::Values(Engine::Sqlite),
    [](const ::testing::TestParamInfo<Engine>&) { return std::string("Sqlite"); });
