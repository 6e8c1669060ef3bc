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

// Whether the sheet shows the sign-ups with their controls and the actions
// menu: the calendar is in coach view and the signed-in user is the
// activity's responsible trainer. Everyone else gets the member's view.
bool managesSignUps(const Actividad &actividad, bool isCoachView);

// The content of an activity's detail sheet: the activity, its deadline,
// sign-up and leave for members, the sign-ups with their states for the
// activity's responsible trainer.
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
