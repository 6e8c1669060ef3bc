#pragma once

#include <QPushButton>
#include <QString>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;
class QToolButton;

namespace trevalo {

// Shows `message` in `label` and marks `field` as wrong; an empty message
// clears both. Either may be null.
void setFieldError(QWidget *field, QLabel *label, const QString &message);
// A hidden error line for a field.
QLabel *fieldErrorLabel(const QString &name, QWidget *parent);
// A flat icon button named for tests.
QToolButton *flatIconButton(const char *name, const QString &icon, QWidget *parent);

// Sets `tabs` up for numbered pages ("<label> 1", "<label> 2", ...) and adds
// it with its base line to `column`.
void addNumberedTabs(QTabBar *tabs, const QString &label, int count, QVBoxLayout *column);
// Lets `tabs` turn `pages` and shows page `show`, clamped to the pages.
void linkTabPages(QTabBar *tabs, QStackedWidget *pages, int show);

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
