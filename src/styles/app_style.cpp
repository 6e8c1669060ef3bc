#include "styles/app_style.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QToolButton>

namespace trevalo {

void AppStyle::drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette, bool enabled,
                            const QString &text, QPalette::ColorRole textRole) const
{
    // Reached through a style sheet as well, so the tool button is told by
    // what is being painted.
    const bool turnsItself = dynamic_cast<QToolButton *>(painter->device()) != nullptr;
    if (!turnsItself && (flags & (Qt::AlignLeft | Qt::AlignRight)))
        flags |= Qt::AlignAbsolute;
    QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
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
