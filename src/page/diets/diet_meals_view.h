#pragma once

#include "model/diet.h"
#include "widget/post/numbered_pages.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <map>
#include <memory>
#include <vector>

class QPushButton;
class QVBoxLayout;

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

// The diet's meals as numbered pages ("Meal 1", "Meal 2"...), each with its
// name and its menus, each menu with its totals and its food cards. In edit
// mode meals, menus and foods are added, moved, replaced and deleted, and
// amounts typed. Works on the editor's working copy; sends nothing.
class DietMealsView : public NumberedPagesView {
    Q_OBJECT
public:
    // The diet must outlive the view. A reload drops every stored text and
    // makes one name text per meal.
    explicit DietMealsView(Diet &diet, QWidget *parent = nullptr);

    // Marks the shown meal's name when empty; false then.
    bool validate() override;
    int pageCount() const override;
    static int mealPagesHeight(const Diet &diet, bool editing);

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

protected:
    QString pageName(int meal) const override;
    void nameEdited(int meal, const QString &text) override;
    void appendPage(const QString &name) override;
    void swapPages(int a, int b) override;
    void erasePage(int meal) override;
    void dataReplaced() override;
    int leastPagesHeight() const override { return mealPagesHeight(diet_, isEditing()); }
    void rebuildStarts(int count) override;
    void buildPageBody(int meal, QVBoxLayout *column, QWidget *page) override;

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
        QPointer<QPushButton> addMenu;
        std::vector<MenuWidgets> menus;
    };

    std::vector<DietMeal> &meals();
    bool hasFood(int meal, int menu, int food) const;
    QWidget *buildMealOption(int meal, int menu, QWidget *parent);
    QWidget *buildFoodInfo(int meal, int menu, int food, QWidget *parent);
    TextControllerPtr amountController(int meal, int menu, int food);
    void removeFoodAmountControllers(int meal, int menu);
    void amountTyped(int meal, int menu, int food, const QString &typed);
    void showTotals(int meal, int menu, int food);

    Diet &diet_;
    // One name text per meal, in meal order.
    std::vector<TextControllerPtr> mealNameControllers_;
    // Meal index → menu index → amount texts in food order.
    std::map<int, std::map<int, std::vector<TextControllerPtr>>> foodAmountControllers_;
    std::vector<MealWidgets> shown_;
};

} // namespace trevalo
