#include "widget/kit/radio_role.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>

#include <mutex>

namespace trevalo {

namespace {

constexpr char kRadioProperty[] = "accessibleRadio";

class RadioButtonInterface : public QAccessibleWidget {
public:
    explicit RadioButtonInterface(QAbstractButton *button) : QAccessibleWidget(button, QAccessible::RadioButton) {}

    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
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
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        if (action == pressAction() || action == toggleAction()) {
            if (button()->isEnabled())
                button()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface *radioFactory(const QString &, QObject *object)
{
    // Asked for the object's own class first.
    auto *button = qobject_cast<QAbstractButton *>(object);
    if (button && button->property(kRadioProperty).toBool())
        return new RadioButtonInterface(button);
    return nullptr;
}

} // namespace

void readAsRadioButton(QAbstractButton *button)
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(radioFactory); });
    if (!button || button->property(kRadioProperty).toBool())
        return;
    button->setProperty(kRadioProperty, true);
    // With a reader attached, the button may have been described already.
    if (QAccessible::isActive()) {
        if (QAccessibleInterface *known = QAccessible::queryAccessibleInterface(button);
            known && known->role() != QAccessible::RadioButton)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(known));
    }
}

} // namespace trevalo
