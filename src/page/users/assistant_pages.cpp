// The four pages of the set-up assistant and what their controls change.

#include "page/users/assistant_configuration.h"

#include "controller/detached.h"
#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "generated/l10n.h"
#include "page/fittools/tools_complexion_section.h"
#include "page/users/profile_fields.h"
#include "providers/theme_provider.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/announce.h"
#include "widget/kit/choosers.h"
#include "widget/kit/custom_button_with_dialog.h"
#include "widget/kit/custom_toggle_buttons.h"
#include "widget/kit/display_support.h"
#include "widget/kit/equipment_grid.h"
#include "widget/kit/language_selector.h"
#include "widget/kit/network_image_loader.h"
#include "widget/kit/outlined_field.h"
#include "widget/kit/scroll_wheel.h"
#include "widget/kit/unit_field.h"
#include "widget/kit/reading_margins.h"

#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace trevalo {

namespace {

// These strings are the values held in the text members, not the labels on the buttons. Click
// handlers turn a button's index into a value by position, and refresh() turns the value back into
// a lit button, so the order here must match the order in which the labels are passed to each
// group.
const QString kMetric = QStringLiteral("Metrico");
const QString kImperial = QStringLiteral("Imperial");
const QStringList kWeekDays{QStringLiteral("Domingo"), QStringLiteral("Lunes")};
// The theme and unit options: an icon over the label.
constexpr int kOptionIconSize = 30;
constexpr int kIconGroupHeight = 72;
const QStringList kSexes{QStringLiteral("Hombre"), QStringLiteral("Mujer")};
const QStringList kComplexions{QStringLiteral("Ectomorfo"), QStringLiteral("Mesomorfo"), QStringLiteral("Endomorfo")};
const QStringList kVisibilities{QStringLiteral("Cualquiera"), QStringLiteral("Entrenador"), QStringLiteral("Nadie")};

// Answers one flag per key, in key order, ready for setSelection(). With the keys "Hombre" and
// "Mujer" and the value "Mujer" it gives {false, true}. An empty or unknown value matches no key,
// so every flag is false and no button is lit.
QList<bool> selectedAmong(const QStringList &keys, const QString &value)
{
    QList<bool> flags;
    for (const QString &key : keys)
        flags.append(key == value);
    return flags;
}

// Installs a vertical layout on the form, which then owns it. Margins and spacing are zero, so the
// gaps on a page come from the explicit addSpacing() calls between its sections.
QVBoxLayout *newColumn(QWidget *form)
{
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

// Puts an icon and a title label side by side and answers the label, so that the caller can change
// its text later. The row is handed out through rowOut without being in any layout yet; the caller
// has to add it to its column.
QLabel *heading(const QString &icon, const QString &text, QWidget *parent, QHBoxLayout **rowOut = nullptr)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new IconView(themedIcon(icon), 24, parent));
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setProperty(style::kRole, "titleMedium");
    row->addWidget(label, 1);
    if (rowOut)
        *rowOut = row;
    return label;
}

// Scales the picture until it covers a square of the given size, then paints it centred through a
// circular clip. For size 78, a 200x100 picture becomes 156x78 and is drawn at x = (78 - 156) / 2
// = -39, which cuts 39 pixels off each side. A null image gives an empty pixmap.
QPixmap circleCut(const QImage &image, int size)
{
    if (image.isNull())
        return {};
    const QImage scaled =
        image.scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPixmap round(size, size);
    round.fill(Qt::transparent);
    QPainter painter(&round);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(0, 0, size, size);
    painter.setClipPath(circle);
    painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    return round;
}

} // namespace

// Creates the controls without choosing a selection in them; refresh() does that from the members.
// The member pointers are overwritten on each call, so after a rebuild they refer to the new
// controls.
QWidget *AssistantConfiguration::buildSettingsAppPage()
{
    const S &s = S::current();
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("assistantSettingsAppPage"));
    QVBoxLayout *column = newColumn(form);

    QHBoxLayout *row = nullptr;
    heading(QStringLiteral("globe"), s.language(), form, &row);
    column->addLayout(row);
    column->addSpacing(8);
    column->addWidget(new LanguageSelector(true, nullptr, form));
    column->addSpacing(16);

    themeGroup_ = customToggleButtons(
        form, themedIcon(QStringLiteral("brightness")), {},
        [this](int index) {
            ThemeProvider *theme = ThemeProvider::of(this);
            // The theme can only be toggled, not set, so the handler first compares it with the
            // button: index 1 stands for dark. Pressing "dark" while the theme is dark gives true
            // != true and does nothing; without the check it would switch to light.
            if (theme && theme->isDarkMode() != (index == 1))
                startDetached(theme->toggleTheme(), "Switching the theme");
        },
        {s.themeLight(), s.themeDark()}, s.theme(),
        ToggleButtonGroup::Options{
            {toggleIconOption(themedIcon(QStringLiteral("light_mode")), kOptionIconSize, s.themeLight()),
             toggleIconOption(themedIcon(QStringLiteral("bedtime")), kOptionIconSize, s.themeDark())},
            kIconGroupHeight, nullptr, true, true});
    themeGroup_->setObjectName(QStringLiteral("assistantThemeGroup"));
    column->addWidget(themeGroup_);
    column->addSpacing(16);

    unitGroup_ = customToggleButtons(
        form, themedIcon(QStringLiteral("set_square")), {},
        [this](int index) { setUnitSystem(index == 0 ? kMetric : kImperial); },
        {s.unitSystemMeasureMetric(), s.unitSystemMeasureImperial()}, s.unitSystemMeasureLabel(),
        ToggleButtonGroup::Options{
            {toggleIconOption(themedIcon(QStringLiteral("straighten")), kOptionIconSize, s.unitSystemMeasureMetric()),
             toggleIconOption(themedIcon(QStringLiteral("scale")), kOptionIconSize, s.unitSystemMeasureImperial())},
            kIconGroupHeight, nullptr, true, true});
    unitGroup_->setObjectName(QStringLiteral("assistantUnitGroup"));
    column->addWidget(unitGroup_);
    column->addSpacing(16);

    // The text stays empty here because refreshDateHeading() writes it, including today's date as
    // an example. The row variable is reused: heading() replaces the pointer to the language row,
    // which the column already holds.
    dateHeading_ = heading(QStringLiteral("calendar"), QString(), form, &row);
    dateHeading_->setObjectName(QStringLiteral("assistantDateHeading"));
    column->addLayout(row);
    column->addSpacing(8);
    dateFormat_ = new QComboBox(form);
    dateFormat_->setObjectName(QStringLiteral("assistantDateFormat"));
    dateFormat_->addItems(dateFormats());
    leaveWheelToPage(dateFormat_);
    // activated is emitted only when the user picks an entry. refresh() calls setCurrentIndex() on
    // this box, and with currentIndexChanged that call would lead back into this handler.
    connect(dateFormat_, &QComboBox::activated, this, [this](int index) {
        selectedDateFormat_ = dateFormat_->itemText(index);
        // The global user has to change before refresh(), because the heading is then redone
        // through formatDate(), which is given a date but no pattern. The choice therefore takes
        // effect on screen before anything is saved.
        globalCurrentUser.userDateFormat = selectedDateFormat_;
        refresh();
    });
    column->addWidget(dateFormat_);
    column->addSpacing(16);

    weekGroup_ = customToggleButtons(
        form, themedIcon(QStringLiteral("looks_one")), {},
        [this](int index) {
            // Only the member changes here, unlike the date format and the unit system, which are
            // also written to the global user at once. pickBirthdate() for that reason passes
            // startDayOfWeek_ to the calendar itself.
            startDayOfWeek_ = kWeekDays.at(index);
            refresh();
        },
        {s.daySunday(), s.dayMonday()}, s.startDayOfWeek(), ToggleButtonGroup::Options{.exclusive = true});
    weekGroup_->setObjectName(QStringLiteral("assistantWeekGroup"));
    column->addWidget(weekGroup_);
    return form;
}

// Builds the personal fields, most of them through the shared profile helpers. Those take a
// callback with the button index; the callbacks store the matching key and leave the highlighting
// to refresh().
QWidget *AssistantConfiguration::buildAccountPage()
{
    const S &s = S::current();
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("assistantAccountPage"));
    QVBoxLayout *column = newColumn(form);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    avatar_ = new QToolButton(form);
    avatar_->setObjectName(QStringLiteral("assistantAvatar"));
    avatar_->setFixedSize(80, 80);
    // An icon of 78 in a button of 80 leaves one pixel on each side for the edge. The same 78 is
    // passed to circleCut() wherever the picture is set, so change them together; the radius of 40
    // in the style is half the button's size.
    avatar_->setIconSize(QSize(78, 78));
    avatar_->setProperty(style::kVariant, "circle");
    avatar_->setStyleSheet(QStringLiteral("border-radius: 40px;"));
    avatar_->setCursor(Qt::PointingHandCursor);
    avatar_->setAccessibleName(s.userSectionAccount());
    // The slot returns at once while the coroutine carries on by itself, so the assistant may be
    // destroyed before a file is chosen. pickAvatar() checks for that after its wait.
    connect(avatar_, &QToolButton::clicked, this, [this] { startDetached(pickAvatar(), "Choosing a picture"); });
    top->addWidget(avatar_);
    birthdateField_ = new BirthdateField(form);
    birthdateField_->setObjectName(QStringLiteral("assistantBirthdate"));
    connect(birthdateField_, &BirthdateField::pressed, this,
            [this] { startDetached(pickBirthdate(), "Choosing the date of birth"); });
    top->addWidget(birthdateField_, 1, Qt::AlignVCenter);
    column->addLayout(top);

    column->addSpacing(8);
    email_ = new OutlinedLineEdit(form);
    email_->setObjectName(QStringLiteral("assistantEmail"));
    email_->setLabel(s.userEmail());
    email_->setLeadingIcon(QStringLiteral("mail"));
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    column->addWidget(email_);
    emailMessage_ = new QLabel(form);
    emailMessage_->setObjectName(QStringLiteral("assistantEmailMessage"));
    emailMessage_->setTextFormat(Qt::PlainText);
    emailMessage_->setProperty("role", "error");
    setReadingMargins(emailMessage_, 16, 2, 0, 0);
    // A hidden widget takes no room in the layout, so the sections below move down only when the
    // message is shown.
    emailMessage_->hide();
    markAsAlert(emailMessage_);
    column->addWidget(emailMessage_);

    column->addSpacing(16);
    description_ = profileDescriptionField(form, QStringLiteral("assistantDescription"));
    column->addWidget(description_);

    column->addSpacing(8);
    height_ = profileHeightField(form, QStringLiteral("assistantHeight"));
    column->addWidget(height_);

    column->addSpacing(16);
    const ProfileWeightRow weightRow =
        profileWeightRow(form, QStringLiteral("assistantWeight"), QStringLiteral("monitor_weight"));
    weight_ = weightRow.field;
    column->addLayout(weightRow.layout);

    column->addSpacing(8);
    sexGroup_ = profileSexGroup(form, QStringLiteral("assistantSexGroup"), [this](int index) {
        textSex_ = kSexes.at(index);
        refresh();
    });
    column->addWidget(sexGroup_);

    // The whole result is kept, not just its group, because refresh() calls setWoman() on it when
    // the sex changes. The group and the info button are copied out for direct access.
    complexion_ = profileComplexionGroup(form, QStringLiteral("assistantComplexion"), [this](int index) {
        textComplexion_ = kComplexions.at(index);
        refresh();
    });
    complexionGroup_ = complexion_.group;
    complexionInfo_ = complexion_.info;
    connect(complexionInfo_, &QToolButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            startDetached(navigator->push(complexionCalculatorPage(textSex_ != kSexes.at(1), height_->text(),
                                                                    QStringLiteral("assistantComplexion"))),
                          "Opening the complexion calculator");
    });
    column->addWidget(complexionGroup_);
    column->addSpacing(16);
    return form;
}

QWidget *AssistantConfiguration::buildTrainingPlanPage()
{
    const S &s = S::current();
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("assistantTrainingPlanPage"));
    QVBoxLayout *column = newColumn(form);

    auto *weightRow = new QHBoxLayout;
    weightRow->setSpacing(8);
    goalWeight_ = new UnitNumberField(UnitQuantity::Weight, form);
    goalWeight_->setObjectName(QStringLiteral("assistantGoalWeight"));
    goalWeight_->setLabel(s.userGoalWeight());
    goalWeight_->setLeadingIcon(QStringLiteral("monitor_weight"));
    // textEdited is emitted for the user's typing but not for setText(), so filling the field from
    // code does not replace the goal the user has chosen.
    connect(goalWeight_, &QLineEdit::textEdited, this, [this] { runAutomaticGoal(); });
    weightRow->addWidget(goalWeight_, 1);
    weightRow->addWidget(new CustomButtonWithDialogWidget(&S::dialogInfoTitle, &S::dialogInfoUserSettingsTrainingPlan, form),
                         0, Qt::AlignVCenter);
    column->addLayout(weightRow);

    // The labels come from the map while the handler looks up goalKeys_ by button index. Both must
    // have the same order and length, or a press stores the wrong goal or reads past the end of
    // the list. The same holds for the levels and levelKeys_ below.
    QStringList goalLabels;
    const LabelMap goals = mapGlobalUserGoals();
    for (const auto &[key, label] : goals.entries())
        goalLabels.append(label);
    column->addSpacing(16);
    goalGroup_ = customToggleButtons(
        form, themedIcon(QStringLiteral("target")), {},
        [this](int index) {
            textGoals_ = goalKeys_.at(index);
            refresh();
        },
        goalLabels, s.userGoals(), ToggleButtonGroup::Options{.exclusive = true});
    goalGroup_->setObjectName(QStringLiteral("assistantGoalGroup"));
    column->addWidget(goalGroup_);

    QStringList levelLabels;
    const LabelMap levels = mapGlobalUserLevel();
    for (const auto &[key, label] : levels.entries())
        levelLabels.append(QString(label).replace(u' ', u'\n'));
    column->addSpacing(16);
    levelGroup_ = customToggleButtons(
        form, themedIcon(QStringLiteral("star")), {},
        [this](int index) {
            textTrainingLevel_ = levelKeys_.at(index);
            refresh();
        },
        levelLabels, s.userLevel(), ToggleButtonGroup::Options{.exclusive = true});
    levelGroup_->setObjectName(QStringLiteral("assistantLevelGroup"));
    column->addWidget(levelGroup_);

    column->addSpacing(16);
    equipment_ = new EquipmentPicker(16, form);
    column->addWidget(equipment_);
    return form;
}

QWidget *AssistantConfiguration::buildPrivacityPage()
{
    const S &s = S::current();
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("assistantPrivacityPage"));
    QVBoxLayout *column = newColumn(form);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    auto *text = new QLabel(s.guidedConfigurationInformationPrivacityText(), form);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setProperty(style::kRole, "bodyLarge");
    top->addWidget(text, 1);
    top->addWidget(new CustomButtonWithDialogWidget(&S::dialogInfoTitle, &S::dialogInfoVisibilityFields, form), 0,
                   Qt::AlignVCenter);
    column->addLayout(top);

    // The pages can be built again, and the handlers and refresh() rely on positions in this list.
    // Without the clear, the groups of the former page would stay in front of the new ones. The
    // order of the table below must match the fields array in refresh().
    visibilityGroups_.clear();
    const struct {
        ProfileContent content;
        QString *field;
    } groups[] = {
        {ProfileContent::Trainings, &visibilityTrainings_},
        {ProfileContent::Diets, &visibilityDiets_},
        {ProfileContent::Checks, &visibilityChecks_},
    };
    for (const auto &group : groups) {
        column->addSpacing(16);
        // The handler runs long after this method has returned, when the table is gone, so it
        // captures a copy of the pointer and not the loop variable. The pointer leads to a member
        // and stays valid as long as the assistant lives.
        QString *field = group.field;
        // The object name takes the list's size before the append, which numbers the groups 0, 1
        // and 2.
        auto *buttons = profileVisibilityGroup(
            form, group.content, QStringLiteral("assistantVisibilityGroup%1").arg(visibilityGroups_.size()),
            [this, field](int index) {
                // A trainer cannot choose "Coach".
                if (index == 1 && globalCurrentUser.isTrainer())
                    return;
                *field = kVisibilities.at(index);
                refresh();
            });
        visibilityGroups_.append(buttons);
        column->addWidget(buttons);
    }
    return form;
}

// Brings the controls in line with the members; handlers change a member first and then call this.
// It uses controls of all four pages without null checks, so every page must have been built
// before the first call.
void AssistantConfiguration::refresh()
{
    ThemeProvider *theme = ThemeProvider::of(this);
    const bool dark = theme && theme->isDarkMode();
    themeGroup_->setSelection({!dark, dark});
    unitGroup_->setSelection({textUnitSystem_ == kMetric, textUnitSystem_ == kImperial});
    // A format that is not in the list makes findText() answer -1, which leaves the box with no
    // entry chosen.
    dateFormat_->setCurrentIndex(dateFormat_->findText(selectedDateFormat_));
    refreshDateHeading();
    weekGroup_->setSelection(selectedAmong(kWeekDays, startDayOfWeek_));
    refreshBirthdate();
    sexGroup_->setSelection(selectedAmong(kSexes, textSex_));
    complexion_.setWoman(textSex_ == kSexes.at(1));
    complexionGroup_->setSelection(selectedAmong(kComplexions, textComplexion_));
    goalGroup_->setSelection(selectedAmong(goalKeys_, textGoals_));
    levelGroup_->setSelection(selectedAmong(levelKeys_, textTrainingLevel_));
    const QString *fields[] = {&visibilityTrainings_, &visibilityDiets_, &visibilityChecks_};
    // For a trainer "Coach" is greyed out (and does nothing).
    const QString coachStyle = globalCurrentUser.isTrainer()
                                   ? QStringLiteral("color: %1;").arg(currentTheme().scheme.outlineVariant.name())
                                   : QString();
    for (int i = 0; i < visibilityGroups_.size(); ++i) {
        visibilityGroups_.at(i)->setSelection(selectedAmong(kVisibilities, *fields[i]));
        // Position 1 is "Entrenador" in kVisibilities. The style is set for other users too: the
        // empty string removes a grey left from an earlier refresh.
        visibilityGroups_.at(i)->buttons().at(1)->setStyleSheet(coachStyle);
    }
    refreshUnits();
}

// Shows today's date in the chosen format as a live example. formatDate() is given the day in the
// dd-MM-yyyy form, the same form in which birthdate_ is kept.
void AssistantConfiguration::refreshDateHeading()
{
    const QString today = formatDate(QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")));
    dateHeading_->setText(S::current().dateFormat() + QStringLiteral(" (") + isolated(today) + u')');
}

void AssistantConfiguration::refreshBirthdate()
{
    birthdateField_->setText(birthdate_);
    // The shown date follows the date pattern, which may have changed.
    birthdateField_->update();
}

void AssistantConfiguration::refreshUnits()
{
    for (UnitNumberField *field : {height_, weight_, goalWeight_})
        field->updateUnit();
}

// Order matters here: all three values are read before the global unit changes and loaded again
// only afterwards. The member decides which unit button is lit, and the global user is changed
// along with it so that the two agree.
void AssistantConfiguration::setUnitSystem(const QString &system)
{
    // The values in the fields keep their meaning: read them in the unit they
    // were shown in, then show them again in the new one.
    const QString height = height_->storedValue();
    const QString weight = weight_->storedValue();
    const QString goalWeight = goalWeight_->storedValue();
    textUnitSystem_ = system;
    globalCurrentUser.userUnitSystem = system;
    height_->load(height);
    weight_->load(weight);
    goalWeight_->load(goalWeight);
    refresh();
}

// Derives the goal from the two weights as the user types a goal weight, replacing a goal picked
// by hand. Both texts are compared as shown, without conversion, since the two fields share one
// unit. If either is empty or no number, the goal stays as it was.
void AssistantConfiguration::runAutomaticGoal()
{
    const QString goal = goalWeight_->text();
    const QString weight = weight_->text();
    if (goal.isEmpty() || weight.isEmpty())
        return;
    bool goalOk = false;
    bool weightOk = false;
    const double goalValue = QString(goal).replace(u',', u'.').toDouble(&goalOk);
    const double weightValue = QString(weight).replace(u',', u'.').toDouble(&weightOk);
    if (!goalOk || !weightOk)
        return;
    // A goal of 80 against a weight of 75 gives "Musculación"; 70 gives "Definición", and so does
    // an equal weight of 75. The button lights up only if the string equals an entry of goalKeys_.
    textGoals_ = goalValue > weightValue ? QStringLiteral("Musculación") : QStringLiteral("Definición");
    refresh();
}

QCoro::Task<void> AssistantConfiguration::pickBirthdate()
{
    QPointer<AssistantConfiguration> self(this);
    const QDate today = QDate::currentDate();
    // The shared pointer held by the coroutine keeps the chooser alive until the dialog is
    // answered, even if the one in use is replaced meanwhile.
    std::shared_ptr<DateChooser> chooser = choosers().date;
    // The calendar opens 25 years back and ends 14 years back: in 2030 it starts in 2005 and
    // allows no day after the same date in 2016.
    const std::optional<QDate> picked =
        co_await chooser->chooseDate(this, today.addYears(-25), QDate(1900, 1, 1), today.addYears(-14),
                                     // As chosen on the first page, not yet saved.
                                     firstDayOfWeek(startDayOfWeek_));
    if (!self || !picked)
        co_return;
    birthdate_ = picked->toString(QStringLiteral("dd-MM-yyyy"));
    refresh();
}

// Fetches the stored picture and puts it on the avatar button. The address is copied before the
// wait so that it can be compared afterwards: if avatarUrl_ has changed in the meantime, the
// picture that arrives is outdated and is dropped.
QCoro::Task<void> AssistantConfiguration::loadAvatar()
{
    QPointer<AssistantConfiguration> self(this);
    const QString url = avatarUrl_;
    if (url.isEmpty() || !NetworkImageLoader::isFetchable(url))
        co_return;
    const QImage picture = co_await NetworkImageLoader::shared().load(url);
    // A picked file wins over the stored picture.
    if (!self || self->avatarFile_ || self->avatarUrl_ != url)
        co_return;
    avatar_->setIcon(QIcon(circleCut(picture, 78)));
}

QCoro::Task<void> AssistantConfiguration::pickAvatar()
{
    QPointer<AssistantConfiguration> self(this);
    std::shared_ptr<ImageFileChooser> chooser = choosers().imageFile;
    const std::optional<QString> picked = co_await chooser->chooseImage(this);
    if (!self || !picked)
        co_return;
    // A file that is no picture, or too large, would fail every later Finish.
    if (const QString problem = account::checkAvatarFile(*picked); !problem.isEmpty()) {
        showCustomSnackBar(problem);
        co_return;
    }
    // Setting this member also stops a loadAvatar() that is still waiting from painting the stored
    // picture over the chosen one. It is set only after the check, so a rejected file leaves the
    // earlier choice and its icon in place.
    avatarFile_ = picked;
    avatar_->setIcon(QIcon(circleCut(QImage(*avatarFile_), 78)));
    refresh();
}

} // namespace trevalo
