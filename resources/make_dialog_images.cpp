// Draws the dialogs' header bitmap and button glyphs. Not part of the build: the committed
// images are what the build uses. Run once after a change, from this folder:
//   g++ -std=c++20 -fPIC make_dialog_images.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make_dialog_images
//   /tmp/make_dialog_images .

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QtMath>

#include <cstdio>

namespace {

QPolygonF Gear(QPointF centre, double outer, double inner, int teeth)
{
    QPolygonF points;
    for (int i = 0; i < teeth * 4; ++i) {
        const double angle = 2 * M_PI * i / (teeth * 4);
        const double radius = (i % 4 < 2) ? outer : inner;
        points << centre + QPointF(radius * qCos(angle), radius * qSin(angle));
    }
    return points;
}

void DrawGear(QPainter& p, QPointF centre, double outer, int teeth, QColor fill)
{
    p.setPen(fill.darker(160));
    p.setBrush(fill);
    p.drawPolygon(Gear(centre, outer, outer - 2.5, teeth));
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(centre, outer / 3, outer / 3);
}

// 38 by 48, 24 bits, on pure red: the red is drawn transparent, so nothing here is
// anti-aliased against it.
QImage HeaderBitmap()
{
    QImage image(38, 48, QImage::Format_RGB888);
    image.fill(QColor(255, 0, 0));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);

    const QPolygon page({QPoint(3, 2), QPoint(24, 2), QPoint(31, 9), QPoint(31, 40), QPoint(3, 40)});
    p.setPen(QColor(64, 64, 64));
    p.setBrush(QColor(255, 255, 255));
    p.drawPolygon(page);
    p.setBrush(QColor(208, 208, 208));
    p.drawPolygon(QPolygon({QPoint(24, 2), QPoint(24, 9), QPoint(31, 9)}));
    p.setPen(QColor(128, 128, 160));
    for (int y = 8; y <= 20; y += 4)
        p.drawLine(7, y, y == 8 ? 20 : 27, y);

    DrawGear(p, QPointF(14, 31), 9, 8, QColor(0, 160, 0));
    DrawGear(p, QPointF(28, 39), 7, 7, QColor(255, 140, 0));
    p.end();
    return image;
}

QImage Glyph(const QPolygonF& stroke, QColor colour, double width)
{
    QImage image(18, 18, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(stroke);
    return image;
}

// The greyed form: the shape in grey with a white shadow below and right, as disabled glyphs look.
QImage Greyed(const QPolygonF& stroke, double width)
{
    QImage image(18, 18, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(stroke.translated(1, 1));
    p.setPen(QPen(QColor(128, 128, 128), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(stroke);
    return image;
}

bool Save(const QImage& image, const QDir& dir, const QString& name)
{
    if (image.save(dir.filePath(name)))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(dir.filePath(name)));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    dir.mkpath("glyphs");
    const QPolygonF check({QPointF(3, 9.5), QPointF(7, 13.5), QPointF(15, 4.5)});
    const QPolygonF cross({QPointF(4, 4), QPointF(14, 14), QPointF(9, 9), QPointF(14, 4), QPointF(4, 14)});
    const bool ok = Save(HeaderBitmap(), dir, "MAP_TOOLS.bmp")
        && Save(Glyph(check, QColor(0, 150, 0), 3), dir, "glyphs/ok.png")
        && Save(Greyed(check, 3), dir, "glyphs/ok_disabled.png")
        && Save(Glyph(cross, QColor(210, 0, 0), 2.5), dir, "glyphs/cancel.png")
        && Save(Greyed(cross, 2.5), dir, "glyphs/cancel_disabled.png");
    return ok ? 0 : 1;
}
