/*
 * Draws a push button in two steps: the style paints the frame without a label, then the icon and
 * text go into rectangles computed here. Both rectangles start from the style's contents area, are
 * laid out left to right and then mirrored for right-to-left layouts.
 */
#include "widget/kit/leading_icon_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace trevalo {

QRect LeadingIconButton::contentsArea() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
}

QRect LeadingIconButton::iconRect() const
{
    if (icon().isNull())
        return {};
    const QRect area = contentsArea();
    const QSize size = iconSize();
    // In an area 40 high from y 0, center() is 19, so a 24 high icon starts at 19 - 12 + 1 = 8,
    // with 8 left below.
    const QRect laid(area.x(), area.center().y() - size.height() / 2 + 1, size.width(), size.height());
    return QStyle::visualRect(layoutDirection(), area, laid);
}

QRect LeadingIconButton::textRect() const
{
    const QRect area = contentsArea();
    const int start = icon().isNull() ? area.x() : area.x() + iconSize().width() + kSpacing;
    // QRect::right() is x + width - 1, hence the + 1; a narrow button gives width 0, not a
    // negative one.
    const QRect laid(start, area.y(), std::max(0, area.right() - start + 1), area.height());
    return QStyle::visualRect(layoutDirection(), area, laid);
}

void LeadingIconButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Saved before the option is cleared, as the text is drawn separately below.
    const QString label = option.text;
    option.text.clear();
    option.icon = QIcon();
    // The button's own background and frame, without a label.
    painter.drawControl(QStyle::CE_PushButton, option);
    if (!icon().isNull())
        icon().paint(&painter, iconRect(), Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    const QRect area = textRect();
    const Qt::Alignment side = isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft;
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    // The side is already chosen by direction; without AlignAbsolute Qt would swap it again.
    painter.drawText(area, Qt::AlignVCenter | Qt::AlignAbsolute | side | Qt::TextShowMnemonic,
                     fontMetrics().elidedText(label, Qt::ElideRight, area.width(), Qt::TextShowMnemonic));
}

} // namespace trevalo
