#pragma once

#include "controller/asset_paths.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPainterPath>
#include <QPainter>
#include <QPalette>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QSlider;

class QTextLine;

namespace trevalo {

// The colours of the scheme in force that the shared display widgets paint
// with, read at every paint so that they follow theme changes. This is the
// one place that says where they come from.
struct WidgetColors {
    QColor primary;
    QColor primaryFixed; // text on primary-coloured bars
    QColor secondary;
    QColor surface;
    QColor onSurface;
    QColor onSurfaceVariant;
    QColor inverseSurface;

    static WidgetColors current();
};

// The same colour at the given opacity (0..1).
QColor colorWithOpacity(QColor color, double opacity);

// The base font at a pixel size, bold or not, for text a widget paints.
QFont paintedFont(const QFont &base, int pixelSize, bool bold);

// The application logo.
const QImage &logoImage();

// An SVG asset rendered into a box of the given logical size (kept in its
// proportions, centred) and painted in one colour. A null image when the
// asset cannot be read.
QImage tintedSvg(const QString &path, QSizeF size, const QColor &color, qreal devicePixelRatio = 1.0);
// The logical size an SVG asset takes at the given height.
QSizeF svgSizeForHeight(const QString &path, qreal height);

// Rectangles where the image is fitted into the box.
QRectF coverSourceRect(QSizeF image, QSizeF box); // part of the image that fills the box
QRectF containRect(QSizeF image, const QRectF &box); // whole image, centred
QRectF scaleDownRect(QSizeF image, const QRectF &box); // whole image, never enlarged

// A rectangle placed for a left-to-right layout, mirrored within the
// widget when it lays out from right to left.
QRectF visualRect(const QWidget *widget, const QRectF &rect);

// A rounded rectangle with its own radius per corner.
QPainterPath roundedRectPath(const QRectF &rect, qreal topLeft, qreal topRight, qreal bottomRight, qreal bottomLeft);

// An SVG asset drawn in one colour of the scheme, at the given logical
// size (kept in its proportions, centred).
class TintedSvgIcon : public QWidget {
public:
    TintedSvgIcon(QString path, QSizeF size, std::function<QColor(const WidgetColors &)> color,
                  QWidget *parent = nullptr);

    const QString &path() const { return path_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString path_;
    QSizeF size_;
    std::function<QColor(const WidgetColors &)> color_;
};

// An icon of the given side, painted at every paint so a themed icon follows
// theme changes; clicks go through to what lies beneath.
class IconView : public QWidget {
public:
    IconView(const QIcon &icon, int side, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon icon_;
};

// The direction a paragraph reads in: that of its first letter outside
// isolates, or the application's for a paragraph without such letters.
Qt::LayoutDirection paragraphDirection(const QString &paragraph);

// The alignment for a text option in a layout direction: left and right
// read as the leading and trailing side. Justified stays as it is (Qt
// justifies only an alignment that is justified and nothing else).
Qt::Alignment layoutAlignment(Qt::LayoutDirection layout, Qt::Alignment alignment);

// A justified paragraph's last line (or only line) stands at the layout's
// leading side, also when the paragraph reads in the other direction: the
// shift to add to that line's position, laid out in the paragraph's own
// direction.
qreal justifiedLastLineShift(const QTextLine &line, Qt::LayoutDirection text, Qt::LayoutDirection layout);

// Keeps a label's text, which reads in its own direction, at the layout's
// leading side (a Spanish title stands at the right in Arabic), also after
// the layout direction changes.
void keepAtLeadingSide(QLabel *label, Qt::Alignment vertical = Qt::AlignVCenter);

// Keeps a horizontal slider's filled part on the side its values start
// from: the right in a right-to-left layout, where the slider runs mirrored.
void fillFromLeadingSide(QSlider *slider);

// Paints one line of text in its own direction (its first letter's), so a
// Latin name in a right-to-left layout keeps its ellipsis and its full stop
// at its end; cut with an ellipsis at that end when it does not fit. Left
// and right in the alignment mean the leading and trailing side of the
// layout direction, unless the alignment is absolute.
void drawTextLine(QPainter &painter, const QRectF &rect, Qt::Alignment alignment, const QString &text,
                  Qt::LayoutDirection layout);
// The same for a line already cut to its room.
void drawShownLine(QPainter &painter, const QRectF &rect, Qt::Alignment alignment, const QString &shown,
                   Qt::LayoutDirection layout);

// The text broken between words into lines no wider than `width` (inside a
// word only when the word alone is wider), at most `maxLines` of them; the
// last cut with an ellipsis when text remains.
QStringList wrappedLines(const QString &text, const QFont &font, qreal width, int maxLines);

// Plain text painted in a colour of the scheme, at its own size and weight
// (style sheets do not change it): one line cut with an ellipsis, or
// wrapped to the width with each line break starting a new paragraph.
class SchemeText : public QWidget {
    Q_OBJECT
public:
    struct Style {
        int pixelSize = 14;
        bool bold = false;
        Qt::Alignment alignment = Qt::AlignLeft;
        bool wrap = false;
        std::function<QColor(const WidgetColors &)> color;
    };

    SchemeText(QString text, Style style, QWidget *parent = nullptr);

    const QString &text() const { return text_; }
    void setText(const QString &text);
    QFont textFont() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return style_.wrap; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
    Style style_;
};

} // namespace trevalo
