/*
 * Answers two queries with rowset XML: the entries of a named dictionary as code and name pairs,
 * and the database's current time. A dictionary name is looked for among the computed ones first,
 * whose SQL reads the master tables, and then among the stored items. A name found in neither
 * fails the call with a MethodError.
 */
#include "installation/backend/BusinessMethods.h"

#include "installation/backend/DatabaseClock.h"
#include "installation/backend/MethodError.h"
#include "installation/backend/ParamXml.h"
#include "installation/backend/RowsetFields.h"

#include "platform/ado/RowsetXml.h"

namespace backend {

namespace {

// Dictionaries computed from the master tables; every other name is a stored dictionary.
struct ComputedDictionary {
    const char* name;
    const char* sql;
    bool perUser; // ?1 is the calling user's ID
};

// Each query must select the code first and the name second, since dictionary() reads columns 0
// and 1 by position. A name listed here hides a stored dictionary of the same name.
const ComputedDictionary ComputedDictionaries[] = {
    {"用户账套",
        "SELECT a.l_ztbh, a.vc_ztmc FROM account_set a JOIN user_account_set u ON u.l_ztbh = a.l_ztbh "
        "WHERE u.l_user = ?1 ORDER BY a.l_ztbh",
        true},
    {"基金账套", "SELECT l_ztbh, vc_ztmc FROM account_set WHERE l_kind = 1 ORDER BY l_ztbh", false},
    {"管理账套", "SELECT l_ztbh, vc_ztmc FROM account_set WHERE l_kind = 2 ORDER BY l_ztbh", false},
    {"用户列表", "SELECT vc_code, vc_name FROM app_user ORDER BY l_id", false},
};

bool isStoredDictionary(Database& db, const QString& name)
{
    Statement query(db, "SELECT 1 FROM dictionary_item WHERE vc_dict = ?1 LIMIT 1");
    query.bind(1, name);
    return query.step();
}

} // namespace

QByteArray dictionary(const MethodCall& call)
{
    const ParamElement param(call.param, "param");
    const QString name = param.required("Name");

    const ComputedDictionary* computed = nullptr;
    for (const ComputedDictionary& candidate : ComputedDictionaries) {
        if (name == QString::fromUtf8(candidate.name))
            computed = &candidate;
    }
    // A stored dictionary exists only through its items, so one without items is refused here,
    // while a computed one may return an empty rowset.
    if (!computed && !isStoredDictionary(call.db, name))
        throw MethodError(QStringLiteral("没有名为“%1”的字典").arg(name));

    Statement query(call.db,
        computed ? computed->sql : "SELECT vc_code, vc_name FROM dictionary_item WHERE vc_dict = ?1 ORDER BY l_order");
    // ?1 is the dictionary name for stored items but the user ID for a per-user query; the other
    // computed queries have no parameter, so nothing is bound.
    if (!computed)
        query.bind(1, name);
    else if (computed->perUser)
        query.bind(1, call.userId);

    ado::RowsetXmlWriter writer({rowset::text("code", 40, false), rowset::text("name", 200, false)});
    while (query.step()) {
        writer.beginRow();
        writer.setValue(0, query.text(0));
        writer.setValue(1, query.text(1));
        writer.endRow();
    }
    return writer.finish();
}

QByteArray databaseDate(const MethodCall& call)
{
    checkOptionalParam(call.param);
    ado::RowsetXmlWriter writer({rowset::dateTime("d_now", false)});
    writer.beginRow();
    writer.setValue(0, databaseNow(call.db));
    writer.endRow();
    return writer.finish();
}

} // namespace backend
