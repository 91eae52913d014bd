#pragma once
// A compound file (the OLE2 structured storage container of Excel 97-2003 workbooks) holding a
// single stream under the root storage: version 3, 512-byte sectors, a FAT of any size (DIFAT
// sectors beyond 109 FAT sectors). A stream shorter than 4096 bytes is padded with zeros to that
// size, as Excel pads its own workbook streams, so that it never goes to the mini stream: some
// readers of workbooks do not follow mini streams.
//
// The stream's sectors come first, right after the header, so its parts go to the device as they
// are, each in one write, and the container's own sectors follow them.

#include <QByteArrayView>
#include <QString>

#include <initializer_list>

class QIODevice;

namespace reports {

class CompoundFileWriter {
public:
    // Writes the whole container with the stream, the concatenation of `parts`, stored under
    // `name` (at most 31 characters). False when the device did not take every byte.
    static bool write(QIODevice& device, const QString& name, std::initializer_list<QByteArrayView> parts);
};

} // namespace reports
