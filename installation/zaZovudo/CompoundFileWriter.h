#pragma once
// A compound file (the OLE2 structured storage container of Excel 97-2003 workbooks) holding a
// single stream under the root storage: version 3, 512-byte sectors, a FAT of any size (DIFAT
// sectors beyond 109 FAT sectors). A stream shorter than 4096 bytes is padded with zeros to that
// size, as Excel pads its own workbook streams, so that it never goes to the mini stream: some
// readers of workbooks do not follow mini streams.

#include <QByteArray>
#include <QString>

namespace reports {

class CompoundFileWriter {
public:
    // The whole container with `stream` stored under `name` (at most 31 characters).
    static QByteArray build(const QString& name, const QByteArray& stream);
};

} // namespace reports
