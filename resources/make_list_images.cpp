// Draws the list actions' glyphs (16 by 16, list_glyphs/glyph_NN.png). Only their indexes are
// fixed: the actions name them (2 add, 3 edit, 4 delete, 6 undo, 11 refresh, 12 close, 19 view,
// 21 find, 25 verify, 29 un-verify); the rest are the usual list and document glyphs. Not part of
// the build: the committed images are what the build uses. Run once after a change, from this folder:
//   g++ -std=c++20 -fPIC make_list_images.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make_list_images
//   /tmp/make_list_images .

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace {

// Sets the canvas only. The painters below write their coordinates out for 16 units, so another
// value here would crop the drawings or leave a margin, not scale them.
constexpr int glyphSize = 16;

const QColor ink(40, 40, 40);
const QColor paper(255, 255, 255);
const QColor green(0, 140, 60);
const QColor red(200, 30, 30);
const QColor blue(30, 90, 190);
const QColor yellow(235, 190, 40);

// Leaves the ink pen and the paper brush set on the painter; whatever is drawn on top chooses its
// own. The fold is an open line inside the outline, not a filled corner.
void page(QPainter& p)
{
    p.setPen(ink);
    p.setBrush(paper);
    p.drawPolygon(QPolygon({{3, 1}, {10, 1}, {13, 4}, {13, 14}, {3, 14}}));
    p.drawPolyline(QPolygon({{10, 1}, {10, 4}, {13, 4}}));
}

// Centred on (11, 11) with arms of 3, so it sits on the lower right of a page and overhangs its
// edge at x 13.
void plus(QPainter& p, const QColor& color)
{
    p.setPen(QPen(color, 2));
    p.drawLine(11, 8, 11, 14);
    p.drawLine(8, 11, 14, 11);
}

// QRect's right() and bottom() are one less than left plus width and top plus height: QRect(3, 3,
// 10, 10) gives strokes between 3 and 12, not 13.
void cross(QPainter& p, const QRect& r, const QColor& color)
{
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
}

void check(QPainter& p, const QColor& color)
{
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygon({{2, 8}, {6, 12}, {14, 3}}));
}

// The two directions mirror each other about x = 8, so each pair of x values adds up to 16, such
// as 12 and 4 or 1 and 15. A change to one side needs the same change in the other.
void arrow(QPainter& p, const QColor& color, bool left)
{
    QPainterPath path;
    path.moveTo(left ? 12 : 4, 12);
    path.cubicTo(left ? 14 : 2, 4, left ? 6 : 10, 3, left ? 4 : 12, 7);
    p.setPen(QPen(color, 2));
    // drawPath also fills, so a brush left by earlier drawing would colour the area between the
    // curve and its chord.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    if (left)
        p.drawPolygon(QPolygon({{1, 5}, {6, 4}, {5, 10}}));
    else
        p.drawPolygon(QPolygon({{15, 5}, {10, 4}, {11, 10}}));
}

// x is the left edge of a shape 5 wide whichever way it points: the tip is at x when it points
// left and at x + 5 otherwise.
void triangle(QPainter& p, bool pointsLeft, int x)
{
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    if (pointsLeft)
        p.drawPolygon(QPolygon({{x + 5, 3}, {x + 5, 13}, {x, 8}}));
    else
        p.drawPolygon(QPolygon({{x, 3}, {x, 13}, {x + 5, 8}}));
}

void magnifier(QPainter& p)
{
    p.setPen(QPen(ink, 2));
    p.setBrush(QColor(200, 225, 250));
    p.drawEllipse(QRect(2, 2, 8, 8));
    p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(10, 10, 14, 14);
}

// The position in this table is the glyph number that main puts in the file name, so an entry
// inserted or removed in the middle renumbers all that follow. The size is fixed at 30; with fewer
// entries the rest would be empty functions, which throw when called. The numbers in the comments
// have no effect.
const std::function<void(QPainter&)> painters[30] = {
    /* 0 new */ [](QPainter& p) { page(p); },
    /* 1 open folder */
    [](QPainter& p) {
        p.setPen(ink);
        p.setBrush(yellow);
        p.drawPolygon(QPolygon({{1, 4}, {6, 4}, {7, 5}, {14, 5}, {14, 13}, {1, 13}}));
    },
    /* 2 add */ [](QPainter& p) { page(p); plus(p, green); },
    /* 3 edit */
    [](QPainter& p) {
        page(p);
        // The thick flat-ended stroke is the pencil's body; the thin one continues it from (6, 11)
        // to the point at (4, 13).
        p.setPen(QPen(blue, 3, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(6, 11, 13, 4);
        p.setPen(QPen(ink, 1));
        p.drawLine(4, 13, 6, 11);
    },
    /* 4 delete */ [](QPainter& p) { cross(p, QRect(3, 3, 10, 10), red); },
    /* 5 save */
    [](QPainter& p) {
        p.setPen(ink);
        p.setBrush(blue);
        p.drawRect(2, 2, 12, 12);
        // The paper areas go over the blue square, so the square has to be painted first.
        p.setBrush(paper);
        p.drawRect(4, 2, 8, 5);
        p.drawRect(5, 10, 6, 4);
    },
    /* 6 undo */ [](QPainter& p) { arrow(p, blue, true); },
    /* 7 redo */ [](QPainter& p) { arrow(p, blue, false); },
    /* 8 cut */
    [](QPainter& p) {
        p.setPen(QPen(ink, 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRect(2, 10, 4, 4));
        p.drawEllipse(QRect(10, 10, 4, 4));
        // The blades cross at (8, 6), each running from the inner side of one ring to the opposite
        // top corner.
        p.drawLine(5, 10, 11, 2);
        p.drawLine(11, 10, 5, 2);
    },
    /* 9 copy */
    [](QPainter& p) {
        p.setPen(ink);
        p.setBrush(paper);
        p.drawRect(2, 2, 8, 9);
        // The second sheet is filled and drawn later, so it hides the corner of the first.
        p.drawRect(6, 5, 8, 9);
    },
    /* 10 paste */
    [](QPainter& p) {
        p.setPen(ink);
        p.setBrush(yellow);
        p.drawRect(2, 3, 10, 11);
        p.setBrush(paper);
        p.drawRect(6, 6, 8, 8);
    },
    /* 11 refresh */
    [](QPainter& p) {
        p.setPen(QPen(green, 2));
        p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree: arcs from 30 to 180 and from 210 to 360, with the
        // arrowheads near the two gaps.
        p.drawArc(QRect(3, 3, 10, 10), 30 * 16, 150 * 16);
        p.drawArc(QRect(3, 3, 10, 10), 210 * 16, 150 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        p.drawPolygon(QPolygon({{13, 1}, {14, 7}, {9, 5}}));
        p.drawPolygon(QPolygon({{3, 15}, {2, 9}, {7, 11}}));
    },
    /* 12 close */
    [](QPainter& p) {
        p.setPen(ink);
        p.setBrush(QColor(160, 110, 60));
        p.drawRect(3, 1, 9, 14);
        p.setBrush(yellow);
        p.drawEllipse(QRect(9, 7, 2, 2));
        // cross sets its own pen, so the door's ink pen does not matter here. The strokes run from
        // 11 to 14 across and 10 to 13 down.
        cross(p, QRect(11, 10, 4, 4), red);
    },
    /* 13 print */
    [](QPainter& p) {
        p.setPen(ink);
        p.setBrush(paper);
        p.drawRect(4, 1, 8, 5);
        p.setBrush(QColor(170, 170, 170));
        p.drawRect(1, 6, 14, 6);
        p.setBrush(paper);
        // The printed page covers part of the grey body, which spans y 6 to 12, and hangs below
        // it.
        p.drawRect(4, 10, 8, 5);
    },
    /* 14 first */ [](QPainter& p) { p.fillRect(3, 3, 2, 10, blue); triangle(p, true, 6); },
    /* 15 prior */ [](QPainter& p) { triangle(p, true, 5); },
    /* 16 next */ [](QPainter& p) { triangle(p, false, 6); },
    /* 17 last */ [](QPainter& p) { triangle(p, false, 5); p.fillRect(11, 3, 2, 10, blue); },
    /* 18 filter */
    [](QPainter& p) {
        p.setPen(ink);
        p.setBrush(blue);
        p.drawPolygon(QPolygon({{1, 2}, {15, 2}, {9, 8}, {9, 14}, {7, 14}, {7, 8}}));
    },
    /* 19 view */
    [](QPainter& p) {
        p.setPen(ink);
        p.setBrush(paper);
        p.drawEllipse(QRect(1, 4, 14, 8));
        p.setBrush(blue);
        // Both ellipses are centred on (8, 8), so moving one means moving the other.
        p.drawEllipse(QRect(5, 5, 6, 6));
    },
    /* 20 export */
    [](QPainter& p) {
        p.setPen(green);
        p.setBrush(paper);
        p.drawRect(1, 1, 13, 13);
        // i takes 5, 9 and 13, giving three inner lines each way inside the frame from 1 to 14.
        for (int i = 5; i < 14; i += 4) {
            p.drawLine(1, i, 14, i);
            p.drawLine(i, 1, i, 14);
        }
    },
    /* 21 find */ [](QPainter& p) { magnifier(p); },
    /* 22 up */
    [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(blue);
        p.drawPolygon(QPolygon({{8, 2}, {14, 9}, {2, 9}}));
        p.drawRect(6, 9, 4, 5);
    },
    /* 23 down */
    [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(blue);
        // Glyph 22 turned upside down: each y is 16 minus its counterpart.
        p.drawPolygon(QPolygon({{8, 14}, {14, 7}, {2, 7}}));
        p.drawRect(6, 2, 4, 5);
    },
    /* 24 lock */
    [](QPainter& p) {
        p.setPen(QPen(ink, 2));
        p.setBrush(Qt::NoBrush);
        // Half a turn from three o'clock gives the upper half of the box, ending at y 6 just above
        // the body.
        p.drawArc(QRect(4, 1, 8, 10), 0, 180 * 16);
        p.setPen(ink);
        p.setBrush(yellow);
        p.drawRect(2, 7, 12, 8);
    },
    /* 25 verify */ [](QPainter& p) { check(p, green); },
    /* 26 user */
    [](QPainter& p) {
        p.setPen(ink);
        p.setBrush(QColor(250, 210, 170));
        p.drawEllipse(QRect(5, 1, 6, 6));
        p.setBrush(blue);
        // The circle's box reaches y 20, beyond the canvas, but only its upper half from y 8 to 14
        // is drawn, as shoulders.
        p.drawChord(QRect(2, 8, 12, 12), 0, 180 * 16);
    },
    /* 27 calendar */
    [](QPainter& p) {
        p.setPen(ink);
        p.setBrush(paper);
        p.drawRect(1, 2, 14, 12);
        p.fillRect(2, 3, 13, 3, red);
        // y takes 8 and 11, x takes 3, 6, 9 and 12: eight day squares below the red band.
        for (int y = 8; y < 14; y += 3)
            for (int x = 3; x < 14; x += 3)
                p.fillRect(x, y, 2, 2, ink);
    },
    /* 28 help */
    [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(blue);
        p.drawEllipse(QRect(1, 1, 14, 14));
        p.setPen(paper);
        QFont font = p.font();
        // A size in pixels keeps the mark the same height whatever resolution the platform
        // reports.
        font.setPixelSize(11);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRect(1, 1, 14, 14), Qt::AlignCenter, QStringLiteral("?"));
    },
    /* 29 un-verify */
    [](QPainter& p) {
        check(p, green);
        p.setPen(QPen(red, 2, Qt::SolidLine, Qt::RoundCap));
        // Drawn after the check mark so that the red stroke crosses over it.
        p.drawLine(3, 14, 13, 2);
    },
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Needed even without a window, because the help glyph draws text and Qt's fonts depend on the
    // application object. The platform variable has to be set before it.
    QGuiApplication app(argc, argv);
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    folder.mkpath(QStringLiteral("list_glyphs"));
    int index = 0;
    for (const auto& paint : painters) {
        // The format a pixmap has on screen, so that the edges come out as they are painted there.
        QImage image(glyphSize, glyphSize, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter);
        // Painting must be finished before the image is saved.
        painter.end();
        // Two digits, padded with zero: the first entry gives glyph_00.png, the last glyph_29.png.
        const QString name = QStringLiteral("list_glyphs/glyph_%1.png").arg(index++, 2, 10, QLatin1Char('0'));
        // A failed write stops the run with status 1 and leaves the earlier glyphs in place.
        if (!image.save(folder.filePath(name), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            return 1;
        }
    }
    return 0;
}
