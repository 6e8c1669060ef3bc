#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <vector>

class QPainter;

namespace trevalo::tilepaint {

// The look shared by the choice tiles (equipment, exercise filters).
constexpr qreal kCardRadius = 12;
constexpr qreal kBorderWidth = 2;
constexpr qreal kPictureRadius = 8;
constexpr int kLabelPixelSize = 12;

// Paints a tile's card inside the widget's rect: a soft shadow (deeper when
// raised), the surface under a translucent fill, and the border. Returns the
// area inside the border, where the picture and label go.
QRectF paintCard(QPainter &p, const QRectF &widgetRect, bool raised, const QColor &fill, const QColor &border);

// The keyboard focus ring on the border of the card of paintCard, while
// the tile shows its focus.
void paintCardFocus(QPainter &p, const QRectF &widgetRect, const QWidget *tile);

// The light rounded ground under a tile's picture.
void paintPictureGround(QPainter &p, const QRectF &box);

// A resource SVG tinted in one colour, drawn inside the picture ground.
void paintTintedPicture(QPainter &p, const QString &path, const QRectF &box, const QColor &color, qreal ratio);

// The cells of `count` tiles in `columns` equal columns across `width`,
// each cell width / aspectRatio high, row by row from the leading side of
// `direction`, with a pixel between neighbours.
std::vector<QRect> gridCells(int count, int columns, int width, double aspectRatio, Qt::LayoutDirection direction);

// Puts each tile in its cell of the grid that holds them.
template <typename Tile>
void placeInGrid(QWidget *grid, const QList<Tile *> &tiles, int columns, double aspectRatio)
{
    const std::vector<QRect> cells =
        gridCells(int(tiles.size()), columns, grid->width(), aspectRatio, grid->layoutDirection());
    for (int i = 0; i < int(tiles.size()); ++i)
        tiles.at(i)->setGeometry(cells[std::size_t(i)]);
}

} // namespace trevalo::tilepaint
