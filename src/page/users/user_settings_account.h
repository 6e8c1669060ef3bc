#pragma once

#include "page/users/profile_fields.h"
#include "widget/kit/editor_kit.h"

#include <QImage>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace trevalo {

class AvatarBox;
class CustomButtonWithDialogWidget;
class OutlinedLineEdit;
class OutlinedTextEdit;
class ToggleButtonGroup;
class UnitNumberField;

namespace account {

// "" when the address is acceptable, else the message to show.
QString validateEmail(const QString &email);

} // namespace account

// The account and profile settings: e-mail, description, birth date, height,
// weight, sex, complexion, visibility and avatar. Sends only its own user
// keys; also deletes the account.
class UserSettingsAccount : public EditorPage {
    Q_OBJECT
public:
    explicit UserSettingsAccount(QWidget *parent = nullptr);

    // Copies the signed-in user's values into the fields.
    void loadFields();

    // The avatar box: picks an image file in edit mode.
    QCoro::Task<bool> pickAvatar();
    // The birth-date field: the date picker in edit mode.
    QCoro::Task<bool> pickBirthdate();
    // The delete button: asks, deletes and signs out; true when deleted.
    QCoro::Task<bool> deleteAccount();
    // The complexion group's information button.
    void openComplexionCalculator();
    void showPasswordHint();

    const QString &textSex() const { return textSex_; }
    const QString &textComplexion() const { return textComplexion_; }
    const QString &textVisibilityTrainings() const { return visibility_[0]; }
    const QString &textVisibilityDiets() const { return visibility_[1]; }
    const QString &textVisibilityChecks() const { return visibility_[2]; }
    const std::optional<QString> &newAvatar() const { return newAvatar_; }
    const QString &avatarUrl() const { return avatarUrl_; }

    OutlinedLineEdit *emailField() const { return email_; }
    QString emailError() const;
    OutlinedTextEdit *descriptionField() const { return description_; }
    OutlinedLineEdit *birthdateField() const;
    UnitNumberField *heightField() const { return height_; }
    UnitNumberField *weightField() const { return weight_; }
    ToggleButtonGroup *sexGroup() const { return sexGroup_; }
    ToggleButtonGroup *complexionGroup() const { return complexionGroup_; }
    ToggleButtonGroup *visibilityGroup(int index) const { return visibilityGroups_[index]; }
    CustomButtonWithDialogWidget *weightInfo() const { return weightInfo_; }
    QToolButton *complexionInfo() const { return complexionInfo_; }
    QPushButton *changePasswordButton() const { return changePassword_; }
    QPushButton *deleteAccountButton() const { return deleteAccount_; }
    // The ten keys and values a save sends now.
    std::vector<std::pair<QString, QString>> fieldsToSend() const;

protected:
    bool validateForm() override;
    QCoro::Task<bool> submitChanges() override;
    void discardChanges() override { loadFields(); }
    void applyEditing(bool editing) override;

private:
    QWidget *formAccount();
    void refresh();

    QString avatarUrl_;
    std::optional<QString> newAvatar_;
    QString textSex_;
    QString textComplexion_;
    QString visibility_[3];

    AvatarBox *avatar_ = nullptr;
    OutlinedLineEdit *username_ = nullptr;
    OutlinedLineEdit *registered_ = nullptr;
    OutlinedLineEdit *email_ = nullptr;
    QLabel *emailError_ = nullptr;
    OutlinedTextEdit *description_ = nullptr;
    BirthdateField *birthdate_ = nullptr;
    UnitNumberField *height_ = nullptr;
    UnitNumberField *weight_ = nullptr;
    CustomButtonWithDialogWidget *weightInfo_ = nullptr;
    ToggleButtonGroup *sexGroup_ = nullptr;
    ProfileComplexion complexion_;
    ToggleButtonGroup *complexionGroup_ = nullptr;
    QToolButton *complexionInfo_ = nullptr;
    ToggleButtonGroup *visibilityGroups_[3] = {};
    QPushButton *changePassword_ = nullptr;
    QPushButton *deleteAccount_ = nullptr;
};

} // namespace trevalo
