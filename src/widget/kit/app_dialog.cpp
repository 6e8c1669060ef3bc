#include "widget/kit/app_dialog.h"

#include "generated/l10n.h"
#include "routes/app_keys.h"
#include "routes/navigator.h"
#include "start_app.h"
#include "styles/app_theme.h"
#include "widget/kit/accessible_kinds.h"
#include "widget/kit/awaited.h"
#include "widget/kit/modal_barrier.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace trevalo {

namespace {

// A dialog as assistive technology sees it: a dialog, modal while open.
class DialogAccessible : public QAccessibleWidget {
public:
    explicit DialogAccessible(QWidget *dialog) : QAccessibleWidget(dialog, QAccessible::Dialog) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const auto *dialog = static_cast<const AppDialog *>(widget());
        state.modal = dialog->isModal() || dialog->blocksItsWindow();
        return state;
    }
};

QAccessibleInterface *makeDialogAccessible(QWidget *dialog) { return new DialogAccessible(dialog); }

} // namespace

QWidget *AppDialog::hostFor(QWidget *context)
{
    if (StartApp *frame = StartApp::of(context))
        return frame;
    return context ? context->window() : nullptr;
}

AppDialog::AppDialog(QWidget *context, const QString &title)
    : QDialog(hostFor(context), Qt::Dialog | Qt::FramelessWindowHint), title_(title), focusReturn_(context)
{
    setAccessibleClass(staticMetaObject, makeDialogAccessible);
    // One opened before the frame's first frame is styled all the same.
    if (auto *frame = qobject_cast<StartApp *>(parentWidget()))
        frame->ensureLookApplied();
    setObjectName(QStringLiteral("appDialog"));
    setProperty("framed", true);
    // Deleted once closed; one that is awaited is deleted by its waiter,
    // after the caller has read its answer.
    connect(
        this, &QDialog::finished, this,
        [this] {
            if (!property(kAwaitedDialogProperty).toBool())
                deleteLater();
        },
        Qt::QueuedConnection);
    setAttribute(Qt::WA_StyledBackground);
    setWindowTitle(title.isEmpty() ? QStringLiteral("Trevalo") : title);

    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(24, 24, 24, 24);
    column_->setSpacing(16);
    if (!title.isEmpty()) {
        auto *heading = new QLabel(title, this);
        heading->setObjectName(QStringLiteral("dialogTitle"));
        heading->setProperty(style::kRole, "dialogTitle");
        heading->setTextFormat(Qt::PlainText);
        heading->setWordWrap(true);
        column_->addWidget(heading);
    }
    actions_ = new QVBoxLayout;
    actions_->setSpacing(8);
    column_->addLayout(actions_);
}

QLabel *AppDialog::addMessage(const QString &text, bool justified)
{
    auto *message = new QLabel(text, this);
    message->setObjectName(QStringLiteral("dialogMessage"));
    message->setProperty(style::kRole, "dialogContent");
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message->setAlignment(Qt::AlignTop | (justified ? Qt::AlignJustify : Qt::AlignLeading));
    addContent(message);
    return message;
}

void AppDialog::addContent(QWidget *content, int stretch)
{
    // Content goes above the actions.
    column_->insertWidget(column_->count() - 1, content, stretch);
}

QPushButton *AppDialog::addWideButton(const QString &text, const char *variant, int result)
{
    auto *button = new QPushButton(text, this);
    if (variant)
        button->setProperty(style::kVariant, variant);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Enter presses the focused button; a filled one is the main action,
    // pressed by Enter in the dialog's fields.
    button->setAutoDefault(true);
    if (!defaultButton() && (!variant || qstrcmp(variant, "error") == 0))
        setDefaultButton(button);
    connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    actions_->addWidget(button);
    return button;
}

QList<QPushButton *> AppDialog::addButtonRow(const QList<RowButton> &buttons)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    QList<QPushButton *> made;
    for (const RowButton &spec : buttons) {
        auto *button = new QPushButton(spec.text, this);
        if (spec.variant)
            button->setProperty(style::kVariant, spec.variant);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setAutoDefault(true);
        const int result = spec.result;
        if (spec.closes)
            connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        row->addWidget(button, 1);
        made << button;
    }
    // The row's action is its last accepting button ("Yes", "OK", "Confirm"),
    // else its last filled one.
    QPushButton *action = nullptr;
    for (qsizetype i = made.size() - 1; i >= 0 && !action; --i) {
        if (buttons.at(i).result == QDialog::Accepted)
            action = made.at(i);
    }
    for (qsizetype i = made.size() - 1; i >= 0 && !action; --i) {
        if (!buttons.at(i).variant || qstrcmp(buttons.at(i).variant, "error") == 0)
            action = made.at(i);
    }
    if (action)
        setDefaultButton(action);
    actions_->addLayout(row);
    return made;
}

void AppDialog::setDefaultButton(QPushButton *button)
{
    if (defaultButton_ && defaultButton_ != button)
        defaultButton_->setDefault(false);
    defaultButton_ = button;
    if (button) {
        button->setAutoDefault(true);
        button->setDefault(true);
    }
}

void AppDialog::setPadding(int padding)
{
    column_->setContentsMargins(padding, padding, padding, padding);
}

void AppDialog::setMaximumDialogWidth(int width)
{
    maximumWidth_ = width;
}

void AppDialog::fitWidth()
{
    const QWidget *host = parentWidget();
    int available = host ? host->width() - 32 : maximumWidth_;
    if (!host) {
        if (const QScreen *screen = this->screen())
            available = screen->availableGeometry().width() - 32;
    }
    const int width = qMax(qMin(maximumWidth_, available), qMin(maximumWidth_, 200));
    setFixedWidth(width);
    fitHeight();
    if (host) {
        if (!layout() || !layout()->hasHeightForWidth())
            adjustSize();
        const QPoint centre = host->mapToGlobal(host->rect().center());
        move(centre - QPoint(width / 2, height() / 2));
    }
}

bool AppDialog::fitHeight()
{
    // Not the height of the texts' narrowest form. The height is set by
    // hand, so the layout no longer grows the window: a line shown later
    // (an error under a field) would squeeze the rest.
    QLayout *column = layout();
    if (!column || !column->hasHeightForWidth())
        return false;
    const int needed = column->totalHeightForWidth(width());
    if (needed == minimumHeight() && height() == needed)
        return false;
    setMinimumHeight(needed);
    resize(width(), needed);
    return true;
}

bool AppDialog::event(QEvent *event)
{
    const bool handled = QDialog::event(event);
    // Content shown or hidden while open: the dialog takes its new height,
    // still centred on its host.
    if (event->type() == QEvent::LayoutRequest && isVisible() && fitHeight()) {
        if (const QWidget *host = parentWidget()) {
            const QPoint centre = host->mapToGlobal(host->rect().center());
            move(centre - QPoint(width() / 2, height() / 2));
        }
    }
    return handled;
}

bool AppDialog::blocksItsWindow() const
{
    return barrier_ && barrier_->isVisible();
}

void AppDialog::open()
{
    // Modal through its barrier, which sees the clicks beside it; one
    // without a window to cover is modal as any dialog.
    if (!parentWidget()) {
        QDialog::open();
        return;
    }
    setResult(0);
    show();
    // The keys go to it, as the toolkit gives them to a modal one.
    raise();
    activateWindow();
}

void AppDialog::reject()
{
    if (dismissible_)
        QDialog::reject();
}

void AppDialog::closeEvent(QCloseEvent *event)
{
    // done() closes without this event, so only outside close requests land here.
    if (!dismissible_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void AppDialog::showEvent(QShowEvent *event)
{
    // Buttons of the content (added by hand) take Enter as well; a lone
    // button is the dialog's action.
    const QList<QPushButton *> buttons = findChildren<QPushButton *>();
    for (QPushButton *button : buttons)
        button->setAutoDefault(true);
    if (!defaultButton_ && buttons.size() == 1)
        setDefaultButton(buttons.first());
    // The keys start in the first field, or on the main action when the
    // buttons come first, so that Enter answers with it.
    if (!focusWidget() || !isAncestorOf(focusWidget())) {
        QWidget *first = tabStopsWithin(this).value(0);
        if (defaultButton_ && qobject_cast<QPushButton *>(first))
            first = defaultButton_;
        if (first)
            first->setFocus(Qt::OtherFocusReason);
    }
    fitWidth();
    if (QWidget *host = parentWidget(); host && !barrier_) {
        barrier_ = new ModalBarrier(host, this, [this] {
            if (closesOnOutsideClick_)
                reject();
        });
    }
    QDialog::showEvent(event);
}

void AppDialog::hideEvent(QHideEvent *event)
{
    // The window it covered takes the keys back, as it would from a dialog
    // modal to the toolkit; without that a desktop with no window manager
    // leaves no window active.
    const bool covered = barrier_ != nullptr;
    if (barrier_) {
        barrier_->release();
        barrier_->deleteLater();
    }
    QDialog::hideEvent(event);
    if (QWidget *host = parentWidget(); covered && host && host->isVisible() &&
                                             (!QApplication::activeWindow() || QApplication::activeWindow() == this))
        host->activateWindow();
    focusReturn_.restore();
}

ConfirmDialog::ConfirmDialog(QWidget *context, const QString &title, const QString &text, const QString &action,
                             bool destructive)
    : AppDialog(context, title)
{
    setObjectName(QStringLiteral("confirmDialog"));
    addMessage(text, false);
    const QList<QPushButton *> buttons =
        addButtonRow({{S::current().buttonCancel(), "outlined", QDialog::Rejected},
                      {action, destructive ? "error" : nullptr, QDialog::Accepted, false}});
    cancel_ = buttons[0];
    action_ = buttons[1];
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    action_->setObjectName(QStringLiteral("actionButton"));
    // Enter must not destroy by reflex: a destructive question starts on Cancel.
    if (destructive)
        setDefaultButton(cancel_);
    connect(action_, &QPushButton::clicked, this, [this] {
        if (answered_)
            return;
        answered_ = true;
        setDismissible(false);
        cancel_->setEnabled(false);
        action_->setEnabled(false);
        Q_EMIT answered(true);
    });
    connect(this, &QDialog::finished, this, [this] {
        if (answered_)
            return;
        answered_ = true;
        Q_EMIT answered(false);
    });
}

QCoro::Task<bool> ConfirmDialog::ask()
{
    open();
    const std::optional<bool> action = co_await nextSignal(this, &ConfirmDialog::answered);
    co_return action.value_or(false);
}

AppDialog *dialogNoPermisions(QWidget *context, const QString &message)
{
    const S &s = S::current();
    auto *dialog = new AppDialog(context, s.dialogWarningTitle());
    dialog->setObjectName(QStringLiteral("noPermissionDialog"));
    dialog->addMessage(message, false);
    dialog->addWideButton(s.buttonClose());
    dialog->open();
    return dialog;
}

} // namespace trevalo
