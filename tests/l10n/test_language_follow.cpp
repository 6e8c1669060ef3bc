// Screens follow a language change at once: each kind is built in one
// language, the language is switched (twice), and no text of the earlier
// language that the new one says differently is left on it.

#include "page/login/forgot_password_page.h"
#include "page/login/login_page.h"
#include "page/login/register_page.h"
#include "page/fittools/utils_page.h"
#include "page/users/assistant_configuration.h"
#include "page/users/faq_page.h"
#include "page/users/notifications_page.h"
#include "page/users/user_settings_account.h"
#include "page/users/user_settings_general.h"
#include "page/users/user_settings_training_plan.h"
#include "page/activities/activity_info_dialog.h"
#include "page/activities/activity_list.h"
#include "page/activities/activity_page.h"
#include "page/crono/crono_page.h"
#include "page/exercises/exercise_filter_sheet.h"
#include "page/exercises/exercise_page.h"
#include "page/foods/food_page.h"
#include "page/home/today_page.h"
#include "page/trainings/training_day_dialog.h"
#include "support/activity_samples.h"
#include "widget/post/diet_meal_dialog_widget.h"
#include "widget/kit/pager.h"
#include "page/checks/check_list_page.h"
#include "page/checks/check_page.h"
#include "page/diets/diet_list_page.h"
#include "page/diets/diet_page.h"
#include "page/exercises/exercise_list_page.h"
#include "page/foods/food_list_page.h"
#include "page/members/members_list_page.h"
#include "page/social/social_page.h"
#include "page/trainings/training_list_page.h"
#include "page/trainings/training_page.h"
#include "page/users/user_settings_support.h"
#include "page/users/user_profile_page.h"
#include "providers/language_provider.h"
#include "support/visible_texts.h"
#include "ui/frame_fixture.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QRegularExpression>

#include <functional>

namespace test_language_follow {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// One row of the parameter table. It holds a recipe for a screen, not the screen itself, because
// the table is put together before any test runs, when neither the frame nor the sample data of
// SetUp() exists.
struct ScreenCase {
    // Ends up in the test name through the generator at the end of the table, so it must be unique
    // among the rows and made of letters and digits only, as GoogleTest demands of parameter
    // names.
    const char *name;
    // Called once, in the test body. Anything it reads from the globals, such as globalCurrentUser
    // or globalListFoods, is therefore what SetUp() put there.
    std::function<QWidget *()> make;
    // Brings every part of the screen into view that the check should see.
    std::function<void(QWidget *)> reveal = {};
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ScreenCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const ScreenCase &c, std::ostream *os)
{
    *os << c.name;
}

// Serves both the parameterized test and the plain TEST_F at the end. The latter runs without a
// parameter, so SetUp() and the helpers here must not call GetParam().
class LanguageFollowTest : public FrameTest, public ::testing::WithParamInterface<ScreenCase> {
protected:
    // Fills the globals and the server's answer before the frame is made, and thus before any
    // make() builds a screen from them.
    void SetUp() override
    {
        FrameTest::SetUp();
        // The samples below name "ana" as author and recipient too, so the training, diet and
        // check shown belong to the user set here.
        globalCurrentUser.userUsername = QStringLiteral("ana");
        globalCurrentUser.userEmail = QStringLiteral("ana@example.org");
        globalCurrentUser.userUnitSystem = QStringLiteral("Metrico");
        globalCurrentUser.userHeight = QStringLiteral("170");
        globalCurrentUser.userWeight = QStringLiteral("65");
        // Answers for the "Profile" case, which opens the page of "marta"; the name in the route
        // and the one given to UserProfilePage must stay the same.
        server.route("/wp-json/trevalo/v2/getUser/marta", 200,
                     R"({"user_username":"marta","user_sex":"Mujer","user_birthdate":"03-07-1990",)"
                     R"("user_height":"170","user_weight":"60","user_description":"Entrenadora",)"
                     R"("user_visibility_training":"Cualquiera","user_visibility_diets":"Nadie",)"
                     R"("user_visibility_checks":"Nadie","user_equipment":[]})");
        // Ids 1 and 2 are the ones sampleTraining() refers to. "ExerciseDetail" opens the entry at
        // index 0, so the list must not be empty.
        globalListExercises.push_back(Exercise::fromJson(
            {{"id", 1}, {"title", "Sentadilla"}, {"exercise_type", "Fuerza"}, {"exercise_difficulty", "1"}}));
        globalListExercises.push_back(Exercise::fromJson(
            {{"id", 2}, {"title", "Bicicleta"}, {"exercise_type", "Cardio"}, {"exercise_difficulty", "1"}}));
        // Id 1 is the food in sampleDiet(), and "FoodDetail" opens index 0 of this list.
        globalListFoods.push_back(Food::fromJson({{"id", 1}, {"title", "Arroz"}, {"alimento_calorias", 350},
                                                  {"alimento_proteinas", 7}, {"alimento_racion", 80}}));
        makeQuietFrame({900, 900});
    }

    // A text and the pieces composed lines are made of: "Female | 36 years"
    // gives "Female" and "years" too.
    static QStringList parts(const QString &text)
    {
        // The whole text stays in as the first piece, since a message may itself contain a bar.
        // Without a bar the same text comes out more than once: "80 kg" gives "80 kg" twice and
        // then "kg". The repeats do no harm to the lookup, but a leftover text can be listed
        // several times in a failure.
        QStringList pieces{text};
        // Strips a leading number only when white space follows it: "1,5 kg" becomes "kg", while
        // "100" and "10-10" stay as they are.
        static const QRegularExpression number(QStringLiteral("^[0-9.,]+\\s+"));
        for (QString piece : text.split(u'|')) {
            piece = piece.trimmed();
            // remove() edits the string it is called on, so it gets a copy and the piece with its
            // number is kept beside the one without.
            pieces << piece << QString(piece).remove(number);
        }
        return pieces;
    }

    // Switches the language and reports what the screen still shows of the
    // one before.
    QStringList staleAfterSwitchTo(QWidget *screen, const QString &language)
    {
        // Has to be taken before the switch, as messageTexts() is asked again afterwards and the
        // two answers are compared.
        const QHash<QString, QString> before = messageTexts();
        runTask(frame->languageProvider()->changeLanguage(language));
        const QSet<QString> stale = staleTexts(before, messageTexts());
        // Reads the screen afresh on each call, while the stale set is worked out once. That lets
        // the wait below poll it until the last old text is gone.
        const auto found = [&] {
            QStringList texts;
            for (const QString &text : visibleTexts(*screen))
                for (const QString &part : parts(text))
                    if (stale.contains(part))
                        texts.append(part);
            return texts;
        };
        // Some screens are built anew just after the change.
        waitUntil([&] { return found().isEmpty(); });
        // The result of the wait is not looked at. If it times out, the texts still found are
        // returned here, so the caller's failure names them.
        return found();
    }
};

} // namespace

TEST_P(LanguageFollowTest, ShowsNoTextOfTheLanguageBefore)
{
    const ScreenCase &c = GetParam();
    // Built in the language in force at the start, which gives the first switch something to
    // replace.
    QWidget *screen = c.make();
    navigator().push(screen);
    // The comparison works on visible texts, so it must not begin before the screen is the current
    // page and shown. An ASSERT, because the rest would mean nothing without it.
    ASSERT_TRUE(waitUntil([&] { return navigator().currentPage() == screen && screen->isVisible(); }));
    // Out of the way: the screen alone is under test.
    for (AppDialog *d : frame->findChildren<AppDialog *>())
        if (d->isVisible())
            d->hide();
    // Each round starts from the language the previous one left, so after the first switch the
    // steps are "de" to "ja" and "ja" to "en".
    for (const char *language : {"de", "ja", "en"}) {
        // All rounds share the same EXPECT lines; the trace tells which language a failure belongs
        // to.
        SCOPED_TRACE(language);
        if (c.reveal)
            c.reveal(screen);
        // Compared with an empty list instead of asking isEmpty(), so that a failure prints the
        // leftover texts. Being an EXPECT, it lets the remaining languages run.
        EXPECT_EQ(staleAfterSwitchTo(screen, QString::fromLatin1(language)), QStringList());
        if (c.reveal) {
            c.reveal(screen);
            EXPECT_EQ(staleAfterSwitchTo(screen, frame->languageProvider()->currentLanguage()), QStringList());
        }
    }
}

namespace {

// Shared by "TrainingViewer", "Stopwatch" and "TrainingDay". The last two take the first day by
// front() and index 0, so at least one day must remain.
Training sampleTraining()
{
    // Designated initializers have to follow the order in which the fields are declared.
    return Training({
        .post = {.postId = 7,
                 .postTitle = QStringLiteral("Fuerza"),
                 .createdDate = QStringLiteral("2024-01-05T10:00:00"),
                 .modifiedDate = QStringLiteral("2024-01-05T10:00:00"),
                 .authorName = QStringLiteral("ana"),
                 .userRecipientName = QStringLiteral("ana"),
                 .description = QStringLiteral("Calentar antes")},
        .trainingType = QStringLiteral("Definición"),
        .trainingDays = std::vector<TrainingDay>{TrainingDay(QStringLiteral("Lunes"),
                                                             {TrainingExercise(1, QStringLiteral("10-10")),
                                                              TrainingExercise(2, QStringLiteral("7"))})},
    });
}

// The smallest diet with something at every level: one meal, one option, one food. "DietMeal"
// opens meal 0, so the list of meals must not be empty.
Diet sampleDiet()
{
    std::vector<DietMeal> meals;
    meals.emplace_back(QStringLiteral("Desayuno"),
                       std::vector<DietMealOption>{DietMealOption(std::vector<DietFood>{DietFood(qint64(1), QStringLiteral("100"))})});
    return Diet({.post = {.postId = 7,
                          .postTitle = QStringLiteral("Semana"),
                          .createdDate = QStringLiteral("2024-01-05T10:00:00"),
                          .modifiedDate = QStringLiteral("2024-01-05T10:00:00"),
                          .authorName = QStringLiteral("ana"),
                          .userRecipientName = QStringLiteral("ana"),
                          .description = QStringLiteral("Beber agua")},
                 .dietType = QStringLiteral("Volumen"),
                 .dietMeals = std::move(meals)});
}

Check sampleCheck()
{
    // Stored, with a weight and one measure: the dates line and the units show.
    Check check;
    check.postId = 7;
    check.authorName = QStringLiteral("ana");
    check.createdDate = check.modifiedDate = QStringLiteral("2024-01-05T10:00:00");
    check.postTitle = QStringLiteral("Enero");
    check.checkWeight = QStringLiteral("80");
    check.checkWaist = QStringLiteral("81");
    return check;
}

// Shows each of the assistant's pages in turn, so the check sees them all.
void walkAssistant(QWidget *screen)
{
    // An unchecked cast: it holds only because walkAssistant is paired with the "Assistant" row
    // alone. Another screen given this function would be undefined behaviour.
    auto *assistant = static_cast<AssistantConfiguration *>(screen);
    // Steps one page on and wraps round, so the last page is followed by page 0 and the function
    // can be called any number of times.
    const int next = (assistant->currentPage() + 1) % AssistantConfiguration::kPageCount;
    assistant->setCurrentPage(next);
    // During the slide the pager may not yet rest on the new page, so both the index and the end
    // of the movement are awaited.
    EXPECT_TRUE(waitUntil([&] { return assistant->pager()->currentIndex() == next && !assistant->pager()->isSliding(); }));
}

} // namespace

// A new screen is covered by adding a row. The name completes the test's own, as in
// Screens/LanguageFollowTest.ShowsNoTextOfTheLanguageBefore/SignIn, which is also what a test
// filter matches.
INSTANTIATE_TEST_SUITE_P(
    Screens, LanguageFollowTest,
    ::testing::Values(ScreenCase{"SignIn", [] { return new LoginPage; }},
                      ScreenCase{"Registration", [] { return new RegisterPage; }},
                      ScreenCase{"Recovery", [] { return new ForgotPasswordPage; }},
                      ScreenCase{"Assistant", [] { return new AssistantConfiguration; }, walkAssistant},
                      ScreenCase{"Profile", [] { return new UserProfilePage(QStringLiteral("marta")); }},
                      ScreenCase{"Faq", [] { return new FAQPage; }},
                      ScreenCase{"Contact", [] { return new UserSettingsSupport; }},
                      ScreenCase{"Notifications", [] { return new NotificationsPage; }},
                      ScreenCase{"Calculators", [] { return new UtilsPage; }},
                      ScreenCase{"GeneralSettings", [] { return new UserSettingsGeneral; }},
                      ScreenCase{"AccountSettings", [] { return new UserSettingsAccount; }},
                      ScreenCase{"PlanSettings", [] { return new UserSettingsTrainingPlan; }},
                      ScreenCase{"TrainingViewer", [] { return new TrainingPage(sampleTraining()); }},
                      ScreenCase{"NewTraining", [] { return new TrainingPage(std::nullopt); }},
                      ScreenCase{"DietViewer", [] { return new DietPage(sampleDiet()); }},
                      ScreenCase{"NewDiet", [] { return new DietPage(); }},
                      ScreenCase{"CheckViewer", [] { return new CheckPage(sampleCheck()); }},
                      ScreenCase{"NewCheck", [] { return new CheckPage(std::nullopt); }},
                      ScreenCase{"NewActivity", [] { return new ActivityPage(); }},
                      ScreenCase{"TrainingList", [] { return new TrainingListPage(globalCurrentUser); }},
                      ScreenCase{"DietList", [] { return new DietListPage(globalCurrentUser); }},
                      ScreenCase{"CheckList", [] { return new CheckListPage(globalCurrentUser); }},
                      ScreenCase{"ExerciseList", [] { return new ExerciseListPage(false, false); }},
                      ScreenCase{"FoodList", [] { return new FoodListPage(false, false); }},
                      ScreenCase{"Members", [] { return new MembersListPage(false, false, false); }},
                      ScreenCase{"Social", [] { return new SocialPage; }},
                      ScreenCase{"ExerciseDetail", [] { return new ExercisePage(globalListExercises, 0); }},
                      ScreenCase{"FoodDetail", [] { return new FoodPage(globalListFoods, 0); }},
                      ScreenCase{"Calendar", [] { return new ActivityList(globalCurrentUser); }},
                      ScreenCase{"Today", [] { return new TodayPage; }},
                      ScreenCase{"Stopwatch",
                                 [] { return new CronoPage(sampleTraining().trainingDays().front(), true, 1); }},
                      ScreenCase{"ExerciseFilter",
                                 [] {
                                     return new ExerciseFilterSheet(ExerciseFilterState{},
                                                                    ExerciseFilterChoices::current());
                                 }},
                      ScreenCase{"ActivityInfo",
                                 [] {
                                     return new ActivityInfoDialog(
                                         storedActivitySample(QStringLiteral("Suelo"), QStringLiteral("Apuntado")),
                                         false, {});
                                 }},
                      ScreenCase{"TrainingDay",
                                 [] { return new TrainingDayDialog(sampleTraining().trainingDays(), 0, true); }},
                      ScreenCase{"DietMeal", [] { return new DietMealDialog(sampleDiet().dietMeals(), 0); }}),
    [](const ::testing::TestParamInfo<ScreenCase> &info) { return std::string(info.param.name); });

// Qt's own dialogs (the file dialog) speak the interface language too.
TEST_F(LanguageFollowTest, QtsOwnFileDialogSpeaksTheLanguage)
{
    runTask(frame->languageProvider()->changeLanguage(QStringLiteral("de")));
    // Qt's own German texts are in.
    EXPECT_TRUE(waitUntil([] { return QCoreApplication::translate("QPlatformTheme", "Cancel") == QStringLiteral("Abbrechen"); }));
    // Created only after the German texts are in, so that its buttons are labelled from them. It
    // lives on the stack and goes before the frame, its parent, does.
    QFileDialog dialog(frame.get());
    // A native dialog belongs to the platform and has no Qt button box to look into, so this must
    // come before the search for one.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    // Both pointers are used in the lines that follow, hence ASSERT: a missing box or button ends
    // the test instead of crashing it.
    ASSERT_NE(buttons, nullptr);
    ASSERT_NE(buttons->button(QDialogButtonBox::Cancel), nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
}

} // namespace test_language_follow
