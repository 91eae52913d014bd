#include "installation/backend/TradeAssignment.h"

#include "installation/backend/MethodError.h"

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
    : m_history(db,
        "INSERT INTO bank_trade_history (sn, l_ztbh_old, l_tzlx_old, l_ccfl_old, l_ztbh, l_tzlx, l_ccfl, l_user, "
        "d_time, vc_source, vc_mbb) VALUES (?1, ?9, ?10, ?11, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
    , m_update(db, "UPDATE bank_trade SET l_ztbh = ?2, l_tzlx = ?3, l_ccfl = ?4 WHERE sn = ?1")
    , m_userId(userId)
    , m_time(time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")))
    , m_source(source == AssignmentSource::Split ? QStringLiteral("split") : QStringLiteral("import"))
{
}

void AssignmentWriter::apply(const Assignment& assignment)
{
    m_history.bind(1, assignment.sn).bind(2, assignment.ztbh).bind(3, assignment.tzlx).bind(4, assignment.ccfl);
    m_history.bind(5, m_userId).bind(6, m_time).bind(7, m_source);
    if (assignment.mbb)
        m_history.bind(8, *assignment.mbb);
    else
        m_history.bindNull(8);
    // A trade named again in this call changes from what the earlier item made of it.
    const auto earlier = m_written.constFind(assignment.sn);
    if (earlier == m_written.constEnd()) {
        bindOptional(9, assignment.ztbhBefore);
        bindOptional(10, assignment.tzlxBefore);
        bindOptional(11, assignment.ccflBefore);
    } else {
        m_history.bind(9, earlier->ztbh).bind(10, earlier->tzlx).bind(11, earlier->ccfl);
    }
    m_history.run();
    m_written.insert(assignment.sn, assignment);
    m_update.bind(1, assignment.sn).bind(2, assignment.ztbh).bind(3, assignment.tzlx).bind(4, assignment.ccfl);
    m_update.run();
}

void AssignmentWriter::bindOptional(int index, std::optional<int> value)
{
    if (value)
        m_history.bind(index, *value);
    else
        m_history.bindNull(index);
}

} // namespace backend
