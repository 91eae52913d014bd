#pragma once
// The installation side of the gateway: the host application registers the backend that answers
// business methods, and tells the package who is logged on. Not visible to the module.

#include "host/HostExport.h"

#include <QString>
#include <QVariant>

namespace radiRev {

class BusinessBackend {
public:
    virtual ~BusinessBackend() = default;
    // Same conventions as BussinessMethod; `userId` is the logged-on user. A std::exception that
    // escapes becomes a failure status with its message (no rights, for formGrant).
    virtual int call(int userId, const QString& method, const QString& param, QVariant& result, QString& error) = 0;
    // Rights mask of the user on a form (the form's object name, e.g. "DataSeperateForm").
    virtual int formGrant(int userId, const QString& formName) = 0;
};

// The backend is owned by the caller and must outlive every call; nullptr unregisters.
RADIREV_EXPORT void RegisterBusinessBackend(BusinessBackend* backend);
RADIREV_EXPORT void SetCurrentUser(int userId, const QString& userCode);
RADIREV_EXPORT QString CurrentUserCode();
// Folder where GetLibProcAddress looks for the installation's libraries (default: the folder of
// the radiRev library itself).
RADIREV_EXPORT void SetLibraryFolder(const QString& folder);
RADIREV_EXPORT QString LibraryFolder();

} // namespace radiRev
