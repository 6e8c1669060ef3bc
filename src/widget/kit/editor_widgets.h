#pragma once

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
// A flat icon button named for tests.
QToolButton *flatIconButton(const char *name, const QString &icon, QWidget *parent);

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
