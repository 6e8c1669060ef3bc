// The four pages of the set-up assistant and what their controls change.

#include "page/users/assistant_configuration.h"

#include "controller/detached.h"
#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "generated/l10n.h"
#include "page/fittools/tools_complexion_section.h"
#include "page/users/profile_fields.h"
#include "providers/theme_provider.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/choosers.h"
#include "widget/custom_button_with_dialog.h"
#include "widget/custom_toggle_buttons.h"
#include "widget/equipment_grid.h"
#include "widget/language_selector.h"
#include "widget/network_image_loader.h"
#include "widget/outlined_field.h"
#include "widget/unit_field.h"

#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace trevalo {

namespace {

const QString kMetric = QStringLiteral("Metrico");
const QString kImperial = QStringLiteral("Imperial");
const QStringList kWeekDays{QStringLiteral("Domingo"), QStringLiteral("Lunes")};
const QStringList kSexes{QStringLiteral("Hombre"), QStringLiteral("Mujer")};
const QStringList kComplexions{QStringLiteral("Ectomorfo"), QStringLiteral("Mesomorfo"), QStringLiteral("Endomorfo")};
const QStringList kVisibilities{QStringLiteral("Cualquiera"), QStringLiteral("Entrenador"), QStringLiteral("Nadie")};

QList<bool> selectedAmong(const QStringList &keys, const QString &value)
{
    QList<bool> flags;
    for (const QString &key : keys)
        flags.append(key == value);
    return flags;
}

QVBoxLayout *newColumn(QWidget *form)
{
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

QLabel *heading(const QString &icon, const QString &text, QWidget *parent, QHBoxLayout **rowOut = nullptr)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *picture = new QLabel(parent);
    picture->setPixmap(themedIcon(icon).pixmap(24, 24));
    row->addWidget(picture);
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setBold(true);
    font.setPixelSize(16);
    label->setFont(font);
    row->addWidget(label, 1);
    if (rowOut)
        *rowOut = row;
    return label;
}

// The body outlines above the complexion labels, when the pictures are there.
QList<QWidget *> complexionPictures(bool woman)
{
    static const char *const kNames[] = {"ectomorfo", "mesomorfo", "endomorfo"};
    const QStringList labels{S::current().utilsComplexion1(), S::current().utilsComplexion2(),
                             S::current().utilsComplexion3()};
    QList<QWidget *> pictures;
    for (int i = 0; i < 3; ++i) {
        const QString path = QStringLiteral(":/assets/fitness/%1-%2.svg")
                                 .arg(woman ? QStringLiteral("woman") : QStringLiteral("man"),
                                      QString::fromLatin1(kNames[i]));
        if (!QFile::exists(path)) {
            qDeleteAll(pictures);
            return {};
        }
        auto *cell = new QWidget;
        auto *column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 4, 0, 4);
        column->setSpacing(2);
        auto *outline = new QLabel;
        outline->setAlignment(Qt::AlignCenter);
        outline->setPixmap(QIcon(path).pixmap(QSize(80, 80)));
        auto *label = new QLabel(labels.at(i));
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(outline);
        column->addWidget(label);
        cell->setAttribute(Qt::WA_TransparentForMouseEvents);
        pictures.append(cell);
    }
    return pictures;
}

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
            if (theme && theme->isDarkMode() != (index == 1))
                startDetached(theme->toggleTheme(), "Switching the theme");
        },
        {s.themeLight(), s.themeDark()}, s.theme());
    themeGroup_->setObjectName(QStringLiteral("assistantThemeGroup"));
    column->addWidget(themeGroup_);
    if (ThemeProvider *theme = ThemeProvider::of(this))
        connect(theme, &ThemeProvider::changed, this, [this] {
            refresh();
            refreshStepper();
        });
    column->addSpacing(16);

    unitGroup_ = customToggleButtons(
        form, themedIcon(QStringLiteral("straighten")), {},
        [this](int index) { setUnitSystem(index == 0 ? kMetric : kImperial); },
        {s.unitSystemMeasureMetric(), s.unitSystemMeasureImperial()}, s.unitSystemMeasureLabel());
    unitGroup_->setObjectName(QStringLiteral("assistantUnitGroup"));
    column->addWidget(unitGroup_);
    column->addSpacing(16);

    dateHeading_ = heading(QStringLiteral("calendar"), QString(), form, &row);
    dateHeading_->setObjectName(QStringLiteral("assistantDateHeading"));
    column->addLayout(row);
    column->addSpacing(8);
    dateFormat_ = new QComboBox(form);
    dateFormat_->setObjectName(QStringLiteral("assistantDateFormat"));
    dateFormat_->addItems(dateFormats());
    connect(dateFormat_, &QComboBox::activated, this, [this](int index) {
        selectedDateFormat_ = dateFormat_->itemText(index);
        globalCurrentUser.userDateFormat = selectedDateFormat_;
        refresh();
    });
    column->addWidget(dateFormat_);
    column->addSpacing(16);

    weekGroup_ = customToggleButtons(
        form, themedIcon(QStringLiteral("looks_one")), {},
        [this](int index) {
            startDayOfWeek_ = kWeekDays.at(index);
            refresh();
        },
        {s.daySunday(), s.dayMonday()}, s.startDayOfWeek());
    weekGroup_->setObjectName(QStringLiteral("assistantWeekGroup"));
    column->addWidget(weekGroup_);
    return form;
}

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
    avatar_->setIconSize(QSize(78, 78));
    avatar_->setCursor(Qt::PointingHandCursor);
    avatar_->setAccessibleName(s.userSectionAccount());
    connect(avatar_, &QToolButton::clicked, this, [this] { startDetached(pickAvatar(), "Choosing a picture"); });
    top->addWidget(avatar_);
    birthdateButton_ = new QPushButton(form);
    birthdateButton_->setObjectName(QStringLiteral("assistantBirthdate"));
    birthdateButton_->setProperty("variant", "outlined");
    birthdateButton_->setIcon(themedIcon(QStringLiteral("calendar")));
    birthdateButton_->setMinimumHeight(56);
    connect(birthdateButton_, &QPushButton::clicked, this,
            [this] { startDetached(pickBirthdate(), "Choosing the date of birth"); });
    top->addWidget(birthdateButton_, 1);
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
    emailMessage_->setContentsMargins(16, 2, 0, 0);
    emailMessage_->hide();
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
    sexGroup_ = customToggleButtons(
        form, themedIcon(QStringLiteral("person")), {},
        [this](int index) {
            textSex_ = kSexes.at(index);
            refresh();
        },
        {s.dropdownUserSexMan(), s.dropdownUserSexWoman()}, s.dropdownUserSexLabel());
    sexGroup_->setObjectName(QStringLiteral("assistantSexGroup"));
    column->addWidget(sexGroup_);

    complexionInfo_ = new QToolButton(form);
    complexionInfo_->setObjectName(QStringLiteral("assistantComplexionInfo"));
    complexionInfo_->setIcon(themedIcon(QStringLiteral("info_outline")));
    complexionInfo_->setIconSize(QSize(24, 24));
    complexionInfo_->setAutoRaise(true);
    complexionInfo_->setCursor(Qt::PointingHandCursor);
    complexionInfo_->setAccessibleName(s.utilsPageTools());
    connect(complexionInfo_, &QToolButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            startDetached(navigator->push(complexionCalculatorPage(textSex_ != kSexes.at(1), height_->text())),
                          "Opening the complexion calculator");
    });
    complexionGroup_ = customToggleButtons(
        form, themedIcon(QStringLiteral("standing_person")), {},
        [this](int index) {
            textComplexion_ = kComplexions.at(index);
            refresh();
        },
        {s.utilsComplexion1(), s.utilsComplexion2(), s.utilsComplexion3()}, s.utilsComplexionLabel(),
        ToggleButtonGroup::Options{complexionPictures(false), 120, complexionInfo_, true});
    complexionGroup_->setObjectName(QStringLiteral("assistantComplexionGroup"));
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
    connect(goalWeight_, &QLineEdit::textEdited, this, [this] { runAutomaticGoal(); });
    weightRow->addWidget(goalWeight_, 1);
    weightRow->addWidget(new CustomButtonWithDialogWidget(s.dialogInfoTitle(), s.dialogInfoUserSettingsTrainingPlan(), form),
                         0, Qt::AlignVCenter);
    column->addLayout(weightRow);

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
        goalLabels, s.userGoals());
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
        levelLabels, s.userLevel());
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
    QFont font = text->font();
    font.setPixelSize(16);
    text->setFont(font);
    top->addWidget(text, 1);
    top->addWidget(new CustomButtonWithDialogWidget(s.dialogInfoTitle(), s.dialogInfoVisibilityFields(), form), 0,
                   Qt::AlignVCenter);
    column->addLayout(top);

    const struct {
        QString title;
        const char *icon;
        QString *field;
    } groups[] = {
        {s.userVisibilityTraining(), "fitness_center", &visibilityTrainings_},
        {s.userVisibilityDiets(), "heart", &visibilityDiets_},
        {s.userVisibilityProgress(), "check", &visibilityChecks_},
    };
    for (const auto &group : groups) {
        column->addSpacing(16);
        QString *field = group.field;
        auto *buttons = customToggleButtons(
            form, themedIcon(QString::fromLatin1(group.icon)), {},
            [this, field](int index) {
                // A trainer cannot choose "Coach".
                if (index == 1 && globalCurrentUser.isTrainer())
                    return;
                *field = kVisibilities.at(index);
                refresh();
            },
            {s.dropdownUserVisibilityAny(), s.dropdownUserVisibilityTrainer(), s.dropdownUserVisibilityNobody()},
            group.title);
        buttons->setObjectName(QStringLiteral("assistantVisibilityGroup%1").arg(visibilityGroups_.size()));
        visibilityGroups_.append(buttons);
        column->addWidget(buttons);
    }
    return form;
}

void AssistantConfiguration::refresh()
{
    ThemeProvider *theme = ThemeProvider::of(this);
    const bool dark = theme && theme->isDarkMode();
    themeGroup_->setSelection({!dark, dark});
    unitGroup_->setSelection({textUnitSystem_ == kMetric, textUnitSystem_ == kImperial});
    dateFormat_->setCurrentIndex(dateFormat_->findText(selectedDateFormat_));
    refreshDateHeading();
    weekGroup_->setSelection(selectedAmong(kWeekDays, startDayOfWeek_));
    refreshBirthdate();
    if (avatarFile_)
        avatar_->setIcon(QIcon(circleCut(QImage(*avatarFile_), 78)));
    sexGroup_->setSelection(selectedAmong(kSexes, textSex_));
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
        visibilityGroups_.at(i)->buttons().at(1)->setStyleSheet(coachStyle);
    }
    refreshUnits();
}

void AssistantConfiguration::refreshDateHeading()
{
    const QString today = formatDate(QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")));
    dateHeading_->setText(S::current().dateFormat() + QStringLiteral(" (") + today + u')');
}

void AssistantConfiguration::refreshBirthdate()
{
    const S &s = S::current();
    QString text = s.textfieldUserBirthdayLabel();
    if (!birthdate_.isEmpty())
        text += QStringLiteral(": ") + formatDate(birthdate_) + QStringLiteral("   ") +
                formatAgeFromBirthday(birthdate_, QStringLiteral("dd-MM-yyyy")) + u' ' + s.userYears();
    birthdateButton_->setText(text);
}

void AssistantConfiguration::refreshUnits()
{
    for (UnitNumberField *field : {height_, weight_, goalWeight_})
        field->updateUnit();
}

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
    textGoals_ = goalValue > weightValue ? QStringLiteral("Musculación") : QStringLiteral("Definición");
    refresh();
}

QCoro::Task<void> AssistantConfiguration::pickBirthdate()
{
    QPointer<AssistantConfiguration> self(this);
    const QDate today = QDate::currentDate();
    std::shared_ptr<DateChooser> chooser = choosers().date;
    const std::optional<QDate> picked =
        co_await chooser->chooseDate(this, today.addYears(-25), QDate(1900, 1, 1), today.addYears(-14));
    if (!self || !picked)
        co_return;
    birthdate_ = picked->toString(QStringLiteral("dd-MM-yyyy"));
    refresh();
}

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
    avatarFile_ = picked;
    refresh();
}

QWidget *AssistantConfiguration::complexionCalculatorPage(bool isMale, const QString &height)
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(new ToolsComplexionSection(isMale, height));
    auto *page = new PageScaffold([] { return S::current().utilsPageTools(); }, scroll);
    page->setObjectName(QStringLiteral("assistantComplexionCalculator"));
    auto *close = new QToolButton(page);
    close->setObjectName(QStringLiteral("assistantComplexionClose"));
    close->setIcon(themedIcon(QStringLiteral("close")));
    close->setIconSize(QSize(24, 24));
    close->setAutoRaise(true);
    close->setAccessibleName(S::current().buttonClose());
    QObject::connect(close, &QToolButton::clicked, page, [page] {
        Navigator *navigator = Navigator::of(page);
        if (navigator && navigator->currentPage() == page)
            navigator->pop();
    });
    page->addAction(close);
    return page;
}

} // namespace trevalo
