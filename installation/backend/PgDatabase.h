#pragma once
// The PostgreSQL adapter: one libpq connection, statements sent with their parameters as text
// (the server infers their types from the columns), results read as text. Passwords, TLS and
// service files are libpq's own (~/.pgpass, PGPASSWORD, sslmode, PGSERVICE); a password written
// into the connection string is refused, so that none travels on a command line. The writes of
// assignments go through the schema's write function, which holds the rights at the server;
// their item arrays go in the server's binary form.
// A connection that dropped is opened again at the next statement. Rows are read as they
// arrive, not after the whole result.

#include "installation/backend/Database.h"

struct pg_conn;
struct pg_result;

namespace backend {

class PgDatabase final : public Database {
public:
    // Throws DatabaseError with libpq's reason when the server cannot be reached.
    explicit PgDatabase(const QString& connectionString);
    ~PgDatabase() override;

    // True for what libpq reads as a connection: a postgresql:// or postgres:// URI, or
    // keyword=value pairs.
    static bool isConnectionString(const QString& text);

    QString name() const override { return m_name; }
    std::unique_ptr<Cursor> prepare(const char* sql) override;
    void exec(const char* sql) override;
    void begin() override;
    void commit() override;
    void rollback() noexcept override;
    std::optional<QString> sessionLogin() override;
    void selectByKeys(const char* table, const char* columns, const char* keyColumn, const QList<int>& keys,
        const RowReader& row) override;
    void selectByKeys(const char* table, const char* columns, const char* keyColumn, const QList<QByteArray>& keys,
        const RowReader& row) override;
    void applyAssignments(int userId, AssignmentSource source, const QDateTime& time,
        const std::vector<Assignment>& assignments) override;

    // A statement whose results still arrive on the connection, a row at a time, so that the
    // caller reads the first rows while the server sends the rest. Before anything else is sent
    // it is told to take the rest off the connection and keep it.
    class RowStream {
    public:
        virtual void keepRest(pg_conn* conn) noexcept = 0;

    protected:
        ~RowStream() = default;
    };

    // Sends one statement with text parameters (nullopt: NULL), its rows to come one by one;
    // the stream reads them with PQgetResult and calls streamEnded after the last result.
    pg_conn* send(const QByteArray& sql, const std::vector<std::optional<QByteArray>>& params, RowStream& stream);
    void streamEnded(const RowStream& stream) noexcept;
    // Throws DatabaseError with the result's reason or, for a serialization failure or
    // deadlock, ConflictError; clears the result.
    [[noreturn]] void fail(pg_result* result);

private:
    pg_conn* connection();
    // The connection free for the next statement: the rows of a stream still on it kept by
    // their statement.
    pg_conn* freeConnection() noexcept;

    pg_conn* m_conn = nullptr;
    QString m_name;
    bool m_inTransaction = false;
    bool m_sessionReady = false;
    RowStream* m_stream = nullptr;
};

} // namespace backend
