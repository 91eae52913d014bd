/*
 * Turns a filter text and a sort text into the list of store rows to show and the place of each
 * row in it, and keeps recent results. ViewCache::view() takes the lock, gets match flags from
 * matchesOf() and a row order from orderOf(), then walks that order and keeps the flagged rows. A
 * sort pulls one key per non-null cell out of the column, sorts keys together with row numbers,
 * and adds the nulls at one end. Filters, sorts and finished views are cached apart, so a new
 * pairing of a known filter and sort repeats neither step.
 */
#include "platform/ado/RecordView.h"

#include "platform/ado/Criteria.h"
#include "platform/ado/Error.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <optional>
#include <type_traits>

namespace ado {

namespace {

// Entry limits handed to remember(). Each must be at least 1, because eviction picks an entry from
// a map it takes to be non-empty.
constexpr size_t FilterCapacity = 12;
constexpr size_t SortCapacity = 8;
constexpr size_t ViewCapacity = 16;

template <typename T>
int three(const T& a, const T& b) { return a < b ? -1 : (b < a ? 1 : 0); }

// With three() alone a NaN would come out equal to every number, which breaks the strict weak
// ordering std::sort requires. Two NaNs are equal here, so they share a group.
int threeDouble(double a, double b)
{
    // NaN after every number, so the order stays total
    const bool na = std::isnan(a);
    const bool nb = std::isnan(b);
    if (na || nb)
        return na == nb ? 0 : (na ? 1 : -1);
    return three(a, b);
}

// One comparison covers both bounds: a byte below 'A' goes negative and wraps to a huge unsigned
// value. 'A' (65) becomes 'a' (97); bytes of multi-byte UTF-8 characters are 128 or more and stay
// as they are.
inline unsigned char foldByte(unsigned char c) { return unsigned(c - 'A') < 26u ? (unsigned char)(c + 32) : c; }

// UTF-8 bytes compare in code-point order; ASCII letters fold to lower case.
struct TextKey {
    std::uint64_t prefix; // the first eight folded bytes, for a quick first comparison
    // Points into the column's text buffer, so the column must not change while keys are in use.
    const unsigned char* bytes;
    std::uint32_t size;
};

TextKey textKey(const char* text, std::uint32_t n)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    // The first byte lands in the highest position, so comparing two prefixes as integers gives
    // byte order. "Ab" becomes 0x6162 followed by six zero bytes.
    std::uint64_t prefix = 0;
    for (std::uint32_t i = 0; i < 8; ++i)
        prefix = (prefix << 8) | (i < n ? foldByte(p[i]) : 0);
    return {prefix, p, n};
}

int threeText(const TextKey& a, const TextKey& b)
{
    if (a.prefix != b.prefix)
        return a.prefix < b.prefix ? -1 : 1;
    const std::uint32_t common = std::min(a.size, b.size);
    // The first eight bytes are known to be equal here, so the loop starts after them; for shorter
    // texts it does not run and the size decides, putting "ab" before "abc".
    for (std::uint32_t i = 8; i < common; ++i) {
        const unsigned char x = foldByte(a.bytes[i]);
        const unsigned char y = foldByte(b.bytes[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return three(a.size, b.size);
}

int threeBytes(const QByteArray* a, const QByteArray* b)
{
    // memcmp compares unsigned bytes and promises only the sign of its result, hence the reduction
    // to -1 or 1. When one value is the start of the other, the shorter comes first.
    const int c = std::memcmp(a->constData(), b->constData(), size_t(std::min(a->size(), b->size())));
    return c != 0 ? (c < 0 ? -1 : 1) : three(a->size(), b->size());
}

template <typename K>
struct Keyed {
    K key;
    int row;
};

// Lays out a sorted run of non-null rows with the nulls at their end and, when asked, gives each
// row the number of its group of equal keys. rowAt(i) is the i-th sorted row; sameKey(i) tells
// whether it has the key of the row before it.
template <typename RowAt, typename SameKey>
std::vector<int> assemble(size_t count, RowAt rowAt, SameKey sameKey, const std::vector<int>& nulls, bool descending,
    std::vector<std::uint32_t>* ranks, int rowCount)
{
    std::vector<int> out;
    out.reserve(size_t(rowCount));
    // Groups are numbered in sorted order without gaps. Ascending keys 5, null, 5, 2 in rows 0 to
    // 3 give the order 1, 3, 0, 2 and the ranks 2, 0, 2, 1.
    std::uint32_t group = 0;
    if (ranks)
        ranks->assign(size_t(rowCount), 0);
    // Nulls rank below every value: they come first when ascending and last when descending. They
    // share one group, so a later sort key can still order the rows among them.
    const auto putNulls = [&] {
        if (nulls.empty())
            return;
        for (int r : nulls) {
            out.push_back(r);
            if (ranks)
                (*ranks)[size_t(r)] = group;
        }
        ++group;
    };
    if (!descending)
        putNulls();
    for (size_t i = 0; i < count; ++i) {
        const int row = rowAt(i);
        if (ranks) {
            // sameKey() looks at the row before, so it must not be asked about the first one.
            if (i > 0 && !sameKey(i))
                ++group;
            (*ranks)[size_t(row)] = group;
        }
        out.push_back(row);
    }
    // Closes the last group of values; without this, nulls that follow in a descending sort would
    // share its number.
    if (count > 0)
        ++group;
    if (descending)
        putNulls();
    return out;
}

// Integer keys whose spread leaves room for the row number are packed with it into one 64-bit
// word, so the sort moves and compares plain words; ties fall to the row, keeping store order.
template <typename K>
std::optional<std::vector<int>> sortPacked(const std::vector<Keyed<K>>& keyed, const std::vector<int>& nulls,
    bool descending, std::vector<std::uint32_t>* ranks, int rowCount)
{
    if (keyed.empty())
        return std::nullopt;
    // Keys are stored as their distance from one end of the range, so only the spread matters and
    // not their size or sign.
    K lo = keyed.front().key;
    K hi = lo;
    for (const auto& e : keyed) {
        lo = std::min(lo, e.key);
        hi = std::max(hi, e.key);
    }
    // With 1000 rows the row number takes 10 bits, which leaves 54 for the key distance. The
    // spread is taken in 128 bits because the difference of two 64-bit keys can overflow 64.
    const int rowBits = std::bit_width(unsigned(rowCount));
    const auto spread = static_cast<unsigned __int128>(__int128(hi) - __int128(lo));
    if (rowBits >= 64 || (spread >> (64 - rowBits)) != 0)
        return std::nullopt;
    std::vector<std::uint64_t> packed;
    packed.reserve(keyed.size());
    for (const auto& e : keyed) {
        // Descending measures from the highest key, so the largest gets 0 and sorts first. The row
        // bits are not reversed, so equal keys still come out in ascending row order.
        const auto k = std::uint64_t(descending ? __int128(hi) - __int128(e.key) : __int128(e.key) - __int128(lo));
        packed.push_back((k << rowBits) | std::uint64_t(e.row));
    }
    std::sort(packed.begin(), packed.end());
    const std::uint64_t rowMask = (std::uint64_t(1) << rowBits) - 1;
    return assemble(
        packed.size(), [&](size_t i) { return int(packed[i] & rowMask); },
        [&](size_t i) { return (packed[i] >> rowBits) == (packed[i - 1] >> rowBits); }, nulls, descending, ranks,
        rowCount);
}

template <typename K, typename Cmp>
std::vector<int> arrange(std::vector<Keyed<K>>& keyed, const std::vector<int>& nulls, bool descending, Cmp cmp,
    std::vector<std::uint32_t>* ranks, int rowCount)
{
    if constexpr (std::is_integral_v<K>) {
        // No result means the spread is too wide or every cell is null; both go on to the general
        // sort below, which also copes with an empty key list.
        if (auto packed = sortPacked(keyed, nulls, descending, ranks, rowCount))
            return std::move(*packed);
    }
    // Descending swaps the keys instead of reversing the whole result, so the tie on the row
    // number stays ascending. The tie is needed because std::sort is not stable.
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed<K>& a, const Keyed<K>& b) {
        const int c = descending ? cmp(b.key, a.key) : cmp(a.key, b.key);
        return c != 0 ? c < 0 : a.row < b.row;
    });
    return assemble(
        keyed.size(), [&](size_t i) { return keyed[i].row; },
        [&](size_t i) { return cmp(keyed[i - 1].key, keyed[i].key) == 0; }, nulls, descending, ranks, rowCount);
}

// Takes nulls out before any key is read, so extract() is not called for a null cell and the
// comparators need no null case. Nulls are gathered in store order and stay in it.
template <typename K, typename Extract, typename Cmp>
std::vector<int> sortBy(const RowStore::Column& col, int n, bool descending, Extract extract, Cmp cmp,
    std::vector<std::uint32_t>* ranks)
{
    std::vector<Keyed<K>> keyed;
    keyed.reserve(size_t(n));
    std::vector<int> nulls;
    for (int r = 0; r < n; ++r) {
        if (col.nulls[size_t(r)])
            nulls.push_back(r);
        else
            keyed.push_back({extract(size_t(r)), r});
    }
    return arrange(keyed, nulls, descending, cmp, ranks, n);
}

// Picks the key type and comparison that suit how the column holds its values. Ranks are filled
// only when the caller passes a vector for them.
std::vector<int> singleOrder(const RowStore& store, const SortKey& key, std::vector<std::uint32_t>* ranks)
{
    const RowStore::Column& col = store.column(key.column);
    const int n = store.rowCount();
    const bool desc = key.descending;
    switch (col.kind) {
    case ValueKind::Integer:
    case ValueKind::Boolean:
    case ValueKind::DateTime:
    case ValueKind::Date:
    case ValueKind::Time:
        return sortBy<std::int64_t>(
            col, n, desc, [&](size_t r) { return col.ints[r]; }, three<std::int64_t>, ranks);
    case ValueKind::Unsigned:
        // Unsigned values sit in the signed column, so they are cast back; otherwise those from
        // 2^63 up would sort as negative.
        return sortBy<std::uint64_t>(
            col, n, desc, [&](size_t r) { return std::uint64_t(col.ints[r]); },
            three<std::uint64_t>, ranks);
    case ValueKind::Float:
        return sortBy<double>(
            col, n, desc, [&](size_t r) { return col.doubles[r]; }, threeDouble, ranks);
    case ValueKind::Decimal: {
        // One scale for all values: the finest in the column. Plain 64-bit keys when they fit.
        int scale = 0;
        // Mantissas compare directly only at one scale. With a finest scale of 4, the value 12.5
        // held as 125 at scale 1 becomes 125 * 1000 = 125000.
        for (size_t r = 0; r < size_t(n); ++r) {
            if (!col.nulls[r])
                scale = std::max<int>(scale, col.scales[r]);
        }
        std::int64_t pow10[Decimal::MaxScale + 1];
        pow10[0] = 1;
        for (int i = 1; i <= Decimal::MaxScale; ++i)
            pow10[i] = pow10[i - 1] * 10;
        // A trial run of every multiplication, so the extractor below can multiply without a
        // check. A single overflow sends the whole column to the wide keys, as all keys must have
        // one type.
        bool fits = true;
        for (size_t r = 0; r < size_t(n) && fits; ++r) {
            std::int64_t scaled = 0;
            if (!col.nulls[r])
                fits = !__builtin_mul_overflow(col.ints[r], pow10[scale - col.scales[r]], &scaled);
        }
        if (fits) {
            return sortBy<std::int64_t>(
                col, n, desc,
                [&](size_t r) { return col.ints[r] * pow10[scale - col.scales[r]]; }, three<std::int64_t>, ranks);
        }
        return sortBy<__int128>(
            col, n, desc,
            [&](size_t r) {
                // A 64-bit mantissa times at most 10^18 stays below 2^123, so this cannot
                // overflow.
                __int128 m = col.ints[r];
                for (int i = col.scales[r]; i < scale; ++i)
                    m *= 10;
                return m;
            },
            three<__int128>, ranks);
    }
    case ValueKind::String:
        return sortBy<TextKey>(
            col, n, desc,
            [&](size_t r) { return textKey(col.utf8.data() + col.offsets[r], col.offsets[r + 1] - col.offsets[r]); },
            threeText, ranks);
    case ValueKind::Binary:
        return sortBy<const QByteArray*>(
            col, n, desc, [&](size_t r) { return &col.bytes[r]; }, threeBytes, ranks);
    }
    return {};
}

[[noreturn]] void failSort(QStringView text, const QString& problem)
{
    // Both parts go in through one arg() call, so a "%1" or "%2" typed in the sort text is not
    // taken for a placeholder.
    throw Error(Error::Kind::Criteria, QStringLiteral("Sort \"%1\": %2.").arg(text.toString(), problem));
}

} // namespace

namespace sorting {

std::vector<SortKey> parse(QStringView text, const RowStore& store)
{
    std::vector<SortKey> keys;
    for (QStringView item : text.split(u',')) {
        item = item.trimmed();
        if (item.isEmpty())
            failSort(text, QStringLiteral("a field name is missing"));
        SortKey key;
        // Looks for the last blank, since only the last word can be a direction. In "Ship Date
        // DESC" it splits off DESC; in "Ship Date" the word Date is no direction and the name
        // stays whole. A lone "DESC" has no blank and is read as a field name.
        qsizetype blank = item.size() - 1;
        while (blank > 0 && !item[blank].isSpace())
            --blank;
        if (blank > 0) {
            const QStringView word = item.sliced(blank + 1);
            const bool asc = word.compare(QLatin1StringView("ASC"), Qt::CaseInsensitive) == 0;
            const bool desc = word.compare(QLatin1StringView("DESC"), Qt::CaseInsensitive) == 0;
            if (asc || desc) {
                key.descending = desc;
                item = item.first(blank).trimmed();
            }
        }
        if (item.startsWith(u'[')) {
            // The size test refuses "[]", which holds no name.
            if (!item.endsWith(u']') || item.size() < 3)
                failSort(text, QStringLiteral("the bracketed name %1 is not closed").arg(item.toString()));
            item = item.sliced(1, item.size() - 2).trimmed();
        }
        key.column = store.indexOf(item);
        if (key.column < 0)
            failSort(text, QStringLiteral("the recordset has no field \"%1\"").arg(item.toString()));
        keys.push_back(key);
    }
    return keys;
}

// Several keys are reduced to ranks, one sort per column, so the final sort compares small
// integers whatever the field types. With ranks 1, 0, 1 for the first key and 1, 0, 2 for the
// second, the rows come out as 1, 0, 2. No keys at all gives store order.
std::vector<int> order(const RowStore& store, const std::vector<SortKey>& keys)
{
    if (keys.size() == 1)
        return singleOrder(store, keys.front(), nullptr);
    std::vector<std::vector<std::uint32_t>> ranks(keys.size());
    for (size_t k = 0; k < keys.size(); ++k)
        singleOrder(store, keys[k], &ranks[k]);
    std::vector<int> rows(size_t(store.rowCount()));
    std::iota(rows.begin(), rows.end(), 0);
    std::sort(rows.begin(), rows.end(), [&](int a, int b) {
        for (const auto& rank : ranks) {
            if (rank[size_t(a)] != rank[size_t(b)])
                return rank[size_t(a)] < rank[size_t(b)];
        }
        return a < b;
    });
    return rows;
}

} // namespace sorting

ViewCache::ViewCache(RowStorePtr store)
    : m_store(std::move(store))
{
}

template <typename K, typename V>
void ViewCache::remember(std::map<K, Entry<V>>& map, const K& key, V value, size_t capacity)
{
    // Drops the entry used longest ago. The tick rises with each use, so no two entries tie, and a
    // linear scan is enough for maps this small. Callers come here after a failed lookup, so the
    // key is new. A holder of the evicted shared pointer keeps its data.
    if (map.size() >= capacity) {
        auto oldest = map.begin();
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (it->second.lastUse < oldest->second.lastUse)
                oldest = it;
        }
        map.erase(oldest);
    }
    map[key] = Entry<V>{std::move(value), ++m_tick};
}

// Takes no lock itself: view() already holds the mutex, which guards the maps and the tick.
// orderOf() relies on the same.
std::shared_ptr<const std::vector<std::uint8_t>> ViewCache::matchesOf(const QString& filter)
{
    if (auto it = m_filters.find(filter); it != m_filters.end()) {
        it->second.lastUse = ++m_tick;
        return it->second.value;
    }
    // Parsing and binding happen once, before the row loop. If either throws, nothing has been
    // stored, so the same text is parsed again next time.
    const RowMatcher matcher(criteria::parse(filter), *m_store);
    const int n = m_store->rowCount();
    auto matches = std::make_shared<std::vector<std::uint8_t>>(size_t(n));
    for (int r = 0; r < n; ++r)
        (*matches)[size_t(r)] = matcher.matches(r) ? 1 : 0;
    remember(m_filters, filter, std::shared_ptr<const std::vector<std::uint8_t>>(matches), FilterCapacity);
    return matches;
}

std::shared_ptr<const std::vector<int>> ViewCache::orderOf(const QString& sort)
{
    if (auto it = m_sorts.find(sort); it != m_sorts.end()) {
        it->second.lastUse = ++m_tick;
        return it->second.value;
    }
    // The order covers all rows of the store, whatever the filter, so it can be reused with any
    // filter.
    auto rows = std::make_shared<const std::vector<int>>(sorting::order(*m_store, sorting::parse(sort, *m_store)));
    remember(m_sorts, sort, std::shared_ptr<const std::vector<int>>(rows), SortCapacity);
    return rows;
}

RecordViewPtr ViewCache::view(const QString& filter, const QString& sort)
{
    const std::lock_guard lock(m_mutex);
    // Trimming lets texts that differ only in outer blanks share one entry, and makes an all-blank
    // text count as no filter or sort.
    std::pair<QString, QString> key(filter.trimmed(), sort.trimmed());
    if (auto it = m_views.find(key); it != m_views.end()) {
        it->second.lastUse = ++m_tick;
        return it->second.value;
    }
    // A null pointer stands for "every row" here and for "store order" below. Should the sort text
    // throw, the filter's flags stay cached but no view is stored.
    const auto matches = key.first.isEmpty() ? nullptr : matchesOf(key.first);
    const auto order = key.second.isEmpty() ? nullptr : orderOf(key.second);
    const int n = m_store->rowCount();
    auto view = std::make_shared<RecordView>();
    // Positions count from 1, so the initial 0 marks a row that is not in the view. If rows 1 and
    // 3 of four match, rows is 1, 3 and positionOf is 0, 1, 0, 2.
    view->positionOf.assign(size_t(n), 0);
    if (!matches && !order) {
        view->rows.resize(size_t(n));
        std::iota(view->rows.begin(), view->rows.end(), 0);
        std::iota(view->positionOf.begin(), view->positionOf.end(), 1);
    } else {
        const auto add = [&](int r) {
            if (matches && !(*matches)[size_t(r)])
                return;
            view->rows.push_back(r);
            // Must follow the push, as the new size is the row's position.
            view->positionOf[size_t(r)] = int(view->rows.size());
        };
        // Counting the ones gives the exact size, since matchesOf() writes nothing but 0 and 1.
        view->rows.reserve(matches ? size_t(std::count(matches->begin(), matches->end(), 1)) : size_t(n));
        if (order) {
            for (int r : *order)
                add(r);
        } else {
            for (int r = 0; r < n; ++r)
                add(r);
        }
    }
    RecordViewPtr out = view;
    remember(m_views, key, out, ViewCapacity);
    return out;
}

} // namespace ado
