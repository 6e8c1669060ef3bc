/*
 * Checks how nutrient amounts become text and how the compact group, the expanded panel and the
 * training tile present them. Widgets are built without a parent and held by unique_ptr, and they
 * are measured without being shown, by setting sizes and activating layouts directly. Items are
 * found by object name, which doubles as the nutrient's key. Totals come either from values passed
 * in or from meals looked up in the global food list, so the fixture empties that list after each
 * test.
 */
#include "widget/post/nutrition_widgets.h"

#include "controller/global_variables.h"
#include "generated/intl/messages_all.h"
#include "generated/l10n.h"
#include "widget/post/training_info_item.h"

#include <QGridLayout>
#include <QLayout>

#include <gtest/gtest.h>

#include <memory>

namespace test_nutrition_widgets {

using namespace trevalo;

namespace {

class NutritionWidgets : public ::testing::Test {
protected:
    void SetUp() override { intl::resetMessagesForTests(); }
    // The food list is global and outlives the fixture. A food left in it could change the sums of
    // a later test.
    void TearDown() override { globalListFoods.clear(); }
};

// Returns a marker text instead of null when the item is absent, so the comparison fails with the
// missing key in its message rather than crashing.
QString itemText(QWidget *group, const char *key)
{
    auto *item = group->findChild<NutrientItem *>(QString::fromLatin1(key));
    return item ? item->text() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(key));
}

} // namespace

TEST_F(NutritionWidgets, EnergyAndGramTexts)
{
    // One kilocalorie is 4.184 kJ, and the kilojoules come from the unrounded figure. For 119.6
    // that is 500.4064, shown as 500, whereas the rounded 120 would give 502.08. Each number is
    // rounded on its own for display.
    struct EnergyCase {
        double kcal;
        const char *text;
    } energy[] = {
        {250, "1046 kJ / 250 Kcal"},
        {0, "0 kJ / 0 Kcal"},
        {1, "4 kJ / 1 Kcal"},
        {100.5, "420 kJ / 101 Kcal"},  // 420.492 kJ; half a kilocalorie rounds up
        {2499.6, "10458 kJ / 2500 Kcal"}, // 10458.3264 kJ
        {119.6, "500 kJ / 120 Kcal"},  // 500.4064 kJ
    };
    for (const EnergyCase &c : energy)
        EXPECT_EQ(nutrientEnergyText(c.kcal), QString::fromUtf8(c.text)) << c.kcal;

    // Grams keep two decimals, zeros included, and are rounded rather than cut: 2.999 becomes
    // 3.00. Thousands get no separator.
    struct GramCase {
        double grams;
        const char *text;
    } grams[] = {
        {12.5, "12.50 gr"}, {0, "0.00 gr"}, {3.14159, "3.14 gr"}, {2.999, "3.00 gr"}, {1234.5, "1234.50 gr"},
    };
    for (const GramCase &c : grams)
        EXPECT_EQ(nutrientGramsText(c.grams), QString::fromUtf8(c.text)) << c.grams;
}

TEST_F(NutritionWidgets, GroupShowsTheSixValuesInOrder)
{
    NutrientMap values;
    values.calories = 250;
    values.carbohydrates = 30.25;
    values.sugarCarbohydrates = 4;
    values.totalFats = 9.999;
    values.saturedFats = 1.5;
    // No proteins given: they count as 0.
    std::unique_ptr<QWidget> group(totalNutritionsDiet(nullptr, {}, {.nutrients = values}));

    EXPECT_EQ(itemText(group.get(), "calories"), "1046 kJ / 250 Kcal");
    EXPECT_EQ(itemText(group.get(), "proteins"), "0.00 gr");
    EXPECT_EQ(itemText(group.get(), "carbohydrates"), "30.25 gr");
    EXPECT_EQ(itemText(group.get(), "sugarCarbohydrates"), "4.00 gr");
    EXPECT_EQ(itemText(group.get(), "totalFats"), "10.00 gr");
    EXPECT_EQ(itemText(group.get(), "saturedFats"), "1.50 gr");

    // The order is read from the layout, not from the widget's children, since the layout decides
    // where an item appears.
    QStringList order;
    for (int i = 0; i < group->layout()->count(); ++i)
        order << group->layout()->itemAt(i)->widget()->objectName();
    EXPECT_EQ(order, QStringList({"calories", "proteins", "carbohydrates", "sugarCarbohydrates", "totalFats",
                                  "saturedFats"}));
}

TEST_F(NutritionWidgets, GroupSumsTheMealsWhenNoValuesAreGiven)
{
    // The food's figures are for an amount of 100. The meal below refers to it by id 7 and takes
    // 50, so each figure is halved: 380 kcal gives 190, which is 794.96 kJ and shows as 795, and
    // 13.5 g of protein gives 6.75.
    globalListFoods = {Food::fromJson(Json{{"id", 7},
                                           {"title", "Oats"},
                                           {"alimento_calorias", 380},
                                           {"alimento_proteinas", 13.5},
                                           {"alimento_hidratos_de_carbono", 60},
                                           {"alimento_azucares", 1},
                                           {"alimento_grasas_totales", 7},
                                           {"alimento_grasas_saturadas", 1.5}})};
    const std::vector<DietMeal> meals{
        DietMeal(QStringLiteral("Breakfast"), {DietMealOption(std::vector<DietFood>{DietFood(7, "50")})}),
    };
    std::unique_ptr<QWidget> group(totalNutritionsDiet(nullptr, meals));
    EXPECT_EQ(itemText(group.get(), "calories"), "795 kJ / 190 Kcal");
    EXPECT_EQ(itemText(group.get(), "proteins"), "6.75 gr");
    EXPECT_EQ(itemText(group.get(), "saturedFats"), "0.75 gr");

    // Given values win over the meals.
    std::unique_ptr<QWidget> given(totalNutritionsDiet(nullptr, meals, {.nutrients = NutrientMap{}}));
    // The map holds nothing but defaults, yet it still wins: what counts is that values were
    // given, not that they differ from zero.
    EXPECT_EQ(itemText(given.get(), "calories"), "0 kJ / 0 Kcal");
}

TEST_F(NutritionWidgets, GroupWrapsWithTheFreeSpaceBetweenItems)
{
    std::unique_ptr<QWidget> group(totalNutritionsDiet(nullptr, {}, {.nutrients = NutrientMap{}}));
    QLayout *layout = group->layout();
    // The size hint serves as the width of all six items on one line. The widths below derive from
    // it, so the test doesn't depend on the font in use.
    const int oneLine = layout->sizeHint().width();

    // Room for everything: one line, first item at the left, last at the right.
    layout->setGeometry(QRect(0, 0, oneLine + 100, group->heightForWidth(oneLine + 100)));
    const QRect first = layout->itemAt(0)->geometry();
    const QRect last = layout->itemAt(5)->geometry();
    EXPECT_EQ(first.left(), 0);
    // QRect::right() is left + width - 1, so the last pixel of a line of width w is w - 1. The 100
    // spare pixels must lie between the items, not after the last one.
    EXPECT_EQ(last.right(), oneLine + 100 - 1);
    EXPECT_EQ(first.top(), last.top());

    // Half the room: more lines, taller.
    const int narrow = oneLine / 2;
    EXPECT_GT(group->heightForWidth(narrow), group->heightForWidth(oneLine + 100));
    // The geometry is set on the layout itself, because a hidden widget wouldn't lay out its items
    // on its own.
    layout->setGeometry(QRect(0, 0, narrow, group->heightForWidth(narrow)));
    EXPECT_GT(layout->itemAt(5)->geometry().top(), layout->itemAt(0)->geometry().top());
    // Wrapping alone isn't enough: each item must also end inside the narrow width.
    for (int i = 0; i < 6; ++i)
        EXPECT_LE(layout->itemAt(i)->geometry().right(), narrow - 1) << i;
}

TEST_F(NutritionWidgets, ExpandedPanelPlacesLabelledItemsInTwoRows)
{
    NutrientMap values;
    values.calories = 250;
    values.proteins = 12.5;
    values.carbohydrates = 1;
    values.sugarCarbohydrates = 2;
    values.totalFats = 3;
    values.saturedFats = 4;
    std::unique_ptr<QWidget> panel(totalNutritionsDietExpanded(nullptr, values));
    auto *grid = qobject_cast<QGridLayout *>(panel->layout());
    // Stops here when the layout is no grid, since everything below looks cells up through this
    // pointer.
    ASSERT_NE(grid, nullptr);

    const S &s = S::current();
    // Expected labels are taken from the current translations, while the values are fixed texts.
    // Position, key, value and label are checked together, so two swapped tiles are noticed.
    struct Cell {
        int row, column;
        const char *key;
        QString value, label;
    } cells[] = {
        {0, 0, "calories", "1046 kJ / 250 Kcal", s.foodInformationCalories()},
        {0, 1, "totalFats", "3.00 gr", s.foodInformationTotalFats()},
        {0, 2, "saturedFats", "4.00 gr", s.foodInformationSaturedFats()},
        {1, 0, "proteins", "12.50 gr", s.foodInformationProteins()},
        {1, 1, "carbohydrates", "1.00 gr", s.foodInformationCarbohydrates()},
        {1, 2, "sugarCarbohydrates", "2.00 gr", s.foodInformationSuggars()},
    };
    for (const Cell &c : cells) {
        auto *tile = dynamic_cast<InfoTile *>(grid->itemAtPosition(c.row, c.column)->widget());
        ASSERT_NE(tile, nullptr) << c.key;
        EXPECT_EQ(tile->objectName(), QString::fromLatin1(c.key));
        EXPECT_EQ(tile->value(), c.value) << c.key;
        EXPECT_EQ(tile->label(), c.label) << c.key;
    }
    // Pins one label to its actual text. The loop compares translations with translations and
    // would accept any wording.
    EXPECT_EQ(s.foodInformationSuggars(), "Sugars");

    // Three equal columns whatever the texts.
    panel->resize(600, panel->heightForWidth(600));
    // The panel is never shown, so the layout has to be run by hand before the cell rectangles
    // mean anything.
    grid->activate();
    const int width0 = grid->cellRect(0, 0).width();
    // One pixel of difference is allowed, because the width left after the spacing need not divide
    // evenly by three.
    EXPECT_NEAR(grid->cellRect(0, 1).width(), width0, 1);
    EXPECT_NEAR(grid->cellRect(0, 2).width(), width0, 1);
}

TEST_F(NutritionWidgets, TrainingInfoTile)
{
    std::unique_ptr<QWidget> tile(
        buildTrainingInfoItem(nullptr, QStringLiteral(":/assets/nutricion/calories.svg"), "45", "Minutes"));
    // The builder returns a plain QWidget. The cast shows that it is the same kind of tile as in
    // the expanded panel and gives access to its value and label.
    auto *info = dynamic_cast<InfoTile *>(tile.get());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->value(), "45");
    EXPECT_EQ(info->label(), "Minutes");
}

} // namespace test_nutrition_widgets
