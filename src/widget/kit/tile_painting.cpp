/*
 * Draws the layers of a choice tile and divides a width into grid cells. paintCard goes first,
 * since it returns the area in which the picture ground and then the tinted picture belong, and
 * paintCardFocus follows on top of the card. The painting functions set the painter's pen and
 * brush without restoring them, so a caller sets its own before drawing on.
 */
#include "widget/kit/tile_painting.h"

#include "styles/app_theme.h"
#include "widget/kit/display_support.h"
#include "styles/focus_mark.h"

#include <QImage>
#include <QPainter>
#include <QStyle>

#include <cmath>

namespace trevalo::tilepaint {

namespace {

constexpr qreal kCardInset = 3;

// A soft shadow under a card raised this much.
void paintShadow(QPainter &p, const QRectF &card, int elevation)
{
    p.setPen(Qt::NoPen);
    // From the widest, faintest layer to the narrowest, darkest one; they overlap, so the shadow
    // deepens towards the card. At elevation 4 the alpha goes from 10 at spread 3 to 22 at spread
    // 0.75.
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
    // The margin leaves room for the shadow, which falls downwards, hence one pixel more at the
    // bottom. paintCardFocus repeats these insets and must change with them.
    const QRectF card = widgetRect.adjusted(kCardInset, kCardInset, -kCardInset, -kCardInset - 1);
    paintShadow(p, card, raised ? 4 : 2);
    // The card's own surface under a translucent fill, so the shadow does not show through.
    p.setPen(Qt::NoPen);
    p.setBrush(currentTheme().scheme.surface);
    p.drawRoundedRect(card, kCardRadius, kCardRadius);
    p.setBrush(fill);
    p.setPen(QPen(border, kBorderWidth));
    // A pen is centred on its path, so half its width inwards keeps the whole border inside the
    // card.
    const qreal half = kBorderWidth / 2;
    p.drawRoundedRect(card.adjusted(half, half, -half, -half), kCardRadius - half, kCardRadius - half);
    return card.adjusted(kBorderWidth + 2, kBorderWidth + 2, -kBorderWidth - 2, -kBorderWidth - 2);
}

void paintCardFocus(QPainter &p, const QRectF &widgetRect, const QWidget *tile)
{
    if (showsFocusMark(tile))
        paintFocusMark(p, widgetRect.adjusted(kCardInset, kCardInset, -kCardInset, -kCardInset - 1), kCardRadius);
}

void paintPictureGround(QPainter &p, const QRectF &box)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRoundedRect(box, kPictureRadius, kPictureRadius);
}

void paintTintedPicture(QPainter &p, const QString &path, const QRectF &box, const QColor &color, qreal ratio)
{
    const QRectF area = box.adjusted(6, 5, -6, -5);
    const QImage image = tintedSvg(path, area.size(), color, ratio);
    if (!image.isNull())
        p.drawImage(area, image);
}

std::vector<QRect> gridCells(int count, int columns, int width, double aspectRatio, Qt::LayoutDirection direction)
{
    std::vector<QRect> cells;
    columns = std::max(1, columns);
    const double cellWidth = double(width) / columns;
    const double cellHeight = cellWidth / aspectRatio;
    const QRect whole(0, 0, width, int(std::ceil(cellHeight * ((count + columns - 1) / columns))));
    for (int i = 0; i < count; ++i) {
        const int row = i / columns;
        const int column = i % columns;
        // Both edges are rounded from exact multiples, so rounding errors do not add up: width 100
        // in 3 columns gives edges 0, 33, 67 and 100, and cells covering 0-32, 33-66 and 67-99.
        const QPoint topLeft(int(std::lround(column * cellWidth)), int(std::lround(row * cellHeight)));
        const QPoint bottomRight(int(std::lround((column + 1) * cellWidth)), int(std::lround((row + 1) * cellHeight)));
        cells.push_back(QStyle::visualRect(direction, whole, QRect(topLeft, bottomRight - QPoint(1, 1))));
    }
    return cells;
}

} // namespace trevalo::tilepaint
