#pragma once

#include "model/training.h"
#include "page/crono/crono_plan.h"
#include "routes/navigator.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QStackedWidget;
class QScrollArea;
class QToolButton;
class QGridLayout;

namespace trevalo {

class AppDialog;
class CronoDial;
class CronoEngine;
class CronoForm;
class EntryStrip;
class ExercisePanel;
class PageScaffold;

// The workout stopwatch for one training day: the settings form, then the
// run of the warm-up, the day's entries and the stretching on a one-second
// tick, with sound cues, until the finish dialog closes it. For the user's
// current plan day "Finish training" moves the plan on to the next day.
class CronoPage : public QWidget, public PopGuard {
    Q_OBJECT
public:
    // Results of the finish dialog.
    enum FinishChoice { Cancel = 0, ExitWithoutCompleting = 2, FinishTraining = 3 };

    CronoPage(TrainingDay trainingDay, bool isPlanDay, std::optional<int> planDayNumber = std::nullopt,
              QWidget *parent = nullptr);
    ~CronoPage() override;

    bool isLoading() const { return isLoading_; }
    bool isStarted() const { return isStarted_; }
    bool soundOn() const { return soundOn_; }
    bool isPlanDay() const { return isPlanDay_; }
    int dayNumber() const { return dayNumber_; }
    bool showInfo() const { return showInfo_; }
    const TrainingDay &trainingDay() const { return trainingDay_; }
    CronoForm *form() const { return form_; }
    CronoEngine *engine() const { return engine_; }
    ExercisePanel *exercisePanel() const { return panel_; }
    CronoDial *dial() const { return dial_; }
    EntryStrip *entryStrip() const { return strip_; }
    AppDialog *finishDialog() const;
    QToolButton *saveButton() const { return save_; }
    QToolButton *soundButton() const { return sound_; }
    const QTimer &timer() const { return timer_; }
    // The estimate shown as "Duration", in seconds.
    qint64 calcularDuracionTotal() const;
    // Whether the running view stands in two columns.
    bool showsTwoColumns() const { return twoColumns_; }

    QCoro::Task<> loadConfigCrono();
    QCoro::Task<> saveCronoConfig();
    QCoro::Task<> changeVolumeSound();
    // The "Start training" action.
    void start();
    void toggleInfo();
    // Shows the finish dialog; completes when it closes: true when the page
    // stays, false when it is left.
    QCoro::Task<bool> mostrarDialogoSalir();

    // The back action: during the run it opens the finish dialog instead.
    QCoro::Task<bool> mayPop() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildRunningView();
    void placeRunningView();
    void sizeDial();
    void refreshRun();
    QCoro::Task<> completeDay(QPointer<AppDialog> dialog);
    void leave();

    TrainingDay trainingDay_;
    bool isPlanDay_;
    int dayNumber_;
    bool isLoading_ = true;
    bool isStarted_ = false;
    bool soundOn_ = true;
    bool showInfo_ = false;
    bool sending_ = false;
    bool leaving_ = false;
    bool twoColumns_ = false;
    qint64 estimate_ = 0;

    QTimer timer_;
    QStackedWidget *views_;
    PageScaffold *scaffold_;
    QStackedWidget *bodies_;
    QScrollArea *formScroll_;
    QScrollArea *runScroll_ = nullptr;
    CronoForm *form_;
    QToolButton *save_;
    QToolButton *sound_;
    CronoEngine *engine_ = nullptr;
    QWidget *runContent_ = nullptr;
    QGridLayout *runGrid_ = nullptr;
    ExercisePanel *panel_ = nullptr;
    CronoDial *dial_ = nullptr;
    EntryStrip *strip_ = nullptr;
    QPointer<AppDialog> finishDialog_;
};

} // namespace trevalo
