#pragma once

#include "model/diet.h"
#include "model/training.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

class QGridLayout;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace trevalo {

// The signed-in user's pinned training and diet: the current training day
// and diet meal, with arrows to step through them, the workout start or the
// rest day, and the meal's completion. The shell shows it in its content
// area; the route "/home" shows it under its own title bar
// (todayRoutePage). A new key from the shell means a new page and a new load.
class TodayPage : public QWidget {
    Q_OBJECT
public:
    enum class View { Loading, Error, Loaded };

    // One column up to this width of the page, two above it.
    static constexpr int kSingleColumnMaxWidth = 600;
    static constexpr int kPanelFadeMs = 150;

    explicit TodayPage(QString key = {}, QWidget *parent = nullptr);
    ~TodayPage() override;

    const QString &key() const { return key_; }

    View view() const;
    bool dataLoaded() const { return dataLoaded_; }
    // How many loads have started.
    quint64 loadCount() const { return loadSerial_; }
    bool loadFailed() const { return loadFailed_; }
    bool isNavigating() const { return isNavigating_; }
    bool hasTraining() const { return hasTraining_; }
    bool hasDiet() const { return hasDiet_; }
    const Training &currentTraining() const { return currentTraining_; }
    const Diet &currentDiet() const { return currentDiet_; }
    int currentDay() const { return currentDay_; }
    int currentMeal() const { return currentMeal_; }
    qint64 dayDuration() const { return dayDuration_; }
    bool showsTwoColumns() const { return twoColumns_; }

    // Loads the pinned plan; also the Retry action and what follows the
    // return from every page this one opened.
    QCoro::Task<void> loadInitialData();
    // One day or meal on (forward) or back, in the user record in memory
    // only; past an end it wraps around.
    QCoro::Task<void> navigateTrainingDay(bool forward);
    QCoro::Task<void> navigateDietMeal(bool forward);
    // Saves the next day (a rest day) or the next meal on the backend.
    QCoro::Task<void> completeRestDay();
    QCoro::Task<void> completeMeal();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Shows the view and the cards that the state asks for.
    void refresh();
    void followCatalogues();
    void rebuildCards();
    void placeCards();
    void updateControls();
    void orderTabStops();

    QWidget *cardTrainingToday();
    QWidget *cardDietToday();
    QWidget *buildTrainingContent();
    QWidget *buildDietContent();
    QWidget *emptyCard(const QString &objectName, const QString &icon, const QString &text,
                       std::function<void()> onTap);
    // Puts a new panel in the host; a changed number cross-fades from the old one.
    void swapPanel(QWidget *host, QPointer<QWidget> &panel, QWidget *replacement, bool fade);

    void openCrono();
    void openTrainingDayViewer();
    void openDietMealViewer();
    void openTrainingEditor(bool isNew);
    void openDietEditor(bool isNew);
    // Pushes the page and loads again once it is closed.
    QCoro::Task<void> pushAndReload(QWidget *page);

    QString key_;

    bool dataLoaded_ = false;
    bool loadFailed_ = false;
    bool isNavigating_ = false;
    bool hasTraining_ = false;
    Training currentTraining_;
    int currentDay_ = 1;
    qint64 dayDuration_ = 0;
    bool hasDiet_ = false;
    Diet currentDiet_;
    int currentMeal_ = 1;

    // Every load has its number; the outcome of an older one is dropped.
    quint64 loadSerial_ = 0;
    quint64 cardsBuiltFor_ = 0;
    bool twoColumns_ = false;

    QStackedWidget *views_;
    QWidget *loadingView_;
    QWidget *errorView_;
    QScrollArea *loadedView_;
    QGridLayout *grid_;

    QPointer<QWidget> trainingCard_;
    QPointer<QWidget> dietCard_;
    QPointer<QWidget> dayHost_;
    QPointer<QWidget> dayPanel_;
    QPointer<QWidget> dayPrev_;
    QPointer<QWidget> dayNext_;
    QPointer<QPushButton> dayMain_;
    QPointer<QWidget> mealHost_;
    QPointer<QWidget> mealPanel_;
    QPointer<QWidget> mealPrev_;
    QPointer<QWidget> mealMain_;
    QPointer<QWidget> mealNext_;
    int shownDay_ = 0;
    qint64 shownDuration_ = -1;
    int shownMeal_ = 0;
};

// The route "/home": the page under the title bar "Today".
QWidget *todayRoutePage(QString key = {});

} // namespace trevalo
