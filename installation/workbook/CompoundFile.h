#pragma once
// The streams of a compound file, the container of .xls workbooks: sectors chained by the
// allocation table, small streams in the mini stream. Every index and length is checked, so a
// damaged file gives a ReadError, never a read outside the bytes.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace workbook {

class CompoundFile {
public:
    static bool hasSignature(const QByteArray& bytes);

    // Throws ReadError when the header or the directory is damaged.
    explicit CompoundFile(QByteArray bytes);

    // The first stream with the name (letter case ignored); nullopt when there is none.
    std::optional<QByteArray> stream(QStringView name) const;

private:
    struct Entry {
        QString name;
        int type = 0; // 2 stream, 5 root
        quint32 start = 0;
        quint64 size = 0;
    };

    quint32 u32(qint64 at) const;
    std::vector<quint32> chain(quint32 start, const std::vector<quint32>& table) const;
    QByteArray sectors(quint32 start, quint64 size) const;

    QByteArray m_bytes;
    int m_sectorSize = 512;
    quint32 m_miniCutoff = 4096;
    quint32 m_firstMiniFat = 0;
    std::vector<quint32> m_fat;
    std::vector<Entry> m_entries;
};

} // namespace workbook
