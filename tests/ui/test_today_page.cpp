// The Today page against a routed backend: its three views, the stored day
// and meal, stepping, the rest day and the completed meal, the pages it
// opens and its columns.

#include "controller/app_config.h"
#include "controller/detached.h"
#include "controller/formatting.h"
#include "controller/post_services.h"
#include "generated/l10n.h"
#include "model/exercise.h"
#include "model/food.h"
#include "page/crono/crono_page.h"
#include "page/home/today_page.h"
#include "page/trainings/training_day_dialog.h"
#include "widget/post/diet_meal_dialog_widget.h"
#include "api/wordpress_connection.h"
#include "routes/app_routes.h"
#include "support/painted_reading.h"
#include "support/reading_languages.h"
#include "styles/app_theme.h"
#include "ui/frame_fixture.h"
#include "widget/kit/custom_image_widget.h"
#include "widget/kit/display_support.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/kit/page_scaffold.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QScrollArea>
#include <QTest>
#include <QPushButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace test_today_page {

using namespace trevalo;
using namespace trevalo::testing;
using namespace std::chrono_literals;

namespace {

// Serves twice: to route the reply and, behind a method as in "GET " + kToday, to check the
// request line.
const QByteArray kToday = "/wp-json/trevalo/v2/today";
const QByteArray kSetDayMeal = "/wp-json/trevalo/v2/set-current-day-meal";

// A day: its name and the repetition text of each exercise (ids 1, 2, ...).
using Day = std::pair<const char *, std::vector<const char *>>;

// Exercise ids start again at 1 in each day: {"10-10-10", "12"} gives ids 1 and 2, and {"15"} on
// the next day gives id 1 again. SetUp loads exercises 1 to 3, so a day with more would name one
// that is not in the list.
Json trainingJson(const char *title, const std::vector<Day> &days)
{
    Json list = Json::array();
    for (const auto &[name, reps] : days) {
        Json exercises = Json::array();
        for (std::size_t i = 0; i < reps.size(); ++i)
            exercises.push_back({{"training_exercise_id", qint64(i + 1)}, {"training_exercise_reps", reps[i]}});
        list.push_back({{"training_day_name", name}, {"training_day_exercises", exercises}});
    }
    // The two dates differ, so the training card has an "Edited" line. dietJson() gives the same
    // moment twice, and the diet card has none.
    return {{"post_id", 7},
            {"post_title", title},
            {"created_date", "2024-03-01 10:00:00"},
            {"modified_date", "2024-03-05 18:30:00"},
            {"training_days", list}};
}

// A meal: its name and its options, each a list of (food id, grams).
using Meal = std::pair<const char *, std::vector<std::vector<std::pair<int, const char *>>>>;

// Nests three levels: meals, their options and the foods of an option. An option without foods
// still adds an entry with an empty list, which the test of empty options relies on.
Json dietJson(const char *title, const std::vector<Meal> &meals)
{
    Json list = Json::array();
    for (const auto &[name, options] : meals) {
        Json optionList = Json::array();
        for (const auto &foods : options) {
            Json foodList = Json::array();
            for (const auto &[id, amount] : foods)
                foodList.push_back({{"diet_food_id", id}, {"diet_food_amount", amount}});
            optionList.push_back({{"diet_meal_foods", foodList}});
        }
        list.push_back({{"diet_meal_name", name}, {"diet_meal_option", optionList}});
    }
    return {{"post_id", 9},
            {"post_title", title},
            {"created_date", "2024-02-10 09:00:00"},
            {"modified_date", "2024-02-10 09:00:00"},
            {"diet_meals", list}};
}

// A plan passed as nullptr goes out as JSON null, which is how the tests say that nothing is
// pinned.
QByteArray today(const Json &training, const Json &diet)
{
    return QByteArray::fromStdString(Json{{"training", training}, {"diet", diet}}.dump());
}

// Three days, the last a rest day.
Json threeDays()
{
    // The first day has 3 + 1 = 4 series over two exercises, the second one series, the third
    // nothing. The summaries the tests expect follow from these numbers.
    return trainingJson("Fuerza", {{"Lunes", {"10-10-10", "12"}}, {"Miércoles", {"15"}}, {"Descanso", {}}});
}

// Three meals of the 130 kcal food; the first has options of 195 and
// 130 kcal, a mean of 162.5.
Json threeMeals()
{
    // At 130 kcal for 100 g the meals come to 162.5, 260 and 65 kcal. With 4.184 kJ to a kcal that
    // is 679.9, 1087.8 and 272.0 kJ, shown as 680, 1088 and 272.
    return dietJson("Definición", {{"Desayuno", {{{1, "150"}}, {{1, "100"}}}}, {"Comida", {{{1, "200"}}}},
                                   {"Cena", {{{1, "50"}}}}});
}

// The shown texts, each value isolated from the words around it.
QString number(qint64 value)
{
    return isolated(QString::number(value));
}

QString dayTitle(int day, const char *name)
{
    // The name goes through fromUtf8 because "Miércoles" holds a letter outside ASCII.
    return QStringLiteral("Day ") + number(day) + QStringLiteral(": ") + isolated(QString::fromUtf8(name));
}

// Takes both energies as they are shown. They are rounded separately: converting the rounded 163
// kcal would give 682 kJ, not the 680 the page has to show.
QString mealTitle(int meal, const char *name, int kilojoules, int kilocalories)
{
    // The unit is isolated together with its number, while the slash and the brackets stay
    // outside.
    return QStringLiteral("Meal ") + number(meal) + QStringLiteral(": ") + isolated(QString::fromUtf8(name)) +
           QStringLiteral(" (") + isolated(QString::number(kilojoules) + QStringLiteral(" kJ")) +
           QStringLiteral(" / ") + isolated(QString::number(kilocalories) + QStringLiteral(" Kcal")) + u')';
}

QString daySummary(int exercises, int series, int minutes)
{
    return number(exercises) + QStringLiteral(" Exercises  ·  ") + number(series) + QStringLiteral(" series  ·  ") +
           number(minutes) + QStringLiteral(" minutes");
}

// Sets up a user, a small catalogue and a navigator on screen. A test changes the user's stored
// day or meal before it calls open(), because the page reads them while it loads.
class TodayPageTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // The sink keeps a pointer to the fixture, so TearDown has to replace it before the
        // fixture is destroyed.
        setSnackSink([this](const QString &message) { snacks.push_back(message); });
        for (qint64 id = 1; id <= 3; ++id) {
            // The ids match those trainingJson() hands out, and the titles become "Press 1" to
            // "Press 3".
            globalListExercises.push_back(
                Exercise::fromJson({{"id", id}, {"title", "Press " + std::to_string(id)}, {"exercise_type", "Fuerza"},
                                    {"exercise_difficulty", "1"}}));
        }
        globalListFoods.push_back(Food::fromJson({{"id", 1}, {"title", "Arroz"}, {"alimento_calorias", "130"}}));
        globalCurrentUser.userUsername = QStringLiteral("ana");
        globalCurrentUser.userDateFormat = QStringLiteral("dd/MM/yyyy");
        globalCurrentUser.userCurrentTrainingDay = QStringLiteral("1");
        globalCurrentUser.userCurrentDietMeal = QStringLiteral("1");
        // Has to appear in the request as the header "Bearer tok-123".
        globalToken = QStringLiteral("tok-123");
        // The tests that push "/home" by name need the routes in place.
        nav.setRoutes(AppRoutes::routes());
        nav.resize(420, 900);
        nav.show();
    }

    void TearDown() override
    {
        // The limit is not part of the fixture and outlasts a test, so a shortened one would carry
        // over to the next.
        setTodayReplyLimit(30s);
        setSnackSink({});
        FrameTest::TearDown();
    }

    // The page inside a host page, as the shell shows it, once loaded.
    TodayPage *open(const QByteArray &reply, int status = 200)
    {
        // The reply is in place before the page is made, so it does not matter how early the page
        // asks for it.
        server.route(kToday, status, reply);
        auto *host = new QWidget;
        auto *layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *page = new TodayPage(QStringLiteral("today_1"), host);
        layout->addWidget(page);
        nav.push(host);
        // Checked straight after the push, before the wait below lets an answer in.
        EXPECT_EQ(page->view(), TodayPage::View::Loading);
        // The wait also ends when a load has failed, since dataLoaded() turns true on the error
        // view too. Callers tell the outcomes apart by view().
        EXPECT_TRUE(waitUntil([page] { return page->dataLoaded() && shown(page); })) << "the load did not end";
        return page;
    }

    // Nothing below the widget waits to be shown: the layouts have shown
    // every part that was added to them.
    static bool shown(const QWidget *root)
    {
        if (!root->isVisible())
            return false;
        // Qt sets this attribute when code shows or hides a widget itself, so a hidden widget
        // without it is a new child whose layout has not shown it yet. Parts hidden on purpose, or
        // lying under a hidden parent, are passed over; counting them would make the waits run
        // out.
        for (const QWidget *w : root->findChildren<QWidget *>())
            if (w->isHidden() && !w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->parentWidget()->isVisible())
                return false;
        return true;
    }

    // Pops the page on top and waits until it is gone (the last page stays).
    void popPage()
    {
        // A QPointer turns null when its object is destroyed, which may come later than the pop.
        // If the last page stayed, the current page is unchanged and waiting for its end would run
        // out.
        QPointer<QWidget> top = nav.currentPage();
        nav.pop();
        if (nav.currentPage() != top) {
            EXPECT_TRUE(waitUntil([&] { return top.isNull(); })) << "the popped page stays";
        }
    }

    // Looks at any depth and gives null when nothing has the name. Both cards have parts of the
    // same name, such as "todayCreated", so those have to be asked for within their card.
    template <typename W = QWidget>
    static W *part(const QWidget *page, const char *name)
    {
        return page->findChild<W *>(QLatin1String(name));
    }

    static QString textOf(const QWidget *page, const char *name)
    {
        auto *label = part<SchemeText>(page, name);
        // A missing label yields a text like "<no todayDayTitle>", so the comparison fails with
        // the name in it and null is not followed.
        return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
    }

    static void click(QWidget *widget, QPoint at = {})
    {
        // ASSERT leaves this function and not the test, so the caller goes on after a click on
        // nothing.
        ASSERT_NE(widget, nullptr);
        // A null point stands for the centre. (0, 0) is a null point as well, so that corner
        // cannot be asked for.
        const QPointF local = at.isNull() ? QPointF(widget->rect().center()) : QPointF(at);
        const QPointF global = widget->mapToGlobal(local);
        // The event goes straight to the given widget. When a widget does not accept a mouse
        // event, Qt passes it on to its parent, which is how a tap on a picture can reach the
        // strip around it.
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        // The button that changed is the left one, but none is held any more, so the set of
        // pressed buttons is empty here where the press had the left one in it.
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &release);
    }

    AppDialog *visibleLoadingDialog() const
    {
        // That a dialog exists is not enough, as a closed one may still be among the children;
        // what counts is that it is on screen.
        for (AppDialog *dialog : nav.findChildren<AppDialog *>(QStringLiteral("loadingDialog")))
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }

    // The panel of the sheet on screen, if any.
    QWidget *openSheet() const
    {
        // Gives the panel, not the sheet. Callers that have to dismiss the sheet reach it through
        // the panel's parentWidget().
        for (DraggableSheet *sheet : nav.findChildren<DraggableSheet *>())
            if (sheet->isVisible())
                return sheet->panel();
        return nullptr;
    }

    Navigator nav;
    std::vector<QString> snacks;
};

// ---- what it shows ----

TEST_F(TodayPageTest, ShowsTheStoredDayAndMealOfThePinnedPlan)
{
    // Replaces the "1" from SetUp, so that showing the second day proves the stored number was
    // read and not just the first day taken.
    globalCurrentUser.userCurrentTrainingDay = QStringLiteral("2");
    TodayPage *page = open(today(threeDays(), threeMeals()));
    ASSERT_EQ(page->view(), TodayPage::View::Loaded);
    EXPECT_EQ(page->key(), QStringLiteral("today_1"));
    EXPECT_EQ(server.last().requestLine(), "GET " + kToday);
    EXPECT_EQ(server.last().header("Authorization"), "Bearer tok-123");

    QWidget *training = part(page, "todayTrainingCard");
    ASSERT_NE(training, nullptr);
    EXPECT_TRUE(training->isVisible());
    EXPECT_EQ(textOf(training, "headingLabel"), QStringLiteral("Current Training"));
    EXPECT_EQ(textOf(training, "headingTitle"), QStringLiteral("Fuerza"));
    EXPECT_EQ(textOf(training, "headingCount"), number(3) + QStringLiteral(" Days"));
    EXPECT_EQ(textOf(training, "todayDayTitle"), dayTitle(2, "Miércoles"));
    // One set of 160 s between the five-minute warm-up and stretching: 760 s.
    EXPECT_EQ(textOf(training, "todayDaySummary"), daySummary(1, 1, 13));
    EXPECT_EQ(part<QPushButton>(training, "todayDayMain")->text(), QStringLiteral("Train now"));
    EXPECT_EQ(textOf(training, "todayCreated"), isolated(QStringLiteral("01/03/2024")));
    EXPECT_EQ(textOf(training, "todayEdited"), QStringLiteral("Edited: ") + isolated(QStringLiteral("05/03/2024")));

    QWidget *diet = part(page, "todayDietCard");
    ASSERT_NE(diet, nullptr);
    EXPECT_EQ(textOf(diet, "headingLabel"), QStringLiteral("Current Diet"));
    EXPECT_EQ(textOf(diet, "headingTitle"), QStringLiteral("Definición"));
    EXPECT_EQ(textOf(diet, "headingCount"), number(3) + QStringLiteral(" Meals"));
    // 162.5 kcal: 163 shown, and 679.9 kJ from the unrounded value.
    EXPECT_EQ(textOf(diet, "todayMealTitle"), mealTitle(1, "Desayuno", 680, 163));
    EXPECT_EQ(part<QPushButton>(diet, "todayMealMain")->text(), QStringLiteral("Complete Meal"));
    EXPECT_EQ(textOf(diet, "todayCreated"), isolated(QStringLiteral("10/02/2024")));
    EXPECT_EQ(part(diet, "todayEdited"), nullptr) << "not edited since it was made";
    // The first meal has two options, and each gets a box with a caption counted from 1.
    const auto options = diet->findChildren<QWidget *>(QStringLiteral("todayOption"));
    ASSERT_EQ(options.size(), 2);
    EXPECT_EQ(textOf(options[0], "todayOptionCaption"), QStringLiteral("Menu ") + number(1));
    EXPECT_EQ(textOf(options[1], "todayOptionCaption"), QStringLiteral("Menu ") + number(2));
}

TEST_F(TodayPageTest, TheRouteShowsThePageUnderItsTitleBar)
{
    server.route(kToday, 200, today(threeDays(), threeMeals()));
    nav.pushNamed(QStringLiteral("/home"));
    auto *scaffold = qobject_cast<PageScaffold *>(nav.currentPage());
    ASSERT_NE(scaffold, nullptr);
    EXPECT_EQ(scaffold->title(), QStringLiteral("Today"));
    // The route builds the page inside a scaffold, so the test finds it among the scaffold's
    // children and not through open().
    auto *page = scaffold->findChild<TodayPage *>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([page] { return page->dataLoaded(); }));
    EXPECT_EQ(page->view(), TodayPage::View::Loaded);
}

TEST_F(TodayPageTest, EveryFailedLoadShowsTheErrorViewAndRetryLoadsAgain)
{
    // The first three fail by status, by a body that is not JSON and by a string where the list of
    // days belongs. The last answers correctly, but 5000 ms late against a limit of 300 ms, so the
    // page gives up first.
    struct Case {
        const char *what;
        RecordingServer::CannedReply reply;
    } cases[] = {
        {"server error", {500, R"({"code":"boom"})"}},
        {"not JSON", {200, "<html>oops</html>", "text/html"}},
        {"a training of the wrong shape",
         {200, R"({"training":{"post_title":"X","training_days":"none"},"diet":null})"}},
        {"no answer", {200, today(threeDays(), threeMeals()), "application/json", 5000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A short limit only where no answer comes in time: an answer on a
        // busy machine may take longer than that.
        setTodayReplyLimit(c.reply.delayMs > 0 ? 300ms : 30s);
        server.route(kToday, c.reply);
        // Made here and not by open(), which takes a status and a body but no content type or
        // delay.
        auto *page = new TodayPage;
        nav.push(page);
        ASSERT_TRUE(waitUntil([page] { return page->dataLoaded(); }));
        EXPECT_EQ(page->view(), TodayPage::View::Error);
        EXPECT_TRUE(part(page, "todayError")->isVisible());
        EXPECT_EQ(textOf(page, "todayErrorText"),
                  QStringLiteral("An error occurred while loading today's training and diet"));
        EXPECT_EQ(part(page, "todayTrainingCard"), nullptr);

        // The good reply and the long limit are in place before the click, because the retry
        // starts its load at once.
        server.route(kToday, 200, today(threeDays(), threeMeals()));
        setTodayReplyLimit(30s);
        auto *retry = part<QPushButton>(page, "todayRetry");
        ASSERT_NE(retry, nullptr);
        EXPECT_EQ(retry->text(), QStringLiteral("Retry"));
        retry->click();
        // click() runs the button's handler before it returns, so the loading view has to be up
        // without any waiting.
        EXPECT_EQ(page->view(), TodayPage::View::Loading);
        ASSERT_TRUE(waitUntil([page] { return page->dataLoaded(); }));
        EXPECT_EQ(page->view(), TodayPage::View::Loaded);
        EXPECT_TRUE(waitUntil([&] { return part(page, "todayTrainingCard")->isVisible(); }));
        popPage();
    }
}

TEST_F(TodayPageTest, AStoredNumberOutsideThePlanShowsTheFirstAndOneThatIsNoNumberFails)
{
    // The plans have three days and three meals. Unset, empty and out of range numbers ("0", "-1",
    // "4", "9") lead to the first; text that is no whole number, "abc" or "2x", makes the whole
    // load fail, even when the other number is good.
    struct Case {
        std::optional<QString> day;
        std::optional<QString> meal;
        TodayPage::View view;
        int shownDay;
        int shownMeal;
    } cases[] = {
        {"2", "3", TodayPage::View::Loaded, 2, 3},
        {"0", "-1", TodayPage::View::Loaded, 1, 1},
        {"", std::nullopt, TodayPage::View::Loaded, 1, 1},
        {"4", "9", TodayPage::View::Loaded, 1, 1}, // beyond three
        {"abc", "1", TodayPage::View::Error, 0, 0},
        {"1", "2x", TodayPage::View::Error, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.day.value_or("<unset>").toStdString() + " / " + c.meal.value_or("<unset>").toStdString());
        globalCurrentUser.userCurrentTrainingDay = c.day;
        globalCurrentUser.userCurrentDietMeal = c.meal;
        TodayPage *page = open(today(threeDays(), threeMeals()));
        EXPECT_EQ(page->view(), c.view);
        // In the failing cases there is no day or meal on show, so their zeros are not compared.
        if (c.view == TodayPage::View::Loaded) {
            EXPECT_EQ(page->currentDay(), c.shownDay);
            EXPECT_EQ(page->currentMeal(), c.shownMeal);
            EXPECT_TRUE(textOf(page, "todayDayTitle").startsWith(QStringLiteral("Day ") + number(c.shownDay) + u':'));
            EXPECT_TRUE(
                textOf(page, "todayMealTitle").startsWith(QStringLiteral("Meal ") + number(c.shownMeal) + u':'));
        }
        EXPECT_EQ(globalCurrentUser.userCurrentTrainingDay, c.day) << "loading leaves the stored numbers alone";
        popPage();
    }
}

TEST_F(TodayPageTest, EmptyPlansShowCardsThatOpenTheEditorsAndReloadOnReturn)
{
    // Two kinds of empty card are told apart. A plan that is null or has an empty title counts as
    // none, even if it has a day or meal in it; a plan with a title but no days or meals gets the
    // other text.
    struct Case {
        const char *what;
        Json training;
        Json diet;
        const char *trainingCard;
        QString trainingText;
        const char *dietCard;
        QString dietText;
    } cases[] = {
        {"nothing pinned", nullptr, nullptr, "todayTrainingEmpty", "Create your first training", "todayDietEmpty",
         "Create your first diet"},
        {"untitled plans", trainingJson("", {{"Lunes", {"10"}}}), dietJson("", {{"Desayuno", {{{1, "100"}}}}}),
         "todayTrainingEmpty", "Create your first training", "todayDietEmpty", "Create your first diet"},
        {"plans without days or meals", trainingJson("Fuerza", {}), dietJson("Definición", {}),
         "todayTrainingEmptyDays", "There are no configured training days", "todayDietEmptyMeals",
         "There are no configured meals"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TodayPage *page = open(today(c.training, c.diet));
        ASSERT_EQ(page->view(), TodayPage::View::Loaded);
        EXPECT_EQ(part(page, "todayTrainingCard"), nullptr);
        EXPECT_EQ(part(page, "todayDietCard"), nullptr);
        QWidget *trainingCard = part(page, c.trainingCard);
        QWidget *dietCard = part(page, c.dietCard);
        ASSERT_TRUE(trainingCard && dietCard);
        EXPECT_EQ(textOf(trainingCard, "emptyText"), c.trainingText);
        EXPECT_EQ(textOf(dietCard, "emptyText"), c.dietText);

        const struct {
            const char *card;
            QString title;
        } taps[] = {{c.trainingCard, "Training"}, {c.dietCard, "Diet"}};
        for (const auto &tap : taps) {
            // The server's count keeps growing through the test, so the count before the tap is
            // kept and one more is expected after the return.
            const int loads = server.count(kToday);
            QWidget *pageBelow = nav.currentPage();
            // The card is looked up again by name: the reload after the first editor may have
            // replaced the one found above.
            click(part(page, tap.card));
            ASSERT_TRUE(waitUntil([&] { return nav.currentPage() != pageBelow; })) << "no editor opens";
            auto *editor = qobject_cast<PageScaffold *>(nav.currentPage());
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->title(), tap.title);
            nav.pop();
            // shown(page) is part of the wait because the next tap needs the newly built cards on
            // screen, and not just the data.
            ASSERT_TRUE(waitUntil([&] { return server.count(kToday) == loads + 1 && page->dataLoaded() && shown(page); }))
                << "loads again on return";
            EXPECT_EQ(nav.currentPage(), pageBelow);
        }
        popPage();
    }
}

TEST_F(TodayPageTest, AMealWhoseOptionsHaveNoFoodsKeepsTheDietCard)
{
    // Two options without foods give a mean of 0, so the title shows 0 kJ and 0 Kcal while the
    // strip shows its text in place of the boxes.
    TodayPage *page = open(today(threeDays(), dietJson("Definición", {{"Ayuno", {{}, {}}}})));
    QWidget *diet = part(page, "todayDietCard");
    ASSERT_NE(diet, nullptr);
    EXPECT_EQ(textOf(diet, "todayMealTitle"), mealTitle(1, "Ayuno", 0, 0));
    EXPECT_EQ(textOf(diet, "todayStripEmpty"), QStringLiteral("There are no configured meals"));
    EXPECT_TRUE(diet->findChildren<QWidget *>(QStringLiteral("todayOption")).isEmpty());
    click(part(diet, "todayFoodStrip"));
    // Time is allowed to pass so that a sheet opening a little later would be noticed as well.
    nothingHappensFor(100);
    EXPECT_EQ(openSheet(), nullptr) << "an empty strip opens nothing";

    // One option with a food among empty ones: every option keeps its box.
    TodayPage *mixed = open(today(threeDays(), dietJson("Definición", {{"Cena", {{}, {{1, "100"}}, {}}}})));
    // As soon as one option has a food the empty ones are kept too, so their numbers still match
    // the plan: three boxes for a single food.
    EXPECT_EQ(part<QWidget>(mixed, "todayDietCard")->findChildren<QWidget *>(QStringLiteral("todayOption")).size(), 3);
}

// ---- stepping ----

// In a right-to-left layout "previous" stands at the right and points
// right: the arrows are drawn mirrored along with their places.
TEST_F(TodayPageTest, ArrowsPointTheWayTheyStepInEitherDirection)
{
    TodayPage *page = open(today(threeDays(), threeMeals()));
    auto *prev = part<QAbstractButton>(page, "todayDayPrev");
    auto *next = part<QAbstractButton>(page, "todayDayNext");
    ASSERT_TRUE(prev && next);
    // The second of three days has both arrows enabled. The two pictures of the arrow then differ
    // by direction alone and not by the colour of a disabled arrow.
    page->findChild<QAbstractButton *>(QStringLiteral("todayDayNext"))->click();
    ASSERT_TRUE(waitUntil([&] { return page->currentDay() == 2 && prev->isEnabled() && next->isEnabled(); }));
    // Taken before the direction changes; later it is flipped left to right, not upside down, and
    // compared pixel by pixel.
    const QImage prevLeftToRight = prev->grab().toImage();
    page->setLayoutDirection(Qt::RightToLeft);
    // The arrows change places when the layout runs again, so that is waited for. The next check
    // repeats the comparison to print both positions on a failure.
    EXPECT_TRUE(waitUntil([&] { return prev->mapTo(page, QPoint()).x() > next->mapTo(page, QPoint()).x(); }));
    EXPECT_GT(prev->mapTo(page, QPoint()).x(), next->mapTo(page, QPoint()).x()) << "previous at the right";
    EXPECT_EQ(prev->grab().toImage(), prevLeftToRight.mirrored(true, false));
    page->setLayoutDirection(Qt::LeftToRight);
}

TEST_F(TodayPageTest, ArrowsStepWithinThePlanInMemoryAndOnlyAStepBeyondAnEndWraps)
{
    struct Case {
        const char *what;
        const char *prev;
        const char *next;
        const char *title;
        QStringList titles;
        // Pointers to the user's stored number and to the page's stepping method let one test body
        // run for days and for meals.
        std::optional<QString> User::*stored;
        QCoro::Task<void> (TodayPage::*step)(bool);
    } cases[] = {
        {"days", "todayDayPrev", "todayDayNext", "todayDayTitle",
         {dayTitle(1, "Lunes"), dayTitle(2, "Miércoles"), dayTitle(3, "Descanso")}, &User::userCurrentTrainingDay,
         &TodayPage::navigateTrainingDay},
        {"meals", "todayMealPrev", "todayMealNext", "todayMealTitle",
         {mealTitle(1, "Desayuno", 680, 163), mealTitle(2, "Comida", 1088, 260), mealTitle(3, "Cena", 272, 65)},
         &User::userCurrentDietMeal, &TodayPage::navigateDietMeal},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TodayPage *page = open(today(threeDays(), threeMeals()));
        auto *prev = part<QAbstractButton>(page, c.prev);
        auto *next = part<QAbstractButton>(page, c.next);
        ASSERT_TRUE(prev && next);
        // Requires everything at once: the step over, the title, both arrows and the stored
        // number. Days and meals count from 1 and the list of titles from 0, hence number - 1.
        auto isAt = [&](int number, bool prevEnabled, bool nextEnabled) {
            return !page->isNavigating() && textOf(page, c.title) == c.titles[number - 1] &&
                   prev->isEnabled() == prevEnabled && next->isEnabled() == nextEnabled &&
                   globalCurrentUser.*c.stored == QString::number(number);
        };
        // A step that moves is waited for; one that must not move is given
        // time to do so wrongly.
        auto expectAt = [&](int number, bool prevEnabled, bool nextEnabled, bool moves = true) {
            if (moves)
                EXPECT_TRUE(waitUntil([&] { return isAt(number, prevEnabled, nextEnabled); }));
            else
                nothingHappensFor(100);
            // Compared one by one after the wait, so that a failure names the value that differs.
            EXPECT_EQ(textOf(page, c.title), c.titles[number - 1]);
            EXPECT_EQ(prev->isEnabled(), prevEnabled) << "at " << number;
            EXPECT_EQ(next->isEnabled(), nextEnabled) << "at " << number;
            EXPECT_EQ(globalCurrentUser.*c.stored, QString::number(number));
        };
        expectAt(1, false, true);
        // The arrow is disabled on the first entry, so this click must leave everything as it is,
        // like the click on the next arrow at the third entry.
        click(prev);
        expectAt(1, false, true, false);
        click(next);
        expectAt(2, true, true);
        click(next);
        expectAt(3, true, false);
        click(next);
        expectAt(3, true, false, false);
        click(prev);
        expectAt(2, true, true);

        // Asked beyond an end, a step wraps around.
        click(next);
        expectAt(3, true, false);
        // Calling the method goes round the arrows, which are disabled at the ends. A step forward
        // from 3 gives 1, and the step back from 1 gives 3.
        runTask((page->*c.step)(true));
        expectAt(1, false, true);
        runTask((page->*c.step)(false));
        expectAt(3, true, false);
        EXPECT_EQ(server.count(kSetDayMeal), 0) << "stepping sends nothing";
        popPage();
    }
}

TEST_F(TodayPageTest, SteppingRecomputesTheDayAndItsButton)
{
    TodayPage *page = open(today(threeDays(), threeMeals()));
    // "10-10-10" and "12" make 3 + 1 = 4 series. The 21 minutes fit four sets of 160 s and ten
    // minutes of warm-up and stretching: 640 + 600 = 1240 s.
    EXPECT_EQ(textOf(page, "todayDaySummary"), daySummary(2, 4, 21));
    click(part(page, "todayDayNext"));
    ASSERT_TRUE(waitUntil([&] { return page->currentDay() == 2 && !page->isNavigating(); }));
    // The duration must be worked out again for the new day; the first day's 21 would show that it
    // was kept.
    EXPECT_EQ(page->dayDuration(), 13);
    EXPECT_EQ(textOf(page, "todayDaySummary"), daySummary(1, 1, 13));
    click(part(page, "todayDayNext"));
    ASSERT_TRUE(waitUntil([&] { return page->currentDay() == 3 && !page->isNavigating(); }));
    // A day without exercises has no minutes at all: warm-up and stretching do not count for it.
    EXPECT_EQ(textOf(page, "todayDaySummary"), daySummary(0, 0, 0));
    EXPECT_EQ(part<QPushButton>(page, "todayDayMain")->text(), QStringLiteral("Rest"));
    EXPECT_EQ(textOf(page, "todayStripEmpty"), QStringLiteral("No exercises configured for this day"));
    click(part(page, "todayExerciseStrip"));
    nothingHappensFor(100);
    EXPECT_EQ(openSheet(), nullptr) << "a day without exercises opens no viewer";
    click(part(page, "todayDayPrev"));
    ASSERT_TRUE(waitUntil([&] { return page->currentDay() == 2 && !page->isNavigating(); }));
    EXPECT_EQ(part<QPushButton>(page, "todayDayMain")->text(), QStringLiteral("Train now"));
    EXPECT_EQ(page->currentDay(), 2);
}

TEST_F(TodayPageTest, AOneDayTrainingAndAOneMealDietHaveBothArrowsDisabled)
{
    // The one entry is both first and last, so neither arrow has anywhere to go, while the main
    // buttons do not depend on how many entries there are.
    TodayPage *page =
        open(today(trainingJson("Solo", {{"Lunes", {"10"}}}), dietJson("Una", {{"Comida", {{{1, "100"}}}}})));
    for (const char *name : {"todayDayPrev", "todayDayNext", "todayMealPrev", "todayMealNext"}) {
        auto *arrow = part<QAbstractButton>(page, name);
        ASSERT_NE(arrow, nullptr) << name;
        EXPECT_FALSE(arrow->isEnabled()) << name;
    }
    EXPECT_TRUE(part<QPushButton>(page, "todayDayMain")->isEnabled());
    EXPECT_TRUE(part<QPushButton>(page, "todayMealMain")->isEnabled());
}

TEST_F(TodayPageTest, ArrowsTakeTheirColoursFromTheThemeWhenPainted)
{
    TodayPage *page = open(today(threeDays(), threeMeals()));
    // One pixel of exactly this colour is enough, so the smoothed edges of the arrow do not
    // disturb the result. The conversion brings the grabbed picture into one known format.
    auto hasColor = [](QWidget *widget, QColor color) {
        const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == color)
                    return true;
        return false;
    };
    for (const AppTheme &theme : {lightTheme(), darkTheme()}) {
        // The page stays the same while the theme changes, and grab() draws it anew, so colours
        // kept from the time it was built would be found out. On the first day the previous arrow
        // is disabled and the next one enabled.
        applyTheme(theme);
        QWidget *prev = part(page, "todayDayPrev");
        QWidget *next = part(page, "todayDayNext");
        EXPECT_TRUE(hasColor(prev, theme.scheme.outlineVariant)) << "disabled";
        EXPECT_FALSE(hasColor(prev, theme.secondaryText));
        EXPECT_TRUE(hasColor(next, theme.secondaryText)) << "enabled";
    }
}

// ---- saving the next day or meal ----

TEST_F(TodayPageTest, RestDayAndCompleteMealSaveTheNextNumberAndReportIt)
{
    const QString dayDone = QStringLiteral("Training completed. Congratulations!");
    const QString dayFailed = QStringLiteral("An error occurred while completing the training");
    const QString mealDone = QStringLiteral("Meal completed!");
    const QString mealFailed = QStringLiteral("An error occurred while completing the meal.");
    // The number sent is the one after the stored, wrapping at the end: "1" sends "2", "2" sends
    // "3" and "3" sends "1". The page shows that number when the save succeeds and stays on the
    // stored one when it fails.
    struct Case {
        const char *what;
        bool day;
        QString stored;
        RecordingServer::CannedReply reply;
        Json sent;
        QString snack;
        int shown;
    } cases[] = {
        {"rest on the last day", true, "3", {200, R"({"success":true})"}, {{"trainingday", "1"}}, dayDone, 1},
        {"refused rest day", true, "3", {400, R"({"code":"bad"})"}, {{"trainingday", "1"}}, dayFailed, 3},
        {"unanswered rest day", true, "3", {200, "{}", "application/json", 3000}, {{"trainingday", "1"}}, dayFailed, 3},
        {"first meal", false, "1", {200, "{}"}, {{"dietmeal", "2"}}, mealDone, 2},
        {"last meal", false, "3", {200, "{}"}, {{"dietmeal", "1"}}, mealDone, 1},
        {"refused meal", false, "3", {500, "{}"}, {{"dietmeal", "1"}}, mealFailed, 3},
        {"unanswered meal", false, "2", {200, "{}", "application/json", 3000}, {{"dietmeal", "3"}}, mealFailed, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A short limit only where no answer comes in time: an answer on a
        // busy machine may take longer than that.
        setTodayReplyLimit(c.reply.delayMs > 0 ? 400ms : 30s);
        // The messages of an earlier case have to go, because exactly one is expected below.
        snacks.clear();
        (c.day ? globalCurrentUser.userCurrentTrainingDay : globalCurrentUser.userCurrentDietMeal) = c.stored;
        TodayPage *page = open(today(threeDays(), threeMeals()));
        ASSERT_EQ(page->view(), TodayPage::View::Loaded);
        server.route(kSetDayMeal, c.reply);
        // The server counts over all cases, so the count before the click is kept to see that it
        // leads to a single request.
        const int saves = server.count(kSetDayMeal);
        auto *button = part<QPushButton>(page, c.day ? "todayDayMain" : "todayMealMain");
        // The day cases store "3" because the button saves on the rest day alone; on a day with
        // exercises it reads "Train now" and opens the stopwatch.
        ASSERT_EQ(button->text(), c.day ? QStringLiteral("Rest") : QStringLiteral("Complete Meal"));
        button->click();
        // Checked without waiting, so the dialog has to be up by the time the click returns.
        EXPECT_NE(visibleLoadingDialog(), nullptr) << "the progress dialog while saving";
        ASSERT_TRUE(waitUntil([&] { return !snacks.empty(); }));
        // What follows the outcome: the progress dialog gone, the shown number set.
        EXPECT_TRUE(waitUntil([&] {
            // The message does not mark the end of the work: closing the dialog and setting the
            // number may come after it, so they get a wait of their own.
            return !visibleLoadingDialog() && !page->isNavigating() &&
                   (c.day ? page->currentDay() : page->currentMeal()) == c.shown;
        }));
        EXPECT_EQ(snacks, std::vector<QString>{c.snack});
        EXPECT_EQ(visibleLoadingDialog(), nullptr) << "closed whatever the outcome";
        ASSERT_EQ(server.count(kSetDayMeal), saves + 1);
        EXPECT_EQ(server.last().requestLine(), "PUT " + kSetDayMeal);
        // Compared as parsed JSON, so that spaces do not matter. The number has to travel as text,
        // "1" and not 1.
        EXPECT_EQ(Json::parse(server.last().body.toStdString()), c.sent);
        EXPECT_EQ(c.day ? page->currentDay() : page->currentMeal(), c.shown);
        EXPECT_TRUE(textOf(page, c.day ? "todayDayTitle" : "todayMealTitle")
                        .startsWith((c.day ? QStringLiteral("Day ") : QStringLiteral("Meal ")) + number(c.shown) +
                                    u':'));
        EXPECT_TRUE(button->isEnabled()) << "the page stays usable";
        popPage();
    }
}

TEST_F(TodayPageTest, AfterARestDayTheNewDayHasItsOwnMinutes)
{
    globalCurrentUser.userCurrentTrainingDay = QStringLiteral("3");
    TodayPage *page = open(today(threeDays(), threeMeals()));
    server.route(kSetDayMeal, 200, "{}");
    part<QPushButton>(page, "todayDayMain")->click();
    // Day 3 is the last, so completing it wraps round to day 1.
    ASSERT_TRUE(waitUntil([&] { return page->currentDay() == 1 && !page->isNavigating(); }));
    EXPECT_EQ(globalCurrentUser.userCurrentTrainingDay, QStringLiteral("1"));
    // These are the numbers of the first day; zeros here would be left over from the rest day.
    EXPECT_EQ(textOf(page, "todayDaySummary"), daySummary(2, 4, 21));
    EXPECT_EQ(part<QPushButton>(page, "todayDayMain")->text(), QStringLiteral("Train now"));
    EXPECT_FALSE(part<QAbstractButton>(page, "todayDayPrev")->isEnabled());
    EXPECT_TRUE(part<QAbstractButton>(page, "todayDayNext")->isEnabled());
}

// ---- the pages it opens ----

TEST_F(TodayPageTest, TheStopwatchReturnsToTheSteppedDayAfterAReload)
{
    TodayPage *page = open(today(threeDays(), threeMeals()));
    click(part(page, "todayDayNext"));
    ASSERT_TRUE(waitUntil([&] { return page->currentDay() == 2 && !page->isNavigating(); }));
    // Kept to see that the stopwatch closes onto the very page it was opened from.
    QWidget *below = nav.currentPage();
    part<QPushButton>(page, "todayDayMain")->click();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<CronoPage *>(nav.currentPage()) != nullptr; }));
    auto *crono = qobject_cast<CronoPage *>(nav.currentPage());
    ASSERT_NE(crono, nullptr);
    // The stopwatch has to get the day that was stepped to, with its number and name, and not the
    // day the page was opened with.
    EXPECT_TRUE(crono->isPlanDay());
    EXPECT_EQ(crono->dayNumber(), 2);
    EXPECT_EQ(crono->trainingDay().trainingDayName, QStringLiteral("Miércoles"));

    const int loads = server.count(kToday);
    nav.pop();
    // The return loads the plan once more. The page stays on day 2 because the step had already
    // written that number to the user, where the load reads it.
    ASSERT_TRUE(waitUntil([&] { return server.count(kToday) == loads + 1 && page->dataLoaded(); }));
    EXPECT_EQ(nav.currentPage(), below);
    EXPECT_EQ(page->currentDay(), 2);
    EXPECT_EQ(textOf(page, "todayDayTitle"), dayTitle(2, "Miércoles"));
}

TEST_F(TodayPageTest, TheStripsOpenTheViewersInASheetWithoutReloading)
{
    TodayPage *page = open(today(threeDays(), threeMeals()));
    const int loads = server.count(kToday);
    // The title gives the position and the total, "1/3" on the first day. The pair is isolated as
    // a whole, so its two numbers keep their order.
    const struct {
        const char *strip;
        QString title;
    } cases[] = {{"todayExerciseStrip", "Training (" + isolated(QStringLiteral("%1/3").arg(page->currentDay())) + u')'},
                 {"todayFoodStrip", "Meal (" + isolated(QStringLiteral("%1/3").arg(page->currentMeal())) + u')'}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.strip);
        QWidget *strip = part(page, c.strip);
        ASSERT_NE(strip, nullptr);
        // A tap on a picture inside the strip counts as a tap on the strip.
        auto *picture = strip->findChild<CustomImageWidget *>();
        ASSERT_NE(picture, nullptr);
        click(picture);
        ASSERT_TRUE(waitUntil([&] { return openSheet() != nullptr; })) << "no sheet opens";
        QWidget *sheet = openSheet();
        ASSERT_NE(sheet, nullptr);
        // One loop body serves both strips, and the type of the open panel says which viewer it
        // is. The viewers count from 0 and the page from 1, hence the - 1 below.
        if (auto *days = qobject_cast<TrainingDayDialog *>(sheet)) {
            // The day viewer on the current plan day, for the user's own training.
            ASSERT_TRUE(waitUntil([days] { return !days->isLoading(); }));
            EXPECT_EQ(days->title(), c.title);
            EXPECT_EQ(days->currentIndex(), page->currentDay() - 1);
            EXPECT_TRUE(days->isMine());
        } else {
            // The meal viewer on the user's current meal.
            auto *meals = qobject_cast<DietMealDialog *>(sheet);
            ASSERT_NE(meals, nullptr);
            EXPECT_EQ(meals->title(), c.title);
            EXPECT_EQ(meals->currentIndex(), page->currentMeal() - 1);
        }
        // openSheet() gives the panel, so its parent is the sheet that can be asked for its height
        // and dismissed.
        auto *drag = qobject_cast<DraggableSheet *>(sheet->parentWidget());
        ASSERT_NE(drag, nullptr);
        EXPECT_DOUBLE_EQ(drag->fraction(), 0.9);
        drag->dismiss();
        // The sheet has to be gone before the next case, or openSheet() would find this one again.
        EXPECT_TRUE(waitUntil([&] { return openSheet() == nullptr; }));
    }
    // Closing a viewer must not load the plan again, unlike the return from an editor or the
    // stopwatch.
    EXPECT_EQ(server.count(kToday), loads);
}

// ---- values inside right-to-left text ----

// In Arabic a date or a name of digits after a label once read from the
// right: "05-03-2024" showed as "2024-03-05", "5-3-1" as "1-3-5".
TEST_F(TodayPageTest, DatesNamesAmountsAndSchemesReadAsTyped)
{
    LanguageInForce inForce;
    // Hyphens in place of the slashes from SetUp, because groups of digits joined by hyphens are
    // what right-to-left text puts in another order.
    globalCurrentUser.userDateFormat = QStringLiteral("dd-MM-yyyy");
    for (const ReadingLanguage &language : kReadingLanguages) {
        SCOPED_TRACE(language.language);
        // Put in force before the page is made, so that its texts are in this language from the
        // start.
        inForce.use(language);
        TodayPage *page = open(today(trainingJson("Fuerza", {{"5-3-1", {"10-8-6", "12-10"}}, {"Descanso", {}}}),
                                     threeMeals()));
        ASSERT_EQ(page->view(), TodayPage::View::Loaded);
        const struct {
            const char *card;
            const char *part;
            QString value;
        } lines[] = {
            {"todayTrainingCard", "headingCount", QStringLiteral("2")},
            {"todayTrainingCard", "todayDayTitle", QStringLiteral("5-3-1")},
            {"todayTrainingCard", "todayCreated", QStringLiteral("01-03-2024")},
            {"todayTrainingCard", "todayEdited", QStringLiteral("05-03-2024")},
            {"todayDietCard", "todayMealTitle", QStringLiteral("680")},
            {"todayDietCard", "todayCreated", QStringLiteral("10-02-2024")},
        };
        for (const auto &line : lines) {
            // The card is found first, because both cards have a "todayCreated" label and the
            // dates in them differ.
            auto *shown = part<SchemeText>(part(page, line.card), line.part);
            ASSERT_NE(shown, nullptr) << line.part;
            EXPECT_EQ(shown->layoutDirection(), language.direction);
            // Looks at what is painted: text() holds the characters in typed order whatever order
            // they appear in on screen, so comparing it would prove nothing.
            EXPECT_TRUE(paintsAsTyped(shown, line.value)) << line.part << ": " << shown->text().toStdString();
        }
        // The strips' tiles: the schemes, and the amount of food.
        const struct {
            const char *strip;
            QString value;
        } tiles[] = {{"todayExerciseStrip", QStringLiteral("10-8-6")},
                     {"todayExerciseStrip", QStringLiteral("12-10")},
                     {"todayFoodStrip", QStringLiteral("150")}};
        for (const auto &tile : tiles) {
            SchemeText *shown = nullptr;
            // The label is picked by what it holds. "150" is the amount in the first option of the
            // breakfast.
            for (SchemeText *text : part(page, tile.strip)->findChildren<SchemeText *>())
                if (text->text().contains(tile.value))
                    shown = text;
            ASSERT_NE(shown, nullptr) << tile.value.toStdString();
            EXPECT_TRUE(paintsAsTyped(shown, tile.value)) << shown->text().toStdString();
        }
        popPage();
    }
}

// ---- columns ----

TEST_F(TodayPageTest, TwoEqualColumnsAbove600PixelsOneAtOrBelow)
{
    TodayPage *page = open(today(threeDays(), threeMeals()));
    QWidget *training = part(page, "todayTrainingCard");
    QWidget *diet = part(page, "todayDietCard");
    // Crosses the limit and comes back, so that both the change to two columns and the return to
    // one are laid out.
    for (const int width : {600, 601, 600}) {
        SCOPED_TRACE(width);
        nav.resize(width, 900);
        const bool two = width > TodayPage::kSingleColumnMaxWidth;
        EXPECT_TRUE(waitUntil([&] {
            // QRect::right() is left + width - 1, so a strict "less than" between one card's right
            // and the other's left means that they share no column of pixels.
            const QRect t = training->geometry();
            const QRect d = diet->geometry();
            return page->width() == width && page->showsTwoColumns() == two &&
                   (two ? t.top() == d.top() && t.right() < d.left() && std::abs(t.width() - d.width()) <= 1
                        : t.left() == d.left() && t.width() == d.width() && t.bottom() < d.top());
        })) << "the cards are not placed for the width";
        ASSERT_EQ(page->width(), width);
        const QRect t = training->geometry();
        const QRect d = diet->geometry();
        if (width > TodayPage::kSingleColumnMaxWidth) {
            EXPECT_TRUE(page->showsTwoColumns());
            EXPECT_EQ(t.top(), d.top());
            EXPECT_LT(t.right(), d.left()) << "training on the left";
            // A width that cannot be halved evenly leaves one card a pixel wider.
            EXPECT_NEAR(t.width(), d.width(), 1);
        } else {
            EXPECT_FALSE(page->showsTwoColumns());
            EXPECT_EQ(t.left(), d.left());
            EXPECT_EQ(t.width(), d.width());
            EXPECT_LT(t.bottom(), d.top()) << "training above";
        }
    }
}

// Many foods in a narrow card: the strip scrolls, the food tiles keep their
// width and never lie over each other or over the next option's box.
TEST_F(TodayPageTest, FoodTilesOfANarrowCardKeepTheirWidthAndDoNotOverlap)
{
    // The same food four times, so the tiles differ by amount alone. Two options of four make the
    // eight tiles expected below.
    const std::vector<std::pair<int, const char *>> four = {{1, "40"}, {1, "150"}, {1, "80"}, {1, "60"}};
    TodayPage *page = open(today(threeDays(), dietJson("Definición", {{"Desayuno", {four, four}}})));
    nav.resize(360, 900);
    // Laid out for the narrow width: the strip is narrower than the row it scrolls.
    EXPECT_TRUE(waitUntil([&] {
        // Looked up anew in each round and checked for null, so the wait also holds if the resize
        // replaces these parts.
        const QWidget *strip = part(page, "todayFoodStrip");
        const QWidget *box = part(page, "todayOption");
        return page->width() == 360 && strip && box && strip->mapTo(page, QPoint(strip->width(), 0)).x() <= 360 &&
               box->parentWidget()->width() > strip->width();
    }));
    const QList<QWidget *> boxes = part(page, "todayDietCard")->findChildren<QWidget *>(QStringLiteral("todayOption"));
    ASSERT_EQ(boxes.size(), 2);
    // The boxes share this parent, which gives all tiles one system of coordinates to be compared
    // in.
    QWidget *row = boxes[0]->parentWidget();
    std::vector<QRect> tiles;
    for (QWidget *box : boxes) {
        for (QObject *child : box->children()) {
            // children() lists layouts too; the cast turns these into null and the test below
            // drops them together with the caption.
            auto *tile = qobject_cast<QWidget *>(child);
            if (tile && tile->objectName() != QLatin1String("todayOptionCaption"))
                tiles.push_back(QRect(tile->mapTo(row, QPoint(0, 0)), tile->size()));
        }
    }
    ASSERT_EQ(tiles.size(), 8u);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_EQ(tiles[i].width(), 72) << i;
        // Starting behind i compares a pair once and no tile with itself: 28 pairs for eight
        // tiles.
        for (std::size_t j = i + 1; j < tiles.size(); ++j)
            EXPECT_FALSE(tiles[i].intersects(tiles[j])) << i << " and " << j;
    }
    EXPECT_FALSE(boxes[0]->geometry().intersects(boxes[1]->geometry()));
    EXPECT_GT(row->width(), part(page, "todayFoodStrip")->width()) << "the row scrolls instead";
}

// ---- screen reader and keyboard ----

// What a screen reader is told of the shown widget.
QAccessibleInterface *readerView(QObject *object)
{
    // A missing widget gives null and not an error, so callers can report it with a plain
    // ASSERT_NE.
    return object ? QAccessible::queryAccessibleInterface(object) : nullptr;
}

// Stores the second day and the second meal, so that in plans of three the arrows lead both ways.
// A disabled button takes no focus, and Tab would pass it over.
class TodayKeyboardTest : public TodayPageTest {
protected:
    void SetUp() override
    {
        TodayPageTest::SetUp();
        globalCurrentUser.userCurrentTrainingDay = QStringLiteral("2");
        globalCurrentUser.userCurrentDietMeal = QStringLiteral("2");
        nav.activateWindow();
        // Widgets get the keyboard focus in an active window alone. When this fails, GoogleTest
        // does not run the test's body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&nav, 20000));
    }

    // The Tab stops inside the page, in the order Tab reaches them from
    // the start of the window, each once.
    std::vector<QWidget *> tabStops(QWidget *page, bool forward = true)
    {
        // Focus is dropped altogether, so that the first key press starts from the window and not
        // from where an earlier step left it.
        nav.window()->setFocus(Qt::OtherFocusReason);
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        std::vector<QWidget *> stops;
        // The bound ends the walk when focus does not come round to a stop already seen, such as
        // when it stays outside the page.
        for (int i = 0; i < 60; ++i) {
            // Right after the focus is cleared no widget has it, so the key goes to the window.
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : nav.window();
            // Shift+Tab arrives in Qt as the key Backtab with Shift held, so both are sent.
            QTest::keyClick(target, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                            forward ? Qt::NoModifier : Qt::ShiftModifier);
            QWidget *now = QApplication::focusWidget();
            // Stops outside the page are walked over without being noted.
            if (!now || !page->isAncestorOf(now))
                continue;
            // The first stop met again closes the round.
            if (std::find(stops.begin(), stops.end(), now) != stops.end())
                break;
            stops.push_back(now);
        }
        return stops;
    }

    static QStringList namesOf(const std::vector<QWidget *> &widgets)
    {
        QStringList names;
        for (const QWidget *w : widgets)
            names << w->objectName();
        return names;
    }
};

TEST_F(TodayKeyboardTest, AReaderHearsTheTitleAndEachPictureAndStripByWhatItShows)
{
    server.route(kToday, 200, today(threeDays(), dietJson("Definición", {{"Desayuno", {{{1, "150"}}}},
                                                                      {"Comida", {{{1, "200"}, {2, "30"}}}}})));
    // A second food lets the strip show two pictures with different names. It is added before the
    // page is made, so the page can find it.
    globalListFoods.push_back(Food::fromJson({{"id", 2}, {"title", "Tomate"}, {"alimento_calorias", "18"}}));
    nav.pushNamed(QStringLiteral("/home"));
    // The page is opened by its route, because the title bar to be read belongs to the scaffold
    // the route builds.
    auto *page = nav.currentPage()->findChild<TodayPage *>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([page] { return page->dataLoaded() && shown(page); }));

    QAccessibleInterface *title = readerView(nav.currentPage()->findChild<QWidget *>(QStringLiteral("titleBarTitle")));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->role(), QAccessible::StaticText);
    EXPECT_EQ(title->text(QAccessible::Name), QStringLiteral("Today"));

    // The expected names are plain text, without the isolated() that the shown titles carry,
    // because a reader speaks them.
    const struct {
        const char *what;
        QWidget *widget;
        QAccessible::Role role;
        QString name;
    } cases[] = {
        {"training picture", part(part(page, "todayTrainingCard"), "headingPicture"), QAccessible::Graphic, "Training"},
        {"diet picture", part(part(page, "todayDietCard"), "headingPicture"), QAccessible::Graphic, "Diet"},
        {"training strip", part(page, "todayExerciseStrip"), QAccessible::Button, "Fuerza, Day 2: Miércoles"},
        {"diet strip", part(page, "todayFoodStrip"), QAccessible::Button, "Definición, Meal 2: Comida"},
        {"card heading", part(part(page, "todayTrainingCard"), "headingLabel"), QAccessible::StaticText,
         "Current Training"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QAccessibleInterface *iface = readerView(c.widget);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), c.role);
        EXPECT_EQ(iface->text(QAccessible::Name), c.name);
        // The role says that it is a picture; the image interface is what a reader asks for the
        // picture's description and size.
        if (c.role == QAccessible::Graphic) {
            EXPECT_NE(iface->imageInterface(), nullptr);
        }
    }

    // Each picture of a strip is named by its exercise or food; its tile by
    // that and its amount.
    const struct {
        const char *strip;
        QStringList pictures;
        QStringList tiles;
    } strips[] = {{"todayExerciseStrip", {"Press 1"}, {"Press 1, 15"}},
                  {"todayFoodStrip", {"Arroz", "Tomate"}, {"Arroz, 200 gr", "Tomate, 30 gr"}}};
    // The second day has one exercise with "15", and the second meal has 200 g of the first food
    // and 30 g of the second, so the lists follow the order of the plan.
    for (const auto &strip : strips) {
        SCOPED_TRACE(strip.strip);
        QStringList pictures;
        QStringList tiles;
        for (CustomImageWidget *picture : part(page, strip.strip)->findChildren<CustomImageWidget *>()) {
            QAccessibleInterface *iface = readerView(picture);
            ASSERT_NE(iface, nullptr);
            EXPECT_EQ(iface->role(), QAccessible::Graphic);
            pictures << iface->text(QAccessible::Name);
            // The picture sits directly in its tile, so its parent is the button that is read out
            // with the amount.
            QAccessibleInterface *tile = readerView(picture->parentWidget());
            EXPECT_EQ(tile->role(), QAccessible::Button);
            tiles << tile->text(QAccessible::Name);
        }
        EXPECT_EQ(pictures, strip.pictures);
        EXPECT_EQ(tiles, strip.tiles);
    }
}

// Tab goes card by card, each strip before the arrows and the button under
// it, also once a step has made the panels again, and back the same way.
TEST_F(TodayKeyboardTest, TabFollowsTheLayoutCardByCardStripsBeforeTheirButtons)
{
    const QStringList order = {"todayExerciseStrip", "todayDayPrev",  "todayDayMain",  "todayDayNext",
                               "todayFoodStrip",     "todayMealPrev", "todayMealMain", "todayMealNext"};
    TodayPage *page = open(today(threeDays(), threeMeals()));
    for (const int width : {420, 700}) {
        SCOPED_TRACE(width);
        nav.resize(width, 900);
        // 420 pixels give one column and 700 give two. The order of the Tab stops has to be the
        // same in both.
        ASSERT_TRUE(waitUntil([&] { return page->showsTwoColumns() == (width > 600) && shown(page); }));
        EXPECT_EQ(namesOf(tabStops(page)), order);

        // A step makes the day's and the meal's panels again.
        click(part(page, "todayDayPrev"));
        click(part(page, "todayMealPrev"));
        // The steps back must be finished before the steps forward are clicked. Going from 2 to 1
        // and back to 2 ends with all arrows enabled again, as the full order needs.
        ASSERT_TRUE(waitUntil([&] { return page->currentDay() == 1 && page->currentMeal() == 1 && shown(page); }));
        click(part(page, "todayDayNext"));
        click(part(page, "todayMealNext"));
        ASSERT_TRUE(waitUntil([&] { return page->currentDay() == 2 && page->currentMeal() == 2 && shown(page); }));
        // Walked again and not reused, because the stops of an earlier walk may belong to panels
        // that are gone.
        const std::vector<QWidget *> stops = tabStops(page);
        EXPECT_EQ(namesOf(stops), order) << "after a step";
        // Top to bottom within a card, leading to trailing along a line.
        for (std::size_t i = 1; i < stops.size(); ++i) {
            // A strip begins a card. With two columns the diet's strip lies higher than the
            // training's buttons before it, so its position is not compared.
            if (stops[i]->objectName().endsWith(QStringLiteral("Strip")))
                continue;
            const QRect before(stops[i - 1]->mapTo(page, QPoint()), stops[i - 1]->size());
            const QRect now(stops[i]->mapTo(page, QPoint()), stops[i]->size());
            // A stop comes after the one before it if it lies wholly below, or to its right on a
            // line that overlaps it.
            EXPECT_TRUE(before.bottom() < now.top() || (before.right() < now.left() && before.top() < now.bottom()))
                << stops[i]->objectName().toStdString() << " is not after " << stops[i - 1]->objectName().toStdString();
        }
        QStringList backwards = order;
        std::reverse(backwards.begin(), backwards.end());
        EXPECT_EQ(namesOf(tabStops(page, false)), backwards);
    }
}

// A meal's foods run off the side of a narrow card: the arrows walk them
// from the strip (one Tab stop), the strip scrolls so the focused food is
// whole, and a reader hears each; Enter opens the meal, Tab goes on.
TEST_F(TodayKeyboardTest, TheArrowsWalkTheFoodsOfTheStripAndScrollEachIntoView)
{
    const std::vector<std::pair<int, const char *>> four = {{1, "40"}, {1, "150"}, {1, "80"}, {1, "60"}};
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        nav.setLayoutDirection(direction);
        nav.resize(360, 900);
        // This diet has one meal, so the "2" from the fixture is put back to a number inside the
        // plan.
        globalCurrentUser.userCurrentDietMeal = QStringLiteral("1");
        TodayPage *page = open(today(threeDays(), dietJson("Definición", {{"Desayuno", {four, four}}})));
        auto *strip = part(page, "todayFoodStrip");
        ASSERT_NE(strip, nullptr);
        QList<QWidget *> foods;
        // The arrows focus the tile, not the picture in it, so the parent is collected. The tiles
        // come in the order of the plan.
        for (CustomImageWidget *picture : strip->findChildren<CustomImageWidget *>())
            foods << picture->parentWidget();
        ASSERT_EQ(foods.size(), 8);
        auto *row = strip->findChild<QScrollArea *>();
        ASSERT_NE(row, nullptr);
        // Without a row wider than its viewport nothing would scroll, and the checks on scrolling
        // would say nothing.
        ASSERT_TRUE(waitUntil([&] { return row->widget()->width() > row->viewport()->width(); }))
            << "the foods fit: nothing to scroll";

        // Focus starts on the stop just before the strip, so that one Tab shows the strip being
        // reached from the keyboard.
        part(page, "todayDayNext")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), strip);

        // In a right-to-left row the first food stands at the right, so the left arrow leads
        // onwards.
        const Qt::Key onwards = direction == Qt::LeftToRight ? Qt::Key_Right : Qt::Key_Left;
        const Qt::Key back = direction == Qt::LeftToRight ? Qt::Key_Left : Qt::Key_Right;
        // Whole along the row, which scrolls only sideways.
        const auto wholeInView = [&](QWidget *food) {
            // Mapped to the viewport and not to the row, so that the scroll position is part of
            // the result.
            const int left = food->mapTo(row->viewport(), QPoint()).x();
            return left >= 0 && left + food->width() <= row->viewport()->width();
        };
        // A failed ASSERT leaves this lambda and not the test, so the later steps still run.
        const auto expectOn = [&](int index) {
            QWidget *food = foods[index];
            ASSERT_EQ(QApplication::focusWidget(), food) << "not on food " << index;
            EXPECT_TRUE(waitUntil([&] { return wholeInView(food); })) << "food " << index << " is cut off";
            QAccessibleInterface *iface = readerView(food);
            EXPECT_EQ(iface->role(), QAccessible::Button);
            EXPECT_TRUE(iface->state().focused);
            const auto *ring = food->findChild<QWidget *>(QStringLiteral("focusRing"));
            EXPECT_TRUE(ring && ring->isVisible()) << "no focus mark on food " << index;
            // Both options hold the same four foods, so the amount repeats after four: food 5 is 5
            // % 4 = 1, the one of 150 gr.
            EXPECT_EQ(iface->text(QAccessible::Name),
                      QStringLiteral("Arroz, %1 gr").arg(QString::fromLatin1(four[std::size_t(index % 4)].second)));
        };
        QTest::keyClick(strip, back);
        EXPECT_EQ(QApplication::focusWidget(), strip) << "nothing lies before the first food";
        // The first press goes from the strip to food 0, and the eighth reaches food 7, crossing
        // from the first option into the second at food 4.
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(QApplication::focusWidget(), onwards);
            expectOn(i);
        }
        EXPECT_FALSE(wholeInView(foods[0])) << "the first food scrolled away";
        // At the last food the arrow stays where it is and does not start again at the front.
        QTest::keyClick(QApplication::focusWidget(), onwards);
        expectOn(7);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        expectOn(0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        expectOn(7);
        QTest::keyClick(QApplication::focusWidget(), back);
        expectOn(6);

        // Tab and Shift+Tab go on as from the strip.
        // The meal's arrows are off: a plan of one meal.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Tab leaves the foods together and passes over the disabled previous arrow, so the meal's
        // button comes next.
        EXPECT_EQ(QApplication::focusWidget(), part(page, "todayMealMain"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        // Coming back lands on the strip and not on the food that had the focus, since the strip
        // is the one Tab stop.
        EXPECT_EQ(QApplication::focusWidget(), strip);
        QTest::keyClick(strip, onwards);
        expectOn(0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        // From a food, Shift+Tab goes to the stop before the strip, without halting on the strip
        // itself.
        EXPECT_EQ(QApplication::focusWidget(), part(page, "todayDayNext"));

        // Enter on a food opens the meal, as a tap on the strip does.
        strip->setFocus(Qt::TabFocusReason);
        QTest::keyClick(strip, onwards);
        // The key goes to the first food. The viewer has to open on the meal, index 0, and not on
        // a food.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return openSheet() != nullptr; })) << "no meal opens";
        auto *meals = qobject_cast<DietMealDialog *>(openSheet());
        ASSERT_NE(meals, nullptr);
        EXPECT_EQ(meals->currentIndex(), 0);
        qobject_cast<DraggableSheet *>(openSheet()->parentWidget())->dismiss();
        EXPECT_TRUE(waitUntil([&] { return openSheet() == nullptr; }));
        popPage();
        nav.setLayoutDirection(Qt::LeftToRight);
    }
}

} // namespace

// A new download of the food catalogue (a language switch starts one)
// empties the list until its answer is in: the page keeps showing the foods
// it had, then shows the new entries.
TEST_F(TodayPageTest, WhileTheFoodCatalogueDownloadsAgainTheMealKeepsItsFoods)
{
    TodayPage *page = open(today(threeDays(), threeMeals()));
    // SchemeText has no meta-object of its own: it is told apart with
    // dynamic_cast, not qobject_cast.
    const auto shows = [page](const QString &text) {
        // The whole text has to match, so "Arroz" is not found in a label that reads "Arroz
        // blanco", and the old entry can be told from the new one.
        for (QWidget *widget : page->findChildren<QWidget *>())
            if (const auto *label = dynamic_cast<const SchemeText *>(widget); label && label->text() == text)
                return true;
        return false;
    };
    ASSERT_TRUE(shows(QStringLiteral("Arroz")));

    // The answer is held back for 600 ms, which leaves time to build the page again while the list
    // is empty.
    server.route("/wp-json/custom/v1/foods",
                 RecordingServer::CannedReply{200,
                                              QByteArray::fromStdString(Json::array({Json{{"id", 1},
                                                                                          {"title", "Arroz blanco"},
                                                                                          {"content", ""},
                                                                                          {"alimento_calorias", "130"}}})
                                                                            .dump()),
                                              "application/json; charset=UTF-8", 600});
    // The detached task has to run up to its first wait before this call returns, since the next
    // line expects the list to be empty already.
    startDetached(WordpressConnection(backendBaseUrl()).wpGetFoods(true), "Downloading the foods");
    ASSERT_TRUE(globalListFoods.empty()) << "the download empties the list at once";
    QEvent change(QEvent::LanguageChange);
    // sendEvent() handles the event before it returns, so the page has been built again when the
    // next lines look at it.
    QCoreApplication::sendEvent(page, &change);
    // Built again at once; the download's answer cannot come in before the
    // event loop runs.
    EXPECT_TRUE(shows(QStringLiteral("Arroz"))) << "the page built again during the download";
    // This is the text for a food the page cannot find. It must not appear during the download,
    // nor after it.
    EXPECT_FALSE(shows(S::current().foodNotFound()));

    // Waits for the list first and for the page after it, so a failure tells a download that did
    // not arrive from a page that did not take it up.
    ASSERT_TRUE(waitUntil([] { return !globalListFoods.empty(); }));
    EXPECT_TRUE(waitUntil([&] { return shows(QStringLiteral("Arroz blanco")); })) << "the new entries come in";
    EXPECT_FALSE(shows(S::current().foodNotFound()));
}

} // namespace test_today_page
