#pragma once
// A rowset's XML text written straight from a statement's columns, for both adapters: integers
// as they come, scaled integers as decimals, stored dates as they are written (checked, not
// converted), texts as UTF-8 escaped in place. No cell becomes a variant or a QString. The
// schema and the cell forms are those of ado::RowsetXmlWriter, byte for byte.

#include "platform/ado/Field.h"

#include <QByteArray>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace backend {

class RowsetText {
public:
    // Field names must be XML names (they are the attributes of the rows).
    explicit RowsetText(std::vector<ado::FieldDef> fields);
    ~RowsetText();

    // Cells are written in field order; a field left out is null.
    void beginRow() { put("<z:row"); }
    void integer(int field, qint64 value);
    // `mantissa` / 10^scale, with the scale's digits after the point.
    void decimal(int field, qint64 mantissa, int scale);
    // yyyy-MM-dd, optionally followed by T or a blank and HH:mm:ss; false (nothing written)
    // for anything else.
    bool dateTime(int field, std::string_view iso);
    // False (nothing written) for bytes that are no UTF-8, characters XML cannot carry and
    // texts longer than the field.
    bool text(int field, std::string_view utf8);
    void endRow() { put("/>\n"); }

    QByteArray finish();

private:
    void beginCell(int field) { put(m_cellStarts[size_t(field)]); }

    // A hundred thousand rows are a few million pieces: they are copied into room made ahead,
    // not appended one by one.
    void reserve(qsizetype bytes)
    {
        if (m_end - m_next < bytes)
            grow(bytes);
    }
    void put(std::string_view bytes)
    {
        reserve(qsizetype(bytes.size()));
        std::memcpy(m_next, bytes.data(), bytes.size());
        m_next += bytes.size();
    }
    void put(char c)
    {
        reserve(1);
        *m_next++ = c;
    }
    void grow(qsizetype bytes);
    qsizetype written() const { return m_next - m_out.constData(); }

    struct Rules;
    std::vector<std::string> m_cellStarts; // " name='"
    std::unique_ptr<Rules> m_rules;
    QByteArray m_out; // sized to its room; the text written ends at m_next
    char* m_next = nullptr;
    char* m_end = nullptr;
};

} // namespace backend
