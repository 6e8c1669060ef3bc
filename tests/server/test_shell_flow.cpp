// The navigation shell signed in to the stand-in backend as its demo users.

#include "controller/app_config.h"
#include "controller/global_variables.h"
#include "page/home/menu_bar_page.h"
#include "page/home/shell_widgets.h"
#include "routes/app_routes.h"
#include "routes/navigator.h"
#include "server/server_fixture.h"
#include "support/pull_gestures.h"
#include "ui/frame_support.h"
#include "widget/kit/pull_to_refresh.h"

namespace test_shell_flow {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

class ShellFlowTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // A fatal failure in the base SetUp() returns only from that function, so it has to be
        // asked for here before going on.
        if (HasFatalFailure())
            return;
        // openShell() pushes its page by name, which needs the route table to be in place first.
        navigator.setRoutes(AppRoutes::routes());
    }

    // The order matters: pages first, then the work they queued, then the global catalogues, and
    // the base fixture last, so no page is alive when the base is taken down.
    void TearDown() override
    {
        // The loop relies on a deleted page leaving the navigator, which brings the one below it
        // to the front. With nothing pushed it does not run at all.
        while (navigator.depth() > 0 && navigator.currentPage())
            delete navigator.currentPage();
        // What the pages left queued (deletions, ended tasks) is done now.
        QCoreApplication::sendPostedEvents();
        // Qt holds back deleteLater() requests in a plain sendPostedEvents() call made from the
        // same event loop level. Naming the event type carries them out now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The catalogues are globals and outlive a test. Left filled, they would spoil the "0"
        // that the reload tests expect before they refresh.
        globalListExercises.clear();
        globalListFoods.clear();
        ServerTest::TearDown();
    }

    // The width decides which layout the shell takes. Each call pushes one more page, and the
    // result is null when the page on top is not a MenuBarPage, so callers check it first.
    MenuBarPage *openShell(int width)
    {
        navigator.resize(width, 760);
        navigator.show();
        navigator.pushNamed(QStringLiteral("/menu"));
        return qobject_cast<MenuBarPage *>(navigator.currentPage());
    }

    // Asks the backend directly with the role's own token, so the expected number does not come
    // from the shell under test. A reply without the count gives -1, which the caller's check for
    // at least 0 rejects.
    int unreadOf(const QString &role)
    {
        const RawReply reply = raw(http::Verb::Get, "/wp-json/trevalo/v2/unread_notifications_count", tokenOf(role));
        return reply.json().value("unread_count", -1);
    }

    // Declared before the navigator because members are destroyed in reverse order: the navigator
    // goes first, while the fakes still exist.
    FakePlatform fakes;
    Navigator navigator;

};

} // namespace

TEST_F(ShellFlowTest, EachDemoUserGetsTheirMenuAndUnreadCountInBothLayouts)
{
    const struct {
        const char *role;
        QString third;
        bool coachSubtitle;
    } cases[] = {
        {"trainer", QStringLiteral("Customers"), false},
        {"customer", QStringLiteral("Coach"), true},
        {"prospect", QStringLiteral("Coach"), true},
    };
    for (const auto &c : cases) {
        const QString role = QString::fromLatin1(c.role);
        SCOPED_TRACE(c.role);
        signInAs(role);
        const int unread = unreadOf(role);
        ASSERT_GE(unread, 0);
        // One width on each side of the 800 limit checked below: 1100 gives the wide layout, 700
        // the narrow one.
        for (const int width : {1100, 700}) {
            SCOPED_TRACE(width);
            MenuBarPage *shell = openShell(width);
            ASSERT_NE(shell, nullptr);
            EXPECT_EQ(shell->isWideLayout(), width > 800);
            EXPECT_EQ(shell->menuOptions().at(2).title, c.third);
            if (c.coachSubtitle) {
                // A pending request is shown as "Requested", any other state as the trainer's
                // name.
                const QString expected = globalCurrentUser.userStatusPersonalTrainer == QStringLiteral("pending")
                                             ? QStringLiteral("Requested")
                                             : globalCurrentUser.userPersonalTrainerName.value_or(QString());
                // Both sides fall back to an empty string, so without this check a missing name
                // and a missing subtitle would count as a match.
                EXPECT_FALSE(expected.isEmpty());
                EXPECT_EQ(shell->menuOptions().at(2).subtitle.value_or(QString()), expected);
            }
            // The count is fetched after the page opens, so it is waited for; the badge is read
            // only once it has come.
            ASSERT_TRUE(waitUntil([&] { return shell->unreadCount() == unread; }));
            EXPECT_EQ(shell->bell()->badge(), badgeText(unread));
            // The shell goes before the next width or user, so no sign-in happens with an earlier
            // user's page still open.
            delete navigator.currentPage();
        }
    }
}

TEST_F(ShellFlowTest, AReloadBringsTheCataloguesAndTheUsersCounts)
{
    signInAs(QStringLiteral("customer"));
    MenuBarPage *shell = openShell(1100);
    ASSERT_NE(shell, nullptr);
    // Still "0" before the reload, which shows that the later number comes from refreshData() and
    // not from opening the page.
    EXPECT_EQ(shell->menuOptions().at(6).subtitle, QStringLiteral("0"));
    runTask(shell->refreshData());
    EXPECT_GT(globalListExercises.size(), 0u);
    EXPECT_GT(globalListFoods.size(), 0u);
    EXPECT_EQ(shell->menuOptions().at(6).subtitle, QString::number(globalListExercises.size()));
    EXPECT_EQ(shell->menuOptions().at(3).subtitle, QString::number(globalCurrentUser.userTrainingsCount.value_or(0)));
    // Reloading the user must not change who is signed in.
    EXPECT_EQ(currentUserName(), user(QStringLiteral("customer")));
}

// The narrow shell has no reload button: pulled down from its top, it
// brings the catalogues and the counts as the button does.
TEST_F(ShellFlowTest, APullOnTheNarrowShellBringsTheCatalogues)
{
    signInAs(QStringLiteral("customer"));
    MenuBarPage *shell = openShell(420);
    ASSERT_NE(shell, nullptr);
    ASSERT_NE(shell->grid(), nullptr);
    EXPECT_EQ(shell->menuOptions().at(6).subtitle, QStringLiteral("0"));
    QWidget *grid = shell->grid();
    // The drag starts in the middle of the grid, 40 pixels from its top, and goes 20 pixels beyond
    // the trigger distance so that letting go starts a refresh.
    dragDown(grid, QPoint(grid->width() / 2, 40), PullToRefresh::kTrigger + 20);
    // Both conditions are needed: isRefreshing() alone is also false before the refresh begins,
    // and the exercises alone may be there while the rest is still loading.
    ASSERT_TRUE(waitUntil([&] { return !globalListExercises.empty() && !shell->isRefreshing(); }));
    EXPECT_GT(globalListFoods.size(), 0u);
    EXPECT_EQ(shell->menuOptions().at(6).subtitle, QString::number(globalListExercises.size()));
}

} // namespace test_shell_flow
