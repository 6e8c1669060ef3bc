/*
 * Fits the generic plan editor to diets and puts a box of nutrient totals above the meals.
 * DietMealsView changes the page's working copy directly and signals when it has rebuilt its pages
 * or an amount changed the values. Either signal leads to updateTotals, which computes the totals
 * from that same copy, so no values need to travel with the signals.
 */
#include "page/diets/diet_page.h"

#include "controller/app_config.h"
#include "controller/global_variables.h"
#include "controller/nutrition.h"
#include "generated/l10n.h"
#include "page/diets/diet_meal_widgets.h"
#include "page/diets/diet_meals_view.h"
#include "widget/kit/display_support.h"
#include "widget/kit/editor_widgets.h"
#include "widget/post/nutrition_widgets.h"

#include <QBoxLayout>

namespace trevalo {

namespace {

PlanKind<Diet> dietKind()
{
    return {
        .prefix = QStringLiteral("diet"),
        .section = &S::dietSectionLabel,
        .typeCaption = &S::dietTypeLabel,
        .types = mapGlobalDietype,
        .type = &Diet::dietType,
        .titleError = &S::textfieldDietTitleError,
        .typeError = &S::dropdownDietTypeEmpty,
        .dates = EditedDate::WhenDiffers,
        .tutorial = &S::tutorialCreateDiet,
        .tutorialVideo = &AppConfig::dietTutorialVideoId,
        .authored = &User::userDietsCount,
        .copy = &Diet::copyDiet,
        .blank = [](PostFields post) {
            // A new diet gets an empty list of meals, which differs from having no list at all.
            return Diet({.post = std::move(post), .dietMeals = std::vector<DietMeal>{}});
        },
    };
}

} // namespace

DietPage::DietPage(std::optional<Diet> diet, std::optional<User> user, QWidget *parent)
    : PlanEditorPage(dietKind(), std::move(diet), std::move(user), parent)
{
    // Opening waits for this constructor because a virtual call made from the base constructor
    // would not reach addPages here.
    open();
}

NumberedPagesView *DietPage::addPages(QVBoxLayout *column, QWidget *form)
{
    auto *totalsBox = new OutlineBox(form);
    totalsBox->setObjectName(QStringLiteral("dietTotalsBox"));
    auto *totalsColumn = new QVBoxLayout(totalsBox);
    totalsColumn->setContentsMargins(12, 12, 12, 12);
    // The host stays in the box for the life of the form; only the totals inside it are exchanged.
    totalsHost_ = new QWidget(totalsBox);
    totalsColumn->addWidget(totalsHost_);
    column->addWidget(totalsBox);
    column->addSpacing(16);

    // The view takes the working copy by reference, so its edits are in plan() before a signal
    // arrives.
    meals_ = new DietMealsView(plan(), form);
    connect(meals_, &DietMealsView::rebuilt, this, &DietPage::updateTotals);
    connect(meals_, &DietMealsView::nutrientsChanged, this, &DietPage::updateTotals);
    column->addWidget(meals_);
    return meals_;
}

void DietPage::updateTotals()
{
    // Before addPages has run there is no place for totals.
    if (!totalsHost_)
        return;
    // The new totals are already a child of the host, but not yet in its layout.
    // replaceHostedWidget clears the layout only, so it removes the old totals and leaves these.
    QWidget *totals = totalNutritionsDietExpanded(totalsHost_, calculateDietNutrients(plan().dietMeals()));
    totals->setObjectName(QStringLiteral("dietTotals"));
    replaceHostedWidget(totalsHost_, totals);
    totals_ = totals;
}

} // namespace trevalo
