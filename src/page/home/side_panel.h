#pragma once

#include "generated/l10n.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

#include <QCoro/QCoroTask>

class QVariantAnimation;
class QFrame;
class QPushButton;

namespace trevalo {

// The width of the side panel for a window this wide.
double sidePanelWidth(double windowWidth);

// A modal layer over the shell with the settings panel against its right
// edge. A tap beside the panel or on its close button closes it; pages it
// opens go above the shell, so the panel is there again when they close.
class SidePanel : public QWidget {
    Q_OBJECT
public:
    explicit SidePanel(QWidget *shell);

    QWidget *panel() const { return panel_; }
    // Slides in from the right edge over 300 ms.
    void open();
    void close();

Q_SIGNALS:
    void closed();

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void place(double progress);
    using Text = QString (S::*)() const;
    void addEntry(const QString &objectName, const QString &icon, Text text, std::function<void()> action);

    QWidget *panel_;
    QWidget *list_;
    QVariantAnimation *slide_;
    double width_ = 0;
    double progress_ = 0;
    // The entries, retitled when the language changes.
    std::vector<std::pair<QPushButton *, Text>> entryTexts_;
};

// The sign-out and exit questions, shared by the panel and the shell.
QCoro::Task<void> askToSignOut(QWidget *context);
QCoro::Task<void> askToExit(QWidget *context);

} // namespace trevalo
