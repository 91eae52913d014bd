// Draws the main form's toolbar images (16 by 16, at the indexes the toolbar buttons and the
// report actions use) and the navigation tree's images (20 by 20). Not part of the build: the
// committed images are what the build uses. Run once after a change, from this folder:
//   g++ -std=c++20 -fPIC make_form_images.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make_form_images
//   /tmp/make_form_images .

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cstdio>
#include <functional>

namespace {

const QColor Outline(70, 70, 80);

// Gives draw a painter on a transparent square and returns the finished picture. The painter is
// ended before the return, so none is still active on the image when the caller stores or saves
// it.
QImage Canvas(int size, const std::function<void(QPainter&)>& draw)
{
    QImage image(size, size, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so without this fill the parts no shape covers would
    // hold garbage.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    p.end();
    return image;
}

// A sheet of paper with a folded corner.
void Page(QPainter& p, QRectF r, QColor fill)
{
    // The fold scales with the width: a sheet 7 wide gets a fold of 2.1, one 13 wide a fold of
    // 3.9. The outline leaves that corner out, and the darker triangle drawn afterwards is the
    // turned-down paper.
    const double fold = r.width() * 0.3;
    p.setPen(QPen(Outline, 1));
    p.setBrush(fill);
    p.drawPolygon(QPolygonF({r.topLeft(), QPointF(r.right() - fold, r.top()), QPointF(r.right(), r.top() + fold),
        r.bottomRight(), r.bottomLeft()}));
    p.setBrush(fill.darker(125));
    p.drawPolygon(QPolygonF({QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold),
        QPointF(r.right(), r.top() + fold)}));
}

// Rules start at top and go down by gap, the last at top + (count - 1) * gap. Edit passes 5.5, 4
// and 2, giving rules at 5.5, 7.5, 9.5 and 11.5, above the sheet's lower edge at 14.5.
void Lines(QPainter& p, double left, double right, double top, int count, double gap, QColor colour)
{
    p.setPen(QPen(colour, 1));
    for (int i = 0; i < count; ++i)
        p.drawLine(QPointF(left, top + i * gap), QPointF(right, top + i * gap));
}

QImage Print()
{
    return Canvas(16, [](QPainter& p) {
        // Coordinates ending in .5 put a pen one unit wide exactly over one row or column of
        // pixels, so straight edges stay sharp under antialiasing. The shapes overlap from back to
        // front: sheet, body, printed page, lamp.
        Page(p, QRectF(4.5, 1.5, 7, 6), Qt::white);
        p.setPen(QPen(Outline, 1));
        p.setBrush(QColor(150, 160, 175));
        p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 10.5, 7, 4));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 200, 60));
        p.drawEllipse(QPointF(12.5, 8.5), 0.9, 0.9);
    });
}

QImage New()
{
    return Canvas(16, [](QPainter& p) {
        Page(p, QRectF(2.5, 1.5, 10, 13), Qt::white);
        p.setPen(QPen(QColor(255, 190, 0), 1.6));
        const QPointF c(11.5, 4.5);
        for (int i = 0; i < 4; ++i) {
            // d is half a stroke, drawn to both sides of c. The diagonal halves use 2.1 on each
            // axis, which is about 2.97 long and so matches the straight ones of 3.
            const QPointF d = i == 0 ? QPointF(3, 0) : i == 1 ? QPointF(0, 3)
                : i == 2                                      ? QPointF(2.1, 2.1)
                                                              : QPointF(2.1, -2.1);
            p.drawLine(c - d, c + d);
        }
    });
}

QImage Edit()
{
    return Canvas(16, [](QPainter& p) {
        Page(p, QRectF(1.5, 1.5, 10, 13), Qt::white);
        Lines(p, 3.5, 9, 5.5, 4, 2, QColor(150, 150, 170));
        p.setPen(QPen(Outline, 1));
        p.setBrush(QColor(250, 200, 60));
        // Drawn after the rules so that the pencil covers them; its point is the corner at (6,
        // 14.5).
        p.drawPolygon(QPolygonF({QPointF(14.5, 4), QPointF(16, 5.5), QPointF(8, 13.5), QPointF(6, 14.5), QPointF(7, 12.5)}));
    });
}

QImage Delete()
{
    return Canvas(16, [](QPainter& p) {
        p.setPen(QPen(QColor(200, 30, 30), 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    });
}

QImage Refresh()
{
    return Canvas(16, [](QPainter& p) {
        const QColor green(30, 150, 60);
        p.setPen(QPen(green, 2, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        const QRectF ring(2.5, 2.5, 11, 11);
        // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock. The arcs run
        // from 30 to 180 and from 210 to 360 degrees. Flat caps keep the two 30-degree gaps open,
        // as each is only about 2.9 units long at radius 5.5.
        p.drawArc(ring, 30 * 16, 150 * 16);
        p.drawArc(ring, 210 * 16, 150 * 16);
        // Without this the arrowheads would be outlined with the ring's pen of width 2 and grow by
        // one unit all round.
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        p.drawPolygon(QPolygonF({QPointF(10.5, 0.5), QPointF(15.5, 3.5), QPointF(10.5, 6.5)}));
        p.drawPolygon(QPolygonF({QPointF(5.5, 9.5), QPointF(0.5, 12.5), QPointF(5.5, 15.5)}));
    });
}

QImage Close()
{
    return Canvas(16, [](QPainter& p) {
        p.setPen(QPen(Outline, 1));
        p.setBrush(QColor(150, 100, 60));
        p.drawRect(QRectF(2.5, 1.5, 9, 13));
        p.setBrush(QColor(240, 240, 240));
        // The open leaf is drawn over the frame, its free edge lower than its hinge edge to
        // suggest depth.
        p.drawPolygon(QPolygonF({QPointF(2.5, 1.5), QPointF(8.5, 3.5), QPointF(8.5, 15.5), QPointF(2.5, 14.5)}));
        p.setPen(QPen(QColor(200, 30, 30), 1.6));
        p.drawLine(QPointF(10.5, 8), QPointF(15.5, 8));
        p.drawLine(QPointF(13, 5.5), QPointF(15.5, 8));
        p.drawLine(QPointF(13, 10.5), QPointF(15.5, 8));
    });
}

QImage Find()
{
    return Canvas(16, [](QPainter& p) {
        p.setPen(QPen(Outline, 3, Qt::SolidLine, Qt::RoundCap));
        // The handle comes first because it starts inside the lens, about 4.2 from a centre whose
        // radius is 4.6; the lens then covers that end.
        p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
        p.setPen(QPen(Outline, 1.4));
        p.setBrush(QColor(200, 230, 255));
        p.drawEllipse(QPointF(6.5, 6.5), 4.6, 4.6);
    });
}

QImage Excel()
{
    return Canvas(16, [](QPainter& p) {
        Page(p, QRectF(4.5, 1.5, 10, 13), Qt::white);
        Lines(p, 9, 13, 6.5, 4, 2, QColor(30, 130, 70));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 120, 60));
        // The tile hides the sheet's left part up to x 8.5, which is why the rules above start at
        // 9.
        p.drawRoundedRect(QRectF(0.5, 4, 8, 8), 1, 1);
        p.setPen(QPen(Qt::white, 1.5));
        p.drawLine(QPointF(2.3, 5.8), QPointF(6.7, 10.2));
        p.drawLine(QPointF(6.7, 5.8), QPointF(2.3, 10.2));
    });
}

QImage Folder()
{
    return Canvas(20, [](QPainter& p) {
        p.setPen(QPen(QColor(170, 120, 20), 1));
        p.setBrush(QColor(240, 190, 70));
        p.drawPolygon(QPolygonF({QPointF(1.5, 4.5), QPointF(7.5, 4.5), QPointF(9.5, 6.5), QPointF(18.5, 6.5),
            QPointF(18.5, 16.5), QPointF(1.5, 16.5)}));
        p.setBrush(QColor(252, 215, 110));
        // The front panel starts two units below the back's upper edge, leaving a strip of the
        // darker back and its tab in sight.
        p.drawRect(QRectF(1.5, 8.5, 17, 8));
    });
}

// A ledger sheet; the selected one is lit and carries a marker.
QImage Ledger(bool selected)
{
    return Canvas(20, [selected](QPainter& p) {
        Page(p, QRectF(3.5, 1.5, 13, 17), selected ? QColor(255, 248, 205) : Qt::white);
        Lines(p, 6, 14, 7.5, 5, 2, selected ? QColor(200, 120, 20) : QColor(110, 140, 190));
        if (selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(220, 60, 40));
            // Painted last, since the marker reaches x 5 and overlaps the sheet's left edge at
            // 3.5; the rules begin at 6 and stay clear of it.
            p.drawPolygon(QPolygonF({QPointF(0.5, 6), QPointF(5, 9.5), QPointF(0.5, 13)}));
        }
    });
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before the application object exists, because its constructor loads the platform
    // plugin. With the offscreen one the program needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    // QImage::save does not create folders, so the target has to exist before the loop.
    folder.mkpath(QStringLiteral("form_icons"));
    // Every image is drawn while this table is built, before the first is written. The number in a
    // name is the index, so the order of rows is free but the names are not.
    const struct {
        const char* name;
        QImage image;
    } images[] = {
        {"form_icons/toolbar_00.png", Print()},
        {"form_icons/toolbar_02.png", New()},
        {"form_icons/toolbar_03.png", Edit()},
        {"form_icons/toolbar_04.png", Delete()},
        {"form_icons/toolbar_11.png", Refresh()},
        {"form_icons/toolbar_12.png", Close()},
        {"form_icons/toolbar_21.png", Find()},
        {"form_icons/toolbar_22.png", Excel()},
        {"form_icons/tree_01.png", Folder()},
        {"form_icons/tree_02.png", Ledger(false)},
        {"form_icons/tree_03.png", Ledger(true)},
    };
    // The first failed write ends the run with status 1; images written before it stay on disk.
    for (const auto& entry : images) {
        if (!entry.image.save(folder.filePath(QString::fromLatin1(entry.name)), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", entry.name);
            return 1;
        }
    }
    return 0;
}
