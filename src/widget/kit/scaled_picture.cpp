/*
 * Scales a picture to the physical pixels of its screen and paints the result centred. The scaled
 * pixmap is cached and made again once the widget's pixel ratio differs from the one it was made
 * for.
 */
#include "widget/kit/scaled_picture.h"

#include "widget/kit/accessible_roles.h"

#include <QPainter>

#include <cmath>

namespace trevalo {

QPixmap pixmapAtRatio(const QImage &source, QSize size, qreal ratio)
{
    if (source.isNull() || size.isEmpty())
        return {};
    // A 200 x 100 source for a size of 50 x 50 at ratio 2 is fitted into 100 x 100 pixels: it
    // becomes 100 x 50, shown as 50 x 25 logical pixels.
    const QSize pixels = source.size().scaled((QSizeF(size) * ratio).toSize(), Qt::KeepAspectRatio);
    QPixmap pixmap = QPixmap::fromImage(source.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

ScaledPicture::ScaledPicture(QImage source, QSize size, QWidget *parent)
    : QWidget(parent), source_(std::move(source)), size_(size)
{
    setMinimumSize(size_);
    setFixedHeight(size_.height());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    readAsImage(this);
}

QPixmap ScaledPicture::shownPixmap() const
{
    const qreal ratio = devicePixelRatioF();
    // A null source leaves the cache null, and each call then returns an empty pixmap.
    if (shown_.isNull() || shown_.devicePixelRatio() != ratio)
        shown_ = pixmapAtRatio(source_, size_, ratio);
    return shown_;
}

void ScaledPicture::paintEvent(QPaintEvent *)
{
    const QPixmap pixmap = shownPixmap();
    if (pixmap.isNull())
        return;
    const QSizeF shown = pixmap.deviceIndependentSize();
    // On whole pixels, so the copy is exact.
    const QPointF at(std::round((width() - shown.width()) / 2), std::round((height() - shown.height()) / 2));
    QPainter(this).drawPixmap(at, pixmap);
}

} // namespace trevalo
