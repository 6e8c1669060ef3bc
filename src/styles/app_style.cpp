#include "styles/app_style.h"

#include "controller/formatting.h"
#include "styles/app_theme.h"
#include "styles/contrast.h"
#include "styles/focus_visibility.h"
#include "styles/focus_mark.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyleOption>
#include <QToolButton>

namespace trevalo {

void AppStyle::drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette, bool enabled,
                            const QString &text, QPalette::ColorRole textRole) const
{
    // Reached through a style sheet as well, so the tool button is told by
    // what is being painted.
    const bool turnsItself = dynamic_cast<QToolButton *>(painter->device()) != nullptr;
    // A combo box's value stands at its leading side and reads whole (a
    // folder's path, a time range). The style sheet hands the alignment over
    // unturned, the platform style turned: either way the side is the box's
    // own direction.
    const auto *box = dynamic_cast<QComboBox *>(painter->device());
    if (box && (flags & (Qt::AlignLeft | Qt::AlignRight)) && !(flags & Qt::AlignAbsolute)) {
        flags &= ~(Qt::AlignLeft | Qt::AlignRight);
        flags |= (box->isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    }
    if (!turnsItself && (flags & (Qt::AlignLeft | Qt::AlignRight)))
        flags |= Qt::AlignAbsolute;
    QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, box ? isolated(text) : text, textRole);
}

namespace {

// A colour seen over the surface.
QColor overSurface(const QColor &color)
{
    return seenOver(color, currentTheme().scheme.surface);
}

// A ring 2 inside the button's edge. On a transparent button it takes the
// focus mark colour; on a filled one the colour of the button's text, which
// stands out from the fill in every variant.
void drawButtonMark(const QPushButton *button, const QStyleOption *option, QPainter *painter)
{
    const QString variant = button->property(style::kVariant).toString();
    const bool toggle = button->property("toggle").toBool();
    qreal radius = 8;
    if (variant == QLatin1String("fab"))
        radius = 28;
    else if (toggle)
        radius = 12;
    const bool transparent = toggle || variant == QLatin1String("text") || variant == QLatin1String("outlined");
    const QColor color = transparent ? focusMarkColorFor(button) : option->palette.color(QPalette::ButtonText);
    const qreal gap = 2;
    const QRectF ring = QRectF(button->rect()).adjusted(gap, gap, -gap, -gap);
    paintFocusMark(*painter, ring, std::min(radius - gap, ring.height() / 2), color);
}

// The current entry of a list: the mark colour, or on a selected entry
// whichever of it and the selected text stands out more from the fill.
void drawItemMark(const QStyleOption *option, QPainter *painter, const QWidget *view)
{
    QColor color = focusMarkColorFor(view);
    if (const auto *focus = qstyleoption_cast<const QStyleOptionFocusRect *>(option)) {
        if (option->state & QStyle::State_Selected) {
            const QColor fill = overSurface(focus->backgroundColor);
            const QColor text = option->palette.color(QPalette::HighlightedText);
            if (contrastRatio(text, fill) > contrastRatio(color, fill))
                color = text;
        }
    }
    paintFocusMark(*painter, QRectF(option->rect), 4, color);
}

} // namespace

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    if (element != PE_FrameFocusRect) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // The platform's faint dotted or tinted frame is replaced: push buttons
    // and list entries get the ring here, other kinds from the style sheet.
    if (const auto *button = qobject_cast<const QPushButton *>(widget))
        drawButtonMark(button, option, painter);
    else if (qobject_cast<const QAbstractItemView *>(widget))
        drawItemMark(option, painter, widget);
}

void AppStyle::install()
{
    static QPointer<AppStyle> installed;
    if (installed || !qApp)
        return;
    // The application takes ownership.
    auto *style = new AppStyle;
    installed = style;
    QApplication::setStyle(style);
}

} // namespace trevalo
