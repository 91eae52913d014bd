// TVariantList: items in a list, and an open-addressing table that leads from each distinct value
// to its first position. Values are read in a canonical form, in place, so that equal numbers of
// different types meet without converting or copying anything per item: a select-all over a
// large list costs one table probe and one append per row.

#include "host/Vnobjutils.h"
#include "platform/ado/Decimal.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QTime>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// A value as items compare: nulls of every type alike; whole numbers as signed 64 bits
// (unsigned above that range) whatever their type; fractions as double or as a decimal without
// trailing zeros; texts, arrays and other types where they lie in the variant.
struct Canon {
    enum Kind : quint8 { Null,
        Signed,
        Unsigned,
        Double,
        Decimal,
        Bool,
        Text,
        List,
        Other };
    Kind kind = Null;
    int scale = 0; // Decimal
    qint64 i = 0; // Signed, Bool, the mantissa of Decimal
    quint64 u = 0; // Unsigned
    double d = 0; // Double
    const QVariant* v = nullptr; // Text, List, Other
};

Canon signedWhole(qint64 i)
{
    Canon c;
    c.kind = Canon::Signed;
    c.i = i;
    return c;
}

Canon unsignedWhole(quint64 u)
{
    if (u <= quint64(std::numeric_limits<qint64>::max()))
        return signedWhole(qint64(u));
    Canon c;
    c.kind = Canon::Unsigned;
    c.u = u;
    return c;
}

Canon fraction(double d)
{
    if (std::isfinite(d) && std::trunc(d) == d) {
        if (d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return signedWhole(qint64(d));
        if (d >= 0 && d < 18446744073709551616.0)
            return unsignedWhole(quint64(d));
    }
    Canon c;
    c.kind = Canon::Double;
    c.d = d;
    return c;
}

Canon decimal(const ado::Decimal& value)
{
    std::int64_t mantissa = value.mantissa();
    int scale = value.scale();
    while (scale > 0 && mantissa % 10 == 0) {
        mantissa /= 10;
        --scale;
    }
    if (scale <= 0)
        return signedWhole(mantissa);
    Canon c;
    c.kind = Canon::Decimal;
    c.i = mantissa;
    c.scale = scale;
    return c;
}

Canon inPlace(Canon::Kind kind, const QVariant& v)
{
    Canon c;
    c.kind = kind;
    c.v = &v;
    return c;
}

template <typename T>
const T& as(const QVariant& v)
{
    return *static_cast<const T*>(v.constData());
}

Canon canonOf(const QVariant& v)
{
    if (v.isNull()) // also a null typed by its field
        return {};
    switch (v.typeId()) {
    case QMetaType::Int:
        return signedWhole(as<int>(v));
    case QMetaType::Long:
        return signedWhole(as<long>(v));
    case QMetaType::LongLong:
        return signedWhole(as<qlonglong>(v));
    case QMetaType::Short:
        return signedWhole(as<short>(v));
    case QMetaType::Char:
        return signedWhole(as<char>(v));
    case QMetaType::SChar:
        return signedWhole(as<signed char>(v));
    case QMetaType::UInt:
        return unsignedWhole(as<uint>(v));
    case QMetaType::ULong:
        return unsignedWhole(as<ulong>(v));
    case QMetaType::ULongLong:
        return unsignedWhole(as<qulonglong>(v));
    case QMetaType::UShort:
        return unsignedWhole(as<ushort>(v));
    case QMetaType::UChar:
        return unsignedWhole(as<uchar>(v));
    case QMetaType::Float:
        return fraction(as<float>(v));
    case QMetaType::Double:
        return fraction(as<double>(v));
    case QMetaType::Bool: {
        Canon c;
        c.kind = Canon::Bool;
        c.i = as<bool>(v) ? 1 : 0;
        return c;
    }
    case QMetaType::QString:
        return inPlace(Canon::Text, v);
    case QMetaType::QVariantList:
        return inPlace(Canon::List, v);
    default:
        break;
    }
    if (v.typeId() == qMetaTypeId<ado::Decimal>())
        return decimal(as<ado::Decimal>(v));
    return inPlace(Canon::Other, v);
}

bool same(const Canon& a, const Canon& b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case Canon::Null:
        return true;
    case Canon::Signed:
    case Canon::Bool:
        return a.i == b.i;
    case Canon::Unsigned:
        return a.u == b.u;
    case Canon::Double:
        return a.d == b.d;
    case Canon::Decimal:
        return a.i == b.i && a.scale == b.scale;
    case Canon::Text:
        return as<QString>(*a.v) == as<QString>(*b.v);
    case Canon::List: {
        const QVariantList& x = as<QVariantList>(*a.v);
        const QVariantList& y = as<QVariantList>(*b.v);
        if (x.size() != y.size())
            return false;
        for (qsizetype k = 0; k < x.size(); ++k) {
            if (!same(canonOf(x[k]), canonOf(y[k])))
                return false;
        }
        return true;
    }
    case Canon::Other:
        return a.v->typeId() == b.v->typeId() && *a.v == *b.v;
    }
    return false;
}

// Spreads the bits, so that consecutive numbers land in distant slots of the table.
size_t mix(quint64 x)
{
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return size_t(x);
}

// Types without a hash of their own share one value per type; equality still decides.
size_t hashOther(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        return qHash(as<QByteArray>(v));
    case QMetaType::QDate:
        return qHash(as<QDate>(v));
    case QMetaType::QTime:
        return qHash(as<QTime>(v));
    case QMetaType::QDateTime:
        return qHash(as<QDateTime>(v));
    default:
        return size_t(v.typeId());
    }
}

size_t hashOf(const Canon& c);

size_t hashList(const QVariantList& items, quint64 kind)
{
    quint64 h = kind ^ quint64(items.size());
    for (const QVariant& item : items)
        h = mix(h ^ hashOf(canonOf(item)));
    return h;
}

size_t hashOf(const Canon& c)
{
    const quint64 kind = quint64(c.kind) * 0x9e3779b97f4a7c15ULL;
    switch (c.kind) {
    case Canon::Null:
        return mix(kind);
    case Canon::Signed:
        // The lowest three bits stay in place: consecutive numbers, as row IDs mostly are, take
        // neighbouring slots, so that a walk over many rows reads and fills the table in order.
        return (mix(kind ^ (quint64(c.i) >> 3)) << 3) | (quint64(c.i) & 7);
    case Canon::Bool:
        return mix(kind ^ quint64(c.i));
    case Canon::Unsigned:
        return mix(kind ^ c.u);
    case Canon::Double:
        return mix(kind ^ quint64(qHash(c.d)));
    case Canon::Decimal:
        return mix(kind ^ quint64(c.i) ^ (quint64(c.scale) << 56));
    case Canon::Text:
        return mix(kind ^ quint64(qHash(as<QString>(*c.v))));
    case Canon::List:
        return hashList(as<QVariantList>(*c.v), kind);
    case Canon::Other:
        return mix(kind ^ quint64(hashOther(*c.v)));
    }
    return 0;
}

constexpr size_t minimumTable = 16;

} // namespace

struct TVariantList::Private {
    QVariantList items;
    std::vector<size_t> hashes; // of each item's value, parallel to items
    // Linear probing, at most half full: 1 + the position of the first item of a value; 0 is free.
    std::vector<int> table = std::vector<int>(minimumTable, 0);
    size_t filled = 0;

    size_t mask() const { return table.size() - 1; }

    struct Probe {
        int position; // first item of the value; -1 when none
        size_t slot; // where it is, or the free slot where it would go
    };
    Probe find(const Canon& value, size_t hash) const
    {
        for (size_t slot = hash & mask();; slot = (slot + 1) & mask()) {
            const int taken = table[slot];
            if (taken == 0)
                return {-1, slot};
            const int position = taken - 1;
            if (hashes[size_t(position)] == hash && same(canonOf(items[position]), value))
                return {position, slot};
        }
    }

    void growFor(size_t count)
    {
        if (count * 2 <= table.size())
            return;
        size_t size = table.size();
        while (count * 2 > size)
            size *= 2;
        std::vector<int> old(size, 0);
        old.swap(table);
        for (const int taken : old) {
            if (taken == 0)
                continue;
            size_t slot = hashes[size_t(taken - 1)] & mask();
            while (table[slot] != 0)
                slot = (slot + 1) & mask();
            table[slot] = taken;
        }
    }

    // Frees a slot and moves later entries of its run back, so that every probe still reaches them.
    void erase(size_t slot)
    {
        size_t next = slot;
        for (;;) {
            next = (next + 1) & mask();
            const int taken = table[next];
            if (taken == 0)
                break;
            const size_t home = hashes[size_t(taken - 1)] & mask();
            const bool staysBehindGap = slot <= next ? (home > slot && home <= next) : (home > slot || home <= next);
            if (!staysBehindGap) {
                table[slot] = taken;
                slot = next;
            }
        }
        table[slot] = 0;
        --filled;
    }
};

TVariantList::TVariantList()
    : d(std::make_unique<Private>())
{
}

TVariantList::~TVariantList() = default;

int TVariantList::Add(const QVariant& item)
{
    const int position = int(d->items.size());
    const Canon value = canonOf(item);
    const size_t hash = hashOf(value);
    d->growFor(d->filled + 1);
    const Private::Probe probe = d->find(value, hash);
    if (probe.position < 0) {
        d->table[probe.slot] = position + 1;
        ++d->filled;
    }
    d->items.append(item);
    d->hashes.push_back(hash);
    return position;
}

int TVariantList::IndexOf(const QVariant& item) const
{
    const Canon value = canonOf(item);
    return d->find(value, hashOf(value)).position;
}

QVariant TVariantList::Get(int index) const
{
    return d->items.value(index);
}

void TVariantList::Delete(int index)
{
    if (index < 0 || index >= d->items.size())
        return;
    const size_t hash = d->hashes[size_t(index)];
    const Canon value = canonOf(d->items[index]);
    const Private::Probe probe = d->find(value, hash);
    if (probe.position == index) {
        int later = index + 1;
        while (later < d->items.size()
            && !(d->hashes[size_t(later)] == hash && same(canonOf(d->items[later]), value)))
            ++later;
        if (later < d->items.size())
            d->table[probe.slot] = later + 1;
        else
            d->erase(probe.slot);
    }
    d->items.removeAt(index);
    d->hashes.erase(d->hashes.begin() + index);
    for (int& taken : d->table) {
        if (taken > index + 1)
            --taken;
    }
}

int TVariantList::Count() const
{
    return int(d->items.size());
}

void TVariantList::Clear()
{
    d->items.clear();
    d->hashes.clear();
    std::fill(d->table.begin(), d->table.end(), 0);
    d->filled = 0;
}
