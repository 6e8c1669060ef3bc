/*
 * Clicks and types on the dimmed window around application dialogs, and checks which dialogs close
 * and that the page below gets no input. A parameterised test opens one dialog per table row
 * through open(), waits for it by name, clicks beside it and compares the outcome with the row's
 * closes flag. Three further tests use the same fixture without a parameter: the window taking
 * clicks again, two stacked dialogs, and the activation. A dialog that may be deleted while the
 * test still asks about it is held in a QPointer.
 */
#include "ui/frame_fixture.h"

#include "page/home/side_panel.h"
#include "support/click_beside.h"
#include "support/wait_until.h"
#include "widget/kit/custom_button_with_dialog.h"
#include "controller/detached.h"
#include "widget/kit/loading_dialog.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <optional>

namespace trevalo::testing {
namespace {

struct BesideCase {
    const char *what;
    const char *dialog;
    bool closes;
};

void PrintTo(const BesideCase &c, std::ostream *os) { *os << c.what; }

// Opens each dialog over the page; keeps what holds one open.
struct Opened {
    // Filled by the progress row alone. That dialog stays open as long as its guard lives, so the
    // guard has to outlast open().
    std::optional<LoadingDialogGuard> progress;
};

class OutsideClickTest : public FrameTest, public ::testing::WithParamInterface<BesideCase> {
protected:
    // Picks the dialog by the row's label. The start error row matches no branch, because building
    // the frame already brought its dialog up.
    void open(const QString &what, QWidget *page, Opened &held)
    {
        if (what == QLatin1String("exit"))
            startDetached(askToExit(page), "Asking to exit");
        else if (what == QLatin1String("no permission"))
            dialogNoPermisions(page, QStringLiteral("Not yours."));
        else if (what == QLatin1String("information"))
            (new CustomButtonWithDialogWidget(QStringLiteral("Weight"), QStringLiteral("Kilograms."), page))->click();
        else if (what == QLatin1String("progress"))
            held.progress.emplace(loadingDialog(page));
    }
};

TEST_P(OutsideClickTest, AClickOnTheDimmedWindowClosesOnlyTheDialogsThatAllowIt)
{
    const BesideCase row = GetParam();
    const bool startError = QLatin1String(row.dialog) == QLatin1String("startErrorDialog");
    if (startError) {
        // Has to be set before makeFrame(), since the dialog appears as the frame starts up.
        fakes.connectivity->connected = false;
        makeFrame();
    } else {
        makeQuietFrame();
    }
    QWidget *page = navigator().currentPage();
    ASSERT_NE(page, nullptr);
    // Under the click point: the page beneath must not get it.
    auto *underneath = new QPushButton(QStringLiteral("Beneath"), page);
    underneath->setGeometry(0, 0, 60, 40);
    underneath->show();
    // A focused push button is clicked by Space, so a leaked key would show up in the spy just as
    // a leaked click would.
    underneath->setFocus();
    QSignalSpy pressed(underneath, &QPushButton::clicked);

    Opened held;
    open(QLatin1String(row.what), page, held);
    AppDialog *dialog = nullptr;
    // The exit question is started detached, so its dialog may not exist yet when open() returns;
    // the predicate stores the pointer as soon as the lookup finds it.
    ASSERT_TRUE(waitUntil([&] { return (dialog = openDialog(QLatin1String(row.dialog))) != nullptr; }));
    QPointer<AppDialog> guard(dialog);
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(dialog);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->state().modal) << "a screen reader hears it is modal";

    // Keys sent to the window beneath do not reach it either.
    QTest::keyClick(windowBeside(dialog), Qt::Key_Space);
    clickBeside(dialog);
    if (row.closes) {
        // Closing may hide the dialog or delete it. The null test comes first so that isVisible()
        // is not called through a null pointer.
        EXPECT_TRUE(waitUntil([&] { return guard.isNull() || !guard->isVisible(); }));
    } else {
        nothingHappensFor(100);
        EXPECT_TRUE(guard && guard->isVisible()) << "a click beside it closed it";
    }
    EXPECT_EQ(pressed.count(), 0) << "the page beneath got the input";
    EXPECT_TRUE(fakes.process->exitCodes.empty()) << "closed beside, the exit question answers No";
    held.progress.reset();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, OutsideClickTest,
                         ::testing::Values(BesideCase{"exit", "exitDialog", true},
                                           BesideCase{"no permission", "noPermissionDialog", true},
                                           BesideCase{"information", "infoDialog", true},
                                           BesideCase{"progress", "loadingDialog", false},
                                           BesideCase{"start error", "startErrorDialog", false}),
                         [](const auto &info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "no permission" becomes "nopermission".
                             QString name = QString::fromLatin1(info.param.what);
                             name.remove(QLatin1Char(' '));
                             return name.toStdString();
                         });

TEST_F(OutsideClickTest, AfterTheDialogTheWindowTakesClicksAgain)
{
    makeQuietFrame();
    QWidget *page = navigator().currentPage();
    auto *underneath = new QPushButton(QStringLiteral("Beneath"), page);
    underneath->setGeometry(0, 0, 60, 40);
    underneath->show();
    QSignalSpy pressed(underneath, &QPushButton::clicked);
    AppDialog *dialog = dialogNoPermisions(page, QStringLiteral("Not yours."));
    ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
    clickBeside(dialog);
    // The second click must wait until the dialog is gone, or it would count as another click
    // beside it.
    ASSERT_TRUE(waitUntil([&] { return !openDialog(QStringLiteral("noPermissionDialog")); }));
    // Sent to the window, not to the button, so it takes the normal route to the widget at (4, 4),
    // a point inside the 60 by 40 button.
    QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(pressed.count(), 1);
}

// A dialog over another: a click on the one beneath is a click beside the
// top one, which alone closes; the next click beside closes the other.
TEST_F(OutsideClickTest, AClickOnADialogBeneathClosesOnlyTheOneOverIt)
{
    makeQuietFrame();
    QWidget *page = navigator().currentPage();
    QPointer<AppDialog> beneath = dialogNoPermisions(page, QStringLiteral("First."));
    QPointer<AppDialog> over = dialogNoPermisions(page, QStringLiteral("Second."));
    ASSERT_TRUE(waitUntil([&] { return beneath->isVisible() && over->isVisible(); }));
    QWindow *first = beneath->windowHandle();
    // The point is in the lower dialog's own coordinates: for a window of 300 by 200 it is (150,
    // 190).
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(first->width() / 2, first->height() - 10));
    ASSERT_TRUE(waitUntil([&] { return over.isNull() || !over->isVisible(); }));
    nothingHappensFor(100);
    EXPECT_TRUE(beneath && beneath->isVisible()) << "the click went through to the dialog beneath";
    clickBeside(beneath);
    EXPECT_TRUE(waitUntil([&] { return beneath.isNull() || !beneath->isVisible(); }));
}

// The window beneath gives the activation back to the dialog over it.
TEST_F(OutsideClickTest, TheWindowBeneathHandsTheActivationBack)
{
    makeQuietFrame();
    auto *dialog = dialogNoPermisions(navigator().currentPage(), QStringLiteral("Not yours."));
    ASSERT_TRUE(waitUntil([&] { return dialog->isActiveWindow(); }));
    frame->activateWindow();
    nothingHappensFor(100);
    EXPECT_TRUE(dialog->isActiveWindow());
    // With no focus widget the left side is null, and the check fails instead of crashing.
    EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->window() : nullptr, dialog)
        << "the keys stay in the dialog";
}

} // namespace
} // namespace trevalo::testing
