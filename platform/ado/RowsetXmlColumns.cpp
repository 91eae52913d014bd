/*
 * Builds the columns of a RowStore row by row and hands them over whole. Column room runs ahead of
 * the row count, so the cell setters write in place; finish() trims the spare rows and moves the
 * columns out, which ends the fill's use.
 */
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
        // Offsets hold one entry more than rows: text r lies between offsets r and r + 1, so the
        // first start, 0, must exist beforehand.
        if (c.kind == ValueKind::String) {
            c.offsets.push_back(0);
            m_textColumns.push_back(m_columns.size());
        }
        m_columns.push_back(std::move(c));
    }
}

void ColumnFill::reserve(int rows)
{
    if (rows <= m_room)
        return;
    for (RowStore::Column& c : m_columns) {
        RowStore::reserve(c, rows, m_rowCount);
        RowStore::resize(c, rows);
    }
    m_room = rows;
}

void ColumnFill::grow()
{
    // Doubling keeps the number of regrowths small: room goes 0, 64, 128, 256.
    reserve(std::max(64, m_room * 2));
}

void ColumnFill::resize(int rows)
{
    for (RowStore::Column& c : m_columns)
        RowStore::resize(c, rows);
    m_room = rows;
}

std::shared_ptr<RowStore> ColumnFill::finish()
{
    resize(m_rowCount);
    return std::make_shared<RowStore>(std::move(m_columns), m_rowCount);
}

} // namespace ado::rowsetxml
