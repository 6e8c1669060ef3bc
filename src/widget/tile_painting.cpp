/*
 * Paints the layers of a tile with the caller's painter. paintCard() draws shadow, surface, fill
 * and border in that order and returns the area left for content. Pen and brush are changed and
 * not restored.
 */
#include "widget/tile_painting.h"

#include "styles/app_theme.h"
#include "widget/display_support.h"

#include <QImage>
#include <QPainter>

namespace trevalo::tilepaint {

namespace {

constexpr qreal kCardInset = 3;

// A soft shadow under a card raised this much.
void paintShadow(QPainter &p, const QRectF &card, int elevation)
{
    p.setPen(Qt::NoPen);
    // The widest layer comes first and is the faintest: elevation 2 paints alpha 10, then 14. The
    // overlap darkens towards the card.
    for (int i = elevation; i >= 1; --i) {
        const qreal spread = i * 0.75;
        p.setBrush(QColor(0, 0, 0, 10 + 4 * (elevation - i)));
        p.drawRoundedRect(card.adjusted(-spread / 2, spread / 2, spread / 2, spread), kCardRadius + spread / 2,
                          kCardRadius + spread / 2);
    }
}

} // namespace

QRectF paintCard(QPainter &p, const QRectF &widgetRect, bool raised, const QColor &fill, const QColor &border)
{
    // The inset leaves room for the shadow. At elevation 4 it reaches 1.5 past the sides and 3
    // below, within the 3 and 4 kept free.
    const QRectF card = widgetRect.adjusted(kCardInset, kCardInset, -kCardInset, -kCardInset - 1);
    paintShadow(p, card, raised ? 4 : 2);
    // The card's own surface under a translucent fill, so the shadow does not show through.
    p.setPen(Qt::NoPen);
    p.setBrush(currentTheme().scheme.surface);
    p.drawRoundedRect(card, kCardRadius, kCardRadius);
    p.setBrush(fill);
    p.setPen(QPen(border, kBorderWidth));
    // A pen is centred on its path, so moving in by half its width keeps the whole border inside
    // the card.
    const qreal half = kBorderWidth / 2;
    p.drawRoundedRect(card.adjusted(half, half, -half, -half), kCardRadius - half, kCardRadius - half);
    return card.adjusted(kBorderWidth + 2, kBorderWidth + 2, -kBorderWidth - 2, -kBorderWidth - 2);
}

void paintPictureGround(QPainter &p, const QRectF &box)
{
    // Clears a pen left by earlier painting, which would outline the box.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRoundedRect(box, kPictureRadius, kPictureRadius);
}

void paintTintedPicture(QPainter &p, const QString &path, const QRectF &box, const QColor &color, qreal ratio)
{
    const QRectF area = box.adjusted(6, 5, -6, -5);
    const QImage image = tintedSvg(path, area.size(), color, ratio);
    // With a null image, nothing is drawn and the ground stays as it is.
    if (!image.isNull())
        p.drawImage(area, image);
}

} // namespace trevalo::tilepaint
