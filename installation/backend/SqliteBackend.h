#pragma once
// The business-method backend over the host database: dispatches a method name to its handler
// and turns every failure into a negative status with a message; answers the rights on forms.

#include "installation/backend/SqliteDb.h"
#include "installation/radiRev/BusinessBackend.h"

namespace backend {

class SqliteBackend final : public radiRev::BusinessBackend {
public:
    // The database must outlive the backend.
    explicit SqliteBackend(SqliteDb& db);

    int call(int userId, const QString& method, const QString& param, QVariant& result, QString& error) override;
    // 0 (no rights) for unknown users and forms, and when the database cannot answer.
    int formGrant(int userId, const QString& formName) override;

private:
    SqliteDb& m_db;
};

} // namespace backend
