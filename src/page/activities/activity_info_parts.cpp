/*
 * Paints the pieces of the activity detail sheet and handles the tap on its header card. Theme
 * colours are read while painting rather than stored, so a repaint picks up a new theme. The
 * clamped text sends both its height calculation and its painting through one wrapping routine,
 * which keeps the space a layout reserves in step with what is drawn. sheetOf() climbs from a
 * widget to the sheet around it.
 */
#include "page/activities/activity_info_parts.h"

#include "styles/app_theme.h"
#include "styles/contrast.h"
#include "widget/kit/display_support.h"
#include "widget/kit/draggable_sheet.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace trevalo::activity_sheet {

QColor successText()
{
    return readableOn(kSuccessGreen, {currentTheme().scheme.surface}, kTextContrast);
}

ActivityHeaderCard::ActivityHeaderCard(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void ActivityHeaderCard::paintEvent(QPaintEvent *)
{
    const WidgetColors colors = WidgetColors::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // From the leading top corner to the trailing bottom one: the actions
    // button at the trailing end stands on the primary colour either way.
    const QRectF box(rect());
    QLinearGradient fill = isRightToLeft() ? QLinearGradient(box.topRight(), box.bottomLeft())
                                           : QLinearGradient(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, colors.secondary);
    fill.setColorAt(1, colors.primary);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 16, 16);
}

void ActivityHeaderCard::mousePressEvent(QMouseEvent *event)
{
    // Other buttons are left unaccepted, so the press goes on to the parent widget.
    pressed_ = event->button() == Qt::LeftButton;
    event->setAccepted(pressed_);
}

void ActivityHeaderCard::mouseReleaseEvent(QMouseEvent *event)
{
    // A tap needs a left press that began on the card and a release still inside it; dragging off
    // before letting go cancels it.
    const bool tapped = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (tapped && onTap_)
        onTap_();
}

// The state is fixed here; a changed activity needs a new dot.
ActiveDot::ActiveDot(bool active, QWidget *parent) : QWidget(parent), active_(active)
{
    setFixedSize(20, 20);
}

void ActiveDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(active_ ? kActiveGreen : kInactiveRed);
    p.drawEllipse(QRectF(rect()));
}

// At least one line is kept: with 0, the last-line test in lines() would compare with -1, never
// match, and let the text run on unclamped.
ClampedText::ClampedText(QString text, int maxLines, QWidget *parent)
    : QWidget(parent), text_(std::move(text)), maxLines_(std::max(1, maxLines))
{
    setAccessibleName(text_);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QFont ClampedText::textFont() const
{
    QFont f = font();
    f.setPixelSize(20);
    f.setBold(true);
    return f;
}

QStringList ClampedText::lines(qreal width) const
{
    QStringList shown;
    if (width <= 0)
        return shown;
    const QFont f = textFont();
    QString flat = text_;
    // One character replaces one, so the positions the layout reports still index flat.
    flat.replace(u'\n', u' ');
    QTextLayout layout(flat, f);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With maxLines 2, the first line wraps normally; at the second, shown holds 1 entry, so
        // all the remaining text goes into it.
        if (shown.size() == maxLines_ - 1) {
            // The last line takes the rest, cut with an ellipsis.
            shown << QFontMetricsF(f).elidedText(flat.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
            break;
        }
        shown << flat.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return shown;
}

// Counts at least one line, even at width 0, and rounds up: two lines of 23.4 need 46.8, so 47.
int ClampedText::heightForWidth(int width) const
{
    const qreal lineHeight = QFontMetricsF(textFont()).height();
    return int(std::ceil(std::max<qsizetype>(1, lines(width).size()) * lineHeight));
}

QSize ClampedText::sizeHint() const
{
    const QFontMetricsF metrics(textFont());
    // The spare pixel keeps rounding from wrapping text that just fits; beyond 400 the text wraps
    // instead of asking for more width.
    const int width = int(std::ceil(std::min<qreal>(metrics.horizontalAdvance(text_) + 1, 400)));
    return {width, heightForWidth(width)};
}

QSize ClampedText::minimumSizeHint() const
{
    return QSizeF(40, QFontMetricsF(textFont()).height()).toSize();
}

void ClampedText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QFont f = textFont();
    p.setFont(f);
    p.setPen(WidgetColors::current().primaryFixed);
    const qreal lineHeight = QFontMetricsF(f).height();
    const QStringList shown = lines(width());
    // Centres the block: two 24 px lines in 60 px start at 6. When the widget is too short the
    // start stays at 0, so the first line remains visible.
    const qreal top = std::max<qreal>(0, (height() - shown.size() * lineHeight) / 2);
    for (int i = 0; i < shown.size(); ++i)
        drawShownLine(p, QRectF(0, top + i * lineHeight, width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      shown[i], layoutDirection());
}

void TintedBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colorWithOpacity(WidgetColors::current().primary, 0.15));
    p.drawRoundedRect(QRectF(rect()), 12, 12);
}

// The search includes the widget itself; a null widget gives null.
DraggableSheet *sheetOf(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *sheet = qobject_cast<DraggableSheet *>(w))
            return sheet;
    }
    return nullptr;
}

} // namespace trevalo::activity_sheet
