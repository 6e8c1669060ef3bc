#pragma once

// Painting helpers shared by the picture generators under scripts/.

#include <QColor>
#include <QPainter>

// Flat fills: no outline, the brush in one colour.
inline void fill(QPainter &p, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
}
