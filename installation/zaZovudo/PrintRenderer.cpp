#include "installation/zaZovudo/PrintRenderer.h"

#include "installation/zaZovudo/ReportError.h"
#include "installation/zaZovudo/ReportTable.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace reports {

namespace {

QFont sized(QFont font, double points, bool bold)
{
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

constexpr double MinimumPoints = 4;

// Puts the painter's state back however the page ends.
class PainterState {
public:
    explicit PainterState(QPainter& painter)
        : m_painter(painter)
    {
        m_painter.save();
    }
    ~PainterState() { m_painter.restore(); }
    PainterState(const PainterState&) = delete;
    PainterState& operator=(const PainterState&) = delete;

private:
    QPainter& m_painter;
};

Qt::Alignment cellAlignment(Qt::Alignment horizontal)
{
    return (horizontal & Qt::AlignHorizontal_Mask ? horizontal & Qt::AlignHorizontal_Mask : Qt::AlignLeft) | Qt::AlignVCenter;
}

} // namespace

PrintRenderer::PrintRenderer(const ReportTable& table, PrintOptions options)
    : m_table(table)
    , m_options(std::move(options))
{
}

void PrintRenderer::setFonts(double scale)
{
    const double points = (m_options.font.pointSizeF() > 0 ? m_options.font.pointSizeF() : 9) * scale;
    m_rowFont = sized(m_options.font, std::max(points, MinimumPoints), false);
    m_headerFont = sized(m_options.font, std::max(points, MinimumPoints), true);
    m_titleFont = sized(m_options.font, points / scale + 6, true);
    m_footFont = sized(m_options.font, std::max(points / scale - 1, MinimumPoints), false);
}

void PrintRenderer::layout(const QPaintDevice& device)
{
    const QPaintDevice* const paintDevice = &device;
    m_pageWidth = device.width();
    m_pageHeight = device.height();
    const double dpi = device.logicalDpiX() > 0 ? device.logicalDpiX() : 96;

    const QList<ReportColumn>& columns = m_table.columns();
    std::vector<double> widths;
    for (const ReportColumn& c : columns)
        widths.push_back(std::max(1, c.width) * dpi / 96);
    const double total = std::accumulate(widths.begin(), widths.end(), 0.0);
    // Fitted columns that shrink take their texts along, so that they still fit their cells.
    const double scale = m_options.fitColumns && total > 0 ? m_pageWidth / total : 1;
    setFonts(std::min(scale, 1.0));
    m_bands.clear();
    if (m_options.fitColumns) {
        for (double& w : widths)
            w *= scale;
        m_bands.push_back({0, widths});
    } else {
        double used = 0;
        for (size_t c = 0; c < widths.size(); ++c) {
            const double w = std::min(widths[c], m_pageWidth);
            if (m_bands.empty() || used + w > m_pageWidth) {
                m_bands.push_back({int(c), {}});
                used = 0;
            }
            m_bands.back().widths.push_back(w);
            used += w;
        }
    }
    if (m_bands.empty())
        m_bands.push_back({0, {}});

    const QFontMetricsF rowMetrics(m_rowFont, paintDevice);
    m_rowHeight = std::ceil(rowMetrics.height() * 1.5);
    m_padding = std::ceil(rowMetrics.averageCharWidth() / 2);
    m_lineWidth = std::max(1.0, dpi / 200);
    m_titleHeight = m_options.title.isEmpty() ? 0 : std::ceil(QFontMetricsF(m_titleFont, paintDevice).height() * 2);
    m_footHeight = std::ceil(QFontMetricsF(m_footFont, paintDevice).height() * 2);
    const double body = m_pageHeight - m_titleHeight - m_footHeight - m_rowHeight;
    m_rowsPerPage = std::max(1, int(body / m_rowHeight));
    m_rowPages = std::max(1, (m_table.rowCount() + m_rowsPerPage - 1) / m_rowsPerPage);
}

int PrintRenderer::pageCount() const
{
    return m_rowPages * int(m_bands.size());
}

void PrintRenderer::paintPage(QPainter& painter, int page) const
{
    const Band& band = m_bands[size_t(page) % m_bands.size()];
    const int firstRow = page / int(m_bands.size()) * m_rowsPerPage;
    const int lastRow = std::min(m_table.rowCount(), firstRow + m_rowsPerPage);
    const PainterState state(painter);
    painter.setClipRect(QRectF(0, 0, m_pageWidth, m_pageHeight));
    painter.setPen(QPen(Qt::black, m_lineWidth));

    if (!m_options.title.isEmpty()) {
        painter.setFont(m_titleFont);
        painter.drawText(QRectF(0, 0, m_pageWidth, m_titleHeight), Qt::AlignCenter, m_options.title);
    }

    auto drawCell = [&](const QRectF& rect, const QString& text, Qt::Alignment alignment, const QFont& font) {
        painter.drawRect(rect);
        const QRectF inner = rect.adjusted(m_padding, 0, -m_padding, 0);
        if (inner.width() <= 0 || text.isEmpty())
            return;
        const QString shown = QFontMetricsF(font, painter.device()).elidedText(text, Qt::ElideRight, inner.width());
        painter.drawText(inner, cellAlignment(alignment), shown);
    };

    double y = m_titleHeight;
    double x = 0;
    painter.setFont(m_headerFont);
    for (size_t i = 0; i < band.widths.size(); ++i) {
        const QRectF rect(x, y, band.widths[i], m_rowHeight);
        painter.fillRect(rect, QColor(0xE8, 0xE8, 0xE8));
        drawCell(rect, m_table.columns()[band.first + int(i)].title, Qt::AlignHCenter, m_headerFont);
        x += band.widths[i];
    }
    painter.setFont(m_rowFont);
    for (int row = firstRow; row < lastRow; ++row) {
        y += m_rowHeight;
        x = 0;
        for (size_t i = 0; i < band.widths.size(); ++i) {
            const int column = band.first + int(i);
            drawCell(QRectF(x, y, band.widths[i], m_rowHeight), m_table.cell(row, column, true).text,
                m_table.columns()[column].alignment, m_rowFont);
            x += band.widths[i];
        }
    }

    painter.setFont(m_footFont);
    const QRectF foot(0, m_pageHeight - m_footHeight, m_pageWidth, m_footHeight);
    if (!m_options.footText.isEmpty())
        painter.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter, m_options.footText);
    QString pageText = m_options.pagePattern;
    pageText.replace(QLatin1String("%1"), QString::number(page + 1)).replace(QLatin1String("%2"), QString::number(pageCount()));
    painter.drawText(foot, Qt::AlignCenter, pageText);
}

void PrintRenderer::print(QPagedPaintDevice& device, int fromPage, int toPage)
{
    QPainter painter;
    if (!painter.begin(&device))
        throw ReportError(QStringLiteral("无法开始打印：打印机或输出文件不可用。"));
    layout(device);
    const int first = fromPage > 0 ? std::min(fromPage, pageCount()) : 1;
    const int last = toPage > 0 ? std::clamp(toPage, first, pageCount()) : pageCount();
    for (int page = first; page <= last; ++page) {
        if (page > first && !device.newPage())
            throw ReportError(QStringLiteral("打印失败：无法开始新的一页。"));
        paintPage(painter, page - 1);
    }
    if (!painter.end())
        throw ReportError(QStringLiteral("打印失败：无法完成输出。"));
}

} // namespace reports
