#pragma once
// The schema section of a rowset: read as a small tree (it is a few lines per field) and turned
// into the field definitions and the row element's name.

#include "platform/ado/Field.h"
#include "platform/ado/RowsetXmlScanner.h"

#include <string>
#include <vector>

namespace ado::rowsetxml {

struct SchemaNode {
    struct Attribute {
        Ns ns = Ns::None;
        std::string local;
        QString value;
    };
    Ns ns = Ns::None;
    std::string local;
    const char* position = nullptr;
    std::vector<Attribute> attributes;
    std::vector<SchemaNode> children;

    const QString* find(Ns attributeNs, std::string_view name) const;
    bool is(Ns elementNs, std::string_view name) const { return ns == elementNs && local == name; }
};

// Reads the element the scanner has just started, with its whole subtree.
SchemaNode readSchemaNode(Scanner& scanner);

struct RowsetSchema {
    std::vector<FieldDef> fields; // in ordinal order
    std::string rowName; // local name of the row elements
};

// Throws ado::Error (Kind::Xml) through the scanner for a schema the reader cannot use.
RowsetSchema interpretSchema(const SchemaNode& schema, const Scanner& scanner);

} // namespace ado::rowsetxml
