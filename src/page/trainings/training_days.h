#pragma once

#include "model/training.h"
#include "widget/post/numbered_pages.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <vector>

class QPushButton;
class QVBoxLayout;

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

// The training's days as numbered pages ("Day 1", "Day 2"...), each with its
// name, a summary and one card per exercise entry. In edit mode days and
// entries are added, moved, replaced and deleted, and repetition texts
// typed. Works on the editor's working copy; sends nothing.
class TrainingDaysView : public NumberedPagesView {
    Q_OBJECT
public:
    // The training must outlive the view.
    explicit TrainingDaysView(Training &training, QWidget *parent = nullptr);

    // Marks every day without a name and shows the first of them; false
    // when there is one.
    bool validate() override;
    int pageCount() const override;
    static int dayPagesHeight(const Training &training, bool editing);

    // Exercises picked from the catalogue are appended to the day.
    QCoro::Task<> addExercises(int day);
    // The entry takes the picked exercise and its default repetitions.
    QCoro::Task<> replaceExercise(int day, int entry);
    void removeEntry(int day, int entry);
    void moveEntry(int day, int entry, int to);

    // The widgets shown now (null when out of range).
    OutlinedLineEdit *repsField(int day, int entry) const;
    QWidget *entryCard(int day, int entry) const;
    QWidget *daySummary(int day) const;
    QPushButton *addExercisesButton(int day) const;

protected:
    QString pageName(int day) const override;
    void nameEdited(int day, const QString &text) override;
    void appendPage(const QString &name) override;
    void swapPages(int a, int b) override;
    void erasePage(int day) override;
    int leastPagesHeight() const override { return dayPagesHeight(training_, isEditing()); }
    void rebuildStarts(int count) override;
    void buildPageBody(int day, QVBoxLayout *column, QWidget *page) override;

private:
    struct DayWidgets {
        QPointer<QWidget> summary;
        QPointer<QPushButton> addExercises;
        std::vector<QPointer<QWidget>> cards;
        std::vector<QPointer<OutlinedLineEdit>> reps;
        quint64 minutesSerial = 0;
    };

    std::vector<TrainingDay> &days();
    QWidget *buildEntryCard(int day, int entry, QWidget *parent);
    void refreshSummary(int day);
    QCoro::Task<> showMinutes(int day);

    Training &training_;
    std::vector<DayWidgets> shown_;
};

} // namespace trevalo
