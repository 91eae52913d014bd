#include "installation/workbook/BiffStream.h"

#include "installation/workbook/CompoundFile.h"
#include "installation/workbook/ReadError.h"

#include <QtEndian>

#include <algorithm>
#include <vector>

namespace workbook {
namespace {

constexpr quint16 Eof = 0x000A;
constexpr quint16 BoundSheet = 0x0085;
constexpr quint16 Formulas[] = { 0x0006, 0x0206, 0x0406 }; // BIFF5/8 and BIFF2, BIFF3, BIFF4

class Records {
public:
    Records(const QByteArray& stream, qint64 offset)
        : m_stream(stream)
        , m_pos(offset)
    {
    }

    // The next record; false at the end of the stream.
    bool next()
    {
        if (m_pos + 4 > m_stream.size())
            return false;
        m_type = u16(m_pos);
        m_length = u16(m_pos + 2);
        m_data = m_pos + 4;
        m_pos = m_data + m_length;
        return m_pos <= m_stream.size();
    }

    quint16 type() const { return m_type; }
    quint16 length() const { return m_length; }
    quint16 u16At(int at) const { return u16(m_data + at); }
    quint32 u32At(int at) const { return quint32(u16(m_data + at)) | quint32(u16(m_data + at + 2)) << 16; }

private:
    quint16 u16(qint64 at) const
    {
        return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(m_stream.constData() + at));
    }

    const QByteArray& m_stream;
    qint64 m_pos;
    qint64 m_data = 0;
    quint16 m_type = 0;
    quint16 m_length = 0;
};

bool isFormula(quint16 type)
{
    return std::find(std::begin(Formulas), std::end(Formulas), type) != std::end(Formulas);
}

std::vector<quint32> sheetOffsets(const QByteArray& stream)
{
    std::vector<quint32> offsets;
    Records records(stream, 0);
    while (records.next() && records.type() != Eof)
        if (records.type() == BoundSheet && records.length() >= 4)
            offsets.push_back(records.u32At(0));
    return offsets;
}

} // namespace

std::optional<BiffStream> workbookStream(const QByteArray& file)
{
    if (!CompoundFile::hasSignature(file))
        return BiffStream { file, true };
    const CompoundFile compound(file);
    auto workbook = compound.stream(u"Workbook");
    if (!workbook)
        workbook = compound.stream(u"Book");
    if (!workbook)
        return std::nullopt;
    return BiffStream { *workbook, false };
}

std::optional<CellPosition> firstFormulaCell(const BiffStream& stream, int sheetIndex, const CellRange& range)
{
    qint64 offset = 0;
    if (!stream.bare) {
        const std::vector<quint32> offsets = sheetOffsets(stream.records);
        if (sheetIndex < 0 || size_t(sheetIndex) >= offsets.size())
            throw ReadError(QStringLiteral("工作表目录已损坏"));
        offset = offsets[size_t(sheetIndex)];
    }

    Records records(stream.records, offset);
    while (records.next() && records.type() != Eof) {
        if (!isFormula(records.type()) || records.length() < 4)
            continue;
        const CellPosition cell { records.u16At(0), records.u16At(2) };
        if (cell.row >= range.firstRow && cell.row <= range.lastRow && cell.col >= range.firstCol && cell.col <= range.lastCol)
            return cell;
    }
    return std::nullopt;
}

QString cellName(CellPosition cell)
{
    QString letters;
    for (int c = cell.col + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(cell.row + 1);
}

} // namespace workbook
