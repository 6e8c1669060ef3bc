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
#include "widget/kit/scroll_wheel.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace trevalo {

QString cleanAmountText(const QString &typed)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(typed).hasMatch() ? typed : QString();
}

QString defaultFoodAmount(qint64 foodId)
{
    const qint64 serving = foodServingSize(foodId).value_or(0);
    return serving == 0 ? QStringLiteral("100") : QString::number(serving);
}

DietMealsView::DietMealsView(Diet &diet, QWidget *parent) : QWidget(parent), diet_(diet)
{
    setObjectName(QStringLiteral("dietMeals"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    reload();
}

std::vector<DietMeal> &DietMealsView::meals()
{
    return diet_.mutableDietMeals();
}

int DietMealsView::mealCount() const
{
    return int(diet_.dietMeals().size());
}

bool DietMealsView::hasFood(int meal, int menu, int food) const
{
    if (meal < 0 || meal >= mealCount())
        return false;
    const auto &options = diet_.dietMeals()[meal].mealOptions;
    return menu >= 0 && menu < int(options.size()) && food >= 0 && food < int(options[menu].mealFoods().size());
}

int DietMealsView::currentMeal() const
{
    return tabs_ ? tabs_->currentIndex() : -1;
}

void DietMealsView::setCurrentMeal(int meal)
{
    if (tabs_ && meal >= 0 && meal < tabs_->count())
        tabs_->setCurrentIndex(meal);
}

void DietMealsView::setEditing(bool editing)
{
    editing_ = editing;
    rebuild(std::max(0, currentMeal()));
}

void DietMealsView::reload()
{
    foodAmountControllers_.clear();
    mealNameControllers_.clear();
    for (const DietMeal &meal : diet_.dietMeals())
        mealNameControllers_.push_back(std::make_shared<TextController>(meal.mealName.value_or(QString())));
    rebuild(0);
}

int DietMealsView::mealPagesHeight(const Diet &diet, bool editing)
{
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

int DietMealsView::mealPagesHeight() const
{
    return pages_ ? pages_->height() : 0;
}

void DietMealsView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        rebuild(std::max(0, currentMeal()));
}

void DietMealsView::rebuild(int showMeal)
{
    // The old widgets may be running the slot that asked for this.
    if (content_) {
        content_->hide();
        layout()->removeWidget(content_);
        content_->deleteLater();
    }
    shown_.clear();
    tabs_ = nullptr;
    pages_ = nullptr;
    addMeal_ = nullptr;

    const S &s = S::current();
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("dietMealsContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    if (editing_) {
        addMeal_ = new QPushButton(themedIcon(QStringLiteral("add")), s.buttonAddMeal(), content);
        addMeal_->setObjectName(QStringLiteral("dietAddMeal"));
        addMeal_->setCursor(Qt::PointingHandCursor);
        connect(addMeal_, &QPushButton::clicked, this, &DietMealsView::addMeal);
        column->addWidget(addMeal_);
        column->addSpacing(8);
    }

    const int count = mealCount();
    // A copy replaced behind the view's back gets its name texts back.
    while (int(mealNameControllers_.size()) < count)
        mealNameControllers_.push_back(std::make_shared<TextController>(
            diet_.dietMeals()[mealNameControllers_.size()].mealName.value_or(QString())));
    if (count > 0) {
        tabs_ = new QTabBar(content);
        tabs_->setObjectName(QStringLiteral("dietMealTabs"));
        addNumberedTabs(tabs_, s.dietMealLabel(), count, column);

        pages_ = new QStackedWidget(content);
        pages_->setObjectName(QStringLiteral("dietMealPages"));
        shown_.resize(count);
        for (int i = 0; i < count; ++i)
            pages_->addWidget(buildMealPage(i, pages_));
        pages_->setFixedHeight(std::max(mealPagesHeight(diet_, editing_), pages_->sizeHint().height()));
        column->addWidget(pages_);
        linkTabPages(tabs_, pages_, showMeal);
    }

    content_ = content;
    layout()->addWidget(content);
    Q_EMIT rebuilt();
}

QWidget *DietMealsView::buildMealPage(int meal, QWidget *parent)
{
    const S &s = S::current();
    const int count = mealCount();
    MealWidgets &shown = shown_[meal];

    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("dietMealPage"));
    shown.page = page;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addSpacing(16);

    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(4);
    auto *name = new OutlinedLineEdit(page);
    name->setObjectName(QStringLiteral("dietMealName"));
    name->setLabel(s.dietMealLabel());
    const TextControllerPtr controller = mealNameControllers_[meal];
    name->setText(controller->text);
    name->setEnabled(editing_);
    shown.name = name;
    nameRow->addWidget(name, 1);
    QLabel *nameError = fieldErrorLabel(QStringLiteral("dietMealNameError"), page);
    shown.nameError = nameError;
    connect(name, &QLineEdit::textEdited, this, [this, meal, controller, name, nameError](const QString &text) {
        controller->text = text;
        if (meal < mealCount())
            meals()[meal].mealName = text;
        if (nameError->isVisible() && !text.isEmpty())
            setFieldError(name, nameError, QString());
    });
    if (editing_) {
        QToolButton *left = flatIconButton("dietMealLeft", QStringLiteral("arrow_back"), page);
        left->setEnabled(meal > 0);
        connect(left, &QToolButton::clicked, this, [this, meal] { swapMeals(meal, meal - 1); });
        QToolButton *right = flatIconButton("dietMealRight", QStringLiteral("arrow_forward"), page);
        right->setEnabled(meal + 1 < count);
        connect(right, &QToolButton::clicked, this, [this, meal] { swapMeals(meal, meal + 1); });
        QToolButton *remove = flatIconButton("dietMealDelete", QStringLiteral("delete"), page);
        connect(remove, &QToolButton::clicked, this, [this, meal] { removeMeal(meal); });
        nameRow->addWidget(left);
        nameRow->addWidget(right);
        nameRow->addWidget(remove);
    }
    column->addLayout(nameRow);
    column->addWidget(nameError);

    const auto &options = diet_.dietMeals()[meal].mealOptions;
    shown.menus.resize(options.size());
    for (int k = 0; k < int(options.size()); ++k) {
        column->addSpacing(12);
        column->addWidget(buildMealOption(meal, k, page));
    }

    if (editing_) {
        column->addSpacing(12);
        auto *add = new QPushButton(s.buttonAddMealOption(), page);
        add->setObjectName(QStringLiteral("dietAddMenu"));
        add->setProperty(style::kVariant, "outlined");
        add->setCursor(Qt::PointingHandCursor);
        connect(add, &QPushButton::clicked, this, [this, meal] { addMenu(meal); });
        shown.addMenu = add;
        column->addWidget(add);
    }
    column->addStretch(1);
    return page;
}

TextControllerPtr DietMealsView::amountController(int meal, int menu, int food)
{
    std::vector<TextControllerPtr> &list = foodAmountControllers_[meal][menu];
    if (int(list.size()) > food)
        return list[food];
    const DietFood &entry = diet_.dietMeals()[meal].mealOptions[menu].mealFoods()[food];
    auto controller = std::make_shared<TextController>(entry.foodAmount.value_or(QString()));
    list.insert(list.begin() + std::min<std::ptrdiff_t>(food, std::ptrdiff_t(list.size())), controller);
    return controller;
}

void DietMealsView::addMeal()
{
    const QString name =
        S::current().dietMealLabel() + u' ' + QString::number(int(mealNameControllers_.size()) + 1);
    meals().emplace_back(name, std::vector<DietMealOption>{DietMealOption()});
    mealNameControllers_.push_back(std::make_shared<TextController>(name));
    // The new meal is the one shown.
    rebuild(mealCount() - 1);
}

void DietMealsView::swapMeals(int a, int b)
{
    const int count = mealCount();
    if (a < 0 || a >= count || b < 0 || b >= count || a == b)
        return;
    std::swap(meals()[a], meals()[b]);
    std::swap(mealNameControllers_[a], mealNameControllers_[b]);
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
    rebuild(b);
}

void DietMealsView::removeMeal(int meal)
{
    const int count = mealCount();
    if (meal < 0 || meal >= count)
        return;
    meals().erase(meals().begin() + meal);
    mealNameControllers_.erase(mealNameControllers_.begin() + meal);
    // Later meals move down one index and keep their own amount texts.
    std::map<int, std::map<int, std::vector<TextControllerPtr>>> kept;
    for (auto &[index, menus] : foodAmountControllers_) {
        if (index < meal)
            kept[index] = std::move(menus);
        else if (index > meal)
            kept[index - 1] = std::move(menus);
    }
    foodAmountControllers_ = std::move(kept);
    rebuild(std::min(meal, mealCount() - 1));
}

void DietMealsView::addMenu(int meal)
{
    if (meal < 0 || meal >= mealCount())
        return;
    auto &options = meals()[meal].mealOptions;
    options.emplace_back();
    foodAmountControllers_[meal][int(options.size()) - 1].clear();
    rebuild(meal);
}

void DietMealsView::swapMealOptions(int meal, int a, int b)
{
    if (meal < 0 || meal >= mealCount())
        return;
    auto &options = meals()[meal].mealOptions;
    const int count = int(options.size());
    if (a < 0 || a >= count || b < 0 || b >= count || a == b)
        return;
    std::swap(options[a], options[b]);
    auto &menus = foodAmountControllers_[meal];
    std::swap(menus[a], menus[b]);
    rebuild(meal);
}

void DietMealsView::removeFoodAmountControllers(int meal, int menu)
{
    auto found = foodAmountControllers_.find(meal);
    if (found == foodAmountControllers_.end())
        return;
    auto &menus = found->second;
    menus.erase(menus.lower_bound(menu), menus.end());
}

void DietMealsView::removeMenu(int meal, int menu)
{
    if (meal < 0 || meal >= mealCount())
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
    QPointer<DietMealsView> self(this);
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    QCoro::Task<QVariant> picking = navigator->push(new FoodListPage(true, false));
    const QVariant picked = co_await std::move(picking);
    if (!self || meal < 0 || meal >= mealCount() || menu < 0 || menu >= int(meals()[meal].mealOptions.size()))
        co_return;
    const QList<int> ids = picked.value<QList<int>>();
    if (ids.isEmpty())
        co_return;
    auto &foods = meals()[meal].mealOptions[menu].mutableMealFoods();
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
    if (!self || !picked.isValid() || !hasFood(meal, menu, food))
        co_return;
    bool isNumber = false;
    const int id = picked.toInt(&isNumber);
    if (!isNumber)
        co_return;
    const QString amount = defaultFoodAmount(id);
    meals()[meal].mealOptions[menu].mutableMealFoods()[food] = DietFood(qint64(id), amount);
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
    const int meal = currentMeal();
    for (int i = 0; i < int(shown_.size()); ++i)
        if (i != meal)
            setFieldError(shown_[i].name, shown_[i].nameError, QString());
    if (meal < 0 || meal >= mealCount() || meal >= int(shown_.size()))
        return true;
    const bool empty = diet_.dietMeals()[meal].mealName.value_or(QString()).isEmpty();
    setFieldError(shown_[meal].name, shown_[meal].nameError, empty ? S::current().textfieldDietMealError() : QString());
    return !empty;
}

QTabBar *DietMealsView::tabBar() const
{
    return tabs_;
}

QPushButton *DietMealsView::addMealButton() const
{
    return addMeal_;
}

OutlinedLineEdit *DietMealsView::mealNameField(int meal) const
{
    return meal >= 0 && meal < int(shown_.size()) ? shown_[meal].name.data() : nullptr;
}

QLabel *DietMealsView::mealNameError(int meal) const
{
    return meal >= 0 && meal < int(shown_.size()) ? shown_[meal].nameError.data() : nullptr;
}

QWidget *DietMealsView::mealPage(int meal) const
{
    return meal >= 0 && meal < int(shown_.size()) ? shown_[meal].page.data() : nullptr;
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
    QWidget *host = shown_[meal].menus[menu].totalsHost;
    return host && host->layout() && host->layout()->count() ? host->layout()->itemAt(0)->widget() : nullptr;
}

QPushButton *DietMealsView::addFoodButton(int meal, int menu) const
{
    return menuBlock(meal, menu) ? shown_[meal].menus[menu].addFood.data() : nullptr;
}

QWidget *DietMealsView::foodCard(int meal, int menu, int food) const
{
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
