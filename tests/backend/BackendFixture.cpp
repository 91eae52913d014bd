/*
 * Gives each test a demo database of the engine it is run for and reaches it through the same
 * calls either way. A variant holds the file or server database, and db() and backend() pick
 * whichever is there. On a server, calls made for a user go through a session under that user's
 * login, opened on first use and kept for the rest of the test; on a file, everyone shares one
 * backend. The remaining helpers write trades through the owner's connection and turn tables or
 * files into values that can be compared before and after a call.
 */
#include "BackendFixture.h"

#include "tests/support/PgTestServer.h"
#include "tests/support/TemporaryHostDatabase.h"

#include "platform/ado/RowsetXml.h"

#include <QFile>

#include <map>
#include <variant>

// Found by GoogleTest through the enum's namespace, so a failure shows the engine's name instead
// of a number.
void PrintTo(Engine engine, std::ostream* out)
{
    *out << (engine == Engine::Sqlite ? "Sqlite" : "Postgres");
}

// The empty alternative lets a Host exist before the constructor knows the engine; the database is
// then built in place.
struct BackendFixture::Host {
    std::variant<std::monostate, TemporaryHostDatabase, TemporaryServerDatabase> database;
};

struct BackendFixture::Clerks {
    // The backend works on the database declared before it; members are destroyed in reverse
    // order, so the backend goes first.
    struct Session {
        std::unique_ptr<backend::PgDatabase> db;
        std::unique_ptr<backend::HostBackend> backend;
    };
    // A map keeps its entries in place when others are added, so a backend reference handed out
    // earlier stays valid.
    std::map<int, Session> sessions;
};

BackendFixture::BackendFixture()
    : m_host(std::make_unique<Host>())
    , m_clerks(std::make_unique<Clerks>())
{
    // GoogleTest sets the parameter before it builds the fixture, so it can be read in the
    // constructor.
    if (GetParam() == Engine::Sqlite)
        m_host->database.emplace<TemporaryHostDatabase>(backend::DemoOptions{DemoDay});
    else
        m_host->database.emplace<TemporaryServerDatabase>(backend::DemoOptions{DemoDay});
}

BackendFixture::~BackendFixture()
{
    // The clerks' sessions have to be closed before the server database they are connected to goes
    // away.
    m_clerks.reset();
}

backend::Database& BackendFixture::db()
{
    if (auto* file = std::get_if<TemporaryHostDatabase>(&m_host->database))
        return file->db();
    return std::get<TemporaryServerDatabase>(m_host->database).db();
}

backend::HostBackend& BackendFixture::backend()
{
    if (auto* file = std::get_if<TemporaryHostDatabase>(&m_host->database))
        return file->backend();
    return std::get<TemporaryServerDatabase>(m_host->database).backend();
}

QString BackendFixture::path() const
{
    const auto* file = std::get_if<TemporaryHostDatabase>(&m_host->database);
    return file ? file->path() : QString();
}

backend::HostBackend& BackendFixture::backendOf(int userId)
{
    auto* server = std::get_if<TemporaryServerDatabase>(&m_host->database);
    if (!server)
        return backend();
    // One session per user and test: repeated calls see the same connection, as they would in one
    // running host.
    if (const auto found = m_clerks->sessions.find(userId); found != m_clerks->sessions.end())
        return *found->second.backend;
    // Looked up through the owner's connection, since the user's own is not open yet.
    backend::Statement login(db(), "SELECT vc_code FROM app_user WHERE l_id = ?1");
    login.bind(1, userId);
    if (!login.step())
        return backend();
    Clerks::Session& session = m_clerks->sessions[userId];
    session.db = std::make_unique<backend::PgDatabase>(server->connection(login.text(0)));
    session.backend = std::make_unique<backend::HostBackend>(*session.db);
    return *session.backend;
}

// Unlike backendOf, this keeps nothing: each call opens another connection that the caller owns,
// and an unknown user is a test failure instead of falling back to the owner.
std::unique_ptr<backend::Database> BackendFixture::openSession(int userId)
{
    auto* server = std::get_if<TemporaryServerDatabase>(&m_host->database);
    if (!server)
        return backend::openHostDatabase(path());
    backend::Statement login(db(), "SELECT vc_code FROM app_user WHERE l_id = ?1");
    login.bind(1, userId);
    EXPECT_TRUE(login.step()) << userId;
    return std::make_unique<backend::PgDatabase>(server->connection(login.text(0)));
}

Answer BackendFixture::call(const QString& method, const QString& param, int userId)
{
    Answer answer;
    answer.status = backendOf(userId).call(userId, method, param, answer.result, answer.error);
    // Only a successful answer is parsed; after a failure rows stays null, so check the status
    // before using it.
    if (answer.status >= 0)
        answer.rows = ado::readRowsetXml(answer.result.toByteArray());
    return answer;
}

// Walks the recordset's own cursor and leaves it at the end. An unknown field fails the test and
// gives an empty list.
QStringList BackendFixture::column(const ado::RecordsetPtr& rows, const char* field)
{
    QStringList values;
    const int index = rows->fieldIndex(QString::fromLatin1(field));
    EXPECT_GE(index, 0) << field;
    if (index < 0)
        return values;
    for (rows->moveFirst(); !rows->eof(); rows->moveNext())
        values.append(rows->value(index).toString());
    return values;
}

int BackendFixture::addTrade(QDate day, int type, int accountSet, const QString& number)
{
    backend::Statement insert(db(),
        "INSERT INTO bank_trade (d_ywrq, l_ywlb, l_wtztbh, vc_jylb, l_sclb, vc_isin, d_cjsj, orddt, clrdt, vc_cjbh, "
        "en_sl, cjje, vc_jyds) VALUES (?1, ?2, ?3, '买入', 3, 'IB010215', ?4, ?1, ?1, ?5, 10000000, 1000000, '对手') "
        "RETURNING sn");
    // The day is bound once and used for three columns, ?1 standing in each of them. The
    // assignment columns are not set, so the trade starts out unassigned.
    insert.bind(1, day.toString(Qt::ISODate)).bind(2, type).bind(3, accountSet);
    insert.bind(4, day.toString(Qt::ISODate) + QStringLiteral("T10:00:00")).bind(5, number);
    // The insert returns the new sn as a row, so it is stepped like a query.
    EXPECT_TRUE(insert.step());
    return insert.int32(0);
}

void BackendFixture::addTrades(QDate day, int type, const QString& prefix, int count)
{
    // The first as addTrade writes it, copied under the next numbers: no value to convert.
    const int first = addTrade(day, type, 1, prefix + QLatin1Char('0'));
    // With count 3 the recursion yields 1 and 2, giving prefix0 from addTrade plus prefix1 and
    // prefix2; with count 1 it yields nothing. Count must be at least 1, as the first trade is
    // written regardless. The final ordering keeps sn in step with the numbers.
    backend::Statement copies(db(),
        "WITH RECURSIVE n(i) AS (SELECT 1 WHERE 1 < ?2 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?2) "
        "INSERT INTO bank_trade (d_ywrq, l_ywlb, l_wtztbh, vc_jylb, l_sclb, vc_isin, d_cjsj, orddt, clrdt, vc_cjbh, "
        "en_sl, cjje, vc_jyds) SELECT t.d_ywrq, t.l_ywlb, t.l_wtztbh, t.vc_jylb, t.l_sclb, t.vc_isin, t.d_cjsj, t.orddt, "
        "t.clrdt, CAST(?3 AS TEXT) || n.i, t.en_sl, t.cjje, t.vc_jyds FROM bank_trade t CROSS JOIN n WHERE t.sn = ?1 "
        "ORDER BY n.i");
    copies.bind(1, first).bind(2, count).bind(3, prefix);
    copies.run();
}

QStringList BackendFixture::tableText()
{
    QStringList rows;
    for (const char* sql : {"SELECT sn, l_ztbh, l_tzlx, l_ccfl FROM bank_trade ORDER BY sn",
             "SELECT l_id, sn, l_ztbh_old, l_tzlx_old, l_ccfl_old, l_ztbh, l_tzlx, l_ccfl, l_user, d_time, vc_source, "
             "vc_mbb FROM bank_trade_history ORDER BY l_id"}) {
        backend::Statement query(db(), sql);
        // Counts the commas of the whole statement, 3 for the first and 11 for the second, giving
        // 4 and 12 columns. A comma anywhere outside the select list, or inside a function call,
        // would make it wrong.
        const int columns = QByteArray(sql).count(',') + 1;
        while (query.step()) {
            QStringList cells;
            // Null is spelled out so that a change between null and empty text shows in a
            // comparison.
            for (int column = 0; column < columns; ++column)
                cells.append(query.isNull(column) ? QStringLiteral("null") : query.text(column));
            rows.append(cells.join(QLatin1Char('|')));
        }
    }
    return rows;
}

// Empty for the server's empty path and for a file that cannot be opened, so equal results prove
// something only where there is a file.
QByteArray fileBytes(const QString& path)
{
    if (path.isEmpty())
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString listParam(int fundId, QDate day, int type)
{
    // The values go in unescaped, which numbers and an ISO date allow.
    return QStringLiteral("<param FundID=\"%1\" Ywrq=\"%2\" Type=\"%3\"/>")
        .arg(fundId)
        .arg(day.toString(Qt::ISODate))
        .arg(type);
}
