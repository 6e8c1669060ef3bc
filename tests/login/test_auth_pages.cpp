/*
 * Drives the sign-in, registration and password recovery pages through a real navigator against a
 * local server that records what it is sent. A test routes the server's answers, opens a page by
 * its route, fills the fields and runs the page's task, then checks the recorded request, the
 * page's messages, the snacks and the route it ended on. The fixture ties server, backend, snack
 * sink and navigator together for one test and undoes the global parts afterwards. The first tests
 * check the field rules and the column width without any server.
 */
#include "controller/app_config.h"
#include "controller/link_opener.h"
#include "controller/global_functions.h"
#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "controller/shared_preferences.h"
#include "generated/intl/messages_all.h"
#include "generated/l10n.h"
#include "page/login/auth_form.h"
#include "page/login/forgot_password_page.h"
#include "page/login/login_page.h"
#include "page/login/register_page.h"
#include "widget/kit/outlined_field.h"
#include "routes/app_routes.h"
#include "routes/navigator.h"
#include "styles/app_theme.h"
#include "support/run_task.h"
#include "ui/frame_support.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QApplication>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QMouseEvent>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstdlib>
#include <optional>

namespace test_auth_pages {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Requests are matched by the beginning of their target, so these serve as prefixes and a query
// string after them does no harm.
const QByteArray kToken = "/wp-json/jwt-auth/v1/token";
const QByteArray kMe = "/wp-json/wp/v2/users/me";
// The name at the end has to be the one the kMe answer gives, since the profile is asked for under
// that name.
const QByteArray kUserAna = "/wp-json/trevalo/v2/getUser/ana";
const QByteArray kRegister = "/wp-json/trevalo/v2/user/register";
const QByteArray kReset = "/wp-json/bdpwr/v1/reset-password";
const QByteArray kSetPassword = "/wp-json/bdpwr/v1/set-password";

// QUrlQuery leaves a plus sign alone, while a form body uses it for a blank, so it is replaced
// before decoding. A plus that was really typed arrives as %2B and survives, because the decoding
// comes after the replacement.
QString formValue(const QByteArray &body, const QString &name)
{
    return QUrlQuery(QString::fromUtf8(body).replace(QLatin1Char('+'), QLatin1Char(' '))).queryItemValue(name, QUrl::FullyDecoded);
}

// The events go straight to the widget, so the key reaches it whether or not it has the focus or
// its window is active.
void pressReturn(QWidget *widget)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// The server, the navigator and the list of snacks are new for each test; the snack sink, the
// backend and the stored token are global and have to be put back by TearDown().
class AuthPagesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { useTestFolders(); }

    void SetUp() override
    {
        // The backend needs the address of the running server, so it is set up before a page can
        // send anything.
        backend.emplace(server.baseUrl());
        // The sink holds a pointer to this fixture and has to be taken out again before the
        // fixture goes.
        setSnackSink([this](const QString &message) { snacks.push_back(message); });
        navigator.setRoutes(AppRoutes::routes());
        navigator.resize(420, 720);
        navigator.show();
    }

    // The sink goes first, so later messages no longer reach this fixture. The token is removed
    // because a sign-in with the box ticked stores it beyond the page's life, and the next test
    // would find it.
    void TearDown() override
    {
        setSnackSink({});
        backend.reset();
        runTask(UserPreferences().removeToken());
    }

    // Pushes the page onto whatever is already open, so calling it again deepens the stack. A page
    // of another type gives null and a recorded failure; the check is an EXPECT because an ASSERT
    // can only stand in a function returning void.
    template <typename Page>
    Page *open(const QString &route)
    {
        navigator.pushNamed(route);
        auto *page = qobject_cast<Page *>(navigator.currentPage());
        EXPECT_NE(page, nullptr);
        return page;
    }

    // Gives the first request whose target begins with the path, or null if there is none. A test
    // that sends to the same path twice gets the earlier request, so it has to clear the server in
    // between or look before the second one. Use the pointer before the server's list changes.
    const RecordingServer::Recorded *requestTo(const QByteArray &path) const
    {
        for (const auto &request : server.requests())
            if (request.target.startsWith(path))
                return &request;
        return nullptr;
    }

    // A sign-in takes three answers: the token, the user's name, and the profile fetched under
    // that name.
    void routeSignIn()
    {
        server.route(kToken, 200, R"({"token":"jwt-new"})");
        server.route(kMe, 200, R"({"username":"ana"})");
        server.route(kUserAna, 200, R"({"user_username":"ana","user_equipment":[]})");
    }

    // Members are destroyed in reverse order, so the navigator and its pages go before the server
    // they talk to.
    RoutedServer server;
    std::optional<TestBackendScope> backend;
    Navigator navigator;
    std::vector<QString> snacks;
};

// ---- checks and filters ----

TEST(AuthChecks, FieldChecksAnswerTheirMessages)
{
    // The table below calls the checks while it is being built, so the translator and the empty
    // message state must be in place first for the English texts to be expected.
    setTranslator(std::make_unique<IdentityTranslator>());
    intl::resetMessagesForTests();
    // A check answers with an empty text when it accepts the value.
    const QString ok;
    const QString sixSpaces = QStringLiteral("      ");
    // The limits are tried from both sides: "abc" is too short for a user name and "abcd" will do;
    // five characters are too few for a new password and six blanks are enough, since blanks
    // count. An address only needs its @ sign here, so "ana@" passes. The confirmation is compared
    // exactly, so a trailing blank makes it differ.
    struct Case {
        QString got;
        QString expected;
    } cases[] = {
        {authcheck::userOrMail(""), "Enter your username or email"},
        {authcheck::userOrMail(" "), ok},
        {authcheck::password(""), "Enter the password"},
        {authcheck::password(" x "), ok},
        {authcheck::userName(""), "Enter a username"},
        {authcheck::userName("abc"), "Username must be at least 4 characters long"},
        {authcheck::userName("abcd"), ok},
        {authcheck::mail(""), "Enter an email"},
        {authcheck::mail("ana.example.com"), "Invalid email"},
        {authcheck::mail("ana@"), ok},
        {authcheck::newPasswordLength("", "Enter the new password"), "Enter the new password"},
        {authcheck::newPasswordLength("12345", "x"), "Password must be at least 6 characters long"},
        {authcheck::newPasswordLength(sixSpaces, "x"), ok},
        {authcheck::confirmation("", "secret", "Re-enter the new password"), "Re-enter the new password"},
        {authcheck::confirmation("secret ", "secret", "x"), "Passwords do not match"},
        {authcheck::confirmation(" secret", " secret", "x"), ok},
        {authcheck::verificationCode(""), "Please enter the code sent to your email"},
        {authcheck::verificationCode("123"), ok},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.got, c.expected);
    // The translator is global, so it is taken out for the tests that follow.
    setTranslator(nullptr);
}

TEST(AuthChecks, TheColumnIs500WideOnlyInWindowsWiderThan500)
{
    // Up to 500 the column is the window less 30, so 500 gives 470 and 320 gives 290. From 501 on
    // it stays at 500, which makes it jump by 30 at the limit.
    EXPECT_EQ(authColumnWidth(500), 470);
    EXPECT_EQ(authColumnWidth(501), 500);
    EXPECT_EQ(authColumnWidth(1200), 500);
    EXPECT_EQ(authColumnWidth(320), 290);

    AuthFrame frame;
    frame.resize(500, 600);
    frame.show();
    // The layout follows the resize only when events are handled, hence the wait. The comparison
    // after it repeats the condition so that a failure prints the width reached.
    EXPECT_TRUE(waitUntil([&] { return frame.column()->width() == 470; }));
    EXPECT_EQ(frame.column()->width(), 470);
    frame.resize(501, 600);
    EXPECT_TRUE(waitUntil([&] { return frame.column()->width() == 500; }));
    EXPECT_EQ(frame.column()->width(), 500);
}

TEST_F(AuthPagesTest, UserNameAndTrainerFieldsKeepOnlyPlainNames)
{
    // One character outside the allowed set empties the whole field instead of being left out:
    // "ana lopez" leaves nothing, not "analopez". Too long a text is cut instead, so 26 letters
    // leave the first 20.
    auto *page = open<RegisterPage>(QStringLiteral("/register"));
    ASSERT_NE(page, nullptr);
    const struct {
        QString typed;
        QString kept;
    } cases[] = {
        {"ana_Lopez9", "ana_Lopez9"},
        {"ana lopez", ""},
        {"anaé", ""},
        {"ana@x", ""},
        {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrst"},
    };
    for (CheckedField *field : {page->userNameField(), page->trainerField()}) {
        QLineEdit *edit = field->edit();
        for (const auto &c : cases) {
            // insert() adds at the cursor, so the last case's text has to go first.
            edit->clear();
            edit->insert(c.typed);
            EXPECT_EQ(edit->text(), c.kept) << edit->objectName().toStdString() << " " << c.typed.toStdString();
            // The counter follows what was kept, not what was typed: "ana_Lopez9" shows 10/20 and
            // a refused text 0/20.
            EXPECT_EQ(field->counterText(), QStringLiteral("%1/20").arg(c.kept.size()));
        }
        // The rule looks at the whole text after each change, so text accepted earlier is lost
        // along with the blank.
        edit->setText(QStringLiteral("ana"));
        edit->insert(QStringLiteral(" "));
        EXPECT_EQ(edit->text(), QString()) << "a typed space empties the field";
    }
}

TEST_F(AuthPagesTest, FieldLabelsFloatOnceTheFieldHoldsFocusOrText)
{
    auto *page = open<LoginPage>(QStringLiteral("/login"));
    OutlinedLineEdit *edit = page->userField()->edit();
    EXPECT_EQ(edit->label(), QStringLiteral("User or email"));
    // The field has no focus when the page opens, so from here on the text alone decides whether
    // the label floats.
    EXPECT_FALSE(edit->labelFloats());
    edit->setText(QStringLiteral("ana"));
    EXPECT_TRUE(edit->labelFloats());
    edit->clear();
    EXPECT_FALSE(edit->labelFloats());
    // The error mark is settled by validate(), so the field is validated again after it has been
    // filled.
    page->userField()->validate();
    EXPECT_TRUE(edit->property("error").toBool()) << "a refused field shows its error border";
    edit->setText(QStringLiteral("ana"));
    page->userField()->validate();
    EXPECT_FALSE(edit->property("error").toBool());
}

// The room above the border for the floating label must not pull the icons
// up: they stand level with the text, also after a resize.
TEST_F(AuthPagesTest, FieldIconsStandLevelWithTheText)
{
    applyTheme(lightTheme()); // the margin above the border
    auto *page = open<LoginPage>(QStringLiteral("/login"));
    OutlinedLineEdit *edit = page->passwordField()->edit();
    // Two widths make the field place its icons a second time, which a single size would not show.
    for (const int width : {300, 460}) {
        SCOPED_TRACE(width);
        edit->resize(width, edit->height());
        QStyleOptionFrame option;
        option.initFrom(edit);
        // The style tells where the text stands inside the border. The middle of the whole widget
        // would be off by the room kept for the label.
        const QRect box = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        const QList<QToolButton *> icons = edit->findChildren<QToolButton *>();
        ASSERT_EQ(icons.size(), 2) << "the lock and the eye";
        // Placed anew for the width.
        EXPECT_TRUE(waitUntil([&] {
            return std::all_of(icons.begin(), icons.end(), [&](const QToolButton *icon) {
                // Both middles are whole pixels, so a difference of 2 passes and 3 fails.
                return std::abs(icon->geometry().center().y() - box.center().y()) <= 2.5;
            });
        }));
        // Checked once more outside the wait, so that a failure names the icon by its x and prints
        // both heights.
        for (const QToolButton *icon : icons)
            EXPECT_NEAR(icon->geometry().center().y(), box.center().y(), 2.5) << icon->x();
    }
    // The theme applies to the whole application, so the light one must not stay on for later
    // tests.
    applyTheme(darkTheme());
}

// ---- sign-in ----

TEST_F(AuthPagesTest, EmptyFieldsStopSignInBeforeAnythingIsSent)
{
    auto *page = open<LoginPage>(QStringLiteral("/login"));
    // Both fields are judged in one go, so the second message appears even though the first field
    // has already failed.
    runTask(page->submitLogin());
    EXPECT_EQ(page->userField()->message(), QStringLiteral("Enter your username or email"));
    EXPECT_EQ(page->passwordField()->message(), QStringLiteral("Enter the password"));
    EXPECT_TRUE(server.requests().empty());
    // A form stopped by its own checks does not count as a refused sign-in and starts no
    // countdown.
    EXPECT_FALSE(page->isLocked());
}

TEST_F(AuthPagesTest, SignInSendsTheTextsAsTypedAndKeepsTheSessionOnlyWhenTicked)
{
    // The unticked round comes first, so it is complete before the ticked one can skip the test.
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "ticked" : "unticked");
        runTask(UserPreferences().removeToken());
        // Without this the second round would find the first round's token request, since
        // requestTo() returns the earliest match.
        server.clear();
        snacks.clear();
        routeSignIn();
        auto *page = open<LoginPage>(QStringLiteral("/login"));
        // Taken with the sign-in page already open: an equal depth afterwards means the menu took
        // its place, while a push would give one more.
        const int depth = navigator.depth();
        page->userField()->edit()->setText(QStringLiteral(" ana "));
        page->passwordField()->edit()->setText(QStringLiteral(" pass word "));
        page->keepSessionBox()->setChecked(keep);
        runTask(page->submitLogin());

        const auto *sent = requestTo(kToken);
        ASSERT_NE(sent, nullptr);
        // The blanks around the name and the password have to reach the server; trimming them
        // would alter what the user typed.
        EXPECT_EQ(formValue(sent->body, "username"), QStringLiteral(" ana "));
        EXPECT_EQ(formValue(sent->body, "password"), QStringLiteral(" pass word "));
        ASSERT_TRUE(waitUntil([&] { return navigator.currentRouteName() == QStringLiteral("/menu"); }));
        EXPECT_EQ(navigator.depth(), depth) << "the sign-in page was replaced";
        EXPECT_EQ(snacks, std::vector<QString>{QStringLiteral("Welcome!")});
        // The running session has its token in both rounds; only the stored copy depends on the
        // box.
        EXPECT_EQ(globalToken, QStringLiteral("jwt-new"));
        const auto stored = runTask(UserPreferences().getToken());
        if (keep) {
            // A system without a credential store cannot keep the token, so the ticked round is
            // skipped there and not failed.
            if (!stored)
                GTEST_SKIP() << "no credential store on this system";
            EXPECT_EQ(*stored, QStringLiteral("jwt-new"));
        } else {
            EXPECT_FALSE(stored.has_value());
        }
    }
}

TEST_F(AuthPagesTest, ARefusedSignInLocksTheFormForElevenTicks)
{
    // A 403 from the token address is what sets off the lock.
    server.route(kToken, 403, R"({"code":"incorrect_password"})");
    auto *page = open<LoginPage>(QStringLiteral("/login"));
    page->userField()->edit()->setText(QStringLiteral("ana"));
    page->passwordField()->edit()->setText(QStringLiteral("wrong"));
    runTask(page->submitLogin());

    auto lockText = [](int n) {
        return QStringLiteral("Incorrect username or password. Please wait %1 seconds before trying again").arg(n);
    };
    // The busy state has ended and the countdown has taken over, so it is the lock that now keeps
    // the button disabled.
    EXPECT_TRUE(page->countdownRunning());
    EXPECT_FALSE(page->isLoading());
    EXPECT_FALSE(page->signInButton()->isEnabled());
    EXPECT_TRUE(page->lockMessage()->isVisibleTo(page));
    // The message starts at 10 before the first tick.
    EXPECT_EQ(page->lockMessage()->text(), lockText(10));
    EXPECT_EQ(page->userField()->text(), QStringLiteral("ana")) << "texts stay";
    EXPECT_TRUE(snacks.empty());

    // The test calls the tick itself instead of waiting for real seconds. Nine ticks take the text
    // from 10 down to 1 with the button still disabled.
    for (int shown = 9; shown >= 1; --shown) {
        page->countdownTick();
        EXPECT_EQ(page->lockMessage()->text(), lockText(shown));
        EXPECT_FALSE(page->signInButton()->isEnabled());
    }
    // The message and the lock end one tick apart: the tenth tick hides the text, the eleventh
    // enables the button. Joining the two would let the button come back a second early.
    page->countdownTick();
    EXPECT_FALSE(page->lockMessage()->isVisibleTo(page)) << "tenth tick";
    EXPECT_FALSE(page->signInButton()->isEnabled()) << "one more second";
    page->countdownTick();
    EXPECT_TRUE(page->signInButton()->isEnabled()) << "eleventh tick";
    EXPECT_FALSE(page->countdownRunning());
}

// The parameter is the window's width.
class LoginLockLayout : public AuthPagesTest, public ::testing::WithParamInterface<int> {};

// The lock message comes and goes without moving the fields or the buttons,
// so a click aimed at the password field never lands on "Sign In".
TEST_P(LoginLockLayout, TheFormStaysInPlaceWhileTheLockMessageComesAndGoes)
{
    navigator.resize(GetParam(), 720);
    auto *page = open<LoginPage>(QStringLiteral("/login"));
    // The order matters to the code below: 0 is the user field, 1 the password field, 2 the box
    // and 3 the button. Positions are taken relative to the page, so the window's place on the
    // screen has no influence.
    const auto where = [page] {
        std::vector<QRect> rects;
        for (QWidget *part : std::initializer_list<QWidget *>{page->userField()->edit(),
                                                              page->passwordField()->edit(),
                                                              page->keepSessionBox(), page->signInButton()})
            rects.emplace_back(part->mapTo(page, QPoint()), part->size());
        return rects;
    };
    // Laid out: the parts stand one below another.
    ASSERT_TRUE(waitUntil([&] {
        // Before the first layout the parts may lie on top of each other, and a reference taken
        // then would be worthless.
        const std::vector<QRect> rects = where();
        return page->isVisible() && rects[0].bottom() < rects[1].top() && rects[1].bottom() < rects[3].top();
    }));
    // Where they stand once whatever the change set off has been done.
    const auto placed = [&] {
        nothingHappensFor(50);
        return where();
    };
    // Measured while the message is still hidden; each later position is compared with this one.
    const std::vector<QRect> ready = placed();
    page->startCountDown();
    ASSERT_TRUE(page->lockMessage()->isVisibleTo(page));
    EXPECT_EQ(placed(), ready) << "message shown";
    // The message's lower edge has to lie inside the page and no lower than the top of the user
    // field.
    EXPECT_GE(page->lockMessage()->mapTo(page, QPoint()).y() + page->lockMessage()->height(), 0);
    EXPECT_LE(page->lockMessage()->mapTo(page, QPoint()).y() + page->lockMessage()->height(),
              ready.front().y()) << "the message stands above the fields";
    // Nine ticks bring the count from 10 to 1. A change in the number's width, from two digits to
    // one, must not move anything either.
    for (int tick = 0; tick < 9; ++tick) {
        page->countdownTick();
        EXPECT_EQ(placed(), ready) << "count " << page->countdown();
    }
    page->countdownTick();
    ASSERT_FALSE(page->lockMessage()->isVisibleTo(page));
    EXPECT_EQ(placed(), ready) << "message gone";
    // The eleventh tick ends the countdown, so none is left running when the page goes.
    page->countdownTick();
}

// For windows of 1280 and 700 the column is 500 wide, for 420 it is 390, so both sides of the
// width rule are covered.
INSTANTIATE_TEST_SUITE_P(Widths, LoginLockLayout, ::testing::Values(1280, 700, 420));

TEST_F(AuthPagesTest, SignInWithoutAnAnswerLeavesTheBusyState)
{
    // Nothing listens on this port, so the request fails without any answer from a server.
    setAppConfig(AppConfig{QStringLiteral("http://127.0.0.1:%1").arg(RecordingServer::closedPort()), {}});
    auto *page = open<LoginPage>(QStringLiteral("/login"));
    page->userField()->edit()->setText(QStringLiteral("ana"));
    page->passwordField()->edit()->setText(QStringLiteral("secret"));
    runTask(page->submitLogin());
    EXPECT_FALSE(page->isLoading());
    // Only a refusal locks the form. After a failed connection the user may try again at once, on
    // the same page.
    EXPECT_FALSE(page->isLocked());
    EXPECT_TRUE(page->signInButton()->isEnabled());
    EXPECT_EQ(navigator.currentRouteName(), QStringLiteral("/login"));
}

TEST_F(AuthPagesTest, EnterWalksFromTheUserFieldToThePasswordAndSignsIn)
{
    // A refusal keeps the page open, so the lock can serve as the sign that Enter really sent the
    // form.
    server.route(kToken, 403, "{}");
    auto *page = open<LoginPage>(QStringLiteral("/login"));
    navigator.activateWindow();
    page->userField()->edit()->setText(QStringLiteral("ana"));
    pressReturn(page->userField()->edit());
    // The window remembers its focus widget even while it is inactive, so this does not depend on
    // the desktop granting activation.
    EXPECT_EQ(page->window()->focusWidget(), page->passwordField()->edit());
    page->passwordField()->edit()->setText(QStringLiteral("secret"));
    pressReturn(page->passwordField()->edit());
    // The key press starts the sign-in without handing back a task to run, so its end has to be
    // waited for.
    ASSERT_TRUE(waitUntil([&] { return page->isLocked() && !page->isLoading(); }));
    EXPECT_NE(requestTo(kToken), nullptr);
}

// The eye beside a password, as a GNOME password entry's: Tab reaches it
// right after its field, in either direction of reading; Space and Enter
// show and hide the password; a screen reader hears what a press does.
TEST_F(AuthPagesTest, TheKeyboardReachesThePasswordEyeAfterItsFieldAndTogglesIt)
{
    // The field holds two tool buttons, the lock and the eye. The eye is told apart by its action,
    // named after the field with "Eye" added; renaming the field renames what is looked for here
    // too.
    const auto eyeOf = [](QLineEdit *edit) -> QToolButton * {
        for (auto *button : edit->findChildren<QToolButton *>())
            if (button->defaultAction() && button->defaultAction()->objectName() == edit->objectName() + "Eye")
                return button;
        return nullptr;
    };
    const auto nameOf = [](QWidget *widget) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
        return iface ? iface->text(QAccessible::Name) : QStringLiteral("<none>");
    };
    // The casts rely on the route: each case's functions are only given the page that its own
    // route opens.
    struct Case {
        const char *what;
        const char *route;
        Qt::LayoutDirection direction;
        std::function<QLineEdit *(QWidget *)> field;
        std::function<QWidget *(QWidget *)> after; // the stop that follows the eye
    } cases[] = {
        {"sign-in", "/login", Qt::LeftToRight,
         [](QWidget *page) { return static_cast<LoginPage *>(page)->passwordField()->edit(); },
         [](QWidget *page) -> QWidget * { return static_cast<LoginPage *>(page)->keepSessionBox(); }},
        {"sign-in from the right", "/login", Qt::RightToLeft,
         [](QWidget *page) { return static_cast<LoginPage *>(page)->passwordField()->edit(); },
         [](QWidget *page) -> QWidget * { return static_cast<LoginPage *>(page)->keepSessionBox(); }},
        {"registration", "/register", Qt::LeftToRight,
         [](QWidget *page) { return static_cast<RegisterPage *>(page)->passwordField()->edit(); },
         [](QWidget *page) -> QWidget * { return static_cast<RegisterPage *>(page)->confirmField()->edit(); }},
    };
    navigator.activateWindow();
    // QApplication::focusWidget() is null while no window of the program is active, so the key
    // presses below need real activation and not just the window's remembered focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&navigator, 20000));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the page is pushed, so the page is built in that direction.
        navigator.setLayoutDirection(c.direction);
        navigator.pushNamed(QString::fromLatin1(c.route));
        QWidget *page = navigator.currentPage();
        ASSERT_TRUE(waitUntil([&] { return page->isVisible(); }));
        QLineEdit *edit = c.field(page);
        QToolButton *eye = eyeOf(edit);
        ASSERT_NE(eye, nullptr);
        edit->setText(QStringLiteral("secret"));
        edit->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return edit->hasFocus(); }));

        // The key goes to whatever has the focus, so the test follows the same path as a user at
        // the keyboard.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), eye) << "Tab passes the eye by";
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(eye);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::Button);
        EXPECT_TRUE(iface->state().focused);
        EXPECT_EQ(nameOf(eye), QStringLiteral("Show password"));
        // The mark is a child widget called "focusRing", found by that name.
        const auto *ring = eye->findChild<QWidget *>(QStringLiteral("focusRing"));
        ASSERT_NE(ring, nullptr);
        EXPECT_TRUE(ring->isVisible()) << "no focus mark on the eye";

        // The name tells what the next press will do, so it is the opposite of the present state:
        // a readable password goes with "Hide password". Return and the keypad's Enter are
        // separate keys and are both tried. Four presses end where they began, with the password
        // hidden.
        const struct {
            Qt::Key key;
            QLineEdit::EchoMode mode;
            const char *name;
        } presses[] = {{Qt::Key_Space, QLineEdit::Normal, "Hide password"},
                       {Qt::Key_Return, QLineEdit::Password, "Show password"},
                       {Qt::Key_Enter, QLineEdit::Normal, "Hide password"},
                       {Qt::Key_Space, QLineEdit::Password, "Show password"}};
        for (const auto &press : presses) {
            QTest::keyClick(QApplication::focusWidget(), press.key);
            EXPECT_EQ(edit->echoMode(), press.mode) << "after key " << press.key;
            EXPECT_EQ(nameOf(eye), QString::fromLatin1(press.name));
            EXPECT_EQ(QApplication::focusWidget(), eye) << "the eye keeps the focus";
        }
        EXPECT_EQ(edit->text(), QStringLiteral("secret"));
        // Enter in the password field signs in, so the eye has to keep the key to itself.
        EXPECT_EQ(server.requests().size(), 0u) << "Enter on the eye sends nothing";

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), c.after(page));
        // Going backwards must pass the same stops, so the eye lies between the field and the next
        // stop both ways.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), eye);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), edit);
        // The cases share one navigator, so the page and the direction are undone before the next
        // one starts.
        navigator.pop();
        navigator.setLayoutDirection(Qt::LeftToRight);
    }
}

TEST_F(AuthPagesTest, TheLinksPushRegistrationAndRecovery)
{
    // Member pointers let one loop press either button on a newly opened page.
    const struct {
        QPushButton *(LoginPage::*button)() const;
        const char *route;
    } links[] = {{&LoginPage::signUpButton, "/register"}, {&LoginPage::forgotButton, "/forgot-password"}};
    for (const auto &link : links) {
        auto *page = open<LoginPage>(QStringLiteral("/login"));
        const int depth = navigator.depth();
        (page->*link.button)()->click();
        EXPECT_EQ(navigator.currentRouteName(), QString::fromLatin1(link.route));
        // One level deeper means the sign-in page is still underneath to go back to, unlike after
        // a sign-in, where it is replaced.
        EXPECT_EQ(navigator.depth(), depth + 1);
    }
}

// ---- registration ----

class RegisterTest : public AuthPagesTest {
protected:
    // Fills in a form that passes its checks. The blanks around the address and the passwords are
    // there on purpose: the address is expected to lose them and the password to keep them. The
    // confirmation has to repeat those blanks to match. Passing false for terms leaves the box
    // unticked, which alone stops the form.
    RegisterPage *fill(const QString &trainer, bool terms = true)
    {
        auto *page = open<RegisterPage>(QStringLiteral("/register"));
        page->userNameField()->edit()->setText(QStringLiteral("nuevo"));
        page->mailField()->edit()->setText(QStringLiteral(" nuevo@example.com "));
        page->passwordField()->edit()->setText(QStringLiteral(" secret "));
        page->confirmField()->edit()->setText(QStringLiteral(" secret "));
        page->trainerEdit()->setText(trainer);
        page->termsBox()->setChecked(terms);
        return page;
    }
};

TEST_F(RegisterTest, SendsTheTrainerKeysOnlyWithACode)
{
    // An empty trainer field comes first, then one with a code; the form is otherwise the same, so
    // any difference in the body comes from that field.
    for (const QString &trainer : {QString(), QStringLiteral("coach_1")}) {
        SCOPED_TRACE(trainer.toStdString());
        server.clear();
        snacks.clear();
        server.route(kRegister, 200, "{}");
        fill(trainer);
        const int depth = navigator.depth();
        runTask(qobject_cast<RegisterPage *>(navigator.currentPage())->submitRegister());

        const auto *sent = requestTo(kRegister);
        ASSERT_NE(sent, nullptr);
        // Registration sends JSON, while the sign-in and recovery requests are read as form
        // bodies.
        const Json body = Json::parse(sent->body.toStdString());
        EXPECT_EQ(body["username"], "nuevo");
        EXPECT_EQ(body["email"], "nuevo@example.com");
        EXPECT_EQ(body["password"], " secret ") << "the password goes as typed";
        if (trainer.isEmpty()) {
            // The keys have to be missing altogether; sending them empty would fail here.
            EXPECT_FALSE(body.contains("trainer_username"));
            EXPECT_FALSE(body.contains("notification_title"));
            EXPECT_FALSE(body.contains("notification_message"));
        } else {
            EXPECT_EQ(body["trainer_username"], "coach_1");
            EXPECT_EQ(body["notification_title"], "Customer");
            // The message is built from the new user's name, not the trainer's.
            EXPECT_EQ(body["notification_message"], "User 'nuevo' requested you as a trainer");
        }
        ASSERT_TRUE(waitUntil([&] { return navigator.currentRouteName() == QStringLiteral("/login"); }));
        EXPECT_EQ(navigator.depth(), depth) << "registration replaced by sign-in";
        EXPECT_EQ(snacks, std::vector<QString>{QStringLiteral("User created successfully! Now log in.")});
    }
}

TEST_F(RegisterTest, ATakenUserNameShowsTheErrorLineAndKeepsTheForm)
{
    server.route(kRegister, 400, R"({"code":"existing_user_login"})");
    auto *page = fill({});
    // The refusal is shown on the page and not as a snack, and the busy state has to end so that
    // the button works again.
    runTask(page->submitRegister());
    EXPECT_TRUE(page->errorLine()->isVisibleTo(page));
    EXPECT_EQ(page->errorLine()->text(), QStringLiteral("User or email already registered or invalid"));
    EXPECT_FALSE(page->isLoading());
    EXPECT_TRUE(page->signUpButton()->isEnabled());
    EXPECT_EQ(page->userNameField()->text(), QStringLiteral("nuevo"));
    EXPECT_TRUE(snacks.empty());

    // A new route for the same path replaces the refusal. The form is sent again without filling
    // it in, which shows that its texts were kept and are still usable.
    server.route(kRegister, 200, "{}");
    runTask(page->submitRegister());
    EXPECT_TRUE(waitUntil([&] { return navigator.currentRouteName() == QStringLiteral("/login"); }));
}

TEST_F(RegisterTest, UnacceptedTermsOrAnInvalidFormSendNothing)
{
    // The form is valid apart from the box, so the snack can only come from the terms.
    auto *page = fill({}, false);
    runTask(page->submitRegister());
    EXPECT_EQ(snacks, std::vector<QString>{QStringLiteral("Debes aceptar los términos y condiciones")});
    EXPECT_FALSE(page->isLoading());

    page->termsBox()->setChecked(true);
    // The password is " secret " with its blanks, so "secret" does not match it.
    page->confirmField()->edit()->setText(QStringLiteral("secret"));
    runTask(page->submitRegister());
    EXPECT_EQ(page->confirmField()->message(), QStringLiteral("Passwords do not match"));
    // Covers both attempts, since the server was not cleared between them.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(RegisterTest, RegistrationWithoutAnAnswerLeavesTheBusyState)
{
    // Nothing listens on this port, so the request ends without a status to show.
    setAppConfig(AppConfig{QStringLiteral("http://127.0.0.1:%1").arg(RecordingServer::closedPort()), {}});
    auto *page = fill({});
    runTask(page->submitRegister());
    EXPECT_FALSE(page->isLoading());
    EXPECT_TRUE(page->signUpButton()->isEnabled());
}

TEST_F(RegisterTest, InANarrowWindowTheTermsTextWrapsBesideTheBoxAndTicksIt)
{
    applyTheme(lightTheme()); // its font sizes
    // Narrow enough that the terms text cannot fit on one line, which the check on its width below
    // confirms before anything else is measured.
    navigator.resize(360, 700);
    auto *page = fill({}, false);
    QLabel *text = page->termsText();
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(waitUntil([&] { return text->isVisible() && text->x() >= page->termsBox()->geometry().right(); }))
        << "never laid out beside the box";
    EXPECT_GT(text->fontMetrics().horizontalAdvance(text->text()), text->contentsRect().width())
        << "too long for one line here";
    // heightForWidth() gives the height the wrapped text needs at this width; anything less would
    // cut off lines.
    EXPECT_GE(text->height(), text->heightForWidth(text->width())) << "every line is shown";
    EXPECT_GE(text->x(), page->termsBox()->geometry().right()) << "beside the box, not over it";
    // The text has to end before the information button begins.
    EXPECT_LE(text->geometry().right(), page->termsInfoButton()->x());

    const QPoint middle = text->rect().center();
    // A tap is a press followed by a release. The last button argument is what is still held after
    // the event, so it is empty for the release.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, middle, text->mapToGlobal(middle), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(text, &event);
    }
    EXPECT_TRUE(page->termsBox()->isChecked()) << "a tap on the text ticks the box";
    applyTheme(darkTheme());
}

TEST_F(RegisterTest, TheInformationButtonOpensTheTermsPageOrSaysItCannot)
{
    // Stands in for the desktop: it records the addresses and starts no browser, and openable
    // decides what canOpen() answers.
    class Opener final : public LinkOpener {
    public:
        bool openable = true;
        QStringList opened;
        QCoro::Task<bool> canOpen(QUrl) override { co_return openable; }
        bool open(const QUrl &url) override
        {
            opened << url.toString();
            return true;
        }
    };
    // Starts from the configuration in force, so only the terms address changes.
    AppConfig config = appConfig();
    config.termsAndConditionsUrl = QStringLiteral("https://example.org/terms");
    setAppConfig(config);
    // Shared, so the test can still read the list and change openable after handing the opener
    // over.
    auto opener = std::make_shared<Opener>();
    setLinkOpener(opener);
    auto *page = fill({}, false);
    page->termsInfoButton()->click();
    // The click asks canOpen() first, which is a coroutine, so the address may arrive only after
    // events have been handled.
    EXPECT_TRUE(waitUntil([&] { return !opener->opened.isEmpty(); }));
    EXPECT_EQ(opener->opened, QStringList{QStringLiteral("https://example.org/terms")});
    EXPECT_FALSE(page->termsBox()->isChecked()) << "the button opens the page, it does not tick the box";

    EXPECT_TRUE(snacks.empty());
    // The second click takes the other path: canOpen() now says no, open() must not be called, and
    // a snack tells the user.
    opener->openable = false;
    page->termsInfoButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !snacks.empty(); }));
    EXPECT_EQ(opener->opened.size(), 1) << "not handed over when the desktop cannot open it";
    EXPECT_EQ(snacks, std::vector<QString>{QStringLiteral("Unable to open the website")}) << "but said so";
    setLinkOpener(nullptr);
}

// ---- password recovery ----

TEST_F(AuthPagesTest, RecoveryRunsBothStepsWithTheirMessages)
{
    auto *page = open<ForgotPasswordPage>(QStringLiteral("/forgot-password"));
    // Taken with the recovery page open, so that the end of the test can tell replacing from
    // pushing.
    const int depth = navigator.depth();

    // An empty address gives two messages, a general one on the error line and a precise one at
    // the field, and sends nothing.
    runTask(page->sendCode());
    EXPECT_EQ(page->errorLine()->text(), QStringLiteral("Incomplete or invalid data"));
    EXPECT_EQ(page->mailField()->message(), QStringLiteral("Enter an email"));
    EXPECT_TRUE(server.requests().empty());

    page->mailField()->edit()->setText(QStringLiteral(" nobody@example.com "));
    // The server's own words, "no user", are not what the page shows; it has its own text for a
    // refusal at this step.
    server.route(kReset, 400, R"({"message":"no user"})");
    runTask(page->sendCode());
    // The address loses its blanks before it is sent.
    EXPECT_EQ(formValue(requestTo(kReset)->body, "email"), QStringLiteral("nobody@example.com"));
    EXPECT_EQ(page->errorLine()->text(), QStringLiteral("Email not registered"));
    EXPECT_TRUE(page->errorLine()->isVisibleTo(page));
    EXPECT_FALSE(page->codeSent());

    server.route(kReset, 200, "{}");
    runTask(page->sendCode());
    EXPECT_TRUE(page->codeSent());
    EXPECT_FALSE(page->errorLine()->isVisibleTo(page)) << "a success hides the earlier error";
    EXPECT_EQ(snacks.back(), QStringLiteral("Verification code sent to your email"));

    // Step 2: texts survive a trip back to step 1.
    page->codeField()->edit()->setText(QStringLiteral(" 1234 "));
    page->newPasswordField()->edit()->setText(QStringLiteral(" nueva1 "));
    page->confirmField()->edit()->setText(QStringLiteral(" nueva1 "));
    // Going back only changes the step. The same address is then sent once more, and the second
    // step must still hold what was typed.
    page->backButton()->click();
    EXPECT_FALSE(page->codeSent());
    runTask(page->sendCode());
    EXPECT_TRUE(page->codeSent());
    EXPECT_EQ(page->codeField()->text(), QStringLiteral(" 1234 "));

    // A wrong code keeps the user on step 2, so the code can be corrected without asking for a new
    // one.
    server.route(kSetPassword, 400, R"({"message":"wrong code"})");
    runTask(page->setNewPassword());
    const auto *sent = requestTo(kSetPassword);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(formValue(sent->body, "email"), QStringLiteral("nobody@example.com"));
    // The code is trimmed like the address, while the new password keeps its blanks.
    EXPECT_EQ(formValue(sent->body, "code"), QStringLiteral("1234"));
    EXPECT_EQ(formValue(sent->body, "password"), QStringLiteral(" nueva1 ")) << "the password goes as typed";
    EXPECT_EQ(page->errorLine()->text(), QStringLiteral("Incorrect verification code"));
    EXPECT_TRUE(page->codeSent());

    // The same texts are sent again; only the server's answer has changed.
    server.route(kSetPassword, 200, "{}");
    runTask(page->setNewPassword());
    ASSERT_TRUE(waitUntil([&] { return navigator.currentRouteName() == QStringLiteral("/login"); }));
    // Sign-in took the place of the recovery page, so going back does not lead to a finished form.
    EXPECT_EQ(navigator.depth(), depth);
    EXPECT_EQ(snacks.back(), QStringLiteral("Password changed successfully. Now log in"));
}

TEST_F(AuthPagesTest, RecoveryStepTwoChecksItsFields)
{
    server.route(kReset, 200, "{}");
    auto *page = open<ForgotPasswordPage>(QStringLiteral("/forgot-password"));
    page->mailField()->edit()->setText(QStringLiteral("ana@example.com"));
    runTask(page->sendCode());
    ASSERT_TRUE(page->codeSent());
    // Five characters are one too few. The confirmation has six because of its blank, so it fails
    // by differing and not by its length. With the code left empty, three fields fail for three
    // different reasons at once.
    page->newPasswordField()->edit()->setText(QStringLiteral("12345"));
    page->confirmField()->edit()->setText(QStringLiteral("12345 "));
    runTask(page->setNewPassword());
    EXPECT_EQ(page->errorLine()->text(), QStringLiteral("Incomplete or invalid data"));
    EXPECT_EQ(page->codeField()->message(), QStringLiteral("Please enter the code sent to your email"));
    EXPECT_EQ(page->newPasswordField()->message(), QStringLiteral("Password must be at least 6 characters long"));
    EXPECT_EQ(page->confirmField()->message(), QStringLiteral("Passwords do not match"));
    // The request for the code did reach the server, so the check looks for this one address and
    // not for an empty list.
    EXPECT_EQ(requestTo(kSetPassword), nullptr);
}

TEST_F(AuthPagesTest, RecoveryWithoutAnAnswerLeavesTheBusyState)
{
    // Nothing listens on this port. The page has to leave its busy state, and it must stay on step
    // 1, because no code was sent.
    setAppConfig(AppConfig{QStringLiteral("http://127.0.0.1:%1").arg(RecordingServer::closedPort()), {}});
    auto *page = open<ForgotPasswordPage>(QStringLiteral("/forgot-password"));
    page->mailField()->edit()->setText(QStringLiteral("ana@example.com"));
    runTask(page->sendCode());
    EXPECT_FALSE(page->isBusy());
    EXPECT_TRUE(page->sendCodeButton()->isEnabled());
    EXPECT_FALSE(page->codeSent());
}

} // namespace

} // namespace test_auth_pages
