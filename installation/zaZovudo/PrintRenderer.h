#pragma once
// Lays a report table out on pages and paints any one of them on demand (a printer, a PDF
// writer, the print preview): on every page the title, the column titles and a foot with the
// foot text and the page number, between them as many rows as fit.
//
// Decisions:
// - Widths come from what the columns hold, not from the screen: each column is as wide as its
//   title and its texts in a sample of rows spread over the whole list; free texts are held to
//   at most FreeTextChars average characters and wrap beyond that.
// - When the columns are wider than the page, widths and fonts shrink together down to
//   MinimumPoints. With AutoFitColsWidth narrower columns also widen to fill the page.
// - Still too wide, the text columns (free texts and picked names) narrow towards their titles,
//   MinimumTextChars average characters or their longest word (a code, a trade number), whichever
//   is widest, their texts taking more lines.
// - Columns that still do not fit continue on further pages (across, then down) that start
//   with the table's key columns, so that every printed row can be tied to its other parts.
//   A column wider than what is left of the page beside the key columns wraps its texts there.
// - No text is cut: a text wider than its cell wraps, at word boundaries where it has them and
//   anywhere else where not. A row is as tall as its tallest cell, the same on all its pages;
//   only a cell taller than a whole page is cut at the page's foot.
// - A layout keeps only where each page's rows begin; a page reads and measures its rows when
//   it is painted, so that memory does not grow with the list.
// - Geometry and fonts are in the device's pixels: a painter scaled by any factor paints the
//   same page at another size (the preview).

#include <QFont>
#include <QHash>
#include <QString>

#include <array>
#include <functional>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QSizeF;

namespace reports {

class ReportTable;

struct PrintOptions {
    QString title; // empty: no title
    bool fitColumns = false; // narrower columns widen to fill the page width
    QString footText; // left of the page number
    QString pagePattern = QStringLiteral("第 %1 页 / 共 %2 页"); // %1 the page, %2 the page count
    QFont font; // of the rows; its point size is used, 9 when it has none
};

class PrintRenderer {
public:
    static constexpr double MinimumPoints = 7;
    static constexpr int FreeTextChars = 24;
    static constexpr int MinimumTextChars = 8;

    PrintRenderer(const ReportTable& table, PrintOptions options);

    // Width of all columns at full size on a device of that resolution, in its pixels.
    double naturalWidth(double dpi) const;
    // Lays the pages out for a paintable area of that size in pixels at that resolution.
    // Reads every row; throws what reading a row throws.
    void layout(const QSizeF& pageSize, double dpi);
    int pageCount() const;
    // The row font's point size after shrinking.
    double rowPoints() const;
    // Pages across for one set of rows.
    int bandCount() const { return int(m_bands.size()); }
    // The column numbers (of the table) that a page shows, in order.
    std::vector<int> columnsOfPage(int page) const;
    // Paints a page (0-based) of the last layout in the layout's pixels.
    void paintPage(QPainter& painter, int page) const;

    // Called before every page with the count printed so far and the count to print; false
    // stops the run.
    using Progress = std::function<bool(int done, int total)>;
    // Lays out for the device and paints pages from..to (1-based; 0 and 0 for all) onto it.
    // Returns false when the progress stopped it. Throws ReportError when the device cannot be
    // painted on.
    bool print(QPagedPaintDevice& device, int fromPage = 0, int toPage = 0, const Progress& progress = {});

private:
    struct Band {
        std::vector<int> columns;
        std::vector<double> widths;
    };
    struct Fonts {
        QFont row;
        QFont header;
        QFont title;
        QFont foot;
    };

    Fonts fontsAt(double dpi, double scale) const;
    struct ColumnWidths {
        std::vector<double> natural; // what the column holds on one line
        std::vector<double> floor; // as narrow as its texts may wrap: the title, the longest word
    };
    ColumnWidths contentWidths(const Fonts& fonts) const;
    // Narrows the text columns towards their floors until the widths fit; false, leaving the
    // widths, when they cannot.
    bool narrowTexts(std::vector<double>& widths, const std::vector<double>& floors, double pageWidth) const;
    void makeBands(const std::vector<double>& widths, double pageWidth);
    bool fitsUnmeasured(const QString& text, double width) const;
    // Lines of a cell's text at its column's width.
    int linesOfCell(int column, const QString& text) const;
    int linesOfRow(int row) const;
    int linesOfText(const QString& text, const QFont& font, double width) const;
    double cellWidth(double columnWidth) const { return columnWidth - 2 * m_padding; }

    const ReportTable& m_table;
    PrintOptions m_options;
    Fonts m_fonts;
    std::vector<Band> m_bands;
    // Inner width of every table column where it is widest among the bands, for row heights.
    std::vector<double> m_measureWidths;
    std::vector<int> m_pageStarts; // first row of every set of rows, then the row count
    double m_scale = 1;
    double m_pageWidth = 0;
    double m_pageHeight = 0;
    double m_lineHeight = 0;
    mutable std::vector<QHash<QString, int>> m_knownLines; // lines of measured texts, by column
    double m_maxCharWidth = 0;
    std::array<double, 95> m_asciiAdvances{}; // of the printable ASCII characters
    double m_headerHeight = 0;
    double m_titleHeight = 0;
    double m_footHeight = 0;
    double m_padding = 0;
    double m_lineWidth = 0;
    int m_maxLines = 1;
};

} // namespace reports
