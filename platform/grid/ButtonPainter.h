#pragma once
// Painting of the small controls the grid draws inside cells; the grid's own check boxes and
// any handler that draws cells itself use the same painter, so both look alike.

#include <QColor>
#include <QRect>

class QPainter;

namespace grid {

enum TDrawButtonControlStyleEh { bcsCheckboxEh };

// The 13 by 13 box inside a cell: centred when the cell is at least 13 pixels in a direction,
// the whole cell in that direction otherwise (a 30 pixel cell gets 9 to 22).
QRect CheckBoxRectEh(const QRect& cell);

// Paints a button control into rect on parentColor. A check box is drawn in rect as given
// (callers pass CheckBoxRectEh of the cell): sunken or, when flat, a single-line frame; greyed
// when not enabled; down is the pressed look.
void PaintButtonControlEh(QPainter& canvas, const QRect& rect, const QColor& parentColor,
    TDrawButtonControlStyleEh style, bool down, bool flat, bool enabled, Qt::CheckState state);

} // namespace grid
