#include "installation/backend/BusinessMethods.h"

#include "installation/backend/DatabaseClock.h"
#include "installation/backend/MethodError.h"
#include "installation/backend/ParamXml.h"
#include "installation/backend/RowsetFields.h"
#include "installation/backend/TradeAssignment.h"

#include "platform/ado/RowsetXml.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <vector>

namespace backend {

namespace {

using ItemCheck = std::function<Assignment(const ParamAttributes&)>;

// Checks every item before anything is written, so that a refused call changes nothing and
// names its first bad item; then applies all of them and commits the caller's transaction, in
// which the checks read too.
QByteArray assign(const MethodCall& call, Transaction& transaction, const std::vector<ParamAttributes>& items,
    AssignmentSource source, const ItemCheck& check, const std::function<QString(const ParamAttributes&)>& label)
{
    std::vector<Assignment> assignments;
    assignments.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        try {
            assignments.push_back(check(items[i]));
        } catch (const MethodError& refused) {
            throw MethodError(QStringLiteral("第 %1 项（%2）：%3。未作任何修改")
                                  .arg(i + 1)
                                  .arg(label(items[i]), refused.message()));
        }
    }
    call.db.applyAssignments(call.userId, source, databaseNow(call.db), assignments);
    transaction.commit();

    ado::RowsetXmlWriter answer({rowset::integer("l_count", false)});
    answer.beginRow();
    answer.setValue(0, int(assignments.size()));
    answer.endRow();
    return answer.finish();
}

QString attributeLabel(const ParamAttributes& item, const char* name, const QString& caption)
{
    const std::optional<QString> value = item.attribute(name);
    return value ? QStringLiteral("%1 %2").arg(caption, *value) : QStringLiteral("缺少 %1").arg(QLatin1String(name));
}

// What the checks need of a trade.
struct TradeFacts {
    int sn = 0;
    int day = 0; // the business day, by TradeFactsReader::day
    int type = 0;
    std::optional<int> ztbh; // the account set it is assigned to, if any
    std::optional<int> tzlx;
    std::optional<int> ccfl;
};

std::optional<int> optionalInt(const Statement& query, int column)
{
    return query.isNull(column) ? std::nullopt : std::optional<int>(query.int32(column));
}

// Reads the checks' facts from rows of "SELECT key, <Columns>", keeping each distinct day
// text once: the trades of a call mostly share their day.
class TradeFactsReader {
public:
    static constexpr const char* Columns = "sn, d_ywrq, l_ywlb, l_ztbh, l_tzlx, l_ccfl";

    TradeFacts read(const Statement& query)
    {
        const std::string_view dayBytes = query.utf8(2);
        if (m_days.isEmpty() || QByteArrayView(dayBytes.data(), qsizetype(dayBytes.size())) != m_lastDay) {
            m_lastDay = QByteArray(dayBytes.data(), qsizetype(dayBytes.size()));
            m_days.append(QString::fromUtf8(m_lastDay));
        }
        return TradeFacts{query.int32(1), int(m_days.size() - 1), query.int32(3), optionalInt(query, 4),
            optionalInt(query, 5), optionalInt(query, 6)};
    }

    // The trade's business day as it keeps it.
    const QString& day(const TradeFacts& trade) const { return m_days[trade.day]; }

private:
    QByteArray m_lastDay;
    QStringList m_days;
};

// The trades that a split's items name by trade number (sqbh); numbers that name no trade are
// not found. Numbers that fill most of a stretch, a whole day ticked, are read in one scan of
// that stretch, the trades not named passed over, and kept by their place in it: a scanned row
// costs a fraction of a point lookup. Scattered numbers are looked up.
class TradesBySn {
public:
    TradesBySn(Database& db, const std::vector<ParamAttributes>& items)
    {
        std::vector<int> named;
        named.reserve(items.size());
        for (const ParamAttributes& item : items) {
            if (const std::optional<int> sn = item.wholeNumber("sqbh"))
                named.push_back(*sn);
        }
        if (named.empty())
            return;
        const auto [lowest, highest] = std::minmax_element(named.begin(), named.end());
        const qint64 stretch = qint64(*highest) - *lowest + 1;
        if (stretch <= 2 * qint64(named.size()))
            scan(db, *lowest, size_t(stretch), named);
        else
            lookUp(db, named);
    }

    const TradeFacts* find(int sn) const
    {
        if (!m_stretch.empty()) {
            const qint64 place = qint64(sn) - m_lowest;
            return place >= 0 && place < qint64(m_stretch.size()) && m_stretch[size_t(place)] ? &*m_stretch[size_t(place)]
                                                                                              : nullptr;
        }
        const auto found = m_scattered.constFind(sn);
        return found == m_scattered.constEnd() ? nullptr : &*found;
    }

    const QString& day(const TradeFacts& trade) const { return m_reader.day(trade); }

private:
    void scan(Database& db, int lowest, size_t stretch, const std::vector<int>& named)
    {
        std::vector<bool> wanted(stretch, false);
        for (const int sn : named)
            wanted[size_t(qint64(sn) - lowest)] = true;
        m_lowest = lowest;
        m_stretch.resize(stretch);
        Statement query(db,
            (QByteArray("SELECT sn, ") + TradeFactsReader::Columns + " FROM bank_trade WHERE sn BETWEEN ?1 AND ?2").constData());
        query.bind(1, lowest).bind(2, qint64(lowest) + qint64(stretch) - 1);
        while (query.step()) {
            const size_t place = size_t(query.int64(0) - lowest);
            if (wanted[place])
                m_stretch[place] = m_reader.read(query);
        }
    }

    void lookUp(Database& db, const std::vector<int>& named)
    {
        QSet<int> seen;
        seen.reserve(qsizetype(named.size()));
        QList<int> keys;
        keys.reserve(qsizetype(named.size()));
        for (const int sn : named) {
            if (!seen.contains(sn)) {
                seen.insert(sn);
                keys.append(sn);
            }
        }
        m_scattered.reserve(keys.size());
        db.selectByKeys("bank_trade", (QByteArray("sn, ") + TradeFactsReader::Columns).constData(), "sn", keys,
            [&](const Statement& query) { m_scattered.insert(query.int32(0), m_reader.read(query)); });
    }

    TradeFactsReader m_reader;
    qint64 m_lowest = 0;
    std::vector<std::optional<TradeFacts>> m_stretch; // by sn - m_lowest
    QHash<int, TradeFacts> m_scattered;
};

// The trades that an import's rows name by trade number (cjbm, the trade's vc_cjbh), compared
// as stored, without a text per item; numbers that name no trade are not found.
class TradesByNumber {
public:
    TradesByNumber(Database& db, const QList<QByteArray>& numbers)
    {
        m_trades.reserve(numbers.size());
        db.selectByKeys("bank_trade", (QByteArray("vc_cjbh, ") + TradeFactsReader::Columns).constData(), "vc_cjbh",
            numbers, [&](const Statement& query) {
                const std::string_view bytes = query.utf8(0);
                m_trades.insert(QByteArray(bytes.data(), qsizetype(bytes.size())), m_reader.read(query));
            });
    }

    const TradeFacts* find(const QByteArray& number) const
    {
        const auto found = m_trades.constFind(number);
        return found == m_trades.constEnd() ? nullptr : &*found;
    }

    const QString& day(const TradeFacts& trade) const { return m_reader.day(trade); }

private:
    TradeFactsReader m_reader;
    QHash<QByteArray, TradeFacts> m_trades;
};

// The distinct values of an attribute over the items, as their UTF-8 bytes: keys compared as
// stored, without a text per item.
QList<QByteArray> attributeBytes(const std::vector<ParamAttributes>& items, const char* name)
{
    QSet<QByteArray> seen;
    seen.reserve(qsizetype(items.size()));
    QList<QByteArray> values;
    values.reserve(qsizetype(items.size()));
    for (const ParamAttributes& item : items) {
        const std::optional<QByteArray> value = item.utf8(name);
        if (value && !seen.contains(*value)) {
            seen.insert(*value);
            values.append(*value);
        }
    }
    return values;
}

// A date as trades keep it (yyyy-MM-dd), written once for a run of items of the same day.
class DayText {
public:
    const QString& operator()(const QDate& day)
    {
        if (day != m_day) {
            m_day = day;
            m_text = day.toString(Qt::ISODate);
        }
        return m_text;
    }

private:
    QDate m_day;
    QString m_text;
};

void refuse(const std::optional<QString>& reason)
{
    if (reason)
        throw MethodError(*reason);
}

// The business date of an imported row: yyyy-MM-dd as the host writes it, and the forms that
// workbooks hold: yyyy/M/d, yyyy-M-d and yyyyMMdd, each optionally followed by the midnight a
// date cell carries (" 00:00:00" or "T00:00:00", milliseconds allowed).
std::optional<QDate> importDate(const QString& text)
{
    // The host's own form, nearly every row, without the expression's cost.
    if (text.size() == 10 && text[4] == u'-' && text[7] == u'-') {
        int parts[3] = {0, 0, 0};
        bool digits = true;
        for (qsizetype i = 0, part = 0; i < 10 && digits; ++i) {
            const char16_t c = text[i].unicode();
            if (i == 4 || i == 7)
                ++part;
            else if (c >= u'0' && c <= u'9')
                parts[part] = parts[part] * 10 + (c - u'0');
            else
                digits = false;
        }
        if (digits) {
            const QDate day(parts[0], parts[1], parts[2]);
            return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
        }
    }
    static const QRegularExpression form(QStringLiteral(
        R"(^(\d{4})(?:([-/])(\d{1,2})\2(\d{1,2})|(\d{2})(\d{2}))(?:[ T]00:00(?::00(?:\.0{1,3})?)?)?$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const bool separated = match.capturedLength(2) > 0;
    const QDate day(match.captured(1).toInt(), match.captured(separated ? 3 : 5).toInt(),
        match.captured(separated ? 4 : 6).toInt());
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

} // namespace

QByteArray splitTrades(const MethodCall& call)
{
    requireSplitRight(call.db, call.userId);
    const ParamElement param(call.param, "Param");
    const QString mode = param.required("sjcf");
    if (mode != QLatin1String("0"))
        throw MethodError(QStringLiteral("参数 sjcf 的值“%1”不可用：只能按成交拆分（sjcf=\"0\"）").arg(mode));
    const std::vector<ParamAttributes> items = param.children("Item");

    // Every reference the write makes is checked here, once per distinct value: the user and
    // the account sets by the rules, the trades by their facts.
    Transaction transaction(call.db, CheckedReferences{});
    const AssignmentRules rules(call.db, call.userId);
    const TradesBySn trades(call.db, items);
    DayText isoDay;
    const auto check = [&](const ParamAttributes& item) {
        Assignment assignment;
        assignment.ztbh = item.requiredInt("FundID");
        const QDate day = item.requiredDate("rq");
        const int type = item.requiredInt("Type");
        assignment.sn = item.requiredInt("sqbh");
        assignment.tzlx = item.requiredInt("tzlx");
        assignment.ccfl = item.requiredInt("ccfl");

        const TradeFacts* found = trades.find(assignment.sn);
        if (!found)
            throw MethodError(QStringLiteral("没有这笔成交"));
        const QString& tradeDay = trades.day(*found);
        const int tradeType = found->type;
        const std::optional<int> current = found->ztbh;
        assignment.ztbhBefore = found->ztbh;
        assignment.tzlxBefore = found->tzlx;
        assignment.ccflBefore = found->ccfl;
        if (tradeDay != isoDay(day))
            throw MethodError(QStringLiteral("这笔成交的业务日期是 %1，不是 %2").arg(tradeDay, isoDay(day)));
        if (tradeType != type)
            throw MethodError(QStringLiteral("这笔成交的业务类别是 %1，不是 %2").arg(tradeType).arg(type));
        refuse(rules.reassignRefusal(current));
        refuse(rules.refusal(assignment.ztbh, assignment.tzlx, assignment.ccfl));
        return assignment;
    };
    return assign(call, transaction, items, AssignmentSource::Split, check,
        [](const ParamAttributes& item) { return attributeLabel(item, "sqbh", QStringLiteral("sqbh")); });
}

QByteArray importSplits(const MethodCall& call)
{
    requireSplitRight(call.db, call.userId);
    const ParamElement param(call.param, "param");
    const std::vector<ParamAttributes> items = param.children("Item");

    // Every reference the write makes is checked here, once per distinct value: the user and
    // the account sets by the rules, the trades by their facts.
    Transaction transaction(call.db, CheckedReferences{});
    const AssignmentRules rules(call.db, call.userId);
    const TradesByNumber trades(call.db, attributeBytes(items, "cjbm"));
    DayText isoDay;
    const auto check = [&](const ParamAttributes& item) {
        const QString dayText = item.required("rq");
        const std::optional<QDate> day = importDate(dayText);
        if (!day)
            throw MethodError(QStringLiteral("日期“%1”无法识别（可写作 yyyy-MM-dd、yyyy/M/d 或 yyyyMMdd）").arg(dayText));
        const QByteArray number = item.requiredUtf8("cjbm");
        Assignment assignment;
        assignment.tzlx = item.requiredInt("tzlx");
        assignment.ztbh = item.requiredInt("ztbh");
        assignment.mbb = item.required("mbb");
        assignment.ccfl = item.requiredInt("ccfl");

        const TradeFacts* found = trades.find(number);
        if (!found)
            throw MethodError(QStringLiteral("没有这个成交编号的成交"));
        assignment.sn = found->sn;
        const QString& tradeDay = trades.day(*found);
        const std::optional<int> current = found->ztbh;
        assignment.ztbhBefore = found->ztbh;
        assignment.tzlxBefore = found->tzlx;
        assignment.ccflBefore = found->ccfl;
        if (tradeDay != isoDay(*day))
            throw MethodError(QStringLiteral("这笔成交的业务日期是 %1，不是 %2").arg(tradeDay, isoDay(*day)));
        refuse(rules.reassignRefusal(current));
        refuse(rules.refusal(assignment.ztbh, assignment.tzlx, assignment.ccfl));
        return assignment;
    };
    return assign(call, transaction, items, AssignmentSource::Import, check,
        [](const ParamAttributes& item) { return attributeLabel(item, "cjbm", QStringLiteral("成交编号")); });
}

} // namespace backend
