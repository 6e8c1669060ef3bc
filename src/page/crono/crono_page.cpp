/*
 * Takes the user from the stored settings through the form to a running stopwatch.
 * loadConfigCrono() fills the form, start() turns its lengths and the training day into an engine
 * and builds the running view, and timer_ then ticks the engine, whose changed signal makes
 * refreshRun() redraw the three parts. Once started, the back action and the engine's finish
 * request both go through mostrarDialogoSalir(), and leave() closes the page. Coroutines may
 * outlive the page, so those that use members after a wait check a QPointer first; leaving_ covers
 * the time while the page is closing.
 */
#include "page/crono/crono_page.h"

#include "api/wordpress_connection.h"
#include "controller/app_config.h"
#include "controller/detached.h"
#include "controller/post_services.h"
#include "controller/shared_preferences.h"
#include "controller/sound_player.h"
#include "generated/l10n.h"
#include "page/crono/crono_engine.h"
#include "page/crono/crono_form.h"
#include "page/crono/crono_widgets.h"
#include "styles/app_icons.h"
#include "widget/kit/app_dialog.h"
#include "widget/kit/awaited.h"
#include "widget/kit/circular_progress.h"
#include "widget/kit/editor_widgets.h"
#include "widget/kit/focus_scope.h"
#include "widget/kit/loading_dialog.h"
#include "widget/kit/page_scaffold.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>


namespace trevalo {

namespace {

constexpr int kRunMaxWidth = 1000;
// The comparison is strict: a width of 800 still gives one column, 801 gives two.
constexpr int kTwoColumnsAbove = 800;
constexpr int kRunMargin = 16;

QScrollArea *scrollOf(QWidget *content, const char *name)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QLatin1String(name));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Centred, within its greatest width.
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    // The side stretches are 0 against the content's 1, so the content grows first and the sides
    // share what is left beyond its maximum width.
    row->addStretch(0);
    row->addWidget(content, 1);
    row->addStretch(0);
    scroll->setWidget(holder);
    return scroll;
}

} // namespace

CronoPage::CronoPage(TrainingDay trainingDay, bool isPlanDay, std::optional<int> planDayNumber, QWidget *parent)
    : QWidget(parent), trainingDay_(std::move(trainingDay)), isPlanDay_(isPlanDay),
      dayNumber_(planDayNumber.value_or(0))
{
    setObjectName(QStringLiteral("cronoPage"));
    // A coarse timer may be off by about 5 percent, some 50 ms on each one-second tick; the
    // precise type keeps the ticks even. The timer is started only in start().
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1000);

    views_ = new QStackedWidget(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(views_);

    auto *loading = new QWidget;
    loading->setObjectName(QStringLiteral("cronoLoading"));
    auto *centre = new QVBoxLayout(loading);
    centre->addWidget(new CircularProgress(loading), 0, Qt::AlignCenter);
    views_->addWidget(loading);

    bodies_ = new QStackedWidget;
    form_ = new CronoForm;
    formScroll_ = scrollOf(form_, "cronoFormScroll");
    bodies_->addWidget(formScroll_);
    // Reads the member because the constructor's parameter has already been moved from.
    scaffold_ = new PageScaffold([name = trainingDay_.trainingDayName.value_or(QString())] { return name; }, bodies_);
    scaffold_->setNavigatorPage(this);
    save_ = titleBarButton(QStringLiteral("save"), "saveCronoButton", &S::buttonSave, scaffold_);
    scaffold_->addAction(save_);
    sound_ = titleBarButton(QStringLiteral("volume_up"), "soundButton", &S::buttonSoundOff, scaffold_);
    // Stays hidden until start() shows it in place of the save button.
    sound_->hide();
    scaffold_->addAction(sound_);
    views_->addWidget(scaffold_);

    connect(save_, &QToolButton::clicked, this, [this] { startDetached(saveCronoConfig(), "Saving the stopwatch"); });
    connect(sound_, &QToolButton::clicked, this,
            [this] { startDetached(changeVolumeSound(), "Switching the stopwatch's sound"); });
    connect(form_, &CronoForm::startRequested, this, &CronoPage::start);

    // Comes last because the coroutine begins to run inside this call and uses views_ and form_ at
    // once.
    startDetached(loadConfigCrono(), "Loading the stopwatch settings");
}

CronoPage::~CronoPage()
{
    timer_.stop();
    // Set before done(), which can wake the waiting mostrarDialogoSalir(). Its QPointer is not yet
    // cleared while this destructor runs, so leaving_ is what makes it return without using the
    // page.
    leaving_ = true;
    // An open finish dialog goes with the page.
    if (finishDialog_)
        finishDialog_->done(Cancel);
}

AppDialog *CronoPage::finishDialog() const
{
    return finishDialog_;
}

QCoro::Task<> CronoPage::loadConfigCrono()
{
    QPointer<CronoPage> self(this);
    isLoading_ = true;
    views_->setCurrentIndex(0);
    UserPreferences prefs;
    QCoro::Task<std::optional<QStringList>> reading = prefs.getCronoConfig();
    const std::optional<QStringList> stored = co_await std::move(reading);
    // The page can be destroyed during a wait, so no member may be used before this check; the
    // same holds after the second read.
    if (!self)
        co_return;
    QCoro::Task<std::optional<bool>> readingSound = prefs.getVolumeApp();
    const std::optional<bool> sound = co_await std::move(readingSound);
    if (!self)
        co_return;
    // A reload during a run leaves the form alone. An empty stored list is handed on as an absent
    // one, which gives the defaults.
    if (!isStarted_)
        form_->setLengths(CronoLengths::fromStored(stored && !stored->isEmpty() ? stored : std::nullopt));
    // Without a stored choice soundOn_ keeps its value, which is true on a new page.
    if (sound)
        soundOn_ = *sound;
    isLoading_ = false;
    views_->setCurrentIndex(1);
}

QCoro::Task<> CronoPage::saveCronoConfig()
{
    // Taken before the wait, so edits made while the write is pending are not part of it.
    const QStringList texts = form_->storedTexts();
    QCoro::Task<> writing = UserPreferences().setCronoConfig(texts);
    co_await std::move(writing);
    showCustomSnackBar(S::current().snackCronoSavedMessage());
}

// Switches the state, the button and a running engine first and stores the choice afterwards, so
// the user hears the change without waiting for the write. Before the run there is no engine;
// start() hands it soundOn_ then.
QCoro::Task<> CronoPage::changeVolumeSound()
{
    soundOn_ = !soundOn_;
    const bool on = soundOn_;
    sound_->setIcon(themedIcon(on ? QStringLiteral("volume_up") : QStringLiteral("volume_off")));
    // The icon shows the present state, while the name tells what a press will do: with sound on
    // it is buttonSoundOff.
    nameIconButton(sound_, on ? &S::buttonSoundOff : &S::buttonSoundOn);
    if (engine_)
        engine_->setSoundOn(on);
    QCoro::Task<> writing = UserPreferences().setVolumeApp(on);
    co_await std::move(writing);
}

qint64 CronoPage::calcularDuracionTotal() const
{
    // The namespace is needed because the member of the same name hides the free function.
    return trevalo::calcularDuracionTotal(trainingDay_.trainingDayExercises, form_->lengths());
}

void CronoPage::start()
{
    // A second press must not build a second engine, and a press during loading would run with
    // lengths about to be replaced.
    if (isStarted_ || isLoading_)
        return;
    if (!form_->validate()) {
        focusFirstRefusedIn(form_);
        return;
    }
    // A day without entries is refused even if the warm-up or stretching alone could fill a run.
    if (trainingDay_.trainingDayExercises.empty()) {
        showCustomSnackBar(S::current().snackErrorTrainingPlayWithoutExercises());
        return;
    }
    const CronoLengths lengths = form_->lengths();
    // Worked out once, so the panel shows the same estimate through the whole run.
    estimate_ = calcularDuracionTotal();
    // The engine must exist before buildRunningView(), which reads its run list and connects to
    // it. The page is its parent and so deletes it.
    engine_ = new CronoEngine(lengths, buildRunList(trainingDay_, lengths), makeSoundPlayer(), this);
    engine_->setSoundOn(soundOn_);
    engine_->setFinishRequest([this] { return mostrarDialogoSalir(); });
    isStarted_ = true;

    save_->hide();
    // The button was created with the sound-on look; the stored choice may have turned soundOn_
    // off since.
    sound_->setIcon(themedIcon(soundOn_ ? QStringLiteral("volume_up") : QStringLiteral("volume_off")));
    nameIconButton(sound_, soundOn_ ? &S::buttonSoundOff : &S::buttonSoundOn);
    sound_->show();
    runScroll_ = scrollOf(buildRunningView(), "cronoRunScroll");
    bodies_->addWidget(runScroll_);
    bodies_->setCurrentWidget(runScroll_);

    // Connected once the panel, dial and strip exist and before the engine starts, so that changes
    // it announces while starting are drawn.
    connect(engine_, &CronoEngine::changed, this, &CronoPage::refreshRun);
    placeRunningView();
    engine_->start();
    // Ticks begin after the engine has started; the first comes one second after timer_.start().
    connect(&timer_, &QTimer::timeout, engine_, &CronoEngine::tick);
    timer_.start();
}

// Creates the three parts and their connections but leaves the grid empty; placeRunningView() puts
// them into it. The previous and next actions return coroutines and so go through startDetached(),
// while the other signals connect to the engine directly.
QWidget *CronoPage::buildRunningView()
{
    runContent_ = new QWidget;
    runContent_->setObjectName(QStringLiteral("cronoRunning"));
    runContent_->setMaximumWidth(kRunMaxWidth);
    runGrid_ = new QGridLayout(runContent_);
    runGrid_->setSpacing(16);
    panel_ = new ExercisePanel(runContent_);
    dial_ = new CronoDial(runContent_);
    strip_ = new EntryStrip(engine_->runList(), runContent_);

    connect(panel_, &ExercisePanel::infoToggled, this, &CronoPage::toggleInfo);
    connect(dial_, &CronoDial::previousPressed, this, [this] { startDetached(engine_->anterior(), "Previous set"); });
    connect(dial_, &CronoDial::nextPressed, this, [this] { startDetached(engine_->siguiente(), "Next set"); });
    connect(dial_, &CronoDial::pausePressed, engine_, &CronoEngine::togglePause);
    connect(dial_, &CronoDial::centreTapped, engine_, &CronoEngine::nextPhase);
    connect(strip_, &EntryStrip::entryTapped, engine_, &CronoEngine::jumpTo);
    return runContent_;
}

void CronoPage::placeRunningView()
{
    if (!runGrid_)
        return;
    const int available = runScroll_ ? runScroll_->viewport()->width() : width();
    const bool two = std::min(available, kRunMaxWidth) > kTwoColumnsAbove;
    // The count tells a filled grid from a new one. twoColumns_ starts as false, so without it a
    // narrow page would return here the first time and never place the parts.
    if (two == twoColumns_ && runGrid_->count() == 3)
        return;
    twoColumns_ = two;
    // Removal takes the widgets out of the grid only; they stay children of runContent_ and keep
    // their state.
    for (QWidget *w : {static_cast<QWidget *>(panel_), static_cast<QWidget *>(dial_), static_cast<QWidget *>(strip_)})
        runGrid_->removeWidget(w);
    if (two) {
        runGrid_->setContentsMargins(kRunMargin, kRunMargin, kRunMargin, kRunMargin);
        runGrid_->addWidget(panel_, 0, 0, 3, 1, Qt::AlignTop);
        runGrid_->addWidget(dial_, 0, 1, Qt::AlignHCenter | Qt::AlignTop);
        runGrid_->addWidget(strip_, 1, 1);
        // Row 2 holds nothing but the panel's span, so it takes the spare height and the dial and
        // strip stay together at the top.
        runGrid_->setRowStretch(2, 1);
        runGrid_->setColumnStretch(0, 1);
        runGrid_->setColumnStretch(1, 1);
    } else {
        runGrid_->setContentsMargins(kRunMargin, kRunMargin, kRunMargin, kRunMargin);
        runGrid_->addWidget(panel_, 0, 0);
        runGrid_->addWidget(dial_, 1, 0, Qt::AlignHCenter);
        runGrid_->addWidget(strip_, 2, 0);
        // Stretches outlast the widgets in a grid, so those of the two-column form are reset;
        // otherwise the empty column 1 would keep a share of the width.
        runGrid_->setRowStretch(2, 0);
        runGrid_->setColumnStretch(0, 1);
        runGrid_->setColumnStretch(1, 0);
    }
}

void CronoPage::sizeDial()
{
    if (!dial_ || !runScroll_)
        return;
    // A viewport of 1200 counts as 1000, less two margins of 16 gives 968. In two columns the gap
    // of 16 goes off and the rest is halved: 476. The side is then held between 200 and kMaxSide.
    // The gap uses kRunMargin, which must equal the grid's spacing of 16.
    const int content = std::min(runScroll_->viewport()->width(), kRunMaxWidth) - 2 * kRunMargin;
    const int column = twoColumns_ ? (content - kRunMargin) / 2 : content;
    const int side = std::clamp(column, 200, int(CronoDial::kMaxSide));
    if (dial_->width() != side)
        dial_->setFixedSize(side, side);
}

void CronoPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The columns are settled first because sizeDial() reads twoColumns_.
    placeRunningView();
    sizeDial();
}

void CronoPage::refreshRun()
{
    if (!engine_ || !panel_)
        return;
    panel_->showState(*engine_, estimate_, showInfo_);
    // Repeated on each redraw because the viewport can narrow without a page resize, for example
    // when the vertical scroll bar appears.
    sizeDial();
    dial_->showState(*engine_);
    strip_->setCurrent(engine_->entryIndex());
}

void CronoPage::toggleInfo()
{
    showInfo_ = !showInfo_;
    refreshRun();
    if (engine_)
        engine_->playSound();
}

// Refuses the pop at once instead of waiting for the answer; if the user chooses to leave, leave()
// pops the page later.
QCoro::Task<bool> CronoPage::mayPop()
{
    if (!isStarted_)
        co_return true;
    startDetached(mostrarDialogoSalir(), "The finish dialog");
    co_return false;
}

QCoro::Task<bool> CronoPage::mostrarDialogoSalir()
{
    // A second request while the dialog is open counts as staying, so two dialogs never stand on
    // each other.
    if (finishDialog_ || leaving_)
        co_return true;
    QPointer<CronoPage> self(this);
    const S &s = S::current();
    // The run stands still while the user decides; this method does not resume it after Cancel.
    if (engine_)
        engine_->setPaused(true);

    auto *dialog = new AppDialog(this, s.zudaziruDialogExitTitle());
    dialog->setObjectName(QStringLiteral("finishDialog"));
    dialog->setDismissible(false);
    dialog->addMessage(isPlanDay_ ? s.zudaziruDialogExitMessage() : s.zudaziruDialogExitMessageOther());
    dialog->addWideButton(s.buttonCancel(), "outlined", Cancel)->setObjectName(QStringLiteral("finishCancel"));
    if (isPlanDay_) {
        dialog->addWideButton(s.zudaziruDialogOptionExitWithoutSave(), "text", ExitWithoutCompleting)
            ->setObjectName(QStringLiteral("finishExitWithoutSave"));
    }
    QPushButton *finish = dialog->addWideButton(s.zudaziruDialogOptionExitWithSave(), nullptr, FinishTraining);
    finish->setObjectName(QStringLiteral("finishWithSave"));
    if (isPlanDay_) {
        // The dialog stays open until the day is saved.
        QObject::disconnect(finish, nullptr, dialog, nullptr);
        connect(finish, &QPushButton::clicked, this, [this, dialog = QPointer<AppDialog>(dialog)] {
            startDetached(completeDay(dialog), "Completing the training day");
        });
    }
    finishDialog_ = dialog;
    dialog->open();
    const int choice = co_await dialogClosed(dialog, this);
    // The pointer is tested first because leaving_ is a member and may be read only while the page
    // exists.
    if (!self || leaving_)
        co_return false;
    finishDialog_ = nullptr;
    // Only Cancel stays on the page; ExitWithoutCompleting and FinishTraining both go on to
    // leave().
    if (choice == Cancel)
        co_return true;
    leave();
    co_return false;
}

QCoro::Task<> CronoPage::completeDay(QPointer<AppDialog> dialog)
{
    // Further clicks while a save is under way send nothing.
    if (sending_)
        co_return;
    sending_ = true;
    QPointer<CronoPage> self(this);
    // The day sent is one above the current: a dayNumber_ of 4 sends "5".
    const QString day = QString::number(dayNumber_ + 1);
    bool saved = false;
    {
        // The braces end the guard's life before the outcome is shown. An exception counts as a
        // failed save.
        LoadingDialogGuard progress = loadingDialog(this);
        try {
            WordpressConnection client(backendBaseUrl());
            QCoro::Task<bool> saving = client.wpUpdateCurrentDayAndMeal(day, std::nullopt);
            saved = co_await std::move(saving);
        } catch (...) {
            saved = false;
        }
    }
    if (!self)
        co_return;
    sending_ = false;
    // On failure the dialog stays open and sending_ is already false, so the user can press the
    // button again.
    if (!saved) {
        showCustomSnackBar(S::current().zudaziruSaveDayError());
        co_return;
    }
    showCustomSnackBar(S::current().zudaziruSaveDaySuccess());
    // Closing with this result resumes mostrarDialogoSalir(), which then calls leave().
    if (dialog)
        dialog->done(FinishTraining);
}

void CronoPage::leave()
{
    // Set before the pop, so a finish request arriving from now on opens no dialog.
    leaving_ = true;
    timer_.stop();
    Navigator *navigator = Navigator::of(this);
    // Pops only when this page is on top; otherwise another page would be closed in its place.
    if (navigator && navigator->currentPage() == this)
        navigator->pop();
}

} // namespace trevalo
