/*
 * Fills a database with master data and generated trades, and can replace a separate bulk set of
 * trades marked by l_scale. The constant tables feed the master data; a generator with a fixed
 * seed feeds TradeWriter, which stores each trade and, if it is split, its history row. The same
 * day therefore gives the same trades each time. Master data goes in first, because it holds the
 * account sets and users that the trades and their history name, and the database date that the
 * bulk set takes its day from.
 */
#include "installation/backend/DemoData.h"

#include "installation/backend/DatabaseClock.h"
#include "installation/backend/Schema.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <vector>

namespace backend {

namespace {

// splitmix64: tiny, and the same sequence on every platform (std distributions are not).
class DemoRandom {
public:
    explicit DemoRandom(quint64 seed)
        : m_state(seed)
    {
    }
    // The state moves by a fixed step and the result is mixed from a copy. The arithmetic relies
    // on unsigned 64-bit wraparound. Each call uses up one draw, so adding or moving a call
    // changes all the values after it.
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [low, high].
    int between(int low, int high) { return low + int(next() % quint64(high - low + 1)); }
    template <typename T, size_t N>
    const T& pick(const std::array<T, N>& items) { return items[next() % N]; }

private:
    quint64 m_state;
};

struct AccountSet {
    int code;
    const char* name;
    int kind;
};

// Order matters: writeDemoTrades draws fund sets from indexes 0 to 4 and takes the last entry as
// the management set.
constexpr std::array<AccountSet, 6> AccountSets{{
    {1, "鼎元稳健增利债券型证券投资基金", FundAccountSet},
    {2, "鼎元中短债债券型证券投资基金", FundAccountSet},
    {3, "鼎元货币市场基金", FundAccountSet},
    {5, "鼎元双利混合型证券投资基金", FundAccountSet},
    {8, "鼎元纯债定期开放债券型证券投资基金", FundAccountSet},
    {90, "鼎元基金管理有限公司固有资金", ManagementAccountSet},
}};
// Must be a code in AccountSets; the bulk trades all use it.
constexpr int FirstFundAccountSet = 1;

struct User {
    int id;
    const char* code;
    const char* name;
    int rights; // on the split form
    std::array<int, 6> accountSets; // 0 ends the list
};

// The first user is also the one recorded in the history rows of split trades.
constexpr std::array<User, 3> Users{{
    {1, DemoUserWithRight, "张伟", 1, {1, 2, 3, 5, 8, 90}},
    {2, DemoUserWithoutRight, "李娜", 0, {1, 2, 0, 0, 0, 0}},
    {3, "wangfang", "王芳", 1, {3, 5, 8, 90, 0, 0}},
}};

struct DictionaryEntry {
    const char* dictionary;
    const char* code;
    const char* name;
};

// The position here becomes l_order, counted on across both dictionaries: the first holds 1 to 4,
// the second 5 to 9.
constexpr std::array<DictionaryEntry, 9> Dictionaries{{
    {"投资类型", "0", "交易性金融资产"},
    {"投资类型", "1", "可供出售金融资产"},
    {"投资类型", "2", "持有至到期投资"},
    {"投资类型", "3", "贷款和应收款项"},
    {"交易市场", "1", "上海证券交易所"},
    {"交易市场", "2", "深圳证券交易所"},
    {"交易市场", "3", "银行间市场"},
    {"交易市场", "4", "北京金融资产交易所"},
    {"交易市场", "5", "柜台市场"},
}};
// Must match a code of the second dictionary above; each generated trade carries it.
constexpr int InterbankMarket = 3;

struct AccountParam {
    int accountSet;
    const char* code;
    const char* value;
};

// "JYQS_SFHSTZLX" is missing on purpose for account sets 5 and 8.
constexpr std::array<AccountParam, 5> AccountParams{{
    {1, "JYQS_SFHSTZLX", "1"},
    {2, "JYQS_SFHSTZLX", "2"},
    {3, "JYQS_SFHSTZLX", "0"},
    {90, "JYQS_SFHSTZLX", "2"},
    {1, "QYGMSF", "1"},
}};

struct EncryptedParam {
    const char* code;
    int method;
};

// The position becomes l_order, by which encryptedParams sorts its answer.
constexpr std::array<EncryptedParam, 2> EncryptedParams{{
    {"JYQS_JKMM", 2},
    {"JYQS_FTPMM", 1},
}};

// One business category: what its trades look like.
struct Category {
    int type;
    const char* numberPrefix;
    std::array<const char*, 2> sides;
    std::array<const char*, 9> codes; // nullptr pads
};

// Codes come first and the padding last, since codeCount stops at the first nullptr. The first
// category also shapes the bulk trades.
constexpr std::array<Category, 5> Categories{{
    {1, "CBT", {"买入", "卖出"},
        {"IB010215", "IB010218", "IB012305", "IB019921", "IB020203", "IB020511", "IB022801", "IB100012", "IB110304"}},
    {2, "CRP", {"正回购", "逆回购"}, {"R001", "R007", "R014", "R021", "R1M", nullptr, nullptr, nullptr, nullptr}},
    {3, "ORP", {"正回购", "逆回购"}, {"OR001", "OR007", "OR014", "OR021", nullptr, nullptr, nullptr, nullptr, nullptr}},
    {4, "IBL", {"拆入", "拆出"}, {"IBO001", "IBO007", "IBO014", "IBO1M", nullptr, nullptr, nullptr, nullptr, nullptr}},
    {5, "ABS", {"买入", "卖出"},
        {"IB1989021", "IB1989107", "IB2089033", "IB2189115", nullptr, nullptr, nullptr, nullptr, nullptr}},
}};

constexpr std::array<const char*, 8> Counterparties{{
    "东海商业银行股份有限公司",
    "江南农村商业银行股份有限公司",
    "北辰证券股份有限公司",
    "西岭信托有限责任公司",
    "南湖基金管理有限公司",
    "长川银行股份有限公司",
    "华峰证券股份有限公司",
    "青石保险资产管理有限公司",
}};

// Remarks carry quotes and ampersands on purpose: they travel through the XML rowsets.
constexpr std::array<const char*, 4> Remarks{{
    "券款对付，T+0结算",
    "含权债，按行权价结算",
    "对手方要求“见券付款” & 分笔交割",
    "O'NEIL & CO 代持 <待确认>",
}};

QString isoDate(QDate day)
{
    return day.toString(Qt::ISODate);
}

// The seconds count from midnight and must stay below 86400, because QTime wraps round: 34200
// gives 09:30:00. UTC only labels the wall clock; nothing is converted.
QString isoTime(QDate day, int secondsOfDay)
{
    return QDateTime(day, QTime(0, 0).addSecs(secondsOfDay), Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// The second category has five codes before its padding, so it gives 5. The first fills all nine
// slots, and there the size check ends the loop.
int codeCount(const Category& category)
{
    int count = 0;
    while (count < int(category.codes.size()) && category.codes[count])
        ++count;
    return count;
}

// Quantity (in ten-thousandths) and amount (in hundredths) of one trade.
struct Size {
    qint64 quantity;
    qint64 amount;
};

Size tradeSize(int type, DemoRandom& random)
{
    if (type == 4) {
        // Lending is quoted in units of ten thousand yuan.
        const qint64 tenThousands = random.between(5, 300) * 100;
        // A draw of 5 makes 500 units: quantity 5000000 in ten-thousandths, and amount 500000000
        // in hundredths, which is 5000000.00 yuan.
        return {tenThousands * 10000, tenThousands * 10000 * 100};
    }
    const qint64 pieces = random.between(10, 800) * 1000;
    // Clean price per 100 of face value, in ten-thousandths; repos settle below face value.
    const qint64 price = type == 2 || type == 3 ? random.between(880000, 950000) : random.between(950000, 1050000);
    // Dividing ten-thousandths by 100 leaves hundredths: 10000 pieces at 1000000 (100.0000) give
    // 100000000, or 1000000.00 yuan. Pieces are whole thousands, so the division is exact; the
    // product can pass the int range, hence qint64.
    return {pieces * 10000, pieces * price / 100};
}

// Holds both inserts prepared, so that a long run of trades only binds new values.
class TradeWriter {
public:
    explicit TradeWriter(Database& db)
        : m_insert(db, "INSERT INTO bank_trade (d_ywrq, l_ywlb, l_wtztbh, l_ztbh, l_tzlx, l_ccfl, vc_jylb, l_sclb, "
                       "vc_isin, d_cjsj, orddt, clrdt, vc_cjbh, en_sl, cjje, vc_jyds, vc_bz, l_scale) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18) RETURNING sn")
        , m_history(db, "INSERT INTO bank_trade_history (sn, l_ztbh, l_tzlx, l_ccfl, l_user, d_time, vc_source) "
                        "VALUES (?6, ?1, ?2, ?3, ?4, ?5, 'split')")
    {
    }

    struct Trade {
        QDate day;
        int type = 1;
        int accountSet = FirstFundAccountSet;
        int splitTzlx = -1; // -1: not split yet
        // Used only when splitTzlx is not negative.
        int splitCcfl = 0;
        QString side;
        QString code;
        int timeOfDay = 0;
        // Days from the trade day to the settlement day.
        int settlementLag = 0;
        QString number;
        Size size{};
        QString counterparty;
        QString remark;
        bool scale = false;
    };

    void write(const Trade& trade)
    {
        m_insert.bind(1, isoDate(trade.day)).bind(2, trade.type).bind(3, trade.accountSet);
        // Zero is a real type, so the test is against negative values. A split trade keeps its own
        // account set as the target; an unsplit one gets three explicit nulls, so nothing bound
        // for the trade before it matters.
        if (trade.splitTzlx >= 0)
            m_insert.bind(4, trade.accountSet).bind(5, trade.splitTzlx).bind(6, trade.splitCcfl);
        else
            m_insert.bindNull(4).bindNull(5).bindNull(6);
        m_insert.bind(7, trade.side).bind(8, InterbankMarket).bind(9, trade.code);
        m_insert.bind(10, isoTime(trade.day, trade.timeOfDay)).bind(11, isoDate(trade.day));
        m_insert.bind(12, isoDate(trade.day.addDays(trade.settlementLag))).bind(13, trade.number);
        m_insert.bind(14, trade.size.quantity).bind(15, trade.size.amount).bind(16, trade.counterparty);
        if (trade.remark.isEmpty())
            m_insert.bindNull(17);
        else
            m_insert.bind(17, trade.remark);
        m_insert.bind(18, trade.scale ? 1 : 0);
        // The step performs the insert and stops on the RETURNING row; the new sn has to be read
        // before the reset ends that row.
        m_insert.step();
        const qint64 sn = m_insert.int64(0);
        m_insert.reset();
        if (trade.splitTzlx >= 0) {
            m_history.bind(1, trade.accountSet).bind(2, trade.splitTzlx).bind(3, trade.splitCcfl).bind(4, Users[0].id);
            // Puts the split in the hour after 17:00, later than the generated trades, which end
            // by 16:30. A trade at 09:30:15 is 34215 seconds, leaves 1815 past the hour and is
            // split at 17:30:15.
            m_history.bind(5, isoTime(trade.day, 17 * 3600 + trade.timeOfDay % 3600)).bind(6, sn);
            m_history.run();
        }
    }

private:
    Statement m_insert;
    Statement m_history;
};

// Each statement is reused row by row, as run() resets it. Account sets and users are written
// before the rows that refer to them.
void writeMasterData(Database& db, QDate today)
{
    Statement setting(db, "INSERT INTO sys_setting (vc_key, vc_value) VALUES (?1, ?2)");
    // Stored as a bare date, so databaseNow answers with this day at the current time of day.
    setting.bind(1, QString::fromLatin1(DatabaseDateSetting)).bind(2, isoDate(today)).run();

    Statement accountSet(db, "INSERT INTO account_set (l_ztbh, vc_ztmc, l_kind) VALUES (?1, ?2, ?3)");
    for (const AccountSet& set : AccountSets)
        accountSet.bind(1, set.code).bind(2, QString::fromUtf8(set.name)).bind(3, set.kind).run();

    Statement user(db, "INSERT INTO app_user (l_id, vc_code, vc_name) VALUES (?1, ?2, ?3)");
    Statement right(db, "INSERT INTO user_form_right (l_user, vc_form, l_rights) VALUES (?1, 'DataSeperateForm', ?2)");
    Statement userSet(db, "INSERT INTO user_account_set (l_user, l_ztbh) VALUES (?1, ?2)");
    for (const User& u : Users) {
        user.bind(1, u.id).bind(2, QString::fromLatin1(u.code)).bind(3, QString::fromUtf8(u.name)).run();
        right.bind(1, u.id).bind(2, u.rights).run();
        for (int code : u.accountSets) {
            // Zeros are the padding of a user's list, not account sets.
            if (code != 0)
                userSet.bind(1, u.id).bind(2, code).run();
        }
    }

    Statement entry(db, "INSERT INTO dictionary_item (vc_dict, l_order, vc_code, vc_name) VALUES (?1, ?2, ?3, ?4)");
    int order = 0;
    for (const DictionaryEntry& e : Dictionaries) {
        entry.bind(1, QString::fromUtf8(e.dictionary)).bind(2, ++order);
        entry.bind(3, QString::fromUtf8(e.code)).bind(4, QString::fromUtf8(e.name)).run();
    }

    Statement param(db, "INSERT INTO account_param (l_ztbh, vc_csdm, vc_csz) VALUES (?1, ?2, ?3)");
    for (const AccountParam& p : AccountParams)
        param.bind(1, p.accountSet).bind(2, QString::fromLatin1(p.code)).bind(3, QString::fromLatin1(p.value)).run();

    Statement encrypted(db, "INSERT INTO sys_param_encrypt (vc_csdm, l_jmfs, l_order) VALUES (?1, ?2, ?3)");
    order = 0;
    for (const EncryptedParam& p : EncryptedParams)
        encrypted.bind(1, QString::fromLatin1(p.code)).bind(2, p.method).bind(3, ++order).run();
}

// Writes three days, ending today, of five categories with 8 to 14 trades each, so between 120 and
// 210 trades.
void writeDemoTrades(Database& db, QDate today)
{
    TradeWriter writer(db);
    DemoRandom random(0x5EED0001);
    for (int offset = -2; offset <= 0; ++offset) {
        const QDate day = today.addDays(offset);
        for (const Category& category : Categories) {
            const int count = random.between(8, 14);
            std::vector<int> times;
            for (int i = 0; i < count; ++i)
                times.push_back(random.between(9 * 3600, 16 * 3600 + 1800));
            // Sorted so that the trade numbers, which follow the index, rise with the time of day.
            std::sort(times.begin(), times.end());
            for (int i = 0; i < count; ++i) {
                TradeWriter::Trade trade;
                trade.day = day;
                trade.type = category.type;
                // Mostly fund account sets; now and then the management set.
                trade.accountSet = random.between(0, 7) == 0 ? AccountSets.back().code
                                                             : AccountSets[random.between(0, 4)].code;
                trade.side = QString::fromUtf8(category.sides[random.between(0, 1)]);
                // Drawing below codeCount keeps the nullptr padding out of reach.
                trade.code = QString::fromLatin1(category.codes[random.between(0, codeCount(category) - 1)]);
                trade.timeOfDay = times[i];
                trade.settlementLag = random.between(0, 1);
                // The counter restarts for each day and category; the prefix and date keep numbers
                // distinct. The first bond trade of 5 March 2024 is CBT20240305000001.
                trade.number = QStringLiteral("%1%2%3")
                                   .arg(QLatin1String(category.numberPrefix), day.toString(QStringLiteral("yyyyMMdd")))
                                   .arg(i + 1, 6, 10, QLatin1Char('0'));
                trade.size = tradeSize(category.type, random);
                trade.counterparty = QString::fromUtf8(random.pick(Counterparties));
                if (random.between(0, 5) == 0)
                    trade.remark = QString::fromUtf8(random.pick(Remarks));
                // Draws 0 to 3 out of ten, so about four trades in ten arrive already split.
                if (random.between(0, 9) < 4) {
                    // Type 0 is listed twice to make it twice as likely as each other type.
                    constexpr std::array<int, 6> splitTypes{0, 0, 1, 2, 3, 5};
                    trade.splitTzlx = random.pick(splitTypes);
                    // Only type 5 carries a nonzero value: 103 in the third category, 203 in the
                    // others.
                    trade.splitCcfl = trade.splitTzlx != 5 ? 0 : (category.type == 3 ? 103 : 203);
                }
                writer.write(trade);
            }
        }
    }
}

} // namespace

// Opens no transaction of its own, unlike replaceScaleRows.
void fillDemoData(Database& db, QDate today)
{
    writeMasterData(db, today);
    writeDemoTrades(db, today);
}

// Deletes and refills in one transaction: an exception on the way rolls back and the earlier bulk
// rows stay. A count of zero just removes them.
void replaceScaleRows(Database& db, int count)
{
    Transaction transaction(db);
    // The l_scale mark limits this to bulk rows; the ordinary demo trades remain.
    Statement(db, "DELETE FROM bank_trade WHERE l_scale = 1").run();
    const QDate day = databaseNow(db).date();
    const Category& category = Categories[0];
    TradeWriter writer(db);
    DemoRandom random(0x5CA1E000);
    for (int i = 0; i < count; ++i) {
        TradeWriter::Trade trade;
        trade.day = day;
        trade.type = category.type;
        trade.accountSet = FirstFundAccountSet;
        trade.side = QString::fromUtf8(category.sides[i % 2]);
        // Five-digit tails under a shared "IB0" prefix: realistic for locating as one types.
        trade.code = QStringLiteral("IB0%1").arg(random.between(0, 99999), 5, 10, QLatin1Char('0'));
        // Spreads the trades evenly from 09:00 to just before 16:30: trade 500 of 1000 falls at
        // 32400 + 13500 seconds, 12:45. The product outgrows int from i = 79537, hence qint64.
        trade.timeOfDay = 9 * 3600 + int(qint64(i) * (7 * 3600 + 1800) / qMax(count, 1));
        trade.number = QStringLiteral("SCL%1%2").arg(day.toString(QStringLiteral("yyyyMMdd"))).arg(i + 1, 8, 10, QLatin1Char('0'));
        trade.size = tradeSize(category.type, random);
        trade.counterparty = QString::fromUtf8(random.pick(Counterparties));
        trade.scale = true;
        // Every third trade, starting with the first, is already split: 4 out of 10.
        if (i % 3 == 0) {
            trade.splitTzlx = 0;
            trade.splitCcfl = 0;
        }
        writer.write(trade);
    }
    transaction.commit();
}

} // namespace backend
