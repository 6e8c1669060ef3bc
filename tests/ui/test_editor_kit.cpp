// The editor kit on a small probe editor against a recording backend: the
// edit, close and confirm actions, the question on close and back, and
// saves that fail or get no answer.

#include "api/http_client.h"
#include "api/wordpress_connection.h"
#include "controller/app_config.h"
#include "controller/post_services.h"
#include "generated/l10n.h"
#include "routes/navigator.h"
#include "ui/frame_fixture.h"
#include "widget/kit/editor_kit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <optional>

namespace test_editor_kit {

using namespace trevalo;
using namespace trevalo::testing;
using namespace std::chrono_literals;

namespace {

// Both targets end in the user name that the fixtures put into globalCurrentUser, so the name has
// to be changed in all these places together.
const QByteArray kUpdate = "/wp-json/trevalo/v2/updateUser/ana";
const QByteArray kGetUser = "/wp-json/trevalo/v2/getUser/ana";
// The description is the same word that ProbeEditor::discardChanges puts back into the field.
const QByteArray kUserJson = R"({"user_username":"ana","user_description":"stored","user_equipment":[]})";

// The ways the question ends: its two buttons, Escape, and its own close
// request (the window manager's close button).
enum class Reply { No, Yes, Escape, CloseRequest };

// Works on the dialog it is given and only starts its ending; callers wait for the rest. A failed
// ASSERT_ leaves just this function, so the test itself runs on.
void reply(AppDialog *question, Reply how)
{
    switch (how) {
    case Reply::No:
    case Reply::Yes: {
        auto *button = question->findChild<QPushButton *>(
            QLatin1String(how == Reply::No ? "confirmChangesNo" : "confirmChangesYes"));
        ASSERT_NE(button, nullptr);
        button->click();
        break;
    }
    case Reply::Escape:
        QTest::keyClick(question, Qt::Key_Escape);
        break;
    case Reply::CloseRequest:
        question->close();
        break;
    }
}

// One text field, stored as the user's description; empty text is invalid.
class ProbeEditor : public EditorPage {
public:
    // The field has to exist before the three calls, which all use it. The first load goes through
    // discardChanges and is counted, so a fresh editor has discards at 1, and a test that still
    // finds 1 knows that nothing was reloaded or thrown away since.
    ProbeEditor() : EditorPage([] { return QStringLiteral("Probe"); })
    {
        field = new QLineEdit;
        setForm(field);
        discardChanges();
        applyEditing(false);
    }

    QLineEdit *field;
    int discards = 0;

protected:
    bool validateForm() override { return !field->text().isEmpty(); }
    QCoro::Task<bool> submitChanges() override
    {
        std::vector<std::pair<QString, QString>> fields{{QStringLiteral("user_description"), field->text()}};
        // A local of the coroutine, so it lives in the coroutine's frame until the awaited request
        // has ended.
        WordpressConnection client(backendBaseUrl());
        co_return co_await client.wpUpdateCurrentUserDataAccount(std::move(fields));
    }
    // Restores a constant and asks no server, so calling it adds nothing to the recorded requests.
    void discardChanges() override
    {
        ++discards;
        field->setText(QStringLiteral("stored"));
    }
    // The field's enabled state thus mirrors the mode, which is how the tests see that a change of
    // mode reached the form.
    void applyEditing(bool editing) override { field->setEnabled(editing); }
};

// Holds a navigator with a blank page under one probe editor, so the depth starts at 2 and leaving
// the editor brings it to 1. Updates are answered with 200 unless a test sets another reply before
// it saves.
class EditorKitTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        setSnackSink([this](const QString &message) { snacks.push_back(message); });
        globalCurrentUser.userUsername = QStringLiteral("ana");
        globalToken = QStringLiteral("tok-123");
        server.route(kUpdate, 200, "{}");
        server.route(kGetUser, 200, kUserJson);
        nav.resize(420, 800);
        nav.show();
        nav.push(new QWidget);
        page = new ProbeEditor;
        nav.push(page);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use page
        // without checking it first.
        ASSERT_TRUE(waitUntil([&] { return page->isVisible(); }));
    }

    void TearDown() override
    {
        // The failure test shortens this limit. Resetting it here works even when that test stops
        // early, and keeps the short limit away from later tests.
        http::setDefaultReplyLimit(30s);
        setSnackSink({});
        FrameTest::TearDown();
    }

    // Finds visible dialogs only, because a closed one can stay a child of the navigator until it
    // is deleted. Null means that none shows, which is what the tests poll for.
    AppDialog *dialog(const char *name) const
    {
        for (AppDialog *d : nav.findChildren<AppDialog *>(QLatin1String(name)))
            if (d->isVisible())
                return d;
        return nullptr;
    }

    // Presses a button of the open question.
    void answer(const char *button)
    {
        // The click does not finish anything by itself where a test holds the task that opened the
        // question; that task must be run afterwards to get the outcome.
        AppDialog *question = dialog("confirmChangesDialog");
        ASSERT_NE(question, nullptr) << "no question is open";
        auto *pressed = question->findChild<QPushButton *>(QLatin1String(button));
        ASSERT_NE(pressed, nullptr);
        pressed->click();
    }

    // Meant for a page in view mode. Tests that loop may still be in edit mode from the round
    // before, so they press the button themselves, and only when needed.
    void edit(const QString &text)
    {
        page->editButton()->click();
        ASSERT_TRUE(page->isEditing());
        page->field->setText(text);
    }

    int updates() const { return server.count(kUpdate); }

    Navigator nav;
    // Becomes null when the page is deleted, so a test can first assert that the page survived.
    QPointer<ProbeEditor> page;
    std::vector<QString> snacks;
};

// Asks whether the widget itself was hidden, whatever its parents show. A missing widget counts as
// not visible.
bool visible(QWidget *w)
{
    return w && !w->isHidden();
}

} // namespace

TEST_F(EditorKitTest, EditButtonSwapsTheTitleActionsAndUnlocksTheForm)
{
    EXPECT_FALSE(page->isEditing());
    EXPECT_TRUE(visible(page->editButton()));
    EXPECT_FALSE(visible(page->closeButton()));
    EXPECT_FALSE(visible(page->confirmButton()));
    EXPECT_FALSE(page->field->isEnabled());

    page->editButton()->click();
    EXPECT_TRUE(page->isEditing());
    EXPECT_FALSE(visible(page->editButton()));
    EXPECT_TRUE(visible(page->closeButton()));
    EXPECT_TRUE(visible(page->confirmButton()));
    EXPECT_TRUE(page->field->isEnabled());
}

TEST_F(EditorKitTest, BackInViewModeLeavesWithoutAsking)
{
    // The result tells whether the page left. What remains is the blank page from SetUp, hence a
    // depth of 1.
    EXPECT_TRUE(runTask(nav.maybePop()));
    EXPECT_EQ(dialog("confirmChangesDialog"), nullptr);
    EXPECT_EQ(nav.depth(), 1);
}

TEST_F(EditorKitTest, ConfirmSavesUnderTheProgressDialogAndKeepsTheEntries)
{
    edit(QStringLiteral("new text"));
    // The task runs at once up to its first wait, so the progress dialog is already open on the
    // next line. Only runTask carries the save to its end.
    auto saving = page->saveChanges();
    EXPECT_NE(dialog("loadingDialog"), nullptr);
    EXPECT_TRUE(runTask(std::move(saving)));
    EXPECT_TRUE(waitUntil([&] { return dialog("loadingDialog") == nullptr; }));
    EXPECT_EQ(updates(), 1);
    // The update is the first request of the test, so it is at the front even if others follow it.
    EXPECT_TRUE(server.requests().front().body.contains("new text"));
    EXPECT_FALSE(page->isEditing());
    EXPECT_EQ(page->field->text(), QStringLiteral("new text"));
    EXPECT_EQ(page->discards, 1) << "a successful save does not reload the fields";
    EXPECT_EQ(snacks, std::vector<QString>{S::current().messageUpdateSuccess()});
}

TEST_F(EditorKitTest, InvalidFormSendsNothingAndStaysInEditMode)
{
    // Empty text fails validateForm, so the save stops before submitChanges. The message is
    // therefore the general error, not the update error of a request that failed.
    edit(QString());
    EXPECT_FALSE(runTask(page->saveChanges()));
    EXPECT_EQ(updates(), 0);
    EXPECT_TRUE(page->isEditing());
    EXPECT_EQ(snacks, std::vector<QString>{S::current().messageGeneralError()});
}

// A refused update and one that gets no answer end alike.
namespace {

struct FailureCase {
    const char *name;
    RecordingServer::CannedReply reply;
};

// GoogleTest finds this function by the parameter's type and prints the case's name instead of its
// raw bytes.
void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class EditorKitFailure : public EditorKitTest, public ::testing::WithParamInterface<FailureCase> {};

} // namespace

TEST_P(EditorKitFailure, FailedSaveClosesTheProgressAndKeepsEditModeWithTheEntries)
{
    // The NoAnswer case has a good reply that is held back beyond this limit, so it fails by
    // running out of time. The other two answer in time and fail by their status.
    http::setDefaultReplyLimit(300ms);
    server.route(kUpdate, GetParam().reply);
    edit(QStringLiteral("kept"));
    EXPECT_FALSE(runTask(page->saveChanges()));
    EXPECT_TRUE(waitUntil([&] { return dialog("loadingDialog") == nullptr; }));
    EXPECT_TRUE(page->isEditing());
    EXPECT_FALSE(page->isSaving());
    EXPECT_EQ(page->field->text(), QStringLiteral("kept"));
    EXPECT_EQ(snacks, std::vector<QString>{S::current().messageUpdateError()});
    // A failed update must not fetch the user again, as fresh data could take the place of what
    // was typed.
    EXPECT_EQ(server.count(kGetUser), 0);

    // The next try goes out again and can succeed.
    server.route(kUpdate, 200, "{}");
    // The page is still in edit mode with its text, so no new edit is needed. The short limit
    // still applies, but this reply is not held back.
    EXPECT_TRUE(runTask(page->saveChanges()));
    EXPECT_FALSE(page->isEditing());
}

// The last argument makes each case's name part of the test's name, so names must be unique and
// without spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Replies, EditorKitFailure,
                         ::testing::Values(FailureCase{"Status500", {500, "{}"}}, FailureCase{"Status403", {403, "{}"}},
                                           FailureCase{"NoAnswer", {200, "{}", "application/json", 2000}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(EditorKitTest, CloseAnsweredNoDiscardsAndReturnsToViewMode)
{
    edit(QStringLiteral("typed"));
    // The task stops at the question with the page still in edit mode. Discarding and the return
    // to view mode come only after the answer, once the task has run to its end.
    auto closing = page->closeEditing();
    ASSERT_NE(dialog("confirmChangesDialog"), nullptr);
    EXPECT_TRUE(page->isEditing());
    answer("confirmChangesNo");
    runTask(std::move(closing));
    EXPECT_FALSE(page->isEditing());
    EXPECT_EQ(page->field->text(), QStringLiteral("stored"));
    EXPECT_EQ(updates(), 0);
    EXPECT_EQ(nav.currentPage(), page.data());
}

// Closing the question without an answer, from the close button or the
// back action: nothing is saved or discarded and editing goes on.
namespace {

// The flag fromBack picks the way in: the navigator's maybePop, or the editor's own closeEditing.
struct CancelCase {
    const char *name;
    Reply reply;
    bool fromBack;
};

void PrintTo(const CancelCase &c, std::ostream *os)
{
    *os << c.name;
}

class EditorKitCancel : public EditorKitTest, public ::testing::WithParamInterface<CancelCase> {};

} // namespace

TEST_P(EditorKitCancel, ClosedQuestionKeepsEditModeAndTheEntries)
{
    const CancelCase &c = GetParam();
    edit(QStringLiteral("typed"));
    // The two ways in return different task types, so each has its own optional and just one is
    // filled. It also keeps the started task alive while the question is being closed.
    std::optional<QCoro::Task<bool>> back;
    std::optional<QCoro::Task<void>> closing;
    if (c.fromBack)
        back.emplace(nav.maybePop());
    else
        closing.emplace(page->closeEditing());
    AppDialog *question = dialog("confirmChangesDialog");
    ASSERT_NE(question, nullptr);
    reply(question, c.reply);
    // Checked before the task is awaited, so that a question which ignores the closing is reported
    // as such.
    ASSERT_TRUE(waitUntil([this] { return dialog("confirmChangesDialog") == nullptr; })) << "the question stays open";
    // False from maybePop means that the page stayed. The other task has no result, so only the
    // page's state afterwards tells how it ended.
    if (back)
        EXPECT_FALSE(runTask(std::move(*back)));
    else
        runTask(std::move(*closing));
    // Nothing is sent afterwards either.
    nothingHappensFor(100);
    EXPECT_EQ(dialog("confirmChangesDialog"), nullptr);
    ASSERT_TRUE(page);
    EXPECT_EQ(nav.currentPage(), page.data());
    EXPECT_TRUE(page->isEditing());
    EXPECT_TRUE(page->field->isEnabled());
    EXPECT_EQ(page->field->text(), QStringLiteral("typed"));
    EXPECT_EQ(page->discards, 1) << "only the constructor's load";
    EXPECT_EQ(updates(), 0);

    // The question can be asked again, and answered.
    auto asking = page->confirmChangesDialog();
    ASSERT_NE(dialog("confirmChangesDialog"), nullptr);
    answer("confirmChangesNo");
    const ConfirmAnswer again = runTask(std::move(asking));
    // No is an answer too: it discards and leaves edit mode, while a question closed without an
    // answer does neither.
    EXPECT_FALSE(again.cancelled);
    EXPECT_FALSE(page->isEditing());
}

// Pairs each of the two ways to close the question unanswered with each of the two ways in.
INSTANTIATE_TEST_SUITE_P(Ways, EditorKitCancel,
                         ::testing::Values(CancelCase{"CloseButtonEscape", Reply::Escape, false},
                                           CancelCase{"CloseButtonCloseRequest", Reply::CloseRequest, false},
                                           CancelCase{"BackEscape", Reply::Escape, true},
                                           CancelCase{"BackCloseRequest", Reply::CloseRequest, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(EditorKitTest, QuestionAnswersWhichWayItEnded)
{
    struct Row {
        Reply reply;
        ConfirmAnswer expected;
    };
    // The expected values are saved, success and cancelled, in this order. Escape gives false,
    // false, true, and a Yes whose save succeeds gives true, true, false.
    for (const Row &row : {Row{Reply::No, {false, false, false}}, Row{Reply::Escape, {false, false, true}},
                           Row{Reply::CloseRequest, {false, false, true}}, Row{Reply::Yes, {true, true, false}}}) {
        SCOPED_TRACE(int(row.reply));
        // The round before may have left either mode: after No the page is in view mode, after
        // Escape it is still editing.
        if (!page->isEditing())
            page->editButton()->click();
        page->field->setText(QStringLiteral("answer"));
        auto asking = page->confirmChangesDialog();
        // Lets the end of the round check that the dialog was deleted and not merely hidden, since
        // dialog() would not see a hidden one.
        QPointer<AppDialog> question = dialog("confirmChangesDialog");
        ASSERT_FALSE(question.isNull());
        reply(question, row.reply);
        ASSERT_TRUE(waitUntil([this] { return dialog("confirmChangesDialog") == nullptr; }))
            << "the question stays open";
        const ConfirmAnswer result = runTask(std::move(asking));
        EXPECT_EQ(result.saved, row.expected.saved);
        EXPECT_EQ(result.success, row.expected.success);
        EXPECT_EQ(result.cancelled, row.expected.cancelled);
        EXPECT_TRUE(waitUntil([&] { return question.isNull(); })) << "the question is not deleted";
    }
}

TEST_F(EditorKitTest, WhileYesSavesTheQuestionCannotBeClosed)
{
    // The reply is held back so that the save is still running when the test tries to close the
    // question.
    server.route(kUpdate, RecordingServer::CannedReply{200, "{}", "application/json", 300});
    edit(QStringLiteral("saving"));
    auto asking = page->confirmChangesDialog();
    AppDialog *question = dialog("confirmChangesDialog");
    ASSERT_NE(question, nullptr);
    reply(question, Reply::Yes);
    ASSERT_TRUE(waitUntil([this] { return dialog("loadingDialog") != nullptr; }));
    // Neither way may end the question now. If one did, the result would be cancelled although an
    // update is already on its way.
    reply(question, Reply::Escape);
    reply(question, Reply::CloseRequest);
    EXPECT_TRUE(question->isVisible());
    const ConfirmAnswer result = runTask(std::move(asking));
    EXPECT_TRUE(result.saved);
    EXPECT_TRUE(result.success);
    EXPECT_FALSE(result.cancelled);
    EXPECT_FALSE(page->isEditing());
}

TEST_F(EditorKitTest, CloseIsAskedEvenWithoutChanges)
{
    // The field still holds the stored text. Being in edit mode is enough for the question to
    // come, with no comparison of old and new text.
    page->editButton()->click();
    auto asking = page->confirmChangesDialog();
    EXPECT_NE(dialog("confirmChangesDialog"), nullptr);
    answer("confirmChangesNo");
    const ConfirmAnswer result = runTask(std::move(asking));
    // A false saved tells No apart from a Yes whose save failed, where saved is true and only
    // success is false.
    EXPECT_FALSE(result.saved);
    EXPECT_FALSE(result.success);
}

TEST_F(EditorKitTest, YesSavesWithTheQuestionOpenAndAnswersTheOutcome)
{
    // The failing round comes first and leaves the page in edit mode, so the second goes on
    // without pressing the edit button. Each round sends one update, which makes two at the end.
    for (const bool succeeds : {false, true}) {
        SCOPED_TRACE(succeeds);
        server.route(kUpdate, RecordingServer::CannedReply{succeeds ? 200 : 500, "{}", "application/json", 500});
        if (!page->isEditing())
            page->editButton()->click();
        page->field->setText(QStringLiteral("answer"));
        auto asking = page->confirmChangesDialog();
        answer("confirmChangesYes");
        // The question stays up under the progress dialog while the save runs.
        ASSERT_TRUE(waitUntil([this] { return dialog("loadingDialog") != nullptr; }));
        EXPECT_NE(dialog("confirmChangesDialog"), nullptr);
        const ConfirmAnswer result = runTask(std::move(asking));
        EXPECT_TRUE(result.saved);
        EXPECT_EQ(result.success, succeeds);
        // Both dialogs may close slightly after the task has ended, so their absence is polled
        // for.
        EXPECT_TRUE(waitUntil([&] { return !dialog("confirmChangesDialog") && !dialog("loadingDialog"); }));
        EXPECT_EQ(dialog("confirmChangesDialog"), nullptr);
        EXPECT_EQ(dialog("loadingDialog"), nullptr);
        EXPECT_EQ(page->isEditing(), !succeeds);
        EXPECT_EQ(page->field->text(), QStringLiteral("answer"));
    }
    EXPECT_EQ(updates(), 2);
}

// Back in edit mode: the answer and the save's outcome decide whether the page goes.
namespace {

// The status is the server's reply to an update, and requests is how many updates are expected.
// With No nothing is sent, so its 200 plays no part.
struct BackCase {
    const char *name;
    const char *button;
    int status;
    bool leaves;
    int requests;
};

void PrintTo(const BackCase &c, std::ostream *os)
{
    *os << c.name;
}

class EditorKitBack : public EditorKitTest, public ::testing::WithParamInterface<BackCase> {};

} // namespace

TEST_P(EditorKitBack, BackInEditModeAsksFirst)
{
    const BackCase &c = GetParam();
    server.route(kUpdate, c.status, "{}");
    edit(QStringLiteral("typed"));
    auto back = nav.maybePop();
    ASSERT_NE(dialog("confirmChangesDialog"), nullptr);
    EXPECT_EQ(nav.depth(), 2) << "nothing leaves before the answer";
    answer(c.button);
    // The task's result must agree with what the navigator then shows: true with a depth of 1,
    // false with a depth of 2.
    EXPECT_EQ(runTask(std::move(back)), c.leaves);
    EXPECT_TRUE(waitUntil([&] { return nav.depth() == (c.leaves ? 1 : 2); }));
    EXPECT_EQ(updates(), c.requests);
    // The page is looked at only when it should have stayed, because leaving may have deleted it.
    if (!c.leaves) {
        ASSERT_TRUE(page);
        EXPECT_TRUE(page->isEditing());
        EXPECT_EQ(page->field->text(), QStringLiteral("typed"));
    }
}

// YesFailed shows that the answer alone does not decide: Yes with a 500 sends one update, keeps
// the page at depth 2 and leaves the typed text in place.
INSTANTIATE_TEST_SUITE_P(Answers, EditorKitBack,
                         ::testing::Values(BackCase{"No", "confirmChangesNo", 200, true, 0},
                                           BackCase{"YesSaved", "confirmChangesYes", 200, true, 1},
                                           BackCase{"YesFailed", "confirmChangesYes", 500, false, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(EditorKitTest, TitleBarBackButtonGoesThroughTheQuestion)
{
    edit(QStringLiteral("typed"));
    // The click starts the back action itself and gives the test no task to run, so both the
    // question and the final depth are polled for.
    page->backButton()->click();
    ASSERT_TRUE(waitUntil([this] { return dialog("confirmChangesDialog") != nullptr; }));
    answer("confirmChangesNo");
    EXPECT_TRUE(waitUntil([this] { return nav.depth() == 1; }));
}

TEST_F(EditorKitTest, ConfirmActionWhileSavingSendsOnce)
{
    server.route(kUpdate, RecordingServer::CannedReply{200, "{}", "application/json", 300});
    edit(QStringLiteral("once"));
    // This starts the first save, whose held-back reply keeps it running. The second call finds
    // isSaving true, ends with false and sends nothing, so false here does not mean that the first
    // save failed.
    page->confirmButton()->click();
    EXPECT_TRUE(page->isSaving());
    auto second = page->saveChanges();
    EXPECT_FALSE(runTask(std::move(second)));
    EXPECT_TRUE(waitUntil([this] { return !page->isEditing(); }));
    EXPECT_EQ(updates(), 1);
}

// ---- closing the window ----

namespace {

// The program's window with probe editors on top of its pages.
class WindowCloseFixture : public FrameTest {
protected:
    // Sets no reply for updates: the tests in which Yes is answered set their own before they push
    // an editor.
    void SetUp() override
    {
        FrameTest::SetUp();
        globalCurrentUser.userUsername = QStringLiteral("ana");
        globalToken = QStringLiteral("tok-123");
        server.route(kGetUser, 200, kUserJson);
        makeQuietFrame();
    }

    // Leaves the new editor on top, in edit mode with the given text. Called twice it stacks two
    // such editors, since pushing over an editor in edit mode asks nothing.
    ProbeEditor *pushEditor(const QString &typed)
    {
        auto *editor = new ProbeEditor;
        navigator().push(editor);
        EXPECT_TRUE(waitUntil([&] { return editor->isVisible(); }));
        editor->editButton()->click();
        editor->field->setText(typed);
        return editor;
    }

    AppDialog *question() const { return openDialog(QStringLiteral("confirmChangesDialog")); }

    // Answers the question that shows, and waits until it and its save are over.
    void answerQuestion(Reply how)
    {
        ASSERT_TRUE(waitUntil([&] { return question() != nullptr; })) << "no question is open";
        // The dialog can be deleted during the wait, so a null pointer also counts as over. The
        // wait looks at this one dialog and not at question(), which could already find the next
        // editor's.
        QPointer<AppDialog> answered = question();
        reply(answered, how);
        // The next editor's question may follow at once.
        ASSERT_TRUE(waitUntil([&] {
            for (EditorPage *page : frame->findChildren<EditorPage *>())
                if (page->isSaving())
                    return false;
            return !answered || !answered->isVisible();
        }));
    }

    // Whether no question shows within a little while.
    bool noQuestionComes()
    {
        // An absence cannot be polled for, so this call takes its full time whenever the answer is
        // yes or no.
        nothingHappensFor(300);
        return question() == nullptr;
    }
};

class WindowCloseTest : public WindowCloseFixture {};

// The updateStatus matters only with Yes, the one reply that sends an update.
struct WindowCloseCase {
    const char *name;
    Reply reply;
    int updateStatus;
    bool closes;
};

void PrintTo(const WindowCloseCase &c, std::ostream *os)
{
    *os << c.name;
}

class WindowCloseAnswers : public WindowCloseFixture, public ::testing::WithParamInterface<WindowCloseCase> {};

} // namespace

TEST_F(WindowCloseTest, WithNothingUnsavedTheWindowClosesAtOnce)
{
    auto *editor = new ProbeEditor;
    navigator().push(editor);
    ASSERT_TRUE(waitUntil([&] { return editor->isVisible(); }));
    // QWidget::close() tells whether the request was accepted. With nothing unsaved it is true at
    // once; with an editor in edit mode it is false, and the window closes later if the answers
    // allow it.
    EXPECT_TRUE(frame->close());
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(question(), nullptr);
}

TEST_F(WindowCloseTest, WithNothingUnsavedTheQuitKeyClosesAtOnce)
{
    auto *editor = new ProbeEditor;
    navigator().push(editor);
    ASSERT_TRUE(waitUntil([&] { return editor->isVisible(); }));
    // The keys go to the window in front.
    QApplication::setActiveWindow(frame.get());
    // Sent to the editor inside the window, so the test also shows that the key reaches the window
    // from a page.
    QTest::keyClick(editor, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return !frame->isVisible(); }));
    EXPECT_EQ(question(), nullptr);
}

// Ctrl+Q, the desktop's quit key, closes through the same question.
TEST_F(WindowCloseTest, TheQuitKeyClosesThroughTheSameQuestion)
{
    QPointer<ProbeEditor> editor = pushEditor(QStringLiteral("written"));
    // The keys go to the window in front.
    QApplication::setActiveWindow(frame.get());
    // The text field has the focus and gets the key first, which shows that typing in a field does
    // not swallow the quit key.
    editor->field->setFocus();
    QTest::keyClick(editor->field, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return question() != nullptr; }));
    EXPECT_TRUE(frame->isVisible());
    answerQuestion(Reply::Escape);
    EXPECT_TRUE(frame->isVisible()) << "a closed question keeps the window";
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->field->text(), QStringLiteral("written"));

    // Once the question is over, the key asks again.
    ASSERT_TRUE(waitUntil([&] { return !editor->isAsking(); }));
    // The question was in front in the meantime, so the main window is made active again before
    // the next key.
    QApplication::setActiveWindow(frame.get());
    QTest::keyClick(editor->field, Qt::Key_Q, Qt::ControlModifier);
    answerQuestion(Reply::No);
    EXPECT_TRUE(waitUntil([&] { return !frame->isVisible(); }));
}

TEST_F(WindowCloseTest, ARequestWhileTheEditorAsksItselfAddsNoSecondQuestion)
{
    QPointer<ProbeEditor> editor = pushEditor(QStringLiteral("written"));
    // This question comes from the editor's own close action, so its answer concerns only the
    // editor and not the window.
    editor->closeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return question() != nullptr; }));
    EXPECT_FALSE(frame->close());
    nothingHappensFor(100);
    // Counts hidden dialogs too, so a second question would be found even if it were not showing.
    EXPECT_EQ(frame->findChildren<AppDialog *>(QStringLiteral("confirmChangesDialog")).size(), 1);
    answerQuestion(Reply::No);
    EXPECT_TRUE(noQuestionComes());
    EXPECT_TRUE(frame->isVisible()) << "the request was turned down, not kept for later";
    ASSERT_TRUE(editor);
    EXPECT_FALSE(editor->isEditing());
}

TEST_P(WindowCloseAnswers, UnsavedEditsAskFirstAndTheAnswerDecides)
{
    const WindowCloseCase &c = GetParam();
    server.route(kUpdate, c.updateStatus, "{}");
    QPointer<ProbeEditor> editor = pushEditor(QStringLiteral("written"));

    // The refusal is the same in every case, including those where the window closes in the end.
    // The request is put off until the question has its answer.
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    ASSERT_TRUE(waitUntil([&] { return question() != nullptr; }));
    EXPECT_FALSE(frame->close()) << "a second request while asking asks nothing more";
    answerQuestion(c.reply);
    if (c.closes) {
        EXPECT_TRUE(waitUntil([&] { return !frame->isVisible(); }));
    }
    // Where the window should stay, this pause also gives a late close time to happen before the
    // visibility is checked.
    EXPECT_TRUE(noQuestionComes()) << "the window closes without asking again";
    EXPECT_EQ(!frame->isVisible(), c.closes);
    // A refused Yes counts as well: its update was sent once and not repeated.
    EXPECT_EQ(server.count(kUpdate), c.reply == Reply::Yes ? 1 : 0);
    // A closed window is only hidden and keeps its pages, so the editor's mode can still be read.
    ASSERT_TRUE(editor);
    if (c.closes) {
        EXPECT_FALSE(editor->isEditing());
        return;
    }
    // The window stays with the edits as typed, still in edit mode.
    EXPECT_TRUE(editor->isEditing());
    EXPECT_TRUE(editor->field->isEnabled());
    EXPECT_EQ(editor->field->text(), QStringLiteral("written"));
    EXPECT_EQ(navigator().currentPage(), editor.data());

    // The next request asks again.
    EXPECT_FALSE(frame->close());
    // No discards and lets the window close, which shows that the earlier outcome has not left the
    // window unable to close.
    answerQuestion(Reply::No);
    EXPECT_TRUE(waitUntil([&] { return !frame->isVisible(); }));
}

// YesSaved and YesRefused give the same answer and differ only in the server's status, 200 or 500,
// which decides whether the window goes.
INSTANTIATE_TEST_SUITE_P(
    Answers, WindowCloseAnswers,
    ::testing::Values(WindowCloseCase{"YesSaved", Reply::Yes, 200, true},
                      WindowCloseCase{"YesRefused", Reply::Yes, 500, false},
                      WindowCloseCase{"No", Reply::No, 200, true},
                      WindowCloseCase{"Escape", Reply::Escape, 200, false},
                      WindowCloseCase{"OwnCloseButton", Reply::CloseRequest, 200, false}),
    [](const auto &info) { return std::string(info.param.name); });

// Two editors in edit mode, one over the other: the upper is asked first,
// the lower only when the upper was saved or discarded.
namespace {

// The last two fields are the modes expected at the end. They can differ: in NoThenEscape the
// upper editor has discarded its edits for good, while the lower still edits and keeps the window.
struct StackedCase {
    const char *name;
    Reply upper;
    int updateStatus;
    std::optional<Reply> lower; // none: the lower one is never asked
    bool closes;
    bool upperEditing;
    bool lowerEditing;
};

void PrintTo(const StackedCase &c, std::ostream *os)
{
    *os << c.name;
}

class WindowCloseStacked : public WindowCloseFixture, public ::testing::WithParamInterface<StackedCase> {};

} // namespace

TEST_P(WindowCloseStacked, EveryEditorIsAskedUntilTheFirstThatKeepsTheWindow)
{
    const StackedCase &c = GetParam();
    server.route(kUpdate, c.updateStatus, "{}");
    // The lower editor is pushed first and stays in edit mode under the other one.
    QPointer<ProbeEditor> lower = pushEditor(QStringLiteral("lower text"));
    QPointer<ProbeEditor> upper = pushEditor(QStringLiteral("upper text"));

    EXPECT_FALSE(frame->close());
    answerQuestion(c.upper);
    // Without a lower answer the upper one has already kept the window, so no question may follow
    // within the pause.
    if (c.lower)
        answerQuestion(*c.lower);
    else
        EXPECT_TRUE(noQuestionComes());
    if (c.closes) {
        EXPECT_TRUE(waitUntil([&] { return !frame->isVisible(); }));
    } else if (c.lower) {
        nothingHappensFor(100); // the window stays
    }

    EXPECT_EQ(!frame->isVisible(), c.closes);
    ASSERT_TRUE(upper && lower);
    EXPECT_EQ(upper->isEditing(), c.upperEditing);
    EXPECT_EQ(lower->isEditing(), c.lowerEditing);
    if (upper->isEditing()) {
        EXPECT_EQ(upper->field->text(), QStringLiteral("upper text"));
    }
    if (lower->isEditing()) {
        EXPECT_EQ(lower->field->text(), QStringLiteral("lower text"));
    }
    // Only the answers "Yes" sent anything: each its own editor's text.
    std::vector<QByteArray> sent;
    // The log holds requests of other kinds too, so only those to the update target are picked
    // out.
    for (const auto &request : server.requests())
        if (request.target.startsWith(kUpdate))
            sent.push_back(request.body);
    // An empty optional never equals Yes, so a row without a lower answer adds 0. NoThenYes gives
    // 0 + 1 and YesThenNo 1 + 0.
    const std::size_t yes = (c.upper == Reply::Yes ? 1 : 0) + (c.lower == Reply::Yes ? 1 : 0);
    // Stops the test on a wrong count, so front() and back() below are not called on an empty
    // list.
    ASSERT_EQ(sent.size(), yes);
    // The upper editor is asked first, so its text is at the front and the lower one's at the
    // back. With a single update both ends are the same entry.
    if (c.upper == Reply::Yes) {
        EXPECT_TRUE(sent.front().contains("upper"));
    }
    if (c.lower == Reply::Yes) {
        EXPECT_TRUE(sent.back().contains("lower"));
    }
}

// In RefusedFirst the upper editor's Yes meets a 500, so one update is sent, the upper stays in
// edit mode, the lower is never asked and the window remains.
INSTANTIATE_TEST_SUITE_P(
    Answers, WindowCloseStacked,
    ::testing::Values(StackedCase{"NoThenYes", Reply::No, 200, Reply::Yes, true, false, false},
                      StackedCase{"YesThenNo", Reply::Yes, 200, Reply::No, true, false, false},
                      StackedCase{"NoThenEscape", Reply::No, 200, Reply::Escape, false, false, true},
                      StackedCase{"EscapeFirst", Reply::Escape, 200, std::nullopt, false, true, true},
                      StackedCase{"RefusedFirst", Reply::Yes, 500, std::nullopt, false, true, true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace test_editor_kit
