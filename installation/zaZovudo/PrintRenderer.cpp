/*
 * Turns a report table into pages in device pixels and paints them one at a time. A layout run
 * measures columns at full size, fixes one scale and the fonts, splits the columns into bands and
 * records the row at which each set of rows begins. Page numbers run across the bands first, then
 * down the rows, so a page number alone yields its band and its rows. Layout and painting count a
 * row's lines through the same methods and must keep doing so, or the rows would not fill the
 * space reserved for them. A layout has to come before painting, and print() makes its own for the
 * device.
 */
#include "installation/zaZovudo/PrintRenderer.h"

#include "installation/zaZovudo/ReportError.h"
#include "installation/zaZovudo/ReportTable.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QScopeGuard>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace reports {

namespace {

constexpr double DefaultPoints = 9;
// Rows measured for the widths, spread over the whole list.
constexpr int SampleRows = 500;
// Measured texts kept per column; beyond this the column starts afresh.
constexpr qsizetype KnownTextsPerColumn = 4096;

// Sizes in pixels tie the font to the given resolution: 9 points at 600 dpi become 9 * 600 / 72 =
// 75 pixels. The lower bound of 1 is there because Qt rejects a pixel size of zero.
QFont sized(QFont font, double points, double dpi, bool bold)
{
    font.setPixelSize(std::max(1, int(std::lround(points * dpi / 72))));
    font.setBold(bold);
    return font;
}

Qt::Alignment horizontalOf(Qt::Alignment alignment)
{
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    return horizontal ? horizontal : Qt::AlignLeft;
}

// QTextLayout does not break at a newline but does at a line separator. Carriage returns go first,
// so that a CR LF pair makes one break.
QString withLineSeparators(QString text)
{
    text.remove(u'\r');
    text.replace(u'\n', QChar::LineSeparator);
    return text;
}

// Wraps the text to the width: at word boundaries where it has them, anywhere else.
void wrap(QTextLayout& layout, double width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    // Each line needs its width before the next is created, because the width decides where the
    // next one starts. createLine() returns an invalid line once the text is used up.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(std::max(1.0, width));
    layout.endLayout();
}

} // namespace

PrintRenderer::PrintRenderer(const ReportTable& table, PrintOptions options)
    : m_table(table)
    , m_options(std::move(options))
{
}

// The scale acts on the row and header fonts alone; title and foot keep their size however far the
// columns shrink. A font set in pixels reports a point size of -1 and falls back to the default:
// rows 9, title 15, foot 8 points.
PrintRenderer::Fonts PrintRenderer::fontsAt(double dpi, double scale) const
{
    const double points = m_options.font.pointSizeF() > 0 ? m_options.font.pointSizeF() : DefaultPoints;
    return Fonts{
        sized(m_options.font, points * scale, dpi, false),
        sized(m_options.font, points * scale, dpi, true),
        sized(m_options.font, points + 6, dpi, true),
        sized(m_options.font, std::max(points - 1, MinimumPoints), dpi, false),
    };
}

// The widest run of the text that no line may break: letters, digits and signs between blanks;
// each Chinese character stands alone.
double widestWord(const QString& text, const QFontMetricsF& metrics)
{
    double widest = 0;
    qsizetype start = 0;
    auto endWord = [&](qsizetype end) {
        if (end > start)
            widest = std::max(widest, metrics.horizontalAdvance(text.mid(start, end - start)));
    };
    // Blanks, control characters and everything from 0x2E80 up end a word and are not measured
    // themselves. A purely Chinese text therefore gives 0, and the caller's other minimums decide
    // the floor.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c <= u' ' || c >= 0x2E80) {
            endWord(i);
            start = i + 1;
        }
    }
    endWord(text.size());
    return widest;
}

// Works at the size of the fonts passed in, without the members that a layout sets, so
// naturalWidth() can use it before any layout.
PrintRenderer::ColumnWidths PrintRenderer::contentWidths(const Fonts& fonts) const
{
    const QFontMetricsF rows(fonts.row);
    const QFontMetricsF titles(fonts.header);
    const double padding = std::ceil(rows.averageCharWidth() / 2);
    const int rowCount = m_table.rowCount();
    const int samples = std::min(rowCount, SampleRows);
    ColumnWidths out;
    for (int c = 0; c < int(m_table.columns().size()); ++c) {
        const ReportColumn& column = m_table.columns()[c];
        const double title = titles.horizontalAdvance(column.title);
        double width = title;
        double floor = std::max(title, MinimumTextChars * rows.averageCharWidth());
        for (int k = 0; k < samples; ++k) {
            // Spreads the samples evenly: with 2000 rows and 500 samples it reads rows 0, 4, 8 up
            // to 1996, and up to 500 rows it reads each one. The product is taken in 64 bits
            // because k * rowCount can exceed an int. An empty table never gets here, so nothing
            // is divided by zero.
            const QString text = m_table.text(int(qint64(k) * rowCount / samples), c);
            width = std::max(width, rows.horizontalAdvance(text));
            if (column.wrappable)
                floor = std::max(floor, widestWord(text, rows));
        }
        // The cap for free text gives way to the floor, so a long title or an unbreakable code
        // still gets its full width.
        if (column.freeText)
            width = std::min(width, std::max(FreeTextChars * rows.averageCharWidth(), floor));
        // Some slack, so that the texts of the sample's length need no measuring when laid out.
        width = std::max(width * 1.06, 2 * rows.averageCharWidth()) + 2 * padding;
        // The 6 % covers the 3 % that fitsUnmeasured() holds back: a text 100 wide gets 106 inside
        // the padding, and 106 * 0.97 is still above 100. A column that may not wrap gets its
        // natural width as floor, which leaves narrowTexts() nothing to take from it.
        out.natural.push_back(width);
        out.floor.push_back(column.wrappable ? std::min(width, floor * 1.06 + 2 * padding) : width);
    }
    return out;
}

double PrintRenderer::naturalWidth(double dpi) const
{
    const std::vector<double> widths = contentWidths(fontsAt(dpi, 1)).natural;
    return std::accumulate(widths.begin(), widths.end(), 0.0);
}

// Takes the missing width from each column in proportion to its spare room. Widths 400, 300, 300
// with floors 400, 100, 200 on a page of 850 lack 150 of 300 spare, so each gives half its spare:
// 400, 200, 250.
bool PrintRenderer::narrowTexts(std::vector<double>& widths, const std::vector<double>& floors, double pageWidth) const
{
    const double total = std::accumulate(widths.begin(), widths.end(), 0.0);
    std::vector<double> spare(widths.size(), 0);
    for (size_t c = 0; c < widths.size(); ++c)
        spare[c] = std::max(0.0, widths[c] - floors[c]);
    const double available = std::accumulate(spare.begin(), spare.end(), 0.0);
    const double needed = total - pageWidth;
    // Decided before any width changes, since the caller goes on to split the untouched widths
    // into bands. It also keeps a zero out of the division below.
    if (needed > available || available <= 0)
        return false;
    for (size_t c = 0; c < widths.size(); ++c)
        widths[c] -= spare[c] * needed / available;
    return true;
}

// Fills bands from left to right, each starting with the key columns. On a page 1000 wide, a key
// of 100 and two columns of 500 give two bands of 600, as both columns together would need 1100.
void PrintRenderer::makeBands(const std::vector<double>& widths, double pageWidth)
{
    const int count = int(widths.size());
    int keys = std::min(m_table.keyColumns(), count);
    // Keys that leave too little room for anything else are not repeated.
    if (std::accumulate(widths.begin(), widths.begin() + keys, 0.0) > pageWidth / 2)
        keys = 0;
    const double minimum = 4 * m_padding;
    // Has to follow the decision about the keys: when they are not repeated, next starts at 0 and
    // they are placed once like other columns. The loop runs at least once, so there is a band
    // even when no column follows the keys.
    int next = keys;
    do {
        Band band;
        double used = 0;
        auto add = [&](int column, double width) {
            band.columns.push_back(column);
            band.widths.push_back(width);
            used += width;
        };
        for (int c = 0; c < keys; ++c)
            add(c, widths[size_t(c)]);
        while (next < count && used + widths[size_t(next)] <= pageWidth) {
            add(next, widths[size_t(next)]);
            ++next;
        }
        // A band that holds nothing beyond its keys must take one more column whatever its width,
        // or next would not advance and the loop would not end.
        if (next < count && band.columns.size() == size_t(keys)) {
            // A column wider than the room beside the keys wraps its texts in that room.
            add(next, std::max(pageWidth - used, minimum));
            ++next;
        }
        m_bands.push_back(std::move(band));
    } while (next < count);
}

// The order matters: scale, then fonts, then padding and line height, then bands, then the inner
// widths, and last the row heights that depend on all of these.
void PrintRenderer::layout(const QSizeF& pageSize, double dpi)
{
    m_pageWidth = pageSize.width();
    m_pageHeight = pageSize.height();
    const ColumnWidths natural = contentWidths(fontsAt(dpi, 1));
    const double total = std::accumulate(natural.natural.begin(), natural.natural.end(), 0.0);
    const double points = m_options.font.pointSizeF() > 0 ? m_options.font.pointSizeF() : DefaultPoints;
    // Capped at 1 so that a font already below the minimum is not enlarged. With 9 points the
    // limit is 7 / 9 = 0.78: columns of 1200 on a page of 1000 scale by 0.83, while columns of
    // 1500 stop at 0.78 and still take about 1167.
    const double minimumScale = std::min(1.0, MinimumPoints / points);
    m_scale = total > m_pageWidth && total > 0 ? std::max(m_pageWidth / total, minimumScale) : 1;
    m_fonts = fontsAt(dpi, m_scale);
    const QFontMetricsF rowMetrics(m_fonts.row);
    m_padding = std::ceil(rowMetrics.averageCharWidth() / 2);
    m_lineHeight = rowMetrics.height();
    m_maxCharWidth = rowMetrics.maxWidth();
    for (char16_t c = 32; c < 127; ++c)
        m_asciiAdvances[c - 32] = rowMetrics.horizontalAdvance(QChar(c));
    m_lineWidth = std::max(1.0, dpi / 200);

    std::vector<double> widths;
    std::vector<double> floors;
    for (size_t c = 0; c < natural.natural.size(); ++c) {
        widths.push_back(natural.natural[c] * m_scale);
        floors.push_back(natural.floor[c] * m_scale);
    }
    const double scaledTotal = std::accumulate(widths.begin(), widths.end(), 0.0);
    m_bands.clear();
    // Half a pixel is tolerated because widths scaled to the page may miss it by rounding.
    // narrowTexts() changes widths in place, while scaledTotal keeps the sum from before, so
    // narrowed columns are not stretched afterwards.
    if (scaledTotal <= m_pageWidth + 0.5 || narrowTexts(widths, floors, m_pageWidth)) {
        if (m_options.fitColumns && scaledTotal > 0 && scaledTotal < m_pageWidth) {
            for (double& w : widths)
                w *= m_pageWidth / scaledTotal;
        }
        Band band;
        for (int c = 0; c < int(widths.size()); ++c)
            band.columns.push_back(c);
        band.widths = widths;
        m_bands.push_back(std::move(band));
    } else {
        makeBands(widths, m_pageWidth);
    }
    // Known line counts hold for one font and one set of widths, so each layout starts them
    // afresh. Both vectors need an entry per column before linesOfRow() runs.
    m_measureWidths.assign(widths.size(), 1);
    m_knownLines.assign(widths.size(), {});
    int headerLines = 1;
    for (const Band& band : m_bands) {
        for (size_t i = 0; i < band.columns.size(); ++i) {
            const int column = band.columns[i];
            // A repeated key column has the same width in every band, so writing it again changes
            // nothing. The header takes the highest line count of all bands, which lets one list
            // of page starts serve every band.
            m_measureWidths[size_t(column)] = cellWidth(band.widths[i]);
            headerLines = std::max(headerLines,
                linesOfText(m_table.columns()[column].title, m_fonts.header, cellWidth(band.widths[i])));
        }
    }

    m_headerHeight = std::ceil((headerLines + 0.5) * QFontMetricsF(m_fonts.header).height());
    m_titleHeight = m_options.title.isEmpty() ? 0 : std::ceil(QFontMetricsF(m_fonts.title).height() * 2);
    m_footHeight = std::ceil(QFontMetricsF(m_fonts.foot).height() * 2);
    const double body = m_pageHeight - m_titleHeight - m_footHeight - m_headerHeight;
    // Solves (lines + 0.5) * line height <= body for the lines: a body of 500 with lines of 20
    // gives 24, a row 490 high. At least one line remains even when title, header and foot use up
    // the page.
    m_maxLines = std::max(1, int(body / m_lineHeight - 0.5));

    // Holds the start of each set of rows and finally the row count, so set i covers the rows from
    // entry i up to entry i + 1. An empty table yields 0, 0: one page with titles and no rows.
    m_pageStarts.assign(1, 0);
    double used = 0;
    for (int row = 0; row < m_table.rowCount(); ++row) {
        const double height = (std::min(linesOfRow(row), m_maxLines) + 0.5) * m_lineHeight;
        // The test for used > 0 keeps a row that is higher than the body on the page it opens;
        // otherwise an empty page would precede it.
        if (used > 0 && used + height > body) {
            m_pageStarts.push_back(row);
            used = 0;
        }
        used += height;
    }
    m_pageStarts.push_back(m_table.rowCount());
}

// Three sets of rows in two bands make 6 pages. Before the first layout there are no bands and the
// count is 0.
int PrintRenderer::pageCount() const
{
    return std::max(1, int(m_pageStarts.size()) - 1) * int(m_bands.size());
}

double PrintRenderer::rowPoints() const
{
    return (m_options.font.pointSizeF() > 0 ? m_options.font.pointSizeF() : DefaultPoints) * m_scale;
}

std::vector<int> PrintRenderer::columnsOfPage(int page) const
{
    return m_bands[size_t(page) % m_bands.size()].columns;
}

// Even an empty text counts as one line, so a row never collapses. A text with newlines skips the
// quick width test, since its total advance says nothing about its number of lines.
int PrintRenderer::linesOfText(const QString& text, const QFont& font, double width) const
{
    if (text.isEmpty())
        return 1;
    const bool breaks = text.contains(u'\n');
    if (!breaks && QFontMetricsF(font).horizontalAdvance(text) <= width)
        return 1;
    QTextLayout layout(withLineSeparators(text), font);
    wrap(layout, width);
    return std::max(1, layout.lineCount());
}

// True spares the measuring; false means undecided, not too wide. Characters outside 32 to 126
// have no stored advance and leave the decision to linesOfText().
bool PrintRenderer::fitsUnmeasured(const QString& text, double width) const
{
    if (text.size() * m_maxCharWidth <= width)
        return true;
    // Latin text adds up from its letters' advances; a little room is left for kerning.
    double sum = 0;
    for (QChar c : text) {
        if (c.unicode() < 32 || c.unicode() >= 127)
            return false;
        sum += m_asciiAdvances[c.unicode() - 32];
    }
    return sum <= width * 0.97;
}

int PrintRenderer::linesOfCell(int column, const QString& text) const
{
    const double width = m_measureWidths[size_t(column)];
    // Most cells are short: no glyph is wider than the widest, so those need no measuring.
    if (fitsUnmeasured(text, width))
        return 1;
    // Lists repeat their longer texts (counterparties, remarks): each is measured once.
    QHash<QString, int>& known = m_knownLines[size_t(column)];
    auto it = known.constFind(text);
    if (it == known.cend()) {
        // Dropping the whole cache bounds its memory at the price of measuring some texts again.
        // Clearing invalidates the iterator, which the insert below replaces.
        if (known.size() >= KnownTextsPerColumn)
            known.clear();
        it = known.insert(text, linesOfText(text, m_fonts.row, width));
    }
    return *it;
}

// Asks every column of the table, not just those of one band, so that the parts of a row on
// different pages get equal heights.
int PrintRenderer::linesOfRow(int row) const
{
    int lines = 1;
    for (int c = 0; c < int(m_measureWidths.size()); ++c)
        lines = std::max(lines, linesOfCell(c, m_table.text(row, c)));
    return lines;
}

void PrintRenderer::paintPage(QPainter& painter, int page) const
{
    // With two bands, pages 0 and 1 show the first set of rows and pages 2 and 3 the second. A
    // page past the last set gets an empty row range.
    const Band& band = m_bands[size_t(page) % m_bands.size()];
    const size_t rowPage = size_t(page) / m_bands.size();
    const int firstRow = rowPage + 1 < m_pageStarts.size() ? m_pageStarts[rowPage] : 0;
    const int lastRow = rowPage + 1 < m_pageStarts.size() ? m_pageStarts[rowPage + 1] : 0;
    painter.save();
    // Reading a cell may throw halfway through the page; the guard gives the caller back its
    // painter state in that case too.
    const auto restore = qScopeGuard([&painter] { painter.restore(); });
    painter.setClipRect(QRectF(0, 0, m_pageWidth, m_pageHeight), Qt::IntersectClip);
    painter.setPen(QPen(Qt::black, m_lineWidth));

    if (!m_options.title.isEmpty()) {
        painter.setFont(m_fonts.title);
        painter.drawText(QRectF(0, 0, m_pageWidth, m_titleHeight), Qt::AlignCenter, m_options.title);
    }

    // Texts top-aligned in the cell, a quarter line below its top edge, at most maxLines lines.
    auto drawText = [&](const QRectF& cell, const QString& text, int lines, Qt::Alignment alignment, const QFont& font,
                        int maxLines) {
        const QRectF inner = cell.adjusted(m_padding, m_lineHeight / 4, -m_padding, 0);
        if (inner.width() <= 0 || text.isEmpty())
            return;
        const Qt::Alignment horizontal = horizontalOf(alignment);
        // A single line is drawn with the painter's current font, a wrapped text with the font
        // passed in, so callers must set the same font on the painter first.
        if (lines == 1) {
            painter.drawText(QRectF(inner.left(), inner.top(), inner.width(), m_lineHeight), horizontal | Qt::AlignVCenter, text);
            return;
        }
        QTextLayout layout(withLineSeparators(text), font, painter.device());
        wrap(layout, inner.width());
        const double lineHeight = QFontMetricsF(font).height();
        for (int i = 0; i < std::min(layout.lineCount(), maxLines); ++i) {
            QTextLine line = layout.lineAt(i);
            double x = inner.left();
            if (horizontal & Qt::AlignRight)
                x += inner.width() - line.naturalTextWidth();
            else if (horizontal & Qt::AlignHCenter)
                x += (inner.width() - line.naturalTextWidth()) / 2;
            // Drawing adds the line's own position to the given point, so it is zeroed and the
            // point alone places the line.
            line.setPosition(QPointF(0, 0));
            line.draw(&painter, QPointF(x, inner.top() + i * lineHeight));
        }
    };

    double y = m_titleHeight;
    double x = 0;
    painter.setFont(m_fonts.header);
    for (size_t i = 0; i < band.columns.size(); ++i) {
        const QRectF rect(x, y, band.widths[i], m_headerHeight);
        painter.fillRect(rect, QColor(0xE8, 0xE8, 0xE8));
        painter.drawRect(rect);
        const QString& title = m_table.columns()[band.columns[i]].title;
        drawText(rect, title, linesOfText(title, m_fonts.header, cellWidth(band.widths[i])), Qt::AlignHCenter, m_fonts.header,
            m_maxLines);
        x += band.widths[i];
    }
    y += m_headerHeight;
    painter.setFont(m_fonts.row);
    for (int row = firstRow; row < lastRow; ++row) {
        // Must match the height computed in layout(), or rows would run into the foot. Three lines
        // of 20 make a row of 70.
        const int lines = std::min(linesOfRow(row), m_maxLines);
        const double height = (lines + 0.5) * m_lineHeight;
        x = 0;
        for (size_t i = 0; i < band.columns.size(); ++i) {
            const int column = band.columns[i];
            const QRectF rect(x, y, band.widths[i], height);
            painter.drawRect(rect);
            const QString text = m_table.text(row, column);
            drawText(rect, text, linesOfCell(column, text), m_table.columns()[column].alignment, m_fonts.row, lines);
            x += band.widths[i];
        }
        y += height;
    }

    painter.setFont(m_fonts.foot);
    const QRectF foot(0, m_pageHeight - m_footHeight, m_pageWidth, m_footHeight);
    if (!m_options.footText.isEmpty())
        painter.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter, m_options.footText);
    QString pageText = m_options.pagePattern;
    // The number is the place in the whole layout: printing pages 3 to 5 of 10 still shows 3 of 10
    // on the first sheet. A pattern without the marks stays as it is.
    pageText.replace(QLatin1String("%1"), QString::number(page + 1)).replace(QLatin1String("%2"), QString::number(pageCount()));
    painter.drawText(foot, Qt::AlignCenter, pageText);
}

bool PrintRenderer::print(QPagedPaintDevice& device, int fromPage, int toPage, const Progress& progress)
{
    QPainter painter;
    if (!painter.begin(&device))
        throw ReportError(QStringLiteral("无法开始打印：打印机或输出文件不可用。"));
    layout(QSizeF(device.width(), device.height()), device.logicalDpiX() > 0 ? device.logicalDpiX() : 96);
    // Out-of-range requests are pulled in: of 10 pages, 12 to 15 prints page 10, and 4 to 2 prints
    // page 4. There is at least one page after a layout, so the clamp's bounds are in order.
    const int first = fromPage > 0 ? std::min(fromPage, pageCount()) : 1;
    const int last = toPage > 0 ? std::clamp(toPage, first, pageCount()) : pageCount();
    for (int page = first; page <= last; ++page) {
        // Asked before the page is started, so a refusal leaves that page unpainted. A QPrinter is
        // also told to abort the job; another device is simply ended with the pages painted so
        // far.
        if (progress && !progress(page - first, last - first + 1)) {
            if (auto* printer = dynamic_cast<QPrinter*>(&device))
                printer->abort();
            painter.end();
            return false;
        }
        // Beginning the painter already opened the first page, so a new one is requested from the
        // second on.
        if (page > first && !device.newPage())
            throw ReportError(QStringLiteral("打印失败：无法开始新的一页。"));
        paintPage(painter, page - 1);
    }
    // Reports completion; the answer is ignored, as nothing is left to stop.
    if (progress)
        progress(last - first + 1, last - first + 1);
    // Ended explicitly because the painter's destructor could not report a failure to finish the
    // output.
    if (!painter.end())
        throw ReportError(QStringLiteral("打印失败：无法完成输出。"));
    return true;
}

} // namespace reports
