/*
 * Holds the embedded file and the server to the same behaviour. The first test fills both with the
 * same demo data, runs one list of reads and writes against each, and compares statuses, messages,
 * result bytes and the history left behind. The other two cut a server connection from a second
 * one: between calls, where the next call but one must work again, and inside a transaction, which
 * must not carry on over a new connection.
 */
#include "BackendFixture.h"

#include "tests/support/PgTestServer.h"
#include "tests/support/TemporaryHostDatabase.h"

namespace {

// One request to be played to both engines. The method name is only pointed to, so it must outlive
// the list; string literals do.
struct Call {
    const char* method;
    QString param;
};

// The same demo data in a file and on the server, and the same calls of one user: the answers
// must be the same bytes, and so must the refusals' messages.
TEST(BackendSameAnswersTest, SevenMethodsAnswerTheSameBytesOverBothEngines)
{
    TemporaryHostDatabase file{backend::DemoOptions{DemoDay}};
    TemporaryServerDatabase server{backend::DemoOptions{DemoDay}};
    // The calls go through a session logged in as zhangwei, while server.db() is a separate
    // connection used to prepare and inspect the data.
    backend::PgDatabase clerk(server.connection(QStringLiteral("zhangwei")));
    backend::HostBackend serverBackend(clerk);
    // The casts give both pointers one type, which the braced list needs to be deduced.
    for (backend::Database* db : {static_cast<backend::Database*>(&file.db()), static_cast<backend::Database*>(&server.db())}) {
        // A fixed moment on both sides, as the clock could move on between the two calls of
        // sys_DatabaseDate and make equal engines look different.
        backend::Statement(*db, "UPDATE sys_setting SET vc_value = '2024-03-15T09:30:00' WHERE vc_key = 'DatabaseDate'").run();
        // Quotes, markup, control characters and a character outside the basic plane in one listed
        // trade, so that any difference in how the engines store or escape text shows in the
        // bytes.
        backend::Statement(*db, "UPDATE bank_trade SET vc_bz = ?1 WHERE vc_cjbh = ?2")
            .bind(1, QStringLiteral("O'Neil & \"债券\" <T+1>\t\r\n𠀋"))
            .bind(2, QStringLiteral("CBT20240315000001"))
            .run();
    }
    const QString day = DemoDay.toString(Qt::ISODate);
    // The sqbh of 1 stands in until the real sn of a trade is known; it is replaced further down.
    const QString split = QStringLiteral("<Param sjcf=\"0\"><Item FundID=\"2\" rq=\"%1\" Type=\"1\" sqbh=\"1\" tzlx=\"0\" ccfl=\"0\"/></Param>");
    std::vector<Call> calls;
    for (int type = 1; type <= 5; ++type) {
        for (int fundId : {0, 1, 90})
            calls.push_back({"bank_DataSeperate_List", listParam(fundId, DemoDay, type)});
    }
    // The order matters: the reads come before the writes, and the list of the day is asked for
    // again after the import so that its effect is compared too. The split of sn 999999 and the
    // import of "NONE" compare how both sides answer for trades that don't match.
    calls.insert(calls.end(), {
                                  {"Get_Account_SysParam", QStringLiteral("<Param FundID=\"1\" Param=\"jyqs_sfhstzlx\" Default=\"9\" Desc=\"\"/>")},
                                  {"Get_Account_SysParam", QStringLiteral("<Param FundID=\"8\" Param=\"JYQS_SFHSTZLX\" Default=\"9\" Desc=\"\"/>")},
                                  {"Get_SysParam_Encrypt", QString()},
                                  {"sys_Dictionary", QStringLiteral("<param Name=\"投资类型\"/>")},
                                  {"sys_Dictionary", QStringLiteral("<param Name=\"用户账套\"/>")},
                                  {"sys_Dictionary", QStringLiteral("<param Name=\"用户列表\"/>")},
                                  {"sys_DatabaseDate", QString()},
                                  {"Bank_DataSeperate_Add", QStringLiteral("<Param sjcf=\"0\"><Item FundID=\"2\" rq=\"%1\" Type=\"1\" sqbh=\"999999\" tzlx=\"0\" ccfl=\"0\"/></Param>").arg(day)},
                                  {"DataSperateImport", QStringLiteral("<param><Item rq=\"%1\" cjbm=\"CBT20240315000002\" tzlx=\"5\" ztbh=\"3\" mbb=\"M\" ccfl=\"203\"/>"
                                                                       "<Item rq=\"%1\" cjbm=\"CBT20240315000003\" tzlx=\"1\" ztbh=\"5\" mbb=\"备注 &amp; 𠀋\" ccfl=\"0\"/></param>")
                                                            .arg(day)},
                                  {"DataSperateImport", QStringLiteral("<param><Item rq=\"%1\" cjbm=\"NONE\" tzlx=\"0\" ztbh=\"3\" mbb=\"M\" ccfl=\"0\"/></param>").arg(day)},
                                  {"bank_DataSeperate_List", listParam(0, DemoDay, 1)},
                              });
    // The split goes by sn: the first trade of the day on either side.
    backend::Statement first(file.db(), "SELECT min(sn) FROM bank_trade WHERE d_ywrq = ?1 AND l_ywlb = 1");
    // Looked up in the file only and used for both sides, which relies on the same demo data
    // getting the same sn in each.
    first.bind(1, day);
    first.step();
    // The day goes in first and the sn then replaces the text sqbh="1", so with an sn of 7 the
    // item reads sqbh="7".
    calls.push_back({"Bank_DataSeperate_Add", split.arg(day).replace(QStringLiteral("sqbh=\"1\""), QStringLiteral("sqbh=\"%1\"").arg(first.int32(0)))});
    calls.push_back({"bank_DataSeperate_List", listParam(2, DemoDay, 1)});

    for (const Call& c : calls) {
        QVariant fileResult;
        QVariant serverResult;
        QString fileError;
        QString serverError;
        const QString method = QString::fromLatin1(c.method);
        // Each call runs on both sides before the next one starts, so the two databases go through
        // the same states and a later answer can be compared even after writes.
        const int fileStatus = file.backend().call(1, method, c.param, fileResult, fileError);
        const int serverStatus = serverBackend.call(1, method, c.param, serverResult, serverError);
        EXPECT_EQ(fileStatus, serverStatus) << c.method << " " << qPrintable(c.param) << ": " << qPrintable(serverError);
        EXPECT_EQ(fileError, serverError) << c.method << " " << qPrintable(c.param);
        EXPECT_EQ(fileResult.toByteArray(), serverResult.toByteArray()) << c.method << " " << qPrintable(c.param);
        // The conversion to bytes above would make a string and a byte array look equal, so the
        // types are compared as well.
        EXPECT_EQ(fileResult.typeId(), serverResult.typeId());
    }
    // And the same history, the import's texts as they came.
    const auto history = [](backend::Database& db) {
        QStringList rows;
        // l_id sets the order but isn't selected, so the entries must come in the same order while
        // the ids themselves may differ.
        backend::Statement query(db,
            "SELECT sn, l_ztbh_old, l_tzlx_old, l_ccfl_old, l_ztbh, l_tzlx, l_ccfl, l_user, vc_source, vc_mbb "
            "FROM bank_trade_history ORDER BY l_id");
        while (query.step()) {
            QStringList cells;
            // A null is spelled out, since it would otherwise read like an empty text once the
            // cells are joined.
            for (int column = 0; column < 10; ++column)
                cells.append(query.isNull(column) ? QStringLiteral("NULL") : query.text(column));
            rows.append(cells.join(QLatin1Char('|')));
        }
        return rows;
    };
    const QStringList fileHistory = history(file.db());
    // Makes sure that the import was recorded at all, as two empty histories would also be equal.
    // The "&amp;" of the request must be stored as a plain "&".
    EXPECT_TRUE(fileHistory.join(QLatin1Char('\n')).contains(QStringLiteral("|import|备注 & 𠀋")));
    EXPECT_EQ(fileHistory, history(server.db()));
}

// A session whose connection the server drops: the call in flight fails with a clear message
// and leaves nothing half-written; the next call works on a new connection.
TEST(BackendSameAnswersTest, DroppedConnectionFailsOneCallAndTheNextReconnects)
{
    TemporaryServerDatabase server{backend::DemoOptions{DemoDay}};
    backend::PgDatabase clerk(server.connection(QStringLiteral("zhangwei")));
    backend::HostBackend backend(clerk);
    QVariant result;
    QString error;
    const QString param = listParam(0, DemoDay, 1);
    ASSERT_EQ(backend.call(1, QStringLiteral("bank_DataSeperate_List"), param, result, error), 0) << qPrintable(error);
    const QByteArray before = result.toByteArray();

    // Sent over the other connection. The user and database names limit it to the clerk's sessions
    // in this test's own database, so servers shared with other tests are not disturbed.
    backend::Statement(server.db(), "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 'zhangwei' AND datname = ?1")
        .bind(1, server.name())
        .run();
    EXPECT_LT(backend.call(1, QStringLiteral("bank_DataSeperate_List"), param, result, error), 0);
    EXPECT_TRUE(error.contains(QStringLiteral("连接"))) << qPrintable(error);
    // The result still held the first answer when the call began, so null shows that a failed call
    // clears it.
    EXPECT_TRUE(result.isNull());

    ASSERT_EQ(backend.call(1, QStringLiteral("bank_DataSeperate_List"), param, result, error), 0) << qPrintable(error);
    EXPECT_EQ(result.toByteArray(), before);
}

// A connection lost inside a transaction: what follows in that transaction fails instead of
// running on a new connection outside it, and nothing of it stays.
TEST(BackendSameAnswersTest, ConnectionLostInsideATransactionDoesNotGoOnWithoutIt)
{
    TemporaryServerDatabase server{backend::DemoOptions{DemoDay}};
    backend::PgDatabase session(server.connection());
    backend::Statement pid(session, "SELECT pg_backend_pid()");
    pid.step();
    const qint64 backendPid = pid.int64(0);
    // Finishes the query so that it is no longer open on the session when the transaction begins.
    pid.reset();
    {
        // The block ends the transaction before the setting is read again; by then the connection
        // it began on is gone.
        backend::Transaction transaction(session);
        session.exec("UPDATE sys_setting SET vc_value = '2030-01-01' WHERE vc_key = 'DatabaseDate'");
        backend::Statement(server.db(), "SELECT pg_terminate_backend(?1)").bind(1, backendPid).run();
        // A silent reconnect here would run this update outside the transaction and make it stay,
        // so it must throw, and so must the commit.
        EXPECT_THROW(session.exec("UPDATE sys_setting SET vc_value = '2031-01-01' WHERE vc_key = 'DatabaseDate'"),
            backend::DatabaseError);
        EXPECT_THROW(transaction.commit(), backend::DatabaseError);
    }
    backend::Statement setting(session, "SELECT vc_value FROM sys_setting WHERE vc_key = 'DatabaseDate'");
    ASSERT_TRUE(setting.step());
    // The demo day is still there, so neither the update made before the loss, 2030-01-01, nor the
    // one after it, 2031-01-01, was kept. Reading it also shows that the session can be used
    // again.
    EXPECT_EQ(setting.text(0), DemoDay.toString(Qt::ISODate));
}

} // namespace
