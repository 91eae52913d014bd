#pragma once
// The record stream of an .xls workbook: records of a 16-bit type and a 16-bit length, and
// the CONTINUE records that carry the rest of a record too long for one. Every read is checked
// against the bytes of the stream, so a damaged file gives a ReadError, never a read outside
// them.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace workbook {

struct CellPosition {
    int row = 0;
    int col = 0;
};

// "C3" for row 2, column 2.
QString cellName(CellPosition cell);

// The workbook stream of a compound file; nullopt when it holds none (a file of another
// program). Throws ReadError when the compound file is damaged.
std::optional<QByteArray> workbookStream(const QByteArray& file);

// UTF-16LE code units to UTF-8; a unit of a broken surrogate pair becomes U+FFFD.
void appendUtf16(const unsigned char* data, std::size_t units, QByteArray& utf8);

struct BiffRecord {
    std::uint16_t type = 0;
    const unsigned char* data = nullptr;
    std::uint16_t length = 0;
};

// The records from an offset on.
class BiffRecords {
public:
    BiffRecords(const QByteArray& stream, qint64 offset);

    // The next record; false at the end of the stream. Throws ReadError when a record runs
    // past the end.
    bool next(BiffRecord& record);
    // The type of the record that next() would give; 0 at the end.
    std::uint16_t peekType() const;

private:
    const QByteArray& m_stream;
    qint64 m_pos;
};

// A record with the CONTINUE records that follow it, read as one run of bytes, except that a
// string's characters split over two records restart with an option byte that says whether
// they are 8 or 16 bits wide.
class BiffReader {
public:
    // Takes `first` and every CONTINUE record after it from `records`.
    BiffReader(const BiffRecord& first, BiffRecords& records);
    // One record alone.
    explicit BiffReader(const BiffRecord& only);

    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    double f64();
    void skip(std::uint32_t count);
    bool atEnd() const;

    // A BIFF8 string after its character count: option byte, the counts of its formatting
    // runs and its phonetic data, characters, then the runs and the phonetic data, skipped.
    // The characters go to `utf8`.
    void unicodeString(std::uint32_t chars, QByteArray& utf8);
    // `count` bytes, as they stand.
    QByteArray bytes(std::uint32_t count);

private:
    struct Segment {
        const unsigned char* data;
        std::uint32_t length;
    };

    const unsigned char* take(std::uint32_t count);
    bool segmentEnded();

    std::vector<Segment> m_segments;
    size_t m_segment = 0;
    std::uint32_t m_pos = 0;
};

} // namespace workbook
