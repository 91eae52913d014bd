#include "installation/backend/TradeAssignment.h"

#include "installation/backend/MethodError.h"

#include <QHash>

namespace backend {

namespace {

QSet<int> integers(Statement& query)
{
    QSet<int> values;
    while (query.step())
        values.insert(query.int32(0));
    return values;
}

} // namespace

void requireSplitRight(Database& db, int userId)
{
    Statement query(db, "SELECT l_rights FROM user_form_right WHERE l_user = ?1 AND vc_form = ?2");
    query.bind(1, userId).bind(2, QString::fromLatin1(SplitFormName));
    if (!query.step() || (query.int64(0) & 1) == 0)
        throw MethodError(QStringLiteral("当前用户没有数据拆分的权限，未作任何修改"));
}

AssignmentRules::AssignmentRules(Database& db, int userId)
{
    Statement sets(db, "SELECT l_ztbh FROM account_set");
    m_accountSets = integers(sets);
    Statement userSets(db, "SELECT l_ztbh FROM user_account_set WHERE l_user = ?1");
    userSets.bind(1, userId);
    m_userAccountSets = integers(userSets);

    m_investmentTypes = {0, 5};
    Statement types(db, "SELECT vc_code FROM dictionary_item WHERE vc_dict = ?1");
    types.bind(1, QStringLiteral("投资类型"));
    while (types.step()) {
        // Only whole-number codes can be assigned: the trade keeps the type as an integer.
        const QString code = types.text(0);
        bool ok = false;
        const int value = code.toInt(&ok);
        if (ok && code == code.trimmed())
            m_investmentTypes.insert(value);
    }
}

std::optional<QString> AssignmentRules::refusal(int ztbh, int tzlx, int ccfl) const
{
    if (!m_accountSets.contains(ztbh))
        return QStringLiteral("账套 %1 不存在").arg(ztbh);
    if (!m_userAccountSets.contains(ztbh))
        return QStringLiteral("账套 %1 不是当前用户的账套").arg(ztbh);
    if (!m_investmentTypes.contains(tzlx))
        return QStringLiteral("投资类型 %1 未知").arg(tzlx);
    if (tzlx == 5 && ccfl != 103 && ccfl != 203)
        return QStringLiteral("投资类型 5 的持仓分类应为 103 或 203，而不是 %1").arg(ccfl);
    if (tzlx != 5 && ccfl != 0)
        return QStringLiteral("投资类型 %1 的持仓分类应为 0，而不是 %2").arg(tzlx).arg(ccfl);
    return std::nullopt;
}

std::optional<QString> AssignmentRules::reassignRefusal(std::optional<int> currentZtbh) const
{
    if (currentZtbh && !m_userAccountSets.contains(*currentZtbh))
        return QStringLiteral("这笔成交已分配到账套 %1，不是当前用户的账套，不能重新分配").arg(*currentZtbh);
    return std::nullopt;
}

AssignmentWriter::AssignmentWriter(Database& db, int userId, AssignmentSource source, const QDateTime& time)
    : m_db(db)
    , m_userId(userId)
    , m_time(time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")))
    , m_source(source == AssignmentSource::Split ? QStringLiteral("split") : QStringLiteral("import"))
{
}

void AssignmentWriter::apply(const std::vector<Assignment>& assignments)
{
    stage(assignments);
    Statement history(m_db,
        "INSERT INTO bank_trade_history (sn, l_ztbh_old, l_tzlx_old, l_ccfl_old, l_ztbh, l_tzlx, l_ccfl, l_user, "
        "d_time, vc_source, vc_mbb) SELECT sn, ztbh_old, tzlx_old, ccfl_old, ztbh, tzlx, ccfl, ?1, ?2, ?3, mbb "
        "FROM temp.assignment_item ORDER BY item");
    history.bind(1, m_userId).bind(2, m_time).bind(3, m_source).run();
    m_db.exec("UPDATE bank_trade SET l_ztbh = i.ztbh, l_tzlx = i.tzlx, l_ccfl = i.ccfl FROM temp.assignment_item AS i "
              "WHERE i.last AND bank_trade.sn = i.sn AND (bank_trade.l_ztbh IS NOT i.ztbh OR "
              "bank_trade.l_tzlx IS NOT i.tzlx OR bank_trade.l_ccfl IS NOT i.ccfl)");
    // The rows are of this call only.
    m_db.exec("DELETE FROM temp.assignment_item");
}

void AssignmentWriter::stage(const std::vector<Assignment>& assignments)
{
    // Inside the caller's transaction: a failed call leaves neither the table nor its rows.
    m_db.exec("CREATE TEMP TABLE IF NOT EXISTS assignment_item (item INTEGER PRIMARY KEY, sn INTEGER NOT NULL, "
              "ztbh INTEGER NOT NULL, tzlx INTEGER NOT NULL, ccfl INTEGER NOT NULL, mbb TEXT, ztbh_old INTEGER, "
              "tzlx_old INTEGER, ccfl_old INTEGER, last INTEGER NOT NULL)");
    // A trade named again in this call changes from what the earlier item made of it, and keeps
    // what the last one makes of it.
    std::vector<std::ptrdiff_t> previous(assignments.size(), -1);
    std::vector<bool> last(assignments.size(), true);
    QHash<int, size_t> latest;
    latest.reserve(qsizetype(assignments.size()));
    for (size_t i = 0; i < assignments.size(); ++i) {
        const auto earlier = latest.find(assignments[i].sn);
        if (earlier == latest.end()) {
            latest.insert(assignments[i].sn, i);
        } else {
            previous[i] = std::ptrdiff_t(*earlier);
            last[*earlier] = false;
            *earlier = i;
        }
    }
    Statement insert(m_db, "INSERT INTO temp.assignment_item VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    const auto bindOptional = [&](int index, std::optional<int> value) {
        if (value)
            insert.bind(index, *value);
        else
            insert.bindNull(index);
    };
    for (size_t i = 0; i < assignments.size(); ++i) {
        const Assignment& assignment = assignments[i];
        insert.bind(1, qint64(i)).bind(2, assignment.sn).bind(3, assignment.ztbh).bind(4, assignment.tzlx);
        insert.bind(5, assignment.ccfl);
        if (assignment.mbb)
            insert.bind(6, *assignment.mbb);
        else
            insert.bindNull(6);
        if (previous[i] < 0) {
            bindOptional(7, assignment.ztbhBefore);
            bindOptional(8, assignment.tzlxBefore);
            bindOptional(9, assignment.ccflBefore);
        } else {
            const Assignment& earlier = assignments[size_t(previous[i])];
            insert.bind(7, earlier.ztbh).bind(8, earlier.tzlx).bind(9, earlier.ccfl);
        }
        insert.bind(10, last[i] ? 1 : 0);
        insert.run();
    }
}

} // namespace backend
