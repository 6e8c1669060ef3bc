#pragma once

#include "generated/l10n.h"
#include "widget/kit/focus_scope.h"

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
// edge. A tap beside the panel, its close button or Escape closes it; pages
// it opens go above the shell, so the panel is there again when they close.
// Tab and Backtab go round the panel's controls only; once closed, the focus
// goes back to the control that had it before, if that is still there.
class SidePanel : public QWidget {
    Q_OBJECT
public:
    explicit SidePanel(QWidget *shell);

    QWidget *panel() const { return panel_; }
    // Whether the control that had the focus before the panel opened is
    // still there to take it back.
    bool hasOpener() const;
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
    bool focusNextPrevChild(bool next) override;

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
    FocusReturn focusReturn_;
};

// The sign-out and exit questions, shared by the panel and the shell.
QCoro::Task<void> askToSignOut(QWidget *context);
QCoro::Task<void> askToExit(QWidget *context);

} // namespace trevalo
