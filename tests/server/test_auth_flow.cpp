// Registration, sign-in, kept session and password recovery through the
// pages, against the real stand-in backend.

#include "controller/app_config.h"
#include "controller/formatting.h"
#include "controller/global_functions.h"
#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "controller/shared_preferences.h"
#include "page/home/menu_bar_page.h"
#include "page/login/auth_form.h"
#include "page/login/forgot_password_page.h"
#include "page/login/login_page.h"
#include "page/login/register_page.h"
#include "routes/navigator.h"
#include "server/server_fixture.h"
#include "start_app.h"
#include "ui/frame_support.h"

#include <QCheckBox>
#include <QLabel>

namespace test_auth_flow {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

class AuthFlowTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        if (HasFatalFailure())
            return;
        clearStoredState();
        globalListExercises.clear();
        globalListFoods.clear();
        globalAppVersion.clear();
        // The version the backend asks for, and no change log to show.
        QCoreApplication::setApplicationVersion(QStringLiteral(TREVALO_VERSION));
        runTask(UserPreferences().setPreviousVersion(QStringLiteral(TREVALO_VERSION)));
    }

    void TearDown() override
    {
        frame.reset();
        // What the frame left queued (deletions, ended tasks) is done now.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setSnackSink({});
        runTask(UserPreferences().removeToken());
        ServerTest::TearDown();
    }

    // Starts the program as a user would and waits for the splash to end.
    void startProgram()
    {
        frame.reset();
        // What the frame left queued (deletions, ended tasks) is done now.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        globalToken.clear();
        globalCurrentUser = User();
        frame = std::make_unique<StartApp>();
        frame->resize(480, 820);
        frame->show();
        ASSERT_TRUE(waitUntil([&] { return route() != QStringLiteral("/"); })) << "start-up did not end";
        setSnackSink([this](const QString &message) { snacks.push_back(message); });
    }

    QString route() const { return frame ? frame->navigator()->currentRouteName() : QString(); }

    template <typename Page>
    Page *page() const
    {
        return qobject_cast<Page *>(frame->navigator()->currentPage());
    }

    bool waitForRoute(const QString &name) { return waitUntil([&] { return route() == name; }); }
    // The shell is open (a user with an incomplete profile finds the set-up
    // assistant over it).
    bool waitForShell()
    {
        return waitUntil([&] { return frame->navigator()->findChild<MenuBarPage *>() != nullptr; });
    }
    bool waitForSnack(const QString &text)
    {
        return waitUntil([&] { return std::find(snacks.begin(), snacks.end(), text) != snacks.end(); });
    }

    // Signs in through the page; the page's own state tells how it ended.
    void signInWithPage(const QString &name, const QString &password, bool keep)
    {
        auto *login = page<LoginPage>();
        ASSERT_NE(login, nullptr);
        login->userField()->edit()->setText(name);
        login->passwordField()->edit()->setText(password);
        login->keepSessionBox()->setChecked(keep);
        login->signInButton()->click();
    }

    bool credentialStoreWorks()
    {
        try {
            runTask(UserPreferences().setToken(QStringLiteral("probe")));
            const bool works = runTask(UserPreferences().getToken()) == QStringLiteral("probe");
            runTask(UserPreferences().removeToken());
            return works;
        } catch (const std::exception &) {
            return false;
        }
    }

    FakePlatform fakes;
    std::unique_ptr<StartApp> frame;
    std::vector<QString> snacks;

};

} // namespace

TEST_F(AuthFlowTest, ANewUserRegistersSignsInStaysSignedInAndSignsOut)
{
    startProgram();
    ASSERT_EQ(route(), QStringLiteral("/login"));
    page<LoginPage>()->signUpButton()->click();
    ASSERT_TRUE(waitForRoute(QStringLiteral("/register")));

    // Blanks at the ends of the password belong to it.
    const QString password = QStringLiteral("  paso firme ");
    auto *registration = page<RegisterPage>();
    registration->userNameField()->edit()->setText(QStringLiteral("lucia_nueva"));
    registration->mailField()->edit()->setText(QStringLiteral("lucia@example.org"));
    registration->passwordField()->edit()->setText(password);
    registration->confirmField()->edit()->setText(password);
    registration->termsBox()->setChecked(true);
    registration->signUpButton()->click();
    ASSERT_TRUE(waitForSnack(QStringLiteral("User created successfully! Now log in.")));
    ASSERT_TRUE(waitForRoute(QStringLiteral("/login")));
    EXPECT_EQ(frame->navigator()->depth(), 2) << "a fresh sign-in page over the one the user came from";

    const bool keepable = credentialStoreWorks();
    QPointer<LoginPage> signInPage = page<LoginPage>();
    signInWithPage(QStringLiteral("lucia_nueva"), password, true);
    ASSERT_TRUE(waitForShell());
    EXPECT_TRUE(waitForSnack(QStringLiteral("Welcome!")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(signInPage.isNull()) << "the sign-in page left the stack";
    EXPECT_TRUE(waitForRoute(QStringLiteral("/assistant"))) << "a new user's profile is incomplete";
    EXPECT_EQ(currentUserName(), QStringLiteral("lucia_nueva"));
    if (!keepable)
        GTEST_SKIP() << "no credential store on this system: the session cannot be kept";
    EXPECT_TRUE(waitUntil([] { return runTask(UserPreferences().getToken()) == globalToken; }))
        << "the session is kept in the credential store";

    // The next start goes straight to the shell as the same user.
    startProgram();
    EXPECT_TRUE(waitForShell());
    EXPECT_EQ(currentUserName(), QStringLiteral("lucia_nueva"));

    // Signed out, the next start asks to sign in again.
    logoutUser();
    ASSERT_TRUE(waitUntil([] { return !runTask(UserPreferences().getToken()).has_value(); }));
    startProgram();
    EXPECT_EQ(route(), QStringLiteral("/login"));
    EXPECT_TRUE(globalToken.isEmpty());
}

TEST_F(AuthFlowTest, ASessionNotKeptEndsWithTheProgram)
{
    startProgram();
    signInWithPage(user(QStringLiteral("customer")), password(QStringLiteral("customer")), false);
    ASSERT_TRUE(waitForShell());
    startProgram();
    EXPECT_EQ(route(), QStringLiteral("/login"));
}

TEST_F(AuthFlowTest, ARefusedSignInLocksTheFormAndATakenNameIsRefused)
{
    startProgram();
    auto *login = page<LoginPage>();
    for (const auto &[name, pass] : {std::pair{user(QStringLiteral("customer")), QStringLiteral("not-the-password")},
                                     std::pair{QStringLiteral("nobody_here"), QStringLiteral("whatever1")}}) {
        SCOPED_TRACE(name.toStdString());
        signInWithPage(name, pass, false);
        ASSERT_TRUE(waitUntil([&] { return login->countdown() > 0; }));
        EXPECT_EQ(login->lockMessage()->text(),
                  QStringLiteral("Incorrect username or password. Please wait 10 seconds before trying again"));
        EXPECT_FALSE(login->signInButton()->isEnabled());
        EXPECT_EQ(route(), QStringLiteral("/login"));
        EXPECT_TRUE(globalToken.isEmpty());
        // Let the lock run out without waiting eleven seconds.
        while (login->isLocked())
            login->countdownTick();
    }

    login->signUpButton()->click();
    ASSERT_TRUE(waitForRoute(QStringLiteral("/register")));
    auto *registration = page<RegisterPage>();
    registration->userNameField()->edit()->setText(user(QStringLiteral("trainer")));
    registration->mailField()->edit()->setText(QStringLiteral("someone.else@example.org"));
    registration->passwordField()->edit()->setText(QStringLiteral("secret1"));
    registration->confirmField()->edit()->setText(QStringLiteral("secret1"));
    registration->termsBox()->setChecked(true);
    registration->signUpButton()->click();
    ASSERT_TRUE(waitUntil([&] { return registration->errorLine()->isVisibleTo(registration); }));
    EXPECT_EQ(registration->errorLine()->text(), QStringLiteral("User or email already registered or invalid"));
    EXPECT_TRUE(waitUntil([&] { return registration->signUpButton()->isEnabled(); }));
    EXPECT_EQ(route(), QStringLiteral("/register"));
    EXPECT_TRUE(snacks.empty());
}

TEST_F(AuthFlowTest, AForgottenPasswordIsReplacedWithTheMailedCode)
{
    const QString mail = QStringLiteral("olvido@example.org");
    ASSERT_TRUE(runTask(client().wpRegister(QStringLiteral("olvidadiza"), mail, QStringLiteral("old-secret"), {})));

    startProgram();
    page<LoginPage>()->forgotButton()->click();
    ASSERT_TRUE(waitForRoute(QStringLiteral("/forgot-password")));
    auto *recovery = page<ForgotPasswordPage>();

    // The backend answers an unknown address like a known one, so nobody
    // learns who has an account; it refuses an address it cannot mail.
    recovery->mailField()->edit()->setText(QStringLiteral("nadie@"));
    recovery->sendCodeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return recovery->errorLine()->isVisibleTo(recovery) && !recovery->isBusy(); }));
    EXPECT_EQ(recovery->errorLine()->text(), QStringLiteral("Email not registered"));
    EXPECT_FALSE(recovery->codeSent());

    recovery->mailField()->edit()->setText(mail);
    recovery->sendCodeButton()->click();
    ASSERT_TRUE(waitForSnack(QStringLiteral("Verification code sent to your email")));
    EXPECT_TRUE(recovery->codeSent());
    EXPECT_FALSE(recovery->errorLine()->isVisibleTo(recovery));
    const QString code = mailedCode(mail);
    ASSERT_FALSE(code.isEmpty()) << "the mail sink holds the code";

    const QString newPassword = QStringLiteral(" new secret ");
    recovery->codeField()->edit()->setText(code == QStringLiteral("000000") ? QStringLiteral("111111")
                                                                             : QStringLiteral("000000"));
    recovery->newPasswordField()->edit()->setText(newPassword);
    recovery->confirmField()->edit()->setText(newPassword);
    recovery->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return recovery->errorLine()->isVisibleTo(recovery) && !recovery->isBusy(); }));
    EXPECT_EQ(recovery->errorLine()->text(), QStringLiteral("Incorrect verification code"));
    EXPECT_TRUE(recovery->codeSent());

    recovery->codeField()->edit()->setText(code);
    recovery->confirmButton()->click();
    ASSERT_TRUE(waitForSnack(QStringLiteral("Password changed successfully. Now log in")));
    ASSERT_TRUE(waitForRoute(QStringLiteral("/login")));

    // The old password is gone; the new one works exactly as typed.
    EXPECT_FALSE(runTask(client().loginUser(QStringLiteral("olvidadiza"), QStringLiteral("old-secret"), false)));
    signInWithPage(QStringLiteral("olvidadiza"), newPassword, false);
    EXPECT_TRUE(waitForShell());
}

} // namespace test_auth_flow
