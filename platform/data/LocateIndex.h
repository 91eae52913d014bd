#pragma once
// Hash index of one key field over a dataset's current view, so that a series of Locate calls
// (re-checking every ticked row after a reload) costs one pass instead of one pass per call.
// Candidates are still confirmed with the same matching rule as a plain walk, so the index only
// narrows the search and never changes its answer.

#include "platform/data/DataSet.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace data::detail {

class LocateIndex {
public:
    // How stored values of a field type are keyed; nullopt: the type is walked, not indexed.
    enum class Kind { Text, Exact, Float };
    static std::optional<Kind> kindOf(TFieldType type);

    LocateIndex(const TDataSet& dataSet, int fieldIndex, Kind kind, bool caseInsensitive, quint64 generation);

    bool fits(int fieldIndex, bool caseInsensitive, quint64 generation, int recordCount) const
    {
        return m_field == fieldIndex && m_caseInsensitive == caseInsensitive && m_generation == generation
            && m_recordCount == recordCount;
    }
    // Record numbers (ascending) whose value may equal the key; nullptr when none can.
    // nullopt when the key cannot be keyed for this field (the caller walks instead).
    std::optional<const std::vector<int>*> candidates(const QVariant& key) const;

private:
    std::optional<QString> keyOfStored(const QVariant& value) const;

    int m_field;
    Kind m_kind;
    bool m_caseInsensitive;
    quint64 m_generation;
    int m_recordCount;
    bool m_complete = true; // false when a stored value could not be keyed: every search walks
    std::vector<int> m_nulls;
    QHash<QString, std::vector<int>> m_buckets;
};

} // namespace data::detail
