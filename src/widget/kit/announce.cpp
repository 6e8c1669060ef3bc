#include "widget/kit/announce.h"

#include "widget/kit/accessible_kinds.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QLabel>

namespace trevalo {

namespace {

// A label read as an alert, its text as its name.
class AlertLabelInterface : public QAccessibleWidget {
public:
    explicit AlertLabelInterface(QWidget *label) : QAccessibleWidget(label, QAccessible::AlertMessage) {}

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

QAccessibleInterface *makeAlertLabel(QWidget *label) { return new AlertLabelInterface(label); }

} // namespace

void markAsAlert(QLabel *label)
{
    if (!label || hasAccessibleKind(label, makeAlertLabel))
        return;
    setAccessibleKind(label, makeAlertLabel, AccessibleRank::Control);
    new AlertAnnouncer(label);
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
