#include "widget/kit/keyboard_tap.h"

#include "styles/focus_mark.h"
#include "widget/kit/accessible_kinds.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QVariant>

namespace trevalo {

namespace {

// Where a tappable widget keeps its KeyboardTap.
constexpr const char *kTapProperty = "trevaloKeyboardTap";

// Runs the tap for the keys of a click while its widget has the focus.
class KeyboardTap : public QObject {
public:
    KeyboardTap(QWidget *widget, std::function<void()> tap) : QObject(widget), widget_(widget), tap_(std::move(tap))
    {
        widget->setProperty(kTapProperty, QVariant::fromValue<QObject *>(this));
        widget->installEventFilter(this);
    }

    void tap() const
    {
        // The tap may delete the widget and this with it.
        const auto action = tap_;
        if (action)
            action();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A key the focused child left unused comes here too: only the
        // widget's own keys tap it.
        if (watched != widget_ || event->type() != QEvent::KeyPress || !widget_->hasFocus())
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const int code = key->key();
        const bool clickKey = code == Qt::Key_Return || code == Qt::Key_Enter || code == Qt::Key_Space;
        if (!clickKey || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        key->accept();
        if (!key->isAutoRepeat())
            tap();
        return true;
    }

private:
    QWidget *widget_;
    std::function<void()> tap_;
};

KeyboardTap *tapOf(QObject *object)
{
    QObject *tap = object ? object->property(kTapProperty).value<QObject *>() : nullptr;
    return tap && tap->parent() == object ? static_cast<KeyboardTap *>(tap) : nullptr;
}

// A tappable widget as a button with the press action.
class TapAccessible : public QAccessibleWidget {
public:
    explicit TapAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Button) {}

    QStringList actionNames() const override { return QAccessibleWidget::actionNames() << pressAction(); }

    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction()) {
            if (KeyboardTap *tap = tapOf(widget()); tap && widget()->isEnabled())
                tap->tap();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }
};

QAccessibleInterface *makeTapAccessible(QWidget *widget) { return new TapAccessible(widget); }

} // namespace

bool isTapKey(const QKeyEvent *event)
{
    const int code = event->key();
    return (code == Qt::Key_Return || code == Qt::Key_Enter || code == Qt::Key_Space) &&
           (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !event->isAutoRepeat();
}

bool isKeyboardTappable(const QObject *widget) { return tapOf(const_cast<QObject *>(widget)) != nullptr; }

void makeKeyboardTappable(QWidget *widget, std::function<void()> tap, qreal radius)
{
    setAccessibleKind(widget, makeTapAccessible, AccessibleRank::Control);
    widget->setFocusPolicy(Qt::StrongFocus);
    new KeyboardTap(widget, std::move(tap));
    new FocusRing(widget, radius);
}

} // namespace trevalo
