#include "page/diets/diet_page.h"

#include "controller/app_config.h"
#include "controller/global_variables.h"
#include "controller/nutrition.h"
#include "controller/post_services.h"
#include "generated/l10n.h"
#include "page/diets/diet_meal_widgets.h"
#include "page/diets/diet_meals_view.h"
#include "widget/kit/display_support.h"
#include "widget/kit/outlined_field.h"
#include "widget/post/nutrition_widgets.h"
#include "widget/post/tutorial_widget.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>

namespace trevalo {

DietPage::DietPage(std::optional<Diet> diet, std::optional<User> user, QWidget *parent)
    : PostEditorPage([] { return S::current().dietSectionLabel(); }, QStringLiteral("diet"), parent),
      opened_(std::move(diet)), recipient_(std::move(user)), typeKeys_(mapGlobalDietype().keys())
{
    setObjectName(opened_ ? QStringLiteral("dietPage") : QStringLiteral("newDietPage"));
    setForm(buildForm());
    loadData();
    loadFields();
    if (isNew_)
        startEditing();
    else
        applyEditing(false);
}

QWidget *DietPage::buildForm()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("dietForm"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    addPlanFields(column, form, &S::dietTypeLabel, mapGlobalDietype);

    auto *totalsBox = new OutlineBox(form);
    totalsBox->setObjectName(QStringLiteral("dietTotalsBox"));
    auto *totalsColumn = new QVBoxLayout(totalsBox);
    totalsColumn->setContentsMargins(12, 12, 12, 12);
    totalsHost_ = new QWidget(totalsBox);
    totalsColumn->addWidget(totalsHost_);
    column->addWidget(totalsBox);
    column->addSpacing(16);

    meals_ = new DietMealsView(diet_, form);
    connect(meals_, &DietMealsView::rebuilt, this, &DietPage::updateTotals);
    connect(meals_, &DietMealsView::nutrientsChanged, this, &DietPage::updateTotals);
    column->addWidget(meals_);
    column->addSpacing(8);

    addDatesHost(column, form);
    return form;
}

void DietPage::loadData()
{
    const User &me = globalCurrentUser;
    isTrainer_ = me.isTrainer();
    if (!opened_) {
        canEdit_ = true;
        isNew_ = true;
        diet_ = Diet({
            .post = newPostFields(me, recipient_ ? *recipient_ : me),
            .dietMeals = std::vector<DietMeal>{},
        });
    } else {
        const Diet &source = lastSaved_ ? *lastSaved_ : *opened_;
        canEdit_ = authorMayEdit(source, me, true);
        diet_ = Diet::copyDiet(source);
    }
}

void DietPage::loadFields()
{
    title_->setText(diet_.postTitle.value_or(QString()));
    description_->setText(diet_.description.value_or(QString()));

    fillTypes(diet_.dietType.value_or(QString()));

    setFieldError(title_, titleError_, QString());
    setFieldError(type_, typeError_, QString());
    meals_->reload();
    rebuildHeader();
    updateDates(EditedDate::WhenDiffers);
}

void DietPage::typeChosen(const QString &key)
{
    diet_.dietType = key;
}

void DietPage::updateTotals()
{
    if (!totalsHost_)
        return;
    QWidget *totals = totalNutritionsDietExpanded(totalsHost_, calculateDietNutrients(diet_.dietMeals()));
    totals->setObjectName(QStringLiteral("dietTotals"));
    replaceHostedWidget(totalsHost_, totals);
    totals_ = totals;
}

void DietPage::applyEditing(bool editing)
{
    applyFieldEditing(editing);
    meals_->setEditing(editing);
    rebuildMenu();
    rebuildHeader();
}

bool DietPage::validateForm()
{
    const S &s = S::current();
    const bool titleOk = validateTitle(s.textfieldDietTitleError());
    const bool typeOk = !diet_.dietType.value_or(QString()).isEmpty();
    setFieldError(type_, typeError_, typeOk ? QString() : s.dropdownDietTypeEmpty());
    const bool mealOk = meals_->validate();
    return titleOk && typeOk && mealOk;
}

QCoro::Task<bool> DietPage::submitChanges()
{
    diet_.postTitle = title_->text();
    diet_.description = description_->text();
    const Diet sending = diet_;
    const bool isNew = isNew_;
    QPointer<DietPage> self(this);
    QCoro::Task<bool> saving = savePostDB(sending, isNew);
    const bool saved = co_await std::move(saving);
    if (saved && self)
        lastSaved_ = Diet::copyDiet(sending);
    co_return saved;
}

void DietPage::discardChanges()
{
    // A new diet keeps what was written; it has nothing stored to return to.
    if (isNew_)
        return;
    diet_ = Diet();
    loadData();
    loadFields();
}

DraggableSheet *DietPage::showTutorial()
{
    return showTutorialWidget(this, S::current().tutorialCreateDiet(), appConfig().dietTutorialVideoId);
}

int DietPage::authoredCount() const
{
    return globalCurrentUser.userDietsCount.value_or(0);
}

} // namespace trevalo
