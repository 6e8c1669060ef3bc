/*
 * Leads the signed-in user through four pages of settings, personal data, goals and privacy, and
 * saves them in one update. loadFields copies globalCurrentUser into the fields and string
 * members, where entries stay until updateValues collects them for saveUser. Page changes meet in
 * setCurrentPage, which keeps the pager, the title and the stepper in step. The last page's button
 * saves and closes through finish, while the first page's button asks the navigator to leave, for
 * which mayPop puts the exit question. busy_ and exitQuestion_ keep saves and exit questions from
 * overlapping.
 */
#include "page/users/assistant_configuration.h"

#include "api/wordpress_connection.h"
#include "controller/app_config.h"
#include "controller/detached.h"
#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "controller/validation.h"
#include "generated/l10n.h"
#include "page/login/confirm_identity.h"
#include "providers/theme_provider.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/announce.h"
#include "widget/kit/app_dialog.h"
#include "widget/kit/awaited.h"
#include "widget/kit/custom_toggle_buttons.h"
#include "widget/kit/display_support.h"
#include "widget/kit/equipment_grid.h"
#include "widget/kit/language_follower.h"
#include "widget/kit/loading_dialog.h"
#include "widget/kit/outlined_field.h"
#include "widget/kit/pager.h"
#include "widget/kit/scaled_picture.h"
#include "widget/kit/unit_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>


#include <algorithm>

namespace trevalo {

namespace {

constexpr int kMaxWidth = 800;

// Results of the exit question.
enum ExitAnswer { kContinue = 0, kExitWithoutSave = 1, kSavedOk = 2, kSaveFailed = 3 };

// The app settings page, index 0, is served by the default branch, as is an index outside the
// enum.
QString titleOf(int page)
{
    const S &s = S::current();
    switch (page) {
    case AssistantConfiguration::Account:
        return s.userSectionAccount();
    case AssistantConfiguration::TrainingPlan:
        return s.guidedConfigurationInformationGoals();
    case AssistantConfiguration::Privacity:
        return s.userPrivacity();
    default:
        return s.guidedConfigurationInformationSettingsApp();
    }
}

// Indexed by page, so the order must match the page enum and the order in which the constructor
// fills the pager.
const char *const kStepIcons[AssistantConfiguration::kPageCount] = {"settings_phone", "person", "calendar_note",
                                                                      "privacy"};

// Keeps its content centred and at most 800 wide by growing its side margins.
class CentredBox : public QWidget {
public:
    // `margin` stays fixed at top and bottom and is the least margin at the sides. setLayout makes
    // this widget the owner of the layout.
    CentredBox(int margin, QLayout *content) : margin_(margin)
    {
        content->setContentsMargins(margin, margin, margin, margin);
        setLayout(content);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // With a margin of 16, a width of 1000 gives sides of (1000 - 800) / 2 = 100 and so 800
        // for the content; a width of 820 gives 10, which is raised to 16 and leaves 788.
        const int side = std::max(margin_, (width() - kMaxWidth) / 2);
        QMargins margins = layout()->contentsMargins();
        // Setting margins invalidates the layout, so it is done only when the side really changes.
        if (margins.left() != side) {
            margins.setLeft(side);
            margins.setRight(side);
            layout()->setContentsMargins(margins);
        }
        QWidget::resizeEvent(event);
    }

private:
    int margin_;
};

} // namespace

// Creates the page number ahead of the base class, so that the title callback and titlePage_ share
// one value.
AssistantConfiguration::AssistantConfiguration(QWidget *parent)
    : AssistantConfiguration(std::make_shared<int>(0), parent)
{
}

// The base class receives the title callback before this class's members exist, so the callback
// holds the shared number instead of reading currentPage_ through `this`.
AssistantConfiguration::AssistantConfiguration(std::shared_ptr<int> titlePage, QWidget *parent)
    : PageScaffold([titlePage] { return titleOf(*titlePage); }, new QWidget, parent), titlePage_(titlePage),
      levelKeys_(mapGlobalUserLevel().keys()), goalKeys_(mapGlobalUserGoals().keys())
{
    setObjectName(QStringLiteral("assistantConfiguration"));
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    pager_ = new Pager(body());
    pager_->setObjectName(QStringLiteral("assistantPager"));
    // The order of these four calls defines the page indexes used by titleOf, kStepIcons and
    // validateAll.
    pager_->addWidget(pageColumn(buildSettingsAppPage()));
    pager_->addWidget(pageColumn(buildAccountPage()));
    pager_->addWidget(pageColumn(buildTrainingPlanPage()));
    pager_->addWidget(pageColumn(buildPrivacityPage()));
    column->addWidget(pager_, 1);
    connect(pager_, &Pager::currentChanged, this, &AssistantConfiguration::setCurrentPage);
    column->addWidget(buildTimeline());
    column->addWidget(buildNavigationButtons());
    // Needs the pages, the timeline and both buttons in place: it writes into the fields and ends
    // in setCurrentPage, whose refreshStepper uses left_, right_, lines_ and steps_.
    loadFields();
    if (ThemeProvider *theme = ThemeProvider::of(this))
        connect(theme, &ThemeProvider::changed, this, [this] {
            refresh();
            refreshStepper();
        });
    // In another language the pages are built again, keeping what was entered.
    followLanguage(this, [this, built = false]() mutable {
        // The first call only sets the flag, because the pages have just been built; each later
        // call rebuilds them.
        if (built)
            rebuildPages();
        built = true;
    });
}

// Building the pages points the field members at new widgets, so what the old ones hold is read or
// remembered first. Choices kept in string members, such as textSex_ or visibilityDiets_, need no
// such copy.
void AssistantConfiguration::rebuildPages()
{
    const QString email = email_->text();
    // isHidden() tells whether the message itself was hidden; isVisible() would also be false
    // whenever another page is in view.
    const bool emailChecked = !emailMessage_->isHidden();
    const QString description = description_->text();
    const UnitNumberField *oldHeight = height_;
    const UnitNumberField *oldWeight = weight_;
    const UnitNumberField *oldGoalWeight = goalWeight_;
    const QStringList equipment = equipment_->grid()->selection();
    const QIcon avatar = avatar_->icon();

    // Same order as in the constructor, so currentPage_ still means the same page afterwards.
    const QList<QWidget *> pages{pageColumn(buildSettingsAppPage()), pageColumn(buildAccountPage()),
                                 pageColumn(buildTrainingPlanPage()), pageColumn(buildPrivacityPage())};
    email_->setText(email);
    description_->setText(description);
    height_->takeEntryFrom(*oldHeight);
    weight_->takeEntryFrom(*oldWeight);
    goalWeight_->takeEntryFrom(*oldGoalWeight);
    equipment_->grid()->setSelection(equipment);
    avatar_->setIcon(avatar);
    // The old pages go now; nothing above reads them any more.
    pager_->replacePages(pages);
    // The error is worked out anew instead of carrying over the old text. An address that showed
    // no message before the rebuild stays unmarked.
    if (emailChecked) {
        const QString error = emailError(email_->text());
        showAlertText(emailMessage_, email_, error);
    }
    refresh();
    refreshStepper();
}

// Wraps a form so that it scrolls vertically only. The resizable scroll area passes its width on
// to the CentredBox, which then recomputes its margins, and the stretch keeps a short form at the
// top.
QWidget *AssistantConfiguration::pageColumn(QWidget *form)
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(form);
    column->addStretch(1);
    scroll->setWidget(new CentredBox(16, column));
    return scroll;
}

QWidget *AssistantConfiguration::buildTimeline()
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("assistantTimeline"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);
    layout->addStretch(1);
    for (int i = 0; i < kPageCount; ++i) {
        if (i > 0) {
            auto *line = new QWidget(row);
            line->setObjectName(QStringLiteral("assistantStepLine%1").arg(i - 1));
            line->setFixedSize(40, 2);
            line->setAttribute(Qt::WA_StyledBackground);
            lines_.append(line);
            layout->addWidget(line, 0, Qt::AlignVCenter);
        }
        auto *step = new QToolButton(row);
        step->setObjectName(QStringLiteral("assistantStep%1").arg(i));
        step->setAutoRaise(true);
        step->setIconSize(QSize(24, 24));
        step->setCursor(Qt::PointingHandCursor);
        followLanguage(step, [step, i] { step->setAccessibleName(titleOf(i)); });
        const QString icon = QString::fromLatin1(kStepIcons[i]);
        // The colour is chosen by a callback that reads currentPage_, so refreshStepper only has
        // to repaint the steps and never sets new icons.
        step->setIcon(themedIcon(icon, [this, i] {
            const ColorScheme &scheme = currentTheme().scheme;
            return i == currentPage_ ? scheme.secondary : scheme.outlineVariant;
        }));
        // A step jumps straight to its page; no field is checked on the way.
        connect(step, &QToolButton::clicked, this, [this, i] { setCurrentPage(i); });
        steps_.append(step);
        layout->addWidget(step);
    }
    layout->addStretch(1);
    return row;
}

// The two buttons change their role with the page. Their handlers test currentPage_ at the click,
// and refreshStepper sets the texts by the same conditions, so the two have to be changed
// together.
QWidget *AssistantConfiguration::buildNavigationButtons()
{
    auto *layout = new QHBoxLayout;
    layout->setSpacing(8);
    auto *row = new CentredBox(8, layout);
    left_ = new QPushButton(row);
    left_->setObjectName(QStringLiteral("assistantLeft"));
    right_ = new QPushButton(row);
    right_->setObjectName(QStringLiteral("assistantRight"));
    layout->addWidget(left_, 1);
    layout->addWidget(right_, 1);
    connect(left_, &QPushButton::clicked, this, [this] {
        if (currentPage_ == 0)
            startDetached(leaveEarly(), "Leaving the set-up assistant");
        else
            previousPage();
    });
    connect(right_, &QPushButton::clicked, this, [this] {
        if (currentPage_ == kPageCount - 1)
            startDetached(finish(), "Finishing the set-up assistant");
        else
            nextPage();
    });
    return row;
}

// Reached from the steps, from loadFields and from the pager's own currentChanged signal. An index
// out of range is clamped: with four pages, -1 becomes 0 and 7 becomes 3. currentPage_ is stored
// before the pager is moved, so the signal that comes back finds both equal and does not move it
// again.
void AssistantConfiguration::setCurrentPage(int index)
{
    currentPage_ = qBound(0, index, kPageCount - 1);
    *titlePage_ = currentPage_;
    // A slide under way already stands at its page.
    if (pager_->currentIndex() != currentPage_)
        pager_->setCurrentIndex(currentPage_);
    refreshStepper();
}

void AssistantConfiguration::nextPage()
{
    // Only the pager is moved here; currentPage_, the title and the stepper follow through its
    // currentChanged signal.
    pager_->next();
}

void AssistantConfiguration::previousPage()
{
    pager_->previous();
}

void AssistantConfiguration::refreshStepper()
{
    // The title follows the page in view.
    QEvent languageChange(QEvent::LanguageChange);
    // The handler is called directly to make the scaffold read its title again, so *titlePage_
    // must already hold the new page. Event filters do not see this event.
    changeEvent(&languageChange);
    const S &s = S::current();
    const bool first = currentPage_ == 0;
    const bool last = currentPage_ == kPageCount - 1;
    left_->setText(first ? s.buttonSkip() : s.buttonPrevious());
    // An invalid QVariant removes the dynamic property, which gives the button its default look
    // back.
    left_->setProperty("variant", first ? "outlined" : QVariant());
    right_->setText(last ? s.buttonEnd() : s.buttonNext());
    const ColorScheme &scheme = currentTheme().scheme;
    // The fill applies to the last page only; an empty style sheet hands the button back to the
    // application's style.
    right_->setStyleSheet(last ? QStringLiteral("QPushButton { background: %1; color: %2; }")
                                     .arg(currentTheme().secondaryFill.name(), scheme.primaryFixed.name())
                               : QString());
    // Qt does not re-evaluate style sheet rules that depend on a property when it changes;
    // unpolish and polish force that for "variant".
    left_->style()->unpolish(left_);
    left_->style()->polish(left_);
    for (int i = 0; i < lines_.size(); ++i) {
        const QColor color = i < currentPage_ ? scheme.secondary : scheme.outlineVariant;
        lines_.at(i)->setProperty("highlighted", i < currentPage_);
        lines_.at(i)->setStyleSheet(QStringLiteral("background: %1;").arg(color.name()));
    }
    for (QToolButton *step : steps_)
        step->update();
}

// Overwrites every entry with the stored user, so unsaved input is lost, including a picked avatar
// file. A value the user lacks becomes an empty string.
void AssistantConfiguration::loadFields()
{
    const User &user = globalCurrentUser;
    const auto text = [](const std::optional<QString> &value) { return value.value_or(QString()); };
    textUnitSystem_ = text(user.userUnitSystem);
    selectedDateFormat_ = text(user.userDateFormat);
    startDayOfWeek_ = text(user.userStartDayWeek);
    avatarUrl_ = text(user.userAvatar);
    avatarFile_.reset();
    email_->setText(text(user.userEmail));
    description_->setText(text(user.userDescription));
    birthdate_ = text(user.userBirthdate);
    height_->load(text(user.userHeight));
    weight_->load(text(user.userWeight));
    textSex_ = text(user.userSex);
    textComplexion_ = text(user.userBody);
    goalWeight_->load(text(user.userGoalWeight));
    textGoals_ = text(user.userGoals);
    textTrainingLevel_ = text(user.userTrainingLevel);
    equipment_->grid()->setSelection(user.equipment());
    visibilityTrainings_ = text(user.userVisibilityTraining);
    visibilityDiets_ = text(user.userVisibilityDiets);
    visibilityChecks_ = text(user.userVisibilityChecks);
    // An empty error clears a message left by an earlier check.
    showAlertText(emailMessage_, email_, QString());
    // The old picture goes at once; the new one is loaded by a detached task, so the fields do not
    // wait for it.
    avatar_->setIcon(QIcon());
    startDetached(loadAvatar(), "Loading the profile picture");
    refresh();
    // Called even though the page stays the same, because it also brings the title and the stepper
    // up to date.
    setCurrentPage(currentPage_);
}

QStringList AssistantConfiguration::selectedEquipment() const
{
    return equipment_->grid()->selection();
}

void AssistantConfiguration::showEvent(QShowEvent *event)
{
    PageScaffold::showEvent(event);
    // Show events come again whenever the page reappears; the flag keeps the welcome to one time
    // per assistant.
    if (welcomed_)
        return;
    welcomed_ = true;
    // After the first frame.
    QPointer<AssistantConfiguration> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            startDetached(self->showWelcomeDialog(), "Welcoming to the set-up assistant");
    });
}

void AssistantConfiguration::mousePressEvent(QMouseEvent *event)
{
    // A tap beside the fields takes the keyboard focus away.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    PageScaffold::mousePressEvent(event);
}

QCoro::Task<void> AssistantConfiguration::showWelcomeDialog()
{
    const S &s = S::current();
    auto *dialog = new AppDialog(this);
    dialog->setObjectName(QStringLiteral("assistantWelcomeDialog"));
    // With dismissing turned off, the OK button is the way on.
    dialog->setDismissible(false);
    dialog->setMaximumDialogWidth(kMaxWidth);
    dialog->setPadding(16);
    dialog->addContent(new ScaledPicture(logoImage(), QSize(50, 50)));
    auto *title = new QLabel(s.guidedConfigurationTitle());
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    title->setProperty(style::kRole, "dialogTitle");
    dialog->addContent(title);
    auto *space = new QWidget;
    space->setFixedHeight(16);
    dialog->addContent(space);
    dialog->addMessage(globalCurrentUser.isTrainer() ? s.guidedConfigurationTextPro() : s.guidedConfigurationText());
    dialog->addWideButton(s.buttonOk())->setObjectName(QStringLiteral("assistantWelcomeOk"));
    dialog->open();
    co_await dialogClosed(dialog);
}

// Returns true when saving may go ahead. Otherwise it leads the user to the faulty field,
// whichever page was in view.
bool AssistantConfiguration::validateAll()
{
    // Only the e-mail has a check; it sits on the account page.
    const QString error = emailError(email_->text());
    showAlertText(emailMessage_, email_, error);
    if (error.isEmpty())
        return true;
    // The page is turned first, because a field that is not visible gets the keyboard focus only
    // once it is shown.
    setCurrentPage(Account);
    email_->setFocus(Qt::OtherFocusReason);
    return false;
}

// Sends each of these fields whether changed or not, so a cleared one goes out as an empty string.
// The equipment keys become one comma-separated text. The avatar is not in the list: saveUser
// passes its file separately.
std::vector<std::pair<QString, QString>> AssistantConfiguration::updateValues() const
{
    return {
        {QStringLiteral("user_unit_system"), textUnitSystem_},
        {QStringLiteral("user_date_format"), selectedDateFormat_},
        {QStringLiteral("user_start_day_week"), startDayOfWeek_},
        {QStringLiteral("user_email"), email_->text()},
        {QStringLiteral("user_description"), description_->text()},
        {QStringLiteral("user_birthdate"), birthdate_},
        {QStringLiteral("user_height"), height_->storedValue()},
        {QStringLiteral("user_weight"), weight_->storedValue()},
        {QStringLiteral("user_sex"), textSex_},
        {QStringLiteral("user_body"), textComplexion_},
        {QStringLiteral("user_goals"), textGoals_},
        {QStringLiteral("user_goal_weight"), goalWeight_->storedValue()},
        {QStringLiteral("user_training_level"), textTrainingLevel_},
        {QStringLiteral("user_equipment"), selectedEquipment().join(u',')},
        {QStringLiteral("user_visibility_training"), visibilityTrainings_},
        {QStringLiteral("user_visibility_diets"), visibilityDiets_},
        {QStringLiteral("user_visibility_checks"), visibilityChecks_},
    };
}

// Gives true only when the update was accepted. A save already running, a failed check, a
// cancelled sign-in and an exception each give false.
QCoro::Task<bool> AssistantConfiguration::saveUser()
{
    const S &s = S::current();
    // A second request during a save ends here without a message and without touching the first.
    if (busy_)
        co_return false;
    if (!validateAll()) {
        showCustomSnackBar(s.messageGeneralError());
        co_return false;
    }
    // The page may be destroyed during the wait below, so members are touched afterwards only
    // through this check.
    QPointer<AssistantConfiguration> self(this);
    busy_ = true;
    // A new address may ask for the password first; cancelled, the save
    // fails as any other and the entries stay.
    auto save = [values = updateValues(), file = avatarFile_]() -> QCoro::Task<bool> {
        // The values and the file were captured before the wait, so later edits do not alter what
        // is sent. Captures live in the lambda object, not in the coroutine's frame, so that
        // object must last until the task ends.
        WordpressConnection client(backendBaseUrl());
        co_return co_await client.wpUpdateCurrentUserDataAccount(values, file);
    };
    bool saved = false;
    {
        // The inner block ends the guard's life before the result is announced.
        LoadingDialogGuard progress = loadingDialog(this);
        try {
            // An empty optional means that no update was made, and counts as not saved.
            saved = (co_await withFreshSignIn(this, std::move(save))).value_or(false);
        } catch (const std::exception &error) {
            // No answer at all: reported like a refusal; the entries stay.
            qWarning("The user update got no answer: %s", error.what());
            saved = false;
        }
    }
    // Fetched again because the language may have changed during the wait. The message uses no
    // member, so it appears even if the page is gone.
    const S &after = S::current();
    showCustomSnackBar(saved ? after.messageUpdateSuccess() : after.messageUpdateError());
    if (self)
        busy_ = false;
    co_return saved;
}

// Gives true when the page may be left: after leaving without saving or after a successful save.
// QDialog::Rejected is 0, the same as kContinue, so rejecting the question means staying.
QCoro::Task<bool> AssistantConfiguration::confirmChangesDialog()
{
    QPointer<AssistantConfiguration> self(this);
    const S &s = S::current();
    auto *dialog = new AppDialog(this, s.dialogWarningTitle());
    dialog->setObjectName(QStringLiteral("assistantExitDialog"));
    dialog->setMaximumDialogWidth(kMaxWidth);
    dialog->addMessage(s.guidedConfigurationDialogExit());
    QPushButton *stay = dialog->addWideButton(s.buttonContinue(), nullptr, kContinue);
    stay->setObjectName(QStringLiteral("assistantExitContinue"));
    QPushButton *leave = dialog->addWideButton(s.buttonExitWithoutSave(), "text", kExitWithoutSave);
    leave->setObjectName(QStringLiteral("assistantExitWithoutSave"));
    QPushButton *save = dialog->addWideButton(s.buttonExitWithSave(), "outlined", kSaveFailed);
    save->setObjectName(QStringLiteral("assistantExitWithSave"));
    // "Save and exit" saves with the question still open, then closes it.
    disconnect(save, &QPushButton::clicked, dialog, nullptr);
    QPointer<AppDialog> guard(dialog);
    connect(save, &QPushButton::clicked, dialog, [self, guard, stay, leave, save] {
        // No second answer can be given during the save. The buttons are not enabled again, since
        // the question closes whatever the outcome.
        for (QPushButton *button : {stay, leave, save})
            button->setEnabled(false);
        // Page and dialog are parameters, not captures: a coroutine copies its parameters into its
        // frame, while this lambda object is gone once the click handler returns.
        auto answer = [](QPointer<AssistantConfiguration> page, QPointer<AppDialog> question) -> QCoro::Task<> {
            bool success = false;
            if (page) {
                QCoro::Task<bool> saving = page->saveUser();
                success = co_await std::move(saving);
            }
            if (question)
                question->done(success ? kSavedOk : kSaveFailed);
        };
        startDetached(answer(self, guard), "Saving from the exit question");
    });
    // Remembered so that mayPop refuses to open a second question over this one.
    exitQuestion_ = dialog;
    dialog->open();
    const int result = co_await dialogClosed(dialog, this);
    if (self)
        exitQuestion_.clear();
    co_return result == kExitWithoutSave || result == kSavedOk;
}

// Gives true when the user wants to leave although the fields named in `missing` are empty.
QCoro::Task<bool> AssistantConfiguration::showNotCompleteDialog(QString missing)
{
    const S &s = S::current();
    auto *dialog = new AppDialog(this, s.dialogWarningTitle());
    dialog->setObjectName(QStringLiteral("assistantIncompleteDialog"));
    dialog->setDismissible(false);
    dialog->setMaximumDialogWidth(kMaxWidth);
    dialog->addMessage(s.guidedConfigurationIncompleteData(missing));
    const QList<QPushButton *> buttons =
        dialog->addButtonRow({{s.actionNo(), nullptr, QDialog::Rejected}, {s.actionYes(), "outlined", QDialog::Accepted}});
    buttons.at(0)->setObjectName(QStringLiteral("assistantIncompleteNo"));
    buttons.at(1)->setObjectName(QStringLiteral("assistantIncompleteYes"));
    dialog->open();
    const int result = co_await dialogClosed(dialog, this);
    co_return result == QDialog::Accepted;
}

// Missing fields only cause a warning, and only after the save has succeeded: answering no keeps
// the page open but does not undo the save.
QCoro::Task<void> AssistantConfiguration::finish()
{
    QPointer<AssistantConfiguration> self(this);
    QCoro::Task<bool> saving = saveUser();
    const bool saved = co_await std::move(saving);
    // `self` is tested first, because getMissingFields below works on this object.
    if (!self || !saved)
        co_return;
    const QString missing = getMissingFields();
    if (!missing.isEmpty()) {
        QCoro::Task<bool> warning = showNotCompleteDialog(missing);
        const bool leave = co_await std::move(warning);
        if (!self || !leave)
            co_return;
    }
    closeAssistant();
}

QCoro::Task<void> AssistantConfiguration::leaveEarly()
{
    if (Navigator *navigator = Navigator::of(this))
        co_await navigator->maybePop();
}

// Refuses without asking while the question is open or a save is running, so the page is not
// popped in the middle of either.
QCoro::Task<bool> AssistantConfiguration::mayPop()
{
    if (exitQuestion_ || busy_)
        co_return false;
    co_return co_await confirmChangesDialog();
}

void AssistantConfiguration::closeAssistant()
{
    Navigator *navigator = Navigator::of(this);
    // Uses pop() and not maybePop(), as no exit question is wanted after a save. The test for the
    // current page keeps it from removing another page lying on top.
    if (navigator && navigator->currentPage() == this)
        navigator->pop();
}

} // namespace trevalo
