#pragma once

#include "widget/kit/editor_kit.h"

#include <QPointer>

class QComboBox;
class QVBoxLayout;

namespace trevalo {

class ElidedLabel;
class LanguageProvider;
class LanguageSelector;
class ThemeProvider;
class ToggleButtonGroup;

// The general settings: interface language and theme (settings of this
// computer, applied when chosen), and the user's unit system, date format
// and first day of the week, which are the only keys it sends.
class UserSettingsGeneral : public EditorPage {
    Q_OBJECT
public:
    explicit UserSettingsGeneral(QWidget *parent = nullptr);

    // Copies the signed-in user's values and the theme and language in force
    // into the fields.
    void loadFields();

    const QString &textUnitSystem() const { return textUnitSystem_; }
    const QString &selectedDateFormat() const { return selectedDateFormat_; }
    const QString &startDayOfWeek() const { return startDayOfWeek_; }
    bool initialIsDarkMode() const { return initialIsDarkMode_; }
    const QString &initialLanguage() const { return initialLanguage_; }

    LanguageSelector *languageSelector() const { return language_; }
    ToggleButtonGroup *themeGroup() const { return themeGroup_; }
    ToggleButtonGroup *unitGroup() const { return unitGroup_; }
    ElidedLabel *dateHeading() const { return dateHeading_; }
    QComboBox *dateCombo() const { return dateCombo_; }
    ToggleButtonGroup *startDayGroup() const { return startDayGroup_; }

protected:
    QCoro::Task<bool> submitChanges() override;
    void discardChanges() override;
    void applyEditing(bool editing) override;

private:
    QWidget *formPlan();
    void rebuildForm();
    void refreshFields();
    void refreshTheme();
    void refreshDateHeading();
    void chooseTheme(bool dark);
    ThemeProvider *themeHolder() const;
    LanguageProvider *languageHolder() const;

    QString textUnitSystem_;
    QString selectedDateFormat_;
    QString startDayOfWeek_;
    bool initialIsDarkMode_ = false;
    QString initialLanguage_;

    QPointer<ThemeProvider> themeHolder_;
    QPointer<LanguageProvider> languageHolder_;
    bool rebuildQueued_ = false;

    QPointer<QWidget> form_;
    LanguageSelector *language_ = nullptr;
    ToggleButtonGroup *themeGroup_ = nullptr;
    ToggleButtonGroup *unitGroup_ = nullptr;
    ElidedLabel *dateHeading_ = nullptr;
    QComboBox *dateCombo_ = nullptr;
    ToggleButtonGroup *startDayGroup_ = nullptr;
};

} // namespace trevalo
