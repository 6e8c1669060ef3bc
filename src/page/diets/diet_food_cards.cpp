/*
 * Builds the widgets for one menu of a meal, with a header of nutrient totals and a card per food,
 * and keeps the totals current while an amount is typed. buildMealOption() calls buildFoodInfo()
 * for each food, and both record their widgets in shown_ under the same meal, menu and food
 * positions. A typed amount goes through amountTyped() into the controller and the diet, then
 * showTotals() finds the recorded hosts and swaps just their contents. Editing controls are
 * created according to isEditing() at build time, so a change of mode takes effect by building
 * again.
 */
#include "page/diets/diet_meals_view.h"

#include "controller/detached.h"
#include "controller/formatting.h"
#include "controller/nutrition.h"
#include "generated/l10n.h"
#include "page/diets/diet_meal_widgets.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/custom_image_widget.h"
#include "widget/kit/display_support.h"
#include "widget/kit/input_limit.h"
#include "widget/kit/reading_margins.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The menu blocks and food cards of the meals view.

namespace trevalo {

namespace {

constexpr int kPictureSide = 100;
constexpr qreal kPictureRadius = 8;

} // namespace

QWidget *DietMealsView::buildMealOption(int meal, int menu, QWidget *parent)
{
    const S &s = S::current();
    const DietMealOption &option = diet_.dietMeals()[meal].mealOptions[menu];
    const int menus = int(diet_.dietMeals()[meal].mealOptions.size());
    // A reference into shown_, so the entries for this meal and menu must exist before the call
    // and must not be resized while the block is being built.
    MenuWidgets &shown = shown_[meal].menus[menu];

    auto *block = new QWidget(parent);
    block->setObjectName(QStringLiteral("dietMenuBlock"));
    shown.block = block;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto *header = new TintedBox(block);
    header->setObjectName(QStringLiteral("dietMenuHeader"));
    auto *headerRow = new QHBoxLayout(header);
    setReadingMargins(headerRow, 12, 8, 8, 8);
    auto *headerBody = new QVBoxLayout;
    headerBody->setSpacing(6);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *title = new SchemeText(s.dietMealOptionsMenuLabel() + u' ' + isolated(QString::number(menu + 1)),
                                 {.pixelSize = 16, .bold = true}, header);
    title->setObjectName(QStringLiteral("dietMenuTitle"));
    titleRow->addWidget(title);
    // The delete button exists in editing mode only; otherwise the title stands alone in its row.
    if (isEditing()) {
        QToolButton *remove = flatIconButton("dietMenuDelete", QStringLiteral("delete"), &S::buttonDelete, header);
        remove->setProperty(style::kVariant, "circle");
        // The handlers capture positions, not the menu itself. After menus are added, removed or
        // swapped the blocks have to be rebuilt, or a button would act on whichever menu now holds
        // its old position.
        connect(remove, &QToolButton::clicked, this, [this, meal, menu] { removeMenu(meal, menu); });
        titleRow->addWidget(remove);
    }
    titleRow->addStretch(1);
    headerBody->addLayout(titleRow);
    // An empty host that stays in the layout while the nutrient strip inside it is replaced, which
    // lets showTotals() renew the values without touching the rest of the header.
    auto *totals = new QWidget(header);
    totals->setObjectName(QStringLiteral("dietMenuTotalsHost"));
    shown.totalsHost = totals;
    replaceHostedWidget(totals, nutrientStrip(calculateFoodNutrients(option), totals));
    headerBody->addWidget(totals);
    headerRow->addLayout(headerBody, 1);
    if (isEditing()) {
        auto *moves = new QVBoxLayout;
        moves->setSpacing(4);
        QToolButton *up = flatIconButton("dietMenuUp", QStringLiteral("arrow_upward"), &S::buttonMoveUp, header);
        // Moving stops at the ends: with 3 menus, the one at position 0 cannot go up and the one
        // at position 2 cannot go down. A single menu has both arrows disabled.
        up->setEnabled(menu > 0);
        connect(up, &QToolButton::clicked, this, [this, meal, menu] { swapMealOptions(meal, menu, menu - 1); });
        QToolButton *down = flatIconButton("dietMenuDown", QStringLiteral("arrow_downward"), &S::buttonMoveDown, header);
        down->setEnabled(menu + 1 < menus);
        connect(down, &QToolButton::clicked, this, [this, meal, menu] { swapMealOptions(meal, menu, menu + 1); });
        moves->addWidget(up);
        moves->addWidget(down);
        headerRow->addLayout(moves);
    }
    column->addWidget(header);

    const int foods = int(option.mealFoods().size());
    // Has to come before the loop: buildFoodInfo() takes a reference to its element and writes the
    // card, host and field into it.
    shown.foods.resize(foods);
    for (int i = 0; i < foods; ++i)
        column->addWidget(buildFoodInfo(meal, menu, i, block));

    if (isEditing()) {
        auto *add = new SecondaryButton(
            themedIcon(QStringLiteral("add"), [] { return currentTheme().scheme.primaryFixed; }), s.buttonAddFood(),
            block);
        add->setCursor(Qt::PointingHandCursor);
        add->setObjectName(QStringLiteral("dietAddFood"));
        connect(add, &QPushButton::clicked, this,
                [this, meal, menu] { startDetached(addFoods(meal, menu), "Adding foods"); });
        shown.addFood = add;
        column->addWidget(add);
    }
    return block;
}

// Builds the card for one food: picture, title, totals and amount field, plus the replace, delete
// and move buttons when editing. The positions must be valid in both the diet and shown_, as
// nothing is checked here.
QWidget *DietMealsView::buildFoodInfo(int meal, int menu, int food, QWidget *parent)
{
    const DietFood &entry = diet_.dietMeals()[meal].mealOptions[menu].mealFoods()[food];
    const int foods = int(diet_.dietMeals()[meal].mealOptions[menu].mealFoods().size());
    // The field's text comes from this controller, while the nutrients are computed from the
    // amount in the diet entry. amountTyped() writes both, which keeps the two in step.
    const TextControllerPtr controller = amountController(meal, menu, food);
    // A copy: a catalogue download may replace the list.
    const Food scaled = getFoodByIdCalculated(entry.foodId.value_or(0), entry.foodAmount.value_or(QString()));
    // The element was made by the resize in buildMealOption(); calling this for a position beyond
    // that size would index past the end.
    FoodWidgets &shown = shown_[meal].menus[menu].foods[food];

    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("dietFoodCard"));
    card->setProperty(style::kCard, true);
    shown.card = card;
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(8);
    QWidget *picture = customImageWidget(scaled.imageUrlMini(), kPictureRadius, card);
    picture->setObjectName(QStringLiteral("dietFoodPicture"));
    picture->setAccessibleName(scaled.title);
    // On a narrow window the picture gives up width first.
    picture->setFixedHeight(kPictureSide);
    picture->setMinimumWidth(kPictureSide / 2);
    picture->setMaximumWidth(kPictureSide);
    picture->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row->addWidget(picture, 0, Qt::AlignVCenter);

    auto *body = new QVBoxLayout;
    body->setSpacing(6);
    auto *title = new SchemeText(scaled.title, {.pixelSize = 16, .bold = true}, card);
    title->setObjectName(QStringLiteral("dietFoodTitle"));
    // The tooltip carries the full title, which helps where the card is too narrow for it.
    title->setToolTip(scaled.title);
    body->addWidget(title);
    auto *totals = new QWidget(card);
    totals->setObjectName(QStringLiteral("dietFoodTotalsHost"));
    shown.totalsHost = totals;
    replaceHostedWidget(totals, nutrientStrip(foodNutrients(scaled), totals));
    body->addWidget(totals);

    auto *amountRow = new QHBoxLayout;
    amountRow->setSpacing(4);
    auto *amount = new AmountField(card);
    amount->setObjectName(QStringLiteral("dietFoodAmount"));
    // Installed before the text is set and before the user can type, so length limit and clean-up
    // are in force from the first keystroke.
    InputLimit::install(amount, kAmountMaxLength)->filter(cleanAmountText);
    // An empty field hints at the food's serving size, or 0 when none is known. This is a
    // placeholder and does not count as an entered amount.
    amount->setPlaceholderText(QString::number(foodServingSize(entry.foodId.value_or(0)).value_or(0)));
    amount->setText(controller->text);
    amount->setEnabled(isEditing());
    amount->setMinimumWidth(96);
    shown.amount = amount;
    // textEdited fires for user input but not for setText(), so filling the field from code does
    // not come back as a typed amount.
    connect(amount, &QLineEdit::textEdited, this,
            [this, meal, menu, food](const QString &typed) { amountTyped(meal, menu, food, typed); });
    amountRow->addWidget(amount, 1);
    if (isEditing()) {
        QToolButton *replace = flatIconButton("dietFoodReplace", QStringLiteral("autorenew"), &S::buttonReplace, card);
        // As with the menus, these handlers hold positions, so the cards must be rebuilt after
        // foods are replaced, removed or moved.
        connect(replace, &QToolButton::clicked, this,
                [this, meal, menu, food] { startDetached(replaceFood(meal, menu, food), "Replacing a food"); });
        QToolButton *remove = flatIconButton("dietFoodDelete", QStringLiteral("delete"), &S::buttonDelete, card);
        remove->setProperty(style::kVariant, "circle");
        connect(remove, &QToolButton::clicked, this, [this, meal, menu, food] { removeFood(meal, menu, food); });
        amountRow->addWidget(replace);
        amountRow->addWidget(remove);
    }
    body->addLayout(amountRow);
    row->addLayout(body, 1);

    if (isEditing()) {
        auto *moves = new QVBoxLayout;
        moves->setSpacing(4);
        QToolButton *up = flatIconButton("dietFoodUp", QStringLiteral("arrow_upward"), &S::buttonMoveUp, card);
        up->setEnabled(food > 0);
        connect(up, &QToolButton::clicked, this, [this, meal, menu, food] { moveFood(meal, menu, food, food - 1); });
        QToolButton *down = flatIconButton("dietFoodDown", QStringLiteral("arrow_downward"), &S::buttonMoveDown, card);
        // With 4 foods, position 3 gives 4 < 4 and disables the arrow, so moveFood() is not asked
        // for a target beyond the end from here.
        down->setEnabled(food + 1 < foods);
        connect(down, &QToolButton::clicked, this, [this, meal, menu, food] { moveFood(meal, menu, food, food + 1); });
        moves->addWidget(up);
        moves->addWidget(down);
        row->addLayout(moves);
    }
    return card;
}

void DietMealsView::amountTyped(int meal, int menu, int food, const QString &typed)
{
    // A field can outlive the food it was built for, for example after a removal; without this
    // check its next keystroke would index past the lists or change another entry's neighbour.
    if (!hasFood(meal, menu, food))
        return;
    // The field's limit has applied its rules to what was typed.
    amountController(meal, menu, food)->text = typed;
    // The amount has to reach the diet before showTotals(), which recalculates from the stored
    // entry and not from the field. The signal comes last, so listeners find the new amount and
    // the card already updated.
    meals()[meal].mealOptions[menu].mutableMealFoods()[food].foodAmount = typed;
    showTotals(meal, menu, food);
    Q_EMIT nutrientsChanged();
}

// The card's and the menu's values follow an amount without a rebuild, so
// the field being typed in keeps its focus.
void DietMealsView::showTotals(int meal, int menu, int food)
{
    // Expects positions already checked, as amountTyped() does with hasFood(); there is no range
    // test here.
    const DietMealOption &option = diet_.dietMeals()[meal].mealOptions[menu];
    const DietFood &entry = option.mealFoods()[food];
    const Food scaled = getFoodByIdCalculated(entry.foodId.value_or(0), entry.foodAmount.value_or(QString()));
    // The food's own strip and the menu's are renewed separately, and either is skipped when its
    // host is null. Unlike the card, neither host contains the amount field.
    if (QWidget *host = shown_[meal].menus[menu].foods[food].totalsHost)
        replaceHostedWidget(host, nutrientStrip(foodNutrients(scaled), host));
    // The menu's total is summed anew over all its foods instead of being adjusted by the
    // difference, so rounding or earlier edits cannot build up in it.
    if (QWidget *host = shown_[meal].menus[menu].totalsHost)
        replaceHostedWidget(host, nutrientStrip(calculateFoodNutrients(option), host));
}

} // namespace trevalo
