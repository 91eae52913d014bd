/*
 * Turns the schema section of a rowset into field definitions in two passes. The first copies the
 * element the scanner has just started, with its subtree, into a tree of SchemaNode values; the
 * second walks that tree, builds one column per field, sorts the columns by ordinal and rejects
 * duplicates. Nodes own their names and values, but their positions point into the scanner's text,
 * so that text must still be there when an error is reported. Errors leave through Scanner::fail,
 * which does not return, so code after a failed check can rely on it.
 */
#include "platform/ado/RowsetXmlSchema.h"

#include "platform/ado/Decimal.h"
#include "platform/ado/RowsetXmlValues.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace ado::rowsetxml {

namespace {

// Schema, ElementType, AttributeType, datatype and room for nesting that is then rejected;
// anything deeper carries nothing the reader uses and is skipped without a tree.
constexpr int MaxSchemaDepth = 6;

// Expects the scanner right after a Start event and returns with that element's End consumed,
// which is what lets the recursion below stay in step.
SchemaNode readNode(Scanner& scanner, int depth)
{
    SchemaNode node;
    node.ns = scanner.ns();
    node.local = std::string(scanner.localName());
    node.position = scanner.tagPosition();
    for (const RawAttribute& a : scanner.attributes()) {
        if (a.isDeclaration)
            continue;
        // Copied before the first call to next(), because the scanner describes just the element
        // of its last Start event.
        node.attributes.push_back({a.ns, std::string(a.local()), scanner.valueText(a)});
    }
    // The deepest node keeps its attributes but no children; skipContent still consumes its end,
    // so the parent's loop goes on with the next sibling.
    if (depth >= MaxSchemaDepth) {
        scanner.skipContent();
        return node;
    }
    // The nested call consumes the child's End, so the first event here that is no Start is the
    // end of this element.
    while (scanner.next() == Scanner::Event::Start)
        node.children.push_back(readNode(scanner, depth + 1));
    return node;
}

// Used for attribute names given as ASCII literals, which Latin-1 converts unchanged.
QString latin(std::string_view s)
{
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

class Interpreter {
public:
    Interpreter(const SchemaNode& schema, const Scanner& scanner)
        : m_schema(schema)
        , m_scanner(scanner)
    {
    }

    RowsetSchema run();

private:
    // A field with what sorting and error reports need besides its definition; number is empty
    // when the field has no rs:number.
    struct Column {
        FieldDef def;
        std::optional<int> number;
        std::size_t order;
        // Start tag of the s:AttributeType; for a field given by s:attribute this is the shared
        // definition, not the reference to it.
        const char* position;
    };

    [[noreturn]] void fail(const SchemaNode& at, const QString& message) const { m_scanner.fail(at.position, message); }
    Column column(const SchemaNode& attributeType, std::size_t order) const;
    // The attribute on the s:datatype child, else on the AttributeType itself.
    const QString* typeAttribute(const SchemaNode& attributeType, Ns ns, std::string_view name) const;
    // These two return nullopt for an absent attribute, so the caller picks the default, and fail
    // on a present but malformed one.
    std::optional<bool> flag(const SchemaNode& node, const QString* value, std::string_view name) const;
    std::optional<int> integer(const SchemaNode& node, const QString* value, std::string_view name) const;
    void rejectHierarchy(const SchemaNode& node) const;

    const SchemaNode& m_schema;
    const Scanner& m_scanner;
};

} // namespace

// Null means absent, which differs from present but empty. The pointer leads into this node and
// lasts as long as its attributes stay unchanged.
const QString* SchemaNode::find(Ns attributeNs, std::string_view name) const
{
    for (const Attribute& a : attributes) {
        if (a.ns == attributeNs && a.local == name)
            return &a.value;
    }
    return nullptr;
}

SchemaNode readSchemaNode(Scanner& scanner)
{
    // Depth 1 is s:Schema itself, so s:ElementType is 2, s:AttributeType 3 and s:datatype 4.
    return readNode(scanner, 1);
}

RowsetSchema interpretSchema(const SchemaNode& schema, const Scanner& scanner)
{
    return Interpreter(schema, scanner).run();
}

namespace {

std::optional<bool> Interpreter::flag(const SchemaNode& node, const QString* value, std::string_view name) const
{
    if (!value)
        return std::nullopt;
    // Spaces and case do not matter: " True " and "1" both give true. An empty value fails like
    // other unknown text.
    const QString v = value->trimmed().toLower();
    if (v == QLatin1String("true") || v == QLatin1String("1"))
        return true;
    if (v == QLatin1String("false") || v == QLatin1String("0"))
        return false;
    fail(node, QStringLiteral("%1='%2' is neither true nor false").arg(latin(name), *value));
}

std::optional<int> Interpreter::integer(const SchemaNode& node, const QString* value, std::string_view name) const
{
    if (!value)
        return std::nullopt;
    bool ok = false;
    // toInt also reports failure for empty text and for numbers outside int, so "3000000000" is an
    // error and is not cut down.
    const int v = value->trimmed().toInt(&ok);
    if (!ok)
        fail(node, QStringLiteral("%1='%2' is not a whole number").arg(latin(name), *value));
    return v;
}

// The fallback works per attribute: dt:type may come from the s:datatype child while rs:long comes
// from the s:AttributeType.
const QString* Interpreter::typeAttribute(const SchemaNode& attributeType, Ns ns, std::string_view name) const
{
    for (const SchemaNode& child : attributeType.children) {
        if (child.is(Ns::Schema, "datatype")) {
            if (const QString* v = child.find(ns, name))
                return v;
            // The first s:datatype decides; a further one is not looked at.
            break;
        }
    }
    return attributeType.find(ns, name);
}

void Interpreter::rejectHierarchy(const SchemaNode& node) const
{
    if (node.find(Ns::Rowset, "relation"))
        fail(node, QStringLiteral("hierarchical rowsets (rs:relation) are not supported"));
}

// Builds one field from its s:AttributeType, either a child of the row type or a shared
// definition. Name and type are settled first, as later messages and checks use them.
Interpreter::Column Interpreter::column(const SchemaNode& at, std::size_t order) const
{
    rejectHierarchy(at);
    const QString* name = at.find(Ns::None, "name");
    if (!name || name->isEmpty())
        fail(at, QStringLiteral("an s:AttributeType has no name"));
    Column c;
    c.order = order;
    c.position = at.position;
    c.number = integer(at, at.find(Ns::Rowset, "number"), "rs:number");
    if (c.number && *c.number < 1)
        fail(at, QStringLiteral("field \"%1\" has the ordinal rs:number='%2'; ordinals start at 1").arg(*name).arg(*c.number));
    FieldDef& f = c.def;
    // With rs:name="Order ID" and name="c1" the field is called Order ID and has the alias c1;
    // equal names leave the alias unset.
    if (const QString* realName = at.find(Ns::Rowset, "name")) {
        f.name = *realName;
        if (*realName != *name)
            f.alias = *name;
    } else {
        f.name = *name;
    }
    const bool fixedLength = flag(at, typeAttribute(at, Ns::Rowset, "fixedlength"), "rs:fixedlength").value_or(false);
    const bool isLong = flag(at, typeAttribute(at, Ns::Rowset, "long"), "rs:long").value_or(false);
    const QString* dtType = typeAttribute(at, Ns::DataType, "type");
    const QString* dbType = typeAttribute(at, Ns::Rowset, "dbtype");
    // Lower case is what typeOfPair compares with, so "dateTime" matches there. Both arrays must
    // outlive the call, which gets views of them.
    const QByteArray dt = dtType ? dtType->trimmed().toLower().toUtf8() : QByteArray();
    const QByteArray db = dbType ? dbType->trimmed().toLower().toUtf8() : QByteArray();
    f.type = typeOfPair(std::string_view(dt.constData(), std::size_t(dt.size())),
        std::string_view(db.constData(), std::size_t(db.size())), fixedLength, isLong);
    // adEmpty is typeOfPair's answer for a pair it does not know.
    if (f.type == adEmpty)
        fail(at, QStringLiteral("field \"%1\" has the unknown type dt:type='%2' rs:dbtype='%3'").arg(f.name, dtType ? *dtType : QString(), dbType ? *dbType : QString()));
    f.fixedLength = fixedLength || f.type == adWChar || f.type == adChar || f.type == adBinary;
    f.isLong = isLong;
    // Absent and negative sizes both become 0, which ruleFor takes as no limit; the same goes for
    // the precision. A negative scale is an error instead.
    f.definedSize = std::max(integer(at, typeAttribute(at, Ns::DataType, "maxLength"), "dt:maxLength").value_or(0), 0);
    f.precision = std::max(integer(at, typeAttribute(at, Ns::Rowset, "precision"), "rs:precision").value_or(0), 0);
    const std::optional<int> scale = integer(at, typeAttribute(at, Ns::Rowset, "scale"), "rs:scale");
    if (scale && *scale < 0)
        fail(at, QStringLiteral("field \"%1\" has the negative scale %2").arg(f.name).arg(*scale));
    f.numericScale = scale.value_or(0);
    if (valueKind(f.type) == ValueKind::Decimal) {
        // Currency has four decimals whatever the schema says. 19 digits cover a 64-bit mantissa.
        if (f.type == adCurrency) {
            f.numericScale = 4;
            if (f.precision == 0)
                f.precision = 19;
        }
        if (f.numericScale > Decimal::MaxScale)
            fail(at, QStringLiteral("field \"%1\" has the scale %2; at most %3 decimals are supported").arg(f.name).arg(f.numericScale).arg(Decimal::MaxScale));
        // Precision 0 means none was given and is not compared. A currency with precision 3 fails
        // here, as 3 is below its scale of 4.
        if (f.precision > 0 && f.precision < f.numericScale)
            fail(at, QStringLiteral("field \"%1\" has a precision below its scale").arg(f.name));
    }
    // Either attribute set to false makes the field non-nullable; absent ones count as true.
    const bool maybeNull = flag(at, typeAttribute(at, Ns::Rowset, "maybenull"), "rs:maybenull").value_or(true);
    const bool nullable = flag(at, at.find(Ns::Rowset, "nullable"), "rs:nullable").value_or(true);
    f.nullable = maybeNull && nullable;
    f.hidden = flag(at, at.find(Ns::Rowset, "hidden"), "rs:hidden").value_or(false);
    return c;
}

RowsetSchema Interpreter::run()
{
    const QString* id = m_schema.find(Ns::None, "id");
    if (!id || *id != QLatin1String("RowsetSchema"))
        fail(m_schema, QStringLiteral("the s:Schema element must have id='RowsetSchema'"));
    const SchemaNode* row = nullptr;
    // Filled completely before the row's children are read, so an s:attribute may refer to a
    // definition that follows the row type. The pointers lead into m_schema, which does not
    // change.
    std::map<QString, const SchemaNode*> shared;
    for (const SchemaNode& child : m_schema.children) {
        if (child.is(Ns::Schema, "ElementType")) {
            if (row)
                fail(child, QStringLiteral("the schema defines more than one row type; hierarchical rowsets are not supported"));
            row = &child;
        } else if (child.is(Ns::Schema, "AttributeType")) {
            const QString* name = child.find(Ns::None, "name");
            if (!name || name->isEmpty())
                fail(child, QStringLiteral("an s:AttributeType has no name"));
            if (!shared.emplace(*name, &child).second)
                fail(child, QStringLiteral("s:AttributeType \"%1\" is defined twice").arg(*name));
        }
    }
    if (!row)
        fail(m_schema, QStringLiteral("the schema defines no row (s:ElementType)"));
    rejectHierarchy(*row);
    RowsetSchema out;
    const QString* rowName = row->find(Ns::None, "name");
    if (!rowName || rowName->isEmpty())
        fail(*row, QStringLiteral("the s:ElementType has no name"));
    // UTF-8, the encoding in which the scanner gives element names.
    out.rowName = rowName->toStdString();

    std::vector<Column> columns;
    for (const SchemaNode& child : row->children) {
        if (child.is(Ns::Schema, "AttributeType")) {
            columns.push_back(column(child, columns.size()));
        } else if (child.is(Ns::Schema, "attribute")) {
            const QString* type = child.find(Ns::None, "type");
            // A missing type attribute is handled like an unknown name.
            const auto it = type ? shared.find(*type) : shared.end();
            if (it == shared.end())
                fail(child, QStringLiteral("s:attribute refers to an undefined s:AttributeType \"%1\"").arg(type ? *type : QString()));
            columns.push_back(column(*it->second, columns.size()));
        } else if (child.is(Ns::Schema, "ElementType")) {
            fail(child, QStringLiteral("nested row types (hierarchical rowsets) are not supported"));
        }
    }
    // Ordinals decide the order; fields without one follow in document order.
    std::stable_sort(columns.begin(), columns.end(), [](const Column& a, const Column& b) {
        // Two fields without a number compare as equal and the sort is stable, so the ordinals 2,
        // none, 1 end up as 1, 2, none.
        if (a.number && b.number)
            return *a.number < *b.number;
        return a.number.has_value() && !b.number.has_value();
    });
    std::set<QString> names;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (!names.insert(columns[i].def.xmlName()).second)
            m_scanner.fail(columns[i].position, QStringLiteral("field \"%1\" is defined twice").arg(columns[i].def.xmlName()));
        // Sorting has put equal ordinals side by side, so neighbours suffice. The test for a
        // number comes first because two empty optionals would compare equal.
        if (i > 0 && columns[i].number && columns[i].number == columns[i - 1].number)
            m_scanner.fail(columns[i].position, QStringLiteral("fields \"%1\" and \"%2\" have the same rs:number %3").arg(columns[i - 1].def.name, columns[i].def.name).arg(*columns[i].number));
    }
    // Comes after the checks, which still read the definitions moved from here. Gaps close up:
    // ordinals 1 and 5 become indexes 0 and 1.
    for (Column& c : columns)
        out.fields.push_back(std::move(c.def));
    return out;
}

} // namespace

} // namespace ado::rowsetxml
