/*
 * Converts variants to the few forms in which values are compared: text, exact decimal, double,
 * wall clock and truth. KeyMatcher makes all the forms its key allows when it is built, then lets
 * the type of the stored value choose which one is compared; a form the key lacks means no match.
 * One overload takes variants, the other reads row store cells, and both must give the same
 * answer. LocateIndex builds its keys with the same conversions, so a change to them here alters
 * its lookups too.
 */
#include "platform/data/Values.h"

#include "platform/data/FormatFloat.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <limits>

namespace data::values {

namespace {

const QDate TimeOnlyDate(1899, 12, 30);

QDateTime wallClock(const QDate& date, const QTime& time)
{
    // The UTC label only keeps the clock reading fixed: 12:00 from a local value and 12:00 from a
    // UTC one become equal, and no daylight saving gap can shift either.
    return QDateTime(date, time, Qt::UTC);
}

bool isText(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<QString>();
}

std::optional<bool> truthOf(const QVariant& key)
{
    if (key.metaType() == QMetaType::fromType<bool>())
        return key.toBool();
    // Number texts are kept out of this rule: the number 2 counts as true, but the text "2" goes
    // on to the text rules below and has no truth value.
    if (const auto d = toDecimal(key); d && !isText(key))
        return d->mantissa() != 0;
    if (isFloat(key))
        return key.toDouble() != 0;
    const QString text = key.toString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1"))
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || text == QLatin1String("0"))
        return false;
    return std::nullopt;
}

std::optional<double> doubleOf(const QVariant& value)
{
    if (isFloat(value) || isInteger(value))
        return value.toDouble();
    if (isDecimal(value))
        return value.value<ado::Decimal>().toDouble();
    if (isText(value)) {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        if (ok)
            return d;
    }
    return std::nullopt;
}

} // namespace

std::optional<QDateTime> dateTimeOf(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return wallClock(dt.date(), dt.time());
    }
    case QMetaType::QDate:
        return wallClock(value.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        return wallClock(TimeOnlyDate, value.toTime());
    case QMetaType::QString: {
        // A zone suffix is dropped, not applied: "2024-05-01T08:00:00+08:00" is read as 08:00 on
        // that day.
        const QDateTime dt = QDateTime::fromString(value.toString().trimmed(), Qt::ISODateWithMs);
        if (dt.isValid())
            return wallClock(dt.date(), dt.time());
        const QDate d = QDate::fromString(value.toString().trimmed(), Qt::ISODate);
        if (d.isValid())
            return wallClock(d, QTime(0, 0));
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

bool isDecimal(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<ado::Decimal>();
}

bool isInteger(const QVariant& value)
{
    // Bool is not listed, so a boolean has neither a decimal nor a double form, and a key of true
    // does not match a stored 1.
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isFloat(const QVariant& value)
{
    const int id = value.metaType().id();
    return id == QMetaType::Double || id == QMetaType::Float;
}

std::optional<ado::Decimal> toDecimal(const QVariant& value)
{
    // The stored kinds first, read without a conversion: a walk over many records asks for each.
    switch (value.metaType().id()) {
    case QMetaType::Int:
        return ado::Decimal(value.value<int>(), 0);
    case QMetaType::LongLong:
        return ado::Decimal(value.value<qlonglong>(), 0);
    default:
        break;
    }
    if (isDecimal(value))
        return value.value<ado::Decimal>();
    if (isInteger(value)) {
        const int id = value.metaType().id();
        if (id == QMetaType::ULongLong || id == QMetaType::ULong) {
            const qulonglong u = value.toULongLong();
            // Above 9223372036854775807 the cast below would turn the value negative; without a
            // decimal, KeyMatcher compares it as a double.
            if (u > qulonglong(std::numeric_limits<qlonglong>::max()))
                return std::nullopt;
            return ado::Decimal(qlonglong(u), 0);
        }
        return ado::Decimal(value.toLongLong(), 0);
    }
    // The view points into a temporary string that lives until the end of this statement, so
    // trimming and parsing have to stay in it.
    if (isText(value))
        return ado::Decimal::parse(QStringView(value.toString()).trimmed());
    return std::nullopt;
}

QString plainText(const QVariant& value)
{
    if (value.isNull())
        return QString();
    if (isDecimal(value))
        return FormatDecimal(QString(), value.value<ado::Decimal>());
    if (isFloat(value))
        return FormatFloat(QString(), value.toDouble());
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // Pattern "c" leaves out a midnight time, so 2024-05-01 00:00 gives just "2024-05-01", the
        // same text as a plain date.
        return FormatDateTime(QStringLiteral("c"), wallClock(dt.date(), dt.time()));
    }
    case QMetaType::QDate:
        return FormatDateTime(QStringLiteral("ddddd"), wallClock(value.toDate(), QTime(0, 0)));
    case QMetaType::QTime:
        return FormatDateTime(QStringLiteral("tt"), wallClock(TimeOnlyDate, value.toTime()));
    case QMetaType::QByteArray:
        return QString::fromLatin1(value.toByteArray().toHex().toUpper());
    default:
        return value.toString();
    }
}

KeyMatcher::KeyMatcher(const QVariant& key, bool caseInsensitive, bool partial)
    : m_key(key)
    , m_case(caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive)
    , m_partial(partial)
    , m_keyIsNull(key.isNull())
{
    if (m_keyIsNull)
        return;
    m_text = plainText(key);
    m_utf8 = m_text.toStdString();
    // The key is folded once here and matchesText folds only the stored side, so a key left with
    // capitals would not match when case is ignored.
    if (caseInsensitive) {
        for (char& c : m_utf8)
            c = platform::asciiLower(c);
    }
    // A double key has no exact form and is compared as a double throughout. A text key such as
    // "1.50" gets both forms and so can match decimals and doubles.
    if (!isFloat(key))
        m_decimal = toDecimal(key);
    m_double = doubleOf(key);
    m_dateTime = dateTimeOf(key);
    m_truth = truthOf(key);
}

bool KeyMatcher::matches(const QVariant& stored) const
{
    if (m_keyIsNull)
        return stored.isNull();
    if (stored.isNull())
        return false;
    // Stored text is compared as text whatever the key's type: the integer key 5 matches "5" but
    // not "05".
    if (isText(stored))
        return matchesText(stored.toString().toStdString());
    if (isInteger(stored) || isDecimal(stored) || isFloat(stored)) {
        // Two exact numbers are compared as decimals, because as doubles 9007199254740993 and
        // 9007199254740992 would be equal.
        if (m_decimal && !isFloat(stored)) {
            if (const auto d = toDecimal(stored))
                return *d == *m_decimal;
        }
        const auto d = doubleOf(stored);
        return d && m_double && *d == *m_double;
    }
    switch (stored.metaType().id()) {
    case QMetaType::Bool:
        return m_truth && *m_truth == stored.toBool();
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime: {
        const auto dt = dateTimeOf(stored);
        if (!dt || !m_dateTime)
            return false;
        // A time field is matched by its time of day, whatever date a key carries.
        if (stored.metaType() == QMetaType::fromType<QTime>())
            return dt->time() == m_dateTime->time();
        // A date counts as its midnight, so a key of 2024-05-01 does not match a stored 2024-05-01
        // 10:30.
        return *dt == *m_dateTime;
    }
    case QMetaType::QByteArray:
        return m_key.metaType() == QMetaType::fromType<QByteArray>() && m_key.toByteArray() == stored.toByteArray();
    default:
        return stored == m_key;
    }
}

bool KeyMatcher::matches(const ado::RowStore& store, int row, int col) const
{
    const ado::RowStore::Column& c = store.column(col);
    const size_t r = size_t(row);
    if (c.nulls[r])
        return m_keyIsNull;
    if (m_keyIsNull)
        return false;
    switch (c.kind) {
    case ado::ValueKind::String:
        return matchesText(store.utf8(row, col));
    case ado::ValueKind::Integer:
        if (m_decimal)
            return ado::Decimal(c.ints[r], 0) == *m_decimal;
        return m_double && double(c.ints[r]) == *m_double;
    case ado::ValueKind::Decimal:
        // The integer array holds the mantissa of a decimal cell: 150 with scale 2 is 1.50.
        if (m_decimal)
            return ado::Decimal(c.ints[r], c.scales[r]) == *m_decimal;
        return m_double && ado::Decimal(c.ints[r], c.scales[r]).toDouble() == *m_double;
    default:
        // Other kinds, dates for example, cost a variant per cell and follow the rules of the
        // overload above.
        return matches(store.value(row, col));
    }
}

} // namespace data::values
