/*
 * Reads one column of a data set as typed values and as display text. The typed readers fetch the
 * current record through Value(), which passes the stored cell through fieldValueOf() before they
 * convert it, while display text is built from the stored cell itself. For a null cell the number,
 * boolean and date readers give 0, false or an invalid date, and display text is empty. A value
 * that cannot be converted ends in an EDatabaseError. Cell data is not cached here, so each read
 * asks the data set again.
 */
#include "platform/data/DataSet.h"

#include "platform/data/Values.h"

#include <cmath>
#include <limits>

namespace data {

namespace {

// The class library's BCD field holds a currency value: four decimals.
constexpr int BcdFieldScale = 4;

// Both arguments go into one arg() call, so a field name that itself contains "%2" is not
// substituted a second time.
EDatabaseError accessError(const QString& field, const char* type)
{
    return EDatabaseError(QStringLiteral("Cannot access field '%1' as type %2").arg(field, QLatin1String(type)));
}

} // namespace

// dataSet is dereferenced without a check by the readers and by SetDisplayFormat(), so it must be
// non-null and outlive those calls.
TField::TField(TDataSet* dataSet, int index, const TFieldDef& def)
    : m_dataSet(dataSet)
    , m_index(index)
    , m_def(def)
{
}

// Goes by the declared type, not by the cell's content, so a text field that holds "12" still
// gives false.
bool TField::IsNumeric() const
{
    switch (m_def.DataType) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftLargeint:
    case ftFMTBcd:
    case ftLongWord:
    case ftShortint:
    case ftByte:
    case ftSingle:
        return true;
    default:
        return false;
    }
}

QVariant TField::fieldValueOf(const QVariant& stored) const
{
    if (stored.isNull() || !values::isDecimal(stored))
        return stored;
    const auto d = stored.value<ado::Decimal>();
    // Applies to excess places alone: a value of scale 6 comes back with scale 4, one of scale 2
    // is returned as stored.
    if (m_def.DataType == ftBCD && d.scale() > BcdFieldScale)
        return QVariant::fromValue(*d.rescaled(BcdFieldScale));
    // The range test has to precede the cast, which would otherwise cut a large mantissa. 42 with
    // scale 0 becomes the int 42; 42.0 with scale 1 stays a decimal.
    if (m_def.DataType == ftInteger && d.scale() == 0 && d.mantissa() >= std::numeric_limits<int>::min()
        && d.mantissa() <= std::numeric_limits<int>::max())
        return QVariant(int(d.mantissa()));
    return stored;
}

QVariant TField::Value() const
{
    return ValueAt(m_dataSet->RecNo());
}

QVariant TField::ValueAt(int recNo) const
{
    return fieldValueOf(m_dataSet->FieldValueAt(recNo, m_index));
}

bool TField::IsNull() const
{
    return Value().isNull();
}

QString TField::AsString() const
{
    return values::plainText(Value());
}

int TField::AsInteger() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    if (v.metaType() == QMetaType::fromType<bool>())
        return v.toBool() ? 1 : 0;
    if (values::isFloat(v)) {
        const double d = v.toDouble();
        // 3.0 gives 3, while 3.5 falls through to the conversion error below. NaN fails the first
        // comparison and infinity the range test, so neither reaches the cast.
        if (d == std::trunc(d) && d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max())
            return int(d);
    } else if (const auto d = values::toDecimal(v)) {
        // Comparing the value rescaled to 0 places with the original detects a lost fraction: 7.00
        // equals 7 and passes, 7.25 does not.
        if (const auto whole = d->rescaled(0); whole && *whole == *d
            && whole->mantissa() >= std::numeric_limits<int>::min() && whole->mantissa() <= std::numeric_limits<int>::max())
            return int(whole->mantissa());
    } else if (!values::isInteger(v) && v.metaType() != QMetaType::fromType<QString>()) {
        throw accessError(FieldName(), "Integer");
    }
    // Reached by fractions, by values outside the int range and by text that did not convert to a
    // decimal.
    throw EDatabaseError(QStringLiteral("'%1' is not a valid integer value").arg(values::plainText(v)));
}

double TField::AsFloat() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    if (values::isFloat(v) || values::isInteger(v))
        return v.toDouble();
    if (values::isDecimal(v))
        return v.value<ado::Decimal>().toDouble();
    if (v.metaType() == QMetaType::fromType<QString>()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (!ok)
            throw EDatabaseError(QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
        return d;
    }
    throw accessError(FieldName(), "Float");
}

bool TField::AsBoolean() const
{
    const QVariant v = Value();
    if (v.isNull())
        return false;
    if (v.metaType() == QMetaType::fromType<bool>())
        return v.toBool();
    if (values::isFloat(v))
        return v.toDouble() != 0;
    // An integer that toDecimal() cannot represent is replaced by 1, because such a value is
    // certainly not zero and must read as true.
    if (values::isInteger(v) || values::isDecimal(v))
        return values::toDecimal(v).value_or(ado::Decimal(1, 0)).mantissa() != 0;
    if (v.metaType() == QMetaType::fromType<QString>()) {
        const QString text = v.toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1"))
            return true;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || text == QLatin1String("0"))
            return false;
        throw EDatabaseError(QStringLiteral("'%1' is not a valid boolean value").arg(v.toString()));
    }
    throw accessError(FieldName(), "Boolean");
}

QDateTime TField::AsDateTime() const
{
    const QVariant v = Value();
    if (v.isNull())
        return QDateTime();
    if (const auto dt = values::dateTimeOf(v))
        return *dt;
    if (v.metaType() == QMetaType::fromType<QString>())
        throw EDatabaseError(QStringLiteral("'%1' is not a valid date and time").arg(v.toString()));
    throw accessError(FieldName(), "DateTime");
}

QString TField::displayTextOf(const QVariant& stored) const
{
    if (stored.isNull())
        return QString();
    if (m_displayFormat.isEmpty())
        return values::plainText(stored);
    if (values::isFloat(stored))
        return FormatFloat(m_displayFormat, stored.toDouble());
    if (values::isInteger(stored) || values::isDecimal(stored)) {
        // The decimal route keeps the digits exact. Double serves as the fallback for a value that
        // does not convert to a decimal.
        if (const auto d = values::toDecimal(stored))
            return FormatDecimal(m_displayFormat, *d);
        return FormatFloat(m_displayFormat, stored.toDouble());
    }
    switch (stored.metaType().id()) {
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        return FormatDateTime(m_displayFormat, *values::dateTimeOf(stored));
    default:
        return values::plainText(stored);
    }
}

QString TField::DisplayText() const
{
    return DisplayTextAt(m_dataSet->RecNo());
}

QString TField::DisplayTextAt(int recNo) const
{
    // Bypasses fieldValueOf(), so a ftBCD cell stored with six places is formatted from all six,
    // whereas AsString() sees four.
    return displayTextOf(m_dataSet->FieldValueAt(recNo, m_index));
}

void TField::SetDisplayFormat(const QString& format)
{
    if (format == m_displayFormat)
        return;
    // The new format must be stored before the notification, since whoever redraws in response
    // reads it through DisplayTextAt().
    m_displayFormat = format;
    m_dataSet->NotifyDataSetChanged();
}

} // namespace data
