/*
 * Gives a test process one PostgreSQL server, chosen on first use, and throwaway databases on it.
 * The server's folder is read from a state file: the shared one if it yields a folder, otherwise
 * one belonging to a server the script starts for this process. PgTestServer keeps the admin
 * session that creates and drops databases and roles; TemporaryServerDatabase builds on it, with
 * its own session and backend.
 */
#include "tests/support/PgTestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <stdexcept>

namespace {

// A file that can't be opened gives the same empty text as a blank one, which the constructor
// takes as no server to join.
QString readState(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

void runScript(const QStringList& arguments)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedChannels);
    script.start(QStringLiteral(PG_TEST_SERVER_SCRIPT), arguments);
    // Waits up to two minutes; a script that doesn't start, crashes or exits non-zero throws as
    // well.
    if (!script.waitForFinished(120000) || script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0)
        throw std::runtime_error(qPrintable(QStringLiteral("pg_test_server.sh %1 failed").arg(arguments.join(QLatin1Char(' ')))));
}

// Lives outside the server object because the constructor already reads it; setting it later
// doesn't change the server chosen.
bool& durableCommits()
{
    static bool durable = false;
    return durable;
}

} // namespace

PgTestServer& PgTestServer::instance()
{
    static PgTestServer server;
    return server;
}

void PgTestServer::requireDurableCommits()
{
    durableCommits() = true;
}

PgTestServer::PgTestServer()
{
    if (!durableCommits())
        m_folder = readState(QStringLiteral(PG_TEST_SERVER_STATE));
    if (m_folder.isEmpty()) {
        m_ownState = QDir::temp().filePath(QStringLiteral("fund-pgtest-state-%1").arg(QCoreApplication::applicationPid()));
        // Stopped by the destructor, or by the script's watch when this process dies first.
        QStringList arguments{QStringLiteral("start"), m_ownState, QString::number(QCoreApplication::applicationPid())};
        if (durableCommits())
            arguments.append(QStringLiteral("durable"));
        runScript(arguments);
        m_folder = readState(m_ownState);
    }
    m_admin = std::make_unique<backend::PgDatabase>(connection(QStringLiteral("postgres")));
}

PgTestServer::~PgTestServer()
{
    // The session closes before its server stops; a shared server, with m_ownState empty, is left
    // running.
    m_admin.reset();
    if (!m_ownState.isEmpty())
        runScript({QStringLiteral("stop"), m_ownState});
}

QString PgTestServer::connection(const QString& database, const QString& login) const
{
    // libpq takes a host that begins with a slash as the directory of the Unix socket.
    return QStringLiteral("host=%1 dbname=%2 user=%3").arg(m_folder, database, login);
}

backend::PgDatabase& PgTestServer::admin()
{
    return *m_admin;
}

QString PgTestServer::createDatabase(const QString& owner)
{
    // Process id plus counter keeps parallel processes apart: process 4711 makes fund_test_4711_1,
    // then fund_test_4711_2.
    const QString name = QStringLiteral("fund_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++m_databases);
    QByteArray sql = "CREATE DATABASE " + name.toLatin1() + " TEMPLATE template0 ENCODING 'UTF8'";
    if (!owner.isEmpty()) {
        // Parallel test processes make the same login: whoever comes second finds it made.
        m_admin->exec(QByteArray("DO $do$ BEGIN PERFORM pg_advisory_xact_lock(20261224); "
                                 "IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '"
            + owner.toLatin1() + "') THEN CREATE ROLE " + owner.toLatin1() + " LOGIN CREATEROLE; END IF; END $do$")
                          .constData());
        sql += " OWNER " + owner.toLatin1();
    }
    // Runs apart from the DO block, since CREATE DATABASE can't run inside a transaction, and
    // after it, since the owner must exist.
    m_admin->exec(sql.constData());
    return name;
}

void PgTestServer::dropDatabase(const QString& name)
{
    // FORCE ends sessions still open on the database, which would otherwise block the drop.
    m_admin->exec(QByteArray("DROP DATABASE IF EXISTS " + name.toLatin1() + " WITH (FORCE)").constData());
}

// Needs fund_clerk to exist. Each statement catches its own duplicate error, so an existing login
// still gets its grant; 'stranger' stays without one.
void PgTestServer::ensureClerks()
{
    // Parallel test processes make the same logins: whoever comes second finds them made.
    m_admin->exec(R"sql(
DO $do$
DECLARE
    v_login text;
BEGIN
    -- Roles belong to the whole server; grants of one role at once collide.
    PERFORM pg_advisory_xact_lock(20261224);
    FOREACH v_login IN ARRAY ARRAY['zhangwei', 'lina', 'wangfang', 'stranger'] LOOP
        BEGIN
            EXECUTE format('CREATE ROLE %I LOGIN', v_login);
        EXCEPTION WHEN duplicate_object OR unique_violation THEN
            NULL;
        END;
        IF v_login <> 'stranger' THEN
            BEGIN
                EXECUTE format('GRANT fund_clerk TO %I', v_login);
            EXCEPTION WHEN duplicate_object OR unique_violation THEN
                NULL;
            END;
        END IF;
    END LOOP;
END
$do$)sql");
}

// The schema is opened before ensureClerks, whose grants need its role.
TemporaryServerDatabase::TemporaryServerDatabase(const backend::DemoOptions& demo)
{
    PgTestServer& server = PgTestServer::instance();
    m_name = server.createDatabase();
    m_db = backend::openServerDatabase(connection(), true, demo);
    server.ensureClerks();
    m_backend = std::make_unique<backend::HostBackend>(*m_db);
}

// Backend first, as it refers to the session.
TemporaryServerDatabase::~TemporaryServerDatabase()
{
    m_backend.reset();
    m_db.reset();
    PgTestServer::instance().dropDatabase(m_name);
}

QString TemporaryServerDatabase::connection(const QString& login) const
{
    return PgTestServer::instance().connection(m_name, login);
}
