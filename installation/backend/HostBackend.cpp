/*
 * Runs a business method by name on behalf of a user. The name is looked up in a fixed table, the
 * caller is checked once, and the handler then works on the shared database, again from its start
 * if its write collides. The three exception kinds caught here become -1 and a message prefixed
 * with the method name. The logged-on user is looked up on first use and kept for later calls,
 * while rights on forms come from a query of their own without that check.
 */
#include "installation/backend/HostBackend.h"

#include "installation/backend/BusinessMethods.h"
#include "installation/backend/HostUsers.h"
#include "installation/backend/MethodError.h"

#include "platform/ado/Error.h"

#include <QtGlobal>

namespace backend {

namespace {

using Handler = QByteArray (*)(const MethodCall&);

struct Method {
    const char* name;
    Handler handler;
};

// Names are matched exactly, case included: "sys_Dictionary" is found, "sys_dictionary" is not.
const Method Methods[] = {
    {"bank_DataSeperate_List", listTrades},
    {"Get_Account_SysParam", accountSysParam},
    {"Get_SysParam_Encrypt", encryptedParams},
    {"sys_Dictionary", dictionary},
    {"sys_DatabaseDate", databaseDate},
    {"Bank_DataSeperate_Add", splitTrades},
    {"DataSperateImport", importSplits},
};

constexpr int ConflictAttempts = 8;

const Method* findMethod(const QString& name)
{
    for (const Method& method : Methods) {
        if (name == QLatin1String(method.name))
            return &method;
    }
    return nullptr;
}

} // namespace

HostBackend::HostBackend(Database& db)
    : m_db(db)
{
}

int HostBackend::call(int userId, const QString& method, const QString& param, QVariant& result, QString& error)
{
    // Cleared first and assigned only when a handler returns, so a failed call leaves a null
    // result.
    result = QVariant();
    const Method* found = findMethod(method);
    if (!found) {
        error = QStringLiteral("未知的业务方法“%1”").arg(method);
        return -1;
    }
    QString message;
    try {
        checkCaller(userId);
        // A write that collided with another host's is run again from its checks on: it saw
        // nothing of the other's changes, and left nothing of its own.
        for (int attempt = 1;; ++attempt) {
            try {
                result = found->handler(MethodCall{m_db, userId, param});
                return 0;
            } catch (const ConflictError& conflict) {
                // Conflicts 1 to 7 fall out of this catch and loop again at once; the eighth
                // throws, and the outer DatabaseError handler turns that into the status.
                if (attempt == ConflictAttempts)
                    throw DatabaseError(QStringLiteral("其他用户同时在修改这些成交，重试 %1 次仍未成功，未作任何修改：%2")
                                            .arg(ConflictAttempts)
                                            .arg(conflict.message()));
            }
        }
    } catch (const MethodError& failure) {
        message = failure.message();
    } catch (const DatabaseError& failure) {
        message = failure.message();
    } catch (const ado::Error& failure) {
        message = failure.message();
    }
    error = QStringLiteral("%1：%2").arg(method, message);
    return -1;
}

void HostBackend::checkCaller(int userId)
{
    // The flag is separate because a database without logins leaves m_sessionUser empty for good.
    // A login with no row in app_user gives ID 0, which refuses calls naming any other ID.
    if (!m_sessionLooked) {
        if (const std::optional<QString> login = m_db.sessionLogin())
            m_sessionUser = findUser(m_db, *login).value_or(HostUser{}).id;
        // Set after the lookups, so one that throws is repeated on the next call.
        m_sessionLooked = true;
    }
    if (m_sessionUser && *m_sessionUser != userId)
        throw MethodError(QStringLiteral("当前用户（ID %1）不是登录数据库的用户").arg(userId));
    if (!userExists(m_db, userId))
        throw MethodError(QStringLiteral("当前用户（ID %1）不是本数据库的用户").arg(userId));
}

int HostBackend::formGrant(int userId, const QString& formName)
{
    try {
        Statement query(m_db, "SELECT l_rights FROM user_form_right WHERE l_user = ?1 AND vc_form = ?2");
        query.bind(1, userId).bind(2, formName);
        // No row and a failed query both give 0; only the log tells them apart.
        return query.step() ? query.int32(0) : 0;
    } catch (const DatabaseError& failure) {
        qWarning("rights of user %d on %s could not be read: %s", userId, qPrintable(formName),
            qPrintable(failure.message()));
        return 0;
    }
}

} // namespace backend
