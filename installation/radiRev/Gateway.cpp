// The business-method gateway: every call goes to the backend that the host application
// registered, under the user it logged on.

#include "host/DllInterface.h"
#include "host/CodePage.h"
#include "installation/radiRev/BusinessBackend.h"
#include "platform/ado/RowsetXml.h"

#include <QWidget>

#include <exception>

namespace {

struct Session {
    radiRev::BusinessBackend* backend = nullptr;
    int userId = 0;
    QString userCode;
};

Session& session()
{
    static Session s;
    return s;
}

} // namespace

namespace radiRev {

void RegisterBusinessBackend(BusinessBackend* backend)
{
    session().backend = backend;
}

void SetCurrentUser(int userId, const QString& userCode)
{
    session().userId = userId;
    session().userCode = userCode;
}

QString CurrentUserCode()
{
    return session().userCode;
}

} // namespace radiRev

int BussinessMethod(const QString& method, const QString& param, QVariant& result, QString& error)
{
    result = QVariant();
    error.clear();
    radiRev::BusinessBackend* backend = session().backend;
    if (!backend) {
        error = QStringLiteral("业务方法“%1”无法调用：没有注册业务服务。").arg(method);
        return -1;
    }
    // A backend's exception must not cross into the caller's event handler unreported: it
    // becomes the failure status with the exception's message.
    try {
        const int status = backend->call(session().userId, method, param, result, error);
        if (status < 0)
            result = QVariant();
        return status;
    } catch (const std::exception& e) {
        result = QVariant();
        error = QStringLiteral("业务方法“%1”执行失败：%2").arg(method, QString::fromUtf8(e.what()));
        return -1;
    }
}

int BussinessMethod(const QByteArray& method, const QByteArray& param, QVariant& result, QString& error)
{
    return BussinessMethod(FromCodePage(method), FromCodePage(param), result, error);
}

namespace {

// A text that makes no recordset leaves the variable unassigned, as callers test for.
template <typename Text>
void readRowset(const Text& xml, ado::RecordsetPtr& recordset)
{
    recordset.reset();
    if (xml.isEmpty())
        return;
    try {
        recordset = ado::readRowsetXml(xml);
    } catch (const ado::Error& e) {
        qWarning("XmlToRecordSet: %s", qUtf8Printable(e.message()));
    }
}

} // namespace

void XmlToRecordSet(const QByteArray& xml, ado::RecordsetPtr& recordset)
{
    readRowset(xml, recordset);
}

void XmlToRecordSet(const QString& xml, ado::RecordsetPtr& recordset)
{
    readRowset(xml, recordset);
}

void XmlToRecordSet(const QVariant& xml, ado::RecordsetPtr& recordset)
{
    if (xml.typeId() == QMetaType::QByteArray)
        readRowset(xml.toByteArray(), recordset);
    else
        readRowset(xml.toString(), recordset);
}

int CurrentUserID()
{
    return session().userId;
}

int GetFormGrantFunc(QWidget* form)
{
    radiRev::BusinessBackend* backend = session().backend;
    if (!form || !backend)
        return 0;
    try {
        return backend->formGrant(session().userId, form->objectName());
    } catch (const std::exception& e) {
        // Rights that cannot be read are no rights.
        qWarning("GetFormGrantFunc: %s", e.what());
        return 0;
    }
}
