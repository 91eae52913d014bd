#pragma once
// The ADO persisted-XML rowset format (namespaces s, dt, rs, z matched by URI): reading into a
// recordset and writing one, plus a streaming writer for producers that have no recordset.
// Readers throw ado::Error (Kind::Xml) naming the problem; nothing half-built is returned.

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
    void setValue(int field, const QVariant& value);
    void endRow();
    QByteArray finish(); // closes rs:data and the document; the writer is spent afterwards

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace ado
