#include "page/trainings/training_page.h"

#include "controller/app_config.h"
#include "controller/detached.h"
#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "generated/l10n.h"
#include "page/members/members_list_page.h"
#include "page/trainings/training_days.h"
#include "routes/app_routes.h"
#include "routes/navigator.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/avatar_widget.h"
#include "widget/display_support.h"
#include "widget/outlined_field.h"
#include "widget/post_popup_menu.h"
#include "widget/tutorial_widget.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace trevalo {

namespace {

constexpr int kAvatarSide = 100;
constexpr int kPickerRing = 5;

QStringList typeKeysOf(const LabelMap &map)
{
    return map.keys();
}

QStringList typeLabelsOf(const LabelMap &map)
{
    QStringList labels;
    for (const auto &[key, label] : map.entries())
        labels.append(label);
    return labels;
}

void setFieldError(QWidget *field, QLabel *label, const QString &message)
{
    label->setText(message);
    label->setVisible(!message.isEmpty());
    field->setProperty(style::kError, message.isEmpty() ? "false" : "true");
    field->style()->unpolish(field);
    field->style()->polish(field);
}

QLabel *errorLabel(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setProperty(style::kRole, "error");
    label->setTextFormat(Qt::PlainText);
    label->hide();
    return label;
}

// Puts a title-bar action just before another one.
void insertActionBefore(QWidget *action, QWidget *anchor)
{
    QWidget *bar = anchor->parentWidget();
    auto *row = bar ? qobject_cast<QBoxLayout *>(bar->layout()) : nullptr;
    if (row)
        row->insertWidget(row->indexOf(anchor), action);
}

QColor mutedText(const WidgetColors &c)
{
    return colorWithOpacity(c.onSurface, 0.6);
}

// The recipient's avatar ringed in the secondary colour; a click picks
// another recipient.
class RecipientPicker : public QAbstractButton {
public:
    RecipientPicker(const QString &avatarUrl, const QString &name, QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("trainingRecipientPicker"));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(kAvatarSide + 2 * kPickerRing, kAvatarSide + 2 * kPickerRing);
        setAccessibleName(name);
        QWidget *avatar = avatarWidget(avatarUrl, this, name);
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        avatar->setGeometry(kPickerRing, kPickerRing, kAvatarSide, kAvatarSide);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(currentTheme().scheme.secondary, kPickerRing));
        p.setBrush(Qt::NoBrush);
        const qreal inset = kPickerRing / 2.0;
        p.drawEllipse(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
    }
};

// A picture above a centred name.
QWidget *personColumn(QWidget *picture, const QString &name, const char *nameObject, QWidget *parent)
{
    auto *person = new QWidget(parent);
    auto *column = new QVBoxLayout(person);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    picture->setParent(person);
    column->addWidget(picture, 0, Qt::AlignHCenter);
    auto *label = new SchemeText(name, {.alignment = Qt::AlignHCenter}, person);
    label->setObjectName(QLatin1String(nameObject));
    column->addWidget(label);
    return person;
}

void dropLater(QWidget *widget)
{
    if (!widget)
        return;
    widget->hide();
    if (QWidget *parent = widget->parentWidget(); parent && parent->layout())
        parent->layout()->removeWidget(widget);
    widget->setObjectName(QString());
    widget->deleteLater();
}

} // namespace

TrainingPage::TrainingPage(std::optional<Training> training, std::optional<User> recipient, QWidget *parent)
    : EditorPage([] { return S::current().trainingSectionLabel(); }, parent), opened_(std::move(training)),
      recipient_(std::move(recipient)), typeKeys_(typeKeysOf(mapGlobalTrainingType())),
      typeLabels_(typeLabelsOf(mapGlobalTrainingType()))
{
    setObjectName(opened_ ? QStringLiteral("trainingPage") : QStringLiteral("newTrainingPage"));
    // The saves report through their own messages.
    setMessages(Messages{{}, {}, [] { return S::current().messageGeneralError(); }});

    help_ = new QToolButton(this);
    help_->setObjectName(QStringLiteral("trainingHelp"));
    help_->setIcon(themedIcon(QStringLiteral("help")));
    help_->setIconSize(QSize(24, 24));
    help_->setAutoRaise(true);
    help_->setCursor(Qt::PointingHandCursor);
    help_->setToolTip(S::current().tutorialTitle());
    insertActionBefore(help_, closeButton());
    connect(help_, &QToolButton::clicked, this, &TrainingPage::showTutorial);

    setForm(buildForm());
    loadData();
    loadFields();
    if (isNew_)
        startEditing();
    else
        applyEditing(false);
}

QWidget *TrainingPage::buildForm()
{
    const S &s = S::current();
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("trainingForm"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    headerHost_ = new QWidget(form);
    auto *headerColumn = new QVBoxLayout(headerHost_);
    headerColumn->setContentsMargins(16, 16, 16, 16);
    column->addWidget(headerHost_);
    column->addSpacing(16);

    title_ = new OutlinedLineEdit(form);
    title_->setObjectName(QStringLiteral("trainingTitle"));
    title_->setLabel(s.textfieldTitleLabel());
    title_->setLeadingIcon(QStringLiteral("edit"));
    column->addWidget(title_);
    titleError_ = errorLabel("trainingTitleError", form);
    column->addWidget(titleError_);
    connect(title_, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (titleError_->isVisible() && !text.isEmpty())
            setFieldError(title_, titleError_, QString());
    });
    column->addSpacing(16);

    auto *typeCaption = new QLabel(s.trainingTypeLabel(), form);
    typeCaption->setObjectName(QStringLiteral("trainingTypeCaption"));
    typeCaption->setTextFormat(Qt::PlainText);
    column->addWidget(typeCaption);
    column->addSpacing(4);
    auto *typeRow = new QHBoxLayout;
    typeRow->setSpacing(8);
    typeRow->addWidget(new IconView(themedIcon(QStringLiteral("target")), 24, form));
    type_ = new QComboBox(form);
    type_->setObjectName(QStringLiteral("trainingType"));
    type_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    type_->setAccessibleName(s.trainingTypeLabel());
    connect(type_, &QComboBox::activated, this, &TrainingPage::chooseType);
    typeRow->addWidget(type_, 1);
    column->addLayout(typeRow);
    typeError_ = errorLabel("trainingTypeError", form);
    column->addWidget(typeError_);
    column->addSpacing(16);

    description_ = new OutlinedTextEdit(form);
    description_->setObjectName(QStringLiteral("trainingDescription"));
    description_->setLabel(s.textDescription());
    description_->setLeadingIcon(QStringLiteral("description"));
    description_->setMaxLength(1000);
    description_->setMaxLines(10);
    column->addWidget(description_);
    column->addSpacing(16);

    days_ = new TrainingDaysView(training_, form);
    column->addWidget(days_);
    column->addSpacing(8);

    datesHost_ = new QWidget(form);
    auto *datesColumn = new QVBoxLayout(datesHost_);
    datesColumn->setContentsMargins(0, 0, 0, 0);
    column->addWidget(datesHost_);
    return form;
}

void TrainingPage::loadData()
{
    const User &me = globalCurrentUser;
    const QString myName = me.userUsername.value_or(QString());
    isTrainer_ = me.isTrainer();
    if (!opened_) {
        canEdit_ = true;
        isNew_ = true;
        const User &recipient = recipient_ ? *recipient_ : me;
        training_ = Training({
            .post = {.authorName = myName,
                     .authorAvatar = me.userAvatar.value_or(QString()),
                     .userRecipientName = recipient.userUsername.value_or(QString()),
                     .userRecipientAvatar = recipient.userAvatar.value_or(QString())},
            .trainingDays = std::vector<TrainingDay>{},
        });
    } else {
        const Training &source = lastSaved_ ? *lastSaved_ : *opened_;
        const QString author = source.authorName.value_or(QString());
        const QString recipient = source.userRecipientName.value_or(QString());
        // Nobody signed in edits nothing.
        canEdit_ = !myName.isEmpty() && author == myName && (recipient == myName || isTrainer_);
        training_ = Training::copyTraining(source);
    }
    selectedType_ = training_.trainingType.value_or(QString());
}

void TrainingPage::loadFields()
{
    title_->setText(training_.postTitle.value_or(QString()));
    description_->setText(training_.description.value_or(QString()));

    // A stored type outside the known ones is offered as its own entry,
    // so that a save keeps it.
    type_->clear();
    type_->addItems(typeLabels_);
    for (int i = 0; i < typeKeys_.size(); ++i)
        type_->setItemData(i, typeKeys_.at(i));
    if (!typeKeys_.contains(selectedType_))
        type_->addItem(selectedType_, selectedType_);
    type_->setCurrentIndex(type_->findData(selectedType_));

    setFieldError(title_, titleError_, QString());
    setFieldError(type_, typeError_, QString());
    days_->reload();
    rebuildHeader();
    updateDates();
}

void TrainingPage::chooseType(int index)
{
    if (!isEditing() || index < 0)
        return;
    selectedType_ = type_->itemData(index).toString();
    training_.trainingType = selectedType_;
    if (typeError_->isVisible() && !selectedType_.isEmpty())
        setFieldError(type_, typeError_, QString());
}

void TrainingPage::rebuildHeader()
{
    dropLater(header_);
    recipientPicker_ = nullptr;

    const QString author = training_.authorName.value_or(QString());
    const QString recipient = training_.userRecipientName.value_or(QString());
    auto *header = new QWidget(headerHost_);
    header->setObjectName(QStringLiteral("trainingHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QWidget *authorColumn =
        personColumn(avatarWidget(training_.authorAvatar.value_or(QString()), header, author), author,
                     "trainingAuthorName", header);
    authorColumn->setObjectName(QStringLiteral("trainingAuthor"));

    const bool single = author == recipient && !(isTrainer_ && isEditing());
    row->addStretch(1);
    row->addWidget(authorColumn);
    row->addStretch(1);
    if (!single) {
        auto *arrow = new IconView(themedIcon(QStringLiteral("arrow_forward")), 24, header);
        arrow->setObjectName(QStringLiteral("trainingHeaderArrow"));
        row->addWidget(arrow, 0, Qt::AlignVCenter);
        row->addStretch(1);
        const QString avatar = training_.userRecipientAvatar.value_or(QString());
        QWidget *picture = nullptr;
        if (isEditing()) {
            auto *picker = new RecipientPicker(avatar, recipient, header);
            connect(picker, &QAbstractButton::clicked, this,
                    [this] { startDetached(pickRecipient(), "Picking the recipient"); });
            recipientPicker_ = picker;
            picture = picker;
        } else {
            picture = avatarWidget(avatar, header, recipient);
        }
        QWidget *recipientColumn = personColumn(picture, recipient, "trainingRecipientName", header);
        recipientColumn->setObjectName(QStringLiteral("trainingRecipient"));
        row->addWidget(recipientColumn);
        row->addStretch(1);
    }
    header_ = header;
    headerHost_->layout()->addWidget(header);
}

void TrainingPage::updateDates()
{
    dropLater(dates_);
    const QString created = training_.createdDate.value_or(QString());
    const QString modified = training_.modifiedDate.value_or(QString());
    auto *dates = new QWidget(datesHost_);
    dates->setObjectName(QStringLiteral("trainingDates"));
    auto *row = new QHBoxLayout(dates);
    row->setContentsMargins(0, 0, 0, 0);
    if (!created.isEmpty()) {
        auto *label = new SchemeText(formatDate(created), {.pixelSize = 12, .color = &mutedText}, dates);
        label->setObjectName(QStringLiteral("trainingCreated"));
        row->addWidget(label);
    }
    row->addStretch(1);
    if (!created.isEmpty() && created != modified) {
        auto *label = new SchemeText(S::current().textEdited() + QStringLiteral(": ") + formatDate(modified),
                                     {.pixelSize = 12, .alignment = Qt::AlignRight, .color = &mutedText}, dates);
        label->setObjectName(QStringLiteral("trainingModified"));
        row->addWidget(label);
    }
    dates_ = dates;
    datesHost_->layout()->addWidget(dates);
}

void TrainingPage::rebuildMenu()
{
    dropLater(menu_);
    menu_ = nullptr;
    if (isNew_ || isEditing())
        return;
    auto *menu = new PostPopupMenu(this, std::make_shared<const Training>(training_), true);
    menu->setObjectName(QStringLiteral("trainingPostMenu"));
    addAction(menu);
    menu_ = menu;
}

void TrainingPage::applyEditing(bool editing)
{
    title_->setEnabled(editing);
    type_->setEnabled(editing);
    description_->setEnabled(editing);
    days_->setEditing(editing);
    help_->setVisible(editing);
    editButton()->setVisible(!editing && canEdit_ && !isNew_);
    if (!editing) {
        setFieldError(title_, titleError_, QString());
        setFieldError(type_, typeError_, QString());
    }
    rebuildMenu();
    rebuildHeader();
}

bool TrainingPage::validateForm()
{
    const S &s = S::current();
    const bool titleOk = !title_->text().isEmpty();
    setFieldError(title_, titleError_, titleOk ? QString() : s.textfieldTrainingTitleError());
    const bool typeOk = !selectedType_.isEmpty();
    setFieldError(type_, typeError_, typeOk ? QString() : s.dropdownTrainingTypeEmpty());
    const bool daysOk = days_->validate();
    return titleOk && typeOk && daysOk;
}

QCoro::Task<bool> TrainingPage::submitChanges()
{
    training_.postTitle = title_->text();
    training_.description = description_->text();
    training_.trainingType = selectedType_;
    const Training sending = training_;
    const bool isNew = isNew_;
    QPointer<TrainingPage> self(this);
    QCoro::Task<bool> saving = savePostDB(sending, isNew);
    const bool saved = co_await std::move(saving);
    if (saved && self)
        lastSaved_ = Training::copyTraining(sending);
    co_return saved;
}

void TrainingPage::discardChanges()
{
    // A new training keeps what was written; it has nothing stored to return to.
    if (isNew_)
        return;
    training_ = Training();
    loadData();
    loadFields();
}

QCoro::Task<> TrainingPage::pickRecipient()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator || !isEditing())
        co_return;
    QPointer<TrainingPage> self(this);
    QCoro::Task<QVariant> picking = navigator->push(new MembersListPage(false, true, false));
    const QVariant picked = co_await std::move(picking);
    if (!self || !picked.canConvert<User>())
        co_return;
    const User user = picked.value<User>();
    training_.userRecipientName = user.userUsername.value_or(QString());
    training_.userRecipientAvatar = user.userAvatar.value_or(QString());
    rebuildHeader();
}

DraggableSheet *TrainingPage::showTutorial()
{
    return showTutorialWidget(this, S::current().tutorialCreateTraining(), appConfig().trainingTutorialVideoId);
}

void TrainingPage::showEvent(QShowEvent *event)
{
    EditorPage::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // After the first frame, a first-time author gets the tutorial.
    QTimer::singleShot(0, this, [this] {
        if (isNew_ && globalCurrentUser.userTrainingsCount.value_or(0) == 0)
            showTutorial();
    });
}

void TrainingPage::mousePressEvent(QMouseEvent *event)
{
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    EditorPage::mousePressEvent(event);
}

} // namespace trevalo
