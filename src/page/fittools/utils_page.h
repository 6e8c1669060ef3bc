#pragma once

#include "widget/kit/page_scaffold.h"

#include <QAbstractButton>

#include <vector>

namespace trevalo {

class CalculatorTabBar;
class Pager;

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
    Pager *view_;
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

} // namespace trevalo
