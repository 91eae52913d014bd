// TVariantList: items in a list, and a hash from each distinct value to its first position.
// Values are brought to a canonical form first so that equal numbers of different types meet.

#include "host/Vnobjutils.h"
#include "platform/ado/Decimal.h"

#include <QHash>

#include <cmath>
#include <limits>

namespace {

// Nulls of every type become the null QVariant. Integral numbers become qlonglong (qulonglong above its range) whatever their type;
// fractions stay double or ado::Decimal (trailing zeros dropped); arrays element by element.
QVariant canonical(const QVariant& v)
{
    if (v.isNull()) // also a null typed by its field
        return QVariant();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return QVariant(v.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar: {
        const qulonglong u = v.toULongLong();
        if (u <= qulonglong(std::numeric_limits<qlonglong>::max()))
            return QVariant(qlonglong(u));
        return QVariant(u);
    }
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (std::isfinite(d) && std::trunc(d) == d) {
            if (d >= -9223372036854775808.0 && d < 9223372036854775808.0)
                return QVariant(qlonglong(d));
            if (d >= 0 && d < 18446744073709551616.0)
                return QVariant(qulonglong(d));
        }
        return QVariant(d);
    }
    case QMetaType::QVariantList: {
        QVariantList items = v.toList();
        for (QVariant& item : items)
            item = canonical(item);
        return items;
    }
    default:
        break;
    }
    if (v.typeId() == qMetaTypeId<ado::Decimal>()) {
        std::int64_t mantissa = v.value<ado::Decimal>().mantissa();
        int scale = v.value<ado::Decimal>().scale();
        while (scale > 0 && mantissa % 10 == 0) {
            mantissa /= 10;
            --scale;
        }
        if (scale <= 0)
            return QVariant(qlonglong(mantissa));
        return QVariant::fromValue(ado::Decimal(mantissa, scale));
    }
    return v;
}

bool sameCanonical(const QVariant& a, const QVariant& b)
{
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    if (a.typeId() != b.typeId())
        return false;
    if (a.typeId() == QMetaType::QVariantList) {
        const QVariantList x = a.toList();
        const QVariantList y = b.toList();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!sameCanonical(x[i], y[i]))
                return false;
        }
        return true;
    }
    return a == b;
}

// Types without a hash of their own share one bucket per type; equality still decides.
size_t hashCanonical(const QVariant& v, size_t seed)
{
    if (!v.isValid())
        return qHash(0, seed);
    seed = qHashMulti(seed, v.typeId());
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return qHash(v.toLongLong(), seed);
    case QMetaType::ULongLong:
        return qHash(v.toULongLong(), seed);
    case QMetaType::Double:
        return qHash(v.toDouble(), seed);
    case QMetaType::QString:
        return qHash(v.toString(), seed);
    case QMetaType::Bool:
        return qHash(v.toBool(), seed);
    case QMetaType::QVariantList: {
        const QVariantList items = v.toList();
        for (const QVariant& item : items)
            seed = hashCanonical(item, seed);
        return qHashMulti(seed, items.size());
    }
    default:
        break;
    }
    if (v.typeId() == qMetaTypeId<ado::Decimal>()) {
        const ado::Decimal decimal = v.value<ado::Decimal>();
        return qHashMulti(seed, qlonglong(decimal.mantissa()), decimal.scale());
    }
    return seed;
}

struct Key {
    QVariant value; // canonical
    size_t hash = 0;

    explicit Key(const QVariant& v)
        : value(canonical(v))
        , hash(hashCanonical(value, 0))
    {
    }
    friend bool operator==(const Key& a, const Key& b) { return a.hash == b.hash && sameCanonical(a.value, b.value); }
};

size_t qHash(const Key& key, size_t seed)
{
    return key.hash ^ seed;
}

} // namespace

struct TVariantList::Private {
    QVariantList items;
    QList<Key> keys; // parallel to items
    QHash<Key, int> first; // position of the first item of each value
};

TVariantList::TVariantList()
    : d(std::make_unique<Private>())
{
}

TVariantList::~TVariantList() = default;

int TVariantList::Add(const QVariant& item)
{
    const int position = int(d->items.size());
    Key key(item);
    if (!d->first.contains(key))
        d->first.insert(key, position);
    d->items.append(item);
    d->keys.append(key);
    return position;
}

int TVariantList::IndexOf(const QVariant& item) const
{
    return d->first.value(Key(item), -1);
}

QVariant TVariantList::Get(int index) const
{
    return d->items.value(index);
}

void TVariantList::Delete(int index)
{
    if (index < 0 || index >= d->items.size())
        return;
    const Key key = d->keys[index];
    d->items.removeAt(index);
    d->keys.removeAt(index);
    for (auto it = d->first.begin(); it != d->first.end(); ++it) {
        if (it.value() > index)
            --it.value();
    }
    auto it = d->first.find(key);
    if (it.value() != index)
        return;
    for (int i = index; i < d->keys.size(); ++i) {
        if (d->keys[i] == key) {
            it.value() = i;
            return;
        }
    }
    d->first.erase(it);
}

int TVariantList::Count() const
{
    return int(d->items.size());
}

void TVariantList::Clear()
{
    d->items.clear();
    d->keys.clear();
    d->first.clear();
}
