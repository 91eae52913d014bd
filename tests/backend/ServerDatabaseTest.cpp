#include "BackendFixture.h"

#include "installation/backend/PgSchema.h"
#include "installation/backend/Schema.h"
#include "tests/support/PgTestServer.h"

#include "platform/ado/RowsetXml.h"

namespace {

qint64 count(backend::Database& db, const char* sql)
{
    backend::Statement query(db, sql);
    EXPECT_TRUE(query.step());
    return query.int64(0);
}

// The rows of a five-column query, each as one text.
QStringList rows(backend::Database& db, const char* sql)
{
    QStringList texts;
    backend::Statement query(db, sql);
    while (query.step()) {
        QStringList cells;
        for (int column = 0; column < 5; ++column)
            cells.append(query.text(column));
        texts.append(cells.join(QLatin1Char('|')));
    }
    return texts;
}

// An empty database of the test server, dropped at the end.
class EmptyServerDatabase {
public:
    explicit EmptyServerDatabase(const QString& owner = {})
        : m_name(PgTestServer::instance().createDatabase(owner))
    {
    }
    ~EmptyServerDatabase() { PgTestServer::instance().dropDatabase(m_name); }
    QString connection(const QString& login = QStringLiteral("postgres")) const
    {
        return PgTestServer::instance().connection(m_name, login);
    }

private:
    QString m_name;
};

TEST(BackendServerDatabaseTest, EmptyDatabaseGetsTheSchemaAndTheDemoDataOnlyWhenAsked)
{
    const EmptyServerDatabase server;
    {
        auto db = backend::openServerDatabase(server.connection(), false, backend::DemoOptions{DemoDay});
        EXPECT_EQ(backend::pgSchemaVersion(*db), backend::SchemaVersion);
        EXPECT_EQ(count(*db, "SELECT count(*) FROM account_set"), 0);
    }
    {
        auto db = backend::openServerDatabase(server.connection(), true, backend::DemoOptions{DemoDay});
        EXPECT_GT(count(*db, "SELECT count(*) FROM bank_trade"), 0);
    }
    auto db = backend::openServerDatabase(server.connection(), false);
    const qint64 trades = count(*db, "SELECT count(*) FROM bank_trade");
    try {
        backend::openServerDatabase(server.connection(), true);
        ADD_FAILURE() << "demo data written twice";
    } catch (const backend::DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("已有数据"))) << qPrintable(e.message());
    }
    EXPECT_EQ(count(*db, "SELECT count(*) FROM bank_trade"), trades);
}

TEST(BackendServerDatabaseTest, DatabaseThatIsNotOursIsRefusedUntouched)
{
    struct Case {
        const char* name;
        const char* sql;
        const char* says;
    };
    const Case cases[] = {
        {"foreign", "CREATE TABLE notes (body text); INSERT INTO notes VALUES ('keep me')", "不是本系统的数据库"},
        {"foreign marker", "CREATE TABLE sys_schema (vc_marker text, l_version integer); "
                           "INSERT INTO sys_schema VALUES ('XXXX', 2)",
            "不是本系统的数据库"},
        {"newer", "CREATE TABLE sys_schema (vc_marker text, l_version integer); "
                  "INSERT INTO sys_schema VALUES ('FNDH', 99)",
            "版本为 99"},
    };
    for (const Case& c : cases) {
        const EmptyServerDatabase server;
        {
            backend::PgDatabase setUp(server.connection());
            setUp.exec(c.sql);
        }
        try {
            backend::openServerDatabase(server.connection(), true);
            ADD_FAILURE() << c.name << " was opened";
        } catch (const backend::DatabaseError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << c.name << ": " << qPrintable(e.message());
        }
        backend::PgDatabase after(server.connection());
        EXPECT_EQ(count(after, "SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"),
            QByteArray(c.sql).count("CREATE TABLE"))
            << c.name;
        EXPECT_EQ(count(after, "SELECT count(*) FROM pg_roles WHERE rolname = 'nobody_made_this'"), 0);
    }
}

// As an office sets it up: the owner may make roles but is no superuser, and the clerks write
// through the function that runs with the owner's rights.
TEST(BackendServerDatabaseTest, OwnerWhoIsNoSuperuserMakesTheSchemaThatClerksWriteThrough)
{
    const EmptyServerDatabase server(QStringLiteral("fund_owner_test"));
    auto owner = backend::openServerDatabase(server.connection(QStringLiteral("fund_owner_test")), true, backend::DemoOptions{DemoDay});
    EXPECT_EQ(backend::pgSchemaVersion(*owner), backend::SchemaVersion);
    PgTestServer::instance().ensureClerks();
    const qint64 history = count(*owner, "SELECT count(*) FROM bank_trade_history");
    const QByteArray trade = QByteArray::number(count(*owner, "SELECT min(sn) FROM bank_trade WHERE l_ztbh = 1"));

    backend::PgDatabase clerk(server.connection(QStringLiteral("zhangwei")));
    clerk.exec(("SELECT fund_assign_trades(ARRAY[" + trade + "], ARRAY[2], ARRAY[5], ARRAY[203], '{}', 'split')").constData());
    EXPECT_EQ(count(*owner, ("SELECT l_ztbh FROM bank_trade WHERE sn = " + trade).constData()), 2);
    EXPECT_EQ(count(*owner, "SELECT count(*) FROM bank_trade_history"), history + 1);
    // The owner's own change is checked as well.
    EXPECT_THROW(owner->exec(("UPDATE bank_trade SET l_ztbh = 999 WHERE sn = " + trade).constData()), backend::DatabaseError);
}

TEST(BackendServerDatabaseTest, OlderSchemaIsUpgradedInOneTransactionKeepingItsRows)
{
    const EmptyServerDatabase server;
    qint64 history = 0;
    QStringList ids;
    {
        auto db = backend::openServerDatabase(server.connection(), true, backend::DemoOptions{DemoDay});
        // The tables as the first version made them: a history row per change, its keys and the
        // trade's account set checked row by row; the write function without values before.
        db->exec("CREATE TABLE history_v1 AS SELECT l_id, sn, l_ztbh_old, l_tzlx_old, l_ccfl_old, l_ztbh, l_tzlx, l_ccfl, "
                 "l_user, d_time, vc_source FROM bank_trade_history; "
                 "DROP VIEW bank_trade_history; DROP TABLE bank_trade_history_batch; "
                 "DROP TRIGGER bank_trade_account_set_insert ON bank_trade; DROP TRIGGER bank_trade_account_set_update ON bank_trade; "
                 "DROP TRIGGER account_set_trade_guard ON account_set; DROP TRIGGER bank_trade_history_cascade ON bank_trade; "
                 "ALTER TABLE history_v1 RENAME TO bank_trade_history; "
                 "ALTER TABLE bank_trade_history ADD PRIMARY KEY (l_id), "
                 "ADD FOREIGN KEY (sn) REFERENCES bank_trade (sn) ON DELETE CASCADE, ADD FOREIGN KEY (l_user) REFERENCES app_user (l_id); "
                 "ALTER TABLE bank_trade ADD FOREIGN KEY (l_ztbh) REFERENCES account_set (l_ztbh), "
                 "ADD FOREIGN KEY (l_wtztbh) REFERENCES account_set (l_ztbh), SET (fillfactor = 80); "
                 "DROP FUNCTION fund_assign_trades(integer[], integer[], integer[], integer[], text[], text, integer[], integer[], integer[]); "
                 "CREATE FUNCTION fund_assign_trades(integer[], integer[], integer[], integer[], text[], text) RETURNS integer "
                 "LANGUAGE sql AS 'SELECT 0'; "
                 "UPDATE sys_schema SET l_version = 1");
        history = count(*db, "SELECT count(*) FROM bank_trade_history");
        ASSERT_GT(history, 1);
        ids = rows(*db, "SELECT l_id, sn, l_user, d_time, l_ztbh FROM bank_trade_history ORDER BY l_id");
    }
    // A clerk's host cannot upgrade it and says who can.
    PgTestServer::instance().ensureClerks();
    try {
        backend::openServerDatabase(server.connection(QStringLiteral("zhangwei")), false);
        ADD_FAILURE() << "a clerk upgraded the schema";
    } catch (const backend::DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("所有者"))) << qPrintable(e.message());
    }
    {
        backend::PgDatabase owner(server.connection());
        EXPECT_EQ(count(owner, "SELECT l_version FROM sys_schema"), 1);
    }
    auto db = backend::openServerDatabase(server.connection(), false);
    EXPECT_EQ(backend::pgSchemaVersion(*db), backend::SchemaVersion);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM bank_trade_history WHERE vc_mbb IS NULL"), history);
    // Each entry keeps its number and its values.
    EXPECT_EQ(rows(*db, "SELECT l_id, sn, l_user, d_time, l_ztbh FROM bank_trade_history ORDER BY l_id"), ids);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM pg_constraint WHERE conrelid = 'bank_trade'::regclass AND contype = 'f'"), 0);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM pg_class WHERE relname = 'bank_trade' AND 'fillfactor=50' = ANY (reloptions)"), 1);
    // The write function of the earlier parameters gave way to the new one.
    EXPECT_EQ(count(*db, "SELECT count(*) FROM pg_proc WHERE proname = 'fund_assign_trades'"), 1);
}

// The history rows carry no per-row key checks; what those keys did still holds.
TEST(BackendServerDatabaseTest, TradesTakeTheirHistoryWithThemAndUsersWithHistoryStay)
{
    TemporaryServerDatabase server{backend::DemoOptions{DemoDay}};
    backend::PgDatabase& db = server.db();
    // A user whom only the history names.
    db.exec("INSERT INTO app_user (l_id, vc_code, vc_name) VALUES (77, 'former', 'former'); "
            "INSERT INTO bank_trade_history (sn, l_user, d_time, vc_source) SELECT min(sn), 77, now(), 'split' FROM bank_trade");
    EXPECT_THROW(db.exec("DELETE FROM app_user WHERE l_id = 77"), backend::DatabaseError);
    EXPECT_THROW(db.exec("UPDATE app_user SET l_id = 99 WHERE l_id = 77"), backend::DatabaseError);
    EXPECT_EQ(count(db, "SELECT count(*) FROM app_user WHERE l_id = 77"), 1);

    const qint64 trade = count(db, "SELECT min(sn) FROM bank_trade_history");

    const qint64 others = count(db, "SELECT count(*) FROM bank_trade_history") - count(db,
        QByteArray("SELECT count(*) FROM bank_trade_history WHERE sn = " + QByteArray::number(trade)).constData());
    db.exec(QByteArray("DELETE FROM bank_trade WHERE sn = " + QByteArray::number(trade)).constData());
    EXPECT_EQ(count(db, QByteArray("SELECT count(*) FROM bank_trade_history WHERE sn = " + QByteArray::number(trade)).constData()), 0);
    EXPECT_EQ(count(db, "SELECT count(*) FROM bank_trade_history"), others);
}

// A trade's account sets are checked per statement and by the write function, not by keys of
// their own; what the keys did still holds, for the account set a trade is assigned to and for
// the one that placed it.
TEST(BackendServerDatabaseTest, AccountSetsOfTradesExistAndStay)
{
    TemporaryServerDatabase server{backend::DemoOptions{DemoDay}};
    backend::PgDatabase& db = server.db();
    const qint64 assigned = count(db, "SELECT min(l_ztbh) FROM bank_trade WHERE l_ztbh IS NOT NULL");
    const QByteArray trade = QByteArray::number(count(db, "SELECT min(sn) FROM bank_trade"));
    const auto copyOfTrade = [&](const char* number, const char* placedBy, const char* assignedTo) {
        return QByteArray("INSERT INTO bank_trade (d_ywrq, l_ywlb, l_wtztbh, l_ztbh, vc_jylb, l_sclb, vc_isin, d_cjsj, orddt, "
                          "clrdt, vc_cjbh, en_sl, cjje, vc_jyds) SELECT d_ywrq, l_ywlb, ")
            + placedBy + ", " + assignedTo + ", vc_jylb, l_sclb, vc_isin, d_cjsj, orddt, clrdt, '" + number
            + "', en_sl, cjje, vc_jyds FROM bank_trade WHERE sn = " + trade;
    };
    for (const QByteArray& sql : {"UPDATE bank_trade SET l_ztbh = 999 WHERE sn = " + trade,
             "UPDATE bank_trade SET l_wtztbh = 999 WHERE sn = " + trade, copyOfTrade("NEW1", "l_wtztbh", "999"),
             copyOfTrade("NEW2", "999", "NULL"), "DELETE FROM account_set WHERE l_ztbh = " + QByteArray::number(assigned),
             "UPDATE account_set SET l_ztbh = 999 WHERE l_ztbh = " + QByteArray::number(assigned)})
        EXPECT_THROW(db.exec(sql.constData()), backend::DatabaseError) << sql.constData();
    EXPECT_EQ(count(db, "SELECT count(*) FROM bank_trade WHERE 999 IN (l_ztbh, l_wtztbh) OR vc_cjbh LIKE 'NEW%'"), 0);
    // An account set that only placed a trade stays too.
    db.exec("INSERT INTO account_set (l_ztbh, vc_ztmc, l_kind) VALUES (76, 'placing', 1)");
    db.exec(copyOfTrade("NEW3", "76", "NULL").constData());
    EXPECT_THROW(db.exec("DELETE FROM account_set WHERE l_ztbh = 76"), backend::DatabaseError);
    // An account set that no trade names may go.
    db.exec("INSERT INTO account_set (l_ztbh, vc_ztmc, l_kind) VALUES (77, 'unused', 1)");
    db.exec("UPDATE account_set SET l_ztbh = 78 WHERE l_ztbh = 77; DELETE FROM account_set WHERE l_ztbh = 78");
    EXPECT_EQ(count(db, "SELECT count(*) FROM account_set WHERE l_ztbh IN (76, 77, 78)"), 1);
}

// Version 7 checked an updated trade's account set trade by trade and its placing account set by
// a key; the upgrade leaves no check per trade on the trades, and the checks per statement hold.
TEST(BackendServerDatabaseTest, UpgradeChecksUpdatedTradesAccountSetsPerStatement)
{
    const EmptyServerDatabase server;
    {
        auto db = backend::openServerDatabase(server.connection(), true, backend::DemoOptions{DemoDay});
        db->exec("DROP TRIGGER bank_trade_account_set_update ON bank_trade; "
                 "CREATE FUNCTION fund_trade_account_set_row_check() RETURNS trigger LANGUAGE plpgsql "
                 "AS 'BEGIN RETURN NULL; END'; "
                 "CREATE TRIGGER bank_trade_account_set_change AFTER UPDATE OF l_ztbh ON bank_trade FOR EACH ROW "
                 "EXECUTE FUNCTION fund_trade_account_set_row_check(); "
                 "ALTER TABLE bank_trade ADD FOREIGN KEY (l_wtztbh) REFERENCES account_set (l_ztbh); "
                 "UPDATE sys_schema SET l_version = 7");
    }
    auto db = backend::openServerDatabase(server.connection(), false);
    EXPECT_EQ(backend::pgSchemaVersion(*db), backend::SchemaVersion);
    // tgtype's lowest bit: a trigger per row, a key's own among them.
    EXPECT_EQ(count(*db, "SELECT count(*) FROM pg_trigger WHERE tgrelid = 'bank_trade'::regclass AND tgtype & 1 = 1"), 0);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM pg_proc WHERE proname = 'fund_trade_account_set_row_check'"), 0);
    for (const char* column : {"l_ztbh", "l_wtztbh"}) {
        EXPECT_THROW(db->exec((QByteArray("UPDATE bank_trade SET ") + column + " = 999 WHERE sn = (SELECT min(sn) FROM bank_trade)")
                                  .constData()),
            backend::DatabaseError)
            << column;
    }
    EXPECT_EQ(count(*db, "SELECT count(*) FROM bank_trade WHERE 999 IN (l_ztbh, l_wtztbh)"), 0);
}

// Rows come off the connection as they are read: a statement sent meanwhile, a failure half
// way and a statement left unread must each leave every statement its own rows.
TEST(BackendServerDatabaseTest, StatementsReadingRowsAsTheyArriveKeepTheirOwnRows)
{
    const EmptyServerDatabase server;
    backend::PgDatabase db(server.connection());
    const auto sum = [](backend::Statement& query) {
        qint64 total = 0;
        while (query.step())
            total += query.int64(0);
        return total;
    };

    backend::Statement first(db, "SELECT g FROM generate_series(1, 5000) g ORDER BY g");
    ASSERT_TRUE(first.step());
    EXPECT_EQ(first.int64(0), 1);
    const std::string_view kept = first.utf8(0);
    EXPECT_EQ(count(db, "SELECT count(*) FROM generate_series(1, 7)"), 7);
    db.exec("CREATE TABLE t (x integer)");
    EXPECT_EQ(kept, "1");
    EXPECT_EQ(sum(first), qint64(5000) * 5001 / 2 - 1);

    backend::Statement failing(db, "SELECT 10 / (g - 3000) FROM generate_series(1, 5000) g");
    EXPECT_THROW(sum(failing), backend::DatabaseError);
    EXPECT_EQ(count(db, "SELECT 42"), 42);

    backend::Statement unread(db, "SELECT g FROM generate_series(1, 5000) g ORDER BY g");
    ASSERT_TRUE(unread.step());
    unread.reset();
    {
        // Rolled back while the statement's rows still arrive.
        std::optional<backend::Statement> open;
        backend::Transaction write(db);
        db.exec("INSERT INTO t VALUES (1)");
        open.emplace(db, "SELECT g FROM generate_series(1, 5000) g");
        ASSERT_TRUE(open->step());
    }
    EXPECT_EQ(count(db, "SELECT count(*) FROM t"), 0);
    EXPECT_EQ(sum(unread), qint64(5000) * 5001 / 2);
}

TEST(BackendServerDatabaseTest, PasswordInTheConnectionIsRefusedWithoutShowingIt)
{
    const EmptyServerDatabase server;
    for (const QString& connection : {server.connection() + QStringLiteral(" password=s3cret-word"),
             QStringLiteral("postgresql://postgres:s3cret-word@localhost/postgres")}) {
        try {
            backend::PgDatabase db(connection);
            ADD_FAILURE() << "connected with a password on the command line";
        } catch (const backend::DatabaseError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("PGPASSWORD"))) << qPrintable(e.message());
            EXPECT_FALSE(e.message().contains(QStringLiteral("s3cret"))) << qPrintable(e.message());
        }
    }
}

TEST(BackendServerDatabaseTest, ConnectionStringsAndFilesAreToldApart)
{
    EXPECT_TRUE(backend::PgDatabase::isConnectionString(QStringLiteral("postgresql://clerk@dbhost/fund")));
    EXPECT_TRUE(backend::PgDatabase::isConnectionString(QStringLiteral("host=/run/postgresql dbname=fund")));
    EXPECT_TRUE(backend::PgDatabase::isConnectionString(QStringLiteral("service=fund")));
    EXPECT_FALSE(backend::PgDatabase::isConnectionString(QStringLiteral("/home/clerk/fund.db")));
    EXPECT_FALSE(backend::PgDatabase::isConnectionString(QStringLiteral("fund.db")));
    EXPECT_FALSE(backend::PgDatabase::isConnectionString(QStringLiteral("C:/data/a=b.db")));
}

class BackendServerRightsTest : public ::testing::Test {
protected:
    // One statement of a plain SQL client under a login; the server's refusal, or empty.
    QString refusal(const QString& login, const char* sql)
    {
        backend::PgDatabase session(m_server.connection(login));
        try {
            session.exec(sql);
        } catch (const backend::DatabaseError& e) {
            return e.message();
        }
        return {};
    }

    int tradeIn(int accountSet)
    {
        backend::Statement query(m_server.db(), "SELECT min(sn) FROM bank_trade WHERE l_ztbh = ?1");
        query.bind(1, accountSet);
        query.step();
        return query.int32(0);
    }

    QStringList tables()
    {
        QStringList rows;
        for (const char* sql : {"SELECT sn, l_ztbh, l_tzlx, l_ccfl FROM bank_trade ORDER BY sn",
                 "SELECT l_id, sn, l_ztbh FROM bank_trade_history ORDER BY l_id",
                 "SELECT l_user, vc_form, l_rights FROM user_form_right ORDER BY 1, 2",
                 "SELECT l_user, l_ztbh FROM user_account_set ORDER BY 1, 2", "SELECT l_id, vc_code FROM app_user ORDER BY 1"}) {
            backend::Statement query(m_server.db(), sql);
            while (query.step())
                rows.append(query.text(0) + QLatin1Char('|') + query.text(1));
        }
        return rows;
    }

    TemporaryServerDatabase m_server{backend::DemoOptions{DemoDay}};
};

TEST_F(BackendServerRightsTest, ClerkWithAPlainSqlClientCannotGetAroundTheRules)
{
    const QStringList before = tables();
    const QByteArray own = QByteArray::number(tradeIn(3)); // wangfang's account set
    const QByteArray foreign = QByteArray::number(tradeIn(1)); // not wangfang's
    struct Case {
        const char* login;
        QByteArray sql;
    };
    const Case cases[] = {
        // A trade into a foreign account set, directly or through the write function.
        {"wangfang", "UPDATE bank_trade SET l_ztbh = 1 WHERE sn = " + own},
        {"wangfang", "SELECT fund_assign_trades(ARRAY[" + own + "], ARRAY[1], ARRAY[0], ARRAY[0], '{}', 'split')"},
        // A trade that sits in a foreign account set cannot be taken over.
        {"wangfang", "SELECT fund_assign_trades(ARRAY[" + foreign + "], ARRAY[3], ARRAY[0], ARRAY[0], '{}', 'split')"},
        // A trade without its history row, a history row without its change.
        {"zhangwei", "UPDATE bank_trade SET l_tzlx = 0, l_ccfl = 0 WHERE sn = " + own},
        {"zhangwei", "INSERT INTO bank_trade_history (sn, l_user, d_time, vc_source) VALUES (" + own + ", 1, now(), 'split')"},
        {"zhangwei", "DELETE FROM bank_trade_history"},
        // Users and rights.
        {"lina", "UPDATE user_form_right SET l_rights = 1"},
        {"lina", "INSERT INTO user_account_set (l_user, l_ztbh) VALUES (2, 3)"},
        {"lina", "UPDATE app_user SET vc_code = 'zhangwei2' WHERE l_id = 1"},
        {"lina", "GRANT fund_clerk TO stranger"},
        {"lina", "SELECT fund_assign_trades(ARRAY[" + own + "], ARRAY[1], ARRAY[0], ARRAY[0], '{}', 'split')"},
        // A login that is no user of ours.
        {"stranger", "SELECT fund_assign_trades(ARRAY[" + own + "], ARRAY[1], ARRAY[0], ARRAY[0], '{}', 'split')"},
        // Invalid values, and arrays that do not match.
        {"zhangwei", "SELECT fund_assign_trades(ARRAY[" + own + "], ARRAY[3], ARRAY[5], ARRAY[0], '{}', 'split')"},
        {"zhangwei", "SELECT fund_assign_trades(ARRAY[" + own + "], ARRAY[3], ARRAY[0], ARRAY[0], '{}', 'forged')"},
        {"zhangwei", "SELECT fund_assign_trades(ARRAY[" + own + ", " + foreign + "], ARRAY[3, 3, 3], ARRAY[0], ARRAY[0], '{}', 'split')"},
        {"wangfang", "SELECT fund_assign_trades('[2:2]={" + own + "}', '[2:2]={3}', '[2:2]={0}', '[2:2]={0}', '{}', 'split')"},
        {"wangfang", "SELECT fund_assign_trades(ARRAY[" + own + "], ARRAY[3], ARRAY[0], ARRAY[0], '{}', 'split', "
                     "ARRAY[3, 3], ARRAY[0, 0], ARRAY[0, 0])"},
        // Values before that make a foreign trade look unassigned.
        {"wangfang", "SELECT fund_assign_trades(ARRAY[" + foreign + "], ARRAY[3], ARRAY[0], ARRAY[0], '{}', 'split', "
                     "'{NULL}', '{NULL}', '{NULL}')"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(refusal(QString::fromLatin1(c.login), c.sql.constData()).isEmpty()) << c.login << ": " << c.sql.constData();
        EXPECT_EQ(tables(), before) << c.login << ": " << c.sql.constData();
    }

    // The same function does what the host's write methods would do, with the history.
    EXPECT_EQ(refusal(QStringLiteral("wangfang"),
                  QByteArray("SELECT fund_assign_trades(ARRAY[" + own + "], ARRAY[5], ARRAY[5], ARRAY[103], '{}', 'split')")
                      .constData()),
        QString());
    backend::Statement last(m_server.db(),
        "SELECT h.l_ztbh_old, h.l_ztbh, h.l_user, t.l_ztbh FROM bank_trade_history h JOIN bank_trade t ON t.sn = h.sn "
        "WHERE h.sn = ?1 ORDER BY h.l_id DESC LIMIT 1");
    last.bind(1, own.toInt());
    ASSERT_TRUE(last.step());
    EXPECT_EQ(last.int32(0), 3);
    EXPECT_EQ(last.int32(1), 5);
    EXPECT_EQ(last.int32(2), 3);
    EXPECT_EQ(last.int32(3), 5);
}

// The values before that a caller gives are taken only where the trades hold them; the history
// has the trades' own values whichever road the write takes.
TEST_F(BackendServerRightsTest, ValuesBeforeThatTheCallerGivesAreHeldAgainstTheTrades)
{
    backend::Database& owner = m_server.db();
    const qint64 first = count(owner,
        "SELECT min(sn) FROM bank_trade t WHERE EXISTS (SELECT 1 FROM bank_trade n WHERE n.sn = t.sn + 1) "
        "AND EXISTS (SELECT 1 FROM bank_trade n WHERE n.sn = t.sn + 2)");
    const QByteArray s = QByteArray::number(first);
    const QByteArray stretch = "ARRAY[" + s + ", " + s + " + 1, " + s + " + 2]";
    owner.exec(("UPDATE bank_trade SET l_ztbh = 3, l_tzlx = 0, l_ccfl = 0 WHERE sn BETWEEN " + s + " AND " + s + " + 2; "
                "UPDATE bank_trade SET l_tzlx = 5, l_ccfl = 103 WHERE sn = " + s + " + 1")
                   .constData());
    struct Case {
        const char* what;
        QByteArray call;
        QStringList history; // offset from the first trade|before|after
        QStringList trades;
    };
    const Case cases[] = {
        {"a stretch of which one trade holds other values",
            stretch + ", ARRAY[3, 3, 3], ARRAY[5, 5, 5], ARRAY[203, 203, 203], '{}', 'split', "
                      "ARRAY[3, 3, 3], ARRAY[0, 0, 0], ARRAY[0, 0, 0]",
            {"0|3|0|0|3/5/203", "1|3|5|103|3/5/203", "2|3|0|0|3/5/203"}, {"3/5/203", "3/5/203", "3/5/203"}},
        {"a stretch whose values before are right, each value given once for all",
            stretch + ", ARRAY[3], ARRAY[0], ARRAY[0], '{}', 'split', ARRAY[3], ARRAY[5], ARRAY[203]",
            {"0|3|5|203|3/0/0", "1|3|5|203|3/0/0", "2|3|5|203|3/0/0"}, {"3/0/0", "3/0/0", "3/0/0"}},
        {"items of their own values, out of order",
            "ARRAY[" + s + " + 2, " + s + "], ARRAY[3, 3], ARRAY[5, 0], ARRAY[103, 0], '{}', 'split', "
                                          "ARRAY[3, 3], ARRAY[0, 0], ARRAY[0, 0]",
            {"2|3|0|0|3/5/103", "0|3|0|0|3/0/0"}, {"3/0/0", "3/0/0", "3/5/103"}},
        {"values before that the trades do not hold",
            "ARRAY[" + s + " + 2, " + s + "], ARRAY[3, 3], ARRAY[5, 5], ARRAY[203, 203], '{}', 'split', "
                                          "'{NULL, NULL}', '{NULL, NULL}', '{NULL, NULL}'",
            {"2|3|5|103|3/5/203", "0|3|0|0|3/5/203"}, {"3/5/203", "3/0/0", "3/5/203"}},
        {"scattered trades whose values before are right",
            "ARRAY[" + s + " + 2, " + s + "], ARRAY[3, 3], ARRAY[0, 0], ARRAY[0, 0], '{}', 'split', "
                                          "ARRAY[3, 3], ARRAY[5, 5], ARRAY[203, 203]",
            {"2|3|5|203|3/0/0", "0|3|5|203|3/0/0"}, {"3/0/0", "3/0/0", "3/0/0"}},
    };
    for (const Case& c : cases) {
        const qint64 last = count(owner, "SELECT coalesce(max(l_id), 0) FROM bank_trade_history");
        EXPECT_EQ(refusal(QStringLiteral("wangfang"), QByteArray("SELECT fund_assign_trades(" + c.call + ")").constData()), QString())
            << c.what;
        const QByteArray since = QByteArray::number(last);
        EXPECT_EQ(rows(owner,
                      ("SELECT sn - " + s + ", l_ztbh_old, l_tzlx_old, l_ccfl_old, l_ztbh || '/' || l_tzlx || '/' || l_ccfl "
                       "FROM bank_trade_history WHERE l_id > " + since + " ORDER BY l_id")
                          .constData()),
            c.history)
            << c.what;
        EXPECT_EQ(rows(owner,
                      ("SELECT l_ztbh || '/' || l_tzlx || '/' || l_ccfl, '', '', '', '' FROM bank_trade WHERE sn BETWEEN " + s
                          + " AND " + s + " + 2 ORDER BY sn")
                          .constData()),
            QStringList({c.trades[0] + "||||", c.trades[1] + "||||", c.trades[2] + "||||"}))
            << c.what;
    }
}

TEST_F(BackendServerRightsTest, TheUserIsTheLoginWhateverIdTheCallerNames)
{
    backend::PgDatabase lina(m_server.connection(QStringLiteral("lina")));
    backend::HostBackend backend(lina);
    QVariant result;
    QString error;
    const QString param = QStringLiteral("<param Name=\"用户账套\"/>");
    EXPECT_LT(backend.call(1, QStringLiteral("sys_Dictionary"), param, result, error), 0);
    EXPECT_TRUE(error.contains(QStringLiteral("登录"))) << qPrintable(error);
    ASSERT_EQ(backend.call(2, QStringLiteral("sys_Dictionary"), param, result, error), 0) << qPrintable(error);
    EXPECT_EQ(ado::readRowsetXml(result.toByteArray())->recordCount(), 2);
}

} // namespace
