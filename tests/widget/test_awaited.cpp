// Awaiting dialogs and signals: the caller resumes exactly once on every way
// a dialog closes, WA_DeleteOnClose and a deleted sender included, and the
// dialog stays readable until the caller has its answer.

#include "ui/frame_support.h"
#include "widget/kit/app_dialog.h"
#include "widget/kit/awaited.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace test_awaited {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// What the awaiting coroutine reports back. It writes through a pointer, so this must outlive the
// wait. The counter starts at 0 and goes up at each resumption, so resuming twice would show as 2.
struct Waiting {
    int resumed = 0;
    // Empty until the caller has resumed, which keeps "no answer yet" apart from Rejected.
    std::optional<int> result;
    // What the dialog's line showed when the caller resumed; empty when the
    // dialog was gone by then.
    std::optional<QString> readBack;
};

// Plays the caller that awaits a dialog. A QCoro task starts running when it is called, so the
// wait is already in place when this returns and the test may close the dialog on its next line.
QCoro::Task<> awaitDialog(QDialog *dialog, QObject *context, Waiting *out)
{
    // Looked up before the wait and held in a QPointer, which turns null if the dialog takes the
    // field down with it. A null dialog is allowed and gives no field.
    QPointer<QLineEdit> line = dialog ? dialog->findChild<QLineEdit *>() : nullptr;
    const int result = co_await dialogClosed(dialog, context);
    ++out->resumed;
    out->result = result;
    if (line)
        out->readBack = line->text();
}

// One way for a dialog to close, with the answer the caller must get.
struct CloseCase {
    const char *name;
    bool deleteOnClose;
    // Closes the open dialog the way a user or the program does.
    std::function<void(QDialog *, std::unique_ptr<QWidget> &context)> close;
    // The dialog's own result code where it has one, such as 7 after done(7); Rejected when the
    // dialog or its context goes away.
    int expected;
    // False only for the dialog deleted outright, whose field is gone before the caller can read
    // it. The text is not checked then.
    bool readable;
};

void PrintTo(const CloseCase &c, std::ostream *os)
{
    *os << c.name;
}

class DialogCloseTest : public ::testing::TestWithParam<CloseCase> {};

// Opens a dialog with a typed line, starts the wait, closes the dialog in the row's way and checks
// the answer. The wait must start before the closing, since it is the closing that ends it.
TEST_P(DialogCloseTest, ResumesOnceWithTheResultAndDeletesTheDialogAfterwards)
{
    const CloseCase &c = GetParam();
    QWidget window;
    window.resize(400, 300);
    window.show();
    // A sibling of the dialog, not its parent, so destroying it leaves the dialog alive. It is
    // declared after window and so goes first, which keeps the window from deleting it a second
    // time.
    auto context = std::make_unique<QWidget>(&window);
    // Turns null when the dialog is deleted, which is how the last check sees it go.
    QPointer<QDialog> dialog = new QDialog(&window);
    if (c.deleteOnClose)
        dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *line = new QLineEdit(QStringLiteral("typed"), dialog);
    auto *ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("ok"));
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    Q_UNUSED(line);
    dialog->open();
    ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));

    Waiting waiting;
    auto task = awaitDialog(dialog, context.get(), &waiting);
    c.close(dialog, context);
    ASSERT_TRUE(waitUntil([&] { return waiting.resumed > 0; }));
    // Keeps events running for a while, so that a second resumption would have time to show in the
    // count.
    nothingHappensFor(50);
    EXPECT_EQ(waiting.resumed, 1) << "resumed once only";
    // The result is an optional, so a missing answer fails here as well.
    EXPECT_EQ(waiting.result, c.expected);
    if (c.readable) {
        EXPECT_EQ(waiting.readBack, QStringLiteral("typed"));
    }
    // Holds for each row, with or without WA_DeleteOnClose: a dialog that has been awaited is
    // deleted after its answer.
    EXPECT_TRUE(waitUntil([&] { return dialog.isNull(); })) << "the dialog is deleted once answered";
}

// Accepting and Escape are tried with and without WA_DeleteOnClose, because that attribute could
// delete the dialog before the caller has read it. In the last row only the context goes: the
// answer is Rejected, yet the dialog's text can still be read.
INSTANTIATE_TEST_SUITE_P(
    Ways, DialogCloseTest,
    ::testing::Values(
        CloseCase{"Accepted", false, [](QDialog *d, auto &) { d->findChild<QPushButton *>("ok")->click(); },
                  QDialog::Accepted, true},
        CloseCase{"AcceptedWithDeleteOnClose", true,
                  [](QDialog *d, auto &) { d->findChild<QPushButton *>("ok")->click(); }, QDialog::Accepted, true},
        CloseCase{"Escape", false,
                  [](QDialog *d, auto &) {
                      // Sent straight to the dialog and handled before sendEvent returns, so the
                      // test doesn't depend on which window has the focus.
                      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                      QCoreApplication::sendEvent(d, &escape);
                  },
                  QDialog::Rejected, true},
        CloseCase{"EscapeWithDeleteOnClose", true,
                  [](QDialog *d, auto &) {
                      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                      QCoreApplication::sendEvent(d, &escape);
                  },
                  QDialog::Rejected, true},
        CloseCase{"WindowCloseRequest", true, [](QDialog *d, auto &) { d->close(); }, QDialog::Rejected, true},
        CloseCase{"DoneWithOwnCode", false, [](QDialog *d, auto &) { d->done(7); }, 7, true},
        CloseCase{"DeletedWhileOpen", false, [](QDialog *d, auto &) { delete d; }, QDialog::Rejected, false},
        CloseCase{"ItsPageGoesAway", false, [](QDialog *, auto &context) { context.reset(); }, QDialog::Rejected,
                  true}),
    [](const ::testing::TestParamInfo<CloseCase> &info) { return std::string(info.param.name); });

TEST(DialogWaitTest, AGoneDialogAnswersRejectedAtOnce)
{
    Waiting none;
    auto task = awaitDialog(nullptr, nullptr, &none);
    // Checked without running any events: with no dialog the wait doesn't suspend, so the caller
    // has finished before awaitDialog returns.
    EXPECT_EQ(none.resumed, 1);
    EXPECT_EQ(none.result, QDialog::Rejected);
}

// An AppDialog deletes itself after closing, so reading "typed" back shows that the deletion waits
// for the caller. The context is null here: a wait needn't be tied to a page.
TEST(DialogWaitTest, AnAwaitedAppDialogWaitsForItsCallerBeforeGoing)
{
    QWidget window;
    window.show();
    auto *dialog = new AppDialog(&window, QStringLiteral("Title"));
    auto *line = new QLineEdit(QStringLiteral("typed"));
    dialog->addContent(line);
    dialog->addWideButton(QStringLiteral("OK"));
    dialog->open();
    Waiting waiting;
    auto task = awaitDialog(dialog, nullptr, &waiting);
    // The button was added without a result code, and its click must still close the dialog as
    // Accepted.
    dialog->findChild<QPushButton *>()->click();
    ASSERT_TRUE(waitUntil([&] { return waiting.resumed > 0; }));
    EXPECT_EQ(waiting.result, QDialog::Accepted);
    EXPECT_EQ(waiting.readBack, QStringLiteral("typed"));
}

// The counterpart of the test above: with no caller to wait for, closing alone must lead to
// deletion.
TEST(DialogWaitTest, AnAppDialogNobodyAwaitsDeletesItself)
{
    QWidget window;
    window.show();
    QPointer<AppDialog> dialog = new AppDialog(&window, QStringLiteral("Title"));
    dialog->addWideButton(QStringLiteral("OK"));
    dialog->open();
    dialog->findChild<QPushButton *>()->click();
    EXPECT_TRUE(waitUntil([&] { return dialog.isNull(); }));
}

// ---- any signal ----

class Sender : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // The shape of what nextSignal gives follows the signal's arguments: one comes as the plain
    // value, two as a tuple, and for none only has_value() tells that the signal came.
    void one(const QString &text);
    void two(int a, const QString &b);
    void none();
};

// Awaits a task of any result type and stores what it gives. The result is stored before the count
// goes up, so a test that sees resumed above 0 may read *out.
template <typename T>
QCoro::Task<> record(QCoro::Task<T> task, std::optional<T> *out, int *resumed)
{
    *out = co_await std::move(task);
    ++*resumed;
}

// Runs up to its await when called, so the signal is already being listened for when the caller
// gets the task.
QCoro::Task<std::optional<QString>> nextOne(Sender *s)
{
    co_return co_await nextSignal(s, &Sender::one);
}

TEST(SignalWaitTest, ASenderDeletedRightAfterEmittingStillDelivers)
{
    auto *sender = new Sender;
    // The outer optional tells whether the caller resumed, the inner one whether a signal came.
    std::optional<std::optional<QString>> got;
    int resumed = 0;
    auto task = record(nextOne(sender), &got, &resumed);
    Q_EMIT sender->one(QStringLiteral("hello"));
    // The sender goes before the test runs the event loop again, so the answer must not need it
    // any more.
    delete sender;
    ASSERT_TRUE(waitUntil([&] { return resumed > 0; }));
    nothingHappensFor(20);
    EXPECT_EQ(resumed, 1) << "resumed once only";
    EXPECT_EQ(*got, QStringLiteral("hello"));
}

TEST(SignalWaitTest, ASenderGoneBeforeItEmitsGivesNothing)
{
    auto *sender = new Sender;
    std::optional<std::optional<QString>> got;
    int resumed = 0;
    auto task = record(nextOne(sender), &got, &resumed);
    // Deletion alone has to end the wait; otherwise the caller would stay suspended for good, as
    // no signal can come any more.
    delete sender;
    ASSERT_TRUE(waitUntil([&] { return resumed > 0; }));
    EXPECT_EQ(resumed, 1);
    EXPECT_FALSE(got->has_value());
}

TEST(SignalWaitTest, OnlyTheFirstEmissionCountsAndSeveralArgumentsComeAsATuple)
{
    Sender sender;
    int resumed = 0;
    std::optional<std::tuple<int, QString>> got;
    // The captures live in the lambda object and not in the coroutine, so the lambda needs a name
    // and must outlive the task. Calling a temporary would leave the references dangling after the
    // first suspension.
    auto body = [&]() -> QCoro::Task<> {
        got = co_await nextSignal(&sender, &Sender::two);
        ++resumed;
    };
    auto task = body();
    Q_EMIT sender.two(1, QStringLiteral("a"));
    // Must reach nothing: the answer stays (1, "a") and the count stays 1.
    Q_EMIT sender.two(2, QStringLiteral("b"));
    ASSERT_TRUE(waitUntil([&] { return resumed > 0; }));
    nothingHappensFor(20);
    EXPECT_EQ(resumed, 1) << "resumed once only";
    ASSERT_TRUE(got);
    EXPECT_EQ(std::get<0>(*got), 1);
    EXPECT_EQ(std::get<1>(*got), QStringLiteral("a"));

    // Turns true only if the wait ended with a signal, so it also rules out an empty answer.
    bool none = false;
    auto empty = [&]() -> QCoro::Task<> {
        none = (co_await nextSignal(&sender, &Sender::none)).has_value();
    };
    auto second = empty();
    Q_EMIT sender.none();
    EXPECT_TRUE(waitUntil([&] { return none; }));
}

// A wait with a time limit: the signal, when it comes first, else nothing
// once the time is up; either way the caller resumes once, and what comes
// later reaches nothing.
TEST(SignalWaitTest, ATimeLimitEndsTheWaitOnceWithNothing)
{
    using namespace std::chrono_literals;
    const struct {
        const char *name;
        bool emitInTime;
        std::optional<QString> expected;
    } cases[] = {
        {"the signal first", true, QStringLiteral("in time")},
        {"the time first", false, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Sender sender;
        int resumed = 0;
        std::optional<QString> got;
        auto body = [&]() -> QCoro::Task<> {
            got = co_await nextSignal(&sender, &Sender::one, 100ms);
            ++resumed;
        };
        auto task = body();
        // Without this emission nothing but the 100 ms limit can resume the caller.
        if (c.emitInTime)
            Q_EMIT sender.one(QStringLiteral("in time"));
        ASSERT_TRUE(waitUntil([&] { return resumed > 0; }));
        // Sent in both rows, after the wait has ended by signal or by time; it must not change
        // got.
        Q_EMIT sender.one(QStringLiteral("late"));
        // Longer than the 100 ms limit, so a timer still running after the signal came first would
        // fire within it and show as a second resumption.
        nothingHappensFor(200);
        EXPECT_EQ(resumed, 1) << "resumed once only";
        EXPECT_EQ(got, c.expected);
    }
}

// listen() catches a signal sent between it and the await, which then does
// not suspend.
TEST(SignalWaitTest, ListeningBeforeTheAwaitCatchesASignalSentInBetween)
{
    using namespace std::chrono_literals;
    Sender sender;
    int resumed = 0;
    std::optional<QString> got;
    auto body = [&]() -> QCoro::Task<> {
        // Kept in a variable so that listen() can be called before the await. The limit is long
        // enough not to run out during the test, so an answer can only come from the signal.
        auto waiter = nextSignal(&sender, &Sender::one, 10s);
        waiter.listen();
        // Sent before the co_await, so without listen() nobody would be connected yet and the
        // signal would be lost.
        Q_EMIT sender.one(QStringLiteral("early"));
        got = co_await std::move(waiter);
        ++resumed;
    };
    auto task = body();
    ASSERT_TRUE(waitUntil([&] { return resumed > 0; }));
    nothingHappensFor(20);
    EXPECT_EQ(resumed, 1) << "resumed once only";
    EXPECT_EQ(got, QStringLiteral("early"));
}

} // namespace

} // namespace test_awaited

#include "test_awaited.moc"
