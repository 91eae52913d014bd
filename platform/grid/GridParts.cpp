/*
 * Paints and configures the visible parts of the grid: data cells, title row, row indicator and
 * the overlay for frozen columns. The parts keep little state of their own and ask the grid for
 * options, palette, columns and current cell at each paint. For a cell, the delegate draws the
 * lines, fills a parameter record, lets the event handlers change it, and then paints background,
 * content and focus frame from the result. Title and indicator cells share one fixed-cell painter,
 * and the title row remembers which section is pressed between mouse press and release.
 */
#include "platform/grid/GridParts.h"

#include "platform/data/DataSet.h"
#include "platform/grid/ButtonPainter.h"
#include "platform/grid/DBGridEh.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace grid {

namespace {

const QColor gridLineColor(192, 192, 192);

// Small solid triangle centred in rect: up, down or right.
void paintTriangle(QPainter& painter, const QRect& rect, Qt::ArrowType direction, const QColor& color)
{
    // The centre is taken in floating point, without rounding to a pixel. For a rect at 0,0 of 12
    // by 20 it is 6,10, and the right-pointing triangle gets the corners 4,6 and 4,14 and 8,10.
    const QPointF c = QRectF(rect).center();
    QPainterPath path;
    switch (direction) {
    case Qt::UpArrow:
        path.moveTo(c.x() - 4, c.y() + 2);
        path.lineTo(c.x() + 4, c.y() + 2);
        path.lineTo(c.x(), c.y() - 2);
        break;
    case Qt::DownArrow:
        path.moveTo(c.x() - 4, c.y() - 2);
        path.lineTo(c.x() + 4, c.y() - 2);
        path.lineTo(c.x(), c.y() + 2);
        break;
    default:
        path.moveTo(c.x() - 2, c.y() - 4);
        path.lineTo(c.x() - 2, c.y() + 4);
        path.lineTo(c.x() + 2, c.y());
        break;
    }
    path.closeSubpath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(path);
    painter.restore();
}

void paintFixedCell(QPainter& painter, const QRect& rect, const TDBGridEh& grid, bool down)
{
    painter.fillRect(rect, grid.palette().button());
    if (!grid.Flat() && grid.OptionsEh().testFlag(dghFixed3D)) {
        // Pressing a title swaps the light and dark edges. The plain look below has no such edge,
        // so there a pressed title shows only by its shifted caption.
        paintEdge(painter, rect, grid.palette(), !down);
        return;
    }
    painter.setPen(grid.palette().color(QPalette::Dark));
    // Only the right and bottom sides are drawn, so neighbouring cells are parted by a single line
    // instead of a double one.
    painter.drawLine(rect.topRight(), rect.bottomRight());
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
}

} // namespace

void paintEdge(QPainter& painter, const QRect& rect, const QPalette& palette, bool raised)
{
    const QColor light = palette.color(QPalette::Light);
    const QColor dark = palette.color(QPalette::Dark);
    painter.save();
    painter.setPen(raised ? light : dark);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(raised ? dark : light);
    // The bottom and right lines come second and therefore own the two corner pixels they share
    // with the top and left lines.
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
    painter.restore();
}

// ---- cells

TGridCellDelegate::TGridCellDelegate(TDBGridEh* grid)
    : QAbstractItemDelegate(grid)
    , m_grid(grid)
{
}

QSize TGridCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The delegate measures no content: it hands back the size it was offered, so the text of a
    // cell has no influence on its row height or column width.
    return option.rect.size();
}

void TGridCellDelegate::paintLines(QPainter& painter, const QRect& cell) const
{
    const TDBGridOptions options = m_grid->Options();
    painter.save();
    painter.setPen(gridLineColor);
    if (options.testFlag(dgColLines))
        painter.drawLine(cell.topRight(), cell.bottomRight());
    if (options.testFlag(dgRowLines))
        painter.drawLine(cell.bottomLeft(), cell.bottomRight());
    painter.restore();
}

void TGridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const TDBGridOptions options = m_grid->Options();
    const TDBGridOptionsEh optionsEh = m_grid->OptionsEh();
    QRect rect = option.rect;
    // Each grid line takes one pixel from the content. QRect's right() is the last pixel inside,
    // so a cell spanning x 0 to 99 keeps 0 to 98 for content and has its line at 99. The lines are
    // drawn on the full option.rect, which is why the reduced copy is separate.
    if (options.testFlag(dgColLines))
        rect.setRight(rect.right() - 1);
    if (options.testFlag(dgRowLines))
        rect.setBottom(rect.bottom() - 1);
    paintLines(*painter, option.rect);

    TColumnEh* column = m_grid->Columns().Items(index.column());
    data::TDataSet* dataSet = m_grid->DataModel()->ActiveDataSet();
    const int recNo = index.row() + 1;
    const QPalette& palette = m_grid->palette();
    // Same bound as in the model's data(): a row beyond the live record count is painted as empty
    // background, and neither the active-record scope nor the handlers see a record number that is
    // out of range.
    if (!column || !dataSet || recNo > dataSet->RecordCount()) {
        painter->fillRect(rect, palette.base());
        return;
    }

    // Handlers read the painted row through the dataset's fields.
    data::TDataSet::ActiveRecordScope activeRow(dataSet, recNo);
    const QModelIndex current = m_grid->currentIndex();
    const bool currentCell = index == current;
    const bool currentRow = current.isValid() && current.row() == index.row();
    TColCellParamsEh params;
    params.RecNo = recNo;
    // dghHighlightFocus concerns the current cell alone, while dghRowHighlight or dgRowSelect
    // extends the highlight to its whole row. Keyboard focus is a separate state and is set for
    // the current cell only.
    if ((currentCell && optionsEh.testFlag(dghHighlightFocus))
        || (currentRow && (optionsEh.testFlag(dghRowHighlight) || options.testFlag(dgRowSelect))))
        params.State |= gdSelected;
    if (currentCell && m_grid->hasFocus())
        params.State |= gdFocused;
    const bool selected = params.State.testFlag(gdSelected);
    // The colours are chosen before the handlers run. A handler that changes gdSelected in State
    // does not recolour the cell; it has to set Background and FontColor itself.
    params.Background = palette.color(selected ? QPalette::Highlight : QPalette::Base);
    params.FontColor = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    params.Font = m_grid->font();
    params.Text = column->DisplayTextAt(recNo);
    if (column->Checkboxes())
        params.CheckState = column->CheckStateAt(recNo);
    if (m_grid->OnGetCellParams)
        m_grid->OnGetCellParams(column, params);
    // The column's handler runs after the grid's on the same params, so where both set a value the
    // column's wins.
    if (column->OnGetCellParams)
        column->OnGetCellParams(column, params);

    paintDefault(*painter, rect, *column, params);
    if (m_grid->OnDrawColumnCell) {
        // The painter is preset with the final cell colours and font for the handler, and whatever
        // the handler changes on it is undone before the focus frame is drawn.
        painter->save();
        painter->setBrush(params.Background);
        painter->setFont(params.Font);
        painter->setPen(params.FontColor);
        m_grid->OnDrawColumnCell(*painter, rect, index.column(), column, params);
        painter->restore();
    }
    // State is read again here, after the handlers, so a handler can suppress the frame by
    // clearing gdFocused. The frame comes last in order to lie above custom drawing.
    if (params.State.testFlag(gdFocused)) {
        painter->save();
        QPen pen(params.FontColor, 1, Qt::DotLine);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // A one-pixel outline from drawRect reaches one pixel beyond the rect's width and height,
        // so both are reduced to keep the frame off the grid lines.
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
}

void TGridCellDelegate::paintDefault(QPainter& painter, const QRect& rect, const TColumnEh& column, const TColCellParamsEh& params) const
{
    painter.fillRect(rect, params.Background);
    QRect inner = rect;
    int inset = 2;
    if (m_grid->OptionsEh().testFlag(dghData3D)) {
        paintEdge(painter, rect, m_grid->palette(), true);
        inner.adjust(1, 1, -1, -1);
        // The 3D edge already takes one pixel on each side, so the inset drops from 2 to 1 and
        // text still starts 2 pixels from the cell's edge. Flat grids give up one more pixel
        // vertically: 1 without the 3D edge, 0 with it.
        inset = 1;
    }
    const int verticalInset = inset - (m_grid->Flat() ? 1 : 0);
    const Qt::Alignment alignment = column.Alignment();
    switch (column.GetColumnType()) {
    case ctCheckboxes:
        // A check box that is not enabled is drawn unchecked, whatever CheckState holds.
        PaintButtonControlEh(painter, CheckBoxRectEh(inner), params.Background, bcsCheckboxEh, false, m_grid->Flat(),
            params.CheckEnabled, params.CheckEnabled ? params.CheckState : Qt::Unchecked);
        break;
    case ctKeyImageList: {
        const int image = column.ImageIndexAt(params.RecNo);
        // A negative index means no image for this record; the cell then shows its background
        // only.
        if (image >= 0)
            column.ImageList()[image].paint(&painter, inner, alignment | Qt::AlignVCenter);
        break;
    }
    case ctGraphicData: {
        const data::TField* field = column.Field();
        QImage image;
        // A missing field or bytes that QImage cannot decode leave just the background, without an
        // error.
        if (field && image.loadFromData(field->ValueAt(params.RecNo).toByteArray())) {
            // The picture is fitted to the cell with its proportions kept, and small ones are
            // enlarged too: 200 by 100 in a 50 by 50 cell becomes 50 by 25, and 10 by 10 becomes
            // 50 by 50.
            const QSize size = image.size().scaled(inner.size(), Qt::KeepAspectRatio);
            painter.drawImage(QStyle::alignedRect(Qt::LeftToRight, alignment | Qt::AlignVCenter, size, inner), image);
        }
        break;
    }
    default: {
        painter.save();
        painter.setFont(params.Font);
        painter.setPen(params.FontColor);
        const QRect text = inner.adjusted(inset, verticalInset, -inset, -verticalInset);
        // The column's vertical alignment is masked out, because wrapped text starts at the top
        // and single lines are centred.
        const int horizontal = int(alignment & Qt::AlignHorizontal_Mask);
        if (column.WordWrap()) {
            painter.drawText(text, horizontal | Qt::AlignTop | Qt::TextWordWrap, params.Text);
        } else {
            // A line of a font taller than the inset box keeps its descenders (an underscore
            // between a code and its name): the same centre line, clipped to the cell's height only.
            const QRect line(text.left(), inner.top(), text.width(), inner.height());
            painter.setClipRect(line, Qt::IntersectClip);
            painter.drawText(line, horizontal | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, params.Text);
        }
        painter.restore();
        break;
    }
    }
}

// ---- title row

TGridTitleHeader::TGridTitleHeader(TDBGridEh* grid, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
    , m_grid(grid)
{
    setSectionsClickable(true);
    setSectionsMovable(false);
    setHighlightSections(false);
    setStretchLastSection(false);
    // A minimum of 0 lifts the style's lower limit, so very narrow columns keep the width they are
    // given.
    setMinimumSectionSize(0);
    setDefaultSectionSize(TColumnEh::DefaultWidth);
}

QSize TGridTitleHeader::sizeHint() const
{
    // Only the height counts for a title row.
    return {0, fontMetrics().height() + 6};
}

void TGridTitleHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    const TColumnEh* column = m_grid->Columns().Items(logicalIndex);
    const bool down = m_grid->TitleButtons() && m_pressed == logicalIndex;
    painter->save();
    paintFixedCell(*painter, rect, *m_grid, down);
    if (column) {
        QRect text = rect.adjusted(3, 1, -3, -1);
        const TSortMarkerEh marker = column->Title()->SortMarker();
        if (marker != smNoneEh) {
            // For a title spanning x 0 to 99 the text area ends at 96, the marker takes 87 to 96,
            // and the text then ends at 85. The caption is elided to what remains, so it cannot
            // run under the marker.
            const QRect markerRect(text.right() - 9, rect.top(), 10, rect.height());
            paintTriangle(*painter, markerRect, marker == smUpEh ? Qt::UpArrow : Qt::DownArrow, palette().color(QPalette::ButtonText));
            text.setRight(markerRect.left() - 2);
        }
        if (down)
            text.translate(1, 1);
        painter->setFont(font());
        painter->setPen(m_grid->palette().color(QPalette::ButtonText));
        // fontMetrics() belongs to the same header font that is set on the painter, so the
        // measured width matches the drawn one.
        const QString caption = fontMetrics().elidedText(column->Title()->Caption(), Qt::ElideRight, text.width());
        painter->drawText(text, int(column->Title()->Alignment() | Qt::AlignVCenter) | Qt::TextSingleLine, caption);
    }
    painter->restore();
}

void TGridTitleHeader::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_grid->TitleButtons()) {
        // The press is recorded only in title-button mode. logicalIndexAt() returns -1 beyond the
        // last section, which equals the unpressed state.
        m_pressed = logicalIndexAt(event->position().toPoint());
        viewport()->update();
    }
    QHeaderView::mousePressEvent(event);
}

void TGridTitleHeader::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class goes first, so click signals it emits are handled while the title still
    // counts as pressed. The state is then cleared wherever the mouse was released.
    QHeaderView::mouseReleaseEvent(event);
    if (m_pressed >= 0) {
        m_pressed = -1;
        viewport()->update();
    }
}

// ---- indicator

TGridIndicator::TGridIndicator(TDBGridEh* grid)
    : QHeaderView(Qt::Vertical, grid)
    , m_grid(grid)
{
    setSectionsClickable(false);
    setSectionsMovable(false);
    setHighlightSections(false);
}

QSize TGridIndicator::sizeHint() const
{
    // Only the width counts for the indicator: nothing is measured per row.
    return {Width, 0};
}

void TGridIndicator::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->save();
    paintFixedCell(*painter, rect, *m_grid, false);
    // Without a current cell the row is -1, which matches no section, so no triangle is drawn.
    if (logicalIndex == m_grid->currentIndex().row())
        paintTriangle(*painter, rect, Qt::RightArrow, m_grid->palette().color(QPalette::ButtonText));
    painter->restore();
}

// ---- frozen columns

TFrozenColumnsView::TFrozenColumnsView(TDBGridEh* grid)
    : QTableView(grid)
{
    // The view gets a title header of its own, since a header belongs to one view, but it reads
    // captions, markers and title-button mode from the same grid.
    setHorizontalHeader(new TGridTitleHeader(grid, this));
    verticalHeader()->hide();
    // Focus stays with the grid, whose hasFocus() decides whether the cell painter draws a focus
    // frame.
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    // In this mode the vertical scroll position counts rows, not pixels.
    setVerticalScrollMode(ScrollPerItem);
    // The cell painter draws the lines itself according to the grid's options; Qt's own grid would
    // add a second set.
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
}

} // namespace grid
