#pragma once

#include "widget/kit/language_follower.h"

#include <QPushButton>
#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

namespace trevalo {

// Shows `message` in `label` and marks `field` as wrong; an empty message
// clears both. Either may be null.
void setFieldError(QWidget *field, QLabel *label, const QString &message);
// A hidden error line for a field.
QLabel *fieldErrorLabel(const QString &name, QWidget *parent);
// A flat icon button named for tests; `action` names it for screen readers
// and is its tooltip, in the interface language.
QToolButton *flatIconButton(const char *name, const QString &icon, Message action, QWidget *parent);
// Names an icon-only button after its action: the accessible name and the
// tooltip, kept in the interface language. Calling it again (a toggle that
// now does the opposite) replaces the action.
void nameIconButton(QWidget *button, Message action);

// A box framed by a thin rounded line in the inverse surface colour.
class OutlineBox : public QWidget {
public:
    explicit OutlineBox(QWidget *parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The line under the tabs, in the outline colour.
class TabBaseLine : public QWidget {
public:
    explicit TabBaseLine(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A button filled with the secondary colour, following theme changes.
class SecondaryButton : public QPushButton {
public:
    SecondaryButton(const QIcon &icon, const QString &text, QWidget *parent);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColors();
};

} // namespace trevalo
