#pragma once
// The ADO persisted-XML rowset format (namespaces s, dt, rs, z matched by URI): reading into a
// recordset and writing one, plus a streaming writer for producers that have no recordset.
// Readers throw ado::Error (Kind::Xml) naming the problem; nothing half-built is returned.
//
// Reading
// - Bytes: a BOM decides (UTF-8, UTF-16LE/BE; UTF-16 without BOM is told by its "<\0"); else the
//   XML declaration's encoding, converted with iconv; else UTF-8. GB2312, GBK and CP936 labels
//   are read as GB18030, their superset. A declaration that contradicts the BOM is an error.
// - The data section is streamed by a reader of our own that still checks well-formedness:
//   references, comments, PIs, CDATA, end-tag matching, duplicate attributes, bound prefixes,
//   legal characters. A DOCTYPE is rejected (no entity definitions are ever expanded).
// - The root element may have any name; s:Schema (id 'RowsetSchema') must come before rs:data,
//   both once. Other elements in the root, in rs:data or inside a row are ignored, as are
//   prefixed and undefined attributes of a row.
// - Fields are sorted by rs:number (unique, from 1, gaps allowed); fields without one follow in
//   document order. rs:name names the field, `name` is the attribute the rows use.
// - Types come from the (dt:type, rs:dbtype) pair, names without regard to case: string (none or
//   wstr: Unicode; str: 8-bit; bstr), int/i4 i1 i2 i8 ui1 ui2 ui4 ui8 r4 float/r8 (no dbtype),
//   number (none or decimal: adDecimal; numeric; currency), fixed.14.4 (currency), boolean,
//   dateTime (none or timestamp; variantdate), date, time, uuid, bin.hex. Any other pair is an
//   error. No dt:type at all is a variable-length Unicode string.
// - Nullable unless rs:maybenull or rs:nullable says false. Hierarchical rowsets (a second or a
//   nested s:ElementType, rs:relation) are rejected.
// - A missing attribute is null, also in a NOT NULL field (the store has no "unavailable").
// - Limits that keep hostile text from costing more than its size: elements nest at most 256
//   deep, at most 256 namespace declarations are in force, and fields by rows may not exceed
//   four cells per byte of text (nearly empty rows of very many fields).
// - Rows in rs:insert load as rows; rows in rs:delete are gone; rs:update loads its rs:original
//   overlaid with the changed row's attributes (a missing one is unchanged: an update cannot
//   set NULL). Rows keep document order.
// - Values (blanks around non-text values ignored): integers are digits with a sign, in the
//   type's range. Floats take sign, fraction, exponent, INF and NaN; r4 must fit a float.
//   numeric holds every value with its rs:scale (finer digits must be zeros), currency with 4,
//   number with its own scale unless rs:scale > 0; rs:precision limits the digits before the
//   point. Booleans: true/false/1/0 without regard to case. dateTime: yyyy-mm-dd with optional
//   Thh:mm:ss and fraction (digits past milliseconds are dropped), no zone; date: yyyy-mm-dd;
//   time: hh:mm:ss[.f]. uuid: 8-4-4-4-12 hex, braces optional, held as "{UPPER}". bin.hex: hex
//   pairs. Text longer than dt:maxLength (8-bit types: counted in code-page bytes, two per
//   non-ASCII character) or, when fixed-length, of another length does not fit.
//
// Writing
// - UTF-8 without declaration, single-quoted attributes, prefixes s/dt/rs/z, one z:row per row,
//   a null field written as no attribute. ' " & < > and TAB, LF, CR become references; other
//   characters below U+0020, U+FFFE, U+FFFF and lone surrogates cannot be written in XML 1.0
//   and raise ado::Error (Kind::Xml) naming the field and the row.
// - True/False; dates yyyy-mm-ddThh:mm:ss with .fff when the milliseconds are not zero;
//   decimals in plain U.S. notation with the field's scale; floats in their shortest exact form.
// - A field whose name is no XML name is written under an alias c<index> with rs:name. Values
//   are checked against the same limits as on reading, so what is written reads back.

#include "platform/ado/Field.h"
#include "platform/ado/Recordset.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace ado {

// Bytes as stored or sent: the XML declaration and a BOM are honoured; UTF-8 without either.
RecordsetPtr readRowsetXml(const char* data, size_t size);
RecordsetPtr readRowsetXml(const QByteArray& xml);
// Text already decoded (any encoding declaration inside is ignored).
RecordsetPtr readRowsetXml(const QString& xml);

// The rows visible under the filter, in the view's order, as UTF-8 text in ADO's shape.
// Afterwards the current row is the first row, as after ADO's Save.
QByteArray writeRowsetXml(Recordset& recordset);

// Streaming writer: schema first, then rows one at a time.
class RowsetXmlWriter {
public:
    explicit RowsetXmlWriter(std::vector<FieldDef> fields);
    ~RowsetXmlWriter();
    void beginRow();
    // A null QVariant writes nothing (null); other values are converted to the field's type.
    // A value that does not fit raises ado::Error (Kind::Xml) and leaves the field unset.
    void setValue(int field, const QVariant& value);
    void endRow();
    QByteArray finish(); // closes rs:data and the document; the writer is spent afterwards

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace ado
