// The common library's exports: dictionaries and the database date, answered from the host
// database through the business-method gateway.

#include "host/voDovori.h"

#include "host/CodePage.h"
#include "host/DllInterface.h"
#include "host/Vnxmloperate.h"

#include "platform/ado/Error.h"

#include <QDateTime>
#include <QStringList>

#include <type_traits>

#define VODOVORI_EXPORT __attribute__((visibility("default")))

extern "C" {
VODOVORI_EXPORT std::int32_t FillDictionaryToItems(const char* dictionaryName, platform::TStringList* keys,
    platform::TStringList* names);
VODOVORI_EXPORT double GetDatabaseDate();
}

static_assert(std::is_same_v<decltype(&FillDictionaryToItems), FillDictionaryToItemsFunc>);
static_assert(std::is_same_v<decltype(&GetDatabaseDate), GetDatabaseDateFunc>);

namespace {

// The answer's rowset, or null after a warning: these exports have no error channel.
ado::RecordsetPtr askRows(const QString& method, const QString& param)
{
    QVariant result;
    QString error;
    if (BussinessMethod(method, param, result, error) < 0) {
        qWarning("voDovori: %s", qUtf8Printable(error));
        return nullptr;
    }
    ado::RecordsetPtr rows;
    XmlToRecordSet(result.toString(), rows);
    if (!rows)
        qWarning("voDovori: the answer of %s is not a rowset", qUtf8Printable(method));
    return rows;
}

// Days since 1899-12-30 plus the time as a fraction of the day; before that day the fraction
// still counts forwards, so the value moves away from zero (-1.25 is 1899-12-29 06:00).
double toOleDate(const QDateTime& moment)
{
    const qint64 days = QDate(1899, 12, 30).daysTo(moment.date());
    const double fraction = moment.time().msecsSinceStartOfDay() / 86400000.0;
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

QDateTime localNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    return QDateTime(now.date(), now.time(), Qt::UTC);
}

} // namespace

std::int32_t FillDictionaryToItems(const char* dictionaryName, platform::TStringList* keys, platform::TStringList* names)
{
    const QString name = FromCodePage(dictionaryName);
    if (!keys || !names || name.isEmpty())
        return -1;
    TXMLOperator param(QStringLiteral("<param/>"));
    param.SetElement(QString(), {QStringLiteral("Name")}, {name});
    const ado::RecordsetPtr rows = askRows(QStringLiteral("sys_Dictionary"), param.XML());
    if (!rows)
        return -1;
    QStringList codes;
    QStringList texts;
    try {
        const int code = rows->fieldIndex(u"code");
        const int text = rows->fieldIndex(u"name");
        if (code < 0 || text < 0) {
            qWarning("voDovori: the dictionary %s has no fields code and name", qUtf8Printable(name));
            return -1;
        }
        for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
            codes.append(rows->value(code).toString());
            texts.append(rows->value(text).toString());
        }
    } catch (const ado::Error& e) {
        qWarning("voDovori: the dictionary %s cannot be read: %s", qUtf8Printable(name), qUtf8Printable(e.message()));
        return -1;
    }
    keys->Assign(codes);
    names->Assign(texts);
    return std::int32_t(codes.size());
}

double GetDatabaseDate()
{
    // Without an answer the local clock stands in, as it does when this library is missing.
    const ado::RecordsetPtr rows = askRows(QStringLiteral("sys_DatabaseDate"), QString());
    if (!rows)
        return toOleDate(localNow());
    try {
        const int field = rows->fieldIndex(u"d_now");
        if (field >= 0 && rows->recordCount() > 0) {
            rows->moveFirst();
            const QDateTime now = rows->value(field).toDateTime();
            if (now.isValid())
                return toOleDate(now);
        }
    } catch (const ado::Error& e) {
        qWarning("voDovori: the database date cannot be read: %s", qUtf8Printable(e.message()));
        return toOleDate(localNow());
    }
    qWarning("voDovori: the answer of sys_DatabaseDate holds no date");
    return toOleDate(localNow());
}
