/*
 * Makes QIcons from SVG resources and decides their colour when they are drawn, not when they are
 * created. Both factories wrap a resource path and a colour function in an icon engine; a paint or
 * pixmap request asks the function for the colour, looks for a finished image in a cache shared by
 * the engines, and renders the SVG on a miss. Colour and mirroring are part of the cache key, so a
 * theme or direction change needs no clearing: the next paint looks under another key.
 */
#include "styles/app_icons.h"

#include "styles/app_theme.h"

#include <QCache>
#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace trevalo {

namespace {

// Icons that point along the line of reading; a right-to-left layout shows
// them mirrored.
bool pointsAlongTheLine(const QString &name)
{
    // Compared with the name as the caller gave it, so an arrow named by a full ':' path is not
    // mirrored.
    static const QStringList names{QStringLiteral("arrow_back"), QStringLiteral("arrow_forward"),
                                   QStringLiteral("chevron_left"), QStringLiteral("chevron_right")};
    return names.contains(name);
}

class TintedSvgEngine final : public QIconEngine {
public:
    TintedSvgEngine(QString path, std::function<QColor()> color, bool mirrors = false)
        : path_(std::move(path)), color_(std::move(color)), mirrors_(mirrors)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Rendered in device pixels and drawn into the logical rectangle: at ratio 2, a 24 x 24
        // rectangle gets a 48 x 48 image.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawImage(rect, render(rect.size() * ratio, mode));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return QPixmap::fromImage(render(size, mode));
    }

    QIconEngine *clone() const override { return new TintedSvgEngine(path_, color_, mirrors_); }

    QString key() const override { return QStringLiteral("trevalo-tinted-svg"); }

private:
    QImage render(const QSize &size, QIcon::Mode mode) const
    {
        // Buttons ask for the same few icons at every paint: each size, colour
        // and direction is drawn once and kept.
        QColor color = color_ ? color_() : currentTheme().scheme.onSurface;
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.3f);
        const bool mirrored = mirrors_ && QGuiApplication::layoutDirection() == Qt::RightToLeft;
        const QString key = path_ + QLatin1Char('|') + QString::number(size.width()) + QLatin1Char('x') +
                            QString::number(size.height()) + QLatin1Char('|') + QString::number(color.rgba(), 16) +
                            (mirrored ? QLatin1String("|m") : QLatin1String(""));
        // Entries go in at the default cost of 1, so the limit counts images, not bytes.
        static QCache<QString, QImage> cache(256);
        if (const QImage *found = cache.object(key))
            return *found;
        QImage image = draw(size, color, mirrored);
        cache.insert(key, new QImage(image));
        return image;
    }

    QImage draw(const QSize &size, const QColor &color, bool mirrored) const
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // A file that cannot be read leaves the image fully transparent, and that blank is cached
        // as well.
        QSvgRenderer renderer(path_);
        if (!renderer.isValid() || size.isEmpty())
            return image;
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Maps x to width - x: in a 24 pixel image, a point at 4 lands at 20.
        if (mirrored) {
            painter.translate(size.width(), 0);
            painter.scale(-1, 1);
        }
        renderer.render(&painter, QRectF(QPointF(0, 0), size));
        painter.resetTransform();
        // SourceIn keeps the alpha of the drawn shape and replaces its colours, so the SVG's own
        // colours do not matter.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
        return image;
    }

    QString path_;
    std::function<QColor()> color_;
    bool mirrors_;
};

} // namespace

QIcon themedIcon(const QString &name, std::function<QColor()> color)
{
    const QString path = name.startsWith(u':') ? name : QStringLiteral(":/assets/icons/%1.svg").arg(name);
    return QIcon(new TintedSvgEngine(path, std::move(color), pointsAlongTheLine(name)));
}

QIcon coloredIcon(const QString &name, const QColor &color)
{
    return themedIcon(name, [color] { return color; });
}

} // namespace trevalo
