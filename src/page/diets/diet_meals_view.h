#pragma once

#include "model/diet.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <map>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace trevalo {

class OutlinedLineEdit;

// The text behind one field. It outlives the widget that shows it, so a
// rebuild shows the same text again.
struct TextController {
    QString text;
};
using TextControllerPtr = std::shared_ptr<TextController>;

// An amount as typed: digits only, else empty. (Its length is the field's
// limit, kAmountMaxLength.)
QString cleanAmountText(const QString &typed);
// The amount a food gets when picked: its serving size, or "100" without one.
QString defaultFoodAmount(qint64 foodId);

// The diet's meals as tabs ("Meal 1", "Meal 2"...), each with its name and
// its menus, each menu with its totals and its food cards. In edit mode
// meals, menus and foods are added, moved, replaced and deleted, and
// amounts typed. Works on the editor's working copy; sends nothing.
class DietMealsView : public QWidget {
    Q_OBJECT
public:
    // The diet must outlive the view.
    explicit DietMealsView(Diet &diet, QWidget *parent = nullptr);

    bool isEditing() const { return editing_; }
    void setEditing(bool editing);
    // The working copy was replaced: drops every stored text, makes one name
    // text per meal and shows the first meal.
    void reload();
    // Marks the shown meal's name when empty; false then.
    bool validate();

    int mealCount() const;
    int currentMeal() const;
    void setCurrentMeal(int meal);
    // The shared height of the meal pages.
    int mealPagesHeight() const;
    static int mealPagesHeight(const Diet &diet, bool editing);

    void addMeal();
    void swapMeals(int a, int b);
    void removeMeal(int meal);
    void addMenu(int meal);
    void swapMealOptions(int meal, int a, int b);
    void removeMenu(int meal, int menu);
    // Foods picked from the catalogue are appended to the menu.
    QCoro::Task<> addFoods(int meal, int menu);
    // The entry takes the picked food and its serving size.
    QCoro::Task<> replaceFood(int meal, int menu, int food);
    void removeFood(int meal, int menu, int food);
    void moveFood(int meal, int menu, int food, int to);

    // The widgets shown now (null when out of range).
    QTabBar *tabBar() const;
    QPushButton *addMealButton() const;
    OutlinedLineEdit *mealNameField(int meal) const;
    QLabel *mealNameError(int meal) const;
    QWidget *mealPage(int meal) const;
    QPushButton *addMenuButton(int meal) const;
    QWidget *menuBlock(int meal, int menu) const;
    QWidget *menuTotals(int meal, int menu) const;
    QPushButton *addFoodButton(int meal, int menu) const;
    QWidget *foodCard(int meal, int menu, int food) const;
    QWidget *foodTotals(int meal, int menu, int food) const;
    OutlinedLineEdit *amountField(int meal, int menu, int food) const;

Q_SIGNALS:
    // An amount changed the nutrient values.
    void nutrientsChanged();
    void rebuilt();

protected:
    void changeEvent(QEvent *event) override;

private:
    struct FoodWidgets {
        QPointer<QWidget> card;
        QPointer<QWidget> totalsHost;
        QPointer<OutlinedLineEdit> amount;
    };
    struct MenuWidgets {
        QPointer<QWidget> block;
        QPointer<QWidget> totalsHost;
        QPointer<QPushButton> addFood;
        std::vector<FoodWidgets> foods;
    };
    struct MealWidgets {
        QPointer<QWidget> page;
        QPointer<OutlinedLineEdit> name;
        QPointer<QLabel> nameError;
        QPointer<QPushButton> addMenu;
        std::vector<MenuWidgets> menus;
    };

    std::vector<DietMeal> &meals();
    bool hasFood(int meal, int menu, int food) const;
    void rebuild(int showMeal);
    QWidget *buildMealPage(int meal, QWidget *parent);
    QWidget *buildMealOption(int meal, int menu, QWidget *parent);
    QWidget *buildFoodInfo(int meal, int menu, int food, QWidget *parent);
    TextControllerPtr amountController(int meal, int menu, int food);
    void removeFoodAmountControllers(int meal, int menu);
    void amountTyped(int meal, int menu, int food, const QString &typed);
    void showTotals(int meal, int menu, int food);

    Diet &diet_;
    bool editing_ = false;
    // One name text per meal, in meal order.
    std::vector<TextControllerPtr> mealNameControllers_;
    // Meal index → menu index → amount texts in food order.
    std::map<int, std::map<int, std::vector<TextControllerPtr>>> foodAmountControllers_;

    QPointer<QWidget> content_;
    QPointer<QTabBar> tabs_;
    QPointer<QStackedWidget> pages_;
    QPointer<QPushButton> addMeal_;
    std::vector<MealWidgets> shown_;
};

} // namespace trevalo
