#pragma once
// Paints a report table onto pages (a printer, a PDF writer, the print preview): on every page
// the title, the column titles and a foot with the foot text and the page number, between them
// as many rows as fit, each cell's text as the grid shows it, cut with "…" when it is too wide.
//
// Widths: the grid's column widths at the device's resolution. With fitted columns they are
// scaled so that all columns fill the page width exactly, and when they shrink the row texts
// shrink with them (down to 4 points). Otherwise the columns that do not fit
// continue on further pages, the pages of one set of rows following each other (across, then
// down); a column wider than the page is cut at the page's edge.

#include <QFont>
#include <QString>

#include <vector>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

namespace reports {

class ReportTable;

struct PrintOptions {
    QString title;           // empty: no title
    bool fitColumns = false;
    QString footText;        // left of the page number
    QString pagePattern = QStringLiteral("第 %1 页 / 共 %2 页"); // %1 the page, %2 the page count
    QFont font;              // of the rows; its point size is used
};

class PrintRenderer {
public:
    PrintRenderer(const ReportTable& table, PrintOptions options);

    // Lays the pages out for the device's paintable area.
    void layout(const QPaintDevice& device);
    int pageCount() const;
    // Paints a page (0-based) of the last layout with a painter open on that device.
    void paintPage(QPainter& painter, int page) const;
    // Lays out and paints pages from..to (1-based; 0 and 0 for all) onto the device.
    // Throws ReportError when the device cannot be painted on.
    void print(QPagedPaintDevice& device, int fromPage = 0, int toPage = 0);

private:
    void setFonts(double scale);

    struct Band {
        int first = 0;             // first column
        std::vector<double> widths;
    };

    const ReportTable& m_table;
    PrintOptions m_options;
    QFont m_rowFont;
    QFont m_headerFont;
    QFont m_titleFont;
    QFont m_footFont;
    std::vector<Band> m_bands;
    double m_pageWidth = 0;
    double m_pageHeight = 0;
    double m_rowHeight = 0;
    double m_titleHeight = 0;
    double m_footHeight = 0;
    double m_padding = 0;
    double m_lineWidth = 0;
    int m_rowsPerPage = 1;
    int m_rowPages = 1;
};

} // namespace reports
