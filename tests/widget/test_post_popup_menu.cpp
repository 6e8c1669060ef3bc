// The post actions menu against a routed backend: which items whom, the
// question form, the requests each answer sends, when the owner refreshes,
// and which dialogs and pages an action closes.

#include "widget/post/post_popup_menu.h"

#include "controller/post_services.h"
#include "generated/l10n.h"
#include "model/check.h"
#include "model/diet.h"
#include "model/exercise.h"
#include "model/training.h"
#include "styles/app_theme.h"
#include "ui/frame_fixture.h"

#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWidgetAction>

#include <algorithm>

namespace test_post_popup_menu {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

const QByteArray kPin = "/wp-json/trevalo/v2/set-fixed-training-diet";
const QByteArray kNotify = "/wp-json/trevalo/v2/add_notification";
// The user's name is part of the path, so the signed-in user has to be "ana" in tests that expect
// a reload.
const QByteArray kReload = "/wp-json/trevalo/v2/getUser/ana";
const QByteArray kTraining = "/wp-json/custom/v1/training";
const QByteArray kDiet = "/wp-json/custom/v1/diet";
const QByteArray kCheck = "/wp-json/custom/v1/check";
const QByteArray kUserReply = R"({"user_username":"ana","user_equipment":[]})";

// Sets the name and the account type and nothing else, so a fresh person has no current training
// or diet. Assigning one to the global user therefore also drops a plan or an avatar that was set
// before.
User person(const char *name, bool trainer)
{
    User u;
    u.userUsername = QString::fromUtf8(name);
    u.userAccountType = trainer ? QStringLiteral("PRO") : QStringLiteral("FREE");
    return u;
}

PostFields fields(qint64 id, const char *author, const char *recipient)
{
    PostFields f;
    f.postId = id;
    // The number in the title is the post's id, so post 21 is "Plan 21", the name that the
    // notification texts below are expected to quote.
    f.postTitle = QStringLiteral("Plan %1").arg(id);
    // A null pointer leaves the field as it was constructed, which is how the tests write a post
    // without an author or a recipient.
    if (author)
        f.authorName = QString::fromUtf8(author);
    if (recipient)
        f.userRecipientName = QString::fromUtf8(recipient);
    return f;
}

// Builds the concrete class for the kind, since the menu gets its post through the base class. The
// result is shared and const, so a menu can keep it alive after the test's own pointer is gone.
std::shared_ptr<const Post> makePost(PostKind kind, qint64 id, const char *author, const char *recipient)
{
    const PostFields f = fields(id, author, recipient);
    switch (kind) {
    case PostKind::Training:
        return std::make_shared<Training>(Training::Args{.post = f, .trainingType = QStringLiteral("Fuerza")});
    case PostKind::Diet:
        return std::make_shared<Diet>(Diet::Args{.post = f, .dietType = QStringLiteral("Volumen")});
    case PostKind::Check: {
        auto check = std::make_shared<Check>();
        // The common fields are assigned through the base part, so what belongs to the check
        // itself keeps its defaults.
        static_cast<PostFields &>(*check) = f;
        return check;
    }
    case PostKind::Exercise:
        return std::make_shared<Exercise>(Exercise::Args{.post = f});
    }
    return nullptr;
}

// ---- Who is offered what ----------------------------------------------------

struct VisibilityCase {
    // A free text with spaces and commas is fine here, as it is only printed and not made part of
    // a test's name.
    const char *what;
    bool trainer;
    PostKind kind;
    const char *author; // null: absent
    const char *recipient;
    bool fromPostPage;
    // The expected items in the order they are shown: 1 is Open, 2 Pin, 3 Copy, 4 Save PDF and 9
    // Remove. The whole list is compared, so a wrong order fails as well as a missing or extra
    // item.
    std::vector<int> values;
};

void PrintTo(const VisibilityCase &row, std::ostream *os) { *os << row.what; }

class PostMenuVisibility : public ::testing::TestWithParam<VisibilityCase> {};

TEST_P(PostMenuVisibility, FollowsRoleKindAuthorRecipientAndPage)
{
    const VisibilityCase &row = GetParam();
    const User me = person("ana", row.trainer);
    const auto post = makePost(row.kind, 7, row.author, row.recipient);
    EXPECT_EQ(postMenuItemValues(me, *post, row.fromPostPage), row.values);
}

using K = PostKind;
// Pin needs a plan written for the user, or one written by a trainer. The same training from "ana"
// for "bea" gives a trainer 2 and 9, but a plain user neither, although they are its author. For a
// check the author alone decides on Remove, the recipient has no effect, and Pin and Save PDF are
// not offered.
INSTANTIATE_TEST_SUITE_P(
    Table, PostMenuVisibility,
    ::testing::Values(
        // Trainings.
        VisibilityCase{"customer, a training a trainer wrote for them", false, K::Training, "tom", "ana", false,
                       {1, 2, 3, 4}},
        VisibilityCase{"trainer, a training they wrote for a customer", true, K::Training, "ana", "bea", false,
                       {1, 2, 3, 4, 9}},
        VisibilityCase{"user, a training they wrote for themself", false, K::Training, "ana", "ana", false,
                       {1, 2, 3, 4, 9}},
        VisibilityCase{"user, another member's training", false, K::Training, "bea", "bea", false, {1, 3, 4}},
        VisibilityCase{"trainer, another member's training", true, K::Training, "bea", "bea", false, {1, 3, 4}},
        VisibilityCase{"user, a training they wrote for someone else", false, K::Training, "ana", "bea", false,
                       {1, 3, 4}},
        VisibilityCase{"user, a training without author or recipient", false, K::Training, nullptr, nullptr, false,
                       {1, 3, 4}},
        // Diets.
        VisibilityCase{"customer, a diet a trainer wrote for them", false, K::Diet, "tom", "ana", false, {1, 2, 3, 4}},
        VisibilityCase{"trainer, a diet they wrote for a customer", true, K::Diet, "ana", "bea", false,
                       {1, 2, 3, 4, 9}},
        VisibilityCase{"user, another member's diet", false, K::Diet, "bea", "bea", false, {1, 3, 4}},
        // Checks.
        VisibilityCase{"user, their own check", false, K::Check, "ana", "ana", false, {1, 3, 9}},
        VisibilityCase{"user, their own check naming another recipient", false, K::Check, "ana", "bea", false,
                       {1, 3, 9}},
        VisibilityCase{"trainer, a customer's check", true, K::Check, "bea", "bea", false, {1, 3}},
        VisibilityCase{"user, a check naming them as recipient", false, K::Check, "bea", "ana", false, {1, 3}},
        // On the post's own page: no Open.
        VisibilityCase{"own page, own training", false, K::Training, "ana", "ana", true, {2, 3, 4, 9}},
        VisibilityCase{"own page, a training written for them", false, K::Training, "tom", "ana", true, {2, 3, 4}},
        VisibilityCase{"own page, another member's diet", false, K::Diet, "bea", "bea", true, {3, 4}},
        VisibilityCase{"own page, own check", false, K::Check, "ana", "ana", true, {3, 9}},
        // A catalogue exercise: at most Remove.
        VisibilityCase{"own page, a catalogue exercise", true, K::Exercise, nullptr, nullptr, true, {}},
        VisibilityCase{"own page, an exercise the trainer wrote", true, K::Exercise, "ana", nullptr, true, {9}},
        VisibilityCase{"card, an exercise the trainer wrote", true, K::Exercise, "ana", nullptr, false, {9}}));

TEST(PostMenuPinned, ComparesTheIdTextWithTheCurrentPlan)
{
    User me = person("ana", false);
    me.userCurrentTraining = QStringLiteral("7");
    me.userCurrentDiet = QStringLiteral("8");
    // The kind decides which current plan the id is compared with. With training 7 and diet 8
    // current, a diet with id 7 is not pinned, and neither is a check with id 7.
    EXPECT_TRUE(isPinnedPost(me, *makePost(K::Training, 7, "ana", "ana")));
    EXPECT_FALSE(isPinnedPost(me, *makePost(K::Training, 8, "ana", "ana")));
    EXPECT_TRUE(isPinnedPost(me, *makePost(K::Diet, 8, "ana", "ana")));
    EXPECT_FALSE(isPinnedPost(me, *makePost(K::Diet, 7, "ana", "ana")));
    EXPECT_FALSE(isPinnedPost(me, *makePost(K::Check, 7, "ana", "ana")));

    // An absent id reads "0"; an absent current plan matches nothing.
    Training noId;
    EXPECT_FALSE(isPinnedPost(me, noId));
    me.userCurrentTraining = QStringLiteral("0");
    EXPECT_TRUE(isPinnedPost(me, noId));
    // A user without a current training differs from one whose current training is "0": the same
    // post without an id matches the second and not this one.
    EXPECT_FALSE(isPinnedPost(person("ana", false), noId));
}

// ---- The menu on a page of a navigator ---------------------------------------

class PostMenuTest : public FrameTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, as the server that gets a route below is inherited from
        // it.
        FrameTest::SetUp();
        // Collects the messages in a list, so that tests can compare their text and number without
        // looking for them on the screen.
        setSnackSink([this](const QString &message) { snacks.push_back(message); });
        globalToken = QStringLiteral("tok-123");
        globalCurrentUser = person("ana", false);
        globalCurrentUser.userAvatar = QStringLiteral("http://example.invalid/ana.png");
        server.route(kReload, 200, kUserReply);
        nav.resize(480, 720);
        nav.show();
        // A bottom page, so that the list page or post page a test pushes has something beneath it
        // and can be popped.
        nav.push(new QWidget);
    }

    void TearDown() override
    {
        // The sink holds a pointer to this fixture, so it is taken out before the fixture is
        // destroyed. A later message would otherwise write into a dead object.
        setSnackSink({});
        FrameTest::TearDown();
    }

    // A card (fromPostPage false) on a list page pushed over the first page.
    PostPopupMenu *cardMenu(std::shared_ptr<const Post> post)
    {
        // The ownership runs from the navigator to the list page, to the card, to the menu.
        // Deleting the card therefore deletes the menu too, and the tests use this to play a list
        // that rebuilds its cards while an action is still running.
        auto *list = new QWidget;
        list->setObjectName(QStringLiteral("listPage"));
        card = new QWidget(list);
        // The callback stands for the card's owner, and each call counts as one refresh.
        auto *menu = new PostPopupMenu(card, std::move(post), false, [this] { ++updates; }, card);
        nav.push(list);
        return menu;
    }

    // Waits, because a selected action opens its question later and not within select(). The name
    // tells the pin, copy and remove questions apart. Callers check the result for null before
    // they use it.
    ConfirmDialog *question(const char *name) { return waitForQuestion(nav, name); }

    // No question and no progress dialog is left open.
    bool dialogsClosed() { return waitForNoDialog(nav, 20000); }

    int requestsTo(const QByteArray &path) const { return server.count(path); }

    Navigator nav;
    // Turns null when the card is deleted, be it by a test or along with its page.
    QPointer<QWidget> card;
    std::vector<QString> snacks;
    // How often the menu has asked its owner to refresh. Many tests expect exactly 0 or 1, so a
    // doubled refresh fails too.
    int updates = 0;
};

TEST_F(PostMenuTest, ItsRowsAreBuiltEachTimeItOpens)
{
    globalCurrentUser = person("ana", true);
    PostPopupMenu *menu = cardMenu(makePost(K::Training, 7, "ana", "ana"));
    // Opens the menu, reads its rows as pairs of text and icon name, and hides it again. Each call
    // goes through a new opening, so the result reflects the global user as it is at that moment.
    auto rows = [menu] {
        menu->openMenu();
        EXPECT_TRUE(waitUntil([menu] { return menu->itemsMenu()->isVisible(); }));
        std::vector<std::pair<QString, QString>> out;
        for (QAction *action : menu->itemsMenu()->actions()) {
            auto *item = qobject_cast<QWidgetAction *>(action);
            EXPECT_NE(item, nullptr);
            QWidget *row = item ? item->defaultWidget() : nullptr;
            if (row) {
                EXPECT_EQ(row->height(), 48);
                EXPECT_EQ(row->layout()->spacing(), 8);
                auto *label = row->findChild<QLabel *>(QStringLiteral("postMenuLabel"));
                // The row draws its own label, so the action's text is not what the user sees by
                // itself. The two have to agree.
                EXPECT_EQ(label ? label->text() : QString(), action->text());
                EXPECT_TRUE(action->isEnabled());
            }
            out.emplace_back(action->text(), action->property("iconName").toString());
        }
        // The menu has to be hidden before the next call, or the wait for it to be visible would
        // be met by this opening.
        menu->itemsMenu()->hide();
        return out;
    };
    using Row = std::pair<QString, QString>;
    EXPECT_EQ(rows(), (std::vector<Row>{{"Open", "open_in_new"},
                                        {"Pin", "push_pin"},
                                        {"Copy", "content_copy"},
                                        {"Save PDF", "picture_as_pdf"},
                                        {"Remove", "delete"}}));

    // Pinned since, and no longer a trainer writing for a customer.
    globalCurrentUser.userCurrentTraining = QStringLiteral("7");
    // The post's id is 7, so it is now the current training. The row keeps its second place and
    // changes its text and icon.
    EXPECT_EQ(rows()[1], Row("Pinned", "push_pin_filled"));
    // Replacing the whole user also drops the pinned plan. "bea" is neither author nor recipient
    // of the post, so both Pin and Remove go.
    globalCurrentUser = person("bea", false);
    EXPECT_EQ(rows(), (std::vector<Row>{{"Open", "open_in_new"}, {"Copy", "content_copy"},
                                        {"Save PDF", "picture_as_pdf"}}));
}

TEST_F(PostMenuTest, AChosenRowStartsItsAction)
{
    PostPopupMenu *menu = cardMenu(makePost(K::Diet, 8, "bea", "bea"));
    menu->openMenu();
    ASSERT_TRUE(waitUntil([menu] { return menu->itemsMenu()->isVisible(); }));
    // For another member's diet the rows are Open, Copy and Save PDF. Without Pin, Copy is at
    // index 1, and the next check makes sure of that before the click.
    QAction *copy = menu->itemsMenu()->actions().at(1);
    ASSERT_EQ(copy->data().toInt(), int(CopyPost));
    // A click on the row, as the pointer gives it.
    QWidget *row = static_cast<QWidgetAction *>(copy)->defaultWidget();
    QTest::mouseMove(row, row->rect().center());
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->rect().center());
    ConfirmDialog *dialog = question("copyPostDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Copy Diet"));
    dialog->cancelButton()->click();
    EXPECT_TRUE(dialogsClosed());
}

TEST_F(PostMenuTest, TheIconTakesTheSecondaryColourOnlyOnACard)
{
    PostPopupMenu *onCard = cardMenu(makePost(K::Training, 7, "ana", "ana"));
    // Lives on the stack without a parent, so it is gone at the end of the test, before the
    // navigator that holds its page.
    PostPopupMenu onPage(nav.currentPage(), makePost(K::Training, 7, "ana", "ana"), true);
    const QColor secondary = currentTheme().scheme.secondary;
    const QColor plain = currentTheme().scheme.onSurface;
    auto dominant = [](const QIcon &icon) {
        const QImage image = icon.pixmap(24, 24).toImage();
        // The icon is drawn at 24 by 24, so (12, 12) falls within the middle dot, where the colour
        // is full and not blended at an edge. rgb() leaves the transparency out of the comparison.
        return image.pixelColor(12, 12).rgb(); // the middle dot
    };
    EXPECT_EQ(dominant(onCard->icon()), secondary.rgb());
    EXPECT_EQ(dominant(onPage.icon()), plain.rgb());
}

TEST_F(PostMenuTest, AValueNotOfferedDoesNothing)
{
    // For another member's training a plain user is offered 1, 3 and 4. Pin and Remove are thus
    // real actions that this user may not take, while 0, 5 and 42 are not offered for any post in
    // the table above.
    PostPopupMenu *menu = cardMenu(makePost(K::Training, 7, "bea", "bea"));
    for (const int value : {0, 5, int(PinPost), int(RemovePost), 42})
        menu->select(value);
    // Actions run asynchronously, so a check made right after select() would pass even if a
    // question or a request were on its way.
    nothingHappensFor(100);
    EXPECT_TRUE(dialogsClosed());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(snacks.empty());
    EXPECT_EQ(updates, 0);
}

// ---- The question form -------------------------------------------------------

TEST_F(PostMenuTest, TheQuestionHasCancelLeftAndTheActionRightOfEqualWidth)
{
    // The dialog is styled with the same theme object that the error colour is later compared
    // with, so the result does not depend on the theme currently in use.
    const AppTheme theme = lightTheme();
    for (const bool destructive : {false, true}) {
        auto *dialog = new ConfirmDialog(&nav, QStringLiteral("Delete Training"), QStringLiteral("Sure?"),
                                         QStringLiteral("Confirm"), destructive);
        dialog->setStyleSheet(theme.styleSheet);
        dialog->open();
        ASSERT_TRUE(waitUntil([dialog] { return dialog->isVisible(); }));
        QPushButton *cancel = dialog->cancelButton();
        QPushButton *action = dialog->actionButton();
        // The buttons take their places in a later layout pass.
        EXPECT_TRUE(waitUntil([&] {
            return cancel->isVisible() && action->isVisible() && cancel->geometry().right() < action->geometry().left();
        }));
        EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
        EXPECT_EQ(cancel->property(style::kVariant).toString(), QStringLiteral("outlined"));
        EXPECT_EQ(action->text(), QStringLiteral("Confirm"));
        // The style sheet tells the buttons apart by this property. An ordinary action has none
        // set, which reads as an empty text.
        EXPECT_EQ(action->property(style::kVariant).toString(), destructive ? QStringLiteral("error") : QString());
        EXPECT_LT(cancel->geometry().right(), action->geometry().left());
        EXPECT_NEAR(cancel->geometry().center().y(), action->geometry().center().y(), 1);
        // One pixel of difference is allowed, since a width that cannot be halved evenly leaves
        // one button wider.
        EXPECT_NEAR(cancel->width(), action->width(), 1);
        // In Qt a rectangle's right() is its last pixel, not the one after it, hence the extra 1:
        // with right() at 99 and the next button starting at 108, the gap is 108 - 99 - 1 = 8.
        EXPECT_EQ(action->geometry().left() - cancel->geometry().right() - 1, 8);
        if (destructive) {
            // Sampled close to the top edge, above the centred text, so that the pixel shows the
            // button's fill and not a letter.
            const QColor fill = action->grab().toImage().pixelColor(action->width() / 2, 3);
            EXPECT_EQ(fill.rgb(), theme.scheme.error.rgb());
        }
        bool found = false;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            found = found || label->text() == QStringLiteral("Sure?");
        EXPECT_TRUE(found);
        // The dialog may be deleted once it is closed, so the wait has to accept a null pointer as
        // well as a hidden dialog.
        QPointer<ConfirmDialog> closing = dialog;
        dialog->done(QDialog::Rejected);
        EXPECT_TRUE(waitUntil([&] { return !closing || !closing->isVisible(); }));
    }
}

struct AnswerCase {
    const char *what;
    int how; // 0 Cancel, 1 Escape (a tap beside it), 2 the window's close request, 3 the action
    bool chosen;
};

void PrintTo(const AnswerCase &row, std::ostream *os) { *os << row.what; }

class ConfirmAnswerTest : public PostMenuTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(ConfirmAnswerTest, OnlyTheActionAnswersYesAndLeavesTheQuestionOpenAndLocked)
{
    const AnswerCase row = GetParam();
    auto *dialog = new ConfirmDialog(&nav, QStringLiteral("Pin training"), QStringLiteral("?"), QStringLiteral("Pin"));
    QPointer<ConfirmDialog> alive = dialog;
    // Stays empty while the question is open, which keeps "not answered yet" apart from the answer
    // no.
    std::optional<bool> answer;
    // The coroutine reaches its captures through this lambda object, so the lambda has a name and
    // lives until the end of the test. Calling a temporary one would leave the captures dangling
    // after the first suspension.
    auto asking = [&]() -> QCoro::Task<> { answer = co_await dialog->ask(); };
    auto running = asking();
    ASSERT_TRUE(waitUntil([dialog] { return dialog->isVisible(); }));
    switch (row.how) {
    case 0:
        dialog->cancelButton()->click();
        break;
    case 1: {
        // Sent straight to the dialog, so the test does not depend on which window has the
        // keyboard focus.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog, &escape);
        break;
    }
    case 2:
        dialog->close();
        break;
    default:
        dialog->actionButton()->click();
        dialog->actionButton()->click(); // a second press changes nothing
        break;
    }
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, row.chosen);
    // After a yes the dialog belongs to whoever asked: it stays visible, Cancel is disabled, and
    // neither Escape nor a close request ends it. This lets the question stay up while the request
    // runs. The asker then has to close it with done(), as the test does below.
    if (row.chosen) {
        ASSERT_TRUE(alive);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(dialog->cancelButton()->isEnabled());
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog, &escape);
        dialog->close();
        nothingHappensFor(100);
        EXPECT_TRUE(dialog->isVisible()) << "only whoever asked closes it now";
        dialog->done(QDialog::Accepted);
    }
    // Nothing here deletes the dialog, so in all four cases it has to delete itself once it is
    // finished.
    EXPECT_TRUE(waitUntil([&] { return !alive; }));
}

INSTANTIATE_TEST_SUITE_P(Answers, ConfirmAnswerTest,
                         ::testing::Values(AnswerCase{"cancel", 0, false}, AnswerCase{"escape", 1, false},
                                           AnswerCase{"close request", 2, false}, AnswerCase{"action", 3, true}));

// ---- Pin ---------------------------------------------------------------------

TEST_F(PostMenuTest, APinnedPlanOnlySaysSoAndSendsNothing)
{
    globalCurrentUser.userCurrentTraining = QStringLiteral("7");
    globalCurrentUser.userCurrentDiet = QStringLiteral("8");
    const std::vector<std::pair<std::shared_ptr<const Post>, QString>> cases = {
        {makePost(K::Training, 7, "tom", "ana"), "You already have this training pinned."},
        {makePost(K::Diet, 8, "tom", "ana"), "You already have this diet pinned."}};
    for (const auto &[post, message] : cases) {
        snacks.clear();
        cardMenu(post)->select(PinPost);
        ASSERT_TRUE(waitUntil([&] { return !snacks.empty(); }));
        // The first message may be followed by more. The extra wait gives a second message or a
        // late question time to show up before the checks.
        nothingHappensFor(100);
        EXPECT_EQ(snacks, std::vector<QString>{message});
        EXPECT_TRUE(dialogsClosed()) << "no question";
    }
    // Checked after both cases, so neither the training nor the diet may have sent a request.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(updates, 0);
}

struct PinCase {
    const char *what;
    PostKind kind;
    int status;
    QByteArray body;
    QString question;
    QString snack;
    int updates;
};

void PrintTo(const PinCase &row, std::ostream *os) { *os << row.what; }

class PinTest : public PostMenuTest, public ::testing::WithParamInterface<PinCase> {};

TEST_P(PinTest, SendsTheIdAndRefreshesOnlyOnSuccess)
{
    const PinCase row = GetParam();
    const bool training = row.kind == K::Training;
    // The starting values differ from the new id 12 and from the reset value "1", so a change in
    // any of the four fields can be seen.
    globalCurrentUser.userCurrentTraining = QStringLiteral("3");
    globalCurrentUser.userCurrentTrainingDay = QStringLiteral("2");
    globalCurrentUser.userCurrentDiet = QStringLiteral("4");
    globalCurrentUser.userCurrentDietMeal = QStringLiteral("3");
    server.route(kPin, row.status, "{}");
    // Takes the place of the fixture's sink and also notes how many refreshes had happened when
    // the message came. The -1 would remain if no message came at all.
    int updatesAtSnack = -1;
    setSnackSink([&](const QString &message) {
        snacks.push_back(message);
        updatesAtSnack = updates;
    });
    cardMenu(makePost(row.kind, 12, "tom", "ana"))->select(PinPost);
    ConfirmDialog *dialog = question("pinPostDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), row.question);
    EXPECT_EQ(dialog->actionButton()->text(), QStringLiteral("Pin"));
    dialog->actionButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !snacks.empty(); }));
    EXPECT_TRUE(dialogsClosed());
    EXPECT_EQ(snacks, std::vector<QString>{row.snack});
    EXPECT_EQ(updates, row.updates);
    EXPECT_EQ(updatesAtSnack, 0) << "the refresh follows the message";

    ASSERT_EQ(requestsTo(kPin), 1);
    EXPECT_EQ(server.last().method, "PUT");
    // The whole body is compared. Trainings and diets share one address, so the key in the body is
    // what tells the server which plan is meant.
    EXPECT_EQ(server.last().body, row.body);
    const bool pinned = row.status == 200;
    EXPECT_EQ(globalCurrentUser.userCurrentTraining, training && pinned ? "12" : "3");
    // Pinning also sets the position within the plan back to the first. With a training accepted,
    // the training goes from 3 to 12 and its day from 2 to 1, while diet 4 and meal 3 stay. With a
    // refusal all four keep their values, so the user is not changed before the server agrees.
    EXPECT_EQ(globalCurrentUser.userCurrentTrainingDay, training && pinned ? "1" : "2");
    EXPECT_EQ(globalCurrentUser.userCurrentDiet, !training && pinned ? "12" : "4");
    EXPECT_EQ(globalCurrentUser.userCurrentDietMeal, !training && pinned ? "1" : "3");
    EXPECT_EQ(nav.currentPage()->objectName(), QStringLiteral("listPage"));
}

// The request is the same whether it is accepted or refused. Only the status differs, and both 500
// and 404 count as refused: the message changes and the owner is not refreshed.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, PinTest,
    ::testing::Values(PinCase{"training pinned", K::Training, 200, R"({"user_current_training":"12"})",
                              "Pin training", "Training pinned successfully.", 1},
                      PinCase{"training refused", K::Training, 500, R"({"user_current_training":"12"})",
                              "Pin training", "Could not pin the training.", 0},
                      PinCase{"diet pinned", K::Diet, 200, R"({"user_current_diet":"12"})", "Pin diet",
                              "Diet pinned successfully.", 1},
                      PinCase{"diet refused", K::Diet, 404, R"({"user_current_diet":"12"})", "Pin diet",
                              "Could not pin the diet.", 0}));

// ---- No answer, no request ---------------------------------------------------

struct DeclineCase {
    const char *what;
    int value;
    // Pin, Copy and Remove each have a question of their own, and waiting for its name also shows
    // that the right one opened.
    const char *dialog;
    bool escape;
};

void PrintTo(const DeclineCase &row, std::ostream *os) { *os << row.what; }

class DeclineTest : public PostMenuTest, public ::testing::WithParamInterface<DeclineCase> {};

TEST_P(DeclineTest, SendsNothingAndRefreshesNothing)
{
    const DeclineCase row = GetParam();
    globalCurrentUser = person("ana", true);
    // The user's own training offers Pin, Copy and Remove alike, so one post serves all the cases.
    // For an item that is not offered, select() would do nothing and the wait for the question
    // would fail.
    cardMenu(makePost(K::Training, 7, "ana", "ana"))->select(row.value);
    ConfirmDialog *dialog = question(row.dialog);
    ASSERT_NE(dialog, nullptr);
    if (row.escape)
        dialog->reject(); // the desktop's tap beside the dialog
    else
        dialog->cancelButton()->click();
    EXPECT_TRUE(dialogsClosed());
    nothingHappensFor(100);
    // An answer of no does not even reload the user.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(snacks.empty());
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(nav.currentPage()->objectName(), QStringLiteral("listPage"));
}

INSTANTIATE_TEST_SUITE_P(Answers, DeclineTest,
                         ::testing::Values(DeclineCase{"pin, cancel", PinPost, "pinPostDialog", false},
                                           DeclineCase{"pin, beside", PinPost, "pinPostDialog", true},
                                           DeclineCase{"copy, cancel", CopyPost, "copyPostDialog", false},
                                           DeclineCase{"copy, beside", CopyPost, "copyPostDialog", true},
                                           DeclineCase{"remove, cancel", RemovePost, "removePostDialog", false},
                                           DeclineCase{"remove, beside", RemovePost, "removePostDialog", true}));

// ---- Copy and remove ---------------------------------------------------------

struct ChangeCase {
    const char *what;
    int value;
    PostKind kind;
    // Also used as the recipient. "bea" makes it another member's post and "ana" the user's own,
    // which decides whether a copy is announced.
    const char *author;
    // A removal has the post's id at the end of its path, and a copy goes to the path of the kind
    // alone.
    QByteArray path;
    QByteArray method;
    int status;
    QString question;
    QString snack;
    QString notification; // empty: none is sent
};

void PrintTo(const ChangeCase &row, std::ostream *os) { *os << row.what; }

class ChangeTest : public PostMenuTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangeTest, SendsTheChangeAndRefreshesWhateverTheOutcome)
{
    const ChangeCase row = GetParam();
    globalCurrentUser = person("ana", true);
    // The user was replaced just above, which dropped the avatar set in SetUp. The copied check is
    // expected to carry it, so it is set again.
    globalCurrentUser.userAvatar = QStringLiteral("http://example.invalid/ana.png");
    server.route(row.path, row.status, "{}");
    cardMenu(makePost(row.kind, 21, row.author, row.author))->select(row.value);
    const char *name = row.value == CopyPost ? "copyPostDialog" : "removePostDialog";
    ConfirmDialog *dialog = question(name);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), row.question);
    dialog->actionButton()->click();
    // Unlike pinning, copying and removing refresh the owner even when the server refuses. The
    // refresh is also a later sign than the question closing, so it serves as the point to wait
    // for.
    ASSERT_TRUE(waitUntil([&] { return updates == 1; }));
    EXPECT_TRUE(dialogsClosed());
    EXPECT_EQ(snacks, std::vector<QString>{row.snack});
    EXPECT_EQ(nav.currentPage()->objectName(), QStringLiteral("listPage")) << "a card closes no page";

    ASSERT_EQ(requestsTo(row.path), 1);
    // A reference, not a copy, so the search for the notification further down also sees requests
    // that arrive after this point.
    const auto &requests = server.requests();
    const auto sent = std::find_if(requests.begin(), requests.end(), [&](const auto &r) {
        return r.target.startsWith(row.path);
    });
    ASSERT_NE(sent, requests.end());
    EXPECT_EQ(sent->method, row.method);
    if (row.value == CopyPost && row.kind != K::Check) {
        const Json body = Json::parse(sent->body.toStdString());
        // The copy has to name the user as its recipient. For a training by "bea" the body must
        // say "ana", or the copy would still be addressed to the first owner.
        const char *recipient = row.kind == K::Training ? "training_user_recipient" : "diet_user_recipient";
        EXPECT_EQ(body.value(recipient, std::string()), "ana");
    }
    if (row.value == CopyPost && row.kind == K::Check) {
        // A check is sent as form parts and not as JSON, so its raw bytes are searched. In a part,
        // the header is followed by an empty line and then the value, which ties each value to its
        // field name.
        EXPECT_TRUE(sent->body.contains("name=\"author_name\"\r\n\r\nana\r\n"));
        EXPECT_TRUE(sent->body.contains("name=\"author_avatar\"\r\n\r\nhttp://example.invalid/ana.png\r\n"));
    }
    // The user is reloaded once for each change, refused ones included.
    EXPECT_EQ(requestsTo(kReload), 1);

    if (row.notification.isEmpty()) {
        // A notification can come after the refresh that was waited for, so its absence can be
        // judged only after some more time.
        nothingHappensFor(100);
        EXPECT_EQ(requestsTo(kNotify), 0);
    } else {
        ASSERT_TRUE(waitUntil([&] { return requestsTo(kNotify) == 1; }));
        const auto note = std::find_if(requests.begin(), requests.end(),
                                       [&](const auto &r) { return r.target == kNotify; });
        const Json body = Json::parse(note->body.toStdString());
        // The notification goes to the author of the copied post, while its message names the user
        // who copied it.
        EXPECT_EQ(body.value("username", std::string()), row.author);
        EXPECT_EQ(body.value("title", std::string()), "Copy");
        EXPECT_EQ(QString::fromStdString(body.value("message", std::string())), row.notification);
        // Waiting once more catches a notification that is sent twice.
        nothingHappensFor(100);
        EXPECT_EQ(requestsTo(kNotify), 1);
    }
}

// A notification needs a copy, a success and another author. Copying one's own training sends
// none, and neither does the refused diet, although "bea" wrote it. Removals send none either. The
// kind chooses both the path and the title of the question.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, ChangeTest,
    ::testing::Values(
        ChangeCase{"copy another's training", CopyPost, K::Training, "bea", kTraining, "POST", 200, "Copy Training",
                   "Successfully created", "User 'ana' copied your training 'Plan 21'"},
        ChangeCase{"copy another's diet", CopyPost, K::Diet, "bea", kDiet, "POST", 200, "Copy Diet",
                   "Successfully created", "User 'ana' copied your diet 'Plan 21'"},
        ChangeCase{"copy another's check", CopyPost, K::Check, "bea", kCheck, "POST", 200, "Copy Check",
                   "Successfully created", "User 'ana' copied your check 'Plan 21'"},
        ChangeCase{"copy one's own training", CopyPost, K::Training, "ana", kTraining, "POST", 200, "Copy Training",
                   "Successfully created", ""},
        ChangeCase{"copy refused", CopyPost, K::Diet, "bea", kDiet, "POST", 400, "Copy Diet", "Error creating", ""},
        ChangeCase{"remove a training", RemovePost, K::Training, "ana", kTraining + "/21", "DELETE", 200,
                   "Delete Training", "Successfully deleted", ""},
        ChangeCase{"remove a check", RemovePost, K::Check, "ana", kCheck + "/21", "DELETE", 200, "Delete Check",
                   "Successfully deleted", ""},
        ChangeCase{"remove refused", RemovePost, K::Diet, "ana", kDiet + "/21", "DELETE", 403, "Delete Diet",
                   "Error deleting", ""}));

TEST_F(PostMenuTest, TheRemoveQuestionIsDrawnAsDestructive)
{
    cardMenu(makePost(K::Check, 3, "ana", "ana"))->select(RemovePost);
    ConfirmDialog *dialog = question("removePostDialog");
    ASSERT_NE(dialog, nullptr);
    // The button says "Confirm", not "Remove", so the error variant checked next is what marks the
    // action as destructive.
    EXPECT_EQ(dialog->actionButton()->text(), QStringLiteral("Confirm"));
    EXPECT_EQ(dialog->actionButton()->property(style::kVariant).toString(), QStringLiteral("error"));
    bool found = false;
    for (QLabel *label : dialog->findChildren<QLabel *>())
        found = found ||
                label->text() == QStringLiteral("Are you sure you want to delete this? All associated content will be deleted.");
    EXPECT_TRUE(found);
    dialog->cancelButton()->click();
    EXPECT_TRUE(dialogsClosed());
}

// ---- Open --------------------------------------------------------------------

TEST_F(PostMenuTest, OpenPushesThePostsPageAndRefreshesWhenItIsPopped)
{
    cardMenu(makePost(K::Diet, 5, "bea", "bea"))->select(OpenPost);
    ASSERT_TRUE(waitUntil([&] { return nav.currentPage()->objectName() == QStringLiteral("dietPage"); }));
    nothingHappensFor(100);
    // The page is open by now. The refresh has to wait until it is popped, since what the user
    // does there may change what the list shows.
    EXPECT_EQ(updates, 0);
    nav.pop();
    ASSERT_TRUE(waitUntil([&] { return updates == 1; }));
    EXPECT_EQ(nav.currentPage()->objectName(), QStringLiteral("listPage"));
}

TEST_F(PostMenuTest, NothingRunsForAMenuWhoseCardIsGone)
{
    PostPopupMenu *menu = cardMenu(makePost(K::Training, 7, "ana", "ana"));
    // The raw pointer dangles once the card is deleted, and the guard can still tell that the menu
    // is gone.
    QPointer<PostPopupMenu> guard = menu;
    menu->select(OpenPost);
    ASSERT_TRUE(waitUntil([&] { return nav.currentPage()->objectName() == QStringLiteral("trainingPage"); }));
    // At this moment the Open action is still waiting for its page to be popped. When it goes on,
    // it must notice that its menu no longer exists and must not call the owner.
    delete card; // the list rebuilt its cards meanwhile
    EXPECT_FALSE(guard);
    nav.pop();
    nothingHappensFor(100);
    EXPECT_EQ(updates, 0);
}

// ---- On the post's own page --------------------------------------------------

// A post page whose back request is counted and answered by the test.
class GuardedPage : public QWidget, public PopGuard {
public:
    QCoro::Task<bool> mayPop() override
    {
        // Counted before the answer is given, so a refused request shows up as well as a granted
        // one.
        ++asked;
        co_return allow;
    }
    int asked = 0;
    bool allow = true;
};

struct PageCase {
    const char *what;
    int value;
    bool allow; // the page's answer to the back request
    bool closes;
};

void PrintTo(const PageCase &row, std::ostream *os) { *os << row.what; }

class OwnPageTest : public PostMenuTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(OwnPageTest, CopyAndRemoveCloseThePageThroughItsBackRequest)
{
    const PageCase row = GetParam();
    // All routes are set for each case, although a case uses just one of them, so that no action
    // fails for want of a reply.
    server.route(kTraining, 200, "{}");
    server.route(kTraining + "/7", 200, "{}");
    server.route(kPin, 200, "{}");
    auto *page = new GuardedPage;
    page->setObjectName(QStringLiteral("postPage"));
    page->allow = row.allow;
    QPointer<GuardedPage> alive = page;
    // No refresh callback is given, so these cases also cover a menu without an owner to tell. The
    // page is both the widget the menu belongs to and its parent.
    auto *menu = new PostPopupMenu(page, makePost(K::Training, 7, "ana", "ana"), true, {}, page);
    nav.push(page);
    // Taken with the post's page on top, so closing that page and nothing else gives exactly one
    // less.
    const int depth = nav.depth();
    menu->select(row.value);
    const char *name = row.value == PinPost ? "pinPostDialog" : row.value == CopyPost ? "copyPostDialog"
                                                                                      : "removePostDialog";
    ConfirmDialog *dialog = question(name);
    ASSERT_NE(dialog, nullptr);
    dialog->actionButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !snacks.empty(); }));
    EXPECT_TRUE(dialogsClosed());
    // Copy and Remove ask the page once whether it may go. Pin does not ask, since it leaves the
    // page open anyway.
    const int asked = row.value == PinPost ? 0 : 1;
    if (row.closes) {
        EXPECT_TRUE(waitUntil([&] { return nav.depth() == depth - 1; }));
    } else {
        // Asked (or not), then the page stays.
        EXPECT_TRUE(waitUntil([&] { return alive && alive->asked == asked; }));
        nothingHappensFor(100);
    }
    EXPECT_EQ(nav.depth(), row.closes ? depth - 1 : depth);
    // A closed page may already be deleted. The pointer is then null, which cannot equal the
    // current page, so the comparison gives the expected false without touching the page.
    EXPECT_EQ(nav.currentPage() == alive.data(), !row.closes);
    // The counter is part of the page, so it can be read only while the page still exists.
    if (alive) {
        EXPECT_EQ(alive->asked, asked);
    }
}

// The two cases that stay open do so for different reasons. The refused removal has asked and been
// told no, so the count is 1. Pin would have been allowed to close the page but never asked, so
// the count is 0.
INSTANTIATE_TEST_SUITE_P(Actions, OwnPageTest,
                         ::testing::Values(PageCase{"copy closes it", CopyPost, true, true},
                                           PageCase{"remove closes it", RemovePost, true, true},
                                           PageCase{"remove, the page stays in edit mode", RemovePost, false, false},
                                           PageCase{"pin leaves it open", PinPost, true, false}));

TEST_F(PostMenuTest, OnlyThePostsPageClosesNotAPageOpenedOverIt)
{
    // The reply has to be still outstanding when the other page is pushed below, or the removal
    // would find the post's page on top.
    server.route(kTraining + "/7", RecordingServer::CannedReply{200, "{}", "application/json", 300});
    auto *page = new GuardedPage;
    QPointer<GuardedPage> alive = page;
    auto *menu = new PostPopupMenu(page, makePost(K::Training, 7, "ana", "ana"), true, {}, page);
    nav.push(page);
    menu->select(RemovePost);
    ConfirmDialog *dialog = question("removePostDialog");
    ASSERT_NE(dialog, nullptr);
    dialog->actionButton()->click();
    // Another page comes over the post's page while the removal runs.
    auto *other = new QWidget;
    other->setObjectName(QStringLiteral("otherPage"));
    nav.push(other);
    // Includes the other page, so an unchanged depth means that neither page was closed.
    const int depth = nav.depth();
    ASSERT_TRUE(waitUntil([&] { return !snacks.empty(); }));
    EXPECT_TRUE(dialogsClosed());
    nothingHappensFor(100);
    EXPECT_EQ(nav.depth(), depth);
    EXPECT_EQ(nav.currentPage(), other);
    ASSERT_TRUE(alive);
    // The post's page is not even asked. A back request acts on the page on top, so the menu has
    // to see that its own page is covered before it makes one.
    EXPECT_EQ(alive->asked, 0);
}

TEST_F(PostMenuTest, AMenuGoneDuringTheRequestStillClosesItsOwnDialogsOnly)
{
    server.route(kDiet, RecordingServer::CannedReply{200, "{}", "application/json", 300});
    PostPopupMenu *menu = cardMenu(makePost(K::Diet, 9, "bea", "bea"));
    menu->select(CopyPost);
    ConfirmDialog *dialog = question("copyPostDialog");
    ASSERT_NE(dialog, nullptr);
    dialog->actionButton()->click();
    // Waits until the request has reached the server, so that the card is deleted in the middle of
    // it and not before it was sent.
    ASSERT_TRUE(waitUntil([&] { return requestsTo(kDiet) == 1; }));
    // An unrelated dialog opened meanwhile stays open.
    auto *unrelated = new AppDialog(&nav, QStringLiteral("Other"));
    unrelated->setObjectName(QStringLiteral("unrelated"));
    QPointer<AppDialog> keep = unrelated;
    unrelated->open();
    // Deletes the menu with the card, so neither may be used from here on. The request runs on,
    // and its message is still expected.
    delete card;
    ASSERT_TRUE(waitUntil([&] { return !snacks.empty(); }));
    // The question and the progress go; the unrelated dialog stays.
    EXPECT_TRUE(waitUntil([&] {
        for (AppDialog *d : nav.findChildren<AppDialog *>())
            if (d->isVisible() && d != keep.data())
                return false;
        return true;
    }));
    nothingHappensFor(100);
    EXPECT_EQ(updates, 0) << "the card's owner is not refreshed once the card is gone";
    ASSERT_TRUE(keep);
    EXPECT_TRUE(keep->isVisible());
    // Looks again after the pause, in case a dialog was opened late, and names the one that is
    // still visible.
    for (AppDialog *d : nav.findChildren<AppDialog *>())
        EXPECT_TRUE(!d->isVisible() || d == keep.data()) << d->objectName().toStdString();
    // The test opened this dialog itself, so nothing else will close it before the navigator goes.
    keep->done(0);
}

} // namespace

} // namespace test_post_popup_menu
