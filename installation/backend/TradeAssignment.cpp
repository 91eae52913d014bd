#include "installation/backend/TradeAssignment.h"

#include "installation/backend/HostUsers.h"
#include "installation/backend/MethodError.h"

#include <QHash>

#include <algorithm>
#include <map>
#include <tuple>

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
    // The history names the user: checked inside the write, once, not by the engine per row.
    if (!userExists(db, userId))
        throw MethodError(QStringLiteral("当前用户（ID %1）不是本数据库的用户").arg(userId));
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
    writeHistory(assignments, previous);
    std::vector<const Assignment*> finals;
    finals.reserve(size_t(latest.size()));
    for (size_t i = 0; i < assignments.size(); ++i) {
        if (last[i])
            finals.push_back(&assignments[i]);
    }
    writeTrades(finals);
}

void AssignmentWriter::writeHistory(const std::vector<Assignment>& assignments, const std::vector<std::ptrdiff_t>& previous)
{
    // The user, the time and the source are parameters 1 to 3 of every row.
    constexpr int Shared = 3;
    constexpr int Columns = 8;
    const auto sql = [](size_t rows) {
        QByteArray text("INSERT INTO bank_trade_history (l_user, d_time, vc_source, sn, l_ztbh_old, l_tzlx_old, "
                        "l_ccfl_old, l_ztbh, l_tzlx, l_ccfl, vc_mbb) VALUES ");
        for (size_t row = 0; row < rows; ++row) {
            text += row ? ",(?1,?2,?3" : "(?1,?2,?3";
            for (int column = 1; column <= Columns; ++column)
                text += ",?" + QByteArray::number(qulonglong(Shared + row * Columns + size_t(column)));
            text += ')';
        }
        return text;
    };
    // Enough rows that a statement's own cost is spread thin, few enough that preparing one
    // costs little (it grows with its text).
    ChunkedStatement inserts(m_db, 100, sql);
    for (size_t from = 0; from < assignments.size(); from += inserts.chunk()) {
        const size_t count = std::min(inserts.chunk(), assignments.size() - from);
        Statement& statement = inserts.forCount(count);
        statement.bind(1, m_userId).bind(2, m_time).bind(3, m_source);
        const auto bindOptional = [&](int index, std::optional<int> value) {
            if (value)
                statement.bind(index, *value);
            else
                statement.bindNull(index);
        };
        for (size_t i = from; i < from + count; ++i) {
            const Assignment& assignment = assignments[i];
            const int base = Shared + 1 + int(i - from) * Columns;
            statement.bind(base, assignment.sn);
            if (previous[i] < 0) {
                bindOptional(base + 1, assignment.ztbhBefore);
                bindOptional(base + 2, assignment.tzlxBefore);
                bindOptional(base + 3, assignment.ccflBefore);
            } else {
                const Assignment& earlier = assignments[size_t(previous[i])];
                statement.bind(base + 1, earlier.ztbh).bind(base + 2, earlier.tzlx).bind(base + 3, earlier.ccfl);
            }
            statement.bind(base + 4, assignment.ztbh).bind(base + 5, assignment.tzlx).bind(base + 6, assignment.ccfl);
            if (assignment.mbb)
                statement.bind(base + 7, *assignment.mbb);
            else
                statement.bindNull(base + 7);
        }
        statement.run();
    }
}

void AssignmentWriter::writeTrades(const std::vector<const Assignment*>& finals)
{
    // A split gives many trades the same account set, type and class: trades that take the same
    // values are updated together, the values bound once. A run of consecutive trade numbers
    // (a day's trades ticked together) is updated as a range, one pass along the table; the
    // others are listed.
    std::map<std::tuple<int, int, int>, std::vector<int>> tradesByValues;
    for (const Assignment* assignment : finals)
        tradesByValues[{assignment->ztbh, assignment->tzlx, assignment->ccfl}].push_back(assignment->sn);
    constexpr const char* Set = "UPDATE bank_trade SET l_ztbh = ?1, l_tzlx = ?2, l_ccfl = ?3 WHERE ";
    constexpr const char* Changed = " AND (l_ztbh IS NOT ?1 OR l_tzlx IS NOT ?2 OR l_ccfl IS NOT ?3)";
    const auto listSql = [&](size_t count) {
        QByteArray text = QByteArray(Set) + "sn IN (";
        for (size_t i = 0; i < count; ++i) {
            text += i ? ",?" : "?";
            text += QByteArray::number(qulonglong(i + 4));
        }
        return text + ')' + Changed;
    };
    // Shorter runs cost less listed than as a statement each.
    constexpr size_t ShortestRange = 64;
    // A list of trades costs little to prepare, and long lists spare statements.
    ChunkedStatement lists(m_db, 500, listSql);
    std::optional<Statement> range;
    for (auto& [values, trades] : tradesByValues) {
        const auto bindValues = [&](Statement& statement) {
            statement.bind(1, std::get<0>(values)).bind(2, std::get<1>(values)).bind(3, std::get<2>(values));
        };
        std::sort(trades.begin(), trades.end());
        std::vector<int> listed;
        for (size_t from = 0; from < trades.size();) {
            size_t to = from + 1;
            while (to < trades.size() && qint64(trades[to]) == qint64(trades[to - 1]) + 1)
                ++to;
            if (to - from >= ShortestRange) {
                if (!range)
                    range.emplace(m_db, (QByteArray(Set) + "sn BETWEEN ?4 AND ?5" + Changed).constData());
                bindValues(*range);
                range->bind(4, trades[from]).bind(5, trades[to - 1]).run();
            } else {
                listed.insert(listed.end(), trades.begin() + std::ptrdiff_t(from), trades.begin() + std::ptrdiff_t(to));
            }
            from = to;
        }
        for (size_t from = 0; from < listed.size(); from += lists.chunk()) {
            const size_t count = std::min(lists.chunk(), listed.size() - from);
            Statement& list = lists.forCount(count);
            bindValues(list);
            for (size_t i = 0; i < count; ++i)
                list.bind(int(i + 4), listed[from + i]);
            list.run();
        }
    }
}

} // namespace backend
