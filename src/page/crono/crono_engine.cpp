/*
 * Runs a workout set by set as three counters that are counted down one after another, a second
 * per tick. Starting, stepping and jumping all end in actualizarValoresDeTiempo(), which fills the
 * counters, announces the change and checks the cue. When a tick finds the counters at 0 it
 * launches siguiente(), which goes on to the next set, then the next entry, and at the end asks
 * the finish request. The steps are coroutines that can outlast the engine, so they watch it
 * through a QPointer, and stepping_ keeps two from overlapping. start() has to come before the
 * first tick, as the constructor loads neither counters nor a start time.
 */
#include "page/crono/crono_engine.h"

#include "controller/clock.h"
#include "controller/detached.h"
#include "generated/l10n.h"

#include <QPointer>

#include <algorithm>
#include <optional>

namespace trevalo {

CronoEngine::CronoEngine(CronoLengths lengths, std::vector<TrainingExercise> runList,
                         std::unique_ptr<SoundPlayer> player, QObject *parent)
    : QObject(parent), lengths_(lengths), runList_(std::move(runList)), player_(std::move(player))
{
    loadExercise();
}

CronoEngine::~CronoEngine() = default;

const TrainingExercise &CronoEngine::runningEntry() const
{
    // Stands in for a missing entry, so an empty run list still yields a valid reference.
    static const TrainingExercise none;
    if (entryIndex_ < 0 || entryIndex_ >= int(runList_.size()))
        return none;
    return runList_[std::size_t(entryIndex_)];
}

EntryKind CronoEngine::runningKind() const
{
    return entryKind(exercise_.typeExercise);
}

int CronoEngine::getCantidadSeries() const
{
    return trevalo::getCantidadSeries(runningEntry().trainingExerciseReps.value_or(QString()), runningKind());
}

void CronoEngine::loadExercise()
{
    // runningKind() reads this copy and not the entry, so a change of entryIndex_ needs this call
    // before the kind or the number of sets is asked for.
    exercise_ = exerciseOf(runningEntry());
}

void CronoEngine::start()
{
    // The pause and sound switches keep their state across a start.
    startMs_ = monotonicClock().nowMs();
    elapsedSeconds_ = 0;
    entryIndex_ = 0;
    currentSet_ = 0;
    actualizarValoresDeTiempo();
}

void CronoEngine::actualizarValoresDeTiempo()
{
    loadExercise();
    // loaded_ keeps the full lengths while the counters fall; the progress and the stretching cue
    // are measured against it.
    loaded_ = countersFor(exercise_, lengths_);
    counter1_ = loaded_.first;
    counter2_ = loaded_.second;
    counter3_ = loaded_.third;
    Q_EMIT changed();
    playSound();
}

void CronoEngine::tick()
{
    bool counted = false;
    // A pause holds the countdown and the steps, but the elapsed time below runs on: 9800 ms after
    // the start shows as 10 seconds.
    if (!paused_) {
        // The tick that brings the last counter to 0 does not step; the following one does. A set
        // of 10, 30 and 20 seconds moves on at tick 61.
        if (int *counter = runningCounter()) {
            --*counter;
            counted = true;
        } else {
            // The step can run before startDetached() returns, and it may end with the page being
            // left, so the engine has to be checked before its members are used again.
            QPointer<CronoEngine> self(this);
            startDetached(siguiente(), "The stopwatch's next set");
            if (!self)
                return;
        }
    }
    // Rounded, so that a tick a little early or late still shows its second.
    elapsedSeconds_ = std::max<qint64>(0, (monotonicClock().nowMs() - startMs_ + 500) / 1000);
    Q_EMIT changed();
    // A step checks the cue itself when it loads the counters, so checking again here could play
    // it twice.
    if (counted)
        playSound();
}

QCoro::Task<> CronoEngine::siguiente()
{
    // One step at a time: a step asked for while another waits does nothing.
    if (stepping_)
        co_return;
    stepping_ = true;
    QPointer<CronoEngine> self(this);
    co_await player_->stop();
    if (!self)
        co_return;
    // Sets count from 0: with 3 sets, 0 and 1 advance, and 2 passes on to the next entry.
    if (currentSet_ < getCantidadSeries() - 1) {
        ++currentSet_;
    } else if (entryIndex_ < int(runList_.size()) - 1) {
        ++entryIndex_;
        currentSet_ = 0;
    } else if (finish_) {
        QCoro::Task<bool> asking = finish_();
        const bool stays = co_await std::move(asking);
        // When the page is being left stepping_ stays true, so later ticks cannot ask again.
        if (!self || !stays)
            co_return;
    }
    // After the last set, if the page stays or no finish request is set, both indexes are
    // unchanged and the same set is loaded again.
    stepping_ = false;
    actualizarValoresDeTiempo();
}

// Restarts a set that has begun, and goes back one set when the counters are still full. With a
// preparation of 10, a first counter at 9 restarts and one at 10 goes back. Stretching goes back
// at once, and the very first set can just restart.
QCoro::Task<> CronoEngine::anterior()
{
    if (stepping_)
        co_return;
    stepping_ = true;
    QPointer<CronoEngine> self(this);
    co_await player_->stop();
    if (!self)
        co_return;
    bool goBack = false;
    switch (runningKind()) {
    case EntryKind::Cardio:
        goBack = counter1_ == lengths_.cardioLow && counter2_ == lengths_.cardioHigh && counter3_ == 0;
        break;
    case EntryKind::Stretching:
        goBack = true;
        break;
    case EntryKind::Strength:
        goBack = counter1_ == lengths_.preparation && counter2_ == lengths_.execution && counter3_ == lengths_.rest;
        break;
    }
    if (goBack) {
        if (currentSet_ > 0) {
            --currentSet_;
        } else if (entryIndex_ > 0) {
            --entryIndex_;
            // The number of sets depends on the kind, so the exercise of the new entry has to be
            // loaded first.
            loadExercise();
            // A cardio entry of "0" has no sets; it still runs its first.
            currentSet_ = std::max(0, getCantidadSeries() - 1);
        }
    }
    stepping_ = false;
    actualizarValoresDeTiempo();
}

int *CronoEngine::runningCounter()
{
    for (int *counter : {&counter1_, &counter2_, &counter3_}) {
        if (*counter > 0)
            return counter;
    }
    return nullptr;
}

void CronoEngine::nextPhase()
{
    if (int *counter = runningCounter())
        *counter = 0;
}

void CronoEngine::togglePause()
{
    setPaused(!paused_);
}

void CronoEngine::setPaused(bool paused)
{
    paused_ = paused;
    Q_EMIT changed();
    playSound();
}

void CronoEngine::setSoundOn(bool on)
{
    soundOn_ = on;
    Q_EMIT changed();
    playSound();
}

void CronoEngine::jumpTo(int index)
{
    // A waiting step would go on from the new position once it resumed, so a jump is refused
    // meanwhile.
    if (stepping_ || index < 0 || index >= int(runList_.size()))
        return;
    entryIndex_ = index;
    currentSet_ = 0;
    actualizarValoresDeTiempo();
}

// Judges by the current counters alone and remembers nothing, so calling it twice in the same
// second plays the cue twice.
void CronoEngine::playSound()
{
    if (paused_ || !soundOn_)
        return;
    const auto lastSeconds = [](int counter) { return counter >= 1 && counter <= 3; };
    std::optional<SoundCue> cue;
    switch (runningKind()) {
    case EntryKind::Cardio:
        // A phase of length 0 would equal its counter at 0, so the length has to be above 0 as
        // well.
        if (counter1_ == lengths_.cardioLow && lengths_.cardioLow > 0)
            cue = SoundCue::StartPreparation;
        else if (counter1_ == 0 && counter2_ == lengths_.cardioHigh && lengths_.cardioHigh > 0)
            cue = SoundCue::StartExecution;
        break;
    case EntryKind::Stretching:
        // The one phase opens like any second phase.
        if (counter2_ == loaded_.second && loaded_.second > 0)
            cue = SoundCue::StartExecution;
        else if (lastSeconds(counter2_))
            cue = SoundCue::LastSeconds2;
        break;
    case EntryKind::Strength:
        // Starts are tested before last seconds: a preparation of 3 opens with the start cue, and
        // the last-seconds cue follows at 2 and 1.
        if (counter1_ == lengths_.preparation && lengths_.preparation > 0)
            cue = SoundCue::StartPreparation;
        else if (counter1_ == 0 && counter2_ == lengths_.execution && lengths_.execution > 0)
            cue = SoundCue::StartExecution;
        else if (counter1_ == 0 && counter2_ == 0 && counter3_ == lengths_.rest && lengths_.rest > 0)
            cue = SoundCue::StartRest;
        else if (lastSeconds(counter1_))
            cue = SoundCue::LastSeconds;
        else if (lastSeconds(counter2_))
            cue = SoundCue::LastSeconds2;
        break;
    }
    if (cue)
        player_->play(*cue);
}

QString CronoEngine::getTextoFaseActual() const
{
    const S &s = S::current();
    const qint64 id = runningEntry().trainingExerciseId.value_or(0);
    if (id == warmUpExerciseId)
        return s.zudaziruCalentamientoLabel();
    if (id == stretchingExerciseId)
        return s.zudaziruEstiramientoLabel();
    if (runningKind() == EntryKind::Cardio) {
        if (counter1_ > 0)
            return s.zudaziruBajaIntensidadLabel();
        return counter2_ > 0 ? s.zudaziruAltaIntensidadLabel() : QString();
    }
    if (counter1_ > 0)
        return s.zudaziruPreparacionLabel();
    // The rest label also shows when all three counters are at 0.
    return counter2_ > 0 ? s.zudaziruEjecucionLabel() : s.zudaziruDescansoLabel();
}

int CronoEngine::getMaximoTiempo() const
{
    if (counter1_ > 0)
        return loaded_.first;
    if (counter2_ > 0)
        return loaded_.second;
    if (counter3_ > 0)
        return loaded_.third;
    return 0;
}

int CronoEngine::remainingSeconds() const
{
    // Goes through the counters in the same order as getMaximoTiempo(), so both describe the same
    // phase.
    for (int counter : {counter1_, counter2_, counter3_}) {
        if (counter > 0)
            return counter;
    }
    return 0;
}

double CronoEngine::getProgreso() const
{
    const int full = getMaximoTiempo();
    // With all counters at 0 the progress is full, which also avoids dividing by 0. Otherwise 12
    // seconds left of 30 give 0.6.
    if (full <= 0)
        return 1.0;
    return std::clamp(1.0 - double(remainingSeconds()) / full, 0.0, 1.0);
}

} // namespace trevalo
