/*
 * Tests the home shell as a user meets it: a real navigator shows it, a recording server answers
 * its requests, and clicks, drags, keys and resizes drive it. The fixture signs in a user with a
 * complete profile and sets the routes. openShell then pushes the shell and waits for its layout
 * and its first unread request. Most effects arrive through the event loop, so the tests poll with
 * waitUntil before they compare. The signed-in user, the token and the two catalogues are globals
 * that outlive a single test, so a test that fills the catalogues empties them again, and server
 * answers are set before the action that asks for them.
 */
#include "page/home/menu_bar_page.h"

#include "controller/detached.h"
#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "controller/shared_preferences.h"
#include "generated/l10n.h"
#include "model/training.h"
#include "model/user.h"
#include "page/home/shell_widgets.h"
#include "page/home/side_panel.h"
#include "page/home/today_page.h"
#include "page/login/login_page.h"
#include "routes/app_routes.h"
#include "styles/app_theme.h"
#include "ui/frame_fixture.h"
#include "widget/kit/app_dialog.h"
#include "widget/kit/page_scaffold.h"
#include "widget/kit/pull_to_refresh.h"
#include "support/pixel_measures.h"
#include "support/pull_gestures.h"
#include "support/reading_order.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace test_menu_bar_page {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// The paths must match what the application requests exactly. They are used for counting as well
// as for answering, so a path that drifted would make an expected count of 0 hold without proving
// anything.
const QByteArray kUnread = "/wp-json/trevalo/v2/unread_notifications_count";
const QByteArray kExercises = "/wp-json/custom/v1/exercises";
const QByteArray kFoods = "/wp-json/custom/v1/foods";

// Replaces both global catalogues with the given number of records, with ids running from 1; a
// count of 0 leaves that catalogue empty. The sizes matter in two ways: the menu shows them as
// subtitles, and a reload downloads only a catalogue that is empty.
void fillCatalogues(int exercises, int foods)
{
    globalListExercises.clear();
    globalListFoods.clear();
    for (int i = 1; i <= exercises; ++i)
        globalListExercises.push_back(Exercise::fromJson(Json{{"id", i}, {"title", "Press"}, {"content", ""}, {"exercise_difficulty", "1"}}));
    for (int i = 1; i <= foods; ++i)
        globalListFoods.push_back(Food::fromJson(Json{{"id", i}, {"title", "Arroz"}, {"content", ""}, {"alimento_calorias", "130"}}));
}

// The name goes in as plain UTF-8 without percent-encoding, so tests should use names that need
// none: "ana" gives "/wp-json/trevalo/v2/getUser/ana".
QByteArray userPath(const QString &name)
{
    return "/wp-json/trevalo/v2/getUser/" + name.toUtf8();
}

// Googletest builds a new fixture object for each test, so the navigator starts fresh every time,
// while the globals set in SetUp are simply overwritten.
class ShellTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        globalToken = QStringLiteral("tok");
        // The profile has to be complete. With a part missing, such as the goals, the shell opens
        // the assistant on top of itself and the current page is no longer the shell.
        globalCurrentUser = User::fromJson(completeUser(QStringLiteral("ana")));
        // openShell waits for this request, so it needs an answer in every test. A test that wants
        // another count sets the route again before it opens the shell.
        server.route(kUnread, 200, R"({"unread_count":0})");
        navigator.setRoutes(AppRoutes::routes());
    }

    // The shell pushed, built in the layout of the width (its first build
    // waits for it to show), once it has asked for the unread count.
    MenuBarPage *openShell(int width, int height = 700)
    {
        navigator.resize(width, height);
        navigator.show();
        // The server counts over the whole test, so the number is taken before the push. When a
        // loop opens a second shell, only a request made after this point satisfies the wait.
        const int asked = server.count(kUnread);
        navigator.pushNamed(QStringLiteral("/menu"));
        auto *shell = qobject_cast<MenuBarPage *>(navigator.currentPage());
        // A googletest ASSERT needs a function returning void, so this failure is only recorded
        // and the pointer is returned anyway, null if the page on top is no MenuBarPage. The
        // predicate tests the pointer first for the same reason. At width 800 it waits for the
        // grid, at 801 for the content page.
        EXPECT_TRUE(waitUntil([&] {
            const bool wide = isWideShell(width);
            return shell && shell->isWideLayout() == wide &&
                   (wide ? shell->contentPage() != nullptr : shell->grid() != nullptr) && server.count(kUnread) > asked;
        })) << "the shell did not come up";
        return shell;
    }

    // Runs the action; when it took the page on top off the stack (the last
    // page stays), waits until that page is gone.
    template <typename Action>
    void untilTopPageGone(Action action)
    {
        // The QPointer turns null when the page is destroyed, which may happen well after the
        // action has returned. Waiting for that keeps the page of one loop round out of the next.
        QPointer<QWidget> top = navigator.currentPage();
        action();
        if (navigator.currentPage() != top) {
            EXPECT_TRUE(waitUntil([&] { return top.isNull(); })) << "the page stays";
        }
    }

    // Looks beneath the navigator first, then beneath each top-level window, and finally at the
    // window itself, because findChildren leaves out the object it is called on. Hidden dialogs
    // are passed over, so a closed one that is still waiting for deletion counts as gone. That
    // lets the tests poll this both for a dialog to appear and for it to vanish.
    AppDialog *dialogNamed(const QString &name) const
    {
        for (AppDialog *dialog : navigator.findChildren<AppDialog *>(name)) {
            if (dialog->isVisible())
                return dialog;
        }
        for (QWidget *top : QApplication::topLevelWidgets()) {
            for (AppDialog *dialog : top->findChildren<AppDialog *>(name)) {
                if (dialog->isVisible())
                    return dialog;
            }
            if (auto *dialog = qobject_cast<AppDialog *>(top); dialog && dialog->objectName() == name && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    // Compares the whole label, in the language in force. Callers click the result straight away,
    // so the text must be exactly that of an existing button; otherwise they get null.
    static QPushButton *button(AppDialog *dialog, const QString &text)
    {
        for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }

    // As a member of the derived class it is destroyed before the FrameTest part of the fixture,
    // so the pages it still holds go first.
    Navigator navigator;
};

} // namespace

// buildMenuOptions reads the globals and needs no window, so this is a plain TEST. With no fixture
// to prepare or restore them, it sets and clears the globals itself.
TEST(ShellMenu, EntriesFollowTheRoleAndTheCoachStatus)
{
    intl::resetMessagesForTests();
    fillCatalogues(5, 7);
    // Only the third entry varies. A trainer gets "Customers" whatever coach is recorded. For
    // others a null and an empty coach name count alike as having none, a pending coach shows
    // "Requested", and an accepted one shows the name.
    const struct {
        const char *name;
        bool trainer;
        std::optional<QString> coach;
        std::optional<QString> status;
        QString third;
        QString picture;
        QString subtitle;
    } cases[] = {
        {"trainer", true, QStringLiteral("nobody"), std::nullopt, "Customers", "customers", ""},
        {"no coach", false, std::nullopt, std::nullopt, "Coach", "notrainer", ""},
        {"empty coach", false, QString(), std::nullopt, "Coach", "notrainer", ""},
        {"pending", false, QStringLiteral("marta"), QStringLiteral("pending"), "Coach", "trainer", "Requested"},
        {"accepted", false, QStringLiteral("marta"), QStringLiteral("accepted"), "Coach", "trainer", "marta"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        User user = User::fromJson(completeUser(QStringLiteral("ana"), c.trainer));
        user.userPersonalTrainerName = c.coach;
        user.userStatusPersonalTrainer = c.status;
        globalCurrentUser = user;
        const std::vector<MenuOption> options = buildMenuOptions();
        // This must stop the test on failure, since the checks below index the options up to 10.
        ASSERT_EQ(options.size(), 11u);
        QStringList titles;
        for (const MenuOption &o : options)
            titles << o.title;
        EXPECT_EQ(titles, (QStringList{"Today", "Activities", c.third, "Trainings", "Diets", "Checks", "Exercises",
                                       "Foods", "Tools", "Social", "Members"}));
        EXPECT_EQ(options[2].iconAsset, QStringLiteral(":/assets/fitness/%1.svg").arg(c.picture));
        // value_or lets an entry without a subtitle and one with an empty subtitle pass alike; the
        // table writes both as "".
        EXPECT_EQ(options[2].subtitle.value_or(QString()), c.subtitle);
        EXPECT_EQ(options[2].route, QStringLiteral("/members"));
        EXPECT_TRUE(options[0].isPng && !options[0].isSvg);
        EXPECT_EQ(options[3].subtitle, QStringLiteral("3"));
        EXPECT_EQ(options[4].subtitle, QStringLiteral("2"));
        EXPECT_EQ(options[5].subtitle, QStringLiteral("0")) << "an unset count shows 0";
        EXPECT_EQ(options[6].subtitle, QStringLiteral("5"));
        EXPECT_EQ(options[7].subtitle, QStringLiteral("7"));
        EXPECT_FALSE(options[10].hasSubtitle());
    }
    globalListExercises.clear();
    globalListFoods.clear();
    globalCurrentUser = User();
}

TEST(ShellMenu, BadgeTextsAndGridAndPanelSizes)
{
    // The values sit on both sides of each change: 0 shows nothing, 9 is the last count written
    // out, and from 10 on the text stays "9+".
    const std::pair<int, const char *> badges[] = {{0, ""}, {1, "1"}, {9, "9"}, {10, "9+"}, {250, "9+"}};
    for (const auto &[count, text] : badges) {
        const QString typed = QString::fromLatin1(text);
        EXPECT_EQ(badgeText(count), isolated(typed)) << count;
        // The bell paints it in the layout's direction: "9+" once showed as "+9".
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            if (!typed.isEmpty()) {
                EXPECT_TRUE(readsAsTyped(badgeText(count), typed, direction, QFont())) << count << " " << direction;
            }
        }
    }

    // The limit itself is still narrow: 800 gives the grid, and anything above it, even by half a
    // pixel, gives the sidebar.
    EXPECT_FALSE(isWideShell(800));
    EXPECT_TRUE(isWideShell(800.5));
    EXPECT_EQ(gridColumnCount(359), 2);
    EXPECT_EQ(gridColumnCount(360), 3);
    EXPECT_DOUBLE_EQ(gridTileWidth(360, 3), (360.0 - 32.0) / 3.0);
    // A window of 1000 gets a panel of 400. In one of 700 the panel takes 85 percent of the width,
    // 700 * 0.85 = 595, the same width the sign-out test measures on the real panel.
    EXPECT_DOUBLE_EQ(sidePanelWidth(1000), 400);
    EXPECT_DOUBLE_EQ(sidePanelWidth(700), 595);
}

TEST_F(ShellTest, TheLayoutFollowsTheWindowWidthAndCrossingReturnsToToday)
{
    for (const auto &[width, wide] : {std::pair{800, false}, std::pair{801, true}}) {
        SCOPED_TRACE(width);
        navigator.resize(width, 700);
        navigator.show();
        auto *shell = new MenuBarPage;
        navigator.push(shell, QStringLiteral("/menu"));
        // Waits until the right layout's widget exists and the other's does not, so a shell
        // holding both or neither never satisfies it.
        EXPECT_TRUE(waitUntil([&] {
            return shell->isVisible() && shell->isWideLayout() == wide && (shell->grid() != nullptr) == !wide &&
                   (shell->contentPage() != nullptr) == wide;
        }));
        EXPECT_EQ(shell->isWideLayout(), wide);
        EXPECT_EQ(shell->grid() != nullptr, !wide);
        EXPECT_EQ(shell->contentPage() != nullptr, wide);
        navigator.pop();
    }

    MenuBarPage *shell = openShell(1000);
    EXPECT_FALSE(shell->isSidebarCollapsed()) << "opened wide, the sidebar is expanded";
    EXPECT_EQ(shell->sidebar()->width(), 250);
    // Selects an entry other than the first, so that the return to index 0 after the window
    // narrows is a visible change.
    shell->onMenuItemTap(4);
    EXPECT_EQ(shell->selectedIndex(), 4);
    navigator.resize(700, 700);
    ASSERT_TRUE(waitUntil([&] { return !shell->isWideLayout() && shell->selectedIndex() == 0; }));
    navigator.resize(1000, 700);
    ASSERT_TRUE(waitUntil([&] { return shell->isWideLayout(); }));
    EXPECT_TRUE(shell->isSidebarCollapsed()) << "after a narrow phase the sidebar comes back collapsed";
    // The collapsed state is checked at once, but the width of 70 may come later, so it is polled.
    // sidebar() is tested for null first because the layout is being rebuilt.
    EXPECT_TRUE(waitUntil([&] { return shell->sidebar() && shell->sidebar()->width() == 70; }));
}

// Collapsing or expanding, the old header and entries fade out over the new
// ones within 200 ms, letting taps through to the new entries meanwhile.
TEST_F(ShellTest, TheSidebarsFormsCrossFade)
{
    MenuBarPage *shell = openShell(1000);
    for (const bool collapsing : {true, false}) {
        SCOPED_TRACE(collapsing ? "collapsing" : "expanding");
        // Toggling replaces the sidebar with a new widget instead of changing the old one, hence
        // the comparison of pointers below. The QPointer stays valid to read even if the old
        // sidebar is deleted during the click.
        QPointer<QWidget> before = shell->sidebar();
        // From the click: a busy machine may spend the whole fade before the
        // checks below are done.
        QElapsedTimer clock;
        clock.start();
        shell->collapseButton()->click();
        EXPECT_EQ(shell->isSidebarCollapsed(), collapsing);
        ASSERT_NE(shell->sidebar(), before.data());
        QPointer<FadingSnapshot> fade = shell->sidebar()->findChild<FadingSnapshot *>();
        ASSERT_NE(fade, nullptr) << "no cross-fade";
        EXPECT_FALSE(fade->isHidden());
        EXPECT_TRUE(fade->testAttribute(Qt::WA_TransparentForMouseEvents));
        // Right after the click the old form must still cover most of the new one. An opacity that
        // had already dropped would mean the change jumped.
        EXPECT_GT(fade->opacity(), 0.5);
        QApplication::processEvents();
        // processEvents may run the rest of the fade on a slow machine and delete the snapshot, so
        // it is checked again before use. Its height equals the toggle's y, so it covers the area
        // from the top down to the button and no further.
        if (fade) {
            EXPECT_EQ(fade->height(), shell->collapseButton()->y()) << "the toggle stays out of it";
        }
        ASSERT_TRUE(waitUntil([&] { return fade.isNull(); }));
        // The lower bound is looser than the nominal 200 ms to allow for coarse timers, yet a fade
        // that is skipped or cut short still fails.
        EXPECT_GE(clock.elapsed(), 120) << "faded too fast";
        EXPECT_TRUE(waitUntil([&] { return shell->sidebar()->width() == (collapsing ? 70 : 250); }));
    }
}

TEST_F(ShellTest, WideSelectionsRebuildTheContentNarrowOnesPushThePage)
{
    MenuBarPage *shell = openShell(1000);
    // The key joins the page's name with a counter that goes up with each selection in the wide
    // layout. From "today_0", choosing entry 3 twice gives "trainings_1" and "trainings_2", and
    // entry 2 then gives "trainer_selection_3".
    EXPECT_EQ(shell->contentKey(), QStringLiteral("today_0"));
    // "Today" has its title bar in the content area, with nowhere to go back to.
    auto *today = qobject_cast<PageScaffold *>(shell->contentPage());
    ASSERT_NE(today, nullptr);
    EXPECT_EQ(today->title(), S::current().todayLabel());
    EXPECT_NE(today->findChild<TodayPage *>(), nullptr);
    EXPECT_FALSE(today->backButton()->isVisible());
    shell->onMenuItemTap(3);
    EXPECT_EQ(shell->contentKey(), QStringLiteral("trainings_1"));
    QPointer<QWidget> first = shell->contentPage();
    shell->onMenuItemTap(3);
    EXPECT_EQ(shell->contentKey(), QStringLiteral("trainings_2")) << "the same entry again builds its page anew";
    // A widget released with deleteLater lives until its deferred delete event is handled. Sending
    // those events here makes the check on the old page immediate, without running the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "the page with the old key is discarded";
    shell->onMenuItemTap(2);
    EXPECT_EQ(shell->contentKey(), QStringLiteral("trainer_selection_3")) << "a user without coach picks one";
    EXPECT_EQ(navigator.depth(), 1);

    navigator.resize(700, 700);
    ASSERT_TRUE(waitUntil([&] { return !shell->isWideLayout(); }));
    // Read only after the layout has turned narrow, so the comparison below covers the tap alone
    // and not anything the crossing did to the counter.
    const int counter = shell->contentKeyCounter();
    shell->onMenuItemTap(7);
    EXPECT_EQ(navigator.currentRouteName(), QStringLiteral("/foods"));
    EXPECT_EQ(shell->contentKeyCounter(), counter);
    navigator.pop();
    shell->onMenuItemTap(10);
    EXPECT_EQ(navigator.currentRouteName(), QStringLiteral("/members"));
}

TEST_F(ShellTest, TheBellShowsTheUnreadCountAndAsksAgainWhenNotificationsClose)
{
    // Replaces the fixture's count of 0 before the shell opens, so that its very first request
    // already gets 12, which the badge shows as "9+".
    server.route(kUnread, 200, R"({"unread_count":12})");
    MenuBarPage *shell = openShell(1000);
    ASSERT_TRUE(waitUntil([&] { return shell->unreadCount() == 12; }));
    ASSERT_NE(shell->bell(), nullptr);
    EXPECT_EQ(shell->bell()->badge(), isolated(QStringLiteral("9+")));

    // The new answer must be in place before the notifications page closes, since closing it
    // triggers the request. The earlier 12 makes the drop to 0 visible.
    server.route(kUnread, 200, R"({"unread_count":0})");
    const int asked = server.count(kUnread);
    shell->bell()->click();
    ASSERT_EQ(navigator.currentRouteName(), QStringLiteral("/notifications"));
    navigator.pop();
    ASSERT_TRUE(waitUntil([&] { return shell->unreadCount() == 0; }));
    EXPECT_GT(server.count(kUnread), asked);
    EXPECT_EQ(shell->bell()->badge(), QString());
}

TEST_F(ShellTest, AReloadAsksForWhatIsMissingAndKeepsTheUserWithoutAnAnswer)
{
    fillCatalogues(2, 2);
    // The answer carries 9 trainings where completeUser has 3, so the subtitle "9" can only come
    // from the reloaded user.
    server.route(userPath("ana"), 200, QByteArray::fromStdString([] {
                     Json user = completeUser(QStringLiteral("ana"));
                     user["user_trainings_count"] = 9;
                     return user.dump();
                 }()));
    MenuBarPage *shell = openShell(1000);
    // Forgets the requests made while the shell opened, so the counts below belong to the reload
    // alone. The routes set earlier keep answering.
    server.clear();
    shell->reloadButton()->click();
    // No events are processed between the two clicks, so the second one meets a reload that is
    // still under way. The wait that follows relies on the first click setting the busy state at
    // once.
    shell->reloadButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !shell->isRefreshing(); }));
    EXPECT_EQ(server.count(userPath("ana")), 1) << "a second press during a reload starts nothing";
    EXPECT_EQ(server.count(kUnread), 1);
    EXPECT_EQ(server.count(kFoods), 0);
    EXPECT_EQ(shell->menuOptions()[3].subtitle, QStringLiteral("9"));
    EXPECT_EQ(shell->contentKey(), QStringLiteral("today_1"));

    // An empty food catalogue is downloaded; a missing user keeps the record.
    globalListFoods.clear();
    server.route(kFoods, 200, "[]");
    server.route(userPath("ana"), 404, R"({"code":"not_found"})");
    server.clear();
    // The reload is started without waiting for its end, then followed through isRefreshing(),
    // which must already be true when this call returns.
    startDetached(shell->refreshData(), "test reload");
    ASSERT_TRUE(waitUntil([&] { return !shell->isRefreshing(); }));
    EXPECT_EQ(server.count(kFoods), 1);
    EXPECT_EQ(server.count(kExercises), 0);
    EXPECT_EQ(currentUserName(), QStringLiteral("ana")) << "the signed-in user's record stays";
    // The 9 comes from the earlier reload, which shows that the 404 left the whole record in place
    // and not just the name.
    EXPECT_EQ(globalCurrentUser.userTrainingsCount, 9);
    // Only the exercises need clearing here; the food download answered with an empty list.
    globalListExercises.clear();
}

// Pulled down from its top, the shell reloads in either layout: the narrow
// one, which has no reload button, as the wide one.
TEST_F(ShellTest, ADragDownFromTheTopReloadsInBothLayouts)
{
    fillCatalogues(2, 2);
    server.route(userPath("ana"), 200, QByteArray::fromStdString(completeUser(QStringLiteral("ana")).dump()));
    for (const int width : {700, 1000}) {
        SCOPED_TRACE(width);
        // The second round pushes its shell over the first one, so the single user request and
        // single unread request expected below also mean that the covered shell does not reload
        // along with it.
        MenuBarPage *shell = openShell(width);
        QWidget *where = isWideShell(width) ? shell->sidebar() : static_cast<QWidget *>(shell->grid());
        ASSERT_NE(where, nullptr);
        auto *indicator = shell->findChild<PullToRefresh *>();
        ASSERT_NE(indicator, nullptr);
        server.clear();
        const QPointer<QWidget> page = navigator.currentPage();
        // The drag starts over the menu and goes 20 pixels past the trigger distance. It must
        // count as a pull and not as a tap on the entry beneath it, which is why the current page
        // is compared at the end.
        dragDown(where, QPoint(where->width() / 2, 40), PullToRefresh::kTrigger + 20);
        ASSERT_TRUE(waitUntil([&] { return server.count(userPath("ana")) == 1; }));
        EXPECT_TRUE(indicator->isVisible());
        EXPECT_TRUE(waitUntil([&] { return !shell->isRefreshing() && !indicator->isVisible(); }));
        EXPECT_EQ(server.count(kUnread), 1);
        EXPECT_EQ(navigator.currentPage(), page.data()) << "the entry under the drag opened";
    }
    globalListExercises.clear();
    globalListFoods.clear();
}

// A write reloads the signed-in user: the menu's counts and the header's
// avatar follow at once, in both layouts.
TEST_F(ShellTest, TheMenuCountsAndTheAvatarFollowTheUserReloadedAfterAWrite)
{
    for (const int width : {1000, 420}) {
        SCOPED_TRACE(width);
        // The round before left a user with 4 trainings, so the record is put back to 3; otherwise
        // the change to 4 could not be seen.
        globalCurrentUser = User::fromJson(completeUser(QStringLiteral("ana")));
        MenuBarPage *shell = openShell(width);
        ASSERT_NE(shell, nullptr);
        ASSERT_EQ(shell->menuOptions()[3].subtitle, QStringLiteral("3"));
        // The save needs its own answer, with the id of the new record. The user request that
        // follows it then brings the new count and avatar.
        server.route("/wp-json/custom/v1/training", 200, R"({"id":77})");
        server.route(userPath("ana"), 200, QByteArray::fromStdString([] {
                         Json user = completeUser(QStringLiteral("ana"));
                         user["user_trainings_count"] = 4;
                         user["user_avatar"] = "http://127.0.0.1:9/avatar.png";
                         return user.dump();
                     }()));
        Training training;
        training.postTitle = QStringLiteral("Nueva");
        ASSERT_TRUE(runTask(savePostDB(training, true)));
        EXPECT_TRUE(waitUntil([&] { return shell->menuOptions()[3].subtitle == QStringLiteral("4"); }));
        if (width > 800) {
            // The entries the sidebar shows, not only the options behind them.
            EXPECT_TRUE(waitUntil([&] {
                // Hidden entries are skipped, as a sidebar being replaced may still exist among
                // the shell's children with its old or new texts.
                for (const MenuEntryButton *entry : shell->findChildren<MenuEntryButton *>())
                    if (entry->isVisible() && entry->option().subtitle == QStringLiteral("4"))
                        return true;
                return false;
            })) << "the sidebar count";
        }
        EXPECT_TRUE(waitUntil([&] {
            // all_of holds for an empty list, so a shell with no chip at all has to be ruled out
            // first. Only the address is compared; the picture itself need not load.
            const auto chips = shell->findChildren<UserChip *>();
            return !chips.isEmpty() && std::all_of(chips.begin(), chips.end(), [](const UserChip *chip) {
                return chip->avatarUrl() == QStringLiteral("http://127.0.0.1:9/avatar.png");
            });
        })) << "the header's avatar";
        // A screen reader reads the avatar as the user's picture.
        for (UserChip *chip : shell->findChildren<UserChip *>()) {
            QAccessibleInterface *avatar =
                QAccessible::queryAccessibleInterface(chip->findChild<QWidget *>(QStringLiteral("userChipAvatar")));
            ASSERT_NE(avatar, nullptr);
            EXPECT_EQ(avatar->role(), QAccessible::Graphic);
            EXPECT_EQ(avatar->text(QAccessible::Name), chip->userName());
            EXPECT_FALSE(chip->userName().isEmpty());
        }
        untilTopPageGone([&] { navigator.pop(); });
    }
}

TEST_F(ShellTest, AFailedReloadEndsItsBusyState)
{
    MenuBarPage *shell = openShell(1000);
    // Changed only after the shell is up, since openShell needs a server that answers. From here
    // on requests go to a port where nothing listens and fail to connect.
    setAppConfig(AppConfig{QStringLiteral("http://127.0.0.1:%1").arg(RecordingServer::closedPort()), {}});
    // The task's result is deliberately unused: whether the reload reports success does not matter
    // here, only that it ends and leaves the button enabled and the user in place.
    runTask(shell->refreshData());
    EXPECT_FALSE(shell->isRefreshing());
    EXPECT_TRUE(shell->reloadButton()->isEnabled());
    EXPECT_EQ(currentUserName(), QStringLiteral("ana"));
}

TEST_F(ShellTest, AnOpenPanelTakesANewLanguage)
{
    MenuBarPage *shell = openShell(700);
    SidePanel *panel = shell->openSidePanel();
    ASSERT_NE(panel, nullptr);
    auto *general = panel->findChild<QPushButton *>(QStringLiteral("panelGeneral"));
    ASSERT_NE(general, nullptr);
    const S &spanish = S::load(AppLocale{QStringLiteral("es"), std::nullopt, std::nullopt});
    // The event does not say which language is meant, so the panel has to read its texts again
    // from the messages loaded just before. sendEvent delivers it synchronously, and the labels
    // can be compared straight away.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(panel, &change);
    EXPECT_EQ(general->text(), spanish.guidedConfigurationInformationSettingsApp());
    EXPECT_EQ(panel->findChild<QPushButton *>(QStringLiteral("panelExit"))->text(), spanish.dialogCloseAppTitle());
}

TEST_F(ShellTest, SignOutAsksFirstAndLeavesTheSignInPageAlone)
{
    MenuBarPage *shell = openShell(700);
    SidePanel *panel = shell->openSidePanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->panel()->width(), 595);

    auto *signOut = panel->findChild<QPushButton *>(QStringLiteral("panelSignOut"));
    ASSERT_NE(signOut, nullptr);
    signOut->click();
    AppDialog *dialog = nullptr;
    // The predicate also stores the dialog it finds, so the pointer is set once the wait succeeds.
    // It is fetched again for the second question, as the first dialog is gone by then.
    ASSERT_TRUE(waitUntil([&] { return (dialog = dialogNamed(QStringLiteral("signOutDialog"))) != nullptr; }));
    button(dialog, QStringLiteral("No"))->click();
    ASSERT_TRUE(waitUntil([&] { return dialogNamed(QStringLiteral("signOutDialog")) == nullptr; }));
    // Gives a wrong sign-out time to show itself after the "No"; checking at once would miss one
    // that runs a little later.
    nothingHappensFor(100);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(currentUserName(), QStringLiteral("ana"));

    signOut->click();
    ASSERT_TRUE(waitUntil([&] { return (dialog = dialogNamed(QStringLiteral("signOutDialog"))) != nullptr; }));
    // Signing out destroys the shell, so it is watched through a QPointer. The plain pointer must
    // not be used after "Yes".
    QPointer<MenuBarPage> guarded = shell;
    button(dialog, QStringLiteral("Yes"))->click();
    ASSERT_TRUE(waitUntil([&] { return navigator.currentRouteName() == QStringLiteral("/login"); }));
    EXPECT_EQ(navigator.depth(), 1) << "nothing of the previous user stays beneath the sign-in page";
    EXPECT_TRUE(globalToken.isEmpty());
    EXPECT_TRUE(currentUserName().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return guarded.isNull(); }));
    // With a single page on the stack there is nothing to go back to, so the former user's pages
    // cannot be reached from the sign-in page.
    EXPECT_FALSE(runTask(navigator.maybePop()));
}

TEST_F(ShellTest, ThePanelStaysInsideAWindowMadeNarrowerAndEscapeClosesItAfterAPageOpenedFromIt)
{
    MenuBarPage *shell = openShell(1000);
    QPointer<SidePanel> panel = shell->openSidePanel();
    ASSERT_NE(panel, nullptr);
    auto *slide = panel->findChild<QVariantAnimation *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(slide, nullptr);
    ASSERT_TRUE(waitUntil([&] {
        // An animation that has not begun is Stopped too, so the final position is checked along
        // with the state. QRect::right() is x + width - 1: a panel of 400 in a window of 1000 lies
        // at x 600 and ends at 999, which is width() - 1.
        return slide->state() == QAbstractAnimation::Stopped && panel->panel()->geometry().right() == panel->width() - 1;
    })) << "the panel did not slide in";
    EXPECT_EQ(panel->panel()->width(), 400);

    navigator.resize(700, 700);
    ASSERT_TRUE(waitUntil([&] { return !shell->isWideLayout(); }));
    // The window narrows as far as the layout in force lets it; a slow
    // machine may still hold the wide layout's minimum for a moment.
    ASSERT_TRUE(waitUntil([&] {
        // The resize is repeated on every poll, because a request made while the wide layout's
        // minimum still holds does not take full effect.
        navigator.resize(360, 700);
        return panel->width() == 360;
    }));
    EXPECT_TRUE(waitUntil([&] {
        return panel->panel()->x() >= 0 && panel->panel()->geometry().right() <= panel->width() - 1;
    }));
    EXPECT_GE(panel->panel()->x(), 0) << "its left part is not cut off";
    EXPECT_LE(panel->panel()->geometry().right(), panel->width() - 1);

    auto *faq = panel->findChild<QPushButton *>(QStringLiteral("panelFaq"));
    ASSERT_NE(faq, nullptr);
    faq->click();
    ASSERT_NE(navigator.currentPage(), shell);
    navigator.pop();
    ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() == shell && panel && panel->isVisible(); }));
    // The result is ignored on purpose: if the focus never returns, the assertions below fail with
    // the name of the widget that has it.
    waitUntil([&] { return navigator.focusWidget() && panel->panel()->isAncestorOf(navigator.focusWidget()); });
    // Asks the window for its focus widget, not the application, as this also gives an answer
    // while the window is not the active one.
    QWidget *focused = navigator.focusWidget();
    ASSERT_NE(focused, nullptr);
    ASSERT_TRUE(panel->panel()->isAncestorOf(focused))
        << "the keys go to the panel again, not " << focused->metaObject()->className() << " "
        << focused->objectName().toStdString();
    // The key goes to the focused widget and, if that ignores it, on to its parents. Starting
    // there proves that Escape works after the return from the other page.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(focused, &escape);
    EXPECT_TRUE(waitUntil([&] { return panel.isNull(); }));
}

// The logo that opens the contact page, narrow in the title bar and wide on
// the sidebar: Tab reaches it before the reload button and Enter or Space
// opens the page.
TEST_F(ShellTest, TheKeyboardReachesTheLogoAndOpensTheContactPage)
{
    for (const auto &[width, key] : {std::pair{700, Qt::Key_Return}, std::pair{1000, Qt::Key_Space}}) {
        SCOPED_TRACE(width);
        openShell(width);
        navigator.activateWindow();
        // QApplication::focusWidget() is null while none of the application's windows is active,
        // and the loop below depends on it.
        QApplication::setActiveWindow(&navigator);
        QWidget *logo = nullptr;
        // More than one widget may bear this name, so the visible one is taken: the title bar's
        // when narrow, the sidebar's when wide.
        for (QWidget *candidate : navigator.currentPage()->findChildren<QWidget *>(QStringLiteral("shellLogo"))) {
            if (candidate->isVisible())
                logo = candidate;
        }
        ASSERT_NE(logo, nullptr);
        auto *reload = navigator.currentPage()->findChild<QWidget *>(QStringLiteral("reloadButton"));
        navigator.currentPage()->setFocus();
        QList<QWidget *> passed;
        // The limit of 60 steps ends the loop if the logo is not in the tab order. While nothing
        // has the focus, Tab goes to the navigator. The widgets passed on the way are kept to
        // check that the reload button is not among them.
        for (int i = 0; i < 60 && QApplication::focusWidget() != logo; ++i) {
            passed << QApplication::focusWidget();
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &navigator, Qt::Key_Tab);
        }
        ASSERT_EQ(QApplication::focusWidget(), logo) << "Tab never reached the logo";
        EXPECT_FALSE(passed.contains(reload)) << "the logo comes first";
        QTest::keyClick(logo, key);
        EXPECT_TRUE(waitUntil([&] { return navigator.currentPage()->objectName() == "UserSettingsSupport"; }));
        untilTopPageGone([&] { navigator.pop(); });
    }
}

TEST_F(ShellTest, GoingBackOnTheShellAsksToExit)
{
    for (const int width : {700, 1000}) {
        SCOPED_TRACE(width);
        // The codes are recorded by a fake and the test process goes on running. The first round
        // ends with a recorded 0, which would make the check after "No" fail in the second.
        fakes.process->exitCodes.clear();
        MenuBarPage *shell = openShell(width);
        // False means that the page was not popped: the shell holds back the step and asks first.
        EXPECT_FALSE(runTask(navigator.maybePop()));
        AppDialog *dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (dialog = dialogNamed(QStringLiteral("exitDialog"))) != nullptr; }));
        EXPECT_EQ(dialog->title(), QStringLiteral("Exit the application"));
        button(dialog, QStringLiteral("No"))->click();
        ASSERT_TRUE(waitUntil([&] { return dialogNamed(QStringLiteral("exitDialog")) == nullptr; }));
        nothingHappensFor(100);
        EXPECT_TRUE(fakes.process->exitCodes.empty());
        EXPECT_EQ(navigator.currentPage(), shell);

        runTask(navigator.maybePop());
        ASSERT_TRUE(waitUntil([&] { return (dialog = dialogNamed(QStringLiteral("exitDialog"))) != nullptr; }));
        button(dialog, QStringLiteral("Yes"))->click();
        ASSERT_TRUE(waitUntil([&] { return !fakes.process->exitCodes.empty(); }));
        EXPECT_EQ(fakes.process->exitCodes, std::vector<int>{0});
        // Replaces the whole stack with the sign-in page, so the next round opens its shell
        // without the old one beneath it.
        untilTopPageGone([&] { navigator.pushNamedAndRemoveAll(QStringLiteral("/login")); });
    }
}

TEST_F(ShellTest, AnIncompleteProfileOpensTheAssistantOverTheShell)
{
    // Must happen before the shell opens, since that is when it looks at the profile. The shell
    // stays beneath the assistant, hence the depth of 2.
    globalCurrentUser.userGoals.reset();
    openShell(1000);
    EXPECT_TRUE(waitUntil([&] { return navigator.currentRouteName() == QStringLiteral("/assistant"); }));
    EXPECT_EQ(navigator.depth(), 2);
}

namespace {

class ShellGridThemeTest : public ShellTest, public ::testing::WithParamInterface<bool> {
protected:
    void TearDown() override
    {
        // The theme is shared by the whole application, so the light run must not leave its
        // colours to the tests that follow.
        applyTheme(darkTheme());
        ShellTest::TearDown();
    }
};

} // namespace

// The tiles stand on the page, so their pictures and titles must stand out
// from the page's background in either theme.
TEST_P(ShellGridThemeTest, TilePicturesAndTitlesStandOutFromThePageBehindThem)
{
    const bool dark = GetParam();
    // Applied before the shell is built, so that its tiles are drawn in this theme from the start.
    applyTheme(dark ? darkTheme() : lightTheme());
    MenuBarPage *shell = openShell(700, 1100); // every row in view
    ASSERT_NE(shell, nullptr);
    HomeGrid *grid = shell->grid();
    ASSERT_NE(grid, nullptr);
    // Laid out: every tile shows inside the grid.
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(grid->tiles().begin(), grid->tiles().end(), [&](const MenuTile *tile) {
            return tile->isVisible() && !tile->geometry().intersected(QRect(QPoint(), grid->size())).isEmpty();
        });
    }));

    // What the window shows, background included, where the grid lies.
    const QRect area(grid->mapTo(&navigator, QPoint(0, 0)), grid->size());
    // The window is grabbed and not the grid, because the tiles' contrast depends on what lies
    // behind them. RGB32 has no alpha, which leaves the colours as finally blended.
    const QImage shown = navigator.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    const QColor page = shown.pixelColor(2, 2); // in the margin around the tiles
    // Proves that the sampled point really is bare background; all the contrasts below are
    // measured against it.
    EXPECT_EQ(page, currentTheme().scheme.surface);

    // The first tile shows the logo in its own colours; the others are drawn.
    for (std::size_t i = 1; i < grid->tiles().size(); ++i) {
        const MenuTile *tile = grid->tiles()[i];
        SCOPED_TRACE(tile->option().title.toStdString());
        const QRect box = tile->geometry().intersected(shown.rect());
        ASSERT_FALSE(box.isEmpty());
        // A contrast of 1 means equal colours, the lowest possible value. The scan keeps the
        // strongest pixel in the tile, so soft edges do no harm, but a drawing close to the
        // background throughout stays below 7.
        double best = 1;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                best = std::max(best, contrast(shown.pixelColor(x, y), page));
        EXPECT_GE(best, 7.0) << "the tile's drawing is hardly visible on the page";
    }
}

// Runs the test once per theme; the parameter is true for dark, and the function turns it into the
// readable end of the test's name.
INSTANTIATE_TEST_SUITE_P(Themes, ShellGridThemeTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Dark" : "Light"; });

} // namespace test_menu_bar_page
