#pragma once
// A backend registered for the host gateway under a logged-on user for the guard's lifetime:
// afterwards no backend answers and nobody is logged on.

#include "installation/radiRev/BusinessBackend.h"

#include <QString>

class GatewaySession {
public:
    GatewaySession(radiRev::BusinessBackend& backend, int userId, const QString& userCode)
    {
        radiRev::RegisterBusinessBackend(&backend);
        radiRev::SetCurrentUser(userId, userCode);
    }
    ~GatewaySession()
    {
        radiRev::RegisterBusinessBackend(nullptr);
        radiRev::SetCurrentUser(0, QString());
    }
    GatewaySession(const GatewaySession&) = delete;
    GatewaySession& operator=(const GatewaySession&) = delete;
};
