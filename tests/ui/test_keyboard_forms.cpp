// Enter in dialogs and forms: every dialog kind's main action is its default
// button, a focused button takes Enter, the sign-in pages submit from their
// fields, a refused form puts the keys in its first wrong field, and a closed
// dialog gives the focus back to what opened it.

#include "controller/app_config.h"
#include "controller/global_functions.h"
#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "generated/intl/messages_all.h"
#include "generated/l10n.h"
#include "page/fittools/calculator_kit.h"
#include "page/fittools/tools_1rm_section.h"
#include "page/login/auth_form.h"
#include "page/login/forgot_password_page.h"
#include "page/login/login_page.h"
#include "page/login/register_page.h"
#include "routes/app_routes.h"
#include "routes/navigator.h"
#include "support/run_task.h"
#include "widget/kit/language_selector.h"
#include "ui/frame_support.h"
#include "widget/kit/app_dialog.h"
#include "widget/kit/awaited.h"
#include "widget/kit/choosers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace test_keyboard_forms {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// The addresses the three forms post to. The test server answers by path and counts by path, so a
// count of 0 shows that a form sent nothing.
const QByteArray kToken = "/wp-json/jwt-auth/v1/token";
const QByteArray kRegister = "/wp-json/trevalo/v2/user/register";
const QByteArray kReset = "/wp-json/bdpwr/v1/reset-password";

// ---- Dialogs ------------------------------------------------------------------------------------------------

struct DialogCase {
    const char *name;
    // Builds the dialog (not yet open) over the window.
    std::function<AppDialog *(QWidget *context)> make;
    // The widget that holds the keys when Enter comes: a button's or a
    // field's object name; empty for what the dialog focuses itself.
    const char *focused;
    // The code that QDialog::finished must report after Enter. It tells which button acted, so the
    // buttons of one row need different codes.
    int result;
};

// Lets GoogleTest name the case in a failure. The struct holds a std::function, which would
// otherwise be printed as bytes.
void PrintTo(const DialogCase &c, std::ostream *os)
{
    *os << c.name;
}

AppDialog *questionRow(QWidget *context, QList<AppDialog::RowButton> buttons)
{
    auto *dialog = new AppDialog(context, QStringLiteral("Question"));
    dialog->addMessage(QStringLiteral("Sure?"));
    const QList<QPushButton *> made = dialog->addButtonRow(buttons);
    // Names the buttons by their place in the row, from 0, so a case can ask for one by name: in a
    // Cancel and Confirm row, "button0" is Cancel.
    for (int i = 0; i < made.size(); ++i)
        made[i]->setObjectName(QStringLiteral("button%1").arg(i));
    return dialog;
}

// Enter is pressed in the line edit here, not on a button, so the key has to travel from the field
// to the dialog's default button.
AppDialog *withField(QWidget *context)
{
    auto *dialog = new AppDialog(context, QStringLiteral("Name"));
    auto *field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("field"));
    dialog->addContent(field);
    dialog->addButtonRow({{QStringLiteral("Cancel"), "outlined", QDialog::Rejected},
                          {QStringLiteral("Save"), nullptr, QDialog::Accepted}});
    return dialog;
}

class DialogKeys : public ::testing::TestWithParam<DialogCase> {
protected:
    static void SetUpTestSuite() { useTestFolders(); }

    void SetUp() override
    {
        // Loaded messages are shared by the whole process, so a language left by an earlier test
        // must not carry over into this one.
        intl::resetMessagesForTests();
        window.resize(480, 720);
        opener = new QPushButton(QStringLiteral("Open"), &window);
        opener->setObjectName(QStringLiteral("opener"));
        window.show();
        window.activateWindow();
        // Focus and activation checks mean nothing in an inactive window. If activation takes more
        // than 20 seconds, the fatal failure here skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 20000));
        // Gives the window a known focus widget before a dialog opens, which is what the closing
        // check compares with.
        opener->setFocus();
    }

    void TearDown() override
    {
        // A failed assertion can leave a dialog open. The search is recursive, so it also finds
        // dialogs whose parent is the opener button.
        for (AppDialog *dialog : window.findChildren<AppDialog *>())
            dialog->done(0);
        // A closed dialog is deleted later, from the event loop, so its disappearance has to be
        // waited for. A dialog that closes but is never deleted fails here.
        EXPECT_TRUE(waitUntil([this] { return window.findChildren<AppDialog *>().isEmpty(); }));
    }

    QWidget window;
    QPushButton *opener = nullptr;
};

TEST_P(DialogKeys, EnterPressesTheMainActionOrTheFocusedButton)
{
    const DialogCase &c = GetParam();
    // Becomes null when the dialog is deleted, which the end of the test uses to see that it is
    // really gone.
    QPointer<AppDialog> dialog = c.make(opener);
    // Rejected is 0, so a plain int starting at 0 could not tell "not finished yet" from
    // "cancelled".
    std::optional<int> result;
    QObject::connect(dialog, &QDialog::finished, [&](int r) { result = r; });
    dialog->open();
    // Visible is not enough: the dialog must also be the active window before the application's
    // focus widget can lie inside it.
    ASSERT_TRUE(waitUntil([&] { return dialog->isVisible() && QApplication::activeWindow() == dialog; }));
    // An empty name leaves the focus where the dialog put it, so those cases test the dialog's own
    // choice of where Enter goes.
    if (*c.focused) {
        auto *target = dialog->findChild<QWidget *>(QLatin1String(c.focused));
        ASSERT_NE(target, nullptr);
        target->setFocus(Qt::TabFocusReason);
    }
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    ASSERT_EQ(focused->window(), dialog.data()) << "the keys are in the dialog";
    // The key goes to the widget that has the focus, as a real key press would, and not straight
    // to the button expected to act.
    QTest::keyClick(focused, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); })) << "Enter closed nothing";
    EXPECT_EQ(*result, c.result);
    // Closed, the dialog gives the keys back to the button that opened it.
    EXPECT_TRUE(waitUntil([&] { return !dialog; }));
    // Asks the window for its own remembered focus widget, which is valid even if the window has
    // not become active again yet.
    EXPECT_EQ(window.focusWidget(), opener);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DialogKeys,
    ::testing::Values(
        // "No" / "Yes", as sign-out and exit ask: "Yes" is the action.
        DialogCase{"YesNoRow",
                   [](QWidget *c) {
                       // "No" is given no style and "Yes" is outlined, yet "Yes" must act: the
                       // Accepted result decides here, not the look of the button.
                       return questionRow(c, {{QStringLiteral("No"), nullptr, QDialog::Rejected},
                                              {QStringLiteral("Yes"), "outlined", QDialog::Accepted}});
                   },
                   "", QDialog::Accepted},
        // The editors' "save the changes?": results of their own, the filled one acts.
        DialogCase{"OwnResultsRow",
                   [](QWidget *c) {
                       // Neither 5 nor 7 is a standard dialog result, so there is no Accepted
                       // button to prefer. The button without the outlined style has to act, and
                       // the dialog must report 7.
                       return questionRow(c, {{QStringLiteral("No"), "outlined", 5}, {QStringLiteral("Yes"), nullptr, 7}});
                   },
                   "", 7},
        DialogCase{"FocusedCancelTakesEnter",
                   [](QWidget *c) {
                       // The same kind of row as a plain confirmation, but the focus is moved to
                       // "button0". Enter must then press Cancel, although Confirm is the main
                       // action.
                       return questionRow(c, {{QStringLiteral("Cancel"), "outlined", QDialog::Rejected},
                                              {QStringLiteral("Confirm"), nullptr, QDialog::Accepted}});
                   },
                   "button0", QDialog::Rejected},
        DialogCase{"LoneCloseButton",
                   [](QWidget *c) { return dialogNoPermisions(c, QStringLiteral("Not yours")); },
                   "", QDialog::Accepted},
        DialogCase{"EnterInAFieldSaves", withField, "field", QDialog::Accepted}),
    [](const auto &info) { return std::string(info.param.name); });

// Enter answers a question with its action, except where the action
// destroys something: there the keys start on "Cancel".
TEST_F(DialogKeys, EnterInAQuestionChoosesItsActionUnlessItDestroys)
{
    for (const bool destructive : {false, true}) {
        SCOPED_TRACE(destructive ? "destructive" : "plain");
        auto *question = new ConfirmDialog(opener, QStringLiteral("Remove"), QStringLiteral("Sure?"),
                                           QStringLiteral("Remove"), destructive);
        // The question may delete itself once answered, so later steps go through this guarded
        // pointer and not through the raw one.
        QPointer<ConfirmDialog> alive = question;
        std::optional<bool> answer;
        // The lambda and its task both stay in named variables. A coroutine lambda reads its
        // captures from the lambda object, so calling a temporary one would leave them dangling
        // after the first suspension.
        auto asking = [&]() -> QCoro::Task<> { answer = co_await question->ask(); };
        auto running = asking();
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == question; }));
        // No focus is set first, since where the dialog puts the keys by itself is the point of
        // the test.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
        // A plain question answers true, because Enter lands on its action. A destructive one
        // answers false, because Enter lands on "Cancel".
        EXPECT_EQ(*answer, !destructive);
        // The answer can arrive while the dialog still exists. It is closed here so that the next
        // round does not find it in front of the window.
        if (alive)
            question->done(QDialog::Accepted);
        EXPECT_TRUE(waitUntil([&] { return !alive; }));
    }
}

TEST_F(DialogKeys, EnterInTheTimePickerTakesTheTime)
{
    // The outer optional says that the chooser has finished; the inner one is its answer, which
    // may itself be empty. One layer could not tell an open picker from one closed without a time.
    std::optional<std::optional<QTime>> picked;
    // Kept in a named variable, like the task below it, because the running coroutine still uses
    // the lambda's captures.
    auto picking = [&]() -> QCoro::Task<> { picked = co_await choosers().time->chooseTime(opener, QTime(7, 30)); };
    auto running = picking();
    AppDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The chooser builds its dialog internally, so the test can reach it only by searching for
        // its object name, repeated until it exists and is active.
        dialog = window.findChild<AppDialog *>(QStringLiteral("timePickerDialog"));
        return dialog && QApplication::activeWindow() == dialog;
    }));
    auto *edit = dialog->findChild<QTimeEdit *>(QStringLiteral("timePickerEdit"));
    ASSERT_EQ(QApplication::focusWidget(), edit);
    // Differs from the 7:30 the picker was opened with, so the final check fails if Enter returns
    // the starting time instead of the edited one.
    edit->setTime(QTime(8, 15));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return picked.has_value(); })) << "Enter left the picker open";
    EXPECT_EQ(*picked, std::optional<QTime>(QTime(8, 15)));
}

// ---- The sign-in pages --------------------------------------------------------------------------------------

class AuthKeysTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { useTestFolders(); }

    void SetUp() override
    {
        // Needs the address of the running server, so it is set up here, before any page is opened
        // that could send a request.
        backend.emplace(server.baseUrl());
        setSnackSink([](const QString &) {});
        // All three forms are refused. A submitted form is therefore counted without a successful
        // answer that could move the test on to another page.
        server.route(kToken, 403, "{}");
        server.route(kRegister, 400, "{}");
        server.route(kReset, 400, "{}");
        navigator.setRoutes(AppRoutes::routes());
        navigator.resize(420, 720);
        navigator.show();
        navigator.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&navigator, 20000));
    }

    void TearDown() override
    {
        // The sink is shared by the process, so it is cleared here and the next test does not
        // inherit the one that discards messages.
        setSnackSink({});
        backend.reset();
    }

    // Opens a page by its route and checks that it has the expected type. GoogleTest's fatal
    // assertions need a function that returns void, so a wrong page is recorded with EXPECT and
    // returned as null.
    template <typename Page>
    Page *open(const QString &route)
    {
        navigator.pushNamed(route);
        auto *page = qobject_cast<Page *>(navigator.currentPage());
        EXPECT_NE(page, nullptr);
        return page;
    }

    // Declared first and so destroyed last: the navigator and its pages are gone before the server
    // they talk to.
    RoutedServer server;
    std::optional<TestBackendScope> backend;
    Navigator navigator;
};

struct SignInCase {
    const char *name;
    const char *user;
    const char *password;
    bool enterInPassword; // else in the user field
    // Decides which half of the test runs. When it is true, focusInPassword is never read.
    bool sends;
    bool focusInPassword; // where the keys are after Enter, when nothing is sent
};

void PrintTo(const SignInCase &c, std::ostream *os)
{
    *os << c.name;
}

class SignInKeys : public AuthKeysTest, public ::testing::WithParamInterface<SignInCase> {};

TEST_P(SignInKeys, EnterMovesOnOrSignsIn)
{
    const SignInCase &c = GetParam();
    auto *page = open<LoginPage>(QStringLiteral("/login"));
    ASSERT_EQ(QApplication::focusWidget(), page->userField()->edit()) << "the page opens in the user field";
    typeInto(page->userField()->edit(), QString::fromUtf8(c.user));
    // The text is set directly, without typing, so the focus is still in the user field until it
    // is placed explicitly below.
    page->passwordField()->edit()->setText(QString::fromUtf8(c.password));
    QLineEdit *field = c.enterInPassword ? page->passwordField()->edit() : page->userField()->edit();
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_Return);
    if (c.sends) {
        // The count is read once the page is locked and no longer loading, so it covers the
        // finished attempt and also shows that one Enter did not send two requests.
        ASSERT_TRUE(waitUntil([&] { return page->isLocked() && !page->isLoading(); }));
        EXPECT_EQ(server.count(kToken), 1);
        return;
    }
    QWidget *expected = c.focusInPassword ? page->passwordField()->edit() : page->userField()->edit();
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == expected; }));
    // The focus has arrived already; these 100 ms give a late request or a second focus move time
    // to happen, which is why the focus is checked again below.
    nothingHappensFor(100);
    EXPECT_EQ(server.count(kToken), 0);
    EXPECT_EQ(QApplication::focusWidget(), expected);
}

// Enter in the user field looks only at the password: filled, it signs in; empty, it moves there,
// even with no user typed. Enter in the password field needs both, so "secret" without a user
// sends the keys back to the user field, and "ana" without a password leaves them where they are.
INSTANTIATE_TEST_SUITE_P(
    Fields, SignInKeys,
    ::testing::Values(SignInCase{"UserToEmptyPassword", "ana", "", false, false, true},
                      SignInCase{"NothingTypedGoesToThePassword", "", "", false, false, true},
                      SignInCase{"UserWithPasswordSignsIn", "ana", "secret", false, true, false},
                      SignInCase{"PasswordSignsIn", "ana", "secret", true, true, false},
                      SignInCase{"EmptyUserTakesTheKeysBack", "", "secret", true, false, false},
                      SignInCase{"EmptyPasswordKeepsThem", "ana", "", true, false, true}),
    [](const auto &info) { return std::string(info.param.name); });

// Tab goes round the sign-in page as it reads, the language, theme and
// version row at the top included, both ways.
TEST_F(AuthKeysTest, TabGoesRoundTheSignInPageAsItReads)
{
    auto *page = open<LoginPage>(QStringLiteral("/login"));
    ASSERT_EQ(QApplication::focusWidget(), page->userField()->edit());
    // The top row shows, where Tab goes.
    ASSERT_TRUE(waitUntil([page] {
        const auto *version = page->findChild<QWidget *>(QStringLiteral("versionButton"));
        return version && version->isVisible();
    }));
    std::vector<QWidget *> forward;
    // Entry i is where the focus stands after i + 1 presses. The run has to be long enough to pass
    // the top row and come back into the form, because the entry after the version button is read
    // below.
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward.push_back(QApplication::focusWidget());
    }
    // Gives the first position of a named widget, or -1 if Tab never reached it. Entries can be
    // null when nothing has the focus.
    const auto at = [&](const char *name) {
        for (std::size_t i = 0; i < forward.size(); ++i)
            if (forward[i] && forward[i]->objectName() == QLatin1String(name))
                return int(i);
        return -1;
    };
    const int theme = at("themeButton");
    const int version = at("versionButton");
    // At least 1, not 0, because the entry before the theme button is read below. A missing button
    // gives -1 and stops here too.
    ASSERT_GE(theme, 1) << "Tab never reached the theme button";
    // Fatal, since the next index is built on it. With theme at 5, for example, version must be 6
    // and the user field must be entry 7.
    ASSERT_EQ(version, theme + 1);
    EXPECT_EQ(forward[std::size_t(version) + 1], page->userField()->edit()) << "from the top row into the form";
    EXPECT_TRUE(qobject_cast<LanguageSelector *>(forward[std::size_t(theme) - 1])) << "the language before the theme";

    // Starts again from the user field, so a single step backwards must land on the last widget of
    // the top row.
    page->userField()->edit()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("versionButton"));
}

TEST_F(AuthKeysTest, EnterInARegistrationFieldSignsUpOrShowsTheFirstWrongField)
{
    auto *page = open<RegisterPage>(QStringLiteral("/register"));
    EXPECT_EQ(QApplication::focusWidget(), page->userNameField()->edit()) << "the page opens in its first field";
    // Fills in everything except the address, so the address is the one reason left for the form
    // to be refused.
    typeInto(page->userNameField()->edit(), QStringLiteral("nuevo"));
    page->passwordField()->edit()->setText(QStringLiteral("secret1"));
    page->confirmField()->edit()->setText(QStringLiteral("secret1"));
    page->termsBox()->setChecked(true);
    // No address: the address field takes the keys, nothing is sent.
    page->confirmField()->edit()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(page->confirmField()->edit(), Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == page->mailField()->edit(); }));
    // Leaves time for a request that should not be sent; the count of 0 would prove little if it
    // were read at once.
    nothingHappensFor(100);
    EXPECT_EQ(server.count(kRegister), 0);
    EXPECT_EQ(QApplication::focusWidget(), page->mailField()->edit());
    typeInto(page->mailField()->edit(), QStringLiteral("nuevo@example.com"));
    // This Enter comes from the address field and the earlier one from the confirmation field, so
    // two different fields are shown to submit the form.
    QTest::keyClick(page->mailField()->edit(), Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return server.count(kRegister) == 1; }));
}

TEST_F(AuthKeysTest, EnterInTheRecoveryAddressSendsTheCode)
{
    auto *page = open<ForgotPasswordPage>(QStringLiteral("/forgot-password"));
    EXPECT_EQ(QApplication::focusWidget(), page->mailField()->edit());
    // Nothing has been typed yet, so this first Enter must be refused without a request.
    QTest::keyClick(page->mailField()->edit(), Qt::Key_Return);
    nothingHappensFor(100);
    EXPECT_EQ(server.count(kReset), 0);
    EXPECT_EQ(QApplication::focusWidget(), page->mailField()->edit()) << "the refused address keeps the keys";
    typeInto(page->mailField()->edit(), QStringLiteral("ana@example.com"));
    QTest::keyClick(page->mailField()->edit(), Qt::Key_Return);
    // The count was 0 after the refused try, so reaching 1 belongs to this second Enter alone.
    EXPECT_TRUE(waitUntil([&] { return server.count(kReset) == 1; }));
}

// ---- A refused calculation ----------------------------------------------------------------------------------

TEST_F(AuthKeysTest, ARefusedCalculationPutsTheKeysInItsFirstWrongEntry)
{
    auto *section = new Tools1rmSection;
    navigator.push(section);
    auto *calculate = section->findChild<QPushButton *>(QStringLiteral("calculateButton"));
    ASSERT_NE(calculate, nullptr);
    // Built after the section because the rows hold pointers to its fields. With both entries
    // empty the weight is expected, as it comes before the repetitions.
    const struct {
        const char *weight;
        const char *reps;
        QWidget *expected;
    } cases[] = {{"", "5", section->weightField()}, {"80", "", section->repsField()}, {"", "", section->weightField()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.weight) + "/" + c.reps);
        section->weightField()->setText(QString::fromUtf8(c.weight));
        section->repsField()->setText(QString::fromUtf8(c.reps));
        // Puts the focus on the button before each press, so a field that kept it from the round
        // before cannot pass the check by chance.
        calculate->setFocus(Qt::TabFocusReason);
        QTest::keyClick(calculate, Qt::Key_Space);
        // Checked without a wait, so the refusal has to move the focus within the click itself.
        EXPECT_EQ(QApplication::focusWidget(), c.expected);
    }
}

} // namespace

} // namespace test_keyboard_forms
