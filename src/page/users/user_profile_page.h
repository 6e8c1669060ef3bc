#pragma once

#include "model/user.h"
#include "widget/kit/app_dialog.h"
#include "widget/kit/page_scaffold.h"
#include "widget/kit/user_popup_menu.h"
#include "widget/kit/user_spinner_menu.h"

#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace trevalo {

class ElidedLabel;

enum class ProfileSection { Trainings, Diets, Checks };

struct SectionAccess {
    bool visible = false; // no lock on the menu item
    bool opens = false;   // a tap opens the list
};

// The section's stored visibility word ("Cualquiera", "Amigos", ...).
QString sectionVisibility(const User &user, ProfileSection section);
// Who may see a section: the owner always, anyone for "Cualquiera", the
// confirmed trainer for "Entrenador"; the trainer also opens trainings and
// diets that are hidden from him (behind the lock), never checks.
SectionAccess profileSectionAccess(ProfileSection section, const QString &visibility, bool isMyProfile,
                                   bool isCoachView);
// The viewer is a trainer and the viewed user's confirmed trainer.
bool isConfirmedCoachOf(const User &viewer, const User &viewed);
// Why a tap on a section opened nothing.
QString profileDenialText(const User &user, ProfileSection section);
// "<sex> | <age> years", or "" when sex or birth date is missing. The birth
// date travels as "dd-MM-yyyy"; an ISO date is read too.
QString profileAgeLine(const User &user);
// "<height> <unit> | <weight> <unit>" in the signed-in user's units, or ""
// when height or weight is missing.
QString profileSizeLine(const User &user);

// One user of the service, found by user name: avatar, age, size,
// description and the circular menu of the user's trainings, diets and
// checks, each opening the list when the user's visibility allows it.
class UserProfilePage : public PageScaffold {
    Q_OBJECT
public:
    explicit UserProfilePage(QString username, QWidget *parent = nullptr);
    ~UserProfilePage() override;

    const QString &username() const { return username_; }
    const std::optional<User> &user() const { return user_; }
    bool isMyProfile() const { return isMyProfile_; }
    bool isCoachView() const { return isCoachView_; }
    bool isLoading() const { return isLoading_; }
    bool hasError() const { return hasError_; }
    // How many loads have started.
    quint64 loadCount() const { return loadSerial_; }

    // Loads the record; also F5, the reload and Retry buttons, the user
    // menu's refresh and the return from a list page. The newest load wins.
    QCoro::Task<void> loadUserData();
    // A tap on a section of the menu: its list, or the reason it stays shut.
    void openSection(ProfileSection section);

    UserMenuSpinner *menu() const { return menu_; }
    UserPopupMenu *userMenu() const { return userMenu_; }
    AppDialog *denialDialog() const { return denial_; }
    QPushButton *retryButton() const { return retry_; }
    QString ageLine() const;
    QString sizeLine() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    UserProfilePage(std::shared_ptr<QString> title, QString username, QWidget *parent);

    void refresh();
    void buildContent();
    QWidget *profileViewTop(QWidget *parent);
    void profileViewBottom(QWidget *parent, QVBoxLayout *column);
    void placeUserMenu();
    void fitMenu();
    QCoro::Task<void> openList(ProfileSection section);
    void handlePostCardTap();

    std::shared_ptr<QString> title_;
    QString username_;
    std::optional<User> user_;
    bool isMyProfile_ = false;
    bool isCoachView_ = false;
    bool isLoading_ = true;
    bool hasError_ = false;
    quint64 loadSerial_ = 0;

    QStackedWidget *views_;
    QWidget *loadingView_;
    QWidget *errorView_;
    QPushButton *retry_;
    QScrollArea *contentView_;
    QPointer<QWidget> content_;
    QPointer<QWidget> column_;
    QPointer<UserMenuSpinner> menu_;
    QPointer<ElidedLabel> ageLabel_;
    QPointer<ElidedLabel> sizeLabel_;
    QPointer<UserPopupMenu> userMenu_;
    QPointer<AppDialog> denial_;
};

} // namespace trevalo
