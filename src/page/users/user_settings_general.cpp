/*
 * Lets the user set the language, theme, units, date format and first day of the week. The last
 * three wait in members until submitChanges sends them, while theme and language change at once
 * through their providers, so loadFields notes their starting values and discardChanges goes back
 * to them. A language change builds the whole form anew, which replaces the widgets but not the
 * members; refreshFields, refreshTheme and applyEditing then bring the new widgets up to date.
 */
#include "page/users/user_settings_general.h"

#include "api/wordpress_connection.h"
#include "controller/app_config.h"
#include "controller/detached.h"
#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "generated/l10n.h"
#include "providers/language_provider.h"
#include "providers/theme_provider.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/custom_toggle_buttons.h"
#include "widget/kit/display_support.h"
#include "widget/kit/elided_label.h"
#include "widget/kit/language_selector.h"
#include "widget/kit/accessible_roles.h"
#include "widget/kit/radio_role.h"
#include "widget/kit/scroll_wheel.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace trevalo {

namespace {

constexpr int kFormSpaceBelow = 20;
constexpr int kOptionIconSize = 30;
constexpr int kIconGroupHeight = 72;

// The values stored in the record. The labels on the buttons come from S, so a change of language
// leaves these alone.
const QString kMetric = QStringLiteral("Metrico");
const QString kImperial = QStringLiteral("Imperial");
const QString kSunday = QStringLiteral("Domingo");
const QString kMonday = QStringLiteral("Lunes");

// An option of an icon group: the icon over its label.
QWidget *iconOption(const QString &icon, const QString &label)
{
    return toggleIconOption(themedIcon(icon), kOptionIconSize, label);
}

// A heading: an icon, 8 of space, the text in bold at size 16 on one line.
QWidget *headingRow(const QString &icon, ElidedLabel *text)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new IconView(themedIcon(icon), 24, row));
    // The label arrives without a parent; from here the row owns it and deletes it.
    text->setParent(row);
    text->setProperty(style::kRole, "titleMedium");
    layout->addWidget(text, 1);
    return row;
}

// Where a widget sits below root: its index among its parent's widgets at
// each level down.
QList<int> placeOf(const QWidget *root, const QWidget *widget)
{
    // Climbs from the widget to the root and puts each index in front, so the list reads
    // downwards: the second child of the root's first child gives {0, 1}. The root itself gives an
    // empty list, and so does a widget that isn't below it.
    QList<int> place;
    for (const QWidget *w = widget; w && w != root; w = w->parentWidget()) {
        const QWidget *parent = w->parentWidget();
        if (!parent)
            return {};
        place.prepend(int(parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).indexOf(w)));
    }
    return place;
}

// Follows a list from placeOf in another tree of the same shape. An index that doesn't exist there
// gives null, while an empty list gives the root itself, so rebuildForm rules that case out
// beforehand.
QWidget *widgetAt(QWidget *root, const QList<int> &place)
{
    QWidget *w = root;
    for (int index : place) {
        const QList<QWidget *> children = w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        if (index < 0 || index >= children.size())
            return nullptr;
        w = children.at(index);
    }
    return w;
}

// Flags in the order of the keys: {kMetric, kImperial} with "Imperial" gives {false, true}. An
// unset or unknown value leaves all of them false.
QList<bool> selectedAmong(std::initializer_list<QString> keys, const QString &value)
{
    QList<bool> flags;
    for (const QString &key : keys)
        flags.append(key == value);
    return flags;
}

} // namespace

UserSettingsGeneral::UserSettingsGeneral(QWidget *parent)
    : EditorPage([] { return S::current().guidedConfigurationInformationSettingsApp(); }, parent),
      themeHolder_(ThemeProvider::of(this)), languageHolder_(LanguageProvider::of(this))
{
    setObjectName(QStringLiteral("userSettingsGeneral"));
    if (themeHolder_)
        connect(themeHolder_, &ThemeProvider::changed, this, &UserSettingsGeneral::refreshTheme);
    if (languageHolder_) {
        // The texts follow the new language; built anew outside the handler
        // of whatever press caused the change.
        connect(languageHolder_, &LanguageProvider::changed, this, [this] {
            // Several changes before the event loop runs again lead to a single rebuild.
            if (rebuildQueued_)
                return;
            rebuildQueued_ = true;
            // Having the page as context cancels the call if the page is destroyed first.
            QTimer::singleShot(0, this, [this] {
                // Cleared before the rebuild, so that a change arriving during it can queue
                // another.
                rebuildQueued_ = false;
                rebuildForm();
            });
        });
    }
    // The widgets must exist before the values and the edit state are applied; rebuildForm keeps
    // the same order.
    setForm(formPlan(), kFormSpaceBelow);
    loadFields();
    applyEditing(false);
    // The page's title is read as a label of its text.
    readAsLabel(findChild<ElidedLabel *>(QStringLiteral("titleBarTitle")));
}

// Can be null, so the theme methods of this page test it before use.
ThemeProvider *UserSettingsGeneral::themeHolder() const
{
    return themeHolder_.data();
}

LanguageProvider *UserSettingsGeneral::languageHolder() const
{
    return languageHolder_.data();
}

// Builds a form in the current language and points the members at its widgets. It runs again after
// each language change and sets no values, so the caller has to refresh the fields and theme and
// apply the edit state afterwards.
QWidget *UserSettingsGeneral::formPlan()
{
    const S &s = S::current();
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("generalForm"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The language heading and the selector, read as a group of that name.
    auto *languageGroup = new QWidget(form);
    languageGroup->setObjectName(QStringLiteral("languageGroup"));
    readAsGroup(languageGroup);
    languageGroup->setAccessibleName(s.language());
    auto *languageColumn = new QVBoxLayout(languageGroup);
    languageColumn->setContentsMargins(0, 0, 0, 0);
    languageColumn->setSpacing(8);
    auto *languageHeading = new ElidedLabel(s.language());
    readAsLabel(languageHeading);
    languageColumn->addWidget(headingRow(QStringLiteral("globe"), languageHeading));
    // The edit state is passed in because a rebuild can happen in the middle of an edit.
    language_ = new LanguageSelector(isEditing(), languageHolder(), languageGroup);
    languageColumn->addWidget(language_, 0, Qt::AlignLeft);
    column->addWidget(languageGroup);
    column->addSpacing(16);

    // Index 0 is light and 1 is dark, the order in which refreshTheme sets its two flags.
    themeGroup_ = customToggleButtons(
        form, themedIcon(QStringLiteral("brightness")), {}, [this](int index) { chooseTheme(index == 1); },
        {s.themeLight(), s.themeDark()}, s.theme(),
        ToggleButtonGroup::Options{{iconOption(QStringLiteral("light_mode"), s.themeLight()),
                                    iconOption(QStringLiteral("bedtime"), s.themeDark())},
                                   kIconGroupHeight, nullptr, false, true});
    themeGroup_->setObjectName(QStringLiteral("themeGroup"));
    column->addWidget(themeGroup_);
    column->addSpacing(16);

    unitGroup_ = customToggleButtons(
        form, themedIcon(QStringLiteral("straighten")), {},
        [this](int index) {
            if (!isEditing())
                return;
            // The labels, the icons and the keys in refreshFields follow this order too: metric
            // first, then imperial.
            textUnitSystem_ = index == 0 ? kMetric : kImperial;
            refreshFields();
        },
        {s.unitSystemMeasureMetric(), s.unitSystemMeasureImperial()}, s.unitSystemMeasureLabel(),
        ToggleButtonGroup::Options{{iconOption(QStringLiteral("straighten"), s.unitSystemMeasureMetric()),
                                    iconOption(QStringLiteral("scale"), s.unitSystemMeasureImperial())},
                                   kIconGroupHeight, nullptr, false, true});
    unitGroup_->setObjectName(QStringLiteral("unitGroup"));
    column->addWidget(unitGroup_);
    column->addSpacing(16);

    dateHeading_ = new ElidedLabel;
    dateHeading_->setObjectName(QStringLiteral("dateFormatHeading"));
    readAsLabel(dateHeading_);
    column->addWidget(headingRow(QStringLiteral("calendar"), dateHeading_));
    dateCombo_ = new QComboBox(form);
    dateCombo_->setObjectName(QStringLiteral("dateFormatCombo"));
    // Named by what it holds, not by the pattern it shows.
    nameComboBox(dateCombo_, s.dateFormat());
    dateCombo_->addItems(dateFormats());
    dateCombo_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    leaveWheelToPage(dateCombo_);
    // activated is raised by the user's choice only, so setting the index in refreshFields doesn't
    // lead back here.
    connect(dateCombo_, &QComboBox::activated, this, [this](int index) {
        if (!isEditing() || index < 0)
            return;
        // The text of the item is itself the value to store.
        selectedDateFormat_ = dateCombo_->itemText(index);
        refreshFields();
    });
    column->addWidget(dateCombo_);
    column->addSpacing(16);

    startDayGroup_ = customToggleButtons(
        form, themedIcon(QStringLiteral("looks_one")), {},
        [this](int index) {
            if (!isEditing())
                return;
            startDayOfWeek_ = index == 0 ? kSunday : kMonday;
            refreshFields();
        },
        {s.daySunday(), s.dayMonday()}, s.startDayOfWeek(), ToggleButtonGroup::Options{{}, 56, nullptr, false, true});
    startDayGroup_->setObjectName(QStringLiteral("startDayGroup"));
    column->addWidget(startDayGroup_);
    // Kept so that the next rebuild can find the focused control's place in this form.
    form_ = form;
    return form;
}

void UserSettingsGeneral::rebuildForm()
{
    // The keys stay on the control in the same place of the new form (the
    // language selector that chose the language).
    QList<int> focusPlace;
    // The window's focus, kept while a menu over it has the keys.
    if (QWidget *focus = window()->focusWidget(); focus && form_ && form_->isAncestorOf(focus))
        focusPlace = placeOf(form_, focus);
    // The place of the focus has to be worked out before this, because formPlan makes form_ point
    // to the new form.
    setForm(formPlan(), kFormSpaceBelow);
    // Calling loadFields here would drop unsaved choices and record the new language as the one to
    // return to.
    refreshFields();
    refreshTheme();
    applyEditing(isEditing());
    // The focus is left alone if it was outside the form, if its place no longer exists or if the
    // control there accepts none.
    if (QWidget *again = focusPlace.isEmpty() ? nullptr : widgetAt(form_, focusPlace);
        again && again->focusPolicy() != Qt::NoFocus)
        again->setFocus(Qt::OtherFocusReason);
}

void UserSettingsGeneral::loadFields()
{
    const User &user = globalCurrentUser;
    textUnitSystem_ = user.userUnitSystem.value_or(QString());
    selectedDateFormat_ = user.userDateFormat.value_or(QString());
    startDayOfWeek_ = user.userStartDayWeek.value_or(QString());
    const ThemeProvider *theme = themeHolder();
    // Without a provider the start values are light and an empty language, and discardChanges then
    // restores neither.
    initialIsDarkMode_ = theme && theme->isDarkMode();
    const LanguageProvider *language = languageHolder();
    initialLanguage_ = language ? language->currentLanguage() : QString();
    refreshFields();
    refreshTheme();
}

void UserSettingsGeneral::refreshFields()
{
    unitGroup_->setSelection(selectedAmong({kMetric, kImperial}, textUnitSystem_));
    startDayGroup_->setSelection(selectedAmong({kSunday, kMonday}, startDayOfWeek_));
    // -1 (no pattern shown) for an empty or unknown value.
    dateCombo_->setCurrentIndex(dateCombo_->findText(selectedDateFormat_, Qt::MatchExactly | Qt::MatchCaseSensitive));
    refreshDateHeading();
}

void UserSettingsGeneral::refreshDateHeading()
{
    // Today in the pattern of the record as the backend holds it.
    const QString today = formatDate(QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")));
    dateHeading_->setText(QStringLiteral("%1 (%2)").arg(S::current().dateFormat(), isolated(today)));
}

void UserSettingsGeneral::refreshTheme()
{
    const ThemeProvider *theme = themeHolder();
    // With no provider the light option is shown as chosen.
    const bool dark = theme && theme->isDarkMode();
    themeGroup_->setSelection({!dark, dark});
}

void UserSettingsGeneral::chooseTheme(bool dark)
{
    ThemeProvider *theme = themeHolder();
    // toggleTheme flips the theme and takes no target, so pressing the option already in force has
    // to stop here or it would switch to the other one.
    if (!isEditing() || !theme || theme->isDarkMode() == dark)
        return;
    // The holder flips at once and notifies once the choice is stored.
    startDetached(theme->toggleTheme(), "theme change");
    // Marks the new choice now, without waiting for the changed signal.
    refreshTheme();
}

void UserSettingsGeneral::applyEditing(bool editing)
{
    language_->setChoosable(editing);
    themeGroup_->setEditing(editing);
    unitGroup_->setEditing(editing);
    dateCombo_->setEnabled(editing);
    startDayGroup_->setEditing(editing);
    // A save that ended edit mode has reloaded the record.
    refreshDateHeading();
}

void UserSettingsGeneral::discardChanges()
{
    // A flip is right only if the theme differs from the starting one; otherwise it would undo
    // nothing and change the theme.
    if (ThemeProvider *theme = themeHolder(); theme && theme->isDarkMode() != initialIsDarkMode_)
        startDetached(theme->toggleTheme(), "theme restore");
    // An empty starting language means there was none to go back to.
    if (LanguageProvider *language = languageHolder();
        language && language->currentLanguage() != initialLanguage_ && !initialLanguage_.isEmpty())
        LanguageSelector::switchLanguage(language, initialLanguage_);
    loadFields();
}

// Sends only the three values held in members; theme and language are not part of this request. An
// unset value goes out as an empty string.
QCoro::Task<bool> UserSettingsGeneral::submitChanges()
{
    std::vector<std::pair<QString, QString>> fields{
        {QStringLiteral("user_unit_system"), textUnitSystem_},
        {QStringLiteral("user_date_format"), selectedDateFormat_},
        {QStringLiteral("user_start_day_week"), startDayOfWeek_},
    };
    WordpressConnection client(backendBaseUrl());
    co_return co_await client.wpUpdateCurrentUserDataAccount(std::move(fields));
}

} // namespace trevalo
