// The Today page against the real stand-in backend: the demo customer's
// pinned plan, stepping through it, the rest day and the completed meal.

#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "page/home/today_page.h"
#include "routes/app_routes.h"
#include "routes/navigator.h"
#include "server/server_fixture.h"
#include "ui/frame_support.h"
#include "widget/kit/display_support.h"

#include <QAbstractButton>
#include <QPushButton>

#include <algorithm>

namespace test_today_flow {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// A day's title as shown: "Day 2: Miércoles", each value isolated.
QString dayTitle(int day, const char *name)
{
    // The number and the name are isolated one by one, so the result can be compared for equality
    // with the label's whole text; leaving out either wrapper would make the comparison fail.
    return QStringLiteral("Day ") + isolated(QString::number(day)) + QStringLiteral(": ") +
           isolated(QString::fromUtf8(name));
}

// The start of a meal's title: "Meal 1: ".
QString mealTitleStart(int meal)
{
    // Ends right after the separator, so a test can append an isolated meal name or match the
    // number alone with startsWith.
    return QStringLiteral("Meal ") + isolated(QString::number(meal)) + QStringLiteral(": ");
}

// Each test gets its own navigator and list of messages. A test calls openToday first, then
// presses buttons by object name and compares three views of the same state: the labels, the
// in-memory user and what the backend stores.
class TodayFlowTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before the client is used.
        if (HasFatalFailure())
            return;
        // The sink captures this fixture, so TearDown has to clear it before the snacks vector is
        // destroyed.
        setSnackSink([this](const QString &message) { snacks.push_back(message); });
        signInAs(QStringLiteral("customer"));
        nav.setRoutes(AppRoutes::routes());
        nav.resize(900, 900);
        nav.show();
    }

    void TearDown() override
    {
        setSnackSink({});
        ServerTest::TearDown();
    }

    // The "/home" route, once loaded.
    TodayPage *openToday()
    {
        nav.pushNamed(QStringLiteral("/home"));
        auto *page = nav.currentPage() ? nav.currentPage()->findChild<TodayPage *>() : nullptr;
        // ASSERT macros need a void function, so this one records the failure and returns null;
        // callers assert on the pointer.
        EXPECT_NE(page, nullptr);
        if (!page)
            return nullptr;
        // Both conditions are needed, as the data flag alone does not say which view is shown. The
        // check that follows prints the actual view when the wait times out.
        EXPECT_TRUE(waitUntil([page] { return page->dataLoaded() && page->view() == TodayPage::View::Loaded; }));
        EXPECT_EQ(page->view(), TodayPage::View::Loaded);
        return page;
    }

    // The customer's day and meal as the backend keeps them.
    std::pair<QString, QString> storedDayAndMeal()
    {
        // Asks the backend rather than reading globalCurrentUser, which is what lets a test tell a
        // step kept in memory from a saved one.
        const User stored = runTask(client().wpGetUser(user(QStringLiteral("customer"))));
        return {stored.userCurrentTrainingDay.value_or(QString()), stored.userCurrentDietMeal.value_or(QString())};
    }

    static QString textOf(const QWidget *page, const char *name)
    {
        // A missing label gives an empty string, so the caller's comparison fails instead of the
        // test crashing.
        auto *label = page->findChild<SchemeText *>(QLatin1String(name));
        return label ? label->text() : QString();
    }

    // Presses the button and waits for the step it starts to end.
    static void press(const TodayPage *page, const char *name)
    {
        auto *button = page->findChild<QAbstractButton *>(QLatin1String(name));
        // A fatal failure here leaves only this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        button->click();
        ASSERT_TRUE(waitUntil([page] { return !page->isNavigating(); })) << name;
    }

    bool waitForSnack(const QString &text)
    {
        // Searches all messages collected so far, so a test expecting the same text twice must
        // clear snacks in between.
        return waitUntil([&] { return std::find(snacks.begin(), snacks.end(), text) != snacks.end(); });
    }

    Navigator nav;
    std::vector<QString> snacks;
};

} // namespace

TEST_F(TodayFlowTest, StepsThroughThePinnedPlanAndSavesTheCompletedMeals)
{
    // The demo customer follows "Fuerza en tres días" at day 2 and
    // "Definición suave" at meal 1.
    TodayPage *page = openToday();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->currentTraining().postTitle, QStringLiteral("Fuerza en tres días"));
    EXPECT_EQ(textOf(page, "todayDayTitle"), dayTitle(2, "Miércoles"));
    EXPECT_TRUE(textOf(page, "todayMealTitle").startsWith(mealTitleStart(1) + isolated(QStringLiteral("Desayuno"))));

    // Stepping stays in memory.
    ASSERT_NO_FATAL_FAILURE(press(page, "todayDayNext"));
    EXPECT_EQ(textOf(page, "todayDayTitle"), dayTitle(3, "Viernes"));
    EXPECT_EQ(globalCurrentUser.userCurrentTrainingDay, QStringLiteral("3"));
    // The page and the in-memory user are at day 3 while the backend still has day 2.
    EXPECT_EQ(storedDayAndMeal(), std::make_pair(QStringLiteral("2"), QStringLiteral("1")));

    // Leaving the stopwatch loads again and keeps the stepped day.
    const int depth = nav.depth();
    // On a training day the main button pushes the stopwatch route, one level deeper; press does
    // not wait for that, so the depth is awaited separately.
    ASSERT_NO_FATAL_FAILURE(press(page, "todayDayMain"));
    ASSERT_TRUE(waitUntil([&] { return nav.depth() == depth + 1; }));
    // Read before the pop, so that the reload the pop causes counts as a later one.
    const quint64 loads = page->loadCount();
    nav.pop();
    // The reload itself, not the earlier load's flag.
    ASSERT_TRUE(waitUntil([&] { return nav.depth() == depth && page->loadCount() > loads && page->dataLoaded(); }));
    EXPECT_EQ(page->currentDay(), 3);

    // Completing a meal moves the stored meal on; after the last comes the first.
    ASSERT_NO_FATAL_FAILURE(press(page, "todayMealMain"));
    ASSERT_TRUE(waitForSnack(QStringLiteral("Meal completed!")));
    // The message and the move to the next meal are awaited separately, so their order does not
    // matter.
    ASSERT_TRUE(waitUntil([&] { return page->currentMeal() == 2; }));
    // Only the meal was saved: the stored day is still 2 although the page stands at day 3.
    EXPECT_EQ(storedDayAndMeal(), std::make_pair(QStringLiteral("2"), QStringLiteral("2")));
    // Steps from meal 2 to meal 3 in memory, so that the next completion is the one that wraps
    // round to meal 1.
    ASSERT_NO_FATAL_FAILURE(press(page, "todayMealNext"));
    EXPECT_TRUE(textOf(page, "todayMealTitle").startsWith(mealTitleStart(3)));
    // Without this the wait below would find the message of the first completion and return at
    // once.
    snacks.clear();
    ASSERT_NO_FATAL_FAILURE(press(page, "todayMealMain"));
    ASSERT_TRUE(waitForSnack(QStringLiteral("Meal completed!")));
    ASSERT_TRUE(waitUntil([&] { return page->currentMeal() == 1; }));
    EXPECT_EQ(storedDayAndMeal(), std::make_pair(QStringLiteral("2"), QStringLiteral("1")));
    EXPECT_EQ(globalCurrentUser.userCurrentDietMeal, QStringLiteral("1"));
}

TEST_F(TodayFlowTest, ARestDayOnTheLastDayStartsTheTrainingAgain)
{
    // Two days: Lunes has one exercise, Domingo has none, and the empty list is what makes it a
    // rest day.
    const Training week({.post = {.postTitle = QStringLiteral("Semana con descanso")},
                         .trainingType = QStringLiteral("Definición"),
                         .trainingDays = std::vector<TrainingDay>{
                             TrainingDay(QStringLiteral("Lunes"), {TrainingExercise(1, QStringLiteral("10-10"))}),
                             TrainingDay(QStringLiteral("Domingo"), {})}});
    ASSERT_TRUE(runTask(client().wpCreateTraining(week)));
    std::optional<qint64> id;
    // The creating call's result is used only as success, so the id is looked up by title among
    // the customer's trainings.
    const auto mine = runTask(client().wpGetTrainingsUser(user(QStringLiteral("customer")), 1, QString()));
    for (const Training &training : mine.posts) {
        if (training.postTitle == week.postTitle)
            id = training.postId;
    }
    ASSERT_TRUE(id);
    // Pinned before the page opens, so its first load already shows this plan. The demo customer
    // stood at day 2, yet day 1 is expected below: the newly pinned training starts from its
    // beginning.
    ASSERT_TRUE(runTask(client().wpUpdateFixedTrainingAndDiet(QString::number(*id), std::nullopt)));

    TodayPage *page = openToday();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(textOf(page, "todayDayTitle"), dayTitle(1, "Lunes"));
    ASSERT_NO_FATAL_FAILURE(press(page, "todayDayNext"));
    auto *main = page->findChild<QPushButton *>(QStringLiteral("todayDayMain"));
    ASSERT_EQ(main->text(), QStringLiteral("Rest"));
    EXPECT_EQ(storedDayAndMeal().first, QStringLiteral("1")) << "the step stayed in memory";

    main->click();
    ASSERT_TRUE(waitForSnack(QStringLiteral("Training completed. Congratulations!")));
    // Domingo is day 2 of 2, so finishing it wraps round to day 1.
    ASSERT_TRUE(waitUntil([&] { return page->currentDay() == 1 && !page->isNavigating(); }));
    EXPECT_TRUE(waitUntil([&] { return main->text() == QStringLiteral("Train now"); }));
    EXPECT_EQ(textOf(page, "todayDayTitle"), dayTitle(1, "Lunes"));
    EXPECT_EQ(main->text(), QStringLiteral("Train now"));
    EXPECT_EQ(storedDayAndMeal().first, QStringLiteral("1"));
}

} // namespace test_today_flow
