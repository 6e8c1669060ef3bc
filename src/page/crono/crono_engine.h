#pragma once

#include "controller/sound_player.h"
#include "page/crono/crono_plan.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <vector>

namespace trevalo {

// The running half of the stopwatch without its widgets: the run list, the
// running set's three counters, the one-second tick step, the controls and
// the cue check. The page draws it and answers its finish request.
class CronoEngine : public QObject {
    Q_OBJECT
public:
    // Shows the finish dialog and completes when it closes: true when the
    // page stays, false when it is being left.
    using FinishRequest = std::function<QCoro::Task<bool>()>;

    CronoEngine(CronoLengths lengths, std::vector<TrainingExercise> runList, std::unique_ptr<SoundPlayer> player,
                QObject *parent = nullptr);
    ~CronoEngine() override;

    void setFinishRequest(FinishRequest request) { finish_ = std::move(request); }

    const CronoLengths &lengths() const { return lengths_; }
    const std::vector<TrainingExercise> &runList() const { return runList_; }
    int entryIndex() const { return entryIndex_; }
    int currentSet() const { return currentSet_; }
    int counter1() const { return counter1_; }
    int counter2() const { return counter2_; }
    int counter3() const { return counter3_; }
    bool isPaused() const { return paused_; }
    bool soundOn() const { return soundOn_; }
    SoundPlayer *player() const { return player_.get(); }
    qint64 elapsedSeconds() const { return elapsedSeconds_; }
    // A step (next or previous) is waiting for the player or the dialog.
    bool isStepping() const { return stepping_; }

    // The running entry and its exercise (copied from the catalogue).
    const TrainingExercise &runningEntry() const;
    const Exercise &runningExercise() const { return exercise_; }
    EntryKind runningKind() const;
    // The running entry's number of sets.
    int getCantidadSeries() const;

    // Marks the start on the monotonic clock and loads the first set.
    void start();
    // Loads the running set's counters and checks the cues.
    void actualizarValoresDeTiempo();
    // One second: counts the running phase down (or moves on when the set
    // has ended) unless paused; the elapsed time follows the clock.
    void tick();
    QCoro::Task<> siguiente();
    QCoro::Task<> anterior();
    // The running phase's counter to 0, shown with the next tick.
    void nextPhase();
    void togglePause();
    void setPaused(bool paused);
    void setSoundOn(bool on);
    // Runs the entry at that position of the run list from its first set.
    void jumpTo(int index);

    // Plays the cue that the counters call for, if any.
    void playSound();

    QString getTextoFaseActual() const;
    int getMaximoTiempo() const;
    double getProgreso() const;
    // The running phase's counter, or 0.
    int remainingSeconds() const;

Q_SIGNALS:
    // The state changed; redraw.
    void changed();

private:
    void loadExercise();
    // The first counter above 0, or null.
    int *runningCounter();

    CronoLengths lengths_;
    std::vector<TrainingExercise> runList_;
    std::unique_ptr<SoundPlayer> player_;
    FinishRequest finish_;
    Exercise exercise_;
    SetCounters loaded_;

    int entryIndex_ = 0;
    int currentSet_ = 0;
    int counter1_ = 0;
    int counter2_ = 0;
    int counter3_ = 0;
    bool paused_ = false;
    bool soundOn_ = true;
    bool stepping_ = false;
    qint64 elapsedSeconds_ = 0;
    qint64 startMs_ = 0;
};

} // namespace trevalo
