#include "BackendFixture.h"

#include "installation/backend/SqliteDb.h"

#include "platform/ado/RowsetXml.h"

#include <QFile>

Answer BackendFixture::call(const QString& method, const QString& param, int userId)
{
    Answer answer;
    answer.status = backend().call(userId, method, param, answer.result, answer.error);
    if (answer.status >= 0)
        answer.rows = ado::readRowsetXml(answer.result.toString());
    return answer;
}

QStringList BackendFixture::column(const ado::RecordsetPtr& rows, const char* field)
{
    QStringList values;
    const int index = rows->fieldIndex(QString::fromLatin1(field));
    EXPECT_GE(index, 0) << field;
    if (index < 0)
        return values;
    for (rows->moveFirst(); !rows->eof(); rows->moveNext())
        values.append(rows->value(index).toString());
    return values;
}

int BackendFixture::addTrade(QDate day, int type, int accountSet, const QString& number)
{
    backend::Statement insert(db(),
        "INSERT INTO bank_trade (d_ywrq, l_ywlb, l_wtztbh, vc_jylb, l_sclb, vc_isin, d_cjsj, orddt, clrdt, vc_cjbh, "
        "en_sl, cjje, vc_jyds) VALUES (?1, ?2, ?3, '买入', 3, 'IB010215', ?4, ?1, ?1, ?5, 10000000, 1000000, '对手')");
    insert.bind(1, day.toString(Qt::ISODate)).bind(2, type).bind(3, accountSet);
    insert.bind(4, day.toString(Qt::ISODate) + QStringLiteral("T10:00:00")).bind(5, number);
    insert.run();
    backend::Statement last(db(), "SELECT last_insert_rowid()");
    last.step();
    return last.int32(0);
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString listParam(int fundId, QDate day, int type)
{
    return QStringLiteral("<param FundID=\"%1\" Ywrq=\"%2\" Type=\"%3\"/>")
        .arg(fundId)
        .arg(day.toString(Qt::ISODate))
        .arg(type);
}
