/*
 * Builds a row of language selector, theme button and version button, each wired to act by itself.
 * The theme button redraws its icon whenever the theme provider reports a change, and a click only
 * asks the provider to toggle, so the icon follows the provider's state. Clicks start coroutines
 * that run detached, which is why the widgets and the provider are held there through guarded
 * pointers.
 */
#include "widget/kit/settings_row.h"

#include "controller/detached.h"
#include "controller/global_variables.h"
#include "generated/l10n.h"
#include "providers/theme_provider.h"
#include "routes/navigator.h"
#include "routes/page_opener.h"
#include "widget/kit/display_support.h"
#include "widget/kit/editor_widgets.h"
#include "widget/kit/language_follower.h"
#include "widget/kit/language_selector.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>

#include <cmath>
#include <numbers>

namespace trevalo {

namespace {

// A moon (dark mode) or a sun, drawn in the text colour.
QIcon themeIcon(bool dark)
{
    // 48 pixels at ratio 2 make a canvas of 24 x 24 logical units, the button's icon size, with
    // its centre at (12, 12).
    QPixmap pixmap(48, 48);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The colour is fixed into the pixmap, so a theme change needs a new icon.
    const QColor color = WidgetColors::current().onSurface;
    if (dark) {
        QPainterPath moon;
        moon.addEllipse(QPointF(12, 12), 8, 8);
        QPainterPath bite;
        // Taking this circle, shifted up and to the right, out of the first leaves a crescent that
        // is thickest at the lower left.
        bite.addEllipse(QPointF(16, 8), 7, 7);
        p.fillPath(moon.subtracted(bite), color);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 12), 4.5, 4.5);
        p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 8; ++i) {
            // Eight rays, 45 degrees apart, run from radius 7 to radius 10, clear of the disc of
            // radius 4.5; the first goes from (19, 12) to (22, 12).
            const double a = i * std::numbers::pi / 4;
            p.drawLine(QPointF(12 + 7 * std::cos(a), 12 + 7 * std::sin(a)),
                       QPointF(12 + 10 * std::cos(a), 12 + 10 * std::sin(a)));
        }
    }
    return QIcon(pixmap);
}

void showTheme(QToolButton *button, const ThemeProvider *holder)
{
    // Without a provider the dark icon is shown.
    const bool dark = holder ? holder->isDarkMode() : true;
    button->setIcon(themeIcon(dark));
    button->setProperty("themeIcon", dark ? "moon" : "sun");
}

// The pointer is taken by value so that the coroutine keeps its own copy, which turns null if the
// widget is destroyed.
QCoro::Task<void> openChangeLog(QPointer<QWidget> context)
{
    if (Navigator *navigator = Navigator::of(context))
        co_await navigator->push(pages::versionChangeLogPage());
}

} // namespace

QWidget *rowSettingsAppAndVersion(QWidget *context, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("settingsRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *languageBox = new QWidget(row);
    auto *languageLayout = new QHBoxLayout(languageBox);
    languageLayout->setContentsMargins(0, 0, 0, 0);
    languageLayout->addWidget(new LanguageSelector(true, nullptr, languageBox), 0, Qt::AlignCenter);

    ThemeProvider *holder = ThemeProvider::of(context);
    auto *theme = new QToolButton(row);
    theme->setObjectName(QStringLiteral("themeButton"));
    theme->setAutoRaise(true);
    nameIconButton(theme, &S::buttonChangeTheme);
    theme->setIconSize(QSize(24, 24));
    showTheme(theme, holder);
    if (holder) {
        QPointer<ThemeProvider> guarded = holder;
        // With the button as context, the connection ends when the button is destroyed, so the raw
        // `theme` pointer cannot outlive it.
        QObject::connect(holder, &ThemeProvider::changed, theme, [theme, guarded] { showTheme(theme, guarded); });
        QObject::connect(theme, &QToolButton::clicked, theme, [guarded] {
            if (guarded)
                startDetached(guarded->toggleTheme(), "theme change");
        });
    }

    auto *version = new QToolButton(row);
    version->setObjectName(QStringLiteral("versionButton"));
    version->setAutoRaise(true);
    translate(version, &QWidget::setToolTip, &S::currentAppVersionText);
    version->setText(QStringLiteral("v") + globalAppVersion);
    QPointer<QWidget> guardedContext = context;
    QObject::connect(version, &QToolButton::clicked, version,
                     [guardedContext] { startDetached(openChangeLog(guardedContext), "change log"); });
    auto *versionBox = new QWidget(row);
    auto *versionLayout = new QHBoxLayout(versionBox);
    versionLayout->setContentsMargins(0, 0, 0, 0);
    versionLayout->addWidget(version, 0, Qt::AlignCenter);

    // Equal stretch on the two outer boxes keeps the theme button in the middle while both fit in
    // their share, whatever the width of their contents.
    layout->addWidget(languageBox, 1);
    layout->addWidget(theme, 0);
    layout->addWidget(versionBox, 1);
    return row;
}

} // namespace trevalo
