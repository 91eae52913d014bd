// Arbitrary bytes as a .dbf table and the .cpg beside it: the first byte is the length of the
// .cpg text that follows (0: no .cpg), the rest is the table. Only ReadError may come out; the
// .cpg's code page, when it can be decoded, also decodes the table's bytes as one text.

#include "installation/workbook/CodePageDecoder.h"
#include "installation/workbook/DbfReader.h"
#include "installation/workbook/ReadError.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void write(const QString& path, const char* data, std::size_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data, qint64(size)) != qint64(size)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QTemporaryDir folder;
    if (size == 0)
        return 0;
    const std::size_t cpgSize = std::min<std::size_t>(data[0], size - 1);
    const char* cpg = reinterpret_cast<const char*>(data + 1);
    const char* table = cpg + cpgSize;
    const std::size_t tableSize = size - 1 - cpgSize;

    const QString tablePath = folder.filePath(QStringLiteral("table.dbf"));
    const QString cpgPath = folder.filePath(QStringLiteral("table.cpg"));
    write(tablePath, table, tableSize);
    QFile::remove(cpgPath);
    if (cpgSize > 0)
        write(cpgPath, cpg, cpgSize);

    try {
        workbook::readDbfTable(tablePath);
    } catch (const workbook::ReadError&) {
    }

    QByteArray codePage;
    try {
        codePage = workbook::dbfTextCodec(QByteArray(cpg, qsizetype(cpgSize)));
    } catch (const workbook::ReadError&) {
        return 0;
    }
    workbook::CodePageDecoder decoder(codePage);
    decoder.decode(table, tableSize);
    return 0;
}
