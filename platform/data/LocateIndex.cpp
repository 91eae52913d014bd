/*
 * Reads one field of every record once and groups the record numbers by a text key made from the
 * value, with nulls kept apart. A lookup turns the searched value into the same kind of key and
 * returns its group. Stored and searched values must be keyed alike, or a matching record is
 * missed. An empty optional sends the caller to a full walk, while an optional holding nullptr is
 * the answer "none".
 */
#include "platform/data/LocateIndex.h"

#include "platform/data/Values.h"

#include <cmath>

namespace data::detail {

namespace {

// Equal decimals have one text once trailing zeros are gone: 1.50 and 1.5 and 15E-1 alike.
QString exactKey(const ado::Decimal& d)
{
    std::int64_t mantissa = d.mantissa();
    int scale = d.scale();
    // Zero divides by ten at every scale, so 0.00 ends as "0:0"; the scale test leaves a whole 100
    // as "100:0".
    while (scale > 0 && mantissa % 10 == 0) {
        mantissa /= 10;
        --scale;
    }
    return QString::number(mantissa) + QLatin1Char(':') + QString::number(scale);
}

std::optional<QString> floatKey(double d)
{
    if (std::isnan(d))
        return std::nullopt;
    // The comparison also catches -0.0, so both zeros share a key, and 17 significant digits keep
    // any two different doubles apart.
    return QString::number(d == 0 ? 0.0 : d, 'g', 17);
}

} // namespace

std::optional<LocateIndex::Kind> LocateIndex::kindOf(TFieldType type)
{
    switch (type) {
    case ftString:
    case ftWideString:
    case ftFixedChar:
    case ftFixedWideChar:
    case ftMemo:
    case ftWideMemo:
    case ftGuid:
        return Kind::Text;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
    case ftLongWord:
    case ftShortint:
    case ftByte:
    case ftBCD:
    case ftFMTBcd:
        return Kind::Exact;
    case ftFloat:
    case ftSingle:
        return Kind::Float;
    default:
        return std::nullopt;
    }
}

LocateIndex::LocateIndex(const TDataSet& dataSet, int fieldIndex, Kind kind, bool caseInsensitive, quint64 generation)
    : m_field(fieldIndex)
    , m_kind(kind)
    , m_caseInsensitive(caseInsensitive)
    , m_generation(generation)
    , m_recordCount(dataSet.RecordCount())
{
    m_buckets.reserve(m_recordCount);
    for (int recNo = 1; recNo <= m_recordCount; ++recNo) {
        const QVariant value = dataSet.FieldValueAt(recNo, fieldIndex);
        if (value.isNull()) {
            m_nulls.push_back(recNo);
            continue;
        }
        // A record without a key is in no group, so one such value, a NaN for instance, makes
        // every later lookup decline.
        if (const auto key = keyOfStored(value))
            m_buckets[*key].push_back(recNo);
        else
            m_complete = false;
    }
}

std::optional<QString> LocateIndex::keyOfStored(const QVariant& value) const
{
    switch (m_kind) {
    case Kind::Text:
        // Full case folding puts "É" and "é" together though KeyMatcher folds ASCII letters only;
        // the group may be too wide but not too narrow.
        return m_caseInsensitive ? value.toString().toCaseFolded() : value.toString();
    case Kind::Exact:
        if (const auto d = values::toDecimal(value))
            return exactKey(*d);
        return std::nullopt;
    case Kind::Float:
        return floatKey(value.toDouble());
    }
    return std::nullopt;
}

std::optional<const std::vector<int>*> LocateIndex::candidates(const QVariant& key) const
{
    if (!m_complete)
        return std::nullopt;
    if (key.isNull())
        return m_nulls.empty() ? nullptr : &m_nulls;
    std::optional<QString> text;
    switch (m_kind) {
    case Kind::Text: {
        const QString plain = values::plainText(key);
        text = m_caseInsensitive ? plain.toCaseFolded() : plain;
        break;
    }
    case Kind::Exact:
        // A floating-point key is compared as a double, which the exact keys cannot answer.
        if (values::isFloat(key))
            return std::nullopt;
        if (const auto d = values::toDecimal(key))
            text = exactKey(*d);
        else
            return std::nullopt;
        break;
    case Kind::Float:
        if (values::isDecimal(key))
            text = floatKey(key.value<ado::Decimal>().toDouble());
        else if (values::isFloat(key) || values::isInteger(key))
            text = floatKey(key.toDouble());
        else
            return std::nullopt;
        break;
    }
    // Only a NaN key gets here without text, and it equals no stored number.
    if (!text)
        return nullptr;
    const auto it = m_buckets.constFind(*text);
    return it == m_buckets.constEnd() ? nullptr : &*it;
}

} // namespace data::detail
