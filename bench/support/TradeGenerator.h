#pragma once
// Trade-like rows for the benchmarks: interbank market codes that share prefixes (IB01xxxx,
// CJ..., SH..., a few lower-case), amounts with cents, dates, a few nulls. Seeded, so every
// run measures the same rows.

#include "platform/ado/RowStore.h"
#include "tests/support/FieldDefs.h"

#include <QDate>
#include <QString>

#include <memory>
#include <random>
#include <vector>

namespace tradeGenerator {

using testfields::field;

struct Trade {
    int sn;
    QString code;
    std::int64_t cents;
    std::int64_t julianDay;
};

inline std::vector<Trade> trades(int count)
{
    std::mt19937 rng(20240301);
    const char* markets[] = {"IB", "IB", "IB", "CJ", "SH", "SZ", "ib", "YH"};
    std::uniform_int_distribution<int> market(0, 7);
    std::uniform_int_distribution<int> series(0, 30);
    std::uniform_int_distribution<int> number(0, 9999);
    std::uniform_int_distribution<std::int64_t> amount(100000, 50000000000LL);
    std::uniform_int_distribution<int> day(0, 400);
    const std::int64_t firstDay = QDate(2023, 1, 1).toJulianDay();
    std::vector<Trade> out;
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const QString code = QString::fromLatin1(markets[market(rng)])
            + QStringLiteral("%1%2").arg(series(rng), 2, 10, QLatin1Char('0')).arg(number(rng), 4, 10, QLatin1Char('0'));
        out.push_back({i + 1, code, amount(rng), firstDay + day(rng)});
    }
    return out;
}

// sn, vc_isin, en_cjje (numeric, scale 2), d_cjrq; every 97th amount is null.
inline ado::RowStorePtr store(const std::vector<Trade>& rows)
{
    using namespace ado;
    auto s = std::make_shared<RowStore>(std::vector<FieldDef>{field("sn", adInteger), field("vc_isin", adVarWChar),
        field("en_cjje", adNumeric, 0, 2), field("d_cjrq", adDBDate)});
    s->reserve(int(rows.size()));
    for (const Trade& t : rows) {
        s->beginRow();
        s->setInteger(0, t.sn);
        s->setString(1, t.code);
        if (t.sn % 97 != 0)
            s->setDecimal(2, Decimal(t.cents, 2));
        s->setDateJulian(3, t.julianDay);
        s->endRow();
    }
    return s;
}

} // namespace tradeGenerator
