#pragma once

#include "model/diet.h"
#include "widget/kit/photo_viewer.h"

#include <vector>

namespace trevalo {

class DraggableSheet;
class Pager;

// A diet read meal by meal in a viewer sheet: per meal its name and
// nutrient panel, then each menu with its totals and one card per food with
// its picture, amount and values for that amount. Changes nothing.
class DietMealDialog : public ViewerSheetPanel {
    Q_OBJECT
public:
    // initialIndex is clamped to the meals; no meals shows the empty text
    // with both arrows off.
    DietMealDialog(std::vector<DietMeal> meals, int initialIndex, QWidget *parent = nullptr);

    const std::vector<DietMeal> &meals() const { return meals_; }
    int currentIndex() const { return current_; }
    Pager *pager() const { return pager_; }
    NavigationRow *navigation() const { return navigation_; }

    // Slides one meal back (-1) or forward (+1) when there is one.
    void navigate(int step);

private:
    void follow(int index);
    QWidget *buildMealPage(int index);
    QWidget *buildOption(const DietMealOption &option, int number, QWidget *parent);
    QWidget *buildFoodCard(const DietFood &entry, QWidget *parent);

    std::vector<DietMeal> meals_;
    int current_ = 0;
    Pager *pager_;
    NavigationRow *navigation_;
};

// Opens the viewer over context's window at the meal of initialIndex; null
// when context has no window.
DraggableSheet *openDietMealDialog(QWidget *context, std::vector<DietMeal> meals, int initialIndex);

} // namespace trevalo
