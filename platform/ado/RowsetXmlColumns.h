#pragma once
// The columns of a store as the rowset reader fills them: a row at a time, each value already in
// its column's kind and checked against its field, written where it belongs without a call and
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

    // Starts a row, whose cells are null until set.
    void beginRow()
    {
        if (m_rowCount == m_room)
            grow();
    }
    // Values of the current row, each column at most once. The columns have room for the row
    // already, filled as nulls: a value is written in its place, without a check of room per cell.
    // The value as the column's ints hold it (Integer, Unsigned, Boolean, DateTime, Date, Time).
    void setInt64(int col, std::int64_t v) { set(col).ints[row()] = v; }
    void setDouble(int col, double v) { set(col).doubles[row()] = v; }
    void setDecimal(int col, std::int64_t mantissa, std::uint8_t scale)
    {
        RowStore::Column& c = set(col);
        c.ints[row()] = mantissa;
        c.scales[row()] = scale;
    }
    // Well-formed UTF-8; false (nothing set) when the column's texts would outgrow their offsets.
    bool setText(int col, std::string_view text)
    {
        RowStore::Column& c = m_columns[std::size_t(col)];
        if (text.size() > std::numeric_limits<std::uint32_t>::max() - c.utf8.size())
            return false;
        c.utf8.insert(c.utf8.end(), text.begin(), text.end());
        c.offsets[row() + 1] = std::uint32_t(c.utf8.size());
        c.nulls[row()] = 0;
        return true;
    }
    void setBinary(int col, QByteArray bytes) { set(col).bytes[row()] = std::move(bytes); }
    // Ends the row: the texts it did not set end where they start.
    void endRow()
    {
        const std::size_t r = row();
        for (const std::size_t col : m_textColumns) {
            RowStore::Column& c = m_columns[col];
            if (c.nulls[r])
                c.offsets[r + 1] = c.offsets[r];
        }
        ++m_rowCount;
    }
    // The store of the rows filled; the fill is spent afterwards.
    std::shared_ptr<RowStore> finish();

private:
    std::size_t row() const { return std::size_t(m_rowCount); }
    RowStore::Column& set(int col)
    {
        RowStore::Column& c = m_columns[std::size_t(col)];
        c.nulls[row()] = 0;
        return c;
    }
    void grow();
    void resize(int rows);

    std::vector<RowStore::Column> m_columns;
    std::vector<std::size_t> m_textColumns;
    int m_rowCount = 0;
    int m_room = 0; // rows the columns are sized for
};

} // namespace ado::rowsetxml
