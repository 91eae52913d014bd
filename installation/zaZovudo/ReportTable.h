#pragma once
// What a report writes, taken from a data grid: the grid's visible data columns in grid order
// with their titles, widths and alignments, and every record of the grid's dataset in its current
// sort and filter, read by record number so that the grid's current row never moves.
//
// Decisions:
// - Columns bound to no dataset field (the selection column) and check-box columns are left out:
//   they are controls of the list, not its data.
// - A column with a key and a pick list writes the texts the grid shows. A numeric field writes
//   numbers carrying the field's display format (converted by ExcelFormat); without one, BCD
//   fields show their scale's decimals and other numbers the general format.
// - Date, time and date-time fields write date cells. Without a display format a date-time shows
//   the date alone when its time is midnight, as the grid does. Dates before 1900-03-01, which
//   Excel's day count cannot hold, are written as the grid's text.
// - The columns that identify a row, repeated on every printed page of a wide list, are the
//   grid's frozen data columns, or the first data column when none is frozen.

#include <QList>
#include <QString>

#include <vector>

namespace data {
class TField;
}
namespace grid {
class TColumnEh;
class TDBGridEh;
} // namespace grid

namespace reports {

enum class CellKind { Blank,
    Text,
    Number,
    Date,
    DateTime,
    Time };

struct ReportCell {
    CellKind kind = CellKind::Blank;
    QString text; // Text cells; also the grid's text of every other kind
    double value = 0; // Number; Date, DateTime and Time: days since 1899-12-30 (Excel's serial)
};

struct ReportColumn {
    QString title;
    int width = 64; // pixels at 96 dots per inch
    Qt::Alignment alignment = Qt::AlignLeft; // horizontal
    QString numberFormat; // Excel format of Number cells; empty: General
    QString dateFormat; // Excel formats of Date, DateTime and Time cells
    QString dateTimeFormat;
    QString timeFormat;
    bool freeText = false; // texts of any length (not numbers, dates or picks)
    bool wrappable = false; // texts, free or picked, that may take several lines

    // The Excel format of a cell of this column; empty: General.
    const QString& formatOf(CellKind kind) const;
};

class ReportTable {
public:
    // Reads the grid's columns now; rows are read when asked for.
    explicit ReportTable(const grid::TDBGridEh& grid);

    const QList<ReportColumn>& columns() const { return m_columns; }
    int rowCount() const { return m_rowCount; }
    // Row 0 is the dataset's first record in its current order. `withText` also fills the grid's
    // text of value cells (the printout needs it, a workbook does not).
    ReportCell cell(int row, int column, bool withText = false) const;
    // The grid's text of a cell.
    QString text(int row, int column) const;
    // How many leading columns identify a row (at least one when there are columns).
    int keyColumns() const { return m_keyColumns; }

private:
    enum class Source { Text,
        Number,
        Date };
    struct Binding {
        const grid::TColumnEh* column;
        const data::TField* field;
        Source source;
        bool plainDates; // no display format: midnight date-times show as dates
    };

    std::vector<Binding> m_bindings;
    QList<ReportColumn> m_columns;
    int m_rowCount = 0;
    int m_keyColumns = 0;
};

} // namespace reports
