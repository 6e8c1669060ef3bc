#pragma once

#include "model/user.h"

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <vector>

class QToolButton;

namespace trevalo {

// Actions of the trainer/customer menu.
enum UserMenuAction : int {
    AcceptCustomer = 1,
    RemoveCustomer = 2, // rejects a request or ends a confirmed relation
    AssignCoach = 3,
    RemoveCoach = 4,
};

struct UserMenuItem {
    int value;
    QString text;
    bool plusSign; // leading icon: plus sign, else minus sign
};

// The items the viewer may use on the viewed user, in menu order; empty when none.
std::vector<UserMenuItem> userMenuItems(const User &viewer, const User &viewed);

// The colour of the menu's button on a member card: the secondary colour at
// a lightness that reads on the card in both of its tints.
QColor memberCardIconColor();

// The popup menu through which the signed-in user manages the
// trainer/customer relation with another user. Empty when no action applies.
class UserPopupMenu : public QWidget {
    Q_OBJECT
public:
    UserPopupMenu(User user, bool fromProfilePage, std::function<void()> onUpdate, QWidget *parent = nullptr);

    const User &user() const { return user_; }
    bool fromProfilePage() const { return fromProfilePage_; }
    // The menu button; null when the menu is an empty box.
    QToolButton *button() const { return button_; }

    // Runs the action of a value, shows its message, then runs onUpdate.
    QCoro::Task<> select(int value);

private:
    QCoro::Task<bool> confirmAssignCoach();

    const User user_;
    const bool fromProfilePage_;
    const std::function<void()> onUpdate_;
    QToolButton *button_ = nullptr;
};

} // namespace trevalo
