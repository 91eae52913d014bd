/*
 * Works out the database's current moment from the stored setting, or from the local clock when
 * there is none.
 */
#include "installation/backend/DatabaseClock.h"

#include "installation/backend/RowsetFields.h"

namespace backend {

QDateTime databaseNow(Database& db)
{
    const QDateTime local = QDateTime::currentDateTime();
    // Rebuilt from whole seconds, which drops the milliseconds.
    const QTime timeOfDay(local.time().hour(), local.time().minute(), local.time().second());

    Statement query(db, "SELECT vc_value FROM sys_setting WHERE vc_key = ?1");
    query.bind(1, QString::fromLatin1(DatabaseDateSetting));
    if (!query.step())
        return QDateTime(local.date(), timeOfDay, Qt::UTC);
    const QString value = query.text(0).trimmed();
    const QDateTime fixed = rowset::wallClock(value);
    if (!fixed.isValid())
        throw DatabaseError(QStringLiteral("数据库设置 %1 的值“%2”不是日期（yyyy-MM-dd 或 yyyy-MM-ddTHH:mm:ss）")
                                .arg(QLatin1String(DatabaseDateSetting), value));
    // Ten characters mean a bare date: "2024-03-05" read at 14:30:09 gives 2024-03-05T14:30:09,
    // while a longer value stands as it is.
    return value.size() == 10 ? QDateTime(fixed.date(), timeOfDay, Qt::UTC) : fixed;
}

} // namespace backend
