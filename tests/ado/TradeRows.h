#pragma once
// A small trade rowset built directly in the store: market codes that share prefixes, equal
// amounts, nulls in several columns, a quote in a code and a field name with a blank.

#include "platform/ado/Recordset.h"
#include "tests/support/FieldDefs.h"

#include <QDate>
#include <QDateTime>

#include <optional>
#include <vector>

namespace tradeRows {

using testfields::field;

// sn  vc_isin    en_cjje   d_cjrq      ok     trade name
// 1   IB010203   1000.00   2024-03-01  True   Alpha
// 2   ib010204    250.50   2024-03-01  False  beta
// 3   CJ0001     1000.00   2024-03-02  True   -
// 4   IB020001   -         2024-03-02  -      Alpha
// 5   O'NEIL       75.25   2024-03-03  True   -
// 6   -            10.00   -           False  -
// 7   IB01*X        5.00   2024-03-04  True   -
// 8   XIB01      1000.00   2024-03-04  False  -
inline ado::RowStorePtr store()
{
    using namespace ado;
    auto s = std::make_shared<RowStore>(std::vector<FieldDef>{field("sn", adInteger), field("vc_isin", adVarWChar),
        field("en_cjje", adNumeric, 0, 2), field("d_cjrq", adDBTimeStamp), field("ok", adBoolean),
        field("trade name", adVarWChar)});
    struct Row {
        int sn;
        const char16_t* code;
        std::optional<std::int64_t> cents;
        int day; // of March 2024; 0 = null
        std::optional<bool> ok;
        const char16_t* name;
    };
    const Row rows[] = {
        {1, u"IB010203", 100000, 1, true, u"Alpha"},
        {2, u"ib010204", 25050, 1, false, u"beta"},
        {3, u"CJ0001", 100000, 2, true, nullptr},
        {4, u"IB020001", std::nullopt, 2, std::nullopt, u"Alpha"},
        {5, u"O'NEIL", 7525, 3, true, nullptr},
        {6, nullptr, 1000, 0, false, nullptr},
        {7, u"IB01*X", 500, 4, true, nullptr},
        {8, u"XIB01", 100000, 4, false, nullptr},
    };
    for (const Row& r : rows) {
        s->beginRow();
        s->setInteger(0, r.sn);
        if (r.code)
            s->setString(1, r.code);
        if (r.cents)
            s->setDecimal(2, Decimal(*r.cents, 2));
        if (r.day)
            s->setDateTimeMs(3, QDateTime(QDate(2024, 3, r.day), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch());
        if (r.ok)
            s->setBoolean(4, *r.ok);
        if (r.name)
            s->setString(5, r.name);
        s->endRow();
    }
    return s;
}

// The sn of every row of the view, in view order.
inline std::vector<int> sns(const ado::Recordset& rs)
{
    std::vector<int> out;
    for (int p = 1; p <= rs.recordCount(); ++p)
        out.push_back(rs.rows().value(rs.rowAt(p), 0).toInt());
    return out;
}

inline int currentSn(const ado::Recordset& rs) { return rs.value(0).toInt(); }

} // namespace tradeRows
