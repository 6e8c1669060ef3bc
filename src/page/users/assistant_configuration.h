#pragma once

#include "routes/navigator.h"
#include "page/users/profile_fields.h"
#include "widget/kit/page_scaffold.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace trevalo {

class AppDialog;
class EquipmentPicker;
class OutlinedLineEdit;
class OutlinedTextEdit;
class Pager;
class ToggleButtonGroup;
class UnitNumberField;

// The guided set-up: four pages (general settings, account and profile,
// plan and goals, privacy) under a row of step icons, with Previous/Next
// buttons, sent in one user update by "Finish" or "Save and exit".
class AssistantConfiguration : public PageScaffold, public PopGuard {
    Q_OBJECT
public:
    enum Step { SettingsApp = 0, Account = 1, TrainingPlan = 2, Privacity = 3 };
    static constexpr int kPageCount = 4;

    explicit AssistantConfiguration(QWidget *parent = nullptr);

    // Copies the signed-in user's record into the fields.
    void loadFields();

    int currentPage() const { return currentPage_; }
    // Jumps to the page (the step icons); the buttons move one step.
    void setCurrentPage(int index);
    // Slide to the neighbouring page.
    void nextPage();
    void previousPage();

    // Checks every page; on a failure shows the first page that fails, marks
    // its fields and answers false.
    bool validateAll();
    // The update as it would be sent now, key by key.
    std::vector<std::pair<QString, QString>> updateValues() const;
    // Validates, sends under the progress dialog and reports; true when the
    // backend accepted the update.
    QCoro::Task<bool> saveUser();
    // The exit question; true when the assistant is to close.
    QCoro::Task<bool> confirmChangesDialog();
    // The incomplete-data warning; true when the user chose to close anyway.
    QCoro::Task<bool> showNotCompleteDialog(QString missing);
    // "Finish": saves, then closes or warns about what is still missing.
    QCoro::Task<void> finish();
    QCoro::Task<bool> mayPop() override;

    // The fields, for the pages and for tests.
    const QString &textUnitSystem() const { return textUnitSystem_; }
    const QString &selectedDateFormat() const { return selectedDateFormat_; }
    const QString &startDayOfWeek() const { return startDayOfWeek_; }
    const QString &birthdate() const { return birthdate_; }
    const QString &textSex() const { return textSex_; }
    const QString &textComplexion() const { return textComplexion_; }
    const QString &textGoals() const { return textGoals_; }
    const QString &textTrainingLevel() const { return textTrainingLevel_; }
    const QString &visibilityTrainings() const { return visibilityTrainings_; }
    const QString &visibilityDiets() const { return visibilityDiets_; }
    const QString &visibilityChecks() const { return visibilityChecks_; }
    const std::optional<QString> &avatarFile() const { return avatarFile_; }
    QStringList selectedEquipment() const;

    // The controls.
    Pager *pager() const { return pager_; }
    QList<QToolButton *> stepIcons() const { return steps_; }
    QList<QWidget *> stepLines() const { return lines_; }
    QPushButton *leftButton() const { return left_; }
    QPushButton *rightButton() const { return right_; }
    ToggleButtonGroup *themeGroup() const { return themeGroup_; }
    ToggleButtonGroup *unitGroup() const { return unitGroup_; }
    QComboBox *dateFormatBox() const { return dateFormat_; }
    QLabel *dateFormatHeading() const { return dateHeading_; }
    ToggleButtonGroup *weekGroup() const { return weekGroup_; }
    QToolButton *avatarButton() const { return avatar_; }
    BirthdateField *birthdateField() const { return birthdateField_; }
    OutlinedLineEdit *emailField() const { return email_; }
    QLabel *emailMessage() const { return emailMessage_; }
    OutlinedTextEdit *descriptionField() const { return description_; }
    UnitNumberField *heightField() const { return height_; }
    UnitNumberField *weightField() const { return weight_; }
    ToggleButtonGroup *sexGroup() const { return sexGroup_; }
    ToggleButtonGroup *complexionGroup() const { return complexionGroup_; }
    QToolButton *complexionInfo() const { return complexionInfo_; }
    UnitNumberField *goalWeightField() const { return goalWeight_; }
    ToggleButtonGroup *goalGroup() const { return goalGroup_; }
    ToggleButtonGroup *levelGroup() const { return levelGroup_; }
    EquipmentPicker *equipment() const { return equipment_; }
    ToggleButtonGroup *visibilityGroup(int index) const { return visibilityGroups_.value(index); }

protected:
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QWidget *buildTimeline();
    QWidget *buildNavigationButtons();
    QWidget *pageColumn(QWidget *form);
    QWidget *buildSettingsAppPage();
    QWidget *buildAccountPage();
    QWidget *buildTrainingPlanPage();
    QWidget *buildPrivacityPage();

    void refresh();
    // Builds the four pages again in the current language.
    void rebuildPages();
    void refreshStepper();
    void refreshBirthdate();
    void refreshDateHeading();
    void refreshUnits();
    void setUnitSystem(const QString &system);
    void runAutomaticGoal();
    QCoro::Task<void> showWelcomeDialog();
    QCoro::Task<void> pickBirthdate();
    QCoro::Task<void> pickAvatar();
    QCoro::Task<void> loadAvatar();
    QCoro::Task<void> leaveEarly();
    void closeAssistant();
    AssistantConfiguration(std::shared_ptr<int> titlePage, QWidget *parent);

    int currentPage_ = 0;
    // The page the title names; shared with the title function.
    std::shared_ptr<int> titlePage_;
    bool welcomed_ = false;
    bool busy_ = false;
    const QStringList levelKeys_;
    const QStringList goalKeys_;

    QString textUnitSystem_;
    QString selectedDateFormat_;
    QString startDayOfWeek_;
    QString avatarUrl_;
    std::optional<QString> avatarFile_;
    QString birthdate_;
    QString textSex_;
    QString textComplexion_;
    QString textGoals_;
    QString textTrainingLevel_;
    QString visibilityTrainings_;
    QString visibilityDiets_;
    QString visibilityChecks_;

    Pager *pager_ = nullptr;
    QList<QToolButton *> steps_;
    QList<QWidget *> lines_;
    QPushButton *left_ = nullptr;
    QPushButton *right_ = nullptr;
    ToggleButtonGroup *themeGroup_ = nullptr;
    ToggleButtonGroup *unitGroup_ = nullptr;
    QLabel *dateHeading_ = nullptr;
    QComboBox *dateFormat_ = nullptr;
    ToggleButtonGroup *weekGroup_ = nullptr;
    QToolButton *avatar_ = nullptr;
    BirthdateField *birthdateField_ = nullptr;
    OutlinedLineEdit *email_ = nullptr;
    QLabel *emailMessage_ = nullptr;
    OutlinedTextEdit *description_ = nullptr;
    UnitNumberField *height_ = nullptr;
    UnitNumberField *weight_ = nullptr;
    ToggleButtonGroup *sexGroup_ = nullptr;
    ProfileComplexion complexion_;
    ToggleButtonGroup *complexionGroup_ = nullptr;
    QToolButton *complexionInfo_ = nullptr;
    UnitNumberField *goalWeight_ = nullptr;
    ToggleButtonGroup *goalGroup_ = nullptr;
    ToggleButtonGroup *levelGroup_ = nullptr;
    EquipmentPicker *equipment_ = nullptr;
    QList<ToggleButtonGroup *> visibilityGroups_;
    QPointer<AppDialog> exitQuestion_;
};

} // namespace trevalo
