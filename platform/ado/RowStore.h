#pragma once
// The rows of a recordset, held column by column with typed storage: one allocation per column
// instead of one per cell, so that a 100,000-row result loads, sorts and filters fast.
// Texts stay UTF-8 as the rowset brought them (ill-formed bytes become U+FFFD) and become a
// QString only when a cell is read as a value, which the grid does for the cells it shows.
// A store is immutable once built; recordsets and their clones share it.

#include "platform/ado/Decimal.h"
#include "platform/ado/Field.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace ado {

class RowStore {
public:
    struct Column {
        FieldDef def;
        ValueKind kind = ValueKind::String;
        std::vector<std::uint8_t> nulls; // 1 = null, one per row
        // Integer, Unsigned (bit pattern), Boolean (0/1), DateTime (ms since 1970-01-01T00:00 wall clock),
        // Date (Julian day), Time (ms since midnight), Decimal (mantissa)
        std::vector<std::int64_t> ints;
        std::vector<std::uint8_t> scales; // Decimal: scale of each value
        std::vector<double> doubles; // Float
        std::vector<char> utf8; // String: all values one after the other, UTF-8
        std::vector<std::uint32_t> offsets; // String: value r is utf8[offsets[r], offsets[r+1])
        std::vector<QByteArray> bytes; // Binary
    };

    explicit RowStore(std::vector<FieldDef> fields);
    // Columns a reader filled itself, in bulk, as the setters would have: each column's kind that
    // of its field, its values and nulls for `rowCount` rows, its texts well-formed UTF-8.
    // Throws std::logic_error when the columns do not hold `rowCount` rows.
    RowStore(std::vector<Column> columns, int rowCount);

    int rowCount() const { return m_rowCount; }
    int fieldCount() const { return int(m_columns.size()); }
    const FieldDef& field(int col) const { return m_columns[size_t(col)].def; }
    const Column& column(int col) const { return m_columns[size_t(col)]; }
    // Field index by name, ASCII case ignored; -1 when none.
    int indexOf(QStringView name) const;

    bool isNull(int row, int col) const { return m_columns[size_t(col)].nulls[size_t(row)] != 0; }
    QVariant value(int row, int col) const; // null QVariant of the field's type when null
    // String columns only: the value's UTF-8 bytes without copying (empty for other kinds).
    std::string_view utf8(int row, int col) const
    {
        const Column& c = m_columns[size_t(col)];
        if (c.kind != ValueKind::String)
            return {};
        const std::uint32_t b = c.offsets[size_t(row)];
        return std::string_view(c.utf8.data() + b, c.offsets[size_t(row) + 1] - b);
    }

    // Building: rows are appended one at a time; a column not set in a row is null.
    void beginRow();
    void setNull(int col);
    void setInteger(int col, std::int64_t v);
    void setUnsigned(int col, std::uint64_t v);
    void setDouble(int col, double v);
    void setDecimal(int col, Decimal v);
    void setBoolean(int col, bool v);
    void setDateTimeMs(int col, std::int64_t msSinceEpoch);
    void setDateJulian(int col, std::int64_t julianDay);
    void setTimeMs(int col, std::int64_t msSinceMidnight);
    void setString(int col, QStringView v);
    void setStringUtf8(int col, const char* data, size_t size);
    // UTF-8 already checked to be well-formed (the rowset reader checks every byte it scans).
    void setCheckedUtf8(int col, std::string_view text);
    void setBinary(int col, QByteArray v);
    // Sets from a QVariant, converting to the column's kind; throws ado::Error (Kind::Xml) when the value does not fit.
    void setVariant(int col, const QVariant& v);
    void endRow();
    // Room for `rows` rows in all; texts get room in proportion to those stored so far.
    void reserve(int rows);

    // For readers that fill the columns themselves (see the constructor from columns):
    // a null of the column's kind appended; room for `rows` values, texts in proportion to the
    // `filled` rows stored so far; the column made `rows` long, the rows it gains null.
    static void appendNull(Column& column);
    static void reserve(Column& column, int rows, int filled);
    static void resize(Column& column, int rows);

private:
    Column& current(int col)
    {
        if (!m_inRow || col < 0 || size_t(col) >= m_columns.size())
            misplaced(col);
        return m_columns[size_t(col)];
    }
    [[noreturn]] void misplaced(int col) const;

    std::vector<Column> m_columns;
    int m_rowCount = 0;
    bool m_inRow = false;
};

using RowStorePtr = std::shared_ptr<const RowStore>;

} // namespace ado
