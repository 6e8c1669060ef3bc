#pragma once

#include "widget/page_scaffold.h"

#include <QAbstractButton>
#include <QStackedWidget>

#include <vector>

namespace trevalo {

class CalculatorTabBar;

// The calculators page: under the title "Tools", a bar of five tabs over
// the five calculators, which a tab or a sideways drag brings up.
class UtilsPage : public PageScaffold {
    Q_OBJECT
public:
    enum Tab { Imc, Complexion, IdealWeight, Pulse, OneRepMax, TabCount };

    explicit UtilsPage(QWidget *parent = nullptr);

    int currentIndex() const;
    void setCurrentIndex(int index);
    CalculatorTabBar *tabBar() const { return tabs_; }
    QWidget *section(int index) const;

protected:
    void changeEvent(QEvent *event) override;

private:
    CalculatorTabBar *tabs_;
    QStackedWidget *view_;
};

// Tabs of equal width, each an icon over its label; the selected one is
// bold and underlined.
class CalculatorTabBar : public QWidget {
    Q_OBJECT
public:
    explicit CalculatorTabBar(QWidget *parent = nullptr);

    // The icon's name under assets/icons and the label.
    void addTab(const QString &icon, const QString &label);
    void setTabText(int index, const QString &label);
    QString tabText(int index) const;
    QAbstractButton *tab(int index) const { return tabs_.at(std::size_t(index)); }
    int count() const { return int(tabs_.size()); }
    int currentIndex() const { return current_; }
    void setCurrentIndex(int index);

Q_SIGNALS:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<QAbstractButton *> tabs_;
    int current_ = -1;
};

// Pages that a sideways drag on their background turns, one at a time.
class SwipeStack : public QStackedWidget {
    Q_OBJECT
public:
    static constexpr int kSwipeDistance = 60;

    explicit SwipeStack(QWidget *parent = nullptr) : QStackedWidget(parent) {}

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointF pressedAt_;
    bool dragging_ = false;
};

} // namespace trevalo
