// The training-day viewer: title and arrows from the start index, paging,
// the day summary and entry cards, repetition schemes that read as typed in
// Arabic too, estimates that fail or are still running when the sheet
// closes, "Train now" above the sheet, and the day strip that opens it.

#include "page/trainings/training_day_dialog.h"

#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "generated/intl/messages_all.h"
#include "generated/l10n.h"
#include "model/exercise.h"
#include "routes/app_routes.h"
#include "routes/navigator.h"
#include "routes/page_opener.h"
#include "support/painted_reading.h"
#include "support/reading_languages.h"
#include "ui/frame_support.h"
#include "widget/kit/custom_image_widget.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/kit/elided_label.h"
#include "widget/kit/pager.h"
#include "widget/post/post_content_strips.h"
#include "widget/post/training_info_item.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <QCoro/QCoroTimer>
#include <QGuiApplication>
#include <QToolButton>

#include <QCoro/QCoroSignal>

#include <gtest/gtest.h>

#include <stdexcept>

namespace test_training_day_dialog {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

constexpr qint64 kSquat = 1;
constexpr qint64 kTreadmill = 2;
// Left out of the catalogue that SetUp fills, so an entry with this id stands for an exercise that
// cannot be looked up.
constexpr qint64 kMissing = 99;

Exercise exercise(qint64 id, const char *title, const char *type, QStringList equipment)
{
    return Exercise(Exercise::Args{.post = {.postId = id, .postTitle = QString::fromUtf8(title)},
                                   .typeExercise = QString::fromUtf8(type),
                                   .equipment = std::move(equipment)});
}

TrainingDay day(const char *name, std::vector<TrainingExercise> entries = {})
{
    return TrainingDay(QString::fromUtf8(name), std::move(entries));
}

// The viewer's title at a position such as "2/5".
QString titleAt(const char *position)
{
    return QStringLiteral("Training (") + isolated(QString::fromLatin1(position)) + u')';
}

std::vector<TrainingDay> days(int n)
{
    std::vector<TrainingDay> made;
    // Names count from one while indexes count from zero: days(3)[1] is "Day 2". Each day has one
    // entry, so none of them shows the page for an empty day.
    for (int i = 0; i < n; ++i)
        made.push_back(day(QStringLiteral("Day %1").arg(i + 1).toUtf8().constData(), {{kSquat, QStringLiteral("10-10")}}));
    return made;
}

// Ten minutes per entry; "fail" as the first entry's text makes it throw.
QCoro::Task<qint64> tenPerEntry(std::vector<TrainingExercise> entries)
{
    // Because this is a coroutine, the exception is kept in the task and reaches the caller when
    // it awaits the result, not at the call itself. A day with two entries otherwise gives 20, and
    // an empty one gives 0.
    if (!entries.empty() && entries.front().trainingExerciseReps == QStringLiteral("fail"))
        throw std::runtime_error("unreadable stopwatch settings");
    co_return qint64(entries.size()) * 10;
}

// How often the gate's timer has fired.
int firings(const QTimer *gate)
{
    // The count lives on the timer as a dynamic property, so it can be read wherever the timer is
    // known. Before the first firing the property is unset, which reads as 0.
    return gate->property("firings").toInt();
}

// Counts its calls and answers once the gate's timer fires again.
QCoro::Task<qint64> gated(QPointer<QTimer> gate, int *calls)
{
    // Counted before the first suspension, so the number tells how many estimates were started,
    // not how many were finished.
    ++*calls;
    // Only a firing after this point answers the call: with one firing already seen, it waits for
    // the second. The loop looks again every 2 ms and also ends when the timer has been deleted,
    // so a call cannot hang on a gate that is gone.
    const int seen = gate ? firings(gate) : 0;
    while (gate && firings(gate) == seen)
        co_await QCoro::sleepFor(std::chrono::milliseconds(2));
    co_return 7;
}

// A mouse drag over the pager from its middle, by dx, in six 16-ms steps; the
// press lands on whatever stands there and passes up to the pager.
void swipe(Pager *pager, qreal dx)
{
    // Static, so that timestamps keep rising from one swipe to the next. Together with the steps
    // of 16 ms this gives the pager a steady speed to measure, however fast the test itself runs.
    static quint64 clock = 1000;
    const QPointF from(pager->width() / 2.0, pager->height() / 2.0);
    const auto send = [&](QWidget *to, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
        // The position is given in the pager's coordinates and mapped to the receiver, so the
        // press on a child and the later moves on the pager describe one continuous path on the
        // screen.
        const QPointF local = to->mapFrom(pager, at);
        // A move reports no button of its own; the button being held is passed separately. The
        // release is the reverse, naming the left button with none held any more.
        QMouseEvent event(type, local, to->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          held, Qt::NoModifier);
        event.setTimestamp(clock += 16);
        QCoreApplication::sendEvent(to, &event);
    };
    QWidget *under = pager->childAt(from.toPoint()) ? pager->childAt(from.toPoint()) : pager;
    send(under, QEvent::MouseButtonPress, from, Qt::LeftButton);
    // The moves are even parts of the way: for dx = -200 they lie about 33, 67, 100, 133, 167 and
    // 200 pixels left of the middle. The release repeats the last position, so it adds no further
    // distance.
    for (int i = 1; i <= 6; ++i)
        send(pager, QEvent::MouseMove, from + QPointF(dx * i / 6, 0), Qt::LeftButton);
    send(pager, QEvent::MouseButtonRelease, from + QPointF(dx, 0), Qt::NoButton);
}

// Records the day "Train now" opens the stopwatch on.
class RecordingDialog final : public TrainingDayDialog {
public:
    using TrainingDayDialog::TrainingDayDialog;
    std::vector<TrainingDay> started;

protected:
    QWidget *stopwatchPage(const TrainingDay &day) override
    {
        started.push_back(day);
        // The real page is still built after the day is noted, so the navigation that follows is
        // the same as without the recording.
        return TrainingDayDialog::stopwatchPage(day);
    }
};

class TrainingDayDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { useTestFolders(); }

    void SetUp() override
    {
        intl::resetMessagesForTests();
        // The stored words are catalogue keys, not display texts. "Cuerda" has no label of its
        // own, which lets a test see a key pass through unchanged beside two that are translated.
        globalListExercises = {exercise(kSquat, "Sentadilla", "Fuerza", {"Mancuernas", "Banco Plano", "Cuerda"}),
                               exercise(kTreadmill, "Cinta", "Cardio", {"Ninguno"})};
        nav = new Navigator(&window);
        nav->setRoutes(AppRoutes::routes());
        window.resize(420, 720);
        nav->resize(420, 720);
        window.show();
        // The page below the sheets: they are opened from it, and it must be the current page
        // again once the stopwatch is popped.
        base = new QWidget;
        nav->push(base);
    }

    void TearDown() override
    {
        // A held estimate gets its answer.
        if (gate) {
            // The count is taken before the timer starts, because the firing only happens once the
            // event loop runs. Waiting for a higher count proves that this start has fired and not
            // an earlier one.
            const int fired = firings(gate);
            gate->start(0);
            EXPECT_TRUE(waitUntil([&] { return firings(gate) > fired; }));
        }
        // Sheets go before the navigator, since the dialogs in them were given a pointer to it.
        // Objects marked for later deletion are then flushed while this test's window still
        // exists, and the global catalogue is emptied so that the next test starts without these
        // exercises.
        for (DraggableSheet *sheet : window.findChildren<DraggableSheet *>())
            delete sheet;
        delete nav;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        globalListExercises.clear();
    }

    // Returns as soon as the sheet is open, when estimates may still be running; tests call
    // loaded() before they read a page. The sheet is kept in a guarded pointer, so a test can see
    // it disappear after it was dismissed.
    template <typename Dialog = TrainingDayDialog>
    Dialog *open(std::vector<TrainingDay> list, int index, TrainingDayDialog::Estimator estimate = tenPerEntry)
    {
        auto *dialog = new Dialog(std::move(list), index, true, nav, std::move(estimate));
        sheet = openViewerSheet(base, dialog);
        return dialog;
    }

    static bool loaded(TrainingDayDialog *d)
    {
        return waitUntil([d] { return !d->isLoading(); });
    }
    // A failed ASSERT returns from this helper only. The calling test goes on and reports its own
    // expectations too.
    static void settlePager(TrainingDayDialog *d)
    {
        ASSERT_TRUE(waitUntil([d] { return !d->pager()->isSliding(); }));
    }
    static bool backOn(TrainingDayDialog *d) { return d->navigation()->backButton()->isEnabled(); }
    static bool forwardOn(TrainingDayDialog *d) { return d->navigation()->forwardButton()->isEnabled(); }

    static QWidget *page(TrainingDayDialog *d) { return d->pager()->currentWidget(); }
    static QString tile(TrainingDayDialog *d, const char *name)
    {
        auto *found = dynamic_cast<InfoTile *>(page(d)->findChild<QWidget *>(QLatin1String(name)));
        return found ? found->value() : QStringLiteral("<none>");
    }
    static QString text(QWidget *in, const char *name)
    {
        auto *found = in->findChild<ElidedLabel *>(QLatin1String(name));
        return found ? found->text() : QStringLiteral("<none>");
    }
    static QList<QWidget *> cards(TrainingDayDialog *d)
    {
        return page(d)->findChildren<QWidget *>(QStringLiteral("trainingDayEntry"));
    }

    // Estimates that wait for the gate's timer, counted in calls.
    TrainingDayDialog::Estimator gatedEstimator()
    {
        gate = new QTimer(&window);
        // Single shot, so one start gives one firing and a test can let the days through one at a
        // time. The entries are ignored: each estimate answers 7, whatever the day holds.
        gate->setSingleShot(true);
        QPointer<QTimer> g = gate;
        QObject::connect(gate, &QTimer::timeout, gate, [g] { g->setProperty("firings", firings(g) + 1); });
        return [g, this](std::vector<TrainingExercise>) { return gated(g, &calls); };
    }

    QWidget window;
    Navigator *nav = nullptr;
    QWidget *base = nullptr;
    QPointer<DraggableSheet> sheet;
    QPointer<QTimer> gate;
    int calls = 0;
};

// ---- Title and arrows ---------------------------------------------------------------------------------

struct StartCase {
    const char *name;
    int count;
    // May lie outside the list; the position below is the one expected after clamping.
    int index;
    const char *position;
    bool back;
    bool forward;
};

// GoogleTest finds this overload through the argument's type and prints the case name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const StartCase &c, std::ostream *os) { *os << c.name; }

class TrainingDayStartTest : public TrainingDayDialogTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(TrainingDayStartTest, TitleAndArrowsFollowTheStart)
{
    // The index is limited to the list before anything is shown: 9 in a list of three becomes 2,
    // titled "3/3" with only the back arrow on, and -2 becomes 0, titled "1/3" with only the
    // forward arrow on.
    const StartCase &c = GetParam();
    TrainingDayDialog *dialog = open(days(c.count), c.index);
    ASSERT_TRUE(loaded(dialog));
    EXPECT_EQ(dialog->title(), titleAt(c.position));
    EXPECT_EQ(backOn(dialog), c.back);
    EXPECT_EQ(forwardOn(dialog), c.forward);
    // The title follows the dialog's index and the page follows the pager's, so the two must
    // agree. The day's name then confirms that the page really belongs to that index.
    EXPECT_EQ(dialog->pager()->currentIndex(), dialog->currentIndex());
    EXPECT_EQ(text(page(dialog), "trainingDayName"), QStringLiteral("Day %1").arg(dialog->currentIndex() + 1));
    EXPECT_EQ(dialog->navigation()->forwardButton()->iconSize(), QSize(30, 30));
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Starts, TrainingDayStartTest,
    ::testing::Values(StartCase{"one_day", 1, 0, "1/1", false, false},
                      StartCase{"one_day_past_the_end", 1, 4, "1/1", false, false},
                      StartCase{"first_of_five", 5, 0, "1/5", false, true},
                      StartCase{"second_of_five", 5, 1, "2/5", true, true},
                      StartCase{"last_of_five", 5, 4, "5/5", true, false},
                      StartCase{"past_the_end_is_clamped", 3, 9, "3/3", true, false},
                      StartCase{"before_the_start_is_clamped", 3, -2, "1/3", false, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TrainingDayDialogTest, ArrowsSlideOneDayAndStopAtTheEnds)
{
    TrainingDayDialog *dialog = open(days(3), 2);
    ASSERT_TRUE(loaded(dialog));
    dialog->navigation()->backButton()->click();
    // Checked straight after the click, before the event loop runs again and can finish the slide.
    EXPECT_TRUE(dialog->pager()->isSliding()) << "the step is animated";
    settlePager(dialog);
    EXPECT_EQ(dialog->title(), titleAt("2/3"));
    EXPECT_TRUE(backOn(dialog));
    EXPECT_TRUE(forwardOn(dialog));

    dialog->navigation()->backButton()->click();
    settlePager(dialog);
    EXPECT_EQ(dialog->title(), titleAt("1/3"));
    EXPECT_FALSE(backOn(dialog));
    // The back button is off here and would ignore a click, so the step is requested directly.
    // This shows that the limit is kept by navigate itself and not just by the button.
    dialog->navigate(-1);
    settlePager(dialog);
    EXPECT_EQ(dialog->currentIndex(), 0);
}

TEST_F(TrainingDayDialogTest, SwipingKeepsTitleAndArrowsInStep)
{
    TrainingDayDialog *dialog = open(days(3), 0);
    ASSERT_TRUE(loaded(dialog));
    Pager *pager = dialog->pager();
    // The swipe starts from the middle of the pager, so the layout must have given it its width
    // first; otherwise the start point and the 200 pixels would not fit a real page.
    ASSERT_TRUE(waitUntil([&] { return pager->width() > 300; }));
    swipe(pager, -200);
    settlePager(dialog);
    EXPECT_EQ(dialog->title(), titleAt("2/3"));
    EXPECT_TRUE(backOn(dialog));
    EXPECT_TRUE(forwardOn(dialog));
    EXPECT_EQ(text(page(dialog), "trainingDayName"), "Day 2");

    // Sent to the pager directly, so the result does not depend on which widget has the focus.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(pager, &right);
    settlePager(dialog);
    EXPECT_EQ(dialog->title(), titleAt("3/3"));
    EXPECT_TRUE(backOn(dialog));
    EXPECT_FALSE(forwardOn(dialog));
}

// ---- A day's page -------------------------------------------------------------------------------------

TEST_F(TrainingDayDialogTest, DayWithoutEntriesShowsTheEmptyText)
{
    // The day still gets a page with its summary, all zeros, but no button to train, as there is
    // nothing to run.
    TrainingDayDialog *dialog = open({day("Rest")}, 0);
    ASSERT_TRUE(loaded(dialog));
    EXPECT_EQ(page(dialog)->findChild<QPushButton *>(QStringLiteral("trainingDayTrainNow")), nullptr);
    EXPECT_EQ(tile(dialog, "trainingDayExercises"), "0");
    EXPECT_EQ(tile(dialog, "trainingDaySets"), "0");
    EXPECT_EQ(tile(dialog, "trainingDayMinutes"), "0");
    auto *empty = page(dialog)->findChild<QLabel *>(QStringLiteral("trainingDayEmpty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), "No exercises configured for this day");
    EXPECT_TRUE(cards(dialog).isEmpty());
}

TEST_F(TrainingDayDialogTest, EntryCardsShowTheCatalogueOrNotAvailable)
{
    const S &s = S::current();
    // Three kinds of entry in one day: one found in the catalogue, one whose id is not there, and
    // one with neither id nor text. The cards are then read by the position of their entry.
    TrainingDayDialog *dialog = open({day("Legs", {{kSquat, QStringLiteral("12-10-8")}, {kMissing, QStringLiteral("8-8")},
                                                   {std::nullopt, std::nullopt}})},
                                     0);
    ASSERT_TRUE(loaded(dialog));
    ASSERT_NE(page(dialog)->findChild<QPushButton *>(QStringLiteral("trainingDayTrainNow")), nullptr);
    const QList<QWidget *> shown = cards(dialog);
    ASSERT_EQ(shown.size(), 3);

    EXPECT_EQ(text(shown[0], "entryTitle"), "Sentadilla");
    EXPECT_EQ(text(shown[0], "entryType"), "Type: " + s.exerciseTypeStrength());
    EXPECT_EQ(text(shown[0], "entryEquipment"), "Equipment: " + s.exerciseEquipmentDumbbells() + ", " +
                                                    s.exerciseEquipmentFlatBench() + ", Cuerda")
        << "stored order; a key without a label stays itself";
    EXPECT_EQ(text(shown[0], "entryReps"), "Repetitions: " + isolated(QStringLiteral("12-10-8")));

    // The repetitions belong to the entry and not to the exercise, so "8-8" stays even though the
    // lookup fails. Type and equipment keep their labels with nothing after them.
    EXPECT_EQ(text(shown[1], "entryTitle"), "Exercise not available");
    EXPECT_EQ(text(shown[1], "entryType"), "Type: ");
    EXPECT_EQ(text(shown[1], "entryEquipment"), "Equipment: ");
    EXPECT_EQ(text(shown[1], "entryReps"), "Repetitions: " + isolated(QStringLiteral("8-8")));
    auto *picture = shown[1]->findChild<CustomImageWidget *>();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->shows(), CustomImageWidget::Shows::Logo);
    EXPECT_EQ(picture->size(), QSize(80, 80));

    // Without an id the lookup uses 0, which the catalogue does not hold, so the card looks like
    // the one for an unknown exercise. The absent text leaves the bare label.
    EXPECT_EQ(text(shown[2], "entryTitle"), "Exercise not available") << "an absent id is 0";
    EXPECT_EQ(text(shown[2], "entryReps"), "Repetitions: ");
}

// In Arabic a scheme after the label once read from the right: "12-10-8-8"
// showed as "8-8-10-12".
class TrainingDayReadingTest : public TrainingDayDialogTest, public ::testing::WithParamInterface<ReadingLanguage> {
protected:
    void TearDown() override
    {
        TrainingDayDialogTest::TearDown();
    }

    // GoogleTest calls TearDown before it destroys the fixture, so this object is still alive
    // while the sheets and the navigator are being deleted.
    LanguageInForce inForce_;
};

TEST_P(TrainingDayReadingTest, SchemesAndThePositionReadAsTyped)
{
    const ReadingLanguage &c = GetParam();
    // Set before the dialog is built, so that its texts and layout direction come from this
    // language.
    inForce_.use(c);
    const QStringList schemes{QStringLiteral("12-10-8-8"), QStringLiteral("10-8-6-6"), QStringLiteral("15-12-10"),
                              QStringLiteral("12-12-10")};
    std::vector<TrainingExercise> entries;
    for (const QString &scheme : schemes)
        entries.push_back({kSquat, scheme});
    // The second day is there for the counter: it makes the position "1/2", whose digits could
    // change places in a right-to-left title.
    TrainingDayDialog *dialog = open({day("Empuje", entries), day("Tirón", {{kSquat, QStringLiteral("10-10")}})}, 0);
    ASSERT_TRUE(loaded(dialog));
    // Whether a label is shortened depends on the width, so the check below only means something
    // at this window size.
    ASSERT_EQ(window.width(), 420);
    EXPECT_EQ(dialog->layoutDirection(), c.direction);
    EXPECT_TRUE(readsAsTyped(dialog->title(), QStringLiteral("1/2"), c.direction, dialog->font())) << dialog->title().toStdString();

    const QList<QWidget *> shown = cards(dialog);
    ASSERT_EQ(shown.size(), schemes.size());
    for (qsizetype i = 0; i < schemes.size(); ++i) {
        auto *reps = shown[i]->findChild<ElidedLabel *>(QStringLiteral("entryReps"));
        ASSERT_NE(reps, nullptr);
        // The reading is taken from the painted label, so it must be visible and have a width
        // first.
        ASSERT_TRUE(waitUntil([reps] { return reps->isVisible() && reps->width() > 0; }));
        // A shortened label would hide part of the scheme, and its painted order could then not be
        // compared with the whole text.
        EXPECT_FALSE(reps->isElided()) << reps->text().toStdString();
        EXPECT_TRUE(reps->text().startsWith(S::current().textfieldTrainingRepsLabel())) << reps->text().toStdString();
        EXPECT_TRUE(paintsAsTyped(reps, schemes[i])) << reps->text().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, TrainingDayReadingTest,
                         ::testing::ValuesIn(kReadingLanguages),
                         [](const auto &info) { return std::string(info.param.language); });

struct SummaryCase {
    const char *name;
    std::vector<TrainingExercise> entries;
    const char *sets;
    const char *minutes; // from the default stopwatch lengths
};

void PrintTo(const SummaryCase &c, std::ostream *os) { *os << c.name; }

class TrainingDaySummaryTest : public TrainingDayDialogTest, public ::testing::WithParamInterface<SummaryCase> {};

// The minutes follow from the lengths given at the cases: three series take 600 + 3 × 160 = 1080
// s, or 18 minutes, and one takes 760 s, shown as 13. The mixed day has 600 + 3 × 160 + 240 = 1320
// s, or 22 minutes, with the infinity sign counting as a series like any number.
TEST_P(TrainingDaySummaryTest, TilesCountEntriesSeriesAndMinutes)
{
    const SummaryCase &c = GetParam();
    // An empty estimator is passed instead of the helper's default of ten minutes per entry, so
    // the dialog's own calculation is what gets tested.
    TrainingDayDialog *dialog = open({day("Day", c.entries)}, 0, {});
    ASSERT_TRUE(loaded(dialog));
    EXPECT_EQ(tile(dialog, "trainingDayExercises"), QString::number(c.entries.size()));
    EXPECT_EQ(tile(dialog, "trainingDaySets"), c.sets);
    EXPECT_EQ(tile(dialog, "trainingDayMinutes"), c.minutes);
}

// Warm-up and stretching 600 s; a set 160 s, a cardio part 240 s.
INSTANTIATE_TEST_SUITE_P(
    Summaries, TrainingDaySummaryTest,
    ::testing::Values(SummaryCase{"three_series", {{kSquat, QStringLiteral("12-10-8")}}, "3", "18"},
                      SummaryCase{"absent_text_is_one_series", {{kSquat, std::nullopt}}, "1", "13"},
                      SummaryCase{"empty_text_is_one_series", {{kSquat, QString()}}, "1", "13"},
                      SummaryCase{"to_failure_counts",
                                  {{kSquat, QStringLiteral("12-10-\u221E")}, {kTreadmill, QStringLiteral("4")}},
                                  "4",
                                  "22"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Loading the estimates ----------------------------------------------------------------------------

TEST_F(TrainingDayDialogTest, OnlyTheProgressCircleUntilEveryDayIsEstimated)
{
    TrainingDayDialog *dialog = open(days(2), 1, gatedEstimator());
    EXPECT_TRUE(dialog->isLoading());
    EXPECT_TRUE(dialog->progress()->isVisible());
    EXPECT_FALSE(dialog->titleBar()->isVisible());
    EXPECT_FALSE(dialog->pager()->isVisible());
    EXPECT_EQ(calls, 1) << "one day at a time";

    gate->start(0);
    // The second call must have begun before the gate is started again. It takes note of the count
    // when it begins, so a firing before that would not answer it.
    ASSERT_TRUE(waitUntil([&] { return calls == 2; }));
    EXPECT_TRUE(dialog->isLoading());
    gate->start(0);
    ASSERT_TRUE(loaded(dialog));
    EXPECT_FALSE(dialog->progress()->isVisible());
    EXPECT_TRUE(dialog->titleBar()->isVisible());
    EXPECT_EQ(dialog->title(), titleAt("2/2"));
    EXPECT_EQ(tile(dialog, "trainingDayMinutes"), "7");
    // Day 0 is not the page on show, yet its estimate is there too: loading ends for all days
    // together.
    EXPECT_EQ(dialog->minutes(0), 7);
}

struct FailCase {
    const char *name;
    std::vector<bool> fails; // per day
};

void PrintTo(const FailCase &c, std::ostream *os) { *os << c.name; }

class TrainingDayFailTest : public TrainingDayDialogTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(TrainingDayFailTest, FailedEstimateShowsZeroAndTheSheetStillLoads)
{
    const FailCase &c = GetParam();
    std::vector<TrainingDay> list;
    // The first entry decides whether the day fails; the second has no text and only brings a
    // working day to two entries, hence 20 minutes.
    for (bool fails : c.fails)
        list.push_back(day("Day", {{kSquat, fails ? QStringLiteral("fail") : QStringLiteral("10")}, {kSquat, {}}}));
    TrainingDayDialog *dialog = open(list, 0);
    ASSERT_TRUE(loaded(dialog)) << "no progress circle forever";
    for (int i = 0; i < int(c.fails.size()); ++i) {
        // The tile is read from the current page, so the pager is moved to each day in turn. Days
        // after a failed one must still show 20, which proves that the loop over the days went on.
        dialog->pager()->setCurrentIndex(i);
        EXPECT_EQ(tile(dialog, "trainingDayMinutes"), c.fails[i] ? "0" : "20") << "day " << i;
        // The tile shows 0 for a failed day, but the stored value stays empty, so a failure can be
        // told from a real estimate of zero.
        EXPECT_EQ(dialog->minutes(i).has_value(), !c.fails[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Failures, TrainingDayFailTest,
                         ::testing::Values(FailCase{"first_day", {true, false, false}},
                                           FailCase{"last_day", {false, false, true}},
                                           FailCase{"every_day", {true, true}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TrainingDayDialogTest, ClosingDuringTheEstimatesStopsThem)
{
    QPointer<TrainingDayDialog> dialog = open(days(3), 0, gatedEstimator());
    ASSERT_EQ(calls, 1);
    sheet->dismiss();
    // Dismissing does not delete at once. The wait lasts until both guarded pointers are null, so
    // the next step really happens without a dialog.
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return sheet.isNull() && dialog.isNull();
    }));

    // The first estimate is still suspended although its dialog is gone. The firing lets it
    // finish, which is the moment when the loop over the days could wrongly go on to the second
    // one.
    const int fired = firings(gate);
    gate->start(0);
    ASSERT_TRUE(waitUntil([&] { return firings(gate) > fired; }));
    // The suspended call looks at the gate only every 2 ms, so it needs this time to resume.
    // Without the wait the count would still be 1 simply because nothing had run yet.
    nothingHappensFor(50);
    EXPECT_EQ(calls, 1) << "no further day is estimated";
}

TEST_F(TrainingDayDialogTest, EmptyListOpensNoSheet)
{
    EXPECT_EQ(openTrainingDayDialog(base, {}, 0, true), nullptr);
    // This way in returns nothing to check, so the search for sheets in the window covers it.
    pages::openTrainingDayViewer(base, {}, 2, false);
    EXPECT_TRUE(window.findChildren<DraggableSheet *>().isEmpty());

    // Built directly, since neither function above creates a dialog for an empty list. With no day
    // to estimate it is not loading from the start, and index 3 ends up as 0, where a step forward
    // leaves it.
    TrainingDayDialog dialog({}, 3, false);
    EXPECT_FALSE(dialog.isLoading());
    EXPECT_EQ(dialog.title(), "Training") << "no counter such as (1/0)";
    EXPECT_EQ(dialog.pager()->count(), 0);
    EXPECT_FALSE(dialog.navigation()->backButton()->isEnabled());
    EXPECT_FALSE(dialog.navigation()->forwardButton()->isEnabled());
    dialog.navigate(+1);
    EXPECT_EQ(dialog.currentIndex(), 0);
}

// ---- Train now ----------------------------------------------------------------------------------------

TEST_F(TrainingDayDialogTest, TrainNowOpensTheStopwatchAboveTheSheet)
{
    // Kept for the comparison below. Opening on the middle day shows that the day on screen is
    // handed over, not simply the first one.
    const std::vector<TrainingDay> list = days(3);
    auto *dialog = open<RecordingDialog>(list, 1);
    ASSERT_TRUE(loaded(dialog));
    auto *train = page(dialog)->findChild<QPushButton *>(QStringLiteral("trainingDayTrainNow"));
    ASSERT_NE(train, nullptr);
    train->click();
    ASSERT_TRUE(waitUntil([this] { return nav->currentPage()->objectName() == QLatin1String("cronoPage"); }));
    ASSERT_EQ(dialog->started.size(), 1u);
    EXPECT_EQ(dialog->started.front(), list[1]);
    // The sheet is only hidden while the stopwatch is on top. After the pop the same dialog comes
    // back, still on the second day.
    EXPECT_FALSE(sheet->isVisible());

    nav->pop();
    ASSERT_TRUE(waitUntil([this] { return sheet && sheet->isVisible(); }));
    EXPECT_EQ(nav->currentPage(), base);
    EXPECT_EQ(dialog->currentIndex(), 1);
    EXPECT_EQ(dialog->title(), titleAt("2/3"));
}

TEST_F(TrainingDayDialogTest, CardDayStripOpensTheViewerOnTheTappedDay)
{
    // The false given to the strip must arrive in the dialog, where isMine() is checked below; the
    // other tests open the viewer with true.
    auto *strip = new TrainingDayContainer(days(2), false, base);
    strip->setGeometry(0, 0, 400, strip->height());
    strip->show();
    ASSERT_NE(strip->tile(1), nullptr);
    tap(strip->tile(1));

    auto *opened = window.findChild<DraggableSheet *>();
    ASSERT_NE(opened, nullptr);
    // The strip opened this sheet without the fixture's open(), so it is stored here for the wait
    // at the end.
    sheet = opened;
    EXPECT_DOUBLE_EQ(opened->fraction(), 0.9);
    auto *dialog = qobject_cast<TrainingDayDialog *>(opened->panel());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(loaded(dialog));
    EXPECT_EQ(dialog->currentIndex(), 1);
    EXPECT_FALSE(dialog->isMine());
    EXPECT_EQ(dialog->title(), titleAt("2/2"));

    // On the strip's navigator.
    page(dialog)->findChild<QPushButton *>(QStringLiteral("trainingDayTrainNow"))->click();
    ASSERT_TRUE(waitUntil([this] { return nav->currentPage()->objectName() == QLatin1String("cronoPage"); }));
    nav->pop();
    ASSERT_TRUE(waitUntil([this] { return sheet && sheet->isVisible(); }));
}

} // namespace

} // namespace test_training_day_dialog
