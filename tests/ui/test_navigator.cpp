/*
 * Tests page navigation and program start against a real event loop. The first group drives a
 * small navigator with two plain routes and checks the stack depth, the current route name and the
 * value each awaited push completes with, however its page goes away. The next group builds pages
 * straight from the application's route table and reads back which user they show. The last group
 * sets up the fake screens and connectivity first, then starts the program, and checks the
 * window's place, its minimum size and the keys that point at the mounted frame.
 */
#include "ui/frame_fixture.h"

#include "controller/recaptcha_controller.h"
#include "controller/shared_preferences.h"
#include "generated/l10n.h"
#include "page/activities/activity_list.h"
#include "page/checks/check_list_page.h"
#include "page/diets/diet_list_page.h"
#include "page/trainings/training_list_page.h"
#include "page/users/user_profile_page.h"
#include "routes/app_keys.h"
#include "routes/app_routes.h"
#include "widget/kit/custom_snack_bar.h"

#include <QTimer>
#include <QWindow>

#include <set>

namespace test_navigator {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// A page whose back action asks first.
class GuardedPage : public QWidget, public PopGuard {
public:
    // The answer mayPop() gives. A new page refuses until a test sets this.
    bool allow = false;
    // Counts the calls of mayPop(), so a test can tell a refusal by the page from a back action
    // that never reached it.
    int asked = 0;
    QCoro::Task<bool> mayPop() override
    {
        ++asked;
        co_return allow;
    }
};

class NavigatorTest : public ::testing::Test {
protected:
    // Leaves "/a" as the only page, so each test starts at depth 1 and one further push gives
    // depth 2.
    void SetUp() override
    {
        navigator.setRoutes(RouteTable{
            {QStringLiteral("/a"), [](const QVariant &) { return new QWidget; }},
            {QStringLiteral("/b"), [](const QVariant &) { return new QWidget; }},
        });
        // The returned task is dropped: the page is on the stack as soon as the call returns, and
        // no test needs the first page's result.
        navigator.pushNamed(QStringLiteral("/a"));
    }

    Navigator navigator;
};

TEST_F(NavigatorTest, APushCompletesWithThePagesResultWhenItIsPopped)
{
    // The task is kept and awaited later. The checks before that show that the push takes effect
    // at once, not when someone awaits it.
    auto pushed = navigator.pushNamed(QStringLiteral("/b"));
    EXPECT_EQ(navigator.currentRouteName(), QStringLiteral("/b"));
    EXPECT_EQ(navigator.depth(), 2);
    // A QPointer turns null when the widget is destroyed, so the deletion can be observed without
    // touching a dead page.
    QPointer<QWidget> page = navigator.currentPage();

    // The pop has to be queued before runTask() starts waiting, because the push completes only
    // once its page is popped. The zero timer fires when the event loop next runs.
    QTimer::singleShot(0, &navigator, [&] { navigator.pop(QVariant(42)); });
    EXPECT_EQ(runTask(std::move(pushed)), QVariant(42));
    EXPECT_EQ(navigator.currentRouteName(), QStringLiteral("/a"));
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_TRUE(waitUntil([&] { return page.isNull(); })) << "a popped page is deleted";
}

TEST_F(NavigatorTest, AReplacementTakesTheTopPlaceAndCompletesTheReplacedRoute)
{
    auto first = navigator.pushNamed(QStringLiteral("/b"));
    // The third argument is the result handed to the route being replaced; the empty second one is
    // the new page's argument. The stack goes from /a, /b to /a, /a, so the depth of 2 is what
    // tells this from a plain pop back to "/a".
    auto second = navigator.pushReplacementNamed(QStringLiteral("/a"), {}, QVariant(QStringLiteral("replaced")));
    EXPECT_EQ(navigator.depth(), 2);
    EXPECT_EQ(navigator.currentRouteName(), QStringLiteral("/a"));
    EXPECT_EQ(runTask(std::move(first)), QVariant(QStringLiteral("replaced")));

    QTimer::singleShot(0, &navigator, [&] { navigator.pop(); });
    // A pop without a value completes the push with an invalid QVariant.
    EXPECT_FALSE(runTask(std::move(second)).isValid());
    EXPECT_EQ(navigator.depth(), 1);
}

TEST_F(NavigatorTest, ARouteOutsideTheTableOpensNothing)
{
    // For an unknown name the task completes by itself with an invalid QVariant, so no pop is
    // queued here. A caller cannot tell this from a page closed without a result.
    EXPECT_FALSE(runTask(navigator.pushNamed(QStringLiteral("/nowhere"))).isValid());
    // A failed replacement must not remove the current page either, hence the checks of depth and
    // name below.
    EXPECT_FALSE(runTask(navigator.pushReplacementNamed(QStringLiteral("/nowhere"))).isValid());
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_EQ(navigator.currentRouteName(), QStringLiteral("/a"));
}

TEST_F(NavigatorTest, TheBackActionKeepsTheLastPageAndAsksAGuardedPage)
{
    // With one page on the stack, maybePop() answers false and a direct pop() changes nothing.
    EXPECT_FALSE(runTask(navigator.maybePop()));
    navigator.pop();
    EXPECT_EQ(navigator.depth(), 1) << "the last page stays";

    auto *guarded = new GuardedPage;
    // A ready-made page can be pushed under a name that is not in the route table.
    navigator.push(guarded, QStringLiteral("/guarded"));
    EXPECT_FALSE(runTask(navigator.maybePop()));
    EXPECT_EQ(guarded->asked, 1);
    EXPECT_EQ(navigator.currentRouteName(), QStringLiteral("/guarded"));

    // The same page is asked again and now agrees. After the pop below it may already be deleted,
    // so the pointer is not used again.
    guarded->allow = true;
    EXPECT_TRUE(runTask(navigator.maybePop()));
    EXPECT_EQ(navigator.currentRouteName(), QStringLiteral("/a"));
}

TEST_F(NavigatorTest, AGuardedLastPageIsAskedButStays)
{
    auto *guarded = new GuardedPage;
    guarded->allow = true;
    navigator.pushReplacement(guarded, QStringLiteral("/home"));
    // The page agrees, yet the result is false: with nothing below it, the depth decides whether
    // the page goes, not the guard's answer.
    EXPECT_FALSE(runTask(navigator.maybePop()));
    EXPECT_EQ(guarded->asked, 1) << "the last page may answer the back action itself";
    EXPECT_EQ(navigator.depth(), 1);
}

TEST_F(NavigatorTest, ANewOnlyPageClosesEveryPageBelow)
{
    auto b = navigator.pushNamed(QStringLiteral("/b"));
    // The page of "/b", which has to be gone after the next push even though it was on top, not at
    // the bottom.
    QPointer<QWidget> lower = navigator.currentPage();
    auto only = navigator.pushNamedAndRemoveAll(QStringLiteral("/a"));
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_EQ(navigator.currentRouteName(), QStringLiteral("/a"));
    EXPECT_FALSE(runTask(std::move(b)).isValid()) << "the closed routes complete without a result";
    EXPECT_TRUE(waitUntil([&] { return lower.isNull(); }));
    EXPECT_FALSE(runTask(navigator.maybePop())) << "nothing left below to go back to";
}

TEST_F(NavigatorTest, APageDeletedFromOutsideLeavesTheStackAndCompletesWithoutResult)
{
    auto pushed = navigator.pushNamed(QStringLiteral("/b"));
    // The page is deleted directly, without pop(). The depth is checked with no event loop run in
    // between, so the navigator has to drop the route during the deletion itself.
    delete navigator.currentPage();
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_EQ(navigator.currentRouteName(), QStringLiteral("/a"));
    EXPECT_FALSE(runTask(std::move(pushed)).isValid());
}

// Every way a route ends, with the deferred deletions sent before anything
// else is delivered (as a nested wait does): the caller still resumes with
// the route's result.
struct EndingCase {
    const char *name;
    // A plain function pointer, so the lambdas in the table cannot capture anything and get the
    // navigator as their argument.
    void (*end)(Navigator &);
    // An invalid QVariant stands for a route that ends without a result.
    QVariant expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes. It has to stay in the namespace of EndingCase.
void PrintTo(const EndingCase &c, std::ostream *os)
{
    *os << c.name;
}

class NavigatorEndingTest : public NavigatorTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(NavigatorEndingTest, TheCallerResumesThoughDeletionsRunFirst)
{
    const EndingCase &c = GetParam();
    std::optional<QVariant> result;
    // The pointers are passed as parameters because a coroutine copies those into its own frame,
    // while captures would stay in the lambda object.
    auto waiting = [](Navigator *n, std::optional<QVariant> *out) -> QCoro::Task<> {
        *out = co_await n->pushNamed(QStringLiteral("/b"));
    };
    // Runs up to the co_await, so "/b" is on top when the case ends it. The task is dropped; the
    // outcome arrives through result alone.
    waiting(&navigator, &result);
    c.end(navigator);
    // A null receiver means every object, and the event type limits this to deferred deletions.
    // Other posted events stay queued, so the page can be gone before the caller resumes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Has to be an ASSERT: the next line dereferences the optional.
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, NavigatorEndingTest,
    ::testing::Values(EndingCase{"Popped", [](Navigator &n) { n.pop(QVariant(7)); }, QVariant(7)},
                      EndingCase{"Replaced",
                                 [](Navigator &n) {
                                     n.pushReplacementNamed(QStringLiteral("/a"), {}, QVariant(QStringLiteral("r")));
                                 },
                                 QVariant(QStringLiteral("r"))},
                      EndingCase{"AllRemoved", [](Navigator &n) { n.pushNamedAndRemoveAll(QStringLiteral("/a")); },
                                 QVariant()},
                      EndingCase{"PageDeleted", [](Navigator &n) { delete n.currentPage(); }, QVariant()}),
    [](const auto &info) { return std::string(info.param.name); });

// The route table of the frame.
class RouteTableTest : public FrameTest {
protected:
    // Builds the route's page outside any navigator.
    static std::unique_ptr<QWidget> build(const QString &name, const QVariant &argument = {})
    {
        // No navigator takes the page over, so the caller owns it through the unique_ptr.
        const RouteTable routes = AppRoutes::routes();
        return std::unique_ptr<QWidget>(routes.at(name)(argument));
    }

    // Tries each page type that shows a user. The marker text at the end keeps a wrong page type
    // apart from a blank user, whose name reads as an empty string.
    static QString userNameOn(const std::unique_ptr<QWidget> &page)
    {
        if (const auto *list = qobject_cast<TrainingListPage *>(page.get()))
            return list->user().userUsername.value_or(QString());
        if (const auto *list = qobject_cast<DietListPage *>(page.get()))
            return list->user().userUsername.value_or(QString());
        if (const auto *list = qobject_cast<CheckListPage *>(page.get()))
            return list->user().userUsername.value_or(QString());
        if (const auto *profile = qobject_cast<UserProfilePage *>(page.get()))
            return profile->username();
        if (const auto *calendar = qobject_cast<ActivityList *>(page.get()))
            return calendar->user().userUsername.value_or(QString());
        return QStringLiteral("<not a page of a user>");
    }
};

TEST_F(RouteTableTest, HoldsTheSixteenRoutes)
{
    std::set<QString> names;
    for (const auto &[name, builder] : AppRoutes::routes())
        names.insert(name);
    const std::set<QString> expected = {
        "/",          "/login", "/register", "/forgot-password", "/menu",      "/home",  "/social", "/profile",
        "/exercises", "/foods", "/members",  "/utils",           "/trainings", "/diets", "/checks", "/activities",
    };
    // Compares whole sets, so an added route fails the test as well as a missing one.
    EXPECT_EQ(names, expected);
}

TEST_F(RouteTableTest, ActivitiesOpenTheCalendarOfTheSignedInUser)
{
    const auto page = build(QStringLiteral("/activities"));
    const auto *calendar = qobject_cast<ActivityList *>(page.get());
    ASSERT_NE(calendar, nullptr);
    // The expected title comes from the calendar's own selected date, so the test holds in any
    // month.
    EXPECT_EQ(calendar->title(), activityMonthTitle(calendar->selectedDate().date()));
}

TEST_F(RouteTableTest, TheProfileShowsThePushedUserElseTheSignedInOne)
{
    globalCurrentUser.userUsername = QStringLiteral("ana");
    User other;
    other.userUsername = QStringLiteral("bea");
    EXPECT_EQ(userNameOn(build(QStringLiteral("/profile"), QVariant::fromValue(other))), QStringLiteral("bea"));
    // A pushed blank user gives an empty name, not "ana": it is the presence of the argument that
    // decides, not whether its name is filled.
    EXPECT_EQ(userNameOn(build(QStringLiteral("/profile"), QVariant::fromValue(User()))), QString());
    EXPECT_EQ(userNameOn(build(QStringLiteral("/profile"))), QStringLiteral("ana"));
}

TEST_F(RouteTableTest, PagesOfTheSignedInUserReadItWhenBuilt)
{
    for (const char *name : {"/trainings", "/diets", "/checks", "/activities"}) {
        globalCurrentUser = User();
        globalCurrentUser.userUsername = QStringLiteral("ana");
        EXPECT_EQ(userNameOn(build(QString::fromLatin1(name))), QStringLiteral("ana")) << name;
        // After a sign-out: the blank user.
        globalCurrentUser = User();
        // The second build of the same route has to see the changed user, so a page or name kept
        // from the first build would fail here.
        EXPECT_EQ(userNameOn(build(QString::fromLatin1(name))), QString()) << name;
    }
}

TEST(Recaptcha, AlwaysAnswersNotABot)
{
    EXPECT_TRUE(runTask(RecaptchaService::isNotABot()));
    EXPECT_TRUE(runTask(RecaptchaService::isNotABot()));
}

// The window the entry prepares.
class ProgramStartTest : public FrameTest {};

TEST_F(ProgramStartTest, TheWindowOpensMaximisedOnTheFirstScreenAndStaysAtLeast300By600)
{
    fakes.connectivity->connected = false;
    // The first screen does not start at the origin, so a window placed without regard to the
    // screen's offset falls outside it.
    fakes.screens->frames = {QRect(10, 20, 1000, 740), QRect(1920, 0, 1280, 1024)};
    frame = startProgram();
    // Maximised, the title bar stays on the screen; un-maximised, it fits there.
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_TRUE(QRect(10, 20, 1000, 740).contains(frame->normalGeometry()))
        << ::testing::PrintToString(frame->normalGeometry());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Trevalo"));
    EXPECT_EQ(navigator().currentRouteName(), QStringLiteral("/"));

    frame->showNormal();
    frame->resize(100, 100);
    // The request of 100 by 100 is raised to the minimum in both directions.
    EXPECT_EQ(frame->size(), QSize(300, 600));

    // The display is kept awake from the first frame on, once.
    EXPECT_TRUE(waitUntil([&] { return fakes.keepAwake->enabled > 0; }));
    // Past the fallback timer that would show the first frame a second time.
    nothingHappensFor(2 * StartApp::kFirstFrameWaitMs);
    EXPECT_EQ(fakes.keepAwake->enabled, 1);
}

// How the window stood when the program last ended, and where it opens now.
struct PlaceCase {
    const char *name;
    // How the first run leaves the window. Unreadable has no first run; bytes that are no geometry
    // are stored instead.
    enum class Before { Normal, Maximised, Unreadable } before;
    // The screens at the second start. The first run always has kScreen alone.
    QList<QRect> screens;
    bool maximised;
};

void PrintTo(const PlaceCase &c, std::ostream *os)
{
    *os << c.name;
}

const QRect kScreen(0, 0, 800, 700);
// Lies inside kScreen (x from 100 to 499, y from 0 to 599) and is no smaller than the window's
// minimum of 300 by 600, so it is not adjusted for size.
const QRect kPlaced(100, 0, 400, 600);

class WindowPlaceTest : public FrameTest, public ::testing::WithParamInterface<PlaceCase> {
protected:
    // The platform has placed the window: the frame and the state the widget
    // holds are the ones its native window reports.
    bool placed() const
    {
        // Null until the widget has a native window, which counts as not placed yet.
        const QWindow *window = frame->windowHandle();
        return window && window->geometry() == frame->geometry() && window->windowStates() == frame->windowState();
    }
};

TEST_P(WindowPlaceTest, TheWindowOpensWhereItWasWhenThatIsStillOnAScreen)
{
    const PlaceCase &c = GetParam();
    fakes.connectivity->connected = false;
    fakes.screens->frames = {kScreen};
    if (c.before == PlaceCase::Before::Unreadable) {
        storeWindowGeometry("not a geometry");
    } else {
        frame = startProgram();
        if (c.before == PlaceCase::Before::Normal) {
            frame->showNormal();
            frame->setGeometry(kPlaced);
        }
        // The window has to settle before the program ends, since the place it holds then is what
        // the second start is compared with.
        ASSERT_TRUE(waitUntil([&] { return placed(); }));
        frame.reset(); // the program ends
    }

    fakes.screens->frames = c.screens;
    frame = startProgram();
    ASSERT_TRUE(waitUntil([&] { return placed(); }));
    EXPECT_EQ(frame->isMaximized(), c.maximised);
    // Covers ScreenGone and Unreadable, where the un-maximised window has to fit the first screen.
    // For ScreenGone that means x from 1000 on, although the window stood at 100. The Maximised
    // case checks the state only.
    if (c.maximised && c.before != PlaceCase::Before::Maximised) {
        EXPECT_TRUE(c.screens.first().contains(frame->normalGeometry()))
            << ::testing::PrintToString(frame->normalGeometry());
    } else if (!c.maximised) {
        // The test screen keeps the window's height to its own.
        EXPECT_EQ(frame->geometry().x(), kPlaced.x());
        EXPECT_EQ(frame->geometry().width(), kPlaced.width());
    }
}

// In PlacedOnTheSecondScreen the first screen spans x from -800 to -1, so the stored place at x
// 100 is found only if the search goes past the first screen.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowPlaceTest,
    ::testing::Values(PlaceCase{"Placed", PlaceCase::Before::Normal, {kScreen}, false},
                      PlaceCase{"PlacedOnTheSecondScreen", PlaceCase::Before::Normal,
                                {QRect(-800, 0, 800, 700), kScreen}, false},
                      // The screen it stood on is gone: the default place.
                      PlaceCase{"ScreenGone", PlaceCase::Before::Normal, {QRect(1000, 0, 1024, 768)}, true},
                      PlaceCase{"Maximised", PlaceCase::Before::Maximised, {kScreen}, true},
                      PlaceCase{"Unreadable", PlaceCase::Before::Unreadable, {kScreen}, true}),
    [](const ::testing::TestParamInfo<PlaceCase> &info) { return std::string(info.param.name); });

TEST_F(ProgramStartTest, WithoutAnyScreenTheWindowKeepsItsDefaultFrame)
{
    fakes.connectivity->connected = false;
    fakes.screens->frames.clear();
    frame = startProgram();
    EXPECT_TRUE(frame->isVisible());
    // With no screen to fit into, only the lower bounds are checked, not an exact size or
    // position.
    EXPECT_GE(frame->width(), 300);
    EXPECT_GE(frame->height(), 600);
}

TEST_F(ProgramStartTest, TheKeysNameTheMountedFrameOnly)
{
    fakes.connectivity->connected = false;
    EXPECT_EQ(navigatorKey().currentState(), nullptr);
    makeFrame();
    EXPECT_EQ(navigatorKey().currentState(), frame->navigator());
    EXPECT_EQ(scaffoldMessengerKey().currentState(), frame->messenger());
    EXPECT_EQ(StartApp::of(), frame.get());
    frame.reset();
    // The keys have to let go when the frame is destroyed; otherwise they would hand out pointers
    // to deleted objects.
    EXPECT_EQ(navigatorKey().currentState(), nullptr);
    EXPECT_EQ(scaffoldMessengerKey().currentState(), nullptr);
}

} // namespace

} // namespace test_navigator
