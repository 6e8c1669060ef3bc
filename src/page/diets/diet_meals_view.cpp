/*
 * Edits a diet's meals, menus and foods in place on the Diet it was given. Beside that data it
 * keeps the texts of the name and amount fields, keyed by position, and in shown_ weak pointers to
 * the widgets on screen. An edit checks its indexes, changes the diet, brings the stored texts
 * into the same order and then calls rebuild, which replaces the widgets. Data and texts must move
 * together before that call, or a field would show the text of another meal or food. The base
 * class handles the numbered pages and reaches this data through the overrides.
 */
#include "page/diets/diet_meals_view.h"

#include "controller/detached.h"
#include "controller/global_variables.h"
#include "controller/nutrition.h"
#include "generated/l10n.h"
#include "page/diets/diet_meal_widgets.h"
#include "page/foods/food_list_page.h"
#include "routes/navigator.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/display_support.h"
#include "widget/kit/focus_scope.h"
#include "widget/kit/scroll_wheel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace trevalo {

QString cleanAmountText(const QString &typed)
{
    // One or more digits and nothing else: "250" stays as it is, while "12a" and "2.5" become
    // empty as a whole instead of being trimmed to their digits.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(typed).hasMatch() ? typed : QString();
}

QString defaultFoodAmount(qint64 foodId)
{
    // An unknown food and a stored serving of 0 are treated alike: both give "100", while a
    // serving of 30 gives "30".
    const qint64 serving = foodServingSize(foodId).value_or(0);
    return serving == 0 ? QStringLiteral("100") : QString::number(serving);
}

DietMealsView::DietMealsView(Diet &diet, QWidget *parent)
    : NumberedPagesView({.post = QStringLiteral("diet"),
                         .unit = QStringLiteral("Meal"),
                         .label = &S::dietMealLabel,
                         .addText = &S::buttonAddMeal,
                         .addHandCursor = true},
                        parent),
      diet_(diet)
{
    // Called here and not by the base constructor, since the overrides of this class read diet_,
    // which is bound only now.
    reload();
}

std::vector<DietMeal> &DietMealsView::meals()
{
    return diet_.mutableDietMeals();
}

int DietMealsView::pageCount() const
{
    return int(diet_.dietMeals().size());
}

bool DietMealsView::hasFood(int meal, int menu, int food) const
{
    // The meal is checked first because the next line indexes with it; the menu is likewise
    // checked before its foods are counted.
    if (meal < 0 || meal >= pageCount())
        return false;
    const auto &options = diet_.dietMeals()[meal].mealOptions;
    return menu >= 0 && menu < int(options.size()) && food >= 0 && food < int(options[menu].mealFoods().size());
}

void DietMealsView::dataReplaced()
{
    // Amount texts are only dropped, since amountController makes them again from the stored
    // amounts on demand. Name texts are made at once because pageName indexes them without a
    // check.
    foodAmountControllers_.clear();
    mealNameControllers_.clear();
    for (const DietMeal &meal : diet_.dietMeals())
        mealNameControllers_.push_back(std::make_shared<TextController>(meal.mealName.value_or(QString())));
}

int DietMealsView::mealPagesHeight(const Diet &diet, bool editing)
{
    // The largest food count and the largest menu count are taken separately and may come from
    // different meals, so the result suits the tallest page. With at most 5 foods and 2 menus in a
    // meal, editing gives 80 + 180*5 + 200*2 + 80 = 1460, and viewing gives 80 + 130*5 + 120*2 =
    // 970.
    std::size_t foods = 0;
    std::size_t menus = 0;
    for (const DietMeal &meal : diet.dietMeals()) {
        std::size_t mealFoods = 0;
        for (const DietMealOption &option : meal.mealOptions)
            mealFoods += option.mealFoods().size();
        foods = std::max(foods, mealFoods);
        menus = std::max(menus, meal.mealOptions.size());
    }
    const int perFood = editing ? 180 : 130;
    const int perMenu = editing ? 200 : 120;
    return 80 + perFood * int(foods) + perMenu * int(menus) + (editing ? 80 : 0);
}

void DietMealsView::rebuildStarts(int count)
{
    // Clearing before resizing empties every slot, so the widget getters return null for a page
    // until it is built again.
    shown_.clear();
    shown_.resize(count);
    // A copy replaced behind the view's back gets its name texts back.
    while (int(mealNameControllers_.size()) < count)
        mealNameControllers_.push_back(std::make_shared<TextController>(
            diet_.dietMeals()[mealNameControllers_.size()].mealName.value_or(QString())));
}

QString DietMealsView::pageName(int meal) const
{
    return mealNameControllers_[meal]->text;
}

void DietMealsView::nameEdited(int meal, const QString &text)
{
    // The text is stored twice: the controller feeds the field after a rebuild, and the diet's
    // copy is what validate reads.
    if (meal < int(mealNameControllers_.size()))
        mealNameControllers_[meal]->text = text;
    if (meal < pageCount())
        meals()[meal].mealName = text;
}

void DietMealsView::buildPageBody(int meal, QVBoxLayout *column, QWidget *page)
{
    const auto &options = diet_.dietMeals()[meal].mealOptions;
    MealWidgets &shown = shown_[meal];
    // The slots must exist before the loop, as the getters find a menu's widgets by its index
    // here.
    shown.menus.resize(options.size());
    for (int k = 0; k < int(options.size()); ++k) {
        column->addSpacing(12);
        column->addWidget(buildMealOption(meal, k, page));
    }

    if (isEditing()) {
        column->addSpacing(12);
        auto *add = new QPushButton(S::current().buttonAddMealOption(), page);
        add->setObjectName(QStringLiteral("dietAddMenu"));
        add->setProperty(style::kVariant, "outlined");
        add->setCursor(Qt::PointingHandCursor);
        // The captured index stays right because moving or deleting a meal goes with new pages and
        // new buttons.
        connect(add, &QPushButton::clicked, this, [this, meal] { addMenu(meal); });
        shown.addMenu = add;
        column->addWidget(add);
    }
}

TextControllerPtr DietMealsView::amountController(int meal, int menu, int food)
{
    // Indexing creates missing map entries, so a meal or menu without texts starts with an empty
    // list. A text that exists is returned as it is; otherwise one is made from the food's stored
    // amount. The food must exist in the diet, because its entry is read unchecked.
    std::vector<TextControllerPtr> &list = foodAmountControllers_[meal][menu];
    if (int(list.size()) > food)
        return list[food];
    const DietFood &entry = diet_.dietMeals()[meal].mealOptions[menu].mealFoods()[food];
    auto controller = std::make_shared<TextController>(entry.foodAmount.value_or(QString()));
    list.insert(list.begin() + std::min<std::ptrdiff_t>(food, std::ptrdiff_t(list.size())), controller);
    return controller;
}

void DietMealsView::appendPage(const QString &name)
{
    // A new meal starts with one empty menu, ready to take foods.
    meals().emplace_back(name, std::vector<DietMealOption>{DietMealOption()});
    mealNameControllers_.push_back(std::make_shared<TextController>(name));
}

void DietMealsView::swapPages(int a, int b)
{
    std::swap(meals()[a], meals()[b]);
    std::swap(mealNameControllers_[a], mealNameControllers_[b]);
    // Both nodes leave the map before either returns, because an insert under a key still in use
    // would be refused. Swapping meals 0 and 1 gives the texts of 0 the key 1 and the reverse; a
    // meal without texts simply leaves no node.
    auto first = foodAmountControllers_.extract(a);
    auto second = foodAmountControllers_.extract(b);
    if (!first.empty()) {
        first.key() = b;
        foodAmountControllers_.insert(std::move(first));
    }
    if (!second.empty()) {
        second.key() = a;
        foodAmountControllers_.insert(std::move(second));
    }
}

void DietMealsView::erasePage(int meal)
{
    meals().erase(meals().begin() + meal);
    mealNameControllers_.erase(mealNameControllers_.begin() + meal);
    // Later meals move down one index and keep their own amount texts.
    std::map<int, std::map<int, std::vector<TextControllerPtr>>> kept;
    // Deleting meal 1 of 0, 1 and 2 keeps key 0, skips key 1 and files the texts of 2 under key 1.
    for (auto &[index, menus] : foodAmountControllers_) {
        if (index < meal)
            kept[index] = std::move(menus);
        else if (index > meal)
            kept[index - 1] = std::move(menus);
    }
    foodAmountControllers_ = std::move(kept);
}

void DietMealsView::addMenu(int meal)
{
    if (meal < 0 || meal >= pageCount())
        return;
    auto &options = meals()[meal].mealOptions;
    options.emplace_back();
    // The new menu is the last one, so its index is the count less one: with two menus before, the
    // list at index 2 is made empty.
    foodAmountControllers_[meal][int(options.size()) - 1].clear();
    rebuild(meal);
}

void DietMealsView::swapMealOptions(int meal, int a, int b)
{
    if (meal < 0 || meal >= pageCount())
        return;
    auto &options = meals()[meal].mealOptions;
    const int count = int(options.size());
    if (a < 0 || a >= count || b < 0 || b >= count || a == b)
        return;
    std::swap(options[a], options[b]);
    auto &menus = foodAmountControllers_[meal];
    // A menu without texts gets an empty list from the indexing. Adding to a std::map leaves
    // references to other entries valid, so both arguments hold during the swap.
    std::swap(menus[a], menus[b]);
    rebuild(meal);
}

void DietMealsView::removeFoodAmountControllers(int meal, int menu)
{
    auto found = foodAmountControllers_.find(meal);
    if (found == foodAmountControllers_.end())
        return;
    auto &menus = found->second;
    // Drops the lists from this menu to the last: for menu 1 of four, only the texts of menu 0
    // remain.
    menus.erase(menus.lower_bound(menu), menus.end());
}

void DietMealsView::removeMenu(int meal, int menu)
{
    if (meal < 0 || meal >= pageCount())
        return;
    auto &options = meals()[meal].mealOptions;
    if (menu < 0 || menu >= int(options.size()))
        return;
    options.erase(options.begin() + menu);
    // The later menus' texts come back from their stored amounts.
    removeFoodAmountControllers(meal, menu);
    rebuild(meal);
}

QCoro::Task<> DietMealsView::addFoods(int meal, int menu)
{
    // The view may be destroyed while the food page is open, so the guard is taken before the wait
    // and tested before any member is used afterwards.
    QPointer<DietMealsView> self(this);
    dropFocusUnlessKeyboard();
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    QCoro::Task<QVariant> picking = navigator->push(new FoodListPage(true, false));
    const QVariant picked = co_await std::move(picking);
    // The indexes are checked after the wait, as the diet may have changed in the meantime.
    if (!self || meal < 0 || meal >= pageCount() || menu < 0 || menu >= int(meals()[meal].mealOptions.size()))
        co_return;
    // A result that holds no list converts to an empty one, so closing the page without a choice
    // changes nothing.
    const QList<int> ids = picked.value<QList<int>>();
    if (ids.isEmpty())
        co_return;
    auto &foods = meals()[meal].mealOptions[menu].mutableMealFoods();
    // The foods go to the end, so the texts of earlier foods keep their positions and
    // amountController makes the new ones from these amounts.
    for (const int id : ids)
        foods.emplace_back(qint64(id), defaultFoodAmount(id));
    rebuild(meal);
}

QCoro::Task<> DietMealsView::replaceFood(int meal, int menu, int food)
{
    QPointer<DietMealsView> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    QCoro::Task<QVariant> picking = navigator->push(new FoodListPage(false, true));
    const QVariant picked = co_await std::move(picking);
    // The entry itself must still be there, since it is overwritten in place and not appended.
    if (!self || !picked.isValid() || !hasFood(meal, menu, food))
        co_return;
    bool isNumber = false;
    const int id = picked.toInt(&isNumber);
    if (!isNumber)
        co_return;
    const QString amount = defaultFoodAmount(id);
    meals()[meal].mealOptions[menu].mutableMealFoods()[food] = DietFood(qint64(id), amount);
    // An existing text would otherwise outlive the exchange and show the previous food's amount.
    amountController(meal, menu, food)->text = amount;
    rebuild(meal);
}

void DietMealsView::removeFood(int meal, int menu, int food)
{
    if (!hasFood(meal, menu, food))
        return;
    auto &foods = meals()[meal].mealOptions[menu].mutableMealFoods();
    foods.erase(foods.begin() + food);
    if (auto found = foodAmountControllers_.find(meal); found != foodAmountControllers_.end()) {
        // The list can be shorter than the menu because texts are made on demand; a food without
        // one has nothing to erase.
        if (auto list = found->second.find(menu); list != found->second.end() && food < int(list->second.size()))
            list->second.erase(list->second.begin() + food);
    }
    rebuild(meal);
}

void DietMealsView::moveFood(int meal, int menu, int food, int to)
{
    if (!hasFood(meal, menu, food) || !hasFood(meal, menu, to) || food == to)
        return;
    auto &foods = meals()[meal].mealOptions[menu].mutableMealFoods();
    std::swap(foods[food], foods[to]);
    // Both texts exist once their cards were built; make them so anyway.
    amountController(meal, menu, std::min(food, to));
    amountController(meal, menu, std::max(food, to));
    std::vector<TextControllerPtr> &list = foodAmountControllers_[meal][menu];
    std::swap(list[food], list[to]);
    rebuild(meal);
}

bool DietMealsView::validate()
{
    const int meal = currentPage();
    // Only the current meal can carry an error, so marks left on the other pages are cleared
    // first.
    for (int i = 0; i < int(shown_.size()); ++i)
        if (i != meal)
            setFieldError(nameField(i), nameError(i), QString());
    // With no meal to show there is nothing to reject, and a diet without meals passes.
    if (meal < 0 || meal >= pageCount() || meal >= int(shown_.size()))
        return true;
    const bool empty = diet_.dietMeals()[meal].mealName.value_or(QString()).isEmpty();
    setFieldError(nameField(meal), nameError(meal), empty ? S::current().textfieldDietMealError() : QString());
    return !empty;
}

QPushButton *DietMealsView::addMenuButton(int meal) const
{
    return meal >= 0 && meal < int(shown_.size()) ? shown_[meal].addMenu.data() : nullptr;
}

QWidget *DietMealsView::menuBlock(int meal, int menu) const
{
    if (meal < 0 || meal >= int(shown_.size()) || menu < 0 || menu >= int(shown_[meal].menus.size()))
        return nullptr;
    return shown_[meal].menus[menu].block.data();
}

QWidget *DietMealsView::menuTotals(int meal, int menu) const
{
    if (!menuBlock(meal, menu))
        return nullptr;
    // The totals are whatever the host's layout holds first; an empty host gives null.
    QWidget *host = shown_[meal].menus[menu].totalsHost;
    return host && host->layout() && host->layout()->count() ? host->layout()->itemAt(0)->widget() : nullptr;
}

QPushButton *DietMealsView::addFoodButton(int meal, int menu) const
{
    return menuBlock(meal, menu) ? shown_[meal].menus[menu].addFood.data() : nullptr;
}

QWidget *DietMealsView::foodCard(int meal, int menu, int food) const
{
    // menuBlock has already checked the meal and menu indexes, so only the food index is left to
    // test.
    if (!menuBlock(meal, menu) || food < 0 || food >= int(shown_[meal].menus[menu].foods.size()))
        return nullptr;
    return shown_[meal].menus[menu].foods[food].card.data();
}

QWidget *DietMealsView::foodTotals(int meal, int menu, int food) const
{
    if (!foodCard(meal, menu, food))
        return nullptr;
    QWidget *host = shown_[meal].menus[menu].foods[food].totalsHost;
    return host && host->layout() && host->layout()->count() ? host->layout()->itemAt(0)->widget() : nullptr;
}

OutlinedLineEdit *DietMealsView::amountField(int meal, int menu, int food) const
{
    return foodCard(meal, menu, food) ? shown_[meal].menus[menu].foods[food].amount.data() : nullptr;
}

} // namespace trevalo
