/*
 * Lists the trades of one day and business type as rowset XML, ordered by sn. listTrades checks
 * the parameters, runs one query and has TradeRowWriter copy each row from the statement to the
 * output text. The SELECT list, tradeFields, Column and ColumnNames must keep the same order,
 * because one index serves as statement column, output field and name in error messages.
 */
#include "installation/backend/BusinessMethods.h"

#include "installation/backend/MethodError.h"
#include "installation/backend/ParamXml.h"
#include "installation/backend/RowsetFields.h"
#include "installation/backend/RowsetText.h"

namespace backend {

namespace {

// Both scales are used twice, to declare the field and to write its integer value as a decimal, so
// the two uses cannot drift apart.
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

enum Column { Sn,
    Ztbh,
    Tzlx,
    Ccfl,
    Jylb,
    Sclb,
    Isin,
    Cjsj,
    Orddt,
    Clrdt,
    Cjbh,
    Sl,
    Cjje,
    Jyds,
    Bz };

const char* const ColumnNames[] = {"sn", "l_ztbh", "l_tzlx", "l_ccfl", "vc_jylb", "l_sclb", "vc_isin", "d_cjsj",
    "orddt", "clrdt", "vc_cjbh", "en_sl", "cjje", "vc_jyds", "vc_bz"};

// One trade's row, cell by cell from the statement; a stored value that cannot be a cell of
// its field fails the call, naming the trade.
class TradeRowWriter {
public:
    TradeRowWriter(const Statement& row, RowsetText& out)
        : m_row(row)
        , m_out(out)
    {
    }

    void write()
    {
        m_out.beginRow();
        m_out.integer(Sn, m_row.int64(Sn));
        integer(Ztbh);
        integer(Tzlx);
        integer(Ccfl);
        text(Jylb);
        integer(Sclb);
        text(Isin);
        date(Cjsj);
        date(Orddt);
        date(Clrdt);
        text(Cjbh);
        m_out.decimal(Sl, m_row.int64(Sl), QuantityScale);
        m_out.decimal(Cjje, m_row.int64(Cjje), AmountScale);
        text(Jyds);
        text(Bz);
        m_out.endRow();
    }

private:
    void integer(int column)
    {
        // A NULL column writes no cell; text() and date() do the same, so NULL is never refused as
        // a bad value.
        if (!m_row.isNull(column))
            m_out.integer(column, m_row.int64(column));
    }
    void text(int column)
    {
        if (!m_row.isNull(column) && !m_out.text(column, m_row.utf8(column)))
            refuse(column, QStringLiteral("无法写入"));
    }
    void date(int column)
    {
        if (!m_row.isNull(column) && !m_out.dateTime(column, m_row.utf8(column)))
            refuse(column, QStringLiteral("不是日期"));
    }
    [[noreturn]] void refuse(int column, const QString& what) const
    {
        // The column name, reason and value go in through one arg() call, so a stored text
        // containing "%1" is not taken for a placeholder. The value is cut to 60 characters to
        // keep the message short.
        throw MethodError(QStringLiteral("成交（sn=%1）的 %2 %3：“%4”")
                              .arg(m_row.int64(Sn))
                              .arg(QLatin1String(ColumnNames[column]), what, m_row.text(column).left(60)));
    }

    // Refers to the caller's statement rather than to a row, so one writer serves the whole loop
    // and write() takes whichever row the last step() reached.
    const Statement& m_row;
    RowsetText& m_out;
};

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

    // FundID 0 makes ?3 = 0 true for every row and so lifts the account set filter; FundID 7 keeps
    // only rows whose l_wtztbh is 7. The filter is on l_wtztbh, not on the l_ztbh that the rowset
    // returns.
    Statement query(call.db,
        "SELECT sn, l_ztbh, l_tzlx, l_ccfl, vc_jylb, l_sclb, vc_isin, d_cjsj, orddt, clrdt, vc_cjbh, en_sl, cjje, "
        "vc_jyds, vc_bz FROM bank_trade "
        "WHERE d_ywrq = ?1 AND l_ywlb = ?2 AND (?3 = 0 OR l_wtztbh = ?3) ORDER BY sn");
    query.bind(1, day.toString(Qt::ISODate)).bind(2, type).bind(3, fundId);

    RowsetText out(tradeFields());
    TradeRowWriter row(query, out);
    while (query.step())
        row.write();
    return out.finish();
}

} // namespace backend
