#include "providers/theme_provider.h"

#include "controller/detached.h"
#include "controller/platform.h"
#include "controller/shared_preferences.h"
#include "start_app.h"

#include <QPointer>
#include <QTimer>

namespace trevalo {

ThemeProvider::ThemeProvider(QObject *parent) : QObject(parent)
{
    // Loaded after the frame's first build, which uses the initial value.
    QTimer::singleShot(0, this, [this] { startDetached(loadTheme(), "Loading the theme"); });
}

QCoro::Task<void> ThemeProvider::loadTheme()
{
    QPointer<ThemeProvider> self(this);
    const std::optional<bool> stored = co_await UserPreferences().getThemeApp();
    if (!self)
        co_return;
    // Without a stored choice the desktop decides, at every start.
    isDarkMode_ = stored.value_or(platform().systemSettings->prefersDarkTheme());
    Q_EMIT changed();
}

QCoro::Task<void> ThemeProvider::toggleTheme()
{
    QPointer<ThemeProvider> self(this);
    isDarkMode_ = !isDarkMode_;
    co_await UserPreferences().setThemeApp(isDarkMode_);
    if (self)
        Q_EMIT changed();
}

ThemeProvider *ThemeProvider::of(const QWidget *widget)
{
    StartApp *frame = StartApp::of(widget);
    return frame ? frame->themeProvider() : nullptr;
}

} // namespace trevalo
