// The notifications page and the shell's bell against the stand-in backend.

#include "page/users/notifications_page.h"

#include "controller/app_config.h"
#include "controller/detached.h"
#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "generated/intl/messages_all.h"
#include "generated/l10n.h"
#include "page/home/menu_bar_page.h"
#include "page/home/shell_widgets.h"
#include "page/users/notification_card.h"
#include "routes/app_routes.h"
#include "routes/navigator.h"
#include "server/server_fixture.h"
#include "support/painted_reading.h"
#include "support/recording_server.h"
#include "ui/frame_support.h"
#include "styles/app_theme.h"
#include "widget/kit/app_dialog.h"
#include "support/pixel_measures.h"
#include "support/reading_languages.h"

#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <set>

namespace test_notifications_flow {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Drives the notifications page, and the shell's bell that leads to it, through marking, deleting,
// paging and failing requests. One family of tests runs against the backend and confirms each
// result with unreadOf(), which asks the server directly; the other feeds the page canned replies
// in a fixed order to control timing and odd data. The page's snack messages are collected in a
// vector in both, and most tests wait for the page to finish processing before they read its
// buttons. The last tests paint the cards and check contrast and reading order.
const QString kMarkedOne = QStringLiteral("Notification marked as 'read'");
const QString kMarkedAll = QStringLiteral("All marked as 'read'");
const QString kMarkError = QStringLiteral("Error marking notifications as 'read'");
const QString kDeleted = QStringLiteral("Notifications successfully deleted");
const QString kDeleteError = QStringLiteral("Error deleting notifications");

// Presses the question's button with this text.
void answer(AppDialog *dialog, const QString &text)
{
    // Matches the text shown on the button, so it depends on the language in force; with no match
    // the test fails instead of waiting for an answer that never comes.
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == text) {
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
}

// Opens pages by route against the backend as the signed-in user. Tests sign in themselves, since
// some act for two users in turn.
class NotificationsFlowTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // A fatal failure in the base SetUp() does not stop this one, so it is checked before
        // anything is built on the server.
        if (HasFatalFailure())
            return;
        // The sink holds a pointer to this fixture, so it must be taken out again before the
        // fixture is gone.
        setSnackSink([this](const QString &message) { snacks.push_back(message); });
        navigator.setRoutes(AppRoutes::routes());
        navigator.resize(1100, 800);
        navigator.show();
    }

    void TearDown() override
    {
        // Open questions are closed first, before the pages they belong to are deleted.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QDialog *>(window); dialog && dialog->isVisible())
                dialog->close();
        }
        while (navigator.depth() > 0 && navigator.currentPage())
            delete navigator.currentPage();
        // What the pages left queued (deletions, ended tasks) is done now.
        QCoreApplication::sendPostedEvents();
        // Naming the type delivers deferred deletions that the plain call above holds back at the
        // current event loop level.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Cleared only after the queue has run, so that a message from a task ending there still
        // finds the vector alive.
        setSnackSink({});
        ServerTest::TearDown();
    }

    int unreadOf(const QString &role)
    {
        // Uses the role's own token and not the signed-in user, so a test can count for anyone at
        // any time. A reply without the count gives -1, which matches no real number.
        const RawReply reply = raw(http::Verb::Get, "/wp-json/trevalo/v2/unread_notifications_count", tokenOf(role));
        return reply.json().value("unread_count", -1);
    }

    void sendTo(const QString &role, int count)
    {
        // The sender is the user signed in at the time, and the role only names the receiver. A
        // failed send ends the loop.
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(runTask(client().wpAddNotification(user(role), QStringLiteral("Aviso %1").arg(i),
                                                            QStringLiteral("Mensaje %1").arg(i))));
    }

    // The shell, its unread count shown.
    MenuBarPage *openShell(int unread)
    {
        // Returns null, with a failure noted, when the route does not lead to the shell; callers
        // assert on the result before using it.
        navigator.pushNamed(QStringLiteral("/menu"));
        auto *shell = qobject_cast<MenuBarPage *>(navigator.currentPage());
        EXPECT_NE(shell, nullptr);
        if (shell) {
            // The count arrives with a later reply, so it is waited for and not read at once.
            EXPECT_TRUE(waitUntil([&] { return shell->unreadCount() == unread; }));
        }
        return shell;
    }

    NotificationsPage *openFromBell(MenuBarPage *shell)
    {
        // Takes the way a user takes, from the bell to the page, and returns once the list is
        // neither loading nor loading more, so tests start from a settled list.
        shell->bell()->click();
        EXPECT_TRUE(waitUntil([&] { return qobject_cast<NotificationsPage *>(navigator.currentPage()); }));
        auto *page = qobject_cast<NotificationsPage *>(navigator.currentPage());
        if (page) {
            EXPECT_TRUE(waitUntil([&] { return !page->list()->isLoading() && !page->list()->isLoadingMore(); }));
        }
        return page;
    }

    static void waitProcessed(NotificationsPage *page)
    {
        // Waits for the work to end, then checks that the layer covering the page went with it.
        // Call it after the click that starts the work, as an idle page passes at once.
        EXPECT_TRUE(waitUntil([&] { return !page->isProcessing(); }));
        EXPECT_FALSE(page->processingLayer()->isVisible());
    }

    FakePlatform fakes;
    Navigator navigator;
    std::vector<QString> snacks;
};

// Works on the mark route alone, without a page: id 0 stands for all of the caller's
// notifications, a positive id for a single one.
TEST_F(NotificationsFlowTest, MarkAllReachesOnlyTheCallersNotifications)
{
    const QByteArray mark = "/wp-json/trevalo/v2/mark_notification_as_read";
    signInAs(QStringLiteral("trainer"));
    sendTo(QStringLiteral("customer"), 2);
    const int trainersUnread = unreadOf(QStringLiteral("trainer"));
    ASSERT_GT(trainersUnread, 0);
    // The customer starts with 2 unread notifications, and the 2 just sent make 4.
    ASSERT_EQ(unreadOf(QStringLiteral("customer")), 4);

    EXPECT_EQ(raw(http::Verb::Post, mark, tokenOf(QStringLiteral("customer")), Json{{"notification_id", 0}}).status, 200);
    EXPECT_EQ(unreadOf(QStringLiteral("customer")), 0);
    EXPECT_EQ(unreadOf(QStringLiteral("trainer")), trainersUnread);

    // A single id of someone else stays refused; no id below 0 is taken.
    const Json trainers = raw(http::Verb::Get, "/wp-json/trevalo/v2/get_notifications?page=1&per_page=20",
                              tokenOf(QStringLiteral("trainer")))
                              .json();
    // The ids travel as text in the JSON, so the value is read as a string and then converted for
    // the request.
    const qint64 trainersFirst =
        QString::fromStdString(trainers["notifications"][0]["id"].get<std::string>()).toLongLong();
    // The id exists but belongs to the trainer, so the answer is 403; the negative id below is
    // malformed and gets 400, and a call without a token gets 401.
    EXPECT_EQ(raw(http::Verb::Post, mark, tokenOf(QStringLiteral("customer")), Json{{"notification_id", trainersFirst}})
                  .status,
              403);
    EXPECT_EQ(raw(http::Verb::Post, mark, tokenOf(QStringLiteral("customer")), Json{{"notification_id", -1}}).status,
              400);
    EXPECT_EQ(raw(http::Verb::Post, mark, std::nullopt, Json{{"notification_id", 0}}).status, 401);
    // Repeated after the refused calls, to show that none of them marked anything despite its
    // error status.
    EXPECT_EQ(unreadOf(QStringLiteral("trainer")), trainersUnread);
}

// Marks the customer's two notifications one at a time and compares page, server and bell after
// the steps.
TEST_F(NotificationsFlowTest, MarkingOneByOneHidesTheButtonsAndTheBellFollows)
{
    signInAs(QStringLiteral("customer"));
    MenuBarPage *shell = openShell(2);
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->bell()->badge(), badgeText(2));
    NotificationsPage *page = openFromBell(shell);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), QStringLiteral("Notifications (2)"));
    ASSERT_EQ(page->list()->count(), 2);
    EXPECT_FALSE(page->markAllButton()->isHidden());
    EXPECT_FALSE(page->deleteAllButton()->isHidden());

    page->cardAt(0)->markButton()->click();
    waitProcessed(page);
    EXPECT_EQ(snacks.back(), kMarkedOne);
    EXPECT_TRUE(page->cardAt(0)->markButton()->isHidden());
    EXPECT_FALSE(page->cardAt(1)->markButton()->isHidden());
    // One notification is still unread, so the button for all of them keeps its use.
    EXPECT_FALSE(page->markAllButton()->isHidden());
    EXPECT_EQ(unreadOf(QStringLiteral("customer")), 1);

    // The last unread one: the mark-all button goes too.
    page->cardAt(1)->markButton()->click();
    waitProcessed(page);
    EXPECT_EQ(snacks.back(), kMarkedOne);
    EXPECT_TRUE(page->cardAt(1)->markButton()->isHidden());
    EXPECT_TRUE(page->markAllButton()->isHidden());
    // Deleting does not depend on the read state: two read notifications are still there to
    // delete.
    EXPECT_FALSE(page->deleteAllButton()->isHidden());
    EXPECT_EQ(unreadOf(QStringLiteral("customer")), 0);

    // The shell stayed underneath with its old count; going back to it must bring the new one,
    // which is waited for because it comes from the server.
    navigator.pop();
    EXPECT_TRUE(waitUntil([&] { return shell->unreadCount() == 0; }));
    EXPECT_EQ(shell->bell()->badge(), badgeText(0));
}

TEST_F(NotificationsFlowTest, MarkAllThenDeleteAllEmptiesThePage)
{
    signInAs(QStringLiteral("trainer"));
    // Sent while the trainer is signed in; with the customer's own 2 this makes 25, more than one
    // page of 20.
    sendTo(QStringLiteral("customer"), 23);
    const int trainersUnread = unreadOf(QStringLiteral("trainer"));
    signInAs(QStringLiteral("customer"));
    MenuBarPage *shell = openShell(25);
    ASSERT_NE(shell, nullptr);
    NotificationsPage *page = openFromBell(shell);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), QStringLiteral("Notifications (25)"));

    // Cancel changes nothing.
    page->markAllButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page->question() != nullptr; }));
    answer(page->question(), QStringLiteral("Cancel"));
    ASSERT_TRUE(waitUntil([&] { return page->question() == nullptr; }));
    // Gives a request wrongly started by Cancel time to show itself before the count is read.
    nothingHappensFor(50);
    EXPECT_FALSE(page->isProcessing());
    EXPECT_EQ(unreadOf(QStringLiteral("customer")), 25);

    page->markAllButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page->question() != nullptr; }));
    answer(page->question(), QStringLiteral("Confirm"));
    // The vector is still empty until the first message comes, and back() must not be called on an
    // empty vector.
    ASSERT_TRUE(waitUntil([&] { return !snacks.empty() && snacks.back() == kMarkedAll; }));
    waitProcessed(page);
    EXPECT_TRUE(page->markAllButton()->isHidden());
    // Goes over the cards loaded so far, which may be fewer than 25; the server's count below
    // covers the rest.
    for (int i = 0; i < page->list()->count(); ++i)
        EXPECT_TRUE(page->cardAt(i)->markButton()->isHidden()) << i;
    EXPECT_EQ(unreadOf(QStringLiteral("customer")), 0);
    EXPECT_EQ(unreadOf(QStringLiteral("trainer")), trainersUnread);

    page->deleteAllButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page->question() != nullptr; }));
    answer(page->question(), QStringLiteral("Confirm"));
    ASSERT_TRUE(waitUntil([&] { return !snacks.empty() && snacks.back() == kDeleted; }));
    // Both conditions matter: a list that is being reloaded can be empty for a moment before its
    // reply arrives.
    ASSERT_TRUE(waitUntil([&] { return page->list()->count() == 0 && !page->list()->isLoading(); }));
    EXPECT_EQ(page->title(), QStringLiteral("Notifications (0)"));
    EXPECT_TRUE(page->markAllButton()->isHidden());
    EXPECT_TRUE(page->deleteAllButton()->isHidden());
    EXPECT_FALSE(page->processingLayer()->isVisible());

    navigator.pop();
    EXPECT_TRUE(waitUntil([&] { return shell->unreadCount() == 0; }));
}

// The two ways a request can fail: an answer with an error status, or no connection at all.
enum class Failure { Status500, ClosedPort };
// Marking one starts at once, while deleting all first asks a question that has to be confirmed.
enum class Action { MarkOne, DeleteAll };

struct FailureCase {
    const char *name;
    Failure failure;
    Action action;
};

void PrintTo(const FailureCase &c, std::ostream *out)
{
    *out << c.name;
}

// Takes the parameter through WithParamInterface because the fixture already derives from
// ::testing::Test, which TestWithParam would bring in a second time.
class NotificationsFailureFlow : public NotificationsFlowTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(NotificationsFailureFlow, FailedRequestShowsTheErrorAndLiftsTheLayer)
{
    const FailureCase &c = GetParam();
    signInAs(QStringLiteral("customer"));
    auto *page = new NotificationsPage;
    navigator.push(page, QStringLiteral("/notifications"));
    ASSERT_TRUE(waitUntil([&] { return !page->list()->isLoading(); }));
    // Loaded from the working backend first; the address is switched afterwards, so only the
    // action under test and what follows it can fail.
    ASSERT_EQ(page->list()->count(), 2);

    RoutedServer failing;
    failing.setDefaultReply(RecordingServer::CannedReply{500, "{}"});
    AppConfig config = appConfig();
    // A request made from here on goes to the server that answers 500 or to a port where nobody
    // listens.
    config.backendBaseUrl = c.failure == Failure::Status500
        ? failing.baseUrl()
        : QStringLiteral("http://127.0.0.1:%1").arg(RecordingServer::closedPort());
    setAppConfig(config);

    if (c.action == Action::MarkOne) {
        page->cardAt(0)->markButton()->click();
        // Read directly after the click with no wait between, so the layer has to appear in the
        // click itself.
        EXPECT_TRUE(page->processingLayer()->isVisible());
        waitProcessed(page);
        ASSERT_FALSE(snacks.empty());
        EXPECT_EQ(snacks.back(), kMarkError);
        // A mark that failed must leave the button in place, so that the user can try again.
        EXPECT_FALSE(page->cardAt(0)->markButton()->isHidden());
        EXPECT_FALSE(page->markAllButton()->isHidden());
    } else {
        page->deleteAllButton()->click();
        ASSERT_TRUE(waitUntil([&] { return page->question() != nullptr; }));
        answer(page->question(), QStringLiteral("Confirm"));
        ASSERT_TRUE(waitUntil([&] {
            // Searches all messages and not just the newest, so one that comes after the delete
            // error does not hide it.
            return std::find(snacks.begin(), snacks.end(), kDeleteError) != snacks.end();
        }));
        waitProcessed(page);
        ASSERT_TRUE(waitUntil([&] { return !page->list()->isLoading(); }));
    }
    EXPECT_FALSE(page->isProcessing());
    // The configuration still points to the failing address, so this relies on raw() reaching the
    // working server without it. Both notifications must still be unread there.
    EXPECT_EQ(unreadOf(QStringLiteral("customer")), 2);
}

// Covers each failure with each action, two by two. The names become part of the test names, where
// GoogleTest takes only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Backends, NotificationsFailureFlow,
    ::testing::Values(FailureCase{"mark_refused_with_500", Failure::Status500, Action::MarkOne},
                      FailureCase{"mark_on_closed_port", Failure::ClosedPort, Action::MarkOne},
                      FailureCase{"delete_refused_with_500", Failure::Status500, Action::DeleteAll},
                      FailureCase{"delete_on_closed_port", Failure::ClosedPort, Action::DeleteAll}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

// A page of notifications as the backend sends it, ids counting down from `first`.
QByteArray notificationsReply(int first, int count, int total, int page, int totalPages)
{
    // The ids and the total are written as text, the page numbers as numbers. The arguments are
    // not checked against each other, so a caller can describe any state: first 80 and count 5
    // give the ids 80 to 76.
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        const int id = first - i;
        list.push_back(Json{{"id", std::to_string(id)},
                            {"title", "Aviso " + std::to_string(id)},
                            {"message", "Mensaje"},
                            {"date", "2026-01-01 10:00:00"},
                            {"read_status", "0"}});
    }
    return QByteArray::fromStdString(Json{{"notifications", list},
                                          {"total", std::to_string(total)},
                                          {"page", page},
                                          {"per_page", 20},
                                          {"total_pages", totalPages}}
                                         .dump());
}

// A shorter time limit for every request while it lives.
struct ReplyLimit {
    // The old limit is saved in the initializer, before the body replaces it.
    explicit ReplyLimit(std::chrono::milliseconds limit) : saved(http::defaultReplyLimit())
    {
        http::setDefaultReplyLimit(limit);
    }
    // Restores the limit even when an ASSERT leaves the test early, so later tests keep the usual
    // one.
    ~ReplyLimit() { http::setDefaultReplyLimit(saved); }
    std::chrono::milliseconds saved;
};

// Runs the page against a recording server that hands out its queued replies in order, so a test
// must queue them in the order in which the page asks.
class NotificationsPagingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept as an optional, so TearDown() puts a configuration back only if one was really
        // taken.
        saved = appConfig();
        AppConfig config = *saved;
        config.backendBaseUrl = server.baseUrl();
        setAppConfig(config);
        setSnackSink([this](const QString &message) { snacks.push_back(message); });
        navigator.resize(900, 900);
        navigator.show();
    }
    void TearDown() override
    {
        while (navigator.depth() > 0 && navigator.currentPage())
            delete navigator.currentPage();
        // What the pages left queued (deletions, ended tasks) is done now.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The members die in reverse order, the message vector before the navigator, so the sink
        // has to go before that starts.
        setSnackSink({});
        if (saved)
            setAppConfig(*saved);
    }

    RecordingServer server;
    Navigator navigator;
    std::optional<AppConfig> saved;
    std::vector<QString> snacks;
};

TEST_F(NotificationsPagingTest, RefreshWhilePageTwoIsOnItsWayDropsTheStalePage)
{
    // Page 1, then page 2 that answers late, then the refresh's page 1.
    server.reply(RecordingServer::CannedReply{200, notificationsReply(100, 20, 25, 1, 2)});
    // Five items held back for 1200 ms, long enough for the refresh to overtake them.
    server.reply(RecordingServer::CannedReply{200, notificationsReply(80, 5, 25, 2, 2), "application/json", 1200});
    server.reply(RecordingServer::CannedReply{200, notificationsReply(100, 3, 3, 1, 1)});

    auto *page = new NotificationsPage;
    navigator.push(page, QStringLiteral("/notifications"));
    ASSERT_TRUE(waitUntil([&] { return page->list()->count() == 20; }));
    // Page 2 is asked for (by the fill check, else as a scroll would).
    if (!page->list()->isLoadingMore())
        startDetached(page->list()->loadMore(), "Page 2");
    // The second request must have reached the server before the refresh is sent; otherwise the
    // refresh would take the reply meant for page 2.
    ASSERT_TRUE(server.waitForRequests(2, 20000));
    ASSERT_TRUE(page->list()->isLoadingMore());
    runTask(page->fetchNotifications());
    EXPECT_EQ(page->list()->count(), 3);

    // Page 2's late answer changes nothing.
    nothingHappensFor(1600);
    ASSERT_EQ(page->list()->count(), 3);
    std::set<QString> ids;
    for (const NotificationRef &item : page->list()->items())
        ids.insert(item->id);
    // The ids matter as well as the count: the refresh brings 100, 99 and 98, while the stale page
    // would have brought 80 to 76.
    EXPECT_EQ(ids, (std::set<QString>{QStringLiteral("100"), QStringLiteral("99"), QStringLiteral("98")}));
    EXPECT_EQ(page->title(), QStringLiteral("Notifications (3)"));
    // Page 1, page 2 and the refresh: the dropped page is not asked for a second time.
    EXPECT_EQ(server.requests().size(), 3u);
}

// A card offers its mark button only for an id that reads as a whole positive number; of the eight
// entries only "7" and "9" do.
TEST_F(NotificationsPagingTest, UnreadableIdsOfferNoMarkButton)
{
    Json list = Json::array();
    for (const char *id : {"7", "0", "-3", "abc", "", "12x", "9"})
        list.push_back(Json{{"id", id}, {"title", "t"}, {"message", "m"}, {"date", "d"}, {"read_status", "0"}});
    // The eighth entry has no id field at all, which must be handled like an unreadable one.
    list.push_back(Json{{"title", "no id"}, {"message", "m"}, {"date", "d"}, {"read_status", "0"}});
    server.reply(200, QByteArray::fromStdString(
                          Json{{"notifications", list}, {"total", "8"}, {"page", 1}, {"per_page", 20}, {"total_pages", 1}}
                              .dump()));
    auto *page = new NotificationsPage;
    navigator.push(page, QStringLiteral("/notifications"));
    ASSERT_TRUE(waitUntil([&] { return !page->list()->isLoading(); }));
    ASSERT_EQ(page->list()->count(), 8);
    // Follows the order of the entries above, with the one lacking an id last.
    const bool shown[] = {true, false, false, false, false, false, true, false};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(!page->cardAt(i)->markButton()->isHidden(), shown[i]) << i;
    // Nothing reaches the mark route from those cards.
    for (int i = 0; i < 8; ++i) {
        // click() works on a hidden button as long as it is enabled, so this also tests what lies
        // behind the button and not only its visibility.
        if (!shown[i])
            page->cardAt(i)->markButton()->click();
    }
    nothingHappensFor(50);
    // The single request is the one that loaded the list.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(NotificationsPagingTest, MarkWithNoAnswerEndsWithTheErrorAndNoLayer)
{
    server.reply(200, notificationsReply(5, 2, 2, 1, 1));
    // Used once the queued list reply is spent: the mark is answered only after 5000 ms, far
    // beyond the 300 ms limit set below.
    server.setDefaultReply(RecordingServer::CannedReply{200, "{}", "application/json", 5000});
    auto *page = new NotificationsPage;
    navigator.push(page, QStringLiteral("/notifications"));
    ASSERT_TRUE(waitUntil([&] { return !page->list()->isLoading(); }));
    ASSERT_EQ(page->list()->count(), 2);
    // Only the mark goes unanswered; the page itself loaded with the usual limit.
    const ReplyLimit shortLimit(std::chrono::milliseconds(300));
    page->cardAt(0)->markButton()->click();
    // The layer must be up before any event is processed, and the wait that follows ends only
    // through the time limit.
    EXPECT_TRUE(page->processingLayer()->isVisible());
    EXPECT_TRUE(waitUntil([&] { return !page->isProcessing(); }));
    EXPECT_FALSE(page->processingLayer()->isVisible());
    ASSERT_FALSE(snacks.empty());
    EXPECT_EQ(snacks.back(), kMarkError);
    EXPECT_FALSE(page->cardAt(0)->markButton()->isHidden());
}

// Uses three pages of 20, so that after the second one there is still more to load and the spinner
// must hide for being idle, not for being at the end.
TEST_F(NotificationsPagingTest, TheTrailingSpinnerShowsOnlyWhileANextPageLoads)
{
    server.reply(200, notificationsReply(100, 20, 60, 1, 3));
    // The 800 ms delay leaves time to see the spinner while the page is on its way.
    server.reply(RecordingServer::CannedReply{200, notificationsReply(80, 20, 60, 2, 3), "application/json", 800});
    navigator.resize(600, 400); // twenty cards fill it: no page 2 by itself
    auto *page = new NotificationsPage;
    navigator.push(page, QStringLiteral("/notifications"));
    ASSERT_TRUE(waitUntil([&] { return page->list()->count() == 20; }));
    // No page 2 starts by itself.
    nothingHappensFor(50);
    ASSERT_FALSE(page->list()->isLoadingMore());
    // There is more to load, yet the spinner is hidden: only a running request may show it.
    ASSERT_TRUE(page->list()->hasMore());
    EXPECT_FALSE(page->list()->moreSpinner()->isVisible());

    startDetached(page->list()->loadMore(), "Page 2");
    ASSERT_TRUE(page->list()->isLoadingMore());
    EXPECT_TRUE(page->list()->moreSpinner()->isVisible());
    // The 20 cards of page 2 are added to the 20 already there.
    ASSERT_TRUE(waitUntil([&] { return page->list()->count() == 40; }));
    EXPECT_TRUE(page->list()->hasMore());
    EXPECT_FALSE(page->list()->moreSpinner()->isVisible());
}

struct IconCase {
    const char *name;
    bool dark;
    // A pointer to the card's accessor lets one test body measure both the check and the arrow.
    QToolButton *(NotificationCard::*button)() const;
};

void PrintTo(const IconCase &c, std::ostream *os)
{
    *os << c.name;
}

class NotificationMarkContrast : public NotificationsPagingTest, public ::testing::WithParamInterface<IconCase> {
protected:
    void TearDown() override
    {
        // The page goes first, so the theme is put back with no card of this test left to restyle.
        NotificationsPagingTest::TearDown();
        applyTheme(saved);
    }
    // Taken when the fixture is built, before the test applies its own theme. It hides the base
    // class's member of the same name, which holds the configuration and which the base TearDown()
    // still uses.
    AppTheme saved = currentTheme();
};

// The check and the expand arrow stand out from the card by at least 3:1,
// as icons must.
TEST_P(NotificationMarkContrast, TheMarkCheckStandsOutFromItsCard)
{
    const IconCase &c = GetParam();
    // Applied before the page exists, so its cards are built in the theme under test.
    applyTheme(c.dark ? darkTheme() : lightTheme());
    server.reply(200, notificationsReply(5, 1, 1, 1, 1));
    auto *page = new NotificationsPage;
    navigator.push(page, QStringLiteral("/notifications"));
    ASSERT_TRUE(waitUntil([&] { return page->list()->count() == 1; }));
    QToolButton *mark = (page->cardAt(0)->*c.button)();
    // The geometry and the picture below mean something only once the button is really shown.
    ASSERT_TRUE(waitUntil([&] { return mark->isVisible(); }));
    const QImage shot = navigator.grab().toImage();
    // The button's position is translated into the navigator's coordinates, because the picture is
    // of the whole navigator.
    const QRect area(mark->mapTo(&navigator, QPoint(0, 0)), mark->size());
    // The button's corner shows the card's ground; the icon's most distinct
    // pixel is its stroke.
    const QRgb ground = shot.pixel(area.topLeft());
    // 1 is the lowest contrast ratio there is, that of a colour against itself, so an icon that
    // was not drawn fails the check.
    double best = 1;
    // bottom() and right() of a QRect are the last row and column inside it, hence the comparison
    // with <=.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, contrast(shot.pixel(x, y), ground));
    EXPECT_GE(best, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Themes, NotificationMarkContrast,
                         ::testing::Values(IconCase{"LightCheck", false, &NotificationCard::markButton},
                                           IconCase{"DarkCheck", true, &NotificationCard::markButton},
                                           IconCase{"LightArrow", false, &NotificationCard::expandButton},
                                           IconCase{"DarkArrow", true, &NotificationCard::expandButton}),
                         [](const ::testing::TestParamInfo<IconCase> &info) { return std::string(info.param.name); });


class NotificationDateOrder : public NotificationsPagingTest, public ::testing::WithParamInterface<ReadingLanguage> {
protected:
    void TearDown() override
    {
        // The page is deleted before the global user is reset, so no card of this test sees the
        // change.
        NotificationsPagingTest::TearDown();
        globalCurrentUser = User();
    }

    LanguageInForce inForce_;
};

// The date and time under a message keep their order; in Arabic the bare
// "01/01/2026 10:00" drew its time before its date.
TEST_P(NotificationDateOrder, TheDateAndTimeReadAsTyped)
{
    // Language and date format are both set before the page is made, so the card is built with
    // them.
    inForce_.use(GetParam());
    globalCurrentUser.userDateFormat = QStringLiteral("dd/MM/yyyy");
    server.reply(200, notificationsReply(5, 1, 1, 1, 1));
    auto *page = new NotificationsPage;
    navigator.push(page, QStringLiteral("/notifications"));
    ASSERT_TRUE(waitUntil([&] { return page->list()->count() == 1; }));
    NotificationCard *card = page->cardAt(0);
    card->setExpanded(true);
    // Found by object name, and the assertion stops the test if the card has no such text.
    auto *date = card->findChild<SchemeText *>(QStringLiteral("notificationDate"));
    ASSERT_NE(date, nullptr);
    // Compares what is painted and not the string. The reply's "2026-01-01 10:00:00" becomes
    // "01/01/2026 10:00" in the format chosen above, without the seconds.
    EXPECT_TRUE(paintedReadsAsTyped(date, QStringLiteral("01/01/2026 10:00"))) << date->text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, NotificationDateOrder,
                         ::testing::ValuesIn(kReadingLanguages),
                         [](const auto &info) { return std::string(info.param.language); });

} // namespace

} // namespace test_notifications_flow
