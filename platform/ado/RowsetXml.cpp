/*
 * Turns rowset XML into a recordset and a recordset, or rows handed over one at a time, back into
 * rowset XML. Reading runs in one pass over UTF-8 text: the schema sets up one rule and one value
 * reader per field, then each row's attributes are matched to fields and go straight into column
 * storage. Writing builds the whole document in one byte buffer, with the schema first, and checks
 * each value against the same field rules as reading. The first value that does not fit ends
 * either direction with an error naming the field. Rows cannot come before the schema, in reading
 * or in writing.
 */
#include "platform/ado/RowsetXml.h"

#include "platform/ado/Error.h"
#include "platform/ado/RowStore.h"
#include "platform/ado/RowsetXmlColumns.h"
#include "platform/ado/RowsetXmlEncoding.h"
#include "platform/ado/RowsetXmlScanner.h"
#include "platform/ado/RowsetXmlSchema.h"
#include "platform/ado/RowsetXmlText.h"
#include "platform/ado/RowsetXmlValues.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <set>
#include <stdexcept>

namespace ado {

namespace {

using namespace rowsetxml;

// Cuts a value for a message after 60 bytes, not 60 characters. A cut inside a multi-byte
// character shows as U+FFFD, which does no harm in a message.
QString shown(std::string_view value)
{
    constexpr std::size_t Max = 60;
    QString text = QString::fromUtf8(value.data(), qsizetype(std::min(value.size(), Max)));
    if (value.size() > Max)
        text += QStringLiteral("...");
    return text;
}

// How a field's type reads in a message: its XML type and the limit the value broke.
QString describe(const FieldDef& field, const FieldRule& rule)
{
    QString text = QString::fromLatin1(dtTypeOf(field.type).data(), qsizetype(dtTypeOf(field.type).size()));
    const std::string_view db = dbTypeOf(field.type);
    if (!db.empty())
        text += QStringLiteral("/%1").arg(QString::fromLatin1(db.data(), qsizetype(db.size())));
    // A negative scale or digit count in the rule, or a length of 0, stands for no such limit and
    // adds nothing to the text.
    if (rule.scale >= 0)
        text += QStringLiteral(", scale %1").arg(rule.scale);
    if (rule.integerDigits >= 0)
        text += QStringLiteral(", precision %1").arg(field.precision);
    if (rule.length > 0)
        text += QStringLiteral(", %1 %2 %3").arg(rule.exactLength ? QStringLiteral("exactly") : QStringLiteral("at most")).arg(rule.length).arg(rule.kind == ValueKind::Binary ? QStringLiteral("bytes") : rule.codePageLength ? QStringLiteral("code-page bytes")
                                                                                                                                                                                                                               : QStringLiteral("characters"));
    return text;
}

// ---------------------------------------------------------------------------------------------
// Reading

class Reader {
public:
    // Holds pointers into the caller's text, which must outlive the reader. The cell budget grows
    // with the text: 200,000 bytes allow 200,000 * 4 + 1,000,000 = 1,800,000 cells, so small
    // documents with many fields still pass.
    Reader(const char* begin, const char* end)
        : m_scanner(begin, end)
        , m_end(end)
        , m_cellBudget(std::size_t(end - begin) * 4 + 1000000)
    {
    }

    RecordsetPtr read();

private:
    // One row of rs:update held back from the store, with one entry per field in each vector.
    // Positions point at the values in the text so that a late error still names the right place;
    // present tells an empty value from a missing one.
    struct BufferedRow {
        std::vector<std::string> values;
        std::vector<const char*> positions;
        std::vector<char> present;
    };

    void setUp(RowsetSchema schema);
    bool atRow() const { return m_scanner.ns() == Ns::Row && sameShortText(m_scanner.localName(), m_rowName); }
    bool atRowset(std::string_view name) const { return m_scanner.ns() == Ns::Rowset && m_scanner.localName() == name; }
    void readData();
    void readUpdate();
    void readRow();
    void beginRow();
    void bufferRow(BufferedRow& row);
    void storeBuffered(const BufferedRow& row);
    // Gives the field an attribute belongs to, or -1. The remembered field is a guess and is
    // confirmed by name, so a row with another attribute order costs a search but cannot put a
    // value in the wrong column.
    int columnOf(const RawAttribute& attribute, std::size_t position)
    {
        // Rows name their fields in one order: the field at this place in the row before, most likely.
        if (position < m_columnAt.size()) {
            const int col = m_columnAt[position];
            if (col >= 0 && sameName(m_names[std::size_t(col)], attribute.qname(), attribute.key))
                return col;
        }
        return findColumn(attribute, position);
    }
    int findColumn(const RawAttribute& attribute, std::size_t position);
    void store(int col, std::string_view value, bool ascii, const char* at);
    [[noreturn]] void notFit(int col, std::string_view value, const char* at) const;

    Scanner m_scanner;
    const char* m_end;
    // Start of the rs:data tag, null until readData runs; beginRow measures the average row length
    // from here.
    const char* m_dataStart = nullptr;
    std::vector<FieldDef> m_fields;
    std::vector<FieldRule> m_rules;
    std::vector<ValueReader> m_readers; // of each field's kind
    // The attribute name of each field, with its key as the scanner keys attribute names.
    struct Name {
        std::uint64_t key;
        // A view, not a copy: m_fieldNames must not change once m_names is filled.
        std::string_view text; // in m_fieldNames
    };
    static bool sameName(const Name& name, std::string_view text, std::uint64_t key)
    {
        return rowsetxml::sameName(name.text, name.key, text, key);
    }
    std::vector<std::string> m_fieldNames;
    std::vector<Name> m_names;
    std::string m_rowName;
    // Empty until setUp, because the columns can be built only when the schema has given the
    // fields.
    std::optional<ColumnFill> m_columns;
    std::vector<int> m_columnAt; // the field of each attribute position in the last row, -1 none
    std::size_t m_cellBudget;
    // Work space lent to the scanner for reading a value. It is shared by all attributes, so a
    // value that must outlast the next one has to be copied.
    std::string m_scratch;
};

// Walks the children of the root element. Each branch takes its element up to and including the
// end tag, so the next Start event is a sibling and the loop ends with the root's own end tag. A
// new branch that leaves content unread would break this.
RecordsetPtr Reader::read()
{
    m_scanner.next(); // the root element; the scanner fails when there is none
    // Kept for the errors after the loop, when the scanner has already moved past the root's tag.
    const char* root = m_scanner.tagPosition();
    bool haveSchema = false;
    bool haveData = false;
    while (m_scanner.next() == Scanner::Event::Start) {
        if (m_scanner.ns() == Ns::Schema && m_scanner.localName() == "Schema") {
            if (haveSchema)
                m_scanner.fail(m_scanner.tagPosition(), QStringLiteral("the rowset has a second s:Schema"));
            const SchemaNode node = readSchemaNode(m_scanner);
            setUp(interpretSchema(node, m_scanner));
            haveSchema = true;
        } else if (atRowset("data")) {
            // Rows can be stored only after setUp has made the rules, readers and columns, so the
            // order of the two sections matters and not just their presence.
            if (!haveSchema)
                m_scanner.fail(m_scanner.tagPosition(), QStringLiteral("the data section (rs:data) comes before the schema"));
            if (haveData)
                m_scanner.fail(m_scanner.tagPosition(), QStringLiteral("the rowset has a second rs:data"));
            readData();
            haveData = true;
        } else {
            m_scanner.skipContent();
        }
    }
    if (!haveSchema)
        m_scanner.fail(root, QStringLiteral("the rowset has no schema (s:Schema)"));
    if (!haveData)
        m_scanner.fail(root, QStringLiteral("the rowset has no data section (rs:data)"));
    m_scanner.next(); // the end of the document, checked for well-formedness
    return Recordset::create(m_columns->finish());
}

// Prepares everything that rows need. m_rules, m_readers, m_fieldNames and m_names run parallel to
// m_fields: one index serves them all.
void Reader::setUp(RowsetSchema schema)
{
    m_fields = std::move(schema.fields);
    m_rowName = std::move(schema.rowName);
    for (const FieldDef& f : m_fields) {
        m_rules.push_back(ruleFor(f));
        m_readers.push_back(valueReaderFor(m_rules.back()));
        m_fieldNames.push_back(f.xmlName().toStdString());
    }
    // A second loop on purpose: the names are taken as views, and a vector still growing would
    // move its strings and leave earlier views dangling.
    for (const std::string& name : m_fieldNames)
        m_names.push_back({nameKey(name), name});
    m_columns.emplace(m_fields);
}

// Stores rows in document order, whether they stand directly in rs:data, inside rs:insert or,
// merged into one, inside rs:update.
void Reader::readData()
{
    m_dataStart = m_scanner.tagPosition();
    while (m_scanner.next() == Scanner::Event::Start) {
        if (atRow()) {
            readRow();
        } else if (atRowset("insert")) {
            while (m_scanner.next() == Scanner::Event::Start) {
                if (atRow())
                    readRow();
                else
                    m_scanner.skipContent();
            }
        } else if (atRowset("update")) {
            readUpdate();
        } else {
            // rs:delete holds rows that are gone; anything the format does not define is ignored.
            m_scanner.skipContent();
        }
    }
}

// An update holds the whole original row, then the changed attributes only: the row as it
// stands now is the original overlaid with the changes.
void Reader::readUpdate()
{
    const char* at = m_scanner.tagPosition();
    BufferedRow row;
    row.values.resize(m_fields.size());
    row.positions.resize(m_fields.size());
    row.present.resize(m_fields.size());
    bool original = false;
    bool changed = false;
    // The flag original is set only when a row has been buffered, and an rs:original without a row
    // fails at once. So the flag also serves to detect a second rs:original and a changed row that
    // comes too early.
    while (m_scanner.next() == Scanner::Event::Start) {
        if (atRowset("original")) {
            if (original)
                m_scanner.fail(m_scanner.tagPosition(), QStringLiteral("rs:update holds a second rs:original"));
            while (m_scanner.next() == Scanner::Event::Start) {
                if (!atRow()) {
                    m_scanner.skipContent();
                    continue;
                }
                if (original)
                    m_scanner.fail(m_scanner.tagPosition(), QStringLiteral("rs:original holds more than one row"));
                bufferRow(row);
                original = true;
            }
            if (!original)
                m_scanner.fail(at, QStringLiteral("rs:original holds no row"));
        } else if (atRow()) {
            if (!original)
                m_scanner.fail(m_scanner.tagPosition(), QStringLiteral("the changed row of rs:update must follow its rs:original"));
            if (changed)
                m_scanner.fail(m_scanner.tagPosition(), QStringLiteral("rs:update holds more than one changed row"));
            // Buffers over the original without clearing it. Original a='1' b='2' followed by
            // change b='3' gives a=1, b=3: an attribute missing from the change keeps its original
            // value.
            bufferRow(row);
            changed = true;
        } else {
            m_scanner.skipContent();
        }
    }
    if (!original)
        m_scanner.fail(at, QStringLiteral("rs:update has no rs:original"));
    // Without a changed row this stores the original as it is. Values are checked only here, so an
    // original value that a change replaced is not checked against its field.
    storeBuffered(row);
}

// Searches all fields for the attribute's name; the first match wins. The outcome is remembered
// for this position, so the next row with the same order finds its field at the first try. A -1
// does not shorten the next lookup: an unknown attribute is searched for again in each row.
int Reader::findColumn(const RawAttribute& a, std::size_t position)
{
    int found = -1;
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        if (sameName(m_names[i], a.qname(), a.key)) {
            found = int(i);
            break;
        }
    }
    // Positions count all attributes of the tag, prefixed ones and declarations too. Places
    // skipped over are filled with -1, which columnOf takes as no guess.
    if (position >= m_columnAt.size())
        m_columnAt.resize(position + 1, -1);
    m_columnAt[position] = found;
    return found;
}

// Rows of many fields cost memory even when empty: more cells than four per byte of text would
// take memory out of all proportion to the input.
void Reader::beginRow()
{
    // After the first rows, the store is made as large as the rest of the text promises (a few
    // rows more), so that it does not grow by doubling: no copies, and no peak of twice its size.
    // Never more than the rest of the text could pay for, at nine bytes a cell: text whose first
    // rows are short and the rest one long value gets no room it will not use.
    constexpr int Sample = 1024;
    const int rows = m_columns->rowCount();
    // True for one row only, the one after the first 1024, so the room is reserved once. Shorter
    // rowsets grow as they go.
    if (rows == Sample && m_dataStart) {
        const double restBytes = double(m_end - m_scanner.tagPosition());
        const double perRow = double(m_scanner.tagPosition() - m_dataStart) / Sample;
        // For example, 1024 rows in 204,800 bytes average 200 bytes. With 2,000,000 bytes left,
        // that promises 10,000 * 1.02 + 16 = 10,216 rows. With 10 fields the text can afford
        // 2,000,000 / 94, about 21,276 rows, so the smaller 10,216 counts and room is made for
        // 11,240 rows in all.
        const double promised = restBytes / perRow * 1.02 + 16;
        const double affordable = restBytes / (9.0 * double(m_fields.size()) + 4.0);
        m_columns->reserve(Sample + int(std::min(promised, affordable)));
    }
    // Checked before the row is added and in std::size_t, so that the product does not overflow an
    // int. With a budget of 1,800,000 cells and 300 fields, row 6000 still passes and row 6001
    // fails.
    if (std::size_t(rows + 1) * m_fields.size() > m_cellBudget)
        m_scanner.fail(m_scanner.tagPosition(), QStringLiteral("the rowset has more cells (%1 fields by %2 rows) than its text can fill").arg(m_fields.size()).arg(rows + 1));
    m_columns->beginRow();
}

// Stores the attributes of the current row tag directly, without buffering. A field without an
// attribute stays null, and an attribute that names no field is ignored.
void Reader::readRow()
{
    beginRow();
    const std::vector<RawAttribute>& attributes = m_scanner.attributes();
    const std::size_t count = attributes.size(); // storing a value cannot change them
    for (std::size_t i = 0; i < count; ++i) {
        const RawAttribute& a = attributes[i];
        if (a.localOffset != 0 || a.isDeclaration)
            continue; // column values are unprefixed attributes
        const int col = columnOf(a, i);
        if (col >= 0)
            store(col, m_scanner.value(a, m_scratch), a.ascii, a.value);
    }
    m_columns->endRow();
    // Must come last: it moves the scanner on, and the attributes read above belong to the tag it
    // stands on.
    m_scanner.skipContent();
}

// Lays the attributes of the current row tag over what the buffer already holds; fields the tag
// does not name are left untouched. readUpdate relies on this when it calls it twice.
void Reader::bufferRow(BufferedRow& row)
{
    const std::vector<RawAttribute>& attributes = m_scanner.attributes();
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        const RawAttribute& a = attributes[i];
        if (a.localOffset != 0 || a.isDeclaration)
            continue;
        const int col = columnOf(a, i);
        if (col < 0)
            continue;
        const std::size_t c = std::size_t(col);
        // Copied because the value may lie in m_scratch, which the next attribute uses again.
        row.values[c] = std::string(m_scanner.value(a, m_scratch));
        row.positions[c] = a.value;
        row.present[c] = 1;
    }
    m_scanner.skipContent();
}

// Adds the merged row to the store through the same store() as plain rows, so the same limits and
// errors apply. Fields found in neither row are not set and become null.
void Reader::storeBuffered(const BufferedRow& row)
{
    beginRow();
    for (std::size_t c = 0; c < m_fields.size(); ++c) {
        if (!row.present[c])
            continue;
        const std::string& v = row.values[c];
        // The scanner's own flag is not kept in the buffer, and after a merge the values may come
        // from two tags, so it is worked out again. An empty value counts as ASCII.
        const bool ascii = std::all_of(v.begin(), v.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
        store(int(c), v, ascii, row.positions[c]);
    }
    m_columns->endRow();
}

void Reader::notFit(int col, std::string_view value, const char* at) const
{
    const FieldDef& f = m_fields[std::size_t(col)];
    // The three texts go into one arg() call, which replaces them together. Chained calls would
    // take a "%2" inside the value for a placeholder.
    m_scanner.fail(at, QStringLiteral("value '%1' does not fit field \"%2\" (%3)").arg(shown(value), f.name, describe(f, m_rules[std::size_t(col)])));
}

// Passes the value to the reader chosen for the field's kind, which parses it, checks it against
// the rule and stores it. A false result becomes an error at the value's place in the text.
void Reader::store(int col, std::string_view v, bool ascii, const char* at)
{
    const std::size_t c = std::size_t(col);
    if (!m_readers[c](v, ascii, m_rules[c], *m_columns, col))
        notFit(col, v, at);
}

// The bytes must be UTF-8 and stay in place during the call. The finished columns own their data,
// so the text can go afterwards.
RecordsetPtr readUtf8(const char* begin, const char* end)
{
    return Reader(begin, end).read();
}

// ---------------------------------------------------------------------------------------------
// Writing

bool isNcName(const QString& name)
{
    if (name.isEmpty())
        return false;
    // Checked by code point, so that a character outside the basic plane counts as one character
    // and not as two surrogates.
    const QList<uint> points = name.toUcs4();
    for (qsizetype i = 0; i < points.size(); ++i) {
        const char32_t c = points[i];
        // The colon is refused on its own account: it would make the name a prefixed one, and the
        // reader skips prefixed attributes as not being column values.
        if (c == ':' || !(i == 0 ? isNameStart(c) : isNameChar(c)))
            return false;
    }
    return true;
}

// Metadata ADO writes for the fixed-size types: (maxLength, precision).
std::pair<int, int> typicalSize(DataTypeEnum type)
{
    // A 0 means that the type has no typical value; writeSchema then writes the attribute only if
    // the field itself has one. For adNumeric the precision can therefore come only from the
    // field.
    switch (type) {
    case adTinyInt:
    case adUnsignedTinyInt:
        return {1, 3};
    case adSmallInt:
        return {2, 5};
    case adUnsignedSmallInt:
        return {2, 5};
    case adInteger:
        return {4, 10};
    case adUnsignedInt:
        return {4, 10};
    case adBigInt:
        return {8, 19};
    case adUnsignedBigInt:
        return {8, 20};
    case adSingle:
        return {4, 7};
    case adDouble:
        return {8, 15};
    case adCurrency:
        return {8, 19};
    case adNumeric:
    case adDecimal:
        return {19, 0};
    case adBoolean:
        return {2, 0};
    case adDate:
    case adDBTimeStamp:
        return {16, 0};
    case adGUID:
        return {16, 0};
    default:
        return {0, 0};
    }
}

[[noreturn]] void failWrite(const QString& message)
{
    throw Error(Error::Kind::Xml, QStringLiteral("Rowset XML: %1").arg(message));
}

// Builds the document in m_out. The constructor writes everything up to the opening rs:data; then
// each row goes beginRow, any number of beginAttribute, value and endAttribute, endRow; finish
// closes the document. The order is not checked here but left to the callers.
class DocumentWriter {
public:
    explicit DocumentWriter(std::vector<FieldDef> fields);

    int fieldCount() const { return int(m_fields.size()); }
    const FieldDef& field(int i) const { return m_fields[std::size_t(i)]; }
    const FieldRule& rule(int i) const { return m_rules[std::size_t(i)]; }
    QByteArray& out() { return m_out; }

    void beginRow() { m_out += "<z:row"; }
    void beginAttribute(int i)
    {
        m_out += ' ';
        m_out += m_names[std::size_t(i)];
        m_out += "='";
    }
    void endAttribute() { m_out += '\''; }
    void endRow() { m_out += "/>\n"; }
    // Moves the buffer out, so the writer is of no use afterwards.
    QByteArray finish()
    {
        m_out += "</rs:data>\n</xml>\n";
        return std::move(m_out);
    }

    // Appends a value read from text (a null-free canonical form) after checking it fits the field.
    bool appendText(int i, std::string_view text);
    // Like appendText, returns false when the value breaks the field's limits. The buffer may then
    // already hold part of it, so the caller must cut it back or give up the document.
    bool appendString(int i, QStringView text);
    [[noreturn]] void failValue(int i, const QString& value, int row) const;

private:
    void writeSchema();
    void attribute(const char* name, QStringView value);
    void attribute(const char* name, std::string_view value);
    void attribute(const char* name, int value);

    std::vector<FieldDef> m_fields;
    std::vector<FieldRule> m_rules;
    std::vector<QByteArray> m_names;
    QByteArray m_out;
};

// Settles the attribute name of each field in two passes, then writes the schema. Usable names are
// all claimed first, so that a generated alias cannot take a name that a later field brings along.
DocumentWriter::DocumentWriter(std::vector<FieldDef> fields)
    : m_fields(std::move(fields))
{
    std::set<QString> taken;
    std::vector<QString> names(m_fields.size());
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const FieldDef& f = m_fields[i];
        if (!isKnownType(f.type))
            failWrite(QStringLiteral("field \"%1\" has the unknown type %2").arg(f.name).arg(int(f.type)));
        if (!f.alias.isEmpty() && !isNcName(f.alias))
            failWrite(QStringLiteral("the alias \"%1\" of field \"%2\" is not an XML name").arg(f.alias, f.name));
        if (isNcName(f.xmlName())) {
            names[i] = f.xmlName();
            // The comparison is exact, so names that differ only in case both pass.
            if (!taken.insert(names[i]).second)
                failWrite(QStringLiteral("two fields are written as attribute \"%1\"").arg(names[i]));
        }
        m_rules.push_back(ruleFor(f));
    }
    // Names that are no XML names (blanks, say) get aliases c0, c1, ... as ADO gives them.
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (!names[i].isEmpty())
            continue;
        // The number is the field's index from 0. A third field named "Unit Price" becomes c2, or
        // c2_1 if another field is already called c2.
        QString alias = QStringLiteral("c%1").arg(i);
        for (int k = 1; taken.count(alias); ++k)
            alias = QStringLiteral("c%1_%2").arg(i).arg(k);
        taken.insert(alias);
        names[i] = alias;
        // Stored in the field as well, so that writeSchema sees an alias and writes the real name
        // as rs:name.
        m_fields[i].alias = alias;
    }
    for (const QString& n : names)
        m_names.push_back(n.toUtf8());
    // Needs the final names and aliases, so it comes after both passes.
    writeSchema();
}

void DocumentWriter::attribute(const char* name, QStringView value)
{
    m_out += ' ';
    m_out += name;
    m_out += "='";
    // A result of 0 or more means that the text holds a character that cannot be written; a
    // negative one means success.
    if (appendEscaped(m_out, value) >= 0)
        failWrite(QStringLiteral("the text \"%1\" holds a character XML cannot carry").arg(value.toString()));
    m_out += '\'';
}

// Writes the value unescaped, so it suits only text without quotes or markup characters, such as
// type names, "true" and digits. Names from the user must take the QStringView overload.
void DocumentWriter::attribute(const char* name, std::string_view value)
{
    m_out += ' ';
    m_out += name;
    m_out += "='";
    m_out.append(value.data(), qsizetype(value.size()));
    m_out += '\'';
}

void DocumentWriter::attribute(const char* name, int value)
{
    // The longest 32-bit number, -2147483648, takes 11 characters, so to_chars cannot run out of
    // room.
    char buf[16];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    attribute(name, std::string_view(buf, std::size_t(res.ptr - buf)));
}

// Writes the head of the document and leaves rs:data open for the rows; finish closes it. The
// element type 'row' and the prefix z declared here are what beginRow writes as z:row.
void DocumentWriter::writeSchema()
{
    m_out += "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'\n"
             "\txmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'\n"
             "\txmlns:rs='urn:schemas-microsoft-com:rowset'\n"
             "\txmlns:z='#RowsetSchema'>\n"
             "<s:Schema id='RowsetSchema'>\n"
             "\t<s:ElementType name='row' content='eltOnly'>\n";
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const FieldDef& f = m_fields[i];
        m_out += "\t\t<s:AttributeType";
        attribute("name", QString::fromUtf8(m_names[i]));
        // Field numbers in the schema start at 1, the indexes in the code at 0.
        attribute("rs:number", int(i + 1));
        if (f.name != f.xmlName() || !f.alias.isEmpty())
            attribute("rs:name", f.name);
        if (f.nullable)
            attribute("rs:nullable", std::string_view("true"));
        if (f.hidden)
            attribute("rs:hidden", std::string_view("true"));
        m_out += ">\n\t\t\t<s:datatype";
        attribute("dt:type", dtTypeOf(f.type));
        if (!dbTypeOf(f.type).empty())
            attribute("rs:dbtype", dbTypeOf(f.type));
        const auto [size, precision] = typicalSize(f.type);
        // The field's own size takes precedence over the typical one, and likewise for the
        // precision below. When neither is above 0 the attribute is left out.
        if (f.definedSize > 0 || size > 0)
            attribute("dt:maxLength", f.definedSize > 0 ? f.definedSize : size);
        if (f.precision > 0 || precision > 0)
            attribute("rs:precision", f.precision > 0 ? f.precision : precision);
        // Currency is written with scale 4 whatever the field says. adNumeric states its scale
        // even when it is 0; other types only when it is above 0.
        if (f.type == adCurrency)
            attribute("rs:scale", 4);
        else if (f.type == adNumeric || f.numericScale > 0)
            attribute("rs:scale", f.numericScale);
        if (f.fixedLength || f.type == adWChar || f.type == adChar || f.type == adBinary)
            attribute("rs:fixedlength", std::string_view("true"));
        if (f.isLong || f.type == adLongVarChar || f.type == adLongVarWChar || f.type == adLongVarBinary)
            attribute("rs:long", std::string_view("true"));
        if (!f.nullable)
            attribute("rs:maybenull", std::string_view("false"));
        m_out += "/>\n\t\t</s:AttributeType>\n";
    }
    m_out += "\t\t<s:extends type='rs:rowbase'/>\n\t</s:ElementType>\n</s:Schema>\n<rs:data>\n";
}

void DocumentWriter::failValue(int i, const QString& value, int row) const
{
    const FieldDef& f = field(i);
    // The row number goes in first and the three texts together after it, so that a percent sign
    // in the value is not taken for a placeholder.
    failWrite(QStringLiteral("row %1: value '%2' of field \"%3\" cannot be written (%4)")
                  .arg(row)
                  .arg(value.left(60), f.name, describe(f, rule(i))));
}

bool DocumentWriter::appendString(int i, QStringView text)
{
    const FieldRule& r = rule(i);
    // A GUID is parsed and written in the form parseGuid gives, not as the caller spelled it. Its
    // characters need no escaping.
    if (r.guid) {
        const QByteArray utf8 = text.toUtf8();
        QString guid;
        if (!parseGuid(std::string_view(utf8.constData(), std::size_t(utf8.size())), guid))
            return false;
        m_out += guid.toLatin1();
        return true;
    }
    // The length is checked first, so a text that is too long adds nothing to the buffer.
    return fitsTextLength(r, text) && appendEscaped(m_out, text) < 0;
}

// Parses the text by the field's kind and writes the parsed value anew, so the document gets one
// uniform form whatever the spelling of the input. Text that does not parse or breaks the rule
// gives false.
bool DocumentWriter::appendText(int i, std::string_view text)
{
    const FieldRule& r = rule(i);
    switch (r.kind) {
    case ValueKind::String:
        return appendString(i, QString::fromUtf8(text.data(), qsizetype(text.size())));
    case ValueKind::Integer: {
        std::int64_t v = 0;
        if (!parseInteger(text, r, v))
            return false;
        appendInteger(m_out, v);
        return true;
    }
    case ValueKind::Unsigned: {
        std::uint64_t v = 0;
        if (!parseUnsigned(text, r, v))
            return false;
        appendUnsigned(m_out, v);
        return true;
    }
    case ValueKind::Float: {
        double v = 0;
        if (!parseFloat(text, r, v))
            return false;
        appendFloat(m_out, v, r.single);
        return true;
    }
    case ValueKind::Decimal: {
        const std::optional<Decimal> v = parseDecimal(text, r);
        if (!v)
            return false;
        appendDecimal(m_out, *v);
        return true;
    }
    case ValueKind::Boolean: {
        bool v = false;
        if (!parseBoolean(text, v))
            return false;
        appendBoolean(m_out, v);
        return true;
    }
    case ValueKind::DateTime: {
        std::int64_t v = 0;
        return parseDateTime(text, v) && appendDateTime(m_out, v);
    }
    case ValueKind::Date: {
        std::int64_t v = 0;
        return parseDate(text, v) && appendDate(m_out, v);
    }
    case ValueKind::Time: {
        std::int64_t v = 0;
        return parseTime(text, v) && appendTime(m_out, v);
    }
    case ValueKind::Binary: {
        QByteArray bytes;
        // Bytes have just one length, so the same number is passed for both of the sizes
        // fitsLength takes.
        if (!parseHex(text, bytes) || !fitsLength(r, std::size_t(bytes.size()), std::size_t(bytes.size())))
            return false;
        appendHex(m_out, bytes);
        return true;
    }
    }
    return false;
}

// One stored cell in the field's text form; false when it breaks the field's limits.
bool appendStored(DocumentWriter& w, const RowStore& store, int col, int row)
{
    // The kind comes from the stored column and the limits from the writer's rule. Both derive
    // from the same field, which is why store and writer must have been made from the same field
    // list.
    const RowStore::Column& c = store.column(col);
    const FieldRule& r = w.rule(col);
    QByteArray& out = w.out();
    const std::size_t i = std::size_t(row);
    switch (c.kind) {
    case ValueKind::Integer:
        if (!fitsInteger(r, c.ints[i]))
            return false;
        appendInteger(out, c.ints[i]);
        return true;
    case ValueKind::Unsigned:
        // Unsigned values are stored as a bit pattern in a signed integer. The cast restores them:
        // a stored -1 is 18446744073709551615.
        if (!fitsUnsigned(r, std::uint64_t(c.ints[i])))
            return false;
        appendUnsigned(out, std::uint64_t(c.ints[i]));
        return true;
    case ValueKind::Float:
        if (!fitsFloat(r, c.doubles[i]))
            return false;
        appendFloat(out, c.doubles[i], r.single);
        return true;
    case ValueKind::Decimal: {
        // The value written is the one fitDecimal returns, not the stored mantissa and scale.
        const std::optional<Decimal> v = fitDecimal(Decimal(c.ints[i], c.scales[i]), r);
        if (!v)
            return false;
        appendDecimal(out, *v);
        return true;
    }
    case ValueKind::Boolean:
        appendBoolean(out, c.ints[i] != 0);
        return true;
    case ValueKind::DateTime:
        return appendDateTime(out, c.ints[i]);
    case ValueKind::Date:
        return appendDate(out, c.ints[i]);
    case ValueKind::Time:
        return appendTime(out, c.ints[i]);
    case ValueKind::String:
        return w.appendString(col, QString::fromUtf8(store.utf8(row, col)));
    case ValueKind::Binary:
        if (!fitsLength(r, std::size_t(c.bytes[i].size()), std::size_t(c.bytes[i].size())))
            return false;
        appendHex(out, c.bytes[i]);
        return true;
    }
    return false;
}

// A value handed to the streaming writer in the text form the field's reader takes.
std::optional<QByteArray> canonicalText(const QVariant& v, ValueKind kind)
{
    const int id = v.typeId();
    QByteArray out;
    // Tested before the switch because the id of a registered type is given at run time and cannot
    // be a case label.
    if (id == qMetaTypeId<Decimal>())
        return v.value<Decimal>().toString().toLatin1();
    switch (id) {
    case QMetaType::Bool:
        appendBoolean(out, v.toBool());
        return out;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        const bool integral = kind == ValueKind::Integer || kind == ValueKind::Unsigned;
        // A whole number held in a double is written as an integer for integer fields: 42.0
        // becomes 42. The bound lies just under 2^63, about 9.22e18, so the cast cannot overflow.
        // Other values, such as 42.5, take the float form and are left to the field's parser to
        // judge.
        if (integral && std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.2e18) {
            appendInteger(out, std::int64_t(d));
            return out;
        }
        appendFloat(out, d, id == QMetaType::Float);
        return out;
    }
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        appendUnsigned(out, v.toULongLong());
        return out;
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        appendInteger(out, v.toLongLong());
        return out;
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // Built from the date and time as shown on the clock, without a shift to UTC, as the store
        // keeps them. 1970-01-02 00:00:01 gives 86,400,000 + 1,000 = 86,401,000 in any time zone.
        const std::int64_t ms = (dt.date().toJulianDay() - JulianDayOfEpoch) * MsPerDay + dt.time().msecsSinceStartOfDay();
        if (!dt.isValid() || !appendDateTime(out, ms))
            return std::nullopt;
        return out;
    }
    case QMetaType::QDate:
        if (!v.toDate().isValid() || !appendDate(out, v.toDate().toJulianDay()))
            return std::nullopt;
        return out;
    case QMetaType::QTime:
        if (!v.toTime().isValid() || !appendTime(out, v.toTime().msecsSinceStartOfDay()))
            return std::nullopt;
        return out;
    case QMetaType::QByteArray:
        if (kind == ValueKind::Binary) {
            appendHex(out, v.toByteArray());
            return out;
        }
        // For a field that is not binary, the bytes are taken as the text of the value.
        return v.toByteArray();
    default:
        if (!v.canConvert<QString>())
            return std::nullopt;
        return v.toString().toUtf8();
    }
}

} // namespace

RecordsetPtr readRowsetXml(const char* data, size_t size)
{
    // A named object because the reader keeps pointers into it until the read is done.
    const Utf8Text text(data, size);
    return readUtf8(text.begin(), text.end());
}

RecordsetPtr readRowsetXml(const QByteArray& xml)
{
    return readRowsetXml(xml.constData(), size_t(xml.size()));
}

RecordsetPtr readRowsetXml(const QString& xml)
{
    // The text is already decoded, so the fresh UTF-8 goes to the reader directly, without
    // Utf8Text. A leading byte order mark is dropped here because it is no part of the document.
    const QByteArray utf8 = xml.startsWith(QChar(0xFEFF)) ? xml.mid(1).toUtf8() : xml.toUtf8();
    return readUtf8(utf8.constData(), utf8.constData() + utf8.size());
}

// Writes the rows the recordset counts, in the order of its positions, and not simply all rows of
// the store. As a side effect it moves the recordset to its first row; an empty one is not moved.
QByteArray writeRowsetXml(Recordset& recordset)
{
    const RowStore& store = recordset.rows();
    std::vector<FieldDef> fields;
    for (int i = 0; i < store.fieldCount(); ++i)
        fields.push_back(store.field(i));
    DocumentWriter w(std::move(fields));
    const int count = recordset.recordCount();
    // An estimate of 24 bytes per cell, with one cell more for the row tag: 1,000 rows of 9 fields
    // reserve 240,000 bytes beyond the schema. The cast comes first so that the product is not
    // worked out in int.
    w.out().reserve(w.out().size() + qsizetype(count) * 24 * (store.fieldCount() + 1));
    for (int position = 1; position <= count; ++position) {
        // Positions count from 1. The store's row number can differ from the position, which is
        // the one error messages show.
        const int row = recordset.rowAt(position);
        w.beginRow();
        for (int col = 0; col < store.fieldCount(); ++col) {
            // A null is written by leaving the attribute out, while an empty string is written as
            // an empty attribute. The reader tells them apart in the same way.
            if (store.isNull(row, col))
                continue;
            w.beginAttribute(col);
            // A failed value may leave part of itself in the buffer. That does no harm because
            // failValue throws and the document is dropped with the writer.
            if (!appendStored(w, store, col, row))
                w.failValue(col, store.value(row, col).toString(), position);
            w.endAttribute();
        }
        w.endRow();
    }
    if (count > 0)
        recordset.moveFirst();
    return w.finish();
}

// State of the streaming writer. The writer member must stay declared first, since cells and set
// take their size from it and members are initialised in the order of declaration.
struct RowsetXmlWriter::Private {
    explicit Private(std::vector<FieldDef> fields)
        : writer(std::move(fields))
        , cells(std::size_t(writer.fieldCount()))
        , set(std::size_t(writer.fieldCount()))
    {
    }

    DocumentWriter writer;
    std::vector<QByteArray> cells; // each set cell in its written form
    std::vector<char> set;
    // Rows begun so far, the current one included, so it is the number error messages give.
    int rows = 0;
    bool inRow = false;
    bool finished = false;
};

RowsetXmlWriter::RowsetXmlWriter(std::vector<FieldDef> fields)
    : d(std::make_unique<Private>(std::move(fields)))
{
}

// Defined here because the unique_ptr needs the complete type Private to delete it.
RowsetXmlWriter::~RowsetXmlWriter() = default;

void RowsetXmlWriter::beginRow()
{
    if (d->finished || d->inRow)
        throw std::logic_error("RowsetXmlWriter::beginRow: finished, or the previous row was not ended");
    // Clearing the flags is enough: old cell contents stay behind but are not written while their
    // flag is 0.
    std::fill(d->set.begin(), d->set.end(), 0);
    d->inRow = true;
    ++d->rows;
}

// Converts, checks and keeps one value for the current row; nothing reaches the document before
// endRow. Fields can be set in any order, and setting one twice keeps the later value.
void RowsetXmlWriter::setValue(int field, const QVariant& value)
{
    if (!d->inRow)
        throw std::logic_error("RowsetXmlWriter::setValue: no row was begun");
    if (field < 0 || field >= d->writer.fieldCount())
        throw Error(Error::Kind::Field, QStringLiteral("The rowset has no field number %1.").arg(field + 1));
    const std::size_t f = std::size_t(field);
    // Cleared before anything else, so that a null or a value that fails also removes what was set
    // earlier in this row.
    d->set[f] = 0;
    if (!value.isValid() || value.isNull())
        return;
    DocumentWriter& w = d->writer;
    QByteArray& out = w.out();
    // The end of the document buffer serves as work space: the value is appended, copied into its
    // cell and cut off again, which leaves the document unchanged.
    const qsizetype start = out.size();
    const ValueKind kind = w.rule(field).kind;
    bool ok = false;
    if (kind == ValueKind::String && value.typeId() == QMetaType::QString) {
        ok = w.appendString(field, value.toString());
    } else if (kind == ValueKind::Binary) {
        // Binary fields take byte arrays only. Any other type leaves ok false and is refused, even
        // a text of hex digits.
        if (value.typeId() == QMetaType::QByteArray) {
            const QByteArray bytes = value.toByteArray();
            ok = fitsLength(w.rule(field), std::size_t(bytes.size()), std::size_t(bytes.size()));
            if (ok)
                appendHex(out, bytes);
        }
    } else if (const std::optional<QByteArray> text = canonicalText(value, kind)) {
        // Goes through text so that the field's own parser decides what converts: the string "12"
        // is accepted by an integer field if its limits allow 12.
        ok = w.appendText(field, std::string_view(text->constData(), std::size_t(text->size())));
    }
    if (!ok) {
        // Cut back before the throw, so a caller that catches the error can set the field again or
        // end the row with it null.
        out.truncate(start);
        w.failValue(field, value.toString(), d->rows);
    }
    d->cells[f] = out.mid(start);
    out.truncate(start);
    d->set[f] = 1;
}

void RowsetXmlWriter::endRow()
{
    if (!d->inRow)
        throw std::logic_error("RowsetXmlWriter::endRow: no row was begun");
    DocumentWriter& w = d->writer;
    w.beginRow();
    // Writes in field order, whatever the order of the setValue calls. Fields not set are left out
    // and so read back as null.
    for (int i = 0; i < w.fieldCount(); ++i) {
        if (!d->set[std::size_t(i)])
            continue;
        w.beginAttribute(i);
        w.out() += d->cells[std::size_t(i)];
        w.endAttribute();
    }
    w.endRow();
    d->inRow = false;
}

QByteArray RowsetXmlWriter::finish()
{
    if (d->finished || d->inRow)
        throw std::logic_error("RowsetXmlWriter::finish: finished already, or a row was not ended");
    // Set before the buffer is moved out, so that beginRow and a second finish are refused from
    // here on.
    d->finished = true;
    return d->writer.finish();
}

} // namespace ado
