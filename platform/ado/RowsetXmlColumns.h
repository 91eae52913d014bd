#pragma once
// The columns of a store as the rowset reader fills them: a row at a time, each value already in
// its column's kind and checked against its field, appended where it belongs without a call and
// a check of kind per cell. What RowStore's setters build; the store takes the columns whole.

#include "platform/ado/RowStore.h"

#include <QByteArray>

#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

namespace ado::rowsetxml {

class ColumnFill {
public:
    explicit ColumnFill(std::vector<FieldDef> fields);

    int rowCount() const { return m_rowCount; }
    // Room for `rows` rows in all; texts get room in proportion to those stored so far.
    void reserve(int rows);

    // Values of the current row, each column at most once.
    // The value as the column's ints hold it (Integer, Unsigned, Boolean, DateTime, Date, Time).
    void setInt64(int col, std::int64_t v) { set(col).ints.push_back(v); }
    void setDouble(int col, double v) { set(col).doubles.push_back(v); }
    void setDecimal(int col, std::int64_t mantissa, std::uint8_t scale)
    {
        RowStore::Column& c = set(col);
        c.ints.push_back(mantissa);
        c.scales.push_back(scale);
    }
    // Well-formed UTF-8; false (nothing set) when the column's texts would outgrow their offsets.
    bool setText(int col, std::string_view text)
    {
        RowStore::Column& c = m_columns[std::size_t(col)];
        if (text.size() > std::numeric_limits<std::uint32_t>::max() - c.utf8.size())
            return false;
        c.utf8.insert(c.utf8.end(), text.begin(), text.end());
        c.offsets.push_back(std::uint32_t(c.utf8.size()));
        c.nulls.push_back(0);
        return true;
    }
    void setBinary(int col, QByteArray bytes) { set(col).bytes.push_back(std::move(bytes)); }
    // Ends the row: the columns it did not set are null.
    void endRow();
    // The store of the rows filled; the fill is spent afterwards.
    std::shared_ptr<RowStore> finish();

private:
    RowStore::Column& set(int col)
    {
        RowStore::Column& c = m_columns[std::size_t(col)];
        c.nulls.push_back(0);
        return c;
    }

    std::vector<RowStore::Column> m_columns;
    int m_rowCount = 0;
};

} // namespace ado::rowsetxml
