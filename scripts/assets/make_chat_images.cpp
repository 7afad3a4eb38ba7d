// Draws the conversation's pictures into src/ui/assets/images/: the faint doodle pattern behind
// the messages (fundo_zarvi_app.png) and the generic customer avatar (avatar.jpg).
//
// Run once by hand; the build does not need it, the files it made are committed:
//   g++ -std=c++20 -fPIC scripts/assets/make_chat_images.cpp $(pkg-config --cflags --libs Qt6Gui) \
//       -o /tmp/make_chat_images && QT_QPA_PLATFORM=offscreen /tmp/make_chat_images src/ui/assets/images
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <cmath>

namespace {

// kBase fills the background. kInk is the doodle colour, drawn at 7% alpha by background().
const QColor kBase(0xEE, 0xF0, 0xF6);
const QColor kInk(0x1E, 0x1B, 0x4B);

// One doodle, about 40 px across, centred on the origin.
void doodle(QPainter &p, int kind)
{
    QPainterPath path;
    // Shapes fit roughly between -19 and 19 on each axis. Any kind outside 0–6 draws the dots, so
    // the 7 that background() can pass lands on the default.
    switch (kind) {
    case 0: // speech bubble
        path.addRoundedRect(-18, -13, 36, 24, 8, 8);
        path.moveTo(-8, 11);
        path.lineTo(-14, 19);
        path.lineTo(-1, 11);
        p.drawPath(path);
        p.drawLine(QPointF(-10, -4), QPointF(10, -4));
        p.drawLine(QPointF(-10, 3), QPointF(4, 3));
        break;
    case 1: // heart
        path.moveTo(0, 14);
        path.cubicTo(-22, 0, -12, -18, 0, -6);
        path.cubicTo(12, -18, 22, 0, 0, 14);
        p.drawPath(path);
        break;
    case 2: // star
        // Ten points alternate between radius 16 and radius 7, stepping 36° from straight up
        // (-90°), which traces a five-pointed star.
        for (int i = 0; i < 10; ++i) {
            const double r = i % 2 ? 7 : 16;
            const double a = -M_PI / 2 + i * M_PI / 5;
            const QPointF pt(r * std::cos(a), r * std::sin(a));
            i == 0 ? path.moveTo(pt) : path.lineTo(pt);
        }
        path.closeSubpath();
        p.drawPath(path);
        break;
    case 3: // double tick
        p.drawPolyline(QPolygonF({QPointF(-17, 0), QPointF(-10, 8), QPointF(4, -8)}));
        p.drawPolyline(QPolygonF({QPointF(-4, 6), QPointF(-1, 8), QPointF(14, -8)}));
        break;
    case 4: // phone
        p.drawRoundedRect(QRectF(-9, -16, 18, 32), 4, 4);
        p.drawLine(QPointF(-3, 11), QPointF(3, 11));
        break;
    case 5: // paper plane
        path.moveTo(-16, 0);
        path.lineTo(16, -12);
        path.lineTo(6, 14);
        path.lineTo(1, 3);
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(QPointF(1, 3), QPointF(16, -12));
        break;
    case 6: // smile
        p.drawEllipse(QPointF(0, 0), 15, 15);
        // QPainter arc angles are in sixteenths of a degree. Starting at 200° and spanning 140°
        // sweeps under the centre to 340°, giving the smile's lower curve.
        p.drawArc(QRectF(-8, -6, 16, 14), 200 * 16, 140 * 16);
        p.drawPoint(QPointF(-5, -4));
        p.drawPoint(QPointF(5, -4));
        break;
    default: // dots
        p.drawEllipse(QPointF(-8, 0), 3, 3);
        p.drawEllipse(QPointF(0, 0), 3, 3);
        p.drawEllipse(QPointF(8, 0), 3, 3);
        break;
    }
}

QImage background()
{
    constexpr int size = 1200;
    // 1200 / 100 gives a 12 × 12 grid, 144 doodles in all.
    constexpr int cell = 100;
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(kBase);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QColor ink = kInk;
    ink.setAlphaF(0.07);
    QPen pen(ink, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QRandomGenerator random(20261216); // the same picture every run
    for (int y = 0; y < size / cell; ++y) {
        for (int x = 0; x < size / cell; ++x) {
            // Jitter runs from -15 to 14 px on each axis.
            const double jx = random.bounded(30) - 15;
            const double jy = random.bounded(30) - 15;
            // Odd rows shift 25 px right and even rows 25 px left, so neighbouring rows stagger.
            const double cx = x * cell + cell / 2.0 + (y % 2 ? cell / 4.0 : -cell / 4.0) + jx;
            const double cy = y * cell + cell / 2.0 + jy;
            // save() and restore() keep each doodle's translate, rotate and scale from piling up
            // on the next one.
            p.save();
            p.translate(cx, cy);
            // Rotation runs from -35 to 34 degrees, and the scale below from 0.75 to 1.14.
            p.rotate(random.bounded(70) - 35);
            const double scale = 0.75 + random.bounded(40) / 100.0;
            p.scale(scale, scale);
            // Each cell draws five values in a fixed order. Reordering the draws or adding one
            // changes every later doodle under the same seed.
            doodle(p, random.bounded(8));
            p.restore();
        }
    }
    return image;
}

QImage avatar()
{
    constexpr int size = 192;
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(QColor(0xC7, 0xD2, 0xFE));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF3, 0xF4, 0xF6));
    // The head is centred 38% of the way down, with a radius of about 36 px.
    p.drawEllipse(QPointF(size / 2.0, size * 0.38), size * 0.19, size * 0.19);
    QPainterPath body;
    // The body ellipse is centred at 98% of the height, so only its upper part shows, as
    // shoulders.
    body.addEllipse(QPointF(size / 2.0, size * 0.98), size * 0.36, size * 0.33);
    p.drawPath(body);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    // If the background fails to save, the program exits with 1 before the avatar is attempted.
    if (!background().save(out.filePath(QStringLiteral("fundo_zarvi_app.png")), "PNG", 9))
        return 1;
    if (!avatar().save(out.filePath(QStringLiteral("avatar.jpg")), "JPG", 90))
        return 1;
    return 0;
}
