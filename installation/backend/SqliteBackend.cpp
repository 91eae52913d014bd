/*
 * Runs a business method by name for a user and reads a user's rights on a form. A call finds its
 * handler in a fixed table, confirms that the user exists in this database, then hands over the
 * connection, the user id and the raw parameter text; the handler's UTF-8 answer becomes the
 * result. Exceptions of the caught types come back as -1 with a text led by the method name.
 */
#include "installation/backend/SqliteBackend.h"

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

const Method Methods[] = {
    {"bank_DataSeperate_List", listTrades},
    {"Get_Account_SysParam", accountSysParam},
    {"Get_SysParam_Encrypt", encryptedParams},
    {"sys_Dictionary", dictionary},
    {"sys_DatabaseDate", databaseDate},
    {"Bank_DataSeperate_Add", splitTrades},
    {"DataSperateImport", importSplits},
};

// Compares the whole name, case included: "Bank_DataSeperate_Add" is found,
// "bank_DataSeperate_Add" is not.
const Method* findMethod(const QString& name)
{
    for (const Method& method : Methods) {
        if (name == QLatin1String(method.name))
            return &method;
    }
    return nullptr;
}

} // namespace

SqliteBackend::SqliteBackend(SqliteDb& db)
    : m_db(db)
{
}

int SqliteBackend::call(int userId, const QString& method, const QString& param, QVariant& result, QString& error)
{
    const Method* found = findMethod(method);
    if (!found) {
        error = QStringLiteral("未知的业务方法“%1”").arg(method);
        return -1;
    }
    QString message;
    try {
        if (!userExists(m_db, userId))
            throw MethodError(QStringLiteral("当前用户（ID %1）不是本数据库的用户").arg(userId));
        // Assigned only after the handler has returned, so a handler that throws leaves the
        // caller's result as it was.
        result = QString::fromUtf8(found->handler(MethodCall{m_db, userId, param}));
        return 0;
    } catch (const MethodError& failure) {
        message = failure.message();
    } catch (const SqliteError& failure) {
        message = failure.message();
    } catch (const ado::Error& failure) {
        message = failure.message();
    }
    error = QStringLiteral("%1：%2").arg(method, message);
    return -1;
}

int SqliteBackend::formGrant(int userId, const QString& formName)
{
    try {
        Statement query(m_db, "SELECT l_rights FROM user_form_right WHERE l_user = ?1 AND vc_form = ?2");
        query.bind(1, userId).bind(2, formName);
        // User and form together are the table's primary key, so one step reads the only possible
        // row.
        return query.step() ? query.int32(0) : 0;
    } catch (const SqliteError& failure) {
        qWarning("rights of user %d on %s could not be read: %s", userId, qPrintable(formName),
            qPrintable(failure.message()));
        return 0;
    }
}

} // namespace backend
