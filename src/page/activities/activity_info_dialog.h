#pragma once

#include "model/actividad.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace trevalo {

class DraggableSheet;

// When sign-up closes: the activity's date and start time read as local
// time, minus its advance in hours. None when the date or the start time
// cannot be read.
std::optional<QDateTime> signUpDeadline(const Actividad &actividad);

// Whether the user holds a sign-up of the activity, in any state.
bool isSignedUp(const Actividad &actividad, const QString &username);

// The member's sign-up controls under the deadline box.
enum class SignUpControls {
    None,
    Enroll,        // the "Enroll" button
    EnrolledLeave, // "You are enrolled" above the "I will not go" button
    EnrolledOnly,  // "You are enrolled" alone (sign-up closed)
};

// The controls for username at the moment now; an unreadable deadline
// counts as closed.
SignUpControls signUpControls(const Actividad &actividad, const QString &username, const QDateTime &now);

// What the sheet shows of the sign-ups to the signed-in user.
enum class SheetView {
    Member,        // sign-up and leave; no list, no menu
    CoachReadOnly, // coach view, another trainer's activity: the list and the menu, no changes
    CoachManages,  // coach view, the author: the list with its controls and the menu
};

// Coach view counts for a signed-in trainer only; of them, the activity's
// author manages its sign-ups.
SheetView sheetView(const Actividad &actividad, bool isCoachView);

// The content of an activity's detail sheet: the activity, its deadline,
// sign-up and leave for members; in coach view the sign-ups with their
// states, which the activity's author manages.
class ActivityInfoDialog : public QWidget {
    Q_OBJECT
public:
    ActivityInfoDialog(Actividad actividad, bool isCoachView, std::function<void()> onReload,
                       QWidget *parent = nullptr);
    ~ActivityInfoDialog() override;

    const Actividad &actividad() const;
    // The outcome of the trainer's last sign-up action ("" before any).
    QString statusMessage() const;
    bool statusIsSuccess() const;

private:
    struct Private;
    std::unique_ptr<Private> d;

    void rebuild();
    // Runs onReload without waiting for it, then builds the content anew.
    void updateActivity();
    // The editor saved the activity: it replaces the one shown.
    void takeSaved(const Actividad &saved);

    QCoro::Task<> editorFlow();
    QCoro::Task<> enrollmentFlow(bool join);
    QCoro::Task<> stateFlow(QString username, QString state);
    QCoro::Task<> allPaidFlow();
    QCoro::Task<> removalFlow(QString username);
};

// Opens the detail sheet of one activity over context's window; returns at
// once (null when context has no window).
DraggableSheet *showActivityDetails(QWidget *context, Actividad actividad, bool isCoachView,
                                    std::function<void()> onReload);

} // namespace trevalo
