// Renders the application icon's PNG sizes from its SVG at build time, so that no rendered
// image is kept in the repository and every size follows the drawing.
//
// Usage: make_icons <icon.svg> <output folder> <size>...
// Writes <output folder>/<size>x<size>/<name>.png, where <name> is the SVG's base name; a size
// written as "ico:<size>" writes <output folder>/<name>.ico instead (the Windows installer's).

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace {

QImage render(QSvgRenderer &renderer, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    return image;
}

// Which size an argument asks for (0 when it is not a size), and whether as the .ico.
int parseSize(QString argument, bool *ico)
{
    *ico = argument.startsWith(QLatin1String("ico:"));
    if (*ico)
        argument.remove(0, 4);
    bool ok = false;
    const int size = argument.toInt(&ok);
    return ok && size >= 8 && size <= 1024 ? size : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // No GUI application: drawing into a QImage needs no display.
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: make_icons <icon.svg> <output folder> <size>...\n");
        return 2;
    }
    QSvgRenderer renderer(args.at(1));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "make_icons: %s is not a valid SVG\n", qPrintable(args.at(1)));
        return 1;
    }
    const QString name = QFileInfo(args.at(1)).completeBaseName();
    const QDir output(args.at(2));
    if (!output.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "make_icons: cannot create %s\n", qPrintable(output.path()));
        return 1;
    }
    for (qsizetype i = 3; i < args.size(); ++i) {
        bool ico = false;
        const int size = parseSize(args.at(i), &ico);
        if (size == 0) {
            std::fprintf(stderr, "make_icons: bad size %s\n", qPrintable(args.at(i)));
            return 2;
        }
        QString path;
        if (ico) {
            path = output.filePath(name + QLatin1String(".ico"));
        } else {
            const QString folder = QStringLiteral("%1x%1").arg(size);
            if (!output.mkpath(folder)) {
                std::fprintf(stderr, "make_icons: cannot create %s\n", qPrintable(output.filePath(folder)));
                return 1;
            }
            path = output.filePath(folder + QLatin1Char('/') + name + QLatin1String(".png"));
        }
        QImageWriter writer(path, ico ? "ico" : "png");
        if (!writer.write(render(renderer, size))) {
            std::fprintf(stderr, "make_icons: cannot write %s: %s\n", qPrintable(path),
                         qPrintable(writer.errorString()));
            return 1;
        }
    }
    return 0;
}
