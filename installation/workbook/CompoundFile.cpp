/*
 * Opens a compound file held in memory and hands out its named streams as byte arrays. The
 * constructor reads the header, gathers the allocation table from its scattered sectors, then
 * follows the directory's chain and keeps the stream and root entries. stream() looks a name up
 * among them and collects its bytes from ordinary sectors or, below the cutoff size, from 64-byte
 * pieces of the root entry's stream. Both ways follow their links through chain().
 */
#include "installation/workbook/CompoundFile.h"

#include "installation/workbook/ReadError.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace workbook {
namespace {

constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FreeSector = 0xFFFFFFFF;
constexpr int MiniSectorSize = 64;
constexpr int EntrySize = 128;
const QByteArray Signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

[[noreturn]] void damaged(const char* what)
{
    throw ReadError(QStringLiteral("复合文档结构已损坏（%1）").arg(QString::fromLatin1(what)));
}

} // namespace

bool CompoundFile::hasSignature(const QByteArray& bytes)
{
    return bytes.startsWith(Signature);
}

// Built byte by byte, so neither the host's byte order nor the alignment of `at` matters. The
// constructor relies on this bounds check for table sectors that the end of the file cuts short.
quint32 CompoundFile::u32(qint64 at) const
{
    if (at < 0 || at + 4 > m_bytes.size())
        damaged("offset");
    const auto* p = reinterpret_cast<const unsigned char*>(m_bytes.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

CompoundFile::CompoundFile(QByteArray bytes)
    : m_bytes(std::move(bytes))
{
    if (!hasSignature(m_bytes) || m_bytes.size() < 512)
        damaged("header");
    // The sector size as a power of two: 9 gives 512 bytes, 12 gives 4096.
    const int shift = static_cast<unsigned char>(m_bytes[0x1E]) | (static_cast<unsigned char>(m_bytes[0x1F]) << 8);
    if (shift != 9 && shift != 12)
        damaged("sector size");
    m_sectorSize = 1 << shift;
    // A short last sector counts too: 1537 bytes in 512-byte sectors give (1537 - 1) / 512 = 3,
    // the third holding a single byte.
    const qint64 sectorCount = (m_bytes.size() - 1) / m_sectorSize; // the header fills sector -1
    auto sectorOffset = [&](quint32 sector) {
        if (sector >= sectorCount)
            damaged("sector");
        return qint64(sector + 1) * m_sectorSize;
    };

    const quint32 fatSectors = u32(0x2C);
    const quint32 firstDir = u32(0x30);
    m_miniCutoff = u32(0x38);
    m_firstMiniFat = u32(0x3C);
    quint32 difat = u32(0x44);
    // Each table sector takes up a sector of the file, so a larger count is false. Stopping here
    // also bounds the reserve below.
    if (fatSectors > sectorCount)
        damaged("allocation table size");

    // The allocation table's own sectors: 109 in the header, the rest in a chain of DIFAT sectors.
    std::vector<quint32> fatList;
    for (int i = 0; i < 109 && fatList.size() < fatSectors; ++i)
        fatList.push_back(u32(0x4C + 4 * i));
    // The last number of a DIFAT sector links to the next one: 512 / 4 - 1 = 127 table sectors,
    // then the link at byte 508.
    const int perDifat = m_sectorSize / 4 - 1;
    for (qint64 guard = 0; fatList.size() < fatSectors; ++guard) {
        // The chain may not end while table sectors are still owed. Of 200, the header gives 109
        // and the first DIFAT sector the other 91, so its link is not followed.
        if (difat == EndOfChain || difat == FreeSector || guard > sectorCount)
            damaged("DIFAT");
        const qint64 at = sectorOffset(difat);
        for (int i = 0; i < perDifat && fatList.size() < fatSectors; ++i)
            fatList.push_back(u32(at + 4 * i));
        difat = u32(at + 4 * perDifat);
    }
    m_fat.reserve(size_t(fatSectors) * size_t(m_sectorSize / 4));
    // The order matters: joined this way, m_fat[n] is the sector that follows sector n, which
    // chain() depends on.
    for (quint32 sector : fatList) {
        const qint64 at = sectorOffset(sector);
        for (int i = 0; i < m_sectorSize / 4; ++i)
            m_fat.push_back(u32(at + 4 * i));
    }

    // The length comes from counting the chain, so m_fat must be complete by now.
    const QByteArray directory = sectors(firstDir, quint64(chain(firstDir, m_fat).size()) * m_sectorSize);
    for (qint64 at = 0; at + EntrySize <= directory.size(); at += EntrySize) {
        const char* e = directory.constData() + at;
        const int nameBytes = static_cast<unsigned char>(e[0x40]) | (static_cast<unsigned char>(e[0x41]) << 8);
        if (nameBytes > 64 || nameBytes % 2 != 0)
            damaged("entry name");
        Entry entry;
        entry.type = static_cast<unsigned char>(e[0x42]);
        // Storages and unused slots are dropped, so a stream is found by its bare name, whatever
        // storage it lies in.
        if (entry.type != 2 && entry.type != 5)
            continue;
        for (int i = 0; i + 1 < nameBytes; i += 2) {
            const char16_t c = char16_t(static_cast<unsigned char>(e[i]) | (static_cast<unsigned char>(e[i + 1]) << 8));
            if (c == 0)
                break;
            entry.name.append(QChar(c));
        }
        quint32 v[3];
        std::memcpy(v, e + 0x74, sizeof v);
        entry.start = qFromLittleEndian(v[0]);
        // Version 3 files may leave garbage in the high half of the size.
        entry.size = qFromLittleEndian(v[1]) | (shift == 12 ? quint64(qFromLittleEndian(v[2])) << 32 : 0);
        m_entries.push_back(entry);
    }
    // stream() takes the front entry for the root when it needs the mini stream.
    if (m_entries.empty() || m_entries.front().type != 5)
        damaged("root entry");
}

// Works on either table, the file's or the mini one; a start of EndOfChain gives an empty chain. A
// chain without repeats has no more links than the table has entries, so one that would grow past
// that is a loop.
std::vector<quint32> CompoundFile::chain(quint32 start, const std::vector<quint32>& table) const
{
    std::vector<quint32> out;
    for (quint32 s = start; s != EndOfChain;) {
        if (s >= table.size() || out.size() >= table.size())
            damaged("sector chain");
        out.push_back(s);
        s = table[s];
    }
    return out;
}

QByteArray CompoundFile::sectors(quint32 start, quint64 size) const
{
    QByteArray out;
    if (size == 0)
        return out;
    for (quint32 s : chain(start, m_fat)) {
        // Some writers leave the file's last sector short.
        const qint64 at = qint64(s + 1) * m_sectorSize;
        const qint64 available = std::min<qint64>(m_sectorSize, m_bytes.size() - at);
        // A short sector will do if it completes the stream: of 600 bytes, the first sector gives
        // 512 and the second needs to hold only 88.
        if (available <= 0 || (available < m_sectorSize && quint64(out.size() + available) < size))
            damaged("sector beyond the end");
        out.append(m_bytes.constData() + at, available);
        if (quint64(out.size()) >= size)
            break;
    }
    if (quint64(out.size()) < size)
        damaged("stream shorter than its size");
    out.truncate(qsizetype(size));
    return out;
}

std::optional<QByteArray> CompoundFile::stream(QStringView name) const
{
    for (const Entry& entry : m_entries) {
        if (entry.type != 2 || entry.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (entry.size >= m_miniCutoff)
            return sectors(entry.start, entry.size);

        const Entry& root = m_entries.front();
        // The mini stream's own sectors are linked in m_fat, the 64-byte pieces inside it in
        // miniFat. Both are read anew for each small stream.
        const QByteArray mini = sectors(root.start, root.size);
        const QByteArray miniFatBytes = sectors(m_firstMiniFat, quint64(chain(m_firstMiniFat, m_fat).size()) * m_sectorSize);
        std::vector<quint32> miniFat;
        for (qint64 at = 0; at + 4 <= miniFatBytes.size(); at += 4)
            miniFat.push_back(qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(miniFatBytes.constData() + at)));
        QByteArray out;
        for (quint32 s : chain(entry.start, miniFat)) {
            const qint64 at = qint64(s) * MiniSectorSize;
            if (at + MiniSectorSize > mini.size())
                damaged("mini sector");
            out.append(mini.constData() + at, MiniSectorSize);
        }
        if (quint64(out.size()) < entry.size)
            damaged("mini stream shorter than its size");
        // Whole pieces were copied: a stream of 100 bytes takes two, 128 bytes, and is cut back
        // here.
        out.truncate(qsizetype(entry.size));
        return out;
    }
    return std::nullopt;
}

} // namespace workbook
