#pragma once
// The order in which a recordset shows the rows of its store: the rows its filter lets through,
// arranged by its sort. Views are immutable and cached per store family (a recordset and its
// clones), so a clone given the same filter and sort text reuses the index instead of
// filtering and sorting the rows again.

#include "platform/ado/RowStore.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace ado {

struct SortKey {
    int column = 0;
    bool descending = false;
};

namespace sorting {

// "field [ASC|DESC], ..." with bracketed names allowed; throws ado::Error (Kind::Criteria).
std::vector<SortKey> parse(QStringView text, const RowStore& store);
// Store rows in sorted order; equal keys keep store order; nulls first ascending, last descending.
std::vector<int> order(const RowStore& store, const std::vector<SortKey>& keys);

} // namespace sorting

struct RecordView {
    std::vector<int> rows; // store row at each position (index 0 = position 1)
    std::vector<int> positionOf; // 1-based position of each store row; 0 when the filter hides it
};
using RecordViewPtr = std::shared_ptr<const RecordView>;

class ViewCache {
public:
    explicit ViewCache(RowStorePtr store);
    // Throws ado::Error (Kind::Criteria) for a filter or sort text that cannot be used.
    RecordViewPtr view(const QString& filter, const QString& sort);

private:
    template <typename V>
    struct Entry {
        V value;
        std::uint64_t lastUse = 0;
    };
    template <typename K, typename V>
    void remember(std::map<K, Entry<V>>& map, const K& key, V value, size_t capacity);

    std::shared_ptr<const std::vector<std::uint8_t>> matchesOf(const QString& filter);
    std::shared_ptr<const std::vector<int>> orderOf(const QString& sort);

    RowStorePtr m_store;
    std::mutex m_mutex;
    std::uint64_t m_tick = 0;
    std::map<QString, Entry<std::shared_ptr<const std::vector<std::uint8_t>>>> m_filters;
    std::map<QString, Entry<std::shared_ptr<const std::vector<int>>>> m_sorts;
    std::map<std::pair<QString, QString>, Entry<RecordViewPtr>> m_views;
};

} // namespace ado
