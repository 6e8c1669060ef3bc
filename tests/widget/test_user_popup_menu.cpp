/*
 * Checks which actions a viewer is offered on another user's profile and what choosing one does.
 * The first test feeds pairs of records to userMenuItems and compares the values and texts it
 * returns. The rest build a UserPopupMenu in a fixture that points the app at a test server,
 * collects snack messages and counts refreshes; where an action is chosen, select runs to its end
 * before the outcome is compared. The viewer comes from globalCurrentUser, so it is set before the
 * menu is built, and replies are queued before select sends anything.
 */
#include "widget/kit/user_popup_menu.h"

#include "controller/app_config.h"
#include "controller/post_services.h"
#include "support/api_fixture.h"
#include "support/click_beside.h"
#include "support/run_task.h"
#include "widget/kit/app_dialog.h"
#include "widget/widget_test_support.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace test_user_popup_menu {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// The default reply for what follows the first call. It has to be a readable user record because
// removing a coach reloads the viewer with getUser.
constexpr const char *kUserReply = R"({"user_username":"ana","user_equipment":[]})";

// A null coach or status leaves the field as User sets it, so a row can tell a missing status from
// one that is set but unknown.
User person(const char *name, bool trainer, const char *coach = nullptr, const char *status = nullptr)
{
    User u;
    u.userUsername = QString::fromUtf8(name);
    u.userAccountType = trainer ? QStringLiteral("PRO") : QStringLiteral("FREE");
    if (coach)
        u.userPersonalTrainerName = QString::fromUtf8(coach);
    if (status)
        u.userStatusPersonalTrainer = QString::fromUtf8(status);
    return u;
}

std::vector<int> values(const std::vector<UserMenuItem> &items)
{
    std::vector<int> out;
    for (const auto &item : items)
        out.push_back(item.value);
    return out;
}

struct RelationCase {
    const char *what;
    User viewer;
    User viewed;
    std::vector<int> allowed;
    QStringList texts;
};

} // namespace

TEST(UserPopupMenuItems, FollowFromTheTwoRecords)
{
    // A trainer gets actions only on someone whose coach name equals the viewer's own: pending
    // gives 1 and 2, confirmed gives 2 alone, and other statuses, even Pending with a capital,
    // give none. A viewer who is no trainer gets actions only on trainers: 4 when that trainer is
    // the viewer's coach, pending or confirmed, otherwise 3. Value 2 reads Reject Customer while
    // pending and Remove Customer once confirmed.
    const std::vector<RelationCase> cases = {
        {"trainer, own pending customer", person("ana", true), person("bea", false, "ana", "pending"), {1, 2},
         {"Accept Customer", "Reject Customer"}},
        {"trainer, own confirmed customer", person("ana", true), person("bea", false, "ana", "confirmed"), {2},
         {"Remove Customer"}},
        {"trainer, own customer with another status", person("ana", true), person("bea", false, "ana", "none"), {}, {}},
        {"trainer, own customer without a status", person("ana", true), person("bea", false, "ana"), {}, {}},
        {"trainer, another trainer's customer", person("ana", true), person("bea", false, "carl", "pending"), {}, {}},
        {"trainer, another trainer", person("ana", true), person("carl", true), {}, {}},
        {"trainer, a trainer coached by the viewer", person("ana", true), person("carl", true, "ana", "pending"),
         {1, 2}, {"Accept Customer", "Reject Customer"}},
        {"trainer, status matched exactly", person("ana", true), person("bea", false, "ana", "Pending"), {}, {}},
        {"user, a trainer who is not the coach", person("bea", false, "carl", "confirmed"), person("ana", true), {3},
         {"Assign Coach"}},
        {"user without coach, a trainer", person("bea", false), person("ana", true), {3}, {"Assign Coach"}},
        {"user, the pending coach", person("bea", false, "ana", "pending"), person("ana", true), {4}, {"Remove Coach"}},
        {"user, the confirmed coach", person("bea", false, "ana", "confirmed"), person("ana", true), {4},
         {"Remove Coach"}},
        {"user, another user", person("bea", false), person("dan", false), {}, {}},
        {"user, the own profile", person("bea", false), person("bea", false), {}, {}},
        {"user without name, trainer without name", User(), person("", true), {4}, {"Remove Coach"}},
    };
    for (const auto &c : cases) {
        const auto items = userMenuItems(c.viewer, c.viewed);
        EXPECT_EQ(values(items), c.allowed) << c.what;
        QStringList texts;
        for (const auto &item : items)
            texts << item.text;
        EXPECT_EQ(texts, c.texts) << c.what;
    }
}

class UserPopupMenuTest : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        setAppConfig({server.baseUrl(), server.baseUrl() + "/translate"});
        setSnackSink([this](const QString &message) { snacks.append(message); });
        host.resize(400, 300);
    }
    // The sink holds a pointer to this fixture, so it is dropped before the fixture is destroyed.
    void TearDown() override { setSnackSink({}); }

    std::unique_ptr<UserPopupMenu> menuFor(const User &viewed)
    {
        // The callback writes to this fixture, so the returned menu must not outlive it; the tests
        // keep it in a local variable.
        return std::make_unique<UserPopupMenu>(viewed, true, [this] { ++updates; }, &host);
    }

    // No progress dialog is left on screen.
    bool progressClosed()
    {
        // Polls because closing may happen after select has finished. A dialog that is hidden but
        // not yet deleted counts as closed, and finding none passes at once.
        return waitUntil([this] {
            for (AppDialog *d : host.findChildren<AppDialog *>(QStringLiteral("loadingDialog")))
                if (d->isVisible())
                    return false;
            return true;
        });
    }

    // Answers the confirmation dialog once it shows: with a button's name, or
    // an empty name to close it without an answer.
    void answerConfirmation(QString buttonName)
    {
        // Must be queued before select runs: select waits in the confirmation until it is
        // answered, so the answer has to come from the event loop. The name is captured by value
        // because this function has returned by then.
        QTimer::singleShot(0, &host, [this, buttonName] {
            waitUntil([this] { return host.findChild<AppDialog *>(QStringLiteral("assignCoachDialog")) != nullptr; });
            auto *dialog = host.findChild<AppDialog *>(QStringLiteral("assignCoachDialog"));
            ASSERT_NE(dialog, nullptr);
            if (buttonName.isEmpty())
                clickBeside(dialog);
            else
                dialog->findChild<QPushButton *>(buttonName)->click();
        });
    }

    QWidget host;
    QStringList snacks;
    int updates = 0;
};

TEST_F(UserPopupMenuTest, EachActionSendsItsCallAndReportsTheOutcome)
{
    struct ActionCase {
        const char *what;
        User viewer;
        User viewed;
        int value;
        int status;
        QByteArray requestLine;
        QByteArray body;
        QString snack;
        QList<QByteArray> others; // sent after the call, in any order
    };
    const QByteArray notify = "POST /wp-json/trevalo/v2/add_notification";
    const QByteArray reload = "GET /wp-json/trevalo/v2/getUser/ana";
    const QByteArray confirm = "PUT /wp-json/trevalo/v2/confirm_customer";
    const QByteArray remove = "PUT /wp-json/trevalo/v2/remove_customer";
    const QByteArray coach = "PUT /wp-json/trevalo/v2/update_personaltrainer";
    // Rows without a last entry expect no further request: a refused call sends neither a
    // notification nor a reload. Removing a coach sends 0 in place of a trainer's name, and of the
    // actions here only that one reloads the viewer, whose name ends the getUser path.
    const std::vector<ActionCase> cases = {
        {"accept", person("ana", true), person("bea", false, "ana", "pending"), 1, 200, confirm,
         "user_customer_name=bea", "Customer accepted successfully", {notify}},
        {"accept refused", person("ana", true), person("bea", false, "ana", "pending"), 1, 403, confirm,
         "user_customer_name=bea", "Error accepting customer"},
        {"reject", person("ana", true), person("bea", false, "ana", "pending"), 2, 200, remove,
         "user_customer_name=bea", "Customer removed successfully", {notify}},
        {"remove refused", person("ana", true), person("bea", false, "ana", "confirmed"), 2, 500, remove,
         "user_customer_name=bea", "Error removing customer"},
        {"remove coach", person("ana", false, "carl", "confirmed"), person("carl", true), 4, 200, coach,
         "user_trainer_name=0", "Coach removed", {notify, reload}},
        {"remove coach refused", person("ana", false, "carl", "pending"), person("carl", true), 4, 400, coach,
         "user_trainer_name=0", "Error removing coach"},
    };
    for (const auto &c : cases) {
        server.clear();
        snacks.clear();
        updates = 0;
        globalCurrentUser = c.viewer;
        // The queued reply answers the action's own request; the notification and the reload fall
        // through to the default.
        server.reply(c.status, "{}");
        server.setDefaultReply({200, kUserReply});
        auto menu = menuFor(c.viewed);
        ASSERT_NE(menu->button(), nullptr) << c.what;
        runTask(menu->select(c.value));
        // Notifications are not awaited: wait for them, then for any stray one.
        ASSERT_TRUE(server.waitForRequests(1 + c.others.size(), 20000)) << c.what;
        nothingHappensFor(100);
        // For the successful coach removal this is 3: the action, one notification and one reload.
        // The count is settled before the code below indexes into the list.
        ASSERT_EQ(server.requests().size(), 1 + c.others.size()) << c.what;
        QList<QByteArray> others;
        for (size_t i = 1; i < server.requests().size(); ++i)
            others << server.requests()[i].requestLine();
        // The notification and the reload may arrive in either order, so both lists are sorted
        // before comparing.
        std::sort(others.begin(), others.end());
        QList<QByteArray> expected = c.others;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(others, expected) << c.what;
        EXPECT_EQ(server.requests().front().requestLine(), c.requestLine) << c.what;
        EXPECT_EQ(server.requests().front().body, c.body) << c.what;
        EXPECT_EQ(snacks, QStringList{c.snack}) << c.what;
        EXPECT_EQ(updates, 1) << c.what;
        EXPECT_TRUE(progressClosed()) << c.what;
    }
}

TEST_F(UserPopupMenuTest, AssignCoachAsksFirst)
{
    globalCurrentUser = person("ana", false);
    server.reply(200, "{}");
    server.setDefaultReply({200, kUserReply});
    auto menu = menuFor(person("carl", true));
    answerConfirmation(QStringLiteral("confirmButton"));
    runTask(menu->select(AssignCoach));
    ASSERT_FALSE(server.requests().empty());
    EXPECT_EQ(server.requests().front().requestLine(), "PUT /wp-json/trevalo/v2/update_personaltrainer");
    EXPECT_EQ(server.requests().front().body, "user_trainer_name=carl");
    EXPECT_EQ(snacks, QStringList{"A request has been sent to the coach"});
    EXPECT_EQ(updates, 1);
    EXPECT_TRUE(progressClosed());
}

TEST_F(UserPopupMenuTest, AssignCoachCancelledSendsNothingButRefreshes)
{
    // The empty name closes the dialog by a click beside it, which must count as a refusal just
    // like the cancel button. No reply is queued, since nothing may be sent.
    for (const QString &button : {QStringLiteral("cancelButton"), QString()}) {
        globalCurrentUser = person("ana", false);
        updates = 0;
        auto menu = menuFor(person("carl", true));
        answerConfirmation(button);
        runTask(menu->select(AssignCoach));
        EXPECT_TRUE(server.requests().empty()) << button.toStdString();
        EXPECT_TRUE(snacks.isEmpty()) << button.toStdString();
        EXPECT_EQ(updates, 1) << button.toStdString();
    }
}

TEST_F(UserPopupMenuTest, UnreachableBackendClosesTheProgressAndShowsTheError)
{
    // Replaces the address set in SetUp. No HTTP status comes back at all, yet the outcome matches
    // the refused 403 case: error message, closed progress and one refresh.
    setAppConfig({unreachable().baseUrl(), {}});
    globalCurrentUser = person("ana", true);
    auto menu = menuFor(person("bea", false, "ana", "pending"));
    runTask(menu->select(AcceptCustomer));
    EXPECT_TRUE(progressClosed());
    EXPECT_EQ(snacks, QStringList{"Error accepting customer"});
    EXPECT_EQ(updates, 1);
}

TEST_F(UserPopupMenuTest, UnknownValueOnlyRefreshes)
{
    globalCurrentUser = person("ana", true);
    auto menu = menuFor(person("bea", false, "ana", "pending"));
    // The items use 1 to 4, so 7 matches none. Even then select has to end with the refresh.
    runTask(menu->select(7));
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(snacks.isEmpty());
    EXPECT_EQ(updates, 1);
}

TEST_F(UserPopupMenuTest, MenuShowsTheAllowedItemsOrNothing)
{
    globalCurrentUser = person("ana", true);
    // Another trainer's customer gives an empty item list, and the menu then has no button at all,
    // so callers must test button() for null.
    auto none = menuFor(person("bea", false, "carl", "pending"));
    EXPECT_EQ(none->button(), nullptr);

    auto menu = menuFor(person("bea", false, "ana", "pending"));
    ASSERT_NE(menu->button(), nullptr);
    QStringList texts;
    for (QAction *a : menu->button()->menu()->actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{"Accept Customer", "Reject Customer"}));

    // The flag is false here and true in menuFor, which changes the icon colour. The earlier menu
    // stays alive for the comparison, and only a difference is required, not a particular colour.
    auto card = std::make_unique<UserPopupMenu>(person("bea", false, "ana", "confirmed"), false, [] {}, &host);
    ASSERT_NE(card->button(), nullptr);
    EXPECT_NE(card->button()->property("iconColor"), menu->button()->property("iconColor"));
}

} // namespace test_user_popup_menu
