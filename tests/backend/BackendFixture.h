#pragma once
// A demo database of either engine (a file, or a database of its own on the test server), its
// backend, and helpers that call a method and read the answer back as a recordset. The suites
// that use it run once per engine.

#include "installation/backend/Database.h"
#include "installation/backend/HostBackend.h"
#include "installation/backend/HostDatabase.h"
#include "platform/ado/Recordset.h"

#include <QByteArray>
#include <QDate>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

inline const QDate DemoDay(2024, 3, 15);

enum class Engine { Sqlite,
    Postgres };
void PrintTo(Engine engine, std::ostream* out);

struct Answer {
    int status = 0;
    QVariant result;
    QString error;
    ado::RecordsetPtr rows; // the result read back when the call succeeded
};

class BackendFixture : public ::testing::TestWithParam<Engine> {
protected:
    BackendFixture();
    ~BackendFixture() override;

    Engine engine() const { return GetParam(); }
    backend::Database& db();
    backend::HostBackend& backend();
    // The file of the SQLite database; empty on the server.
    QString path() const;

    // Over a server, the call goes through a session of the user's own login (the owner's when
    // the ID is nobody's), as a host of that clerk would make it.
    Answer call(const QString& method, const QString& param, int userId = 1);
    backend::HostBackend& backendOf(int userId);
    // A new session of its own on the same database, as another host opens it: the user's
    // login on a server.
    std::unique_ptr<backend::Database> openSession(int userId);
    // The values of one field over all rows, as text ("" for null).
    static QStringList column(const ado::RecordsetPtr& rows, const char* field);

    // Adds a trade that only the test knows, with the key fields it asks for.
    int addTrade(QDate day, int type, int accountSet, const QString& number);
    // Adds `count` such trades of account set 1, numbered `prefix`0, `prefix`1, … in trade order.
    void addTrades(QDate day, int type, const QString& prefix, int count);
    // Every trade's assignment and every history row as text: what a refused call must leave
    // exactly as it was.
    QStringList tableText();

private:
    struct Host;
    struct Clerks;
    std::unique_ptr<Host> m_host;
    std::unique_ptr<Clerks> m_clerks;
};

// Runs a suite over both engines, the cases named after the engine.
#define BACKEND_SUITE(suite)                                                                       \
    INSTANTIATE_TEST_SUITE_P(Engines, suite, ::testing::Values(Engine::Sqlite, Engine::Postgres),  \
        [](const ::testing::TestParamInfo<Engine>& info) {                                         \
            return info.param == Engine::Sqlite ? std::string("Sqlite") : std::string("Postgres"); \
        })

QString listParam(int fundId, QDate day, int type);
QByteArray fileBytes(const QString& path);
