/*
 * Loads the user's training and diet from the backend and keeps track of which day and meal of
 * them is current. loadInitialData gathers a whole result before it replaces the state, and
 * refresh then shows it. Stepping writes the new position to the user record in memory, while
 * completing a rest day or a meal saves it on the backend before the page moves on. A coroutine
 * here can outlive the page or be overtaken by a newer load, so after waiting it checks a QPointer
 * first and compares loadSerial_ before it changes the plan state. The editors and the stopwatch
 * go through pushAndReload.
 */
#include "page/home/today_page.h"

#include "routes/page_opener.h"

#include "api/wordpress_connection.h"
#include "controller/app_config.h"
#include "controller/detached.h"
#include "controller/global_variables.h"
#include "controller/nutrition.h"
#include "controller/post_services.h"
#include "generated/l10n.h"
#include "routes/app_routes.h"
#include "routes/navigator.h"
#include "widget/kit/circular_progress.h"
#include "widget/kit/loading_dialog.h"
#include "widget/kit/page_scaffold.h"

#include <QGridLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>


#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

namespace trevalo {

namespace {

// ---- reading the stored day and meal ----

// The stored number when it lies within 1..count; 1 when it is empty or
// out of range. Throws when the text is not a whole number.
int storedPosition(const std::optional<QString> &stored, int count)
{
    const QString text = stored.value_or(QString());
    if (text.isEmpty())
        return 1;
    bool whole = false;
    const qint64 number = text.toLongLong(&whole);
    if (!whole)
        throw std::runtime_error("stored position is not a whole number");
    // The range is tested on the 64-bit value, so the narrowing to int cannot wrap a huge number
    // into a valid position. With a count of 5, "3" gives 3, while "0" and "9" both give 1.
    return number >= 1 && number <= count ? int(number) : 1;
}

} // namespace

// ---- the page ----

TodayPage::TodayPage(QString key, QWidget *parent) : QWidget(parent), key_(std::move(key))
{
    setObjectName(QStringLiteral("todayPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    views_ = new QStackedWidget(this);
    layout->addWidget(views_);

    loadingView_ = new QWidget(views_);
    loadingView_->setObjectName(QStringLiteral("todayLoading"));
    auto *loading = new QVBoxLayout(loadingView_);
    loading->addWidget(new CircularProgress(loadingView_, 40), 0, Qt::AlignCenter);
    views_->addWidget(loadingView_);

    errorView_ = new QWidget(views_);
    errorView_->setObjectName(QStringLiteral("todayError"));
    views_->addWidget(errorView_);

    loadedView_ = new QScrollArea(views_);
    loadedView_->setObjectName(QStringLiteral("todayLoaded"));
    loadedView_->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the viewport, which is why the horizontal scroll bar can stay
    // off.
    loadedView_->setWidgetResizable(true);
    loadedView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes to the cards' controls, which it scrolls into view.
    loadedView_->setFocusPolicy(Qt::NoFocus);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    grid_ = new QGridLayout;
    grid_->setHorizontalSpacing(16);
    grid_->setVerticalSpacing(16);
    column->addLayout(grid_);
    // The stretch takes the spare height, so the cards stay at the top when they are shorter than
    // the viewport.
    column->addStretch(1);
    loadedView_->setWidget(content);
    views_->addWidget(loadedView_);

    views_->setCurrentWidget(loadingView_);
    followCatalogues();
    // The load starts from the event loop, after the constructor has returned. With the page as
    // context object, the call is dropped if the page is destroyed before that.
    QTimer::singleShot(0, this, [this] { startDetached(loadInitialData(), "Loading today's plan"); });
}

TodayPage::~TodayPage() = default;

TodayPage::View TodayPage::view() const
{
    // A running load hides the outcome of the one before it, so this flag is tested ahead of
    // loadFailed_.
    if (!dataLoaded_)
        return View::Loading;
    return loadFailed_ ? View::Error : View::Loaded;
}

// ---- loading ----

QCoro::Task<void> TodayPage::loadInitialData()
{
    // The coroutine can resume after the page is gone; the QPointer is then null and no member may
    // be touched.
    QPointer<TodayPage> self(this);
    const quint64 load = ++loadSerial_;
    dataLoaded_ = false;
    loadFailed_ = false;
    refresh();

    // Results are collected in locals and moved to the members at the end, so a load that fails or
    // is overtaken halfway leaves no mixed state.
    bool failed = false;
    bool hasTraining = false;
    Training training;
    int day = 1;
    qint64 duration = 0;
    bool hasDiet = false;
    Diet diet;
    int meal = 1;
    try {
        WordpressConnection client(backendBaseUrl());
        QCoro::Task<TodayData> fetching = client.wpGetTodayData();
        const TodayData today = co_await std::move(fetching);
        // The pointer is tested first because loadSerial_ is itself a member. If a second load has
        // started, the serial is now 2 while this one still holds 1, and this one leaves without a
        // trace.
        if (!self || load != loadSerial_)
            co_return;

        // A training without a title counts as no training; the diet below is treated the same
        // way.
        if (today.training && !today.training->postTitle.value_or(QString()).isEmpty()) {
            training = *today.training;
            hasTraining = true;
            const auto &days = training.trainingDays();
            if (!days.empty()) {
                // The position lies within 1..size because the list is not empty, so the index day
                // - 1 below is valid.
                day = storedPosition(globalCurrentUser.userCurrentTrainingDay, int(days.size()));
                QCoro::Task<qint64> minutes = calcularDuracionTotalEntrenamiento(days[day - 1].trainingDayExercises);
                duration = co_await std::move(minutes);
                if (!self || load != loadSerial_)
                    co_return;
            }
        }
        if (today.diet && !today.diet->postTitle.value_or(QString()).isEmpty()) {
            diet = *today.diet;
            hasDiet = true;
            if (!diet.dietMeals().empty())
                meal = storedPosition(globalCurrentUser.userCurrentDietMeal, int(diet.dietMeals().size()));
        }
    } catch (...) {
        // Besides a failed request, a stored day or meal that is not a whole number ends here and
        // turns the whole load into an error.
        failed = true;
    }
    if (!self || load != loadSerial_)
        co_return;

    // A failure also clears what was found before it. If the training was read and the diet part
    // then threw, both are reset to empty with position 1.
    hasTraining_ = !failed && hasTraining;
    currentTraining_ = hasTraining_ ? std::move(training) : Training();
    currentDay_ = hasTraining_ ? day : 1;
    dayDuration_ = hasTraining_ ? duration : 0;
    hasDiet_ = !failed && hasDiet;
    currentDiet_ = hasDiet_ ? std::move(diet) : Diet();
    currentMeal_ = hasDiet_ ? meal : 1;
    // Releases a step that was still waiting when this load took over.
    isNavigating_ = false;
    loadFailed_ = failed;
    dataLoaded_ = true;
    refresh();
}

// ---- stepping ----

QCoro::Task<void> TodayPage::navigateTrainingDay(bool forward)
{
    const int count = int(currentTraining_.trainingDays().size());
    if (isNavigating_ || view() != View::Loaded || !hasTraining_ || count == 0)
        co_return;
    QPointer<TodayPage> self(this);
    // Blocks further steps until the minutes of this one are known.
    isNavigating_ = true;
    updateControls();

    const quint64 load = loadSerial_;
    // Past either end the day wraps around. With 4 days, forward from 4 gives 5 and then 1; back
    // from 1 gives 0 and then 4.
    int day = currentDay_ + (forward ? 1 : -1);
    if (day > count)
        day = 1;
    if (day < 1)
        day = count;
    // Stored before the wait, so that a load which begins during it finds the new day.
    globalCurrentUser.userCurrentTrainingDay = QString::number(day);
    // A copy, because a load finishing during the wait may replace currentTraining_ and its
    // exercises.
    const std::vector<TrainingExercise> exercises = currentTraining_.trainingDays()[day - 1].trainingDayExercises;
    qint64 duration = 0;
    try {
        QCoro::Task<qint64> minutes = calcularDuracionTotalEntrenamiento(exercises);
        duration = co_await std::move(minutes);
    } catch (...) {
        // The step still counts when the minutes cannot be computed; the day then shows a duration
        // of 0.
        duration = 0;
    }
    if (!self)
        co_return;
    isNavigating_ = false;
    // A load that started meanwhile has read the stepped day itself.
    if (load == loadSerial_) {
        currentDay_ = day;
        dayDuration_ = duration;
    }
    refresh();
}

QCoro::Task<void> TodayPage::navigateDietMeal(bool forward)
{
    const int count = int(currentDiet_.dietMeals().size());
    if (isNavigating_ || view() != View::Loaded || !hasDiet_ || count == 0)
        co_return;
    // Nothing is awaited between setting and clearing the flag, so a meal step runs to its end in
    // one go and needs no check of the page or the serial.
    isNavigating_ = true;
    int meal = currentMeal_ + (forward ? 1 : -1);
    if (meal > count)
        meal = 1;
    if (meal < 1)
        meal = count;
    globalCurrentUser.userCurrentDietMeal = QString::number(meal);
    currentMeal_ = meal;
    isNavigating_ = false;
    refresh();
}

// ---- saving the next day or meal ----

QCoro::Task<void> TodayPage::completeRestDay()
{
    const int count = int(currentTraining_.trainingDays().size());
    if (view() != View::Loaded || !hasTraining_ || count == 0)
        co_return;
    QPointer<TodayPage> self(this);
    const quint64 load = loadSerial_;
    // After the last day comes the first: with 3 days, 2 leads to 3 and 3 leads to 1.
    const int next = currentDay_ >= count ? 1 : currentDay_ + 1;
    const QString day = QString::number(next);
    bool saved = false;
    {
        // The guard's block ends before the result is reported, so the dialog's guard is gone by
        // the time the message appears.
        LoadingDialogGuard progress = loadingDialog(this);
        try {
            WordpressConnection client(backendBaseUrl());
            QCoro::Task<bool> saving = client.wpUpdateCurrentDayAndMeal(day, std::nullopt);
            saved = co_await std::move(saving);
        } catch (...) {
            saved = false;
        }
    }
    // An exception and a refusal by the backend lead to the same message, and the shown day stays
    // as it was.
    if (!saved) {
        showCustomSnackBar(S::current().zudaziruSaveDayError());
        co_return;
    }
    showCustomSnackBar(S::current().zudaziruSaveDaySuccess());
    // The message above needs no page, so it is given even when the page was closed or reloaded
    // during the save.
    if (!self || load != loadSerial_)
        co_return;

    // No step may start while the new day's minutes are computed.
    isNavigating_ = true;
    currentDay_ = next;
    updateControls();
    const std::vector<TrainingExercise> exercises = currentTraining_.trainingDays()[next - 1].trainingDayExercises;
    qint64 duration = 0;
    try {
        QCoro::Task<qint64> minutes = calcularDuracionTotalEntrenamiento(exercises);
        duration = co_await std::move(minutes);
    } catch (...) {
        duration = 0;
    }
    if (!self)
        co_return;
    isNavigating_ = false;
    // The day was already moved on before the wait; only its minutes are still to be set, unless a
    // newer load has set its own.
    if (load == loadSerial_)
        dayDuration_ = duration;
    refresh();
}

QCoro::Task<void> TodayPage::completeMeal()
{
    const int count = int(currentDiet_.dietMeals().size());
    if (view() != View::Loaded || !hasDiet_ || count == 0)
        co_return;
    QPointer<TodayPage> self(this);
    const quint64 load = loadSerial_;
    const int next = currentMeal_ >= count ? 1 : currentMeal_ + 1;
    const QString meal = QString::number(next);
    bool saved = false;
    {
        LoadingDialogGuard progress = loadingDialog(this);
        try {
            WordpressConnection client(backendBaseUrl());
            QCoro::Task<bool> saving = client.wpUpdateCurrentDayAndMeal(std::nullopt, meal);
            saved = co_await std::move(saving);
        } catch (...) {
            saved = false;
        }
    }
    if (!saved) {
        showCustomSnackBar(S::current().snackSaveMealError());
        co_return;
    }
    showCustomSnackBar(S::current().snackSaveMealSuccess());
    if (!self || load != loadSerial_)
        co_return;
    // The position moves only once the backend has confirmed the save. No duration belongs to a
    // meal, so one refresh completes the change.
    currentMeal_ = next;
    refresh();
}

// ---- the pages it opens ----

QCoro::Task<void> TodayPage::pushAndReload(QWidget *page)
{
    QPointer<TodayPage> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator) {
        // Without a navigator nobody takes the page over, so it is deleted here to avoid a leak.
        delete page;
        co_return;
    }
    QCoro::Task<QVariant> pushed = navigator->push(page);
    co_await std::move(pushed);
    // This page may have been destroyed while the other one was open; loading again would then use
    // a dead object.
    if (!self)
        co_return;
    co_await loadInitialData();
}

void TodayPage::openCrono()
{
    // The stopwatch on the shown day (plan day, number currentDay_).
    const auto &days = currentTraining_.trainingDays();
    // With an empty plan currentDay_ is still 1, so the upper bound is what stops the access
    // below.
    if (currentDay_ < 1 || currentDay_ > int(days.size()))
        return;
    startDetached(pushAndReload(pages::cronoPage(days[std::size_t(currentDay_ - 1)], true, currentDay_)),
                  "The workout stopwatch");
}

void TodayPage::openTrainingDayViewer()
{
    const auto &days = currentTraining_.trainingDays();
    // Turns the day, counted from 1, into an index from 0: day 3 of 5 gives 2. The inner max keeps
    // the upper bound at 0 for an empty list, since clamp needs bounds in order.
    const int index = std::clamp(currentDay_ - 1, 0, std::max(0, int(days.size()) - 1));
    pages::openTrainingDayViewer(this, days, index, true);
}

void TodayPage::openDietMealViewer()
{
    const auto &meals = currentDiet_.dietMeals();
    const int index = std::clamp(currentMeal_ - 1, 0, std::max(0, int(meals.size()) - 1));
    pages::openDietMealViewer(this, meals, index);
}

void TodayPage::openTrainingEditor(bool isNew)
{
    // A new training is requested with an empty optional; otherwise the editor is handed a copy of
    // the current one.
    startDetached(pushAndReload(pages::trainingPage(isNew ? std::nullopt : std::optional(currentTraining_))),
                  "The training editor");
}

void TodayPage::openDietEditor(bool isNew)
{
    startDetached(pushAndReload(pages::dietPage(isNew ? std::nullopt : std::optional(currentDiet_))),
                  "The diet editor");
}
QWidget *todayRoutePage(QString key)
{
    // The title is passed as a function, so it can be asked for again and then gives the text of
    // the language in use.
    auto *page = new PageScaffold([] { return S::current().todayLabel(); }, new TodayPage(std::move(key)));
    page->setObjectName(QStringLiteral("todayRoutePage"));
    return page;
}

} // namespace trevalo
