/*
 * Looks up the application's users in app_user by code, by lowest ID or by mere existence, a
 * missing row being an empty answer and not an error.
 */
#include "installation/backend/HostUsers.h"

namespace backend {

namespace {

// Reads columns by position, so each query passed in must select l_id, vc_code, vc_name in that
// order.
std::optional<HostUser> readUser(Statement& query)
{
    if (!query.step())
        return std::nullopt;
    return HostUser{query.int32(0), query.text(1), query.text(2)};
}

} // namespace

std::optional<HostUser> findUser(Database& db, const QString& code)
{
    Statement query(db, "SELECT l_id, vc_code, vc_name FROM app_user WHERE vc_code = ?1");
    query.bind(1, code);
    return readUser(query);
}

std::optional<HostUser> firstUser(Database& db)
{
    Statement query(db, "SELECT l_id, vc_code, vc_name FROM app_user ORDER BY l_id LIMIT 1");
    return readUser(query);
}

bool userExists(Database& db, int userId)
{
    Statement query(db, "SELECT 1 FROM app_user WHERE l_id = ?1");
    query.bind(1, userId);
    return query.step();
}

} // namespace backend
