#pragma once

#include "model/user.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QLabel;

namespace trevalo {

class ElidedLabel;
class UserPopupMenu;

// Texts of a member card; each is empty when its field is empty.
// "user_height" rounded to whole centimetres ("-" when no number) and " cm".
QString memberHeightText(const User &user);
// "user_weight" likewise, with " kg".
QString memberWeightText(const User &user);
// The age from "user_birthdate" ("dd-MM-yyyy", else ISO; "¿?" when
// unreadable), " " and "years"; nothing when it is empty.
QString memberAgeText(const User &user);
// A customer's request waiting for the signed-in trainer's answer.
bool isPendingForSignedInUser(const User &user);

// What both cards share: the member, the card's colour (the pending tint)
// drawn behind the content, and a tap signal, which Enter and Space on the
// focused card send too.
class MemberCard : public QWidget {
    Q_OBJECT
public:
    const User &user() const { return user_; }
    bool isPending() const { return pending_; }
    // The fill: the tertiary colour at 50 % when pending, else the card colour.
    QColor fillColor() const;

Q_SIGNALS:
    void tapped();

protected:
    MemberCard(User user, QWidget *parent);
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    qreal radius_ = 8;

private:
    User user_;
    bool pending_;
};

// One row: the square avatar, the username, sex and height, age and
// weight, and (when given a refresh callback) the trainer/customer menu.
class MemberListCard : public MemberCard {
    Q_OBJECT
public:
    // Without onUpdate the card has no menu.
    MemberListCard(User user, std::function<void()> onUpdate, QWidget *parent = nullptr);

    QString nameText() const;
    QString sexText() const;
    QString heightText() const;
    QString ageText() const;
    QString weightText() const;
    UserPopupMenu *menu() const { return menu_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QBoxLayout *row_;
    QBoxLayout *column_;
    QWidget *avatar_;
    ElidedLabel *name_;
    ElidedLabel *sex_;
    ElidedLabel *height_;
    ElidedLabel *age_;
    ElidedLabel *weight_;
    UserPopupMenu *menu_ = nullptr;
};

// The username above a round avatar; no menu.
class MemberGridCard : public MemberCard {
    Q_OBJECT
public:
    explicit MemberGridCard(User user, QWidget *parent = nullptr);

    QString nameText() const;
    QWidget *avatar() const { return avatar_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect nameRect() const;

    QWidget *avatar_;
};

} // namespace trevalo
