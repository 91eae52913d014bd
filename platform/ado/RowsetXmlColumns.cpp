#include "platform/ado/RowsetXmlColumns.h"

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
    for (RowStore::Column& c : m_columns)
        RowStore::reserve(c, rows, m_rowCount);
}

void ColumnFill::endRow()
{
    const std::size_t filled = std::size_t(m_rowCount) + 1;
    for (RowStore::Column& c : m_columns) {
        if (c.nulls.size() != filled)
            RowStore::appendNull(c);
    }
    m_rowCount = int(filled);
}

std::shared_ptr<RowStore> ColumnFill::finish()
{
    return std::make_shared<RowStore>(std::move(m_columns), m_rowCount);
}

} // namespace ado::rowsetxml
