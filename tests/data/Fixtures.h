#pragma once
// Small recordsets built in the tests: field definitions and rows of QVariants (null = invalid).

#include "platform/ado/Recordset.h"
#include "platform/ado/RowStore.h"
#include "tests/support/FieldDefs.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QVariant>

#include <memory>
#include <vector>

namespace fixtures {

using testfields::field;

inline ado::RecordsetPtr recordsetOf(std::vector<ado::FieldDef> fields, const std::vector<std::vector<QVariant>>& rows)
{
    auto store = std::make_shared<ado::RowStore>(std::move(fields));
    for (const auto& row : rows) {
        store->beginRow();
        for (size_t col = 0; col < row.size(); ++col)
            store->setVariant(int(col), row[col]);
        store->endRow();
    }
    return ado::Recordset::create(std::move(store));
}

inline QVariant dec(const char* text)
{
    return QVariant::fromValue(*ado::Decimal::parse(QStringView(QString::fromLatin1(text))));
}

// Five trades; cjje has six decimals, vc_isin mixes letter case and holds a null.
inline ado::RecordsetPtr trades()
{
    return recordsetOf(
        {field("sn", ado::adInteger), field("vc_isin", ado::adVarWChar), field("en_sl", ado::adNumeric, 18, 2),
            field("cjje", ado::adNumeric, 18, 6), field("d_cjsj", ado::adDBTimeStamp)},
        {
            {1, QStringLiteral("IB010203"), dec("1234.50"), dec("100.123456"), QDateTime(QDate(2024, 3, 1), QTime(9, 30), Qt::UTC)},
            {2, QStringLiteral("ib010204"), dec("-0.50"), dec("100.123457"), QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC)},
            {3, QStringLiteral("SH600000"), dec("1000000.00"), dec("5.000000"), QVariant()},
            {4, QStringLiteral("IB020101"), dec("0.00"), dec("2500000.999999"), QDateTime(QDate(2024, 3, 2), QTime(14, 5, 9), Qt::UTC)},
            {5, QVariant(), QVariant(), dec("0.000050"), QVariant()},
        });
}

// Values of one field over the records in view order, read without moving.
template <typename DataSet>
QVariantList column(const DataSet& ds, const char* name)
{
    QVariantList out;
    const int index = ds.FieldByName(QString::fromLatin1(name))->Index();
    for (int recNo = 1; recNo <= ds.RecordCount(); ++recNo)
        out.append(ds.FieldValueAt(recNo, index));
    return out;
}

} // namespace fixtures
