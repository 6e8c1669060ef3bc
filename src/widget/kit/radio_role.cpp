#include "widget/kit/radio_role.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QVariant>

#include <mutex>

namespace trevalo {

namespace {

constexpr char kRoleProperty[] = "accessibleReadAs";
constexpr char kRadio[] = "radio";
constexpr char kLockedProperty[] = "accessibleLocked";

bool isLocked(const QWidget *button)
{
    return button->property(kLockedProperty).toBool();
}

class RadioButtonInterface : public QAccessibleWidget {
public:
    explicit RadioButtonInterface(QAbstractButton *button) : QAccessibleWidget(button, QAccessible::RadioButton) {}

    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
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
        if (action == pressAction() || action == toggleAction()) {
            if (button()->isEnabled() && !isLocked(button()))
                button()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface *roleFactory(const QString &, QObject *object)
{
    // Asked for the object's own class first.
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    const QByteArray role = widget->property(kRoleProperty).toByteArray();
    if (role.isEmpty())
        return nullptr;
    if (role == kRadio)
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            return new RadioButtonInterface(button);
    return nullptr;
}

void readAs(QWidget *widget, const char *role)
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(roleFactory); });
    if (!widget || widget->property(kRoleProperty).toByteArray() == role)
        return;
    widget->setProperty(kRoleProperty, QByteArray(role));
    // The widget may have been described already (a name set before, a
    // reader attached).
    if (QAccessibleInterface *known = QAccessible::queryAccessibleInterface(widget);
        known && !dynamic_cast<RadioButtonInterface *>(known))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(known));
}

} // namespace

void readAsRadioButton(QAbstractButton *button)
{
    readAs(button, kRadio);
}

void setRadioLocked(QAbstractButton *button, bool locked)
{
    if (!button || isLocked(button) == locked)
        return;
    button->setProperty(kLockedProperty, locked);
    if (locked)
        button->setFocusPolicy(Qt::NoFocus);
    QAccessible::State changed;
    changed.disabled = true;
    changed.readOnly = true;
    changed.focusable = true;
    QAccessibleStateChangeEvent event(button, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace trevalo
