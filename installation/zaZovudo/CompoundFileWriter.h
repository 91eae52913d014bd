#pragma once
// A compound file (the OLE2 structured storage container of Excel 97-2003 workbooks) holding a
// single stream under the root storage: version 3, 512-byte sectors, streams below 4096 bytes
// in the mini stream as the format requires, a FAT of any size (DIFAT sectors beyond 109 FAT
// sectors).

#include <QByteArray>
#include <QString>

namespace reports {

class CompoundFileWriter {
public:
    // The whole container with `stream` stored under `name` (at most 31 characters).
    static QByteArray build(const QString& name, const QByteArray& stream);
};

} // namespace reports
