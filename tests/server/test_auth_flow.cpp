// Registration, sign-in, kept session and password recovery through the
// pages, against the real stand-in backend.

#include "controller/app_config.h"
#include "controller/clock.h"
#include "controller/formatting.h"
#include "controller/global_functions.h"
#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "controller/shared_preferences.h"
#include "generated/l10n.h"
#include "page/home/menu_bar_page.h"
#include "page/login/auth_form.h"
#include "page/login/forgot_password_page.h"
#include "page/login/login_page.h"
#include "page/login/register_page.h"
#include "providers/language_provider.h"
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

// Runs the whole program in a frame and works its sign-in, registration and recovery pages against
// the backend. startProgram destroys the frame, empties the token and user held in memory and
// builds a new StartApp, so a second call in a test acts as a restart: a session survives only
// through the credential store. The route, page and waiting helpers look at the frame's navigator,
// while messages reach snacks through the sink that startProgram sets. ResetLimitsFlowTest uses
// the same fixture against a backend with low limits.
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
        // Qt delivers a deleteLater posted at the current loop level only when that event type is
        // asked for by name, so the plain call before this one is not enough.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The sink captures this fixture and must be gone before the fixture is.
        setSnackSink({});
        // A kept token lies in the credential store, outside the process, and would sign the next
        // test in.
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
        // The splash has the route /, so any other route means start-up has chosen where to go. A
        // failure here returns only from startProgram; the caller's own check of the route or
        // ASSERT_NO_FATAL_FAILURE has to stop the test.
        ASSERT_TRUE(waitUntil([&] { return route() != QStringLiteral("/"); })) << "start-up did not end";
        setSnackSink([this](const QString &message) { snacks.push_back(message); });
    }

    QString route() const { return frame ? frame->navigator()->currentRouteName() : QString(); }

    template <typename Page>
    Page *page() const
    {
        // Null when the page on top is of another type. The pointer is good only as long as that
        // page stays on the navigator's stack.
        return qobject_cast<Page *>(frame->navigator()->currentPage());
    }

    bool waitForRoute(const QString &name) { return waitUntil([&] { return route() == name; }); }
    // The shell is open (a user with an incomplete profile finds the set-up
    // assistant over it).
    bool waitForShell()
    {
        // Searches the navigator's children instead of comparing routes, because with the
        // assistant on top the current route is /assistant although the shell is there.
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
        // Only starts the sign-in. The caller has to wait for the shell or for the countdown
        // before looking at the outcome.
        login->signInButton()->click();
    }

    bool credentialStoreWorks()
    {
        try {
            // Writes over the stored token and then removes it, so this may only run while no
            // session is kept. A store that throws and one that silently returns something else
            // both count as not working.
            runTask(UserPreferences().setToken(QStringLiteral("probe")));
            const bool works = runTask(UserPreferences().getToken()) == QStringLiteral("probe");
            runTask(UserPreferences().removeToken());
            return works;
        } catch (const std::exception &) {
            return false;
        }
    }

    // Declared before the frame, so it is built first and destroyed after it.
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

    // Asked before signing in, since the probe would delete the token that the sign-in keeps.
    const bool keepable = credentialStoreWorks();
    QPointer<LoginPage> signInPage = page<LoginPage>();
    signInWithPage(QStringLiteral("lucia_nueva"), password, true);
    ASSERT_TRUE(waitForShell());
    EXPECT_TRUE(waitForSnack(QStringLiteral("Welcome!")));
    // Carries out the pending deletion, so that the QPointer tells whether the page was really let
    // go.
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
    // Wait for the removal: a start that still found the token would sign the user in again.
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
    // The restart empties globalToken, so ending at /login shows that an unticked box left no
    // session in the store.
    startProgram();
    EXPECT_EQ(route(), QStringLiteral("/login"));
}

TEST_F(AuthFlowTest, ARefusedSignInLocksTheFormAndATakenNameIsRefused)
{
    startProgram();
    auto *login = page<LoginPage>();
    // A wrong password for a known user and an unknown name must give the same text, so the answer
    // does not tell whether the account exists.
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
    // The name belongs to a demo user while the address is new, so the name alone causes the
    // refusal.
    registration->userNameField()->edit()->setText(user(QStringLiteral("trainer")));
    registration->mailField()->edit()->setText(QStringLiteral("someone.else@example.org"));
    registration->passwordField()->edit()->setText(QStringLiteral("secret1"));
    registration->confirmField()->edit()->setText(QStringLiteral("secret1"));
    registration->termsBox()->setChecked(true);
    registration->signUpButton()->click();
    // isVisibleTo asks whether the line would show if the page does, whatever the state of the
    // window.
    ASSERT_TRUE(waitUntil([&] { return registration->errorLine()->isVisibleTo(registration); }));
    EXPECT_EQ(registration->errorLine()->text(), QStringLiteral("User or email already registered or invalid"));
    EXPECT_TRUE(waitUntil([&] { return registration->signUpButton()->isEnabled(); }));
    EXPECT_EQ(route(), QStringLiteral("/register"));
    // Refusals are shown on the page itself; neither the sign-ins nor the registration sent a
    // message.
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
    // Both conditions are needed: the line may appear while the request is still being finished,
    // and the next click must find the page idle.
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
    // A code certain to be wrong: 000000, or 111111 if the mailed one happens to be 000000.
    recovery->codeField()->edit()->setText(code == QStringLiteral("000000") ? QStringLiteral("111111")
                                                                             : QStringLiteral("000000"));
    recovery->newPasswordField()->edit()->setText(newPassword);
    recovery->confirmField()->edit()->setText(newPassword);
    recovery->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return recovery->errorLine()->isVisibleTo(recovery) && !recovery->isBusy(); }));
    EXPECT_EQ(recovery->errorLine()->text(), QStringLiteral("Incorrect verification code"));
    // A wrong code leaves the page at its second step, so the right one can follow without a new
    // mail.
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

// Two codes an hour for an address; two wrong codes a day for it from a client.
class ResetLimitsFlowTest : public AuthFlowTest {
protected:
    // Given to the backend at start, so that both limits are reached within one test.
    std::vector<std::pair<const char *, qint64>> startSettings() const override
    {
        return {{"limits/codes_per_address", 2}, {"limits/reset_failures_per_address", 2}};
    }
};

TEST_F(ResetLimitsFlowTest, ACodeSpentElsewhereIsExplainedWithWhenToAskAgain)
{
    const QString mail = QStringLiteral("cliente@example.org");
    const QDate today(2031, 5, 14);
    // The program's clock stands at 10:00 on 14 May 2031, which fixes the times in the messages:
    // 11:00 that day for the next code, 10:00 on the 15th for the next attempt.
    setWallClock([today] { return QDateTime(today, QTime(10, 0)); });
    // Puts the real clock back on every way out, including an ASSERT that returns early.
    struct ClockBack {
        ~ClockBack() { setWallClock({}); }
    } clockBack;

    ASSERT_NO_FATAL_FAILURE(startProgram());
    page<LoginPage>()->forgotButton()->click();
    ASSERT_TRUE(waitForRoute(QStringLiteral("/forgot-password")));
    auto *recovery = page<ForgotPasswordPage>();
    recovery->mailField()->edit()->setText(mail);
    recovery->newPasswordField()->edit()->setText(QStringLiteral("propia123"));
    recovery->confirmField()->edit()->setText(QStringLiteral("propia123"));
    // Every use expects a refusal: it returns true once an error is showing and the page is idle,
    // and false if the wait runs out. The two passwords stay as typed above.
    auto confirm = [&](const QString &code) {
        recovery->codeField()->edit()->setText(code);
        recovery->confirmButton()->click();
        return waitUntil([&] { return recovery->errorLine()->isVisibleTo(recovery) && !recovery->isBusy(); });
    };
    // The page asks for a code, and strangers' wrong codes spend it before
    // its owner types it.
    int strangers = 0;
    QStringList lost;
    auto askAndLoseCode = [&] {
        const QString before = mailedCode(mail);
        // After the first round the page stands at its second step and has to go back to offer the
        // send button.
        if (recovery->codeSent())
            recovery->backButton()->click();
        recovery->sendCodeButton()->click();
        EXPECT_TRUE(waitUntil([&] { return recovery->codeSent() && mailedCode(mail) != before; }));
        const QString code = mailedCode(mail);
        const QByteArray body = "email=" + mail.toLatin1() + "&code=" +
                                (code == QLatin1String("000000") ? "000001" : "000000") + "&password=robada123";
        // Three wrong tries cancel the code. Each comes from a source of its own, numbered 10 to
        // 12 in the first round and 13 to 15 in the second, so none of them reaches the limit of
        // two failures and the owner's client is not charged.
        for (int i = 0; i < 3; ++i) {
            // Written out as raw HTTP because each request needs a chosen source; Content-Length
            // is taken from the body so that the two agree.
            std::vector<Exchange> wrong{{"POST /wp-json/bdpwr/v1/set-password HTTP/1.1\r\nHost: x\r\n"
                                         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                             QByteArray::number(body.size()) + "\r\n\r\n" + body,
                                         "127.0.0." + QByteArray::number(10 + strangers++)}};
            exchange(wrong);
            EXPECT_EQ(wrong[0].status, 400);
        }
        lost.append(code);
        return code;
    };
    // A code that was never mailed.
    auto wrongCode = [&] {
        // Two codes at most are in the list when this runs, so one of the three is free and the
        // empty string is not reached.
        for (const QString &code : {QStringLiteral("000000"), QStringLiteral("111111"), QStringLiteral("222222")}) {
            if (!lost.contains(code))
                return code;
        }
        return QString();
    };
    // Unicode's first strong isolate and pop directional isolate. They keep a time from being
    // reordered inside right-to-left text, and being invisible they must be written into the
    // expected strings.
    const QString isolateStart(QChar(0x2068)), isolateEnd(QChar(0x2069));

    // A new code may be asked for at once.
    ASSERT_TRUE(confirm(askAndLoseCode()));
    EXPECT_EQ(recovery->errorLine()->text(), QStringLiteral("The code was cancelled after wrong attempts made elsewhere. "
                                                            "You can request a new code now."));

    // The second code of the hour: the next one comes an hour after the
    // first, a time of today.
    ASSERT_TRUE(confirm(askAndLoseCode()));
    const QLocale english = interfaceLocale();
    EXPECT_EQ(recovery->errorLine()->text(),
              QStringLiteral("The code was cancelled after wrong attempts made elsewhere. You can request a new code "
                             "from ") +
                  isolateStart + english.toString(QTime(11, 0), english.timeFormat(QLocale::ShortFormat)) + isolateEnd +
                  QStringLiteral("."));
    EXPECT_TRUE(recovery->codeSent());

    // Wrong codes of the owner's own client run into its limit: a time of
    // tomorrow, with the date.
    ASSERT_TRUE(confirm(wrongCode()));
    EXPECT_EQ(recovery->errorLine()->text(), QStringLiteral("Incorrect verification code"));
    ASSERT_TRUE(confirm(wrongCode()));
    // The third wrong code, one past the limit of two; its answer is the one compared below.
    ASSERT_TRUE(confirm(wrongCode()));
    const QDateTime tomorrow(today.addDays(1), QTime(10, 0));
    const auto tooMany = [&](const QLocale &locale) {
        return isolateStart + locale.toString(tomorrow, locale.dateTimeFormat(QLocale::ShortFormat)) + isolateEnd;
    };
    EXPECT_EQ(recovery->errorLine()->text(),
              QStringLiteral("Too many attempts. Try again from ") + tooMany(english) + QStringLiteral("."));

    // In another language the message and the time follow; Arabic writes
    // its times with the digits 0 to 9, as the rest of the app.
    runTask(frame->languageProvider()->changeLanguage(QStringLiteral("ar")));
    // The line already showing is translated, with no new attempt sent.
    ASSERT_TRUE(waitUntil([&] { return recovery->errorLine()->text().startsWith(QStringLiteral("محاولات")); }))
        << recovery->errorLine()->text().toStdString();
    const QString arabic = recovery->errorLine()->text();
    EXPECT_EQ(arabic, S::current().messageResetCodeTooManyTries(tooMany(localeForLanguage(QStringLiteral("ar")))));
    // In 15 May 2031, 10:00 only the hour contains these two digits, so Arabic-Indic digits would
    // fail here.
    EXPECT_TRUE(arabic.contains(QStringLiteral("10"))) << arabic.toStdString();
    runTask(frame->languageProvider()->changeLanguage(QStringLiteral("en")));

    // Nothing changed the password.
    EXPECT_TRUE(runTask(client().loginUser(user(QStringLiteral("customer")), password(QStringLiteral("customer")), false)));
}

} // namespace test_auth_flow
