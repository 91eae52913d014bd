/*
 * The whole sector plan is computed from the total size of the parts before the first byte goes
 * out, because the header must already name the sectors of the directory, FAT and DIFAT. The
 * header and a tail buffer are filled in memory, then header, parts and tail are written in that
 * order. Sector numbers count from the sector after the header, so the stream starts at sector 0.
 * The offsets in the tail depend on that plan, so a change to the sector order must be made in
 * both.
 */
#include "installation/zaZovudo/CompoundFileWriter.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace reports {

namespace {

constexpr int SectorSize = 512;
constexpr int MiniStreamCutoff = 4096;
constexpr int EntriesPerSector = SectorSize / 4;
constexpr int HeaderDifatEntries = 109;
constexpr std::uint32_t FreeSect = 0xFFFFFFFF;
constexpr std::uint32_t EndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t FatSect = 0xFFFFFFFD;
constexpr std::uint32_t DifSect = 0xFFFFFFFC;
constexpr std::uint32_t NoStream = 0xFFFFFFFF;

// Rounds up: 512 bytes in sectors of 512 give 1, 513 give 2, and 0 bytes give 0.
int sectorsFor(qint64 bytes, int size)
{
    return int((bytes + size - 1) / size);
}

void put16(QByteArray& out, int at, std::uint16_t v)
{
    qToLittleEndian(v, out.data() + at);
}

void put32(QByteArray& out, int at, std::uint32_t v)
{
    qToLittleEndian(v, out.data() + at);
}

// Chains `count` consecutive sectors from `first` in a FAT.
void chain(std::vector<std::uint32_t>& fat, int first, int count)
{
    // For first 0 and count 8, entries 0 to 6 point to 1 to 7 and entry 7 gets EndOfChain. A count
    // of 0 changes nothing.
    for (int i = 0; i < count; ++i)
        fat[size_t(first + i)] = i + 1 < count ? std::uint32_t(first + i + 1) : EndOfChain;
}

// A directory entry in the sector at `dir`.
void writeEntry(QByteArray& out, int dir, int index, const QString& name, int type, std::uint32_t child, std::uint32_t start,
    std::uint32_t size)
{
    // Entries take 128 bytes, so a sector holds indexes 0 to 3.
    const int at = dir + index * 128;
    const QString shortName = name.left(31);
    for (int i = 0; i < shortName.size(); ++i)
        put16(out, at + 2 * i, shortName[i].unicode());
    // The length is in bytes and counts the terminating zero: "Workbook" has 8 characters and
    // gives 18. The cut to 31 characters leaves room for that zero in the 64-byte name field.
    put16(out, at + 64, std::uint16_t((shortName.size() + 1) * 2));
    out[at + 66] = char(type);
    out[at + 67] = 1; // black
    put32(out, at + 68, NoStream);
    put32(out, at + 72, NoStream);
    put32(out, at + 76, child);
    put32(out, at + 116, start);
    put32(out, at + 120, size);
}

} // namespace

bool CompoundFileWriter::write(QIODevice& device, const QString& name, std::initializer_list<QByteArrayView> parts)
{
    qint64 written = 0;
    for (const QByteArrayView part : parts)
        written += part.size();
    // Padded to the mini stream's cutoff, so that the stream always lives in regular sectors.
    const qint64 streamSize = std::max<qint64>(written, MiniStreamCutoff);

    // Sector plan: the stream, the directory, the FAT and the DIFAT, in this order.
    const int streamSectors = sectorsFor(streamSize, SectorSize);
    const int dataSectors = streamSectors + 1;
    int fatSectors = 1;
    int difatSectors = 0;
    // The FAT also has to cover its own sectors and those of the DIFAT, so its size depends on
    // itself and is raised until it fits. With 127 data sectors one FAT sector is enough (128 >=
    // 127 + 1); with 128 it is not, and two are taken.
    for (;;) {
        difatSectors = fatSectors > HeaderDifatEntries ? sectorsFor(fatSectors - HeaderDifatEntries, EntriesPerSector - 1) : 0;
        if (qint64(fatSectors) * EntriesPerSector >= qint64(dataSectors) + fatSectors + difatSectors)
            break;
        ++fatSectors;
    }
    // For the smallest stream of 4096 bytes: sectors 0 to 7 hold the stream, 8 the directory, 9
    // the FAT, and totalSectors is 10.
    const int directory = streamSectors;
    const int firstFat = directory + 1;
    const int firstDifat = firstFat + fatSectors;
    const int totalSectors = firstDifat + difatSectors;

    // Entries past totalSectors keep FreeSect, which marks them as not in use.
    std::vector<std::uint32_t> fat(size_t(fatSectors) * EntriesPerSector, FreeSect);
    chain(fat, 0, streamSectors);
    chain(fat, directory, 1);
    for (int i = 0; i < fatSectors; ++i)
        fat[size_t(firstFat + i)] = FatSect;
    for (int i = 0; i < difatSectors; ++i)
        fat[size_t(firstDifat + i)] = DifSect;

    // Header.
    QByteArray header(SectorSize, '\0');
    static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(std::begin(signature), std::end(signature), header.begin());
    put16(header, 24, 0x003E);
    put16(header, 26, 0x0003);
    put16(header, 28, 0xFFFE);
    // The sector size as a power of two: 2^9 = 512, so it has to change together with SectorSize.
    put16(header, 30, 9);
    put16(header, 32, 6);
    put32(header, 44, std::uint32_t(fatSectors));
    put32(header, 48, std::uint32_t(directory));
    put32(header, 56, MiniStreamCutoff);
    put32(header, 60, EndOfChain); // no mini FAT
    put32(header, 64, 0);
    put32(header, 68, difatSectors > 0 ? std::uint32_t(firstDifat) : EndOfChain);
    put32(header, 72, std::uint32_t(difatSectors));
    for (int i = 0; i < HeaderDifatEntries; ++i)
        put32(header, 76 + 4 * i, i < fatSectors ? std::uint32_t(firstFat + i) : FreeSect);

    // What follows the stream: its padding to whole sectors, then the container's own sectors.
    const qint64 padding = qint64(streamSectors) * SectorSize - written;
    // With 1000 bytes written the stream still takes 8 sectors, so the tail begins with 3096 zero
    // bytes. Without them the directory would not start on a sector boundary.
    QByteArray tail(padding + qint64(totalSectors - directory) * SectorSize, '\0');
    auto sector = [&](int n) { return int(padding) + (n - directory) * SectorSize; };

    // Directory: the root storage (no mini stream) and the stream; the unused entries have no siblings.
    const int dir = sector(directory);
    writeEntry(tail, dir, 0, QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0);
    // The padded size is recorded, so the zeros count as part of the stream. The true size could
    // fall below the cutoff and send readers to a mini stream that does not exist.
    writeEntry(tail, dir, 1, name, 2, NoStream, 0, std::uint32_t(streamSize));
    for (int i = 2; i < 4; ++i) {
        put32(tail, dir + i * 128 + 68, NoStream);
        put32(tail, dir + i * 128 + 72, NoStream);
        put32(tail, dir + i * 128 + 76, NoStream);
    }

    for (size_t i = 0; i < fat.size(); ++i)
        put32(tail, sector(firstFat) + int(4 * i), fat[i]);

    // DIFAT sectors: 127 FAT sector numbers each, then the next DIFAT sector.
    for (int d = 0; d < difatSectors; ++d) {
        for (int i = 0; i < EntriesPerSector - 1; ++i) {
            // The header lists FAT sectors 0 to 108, so the first DIFAT sector starts at index 109
            // and the second at 109 + 127 = 236.
            const int fatIndex = HeaderDifatEntries + d * (EntriesPerSector - 1) + i;
            put32(tail, sector(firstDifat + d) + 4 * i, fatIndex < fatSectors ? std::uint32_t(firstFat + fatIndex) : FreeSect);
        }
        put32(tail, sector(firstDifat + d) + 4 * (EntriesPerSector - 1),
            d + 1 < difatSectors ? std::uint32_t(firstDifat + d + 1) : EndOfChain);
    }

    // An empty part counts as written without touching the device, and a short write counts as a
    // failure. Bytes already sent stay in the device, so the caller has to discard the output.
    auto put = [&device](QByteArrayView bytes) { return bytes.isEmpty() || device.write(bytes.data(), bytes.size()) == bytes.size(); };
    if (!put(header))
        return false;
    for (const QByteArrayView part : parts)
        if (!put(part))
            return false;
    return put(tail);
}

} // namespace reports
