/*
 * Keeps one program-wide answer to whether the focus is shown, and refreshes the focused widget
 * when it changes. An event filter on the application turns it on for key presses and keyboard
 * focus changes, and off for mouse, touch and tablet presses. Painting code reads the answer
 * through focusMarkVisible, while style-sheet widgets receive it as a property from mark. The
 * filter also gives focused scroll areas a ring and sends Tab onwards from those that cannot
 * scroll. installFocusVisibility needs an existing application; before that it does nothing.
 */
#include "styles/focus_visibility.h"

#include "styles/app_theme.h"
#include "styles/focus_mark.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QWidget>

namespace trevalo {

namespace {

bool visible = false;

// The kinds whose focus mark the style sheet draws from kFocusVisible.
bool markedByStyleSheet(const QWidget *widget)
{
    return qobject_cast<const QToolButton *>(widget) || qobject_cast<const QCheckBox *>(widget) ||
           qobject_cast<const QRadioButton *>(widget) || qobject_cast<const QAbstractSlider *>(widget) ||
           qobject_cast<const QTabBar *>(widget) || widget->property(kFocusFrame).toBool();
}

void mark(QWidget *widget)
{
    if (!widget)
        return;
    if (markedByStyleSheet(widget) && widget->property(kFocusVisible).toBool() != visible) {
        widget->setProperty(kFocusVisible, visible);
        // A style sheet does not re-evaluate its property selectors when a dynamic property
        // changes, so the widget is polished again. The check above spares this work when the
        // value already matches.
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    }
    widget->update();
}

void setVisible(bool value)
{
    if (visible == value)
        return;
    // Set before mark, which copies the new value into the widget.
    visible = value;
    mark(QApplication::focusWidget());
}

bool isModifier(int key)
{
    // A modifier alone does not reveal the mark, so holding Ctrl for a click leaves it as it was.
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return true;
    default:
        return false;
    }
}

// A scroll area that takes the focus (so that the arrows scroll it) has
// nothing of its own to mark: a ring goes over it, made the first time.
void ringScrollArea(QObject *watched)
{
    auto *area = qobject_cast<QScrollArea *>(watched);
    // Only direct children count, so the ring of a nested scroll area does not stand in for this
    // one's.
    if (!area || area->findChild<FocusRing *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    auto *ring = new FocusRing(area, 4);
    ring->setGeometry(area->rect());
    ring->raise();
    ring->show();
}

// One with nothing to scroll is no stop for Tab: it passes the keys on.
void skipStillScrollArea(QObject *watched, Qt::FocusReason reason)
{
    auto *area = qobject_cast<QScrollArea *>(watched);
    if (!area)
        return;
    const QScrollBar *down = area->verticalScrollBar();
    const QScrollBar *across = area->horizontalScrollBar();
    // A bar with a range such as 0 to 0 cannot move; one movable bar is enough to keep the area as
    // a stop.
    if (down->maximum() > down->minimum() || across->maximum() > across->minimum())
        return;
    passTabFocusOn(area, reason);
}

class FocusVisibility : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (!isModifier(static_cast<QKeyEvent *>(event)->key()))
                setVisible(true);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            setVisible(false);
            break;
        case QEvent::FocusIn:
            // An application filter also sees events for objects that are not widgets, and the
            // cast below needs a widget.
            if (watched->isWidgetType()) {
                switch (static_cast<QFocusEvent *>(event)->reason()) {
                case Qt::TabFocusReason:
                case Qt::BacktabFocusReason:
                case Qt::ShortcutFocusReason:
                    // Assigned directly because mark below refreshes the widget gaining the focus.
                    // Reasons not listed, such as focus set from code, keep the current state.
                    visible = true;
                    break;
                case Qt::MouseFocusReason:
                    visible = false;
                    break;
                default:
                    break;
                }
                ringScrollArea(watched);
                skipStillScrollArea(watched, static_cast<QFocusEvent *>(event)->reason());
                mark(static_cast<QWidget *>(watched));
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QColor focusMarkColorFor(const QWidget *widget)
{
    const AppTheme &theme = currentTheme();
    // The nearest matching ancestor decides, beginning with the widget itself. The window is still
    // tested before the walk stops there.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->property(kPrimaryBar).toBool())
            return theme.scheme.primaryFixed;
        if (w->objectName() == QLatin1String("snackBar"))
            return theme.scheme.onInverseSurface;
        if (w->isWindow())
            break;
    }
    return theme.focusMarkColor;
}

bool focusMarkVisible()
{
    return visible;
}

void passTabFocusOn(QWidget *container, Qt::FocusReason reason)
{
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason)
        return;
    const QPointer<QWidget> guard(container);
    // Queued so that the key is sent after the current focus event has been dealt with. By then
    // the container may be gone or have lost the focus, hence the guard.
    QMetaObject::invokeMethod(
        container,
        [guard, reason] {
            if (!guard || !guard->hasFocus())
                return;
            // Backtab carries Shift, as it does from a keyboard. The key also passes through the
            // application filter, which keeps the focus shown.
            QKeyEvent key(QEvent::KeyPress, reason == Qt::TabFocusReason ? Qt::Key_Tab : Qt::Key_Backtab,
                          reason == Qt::TabFocusReason ? Qt::NoModifier : Qt::ShiftModifier);
            QApplication::sendEvent(guard.data(), &key);
        },
        Qt::QueuedConnection);
}

void installFocusVisibility()
{
    // Clears itself when the application, which owns the filter, is destroyed; until then further
    // calls add no second filter.
    static QPointer<FocusVisibility> installed;
    if (installed || !qApp)
        return;
    installed = new FocusVisibility(qApp);
    qApp->installEventFilter(installed);
}

} // namespace trevalo
