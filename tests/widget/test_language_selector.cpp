/*
 * Tests the language selector against a real LanguageProvider and a recording server. The shared
 * fixture waits for the provider's first load, then counts its change signals, so a test can tell
 * a choice from an idle key. Choices go through the selector, its menu or the keyboard, and are
 * judged by the provider's language, the change count and the requests for the two catalogues.
 * Other tests read the built menu's entries, fonts and geometry, or count pixels in a grabbed
 * picture. Theme and fonts are application-wide state, so the order in which they are applied
 * matters. The last tests check the label that shows the name.
 */
#include "widget/kit/language_selector.h"

#include "providers/language_provider.h"
#include "ui/frame_fixture.h"
#include "styles/app_fonts.h"
#include "styles/app_theme.h"
#include "widget/kit/elided_label.h"

#include <QApplication>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <ostream>

namespace test_language_selector {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Sends both halves of a click straight to the widget. On the release the left button is the one
// that changed, while the set of held buttons is already empty, as in a real click.
void click(QWidget *widget, QPoint at)
{
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
    }
}

// The two catalogue requests that follow a choice; tests count them on the server by these paths.
constexpr const char *kExercises = "/wp-json/custom/v1/exercises";
constexpr const char *kFoods = "/wp-json/custom/v1/foods";

class LanguageSelectorTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        holder = std::make_unique<LanguageProvider>();
        // The lambda uses the fixture and has no context object, so the connection lasts as long
        // as the provider. TearDown destroys the provider before the fixture goes.
        QObject::connect(holder.get(), &LanguageProvider::changed, [this] { ++changes; });
        // The first load emits a change too. Waiting for it and setting the counter back to 0 lets
        // a test expect exact counts for its own actions.
        ASSERT_TRUE(waitUntil([&] { return changes > 0; })) << "the holder's own first load";
        ASSERT_EQ(holder->currentLanguage(), QStringLiteral("en"));
        changes = 0;
    }
    void TearDown() override
    {
        // The provider goes before the base class takes down what it set up, so nothing of it is
        // still running by then.
        holder.reset();
        FrameTest::TearDown();
    }

    // Changes the language on the provider directly, without a selector, to show that an existing
    // selector follows. The task has finished when this returns.
    void changeElsewhere(const QString &code)
    {
        runTask(holder->changeLanguage(code));
        EXPECT_EQ(holder->currentLanguage(), code);
    }

    // The codes of the entries and the one that carries the check mark.
    static std::pair<QStringList, QStringList> entries(QMenu *menu)
    {
        // Keeps the menu's order, so callers can check the sorting as well as the content. The
        // checked codes form a list and not a single value, so two marks at once would be noticed.
        QStringList codes;
        QStringList checked;
        for (QAction *action : menu->actions()) {
            codes << action->data().toString();
            if (action->isChecked())
                checked << action->data().toString();
        }
        return {codes, checked};
    }

    std::unique_ptr<LanguageProvider> holder;
    int changes = 0;
};

} // namespace

TEST_F(LanguageSelectorTest, MenuListsTheLanguagesAndMarksTheCurrentOne)
{
    LanguageSelector selector(true, holder.get());
    EXPECT_EQ(selector.shownText(), QStringLiteral("English (English)"));
    EXPECT_EQ(selector.toolTip(), QStringLiteral("Language"));

    // The caller owns the built menu. It is declared after the selector and therefore destroyed
    // before it.
    std::unique_ptr<QMenu> menu(selector.buildMenu());
    const auto [codes, checked] = entries(menu.get());
    // The entries are sorted by code, not by shown name: ar is at index 0 and zh at 18, which the
    // two text checks below rely on.
    EXPECT_EQ(codes, (QStringList{"ar", "ca", "de", "en", "es", "fr", "hi", "it", "ja", "ko", "nl", "pl", "pt", "ro",
                                  "ru", "sv", "tr", "uk", "zh"}));
    EXPECT_EQ(checked, QStringList{"en"});
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("العربية (Arabic)"));
    EXPECT_EQ(menu->actions().at(18)->text(), QStringLiteral("中文 (Chinese)"));
    // Each entry has room for its language's whole name.
    menu->popup(QPoint(0, 0));
    // Showing the menu and handling its events lets it settle its layout before the entries are
    // measured.
    QCoreApplication::processEvents();
    for (QAction *action : menu->actions()) {
        // Entries can have different fonts, so each text is measured in the font of its own action
        // and not in the menu's.
        EXPECT_GE(menu->actionGeometry(action).width(),
                  QFontMetrics(action->font()).horizontalAdvance(action->text()))
            << action->text().toStdString();
    }
    menu->hide();

    // Changed from elsewhere: the text and the mark follow.
    changeElsewhere(QStringLiteral("de"));
    EXPECT_EQ(selector.shownText(), getLanguageName(QStringLiteral("de")));
    // The painted label is checked besides shownText(), so a selector that knows the new language
    // but still shows the old name fails.
    EXPECT_EQ(selector.findChild<ElidedLabel *>()->text(), getLanguageName(QStringLiteral("de")));
    // The mark is read from a newly built menu; nothing here expects the earlier one to change.
    std::unique_ptr<QMenu> after(selector.buildMenu());
    EXPECT_EQ(entries(after.get()).second, QStringList{"de"});
}

namespace {

bool isHanKanaOrHangul(char32_t c)
{
    const QChar::Script script = QChar::script(c);
    return script == QChar::Script_Han || script == QChar::Script_Hiragana || script == QChar::Script_Katakana ||
           script == QChar::Script_Hangul;
}

// The family that draws each character of the text in the font, as the
// menu lays it out; spaces left out.
std::vector<std::pair<char32_t, QString>> drawnFamilies(const QString &text, const QFont &font)
{
    // A layout does the same font fallback as drawing does, so its glyph runs tell which family
    // really supplied a character, which the requested font alone cannot.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    std::vector<std::pair<char32_t, QString>> drawn;
    for (int i = 0; i < text.size(); ++i) {
        // Characters beyond U+FFFF take two UTF-16 units: U+20000 is stored as D840 DC00 and
        // joined here. A lone surrogate is taken as it stands.
        const char32_t c = text.at(i).isHighSurrogate() && i + 1 < text.size()
                               ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                               : text.at(i).unicode();
        const int units = c > 0xFFFF ? 2 : 1;
        if (!QChar::isSpace(c)) {
            // Asks for the glyphs of this one character. When the layout gives none, an empty
            // family is recorded, so the character still turns up in the comparison.
            const QList<QGlyphRun> runs = layout.glyphRuns(i, units);
            drawn.emplace_back(c, runs.isEmpty() ? QString() : runs.first().rawFont().familyName());
        }
        // The loop adds one itself, so a surrogate pair skips just one more unit here.
        i += units - 1;
    }
    return drawn;
}

// A switch from one interface language to another. Both matter, because fonts set for the first
// could linger after the second is applied.
struct FontsCase {
    const char *name;
    const char *before; // the language switched from
    const char *ui;
};

std::ostream &operator<<(std::ostream &out, const FontsCase &c)
{
    return out << c.name;
}

class LanguageNameFontsTest : public LanguageSelectorTest, public ::testing::WithParamInterface<FontsCase> {
};

} // namespace

// After a switch to any language the names of the menu keep one weight and
// one font for their letters: a Japanese, Korean or Chinese name is not
// drawn in its Han font's heavier Latin, Cyrillic or Devanagari; the Han,
// kana and Hangul of a language's own name take that language's variant,
// those of the interface's words the interface's; and Qt is never asked to
// shape a script with a font that has none of it (it warns of that).
TEST_P(LanguageNameFontsTest, EveryNameKeepsTheWeightAndLettersOfTheOthers)
{
    const FontsCase &c = GetParam();
    const QString ui = QString::fromLatin1(c.ui);
    // Both languages go through the full change, provider first and fonts second, so the menu is
    // built in the state a real switch leaves behind.
    for (const QString &code : {QString::fromLatin1(c.before), ui}) {
        changeElsewhere(code);
        applyLanguageFonts(code);
    }
    LanguageSelector selector(true, holder.get());
    std::unique_ptr<QMenu> menu(selector.buildMenu());
    // A Qt message handler is a plain function pointer, so its lambda cannot capture anything. The
    // static pointer leads it to this test's list and is set anew on each run.
    static QStringList *sink = nullptr;
    QStringList warnings;
    sink = &warnings;
    const QtMessageHandler before = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &,
                                                               const QString &message) {
        // Other messages are dropped while this handler is installed, so it is put back as soon as
        // the menu has been examined.
        if (message.contains(QStringLiteral("OpenType support missing")))
            sink->append(message);
    });
    menu->popup(QPoint(0, 0));
    QCoreApplication::processEvents();
    // Grabbing paints the menu, which shapes its texts, so a font that lacks a script has its
    // chance to raise the warning.
    menu->grab();

    QString letters; // the family of the menu's Latin and Cyrillic letters
    for (QAction *action : menu->actions()) {
        const QString code = action->data().toString();
        const QString text = action->text();
        SCOPED_TRACE(code.toStdString() + ": " + text.toStdString() + " in " +
                     action->font().families().join(u',').toStdString());
        // QFontInfo gives the weight of the font that was actually matched, which can differ from
        // the weight the action asked for.
        EXPECT_EQ(QFontInfo(action->font()).weight(), QFontInfo(menu->font()).weight());
        EXPECT_EQ(action->font().bold(), false);
        bool complex = false; // a script no Han font draws
        for (const QChar ch : text)
            complex = complex || ch.script() == QChar::Script_Devanagari || ch.script() == QChar::Script_Arabic;
        for (const auto &[ch, family] : drawnFamilies(text, action->font())) {
            const QChar::Script script = QChar::script(ch);
            if (script == QChar::Script_Latin || script == QChar::Script_Cyrillic) {
                // The first Latin or Cyrillic letter in the menu sets the family, and the later
                // ones, across all entries, must match it. In that way no font name has to be
                // written down here.
                if (letters.isEmpty())
                    letters = family;
                EXPECT_EQ(family, letters) << "letter U+" << std::hex << quint32(ch);
            } else if (isHanKanaOrHangul(ch) && !complex) {
                // The entry's own language decides first and the interface language second. If
                // neither lists a family, there is nothing to compare with and the character is
                // passed over.
                QStringList variant = languageFontFamilies(code);
                if (variant.isEmpty())
                    variant = languageFontFamilies(ui);
                if (!variant.isEmpty()) {
                    EXPECT_EQ(family, variant.first()) << "character U+" << std::hex << quint32(ch);
                }
            }
        }
    }
    // Handed back before the checks below, so that their output and later messages take the usual
    // way.
    qInstallMessageHandler(before);
    menu->hide();
    EXPECT_EQ(warnings, QStringList());
    EXPECT_FALSE(letters.startsWith(QStringLiteral("Noto Sans CJK"))) << letters.toStdString();
    // The fonts belong to the whole application, so they are set back to English for the tests
    // that follow.
    applyLanguageFonts(QStringLiteral("en"));
}

INSTANTIATE_TEST_SUITE_P(Switches, LanguageNameFontsTest,
                         ::testing::Values(FontsCase{"ja_to_hi", "ja", "hi"}, FontsCase{"fr_to_ru", "fr", "ru"},
                                           FontsCase{"zh_to_de", "zh", "de"}, FontsCase{"hi_to_fr", "hi", "fr"},
                                           FontsCase{"de_to_ar", "de", "ar"}, FontsCase{"en_to_uk", "en", "uk"},
                                           FontsCase{"de_to_ja", "de", "ja"}, FontsCase{"ja_to_ko", "ja", "ko"},
                                           FontsCase{"ko_to_zh", "ko", "zh"}),
                         [](const auto &info) { return std::string(info.param.name); });

// On a screen too low for all nineteen languages the menu stays on the
// screen, shows that it scrolls (an arrow at its foot, not covered by an
// entry), and the keyboard reaches the last language.
TEST_F(LanguageSelectorTest, TheMenuFitsTheScreenAndShowsThatItScrolls)
{
    LanguageSelector selector(true, holder.get());
    std::unique_ptr<QMenu> menu(selector.buildMenu());
    QFont large = menu->font();
    large.setPixelSize(32); // taller than any screen here holds
    menu->setFont(large);
    // The entries carry fonts of their own, so enlarging the menu's font alone would not be sure
    // to make them taller.
    for (QAction *action : menu->actions()) {
        QFont f = action->font();
        f.setPixelSize(32);
        action->setFont(f);
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    menu->popup(available.topLeft());
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    // Its height (the offscreen platform adds a frame of its own around the
    // window, so the place is not compared).
    EXPECT_LE(menu->height(), available.height()) << "as high as the screen at most";

    QAction *last = menu->actions().constLast();
    // Another precondition: if the last entry fitted, there would be no scrolling and no arrow to
    // look for.
    EXPECT_FALSE(menu->rect().contains(menu->actionGeometry(last))) << "the last language needs scrolling";
    // The foot of the menu shows an arrow: more than the background there.
    const QImage shown = menu->grab().toImage();
    const int footTop = shown.height() - 14;
    // One pixel near the left edge serves as the background. For a height of 600, footTop is 586,
    // the sample is at (4, 592), and rows 586 to 595 are searched, away from the frame at the
    // edges.
    const QRgb ground = shown.pixel(4, footTop + 6);
    int marks = 0;
    for (int y = footTop; y < shown.height() - 4; ++y)
        for (int x = 8; x < shown.width() - 8; ++x)
            marks += shown.pixel(x, y) != ground ? 1 : 0;
    EXPECT_GT(marks, 6) << "no sign that the menu scrolls";

    QTest::keyClick(menu.get(), Qt::Key_End);
    QCoreApplication::processEvents();
    EXPECT_EQ(menu->activeAction(), last);
    // The key must both select the last language and scroll to it; an active entry outside the
    // menu's rectangle would be invisible to the user.
    EXPECT_TRUE(menu->rect().contains(menu->actionGeometry(last))) << "scrolled to the last language";
    menu->hide();
}

TEST_F(LanguageSelectorTest, AnUnknownCodeIsShownAsItIsAndNotMarked)
{
    LanguageSelector selector(true, holder.get());
    // The selector exists before the change, so this also shows that it follows a code for which
    // the menu has no entry.
    changeElsewhere(QStringLiteral("xx"));
    EXPECT_EQ(selector.shownText(), QStringLiteral("xx"));
    std::unique_ptr<QMenu> menu(selector.buildMenu());
    EXPECT_TRUE(entries(menu.get()).second.isEmpty());
}

TEST_F(LanguageSelectorTest, AChoiceChangesTheLanguageAndDownloadsBothCatalogues)
{
    struct Case {
        const char *what;
        QString code;
        QString expected;
        int changes;
        int downloads;
    };
    // The rows run in order on one provider, so the second depends on the first having set es.
    // Choosing the language in use emits no change but still downloads both catalogues.
    const std::vector<Case> cases = {
        {"another language", "es", "es", 1, 1},
        {"the language in use", "es", "es", 0, 1},
        {"an empty code", "", "es", 0, 0},
    };
    LanguageSelector selector(true, holder.get());
    for (const Case &c : cases) {
        changes = 0;
        // The server's counts keep growing from row to row, so each row notes where it starts and
        // compares the difference.
        const int exercises = server.count(kExercises);
        const int foods = server.count(kFoods);
        selector.choose(c.code);
        const auto done = [&] {
            return holder->currentLanguage() == c.expected && changes == c.changes &&
                   server.count(kExercises) - exercises == c.downloads && server.count(kFoods) - foods == c.downloads;
        };
        // A row with downloads has an end to wait for. A row without them has none, so it lets 200
        // ms pass in which an unwanted change or request could show itself.
        if (c.downloads > 0)
            EXPECT_TRUE(waitUntil(done)) << c.what;
        else
            nothingHappensFor(200);
        // These repeat the waited condition piece by piece, so that a failure names the part that
        // was wrong.
        EXPECT_EQ(holder->currentLanguage(), c.expected) << c.what;
        EXPECT_EQ(changes, c.changes) << c.what;
        EXPECT_EQ(server.count(kExercises) - exercises, c.downloads) << c.what;
        EXPECT_EQ(server.count(kFoods) - foods, c.downloads) << c.what;
    }
}

TEST_F(LanguageSelectorTest, ADisabledSelectorIsFadedAndOpensNoMenu)
{
    LanguageSelector enabled(true, holder.get());
    LanguageSelector disabled(false, holder.get());
    disabled.resize(200, 30);
    disabled.show();
    click(&disabled, {10, 10});
    nothingHappensFor(100);
    // An opened menu is a child of its selector, so finding no such child shows that the click
    // opened nothing.
    EXPECT_EQ(disabled.findChild<QMenu *>(), nullptr);
    // An alpha of 70 out of 255 leaves the name at roughly 27 percent opacity.
    EXPECT_EQ(disabled.findChild<ElidedLabel *>()->palette().color(QPalette::WindowText).alpha(), 70);
    EXPECT_EQ(enabled.findChild<ElidedLabel *>()->palette().color(QPalette::WindowText).alpha(), 255);

    enabled.resize(200, 30);
    enabled.show();
    // The same click at the same spot opens the menu of the enabled selector, so the silence of
    // the disabled one cannot come from a click that missed.
    click(&enabled, {10, 10});
    EXPECT_TRUE(waitUntil([&] { return enabled.findChild<QMenu *>() != nullptr; }));
}

TEST_F(LanguageSelectorTest, TheNameTakesTheColoursOfANewTheme)
{
    applyTheme(darkTheme());
    LanguageSelector selector(true, holder.get());
    selector.show();
    auto *label = selector.findChild<ElidedLabel *>();
    ASSERT_NE(label, nullptr);
    // The label may take its new colour some events after the theme changes, so this polls. The
    // comparison after each call prints both colours when it fails.
    const auto takes = [&](const AppTheme &theme) {
        return waitUntil([&] { return label->palette().color(QPalette::WindowText) == theme.scheme.onSurface; });
    };
    EXPECT_TRUE(takes(darkTheme()));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), darkTheme().scheme.onSurface);
    applyTheme(lightTheme());
    EXPECT_TRUE(takes(lightTheme()));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), lightTheme().scheme.onSurface)
        << "a light window must not keep the dark theme's white text";
    applyTheme(darkTheme());
}

namespace {

// The selector in a window between two fields, the window active.
struct SelectorWindow {
    // The fields are created in Tab order around the selector. The constructor ends with one Tab
    // from the first field, so an enabled selector has the focus when it returns, and a disabled
    // one has been passed over.
    explicit SelectorWindow(LanguageProvider *holder, bool enabled = true)
    {
        auto *column = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        selector = new LanguageSelector(enabled, holder, &window);
        after = new QLineEdit(&window);
        column->addWidget(before);
        column->addWidget(selector);
        column->addWidget(after);
        window.resize(300, 200);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        before->setFocus(Qt::TabFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
    }

    QWidget window;
    QLineEdit *before;
    LanguageSelector *selector;
    QLineEdit *after;
};

struct OpenKey {
    const char *name;
    Qt::Key key;
    // Part of the case because Enter on the keypad arrives with the keypad modifier, and because
    // Down opens the menu when Alt is held but not alone.
    Qt::KeyboardModifiers modifiers;
};

void PrintTo(const OpenKey &c, std::ostream *os) { *os << c.name; }

class LanguageSelectorKeyTest : public LanguageSelectorTest, public ::testing::WithParamInterface<OpenKey> {};

} // namespace

TEST_P(LanguageSelectorKeyTest, TheKeyOpensTheMenuOnTheLanguageInUseAndEnterPicksAnother)
{
    SelectorWindow shown(holder.get());
    ASSERT_EQ(QApplication::focusWidget(), shown.selector) << "Tab reaches the selector";
    QTest::keyClick(shown.selector, GetParam().key, GetParam().modifiers);
    QMenu *menu = shown.selector->findChild<QMenu *>();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    ASSERT_NE(menu->activeAction(), nullptr);
    EXPECT_EQ(menu->activeAction()->data().toString(), QStringLiteral("en")) << "on the language in use";

    QTest::keyClick(menu, Qt::Key_Down);
    // In the sorted list en is at index 3 and es at 4, so one Down leads from the language in use
    // to Spanish.
    EXPECT_EQ(menu->activeAction()->data().toString(), QStringLiteral("es"));
    QTest::keyClick(menu, Qt::Key_Return);
    // The menu may be hidden or already deleted after a choice, and both count as closed. It is
    // looked up anew each time so that no stale pointer is used.
    const auto menuShown = [&] {
        return shown.selector->findChild<QMenu *>() && shown.selector->findChild<QMenu *>()->isVisible();
    };
    // Closing, focus, language and downloads finish at different moments, so they are awaited
    // together. The window's own focusWidget() is used because it keeps its answer even when the
    // window is not the active one.
    EXPECT_TRUE(waitUntil([&] {
        return holder->currentLanguage() == QStringLiteral("es") && changes == 1 && !menuShown() &&
               shown.window.focusWidget() == shown.selector && server.count(kExercises) == 1 &&
               server.count(kFoods) == 1;
    }));
    EXPECT_EQ(server.count(kExercises), 1) << "the catalogues download again";
    EXPECT_EQ(server.count(kFoods), 1);
    EXPECT_EQ(holder->currentLanguage(), QStringLiteral("es"));
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(shown.selector->findChild<QMenu *>() && shown.selector->findChild<QMenu *>()->isVisible());
    EXPECT_EQ(shown.window.focusWidget(), shown.selector) << "the focus comes back";
}

INSTANTIATE_TEST_SUITE_P(Keys, LanguageSelectorKeyTest,
                         ::testing::Values(OpenKey{"Return", Qt::Key_Return, Qt::NoModifier},
                                           OpenKey{"Enter", Qt::Key_Enter, Qt::KeypadModifier},
                                           OpenKey{"Space", Qt::Key_Space, Qt::NoModifier},
                                           OpenKey{"AltDown", Qt::Key_Down, Qt::AltModifier}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(LanguageSelectorTest, EscapeClosesTheMenuWithoutAChange)
{
    SelectorWindow shown(holder.get());
    ASSERT_EQ(QApplication::focusWidget(), shown.selector);
    QTest::keyClick(shown.selector, Qt::Key_Space);
    QMenu *menu = shown.selector->findChild<QMenu *>();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    QTest::keyClick(menu, Qt::Key_Down);
    // Two steps from en lead to fr, so Escape has a highlighted language other than the current
    // one that it must not pick.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] {
        return !(shown.selector->findChild<QMenu *>() && shown.selector->findChild<QMenu *>()->isVisible()) &&
               shown.window.focusWidget() == shown.selector;
    }));
    // Gives a late change the time to arrive before the language and the counter are checked.
    nothingHappensFor(100);
    EXPECT_FALSE(shown.selector->findChild<QMenu *>() && shown.selector->findChild<QMenu *>()->isVisible());
    EXPECT_EQ(holder->currentLanguage(), QStringLiteral("en"));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(shown.window.focusWidget(), shown.selector);
}

TEST_F(LanguageSelectorTest, AFadedSelectorTakesNoFocusAndOtherKeysOpenNothing)
{
    SelectorWindow faded(holder.get(), false);
    EXPECT_EQ(QApplication::focusWidget(), faded.after) << "Tab passes over it";

    SelectorWindow shown(holder.get());
    ASSERT_EQ(QApplication::focusWidget(), shown.selector);
    // Each is a near miss of a key that opens the menu, or a plain letter: Down without Alt, and
    // Return with Control.
    for (const auto &[key, modifiers] : {std::pair{Qt::Key_Down, Qt::NoModifier}, std::pair{Qt::Key_A, Qt::NoModifier},
                                         std::pair{Qt::Key_Return, Qt::ControlModifier}}) {
        QTest::keyClick(shown.selector, key, modifiers);
        EXPECT_EQ(shown.selector->findChild<QMenu *>(), nullptr) << key;
    }
}

TEST_F(LanguageSelectorTest, TheFocusMarkShowsOnlyWhileItHasTheFocus)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Set before the window is built, so the selector is drawn in the theme whose mark colour
        // is read below.
        applyTheme(dark ? darkTheme() : lightTheme());
        SelectorWindow shown(holder.get());
        const QRgb mark = currentTheme().focusMarkColor.rgb() & 0xFFFFFF;
        const auto markPixels = [&] {
            const QImage image = shown.selector->grab().toImage().convertToFormat(QImage::Format_RGB32);
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    count += (image.pixel(x, y) & 0xFFFFFF) == mark ? 1 : 0;
            return count;
        };
        ASSERT_EQ(QApplication::focusWidget(), shown.selector);
        const int focused = markPixels();
        shown.before->setFocus(Qt::TabFocusReason);
        const int unfocused = markPixels();
        // The upper and lower edges of a ring one pixel thick already make about twice the width:
        // a selector 200 pixels wide needs more than 400. A line under the name alone would fall
        // short.
        EXPECT_GT(focused - unfocused, 2 * shown.selector->width()) << "a ring around the name";
        // Gone with the focus: back again, the ring comes back whole.
        shown.selector->setFocus(Qt::TabFocusReason);
        // Equal counts mean that the ring is drawn in full again, not just in the part that
        // happened to be repainted.
        EXPECT_EQ(markPixels(), focused);
    }
    applyTheme(lightTheme());
}

namespace {
class ElidedLabelSizeTest : public ::testing::TestWithParam<int> {};
} // namespace

// Text widths have fractions that whole-pixel advances round away; a label
// given the width it asks for must still show its text uncut.
TEST_P(ElidedLabelSizeTest, ALabelAtTheWidthItAsksForShowsItsWholeText)
{
    QFont font;
    font.setPixelSize(GetParam());
    for (const QString &text : {QStringLiteral("English (English)"), QStringLiteral("Español (Spanish)"),
                                QStringLiteral("Català (Catalan)"), QStringLiteral("日本語 (Japanese)")}) {
        SCOPED_TRACE(text.toStdString());
        ElidedLabel label(text);
        label.setFont(font);
        // The label gets exactly the size it asked for, with nothing to spare, so a width rounded
        // down by a fraction of a pixel would cut the text.
        label.resize(label.sizeHint());
        EXPECT_FALSE(label.isElided());
        // Checks the label's own answer against Qt's eliding at the same width, which returns the
        // text unchanged when it fits.
        EXPECT_EQ(label.fontMetrics().elidedText(text, Qt::ElideRight, label.contentsRect().width()), text);
        label.resize(label.sizeHint().width() / 2, label.height());
        EXPECT_TRUE(label.isElided()) << "half the width cuts it";
    }
}

// Rounding falls differently at each size and for each text, so several neighbouring pixel sizes
// are tried.
INSTANTIATE_TEST_SUITE_P(PixelSizes, ElidedLabelSizeTest, ::testing::Values(11, 13, 14, 15, 16, 17, 18, 20));

} // namespace test_language_selector
