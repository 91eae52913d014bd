#pragma once
// The host's users as the host application logs them on.

#include "installation/backend/Database.h"

#include <QString>

#include <optional>

namespace backend {

struct HostUser {
    int id = 0;
    QString code;
    QString name;
};

std::optional<HostUser> findUser(Database& db, const QString& code);
// The user with the lowest ID: who works when nobody is named.
std::optional<HostUser> firstUser(Database& db);
bool userExists(Database& db, int userId);

} // namespace backend
