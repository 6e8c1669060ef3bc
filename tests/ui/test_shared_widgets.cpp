/*
 * Checks the shared widgets one by one: snack messages, progress and message dialogs, toggle
 * button groups, card pages, text elision and the style sheets of both themes. The fixture turns
 * connectivity off, and tests that need the application window call quietFrame(), which builds the
 * frame and hides the start error dialog. Other widgets are shown in a form or page on the stack.
 * Where layout or a timer is involved, a test waits for the condition before it compares sizes or
 * visibility.
 */
#include "ui/frame_fixture.h"

#include "support/click_beside.h"

#include "controller/post_services.h"
#include "generated/l10n.h"
#include "page/users/faq_page.h"
#include "page/users/version_change_log_page.h"
#include "styles/app_theme.h"
#include "widget/kit/custom_button_with_dialog.h"
#include "widget/kit/custom_snack_bar.h"
#include "widget/kit/custom_toggle_buttons.h"
#include "widget/kit/elided_label.h"
#include "widget/kit/expandable_card.h"
#include "widget/kit/loading_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoro/QCoroTimer>

#include <algorithm>
#include <cstdlib>

namespace test_shared_widgets {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

class SharedWidgetTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        fakes.connectivity->connected = false; // the splash stops at its dialog
    }

    // The wait's result is not checked: if the dialog does not come, the null test below skips the
    // hide and the frame is returned as it is.
    StartApp &quietFrame(QSize size = {420, 720})
    {
        makeFrame(size);
        waitUntil([&] { return openDialog("startErrorDialog") != nullptr; });
        // Out of the way: only the widgets under test remain.
        if (AppDialog *dialog = openDialog("startErrorDialog"))
            dialog->hide();
        return *frame;
    }

    static void pressEscape(QWidget *widget)
    {
        // Sent straight to the widget, whatever has the focus. sendEvent() delivers before it
        // returns, so the event can live on the stack.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
    }
};

TEST_F(SharedWidgetTest, SnackMessagesQueueAndEachStaysThreeSecondsOrUntilClosed)
{
    showCustomSnackBar(QStringLiteral("dropped: no frame yet"));

    quietFrame();
    ScaffoldMessenger *area = frame->messenger();
    // Empty here shows that the message sent before the frame existed was not queued for it.
    EXPECT_EQ(area->currentMessage(), QString());

    showCustomSnackBar(QStringLiteral("first"));
    showCustomSnackBar(QStringLiteral("second"));
    EXPECT_EQ(area->currentMessage(), QStringLiteral("first"));
    EXPECT_EQ(area->waitingCount(), 1);
    EXPECT_TRUE(area->isVisible());
    EXPECT_EQ(area->geometry().bottom(), frame->rect().bottom()) << "at the foot of the window";

    // The close button hides the one on screen; the next follows.
    auto *close = area->currentNotice()->findChild<QToolButton *>(QStringLiteral("snackBarClose"));
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_EQ(area->currentMessage(), QStringLiteral("second"));
    EXPECT_EQ(area->waitingCount(), 0);

    // Timed from the moment "second" comes up, as closing "first" brought it on at once; the time
    // "first" was on screen does not count.
    QElapsedTimer shown;
    shown.start();
    ASSERT_TRUE(waitUntil([&] { return area->currentMessage().isEmpty(); }));
    // 100 ms under three seconds, to allow for a timer that fires a little early and for the clock
    // starting after the message was shown.
    EXPECT_GE(shown.elapsed(), 2900);
    EXPECT_FALSE(area->isVisible());
}

TEST_F(SharedWidgetTest, ALongSnackMessageWrapsLeftOfTheCloseButtonAsPlainText)
{
    quietFrame();
    // 16 characters that look like markup, then 12 times 22 characters: 280 in all, far more than
    // one line of the 420 wide window holds.
    const QString text = QStringLiteral("<b>not bold</b> ") + QString(QStringLiteral("a rather long message ")).repeated(12);
    showCustomSnackBar(text);
    QFrame *notice = frame->messenger()->currentNotice();
    ASSERT_NE(notice, nullptr);
    auto *label = notice->findChild<QLabel *>(QStringLiteral("snackBarText"));
    auto *close = notice->findChild<QToolButton *>(QStringLiteral("snackBarClose"));
    ASSERT_TRUE(label && close);
    // Laid out once shown.
    ASSERT_TRUE(waitUntil([&] { return label->height() > 2 * label->fontMetrics().height(); })) << "it never wraps";
    // Showing the tags unchanged needs the plain text format; a QLabel left on automatic detection
    // would take this for rich text.
    EXPECT_EQ(label->text(), text);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_TRUE(label->wordWrap());
    EXPECT_GT(label->height(), 2 * label->fontMetrics().height()) << "it wraps";
    EXPECT_LE(label->geometry().right(), close->geometry().left());
    EXPECT_GE(close->geometry().right(), notice->width() - 16) << "the close button stays at the right";
}

TEST_F(SharedWidgetTest, TheProgressDialogRefusesEscapeClosingAndClicksBesideAndGoesWithItsGuard)
{
    quietFrame();
    QPointer<AppDialog> dialog;
    {
        LoadingDialogGuard guard = loadingDialog(frame->navigator());
        dialog = guard.dialog();
        ASSERT_TRUE(dialog && dialog->isVisible());
        // Three ways to close it, each of which the dialog has to refuse while the guard lives;
        // the pause gives a delayed close time to show.
        clickBeside(dialog);
        pressEscape(dialog);
        dialog->close();
        nothingHappensFor(100);
        EXPECT_TRUE(dialog->isVisible());
    }
    // Hidden as soon as the guard is destroyed, while the deletion may need a turn of the event
    // loop, hence the wait that follows.
    EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
    EXPECT_TRUE(waitUntil([&] { return dialog.isNull(); }));
}

TEST_F(SharedWidgetTest, TheProgressDialogClosesWhenTheWorkFails)
{
    quietFrame();
    QPointer<AppDialog> dialog;
    // The captures live in the lambda object, not in the coroutine, so work stays a named variable
    // until runTask() is done.
    auto work = [&]() -> QCoro::Task<void> {
        LoadingDialogGuard guard = loadingDialog(frame->navigator());
        dialog = guard.dialog();
        // Suspends once, so the exception comes after the coroutine has been resumed. Leaving the
        // scope by the throw destroys the guard, which is what closes the dialog.
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        throw std::runtime_error("request failed");
    };
    EXPECT_THROW(runTask(work()), std::runtime_error);
    EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
}

TEST_F(SharedWidgetTest, TheNoPermissionDialogShowsTheMessageAndClosesWithItsButtonOrEscape)
{
    quietFrame();
    for (const bool byButton : {true, false}) {
        QPointer<AppDialog> dialog = dialogNoPermisions(frame->navigator(), QStringLiteral("Only <i>trainers</i>"));
        ASSERT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->title(), S::current().dialogWarningTitle());
        auto *message = dialog->findChild<QLabel *>(QStringLiteral("dialogMessage"));
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->text(), QStringLiteral("Only <i>trainers</i>"));
        EXPECT_EQ(message->textFormat(), Qt::PlainText);
        const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
        ASSERT_EQ(buttons.size(), 1);
        EXPECT_EQ(buttons.first()->text(), S::current().buttonClose());
        if (byButton)
            buttons.first()->click();
        else
            pressEscape(dialog);
        // Looked at without a wait: closing has to hide the dialog at once, and must not delete it
        // yet, as the pointer is still used here.
        EXPECT_FALSE(dialog->isVisible());
    }
}

TEST_F(SharedWidgetTest, TheInformationButtonOpensItsDialogAtMost800Wide)
{
    for (const int windowWidth : {1280, 420}) {
        quietFrame(QSize(windowWidth, 720));
        auto *button = new CustomButtonWithDialogWidget(QStringLiteral("Weight"), QStringLiteral("Updated by checks."),
                                                        frame->navigator()->currentPage());
        button->click();
        AppDialog *dialog = openDialog("infoDialog");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title(), QStringLiteral("Weight"));
        EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("dialogMessage"))->text(), QStringLiteral("Updated by checks."));
        EXPECT_EQ(dialog->findChildren<QPushButton *>().first()->text(), S::current().buttonOk());
        // Window 1280: min(800, 1248) = 800. Window 420: min(800, 388) = 388, which leaves 32
        // pixels of the window's width free.
        EXPECT_EQ(dialog->width(), std::min(800, windowWidth - 32));
        pressEscape(dialog);
        EXPECT_FALSE(dialog->isVisible());
        frame.reset();
    }
}

TEST_F(SharedWidgetTest, ToggleButtonsShareTheWidthAndReportEveryPress)
{
    QWidget form;
    std::vector<int> pressed;
    ToggleButtonGroup *group = customToggleButtons(&form, QIcon(), {false, true, false},
                                                   [&](int index) { pressed.push_back(index); },
                                                   {QStringLiteral("Low"), QStringLiteral("Mid"), QStringLiteral("High")},
                                                   QStringLiteral("Level"));
    // Three buttons of 100 take 300 of the 310 pixels; the remaining 10 are not part of a button.
    group->resize(310, group->sizeHint().height());
    form.show();
    group->show();
    const auto shared = [group] {
        const QList<QPushButton *> buttons = group->buttons();
        return std::all_of(buttons.begin(), buttons.end(), [](const QPushButton *b) { return b->width() == 100; });
    };
    // The widths settle once the form is laid out. The loop that follows repeats the check so that
    // a failure names the actual width.
    EXPECT_TRUE(waitUntil(shared));
    for (QPushButton *button : group->buttons())
        EXPECT_EQ(button->width(), 100);
    EXPECT_EQ(group->buttons().first()->height(), 56);

    group->buttons().at(1)->click(); // selected already: still reported
    group->buttons().at(2)->click();
    EXPECT_EQ(pressed, (std::vector<int>{1, 2}));
    EXPECT_EQ(group->selection(), (QList<bool>{false, true, false})) << "the caller decides the selection";
    group->setSelection({false, false, true});
    EXPECT_TRUE(group->buttons().at(2)->isChecked());
}

TEST_F(SharedWidgetTest, AToggleWordWiderThanItsButtonIsElidedNotClipped)
{
    QWidget form;
    ToggleButtonGroup *group = customToggleButtons(
        &form, QIcon(), {false, false, false}, [](int) {},
        {QStringLiteral("Beginner"), QStringLiteral("Intermediate"), QStringLiteral("(Experienced)")},
        QStringLiteral("Level"));
    // An equal share is at most 66 pixels per button, which the longest word has to overflow for
    // this test to mean anything.
    group->resize(200, group->sizeHint().height());
    form.show();
    QPushButton *last = group->buttons().at(2);
    QLabel *text = last->findChild<QLabel *>();
    ASSERT_NE(text, nullptr);
    // Elided once laid out at its width.
    EXPECT_TRUE(waitUntil([text] { return text->text().endsWith(QChar(0x2026)); }));
    // Elided text may hold several lines, and each has to fit by itself; the width of the whole
    // string would say nothing.
    for (const QString &line : text->text().split(u'\n'))
        EXPECT_LE(text->fontMetrics().horizontalAdvance(line), text->contentsRect().width()) << line.toStdString();
    EXPECT_TRUE(text->text().startsWith(u'(')) << text->text().toStdString();
    EXPECT_TRUE(text->text().endsWith(QChar(0x2026))) << text->text().toStdString();
}

TEST(ElideToLinesTest, EachLineFitsAndOnlyWhatOverflowsIsElided)
{
    const QFont font;
    const QFontMetrics metrics(font);
    const int wide = metrics.horizontalAdvance(QStringLiteral("(Experienced)"));
    EXPECT_EQ(elideToLines(QStringLiteral("(Experienced)"), font, wide + 2, 2), QStringLiteral("(Experienced)"));
    // Half the width: a single word has no place to break, so the second allowed line is not used
    // and the word is cut.
    const QString narrow = elideToLines(QStringLiteral("(Experienced)"), font, wide / 2, 2);
    EXPECT_TRUE(narrow.endsWith(QChar(0x2026))) << narrow.toStdString();
    EXPECT_FALSE(narrow.contains(u'\n'));
    EXPECT_LE(metrics.horizontalAdvance(narrow), wide / 2);
    // A long word on the first of two lines, a short one on the second.
    const QString two = elideToLines(QStringLiteral("(Experienced) pro"), font, wide / 2, 2);
    // The space is the break: the long word is cut on line one, and "pro" fits whole on line two.
    ASSERT_EQ(two.split(u'\n').size(), 2) << two.toStdString();
    EXPECT_TRUE(two.split(u'\n').at(0).endsWith(QChar(0x2026)));
    EXPECT_EQ(two.split(u'\n').at(1), QStringLiteral("pro"));
}

TEST_F(SharedWidgetTest, ToggleButtonsShowCustomChildrenInsteadOfTheTexts)
{
    QWidget form;
    ToggleButtonGroup::Options options;
    for (int i = 0; i < 3; ++i) {
        auto *child = new QLabel(QStringLiteral("child %1").arg(i));
        child->setObjectName(QStringLiteral("child"));
        // Created without a parent; the checks below find each one inside its button, so the group
        // has taken it over.
        options.customChildren.append(child);
    }
    options.height = 80;
    options.isEditing = false;
    ToggleButtonGroup *group = customToggleButtons(&form, QIcon(), {true, false, false}, [](int) {},
                                                   {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
                                                   QStringLiteral("Pick"), options);
    for (int i = 0; i < 3; ++i) {
        QPushButton *button = group->buttons().at(i);
        const QList<QLabel *> labels = button->findChildren<QLabel *>();
        // Exactly one label: with a custom child, the text A, B or C gets no label of its own.
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.first()->text(), QStringLiteral("child %1").arg(i));
        EXPECT_EQ(button->height(), 80);
        EXPECT_EQ(button->property("editing").toString(), QStringLiteral("false"));
    }
}

TEST_F(SharedWidgetTest, TheFaqPageShowsItsThreeQuestionsClosed)
{
    FAQPage page;
    EXPECT_EQ(page.title(), S::current().userSectionFAQs());
    const S &s = S::current();
    // Question 5 comes third: the numbers in the text names are not positions on the page.
    const QStringList expected = {s.FAQ1question(), s.FAQ2question(), s.FAQ5question()};
    ASSERT_EQ(page.cards().size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(page.cards().at(i)->title(), expected.at(i));
        EXPECT_FALSE(page.cards().at(i)->isExpanded());
    }
    EXPECT_EQ(page.cards().at(1)->text(), s.FAQ2answer());
}

TEST_F(SharedWidgetTest, TheChangeLogShowsFourteenVersionsNewestFirstAndOpen)
{
    VersionChangeLogPage page;
    EXPECT_EQ(page.title(), S::current().appVersionChangeLogTitle());
    ASSERT_EQ(page.cards().size(), 14);
    EXPECT_EQ(page.cards().first()->title(), QStringLiteral("v2.0.1"));
    EXPECT_EQ(page.cards().last()->title(), QStringLiteral("v1.0.0"));
    EXPECT_TRUE(page.cards().first()->isExpanded());
    // Starts at 1, as only the newest version is open on arrival. Opening the last one by hand
    // shows that a closed card still reacts.
    for (qsizetype i = 1; i < page.cards().size(); ++i)
        EXPECT_FALSE(page.cards().at(i)->isExpanded());
    page.cards().last()->toggle();
    EXPECT_TRUE(page.cards().last()->isExpanded());
}

TEST_F(SharedWidgetTest, TheCardListIsAtMost800WideAndCentred)
{
    for (const int width : {1200, 420}) {
        FAQPage page;
        page.resize(width, 700);
        page.show();
        QWidget *list = page.list();
        // The width is read from the viewport and not from the page, since a vertical scroll bar
        // can take its share.
        const auto viewport = [&page] { return static_cast<QScrollArea *>(page.body())->viewport()->width(); };
        const auto centred = [&] {
            // Allows 8 pixels off centre: a scroll bar 14 wide on one side, for example, moves the
            // middle by 7.
            return std::abs(list->mapTo(&page, list->rect().center()).x() - page.width() / 2) <= 8;
        };
        EXPECT_TRUE(waitUntil([&] { return list->width() == std::min(800, viewport()) && centred(); }));
        EXPECT_EQ(list->width(), std::min(800, viewport())) << width;
        const QPoint centre = list->mapTo(&page, list->rect().center());
        EXPECT_NEAR(centre.x(), page.width() / 2, 8) << width;
    }
}

TEST(OrderedTextsTest, ARepeatedTitleKeepsItsPlaceAndTakesTheLaterText)
{
    OrderedTexts texts;
    texts.insert(QStringLiteral("a"), QStringLiteral("1"));
    texts.insert(QStringLiteral("b"), QStringLiteral("2"));
    texts.insert(QStringLiteral("a"), QStringLiteral("3"));
    // The second "a" replaces 1 with 3 in the first place instead of adding a third entry.
    const std::vector<std::pair<QString, QString>> expected = {{"a", "3"}, {"b", "2"}};
    EXPECT_EQ(texts.entries(), expected);
}

// A style sheet Qt cannot read is only reported as a warning: catch it.
TEST_F(SharedWidgetTest, BothThemesStyleEveryWidgetKindWithoutStyleSheetErrors)
{
    // Static, because a message handler is a plain function pointer: the lambda can have no
    // captures, and a static needs none. Cleared first, since it outlives one run of the test.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        // By enum value this takes in critical, fatal and info messages too, as QtInfoMsg is the
        // highest; the check at the end narrows it to texts with "style".
        if (type >= QtWarningMsg)
            warnings << text;
    });
    for (const AppTheme &theme : {lightTheme(), darkTheme()}) {
        applyTheme(theme);
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        auto *check = new QCheckBox(QStringLiteral("check"));
        check->setChecked(true);
        auto *toggle = new QCheckBox(QStringLiteral("switch"));
        // Set before the widget is shown: selectors on a property are evaluated when the widget is
        // polished, and a later change would need another polish.
        toggle->setProperty(style::kSwitch, true);
        auto *outlined = new QPushButton(QStringLiteral("outlined"));
        outlined->setProperty(style::kVariant, "outlined");
        auto *tabs = new QTabWidget;
        tabs->addTab(new QWidget, QStringLiteral("tab"));
        for (QWidget *w : std::initializer_list<QWidget *>{new QPushButton(QStringLiteral("raised")), outlined, check,
                                                           toggle, new QRadioButton(QStringLiteral("radio")),
                                                           new QLineEdit, new QComboBox, new QSlider(Qt::Horizontal),
                                                           new QProgressBar, tabs, new QToolButton})
            layout->addWidget(w);
        host.show();
        // What the styles report, they report while shown.
        nothingHappensFor(50);
        // Renders the host into a pixmap, so the painting code runs even if no paint event came
        // during the pause.
        host.grab();
    }
    // Put back before the results are checked. No ASSERT stands between the install and this line,
    // as its early return would leave the handler in place for later tests.
    qInstallMessageHandler(previous);
    for (const QString &warning : warnings)
        EXPECT_FALSE(warning.contains(QStringLiteral("style"), Qt::CaseInsensitive)) << warning.toStdString();
}

} // namespace

} // namespace test_shared_widgets
