/*
 * Runs the app frame with a faked system setting and checks one settings row against it: the
 * language selector, the theme button and the version button. The theme and language providers
 * must both report their first load before the row is made from the running app. Clicks are judged
 * by what changes outside the row, namely the provider's dark mode and the navigator's current
 * page.
 */
#include "widget/kit/settings_row.h"

#include "page/users/version_change_log_page.h"
#include "providers/language_provider.h"
#include "providers/theme_provider.h"
#include "ui/frame_fixture.h"
#include "widget/kit/elided_label.h"
#include "widget/kit/language_selector.h"

#include <QToolButton>

namespace test_settings_row {

using namespace trevalo;
using namespace trevalo::testing;

namespace {
class SettingsRowTest : public FrameTest {};
} // namespace

TEST_F(SettingsRowTest, TogglesTheThemeAndOpensTheChangeLog)
{
    // Set before the frame is made, because the first theme load is expected to end up dark; the
    // click further down then has to turn it light.
    fakes.system->dark = true;
    globalAppVersion = QStringLiteral("2.0.1");
    StartApp &app = makeFrame();
    ThemeProvider *holder = ThemeProvider::of(&app);
    ASSERT_NE(holder, nullptr);
    // The holders' first load: each tells when it is done.
    QObject loads;
    bool themeLoaded = false;
    bool languageLoaded = false;
    // With loads as context object, both connections end when the test returns, so a later change
    // does not write to flags that are gone.
    QObject::connect(holder, &ThemeProvider::changed, &loads, [&] { themeLoaded = true; });
    QObject::connect(app.languageProvider(), &LanguageProvider::changed, &loads, [&] { languageLoaded = true; });
    ASSERT_TRUE(waitUntil([&] { return themeLoaded && languageLoaded; }));
    ASSERT_TRUE(holder->isDarkMode());

    std::unique_ptr<QWidget> row(rowSettingsAppAndVersion(&app));
    auto *language = row->findChild<LanguageSelector *>();
    ASSERT_NE(language, nullptr);
    row->resize(470, 60);
    row->show();
    auto *name = language->findChild<ElidedLabel *>();
    ASSERT_NE(name, nullptr);
    // Layout may need some turns of the event loop after show(), so the label is polled.
    EXPECT_TRUE(waitUntil([&] { return name->isVisible() && !name->isElided(); }));
    EXPECT_FALSE(name->isElided()) << "the language name is shown whole in a row with room for it";
    auto *theme = row->findChild<QToolButton *>(QStringLiteral("themeButton"));
    auto *version = row->findChild<QToolButton *>(QStringLiteral("versionButton"));
    ASSERT_NE(theme, nullptr);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(theme->property("themeIcon").toString(), "moon");
    EXPECT_EQ(version->text(), "v2.0.1");

    theme->click();
    ASSERT_TRUE(waitUntil([&] { return !holder->isDarkMode(); }));
    EXPECT_EQ(theme->property("themeIcon").toString(), "sun");

    version->click();
    EXPECT_TRUE(waitUntil([&] { return qobject_cast<VersionChangeLogPage *>(navigator().currentPage()) != nullptr; }));
}

} // namespace test_settings_row
