#include "page/diets/diet_page.h"

#include "controller/app_config.h"
#include "controller/detached.h"
#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "controller/nutrition.h"
#include "controller/post_services.h"
#include "generated/l10n.h"
#include "page/diets/diet_meal_widgets.h"
#include "page/diets/diet_meals_view.h"
#include "page/members/members_list_page.h"
#include "routes/navigator.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/avatar_widget.h"
#include "widget/display_support.h"
#include "widget/nutrition_widgets.h"
#include "widget/outlined_field.h"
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
        setObjectName(QStringLiteral("dietRecipientPicker"));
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

DietPage::DietPage(std::optional<Diet> diet, std::optional<User> user, QWidget *parent)
    : EditorPage([] { return S::current().dietSectionLabel(); }, parent), opened_(std::move(diet)),
      recipient_(std::move(user)), typeKeys_(mapGlobalDietype().keys()),
      typeLabels_(typeLabelsOf(mapGlobalDietype()))
{
    setObjectName(opened_ ? QStringLiteral("dietPage") : QStringLiteral("newDietPage"));
    // The saves report through their own messages.
    setMessages(Messages{{}, {}, [] { return S::current().messageGeneralError(); }});

    help_ = new QToolButton(this);
    help_->setObjectName(QStringLiteral("dietHelp"));
    help_->setIcon(themedIcon(QStringLiteral("help")));
    help_->setIconSize(QSize(24, 24));
    help_->setAutoRaise(true);
    help_->setCursor(Qt::PointingHandCursor);
    help_->setToolTip(S::current().tutorialTitle());
    insertActionBefore(help_, closeButton());
    connect(help_, &QToolButton::clicked, this, &DietPage::showTutorial);

    setForm(buildForm());
    loadData();
    loadFields();
    if (isNew_)
        startEditing();
    else
        applyEditing(false);
}

QWidget *DietPage::buildForm()
{
    const S &s = S::current();
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("dietForm"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    headerHost_ = new QWidget(form);
    auto *headerColumn = new QVBoxLayout(headerHost_);
    headerColumn->setContentsMargins(16, 16, 16, 16);
    column->addWidget(headerHost_);
    column->addSpacing(16);

    title_ = new OutlinedLineEdit(form);
    title_->setObjectName(QStringLiteral("dietTitle"));
    title_->setLabel(s.textfieldTitleLabel());
    title_->setLeadingIcon(QStringLiteral("edit"));
    column->addWidget(title_);
    titleError_ = errorLabel("dietTitleError", form);
    column->addWidget(titleError_);
    connect(title_, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (titleError_->isVisible() && !text.isEmpty())
            setFieldError(title_, titleError_, QString());
    });
    column->addSpacing(16);

    auto *typeCaption = new QLabel(s.dietTypeLabel(), form);
    typeCaption->setObjectName(QStringLiteral("dietTypeCaption"));
    typeCaption->setTextFormat(Qt::PlainText);
    column->addWidget(typeCaption);
    column->addSpacing(4);
    auto *typeRow = new QHBoxLayout;
    typeRow->setSpacing(8);
    typeRow->addWidget(new IconView(themedIcon(QStringLiteral("target")), 24, form));
    type_ = new QComboBox(form);
    type_->setObjectName(QStringLiteral("dietType"));
    type_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    type_->setAccessibleName(s.dietTypeLabel());
    connect(type_, &QComboBox::activated, this, &DietPage::chooseType);
    typeRow->addWidget(type_, 1);
    column->addLayout(typeRow);
    typeError_ = errorLabel("dietTypeError", form);
    column->addWidget(typeError_);
    column->addSpacing(16);

    description_ = new OutlinedTextEdit(form);
    description_->setObjectName(QStringLiteral("dietDescription"));
    description_->setLabel(s.textDescription());
    description_->setLeadingIcon(QStringLiteral("description"));
    description_->setMaxLength(1000);
    description_->setMaxLines(10);
    column->addWidget(description_);
    column->addSpacing(16);

    auto *totalsBox = new OutlineBox(form);
    totalsBox->setObjectName(QStringLiteral("dietTotalsBox"));
    auto *totalsColumn = new QVBoxLayout(totalsBox);
    totalsColumn->setContentsMargins(12, 12, 12, 12);
    totalsHost_ = new QWidget(totalsBox);
    totalsColumn->addWidget(totalsHost_);
    column->addWidget(totalsBox);
    column->addSpacing(16);

    meals_ = new DietMealsView(diet_, form);
    connect(meals_, &DietMealsView::rebuilt, this, &DietPage::updateTotals);
    connect(meals_, &DietMealsView::nutrientsChanged, this, &DietPage::updateTotals);
    column->addWidget(meals_);
    column->addSpacing(8);

    datesHost_ = new QWidget(form);
    auto *datesColumn = new QVBoxLayout(datesHost_);
    datesColumn->setContentsMargins(0, 0, 0, 0);
    column->addWidget(datesHost_);
    return form;
}

void DietPage::loadData()
{
    const User &me = globalCurrentUser;
    const QString myName = me.userUsername.value_or(QString());
    isTrainer_ = me.isTrainer();
    if (!opened_) {
        canEdit_ = true;
        isNew_ = true;
        const User &recipient = recipient_ ? *recipient_ : me;
        diet_ = Diet({
            .post = {.authorName = myName,
                     .authorAvatar = me.userAvatar.value_or(QString()),
                     .userRecipientName = recipient.userUsername.value_or(QString()),
                     .userRecipientAvatar = recipient.userAvatar.value_or(QString())},
            .dietMeals = std::vector<DietMeal>{},
        });
    } else {
        const Diet &source = lastSaved_ ? *lastSaved_ : *opened_;
        const QString author = source.authorName.value_or(QString());
        const QString recipient = source.userRecipientName.value_or(QString());
        // Nobody signed in edits nothing.
        canEdit_ = !myName.isEmpty() && author == myName && (recipient == myName || isTrainer_);
        diet_ = Diet::copyDiet(source);
    }
}

void DietPage::loadFields()
{
    title_->setText(diet_.postTitle.value_or(QString()));
    description_->setText(diet_.description.value_or(QString()));

    // A stored type outside the known ones is offered as its own entry,
    // so that a save keeps it.
    const QString selected = diet_.dietType.value_or(QString());
    type_->clear();
    type_->addItems(typeLabels_);
    for (int i = 0; i < typeKeys_.size(); ++i)
        type_->setItemData(i, typeKeys_.at(i));
    if (!typeKeys_.contains(selected))
        type_->addItem(selected, selected);
    type_->setCurrentIndex(type_->findData(selected));

    setFieldError(title_, titleError_, QString());
    setFieldError(type_, typeError_, QString());
    meals_->reload();
    rebuildHeader();
    updateDates();
}

void DietPage::chooseType(int index)
{
    if (!isEditing() || index < 0)
        return;
    const QString selected = type_->itemData(index).toString();
    diet_.dietType = selected;
    if (typeError_->isVisible() && !selected.isEmpty())
        setFieldError(type_, typeError_, QString());
}

void DietPage::updateTotals()
{
    if (!totalsHost_)
        return;
    QWidget *totals = totalNutritionsDietExpanded(totalsHost_, calculateDietNutrients(diet_.dietMeals()));
    totals->setObjectName(QStringLiteral("dietTotals"));
    replaceHostedWidget(totalsHost_, totals);
    totals_ = totals;
}

void DietPage::rebuildHeader()
{
    dropLater(header_);
    recipientPicker_ = nullptr;

    const QString author = diet_.authorName.value_or(QString());
    const QString recipient = diet_.userRecipientName.value_or(QString());
    auto *header = new QWidget(headerHost_);
    header->setObjectName(QStringLiteral("dietHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QWidget *authorColumn = personColumn(avatarWidget(diet_.authorAvatar.value_or(QString()), header, author),
                                         author, "dietAuthorName", header);
    authorColumn->setObjectName(QStringLiteral("dietAuthor"));

    const bool single = author == recipient && !(isTrainer_ && isEditing());
    row->addStretch(1);
    row->addWidget(authorColumn);
    row->addStretch(1);
    if (!single) {
        auto *arrow = new IconView(themedIcon(QStringLiteral("arrow_forward")), 24, header);
        arrow->setObjectName(QStringLiteral("dietHeaderArrow"));
        row->addWidget(arrow, 0, Qt::AlignVCenter);
        row->addStretch(1);
        const QString avatar = diet_.userRecipientAvatar.value_or(QString());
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
        QWidget *recipientColumn = personColumn(picture, recipient, "dietRecipientName", header);
        recipientColumn->setObjectName(QStringLiteral("dietRecipient"));
        row->addWidget(recipientColumn);
        row->addStretch(1);
    }
    header_ = header;
    headerHost_->layout()->addWidget(header);
}

void DietPage::updateDates()
{
    dropLater(dates_);
    const QString created = diet_.createdDate.value_or(QString());
    const QString modified = diet_.modifiedDate.value_or(QString());
    auto *dates = new QWidget(datesHost_);
    dates->setObjectName(QStringLiteral("dietDates"));
    auto *row = new QHBoxLayout(dates);
    row->setContentsMargins(0, 0, 0, 0);
    if (!created.isEmpty()) {
        auto *label = new SchemeText(formatDate(created), {.pixelSize = 12, .color = &mutedText}, dates);
        label->setObjectName(QStringLiteral("dietCreated"));
        row->addWidget(label);
    }
    row->addStretch(1);
    if (modified != created) {
        auto *label = new SchemeText(S::current().textEdited() + QStringLiteral(": ") + formatDate(modified),
                                     {.pixelSize = 12, .alignment = Qt::AlignRight, .color = &mutedText}, dates);
        label->setObjectName(QStringLiteral("dietModified"));
        row->addWidget(label);
    }
    dates_ = dates;
    datesHost_->layout()->addWidget(dates);
}

void DietPage::rebuildMenu()
{
    dropLater(menu_);
    menu_ = nullptr;
    if (isNew_ || isEditing())
        return;
    auto *menu = new PostPopupMenu(this, std::make_shared<const Diet>(diet_), true);
    menu->setObjectName(QStringLiteral("dietPostMenu"));
    addAction(menu);
    menu_ = menu;
}

void DietPage::applyEditing(bool editing)
{
    title_->setEnabled(editing);
    type_->setEnabled(editing);
    description_->setEnabled(editing);
    meals_->setEditing(editing);
    help_->setVisible(editing);
    editButton()->setVisible(!editing && canEdit_ && !isNew_);
    if (!editing) {
        setFieldError(title_, titleError_, QString());
        setFieldError(type_, typeError_, QString());
    }
    rebuildMenu();
    rebuildHeader();
}

bool DietPage::validateForm()
{
    const S &s = S::current();
    const bool titleOk = !title_->text().isEmpty();
    setFieldError(title_, titleError_, titleOk ? QString() : s.textfieldDietTitleError());
    const bool typeOk = !diet_.dietType.value_or(QString()).isEmpty();
    setFieldError(type_, typeError_, typeOk ? QString() : s.dropdownDietTypeEmpty());
    const bool mealOk = meals_->validate();
    return titleOk && typeOk && mealOk;
}

QCoro::Task<bool> DietPage::submitChanges()
{
    diet_.postTitle = title_->text();
    diet_.description = description_->text();
    const Diet sending = diet_;
    const bool isNew = isNew_;
    QPointer<DietPage> self(this);
    QCoro::Task<bool> saving = savePostDB(sending, isNew);
    const bool saved = co_await std::move(saving);
    if (saved && self)
        lastSaved_ = Diet::copyDiet(sending);
    co_return saved;
}

void DietPage::discardChanges()
{
    // A new diet keeps what was written; it has nothing stored to return to.
    if (isNew_)
        return;
    diet_ = Diet();
    loadData();
    loadFields();
}

QCoro::Task<> DietPage::pickRecipient()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator || !isEditing())
        co_return;
    QPointer<DietPage> self(this);
    QCoro::Task<QVariant> picking = navigator->push(new MembersListPage(false, true, false));
    const QVariant picked = co_await std::move(picking);
    if (!self || !picked.canConvert<User>())
        co_return;
    const User user = picked.value<User>();
    diet_.userRecipientName = user.userUsername.value_or(QString());
    diet_.userRecipientAvatar = user.userAvatar.value_or(QString());
    rebuildHeader();
}

DraggableSheet *DietPage::showTutorial()
{
    return showTutorialWidget(this, S::current().tutorialCreateDiet(), appConfig().dietTutorialVideoId);
}

void DietPage::showEvent(QShowEvent *event)
{
    EditorPage::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // After the first frame, a first-time author gets the tutorial.
    QTimer::singleShot(0, this, [this] {
        if (isNew_ && globalCurrentUser.userDietsCount.value_or(0) == 0)
            showTutorial();
    });
}

void DietPage::mousePressEvent(QMouseEvent *event)
{
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    EditorPage::mousePressEvent(event);
}

} // namespace trevalo
