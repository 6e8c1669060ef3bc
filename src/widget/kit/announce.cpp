#include "widget/kit/announce.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QLabel>

#include <mutex>

namespace trevalo {

namespace {

constexpr char kAlertProperty[] = "accessibleAlert";

// A label read as an alert, its text as its name.
class AlertLabelInterface : public QAccessibleWidget {
public:
    explicit AlertLabelInterface(QLabel *label) : QAccessibleWidget(label, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const QLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

// Announces the label whenever it comes into view with a text.
class AlertAnnouncer : public QObject {
public:
    explicit AlertAnnouncer(QLabel *label) : QObject(label), label_(label) { label->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == label_ && event->type() == QEvent::Show && !event->spontaneous() && !label_->text().isEmpty())
            announceAlert(label_);
        return false;
    }

private:
    QLabel *label_;
};

QAccessibleInterface *alertFactory(const QString &className, QObject *object)
{
    // Asked for the object's own class first, so the label's own interface
    // is replaced whatever class of label it is.
    Q_UNUSED(className);
    auto *label = qobject_cast<QLabel *>(object);
    if (label && label->property(kAlertProperty).toBool())
        return new AlertLabelInterface(label);
    return nullptr;
}

} // namespace

void markAsAlert(QLabel *label)
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(alertFactory); });
    if (!label || label->property(kAlertProperty).toBool())
        return;
    label->setProperty(kAlertProperty, true);
    new AlertAnnouncer(label);
    // With a reader attached, the label may have been described already.
    if (QAccessible::isActive()) {
        if (QAccessibleInterface *known = QAccessible::queryAccessibleInterface(label);
            known && known->role() != QAccessible::AlertMessage)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(known));
    }
}

void announceAlert(QWidget *alert)
{
    if (!alert)
        return;
    QAccessibleEvent event(alert, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

void showAlertText(QLabel *label, QWidget *field, const QString &message)
{
    if (label) {
        // A label coming into view announces itself; one in view announces
        // a new text.
        const bool changes = label->isVisible() && !message.isEmpty() && label->text() != message;
        label->setText(message);
        label->setVisible(!message.isEmpty());
        if (changes)
            announceAlert(label);
    }
    if (field)
        field->setAccessibleDescription(message);
}

} // namespace trevalo
