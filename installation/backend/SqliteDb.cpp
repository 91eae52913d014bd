/*
 * Puts SQLite behind the cursor and database interfaces that the method handlers use. The
 * connection prepares cursors, which bind values, step through rows and read columns, and turn a
 * failed step or bind into an exception carrying SQLite's own message. A transaction takes the
 * write lock on entry and settles whether foreign keys are checked while it runs; commit or
 * rollback then switches the checks back on. Lookups by many keys are cut into chunks that share
 * prepared statements.
 */
#include "installation/backend/SqliteDb.h"

#include "installation/backend/TradeAssignment.h"

#include <sqlite3.h>

#include <QtGlobal>

#include <algorithm>
#include <type_traits>
#include <utility>

namespace backend {

namespace {

int openFlags(SqliteDb::Mode mode)
{
    switch (mode) {
    case SqliteDb::Mode::ReadOnly:
        return SQLITE_OPEN_READONLY;
    case SqliteDb::Mode::ReadWrite:
        return SQLITE_OPEN_READWRITE;
    // Only this mode lets SQLite make a missing file; the other two fail on one.
    case SqliteDb::Mode::Create:
        return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    }
    return SQLITE_OPEN_READONLY;
}

class SqliteCursor final : public Cursor {
public:
    SqliteCursor(SqliteDb& db, const char* sql)
        : m_db(db)
    {
        // On failure SQLite leaves the statement null, so nothing is lost although the destructor
        // does not run after a throwing constructor.
        if (sqlite3_prepare_v2(db.handle(), sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            fail("prepare");
    }
    ~SqliteCursor() override { sqlite3_finalize(m_stmt); }

    void bind(int index, qint64 value) override
    {
        if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
            fail("bind");
    }
    void bind(int index, std::string_view utf8) override
    {
        // SQLITE_TRANSIENT has SQLite copy the bytes, so the caller's buffer may go away before
        // the first step.
        if (sqlite3_bind_text(m_stmt, index, utf8.data(), int(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK)
            fail("bind");
    }
    void bindNull(int index) override
    {
        if (sqlite3_bind_null(m_stmt, index) != SQLITE_OK)
            fail("bind");
    }
    bool step() override
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        fail("step");
    }
    void reset() override
    {
        sqlite3_reset(m_stmt);
        // A reset alone keeps the old bindings; clearing them makes a parameter that is not bound
        // again NULL instead of a leftover value.
        sqlite3_clear_bindings(m_stmt);
    }
    bool isNull(int column) const override { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
    qint64 int64(int column) const override { return sqlite3_column_int64(m_stmt, column); }
    // The view points into SQLite's memory and holds only until the cursor is stepped, reset or
    // destroyed, so callers copy what they keep. NULL and empty text both give an empty view;
    // isNull tells them apart.
    std::string_view utf8(int column) const override
    {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return data ? std::string_view(data, size_t(sqlite3_column_bytes(m_stmt, column))) : std::string_view();
    }

private:
    [[noreturn]] void fail(const char* what) const
    {
        throw DatabaseError(QStringLiteral("数据库错误（%1）：%2").arg(QLatin1String(what), m_db.lastError()));
    }

    SqliteDb& m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// A file takes its keys as parameters, up to 500 to a statement (far under SQLite's limit).
template <typename Key>
void selectByKeyChunks(SqliteDb& db, const char* table, const char* columns, const char* keyColumn, const QList<Key>& keys,
    const RowReader& row)
{
    // Builds the text for a given number of keys: three give "IN (?,?,?)".
    ChunkedStatement queries(db, 500, [&](size_t count) {
        QByteArray sql = QByteArray("SELECT ") + columns + " FROM " + table + " WHERE " + keyColumn + " IN (";
        for (size_t i = 0; i < count; ++i)
            sql += i ? ",?" : "?";
        return sql + ')';
    });
    // With chunks of 500, 1200 keys run as 500, 500 and 200; no keys, no query. A key repeated
    // within a chunk yields its row once, but repeated across chunks it yields the row again, so
    // callers wanting each row once pass distinct keys.
    for (size_t from = 0; from < size_t(keys.size()); from += queries.chunk()) {
        const size_t count = std::min(queries.chunk(), size_t(keys.size()) - from);
        Statement& query = queries.forCount(count);
        for (size_t i = 0; i < count; ++i) {
            if constexpr (std::is_same_v<Key, int>)
                query.bind(int(i + 1), keys[qsizetype(from + i)]);
            else
                query.bindUtf8(int(i + 1), keys[qsizetype(from + i)]);
        }
        while (query.step())
            row(query);
        // Ends this run before the statement is bound again for the next chunk.
        query.reset();
    }
}

} // namespace

SqliteDb::SqliteDb(const QString& path, Mode mode)
    : m_path(path)
{
    const QByteArray file = path.toUtf8();
    // NOMUTEX leaves out SQLite's own locking of the connection, so two threads must not use it at
    // the same time.
    const int rc = sqlite3_open_v2(file.constData(), &m_db, openFlags(mode) | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the reason and has to be
        // closed; without one, the text comes from the code alone.
        const QString reason = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DatabaseError(QStringLiteral("无法打开数据库文件“%1”：%2").arg(path, reason));
    }
    sqlite3_extended_result_codes(m_db, 1);
    // Waits up to 5000 ms for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(m_db, 5000);
}

SqliteDb::~SqliteDb()
{
    sqlite3_close(m_db);
}

std::unique_ptr<Cursor> SqliteDb::prepare(const char* sql)
{
    return std::make_unique<SqliteCursor>(*this, sql);
}

void SqliteDb::exec(const char* sql)
{
    char* message = nullptr;
    // Runs all statements in the text and stops at the first that fails; outside a transaction,
    // those before it stay in effect.
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const QString reason = QString::fromUtf8(message ? message : sqlite3_errmsg(m_db));
        sqlite3_free(message);
        throw DatabaseError(QStringLiteral("数据库错误：%1").arg(reason));
    }
}

void SqliteDb::begin()
{
    // Set before every transaction (the setting cannot change inside one), so that leaving the
    // checks out never reaches past the transaction it was asked for.
    const bool trusted = std::exchange(m_trustReferences, false);
    exec(trusted ? "PRAGMA foreign_keys = OFF" : "PRAGMA foreign_keys = ON");
    m_referencesUnchecked = trusted;
    // The write lock at the start: a transaction that read first could not upgrade its lock
    // while another writer holds it, and would fail after the busy wait instead of waiting.
    try {
        exec("BEGIN IMMEDIATE");
    } catch (const DatabaseError&) {
        // Without a transaction no commit or rollback will follow, so the checks are put back
        // here.
        restoreReferenceChecks();
        throw;
    }
}

void SqliteDb::commit()
{
    exec("COMMIT");
    restoreReferenceChecks();
}

void SqliteDb::rollback() noexcept
{
    // The result is ignored because SQLite may already have rolled back by itself after an error,
    // and then this statement fails harmlessly.
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    restoreReferenceChecks();
}

void SqliteDb::restoreReferenceChecks() noexcept
{
    // For statements outside transactions; the next transaction sets the checks itself anyway.
    if (!m_referencesUnchecked)
        return;
    m_referencesUnchecked = false;
    if (sqlite3_exec(m_db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr) != SQLITE_OK)
        qWarning("foreign key checks of %s could not be restored: %s", qPrintable(m_path), sqlite3_errmsg(m_db));
}

void SqliteDb::selectByKeys(
    const char* table, const char* columns, const char* keyColumn, const QList<int>& keys, const RowReader& row)
{
    selectByKeyChunks(*this, table, columns, keyColumn, keys, row);
}

void SqliteDb::selectByKeys(
    const char* table, const char* columns, const char* keyColumn, const QList<QByteArray>& keys, const RowReader& row)
{
    selectByKeyChunks(*this, table, columns, keyColumn, keys, row);
}

void SqliteDb::applyAssignments(
    int userId, AssignmentSource source, const QDateTime& time, const std::vector<Assignment>& assignments)
{
    // Opens no transaction of its own; the caller begins and commits the one around it.
    AssignmentWriter(*this, userId, source, time).apply(assignments);
}

QString SqliteDb::lastError() const
{
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

} // namespace backend
