#pragma once
// A small writer of .xls workbooks for tests and benchmarks: one compound file with a
// BIFF8 (Excel 97-2003) or BIFF5 (Excel 95) workbook stream, worksheets of numbers,
// whole numbers (RK), shared or inline texts, dates, date-times, times and blank cells.
// Enough for readers to see every cell type; no styles, formulas or merged cells.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <map>
#include <utility>
#include <vector>

namespace testsupport {

class Biff8TestWriter {
public:
    enum class Version { Biff8,
        Biff5 };

    explicit Biff8TestWriter(Version version = Version::Biff8);

    // Adds a worksheet and makes it the one the cell setters write to.
    void addSheet(const QString& name);

    // Row and column are 0-based (A1 is 0, 0).
    void setNumber(int row, int col, double value);
    void setWholeNumber(int row, int col, int value); // an RK cell: a 30-bit integer
    void setText(int row, int col, const QString& text); // shared string (BIFF8), inline label (BIFF5)
    void setInlineText(int row, int col, const QString& text); // LABEL record, also in BIFF8
    void setDate(int row, int col, QDate date);
    void setDateTime(int row, int col, const QDateTime& dateTime);
    void setTime(int row, int col, QTime time);
    void setBlank(int row, int col); // a formatted empty cell
    void setFormula(int row, int col, double cachedResult); // "=<result>" with its cached number

    // A workbook stream below 4096 bytes goes to the mini stream instead of being padded.
    void setSmallStreamInMiniStream(bool on) { m_miniStream = on; }

    QByteArray toBytes() const;
    bool save(const QString& fileName) const;

private:
    enum class Kind { Number,
        Rk,
        SharedText,
        InlineText,
        Blank,
        Formula };
    struct Cell {
        Kind kind = Kind::Blank;
        int xf = 15;
        double number = 0;
        int rk = 0;
        QString text;
    };
    struct Sheet {
        QString name;
        std::map<std::pair<int, int>, Cell> cells; // ordered by row, then column
    };

    Cell& cell(int row, int col);
    QByteArray globals(const std::vector<quint32>& sheetOffsets, const std::vector<QString>& strings) const;
    QByteArray sheetStream(const Sheet& sheet, const std::vector<QString>& strings) const;
    std::vector<QString> sharedStrings() const;

    Version m_version;
    bool m_miniStream = false;
    std::vector<Sheet> m_sheets;
};

// Wraps one stream, named `streamName`, in a compound file (version 3, 512-byte sectors).
// A stream below 4096 bytes is padded to that size, or kept in the mini stream.
QByteArray compoundFile(const QString& streamName, QByteArray stream, bool miniStream = false);

} // namespace testsupport
