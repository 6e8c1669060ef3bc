/*
 * Checks the theme and language holders first on their own and then inside a whole frame: which
 * value wins at load, what is written back to the preferences, and how often changed() is emitted.
 * The preferences and the fake desktop must be set before a holder is constructed, because the
 * load starts by itself and reports through changed(). Counters are attached right after
 * construction, which works because the load ends later, from the event loop. The frame tests then
 * compare application-wide state, such as style sheet, palette, locale and loaded messages, with
 * what the holders report.
 */
#include "ui/frame_fixture.h"

#include "controller/shared_preferences.h"
#include "generated/l10n.h"
#include "providers/language_provider.h"
#include "providers/theme_provider.h"
#include "styles/app_theme.h"

#include <QLabel>
#include <QPropertyAnimation>

#include <functional>

namespace test_holders {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// The holders on their own; the frame is not needed for their rules.
// Counts a holder's notifications.
class Notifications {
public:
    template <typename Holder>
    Notifications(Holder *holder, void (Holder::*signal)())
    {
        // The lambda keeps its own share of the counter instead of pointing at this object. The
        // connection has no context object and lasts as long as the holder, so a signal after this
        // object is gone still has a live counter to raise.
        QObject::connect(holder, signal, [count = count_] { ++*count; });
    }
    int count() const { return *count_; }

private:
    // Initialised before the constructor body runs, so the lambda made there never copies an empty
    // pointer.
    std::shared_ptr<int> count_ = std::make_shared<int>(0);
};

// Notes whether any widget of the window has painted, and calls
// atFirstPaint as the first such paint arrives.
class PaintWatch : public QObject {
public:
    // Borrows window and painted, and both must outlive the watch.
    PaintWatch(QWidget *window, bool *painted, std::function<void()> atFirstPaint = {})
        : window_(window), painted_(painted), atFirstPaint_(std::move(atFirstPaint))
    {
        // Paint events go to the child widget that paints, not to its window, so the filter sits
        // on the application to see them all. Qt drops the filter when this object is destroyed.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The widget check comes first because it is what makes the static_cast valid. window()
        // maps a child to its top-level widget, so a painting label counts as the window painting.
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == window_) {
            // The callback runs before the flag is set and before the widget handles the event, so
            // it sees the state that the first paint will show. The flag is also what keeps it
            // from running twice.
            if (!*painted_ && atFirstPaint_)
                atFirstPaint_();
            *painted_ = true;
        }
        // Returning false passes the event on. True would swallow it and the window would never
        // paint.
        return false;
    }

private:
    QWidget *window_;
    bool *painted_;
    std::function<void()> atFirstPaint_;
};

class HolderTest : public FrameTest {
protected:
    // Asks a new UserPreferences instead of the holder, so a holder that changed its own value
    // without storing it is caught. nullopt means that nothing is stored.
    static std::optional<QString> storedLanguage() { return runTask(UserPreferences().getLanguage()); }
    static std::optional<bool> storedTheme() { return runTask(UserPreferences().getThemeApp()); }
};

struct ThemeCase {
    const char *name;
    // nullopt leaves the preference unset, which is a different case from a stored false, the
    // light theme.
    std::optional<bool> stored;
    bool systemDark;
    bool expectDark;
};

// GoogleTest finds this by the argument's type, so it must stay in the type's namespace. Without
// it a failure would print the raw bytes of the struct.
void PrintTo(const ThemeCase &c, std::ostream *os) { *os << c.name; }

class ThemeLoad : public HolderTest, public ::testing::WithParamInterface<ThemeCase> {};

TEST_P(ThemeLoad, TakesTheStoredChoiceElseTheDesktopsBrightnessWithoutStoringIt)
{
    const ThemeCase &c = GetParam();
    // Tests whether there is a value, not what it is: a stored false has to reach the setter too.
    if (c.stored)
        runTask(UserPreferences().setThemeApp(*c.stored));
    fakes.system->dark = c.systemDark;

    ThemeProvider holder;
    EXPECT_TRUE(holder.isDarkMode()) << "dark until loaded";
    Notifications changed(&holder, &ThemeProvider::changed);
    ASSERT_TRUE(waitUntil([&] { return changed.count() > 0; }));
    // One notification has already arrived; the extra 100 ms give a second one time to show up
    // before the count is checked.
    nothingHappensFor(100);
    // Loading notifies even when the value stays the same: with nothing stored and a dark desktop
    // the holder is dark before and after, yet the count is 1.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(holder.isDarkMode(), c.expectDark);
    // In the two cases with nothing stored this compares nullopt with nullopt, so it fails if the
    // desktop's brightness was written as if the user had chosen it.
    EXPECT_EQ(storedTheme(), c.stored);
}

INSTANTIATE_TEST_SUITE_P(Choices, ThemeLoad,
                         ::testing::Values(ThemeCase{"NothingStoredDarkDesktop", std::nullopt, true, true},
                                           ThemeCase{"NothingStoredLightDesktop", std::nullopt, false, false},
                                           ThemeCase{"StoredLightBeatsDarkDesktop", false, true, false},
                                           ThemeCase{"StoredDarkBeatsLightDesktop", true, false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(HolderTest, TwoTogglesBringBackTheThemeAndLeaveItStored)
{
    fakes.system->dark = false;
    ThemeProvider holder;
    Notifications changed(&holder, &ThemeProvider::changed);
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 1; }));
    ASSERT_FALSE(holder.isDarkMode());

    runTask(holder.toggleTheme());
    EXPECT_TRUE(holder.isDarkMode());
    // An empty optional equals neither true nor false, so this also proves that something was
    // stored.
    EXPECT_EQ(storedTheme(), true);
    runTask(holder.toggleTheme());
    EXPECT_FALSE(holder.isDarkMode());
    EXPECT_EQ(storedTheme(), false);
    // One notification from the load and one from each toggle: 1 + 2 = 3.
    EXPECT_EQ(changed.count(), 3);

    // From now on the stored choice decides, whatever the desktop says.
    fakes.system->dark = true;
    // A second holder on the same preferences stands for the next start. The stored false must
    // beat the desktop, which is dark by now.
    ThemeProvider next;
    Notifications nextChanged(&next, &ThemeProvider::changed);
    ASSERT_TRUE(waitUntil([&] { return nextChanged.count() == 1; }));
    EXPECT_FALSE(next.isDarkMode());
}

struct LanguageCase {
    const char *name;
    std::optional<QString> stored;
    QString system;
    QString expected;
    // What the preferences hold after the load. It differs from stored when a supported desktop
    // language was adopted: nothing stored and "de-DE" end as a stored "de".
    std::optional<QString> storedAfter;
};

void PrintTo(const LanguageCase &c, std::ostream *os) { *os << c.name; }

class LanguageLoad : public HolderTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(LanguageLoad, TakesTheStoredLanguageElseASupportedDesktopLanguage)
{
    const LanguageCase &c = GetParam();
    if (c.stored)
        runTask(UserPreferences().setLanguage(*c.stored));
    fakes.system->language = c.system;

    LanguageProvider holder;
    EXPECT_EQ(holder.currentLanguage(), QStringLiteral("en")) << "English until loaded";
    Notifications changed(&holder, &LanguageProvider::changed);
    ASSERT_TRUE(waitUntil([&] { return changed.count() > 0; }));
    nothingHappensFor(100);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(holder.currentLanguage(), c.expected);
    EXPECT_EQ(storedLanguage(), c.storedAfter);
    // The locale name may carry a region, so the part before the first underscore is compared:
    // "pt_BR" gives "pt", and a name without an underscore stays whole.
    EXPECT_EQ(intl::defaultLocaleName().section(u'_', 0, 0), c.expected) << "the language's messages are loaded";
}

INSTANTIATE_TEST_SUITE_P(
    Languages, LanguageLoad,
    ::testing::Values(
        LanguageCase{"SupportedDesktopLanguage", std::nullopt, "de-DE", "de", QStringLiteral("de")},
        LanguageCase{"UnsupportedDesktopLanguage", std::nullopt, "el-GR", "en", std::nullopt},
        LanguageCase{"DeprecatedCodeMo", std::nullopt, "mo", "ro", QStringLiteral("ro")},
        LanguageCase{"PosixLocaleName", std::nullopt, "pt_BR.UTF-8", "pt", QStringLiteral("pt")},
        LanguageCase{"EmptyStoredCountsAsNone", QString(""), "es-ES", "es", QStringLiteral("es")},
        LanguageCase{"StoredBeatsDesktop", QStringLiteral("fr"), "de-DE", "fr", QStringLiteral("fr")},
        LanguageCase{"StoredIsTakenUnchecked", QStringLiteral("xx"), "de-DE", "xx", QStringLiteral("xx")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HolderTest, AnUnsupportedDesktopLanguageIsAskedAgainAtTheNextStart)
{
    fakes.system->language = QStringLiteral("el-GR");
    {
        // The inner scope ends the first holder before the desktop language changes. Its fallback
        // to English must leave nothing stored, or the second holder would load "en" and never
        // look at "it-IT".
        LanguageProvider first;
        Notifications changed(&first, &LanguageProvider::changed);
        ASSERT_TRUE(waitUntil([&] { return changed.count() == 1; }));
    }
    fakes.system->language = QStringLiteral("it-IT");
    LanguageProvider second;
    Notifications changed(&second, &LanguageProvider::changed);
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 1; }));
    EXPECT_EQ(second.currentLanguage(), QStringLiteral("it"));
    EXPECT_EQ(storedLanguage(), QStringLiteral("it"));
}

TEST_F(HolderTest, ChangingTheLanguageStoresLoadsAndNotifiesButTheSameCodeDoesNothing)
{
    fakes.system->language = QStringLiteral("el-GR");
    LanguageProvider holder;
    Notifications changed(&holder, &LanguageProvider::changed);
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 1; }));
    ASSERT_EQ(holder.currentLanguage(), QStringLiteral("en"));
    ASSERT_EQ(storedLanguage(), std::nullopt);

    // English is current here only as the fallback, with nothing stored. Choosing the current code
    // returns early, so it neither notifies nor stores.
    runTask(holder.changeLanguage(QStringLiteral("en")));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(storedLanguage(), std::nullopt);

    runTask(holder.changeLanguage(QStringLiteral("es")));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(holder.currentLanguage(), QStringLiteral("es"));
    EXPECT_EQ(storedLanguage(), QStringLiteral("es"));
    // Read straight after the task without another wait, so the Spanish messages must be loaded
    // before changeLanguage() finishes.
    EXPECT_EQ(S::current().buttonClose(), QStringLiteral("Cerrar"));
}

TEST(LanguageCode, CanonicalFormTakesTheLanguagePartAndReplacesDeprecatedCodes)
{
    // The language part ends at the first hyphen, underscore or at sign, so "zh-Hant-TW" gives
    // "zh". Case is folded before deprecated codes are replaced: "MO" becomes "mo" and then "ro".
    const std::pair<const char *, const char *> cases[] = {
        {"de-DE", "de"}, {"pt_BR.UTF-8", "pt"}, {"MO", "ro"}, {"iw", "he"}, {"in-ID", "id"},
        {"zh-Hant-TW", "zh"}, {"sr@latin", "sr"}, {"", ""},
    };
    for (const auto &[name, code] : cases)
        EXPECT_EQ(LanguageProvider::canonicalLanguageCode(QString::fromLatin1(name)), QString::fromLatin1(code)) << name;
}

// The frame follows the holders.
TEST_F(HolderTest, AFreshFrameStartsDarkAndEnglishThenTakesTheStoredValues)
{
    runTask(UserPreferences().setThemeApp(false));
    runTask(UserPreferences().setLanguage(QStringLiteral("es")));
    fakes.connectivity->connected = false; // the start-up itself is beside the point

    makeFrame();
    EXPECT_TRUE(currentTheme().scheme.dark);
    EXPECT_EQ(S::current().buttonClose(), QStringLiteral("Close"));
    EXPECT_EQ(frame->languageProvider()->currentLanguage(), QStringLiteral("en"));

    // Theme and language come from two holders, so the wait asks for both values and does not rely
    // on which arrives first.
    ASSERT_TRUE(waitUntil([&] {
        return !currentTheme().scheme.dark && frame->languageProvider()->currentLanguage() == QStringLiteral("es");
    }));
    EXPECT_EQ(qApp->styleSheet(), lightTheme().styleSheet);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), lightColorScheme().surface);
    EXPECT_EQ(QLocale().language(), QLocale::Spanish);
    EXPECT_EQ(S::current().buttonClose(), QStringLiteral("Cerrar"));
}

TEST_F(HolderTest, TheLookWaitsForTheFirstFrameAndThenTakesTheLoadedValuesWithoutAFade)
{
    runTask(UserPreferences().setThemeApp(false));
    runTask(UserPreferences().setLanguage(QStringLiteral("es")));
    fakes.connectivity->connected = false;
    // The style sheet belongs to the application and outlives a frame. One left by an earlier test
    // would break the check below that none is set yet.
    qApp->setStyleSheet(QString());

    makeFrame();
    Notifications shown(frame.get(), &StartApp::firstFrameShown);
    EXPECT_FALSE(frame->isLookApplied());
    EXPECT_TRUE(qApp->styleSheet().isEmpty()) << "no style sheet before the first frame";

    // Any widget of the window painting is the first frame. The stored
    // language's messages are not read before it.
    bool painted = false;
    // Copied at the moment of the paint, because by the time the wait below ends the holder and
    // the messages have moved on to Spanish.
    QString languageAtFirstPaint;
    QString closeAtFirstPaint;
    PaintWatch watch(frame.get(), &painted, [&] {
        languageAtFirstPaint = frame->languageProvider()->currentLanguage();
        closeAtFirstPaint = S::current().buttonClose();
    });
    ASSERT_TRUE(waitUntil([&] { return shown.count() > 0; }));
    EXPECT_TRUE(painted);
    EXPECT_EQ(languageAtFirstPaint, QStringLiteral("en"));
    EXPECT_EQ(closeAtFirstPaint, QStringLiteral("Close"));
    EXPECT_TRUE(frame->isLookApplied());
    // The holders had loaded by the time the look is applied: their values
    // come straight in, and there is no old look to fade from.
    EXPECT_EQ(qApp->styleSheet(), lightTheme().styleSheet);
    EXPECT_EQ(frame->languageProvider()->currentLanguage(), QStringLiteral("es"));
    EXPECT_EQ(S::current().buttonClose(), QStringLiteral("Cerrar"));
    EXPECT_EQ(QLocale().language(), QLocale::Spanish);
    // A fade shows as a label directly under the frame with a graphics effect on it, so no such
    // label may carry one here.
    for (QLabel *label : frame->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        EXPECT_EQ(label->graphicsEffect(), nullptr);
    // Nor is it shown again when the wait for it ends.
    nothingHappensFor(StartApp::kFirstFrameWaitMs + 50);
    EXPECT_EQ(shown.count(), 1);
}

TEST_F(HolderTest, CatalogueTranslationReadsTheFramesLanguageHolder)
{
    fakes.connectivity->connected = false;
    makeFrame();
    ASSERT_TRUE(waitUntil([&] { return frame->languageProvider()->currentLanguage() == QStringLiteral("en"); }));
    runTask(frame->languageProvider()->changeLanguage(QStringLiteral("fr")));
    EXPECT_EQ(currentInterfaceLanguage(), QStringLiteral("fr"));
    // Takes the language holder away along with the frame, which forces the lookup onto its other
    // source.
    frame.reset();
    // Without a frame the loaded messages' language decides.
    EXPECT_EQ(currentInterfaceLanguage(), intl::defaultLocaleName().section(u'_', 0, 0));
}

TEST_F(HolderTest, ATogglesThemeChangeFadesOverTwoHundredMilliseconds)
{
    fakes.connectivity->connected = false;
    makeFrame();
    Notifications changed(frame->themeProvider(), &ThemeProvider::changed);
    // Loaded, and the frame on screen with it.
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 1 && frame->isLookApplied(); }));
    // Remembered, not assumed, since the starting theme depends on what the fake desktop reports.
    const bool before = currentTheme().scheme.dark;

    runTask(frame->themeProvider()->toggleTheme());
    EXPECT_NE(currentTheme().scheme.dark, before);
    auto fades = [&] {
        int n = 0;
        for (QLabel *label : frame->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            n += label->graphicsEffect() != nullptr;
        return n;
    };
    EXPECT_EQ(fades(), 1) << "the old look lies over the new one";
    // The animation is looked up and read before the next wait. Once the event loop runs, the fade
    // can end and take its label and this pointer with it.
    const QPropertyAnimation *fade = nullptr;
    for (QLabel *label : frame->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        if (label->graphicsEffect())
            fade = label->findChild<QPropertyAnimation *>();
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->duration(), 200);
    EXPECT_TRUE(waitUntil([&] { return fades() == 0; }));
}

} // namespace

} // namespace test_holders
