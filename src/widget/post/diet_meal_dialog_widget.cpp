/*
 * Shows its own copy of the meals one page at a time, with a row of arrows under the pager.
 * Turning a page by either means ends in follow(), which derives current_, the title and the
 * arrows from the pager's index; navigate() just asks the pager to slide. Pages come from
 * buildMealPage() through a callback, which nests the options and their food cards, and each card
 * looks its food up while it is built. Texts are fetched at build time too, so a language change
 * remakes the pages.
 */
#include "widget/post/diet_meal_dialog_widget.h"

#include "controller/formatting.h"
#include "controller/nutrition.h"
#include "generated/l10n.h"
#include "styles/app_theme.h"
#include "widget/kit/custom_image_widget.h"
#include "widget/kit/display_support.h"
#include "widget/kit/elided_label.h"
#include "widget/post/nutrition_widgets.h"
#include "widget/kit/pager.h"
#include "widget/kit/language_follower.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace trevalo {

namespace {

constexpr int kPictureSide = 80;
constexpr qreal kPictureRadius = 8;

// A rounded box: a thin line in the inverse surface colour, or a light tint
// of the primary colour.
class MealBox : public QWidget {
public:
    enum class Look { Outlined, Tinted };

    MealBox(Look look, QWidget *parent) : QWidget(parent), look_(look) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        const WidgetColors colors = WidgetColors::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (look_ == Look::Outlined) {
            p.setPen(QPen(colorWithOpacity(colors.inverseSurface, 0.5), 1));
            p.setBrush(Qt::NoBrush);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(colorWithOpacity(colors.primary, 0.15));
        }
        // A one pixel pen is centred on its path, so the half pixel inset keeps the whole line
        // inside the widget and on the pixel grid.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

private:
    Look look_;
};

ElidedLabel *boldLine(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new ElidedLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setProperty(style::kRole, "titleMedium");
    // The label may cut a long text short; the tooltip still gives all of it.
    label->setToolTip(text);
    return label;
}

// The food's own six values for its amount.
NutrientMap foodValues(const Food &food)
{
    // Copies the numbers without scaling, so the food passed in must already be calculated for its
    // amount, as buildFoodCard() does.
    NutrientMap values;
    values.calories = double(food.alimentoCalorias);
    values.proteins = food.alimentoProteinas;
    values.carbohydrates = food.alimentoHidratosDeCarbono;
    values.sugarCarbohydrates = food.alimentoAzucares;
    values.totalFats = food.alimentoGrasasTotales;
    values.saturedFats = food.alimentoGrasasSaturadas;
    return values;
}

} // namespace

// The title starts empty because follow() writes it, position included, before the constructor
// ends.
DietMealDialog::DietMealDialog(std::vector<DietMeal> meals, int initialIndex, QWidget *parent)
    : ViewerSheetPanel(QString(), new QWidget, parent), meals_(std::move(meals))
{
    setObjectName(QStringLiteral("dietMealDialog"));
    const int count = int(meals_.size());
    // std::clamp needs an upper bound not below the lower one, so an empty list is handled apart.
    // With 3 meals an initial index of 7 becomes 2.
    current_ = count > 0 ? std::clamp(initialIndex, 0, count - 1) : 0;

    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    pager_ = new Pager(body());
    pager_->setObjectName(QStringLiteral("dietMealPager"));
    translate(pager_, &Pager::setEmptyText, &S::homePageCardCurrentDietEmptyMeals);
    column->addWidget(pager_, 1);
    navigation_ = new NavigationRow(body());
    column->addWidget(navigation_);

    // The signals are connected after this, so the first page does not reach follow() through
    // them; the direct call below sets the title and arrows for it.
    pager_->setPageSource(count, [this](int i) { return buildMealPage(i); }, current_);
    // follow() derives everything from the index it is given, so running it for both signals of
    // one move gives the same result.
    connect(pager_, &Pager::currentChanged, this, &DietMealDialog::follow);
    connect(pager_, &Pager::settled, this, &DietMealDialog::follow);
    connect(navigation_, &NavigationRow::stepRequested, this, &DietMealDialog::navigate);
    follow(pager_->currentIndex());
    // Page texts and the title hold the language they were made in, so both are made again;
    // follow() comes last to read the pager's index after the pages are replaced.
    whenLanguageChanges(pager_, [this] {
        pager_->remakePages();
        follow(pager_->currentIndex());
    });
}

void DietMealDialog::follow(int index)
{
    const int count = int(meals_.size());
    current_ = count > 0 ? std::clamp(index, 0, count - 1) : 0;
    const QString label = S::current().dietMealLabel();
    const QString position = QStringLiteral("%1/%2").arg(current_ + 1).arg(count);
    // Index 1 of 3 meals gives the position 2/3. With no meals it would read 1/0, so the label
    // then stands alone.
    setTitle(count > 0 ? label + QStringLiteral(" (") + isolated(position) + u')' : label);
    navigation_->setPosition(current_, count);
}

void DietMealDialog::navigate(int step)
{
    // current_ stays as it is here and changes once the pager reports the move. On the last of 3
    // meals, +1 gives target 3 and nothing happens.
    const int target = current_ + step;
    if (target < 0 || target >= int(meals_.size()))
        return;
    pager_->moveTo(target, Pager::Move::Slide);
}

QWidget *DietMealDialog::buildMealPage(int index)
{
    // index must lie within meals_, whose size the pager was given together with this callback.
    // The list is not changed after construction, so the reference holds while the page is built.
    const DietMeal &meal = meals_[std::size_t(index)];

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("dietMealPage%1").arg(index));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the page take the width of the view, which matters as there is no horizontal bar to
    // reach anything wider.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(8);

    // A meal without a name still gets its line, with empty text.
    column->addWidget(boldLine(meal.mealName.value_or(QString()), "mealName", page));

    auto *panelBox = new MealBox(MealBox::Look::Outlined, page);
    panelBox->setObjectName(QStringLiteral("mealNutrients"));
    auto *panelLayout = new QVBoxLayout(panelBox);
    panelLayout->setContentsMargins(8, 8, 8, 8);
    panelLayout->addWidget(totalNutritionsDietExpanded(panelBox, calculateMealNutrients(meal)));
    column->addWidget(panelBox);

    // Options are numbered from 1 on screen, so the first one passes 0 + 1.
    for (std::size_t i = 0; i < meal.mealOptions.size(); ++i)
        column->addWidget(buildOption(meal.mealOptions[i], int(i) + 1, page));
    // Takes up the spare height, so a short meal stays at the top instead of spreading out.
    column->addStretch(1);
    // Done last: a scroll area wants the page's layout in place before it receives the page. From
    // here on it owns the page.
    scroll->setWidget(page);
    return scroll;
}

QWidget *DietMealDialog::buildOption(const DietMealOption &option, int number, QWidget *parent)
{
    auto *block = new QWidget(parent);
    block->setObjectName(QStringLiteral("mealOption"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);

    auto *header = new MealBox(MealBox::Look::Tinted, block);
    header->setObjectName(QStringLiteral("optionHeader"));
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(12, 8, 12, 8);
    headerColumn->setSpacing(6);
    headerColumn->addWidget(
        boldLine(S::current().dietMealOptionsMenuLabel() + u' ' + isolated(QString::number(number)), "optionTitle",
                 header));
    // Calculated from the option itself rather than added up from the cards below, which each look
    // up their own food.
    QWidget *totals = totalNutritionsDiet(header, {}, {.compact = true, .nutrients = calculateFoodNutrients(option)});
    totals->setObjectName(QStringLiteral("optionTotals"));
    headerColumn->addWidget(totals);
    column->addWidget(header);

    for (const DietFood &entry : option.mealFoods())
        column->addWidget(buildFoodCard(entry, block));
    return block;
}

QWidget *DietMealDialog::buildFoodCard(const DietFood &entry, QWidget *parent)
{
    // A missing amount or food id does not skip the entry: the lookup runs with empty text or id
    // 0, and the card is built from what it returns.
    const QString amount = entry.foodAmount.value_or(QString());
    // A copy scaled to the amount: a catalogue download may replace the list.
    const Food food = getFoodByIdCalculated(entry.foodId.value_or(0), amount);

    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("mealFood"));
    card->setProperty(style::kCard, true);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(12);
    QWidget *picture = customImageWidget(food.imageUrlMini(), kPictureRadius, card);
    picture->setObjectName(QStringLiteral("foodPicture"));
    // The picture carries no text of its own, so the food's title names it for assistive tools.
    picture->setAccessibleName(food.title);
    picture->setFixedSize(kPictureSide, kPictureSide);
    row->addWidget(picture, 0, Qt::AlignVCenter);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(6);
    const QString title =
        food.title + QStringLiteral(" (") + isolated(amount + u' ' + S::current().foodSufixGr()) + u')';
    lines->addWidget(boldLine(title, "foodTitle", card));
    QWidget *values = totalNutritionsDiet(card, {}, {.compact = true, .nutrients = foodValues(food)});
    values->setObjectName(QStringLiteral("foodValues"));
    lines->addWidget(values);
    lines->addStretch(1);
    row->addLayout(lines, 1);
    return card;
}

DraggableSheet *openDietMealDialog(QWidget *context, std::vector<DietMeal> meals, int initialIndex)
{
    // Checked before the panel is created, so a null context leaves no dialog behind without an
    // owner.
    if (!context)
        return nullptr;
    return openViewerSheet(context, new DietMealDialog(std::move(meals), initialIndex));
}

} // namespace trevalo
