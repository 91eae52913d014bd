#pragma once
// The business-method backend over the host database, whichever adapter holds it: dispatches a
// method name to its handler and turns every failure into a negative status with a message;
// answers the rights on forms. Answers are the rowset's UTF-8 bytes (a QByteArray variant).

#include "installation/backend/Database.h"
#include "installation/radiRev/BusinessBackend.h"

#include <optional>

namespace backend {

class HostBackend final : public radiRev::BusinessBackend {
public:
    // The database must outlive the backend.
    explicit HostBackend(Database& db);

    int call(int userId, const QString& method, const QString& param, QVariant& result, QString& error) override;
    // 0 (no rights) for unknown users and forms, and when the database cannot answer.
    int formGrant(int userId, const QString& formName) override;

private:
    // Where the database knows who logged on, that user is the only one a call may name.
    void checkCaller(int userId);

    Database& m_db;
    bool m_sessionLooked = false;
    std::optional<int> m_sessionUser; // the login's user (0: none), where the database has logins
};

} // namespace backend
