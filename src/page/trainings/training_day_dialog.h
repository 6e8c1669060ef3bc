#pragma once

#include "model/training.h"
#include "widget/kit/photo_viewer.h"

#include <QMap>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <vector>

class QStackedWidget;

namespace trevalo {

class DraggableSheet;
class Navigator;
class Pager;

// A training read day by day in a viewer sheet: per day its name, "Train
// now", a summary (exercises, series, estimated minutes) and one card per
// exercise entry. Shows a progress circle until every day is estimated; an
// estimate that fails counts as 0 minutes. Changes nothing.
class TrainingDayDialog : public ViewerSheetPanel {
    Q_OBJECT
public:
    // A day's estimated minutes.
    using Estimator = std::function<QCoro::Task<qint64>(std::vector<TrainingExercise>)>;

    // startIndex is clamped to the days; without an estimator the stopwatch
    // settings give the minutes. "Train now" pushes on navigator (when null,
    // the frame's).
    TrainingDayDialog(std::vector<TrainingDay> days, int startIndex, bool isMine, Navigator *navigator = nullptr,
                      Estimator estimate = {}, QWidget *parent = nullptr);

    const std::vector<TrainingDay> &days() const { return days_; }
    int currentIndex() const { return current_; }
    bool isMine() const { return isMine_; }
    bool isLoading() const { return loading_; }
    // The stored estimate of a day, if any.
    std::optional<qint64> minutes(int day) const;

    Pager *pager() const { return pager_; }
    NavigationRow *navigation() const { return navigation_; }
    QWidget *progress() const { return progress_; }

    // Slides one day back (-1) or forward (+1) when there is one.
    void navigate(int step);

Q_SIGNALS:
    // Every day is estimated and the days show.
    void loaded();

protected:
    // The stopwatch page "Train now" opens for the day.
    virtual QWidget *stopwatchPage(const TrainingDay &day);

private:
    QCoro::Task<> loadDurations();
    void showDays();
    void follow(int index);
    QWidget *buildDayPage(int index);
    QWidget *buildExerciseRow(const TrainingExercise &entry, QWidget *parent);
    QCoro::Task<> trainNow(int index);

    std::vector<TrainingDay> days_;
    int current_ = 0;
    bool isMine_;
    bool loading_ = true;
    QMap<int, qint64> minutes_;
    QPointer<Navigator> navigator_;
    Estimator estimate_;

    QStackedWidget *stack_;
    QWidget *progress_;
    Pager *pager_;
    NavigationRow *navigation_;
};

// Opens the viewer over context's window, on the navigator context sits in;
// nothing (null) for an empty list.
DraggableSheet *openTrainingDayDialog(QWidget *context, std::vector<TrainingDay> days, int startIndex, bool isMine);

} // namespace trevalo
