#include "widget/kit/radio_role.h"

#include "widget/kit/elided_label.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QVariant>

#include <mutex>

namespace trevalo {

namespace {

constexpr char kRoleProperty[] = "accessibleReadAs";
constexpr char kRadio[] = "radio";
constexpr char kGroup[] = "group";
constexpr char kLabel[] = "label";
constexpr char kCombo[] = "combo";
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

class GroupInterface : public QAccessibleWidget {
public:
    explicit GroupInterface(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Grouping) {}
};

class LabelInterface : public QAccessibleWidget {
public:
    explicit LabelInterface(QWidget *widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            if (const auto *elided = qobject_cast<const ElidedLabel *>(widget()))
                return elided->text();
            if (const auto *label = qobject_cast<const QLabel *>(widget()))
                return label->text();
        }
        return QAccessibleWidget::text(t);
    }
};

// A combo box read by its accessible name, with the shown entry as its value
// (Qt reads a combo box on Linux by the entry it shows).
class NamedComboInterface : public QAccessibleWidget {
public:
    explicit NamedComboInterface(QComboBox *combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QComboBox *combo() const { return static_cast<QComboBox *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && !widget()->accessibleName().isEmpty())
            return widget()->accessibleName();
        if (t == QAccessible::Name || t == QAccessible::Value)
            return combo()->currentText();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.hasPopup = true;
        s.expanded = combo()->view()->isVisible();
        return s;
    }

    // The list of entries, as Qt's own combo box gives it.
    int childCount() const override { return 1; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(combo()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child->object() == combo()->view() ? 0 : -1;
    }

    QStringList actionNames() const override
    {
        return combo()->isEnabled() ? QStringList{showMenuAction(), pressAction()} : QStringList{};
    }

    void doAction(const QString &action) override
    {
        if (combo()->isEnabled() && (action == showMenuAction() || action == pressAction()))
            combo()->showPopup();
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
    if (role == kRadio) {
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            return new RadioButtonInterface(button);
    } else if (role == kGroup) {
        return new GroupInterface(widget);
    } else if (role == kLabel) {
        return new LabelInterface(widget);
    } else if (role == kCombo) {
        if (auto *combo = qobject_cast<QComboBox *>(widget))
            return new NamedComboInterface(combo);
    }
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
        known && !dynamic_cast<RadioButtonInterface *>(known) && !dynamic_cast<GroupInterface *>(known) &&
        !dynamic_cast<LabelInterface *>(known) && !dynamic_cast<NamedComboInterface *>(known))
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

void readAsGroup(QWidget *widget)
{
    readAs(widget, kGroup);
}

void readAsLabel(QWidget *widget)
{
    readAs(widget, kLabel);
}

void readComboByName(QComboBox *combo)
{
    readAs(combo, kCombo);
}

} // namespace trevalo
