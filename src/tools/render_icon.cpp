// Renders an SVG picture into square PNG files, one per size, for the
// installed icon theme: render_icon <picture.svg> <size>:<out.png>...
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char *argv[])
{
    // One target is the least that makes sense, so argc must reach 3: the program, the picture and
    // a first size:path pair.
    if (argc < 3) {
        std::fputs("usage: render_icon <picture.svg> <size>:<out.png>...\n", stderr);
        return 2;
    }
    // No display is needed to paint into images.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render_icon: %s is no picture\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const QString target = QString::fromLocal8Bit(argv[i]);
        const qsizetype colon = target.indexOf(u':');
        bool ok = false;
        // The text before the first colon must be a whole number: 48:out.png gives side 48, while
        // :out.png or a missing colon leaves ok false. Later colons stay part of the path.
        const int side = colon > 0 ? target.left(colon).toInt(&ok) : 0;
        if (!ok || side <= 0) {
            std::fprintf(stderr, "render_icon: %s is not <size>:<out.png>\n", argv[i]);
            return 2;
        }
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so areas the picture leaves bare need this fill to
        // come out transparent.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, side, side));
        // Painting has to be finished before the image is saved.
        painter.end();
        if (!image.save(target.mid(colon + 1), "PNG")) {
            std::fprintf(stderr, "render_icon: cannot write %s\n", qPrintable(target.mid(colon + 1)));
            return 1;
        }
    }
    return 0;
}
