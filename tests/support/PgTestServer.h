#pragma once
// The PostgreSQL server of a test run and the databases the tests make on it. The server is
// the one the CTest fixture started (pg_test_server.sh, state file in the build folder) or,
// when a test executable runs on its own, one started for the process and stopped when it ends.
// Logins are trusted on the server's private socket; clerks are made as the tests need them.

#include "installation/backend/HostBackend.h"
#include "installation/backend/HostDatabase.h"
#include "installation/backend/PgDatabase.h"

#include <QString>

#include <memory>

class PgTestServer {
public:
    static PgTestServer& instance();
    // Makes instance() start a server of this process's own that commits as a real one does
    // (each commit on the disk, whole pages in the log after a checkpoint), for comparing speed
    // with a file that does the same; the tests' server leaves that out. Call before instance().
    static void requireDurableCommits();

    // key=value connection to one database of the server under a login.
    QString connection(const QString& database, const QString& login = QStringLiteral("postgres")) const;
    // The server's superuser session on the maintenance database.
    backend::PgDatabase& admin();

    // A new, empty database's name; with an owner, that login owns it, one that may make roles
    // but is no superuser, as an office's database owner.
    QString createDatabase(const QString& owner = {});
    void dropDatabase(const QString& name);
    // Logins for the demo's users, members of the clerk role (which the schema makes).
    void ensureClerks();

    ~PgTestServer();

private:
    PgTestServer();

    QString m_folder;
    QString m_ownState; // the state file of a server this process started, else empty
    std::unique_ptr<backend::PgDatabase> m_admin;
    int m_databases = 0;
};

// A database of its own on the test server with the schema and the demo data, its backend
// under the owner's session, and sessions of clerks on demand; dropped at the end.
class TemporaryServerDatabase {
public:
    explicit TemporaryServerDatabase(const backend::DemoOptions& demo = {});
    ~TemporaryServerDatabase();
    TemporaryServerDatabase(const TemporaryServerDatabase&) = delete;
    TemporaryServerDatabase& operator=(const TemporaryServerDatabase&) = delete;

    QString name() const { return m_name; }
    QString connection(const QString& login = QStringLiteral("postgres")) const;
    backend::PgDatabase& db() { return *m_db; }
    backend::HostBackend& backend() { return *m_backend; }

private:
    QString m_name;
    std::unique_ptr<backend::PgDatabase> m_db;
    std::unique_ptr<backend::HostBackend> m_backend;
};
