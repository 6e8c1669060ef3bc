/*
 * Paints a label over an ordinary line edit, either in the text's place or small at the top edge.
 * The label is no widget: paintEvent() works it out afresh from label_, borderless_, the "error"
 * property, focus and text, so the setters and focus handlers just store state and ask for a
 * repaint. The strip kept free above the border also shifts the border's middle, which is why the
 * icon buttons are watched and moved.
 */
#include "widget/outlined_field.h"

#include "styles/app_icons.h"
#include "styles/app_theme.h"

#include <QAction>
#include <QChildEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

namespace trevalo {

namespace {
// Room above the border for the floating label (matches the style sheet's
// margin for [floating="true"]).
constexpr int kLabelRoom = 8;

QColor restingColor()
{
    QColor color = currentTheme().scheme.onSurface;
    color.setAlphaF(0.7f);
    return color;
}
} // namespace

OutlinedLineEdit::OutlinedLineEdit(QWidget *parent) : QLineEdit(parent)
{
    // Set before the style sheet is first applied, so unlike in setBorderless() no new polish is
    // needed.
    setProperty("floating", true);
}

void OutlinedLineEdit::setLabel(const QString &label)
{
    label_ = label;
    // The label is merely painted, so assistive tools learn it from here.
    setAccessibleName(label);
    update();
}

void OutlinedLineEdit::setBorderless(bool borderless)
{
    borderless_ = borderless;
    setProperty("borderless", borderless);
    // Property selectors in a style sheet are matched at polish time; without this round the old
    // border would stay.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void OutlinedLineEdit::setLeadingIcon(const QString &iconName)
{
    auto *icon = addAction(themedIcon(iconName, [] { return restingColor(); }),
                           QLineEdit::LeadingPosition);
    // Built from the field's name at this moment, so name the field before adding the icon.
    icon->setObjectName(objectName() + QStringLiteral("Icon"));
}

// Waits for the polished event: when a child is just added it may still be under construction, and
// the cast to QToolButton would fail.
void OutlinedLineEdit::childEvent(QChildEvent *event)
{
    QLineEdit::childEvent(event);
    // The icon buttons, which QLineEdit places in the middle of the whole
    // widget, room for the label included.
    if (event->polished() && qobject_cast<QToolButton *>(event->child()))
        event->child()->installEventFilter(this);
}

bool OutlinedLineEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Move && watched->parent() == this) {
        auto *button = static_cast<QWidget *>(watched);
        // In the middle of the border instead.
        const int top = kLabelRoom + (height() - kLabelRoom - button->height()) / 2;
        // Moving raises another Move event that comes back here; the comparison ends the round.
        // With height 56 and a button of 24, top is 8 + (56 - 8 - 24) / 2 = 20.
        if (button->y() != top)
            button->move(button->x(), top);
    }
    return QLineEdit::eventFilter(watched, event);
}

bool OutlinedLineEdit::labelFloats() const
{
    return hasFocus() || !text().isEmpty();
}

void OutlinedLineEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    update();
}

void OutlinedLineEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    update();
}

void OutlinedLineEdit::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    if (label_.isEmpty())
        return;
    const ColorScheme &scheme = currentTheme().scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // While the field is empty the cursor stands where text would start, past a leading icon.
    const QRect text = cursorRect();
    const bool error = property("error").toBool();
    if (!labelFloats()) {
        // Resting: the label stands where the text will go.
        painter.setPen(error ? scheme.error : restingColor());
        painter.setFont(font());
        const QRect area(text.left() + 2, kLabelRoom, width() - text.left() - 8, height() - kLabelRoom);
        painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(label_, Qt::ElideRight, area.width()));
        return;
    }
    QFont small = font();
    // A font sized in pixels reports a point size of -1, hence the fixed fallback; 10 points
    // become 8.
    small.setPointSizeF(font().pointSizeF() > 0 ? font().pointSizeF() * 0.8 : 9);
    painter.setFont(small);
    const QFontMetrics metrics(small);
    const QString shown = metrics.elidedText(label_, Qt::ElideRight, width() - 40);
    const int textWidth = metrics.horizontalAdvance(shown);
    QColor color = hasFocus() ? scheme.secondary : restingColor();
    if (error)
        color = scheme.error;
    if (borderless_) {
        painter.setPen(color);
        painter.drawText(QRect(16, kLabelRoom + 1, textWidth + 2, metrics.height()), Qt::AlignLeft, shown);
        return;
    }
    // On the border: a notch of the surrounding colour behind the label.
    const QRect notch(12, kLabelRoom - metrics.height() / 2, textWidth + 8, metrics.height());
    const QWidget *behind = parentWidget() ? parentWidget() : this;
    // Painted after the base class has drawn the border, to cover that stretch of line, and before
    // the text, which it would otherwise hide.
    painter.fillRect(notch, behind->palette().color(behind->backgroundRole()));
    painter.setPen(color);
    painter.drawText(notch, Qt::AlignCenter, shown);
}

} // namespace trevalo
