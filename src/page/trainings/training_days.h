#pragma once

#include "model/training.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace trevalo {

class OutlinedLineEdit;

// A repetition text as typed, cleaned: for cardio up to two digits (the
// intervals), else sets of up to two digits or "∞" separated by "-".
// `rewrite` asks for the text to be put back into the field.
struct CleanedReps {
    QString text;
    bool rewrite = false;
};
CleanedReps cleanRepetitionText(const QString &input, bool cardio);

// "4" intervals for cardio, "12-10-8-∞" otherwise.
QString defaultRepetitionText(bool cardio);
// Whether the catalogue exercise of that id is of the type "Cardio".
bool isCardioExercise(qint64 id);

// The training's days as tabs ("Day 1", "Day 2"...), each with its name, a
// summary and one card per exercise entry. In edit mode days and entries
// are added, moved, replaced and deleted, and repetition texts typed.
// Works on the editor's working copy; sends nothing.
class TrainingDaysView : public QWidget {
    Q_OBJECT
public:
    // The training must outlive the view.
    explicit TrainingDaysView(Training &training, QWidget *parent = nullptr);

    bool isEditing() const { return editing_; }
    void setEditing(bool editing);
    // The working copy was replaced: shows it from its first day.
    void reload();
    // Marks every day without a name and shows the first of them; false
    // when there is one.
    bool validate();

    int dayCount() const;
    int currentDay() const;
    void setCurrentDay(int day);
    // The shared height of the day pages.
    int dayPagesHeight() const;
    static int dayPagesHeight(const Training &training, bool editing);

    void addDay();
    void moveDay(int day, int to);
    void removeDay(int day);
    // Exercises picked from the catalogue are appended to the day.
    QCoro::Task<> addExercises(int day);
    // The entry takes the picked exercise and its default repetitions.
    QCoro::Task<> replaceExercise(int day, int entry);
    void removeEntry(int day, int entry);
    void moveEntry(int day, int entry, int to);

    // The widgets shown now (null when out of range).
    QTabBar *tabBar() const;
    QPushButton *addDayButton() const;
    OutlinedLineEdit *dayNameField(int day) const;
    QLabel *dayNameError(int day) const;
    OutlinedLineEdit *repsField(int day, int entry) const;
    QWidget *entryCard(int day, int entry) const;
    QWidget *daySummary(int day) const;
    QPushButton *addExercisesButton(int day) const;

Q_SIGNALS:
    void rebuilt();

protected:
    void changeEvent(QEvent *event) override;

private:
    struct DayWidgets {
        QPointer<QWidget> page;
        QPointer<OutlinedLineEdit> name;
        QPointer<QLabel> nameError;
        QPointer<QWidget> summary;
        QPointer<QPushButton> addExercises;
        std::vector<QPointer<QWidget>> cards;
        std::vector<QPointer<OutlinedLineEdit>> reps;
        quint64 minutesSerial = 0;
    };

    std::vector<TrainingDay> &days();
    void rebuild(int showDay);
    QWidget *buildDayPage(int day, QWidget *parent);
    QWidget *buildEntryCard(int day, int entry, QWidget *parent);
    void refreshSummary(int day);
    QCoro::Task<> showMinutes(int day);

    Training &training_;
    bool editing_ = false;
    QPointer<QWidget> content_;
    QPointer<QTabBar> tabs_;
    QPointer<QStackedWidget> pages_;
    QPointer<QPushButton> addDay_;
    std::vector<DayWidgets> shown_;
};

} // namespace trevalo
