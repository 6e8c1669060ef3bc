// The post actions menu against the real stand-in backend: pinning,
// copying with the author's notice, removing, and the post's own page.

#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "model/check.h"
#include "model/diet.h"
#include "model/training.h"
#include "routes/navigator.h"
#include "server/server_fixture.h"
#include "ui/frame_support.h"
#include "widget/kit/app_dialog.h"
#include "widget/post/post_popup_menu.h"

#include <QPushButton>

#include <algorithm>

namespace test_post_menu_flow {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Chooses items of the post menu as the signed-in customer and checks the effect on the server, on
// the user held in memory, on the page stack and on the owner's refresh callback. A test picks a
// fetched post with named(), builds a menu on a pushed page with menuOnCard() or menuOnOwnPage(),
// then calls choose() and finishes(), in that order. Those two share snacks: choose() empties it
// before acting and finishes() looks for the outcome in it. Afterwards the lists are fetched again
// to see what was stored.
class PostMenuFlowTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // ASSERT failures in the base SetUp do not stop this one by themselves.
        if (HasFatalFailure())
            return;
        setSnackSink([this](const QString &message) { snacks.push_back(message); });
        signInAs(QStringLiteral("customer"));
        nav.resize(600, 800);
        nav.show();
        // A bottom page, so that the pages pushed by the tests have one to return to when they
        // close.
        nav.push(new QWidget);
    }

    void TearDown() override
    {
        // The sink writes to this fixture's snacks, so it is removed before they are destroyed.
        setSnackSink({});
        ServerTest::TearDown();
    }

    // Copies the first match as its own type T, so a Diet stays a whole Diet behind the Post
    // pointer and can be cast back later. Without a match it records a failure and returns null.
    template <typename T>
    static std::shared_ptr<const Post> named(const std::vector<T> &posts, const QString &title)
    {
        for (const T &post : posts) {
            if (post.postTitle == title)
                return std::make_shared<T>(post);
        }
        ADD_FAILURE() << "no post " << title.toStdString();
        return nullptr;
    }
    // Like the two functions below, it asks the server anew on each call, so lists taken before
    // and after an action show what is really stored.
    std::vector<Training> trainingsOf(const QString &role)
    {
        return runTask(client().wpGetTrainingsUser(user(role), 1, QString())).posts;
    }
    std::vector<Diet> dietsOf(const QString &role)
    {
        return runTask(client().wpGetDietsUser(user(role), 1, QString())).posts;
    }
    std::vector<Check> checksOf(const QString &role)
    {
        return runTask(client().wpGetChecksUser(user(role), 1, QString())).posts;
    }
    // Needed beside named(), which stops at the first match and so cannot tell one post from two
    // with the same title.
    template <typename T>
    static int countTitled(const std::vector<T> &posts, const QString &title)
    {
        return int(std::count_if(posts.begin(), posts.end(), [&](const T &p) { return p.postTitle == title; }));
    }

    // The menu on a card of a list page (pushed), or on the post's own page.
    PostPopupMenu *menuOnCard(std::shared_ptr<const Post> post)
    {
        auto *list = new QWidget;
        auto *card = new QWidget(list);
        // The menu is a child of the card and the card of the list, so the menu goes when the list
        // is deleted; callers must not delete it. The callback counts the refreshes asked of the
        // owner.
        auto *menu = new PostPopupMenu(card, std::move(post), false, [this] { ++updates; }, card);
        nav.push(list);
        return menu;
    }
    PostPopupMenu *menuOnOwnPage(std::shared_ptr<const Post> post, QPointer<QWidget> &page)
    {
        // The caller's QPointer turns null if the page is deleted, so a test can still compare it
        // after the page has closed.
        page = new QWidget;
        page->setObjectName(QStringLiteral("postPage"));
        auto *menu = new PostPopupMenu(page, std::move(post), true, {}, page);
        nav.push(page);
        return menu;
    }

    // Chooses the item and answers its question with the action.
    void choose(PostPopupMenu *menu, int value)
    {
        // Two choices in a row can end with the same text, such as "Successfully created"; an old
        // one left here would let finishes() succeed too early.
        snacks.clear();
        menu->select(value);
        ConfirmDialog *question = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // Dialogs already answered may still exist as hidden children, so only a visible one
            // counts as the question.
            for (ConfirmDialog *d : nav.findChildren<ConfirmDialog *>())
                if (d->isVisible())
                    question = d;
            return question != nullptr;
        }));
        // Reached only with a dialog found: the assertion above leaves the function otherwise,
        // though the calling test goes on.
        question->actionButton()->click();
    }

    // Waits for the outcome message and for every dialog to be gone.
    bool finishes(const QString &message)
    {
        // Both conditions must hold at the same moment: a message shown while a dialog is still
        // open is not yet the end. Other messages in snacks do no harm, as the whole list is
        // searched.
        return waitUntil([&] {
                   if (std::find(snacks.begin(), snacks.end(), message) == snacks.end())
                       return false;
                   for (AppDialog *d : nav.findChildren<AppDialog *>())
                       if (d->isVisible())
                           return false;
                   return true;
               });
    }

    Navigator nav;
    std::vector<QString> snacks;
    int updates = 0;
};

} // namespace

TEST_F(PostMenuFlowTest, PinningATrainingMakesItTheCurrentOneInMemoryAndOnTheBackend)
{
    const QString customer = QStringLiteral("customer");
    const auto cardio = named(trainingsOf(customer), QStringLiteral("Cardio del fin de semana"));
    ASSERT_TRUE(cardio);
    const QString id = QString::number(*cardio->postId);
    // Another training must be the current one, or the menu would only say it is already pinned
    // and choose() would wait for a question in vain.
    ASSERT_NE(globalCurrentUser.userCurrentTraining, id);

    PostPopupMenu *menu = menuOnCard(cardio);
    choose(menu, PinPost);
    ASSERT_TRUE(finishes(QStringLiteral("Training pinned successfully.")));
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(globalCurrentUser.userCurrentTraining, id);
    // Pinning also sets the day back to the first one.
    EXPECT_EQ(globalCurrentUser.userCurrentTrainingDay, QStringLiteral("1"));
    // Fetched from the server, since the checks above only cover the copy in memory.
    const User stored = runTask(client().wpGetUser(user(customer)));
    EXPECT_EQ(stored.userCurrentTraining, id);
    EXPECT_EQ(stored.userCurrentTrainingDay, QStringLiteral("1"));

    // Now "Pinned": it only says so.
    snacks.clear();
    // Calls select() directly, not choose(), because no question is expected this time.
    menu->select(PinPost);
    ASSERT_TRUE(waitUntil([&] { return !snacks.empty(); }));
    // Nothing else follows: no request, no refresh.
    nothingHappensFor(50);
    EXPECT_EQ(snacks, std::vector<QString>{QStringLiteral("You already have this training pinned.")});
    EXPECT_EQ(updates, 1);
}

TEST_F(PostMenuFlowTest, PinningADietSetsTheCurrentMealToOne)
{
    const QString customer = QStringLiteral("customer");
    // Moves the current meal to 2 first, so that the 1 found after pinning must come from the
    // pinning.
    ASSERT_TRUE(runTask(client().wpUpdateCurrentDayAndMeal(std::nullopt, QStringLiteral("2"))));
    const QString title = QStringLiteral("Dieta de verano");
    const Diet summer({.post = {.postTitle = title},
                       .dietType = QStringLiteral("Volumen"),
                       .dietMeals = std::vector<DietMeal>{DietMeal(QStringLiteral("Desayuno")),
                                                          DietMeal(QStringLiteral("Cena"))}});
    ASSERT_TRUE(runTask(client().wpCreateDiet(summer)));
    // The diet built above has no id; the listed one carries the id to compare with.
    const auto diet = named(dietsOf(customer), title);
    ASSERT_TRUE(diet);

    choose(menuOnCard(diet), PinPost);
    ASSERT_TRUE(finishes(QStringLiteral("Diet pinned successfully.")));
    const QString id = QString::number(*diet->postId);
    EXPECT_EQ(globalCurrentUser.userCurrentDiet, id);
    EXPECT_EQ(globalCurrentUser.userCurrentDietMeal, QStringLiteral("1"));
    const User stored = runTask(client().wpGetUser(user(customer)));
    EXPECT_EQ(stored.userCurrentDiet, id);
    EXPECT_EQ(stored.userCurrentDietMeal, QStringLiteral("1"));
}

TEST_F(PostMenuFlowTest, CopyingAnotherMembersDietMakesItOnesOwnAndNotifiesItsAuthorOnce)
{
    const QString title = QStringLiteral("Menú mediterráneo equilibrado");
    const auto diet = named(dietsOf(QStringLiteral("official")), title);
    ASSERT_TRUE(diet);
    const QString notice = QStringLiteral("User '%1' copied your diet '%2'").arg(user(QStringLiteral("customer")), title);
    // Starts from none, so that the single notice counted at the end belongs to this copy.
    ASSERT_EQ(notificationsOf(QStringLiteral("official"), notice), 0);

    choose(menuOnCard(diet), CopyPost);
    ASSERT_TRUE(finishes(QStringLiteral("Successfully created")));
    EXPECT_EQ(updates, 1);

    const std::vector<Diet> mine = dietsOf(QStringLiteral("customer"));
    ASSERT_EQ(countTitled(mine, title), 1);
    const auto copy = named(mine, title);
    EXPECT_EQ(copy->authorName, user(QStringLiteral("customer")));
    EXPECT_EQ(copy->userRecipientName, user(QStringLiteral("customer")));
    // A different id shows that a new post was made, not the author's one handed over.
    EXPECT_NE(copy->postId, diet->postId);
    // The casts hold because named() made both objects as Diet. Equal meal counts show that the
    // contents came along, not just the title.
    EXPECT_EQ(static_cast<const Diet &>(*copy).dietMeals().size(), static_cast<const Diet &>(*diet).dietMeals().size());

    ASSERT_TRUE(receivesNotification(QStringLiteral("official"), notice));
    // No second one comes.
    nothingHappensFor(200);
    // The notice has arrived by now; counting again after a further wait would reveal a duplicate.
    EXPECT_EQ(notificationsOf(QStringLiteral("official"), notice), 1);
}

TEST_F(PostMenuFlowTest, CopyingOnesOwnPostOrAFailedCopyNotifiesNobody)
{
    const QString customer = QStringLiteral("customer");
    const QString title = QStringLiteral("Cardio del fin de semana");
    const auto own = named(trainingsOf(customer), title);
    ASSERT_TRUE(own);
    choose(menuOnCard(own), CopyPost);
    ASSERT_TRUE(finishes(QStringLiteral("Successfully created")));
    // The original and its copy share the title, so 1 becomes 2.
    EXPECT_EQ(countTitled(trainingsOf(customer), title), 2);

    // A diet the backend refuses (a type it does not know).
    Diet refused({.post = {.postId = 999, .postTitle = QStringLiteral("Dieta rara"),
                           .authorName = user(QStringLiteral("official")),
                           .userRecipientName = user(QStringLiteral("official"))},
                  .dietType = QStringLiteral("Desconocida")});
    choose(menuOnCard(std::make_shared<Diet>(refused)), CopyPost);
    ASSERT_TRUE(finishes(QStringLiteral("Error creating")));
    // One refresh for the copy that worked and one for the refused one, as the counter is not
    // reset between them.
    EXPECT_EQ(updates, 2) << "the owner refreshes after every copy";

    // Neither copy sends a notification.
    nothingHappensFor(300);
    const QString ownNotice = QStringLiteral("User '%1' copied your training '%2'").arg(user(customer), title);
    const QString refusedNotice = QStringLiteral("User '%1' copied your diet 'Dieta rara'").arg(user(customer));
    EXPECT_EQ(notificationsOf(customer, ownNotice), 0);
    EXPECT_EQ(notificationsOf(QStringLiteral("official"), refusedNotice), 0);
}

TEST_F(PostMenuFlowTest, RemovingAPostDeletesItOnTheBackend)
{
    const QString customer = QStringLiteral("customer");
    const QString title = QStringLiteral("Segunda revisión");
    const auto check = named(checksOf(customer), title);
    ASSERT_TRUE(check);
    choose(menuOnCard(check), RemovePost);
    ASSERT_TRUE(finishes(QStringLiteral("Successfully deleted")));
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(countTitled(checksOf(customer), title), 0);
    // The customer's other check is still there, so only the chosen one was deleted.
    EXPECT_EQ(countTitled(checksOf(customer), QStringLiteral("Revisión inicial")), 1);
}

TEST_F(PostMenuFlowTest, OnThePostsOwnPageCopyAndRemoveCloseItAndPinDoesNot)
{
    const QString customer = QStringLiteral("customer");
    const QString title = QStringLiteral("Cardio del fin de semana");
    const auto own = named(trainingsOf(customer), title);
    ASSERT_TRUE(own);
    // Taken before a post page is pushed; the stack must come back to this depth each time a copy
    // or removal closes its page.
    const int depth = nav.depth();

    QPointer<QWidget> page;
    choose(menuOnOwnPage(own, page), PinPost);
    ASSERT_TRUE(finishes(QStringLiteral("Training pinned successfully.")));
    // The page stays.
    nothingHappensFor(50);
    // Had the page been closed and deleted, the QPointer would be null and differ from the page
    // now shown.
    EXPECT_EQ(nav.currentPage(), page.data());

    // Pinning left the page open, so the test closes it itself; otherwise the depth would stay one
    // too high for the checks below.
    nav.pop();
    ASSERT_EQ(nav.depth(), depth);
    choose(menuOnOwnPage(own, page), CopyPost);
    ASSERT_TRUE(finishes(QStringLiteral("Successfully created")));
    // The page may close a little after the message and the dialogs, hence a wait and not a plain
    // comparison.
    ASSERT_TRUE(waitUntil([&] { return nav.depth() == depth; }));
    EXPECT_EQ(countTitled(trainingsOf(customer), title), 2);

    // own still holds the original's id, so with two trainings of the same title it is the
    // original that goes: 2 becomes 1, and the one left must have another id.
    choose(menuOnOwnPage(own, page), RemovePost);
    ASSERT_TRUE(finishes(QStringLiteral("Successfully deleted")));
    ASSERT_TRUE(waitUntil([&] { return nav.depth() == depth; }));
    EXPECT_EQ(countTitled(trainingsOf(customer), title), 1);
    const auto left = named(trainingsOf(customer), title);
    ASSERT_TRUE(left);
    EXPECT_NE(left->postId, own->postId) << "the copy stays, the original is gone";
}

} // namespace test_post_menu_flow
