// The check box inside a cell: where it goes and how it looks.

#include "platform/grid/ButtonPainter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

// The box starts at half the cell's size less 6, rounded down: a height of 17 gives 8 - 6 = 2, so
// from 40 the top is 42. If either side is under 13, as in the 13 by 12 cell, the whole cell is
// used.
TEST(CheckBoxRect, ThirteenPixelsCentredOrTheWholeCell)
{
    struct Case {
        QRect cell;
        QRect box;
    };
    const Case cases[] = {
        {QRect(0, 0, 10, 10), QRect(0, 0, 10, 10)},
        {QRect(0, 0, 30, 30), QRect(9, 9, 13, 13)},
        {QRect(100, 40, 30, 17), QRect(109, 42, 13, 13)},
        {QRect(5, 5, 13, 12), QRect(5, 5, 13, 12)},
        {QRect(0, 0, 14, 14), QRect(1, 1, 13, 13)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid::CheckBoxRectEh(c.cell), c.box) << c.cell.x() << "," << c.cell.y() << " " << c.cell.width() << "x" << c.cell.height();
}

TEST(PaintButtonControl, EnabledDisabledFlatAndCheckedLookApart)
{
    const QColor background(223, 232, 246);
    struct Case {
        bool flat;
        bool enabled;
        Qt::CheckState state;
        // A flat box has no frame, so here the background shows in place of the shadow colour.
        QColor corner; // top-left pixel of the box
        QColor interior; // a pixel inside, off the tick
        QColor centre;
    };
    const QColor shadow(128, 128, 128);
    const QColor face(212, 208, 200);
    const Case cases[] = {
        {false, true, Qt::Unchecked, shadow, Qt::white, Qt::white},
        {false, true, Qt::Checked, shadow, Qt::white, Qt::black},
        {false, false, Qt::Checked, shadow, face, shadow},
        {true, true, Qt::Checked, background, Qt::white, Qt::black},
        {true, false, Qt::Unchecked, background, face, face},
    };
    for (const Case& c : cases) {
        QImage image(13, 13, QImage::Format_ARGB32);
        // Starting transparent makes a pixel that the painter leaves out differ from every
        // expected colour.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        grid::PaintButtonControlEh(painter, QRect(0, 0, 13, 13), background, grid::bcsCheckboxEh, false, c.flat, c.enabled, c.state);
        // Painting must be finished before the pixels are read.
        painter.end();
        const std::string name = std::string(c.flat ? "flat " : "raised ") + (c.enabled ? "enabled " : "disabled ") + std::to_string(c.state);
        EXPECT_EQ(image.pixelColor(0, 0), c.corner) << name;
        EXPECT_EQ(image.pixelColor(3, 9), c.interior) << name;
        EXPECT_EQ(image.pixelColor(6, 6), c.centre) << name;
    }
}

} // namespace
