#include "installation/zaZovudo/CompoundFileWriter.h"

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
    for (int i = 0; i < count; ++i)
        fat[size_t(first + i)] = i + 1 < count ? std::uint32_t(first + i + 1) : EndOfChain;
}

void writeEntry(QByteArray& dir, int index, const QString& name, int type, std::uint32_t child, std::uint32_t start,
    std::uint32_t size)
{
    const int at = index * 128;
    const QString shortName = name.left(31);
    for (int i = 0; i < shortName.size(); ++i)
        put16(dir, at + 2 * i, shortName[i].unicode());
    put16(dir, at + 64, std::uint16_t((shortName.size() + 1) * 2));
    dir[at + 66] = char(type);
    dir[at + 67] = 1; // black
    put32(dir, at + 68, NoStream);
    put32(dir, at + 72, NoStream);
    put32(dir, at + 76, child);
    put32(dir, at + 116, start);
    put32(dir, at + 120, size);
}

} // namespace

QByteArray CompoundFileWriter::build(const QString& name, const QByteArray& stream)
{
    // Padded to the mini stream's cutoff, so that the stream always lives in regular sectors.
    const qint64 streamSize = std::max<qint64>(stream.size(), MiniStreamCutoff);

    // Sector plan: the stream, the directory, the FAT and the DIFAT, in this order.
    const int streamSectors = sectorsFor(streamSize, SectorSize);
    const int dataSectors = streamSectors + 1;
    int fatSectors = 1;
    int difatSectors = 0;
    for (;;) {
        difatSectors = fatSectors > HeaderDifatEntries ? sectorsFor(fatSectors - HeaderDifatEntries, EntriesPerSector - 1) : 0;
        if (qint64(fatSectors) * EntriesPerSector >= qint64(dataSectors) + fatSectors + difatSectors)
            break;
        ++fatSectors;
    }
    const int directory = streamSectors;
    const int firstFat = directory + 1;
    const int firstDifat = firstFat + fatSectors;
    const int totalSectors = firstDifat + difatSectors;

    std::vector<std::uint32_t> fat(size_t(fatSectors) * EntriesPerSector, FreeSect);
    chain(fat, 0, streamSectors);
    chain(fat, directory, 1);
    for (int i = 0; i < fatSectors; ++i)
        fat[size_t(firstFat + i)] = FatSect;
    for (int i = 0; i < difatSectors; ++i)
        fat[size_t(firstDifat + i)] = DifSect;

    QByteArray out(SectorSize + qint64(totalSectors) * SectorSize, '\0');
    auto sector = [&](int n) { return SectorSize + n * SectorSize; };

    // Header.
    static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(std::begin(signature), std::end(signature), out.begin());
    put16(out, 24, 0x003E);
    put16(out, 26, 0x0003);
    put16(out, 28, 0xFFFE);
    put16(out, 30, 9);
    put16(out, 32, 6);
    put32(out, 44, std::uint32_t(fatSectors));
    put32(out, 48, std::uint32_t(directory));
    put32(out, 56, MiniStreamCutoff);
    put32(out, 60, EndOfChain); // no mini FAT
    put32(out, 64, 0);
    put32(out, 68, difatSectors > 0 ? std::uint32_t(firstDifat) : EndOfChain);
    put32(out, 72, std::uint32_t(difatSectors));
    for (int i = 0; i < HeaderDifatEntries; ++i)
        put32(out, 76 + 4 * i, i < fatSectors ? std::uint32_t(firstFat + i) : FreeSect);

    // DIFAT sectors: 127 FAT sector numbers each, then the next DIFAT sector.
    for (int d = 0; d < difatSectors; ++d) {
        for (int i = 0; i < EntriesPerSector - 1; ++i) {
            const int fatIndex = HeaderDifatEntries + d * (EntriesPerSector - 1) + i;
            put32(out, sector(firstDifat + d) + 4 * i, fatIndex < fatSectors ? std::uint32_t(firstFat + fatIndex) : FreeSect);
        }
        put32(out, sector(firstDifat + d) + 4 * (EntriesPerSector - 1),
            d + 1 < difatSectors ? std::uint32_t(firstDifat + d + 1) : EndOfChain);
    }

    for (size_t i = 0; i < fat.size(); ++i)
        put32(out, sector(firstFat) + int(4 * i), fat[i]);
    std::copy(stream.begin(), stream.end(), out.begin() + sector(0));

    // Directory: the root storage (no mini stream) and the stream; the unused entries have no siblings.
    QByteArray dir(SectorSize, '\0');
    writeEntry(dir, 0, QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0);
    writeEntry(dir, 1, name, 2, NoStream, 0, std::uint32_t(streamSize));
    for (int i = 2; i < 4; ++i) {
        put32(dir, i * 128 + 68, NoStream);
        put32(dir, i * 128 + 72, NoStream);
        put32(dir, i * 128 + 76, NoStream);
    }
    std::copy(dir.begin(), dir.end(), out.begin() + sector(directory));
    return out;
}

} // namespace reports
