/*
 * Presents a button to assistive technology as a radio button, with a lock that is kept as a
 * dynamic property on the widget, so that no button subclass is needed. The accessible interface
 * reads the property afresh at each query and holds no state of its own. Setting the lock
 * therefore only has to change the property and announce it.
 */
#include "widget/kit/radio_role.h"

#include "widget/kit/accessible_kinds.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QVariant>

namespace trevalo {

namespace {

constexpr char kLockedProperty[] = "accessibleLocked";

bool isLocked(const QWidget *button)
{
    return button->property(kLockedProperty).toBool();
}

class RadioButtonInterface : public QAccessibleWidget {
public:
    explicit RadioButtonInterface(QWidget *button) : QAccessibleWidget(button, QAccessible::RadioButton) {}

    // The cast is unchecked; it holds because readAsRadioButton takes a QAbstractButton.
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        // Locking does not disable the widget, so the base state would still call it available.
        if (isLocked(button())) {
            s.disabled = true;
            s.readOnly = true;
            s.focusable = false;
        }
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return button()->text();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        if (isLocked(button()))
            return {};
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        // Both actions go through click(), so the button's own checking rules and clicked signal
        // apply as they do for the mouse.
        if (action == pressAction() || action == toggleAction()) {
            if (button()->isEnabled() && !isLocked(button()))
                button()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface *makeRadioButton(QWidget *button) { return new RadioButtonInterface(button); }

} // namespace

void readAsRadioButton(QAbstractButton *button)
{
    setAccessibleKind(button, makeRadioButton, AccessibleRank::Control);
}

void setRadioLocked(QAbstractButton *button, bool locked)
{
    if (!button || isLocked(button) == locked)
        return;
    button->setProperty(kLockedProperty, locked);
    if (locked)
        button->setFocusPolicy(Qt::NoFocus);
    // The bits set here name the states that changed, not their new values, so they are the same
    // for locking and unlocking.
    QAccessible::State changed;
    changed.disabled = true;
    changed.readOnly = true;
    changed.focusable = true;
    QAccessibleStateChangeEvent event(button, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace trevalo
