#pragma once

class QLabel;
class QString;
class QWidget;

namespace trevalo {

// Makes the label an alert to assistive technology (the AlertMessage role),
// for messages that come and go: snack messages and form errors. The label
// is announced whenever it comes into view with a text. Call it before the
// label is shown.
void markAsAlert(QLabel *label);
// Has screen readers announce the alert's text now (a QAccessible::Alert
// event for it).
void announceAlert(QWidget *alert);
// Shows `message` in an alert label (hidden when empty), announcing a new
// text of a label already in view, and carries it in `field`'s accessible
// description while there is one. Either may be null.
void showAlertText(QLabel *label, QWidget *field, const QString &message);

} // namespace trevalo
