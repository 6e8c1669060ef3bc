// The account and profile settings page against the stand-in backend, signed
// in as the demo customer: only its own keys change, an untouched imperial
// save keeps the stored height and weight, the avatar upload gives a new
// address, the deletion leaves only the sign-in page and no token, and a
// session signed in long ago is asked for the password before it deletes the
// account or asks for a new address.

#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "controller/shared_preferences.h"
#include "page/login/confirm_identity.h"
#include "page/users/user_settings_account.h"
#include "routes/app_routes.h"
#include "server/aged_token.h"
#include "server/settings_flow_fixture.h"
#include "support/real_dialogs.h"
#include "widget/kit/choosers.h"
#include "widget/kit/custom_toggle_buttons.h"
#include "widget/kit/outlined_field.h"
#include "widget/kit/unit_field.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>

namespace test_account_flow {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// A save of the page may touch these keys and nothing else: the first test drops them from the
// record before and after the save and expects the rest to be equal. A key newly written by the
// page has to be added here, or that comparison fails.
const QStringList kAccountKeys{"user_email", "user_description", "user_birthdate", "user_sex", "user_body",
                               "user_height", "user_weight", "user_visibility_training", "user_visibility_diets",
                               "user_visibility_checks"};

// Takes the place of the file dialog, so a test names the picture itself. The path has to be set
// before the page asks: an unset one still comes back as an optional that holds a value, not as
// nullopt.
class PickedImage final : public ImageFileChooser {
public:
    // Ends without suspending, so the page has its answer at once and no window opens.
    QCoro::Task<std::optional<QString>> chooseImage(QWidget *) override { co_return path; }
    QString path;
};

// Runs the account page inside a navigator with the program's routes. Image picking is faked by
// default, and the helpers drive the two questions a deletion can raise: the confirmation, then
// the password.
class AccountFlowTest : public SettingsFlowFixture {
protected:
    AccountFlowTest() : SettingsFlowFixture(false) {}

    void SetUp() override
    {
        SettingsFlowFixture::SetUp();
        // A fatal failure in the base set-up only returns from that function, so it has to be
        // looked at here before going on.
        if (HasFatalFailure())
            return;
        // The choosers are shared by the whole process, so the ones in place are copied before the
        // fake goes in and TearDown puts them back for the next test.
        saved = choosers();
        // The fixture and the choosers share one object, so a path set on the picker later in a
        // test is the one the page gets.
        choosers().imageFile = picker;
        // The deletion ends on a named route, "/login", which the navigator has to know.
        navigator.setRoutes(AppRoutes::routes());
        showNavigator();
    }

    void TearDown() override
    {
        // The pages go first, while the server and the choosers they were opened with are still
        // there.
        closePages();
        choosers() = saved;
        ServerTest::TearDown();
    }

    // This name hides the base's template, so the call has to be qualified. Tests can then open
    // the page without naming its type.
    UserSettingsAccount *openEditing() { return SettingsFlowFixture::openEditing<UserSettingsAccount>(); }

    // The first shown widget of that name in any window.
    template <class T = QWidget>
    static T *shown(const QString &name)
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            // findChildren leaves out the object it is called on, so a dialog that is itself the
            // top-level window has to be tried on its own.
            if (auto *self = qobject_cast<T *>(top); self && top->objectName() == name && top->isVisible())
                return self;
            for (T *found : top->findChildren<T *>(name)) {
                if (found->isVisible())
                    return found;
            }
        }
        return nullptr;
    }

    // The session (memory and credential store) as if signed in an hour ago.
    QString ageSession()
    {
        // The token is made from the current one and the server's data folder, 3600 seconds old;
        // an empty result means it could not be made.
        const QString aged = QString::fromLatin1(agedToken(server_->dataDir(), globalToken.toUtf8(), 3600));
        EXPECT_FALSE(aged.isEmpty());
        // Both copies are replaced, so a test can later tell whether the one in memory or the one
        // in the store was changed by comparing each with the returned token.
        globalToken = aged;
        runTask(UserPreferences().setToken(aged));
        return aged;
    }

    // The password question once it shows, with the keys in its field.
    QPointer<ConfirmIdentityDialog> question()
    {
        // The dialog may be deleted while the test still holds it; the QPointer then turns null
        // instead of dangling. It is also null when the question never showed, so callers check it
        // before use.
        QPointer<ConfirmIdentityDialog> dialog;
        EXPECT_TRUE(waitUntil([&] { return (dialog = shown<ConfirmIdentityDialog>(QStringLiteral("confirmIdentityDialog"))); }));
        if (dialog) {
            EXPECT_TRUE(waitUntil([&] { return dialog && QApplication::focusWidget() == dialog->passwordField(); }));
        }
        return dialog;
    }

    // Types the password into the question and presses Enter; waits until
    // the sign-in has answered.
    static void answer(const QPointer<ConfirmIdentityDialog> &dialog, const QString &password)
    {
        // An ASSERT here leaves only this helper, not the test, which is why the tests check the
        // dialog again after calling it.
        ASSERT_TRUE(dialog);
        // A second answer would otherwise be typed after the password left from the first.
        dialog->passwordField()->clear();
        typeInto(dialog->passwordField(), password);
        pressKey(dialog->passwordField(), Qt::Key_Return);
        // Two endings count: the dialog is gone (password accepted), or it is idle with its error
        // line showing. The busy check keeps an error line left by an earlier answer from ending
        // the wait while the new sign-in runs.
        ASSERT_TRUE(waitUntil([&] { return !dialog || (!dialog->isBusy() && !dialog->errorLine()->isHidden()); }));
    }

    // Starts the deletion and confirms the first question.
    QCoro::Task<bool> startDeleting(UserSettingsAccount *page)
    {
        // The task is started but not waited for: it cannot end until the button below is clicked,
        // so running it to its end here would block. The caller gets it still pending, answers the
        // password question if one comes, and then runs it.
        QCoro::Task<bool> deleting = page->deleteAccount();
        QPushButton *confirm = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (confirm = shown<QPushButton>(QStringLiteral("deleteAccountConfirm"))); }));
        if (confirm)
            confirm->click();
        return deleting;
    }

    // Asked as the trainer, because the customer's own session may end with the account. The tests
    // expect 200 while the account exists and 404 once it is deleted.
    int accountStatus() { return raw(http::Verb::Get, "/wp-json/trevalo/v2/getUser/" + user("customer").toUtf8(),
                                     tokenOf("trainer")).status; }

    std::shared_ptr<PickedImage> picker = std::make_shared<PickedImage>();
    Choosers saved;
};

// One wrong password from a client uses up the account's sign-ins for an hour.
class StrictSignInAccountFlowTest : public AccountFlowTest {
protected:
    // With the limit at 1, the first wrong password is still answered as wrong; the next sign-in
    // is refused whatever password it brings.
    std::vector<std::pair<const char *, qint64>> startSettings() const override
    {
        return {{"limits/sign_in_failures_per_account", 1}, {"limits/sign_in_window_seconds", 3600}};
    }
};

} // namespace

TEST_F(AccountFlowTest, SavesOnlyItsOwnKeysAndTheReloadedUserShowsThem)
{
    signInAs(QStringLiteral("customer"));
    // Taken before the page opens, as the measure for everything the save must leave alone.
    const Json before = stored();

    UserSettingsAccount *page = openEditing();
    page->emailField()->setText(QStringLiteral("a.b-c@x-y.org"));
    page->descriptionField()->setText(QStringLiteral("Nueva bio"));
    // The comma counts as a decimal separator and the save writes two decimals: "171,5" is stored
    // as "171.50" and "64" as "64.00".
    page->heightField()->setText(QStringLiteral("171,5"));
    page->weightField()->setText(QStringLiteral("64"));
    // Buttons are picked by position, and the stored words checked below depend on their order:
    // sex 1 is "Mujer", body 2 is "Endomorfo". For the visibilities, 0 is "Cualquiera", 1 is
    // "Entrenador" and 2 is "Nadie"; groups 0, 1 and 2 are training, diets and checks.
    page->sexGroup()->buttons().at(1)->click();
    page->complexionGroup()->buttons().at(2)->click();
    page->visibilityGroup(0)->buttons().at(2)->click();
    page->visibilityGroup(1)->buttons().at(1)->click();
    page->visibilityGroup(2)->buttons().at(0)->click();
    ASSERT_TRUE(runTask(page->saveChanges()));
    EXPECT_FALSE(page->isEditing());
    EXPECT_EQ(snacks.back(), QStringLiteral("Modifications updated successfully"));

    // Until the new address is confirmed, the other sessions go on: the
    // one stored() used reads the record still.
    const Json after = stored();
    EXPECT_EQ(after.value("user_email", ""), "a.b-c@x-y.org");
    EXPECT_EQ(after.value("user_description", ""), "Nueva bio");
    EXPECT_EQ(after.value("user_height", ""), "171.50");
    EXPECT_EQ(after.value("user_weight", ""), "64.00");
    EXPECT_EQ(after.value("user_sex", ""), "Mujer");
    EXPECT_EQ(after.value("user_body", ""), "Endomorfo");
    EXPECT_EQ(after.value("user_visibility_training", ""), "Nadie");
    EXPECT_EQ(after.value("user_visibility_diets", ""), "Entrenador");
    EXPECT_EQ(after.value("user_visibility_checks", ""), "Cualquiera");
    // The birth date is one of the page's own keys, so the comparison below leaves it out; it was
    // not edited and is checked here instead.
    EXPECT_EQ(after.value("user_birthdate", ""), before.value("user_birthdate", ""));
    EXPECT_EQ(without(after, kAccountKeys), without(before, kAccountKeys)) << "nothing else of the record changed";

    EXPECT_EQ(globalCurrentUser.userEmail, QStringLiteral("a.b-c@x-y.org"));
    // Nothing is waited for after the push, so the new page has to show the saved values as soon
    // as it is there.
    auto *again = new UserSettingsAccount;
    navigator.push(again);
    EXPECT_EQ(again->emailField()->text(), QStringLiteral("a.b-c@x-y.org"));
    EXPECT_EQ(again->descriptionField()->text(), QStringLiteral("Nueva bio"));
    EXPECT_EQ(again->textComplexion(), QStringLiteral("Endomorfo"));
    EXPECT_EQ(again->textVisibilityDiets(), QStringLiteral("Entrenador"));
}

TEST_F(AccountFlowTest, ImperialUserSavingUntouchedKeepsTheStoredHeightAndWeight)
{
    signInAs(QStringLiteral("customer"));
    // Written through the client and not the page, so the record holds "180" and "80" without the
    // two decimals a page save adds. Even a conversion that came back to 80.00 would then show as
    // a change.
    ASSERT_TRUE(runTask(client().wpUpdateCurrentUserDataAccount({{QStringLiteral("user_unit_system"), QStringLiteral("Imperial")},
                                                                 {QStringLiteral("user_height"), QStringLiteral("180")},
                                                                 {QStringLiteral("user_weight"), QStringLiteral("80")}})));
    const Json before = stored();

    // The second round opens the page on what the first one saved, so a drift that builds up from
    // save to save would show too.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        UserSettingsAccount *page = openEditing();
        EXPECT_EQ(page->heightField()->text(), QStringLiteral("70.87"));
        EXPECT_EQ(page->heightField()->unitLabel(), QStringLiteral("in"));
        EXPECT_EQ(page->weightField()->text(), QStringLiteral("176.37"));
        EXPECT_EQ(page->weightField()->unitLabel(), QStringLiteral("lb"));
        ASSERT_TRUE(runTask(page->saveChanges()));
        EXPECT_EQ(stored().value("user_height", ""), "180") << "not 180.01";
        EXPECT_EQ(stored().value("user_weight", ""), "80") << "not 80.01";
        // The next round starts only once the popped page is really deleted.
        const QPointer<UserSettingsAccount> closed = page;
        navigator.pop();
        ASSERT_TRUE(waitUntil([&] { return closed.isNull(); }));
    }
    EXPECT_EQ(stored(), before);
}

TEST_F(AccountFlowTest, AvatarUploadChangesTheAvatarAddress)
{
    signInAs(QStringLiteral("customer"));
    const std::string before = stored().value("user_avatar", "");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The fake chooser hands this path to the page when pickAvatar asks for a picture.
    picker->path = folder.filePath(QStringLiteral("face.png"));
    QFile file(picker->path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngBytes(3));
    // Closing flushes the bytes to disk, so the upload reads the whole picture.
    file.close();

    UserSettingsAccount *page = openEditing();
    ASSERT_TRUE(runTask(page->pickAvatar()));
    ASSERT_TRUE(runTask(page->saveChanges()));
    const std::string after = stored().value("user_avatar", "");
    EXPECT_FALSE(after.empty());
    EXPECT_NE(after, before);
    EXPECT_EQ(globalCurrentUser.userAvatar, QString::fromStdString(after));
}

TEST_F(AccountFlowTest, DeletionLeavesOnlyTheSignInPageAndNoStoredToken)
{
    signInAs(QStringLiteral("customer"));
    // Puts a token in the store, so that finding none after the deletion proves it was removed.
    runTask(UserPreferences().setToken(globalToken));
    // Kept aside because the deletion empties globalToken, and the last request needs the old
    // session.
    const QByteArray token = globalToken.toUtf8();
    // A page below the settings page: the depth of 1 at the end then shows that the whole stack
    // was replaced, not just the top page.
    navigator.push(new QWidget);
    UserSettingsAccount *page = openEditing();

    auto deleting = page->deleteAccount();
    QPushButton *confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            for (QPushButton *b : top->findChildren<QPushButton *>(QStringLiteral("deleteAccountConfirm")))
                if (b->isVisible())
                    confirm = b;
        return confirm != nullptr;
    }));
    confirm->click();
    // A QCoro task can only be moved, so the pending deletion is handed over to be run to its end.
    ASSERT_TRUE(runTask(std::move(deleting)));
    ASSERT_TRUE(waitUntil([&] { return navigator.currentRouteName() == QStringLiteral("/login"); }));
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_TRUE(globalToken.isEmpty());
    EXPECT_TRUE(waitUntil([] { return !runTask(UserPreferences().getToken()).has_value(); }));
    EXPECT_EQ(snacks.back(), QStringLiteral("Your account has been deleted successfully"));
    // The backend no longer knows the account.
    const RawReply reply = raw(http::Verb::Get, "/wp-json/trevalo/v2/getUser/" + user("customer").toUtf8(), token);
    // The token belonged to the deleted account, so any refusal will do here; the exact 404 is
    // checked elsewhere with the trainer's session.
    EXPECT_NE(reply.status, 200);
}

TEST_F(AccountFlowTest, AnOldSessionIsAskedForThePasswordBeforeTheDeletion)
{
    signInAs(QStringLiteral("customer"));
    const QString aged = ageSession();
    navigator.push(new QWidget);
    UserSettingsAccount *page = openEditing();
    QCoro::Task<bool> deleting = startDeleting(page);

    QPointer<ConfirmIdentityDialog> dialog = question();
    ASSERT_TRUE(dialog);
    // Read by name like the sign-in page's field, with the same eye.
    EXPECT_EQ(dialog->passwordField()->accessibleName(), QStringLiteral("Password"));
    EXPECT_EQ(dialog->passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog->eyeButton()->text(), QStringLiteral("Show password"));
    dialog->eyeButton()->trigger();
    EXPECT_EQ(dialog->passwordField()->echoMode(), QLineEdit::Normal);

    // A wrong password: told in the question, which stays; nothing is gone.
    answer(dialog, QStringLiteral("adivina1"));
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->errorLine()->text(), QStringLiteral("Incorrect password"));
    EXPECT_EQ(accountStatus(), 200);
    // A failed sign-in must leave the session as it was.
    EXPECT_EQ(globalToken, aged);

    // The right one: signed in again, the account goes.
    answer(dialog, password(QStringLiteral("customer")));
    ASSERT_TRUE(runTask(std::move(deleting)));
    ASSERT_TRUE(waitUntil([&] { return navigator.currentRouteName() == QStringLiteral("/login"); }));
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_TRUE(globalToken.isEmpty());
    EXPECT_TRUE(waitUntil([] { return !runTask(UserPreferences().getToken()).has_value(); }));
    EXPECT_EQ(snacks.back(), QStringLiteral("Your account has been deleted successfully"));
    EXPECT_EQ(accountStatus(), 404);
}

TEST_F(StrictSignInAccountFlowTest, AThrottledOrCancelledQuestionLeavesTheAccount)
{
    signInAs(QStringLiteral("customer"));
    const QString aged = ageSession();
    UserSettingsAccount *page = openEditing();
    QCoro::Task<bool> deleting = startDeleting(page);

    QPointer<ConfirmIdentityDialog> dialog = question();
    // This one failure uses up the account's allowance, which sets up the refusal of the right
    // password below.
    answer(dialog, QStringLiteral("adivina1"));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->errorLine()->text(), QStringLiteral("Incorrect password"));
    // Past the sign-in limit, even the right password waits.
    answer(dialog, password(QStringLiteral("customer")));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->errorLine()->text(), QStringLiteral("Too many attempts. Please wait a few minutes and try again."));

    // Escape: the deletion ends, and nothing says it failed.
    pressKey(dialog->passwordField(), Qt::Key_Escape);
    EXPECT_FALSE(runTask(std::move(deleting)));
    // Both the question and the loading dialog have to go, or the page would stay covered after
    // the cancel.
    EXPECT_TRUE(waitUntil([&] { return !shown(QStringLiteral("confirmIdentityDialog")) && !shown(QStringLiteral("loadingDialog")); }));
    // The whole history of messages is searched, since the last one alone could hide an earlier
    // error and there may be none at all.
    EXPECT_EQ(std::count(snacks.begin(), snacks.end(), QStringLiteral("An error occurred while deleting your account")), 0);
    EXPECT_EQ(accountStatus(), 200);
    EXPECT_EQ(globalToken, aged);
    EXPECT_EQ(runTask(UserPreferences().getToken()).value_or(QString()), aged);
    EXPECT_EQ(navigator.currentPage(), page);
    EXPECT_TRUE(page->isEditing());
}

TEST_F(AccountFlowTest, ANewAddressFromAnOldSessionIsSavedOnceThePasswordIsGiven)
{
    signInAs(QStringLiteral("customer"));
    const QString aged = ageSession();
    UserSettingsAccount *page = openEditing();
    page->emailField()->setText(QStringLiteral("nueva@example.org"));
    // A second field changed along with the address shows that the save goes as one: after the
    // cancel neither is stored, after the password both are.
    page->weightField()->setText(QStringLiteral("61"));

    // Cancelled: the save fails as any other, the entries stay, the
    // session is the one there was.
    QCoro::Task<bool> saving = page->saveChanges();
    QPointer<ConfirmIdentityDialog> dialog = question();
    ASSERT_TRUE(dialog);
    dialog->cancelButton()->click();
    EXPECT_FALSE(runTask(std::move(saving)));
    // Unlike a cancelled deletion, which stays silent, a cancelled save does tell the user.
    EXPECT_EQ(snacks.back(), QStringLiteral("An error occurred while applying the modifications"));
    EXPECT_TRUE(page->isEditing());
    EXPECT_EQ(page->emailField()->text(), QStringLiteral("nueva@example.org"));
    EXPECT_EQ(stored().value("user_email", ""), "cliente@example.org");
    EXPECT_EQ(stored().value("user_weight", ""), "66.5");
    EXPECT_EQ(globalToken, aged);

    // Given the password: saved once, with the new session kept in its place.
    saving = page->saveChanges();
    dialog = question();
    answer(dialog, password(QStringLiteral("customer")));
    ASSERT_TRUE(runTask(std::move(saving)));
    EXPECT_EQ(snacks.back(), QStringLiteral("Modifications updated successfully"));
    EXPECT_FALSE(page->isEditing());
    EXPECT_EQ(stored().value("user_email", ""), "nueva@example.org");
    EXPECT_EQ(stored().value("user_weight", ""), "61.00");
    EXPECT_FALSE(globalToken.isEmpty());
    EXPECT_NE(globalToken, aged);
    // The new session has to be in the credential store as well as in memory, or the next start
    // would read the old token.
    EXPECT_EQ(runTask(UserPreferences().getToken()).value_or(QString()), globalToken);
    EXPECT_EQ(globalCurrentUser.userEmail, QStringLiteral("nueva@example.org"));
}

TEST_F(AccountFlowTest, AnAvatarOpenedInTheRealDialogIsStoredAndComesBackTheSame)
{
    // Undoes the fake put in by SetUp, so the tap below opens the real file dialog.
    choosers() = saved;
    signInAs(QStringLiteral("customer"));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString face = savePicture(folder.path(), QStringLiteral("face.png"), QColor(200, 40, 90), {32, 32});

    UserSettingsAccount *page = openEditing();
    tap(page->findChild<QWidget *>(QStringLiteral("accountAvatar")));
    QPointer<QFileDialog> dialog = waitForFileDialog();
    openFilesWithKeyboard(dialog, {face});
    // The page first only holds the path of the chosen file; the address in the record is read
    // after the save.
    ASSERT_TRUE(waitUntil([&] { return page->newAvatar() == face; }));
    ASSERT_TRUE(runTask(page->saveChanges()));
    const QString address = QString::fromStdString(stored().value("user_avatar", ""));
    ASSERT_FALSE(address.isEmpty());
    // QImage only finds pictures equal when their formats match too, hence the conversion. PNG
    // loses nothing, so the pixels can be compared exactly.
    EXPECT_EQ(downloadPicture(address), QImage(face).convertToFormat(QImage::Format_RGB32));
}

} // namespace test_account_flow
