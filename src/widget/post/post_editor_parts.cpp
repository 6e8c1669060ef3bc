/*
 * Builds the form parts that post editing pages share: title, type and description fields, a
 * header showing author and recipient, the dates, and the title bar's help button and menu. The
 * fields are made once and then switched between reading and editing by applyFieldEditing. The
 * header, dates and menu are instead dropped and rebuilt from the working post whenever that or
 * the mode changes what they show. The add methods must run first, since they create the hosts
 * that the rebuilt parts go into. Picking a recipient writes the choice into the working post and
 * rebuilds the header from it.
 */
#include "widget/post/post_editor_parts.h"

#include "controller/detached.h"
#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "generated/l10n.h"
#include "routes/navigator.h"
#include "routes/page_opener.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "styles/focus_mark.h"
#include "widget/kit/accessible_roles.h"
#include "widget/kit/avatar_widget.h"
#include "widget/kit/display_support.h"
#include "widget/kit/editor_widgets.h"
#include "widget/kit/language_follower.h"
#include "widget/kit/outlined_field.h"
#include "widget/kit/scroll_wheel.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>

namespace trevalo {

namespace {

constexpr int kAvatarSide = 100;
constexpr int kPickerRing = 5;

// SchemeText gets this function by address and calls it with a palette, so the colour is worked
// out from the scheme rather than fixed here.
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
        setCursor(Qt::PointingHandCursor);
        // The ring lies outside the avatar: 100 + 2 * 5 makes a square of 110, with the avatar
        // from 5 to 105 on both axes.
        setFixedSize(kAvatarSide + 2 * kPickerRing, kAvatarSide + 2 * kPickerRing);
        setAccessibleName(name);
        QWidget *avatar = avatarWidget(avatarUrl, this, name);
        // The avatar covers most of the button, so mouse events must pass through it for the
        // button itself to be pressed.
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
        // A pen is centred on its path, so the path moves in by half the pen's width. At 2.5 from
        // the edge, a stroke of 5 covers 0 to 5 and is neither clipped nor drawn over the avatar.
        const qreal inset = kPickerRing / 2.0;
        p.drawEllipse(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
        if (showsFocusMark(this))
            paintFocusMark(p, QRectF(rect()), width() / 2.0);
    }
};

// A picture above a centred name.
QWidget *personColumn(QWidget *picture, const QString &name, const QString &nameObject, QWidget *parent)
{
    auto *person = new QWidget(parent);
    auto *column = new QVBoxLayout(person);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    picture->setParent(person);
    column->addWidget(picture, 0, Qt::AlignHCenter);
    auto *label = new SchemeText(name, {.alignment = Qt::AlignHCenter}, person);
    label->setObjectName(nameObject);
    column->addWidget(label);
    return person;
}

} // namespace

// The labels keep the order of the map's entries, because fillTypeBox pairs them with the keys by
// position.
QStringList labelsOf(const LabelMap &map)
{
    QStringList labels;
    for (const auto &[key, label] : map.entries())
        labels.append(label);
    return labels;
}

// The anchor must sit in a parent with a box layout; otherwise the action is left unplaced. If the
// layout does not hold the anchor directly, indexOf gives -1 and the action goes to the end.
void insertActionBefore(QWidget *action, QWidget *anchor)
{
    QWidget *bar = anchor->parentWidget();
    auto *row = bar ? qobject_cast<QBoxLayout *>(bar->layout()) : nullptr;
    if (row)
        row->insertWidget(row->indexOf(anchor), action);
}

// Takes a widget out of sight and out of its layout at once, but deletes it only when control is
// back in the event loop. A replacement can thus be added straight away, and a widget can be
// dropped while its own signal is still being handled. Null is accepted; the caller must reset its
// own pointer.
void dropLater(QWidget *widget)
{
    if (!widget)
        return;
    widget->hide();
    if (QWidget *parent = widget->parentWidget(); parent && parent->layout())
        parent->layout()->removeWidget(widget);
    // The old widget stays a child until it is deleted, and its replacement takes the same object
    // name. Clearing the name here makes a lookup by name find the new one.
    widget->setObjectName(QString());
    widget->deleteLater();
}

// Keys and labels run in parallel: the label is what the user sees, the key is kept as the item's
// data.
void fillTypeBox(QComboBox *box, const QStringList &keys, const QStringList &labels, const QString &selected)
{
    box->clear();
    box->addItems(labels);
    for (int i = 0; i < keys.size(); ++i)
        box->setItemData(i, keys.at(i));
    // A stored type that is not among the keys gets an entry of its own, showing the raw key, so
    // opening the post does not switch it to another type. With keys a and b and c selected, the
    // box holds three items and index 2 is current.
    if (!keys.contains(selected))
        box->addItem(selected, selected);
    box->setCurrentIndex(box->findData(selected));
}

// Values the users lack become empty strings, and fields not named here keep their defaults.
PostFields newPostFields(const User &author, const User &recipient)
{
    return {.authorName = author.userUsername.value_or(QString()),
            .authorAvatar = author.userAvatar.value_or(QString()),
            .userRecipientName = recipient.userUsername.value_or(QString()),
            .userRecipientAvatar = recipient.userAvatar.value_or(QString())};
}

PostEditorPage::PostEditorPage(std::function<QString()> title, QString prefix, QWidget *parent)
    : EditorPage(title, parent), prefix_(std::move(prefix))
{
    // The saves report through their own messages.
    setMessages(Messages{{}, {}, [] { return S::current().messageGeneralError(); }});

    help_ = new QToolButton(this);
    help_->setObjectName(partName("Help"));
    help_->setIcon(themedIcon(QStringLiteral("help")));
    help_->setIconSize(QSize(24, 24));
    help_->setAutoRaise(true);
    help_->setCursor(Qt::PointingHandCursor);
    nameIconButton(help_, &S::tutorialTitle);
    insertActionBefore(help_, closeButton());
    connect(help_, &QToolButton::clicked, this, [this] { showTutorial(); });
    // The help button was created after the close button but stands before it, so the tab order
    // has to be set to match the row.
    orderTitleBar();
    // It scrolls the form by keyboard where no field can take the keys.
    followLanguage(scrollArea(), [this, title] { scrollArea()->setAccessibleName(title()); });
}

// Chains the title bar's actions in the order they stand in the layout, then leads on to the
// form's scroll area. It has to run again after an action is added, as rebuildMenu does.
void PostEditorPage::orderTitleBar()
{
    auto *bar = qobject_cast<QBoxLayout *>(closeButton()->parentWidget()->layout());
    if (!bar)
        return;
    QWidget *previous = nullptr;
    for (int i = 0; i < bar->count(); ++i) {
        QWidget *action = bar->itemAt(i)->widget();
        // Spacers and nested layouts have no widget, and plain labels take no Tab focus; both are
        // passed over without breaking the chain.
        if (!action || !(action->focusPolicy() & Qt::TabFocus))
            continue;
        if (previous)
            QWidget::setTabOrder(previous, action);
        previous = action;
    }
    if (previous)
        QWidget::setTabOrder(previous, scrollArea());
}

// Stacks header, title, type and description. The header host and the type box start out empty:
// rebuildHeader fills the one and fillTypes the other.
void PostEditorPage::addPlanFields(QVBoxLayout *column, QWidget *form, Message typeCaption, LabelMap (*types)())
{
    headerHost_ = new QWidget(form);
    auto *headerColumn = new QVBoxLayout(headerHost_);
    headerColumn->setContentsMargins(16, 16, 16, 16);
    column->addWidget(headerHost_);
    column->addSpacing(16);

    addTitleField(column, form);
    column->addSpacing(16);

    auto *caption = new QLabel(form);
    caption->setObjectName(partName("TypeCaption"));
    caption->setTextFormat(Qt::PlainText);
    column->addWidget(caption);
    column->addSpacing(4);
    auto *typeRow = new QHBoxLayout;
    typeRow->setSpacing(8);
    typeRow->addWidget(new IconView(themedIcon(QStringLiteral("target")), 24, form));
    type_ = new QComboBox(form);
    type_->setObjectName(partName("Type"));
    type_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    leaveWheelToPage(type_);
    // Set before the language callback below, which reaches it through fillTypes.
    types_ = types;
    // A box that was never filled is left empty on a language change. Otherwise its labels are
    // replaced and the current key is selected again, so the choice survives.
    followLanguage(type_, [this, caption, typeCaption] {
        caption->setText((S::current().*typeCaption)());
        nameComboBox(type_, caption->text());
        if (type_->count() > 0)
            fillTypes(type_->currentData().toString());
    });
    // The activated signal comes only from the user's own choice, so refilling the box in code
    // does not reach typeChosen.
    connect(type_, &QComboBox::activated, this, [this](int index) {
        if (!isEditing() || index < 0)
            return;
        const QString key = type_->itemData(index).toString();
        typeChosen(key);
        if (typeError_->isVisible() && !key.isEmpty())
            setFieldError(type_, typeError_, QString());
    });
    typeRow->addWidget(type_, 1);
    column->addLayout(typeRow);
    typeError_ = fieldErrorLabel(partName("TypeError"), form);
    column->addWidget(typeError_);
    column->addSpacing(16);

    addDescriptionField(column, form, 1000, 10);
    column->addSpacing(16);
}

// Users are matched by name. A post without an author name counts as having an empty one, which
// cannot equal a signed-in user's name.
bool PostEditorPage::authorMayEdit(const Post &post, const User &me, bool writtenForSomeone)
{
    const QString myName = me.userUsername.value_or(QString());
    // Nobody signed in edits nothing.
    if (myName.isEmpty() || post.authorName.value_or(QString()) != myName)
        return false;
    // An author who is no trainer may edit a post written for someone only if that someone is the
    // author; a trainer may edit their own posts for any recipient.
    return !writtenForSomeone || post.userRecipientName.value_or(QString()) == myName || me.isTrainer();
}

// The title and description fields must exist by now. The type box is optional, since only
// addPlanFields makes one.
void PostEditorPage::applyFieldEditing(bool editing)
{
    title_->setEnabled(editing);
    if (type_)
        type_->setEnabled(editing);
    description_->setEnabled(editing);
    help_->setVisible(editing);
    editButton()->setVisible(!editing && canEdit_ && !isNew_);
    // Error messages belong to editing, so they are cleared on leaving it and do not show up again
    // in a read-only form.
    if (!editing) {
        setFieldError(title_, titleError_, QString());
        if (type_)
            setFieldError(type_, typeError_, QString());
    }
}

// Sets or clears the error on each call, so a message from an earlier attempt goes once the title
// is filled in.
bool PostEditorPage::validateTitle(const QString &message)
{
    const bool titleOk = !title_->text().isEmpty();
    setFieldError(title_, titleError_, titleOk ? QString() : message);
    return titleOk;
}

void PostEditorPage::addTitleField(QVBoxLayout *column, QWidget *form)
{
    title_ = new OutlinedLineEdit(form);
    title_->setObjectName(partName("Title"));
    translate(title_, &OutlinedLineEdit::setLabel, &S::textfieldTitleLabel);
    title_->setLeadingIcon(QStringLiteral("edit"));
    column->addWidget(title_);
    titleError_ = fieldErrorLabel(partName("TitleError"), form);
    column->addWidget(titleError_);
    // Typing only takes an error away, as soon as there is some text; emptying the field raises
    // none until validateTitle runs.
    connect(title_, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (titleError_->isVisible() && !text.isEmpty())
            setFieldError(title_, titleError_, QString());
    });
}

void PostEditorPage::addDescriptionField(QVBoxLayout *column, QWidget *form, int maxLength, int maxLines)
{
    description_ = new OutlinedTextEdit(form);
    description_->setObjectName(partName("Description"));
    translate(description_, &OutlinedTextEdit::setLabel, &S::textDescription);
    description_->setLeadingIcon(QStringLiteral("description"));
    description_->setMaxLength(maxLength);
    description_->setMaxLines(maxLines);
    column->addWidget(description_);
}

void PostEditorPage::addDatesHost(QVBoxLayout *column, QWidget *form)
{
    datesHost_ = new QWidget(form);
    auto *datesColumn = new QVBoxLayout(datesHost_);
    datesColumn->setContentsMargins(0, 0, 0, 0);
    column->addWidget(datesHost_);
    // The host is empty until updateDates first stores a rule. After that, a language change
    // rebuilds the dates under the same rule.
    followLanguage(datesHost_, [this] {
        if (datesRule_)
            updateDates(*datesRule_);
    });
}

// Asks for the map anew each time, so the labels are in the current language. Needs types_, which
// addPlanFields sets.
void PostEditorPage::fillTypes(const QString &selected)
{
    const LabelMap types = types_();
    fillTypeBox(type_, types.keys(), labelsOf(types), selected);
}

void PostEditorPage::rebuildHeader()
{
    dropLater(header_);
    // The picker is a child of the header just dropped and will be deleted with it, so the pointer
    // must not outlive this step.
    recipientPicker_ = nullptr;

    const Post &post = workingPost();
    const QString author = post.authorName.value_or(QString());
    const QString recipient = post.userRecipientName.value_or(QString());
    auto *header = new QWidget(headerHost_);
    header->setObjectName(partName("Header"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QWidget *authorColumn = personColumn(avatarWidget(post.authorAvatar.value_or(QString()), header, author), author,
                                         partName("AuthorName"), header);
    authorColumn->setObjectName(partName("Author"));

    // A post written for oneself shows one person, in the middle. A trainer who is editing still
    // gets the arrow and the recipient, as the picker there is the way to choose someone else.
    // When the names differ, both people show in either mode.
    const bool single = author == recipient && !(isTrainer_ && isEditing());
    row->addStretch(1);
    row->addWidget(authorColumn);
    row->addStretch(1);
    if (!single) {
        auto *arrow = new IconView(themedIcon(QStringLiteral("arrow_forward")), 24, header);
        arrow->setObjectName(partName("HeaderArrow"));
        row->addWidget(arrow, 0, Qt::AlignVCenter);
        row->addStretch(1);
        const QString avatar = post.userRecipientAvatar.value_or(QString());
        QWidget *picture = nullptr;
        if (isEditing()) {
            auto *picker = new RecipientPicker(avatar, recipient, header);
            picker->setObjectName(partName("RecipientPicker"));
            connect(picker, &QAbstractButton::clicked, this,
                    [this] { startDetached(pickRecipient(), "Picking the recipient"); });
            recipientPicker_ = picker;
            picture = picker;
        } else {
            picture = avatarWidget(avatar, header, recipient);
        }
        QWidget *recipientColumn = personColumn(picture, recipient, partName("RecipientName"), header);
        recipientColumn->setObjectName(partName("Recipient"));
        row->addWidget(recipientColumn);
        row->addStretch(1);
    }
    header_ = header;
    headerHost_->layout()->addWidget(header);
}

void PostEditorPage::updateDates(EditedDate rule)
{
    // Remembered for the language callback in addDatesHost, which has no rule of its own to pass.
    datesRule_ = rule;
    dropLater(dates_);
    const Post &post = workingPost();
    const QString created = post.createdDate.value_or(QString());
    const QString modified = post.modifiedDate.value_or(QString());
    auto *dates = new QWidget(datesHost_);
    dates->setObjectName(partName("Dates"));
    auto *row = new QHBoxLayout(dates);
    row->setContentsMargins(0, 0, 0, 0);
    if (!created.isEmpty()) {
        auto *label = new SchemeText(isolated(formatDate(created)), {.pixelSize = 12, .color = &mutedText}, dates);
        label->setObjectName(partName("Created"));
        row->addWidget(label);
    }
    row->addStretch(1);
    // Equal dates show once, as the creation date. With no creation date but a modified one, the
    // edited label shows only under WhenDiffers; the stored strings are compared, not the
    // formatted ones.
    const bool showModified =
        created != modified && (rule == EditedDate::WhenDiffers || !created.isEmpty());
    if (showModified) {
        auto *label = new SchemeText(S::current().textEdited() + QStringLiteral(": ") + isolated(formatDate(modified)),
                                     {.pixelSize = 12, .alignment = Qt::AlignRight, .color = &mutedText}, dates);
        label->setObjectName(partName("Modified"));
        row->addWidget(label);
    }
    dates_ = dates;
    datesHost_->layout()->addWidget(dates);
}

void PostEditorPage::rebuildMenu()
{
    dropLater(menu_);
    // Reset here because a new post, or one being edited, has no menu and returns before another
    // is made.
    menu_ = nullptr;
    if (isNew_ || isEditing())
        return;
    auto *menu = new PostPopupMenu(this, sharedPost(), true);
    menu->setObjectName(partName("PostMenu"));
    addAction(menu);
    menu_ = menu;
    // The new menu joined the title bar last, so the tab order is chained again to include it.
    orderTitleBar();
}

// Runs detached from the picker's click and waits for the pushed page to give back a user. Without
// a navigator, outside editing or without a header it does nothing.
QCoro::Task<> PostEditorPage::pickRecipient()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator || !isEditing() || !headerHost_)
        co_return;
    // The page can be destroyed while the picker is open, so this guard is tested before any
    // member is touched after the wait.
    QPointer<PostEditorPage> self(this);
    QCoro::Task<QVariant> picking = navigator->push(pages::recipientPickerPage());
    const QVariant picked = co_await std::move(picking);
    // Leaving the picker without a User as the result keeps the present recipient.
    if (!self || !picked.canConvert<User>())
        co_return;
    const User user = picked.value<User>();
    // Fetched after the wait, so no reference to the post is held while the coroutine is
    // suspended.
    Post &post = workingPost();
    post.userRecipientName = user.userUsername.value_or(QString());
    post.userRecipientAvatar = user.userAvatar.value_or(QString());
    rebuildHeader();
}

void PostEditorPage::showEvent(QShowEvent *event)
{
    EditorPage::showEvent(event);
    // A page gets a show event each time it reappears, but the tutorial is offered on the first
    // one only.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // After the first frame, a first-time author gets the tutorial.
    QTimer::singleShot(0, this, [this] {
        if (isNew_ && authoredCount() == 0)
            showTutorial();
    });
}

// A press that no child has taken, such as one beside the fields, ends typing by taking the focus
// from the current field.
void PostEditorPage::mousePressEvent(QMouseEvent *event)
{
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    EditorPage::mousePressEvent(event);
}

} // namespace trevalo
