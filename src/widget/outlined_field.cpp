#include "widget/outlined_field.h"

#include "styles/app_icons.h"
#include "styles/app_theme.h"

#include <QAction>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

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
    setProperty("floating", true);
}

void OutlinedLineEdit::setLabel(const QString &label)
{
    label_ = label;
    setAccessibleName(label);
    update();
}

void OutlinedLineEdit::setBorderless(bool borderless)
{
    borderless_ = borderless;
    setProperty("borderless", borderless);
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void OutlinedLineEdit::setLeadingIcon(const QString &iconName)
{
    auto *icon = addAction(themedIcon(iconName, [] { return restingColor(); }),
                           QLineEdit::LeadingPosition);
    icon->setObjectName(objectName() + QStringLiteral("Icon"));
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
    painter.fillRect(notch, behind->palette().color(behind->backgroundRole()));
    painter.setPen(color);
    painter.drawText(notch, Qt::AlignCenter, shown);
}

} // namespace trevalo
