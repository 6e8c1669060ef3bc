// The meal viewer: title and arrows from the start index, paging, a meal's
// nutrient panel and menus, the food cards with their amounts, and the
// strip and Today entry that open it.

#include "widget/post/diet_meal_dialog_widget.h"

#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "controller/nutrition.h"
#include "generated/intl/messages_all.h"
#include "generated/l10n.h"
#include "routes/page_opener.h"
#include "ui/frame_support.h"
#include "widget/kit/custom_image_widget.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/kit/elided_label.h"
#include "widget/kit/pager.h"
#include "widget/post/nutrition_widgets.h"
#include "widget/post/post_content_strips.h"
#include "widget/post/training_info_item.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <ostream>

namespace test_diet_meal_dialog {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Catalogue ids. SetUp registers the first three as foods, and the tests refer to foods by these
// numbers alone.
constexpr qint64 kOats = 1;
constexpr qint64 kMilk = 2;
constexpr qint64 kHalfKcal = 3; // 55 kcal per 100 g: 5.5 kcal in 10 g
// Not among the foods SetUp loads, so a lookup of this id finds nothing.
constexpr qint64 kMissing = 99;

// The viewer's title at a position such as "2/3"; "" for no meals.
QString titleAt(const char *position)
{
    // With no meals there is no position to give, so the title is the bare word without
    // parentheses.
    if (!*position)
        return QStringLiteral("Meal");
    // Just the position goes through isolated(); the parentheses stay outside it. The expected
    // text has to be put together in the same pieces or the comparison fails on marks that cannot
    // be seen.
    return QStringLiteral("Meal (") + isolated(QString::fromLatin1(position)) + u')';
}

// A food card's line such as "Oats (200 gr)" as shown, the amount isolated.
QString foodLine(const char *plain)
{
    const QString text = QString::fromUtf8(plain);
    // The last " (" is taken, so a food title with parentheses of its own would still be split at
    // the amount.
    const qsizetype open = text.lastIndexOf(QStringLiteral(" ("));
    // For "Oats (200 gr)" open is 4: left(4) is "Oats", mid(6) is "200 gr)" and chopped(1) drops
    // the closing parenthesis, leaving "200 gr" to isolate. An empty amount, "Oats ( gr)", leaves
    // " gr" with its leading space.
    return text.left(open) + QStringLiteral(" (") + isolated(text.mid(open + 2).chopped(1)) + u')';
}

// The nutrient figures are per 100 g, as the expected values further down show. Mind the order of
// the arguments: fats and saturated fats come first here, whereas values() takes them last.
Food food(qint64 id, const char *title, const char *image, qint64 kcal, double fats, double saturated, double proteins,
          double carbohydrates, double sugars)
{
    // Goes through fromJson, so the tests depend on these key names as well as on the numbers.
    return Food::fromJson(Json{{"id", id},
                               {"title", title},
                               {"content", ""},
                               {"featured_image", image},
                               {"alimento_tipo_de_alimento", ""},
                               {"alimento_marca", ""},
                               {"alimento_calorias", kcal},
                               {"alimento_grasas_totales", fats},
                               {"alimento_grasas_saturadas", saturated},
                               {"alimento_proteinas", proteins},
                               {"alimento_hidratos_de_carbono", carbohydrates},
                               {"alimento_azucares", sugars},
                               {"alimento_racion", 100}});
}

// Lets a test write a menu as a braced list of {id, amount} pairs.
DietMealOption option(std::vector<DietFood> foods)
{
    return DietMealOption(std::move(foods));
}

// Without the second argument the meal has no menus at all, which is a different case from one
// menu with no foods.
DietMeal meal(const QString &name, std::vector<DietMealOption> options = {})
{
    return DietMeal(name, std::move(options));
}

// Meals named "Meal 1" to "Meal n", each with one menu of 50 g of oats. The names count from 1
// while the viewer's indexes count from 0; n = 0 gives an empty list.
std::vector<DietMeal> meals(int n)
{
    std::vector<DietMeal> made;
    for (int i = 0; i < n; ++i)
        made.push_back(meal(QStringLiteral("Meal %1").arg(i + 1), {option({{kOats, QStringLiteral("50")}})}));
    return made;
}

// Order: energy, proteins, carbohydrates, sugars, fats, saturated fats. All are doubles, so a
// swapped pair compiles and shows up just as a failed comparison.
NutrientMap values(double kcal, double proteins, double carbohydrates, double sugars, double fats, double saturated)
{
    return NutrientMap{kcal, proteins, carbohydrates, sugars, fats, saturated};
}

// The six texts of a compact nutrient row.
void expectRow(QWidget *row, const NutrientMap &expected, const char *what)
{
    // A failed ASSERT leaves this helper, not the test that called it; the test goes on with its
    // next line.
    ASSERT_NE(row, nullptr) << what;
    // The nutrient keys double as the object names of the items, so a renamed key must change in
    // both places.
    for (const char *key : NutrientMap::keys()) {
        auto *item = row->findChild<NutrientItem *>(QLatin1String(key));
        ASSERT_NE(item, nullptr) << what << " " << key;
        EXPECT_EQ(item->text(), nutrientText(expected, key)) << what << " " << key;
    }
}

class DietMealDialogTest : public ::testing::Test {
protected:
    // Runs once for each suite built on this fixture, the two parameterised ones included, before
    // its first test.
    static void SetUpTestSuite() { useTestFolders(); }

    void SetUp() override
    {
        // The expectations hold literal English texts, so each test starts from reset messages
        // rather than from what an earlier test selected.
        intl::resetMessagesForTests();
        // Oats alone has a picture address, and it points at this machine, so no test depends on
        // an outside server. The empty addresses of the other two make their cards show the logo.
        globalListFoods = {food(kOats, "Oats", "http://127.0.0.1:1/oats.jpg", 389, 6.9, 1.2, 16.9, 66.3, 0.0),
                           food(kMilk, "Milk", "", 42, 1.0, 0.6, 3.4, 5.0, 5.0),
                           food(kHalfKcal, "Broth", "", 55, 0, 0, 0, 0, 0)};
        window.resize(420, 720);
        // Owned by window and as large as it. The openers get base as their starting point, while
        // the tests look for what was opened under window.
        base = new QWidget(&window);
        base->resize(420, 720);
        window.show();
    }

    void TearDown() override
    {
        // findChildren returns a list made beforehand, so deleting the sheets does not disturb the
        // loop. Searching window also catches sheets that were not opened through open().
        for (DraggableSheet *sheet : window.findChildren<DraggableSheet *>())
            delete sheet;
        // What the sheets left for later goes before the foods it may read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The catalogue is global, so a food left here would be visible to the tests of other
        // suites. It goes last, once the widgets that may read it are gone.
        globalListFoods.clear();
    }

    // Opens the viewer in a sheet as the app does and keeps the sheet for the tests that watch it
    // close. The index is passed on unchecked, because the clamping is itself under test.
    DietMealDialog *open(std::vector<DietMeal> list, int index)
    {
        auto *dialog = new DietMealDialog(std::move(list), index);
        sheet = openViewerSheet(base, dialog);
        return dialog;
    }

    // Waits for the slide to end. Call it after each step and before reading page(), so that the
    // checks see the meal the pager has come to rest on.
    static void settlePager(DietMealDialog *d)
    {
        ASSERT_TRUE(waitUntil([d] { return !d->pager()->isSliding(); }));
    }
    static bool backOn(DietMealDialog *d) { return d->navigation()->backButton()->isEnabled(); }
    static bool forwardOn(DietMealDialog *d) { return d->navigation()->forwardButton()->isEnabled(); }
    // Null when there are no meals, so check the count before searching in it.
    static QWidget *page(DietMealDialog *d) { return d->pager()->currentWidget(); }
    static QString text(QWidget *in, const char *name)
    {
        auto *found = in->findChild<ElidedLabel *>(QLatin1String(name));
        return found ? found->text() : QStringLiteral("<none>");
    }
    // Searches the whole tree below the given widget: from a page it finds the foods of all menus,
    // from one menu just that menu's own.
    static QList<QWidget *> named(QWidget *in, const char *name)
    {
        return in->findChildren<QWidget *>(QLatin1String(name));
    }

    QWidget window;
    QWidget *base = nullptr;
    // Becomes null by itself when the sheet is deleted, which lets a test ask about a closed sheet
    // without touching freed memory.
    QPointer<DraggableSheet> sheet;
};

// ---- Title and arrows ---------------------------------------------------------------------------------

struct StartCase {
    const char *name;
    int count;
    // The start as handed to the viewer; it may be negative or past the last meal.
    int index;
    // Counted from 1, unlike index and shown; empty when there are no meals.
    const char *position;
    int shown; // the meal in view
    bool back;
    bool forward;
};

// Makes a failure report the case by name instead of dumping the bytes of the struct.
void PrintTo(const StartCase &c, std::ostream *os) { *os << c.name; }

class DietMealStartTest : public DietMealDialogTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(DietMealStartTest, TitleAndArrowsFollowTheClampedStart)
{
    const StartCase &c = GetParam();
    DietMealDialog *dialog = open(meals(c.count), c.index);
    ASSERT_NE(sheet, nullptr);
    // Title, index and both arrows are checked together because they must agree on the clamped
    // start. With 3 meals and a start of 7 the index becomes 2, the title ends in "3/3", back is
    // on and forward is off.
    EXPECT_EQ(dialog->title(), titleAt(c.position));
    EXPECT_EQ(dialog->currentIndex(), c.shown);
    EXPECT_EQ(backOn(dialog), c.back);
    EXPECT_EQ(forwardOn(dialog), c.forward);
    // The pager holds a page for each meal, whichever one is in view.
    EXPECT_EQ(dialog->pager()->count(), c.count);
    if (c.count > 0) {
        EXPECT_EQ(dialog->pager()->currentIndex(), c.shown);
        EXPECT_EQ(text(page(dialog), "mealName"), QStringLiteral("Meal %1").arg(c.shown + 1));
    } else {
        // The index still reads 0 with an empty list, so a null page is what tells "no meals" from
        // "first meal".
        EXPECT_EQ(page(dialog), nullptr);
        // The notice is looked up by its text and must be visible; a hidden label with the same
        // words does not count.
        bool emptyShown = false;
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            emptyShown = emptyShown || (label->isVisible() && label->text() == "There are no configured meals");
        EXPECT_TRUE(emptyShown);
        // Stepping over nothing does nothing.
        dialog->navigate(1);
        dialog->navigate(-1);
        EXPECT_EQ(dialog->currentIndex(), 0);
    }
}

// Starts inside the list, at both ends and outside it. A start past the end lands on the last meal
// and a negative one on the first; with a single meal both arrows are off.
INSTANTIATE_TEST_SUITE_P(
    Starts, DietMealStartTest,
    ::testing::Values(StartCase{"one_meal", 1, 0, "1/1", 0, false, false},
                      StartCase{"first_of_five", 5, 0, "1/5", 0, false, true},
                      StartCase{"second_of_five", 5, 1, "2/5", 1, true, true},
                      StartCase{"last_of_five", 5, 4, "5/5", 4, true, false},
                      StartCase{"stored_number_past_the_meals", 3, 7, "3/3", 2, true, false},
                      StartCase{"negative_start", 3, -1, "1/3", 0, false, true},
                      StartCase{"one_meal_past_the_end", 1, 5, "1/1", 0, false, false},
                      StartCase{"no_meals", 0, 0, "", 0, false, false},
                      StartCase{"no_meals_any_start", 0, 3, "", 0, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DietMealDialogTest, ArrowsSlideOneMealAndStopAtTheEnds)
{
    // Starts on the last of three, so two steps back reach the other end.
    DietMealDialog *dialog = open(meals(3), 2);
    dialog->navigation()->backButton()->click();
    // Asked before any event is processed: the slide has to begin within the click itself.
    EXPECT_TRUE(dialog->pager()->isSliding()) << "the step is animated";
    settlePager(dialog);
    EXPECT_EQ(dialog->title(), titleAt("2/3"));
    EXPECT_TRUE(backOn(dialog));
    EXPECT_TRUE(forwardOn(dialog));
    EXPECT_EQ(text(page(dialog), "mealName"), "Meal 2");

    dialog->navigation()->backButton()->click();
    settlePager(dialog);
    EXPECT_EQ(dialog->title(), titleAt("1/3"));
    EXPECT_FALSE(backOn(dialog));
    // navigate() is called directly because a disabled button ignores click(), which would leave
    // the lower limit untested.
    dialog->navigate(-1);
    settlePager(dialog);
    EXPECT_EQ(dialog->currentIndex(), 0);
}

// Paging by key moves title and arrows just as the forward button does.
TEST_F(DietMealDialogTest, KeyPagingKeepsTitleAndArrowsInStep)
{
    DietMealDialog *dialog = open(meals(3), 1);
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    // Sent straight to the pager, so the test does not depend on which widget has the focus or
    // whether the window is active.
    QCoreApplication::sendEvent(dialog->pager(), &right);
    settlePager(dialog);
    EXPECT_EQ(dialog->title(), titleAt("3/3"));
    EXPECT_TRUE(backOn(dialog));
    EXPECT_FALSE(forwardOn(dialog));
    EXPECT_EQ(text(page(dialog), "mealName"), "Meal 3");
}

TEST_F(DietMealDialogTest, TheCloseButtonClosesTheSheet)
{
    DietMealDialog *dialog = open(meals(2), 0);
    ASSERT_NE(sheet, nullptr);
    dialog->closeButton()->click();
    // The sheet may be hidden or already deleted by then, and either counts as closed. The null
    // test comes first so that a deleted sheet is not asked whether it is visible.
    EXPECT_TRUE(waitUntil([&] { return sheet.isNull() || !sheet->isVisible(); }));
}

// ---- A meal's page ------------------------------------------------------------------------------------

TEST_F(DietMealDialogTest, AMealWithoutMenusShowsItsNameAndZeros)
{
    DietMealDialog *dialog = open({meal(QStringLiteral("Snack"))}, 0);
    EXPECT_EQ(text(page(dialog), "mealName"), "Snack");
    QWidget *panel = page(dialog)->findChild<QWidget *>(QStringLiteral("mealNutrients"));
    ASSERT_NE(panel, nullptr);
    // With no menus there is nothing to average, and the tiles must then read like a default
    // NutrientMap, not stay blank or show the result of a division by zero.
    const NutrientMap zero;
    for (const char *key : NutrientMap::keys()) {
        auto *tile = panel->findChild<InfoTile *>(QLatin1String(key));
        ASSERT_NE(tile, nullptr) << key;
        EXPECT_EQ(tile->value(), nutrientText(zero, key)) << key;
    }
    EXPECT_TRUE(named(page(dialog), "mealOption").isEmpty());
    EXPECT_TRUE(named(page(dialog), "mealFood").isEmpty());
}

TEST_F(DietMealDialogTest, AMenuWithoutFoodsShowsItsHeaderWithZeroTotals)
{
    // The empty menu comes first on purpose: it must keep its number, so that the menu after it is
    // still "Menu 2".
    DietMealDialog *dialog = open({meal(QStringLiteral("Lunch"), {option({}), option({{kMilk, QStringLiteral("100")}})})}, 0);
    const QList<QWidget *> options = named(page(dialog), "mealOption");
    ASSERT_EQ(options.size(), 2);
    EXPECT_EQ(text(options[0], "optionTitle"), "Menu " + isolated(QStringLiteral("1")));
    expectRow(options[0]->findChild<QWidget *>(QStringLiteral("optionTotals")), NutrientMap{}, "empty menu");
    // Searched inside the first menu, so the milk of the second one is not counted.
    EXPECT_TRUE(named(options[0], "mealFood").isEmpty());
    EXPECT_EQ(text(options[1], "optionTitle"), "Menu " + isolated(QStringLiteral("2")));
    EXPECT_EQ(named(options[1], "mealFood").size(), 1);
}

// The card line, its picture and its values for the amount.
struct FoodCase {
    const char *name;
    // Absent is not the same as unknown: nullopt is a food entry with no id, kMissing an id the
    // catalogue lacks. Both must show the same notice.
    std::optional<qint64> id;
    // The amount is text as stored, so it can be absent, empty or not a number.
    std::optional<QString> amount;
    // Written without isolating marks; foodLine adds them.
    const char *line;
    NutrientMap shown;
    bool logo;
};

void PrintTo(const FoodCase &c, std::ostream *os) { *os << c.name; }

class DietMealFoodTest : public DietMealDialogTest, public ::testing::WithParamInterface<FoodCase> {};

TEST_P(DietMealFoodTest, TheCardShowsTheFoodForItsAmount)
{
    const FoodCase &c = GetParam();
    // One meal, one menu, one food: the card and the menu's totals can then be checked against the
    // same figures.
    DietMealDialog *dialog = open({meal(QStringLiteral("Breakfast"), {option({{c.id, c.amount}})})}, 0);
    const QList<QWidget *> cards = named(page(dialog), "mealFood");
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(text(cards[0], "foodTitle"), foodLine(c.line));
    expectRow(cards[0]->findChild<QWidget *>(QStringLiteral("foodValues")), c.shown, c.name);
    auto *picture = cards[0]->findChild<CustomImageWidget *>(QStringLiteral("foodPicture"));
    ASSERT_NE(picture, nullptr);
    // The picture keeps its size for the logo too, so the card lines stay aligned.
    EXPECT_EQ(picture->size(), QSize(80, 80));
    EXPECT_EQ(picture->shows() == CustomImageWidget::Shows::Logo, c.logo);
    // One food: its menu's totals are its own values.
    expectRow(page(dialog)->findChild<QWidget *>(QStringLiteral("optionTotals")), c.shown, "totals");
}

// 200 g doubles the figures per 100 g: oats give 2 x 389 = 778 kcal and 2 x 16.9 = 33.8 of
// protein. An amount that is no number counts as zero but is still shown as written, and the food
// keeps its title and picture whatever the amount.
INSTANTIATE_TEST_SUITE_P(
    Foods, DietMealFoodTest,
    ::testing::Values(
        FoodCase{"known_food", kOats, QStringLiteral("200"), "Oats (200 gr)",
                 values(778, 33.8, 132.6, 0, 13.8, 2.4), false},
        FoodCase{"food_without_picture_shows_the_logo", kMilk, QStringLiteral("200"), "Milk (200 gr)",
                 values(84, 6.8, 10, 10, 2, 1.2), true},
        FoodCase{"missing_from_the_catalogue", kMissing, QStringLiteral("100"), "Food not available (100 gr)",
                 NutrientMap{}, true},
        FoodCase{"absent_id", std::nullopt, QStringLiteral("100"), "Food not available (100 gr)", NutrientMap{},
                 true},
        FoodCase{"empty_amount_is_zero_grams", kOats, QString(), "Oats ( gr)", NutrientMap{}, false},
        FoodCase{"absent_amount_is_zero_grams", kMilk, std::nullopt, "Milk ( gr)", NutrientMap{}, true},
        FoodCase{"unreadable_amount_is_zero_grams", kMilk, QStringLiteral("lots"), "Milk (lots gr)", NutrientMap{},
                 true}),
    [](const auto &info) { return std::string(info.param.name); });

// A menu's totals add up its foods, the energy of each rounded first; the
// meal's panel shows the mean of its menus.
TEST_F(DietMealDialogTest, MenuTotalsAreSumsAndThePanelTheirMean)
{
    // The first menu tests the sums over different foods, the second the order of rounding and
    // adding.
    const DietMeal lunch = meal(QStringLiteral("Lunch"),
                                {option({{kOats, QStringLiteral("200")}, {kMilk, QStringLiteral("200")}}),
                                 option({{kHalfKcal, QStringLiteral("10")},
                                         {kHalfKcal, QStringLiteral("10")},
                                         {kHalfKcal, QStringLiteral("10")}})});
    DietMealDialog *dialog = open({lunch}, 0);
    const QList<QWidget *> options = named(page(dialog), "mealOption");
    ASSERT_EQ(options.size(), 2);
    EXPECT_EQ(named(options[0], "mealFood").size(), 2);
    EXPECT_EQ(named(options[1], "mealFood").size(), 3);
    // Oats plus milk at 200 g each: 778 + 84 = 862 kcal, 33.8 + 6.8 = 40.6 proteins, 132.6 + 10 =
    // 142.6 carbohydrates, 13.8 + 2 = 15.8 fats.
    const NutrientMap first = values(862, 40.6, 142.6, 10, 15.8, 3.6);
    expectRow(options[0]->findChild<QWidget *>(QStringLiteral("optionTotals")), first, "first menu");
    // 3 x round(5.5) = 18, not round(16.5) = 17.
    expectRow(options[1]->findChild<QWidget *>(QStringLiteral("optionTotals")), values(18, 0, 0, 0, 0, 0),
              "second menu");
    // expectRow builds its expected text with nutrientText, so a mistake in that function would
    // pass there. This literal fixes the format and the conversion: 18 kcal at about 4.18 kJ each
    // is 75 kJ.
    auto *calories = options[1]->findChild<QWidget *>(QStringLiteral("optionTotals"))
                         ->findChild<NutrientItem *>(QStringLiteral("calories"));
    ASSERT_NE(calories, nullptr);
    EXPECT_EQ(calories->text(), "75 kJ / 18 Kcal");

    QWidget *panel = page(dialog)->findChild<QWidget *>(QStringLiteral("mealNutrients"));
    ASSERT_NE(panel, nullptr);
    const NutrientMap mean = calculateMealNutrients(lunch);
    // The energy of the mean is checked by plain arithmetic, 880 / 2 = 440, because the tiles
    // below are compared with the result of the same function.
    EXPECT_EQ(mean.calories, (862 + 18) / 2.0);
    for (const char *key : NutrientMap::keys()) {
        auto *tile = panel->findChild<InfoTile *>(QLatin1String(key));
        ASSERT_NE(tile, nullptr) << key;
        EXPECT_EQ(tile->value(), nutrientText(mean, key)) << key;
    }
}

// ---- Who opens it -------------------------------------------------------------------------------------

TEST_F(DietMealDialogTest, TheOpenerShowsTheViewerAtTheGivenMeal)
{
    // Does not go through open(), so the fixture's sheet stays null here and the dialog is looked
    // up under window instead.
    pages::openDietMealViewer(base, meals(4), 2);
    auto *dialog = window.findChild<DietMealDialog *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), titleAt("3/4"));
    EXPECT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
}

TEST_F(DietMealDialogTest, ATapOnAMealOfTheDietStripOpensTheViewerThere)
{
    auto *strip = new DietMealContainer(meals(3), base);
    strip->resize(400, DietMealContainer::kHeight);
    strip->show();
    // The tile is waited for, not assumed to exist as soon as the strip is shown.
    ASSERT_TRUE(waitUntil([&] { return strip->tile(1) != nullptr; }));
    auto *tile = qobject_cast<StripTile *>(strip->tile(1));
    ASSERT_NE(tile, nullptr);
    // The signal is emitted directly, which leaves the recognition of a tap out of this test and
    // checks what the strip does with one.
    Q_EMIT tile->tapped();
    auto *dialog = window.findChild<DietMealDialog *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->currentIndex(), 1);
    EXPECT_EQ(dialog->title(), titleAt("2/3"));
    // The viewer gets the whole list and not just the tapped meal, so the user can page on from
    // there.
    EXPECT_EQ(dialog->meals().size(), 3u);
}

} // namespace

} // namespace test_diet_meal_dialog
