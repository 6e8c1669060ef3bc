/*
 * Edits the user's goal weight, goal, training level and equipment, and sends them to the backend
 * as one set of fields. Goal and level live in two strings holding keys, and the toggle groups are
 * redrawn from those strings, while weight and equipment are held by their own widgets. The
 * constructor has to build the form first, then load the values, then lock the fields. After that,
 * loadFields() brings back the stored values and submitChanges() reads whatever the fields hold.
 */
#include "page/users/user_settings_training_plan.h"

#include "api/wordpress_connection.h"
#include "controller/app_config.h"
#include "controller/global_variables.h"
#include "generated/l10n.h"
#include "styles/app_icons.h"
#include "widget/kit/custom_button_with_dialog.h"
#include "widget/kit/custom_toggle_buttons.h"
#include "widget/kit/language_follower.h"
#include "widget/kit/equipment_grid.h"
#include "widget/kit/unit_field.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace trevalo {

namespace {

constexpr int kFormSpaceBelow = 20;

// One flag for each key, in key order: keys a, b, c with value b give false, true, false. An empty
// or unknown value gives no true flag, so no button is selected.
QList<bool> selectedAmong(const QStringList &keys, const QString &value)
{
    QList<bool> flags;
    for (const QString &key : keys)
        flags.append(key == value);
    return flags;
}

} // namespace

UserSettingsTrainingPlan::UserSettingsTrainingPlan(QWidget *parent)
    : EditorPage([] { return S::current().userSectionTrainingPlan(); }, parent),
      levelKeys_(mapGlobalUserLevel().keys()), goalKeys_(mapGlobalUserGoals().keys())
{
    setObjectName(QStringLiteral("userSettingsTrainingPlan"));
    setForm(formPlan(), kFormSpaceBelow);
    // Needs the widgets that formPlan() has just created, and the key lists filled in the
    // initialiser list.
    loadFields();
    applyEditing(false);
}

QStringList UserSettingsTrainingPlan::levelLabels()
{
    const LabelMap levels = mapGlobalUserLevel();
    QStringList labels;
    // Each space becomes a line break, so a label of two words takes two lines in its button.
    for (const auto &[key, label] : levels.entries())
        labels.append(QString(label).replace(u' ', u'\n'));
    return labels;
}

// Labels come in the map's order, as goalKeys_ does; a button's index is therefore also the index
// of its key.
QStringList UserSettingsTrainingPlan::goalLabels()
{
    const LabelMap goals = mapGlobalUserGoals();
    QStringList labels;
    for (const auto &[key, label] : goals.entries())
        labels.append(label);
    return labels;
}

QWidget *UserSettingsTrainingPlan::formPlan()
{
    const S &s = S::current();
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("planForm"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *weightRow = new QHBoxLayout;
    weightRow->setSpacing(8);
    goalWeight_ = new UnitNumberField(UnitQuantity::Weight, form);
    goalWeight_->setObjectName(QStringLiteral("goalWeightField"));
    translate(goalWeight_, &OutlinedLineEdit::setLabel, &S::userGoalWeight);
    goalWeight_->setLeadingIcon(QStringLiteral("monitor_weight"));
    weightRow->addWidget(goalWeight_, 1);
    info_ = new CustomButtonWithDialogWidget(&S::dialogInfoTitle, &S::dialogInfoUserSettingsTrainingPlan, form);
    info_->setObjectName(QStringLiteral("planInfoButton"));
    weightRow->addWidget(info_, 0, Qt::AlignVCenter);
    column->addLayout(weightRow);

    column->addSpacing(16);
    // A press outside editing is ignored. Otherwise the index is turned into a key and the
    // selection redrawn from it; pressing the chosen button again stores the same key, so a press
    // cannot clear the choice.
    goalGroup_ = customToggleButtons(
        form, themedIcon(QStringLiteral("target")), {},
        [this](int index) {
            if (!isEditing())
                return;
            textGoal_ = goalKeys_.at(index);
            refreshGroups();
        },
        goalLabels(), s.userGoals(), ToggleButtonGroup::Options{{}, 56, nullptr, false, true});
    goalGroup_->setObjectName(QStringLiteral("goalGroup"));
    // Only the texts are replaced. The keys do not depend on the language, so the choice survives.
    followLanguage(goalGroup_, [this] { goalGroup_->setTexts(goalLabels(), S::current().userGoals()); });
    column->addWidget(goalGroup_);

    column->addSpacing(16);
    levelGroup_ = customToggleButtons(
        form, themedIcon(QStringLiteral("star")), {},
        [this](int index) {
            if (!isEditing())
                return;
            textTrainingLevel_ = levelKeys_.at(index);
            refreshGroups();
        },
        levelLabels(), s.userLevel(), ToggleButtonGroup::Options{{}, 56, nullptr, false, true});
    levelGroup_->setObjectName(QStringLiteral("levelGroup"));
    followLanguage(levelGroup_, [this] { levelGroup_->setTexts(levelLabels(), S::current().userLevel()); });
    column->addWidget(levelGroup_);

    column->addSpacing(16);
    equipment_ = new EquipmentPicker(18, form);
    column->addWidget(equipment_);
    return form;
}

void UserSettingsTrainingPlan::loadFields()
{
    const User &user = globalCurrentUser;
    // A value the user has not set becomes an empty string, which for goal and level means that no
    // button is selected.
    goalWeight_->load(user.userGoalWeight.value_or(QString()));
    textGoal_ = user.userGoals.value_or(QString());
    textTrainingLevel_ = user.userTrainingLevel.value_or(QString());
    equipment_->grid()->setSelection(user.equipment());
    refreshGroups();
}

QStringList UserSettingsTrainingPlan::selectedEquipment() const
{
    return equipment_->grid()->selection();
}

// The strings decide what is shown, so this has to follow every change to either of them.
void UserSettingsTrainingPlan::refreshGroups()
{
    goalGroup_->setSelection(selectedAmong(goalKeys_, textGoal_));
    levelGroup_->setSelection(selectedAmong(levelKeys_, textTrainingLevel_));
}

void UserSettingsTrainingPlan::applyEditing(bool editing)
{
    // The info button is left out, so its availability does not depend on editing.
    goalWeight_->setEnabled(editing);
    goalGroup_->setEditing(editing);
    levelGroup_->setEditing(editing);
    equipment_->setEditing(editing);
}

QCoro::Task<bool> UserSettingsTrainingPlan::submitChanges()
{
    // All four keys are sent each time, changed or not. Equipment goes as one comma-separated
    // string, and an empty selection as an empty string.
    std::vector<std::pair<QString, QString>> fields{
        {QStringLiteral("user_goals"), textGoal_},
        {QStringLiteral("user_goal_weight"), goalWeight_->storedValue()},
        {QStringLiteral("user_training_level"), textTrainingLevel_},
        {QStringLiteral("user_equipment"), selectedEquipment().join(u',')},
    };
    // The client lives in the coroutine frame; awaiting the call here, rather than returning its
    // task, keeps the client alive until the request ends.
    WordpressConnection client(backendBaseUrl());
    co_return co_await client.wpUpdateCurrentUserDataAccount(std::move(fields));
}

} // namespace trevalo
