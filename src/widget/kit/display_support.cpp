/*
 * Drawing helpers shared by the widgets: theme colours, fitting pictures into boxes, tinted icons,
 * and text for both reading directions. A single line is elided and handed to drawShownLine, while
 * wrapped text goes through layoutParagraphs, which measures and draws with the same code so that
 * heights and painting agree. In both, paragraphDirection says how the text reads and the layout
 * direction says at which side it sits. The widgets here look their colours up at each paint.
 */
#include "widget/kit/display_support.h"

#include "styles/app_theme.h"
#include "widget/kit/accessible_roles.h"

#include <QFile>
#include <QHash>
#include <QLabel>
#include <QSlider>
#include <QPainter>
#include <QStyle>
#include <QSvgRenderer>
#include <QGuiApplication>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace trevalo {

// The result is a snapshot, so it is asked for at each paint instead of being kept.
WidgetColors WidgetColors::current()
{
    const ColorScheme &s = currentTheme().scheme;
    WidgetColors c;
    c.primary = s.primary;
    c.primaryFixed = s.primaryFixed;
    c.secondary = s.secondary;
    c.surface = s.surface;
    c.onSurface = s.onSurface;
    // The schemes have no on-surface variant of their own.
    c.onSurfaceVariant = s.onSurface;
    c.inverseSurface = s.inverseSurface;
    return c;
}

// Scales the alpha the colour already has: 0.5 with an opacity of 0.5 becomes 0.25.
QColor colorWithOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QFont paintedFont(const QFont &base, int pixelSize, bool bold)
{
    QFont font(base);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

const QImage &logoImage()
{
    // The format is named so that no other image plugin gets loaded for it.
    static const QImage image(QString::fromLatin1(assets::logo), "png");
    // Loaded at the first call and kept for the whole run; if loading fails, the image stays null
    // for later calls as well.
    return image;
}

// Keeps the proportions of the view box: 48 by 24 at height 12 gives a width of 48 * 12 / 24 = 24.
// An unreadable file or a view box without height gives a square.
QSizeF svgSizeForHeight(const QString &path, qreal height)
{
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {height, height};
    const QSizeF natural = renderer.viewBoxF().size();
    if (natural.height() <= 0)
        return {height, height};
    return {natural.width() * height / natural.height(), height};
}

QImage tintedSvg(const QString &path, QSizeF size, const QColor &color, qreal devicePixelRatio)
{
    // Widgets ask for the same few pictures at every paint.
    const QString key = path + QLatin1Char('|') + QString::number(size.width()) + QLatin1Char('x') +
                        QString::number(size.height()) + QLatin1Char('|') + QString::number(color.rgba()) +
                        QLatin1Char('|') + QString::number(devicePixelRatio);
    // Shared by all callers and not locked, so calls belong on one thread. Colour and pixel ratio
    // are part of the key, so a new theme or another screen gets its own picture.
    static QHash<QString, QImage> cache;
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    // Emptied as a whole rather than entry by entry, which bounds it at 129 pictures.
    if (cache.size() > 128)
        cache.clear();
    QSvgRenderer renderer(path);
    // Failures are not cached: the caller gets a null image and the next call tries again.
    if (!renderer.isValid() || size.isEmpty())
        return {};
    // Rendered in device pixels, so 50 by 50 at a ratio of 1.5 becomes 75 by 75; a tiny size still
    // gets one pixel.
    const QSize pixels = (size * devicePixelRatio).toSize().expandedTo(QSize(1, 1));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, containRect(renderer.viewBoxF().size(), QRectF(QPointF(0, 0), QSizeF(pixels))));
    // SourceIn keeps the alpha already drawn and replaces the colour, so only the shape of the
    // picture counts, not its own colours.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), color);
    p.end();
    // Set only after the drawing, which works in raw pixels; set earlier, it would make the
    // painter scale its coordinates a second time.
    image.setDevicePixelRatio(devicePixelRatio);
    cache.insert(key, image);
    return image;
}

QRectF coverSourceRect(QSizeF image, QSizeF box)
{
    if (image.isEmpty() || box.isEmpty())
        return {};
    // The larger ratio fills the box both ways and the overhang is cut evenly. An image of 400 by
    // 200 in a box of 100 by 100 gives scale 0.5, a part of 200 by 200 and a start at x = 100.
    const qreal scale = std::max(box.width() / image.width(), box.height() / image.height());
    const QSizeF part(box.width() / scale, box.height() / scale);
    return {QPointF((image.width() - part.width()) / 2, (image.height() - part.height()) / 2), part};
}

QRectF containRect(QSizeF image, const QRectF &box)
{
    if (image.isEmpty() || box.isEmpty())
        return {};
    // The smaller ratio keeps the whole image inside: 400 by 200 in 100 by 100 gives scale 0.25,
    // so 100 by 50 placed at y = 25.
    const qreal scale = std::min(box.width() / image.width(), box.height() / image.height());
    const QSizeF size = image * scale;
    return {box.center() - QPointF(size.width() / 2, size.height() / 2), size};
}

QRectF scaleDownRect(QSizeF image, const QRectF &box)
{
    if (image.isEmpty() || box.isEmpty())
        return {};
    // An image that fits both ways keeps its size and is only centred: 40 by 20 in 100 by 100
    // lands at (30, 40).
    if (image.width() <= box.width() && image.height() <= box.height())
        return {box.center() - QPointF(image.width() / 2, image.height() / 2), image};
    return containRect(image, box);
}

QPainterPath roundedRectPath(const QRectF &rect, qreal topLeft, qreal topRight, qreal bottomRight, qreal bottomLeft)
{
    // Each radius at most half of the shorter side, as rounded boxes clamp it.
    const qreal limit = std::min(rect.width(), rect.height()) / 2;
    // In a rect of 100 by 40 the limit is 20, so a radius of 30 becomes 20 and a negative one 0.
    // The rect must not have a negative side, since clamp needs an upper bound of at least 0.
    const qreal tl = std::clamp(topLeft, 0.0, limit);
    const qreal tr = std::clamp(topRight, 0.0, limit);
    const qreal br = std::clamp(bottomRight, 0.0, limit);
    const qreal bl = std::clamp(bottomLeft, 0.0, limit);

    QPainterPath path;
    // Runs clockwise from the end of the top left corner. arcTo measures angles anticlockwise from
    // three o'clock, so each corner sweeps -90; with a radius of 0 the lines simply meet in a
    // point.
    path.moveTo(rect.left() + tl, rect.top());
    path.lineTo(rect.right() - tr, rect.top());
    path.arcTo(QRectF(rect.right() - 2 * tr, rect.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(rect.right(), rect.bottom() - br);
    path.arcTo(QRectF(rect.right() - 2 * br, rect.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(rect.left() + bl, rect.bottom());
    path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(rect.left(), rect.top() + tl);
    path.arcTo(QRectF(rect.left(), rect.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

TintedSvgIcon::TintedSvgIcon(QString path, QSizeF size, std::function<QColor(const WidgetColors &)> color,
                             QWidget *parent)
    : QWidget(parent), path_(std::move(path)), size_(size), color_(std::move(color))
{
    setFixedSize(size.toSize());
}

QSize TintedSvgIcon::sizeHint() const
{
    return size_.toSize();
}

IconView::IconView(const QIcon &icon, int side, QWidget *parent) : QWidget(parent), icon_(icon)
{
    setFixedSize(side, side);
    // An icon inside a button must not catch the press meant for it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    icon_.paint(&painter, rect());
}

void TintedSvgIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The colour function is called at each paint, so after a theme change a repaint is enough.
    p.drawImage(QRectF(rect()), tintedSvg(path_, QSizeF(size()), color_(WidgetColors::current()), devicePixelRatioF()));
}

QRectF visualRect(const QWidget *widget, const QRectF &rect)
{
    if (!widget->isRightToLeft())
        return rect;
    // The distance from the right edge becomes the distance from the left: in a widget 200 wide, a
    // rect from 10 to 60 moves to 140.
    return QRectF(widget->width() - rect.right(), rect.top(), rect.width(), rect.height());
}

Qt::LayoutDirection paragraphDirection(const QString &paragraph)
{
    // Letters inside an isolate (a value set apart) do not count.
    int isolates = 0;
    // The first strong letter outside an isolate decides. Digits and punctuation are passed over,
    // so "12 abc" reads left to right.
    for (const QChar c : paragraph) {
        switch (c.direction()) {
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
            ++isolates;
            break;
        case QChar::DirPDI:
            // A closing mark without an opening one is ignored; a negative count would hide all
            // the letters that follow.
            if (isolates > 0)
                --isolates;
            break;
        case QChar::DirL:
            if (isolates == 0)
                return Qt::LeftToRight;
            break;
        case QChar::DirR:
        case QChar::DirAL:
            if (isolates == 0)
                return Qt::RightToLeft;
            break;
        default:
            break;
        }
    }
    // No strong letter at all, as in an empty text or a bare number: the application's direction
    // applies.
    return QGuiApplication::layoutDirection();
}

Qt::Alignment layoutAlignment(Qt::LayoutDirection layout, Qt::Alignment alignment)
{
    if (alignment & Qt::AlignJustify)
        return (alignment & ~Qt::AlignHorizontal_Mask) | Qt::AlignJustify;
    // visualAlignment swaps left and right for a right-to-left layout; AlignAbsolute then keeps
    // the text layout from swapping them once more.
    return QStyle::visualAlignment(layout, alignment) | Qt::AlignAbsolute;
}

qreal justifiedLastLineShift(const QTextLine &line, Qt::LayoutDirection text, Qt::LayoutDirection layout)
{
    if (text == layout)
        return 0;
    // Laid out at its own start; the room left goes to the other side.
    const qreal room = std::max<qreal>(0, line.width() - line.naturalTextWidth());
    // With 300 wide and 180 used the room is 120. Left-to-right text in a right-to-left layout
    // starts at the left and moves by +120; the opposite case moves by -120.
    return layout == Qt::RightToLeft ? room : -room;
}

namespace {

// Runs its action now and whenever its widget's layout direction changes.
class DirectionFollower : public QObject {
public:
    // The widget is the parent, so the follower lives as long as it does and the pointers that the
    // action captures stay valid.
    DirectionFollower(QWidget *widget, std::function<void()> apply)
        : QObject(widget), widget_(widget), apply_(std::move(apply))
    {
        widget->installEventFilter(this);
        apply_();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == widget_ && event->type() == QEvent::LayoutDirectionChange)
            apply_();
        // The event is only observed; the widget still has to handle it.
        return false;
    }

private:
    QWidget *widget_;
    std::function<void()> apply_;
};

} // namespace

void keepAtLeadingSide(QLabel *label, Qt::Alignment vertical)
{
    new DirectionFollower(label, [label, vertical] {
        const Qt::Alignment side = label->isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft;
        // The side is already worked out for the direction, so AlignAbsolute stops the label from
        // mirroring it again.
        label->setAlignment(side | Qt::AlignAbsolute | vertical);
    });
}

void fillFromLeadingSide(QSlider *slider)
{
    new DirectionFollower(slider, [slider] {
        // Qt mirrors a horizontal slider in a right-to-left layout; the style
        // sheet's "sub-page" stays the part left of the handle.
        const bool fromRight = slider->isRightToLeft() != slider->invertedAppearance();
        // A property not yet set reads as false, so a slider that fills from the left skips the
        // costly restyling at the start.
        if (slider->property("fillsFromRight").toBool() == fromRight)
            return;
        slider->setProperty("fillsFromRight", fromRight);
        slider->style()->unpolish(slider);
        slider->style()->polish(slider);
        slider->update();
    });
}

// The text is cut for the painter's font, so that has to be set before the call.
void drawTextLine(QPainter &painter, const QRectF &rect, Qt::Alignment alignment, const QString &text,
                  Qt::LayoutDirection layout)
{
    drawShownLine(painter, rect, alignment, QFontMetricsF(painter.font()).elidedText(text, Qt::ElideRight, rect.width()),
                  layout);
}

QStringList wrappedLines(const QString &text, const QFont &font, qreal width, int maxLines)
{
    const QFontMetricsF metrics(font);
    if (maxLines <= 1 || metrics.horizontalAdvance(text) <= width)
        return {metrics.elidedText(text, Qt::ElideRight, width)};
    QTextLayout layout(text, font);
    QTextOption option;
    // A word wider than the line is broken inside rather than running past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The last allowed line takes the whole rest of the text and elides it. With maxLines 2,
        // the first line wraps normally and the second holds all that remains.
        if (int(lines.size()) == maxLines - 1) {
            lines.append(metrics.elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, width));
            break;
        }
        // Trimming drops the space at which the line was broken, which would otherwise throw off
        // centred or right-aligned lines.
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

void drawShownLine(QPainter &painter, const QRectF &rect, Qt::Alignment alignment, const QString &shown,
                   Qt::LayoutDirection layout)
{
    const Qt::LayoutDirection reads = paragraphDirection(shown);
    // Text that reads as the layout does takes the painter's single-line
    // path: the same result, laid out more cheaply.
    if (reads == layout && painter.layoutDirection() == layout) {
        painter.drawText(rect, int(alignment) | Qt::TextSingleLine, shown);
        return;
    }
    QTextOption option(layoutAlignment(layout, alignment));
    // The alignment is fixed to a side beforehand, so the direction here governs the order within
    // the line, such as where closing punctuation goes.
    option.setTextDirection(reads);
    option.setWrapMode(QTextOption::NoWrap);
    painter.drawText(rect, shown, option);
}

namespace {

// Lays the paragraphs out at the width, each in its own direction and
// aligned as the layout direction reads the alignment; returns the height
// used. Draws them when a painter is given.
qreal layoutParagraphs(const QString &text, const QFont &font, Qt::Alignment alignment, Qt::LayoutDirection direction,
                       qreal width, QPainter *painter)
{
    const QFontMetricsF metrics(font);
    QTextOption option(layoutAlignment(direction, alignment));
    option.setWrapMode(QTextOption::WordWrap);
    qreal y = 0;
    for (const QString &paragraph : text.split(u'\n')) {
        // An empty paragraph has nothing to lay out but still takes the height of one line.
        if (paragraph.isEmpty()) {
            y += metrics.lineSpacing();
            continue;
        }
        const Qt::LayoutDirection reads = paragraphDirection(paragraph);
        option.setTextDirection(reads);
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // y runs on across the paragraphs, so line positions are already relative to the whole
            // text and the draw call needs no offset.
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        // Justifying does not stretch the last line of a paragraph, so it would stay at the text's
        // own side; it is moved to the layout's side instead.
        if ((alignment & Qt::AlignJustify) && layout.lineCount() > 0) {
            QTextLine last = layout.lineAt(layout.lineCount() - 1);
            last.setPosition(last.position() + QPointF(justifiedLastLineShift(last, reads, direction), 0));
        }
        if (painter)
            layout.draw(painter, QPointF(0, 0));
    }
    return y;
}

} // namespace

SchemeText::SchemeText(QString text, Style style, QWidget *parent)
    : QWidget(parent), text_(std::move(text)), style_(std::move(style))
{
    // paintEvent calls the colour function without a test, so it must not be left empty.
    if (!style_.color)
        style_.color = [](const WidgetColors &c) { return c.onSurface; };
    readAsLabel(this);
    setAccessibleName(text_);
    // Wrapped text takes the height its width needs.
    QSizePolicy policy(QSizePolicy::Preferred, style_.wrap ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    // Layouts ask heightForWidth only when this flag is set; text that does not wrap has a fixed
    // height.
    policy.setHeightForWidth(style_.wrap);
    setSizePolicy(policy);
}

void SchemeText::setText(const QString &text)
{
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(text_);
    // The size hints depend on the text, so the layout has to ask for them again before the
    // repaint.
    updateGeometry();
    update();
}

QFont SchemeText::textFont() const
{
    QFont f = font();
    f.setPixelSize(style_.pixelSize);
    f.setBold(style_.bold);
    return f;
}

QSize SchemeText::sizeHint() const
{
    const QFontMetricsF metrics(textFont());
    if (style_.wrap) {
        qreal natural = 0;
        for (const QString &paragraph : text_.split(u'\n'))
            natural = std::max(natural, metrics.horizontalAdvance(paragraph));
        // One spare pixel keeps rounding from wrapping a text at its own natural width. The hint
        // stops at 400, so a text 620 wide asks for 400 and the height of its wrapped lines.
        const int width = int(std::ceil(std::min<qreal>(natural + 1, 400)));
        return {width, heightForWidth(width)};
    }
    return QSizeF(metrics.horizontalAdvance(text_) + 1, metrics.height()).toSize();
}

QSize SchemeText::minimumSizeHint() const
{
    const QFontMetricsF metrics(textFont());
    // Unwrapped text may shrink to nothing because it is elided when painted; wrapped text keeps
    // 40 to break its lines in.
    return QSizeF(style_.wrap ? 40 : 0, metrics.height()).toSize();
}

int SchemeText::heightForWidth(int width) const
{
    if (!style_.wrap)
        return sizeHint().height();
    // Uses the same font, alignment and direction as paintEvent, so the lines break here as they
    // will on screen.
    return int(std::ceil(layoutParagraphs(text_, textFont(), style_.alignment, layoutDirection(), width, nullptr)));
}

void SchemeText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QFont f = textFont();
    p.setFont(f);
    p.setPen(style_.color(WidgetColors::current()));
    if (style_.wrap) {
        layoutParagraphs(text_, f, style_.alignment, layoutDirection(), width(), &p);
        return;
    }
    // Left means the leading side in either direction, whichever way the
    // text itself runs (a user name stays at the leading edge in Arabic).
    drawTextLine(p, rect(), style_.alignment | Qt::AlignVCenter, text_, layoutDirection());
}

} // namespace trevalo
