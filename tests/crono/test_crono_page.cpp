// The stopwatch page: its stored settings and form, the start, the running
// view with its times and counts read as typed in either direction, the
// cues, and the finish dialog against a routed backend.

#include "controller/formatting.h"
#include "controller/post_services.h"
#include "controller/shared_preferences.h"
#include "crono/crono_catalogue.h"
#include "crono/crono_test_support.h"
#include "generated/l10n.h"
#include "page/crono/crono_engine.h"
#include "page/crono/crono_form.h"
#include "page/crono/crono_page.h"
#include "page/crono/crono_widgets.h"
#include "routes/app_routes.h"
#include "styles/app_theme.h"
#include "support/painted_reading.h"
#include "support/reading_languages.h"
#include "ui/frame_fixture.h"
#include "widget/kit/custom_image_widget.h"
#include "widget/kit/display_support.h"
#include "widget/kit/outlined_field.h"
#include "widget/kit/page_scaffold.h"

#include <QAction>
#include <QBuffer>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <optional>

namespace test_crono_page {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Shared by server.route() and dayRequests(), so the path that gets a canned answer is also the
// path being counted.
const QByteArray kSetDayMeal = "/wp-json/trevalo/v2/set-current-day-meal";

// Three strength sets of 160 seconds and four cardio intervals of 240 make 1440 seconds; the
// default warm-up and stretching of 300 each bring it to 2040. The expected durations below rest
// on these sums, so changing a scheme here changes them too.
TrainingDay twoEntryDay()
{
    return TrainingDay(QStringLiteral("Lunes"), {entry(kStrengthId, "12-10-8"), entry(kCardioId, "4")});
}

// Drives a real CronoPage inside a Navigator. Tests reach the page through open() or started(),
// move time with tick(), and read the results from the engine, the widgets, the collected snack
// messages and the requests the server counted.
class CronoPageTest : public FrameTest {
protected:
    // The base fixture comes up first, then the catalogue, which pages read. The plain widget
    // pushed last becomes the bottom page, so a CronoPage always has something beneath it to
    // return to and leaving it brings the depth back to 1.
    void SetUp() override
    {
        FrameTest::SetUp();
        catalogue.emplace();
        // The sink captures this fixture, so TearDown() has to replace it before the fixture goes.
        setSnackSink([this](const QString &message) { snacks.push_back(message); });
        globalToken = QStringLiteral("tok-1");
        globalCurrentUser.userUsername = QStringLiteral("ana");
        nav.setRoutes(AppRoutes::routes());
        nav.resize(420, 900);
        nav.show();
        nav.push(new QWidget);
    }

    // Undoes SetUp() in reverse. Popping may leave a page alive for a while, so the wait on
    // findChildren() has to succeed before catalogue.reset().
    void TearDown() override
    {
        while (nav.depth() > 1)
            nav.pop();
        // The popped pages go before the catalogue they read.
        EXPECT_TRUE(waitUntil([&] { return nav.findChildren<CronoPage *>().isEmpty(); }));
        setSnackSink({});
        catalogue.reset();
        FrameTest::TearDown();
    }

    // Returns once loading is over and the form is visible; touching the fields earlier could race
    // with the stored lengths being read. The navigator holds the page, so callers keep a plain
    // pointer, or a QPointer where the page may go during the test.
    CronoPage *open(TrainingDay day, bool isPlanDay, std::optional<int> number)
    {
        auto *page = new CronoPage(std::move(day), isPlanDay, number);
        nav.push(page);
        EXPECT_TRUE(waitUntil([page] { return !page->isLoading() && page->form()->isVisible(); }));
        return page;
    }

    // Opened and started with short lengths and no ends.
    CronoPage *started(TrainingDay day, bool isPlanDay = true, std::optional<int> number = 3)
    {
        CronoPage *page = open(std::move(day), isPlanDay, number);
        // Fields 0 and 1 are the warm-up and stretching lengths. At "0" neither end joins the run
        // list, so the run begins directly with the day's first entry and its 10 seconds of
        // preparation.
        for (int i : {0, 1})
            page->form()->field(i)->setText(QStringLiteral("0"));
        page->form()->startButton()->click();
        EXPECT_TRUE(waitUntil([page] { return page->isStarted() && page->dial()->isVisible(); }));
        return page;
    }

    // Each step moves the test clock by 1000 ms before calling the engine, so that the elapsed
    // time and the phase counters advance together. No real waiting is involved, which is why 161
    // seconds of training can pass in one call.
    void tick(CronoPage *page, int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            seams.clock->now += 1000;
            page->engine()->tick();
        }
    }

    // Looks from the window down, since the dialog need not be a child of the page. A closed
    // dialog can stay in the object tree until it is deleted, so hidden ones are skipped; null
    // means that none is showing.
    AppDialog *finishDialog() const
    {
        for (AppDialog *dialog : nav.window()->findChildren<AppDialog *>(QStringLiteral("finishDialog")))
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }

    // Gives null both for a missing dialog and for a missing button. Tests use the latter to prove
    // that a choice is not offered, and must check the dialog before they click.
    static QPushButton *dialogButton(AppDialog *dialog, const char *name)
    {
        return dialog ? dialog->findChild<QPushButton *>(QLatin1String(name)) : nullptr;
    }

    int dayRequests() const { return server.count(kSetDayMeal); }

    // Members are destroyed in reverse order: declared first, the seams outlive the navigator and
    // any page still in it.
    CronoSeams seams;
    // Optional so that its lifetime can be set by hand: built after FrameTest::SetUp() and dropped
    // before FrameTest::TearDown().
    std::optional<CronoCatalogue> catalogue;
    Navigator nav;
    std::vector<QString> snacks;
};

// ---- settings ----

TEST_F(CronoPageTest, ReadsTheStoredLengthsAndSound)
{
    // The seven texts are stored in the order of the CronoLengths fields: warm-up, stretching,
    // preparation, execution, rest, then the two cardio lengths. Both preferences must be written
    // before open(), because the page reads them while loading.
    runTask(UserPreferences().setCronoConfig({"120", "0", "5", "40", "60", "100", "30"}));
    runTask(UserPreferences().setVolumeApp(false));
    CronoPage *page = open(twoEntryDay(), true, 1);
    EXPECT_EQ(page->form()->lengths(), (CronoLengths{120, 0, 5, 40, 60, 100, 30}));
    EXPECT_EQ(page->form()->field(0)->text(), QStringLiteral("120"));
    EXPECT_FALSE(page->soundOn());
    EXPECT_EQ(page->objectName(), QStringLiteral("cronoPage"));
}

TEST_F(CronoPageTest, FieldsKeepFourDigitsAndSaveEmptyAsZero)
{
    CronoPage *page = open(twoEntryDay(), true, 1);
    OutlinedLineEdit *rest = page->form()->field(4);
    rest->setFocus();
    rest->setText(QStringLiteral("1234"));
    EXPECT_EQ(page->form()->lengths().rest, 1234);
    // A fifth digit empties the field instead of being dropped: "1234" followed by "5" leaves no
    // text, and the empty text counts as a rest of 0.
    typeInto(rest, QStringLiteral("5"));
    EXPECT_EQ(rest->text(), QString());
    EXPECT_EQ(page->form()->lengths().rest, 0);

    OutlinedLineEdit *warmUp = page->form()->field(0);
    // The clear symbol is the field's first action. It writes "0" rather than leaving the field
    // empty, though both read as a length of 0.
    warmUp->actions().first()->trigger(); // the clear symbol
    EXPECT_EQ(warmUp->text(), QStringLiteral("0"));
    EXPECT_EQ(page->form()->lengths().warmUp, 0);

    page->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !snacks.empty(); }));
    EXPECT_EQ(snacks.back(), QStringLiteral("Settings saved successfully."));
    // The two edited lengths, warm-up and rest, are stored as "0", the emptied field included; the
    // other five keep their defaults. Saving does not start the run.
    EXPECT_EQ(runTask(UserPreferences().getCronoConfig()),
              QStringList({"0", "300", "10", "60", "0", "180", "60"}));
    EXPECT_FALSE(page->isStarted());
}

// The refusal is reported through a snack message and the page stays on its form. The default
// warm-up and stretching do not make up for a day without entries.
TEST_F(CronoPageTest, ADayWithoutEntriesCannotStart)
{
    CronoPage *page = open(TrainingDay(QStringLiteral("Vacío"), {}), true, 1);
    page->form()->startButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !snacks.empty(); }));
    EXPECT_FALSE(page->isStarted());
    EXPECT_EQ(snacks.back(), QStringLiteral("No exercises configured for this day"));
}

TEST_F(CronoPageTest, TheTitleBarsArrowLeavesThePageBeforeTheStart)
{
    CronoPage *page = open(TrainingDay(QStringLiteral("Lunes"), {}), true, 1);
    // The click may delete the page, so the wait asks the guard first and after that merely
    // compares the pointer, without following it.
    QPointer<CronoPage> guard(page);
    auto *scaffold = page->findChild<PageScaffold *>();
    ASSERT_NE(scaffold, nullptr);
    ASSERT_TRUE(scaffold->backButton()->isVisible());
    scaffold->backButton()->click();
    ASSERT_TRUE(waitUntil([&] { return guard.isNull() || nav.currentPage() != page; }));
    EXPECT_EQ(nav.depth(), 1);
}

// ---- the run ----

TEST_F(CronoPageTest, StartShowsTheRunWithTheEstimate)
{
    CronoPage *page = open(twoEntryDay(), true, 1);
    page->form()->startButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page->isStarted(); }));
    // With the default lengths the list holds the warm-up, the day's two entries and the
    // stretching, which is also where the "1/4" below comes from.
    EXPECT_EQ(page->engine()->runList().size(), 4u);
    EXPECT_TRUE(page->timer().isActive());
    EXPECT_EQ(page->timer().timerType(), Qt::PreciseTimer);
    EXPECT_FALSE(page->saveButton()->isVisible());
    EXPECT_TRUE(page->soundButton()->isVisible());
    EXPECT_EQ(page->exercisePanel()->durationLabel()->text(), "Duration: " + isolated(QStringLiteral("00:34:00")));
    // Twelve seconds stay well within the 300 of the warm-up, so the phase and the entry count are
    // still those of the start.
    tick(page, 12);
    EXPECT_EQ(page->exercisePanel()->actualLabel()->text(), "Actual " + isolated(QStringLiteral("00:00:12")));
    EXPECT_EQ(page->dial()->phaseText(), QStringLiteral("Warm-up"));
    EXPECT_EQ(page->dial()->exerciseCount(), isolated(QStringLiteral("1/4")));
}

// The times after their labels, the counts on the dial and the schemes on
// the entry cards read as typed in Arabic too.
TEST_F(CronoPageTest, TimesCountsAndSchemesReadAsTyped)
{
    LanguageInForce inForce;
    for (const ReadingLanguage &language : kReadingLanguages) {
        SCOPED_TRACE(language.language);
        inForce.use(language);
        // A new page is built for each language, after inForce.use(), so that its texts and layout
        // direction come from that language. Without the two ends the estimate is 1440 seconds,
        // hence 00:24:00.
        CronoPage *page = started(twoEntryDay());
        tick(page, 12);
        EXPECT_EQ(page->layoutDirection(), language.direction);
        const QLabel *duration = page->exercisePanel()->durationLabel();
        const QLabel *actual = page->exercisePanel()->actualLabel();
        EXPECT_TRUE(readsAsTyped(duration, QStringLiteral("00:24:00"))) << duration->text().toStdString();
        EXPECT_TRUE(readsAsTyped(actual, QStringLiteral("00:00:12"))) << actual->text().toStdString();
        const CronoDial *dial = page->dial();
        const CronoEngine *engine = page->engine();
        // Taken from the engine rather than written out: for this day they come to "1/2" entries
        // and "1/3" sets.
        const QString entries = QStringLiteral("1/%1").arg(engine->runList().size());
        const QString sets = QStringLiteral("1/%1").arg(engine->getCantidadSeries());
        EXPECT_TRUE(readsAsTyped(dial->exerciseCount(), entries, dial->layoutDirection(), dial->font()));
        EXPECT_TRUE(readsAsTyped(dial->setCount(), sets, dial->layoutDirection(), dial->font()));
        const auto &cards = page->entryStrip()->cards();
        ASSERT_FALSE(cards.empty());
        auto *reps = cards.front()->findChild<SchemeText *>(QStringLiteral("entryReps"));
        ASSERT_NE(reps, nullptr);
        EXPECT_TRUE(paintsAsTyped(reps, QStringLiteral("12-10-8"))) << reps->text().toStdString();
        nav.pop();
        // The old page must be gone before the next language is put in force, or two pages would
        // exist side by side.
        ASSERT_TRUE(waitUntil([&] { return nav.findChildren<CronoPage *>().isEmpty(); }));
    }
}

TEST_F(CronoPageTest, RepaintsAndResizesPlayNoCue)
{
    CronoPage *page = started(twoEntryDay());
    // take() hands over the cues heard so far and empties the list, so whatever is found later was
    // played after this point.
    EXPECT_EQ(seams.sounds->take(), (std::vector<SoundCue>{SoundCue::StartPreparation}));
    nav.resize(900, 900);
    ASSERT_TRUE(waitUntil([&] { return page->width() == nav.contentsRect().width(); }));
    nav.resize(420, 900);
    ASSERT_TRUE(waitUntil([&] { return page->width() == nav.contentsRect().width(); }));
    (void)nav.grab();
    page->repaint();
    nothingHappensFor(100);
    EXPECT_TRUE(seams.sounds->cues.empty());
    // The info button is a redraw that checks again.
    page->exercisePanel()->infoButton()->click();
    EXPECT_TRUE(page->showInfo());
    // No tick has been sent since the start, so the run still stands at the second that gives this
    // cue, and the check finds it again.
    EXPECT_EQ(seams.sounds->take(), (std::vector<SoundCue>{SoundCue::StartPreparation}));
    EXPECT_FALSE(page->exercisePanel()->descriptionLabel()->isHidden());
}

TEST_F(CronoPageTest, TheDialShowsTheRepetitionsOfEachSet)
{
    CronoPage *page = started(TrainingDay(QStringLiteral("Día"), {entry(kStrengthId, "12-X-∞")}));
    EXPECT_EQ(page->dial()->repetitionsText(), QStringLiteral("x12"));
    // Forward moves to the next set, from "12" to "X", which is shown as words instead of a
    // number.
    page->dial()->forwardButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page->dial()->setCount() == isolated(QStringLiteral("2/3")); }));
    EXPECT_EQ(page->dial()->repetitionsText(), QStringLiteral("To failure"));
    EXPECT_EQ(page->dial()->setCount(), isolated(QStringLiteral("2/3")));
    // A tap on the centre skips the phase; it shows with the next tick.
    tap(page->dial());
    // The tap sets the 10 seconds of preparation to 0 but leaves the phase on show. The next tick
    // goes into execution and already takes one second off its 60, hence 59.
    EXPECT_EQ(page->engine()->counter1(), 0);
    tick(page);
    EXPECT_EQ(page->dial()->phaseText(), QStringLiteral("Execution"));
    EXPECT_EQ(page->dial()->remainingText(), QStringLiteral("59"));
}

// The first and third entries are equal, so the card has to be matched by its position and not by
// its content. Pausing first shows that the jump does not set the run going again.
TEST_F(CronoPageTest, ATapOnACardRunsThatCardsEntry)
{
    CronoPage *page = started(TrainingDay(QStringLiteral("Día"), {entry(kStrengthId, "10"), entry(kCardioId, "1"),
                                                                  entry(kStrengthId, "10")}));
    page->dial()->pauseButton()->click();
    ASSERT_TRUE(page->engine()->isPaused());
    const auto &cards = page->entryStrip()->cards();
    ASSERT_EQ(cards.size(), 3u);
    tap(cards[2]);
    EXPECT_EQ(page->engine()->entryIndex(), 2);
    EXPECT_TRUE(cards[2]->isCurrent());
    EXPECT_FALSE(cards[0]->isCurrent());
    EXPECT_TRUE(page->engine()->isPaused());
}

TEST_F(CronoPageTest, LayoutFollowsTheWidth)
{
    CronoPage *page = started(twoEntryDay());
    // Goes wide first, so that the later return to one column is a real change and not just the
    // state the page opened in.
    nav.resize(1100, 900);
    EXPECT_TRUE(waitUntil([&] { return page->showsTwoColumns(); }));
    nav.resize(700, 900);
    EXPECT_TRUE(waitUntil([&] { return !page->showsTwoColumns(); }));
}

// A portrait picture with a red band along its top and a blue one along its
// foot, green between.
QByteArray bandedPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::green);
    QPainter painter(&image);
    painter.fillRect(0, 0, width, height / 10, Qt::red);
    painter.fillRect(0, height - height / 10, width, height / 10, Qt::blue);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // PNG is lossless, so the band colours reach the page unchanged and can be compared with
    // narrow limits.
    image.save(&buffer, "PNG");
    return bytes;
}

// The parameter is the width of the navigator in pixels.
class CronoPictureTest : public CronoPageTest, public ::testing::WithParamInterface<int> {};

TEST_P(CronoPictureTest, TheWarmUpPictureShowsWholeInsideThePanel)
{
    server.route("/uploads/warmup.png", {.status = 200, .body = bandedPicture(300, 400), .contentType = "image/png"});
    // The address has to be in the exercise list before the page opens. With the default lengths
    // the warm-up is the first entry of the run, so its picture is what the panel loads on start.
    for (Exercise &e : globalListExercises)
        if (e.postId.value_or(0) == warmUpExerciseId)
            e.postImageUrl = server.baseUrl() + QStringLiteral("/uploads/warmup.png");
    nav.resize(GetParam(), 900);
    CronoPage *page = open(twoEntryDay(), true, 1);
    page->form()->startButton()->click();
    ASSERT_TRUE(page->isStarted());
    ExercisePanel *panel = page->exercisePanel();
    auto *picture = qobject_cast<CustomImageWidget *>(panel->picture());
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(waitUntil([picture] { return picture->shows() == CustomImageWidget::Shows::Fetched; }));
    // Layouts settle in more than one pass on a busy machine: the checks
    // below tell which part is wrong if they never do.
    EXPECT_TRUE(waitUntil([&] {
        const QRect drawn = picture->geometry();
        // The ratio is that of the 300 by 400 source, 0.75; the tolerance leaves room for rounding
        // to whole pixels.
        return drawn == panel->pictureRect() && !drawn.isEmpty()
            && qAbs(qreal(drawn.width()) / drawn.height() - 0.75) <= 0.01
            && panel->rect().contains(QRect(picture->mapTo(panel, QPoint()), drawn.size()));
    }));

    // The picture's own proportions, inside the panel.
    const QRect drawn = picture->geometry();
    EXPECT_EQ(drawn, panel->pictureRect());
    EXPECT_NEAR(qreal(drawn.width()) / drawn.height(), 0.75, 0.01);
    const QRect inPanel(picture->mapTo(panel, QPoint()), drawn.size());
    EXPECT_TRUE(panel->rect().contains(inPanel)) << inPanel.x() << "," << inPanel.y() << " " << inPanel.width()
                                                 << "x" << inPanel.height();
    // Its top and its foot both show.
    const QImage shown = picture->grab().toImage();
    // Samples the middle column at one fortieth of the height from either edge, well inside bands
    // that take up a tenth each. In a picture 400 pixels high that is row 10 of a 40-row band. If
    // a crop cut a band away, green would appear there and break the limits.
    const int x = shown.width() / 2;
    const QColor top = shown.pixelColor(x, shown.height() / 40);
    const QColor foot = shown.pixelColor(x, shown.height() - 1 - shown.height() / 40);
    EXPECT_GT(top.red(), 200) << top.name().toStdString();
    EXPECT_LT(top.green(), 60) << top.name().toStdString();
    EXPECT_GT(foot.blue(), 200) << foot.name().toStdString();
    EXPECT_LT(foot.green(), 60) << foot.name().toStdString();
}

// The widths reach below 700 and above 1100, the two sizes that LayoutFollowsTheWidth uses for one
// column and two.
INSTANTIATE_TEST_SUITE_P(Widths, CronoPictureTest, ::testing::Values(420, 700, 1280));

// ---- the finish ----

TEST_F(CronoPageTest, PlanDayFinishSendsTheNextDayAndRetriesAfterAFailure)
{
    CronoPage *page = started(TrainingDay(QStringLiteral("Día 3"), {entry(kStrengthId, "1")}), true, 3);
    QPointer<CronoPage> guard(page);
    server.route(kSetDayMeal, 500, "{}");
    // One strength set takes 10 seconds of preparation, 60 of execution and 90 of rest; one more
    // tick ends it, and as there is no further set the dialog opens.
    tick(page, 10 + 60 + 90 + 1); // the last set ends
    AppDialog *dialog = finishDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(page->engine()->isPaused());
    ASSERT_NE(dialogButton(dialog, "finishExitWithoutSave"), nullptr);

    dialogButton(dialog, "finishWithSave")->click();
    ASSERT_TRUE(waitUntil([&] { return !snacks.empty(); }));
    EXPECT_EQ(snacks.back(), QStringLiteral("An error occurred while completing the training"));
    ASSERT_EQ(dayRequests(), 1);
    // The body carries the day after the one trained, as a string: day 3 sends "4".
    EXPECT_EQ(Json::parse(server.last().body.toStdString()), (Json{{"trainingday", "4"}}));
    EXPECT_EQ(finishDialog(), dialog) << "the dialog stays open";
    EXPECT_EQ(nav.currentPage(), page);

    // Replaces the 500 answer. The same dialog and button are used again, so the retry has to send
    // the same day: "4" and not "5".
    server.route(kSetDayMeal, 200, R"({"success":true})");
    dialogButton(dialog, "finishWithSave")->click();
    ASSERT_TRUE(waitUntil([&] { return guard.isNull() || nav.currentPage() != page; }));
    EXPECT_EQ(snacks.back(), QStringLiteral("Training completed. Congratulations!"));
    ASSERT_EQ(dayRequests(), 2);
    EXPECT_EQ(Json::parse(server.last().body.toStdString()), (Json{{"trainingday", "4"}}));
    EXPECT_EQ(finishDialog(), nullptr);
}

// With isPlanDay false there is no progress to record: the dialog has no button for leaving
// without saving, and confirming closes the page without a request. A missing day number reads as
// 0.
TEST_F(CronoPageTest, FromTheDayViewerFinishingSendsNothing)
{
    CronoPage *page = started(TrainingDay(QStringLiteral("Día"), {entry(kStrengthId, "1")}), false, std::nullopt);
    EXPECT_EQ(page->dayNumber(), 0);
    // Before the end of the run, going back is refused and opens the dialog instead, so maybePop()
    // gives false.
    EXPECT_FALSE(runTask(nav.maybePop()));
    AppDialog *dialog = finishDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialogButton(dialog, "finishExitWithoutSave"), nullptr);
    QPointer<CronoPage> guard(page);
    dialogButton(dialog, "finishWithSave")->click();
    ASSERT_TRUE(waitUntil([&] { return guard.isNull() || nav.currentPage() != page; }));
    EXPECT_EQ(dayRequests(), 0);
}

TEST_F(CronoPageTest, BackDuringTheRunAsksAndCancelKeepsThePausedRun)
{
    CronoPage *page = started(twoEntryDay());
    tick(page, 4);
    // Kept for comparison: the three ticks behind the dialog must leave this counter alone while
    // the elapsed time grows from 4 to 7 seconds.
    const int c1 = page->engine()->counter1();
    EXPECT_FALSE(runTask(nav.maybePop()));
    AppDialog *dialog = finishDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(runTask(nav.maybePop())) << "a second back opens no second dialog";
    tick(page, 3); // the time goes on behind the dialog
    dialogButton(dialog, "finishCancel")->click();
    ASSERT_TRUE(waitUntil([&] { return page->finishDialog() == nullptr; }));
    EXPECT_EQ(finishDialog(), nullptr);
    EXPECT_EQ(nav.currentPage(), page);
    // Cancelling closes the dialog but does not resume; the run waits at the second where it was
    // interrupted.
    EXPECT_TRUE(page->engine()->isPaused());
    EXPECT_EQ(page->engine()->counter1(), c1);
    EXPECT_EQ(page->engine()->elapsedSeconds(), 7);
}

TEST_F(CronoPageTest, ExitWithoutCompletingLeavesAndSendsNothing)
{
    CronoPage *page = started(TrainingDay(QStringLiteral("Día"), {entry(kStrengthId, "1")}));
    QPointer<CronoPage> guard(page);
    tick(page, 161); // from the end of the last set
    AppDialog *dialog = finishDialog();
    ASSERT_NE(dialog, nullptr);
    dialogButton(dialog, "finishExitWithoutSave")->click();
    ASSERT_TRUE(waitUntil([&] { return guard.isNull() || nav.currentPage() != page; }));
    EXPECT_EQ(dayRequests(), 0);
    // The page may already be deleted by now, so it is examined only while the guard still holds
    // it. A surviving page must have stopped its timer, or it would go on counting unseen.
    if (guard) {
        EXPECT_FALSE(page->timer().isActive());
        EXPECT_EQ(page->engine()->counter1(), 0) << "the last set is not loaded again";
    }
}

TEST_F(CronoPageTest, ClosingThePageWithTheDialogOpen)
{
    CronoPage *page = started(twoEntryDay());
    EXPECT_FALSE(runTask(nav.maybePop()));
    // Guarded as well, because the dialog may be deleted along with the page it belongs to.
    QPointer<AppDialog> dialog = finishDialog();
    ASSERT_NE(dialog, nullptr);
    QPointer<CronoPage> guard(page);
    nav.pop();
    // Carries out pending deleteLater() calls at once, so the page is destroyed while its dialog
    // may still be open.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    ASSERT_TRUE(waitUntil([&] { return dialog.isNull() || !dialog->isVisible(); }));
    // Leaves time for late callbacks from the dialog; none may reach the destroyed page or send
    // the day.
    nothingHappensFor(100);
    EXPECT_EQ(dayRequests(), 0);
}

} // namespace

} // namespace test_crono_page
