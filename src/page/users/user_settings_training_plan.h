/*
 * Declares an editor page that keeps goal and level as keys in its own strings, leaves weight and
 * equipment to their widgets, and plugs into EditorPage by overriding how changes are sent,
 * dropped and locked.
 */
#pragma once

#include "widget/kit/editor_kit.h"

#include <QStringList>

class QPushButton;

namespace trevalo {

class CustomButtonWithDialogWidget;
class EquipmentPicker;
class ToggleButtonGroup;
class UnitNumberField;

// The plan and goals settings: goal weight, goal, training level and the
// equipment at hand. Sends only its own four user keys.
class UserSettingsTrainingPlan : public EditorPage {
    Q_OBJECT
public:
    explicit UserSettingsTrainingPlan(QWidget *parent = nullptr);

    // Copies the signed-in user's values into the fields.
    void loadFields();

    // These getters return the working values, including edits that have not been sent.
    const QString &textGoal() const { return textGoal_; }
    const QString &textTrainingLevel() const { return textTrainingLevel_; }
    QStringList selectedEquipment() const;
    // Position i in a key list belongs to button i of its toggle group.
    const QStringList &levelKeys() const { return levelKeys_; }
    const QStringList &goalKeys() const { return goalKeys_; }

    UnitNumberField *goalWeightField() const { return goalWeight_; }
    ToggleButtonGroup *goalGroup() const { return goalGroup_; }
    ToggleButtonGroup *levelGroup() const { return levelGroup_; }
    EquipmentPicker *equipment() const { return equipment_; }
    CustomButtonWithDialogWidget *infoButton() const { return info_; }

protected:
    QCoro::Task<bool> submitChanges() override;
    // Dropping edits is simply loading the user's values again.
    void discardChanges() override { loadFields(); }
    void applyEditing(bool editing) override;

private:
    QWidget *formPlan();
    void refreshGroups();
    static QStringList levelLabels();
    static QStringList goalLabels();

    QString textGoal_;
    QString textTrainingLevel_;
    // Const and filled before the constructor body runs, so the indexes stay valid for the life of
    // the page.
    const QStringList levelKeys_;
    const QStringList goalKeys_;

    // Set by formPlan() and created as children of the form, which owns them.
    UnitNumberField *goalWeight_ = nullptr;
    CustomButtonWithDialogWidget *info_ = nullptr;
    ToggleButtonGroup *goalGroup_ = nullptr;
    ToggleButtonGroup *levelGroup_ = nullptr;
    EquipmentPicker *equipment_ = nullptr;
};

} // namespace trevalo
