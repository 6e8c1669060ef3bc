#pragma once

#include "model/actividad.h"
#include "widget/kit/language_follower.h"

#include <QPointer>
#include <QTime>
#include <QWidget>

#include <QCoro/QCoroTask>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace trevalo {

class OutlinedLineEdit;
class OutlinedTextEdit;

// The message for an end time against a start time (both "HH:mm"): empty
// when the end is fine.
QString activityEndTimeError(const QString &start, const QString &end);
// Where the end picker opens: an hour after the start, round the clock.
QTime activityEndPickerStart(const QTime &start);

// The fields of one activity, top to bottom: id and responsible, state,
// name, description, place, date, start and end time, advance, capacity,
// the sign-ups and the creation date. Every field is locked outside edit
// mode; the date and time fields open their pickers when tapped.
class ActivityForm : public QWidget {
    Q_OBJECT
public:
    explicit ActivityForm(QWidget *parent = nullptr);

    // Shows the record; the id, responsible and sign-up rows only when it
    // is stored (id not 0).
    void load(const Actividad &record);
    void setEditing(bool editing);

    // Marks the wrong fields; true when all pass.
    bool validate();
    // The record with the fields written into it; the date as "yyyy-MM-dd"
    // (an unreadable date leaves the record's own).
    Actividad applyTo(Actividad record) const;

    bool isActive() const { return active_; }
    void setActive(bool active);
    // The date as held by the field, "dd-MM-yyyy".
    QString dateText() const { return dateText_; }
    // The number in the capacity field (0 when empty).
    qint64 capacity() const;

    // The pickers (edit mode only; the end one only with a start).
    QCoro::Task<> pickDate();
    QCoro::Task<> pickStart();
    QCoro::Task<> pickEnd();

    OutlinedLineEdit *idField() const { return id_; }
    OutlinedLineEdit *responsibleField() const { return responsible_; }
    QWidget *idRow() const { return idRow_; }
    QPushButton *activeButton() const { return activeButton_; }
    QPushButton *inactiveButton() const { return inactiveButton_; }
    QWidget *stateToggles() const { return toggles_; }
    QWidget *stateDot() const { return dot_; }
    OutlinedLineEdit *nameField() const { return name_; }
    OutlinedTextEdit *descriptionField() const { return description_; }
    OutlinedLineEdit *placeField() const { return place_; }
    OutlinedLineEdit *dateField() const { return date_; }
    OutlinedLineEdit *startField() const { return start_; }
    OutlinedLineEdit *endField() const { return end_; }
    OutlinedLineEdit *advanceField() const { return advance_; }
    OutlinedLineEdit *capacityField() const { return capacity_; }
    QLabel *errorOf(const QWidget *field) const;
    QWidget *signUps() const { return signUps_; }
    QLabel *signUpsTitle() const { return signUpsTitle_; }
    QLabel *signUpsNames() const { return signUpsNames_; }
    QWidget *created() const { return created_; }
    // The fields in their order for the submit key.
    QList<QWidget *> focusChain() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    OutlinedLineEdit *addLine(QVBoxLayout *column, const char *name, Message label, const QString &icon,
                              int maxLength, Message suffix = nullptr);
    void addError(QVBoxLayout *column, QWidget *field);
    void setDateText(const QString &text);
    void updateStateLook();
    void updateEndEnabled();
    void focusAfter(QWidget *field);
    void clearErrors();

    bool editing_ = false;
    bool active_ = true;
    QString dateText_;

    QWidget *idRow_ = nullptr;
    OutlinedLineEdit *id_ = nullptr;
    OutlinedLineEdit *responsible_ = nullptr;
    QWidget *toggles_ = nullptr;
    QPushButton *activeButton_ = nullptr;
    QPushButton *inactiveButton_ = nullptr;
    QWidget *dot_ = nullptr;
    OutlinedLineEdit *name_ = nullptr;
    OutlinedTextEdit *description_ = nullptr;
    OutlinedLineEdit *place_ = nullptr;
    OutlinedLineEdit *date_ = nullptr;
    OutlinedLineEdit *start_ = nullptr;
    OutlinedLineEdit *end_ = nullptr;
    OutlinedLineEdit *advance_ = nullptr;
    OutlinedLineEdit *capacity_ = nullptr;
    QList<QPair<QWidget *, QLabel *>> errors_;
    QWidget *signUps_ = nullptr;
    QLabel *signUpsTitle_ = nullptr;
    QLabel *signUpsNames_ = nullptr;
    QWidget *createdHost_ = nullptr;
    QPointer<QWidget> created_;
    qsizetype loadedSignUps_ = 0;
    qint64 loadedCapacity_ = 0;
    QString loadedCreated_;
};

} // namespace trevalo
