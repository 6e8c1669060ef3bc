// The general settings page in a frame with a routed backend: what it loads,
// the three keys it sends, the theme and language that apply at once and are
// put back by a discard, and the catalogues a discard downloads again.

#include "controller/formatting.h"
#include "controller/global_functions.h"
#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "controller/shared_preferences.h"
#include "generated/l10n.h"
#include "page/home/side_panel.h"
#include "page/users/user_settings_general.h"
#include "providers/language_provider.h"
#include "providers/theme_provider.h"
#include "ui/settings_page_fixture.h"
#include "widget/kit/custom_toggle_buttons.h"
#include "widget/kit/elided_label.h"
#include "widget/kit/language_selector.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <QCoro/QCoroTimer>

#include <algorithm>
#include <functional>
#include <ostream>
#include <map>

namespace test_user_settings_general {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// The number of requests recorded on these two routes is how the tests tell whether, and how
// often, a catalogue download was started.
const QByteArray kExercises = "/wp-json/custom/v1/exercises";
const QByteArray kFoods = "/wp-json/custom/v1/foods";

// How long a translation into a language takes (5 ms unless listed), and
// how many translations started and ended.
struct TranslatorState {
    // Keyed by the target language, in milliseconds. An entry of 600 for "es" makes a Spanish
    // translation end long after an English one started later, which takes the default 5.
    std::map<QString, int> slow;
    // Equal counters mean that no translation is under way. They say nothing of a download whose
    // reply has not come in yet, because that one has not raised started.
    int started = 0;
    int ended = 0;
};

// Answers "<to>:<text>".
class PrefixTranslator final : public Translator {
public:
    // The translator itself is handed over to setTranslator, so the state is shared: the fixture
    // goes on reading the counters and setting delays through its own pointer.
    explicit PrefixTranslator(std::shared_ptr<TranslatorState> state) : state_(std::move(state)) {}

    // The arguments are taken by value because the coroutine outlives the call that started it.
    // The source language is ignored, so the prefix tells just which language was asked for.
    QCoro::Task<Translations> translate(QStringList texts, QString, QString to) override
    {
        // The local copy lives in the coroutine frame and keeps the counters valid across the
        // wait, even if this translator has been replaced and destroyed by then. Nothing after the
        // co_await may touch a member.
        auto state = state_;
        ++state->started;
        // The delay is looked up before the wait begins, so changing the map affects later
        // translations and not those already sleeping. Using find also avoids adding an entry for
        // each language asked.
        const auto it = state->slow.find(to);
        co_await QCoro::sleepFor(std::chrono::milliseconds(it == state->slow.end() ? 5 : it->second));
        Translations out;
        for (const QString &text : texts)
            out.push_back(to + u':' + text);
        // Raised after the wait with no further suspension before the result is returned, so a
        // started translation stays counted as running for its whole delay.
        ++state->ended;
        co_return out;
    }

private:
    std::shared_ptr<TranslatorState> state_;
};

// Builds a reply holding a single record. Its title is what the tests follow: "Plancha" translated
// into Spanish ends up in the catalogue as "es:Plancha".
QByteArray exercises(const char *title)
{
    return QByteArray::fromStdString(
        Json::array({Json{{"id", 1}, {"title", title}, {"content", ""}, {"exercise_difficulty", "1"}}}).dump());
}

// Same single-record shape as the exercises, with calories in place of the difficulty.
QByteArray foods(const char *title)
{
    return QByteArray::fromStdString(
        Json::array({Json{{"id", 1}, {"title", title}, {"content", ""}, {"alimento_calorias", "120"}}}).dump());
}

// Reads the global catalogue as it is at the moment of the call. A record without a title gives an
// empty string, so it still counts in the comparison instead of vanishing.
QStringList exerciseTitles()
{
    QStringList out;
    for (const Exercise &e : globalListExercises)
        out << e.postTitle.value_or(QString());
    return out;
}

QStringList foodTitles()
{
    QStringList out;
    for (const Food &f : globalListFoods)
        out << f.title;
    return out;
}

// Sets up a frame whose user record, routes and translator are all known, and offers the steps the
// tests share: opening the page, saving, answering the question and discarding.
class GeneralPageTest : public FrameTest {
protected:
    void SetUp() override
    {
        // The base comes first because the server and the fakes used below belong to it.
        FrameTest::SetUp();
        translations = std::make_shared<TranslatorState>();
        // The translator, the stored theme, the user and the routes are all in place before
        // makeFrame, so that whatever the frame reads while starting is already the test's own.
        setTranslator(std::make_unique<PrefixTranslator>(translations));
        runTask(UserPreferences().setThemeApp(false));
        globalToken = QStringLiteral("tok-123");
        globalCurrentUser.userUsername = QStringLiteral("ana");
        // These three settings differ on purpose from what the user route returns: Imperial
        // against Metrico, yyyy/MM/dd against dd-MM-yyyy, Lunes against Domingo. A test can thus
        // tell the record in memory from one that was loaded again.
        globalCurrentUser.userUnitSystem = QStringLiteral("Imperial");
        globalCurrentUser.userDateFormat = QStringLiteral("yyyy/MM/dd");
        globalCurrentUser.userStartDayWeek = QStringLiteral("Lunes");
        server.route(kUpdate, 200, "{}");
        server.route(kGetUser, 200,
                     R"({"user_username":"ana","user_unit_system":"Metrico","user_date_format":"dd-MM-yyyy",)"
                     R"("user_start_day_week":"Domingo","user_equipment":[]})");
        server.route(kExercises, 200, exercises("Plancha"));
        server.route(kFoods, 200, foods("Miel"));
        // The tests count catalogue requests from zero, for instance exactly one per route after
        // one language choice, so the start-up must not fetch the catalogues itself.
        fakes.connectivity->connected = false; // the start-up itself is beside the point
        makeFrame({420, 1000});
        // The stored language is loaded once the frame's event loop runs.
        QSignalSpy languageLoaded(&language(), &LanguageProvider::changed);
        // Waits for the look, the light theme and the language together. A language signal
        // arriving later would be counted by the tests that watch for changes. If this fails, the
        // test body is skipped but TearDown still runs.
        ASSERT_TRUE(waitUntil([&] { return frame->isLookApplied() && !theme().isDarkMode() && !languageLoaded.isEmpty(); }));
        // After the frame, which routes the snack messages to itself.
        setSnackSink([this](const QString &message) { snacks.push_back(message); });
    }

    void TearDown() override
    {
        // Nothing this test started still writes the catalogues.
        EXPECT_TRUE(waitUntil([&] { return !globalLoadingExercises && !globalLoadingFoods && downloadsEnded(); }));
        // The sink captures this fixture, so it is emptied before the fixture is destroyed.
        setSnackSink({});
        FrameTest::TearDown();
    }

    // Valid only once makeFrame has run, since it reads through the frame.
    ThemeProvider &theme() { return *frame->themeProvider(); }
    // Every catalogue download started has passed its translation, the last
    // thing it waits for.
    bool downloadsEnded() const { return translations->ended == translations->started; }
    LanguageProvider &language() { return *frame->languageProvider(); }

    // Pushes a new page and waits until it is both current and visible. The page reads the global
    // user, so a test that wants other values must set them before calling this.
    UserSettingsGeneral *open()
    {
        auto *page = new UserSettingsGeneral;
        navigator().push(page);
        EXPECT_TRUE(waitUntil([&] { return navigator().currentPage() == page && page->isVisible(); }));
        return page;
    }

    // Enters edit mode through the button a user would press, not by setting a state directly.
    UserSettingsGeneral *openEditing()
    {
        UserSettingsGeneral *page = open();
        page->editButton()->click();
        return page;
    }

    // Runs a save to its end and returns the fields of its update request. It suits successful
    // saves only, as it expects saveChanges to return true.
    Fields save(UserSettingsGeneral *page)
    {
        // Forgets earlier requests so that the count of one below, and the counts a test checks
        // afterwards, belong to this save. The routes go on answering: the user is still loaded
        // again after it.
        server.clear();
        EXPECT_TRUE(runTask(page->saveChanges()));

        EXPECT_EQ(server.count(kUpdate), 1);
        return firstUpdate(server);
    }

    // Answers the open question.
    void answer(const char *button)
    {
        // The question must already be open, so the coroutine that asks it has to be started
        // before this is called. A failed assertion returns from this helper alone, not from the
        // test.
        AppDialog *question = openDialog(QStringLiteral("confirmChangesDialog"));
        ASSERT_NE(question, nullptr);
        question->findChild<QPushButton *>(QString::fromLatin1(button))->click();
    }

    void discard(UserSettingsGeneral *page)
    {
        // A QCoro task starts running at the call and suspends at the question. Running it to its
        // end before the answer is given would wait for a reply that cannot come, hence start,
        // answer, then finish.
        auto closing = page->closeEditing();
        answer("confirmChangesNo");
        runTask(std::move(closing));
    }

    // Picks a pattern as a user would. Setting the index from code does not make QComboBox emit
    // activated, which it keeps for user choices, so the signal is emitted by hand.
    static void pickDate(UserSettingsGeneral *page, const QString &pattern)
    {
        const int index = page->dateCombo()->findText(pattern);
        // findText gives -1 for a pattern the list does not hold, and the helper then stops before
        // selecting anything.
        ASSERT_GE(index, 0);
        page->dateCombo()->setCurrentIndex(index);
        Q_EMIT page->dateCombo()->activated(index);
    }

    std::shared_ptr<TranslatorState> translations;
    // Messages in order of arrival, so back() is the latest one.
    std::vector<QString> snacks;
};

// What a record shows.
struct LoadCase {
    const char *name;
    // An empty optional stands for a setting the record lacks, which is distinct from a stored
    // value the page does not know. Both are expected to show nothing chosen.
    std::optional<QString> unit, date, day;
    // One flag per button in the order of the group: Metrico then Imperial here, Domingo then
    // Lunes for the day.
    QList<bool> unitSelection;
    QString shownDate; // empty: no pattern shown
    QList<bool> daySelection;
};

class GeneralPageLoadTest : public GeneralPageTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(GeneralPageLoadTest, ShowsTheRecordsValues)
{
    const LoadCase &c = GetParam();
    // Replaces the values from SetUp before the page is opened, since the page shows what the
    // record holds at that time.
    globalCurrentUser.userUnitSystem = c.unit;
    globalCurrentUser.userDateFormat = c.date;
    globalCurrentUser.userStartDayWeek = c.day;
    UserSettingsGeneral *page = open();
    EXPECT_EQ(page->title(), QStringLiteral("General settings"));
    EXPECT_EQ(page->unitGroup()->selection(), c.unitSelection);
    EXPECT_EQ(page->dateCombo()->currentText(), c.shownDate);
    // The count holds for the unknown pattern "d.M.yy" too: a stored pattern outside the list is
    // not added to it.
    EXPECT_EQ(page->dateCombo()->count(), 6);
    EXPECT_EQ(page->startDayGroup()->selection(), c.daySelection);
    // Theme and language do not come from the user record, so they are the same in each case: the
    // light theme and English.
    EXPECT_EQ(page->themeGroup()->selection(), (QList<bool>{true, false}));
    EXPECT_EQ(page->languageSelector()->shownText(), QStringLiteral("English (English)"));
}

INSTANTIATE_TEST_SUITE_P(
    Records, GeneralPageLoadTest,
    ::testing::Values(
        LoadCase{"metric", "Metrico", "dd/MM/yyyy", "Domingo", {true, false}, "dd/MM/yyyy", {true, false}},
        LoadCase{"imperial", "Imperial", "yyyy/MM/dd", "Lunes", {false, true}, "yyyy/MM/dd", {false, true}},
        LoadCase{"nothing stored", std::nullopt, std::nullopt, std::nullopt, {false, false}, "", {false, false}},
        LoadCase{"unknown values", "Otro", "d.M.yy", "Martes", {false, false}, "", {false, false}}),
    [](const auto &info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "nothing
        // stored" becomes "nothing_stored".
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// The keys a save sends after these edits.
struct SaveCase {
    const char *name;
    bool emptyRecord;
    // Index of the button to press: 0 is Metrico, 1 is Imperial.
    int unitPress; // -1: none
    // Empty leaves the date list untouched.
    QString datePick;
    // 0 is Domingo, 1 is Lunes, and -1 presses nothing.
    int dayPress;
    // Compared as a whole with the request, so an extra key fails the test just as a missing one
    // does.
    Fields sent;
};

class GeneralPageSaveTest : public GeneralPageTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(GeneralPageSaveTest, SendsOnlyItsThreeKeysAndReloadsTheUser)
{
    const SaveCase &c = GetParam();
    if (c.emptyRecord) {
        // A fresh record drops the three settings from SetUp, leaving just the name set on the
        // next line.
        globalCurrentUser = User();
        globalCurrentUser.userUsername = QStringLiteral("ana");
    }
    UserSettingsGeneral *page = openEditing();
    if (c.unitPress >= 0)
        page->unitGroup()->buttons().at(c.unitPress)->click();
    if (!c.datePick.isEmpty())
        pickDate(page, c.datePick);
    if (c.dayPress >= 0)
        page->startDayGroup()->buttons().at(c.dayPress)->click();
    EXPECT_EQ(save(page), c.sent);
    EXPECT_EQ(server.count(kGetUser), 1) << "the user is loaded again";
    // This value comes from the reply to the reload and not from the edit. In "all changed" the
    // page sends MM-dd-yyyy, yet the global record ends with the dd-MM-yyyy the server returned.
    EXPECT_EQ(globalCurrentUser.userDateFormat, QStringLiteral("dd-MM-yyyy"));
    EXPECT_FALSE(page->isEditing());
    // Comparing the whole list also shows that one save gives one message.
    EXPECT_EQ(snacks, std::vector<QString>{S::current().messageUpdateSuccess()});
}

// Two rules stand out here: pressing a button that is already chosen keeps it chosen, and a
// setting without a value is sent as an empty string instead of being left out.
INSTANTIATE_TEST_SUITE_P(
    Edits, GeneralPageSaveTest,
    ::testing::Values(
        SaveCase{"untouched", false, -1, "", -1,
                 {{"user_unit_system", "Imperial"}, {"user_date_format", "yyyy/MM/dd"}, {"user_start_day_week", "Lunes"}}},
        SaveCase{"all changed", false, 0, "MM-dd-yyyy", 0,
                 {{"user_unit_system", "Metrico"}, {"user_date_format", "MM-dd-yyyy"}, {"user_start_day_week", "Domingo"}}},
        SaveCase{"pressing the chosen ones", false, 1, "yyyy/MM/dd", 1,
                 {{"user_unit_system", "Imperial"}, {"user_date_format", "yyyy/MM/dd"}, {"user_start_day_week", "Lunes"}}},
        SaveCase{"empty record untouched", true, -1, "", -1,
                 {{"user_unit_system", ""}, {"user_date_format", ""}, {"user_start_day_week", ""}}},
        SaveCase{"empty record with a unit only", true, 1, "", -1,
                 {{"user_unit_system", "Imperial"}, {"user_date_format", ""}, {"user_start_day_week", ""}}}),
    [](const auto &info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(GeneralPageTest, ViewModeIgnoresEveryPress)
{
    UserSettingsGeneral *page = open();
    // Each press goes to a button that is not the chosen one (dark, Metrico, Domingo), so a press
    // that got through would show as a change.
    page->themeGroup()->buttons().at(1)->click();
    page->unitGroup()->buttons().at(0)->click();
    page->startDayGroup()->buttons().at(0)->click();
    EXPECT_FALSE(theme().isDarkMode());
    EXPECT_EQ(page->textUnitSystem(), QStringLiteral("Imperial"));
    EXPECT_EQ(page->startDayOfWeek(), QStringLiteral("Lunes"));
    EXPECT_FALSE(page->dateCombo()->isEnabled());
    // The faded selector opens no menu.
    const int menus = int(page->findChildren<QMenu *>().size());
    // The same event is sent again after entering edit mode, so that the mode is the one thing
    // that differs between no menu and a menu.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), page->languageSelector()->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(page->languageSelector(), &press);
    EXPECT_EQ(int(page->findChildren<QMenu *>().size()), menus);

    page->editButton()->click();
    EXPECT_TRUE(page->dateCombo()->isEnabled());
    // Compared with a count taken just before, so menus the selector may already own do not
    // matter.
    const int before = int(page->languageSelector()->findChildren<QMenu *>().size());
    QCoreApplication::sendEvent(page->languageSelector(), &press);
    EXPECT_EQ(int(page->languageSelector()->findChildren<QMenu *>().size()), before + 1);
    for (QMenu *menu : page->languageSelector()->findChildren<QMenu *>())
        menu->close();
}

TEST_F(GeneralPageTest, ThemeChoiceAppliesAtOnceAndIsNeverSent)
{
    UserSettingsGeneral *page = openEditing();
    QSignalSpy themeChanges(&theme(), &ThemeProvider::changed);
    // Button 0 is the light theme, which is already in force. The short wait leaves time for a
    // notification that comes late.
    page->themeGroup()->buttons().at(0)->click();
    nothingHappensFor(100);
    EXPECT_FALSE(theme().isDarkMode()) << "the mode in force changes nothing";
    EXPECT_TRUE(themeChanges.isEmpty());

    page->themeGroup()->buttons().at(1)->click();
    EXPECT_TRUE(theme().isDarkMode()) << "before anything is saved";
    // The holder notifies once the choice is stored.
    ASSERT_TRUE(waitUntil([&] { return themeChanges.size() == 1; }));
    // The stored preference is read back as well, since the theme shown and the theme kept for the
    // next start are separate.
    EXPECT_EQ(runTask(UserPreferences().getThemeApp()), std::optional(true));
    EXPECT_EQ(page->themeGroup()->selection(), (QList<bool>{false, true}));

    const Fields sent = save(page);
    // Three fields are the unit, the date format and the first day of the week, which leaves no
    // room for a theme key.
    EXPECT_EQ(sent.size(), 3u);
    EXPECT_TRUE(theme().isDarkMode()) << "a save keeps the theme";
}

TEST_F(GeneralPageTest, LanguageChoiceAppliesAtOnceDownloadsBothCataloguesAndIsNeverSent)
{
    UserSettingsGeneral *page = openEditing();
    page->languageSelector()->choose(QStringLiteral("es"));
    EXPECT_EQ(language().currentLanguage(), QStringLiteral("es"));
    // The loading flags are also down when no download has begun, so the wait asks for a filled
    // food list as well.
    ASSERT_TRUE(waitUntil([] { return !globalLoadingExercises && !globalLoadingFoods && !globalListFoods.empty(); }));
    EXPECT_EQ(server.count(kExercises), 1);
    EXPECT_EQ(server.count(kFoods), 1);
    // The prefix shows the language the reply was translated into, so this proves more than that a
    // download took place.
    EXPECT_EQ(exerciseTitles(), QStringList{"es:Plancha"});
    EXPECT_EQ(foodTitles(), QStringList{"es:Miel"});
    // The page speaks the new language, still in edit mode.
    ASSERT_TRUE(waitUntil([&] { return page->unitGroup()->buttons().at(0)->accessibleName() == S::current().unitSystemMeasureMetric(); }));
    // Guards the wait above: if the Spanish text were the same as the English one, that wait would
    // succeed without the page having changed.
    EXPECT_NE(S::current().unitSystemMeasureMetric(), QStringLiteral("Metric (kg/cm)"));
    EXPECT_TRUE(page->isEditing());
    EXPECT_TRUE(page->dateCombo()->isEnabled());

    // save clears the recorded requests, so the catalogue counts had to be checked before this
    // point.
    const Fields sent = save(page);
    EXPECT_EQ(sent, (Fields{{"user_unit_system", "Imperial"},
                            {"user_date_format", "yyyy/MM/dd"},
                            {"user_start_day_week", "Lunes"}}));
    EXPECT_EQ(language().currentLanguage(), QStringLiteral("es"));
}

TEST_F(GeneralPageTest, DiscardRestoresThemeAndLanguageAndDownloadsInTheRestoredLanguage)
{
    UserSettingsGeneral *page = openEditing();
    page->themeGroup()->buttons().at(1)->click();
    page->languageSelector()->choose(QStringLiteral("es"));
    page->unitGroup()->buttons().at(0)->click();
    // The Spanish downloads are left to finish first, so this test covers a plain discard.
    // Discarding while they still run is the subject of the supersede cases.
    ASSERT_TRUE(waitUntil([] { return !globalLoadingExercises && !globalLoadingFoods && !globalListFoods.empty(); }));

    discard(page);
    EXPECT_FALSE(page->isEditing());
    EXPECT_FALSE(theme().isDarkMode());
    EXPECT_EQ(language().currentLanguage(), QStringLiteral("en"));
    EXPECT_EQ(page->textUnitSystem(), QStringLiteral("Imperial"));
    EXPECT_EQ(page->themeGroup()->selection(), (QList<bool>{true, false}));
    ASSERT_TRUE(waitUntil([] { return !globalLoadingExercises && !globalLoadingFoods && !globalListFoods.empty(); }));
    // One request for Spanish and one for the return to English.
    EXPECT_EQ(server.count(kExercises), 2);
    EXPECT_EQ(server.count(kFoods), 2);
    EXPECT_EQ(exerciseTitles(), QStringList{"en:Plancha"});
    EXPECT_EQ(foodTitles(), QStringList{"en:Miel"});
    // A discard works on this side alone and sends no update to the server.
    EXPECT_EQ(server.count(kUpdate), 0);
    // The preferences are written asynchronously, so they are read repeatedly until the restored
    // value appears, although the theme and language in force have already changed.
    EXPECT_TRUE(waitUntil([] { return runTask(UserPreferences().getThemeApp()) == std::optional(false); }));
    EXPECT_TRUE(waitUntil([] { return runTask(UserPreferences().getLanguage()) == std::optional(QStringLiteral("en")); }));
}

TEST_F(GeneralPageTest, DiscardWithoutThemeOrLanguageChangeSwitchesAndDownloadsNothing)
{
    UserSettingsGeneral *page = openEditing();
    // Gives the discard something to undo that touches neither theme nor language.
    page->startDayGroup()->buttons().at(0)->click();
    int themeChanges = 0, languageChanges = 0;
    QObject::connect(&theme(), &ThemeProvider::changed, [&] { ++themeChanges; });
    QObject::connect(&language(), &LanguageProvider::changed, [&] { ++languageChanges; });
    discard(page);
    // A signal or request that comes late would still be counted by the checks below.
    nothingHappensFor(100);
    EXPECT_EQ(page->startDayOfWeek(), QStringLiteral("Lunes"));
    EXPECT_EQ(themeChanges, 0);
    EXPECT_EQ(languageChanges, 0);
    EXPECT_EQ(server.count(kExercises), 0);
    EXPECT_EQ(server.count(kFoods), 0);
}

// A language change, then a discard (or another choice in the selector):
// the download started for the abandoned language must not fill the
// catalogue, even when it is the last to end.
struct SupersedeCase {
    const char *name;
    bool throughSelector; // else the page's discard
    bool replyLast;       // else its translation ends last
};

class GeneralPageSupersedeTest : public GeneralPageTest, public ::testing::WithParamInterface<SupersedeCase> {};

TEST_P(GeneralPageSupersedeTest, OnlyTheDownloadForTheLanguageInForceFillsTheCatalogue)
{
    const SupersedeCase &c = GetParam();
    UserSettingsGeneral *page = openEditing();
    // Two ways for the abandoned download to end last: its reply comes in late, or its reply is
    // prompt and the translation is slow. They reach the point of filling the catalogue along
    // different paths.
    if (c.replyLast) {
        server.route(kExercises, RecordingServer::CannedReply{200, exercises("Viejo"), "application/json", 600});
        server.route(kFoods, RecordingServer::CannedReply{200, foods("Viejo"), "application/json", 600});
    } else {
        server.route(kExercises, 200, exercises("Viejo"));
        server.route(kFoods, 200, foods("Viejo"));
        // Spanish takes 600 ms while English and French keep the default 5, so the newer
        // translation overtakes the older one.
        translations->slow[QStringLiteral("es")] = 600;
    }
    page->languageSelector()->choose(QStringLiteral("es"));
    // Both Spanish requests must have reached the server before the routes change below. Otherwise
    // they would be answered with "Nuevo" and the two downloads could no longer be told apart.
    ASSERT_TRUE(waitUntil([&] { return server.count(kExercises) == 1 && server.count(kFoods) == 1; }));
    // The replies are in, their translations still run.
    if (!c.replyLast) {
        // One translation for each catalogue, so two show that both old replies are being
        // translated when the language changes again.
        ASSERT_TRUE(waitUntil([&] { return translations->started == 2; }));
    }
    // Requests from here on get the new title. With the prefix, an entry tells both its reply and
    // its language: "es:Viejo" would be the abandoned download, "en:Nuevo" or "fr:Nuevo" the one
    // in force.
    server.route(kExercises, 200, exercises("Nuevo"));
    server.route(kFoods, 200, foods("Nuevo"));

    if (c.throughSelector)
        page->languageSelector()->choose(QStringLiteral("fr"));
    else
        discard(page);
    const QString expected = QString(c.throughSelector ? "fr" : "en") + QStringLiteral(":Nuevo");
    EXPECT_EQ(language().currentLanguage(), c.throughSelector ? QStringLiteral("fr") : QStringLiteral("en"));
    // The wait after this one needs started to be 4, two catalogues in two languages, and not just
    // equal to ended. With late replies the new translations can be finished, 2 of 2, while the
    // old replies are still on their way.
    ASSERT_TRUE(waitUntil([&] { return server.count(kExercises) == 2 && server.count(kFoods) == 2; }));
    // Until the abandoned downloads have ended too.
    ASSERT_TRUE(waitUntil([&] { return translations->started == 4 && downloadsEnded(); }));
    EXPECT_EQ(exerciseTitles(), QStringList{expected});
    EXPECT_EQ(foodTitles(), QStringList{expected});
    // The abandoned download must not leave a flag up either, even though its result was dropped.
    EXPECT_FALSE(globalLoadingExercises);
    EXPECT_FALSE(globalLoadingFoods);
}

// The cases are the two ways to leave Spanish crossed with the two ways for its download to end
// last.
INSTANTIATE_TEST_SUITE_P(Paths, GeneralPageSupersedeTest,
                         ::testing::Values(SupersedeCase{"discard_first_reply_last", false, true},
                                           SupersedeCase{"discard_first_translation_last", false, false},
                                           SupersedeCase{"selector_first_reply_last", true, true},
                                           SupersedeCase{"selector_first_translation_last", true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(GeneralPageTest, DateHeadingKeepsTheStoredPatternUntilTheSaveSucceeds)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    UserSettingsGeneral *page = openEditing();
    EXPECT_EQ(page->dateHeading()->text(), QStringLiteral("Date format (%1)").arg(isolated(today)));
    // The pick changes selectedDateFormat at once, while the heading goes on showing the stored
    // pattern.
    pickDate(page, QStringLiteral("dd-MM-yyyy"));
    EXPECT_EQ(page->selectedDateFormat(), QStringLiteral("dd-MM-yyyy"));
    EXPECT_EQ(page->dateHeading()->text(), QStringLiteral("Date format (%1)").arg(isolated(today)));
    // The record loaded after the save holds dd-MM-yyyy, the same pattern as the pick, so the
    // heading is expected in it.
    save(page);
    EXPECT_EQ(page->dateHeading()->text(),
              QStringLiteral("Date format (%1)")
                  .arg(isolated(QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")))));
}

TEST_F(GeneralPageTest, FailedSaveKeepsEditModeAndTheQuestionCanBeAskedAgain)
{
    // Replaces the successful route from SetUp for the rest of the test, so the second attempt,
    // through the question, fails as well.
    server.route(kUpdate, 500, "{}");
    UserSettingsGeneral *page = openEditing();
    page->themeGroup()->buttons().at(1)->click();
    page->unitGroup()->buttons().at(0)->click();
    EXPECT_FALSE(runTask(page->saveChanges()));
    EXPECT_TRUE(page->isEditing());
    EXPECT_EQ(page->textUnitSystem(), QStringLiteral("Metrico"));
    EXPECT_TRUE(theme().isDarkMode()) << "the theme chosen stays applied";
    // The latest message is checked, as this failure need not be the first thing reported.
    EXPECT_EQ(snacks.back(), S::current().messageUpdateError());

    // The back action asks; "Yes" fails again and the page stays.
    const int depth = navigator().depth();
    // The task runs as far as the question and waits there, as in discard. Its result says whether
    // the page may be left.
    auto leaving = page->mayPop();
    answer("confirmChangesYes");
    // Answering "Yes" saves first, and a failed save turns into a refusal to leave, so no edit is
    // lost.
    EXPECT_FALSE(runTask(std::move(leaving)));
    EXPECT_TRUE(page->isEditing());
    EXPECT_EQ(navigator().depth(), depth);

    // "No" lets it go, with the theme put back.
    leaving = page->mayPop();
    answer("confirmChangesNo");
    EXPECT_TRUE(runTask(std::move(leaving)));
    // Metrico was never stored, and the dark theme, though applied and kept through two failed
    // saves, is undone too.
    EXPECT_FALSE(theme().isDarkMode());
}

// ---- What the keys and a screen reader get ------------------------------------------------------------------

QWidget *focused()
{
    // Null when no widget has the keys, which callers must allow for.
    return QApplication::focusWidget();
}

// Text for failure messages, such as "QPushButton panelGeneral". A null widget is allowed and
// gives "nothing".
std::string nameOf(const QWidget *w)
{
    return w ? std::string(w->metaObject()->className()) + " " + w->objectName().toStdString() : "nothing";
}

QAccessibleInterface *readerOf(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// The nearest group the reader puts the interface in, or null.
QAccessibleInterface *groupOf(QAccessibleInterface *item)
{
    // The climb starts at the parent, so an interface that is itself a group is not its own
    // answer. A null item gives null.
    for (QAccessibleInterface *up = item ? item->parent() : nullptr; up; up = up->parent()) {
        if (up->role() == QAccessible::Grouping)
            return up;
    }
    return nullptr;
}

// The page's window active with the keys free for it: the start-up's
// connection error put out of the way.
void takeKeys(UserSettingsGeneral *page)
{
    for (AppDialog *dialog : page->window()->findChildren<AppDialog *>())
        dialog->hide();
    // Activation is a request to the window system and may take effect later, hence the wait. Key
    // tests need it, because QApplication::focusWidget is null while no window of the application
    // is active.
    page->window()->activateWindow();
    ASSERT_TRUE(waitUntil([page] { return QApplication::activeWindow() == page->window(); }));
}

// A group of the form: its heading, and the choices read inside it.
struct GroupCase {
    const char *name;
    // A function instead of a pointer, because the table is built before there is a page.
    std::function<ToggleButtonGroup *(UserSettingsGeneral *)> group;
    // Called at the time of the check, so the heading is the one in the language then in force.
    std::function<QString()> heading;
};

const GroupCase kGroups[] = {
    {"Theme", [](UserSettingsGeneral *p) { return p->themeGroup(); }, [] { return S::current().theme(); }},
    {"Units", [](UserSettingsGeneral *p) { return p->unitGroup(); },
     [] { return S::current().unitSystemMeasureLabel(); }},
    {"StartDay", [](UserSettingsGeneral *p) { return p->startDayGroup(); },
     [] { return S::current().startDayOfWeek(); }},
};

TEST_F(GeneralPageTest, AReaderHearsTheTitleTheHeadingsAndEachFieldByItsLabel)
{
    UserSettingsGeneral *page = open();
    auto *title = page->findChild<ElidedLabel *>(QStringLiteral("titleBarTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(readerOf(title)->role(), QAccessible::StaticText);
    EXPECT_EQ(readerOf(title)->text(QAccessible::Name), QStringLiteral("General settings"));

    QAccessibleInterface *selector = readerOf(page->languageSelector());
    EXPECT_EQ(selector->role(), QAccessible::ComboBox);
    EXPECT_EQ(selector->text(QAccessible::Name), QStringLiteral("Language"));
    EXPECT_EQ(selector->text(QAccessible::Value), QStringLiteral("English (English)"));
    EXPECT_EQ(selector->text(QAccessible::Description), QStringLiteral("English (English)"));
    // With no children, a reader does not come across the shown language again as a text of its
    // own.
    EXPECT_EQ(selector->childCount(), 0) << "the language is its value, not a second text";
    QAccessibleInterface *languageGroup = groupOf(selector);
    ASSERT_NE(languageGroup, nullptr) << "the selector is read outside any group";
    EXPECT_EQ(languageGroup->text(QAccessible::Name), QStringLiteral("Language"));

    QAccessibleInterface *date = readerOf(page->dateCombo());
    EXPECT_EQ(date->text(QAccessible::Name), QStringLiteral("Date format"));
    EXPECT_EQ(readerOf(page->dateHeading())->role(), QAccessible::StaticText);

    // Each group is checked twice over: its heading is read as text, and each of its choices is
    // found inside a group with the same name.
    for (const GroupCase &c : kGroups) {
        SCOPED_TRACE(c.name);
        ToggleButtonGroup *group = c.group(page);
        auto *heading = group->findChild<ElidedLabel *>(QStringLiteral("toggleGroupTitle"));
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(readerOf(heading)->role(), QAccessible::StaticText);
        EXPECT_EQ(readerOf(heading)->text(QAccessible::Name), c.heading());
        for (QPushButton *button : group->buttons()) {
            QAccessibleInterface *radio = readerOf(button);
            EXPECT_EQ(radio->role(), QAccessible::RadioButton);
            QAccessibleInterface *inside = groupOf(radio);
            ASSERT_NE(inside, nullptr) << "a choice is read outside its group";
            EXPECT_EQ(inside->text(QAccessible::Name), c.heading());
            // Checks the object as well as the name, so an outer group with the same heading would
            // not pass.
            EXPECT_EQ(inside->object(), group);
        }
    }
}

// Not editing, the choices show what is chosen but take no keys and are
// read as unavailable; editing, each group is one Tab stop.
TEST_F(GeneralPageTest, ChoicesTakeTheKeysOnlyWhileEditing)
{
    UserSettingsGeneral *page = open();
    for (const GroupCase &c : kGroups) {
        SCOPED_TRACE(c.name);
        const QList<QPushButton *> buttons = c.group(page)->buttons();
        const QList<bool> chosen = c.group(page)->selection();
        // The record from SetUp gives every group a value, so exactly one flag is set in each.
        EXPECT_EQ(std::count(chosen.begin(), chosen.end(), true), 1) << "the choice shows";
        for (QPushButton *button : buttons) {
            EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
            const QAccessible::State state = readerOf(button)->state();
            EXPECT_TRUE(state.disabled);
            EXPECT_FALSE(state.focusable);
            // The accessible state holds its flags as integer bit-fields, so they are turned into
            // bool before being compared.
            EXPECT_EQ(bool(state.checked), button->isChecked());
        }
    }
    EXPECT_TRUE(readerOf(page->languageSelector())->state().disabled);

    page->editButton()->click();
    for (const GroupCase &c : kGroups) {
        SCOPED_TRACE(c.name);
        for (QPushButton *button : c.group(page)->buttons()) {
            const QAccessible::State state = readerOf(button)->state();
            EXPECT_FALSE(state.disabled);
            // This holds for the choices that are not chosen too. Being focusable is separate from
            // being a Tab stop, which the arrow tests check through the focus policy.
            EXPECT_EQ(bool(state.focusable), true);
        }
    }
    EXPECT_FALSE(readerOf(page->languageSelector())->state().disabled);
}

TEST_F(GeneralPageTest, TabVisitsTheLanguageFirstThenOneStopPerGroup)
{
    UserSettingsGeneral *page = openEditing();
    // Used to tell the fields from the rest of the window, whose own stops, such as title bar
    // buttons, are passed over.
    QWidget *form = page->findChild<QWidget *>(QStringLiteral("generalForm"));
    ASSERT_NE(form, nullptr);
    takeKeys(page);
    page->setFocus();
    std::vector<QWidget *> stops;
    // Five stops are expected, but the loop collects up to six so that a superfluous one is
    // caught. The limit of 20 presses ends it when there are fewer to find.
    for (int i = 0; i < 20 && stops.size() < 6; ++i) {
        // Each press goes to the widget that has the keys by then, or to the page if none has.
        QTest::keyClick(focused() ? focused() : page, Qt::Key_Tab);
        // A widget met before is skipped, so going round the window a second time does not add
        // stops.
        if (focused() && form->isAncestorOf(focused()) &&
            std::find(stops.begin(), stops.end(), focused()) == stops.end())
            stops.push_back(focused());
    }
    // In each group the stop is the chosen button: light at 0, Imperial at 1, Lunes at 1. The
    // other choices are not stops.
    const std::vector<QWidget *> expected{page->languageSelector(), page->themeGroup()->buttons().at(0),
                                          page->unitGroup()->buttons().at(1), page->dateCombo(),
                                          page->startDayGroup()->buttons().at(1)};
    // The sizes must match before the loop below indexes both lists.
    ASSERT_EQ(stops.size(), expected.size());
    for (std::size_t i = 0; i < stops.size(); ++i)
        EXPECT_EQ(stops[i], expected[i]) << "stop " << i << " is " << nameOf(stops[i]);
}

// The arrows move along a group's choices and choose, around its ends.
struct ArrowCase {
    const char *name;
    Qt::Key key;
    // Under right-to-left the Left arrow moves on to the next choice instead of back.
    Qt::LayoutDirection direction;
    QString unit; // chosen after the key, from Imperial
};

// GoogleTest finds this by the type of its argument and uses it to print the parameter. Without it
// the report would show the bytes of the struct.
void PrintTo(const ArrowCase &c, std::ostream *out)
{
    *out << c.name;
}

class GeneralPageArrowTest : public GeneralPageTest, public ::testing::WithParamInterface<ArrowCase> {};

TEST_P(GeneralPageArrowTest, ArrowsMoveAlongTheChoicesAndChoose)
{
    const ArrowCase &c = GetParam();
    UserSettingsGeneral *page = openEditing();
    takeKeys(page);
    page->unitGroup()->setLayoutDirection(c.direction);
    QPushButton *imperial = page->unitGroup()->buttons().at(1);
    // The start is Imperial, the last of the two choices, so a step forward has to wrap around.
    imperial->setFocus(Qt::TabFocusReason);
    QTest::keyClick(imperial, c.key);
    const int chosen = c.unit == QStringLiteral("Metrico") ? 0 : 1;
    EXPECT_EQ(page->textUnitSystem(), c.unit);
    EXPECT_EQ(focused(), page->unitGroup()->buttons().at(chosen)) << "the keys are on " << nameOf(focused());
    EXPECT_TRUE(page->unitGroup()->buttons().at(chosen)->isChecked());
    EXPECT_EQ(page->unitGroup()->buttons().at(chosen)->focusPolicy(), Qt::StrongFocus) << "Tab comes back to it";
    // The other choice may keep click focus but must not take Tab, or the group would become two
    // stops.
    EXPECT_EQ(page->unitGroup()->buttons().at(1 - chosen)->focusPolicy() & Qt::TabFocus, 0);
}

// With two choices, any move from Imperial at index 1 lands on Metrico at index 0, whether one
// back or one on around the end. Home is not handled and leaves the choice alone.
INSTANTIATE_TEST_SUITE_P(
    Keys, GeneralPageArrowTest,
    ::testing::Values(ArrowCase{"LeftGoesBack", Qt::Key_Left, Qt::LeftToRight, QStringLiteral("Metrico")},
                      ArrowCase{"UpGoesBack", Qt::Key_Up, Qt::LeftToRight, QStringLiteral("Metrico")},
                      ArrowCase{"DownWrapsToTheFirst", Qt::Key_Down, Qt::LeftToRight, QStringLiteral("Metrico")},
                      ArrowCase{"RightToLeftLeftGoesOn", Qt::Key_Left, Qt::RightToLeft, QStringLiteral("Metrico")},
                      ArrowCase{"HomeDoesNothing", Qt::Key_Home, Qt::LeftToRight, QStringLiteral("Imperial")}),
    [](const auto &info) { return std::string(info.param.name); });

// Choosing a language with the keys builds the form anew in it; the keys
// stay on the language selector.
TEST_F(GeneralPageTest, ALanguageChosenWithTheKeysKeepsThemOnTheSelector)
{
    UserSettingsGeneral *page = openEditing();
    takeKeys(page);
    // A QPointer turns null when its widget is destroyed, which is how the test sees that the form
    // was really replaced.
    QPointer<LanguageSelector> before = page->languageSelector();
    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before, Qt::Key_Return);
    QMenu *menu = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return menu && menu->isVisible();
    }));
    // The position in languageKeys is used as the position in the menu, so the menu has to list
    // the languages in that order.
    const int es = int(languageKeys.indexOf(QStringLiteral("es")));
    ASSERT_GE(es, 0);
    menu->setActiveAction(menu->actions().at(es));
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return language().currentLanguage() == QStringLiteral("es"); }));
    ASSERT_TRUE(waitUntil([&] { return before.isNull(); })) << "the form was not built anew";
    // Where the keys are in the window (the catalogue downloads' progress may
    // hold the active window meanwhile).
    ASSERT_TRUE(waitUntil([&] { return page->window()->focusWidget() == page->languageSelector(); }))
        << "the keys are on " << nameOf(page->window()->focusWidget());
    // The selector is fetched from the page again, since the one the test started with is gone.
    EXPECT_EQ(readerOf(page->languageSelector())->text(QAccessible::Name), S::current().language());
    EXPECT_EQ(readerOf(page->languageSelector())->text(QAccessible::Value), getLanguageName(QStringLiteral("es")));
}

TEST_F(GeneralPageTest, SidePanelEntryPushesThePage)
{
    // An empty page stands in as the place the panel is opened from.
    auto *host = new QWidget;
    navigator().push(host);
    ASSERT_TRUE(waitUntil([&] { return navigator().currentPage() == host && host->isVisible(); }));
    auto *panel = new SidePanel(host);
    panel->open();
    // The entry is found by its object name, which does not depend on the language.
    auto *entry = panel->findChild<QPushButton *>(QStringLiteral("panelGeneral"));
    ASSERT_NE(entry, nullptr);
    entry->click();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<UserSettingsGeneral *>(navigator().currentPage()) != nullptr; }));
    auto *page = qobject_cast<UserSettingsGeneral *>(navigator().currentPage());
    EXPECT_TRUE(page->isVisible());
    // The panel must open the page in view mode, as a direct push does.
    EXPECT_FALSE(page->isEditing());
}

} // namespace

} // namespace test_user_settings_general
