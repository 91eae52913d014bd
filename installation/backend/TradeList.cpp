#include "installation/backend/BusinessMethods.h"

#include "installation/backend/MethodError.h"
#include "installation/backend/ParamXml.h"
#include "installation/backend/RowsetFields.h"

#include "platform/ado/Decimal.h"
#include "platform/ado/RowsetXml.h"

namespace backend {

namespace {

constexpr int QuantityScale = 4;
constexpr int AmountScale = 2;

std::vector<ado::FieldDef> tradeFields()
{
    using namespace rowset;
    return {
        integer("sn", false),
        integer("l_ztbh"),
        integer("l_tzlx"),
        integer("l_ccfl"),
        text("vc_jylb", 20, false),
        integer("l_sclb", false),
        text("vc_isin", 20, false),
        dateTime("d_cjsj", false),
        dateTime("orddt", false),
        dateTime("clrdt", false),
        text("vc_cjbh", 40, false),
        numeric("en_sl", QuantityScale),
        numeric("cjje", AmountScale),
        text("vc_jyds", 100, false),
        text("vc_bz", 200),
    };
}

enum Column { Sn, Ztbh, Tzlx, Ccfl, Jylb, Sclb, Isin, Cjsj, Orddt, Clrdt, Cjbh, Sl, Cjje, Jyds, Bz };

QVariant dateValue(const Statement& row, int column, const char* name)
{
    if (row.isNull(column))
        return {};
    const QDateTime value = rowset::wallClock(row.text(column));
    if (!value.isValid())
        throw MethodError(QStringLiteral("成交（sn=%1）的 %2 不是日期：“%3”")
                              .arg(row.int64(Sn))
                              .arg(QLatin1String(name), row.text(column)));
    return value;
}

QVariant intValue(const Statement& row, int column)
{
    return row.isNull(column) ? QVariant() : QVariant(row.int32(column));
}

QVariant textValue(const Statement& row, int column)
{
    return row.isNull(column) ? QVariant() : QVariant(row.text(column));
}

} // namespace

QByteArray listTrades(const MethodCall& call)
{
    const ParamElement param(call.param, "param");
    const int fundId = param.requiredInt("FundID");
    const QDate day = param.requiredDate("Ywrq");
    const int type = param.requiredInt("Type");
    if (fundId < 0)
        throw MethodError(QStringLiteral("参数 FundID 应为账套代码（0 为全部账套），而不是 %1").arg(fundId));
    if (type < 1 || type > 5)
        throw MethodError(QStringLiteral("参数 Type 应为业务类别 1 到 5，而不是 %1").arg(type));

    Statement query(call.db,
        "SELECT sn, l_ztbh, l_tzlx, l_ccfl, vc_jylb, l_sclb, vc_isin, d_cjsj, orddt, clrdt, vc_cjbh, en_sl, cjje, "
        "vc_jyds, vc_bz FROM bank_trade "
        "WHERE d_ywrq = ?1 AND l_ywlb = ?2 AND (?3 = 0 OR l_wtztbh = ?3) ORDER BY sn");
    query.bind(1, day.toString(Qt::ISODate)).bind(2, type).bind(3, fundId);

    ado::RowsetXmlWriter writer(tradeFields());
    while (query.step()) {
        writer.beginRow();
        writer.setValue(Sn, QVariant(query.int32(Sn)));
        writer.setValue(Ztbh, intValue(query, Ztbh));
        writer.setValue(Tzlx, intValue(query, Tzlx));
        writer.setValue(Ccfl, intValue(query, Ccfl));
        writer.setValue(Jylb, textValue(query, Jylb));
        writer.setValue(Sclb, intValue(query, Sclb));
        writer.setValue(Isin, textValue(query, Isin));
        writer.setValue(Cjsj, dateValue(query, Cjsj, "d_cjsj"));
        writer.setValue(Orddt, dateValue(query, Orddt, "orddt"));
        writer.setValue(Clrdt, dateValue(query, Clrdt, "clrdt"));
        writer.setValue(Cjbh, textValue(query, Cjbh));
        writer.setValue(Sl, QVariant::fromValue(ado::Decimal(query.int64(Sl), QuantityScale)));
        writer.setValue(Cjje, QVariant::fromValue(ado::Decimal(query.int64(Cjje), AmountScale)));
        writer.setValue(Jyds, textValue(query, Jyds));
        writer.setValue(Bz, textValue(query, Bz));
        writer.endRow();
    }
    return writer.finish();
}

} // namespace backend
