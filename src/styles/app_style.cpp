#include "styles/app_style.h"

#include <QApplication>
#include <QPointer>

namespace trevalo {

void AppStyle::drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette, bool enabled,
                            const QString &text, QPalette::ColorRole textRole) const
{
    if (flags & (Qt::AlignLeft | Qt::AlignRight))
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
