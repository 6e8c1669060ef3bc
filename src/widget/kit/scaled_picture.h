#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QWidget>

namespace trevalo {

// The source scaled to fit `size` (kept in its proportions) at the device
// pixel ratio: size * ratio pixels, with that ratio set, so a 2x screen shows
// twice the pixels rather than an enlarged copy.
QPixmap pixmapAtRatio(const QImage &source, QSize size, qreal ratio);

// A picture shown whole at a fixed size, centred across the widget's width,
// drawn from its source at the pixel ratio of the screen the widget is on.
class ScaledPicture : public QWidget {
public:
    ScaledPicture(QImage source, QSize size, QWidget *parent = nullptr);

    // What the widget paints, made for its present screen.
    QPixmap shownPixmap() const;

    QSize sizeHint() const override { return size_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage source_;
    QSize size_;
    mutable QPixmap shown_;
};

} // namespace trevalo
