#include "platform/grid/ButtonPainter.h"

#include <QPainter>
#include <QPolygon>

namespace grid {

namespace {

constexpr int boxSize = 13;

// One axis of the box: centred in a long enough span, the whole span otherwise.
std::pair<int, int> boxSpan(int start, int length)
{
    if (length < boxSize)
        return {start, length};
    return {start + length / 2 - 6, boxSize};
}

} // namespace

QRect CheckBoxRectEh(const QRect& cell)
{
    const auto [left, width] = boxSpan(cell.left(), cell.width());
    const auto [top, height] = boxSpan(cell.top(), cell.height());
    return {left, top, width, height};
}

void PaintButtonControlEh(QPainter& canvas, const QRect& rect, const QColor& parentColor,
    TDrawButtonControlStyleEh /* check box, the only style */, bool down, bool flat, bool enabled, Qt::CheckState state)
{
    if (rect.isEmpty())
        return;
    const QColor shadow(128, 128, 128);
    const QColor face(212, 208, 200);
    const QColor interior = enabled && !down ? QColor(Qt::white) : face;
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, false);
    QRect box = rect.adjusted(0, 0, -1, -1);
    if (flat) {
        // A single-line frame one pixel inside, on the cell's colour.
        canvas.fillRect(rect, parentColor);
        if (box.width() > 2 && box.height() > 2)
            box.adjust(1, 1, -1, -1);
        canvas.fillRect(box, interior);
        canvas.setPen(shadow);
        canvas.setBrush(Qt::NoBrush);
        canvas.drawRect(box);
    } else {
        // Sunken: dark outer top-left, light outer bottom-right, black inner top-left.
        canvas.fillRect(rect, interior);
        canvas.setPen(shadow);
        canvas.drawLine(box.topLeft(), box.topRight());
        canvas.drawLine(box.topLeft(), box.bottomLeft());
        canvas.setPen(Qt::white);
        canvas.drawLine(box.bottomLeft(), box.bottomRight());
        canvas.drawLine(box.topRight(), box.bottomRight());
        if (box.width() > 2 && box.height() > 2) {
            const QRect inner = box.adjusted(1, 1, -1, -1);
            canvas.setPen(Qt::black);
            canvas.drawLine(inner.topLeft(), inner.topRight());
            canvas.drawLine(inner.topLeft(), inner.bottomLeft());
            canvas.setPen(face);
            canvas.drawLine(inner.bottomLeft(), inner.bottomRight());
            canvas.drawLine(inner.topRight(), inner.bottomRight());
        }
    }
    if (state != Qt::Unchecked) {
        // A 7 by 7 tick, three pixels thick, in the middle of the box.
        const QColor tick = !enabled || state == Qt::PartiallyChecked ? shadow : QColor(Qt::black);
        const int x = rect.left() + (rect.width() - 7) / 2;
        const int y = rect.top() + (rect.height() - 7) / 2;
        canvas.setPen(tick);
        for (int i = 0; i < 3; ++i) {
            canvas.drawLine(x, y + 2 + i, x + 2, y + 4 + i);
            canvas.drawLine(x + 2, y + 4 + i, x + 6, y + i);
        }
    }
    canvas.restore();
}

} // namespace grid
