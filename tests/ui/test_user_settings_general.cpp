// The general settings page in a frame with a routed backend: what it loads,
// the three keys it sends, the theme and language that apply at once and are
// put back by a discard, and the catalogues a discard downloads again.

#include "controller/formatting.h"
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

#include <QComboBox>
#include <QDate>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include <QCoro/QCoroTimer>

#include <algorithm>
#include <map>

namespace test_user_settings_general {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

const QByteArray kExercises = "/wp-json/custom/v1/exercises";
const QByteArray kFoods = "/wp-json/custom/v1/foods";

// How long a translation into a language takes (5 ms unless listed), and
// how many translations started and ended.
struct TranslatorState {
    std::map<QString, int> slow;
    int started = 0;
    int ended = 0;
};

// Answers "<to>:<text>".
class PrefixTranslator final : public Translator {
public:
    explicit PrefixTranslator(std::shared_ptr<TranslatorState> state) : state_(std::move(state)) {}

    QCoro::Task<Translations> translate(QStringList texts, QString, QString to) override
    {
        auto state = state_;
        ++state->started;
        const auto it = state->slow.find(to);
        co_await QCoro::sleepFor(std::chrono::milliseconds(it == state->slow.end() ? 5 : it->second));
        Translations out;
        for (const QString &text : texts)
            out.push_back(to + u':' + text);
        ++state->ended;
        co_return out;
    }

private:
    std::shared_ptr<TranslatorState> state_;
};

QByteArray exercises(const char *title)
{
    return QByteArray::fromStdString(
        Json::array({Json{{"id", 1}, {"title", title}, {"content", ""}, {"exercise_difficulty", "1"}}}).dump());
}

QByteArray foods(const char *title)
{
    return QByteArray::fromStdString(
        Json::array({Json{{"id", 1}, {"title", title}, {"content", ""}, {"alimento_calorias", "120"}}}).dump());
}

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

class GeneralPageTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        translations = std::make_shared<TranslatorState>();
        setTranslator(std::make_unique<PrefixTranslator>(translations));
        runTask(UserPreferences().setThemeApp(false));
        globalToken = QStringLiteral("tok-123");
        globalCurrentUser.userUsername = QStringLiteral("ana");
        globalCurrentUser.userUnitSystem = QStringLiteral("Imperial");
        globalCurrentUser.userDateFormat = QStringLiteral("yyyy/MM/dd");
        globalCurrentUser.userStartDayWeek = QStringLiteral("Lunes");
        server.route(kUpdate, 200, "{}");
        server.route(kGetUser, 200,
                     R"({"user_username":"ana","user_unit_system":"Metrico","user_date_format":"dd-MM-yyyy",)"
                     R"("user_start_day_week":"Domingo","user_equipment":[]})");
        server.route(kExercises, 200, exercises("Plancha"));
        server.route(kFoods, 200, foods("Miel"));
        fakes.connectivity->connected = false; // the start-up itself is beside the point
        makeFrame({420, 1000});
        // The stored language is loaded once the frame's event loop runs.
        QSignalSpy languageLoaded(&language(), &LanguageProvider::changed);
        ASSERT_TRUE(waitUntil([&] { return frame->isLookApplied() && !theme().isDarkMode() && !languageLoaded.isEmpty(); }));
        // After the frame, which routes the snack messages to itself.
        setSnackSink([this](const QString &message) { snacks.push_back(message); });
    }

    void TearDown() override
    {
        // Nothing this test started still writes the catalogues.
        EXPECT_TRUE(waitUntil([&] { return !globalLoadingExercises && !globalLoadingFoods && downloadsEnded(); }));
        setSnackSink({});
        FrameTest::TearDown();
    }

    ThemeProvider &theme() { return *frame->themeProvider(); }
    // Every catalogue download started has passed its translation, the last
    // thing it waits for.
    bool downloadsEnded() const { return translations->ended == translations->started; }
    LanguageProvider &language() { return *frame->languageProvider(); }

    UserSettingsGeneral *open()
    {
        auto *page = new UserSettingsGeneral;
        navigator().push(page);
        EXPECT_TRUE(waitUntil([&] { return navigator().currentPage() == page && page->isVisible(); }));
        return page;
    }

    UserSettingsGeneral *openEditing()
    {
        UserSettingsGeneral *page = open();
        page->editButton()->click();
        return page;
    }

    Fields save(UserSettingsGeneral *page)
    {
        server.clear();
        EXPECT_TRUE(runTask(page->saveChanges()));

        EXPECT_EQ(server.count(kUpdate), 1);
        return firstUpdate(server);
    }

    // Answers the open question.
    void answer(const char *button)
    {
        AppDialog *question = openDialog(QStringLiteral("confirmChangesDialog"));
        ASSERT_NE(question, nullptr);
        question->findChild<QPushButton *>(QString::fromLatin1(button))->click();
    }

    void discard(UserSettingsGeneral *page)
    {
        auto closing = page->closeEditing();
        answer("confirmChangesNo");
        runTask(std::move(closing));
    }

    static void pickDate(UserSettingsGeneral *page, const QString &pattern)
    {
        const int index = page->dateCombo()->findText(pattern);
        ASSERT_GE(index, 0);
        page->dateCombo()->setCurrentIndex(index);
        Q_EMIT page->dateCombo()->activated(index);
    }

    std::shared_ptr<TranslatorState> translations;
    std::vector<QString> snacks;
};

// What a record shows.
struct LoadCase {
    const char *name;
    std::optional<QString> unit, date, day;
    QList<bool> unitSelection;
    QString shownDate; // empty: no pattern shown
    QList<bool> daySelection;
};

class GeneralPageLoadTest : public GeneralPageTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(GeneralPageLoadTest, ShowsTheRecordsValues)
{
    const LoadCase &c = GetParam();
    globalCurrentUser.userUnitSystem = c.unit;
    globalCurrentUser.userDateFormat = c.date;
    globalCurrentUser.userStartDayWeek = c.day;
    UserSettingsGeneral *page = open();
    EXPECT_EQ(page->title(), QStringLiteral("General settings"));
    EXPECT_EQ(page->unitGroup()->selection(), c.unitSelection);
    EXPECT_EQ(page->dateCombo()->currentText(), c.shownDate);
    EXPECT_EQ(page->dateCombo()->count(), 6);
    EXPECT_EQ(page->startDayGroup()->selection(), c.daySelection);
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
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// The keys a save sends after these edits.
struct SaveCase {
    const char *name;
    bool emptyRecord;
    int unitPress; // -1: none
    QString datePick;
    int dayPress;
    Fields sent;
};

class GeneralPageSaveTest : public GeneralPageTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(GeneralPageSaveTest, SendsOnlyItsThreeKeysAndReloadsTheUser)
{
    const SaveCase &c = GetParam();
    if (c.emptyRecord) {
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
    EXPECT_EQ(globalCurrentUser.userDateFormat, QStringLiteral("dd-MM-yyyy"));
    EXPECT_FALSE(page->isEditing());
    EXPECT_EQ(snacks, std::vector<QString>{S::current().messageUpdateSuccess()});
}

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
    page->themeGroup()->buttons().at(1)->click();
    page->unitGroup()->buttons().at(0)->click();
    page->startDayGroup()->buttons().at(0)->click();
    EXPECT_FALSE(theme().isDarkMode());
    EXPECT_EQ(page->textUnitSystem(), QStringLiteral("Imperial"));
    EXPECT_EQ(page->startDayOfWeek(), QStringLiteral("Lunes"));
    EXPECT_FALSE(page->dateCombo()->isEnabled());
    // The faded selector opens no menu.
    const int menus = int(page->findChildren<QMenu *>().size());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), page->languageSelector()->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(page->languageSelector(), &press);
    EXPECT_EQ(int(page->findChildren<QMenu *>().size()), menus);

    page->editButton()->click();
    EXPECT_TRUE(page->dateCombo()->isEnabled());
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
    page->themeGroup()->buttons().at(0)->click();
    nothingHappensFor(100);
    EXPECT_FALSE(theme().isDarkMode()) << "the mode in force changes nothing";
    EXPECT_TRUE(themeChanges.isEmpty());

    page->themeGroup()->buttons().at(1)->click();
    EXPECT_TRUE(theme().isDarkMode()) << "before anything is saved";
    // The holder notifies once the choice is stored.
    ASSERT_TRUE(waitUntil([&] { return themeChanges.size() == 1; }));
    EXPECT_EQ(runTask(UserPreferences().getThemeApp()), std::optional(true));
    EXPECT_EQ(page->themeGroup()->selection(), (QList<bool>{false, true}));

    const Fields sent = save(page);
    EXPECT_EQ(sent.size(), 3u);
    EXPECT_TRUE(theme().isDarkMode()) << "a save keeps the theme";
}

TEST_F(GeneralPageTest, LanguageChoiceAppliesAtOnceDownloadsBothCataloguesAndIsNeverSent)
{
    UserSettingsGeneral *page = openEditing();
    page->languageSelector()->choose(QStringLiteral("es"));
    EXPECT_EQ(language().currentLanguage(), QStringLiteral("es"));
    ASSERT_TRUE(waitUntil([] { return !globalLoadingExercises && !globalLoadingFoods && !globalListFoods.empty(); }));
    EXPECT_EQ(server.count(kExercises), 1);
    EXPECT_EQ(server.count(kFoods), 1);
    EXPECT_EQ(exerciseTitles(), QStringList{"es:Plancha"});
    EXPECT_EQ(foodTitles(), QStringList{"es:Miel"});
    // The page speaks the new language, still in edit mode.
    ASSERT_TRUE(waitUntil([&] { return page->unitGroup()->buttons().at(0)->accessibleName() == S::current().unitSystemMeasureMetric(); }));
    EXPECT_NE(S::current().unitSystemMeasureMetric(), QStringLiteral("Metric (kg/cm)"));
    EXPECT_TRUE(page->isEditing());
    EXPECT_TRUE(page->dateCombo()->isEnabled());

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
    ASSERT_TRUE(waitUntil([] { return !globalLoadingExercises && !globalLoadingFoods && !globalListFoods.empty(); }));

    discard(page);
    EXPECT_FALSE(page->isEditing());
    EXPECT_FALSE(theme().isDarkMode());
    EXPECT_EQ(language().currentLanguage(), QStringLiteral("en"));
    EXPECT_EQ(page->textUnitSystem(), QStringLiteral("Imperial"));
    EXPECT_EQ(page->themeGroup()->selection(), (QList<bool>{true, false}));
    ASSERT_TRUE(waitUntil([] { return !globalLoadingExercises && !globalLoadingFoods && !globalListFoods.empty(); }));
    EXPECT_EQ(server.count(kExercises), 2);
    EXPECT_EQ(server.count(kFoods), 2);
    EXPECT_EQ(exerciseTitles(), QStringList{"en:Plancha"});
    EXPECT_EQ(foodTitles(), QStringList{"en:Miel"});
    EXPECT_EQ(server.count(kUpdate), 0);
    EXPECT_TRUE(waitUntil([] { return runTask(UserPreferences().getThemeApp()) == std::optional(false); }));
    EXPECT_TRUE(waitUntil([] { return runTask(UserPreferences().getLanguage()) == std::optional(QStringLiteral("en")); }));
}

TEST_F(GeneralPageTest, DiscardWithoutThemeOrLanguageChangeSwitchesAndDownloadsNothing)
{
    UserSettingsGeneral *page = openEditing();
    page->startDayGroup()->buttons().at(0)->click();
    int themeChanges = 0, languageChanges = 0;
    QObject::connect(&theme(), &ThemeProvider::changed, [&] { ++themeChanges; });
    QObject::connect(&language(), &LanguageProvider::changed, [&] { ++languageChanges; });
    discard(page);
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
    if (c.replyLast) {
        server.route(kExercises, RecordingServer::CannedReply{200, exercises("Viejo"), "application/json", 600});
        server.route(kFoods, RecordingServer::CannedReply{200, foods("Viejo"), "application/json", 600});
    } else {
        server.route(kExercises, 200, exercises("Viejo"));
        server.route(kFoods, 200, foods("Viejo"));
        translations->slow[QStringLiteral("es")] = 600;
    }
    page->languageSelector()->choose(QStringLiteral("es"));
    ASSERT_TRUE(waitUntil([&] { return server.count(kExercises) == 1 && server.count(kFoods) == 1; }));
    if (!c.replyLast) // the replies are in, their translations still run
        ASSERT_TRUE(waitUntil([&] { return translations->started == 2; }));
    server.route(kExercises, 200, exercises("Nuevo"));
    server.route(kFoods, 200, foods("Nuevo"));

    if (c.throughSelector)
        page->languageSelector()->choose(QStringLiteral("fr"));
    else
        discard(page);
    const QString expected = QString(c.throughSelector ? "fr" : "en") + QStringLiteral(":Nuevo");
    EXPECT_EQ(language().currentLanguage(), c.throughSelector ? QStringLiteral("fr") : QStringLiteral("en"));
    ASSERT_TRUE(waitUntil([&] { return server.count(kExercises) == 2 && server.count(kFoods) == 2; }));
    // Until the abandoned downloads have ended too.
    ASSERT_TRUE(waitUntil([&] { return translations->started == 4 && downloadsEnded(); }));
    EXPECT_EQ(exerciseTitles(), QStringList{expected});
    EXPECT_EQ(foodTitles(), QStringList{expected});
    EXPECT_FALSE(globalLoadingExercises);
    EXPECT_FALSE(globalLoadingFoods);
}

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
    pickDate(page, QStringLiteral("dd-MM-yyyy"));
    EXPECT_EQ(page->selectedDateFormat(), QStringLiteral("dd-MM-yyyy"));
    EXPECT_EQ(page->dateHeading()->text(), QStringLiteral("Date format (%1)").arg(isolated(today)));
    save(page);
    EXPECT_EQ(page->dateHeading()->text(),
              QStringLiteral("Date format (%1)")
                  .arg(isolated(QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")))));
}

TEST_F(GeneralPageTest, FailedSaveKeepsEditModeAndTheQuestionCanBeAskedAgain)
{
    server.route(kUpdate, 500, "{}");
    UserSettingsGeneral *page = openEditing();
    page->themeGroup()->buttons().at(1)->click();
    page->unitGroup()->buttons().at(0)->click();
    EXPECT_FALSE(runTask(page->saveChanges()));
    EXPECT_TRUE(page->isEditing());
    EXPECT_EQ(page->textUnitSystem(), QStringLiteral("Metrico"));
    EXPECT_TRUE(theme().isDarkMode()) << "the theme chosen stays applied";
    EXPECT_EQ(snacks.back(), S::current().messageUpdateError());

    // The back action asks; "Yes" fails again and the page stays.
    const int depth = navigator().depth();
    auto leaving = page->mayPop();
    answer("confirmChangesYes");
    EXPECT_FALSE(runTask(std::move(leaving)));
    EXPECT_TRUE(page->isEditing());
    EXPECT_EQ(navigator().depth(), depth);

    // "No" lets it go, with the theme put back.
    leaving = page->mayPop();
    answer("confirmChangesNo");
    EXPECT_TRUE(runTask(std::move(leaving)));
    EXPECT_FALSE(theme().isDarkMode());
}

TEST_F(GeneralPageTest, SidePanelEntryPushesThePage)
{
    auto *host = new QWidget;
    navigator().push(host);
    ASSERT_TRUE(waitUntil([&] { return navigator().currentPage() == host && host->isVisible(); }));
    auto *panel = new SidePanel(host);
    panel->open();
    auto *entry = panel->findChild<QPushButton *>(QStringLiteral("panelGeneral"));
    ASSERT_NE(entry, nullptr);
    entry->click();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<UserSettingsGeneral *>(navigator().currentPage()) != nullptr; }));
    auto *page = qobject_cast<UserSettingsGeneral *>(navigator().currentPage());
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(page->isEditing());
}

} // namespace

} // namespace test_user_settings_general
