/*
 * Dims the host widget and filters events on the native windows beneath a dialog. The constructor
 * collects those windows through watch(), eventFilter() swallows their input and turns a finished
 * left click or touch into a call of outsideTap_, and giveBackActivation() raises the dialog
 * again. Live barriers share one list, so a dialog whose window another barrier blocks does not
 * take the activation. release() removes the filters and clears dialog_, after which eventFilter()
 * lets everything through.
 */
#include "widget/kit/modal_barrier.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace trevalo {

namespace {

// A window made by the dialog (its menus, its pop-ups) or by what lies
// within it.
bool belongsTo(const QWidget *window, const QDialog *dialog)
{
    // The walk starts at the window itself, so the dialog counts as its own.
    for (const QWidget *w = window; w; w = w->parentWidget()) {
        if (w == dialog)
            return true;
    }
    return false;
}

QList<ModalBarrier *> &liveBarriers()
{
    static QList<ModalBarrier *> barriers;
    return barriers;
}

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::Enter:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

ModalBarrier::ModalBarrier(QWidget *host, QDialog *dialog, std::function<void()> outsideTap)
    : QWidget(host), dialog_(dialog), outsideTap_(std::move(outsideTap))
{
    // Clicks are caught on the QWindow, before they reach its widgets, so this layer only has to
    // be seen.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 138);"));
    setGeometry(host->rect());
    host->installEventFilter(this);
    watch(host->windowHandle());
    // The windows already open beneath (an earlier dialog) wait as well.
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        // The host was watched above and is not added twice; the dialog's own windows must keep
        // their input.
        if (window == host || !window->isVisible() || belongsTo(window, dialog))
            continue;
        if (window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)
            continue;
        watch(window->windowHandle());
    }
    liveBarriers() << this;
    show();
    raise();
}

ModalBarrier::~ModalBarrier()
{
    release();
}

bool ModalBarrier::blocks(const QWindow *window) const
{
    // A destroyed window leaves a null entry in blocked_; the check on window keeps a null
    // argument from matching it.
    return window && std::any_of(blocked_.cbegin(), blocked_.cend(),
                                 [window](const QPointer<QWindow> &blocked) { return blocked == window; });
}

void ModalBarrier::watch(QWindow *window)
{
    if (!window)
        return;
    window->installEventFilter(this);
    blocked_ << window;
}

void ModalBarrier::release()
{
    if (QWidget *host = parentWidget())
        host->removeEventFilter(this);
    for (const QPointer<QWindow> &window : std::as_const(blocked_)) {
        if (window)
            window->removeEventFilter(this);
    }
    blocked_.clear();
    dialog_.clear();
    liveBarriers().removeAll(this);
    hide();
}

void ModalBarrier::giveBackActivation()
{
    // Until the timer fires, further calls are dropped, so a press followed by a FocusIn raises
    // the dialog once.
    if (activating_)
        return;
    activating_ = true;
    QTimer::singleShot(0, this, [this] {
        activating_ = false;
        if (!dialog_ || !dialog_->isVisible())
            return;
        // A dialog opened over this one takes the activation itself.
        const QList<ModalBarrier *> barriers = liveBarriers();
        for (const ModalBarrier *other : barriers) {
            if (other != this && other->blocks(dialog_->windowHandle()))
                return;
        }
        dialog_->raise();
        dialog_->activateWindow();
    });
}

bool ModalBarrier::eventFilter(QObject *watched, QEvent *event)
{
    // The host is watched as a widget for its size only; its input is caught on its window.
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return false;
    }
    if (!dialog_)
        return false;
    auto *window = qobject_cast<QWindow *>(watched);
    const QEvent::Type type = event->type();
    if (type == QEvent::FocusIn) {
        giveBackActivation();
        return false;
    }
    // The window's close button waits for the dialog, as for any modal one.
    if (type == QEvent::Close) {
        event->ignore();
        return true;
    }
    if (!isInput(type))
        return false;
    bool tapped = false;
    if (type == QEvent::MouseButtonPress || type == QEvent::TouchBegin) {
        // Remembered so that a release counts only after a press in the same window: one whose
        // press came before the barrier finds this null and is no tap.
        pressedIn_ = window;
        giveBackActivation();
    } else if (type == QEvent::MouseButtonRelease && pressedIn_ == window) {
        pressedIn_.clear();
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // In a window 400 wide, x from 0 to 399 counts; a release at 400, after dragging out, is
        // swallowed but is no tap.
        tapped = mouse->button() == Qt::LeftButton && window
                 && QRect(QPoint(), window->size()).contains(mouse->position().toPoint());
    } else if (type == QEvent::TouchEnd && pressedIn_ == window) {
        pressedIn_.clear();
        tapped = true;
    }
    if (tapped && outsideTap_) {
        // It may end the dialog and this barrier with it.
        const std::function<void()> outsideTap = outsideTap_;
        outsideTap();
    }
    return true;
}

} // namespace trevalo
