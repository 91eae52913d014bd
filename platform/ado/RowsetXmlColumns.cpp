#include "platform/ado/RowsetXmlColumns.h"

#include <algorithm>

namespace ado::rowsetxml {

ColumnFill::ColumnFill(std::vector<FieldDef> fields)
{
    m_columns.reserve(fields.size());
    for (FieldDef& def : fields) {
        RowStore::Column c;
        c.kind = valueKind(def.type);
        c.def = std::move(def);
        if (c.kind == ValueKind::String)
            c.offsets.push_back(0);
        m_columns.push_back(std::move(c));
    }
}

void ColumnFill::reserve(int rows)
{
    const std::size_t n = std::size_t(std::max(rows, 0));
    for (RowStore::Column& c : m_columns) {
        c.nulls.reserve(n);
        switch (c.kind) {
        case ValueKind::Decimal:
            c.scales.reserve(n);
            c.ints.reserve(n);
            break;
        case ValueKind::Integer:
        case ValueKind::Unsigned:
        case ValueKind::Boolean:
        case ValueKind::DateTime:
        case ValueKind::Date:
        case ValueKind::Time:
            c.ints.reserve(n);
            break;
        case ValueKind::Float:
            c.doubles.reserve(n);
            break;
        case ValueKind::String:
            c.offsets.reserve(n + 1);
            if (m_rowCount > 0 && n > std::size_t(m_rowCount))
                c.utf8.reserve(std::size_t(double(c.utf8.size()) / m_rowCount * double(n)));
            break;
        case ValueKind::Binary:
            c.bytes.reserve(n);
            break;
        }
    }
}

void ColumnFill::endRow()
{
    const std::size_t filled = std::size_t(m_rowCount) + 1;
    for (RowStore::Column& c : m_columns) {
        if (c.nulls.size() == filled)
            continue;
        c.nulls.push_back(1);
        switch (c.kind) {
        case ValueKind::Decimal:
            c.scales.push_back(0);
            c.ints.push_back(0);
            break;
        case ValueKind::Integer:
        case ValueKind::Unsigned:
        case ValueKind::Boolean:
        case ValueKind::DateTime:
        case ValueKind::Date:
        case ValueKind::Time:
            c.ints.push_back(0);
            break;
        case ValueKind::Float:
            c.doubles.push_back(0.0);
            break;
        case ValueKind::String:
            c.offsets.push_back(std::uint32_t(c.utf8.size()));
            break;
        case ValueKind::Binary:
            c.bytes.emplace_back();
            break;
        }
    }
    m_rowCount = int(filled);
}

std::shared_ptr<RowStore> ColumnFill::finish()
{
    return std::make_shared<RowStore>(std::move(m_columns), m_rowCount);
}

} // namespace ado::rowsetxml
