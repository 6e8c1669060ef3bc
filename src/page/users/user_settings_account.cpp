/*
 * Shows the signed-in user's account record as a form, lets it be edited and sends the result to
 * the backend. Text entries live in their fields until they are sent, while choices made by button
 * or dialog (sex, complexion, visibility, avatar) are kept in members that refresh paints. Values
 * come in through loadFields, which also undoes a cancelled edit, and go out through fieldsToSend
 * and submitChanges. The dialogs and requests run as coroutines; the page can be destroyed while
 * they wait, so they test a guarded pointer before using it again.
 */
#include "page/users/user_settings_account.h"

#include "api/wordpress_connection.h"
#include "controller/app_config.h"
#include "controller/detached.h"
#include "controller/formatting.h"
#include "controller/validation.h"
#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "generated/l10n.h"
#include "page/fittools/tools_complexion_section.h"
#include "page/login/confirm_identity.h"
#include "page/users/profile_fields.h"
#include "routes/navigator.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/announce.h"
#include "widget/kit/app_dialog.h"
#include "widget/kit/avatar_widget.h"
#include "widget/kit/awaited.h"
#include "widget/kit/choosers.h"
#include "widget/kit/custom_button_with_dialog.h"
#include "widget/kit/custom_toggle_buttons.h"
#include "widget/kit/display_support.h"
#include "widget/kit/language_follower.h"
#include "widget/kit/loading_dialog.h"
#include "widget/kit/outlined_field.h"
#include "widget/kit/page_scaffold.h"
#include "widget/kit/unit_field.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>


namespace trevalo {

namespace account {

// The call resolves to the free function that takes the text, not to the page's method of the same
// name, which takes no argument and reads back the message on show.
QString validateEmail(const QString &email)
{
    return emailError(email);
}

} // namespace account

namespace {

// Side of the square in pixels. The circle drawn in it is 114 across, as paintEvent takes 3 off
// each edge.
constexpr int kAvatarBox = 120;

// The values stored in the record and sent to the backend, not texts to show. A key's position is
// the index of its button, so the order here must match the order of the buttons in the groups.
const QStringList kSexKeys{QStringLiteral("Hombre"), QStringLiteral("Mujer")};
const QStringList kComplexionKeys{QStringLiteral("Ectomorfo"), QStringLiteral("Mesomorfo"), QStringLiteral("Endomorfo")};
const QStringList kVisibilityKeys{QStringLiteral("Cualquiera"), QStringLiteral("Entrenador"), QStringLiteral("Nadie")};

// One flag for each key, in key order, true where the key equals the value: kSexKeys with "Mujer"
// gives {false, true}. An empty or unknown value gives only false, so no button appears chosen.
QList<bool> selectedAmong(const QStringList &keys, const QString &value)
{
    QList<bool> flags;
    for (const QString &key : keys)
        flags.append(key == value);
    return flags;
}

// The text is left to the caller, which binds it with translate so that it follows the language.
QPushButton *wideButton(const QString &objectName, const QString &icon, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setIcon(themedIcon(icon));
    button->setIconSize(QSize(24, 24));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// The avatar in a 120 box: the picked file cut to a circle, else the
// network picture; outlined in edit mode, where a press picks a new one.
class AvatarBox : public QWidget {
    Q_OBJECT
public:
    explicit AvatarBox(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("accountAvatar"));
        // The size has to be fixed before the first display call, which scales the picked file to
        // it and centres the network picture by it.
        setFixedSize(kAvatarBox, kAvatarBox);
    }

    // Runs at each refresh of the page, so both sources are compared with what was shown last;
    // only a change reads a file or builds a new network picture.
    void display(const QString &url, const std::optional<QString> &file)
    {
        // The picked file is read once, at the size it is shown.
        const QString path = file.value_or(QString());
        // No file and an empty path count as the same thing: both clear the local image.
        if (path != file_) {
            file_ = path;
            // The shorter side becomes 120 and the longer one runs over: a picture of 400 by 200
            // turns into 240 by 120. A file that can't be decoded leaves a null image, so the
            // network picture stays in view.
            local_ = path.isEmpty() ? QImage()
                                    : QImage(path).scaled(size(), Qt::KeepAspectRatioByExpanding,
                                                          Qt::SmoothTransformation);
        }
        if (url != url_) {
            url_ = url;
            delete remote_;
            // An empty address builds no replacement, and the visibility step below tests this
            // pointer, so it must not keep pointing at the deleted widget.
            remote_ = nullptr;
            if (!url.isEmpty()) {
                // Any title: an empty one would show the silhouette. The
                // enlarged view is never opened from here.
                remote_ = new AvatarWidget(url, QStringLiteral("avatar"), this);
                // Without this the picture would take the mouse press itself, and mousePressEvent
                // of the box would not see it.
                remote_->setAttribute(Qt::WA_TransparentForMouseEvents);
                // No layout manages this child, so it is centred by hand: a picture 100 wide goes
                // to x = 10.
                remote_->move((width() - remote_->width()) / 2, (height() - remote_->height()) / 2);
                // A child added to a parent that is already on screen stays hidden until it is
                // shown explicitly.
                remote_->show();
            }
        }
        // Child widgets are painted over their parent, so the network picture would cover the
        // picked file if it stayed visible.
        if (remote_)
            remote_->setVisible(local_.isNull());
        update();
    }

    // Changes only the cursor and the outline. A press is reported outside edit mode too, and
    // pickAvatar turns it away.
    void setEditing(bool editing)
    {
        editing_ = editing;
        setCursor(editing ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }

Q_SIGNALS:
    void pressed();

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            Q_EMIT pressed();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The outline is 5 wide and reaches 2.5 to either side of the ellipse, so an inset of 3
        // keeps it inside the widget.
        const QRectF circle = QRectF(rect()).adjusted(3, 3, -3, -3);
        if (!local_.isNull()) {
            QPainterPath clip;
            clip.addEllipse(circle);
            painter.setClipPath(clip);
            // Fitted again, now to the 114 circle: an image of 240 by 120 becomes 228 by 114.
            // Drawing it from the centre splits the overflow evenly between the two sides, where
            // the clip cuts it off.
            const QImage scaled =
                local_.scaled(circle.size().toSize(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            painter.drawImage(circle.center() - QPointF(scaled.width() / 2.0, scaled.height() / 2.0), scaled);
            // The outer half of the outline lies beyond the circle and would be cut away if the
            // clip were still set.
            painter.setClipping(false);
        }
        if (editing_) {
            painter.setPen(QPen(currentTheme().scheme.secondary, 5));
            painter.drawEllipse(circle);
        }
    }

private:
    // The address and path shown last, kept so that display can tell a change from a repeated
    // call.
    QString url_;
    QString file_;
    QImage local_;
    // Owned by this box as its child; null while there is no address.
    AvatarWidget *remote_ = nullptr;
    bool editing_ = false;
};

UserSettingsAccount::UserSettingsAccount(QWidget *parent)
    : EditorPage([] { return S::current().userSectionAccount(); }, parent)
{
    setObjectName(QStringLiteral("userSettingsAccount"));
    // The order matters: formAccount creates the widgets that loadFields and applyEditing use
    // without testing them for null. The page starts locked.
    setForm(formAccount());
    loadFields();
    applyEditing(false);
}

OutlinedLineEdit *UserSettingsAccount::birthdateField() const
{
    return birthdate_;
}

// Runs once, from the constructor. It creates and connects the widgets but leaves the record's
// values to loadFields.
QWidget *UserSettingsAccount::formAccount()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("accountForm"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Identity: the avatar, then the user name and registration date.
    auto *identity = new QHBoxLayout;
    identity->setSpacing(16);
    auto *avatarColumn = new QVBoxLayout;
    avatarColumn->setSpacing(4);
    auto *avatarTitle = new QLabel(form);
    avatarTitle->setTextFormat(Qt::PlainText);
    translate(avatarTitle, &QLabel::setText, &S::userAvatar);
    avatarColumn->addWidget(avatarTitle, 0, Qt::AlignHCenter);
    avatar_ = new AvatarBox(form);
    // A signal handler can't wait for a coroutine, so the task is started on its own and its
    // result is not used.
    connect(avatar_, &AvatarBox::pressed, this, [this] { startDetached(pickAvatar(), "Picking an avatar"); });
    avatarColumn->addWidget(avatar_);
    identity->addLayout(avatarColumn);
    auto *card = new QFrame(form);
    card->setObjectName(QStringLiteral("accountIdentity"));
    // The rule names this one frame. A bare border rule would pass down to the widgets inside it
    // and frame each of them as well.
    card->setStyleSheet(QStringLiteral("QFrame#accountIdentity { border: 1px solid %1; border-radius: 10px; }")
                            .arg(currentTheme().scheme.primary.name()));
    auto *cardColumn = new QVBoxLayout(card);
    username_ = new OutlinedLineEdit(card);
    username_->setObjectName(QStringLiteral("accountUsername"));
    username_->setBorderless(true);
    translate(username_, &OutlinedLineEdit::setLabel, &S::textfieldUsernameLabel);
    username_->setLeadingIcon(QStringLiteral("person"));
    // The user name and registration date are for reading only: applyEditing leaves them out, so
    // they stay disabled in edit mode, and fieldsToSend doesn't include them.
    username_->setEnabled(false);
    cardColumn->addWidget(username_);
    registered_ = new OutlinedLineEdit(card);
    registered_->setObjectName(QStringLiteral("accountRegistered"));
    registered_->setBorderless(true);
    translate(registered_, &OutlinedLineEdit::setLabel, &S::userRegistrationDate);
    // The date's digits follow the language.
    whenLanguageChanges(registered_, [this] {
        // Starts from the stored date, as the text in the field has already been formatted for the
        // language before.
        registered_->setText(formatDate(globalCurrentUser.userRegistered.value_or(QString())));
    });
    registered_->setLeadingIcon(QStringLiteral("calendar"));
    registered_->setEnabled(false);
    cardColumn->addWidget(registered_);
    identity->addWidget(card, 1);
    column->addLayout(identity);

    column->addSpacing(16);
    email_ = new OutlinedLineEdit(form);
    email_->setObjectName(QStringLiteral("accountEmail"));
    translate(email_, &OutlinedLineEdit::setLabel, &S::userEmail);
    email_->setLeadingIcon(QStringLiteral("mail"));
    column->addWidget(email_);
    emailError_ = new QLabel(form);
    emailError_->setObjectName(QStringLiteral("accountEmailError"));
    emailError_->setProperty("role", "error");
    emailError_->setTextFormat(Qt::PlainText);
    // Hidden means no error: the handler below and emailError both go by the label's visibility.
    emailError_->hide();
    markAsAlert(emailError_);
    column->addWidget(emailError_);
    // A message already on show is checked again with each edit, so it goes away once the address
    // is right, while typing alone never brings up a first one. Text set by loadFields doesn't
    // raise textEdited and so isn't checked here.
    connect(email_, &QLineEdit::textEdited, this, [this] {
        if (emailError_->isVisible())
            validateForm();
    });

    column->addSpacing(16);
    description_ = profileDescriptionField(form, QStringLiteral("accountDescription"));
    column->addWidget(description_);

    column->addSpacing(8);
    birthdate_ = new BirthdateField(form);
    birthdate_->setObjectName(QStringLiteral("accountBirthdate"));
    connect(birthdate_, &BirthdateField::pressed, this, [this] { startDetached(pickBirthdate(), "Picking a date"); });
    column->addWidget(birthdate_);

    column->addSpacing(16);
    height_ = profileHeightField(form, QStringLiteral("accountHeight"));
    column->addWidget(height_);

    column->addSpacing(16);
    const ProfileWeightRow weightRow =
        profileWeightRow(form, QStringLiteral("accountWeight"), QStringLiteral("scale"));
    // The parts are kept apart because edit mode treats them differently: the field is disabled
    // outside it, the information button is hidden.
    weight_ = weightRow.field;
    weightInfo_ = weightRow.info;
    weightInfo_->setObjectName(QStringLiteral("accountWeightInfo"));
    column->addLayout(weightRow.layout);

    column->addSpacing(8);
    sexGroup_ = profileSexGroup(form, QStringLiteral("accountSex"), [this](int index) {
        if (!isEditing())
            return;
        // The index must be a valid position in the key list, so the group can't have more buttons
        // than there are keys.
        textSex_ = kSexKeys.at(index);
        // Refreshes more than this group, because the complexion group depends on the sex through
        // setWoman.
        refresh();
    });
    column->addWidget(sexGroup_);

    column->addSpacing(8);
    complexion_ = profileComplexionGroup(form, QStringLiteral("accountComplexion"), [this](int index) {
        if (!isEditing())
            return;
        textComplexion_ = kComplexionKeys.at(index);
        refresh();
    });
    complexionGroup_ = complexion_.group;
    complexionInfo_ = complexion_.info;
    connect(complexionInfo_, &QToolButton::clicked, this, &UserSettingsAccount::openComplexionCalculator);
    column->addWidget(complexionGroup_);

    column->addSpacing(16);
    auto *privacy = new QFrame(form);
    privacy->setObjectName(QStringLiteral("accountPrivacy"));
    privacy->setStyleSheet(QStringLiteral("QFrame#accountPrivacy { border: 1px solid %1; border-radius: 4px; }")
                               .arg(currentTheme().scheme.outlineVariant.name()));
    auto *privacyColumn = new QVBoxLayout(privacy);
    privacyColumn->setContentsMargins(8, 8, 8, 8);
    privacyColumn->setSpacing(8);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(new IconView(themedIcon(QStringLiteral("visibility")), 24, privacy));
    auto *privacyTitle = new QLabel(privacy);
    privacyTitle->setTextFormat(Qt::PlainText);
    // The title needs a function of its own because the text is put in capitals before it is set.
    followLanguage(privacyTitle, [privacyTitle] { privacyTitle->setText(S::current().userPrivacity().toUpper()); });
    privacyTitle->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: bold;"));
    heading->addWidget(privacyTitle, 1);
    auto *privacyInfo = new CustomButtonWithDialogWidget(&S::dialogInfoTitle, &S::dialogInfoVisibilityFields, privacy);
    privacyInfo->setObjectName(QStringLiteral("accountPrivacyInfo"));
    heading->addWidget(privacyInfo);
    privacyColumn->addLayout(heading);
    // The contents, the object names, visibilityGroups_ and visibility_ all share one order:
    // trainings, diets, checks. loadFields and fieldsToSend use the same indexes 0, 1 and 2, so a
    // change of order has to be made in all of them.
    const ProfileContent contents[3] = {ProfileContent::Trainings, ProfileContent::Diets, ProfileContent::Checks};
    const char *names[3] = {"accountVisibilityTrainings", "accountVisibilityDiets", "accountVisibilityChecks"};
    for (int g = 0; g < 3; ++g) {
        // The group number is captured by value, as the handler runs long after the loop has
        // ended.
        visibilityGroups_[g] = profileVisibilityGroup(privacy, contents[g], QLatin1String(names[g]), [this, g](int index) {
            if (!isEditing())
                return;
            // A trainer has no coach to show content to.
            if (index == 1 && globalCurrentUser.isTrainer())
                return;
            // Pressing button 2 of the diets group, where g is 1, sets visibility_[1] to "Nadie".
            visibility_[g] = kVisibilityKeys.at(index);
            refresh();
        });
        privacyColumn->addWidget(visibilityGroups_[g]);
    }
    column->addWidget(privacy);

    column->addSpacing(8);
    // This button and the delete button below are visible in edit mode only, through applyEditing.
    changePassword_ = wideButton(QStringLiteral("accountChangePassword"), QStringLiteral("lock_reset"), form);
    translate(changePassword_, &QAbstractButton::setText, &S::buttonChangePassword);
    connect(changePassword_, &QPushButton::clicked, this, &UserSettingsAccount::showPasswordHint);
    column->addWidget(changePassword_);
    column->addSpacing(8);
    deleteAccount_ = wideButton(QStringLiteral("accountDelete"), QStringLiteral("delete"), form);
    translate(deleteAccount_, &QAbstractButton::setText, &S::buttonDeleteAccount);
    connect(deleteAccount_, &QPushButton::clicked, this, [this] { startDetached(deleteAccount(), "Deleting the account"); });
    column->addWidget(deleteAccount_);
    return form;
}

// Since discardChanges comes here too, a picked file and an error message are cleared along with
// the values. A value missing from the record becomes an empty string, which shows as an empty
// field or a group with nothing chosen.
void UserSettingsAccount::loadFields()
{
    const User &user = globalCurrentUser;
    avatarUrl_ = user.userAvatar.value_or(QString());
    // Forgetting the picked file lets the network picture reappear at the refresh below.
    newAvatar_.reset();
    username_->setText(user.userUsername.value_or(QString()));
    registered_->setText(formatDate(user.userRegistered.value_or(QString())));
    email_->setText(user.userEmail.value_or(QString()));
    emailError_->hide();
    description_->setText(user.userDescription.value_or(QString()));
    birthdate_->setText(user.userBirthdate.value_or(QString()));
    // The units are brought up to date before load, so that each value is loaded under the unit in
    // force now.
    height_->updateUnit();
    weight_->updateUnit();
    height_->load(user.userHeight.value_or(QString()));
    weight_->load(user.userWeight.value_or(QString()));
    textSex_ = user.userSex.value_or(QString());
    textComplexion_ = user.userBody.value_or(QString());
    visibility_[0] = user.userVisibilityTraining.value_or(QString());
    visibility_[1] = user.userVisibilityDiets.value_or(QString());
    visibility_[2] = user.userVisibilityChecks.value_or(QString());
    refresh();
}

// Paints the values held in members and changes none of them, so it can follow any choice. The
// text fields are not rewritten, which keeps unsaved typing when a button is pressed.
void UserSettingsAccount::refresh()
{
    avatar_->display(avatarUrl_, newAvatar_);
    sexGroup_->setSelection(selectedAmong(kSexKeys, textSex_));
    // Any value but "Mujer", an unset one included, passes false. openComplexionCalculator divides
    // the sexes in the same way.
    complexion_.setWoman(textSex_ == QLatin1String("Mujer"));
    complexionGroup_->setSelection(selectedAmong(kComplexionKeys, textComplexion_));
    for (int g = 0; g < 3; ++g)
        visibilityGroups_[g]->setSelection(selectedAmong(kVisibilityKeys, visibility_[g]));
    birthdate_->update();
}

// Changes how the controls look and respond, never their values. It is not the only guard: the
// group handlers and the pickers test isEditing themselves.
void UserSettingsAccount::applyEditing(bool editing)
{
    avatar_->setEditing(editing);
    email_->setEnabled(editing);
    description_->setEnabled(editing);
    birthdate_->setEnabled(editing);
    height_->setEnabled(editing);
    weight_->setEnabled(editing);
    weightInfo_->setVisible(editing);
    sexGroup_->setEditing(editing);
    complexionGroup_->setEditing(editing);
    for (ToggleButtonGroup *group : visibilityGroups_)
        group->setEditing(editing);
    changePassword_->setVisible(editing);
    deleteAccount_->setVisible(editing);
}

// A label counts as visible only while the page around it is on screen, so a page that isn't shown
// reports no message.
QString UserSettingsAccount::emailError() const
{
    return emailError_->isVisible() ? emailError_->text() : QString();
}

// Sets the message and the field's error mark together from one check, whether the address has
// become right or wrong.
bool UserSettingsAccount::validateForm()
{
    const QString error = account::validateEmail(email_->text());
    showAlertText(emailError_, email_, error);
    email_->setProperty("error", error.isEmpty() ? "false" : "true");
    // Qt doesn't apply style sheet rules again when a dynamic property changes; removing and
    // restoring the style makes it read the new value.
    email_->style()->unpolish(email_);
    email_->style()->polish(email_);
    return error.isEmpty();
}

// Sends each key whether or not it was changed, with an empty string for a choice that isn't set.
// Height and weight go out as storedValue, not as the text on show. The picked avatar travels
// separately, in submitChanges.
std::vector<std::pair<QString, QString>> UserSettingsAccount::fieldsToSend() const
{
    return {
        {QStringLiteral("user_email"), email_->text()},
        {QStringLiteral("user_description"), description_->text()},
        {QStringLiteral("user_birthdate"), birthdate_->text()},
        {QStringLiteral("user_sex"), textSex_},
        {QStringLiteral("user_body"), textComplexion_},
        {QStringLiteral("user_height"), height_->storedValue()},
        {QStringLiteral("user_weight"), weight_->storedValue()},
        {QStringLiteral("user_visibility_training"), visibility_[0]},
        {QStringLiteral("user_visibility_diets"), visibility_[1]},
        {QStringLiteral("user_visibility_checks"), visibility_[2]},
    };
}

QCoro::Task<bool> UserSettingsAccount::submitChanges()
{
    // A new address may ask for the password first; cancelled, the save
    // fails as any other and the entries stay.
    auto save = [fields = fieldsToSend(), avatar = newAvatar_]() -> QCoro::Task<bool> {
        // The client is a local of the coroutine, so it lives until the awaited request has
        // finished.
        WordpressConnection client(backendBaseUrl());
        co_return co_await client.wpUpdateCurrentUserDataAccount(fields, avatar);
    };
    // The fields and avatar were copied into the function when it was made, so the request sends
    // the form as it was then and doesn't touch the widgets. Those copies live in the function
    // object, not in its coroutine, so the object has to outlast the request.
    const std::optional<bool> saved = co_await withFreshSignIn(this, std::move(save));
    co_return saved.value_or(false);
}

// True only when a new file was accepted. The file is just remembered and previewed here; it is
// sent with the next save.
QCoro::Task<bool> UserSettingsAccount::pickAvatar()
{
    if (!isEditing())
        co_return false;
    QPointer<UserSettingsAccount> self(this);
    // Sharing ownership keeps the chooser alive for the whole wait.
    const std::shared_ptr<ImageFileChooser> chooser = choosers().imageFile;
    const std::optional<QString> file = co_await chooser->chooseImage(this);
    // Edit mode may have ended, or the page may be gone, while the chooser was open. The pointer
    // is tested first because isEditing needs a living page.
    if (!self || !file || !isEditing())
        co_return false;
    const QString problem = account::checkAvatarFile(*file);
    // A refused file shows its message and leaves an earlier pick in place.
    if (!problem.isEmpty()) {
        showCustomSnackBar(problem);
        co_return false;
    }
    newAvatar_ = *file;
    refresh();
    co_return true;
}

QCoro::Task<bool> UserSettingsAccount::pickBirthdate()
{
    if (!isEditing())
        co_return false;
    QPointer<UserSettingsAccount> self(this);
    const int year = QDate::currentDate().year();
    const std::shared_ptr<DateChooser> chooser = choosers().date;
    // Apart from 1900, the dates are counted from the current year, on 1 January: in 2030 they are
    // 2005, 1900 and 2016. The first lies between the other two.
    const std::optional<QDate> date =
        co_await chooser->chooseDate(this, QDate(year - 25, 1, 1), QDate(1900, 1, 1), QDate(year - 14, 1, 1),
                                     userFirstDayOfWeek());
    if (!self || !date || !isEditing())
        co_return false;
    // fieldsToSend takes this text as it stands, so it must keep the day-month-year form: 5 March
    // 1990 becomes 05-03-1990.
    birthdate_->setText(date->toString(QStringLiteral("dd-MM-yyyy")));
    refresh();
    co_return true;
}

void UserSettingsAccount::openComplexionCalculator()
{
    // Tested before the calculator is created, as without a navigator nothing would take the new
    // page.
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    // The calculator gets the sex and height now on the form, saved or not.
    QWidget *page = complexionCalculatorPage(textSex_ != QLatin1String("Mujer"), height_->text(),
                                             QStringLiteral("accountComplexion"));
    startDetached(navigator->push(page), "Opening the complexion calculator");
}

// Shows a message with a single button and changes no password. open returns at once, and no
// answer is waited for.
void UserSettingsAccount::showPasswordHint()
{
    const S &s = S::current();
    auto *dialog = new AppDialog(this, s.buttonChangePassword());
    dialog->setObjectName(QStringLiteral("changePasswordDialog"));
    dialog->addMessage(s.dialogChangePassword());
    dialog->addWideButton(s.buttonOk());
    dialog->open();
}

QCoro::Task<bool> UserSettingsAccount::deleteAccount()
{
    // Also refused during a save, so that a deletion doesn't start while the account is still
    // being written.
    if (!isEditing() || isSaving())
        co_return false;
    QPointer<UserSettingsAccount> self(this);
    const S &s = S::current();
    auto *dialog = new AppDialog(this, s.buttonDeleteAccount());
    dialog->setObjectName(QStringLiteral("deleteAccountDialog"));
    dialog->addMessage(s.dialogDeleteAccount());
    const QList<QPushButton *> buttons = dialog->addButtonRow(
        {{s.buttonCancel(), "outlined", QDialog::Rejected}, {s.buttonConfirm(), nullptr, QDialog::Accepted}});
    // The positions follow the list given to addButtonRow: cancel is 0 and confirm is 1.
    buttons.at(0)->setObjectName(QStringLiteral("deleteAccountCancel"));
    buttons.at(1)->setObjectName(QStringLiteral("deleteAccountConfirm"));
    buttons.at(1)->setStyleSheet(QStringLiteral("background: %1; color: white;").arg(currentTheme().scheme.error.name()));
    dialog->open();
    const int answer = co_await dialogClosed(dialog, this);
    // Any answer but a confirmation keeps the account.
    if (!self || answer != QDialog::Accepted)
        co_return false;

    // Nothing of the page is used after the request: it may be gone by then.
    const QString username = globalCurrentUser.userUsername.value_or(QString());
    // Looked up while the page still exists, and guarded because the navigator could also be
    // destroyed during the request.
    QPointer<Navigator> navigator = Navigator::of(this);
    // The backend may ask for the password first.
    auto remove = [username]() -> QCoro::Task<bool> {
        WordpressConnection client(backendBaseUrl());
        co_return co_await client.wpDeleteUser(username);
    };
    // Has three states: no value for a cancelled sign-in, false for a failure and true for a
    // deleted account.
    std::optional<bool> deleted = false;
    {
        // The inner block ends the guard's life with the request, before any result is announced.
        LoadingDialogGuard progress = loadingDialog(this);
        try {
            deleted = co_await withFreshSignIn(this, std::move(remove));
        } catch (...) {
            // An exception is treated like a failed request, so it leads to the same error
            // message.
            deleted = false;
        }
    }
    // Cancelled: the account stays, as the user chose.
    if (!deleted)
        co_return false;
    if (!*deleted) {
        showCustomSnackBar(S::current().messageDeleteAccountError());
        co_return false;
    }
    showCustomSnackBar(S::current().messageDeleteAccountSuccess());
    // Reached only after a successful deletion; each earlier return leaves the user signed in.
    logoutUser();
    // The sign-in page alone: nothing of this user stays beneath it.
    if (navigator)
        startDetached(navigator->pushNamedAndRemoveAll(QStringLiteral("/login")), "Opening sign-in");
    co_return true;
}

} // namespace trevalo

#include "user_settings_account.moc"
