#pragma once
// The host database as the business methods see it, whichever engine holds it: statements with
// bound parameters (written ?1, ?2, ..., or each a bare ? numbered in order), a write transaction, and the few operations whose
// SQL differs between the engines. SqliteDb and PgDatabase are the two adapters.

#include "platform/core/MessageError.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <QList>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace backend {

class DatabaseError : public platform::MessageError {
public:
    using MessageError::MessageError;
};

// A write that collided with another session's (serialization failure, deadlock): nothing of it
// stayed, and running the whole transaction again may succeed.
class ConflictError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// One prepared statement of an adapter. Parameters and columns are as in Statement.
class Cursor {
public:
    virtual ~Cursor() = default;
    virtual void bind(int index, qint64 value) = 0;
    virtual void bind(int index, std::string_view utf8) = 0;
    virtual void bindNull(int index) = 0;
    virtual bool step() = 0;
    virtual void reset() = 0;
    virtual bool isNull(int column) const = 0;
    virtual qint64 int64(int column) const = 0;
    // The column's text as UTF-8 bytes, valid until the next step or reset.
    virtual std::string_view utf8(int column) const = 0;
};

struct Assignment {
    int sn = 0;
    int ztbh = 0;
    int tzlx = 0;
    int ccfl = 0;
    std::optional<QString> mbb; // the import's fifth column, kept in the history
    // The trade's values as the checks read them, before this call changed anything.
    std::optional<int> ztbhBefore;
    std::optional<int> tzlxBefore;
    std::optional<int> ccflBefore;
};

enum class AssignmentSource { Split,
    Import };

class Statement;
using RowReader = std::function<void(const Statement&)>;

class Database {
public:
    virtual ~Database() = default;
    Database() = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // What the user calls this database in messages: a file path, or the server's database
    // (never a password).
    virtual QString name() const = 0;

    virtual std::unique_ptr<Cursor> prepare(const char* sql) = 0;
    // Runs statements without parameters (schema text, settings).
    virtual void exec(const char* sql) = 0;

    // A transaction that writes; the begin waits for other writers where the engine needs it.
    virtual void begin() = 0;
    // For the next transaction only: its method checks every reference it writes itself, inside
    // the transaction and once per distinct value, so an engine may leave out its own check of
    // each written row's references (checked per row, they are a third of a large write).
    virtual void trustCheckedReferences() { }
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;

    // The login of the session when the database knows its users itself (a server), so that the
    // user is who logged on; nullopt when the host names the user (a file).
    virtual std::optional<QString> sessionLogin() = 0;

    // The `columns` ("a, b") of the rows of `table` whose `keyColumn` holds one of the keys, in
    // as few statements as the engine takes keys in (a server is a round trip away); `row`
    // reads each. Keys that find nothing give no row.
    virtual void selectByKeys(
        const char* table, const char* columns, const char* keyColumn, const QList<int>& keys, const RowReader& row)
        = 0;
    virtual void selectByKeys(
        const char* table, const char* columns, const char* keyColumn, const QList<QByteArray>& keys, const RowReader& row)
        = 0;

    // Applies checked assignments in item order, each change with its history row (values
    // before and after, the user, `time`). Inside the caller's transaction. A server that
    // knows the login and keeps the time takes both from itself.
    virtual void applyAssignments(int userId, AssignmentSource source, const QDateTime& time,
        const std::vector<Assignment>& assignments)
        = 0;
};

class Statement {
public:
    Statement(Database& db, const char* sql)
        : m_cursor(db.prepare(sql))
    {
    }

    // Parameters are 1-based.
    Statement& bind(int index, qint64 value)
    {
        m_cursor->bind(index, value);
        return *this;
    }
    Statement& bind(int index, int value) { return bind(index, qint64(value)); }
    Statement& bind(int index, const QString& value)
    {
        const QByteArray utf8 = value.toUtf8();
        m_cursor->bind(index, std::string_view(utf8.constData(), size_t(utf8.size())));
        return *this;
    }
    Statement& bindUtf8(int index, const QByteArray& utf8)
    {
        m_cursor->bind(index, std::string_view(utf8.constData(), size_t(utf8.size())));
        return *this;
    }
    Statement& bindNull(int index)
    {
        m_cursor->bindNull(index);
        return *this;
    }

    // True while a row is available.
    bool step() { return m_cursor->step(); }
    // Runs a statement that returns no rows.
    void run()
    {
        while (step()) {
        }
        reset();
    }
    // Makes the statement ready for new parameter values.
    void reset() { m_cursor->reset(); }

    bool isNull(int column) const { return m_cursor->isNull(column); }
    qint64 int64(int column) const { return m_cursor->int64(column); }
    int int32(int column) const { return int(int64(column)); }
    std::string_view utf8(int column) const { return m_cursor->utf8(column); }
    QString text(int column) const
    {
        const std::string_view bytes = utf8(column);
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    }

private:
    std::unique_ptr<Cursor> m_cursor;
};

// The statements of a long list of items cut into chunks: every full chunk shares one prepared
// statement, a shorter one gets its own. `sql` writes the text for a chunk of `count` items.
class ChunkedStatement {
public:
    ChunkedStatement(Database& db, size_t chunk, std::function<QByteArray(size_t count)> sql)
        : m_db(db)
        , m_chunk(chunk)
        , m_sql(std::move(sql))
    {
    }

    size_t chunk() const { return m_chunk; }

    // The statement for a chunk of `count` items, at most chunk().
    Statement& forCount(size_t count)
    {
        std::optional<Statement>& kept = count == m_chunk ? m_full : m_shorter;
        if (!kept || (count != m_chunk && count != m_shorterCount)) {
            kept.emplace(m_db, m_sql(count).constData());
            if (count != m_chunk)
                m_shorterCount = count;
        }
        return *kept;
    }

private:
    Database& m_db;
    size_t m_chunk;
    std::function<QByteArray(size_t)> m_sql;
    std::optional<Statement> m_full;
    std::optional<Statement> m_shorter;
    size_t m_shorterCount = 0;
};

// Marks a transaction whose method checks every reference it writes (see
// Database::trustCheckedReferences).
struct CheckedReferences { };

// Rolls back unless committed.
class Transaction {
public:
    explicit Transaction(Database& db)
        : m_db(db)
    {
        m_db.begin();
    }
    Transaction(Database& db, CheckedReferences)
        : m_db(db)
    {
        m_db.trustCheckedReferences();
        m_db.begin();
    }
    ~Transaction()
    {
        if (m_open)
            m_db.rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit()
    {
        m_db.commit();
        m_open = false;
    }

private:
    Database& m_db;
    bool m_open = true;
};

} // namespace backend
