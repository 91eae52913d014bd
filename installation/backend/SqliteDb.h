#pragma once
// The SQLite adapter: one connection over the SQLite C API, statements with bound parameters
// only, write transactions that take the file's write lock at once.

#include "installation/backend/Database.h"

struct sqlite3;

namespace backend {

class SqliteDb final : public Database {
public:
    enum class Mode { ReadOnly,
        ReadWrite,
        Create };

    SqliteDb(const QString& path, Mode mode);
    ~SqliteDb() override;

    sqlite3* handle() const { return m_db; }
    const QString& path() const { return m_path; }

    QString name() const override { return m_path; }
    std::unique_ptr<Cursor> prepare(const char* sql) override;
    void exec(const char* sql) override;
    void trustCheckedReferences() override { m_trustReferences = true; }
    void begin() override;
    void commit() override;
    void rollback() noexcept override;
    std::optional<QString> sessionLogin() override { return std::nullopt; }
    void selectByKeys(const char* table, const char* columns, const char* keyColumn, const QList<int>& keys,
        const RowReader& row) override;
    void selectByKeys(const char* table, const char* columns, const char* keyColumn, const QList<QByteArray>& keys,
        const RowReader& row) override;
    void applyAssignments(int userId, AssignmentSource source, const QDateTime& time,
        const std::vector<Assignment>& assignments) override;

    QString lastError() const;

private:
    void restoreReferenceChecks() noexcept;

    sqlite3* m_db = nullptr;
    QString m_path;
    bool m_trustReferences = false; // for the next transaction
    bool m_referencesUnchecked = false; // in the open transaction
};

} // namespace backend
