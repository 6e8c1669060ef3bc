/*
 * Switches a page between viewing and editing, and guards the way out of editing. The title bar
 * buttons start the coroutines: confirm goes straight to saveChanges, while close and the back
 * action go through confirmChangesDialog, whose "Yes" button calls saveChanges itself. editing_,
 * saving_ and question_ are the shared state that stops a second save or a second question from
 * starting. A page may be destroyed while a coroutine waits, so after an await the members are
 * touched only once a QPointer shows that the page still exists.
 */
#include "widget/kit/editor_kit.h"

#include "controller/detached.h"
#include "controller/post_services.h"
#include "generated/l10n.h"
#include "styles/app_icons.h"
#include "widget/kit/editor_widgets.h"
#include "widget/kit/language_follower.h"
#include "widget/kit/app_dialog.h"
#include "widget/kit/awaited.h"
#include "widget/kit/focus_scope.h"
#include "widget/kit/loading_dialog.h"

#include <QEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>


#include <algorithm>

namespace trevalo {

namespace {

constexpr int kFormMaxWidth = 800;
constexpr int kFormMargin = 16;

// Results the question closes with; Escape and its close request reject it.
enum Answer { kCancelled = QDialog::Rejected, kSavedOk = 2, kSaveFailed = 3, kNo = 4 };

// The enum leaves out 1, which is QDialog::Accepted, so a plain accept falls to the default and
// counts as cancelled rather than saved. kNo gives three false flags: the question was answered,
// but nothing was saved.
ConfirmAnswer answerFor(int result)
{
    switch (result) {
    case kSavedOk:
        return ConfirmAnswer{true, true, false};
    case kSaveFailed:
        return ConfirmAnswer{true, false, false};
    case kNo:
        return ConfirmAnswer{};
    case kCancelled:
    default:
        return ConfirmAnswer{false, false, true};
    }
}

QToolButton *titleAction(const QString &objectName, const QString &icon, const QString &accessibleName,
                         QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(themedIcon(icon));
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(accessibleName);
    return button;
}

// A resizable content widget takes its width from the viewport, and the margins worked out in
// eventFilter rely on that.
QScrollArea *makeScrollArea()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("editorScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

// The text is a function so that it is looked up when shown, in the language then in use.
void showMessage(const std::function<QString()> &text)
{
    if (text)
        showCustomSnackBar(text());
}

} // namespace

// The scroll area is created while the base class is being built, before scroll_ can be set, so it
// is fetched back through body(). The cast relies on body() being that same widget.
EditorPage::EditorPage(std::function<QString()> title, QWidget *parent)
    : PageScaffold(std::move(title), makeScrollArea(), parent)
{
    scroll_ = static_cast<QScrollArea *>(body());
    messages_ = Messages{[] { return S::current().messageUpdateSuccess(); },
                         [] { return S::current().messageUpdateError(); },
                         [] { return S::current().messageGeneralError(); }};

    edit_ = titleAction(QStringLiteral("editorEdit"), QStringLiteral("edit"), QString(), this);
    nameIconButton(edit_, &S::buttonEdit);
    close_ = titleAction(QStringLiteral("editorClose"), QStringLiteral("close"), QString(), this);
    confirm_ = titleAction(QStringLiteral("editorConfirm"), QStringLiteral("check"), QString(), this);
    // Confirm has a different tooltip from its accessible name, which nameIconButton cannot
    // express, so these names are kept up to date here.
    followLanguage(this, [this] {
        const S &s = S::current();
        close_->setAccessibleName(s.buttonClose());
        close_->setToolTip(s.buttonClose());
        confirm_->setAccessibleName(s.buttonConfirm());
        confirm_->setToolTip(s.buttonSave());
    });
    addAction(edit_);
    addAction(close_);
    addAction(confirm_);
    connect(edit_, &QToolButton::clicked, this, &EditorPage::startEditing);
    connect(close_, &QToolButton::clicked, this, [this] { startDetached(closeEditing(), "Closing edit mode"); });
    connect(confirm_, &QToolButton::clicked, this, [this] { startDetached(saveChanges(), "Saving the changes"); });
    // This matches the initial editing_ value of false. setEditing is not called for it, because a
    // virtual applyEditing called from this constructor would not reach the subclass.
    close_->hide();
    confirm_->hide();
}

// The stretch takes the spare height and keeps a short form at the top. The event filter goes on
// before the content enters the scroll area, so its first resize already sets the side margins.
void EditorPage::setForm(QWidget *form, int spaceBelow)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("editorContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(kFormMargin, kFormMargin, kFormMargin, kFormMargin + spaceBelow);
    column->setSpacing(0);
    column->addWidget(form);
    column->addStretch(1);
    content->installEventFilter(this);
    scroll_->setWidget(content);
}

bool EditorPage::eventFilter(QObject *watched, QEvent *event)
{
    // The side margins grow so that the form stays centred and at most 800 wide.
    if (event->type() == QEvent::Resize && scroll_ && watched == scroll_->widget()) {
        auto *content = static_cast<QWidget *>(watched);
        // At a content width of 1000 each side gets (1000 - 800) / 2 = 100. At 820 the result
        // would be 10, so the minimum of 16 applies and the form is 788 wide.
        const int side = std::max(kFormMargin, (content->width() - kFormMaxWidth) / 2);
        QMargins margins = content->layout()->contentsMargins();
        // Unchanged margins are left alone, which spares a new layout pass on each resize.
        if (margins.left() != side || margins.right() != side) {
            margins.setLeft(side);
            margins.setRight(side);
            content->layout()->setContentsMargins(margins);
        }
    }
    return PageScaffold::eventFilter(watched, event);
}

// The flag changes first, so applyEditing and the receivers of editingChanged already see the new
// mode through isEditing().
void EditorPage::setEditing(bool editing)
{
    editing_ = editing;
    edit_->setVisible(!editing);
    close_->setVisible(editing);
    confirm_->setVisible(editing);
    applyEditing(editing);
    Q_EMIT editingChanged(editing);
}

void EditorPage::startEditing()
{
    if (!editing_)
        setEditing(true);
}

QCoro::Task<bool> EditorPage::saveChanges()
{
    if (saving_ || !editing_)
        co_return false;
    // The copy lives in the coroutine, so the outcome can still be reported after the page and its
    // messages_ are gone.
    const Messages messages = messages_;
    if (!validateForm()) {
        // The keys go to the first field to put right.
        focusFirstRefusedIn(this);
        showMessage(messages.invalid);
        co_return false;
    }
    QPointer<EditorPage> self(this);
    // Set before the first suspension, so a second click during the wait is turned away by the
    // check at the top.
    saving_ = true;
    bool saved = false;
    {
        // The guard lives only in this block, so it is gone before the outcome message appears.
        LoadingDialogGuard progress = loadingDialog(this);
        try {
            QCoro::Task<bool> sending = submitChanges();
            saved = co_await std::move(sending);
        } catch (...) {
            // An exception ends here as a failed save. If it escaped, saving_ would stay true and
            // block further saves.
            saved = false;
        }
    }
    showMessage(saved ? messages.saved : messages.failed);
    if (!self)
        co_return saved;
    // Cleared before edit mode ends, so that applyEditing does not find the page still saving.
    saving_ = false;
    if (saved)
        setEditing(false);
    co_return saved;
}

QCoro::Task<ConfirmAnswer> EditorPage::confirmChangesDialog()
{
    QPointer<EditorPage> self(this);
    const S &s = S::current();
    auto *dialog = new AppDialog(this, s.dialogWarningTitle());
    dialog->setObjectName(QStringLiteral("confirmChangesDialog"));
    dialog->setClosesOnOutsideClick(false);
    dialog->addMessage(s.dialogConfirmSave());
    const QList<QPushButton *> buttons =
        dialog->addButtonRow({{s.actionNo(), "outlined", kNo}, {s.actionYes(), nullptr, kSavedOk}});
    buttons.at(0)->setObjectName(QStringLiteral("confirmChangesNo"));
    QPushButton *yes = buttons.at(1);
    yes->setObjectName(QStringLiteral("confirmChangesYes"));
    // "Yes" saves with the question still open, then closes it.
    disconnect(yes, &QPushButton::clicked, dialog, nullptr);
    QPointer<AppDialog> guard(dialog);
    // This must come after the disconnect above: the dialog is the receiver here too, so the
    // disconnect would remove this connection as well.
    connect(yes, &QPushButton::clicked, dialog, [self, guard, buttons] {
        for (QPushButton *button : buttons)
            button->setEnabled(false);
        // Once the save runs, only its outcome closes the question.
        guard->setDismissible(false);
        // The coroutine takes its pointers as parameters, which are copied into its own frame.
        // Captures would belong to the lambda object, which is destroyed when the click handler
        // returns, possibly in the middle of the save.
        auto answer = [](QPointer<EditorPage> page, QPointer<AppDialog> question) -> QCoro::Task<> {
            bool success = false;
            if (page) {
                QCoro::Task<bool> saving = page->saveChanges();
                success = co_await std::move(saving);
            }
            if (question)
                question->done(success ? kSavedOk : kSaveFailed);
        };
        startDetached(answer(self, guard), "Saving from the question");
    });
    // Recorded before opening, so isAsking() is true and closeEditing or mayPop cannot open a
    // second question.
    question_ = dialog;
    dialog->open();
    const int result = co_await dialogClosed(dialog, this);
    if (!self)
        co_return answerFor(result);
    question_.clear();
    // Only "No" needs work here. After a successful "Yes", saveChanges has already left edit mode;
    // a failed save or a cancel keeps it.
    if (result == kNo) {
        setEditing(false);
        discardChanges();
    }
    co_return answerFor(result);
}

QCoro::Task<void> EditorPage::closeEditing()
{
    if (!editing_ || question_ || saving_)
        co_return;
    // The answer is ignored because the question has already saved or discarded by the time it
    // returns.
    co_await confirmChangesDialog();
}

QCoro::Task<bool> EditorPage::mayPop()
{
    if (!editing_)
        co_return true;
    // Going back is refused while a question or a save is pending, since its outcome is not yet
    // known.
    if (question_ || saving_)
        co_return false;
    QPointer<EditorPage> self(this);
    const ConfirmAnswer answer = co_await confirmChangesDialog();
    if (!self)
        co_return false;
    // A "No" has success false, but confirmChangesDialog has ended edit mode, so the second test
    // lets the page go. After a cancel or a failed save both tests are false and the page stays.
    co_return answer.success || !editing_;
}

} // namespace trevalo
