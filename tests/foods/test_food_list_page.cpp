/*
 * Checks the food catalogue from its plain functions up to the page and its picture loading. Table
 * tests run search, type filter, sorting and column counts on fixed data without a page. The page
 * tests put a small catalogue into the globals first and then open a page, which takes its own
 * copy, and go through search, layout, the filter sheet, selection and waiting for a download.
 * Results of a selection come back through a task that ends when the page closes. The last tests
 * drive the catalogue model alone, with a fetch held back until the test releases it.
 */
#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "generated/intl/messages_all.h"
#include "generated/l10n.h"
#include "page/foods/food_list_page.h"
#include "start_app.h"
#include "page/foods/food_page.h"
#include "routes/navigator.h"
#include "support/catalogue_page_fixture.h"
#include "support/painted_reading.h"
#include "support/run_task.h"
#include "support/warning_catcher.h"
#include "ui/frame_support.h"
#include "widget/kit/draggable_sheet.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QMouseEvent>
#include <QTimer>

#include <QCoro/QCoroTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace test_food_list_page {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Starts from an empty food and fills the fields that the filter, the sorting and the cards are
// tested on. What is not passed keeps its empty value.
Food food(int id, const QString &title, const QString &type = QStringLiteral("Otros"), qint64 kcal = 100,
          double fats = 1.0)
{
    Food f = Food::empty();
    f.id = id;
    f.title = title;
    f.alimentoTipoDeAlimento = type;
    f.alimentoCalorias = kcal;
    f.alimentoGrasasTotales = fats;
    return f;
}

// Seven foods: accents, case, a leading Ñ and a leading capital Z.
std::vector<Food> smallCatalogue()
{
    // Ids run from 1 to 8 in list order, so a food's index is its id less one. No two foods share
    // a title, an energy or a fats value, which leaves each sort order tested here with a single
    // right answer. Changing an entry shifts the expected ids and counts in many tests below.
    return {
        food(1, QStringLiteral("arroz blanco"), QStringLiteral("Cereales y Pasta"), 130, 0.3),
        food(2, QStringLiteral("Zumo de naranja"), QStringLiteral("Bebidas y Refrescos"), 45, 0.2),
        food(3, QStringLiteral("Ñame"), QStringLiteral("Verduras y Hortalizas"), 118, 0.17),
        food(4, QStringLiteral("zanahoria"), QStringLiteral("Verduras y Hortalizas"), 41, 0.24),
        food(5, QStringLiteral("Café solo"), QStringLiteral("Bebidas y Refrescos"), 2, 0.0),
        food(6, QStringLiteral("CAFÉ con leche"), QStringLiteral("Bebidas y Refrescos"), 52, 1.9),
        food(7, QStringLiteral("aceite de oliva"), QStringLiteral("Aceites y Grasas"), 900, 100.0),
        food(8, QStringLiteral("cafe de olla"), QStringLiteral("Bebidas y Refrescos"), 30, 0.1),
    };
}

// Turns rows, which are indexes into the snapshot, into food ids and keeps their order. The tables
// can then name foods whatever their position.
std::vector<int> ids(const FoodSnapshot &foods, const std::vector<int> &rows)
{
    std::vector<int> out;
    for (int row : rows)
        out.push_back(int(foods.at(row).id));
    return out;
}

// One row of the filter table. The name becomes part of the test's name, so it must be unique and
// made of letters, digits and underscores.
struct FilterCase {
    const char *name;
    QString search;
    QString type;
    QString sort;
    // Food ids in the order shown, not rows.
    std::vector<int> expected;
};

class FoodFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FoodFilterTest, FiltersAndSortsTheCatalogue)
{
    const FilterCase &c = GetParam();
    const auto foods = makeFoodSnapshot(smallCatalogue());
    // The search goes through searchKey() first, which is why "CAFÉ" and "cafe" find the same
    // foods. The type is passed as it is and has to match to the letter.
    EXPECT_EQ(ids(*foods, filterFoods(*foods, searchKey(c.search), c.type, c.sort)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FoodFilterTest,
    ::testing::Values(
        // Code-unit order: capitals first, a leading Ñ after every plain letter.
        FilterCase{"all_name_asc", "", "Todos", "name_asc", {6, 5, 2, 7, 1, 8, 4, 3}},
        FilterCase{"all_name_desc", "", "Todos", "name_desc", {3, 4, 8, 1, 7, 2, 5, 6}},
        FilterCase{"plain_search_finds_accented_and_capitals", "cafe", "Todos", "name_asc", {6, 5, 8}},
        FilterCase{"accented_capital_search_finds_plain", "CAFÉ", "Todos", "name_asc", {6, 5, 8}},
        FilterCase{"search_inside_title", "OLLA", "Todos", "name_asc", {8}},
        FilterCase{"nothing_matches", "pizza", "Todos", "name_asc", {}},
        // The end of one title and the start of the next are no match.
        FilterCase{"no_match_across_two_titles", "cozu", "Todos", "name_asc", {}},
        FilterCase{"match_at_a_titles_end", "anco", "Todos", "name_asc", {1}},
        FilterCase{"one_letter_in_several_titles", "z", "Todos", "name_asc", {2, 1, 4}},
        FilterCase{"a_title_matching_twice_counts_once", "a", "Verduras y Hortalizas", "name_asc", {4, 3}},
        FilterCase{"type_exact", "", "Verduras y Hortalizas", "name_asc", {4, 3}},
        FilterCase{"type_and_search", "cafe", "Bebidas y Refrescos", "calories_desc", {6, 8, 5}},
        FilterCase{"type_needs_exact_key", "", "bebidas y refrescos", "name_asc", {}},
        FilterCase{"calories_desc", "", "Todos", "calories_desc", {7, 1, 3, 6, 2, 4, 8, 5}},
        FilterCase{"calories_asc", "", "Todos", "calories_asc", {5, 8, 4, 2, 6, 3, 1, 7}},
        FilterCase{"fats_asc_zero_first", "", "Todos", "fats_asc", {5, 8, 3, 2, 4, 1, 6, 7}},
        FilterCase{"fats_desc", "", "Todos", "fats_desc", {7, 6, 1, 4, 2, 3, 8, 5}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FoodSortKeys, OfferTheTenKeysInTableOrder)
{
    QStringList keys;
    for (const FoodSortKey &entry : foodSortKeys())
        keys << entry.key;
    // The order is a contract with the filter sheet, whose test picks calories_desc by its index
    // 2.
    EXPECT_EQ(keys, (QStringList{"name_asc", "name_desc", "calories_desc", "calories_asc", "protein_desc",
                                 "protein_asc", "carbs_desc", "carbs_asc", "fats_desc", "fats_asc"}));
    // A plus marks a descending order and a minus an ascending one: index 2 is calories_desc and
    // index 9 is fats_asc.
    EXPECT_EQ(foodSortKeys()[2].label, QLatin1Char('+') + S::current().foodInformationCalories());
    EXPECT_EQ(foodSortKeys()[9].label, QLatin1Char('-') + S::current().foodInformationTotalFats());
}

TEST(FoodCardTexts, EnergyAndGrams)
{
    Food f = food(1, QStringLiteral("x"), QStringLiteral("Otros"), 52);
    // 52 Kcal at 4.184 kJ each make 217.57 kJ, shown as the whole number 218.
    EXPECT_EQ(foodEnergyText(f), QStringLiteral("218 kJ / 52 Kcal"));
    // A whole number still gets one decimal, while 0.17 below keeps both of its own.
    EXPECT_EQ(foodGramsText(3), QStringLiteral("3.0"));
    EXPECT_EQ(foodGramsText(12.5), QStringLiteral("12.5"));
    EXPECT_EQ(foodGramsText(0.17), QStringLiteral("0.17"));
}

// A list card's energy and grams keep their digits in order in either
// direction; in English the grams follow the number.
TEST(FoodCardTexts, ReadAsTypedInEitherDirection)
{
    // The four values differ, so a card that swapped two nutrients would fail.
    Food f = food(1, QStringLiteral("x"), QStringLiteral("Otros"), 52, 3);
    f.alimentoProteinas = 12.5;
    f.alimentoHidratosDeCarbono = 0.17;
    struct Case {
        const char *code;
        Qt::LayoutDirection direction;
        std::vector<const char *> values; // energy, proteins, carbohydrates, fats
    };
    for (const Case &c : {Case{"en", Qt::LeftToRight, {"218", "12.5 g", "0.17 g", "3.0 g"}},
                          Case{"ar", Qt::RightToLeft, {"218", "12.5", "0.17", "3.0"}}}) {
        SCOPED_TRACE(c.code);
        // Language and layout direction belong to the whole process. Both have to change together
        // here, and both are put back after the loop.
        S::load(AppLocale{QString::fromLatin1(c.code), std::nullopt, std::nullopt});
        QGuiApplication::setLayoutDirection(c.direction);
        const QStringList texts = foodCardNutrientTexts(f);
        // Stops before the loop if the count is wrong, since the loop indexes the texts by number.
        ASSERT_EQ(texts.size(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(paintedReadsAsTyped(texts[i], QString::fromUtf8(c.values[std::size_t(i)]), QFont()))
                << texts[i].toStdString();
    }
    // Tests further down spell out English titles beginning with "Foods (", so neither Arabic nor
    // the right-to-left direction may stay behind.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    intl::resetMessagesForTests();
}

// Shared by the grid and the list tables: a width in pixels and the number of columns expected for
// it.
struct ColumnCase {
    int width;
    int columns;
};

class GridColumnsTest : public ::testing::TestWithParam<ColumnCase> {};
TEST_P(GridColumnsTest, FollowTheWindowWidthAlone)
{
    EXPECT_EQ(catalogue::gridColumns(GetParam().width), GetParam().columns);
}
// There is one step, between 759 and 760. The case of 1920 shows that a very wide window gets no
// more than 8 columns, and 300 that a narrow one keeps its 4.
INSTANTIATE_TEST_SUITE_P(Table, GridColumnsTest,
                         ::testing::Values(ColumnCase{759, 4}, ColumnCase{760, 8}, ColumnCase{1920, 8},
                                           ColumnCase{420, 4}, ColumnCase{300, 4}));

class ListColumnsTest : public ::testing::TestWithParam<ColumnCase> {};
TEST_P(ListColumnsTest, FitWhole300PixelColumnsAndNeverNone)
{
    EXPECT_EQ(catalogue::listColumns(GetParam().width), GetParam().columns);
}
// Whole columns of 300 pixels: 599 / 300 gives 1 and 600 / 300 gives 2. For 250 and 0 the division
// gives 0, which is raised to 1.
INSTANTIATE_TEST_SUITE_P(Table, ListColumnsTest,
                         ::testing::Values(ColumnCase{599, 1}, ColumnCase{600, 2}, ColumnCase{900, 3},
                                           ColumnCase{250, 1}, ColumnCase{0, 1}));

// The fixture behind the page tests. The base class supplies the navigator, open() and the
// recorded snack messages; this one looks after the catalogue globals.
class FoodListPageTest : public CataloguePageFixture<FoodListPage> {
protected:
    void SetUp() override
    {
        // Filled before a page can open, because a page takes its copy of the catalogue when it
        // opens.
        globalListFoods = smallCatalogue();
        globalLoadingFoods = false;
        showNavigator();
    }

    void TearDown() override
    {
        // The pages are closed before the catalogue is emptied, so that no open page is left to
        // react to it.
        closeNavigator();
        globalListFoods.clear();
        globalLoadingFoods = false;
    }
};

TEST_F(FoodListPageTest, OpensWithTheDefaultsAndCountsTheShownFoods)
{
    // With both flags false the page is for browsing: there is no confirm button and a tap opens
    // the details. The first flag allows choosing several foods, the second returns the first food
    // tapped.
    FoodListPage *page = open(false, false);
    EXPECT_FALSE(page->isWaiting());
    EXPECT_EQ(page->sortKey(), QStringLiteral("name_asc"));
    EXPECT_EQ(page->typeFilter(), QStringLiteral("Todos"));
    EXPECT_TRUE(page->isGridLayout());
    EXPECT_EQ(page->confirmButton(), nullptr);
    EXPECT_EQ(page->title(), QStringLiteral("Foods (") + isolated(QStringLiteral("8")) + u')');

    // Finds foods 5, 6 and 8, so the title counts the foods shown and not the whole catalogue.
    page->searchField()->setText(QStringLiteral("cafe"));
    EXPECT_EQ(page->title(), QStringLiteral("Foods (") + isolated(QStringLiteral("3")) + u')');
    page->searchField()->setText(QStringLiteral("pizza"));
    EXPECT_EQ(page->title(), QStringLiteral("Foods (") + isolated(QStringLiteral("0")) + u')');
    EXPECT_EQ(page->view()->model()->rowCount(), 0);
}

TEST_F(FoodListPageTest, TheClearButtonEmptiesTheSearchAndTurnsBackIntoTheSearchIcon)
{
    FoodListPage *page = open(false, false);
    auto *clear = page->searchField()->findChild<QAction *>(QStringLiteral("clearSearch"));
    ASSERT_NE(clear, nullptr);
    EXPECT_FALSE(clear->isVisible());
    page->searchField()->setText(QStringLiteral("zumo"));
    EXPECT_TRUE(clear->isVisible());
    EXPECT_EQ(page->shownCount(), 1);
    // Triggering the action stands for a click on the icon in the field. All 8 foods come back
    // because no type filter is set.
    clear->trigger();
    EXPECT_EQ(page->searchText(), QString());
    EXPECT_FALSE(clear->isVisible());
    EXPECT_EQ(page->shownCount(), 8);
}

TEST_F(FoodListPageTest, TheLayoutToggleSwitchesLayoutAndColumns)
{
    FoodListPage *page = open(false, false);
    // The grid takes its columns from the width of the window, so 759 and 760 are set on the
    // navigator and not on the view.
    navigator->resize(759, 700);
    EXPECT_TRUE(waitUntil([&] { return page->view()->columns() == 4; }));
    EXPECT_EQ(page->view()->columns(), 4);
    navigator->resize(760, 700);
    EXPECT_TRUE(waitUntil([&] { return page->view()->columns() == 8; }));
    EXPECT_EQ(page->view()->columns(), 8);
    const QSize grid = page->view()->cellSize();
    // A grid cell is 0.7 times as wide as it is high. The tolerance covers rounding to whole
    // pixels.
    EXPECT_NEAR(grid.width() / double(grid.height()), 0.7, 0.02);

    page->layoutButton()->click();
    EXPECT_FALSE(page->isGridLayout());
    // The list, unlike the grid, counts its columns from the width of its own viewport.
    const int available = page->view()->viewport()->width();
    EXPECT_EQ(page->view()->columns(), catalogue::listColumns(available));
    const QSize list = page->view()->cellSize();
    EXPECT_NEAR(list.width() / double(list.height()), 4.0, 0.05);
    page->layoutButton()->click();
    EXPECT_TRUE(page->isGridLayout());
}

// The cells the view really lays out: the first row holds `columns` cards
// from the top, the next card starts the second row.
void expectRowsOf(CatalogueView *view, int columns)
{
    // Measured in viewport coordinates, so 0 means the upper edge as long as the view is not
    // scrolled.
    auto top = [&](int row) { return view->visualRect(view->model()->index(row, 0)).top(); };
    EXPECT_EQ(top(0), 0) << "no empty first row";
    EXPECT_EQ(top(columns - 1), 0) << columns;
    // With 8 foods in 8 columns there is no second row, and the next index would not exist.
    if (columns < view->model()->rowCount()) {
        EXPECT_EQ(top(columns), view->cellSize().height()) << columns;
    }
}

TEST_F(FoodListPageTest, EveryRowHoldsItsColumns)
{
    FoodListPage *page = open(false, false);
    // Below 760, the least width of the window too.
    for (const int width : {StartApp::kMinimumSize.width(), 420, 759}) {
        navigator->resize(width, 700);
        // The width is part of the condition because the column count is 4 at all three sizes. On
        // its own it would be met before the new size had arrived.
        ASSERT_TRUE(waitUntil([&] { return navigator->width() == width && page->view()->columns() == 4; }));
        expectRowsOf(page->view(), 4);
    }
    page->layoutButton()->click();
    for (const int width : {420, 700, 1000}) {
        navigator->resize(width, 700);
        // The list has taken the new width: its columns are those of that width.
        ASSERT_TRUE(waitUntil([&] {
            CatalogueView *view = page->view();
            return navigator->width() == width &&
                   view->columns() == catalogue::listColumns(view->viewport()->width());
        }));
        expectRowsOf(page->view(), page->view()->columns());
    }
}

TEST_F(FoodListPageTest, TheListDecidesOnItsOwnWidth)
{
    FoodListPage *page = open(false, false);
    page->layoutButton()->click();
    CatalogueView *view = page->view();
    // What the window is wider than the viewport. Adding it to the wanted width puts the viewport
    // exactly on the limits of 599, 600 and 900.
    const int frame = navigator->width() - view->viewport()->width();
    for (const ColumnCase c : {ColumnCase{599, 1}, ColumnCase{600, 2}, ColumnCase{900, 3}}) {
        navigator->resize(c.width + frame, 700);
        // An exact match is needed, since one pixel decides between one column and two.
        ASSERT_TRUE(waitUntil([&] { return view->viewport()->width() == c.width; }));
        EXPECT_EQ(view->columns(), c.columns) << c.width;
    }
}

TEST_F(FoodListPageTest, TheFilterSheetSetsOrderAndTypeAndRestoreKeepsTheSearch)
{
    FoodListPage *page = open(false, false);
    page->searchField()->setText(QStringLiteral("a"));
    page->filterButton()->click();
    DraggableSheet *sheet = page->filterSheet();
    ASSERT_NE(sheet, nullptr);
    auto *order = sheet->findChild<QComboBox *>(QStringLiteral("orderDropDown"));
    auto *type = sheet->findChild<QComboBox *>(QStringLiteral("typeDropDown"));
    ASSERT_TRUE(order && type);
    EXPECT_EQ(order->count(), 10);
    // The entry for all types comes first, followed by twelve types.
    EXPECT_EQ(type->count(), 13);
    EXPECT_EQ(type->itemText(0), S::current().dropdownAll());

    order->setCurrentIndex(2);
    // Setting the index from code does not emit activated(), which a combo box keeps for choices
    // made by the user. The test emits it so that the page sees a choice.
    Q_EMIT order->activated(2);
    EXPECT_EQ(page->sortKey(), QStringLiteral("calories_desc"));
    // Found by the key stored with the entry, as the text shown depends on the language.
    const int drinks = type->findData(QStringLiteral("Bebidas y Refrescos"));
    type->setCurrentIndex(drinks);
    Q_EMIT type->activated(drinks);
    EXPECT_EQ(page->typeFilter(), QStringLiteral("Bebidas y Refrescos"));
    // Four drinks contain an "a" once accents are folded: 6 (52), 2 (45), 8 (30) and 5 (2). By
    // falling energy, 6 leads.
    EXPECT_EQ(page->filteredFoods().front().id, 6) << "choices apply behind the sheet";

    sheet->findChild<QPushButton *>(QStringLiteral("restoreButton"))->click();
    EXPECT_EQ(page->sortKey(), QStringLiteral("name_asc"));
    EXPECT_EQ(page->typeFilter(), QStringLiteral("Todos"));
    EXPECT_EQ(page->searchText(), QStringLiteral("a"));
    // The sheet is deleted through a deferred delete event. It is delivered by hand here, since
    // the test is not inside an event loop that would do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(page->filterSheet(), nullptr) << "the sheet closed";
}

TEST_F(FoodListPageTest, MultiSelectReturnsIdsInPickOrderIncludingHiddenOnes)
{
    // Holds the task of the opened page. It ends with the page's result when the page closes.
    std::optional<QCoro::Task<QVariant>> result;
    FoodListPage *page = open(true, false, &result);
    ASSERT_NE(page->confirmButton(), nullptr);
    // Shown order: 6 5 2 7 1 8 4 3.
    page->tapRow(1); // 5
    // The choice grows as 5, then 5 1, then 1, then 1 6, and last 1 6 5. Taking a food out and
    // choosing it again moves it to the end.
    page->tapRow(4); // 1
    page->tapRow(1); // 5 again: unchosen
    page->tapRow(0); // 6
    page->tapRow(1); // 5 again: goes last
    EXPECT_EQ(page->confirmButton()->text(), "Confirm (" + isolated(QStringLiteral("3")) + u')');
    // isChosen() takes a row, not an id: row 1 shows food 5, and row 2 shows food 2, which was
    // never tapped.
    EXPECT_TRUE(page->model()->isChosen(1));
    EXPECT_FALSE(page->model()->isChosen(2));
    page->searchField()->setText(QStringLiteral("zumo")); // hides every choice
    // Food 2 alone is on show now and it is not chosen, so the three ids have to come from the
    // remembered choice and not from the visible rows.
    page->confirmButton()->click();
    EXPECT_EQ(resultOf(result).value<QList<int>>(), (QList<int>{1, 6, 5}));
}

TEST_F(FoodListPageTest, ConfirmWithNothingChosenShowsTheMessageAndStays)
{
    std::optional<QCoro::Task<QVariant>> result;
    FoodListPage *page = open(true, false, &result);
    // Chosen and unchosen again, so the choice is empty after having held a food.
    page->tapRow(0);
    page->tapRow(0);
    page->confirmButton()->click();
    EXPECT_EQ(snacks, std::vector<QString>{S::current().messageSelectionEmpty()});
    EXPECT_EQ(navigator->currentPage(), page);
    // Leaving without confirming still ends the task, with an invalid QVariant. A caller can tell
    // this apart from a list of ids.
    navigator->pop();
    EXPECT_FALSE(resultOf(result).isValid()) << "back gives nothing";
}

TEST_F(FoodListPageTest, SinglePickReturnsTheTappedIdAtOnce)
{
    std::optional<QCoro::Task<QVariant>> result;
    FoodListPage *page = open(false, true, &result);
    page->searchField()->setText(QStringLiteral("z"));
    // Rows count within the filtered list. "z" leaves foods 2, 1 and 4, so row 1 is food 1.
    click(page, 1); // Zumo, arroz, zanahoria
    const QVariant id = resultOf(result);
    // A single pick gives a bare int, where choosing several gives a QList<int>.
    EXPECT_EQ(id.typeId(), QMetaType::Int);
    EXPECT_EQ(id.toInt(), 1);
}

TEST_F(FoodListPageTest, ABrowseTapOpensTheDetailPagesOnTheShownFoodsAtTheTappedRow)
{
    FoodListPage *page = open(false, false);
    // Leaves out foods 1 and 4, which have no "e". "Café solo" stays because its é is folded.
    page->searchField()->setText(QStringLiteral("e"));
    page->setSortKey(QStringLiteral("calories_asc"));
    // Shown: 5 (2), 8 (30), 2 (45), 6 (52), 3 (118), 7 (900).
    click(page, 2);
    auto *detail = qobject_cast<FoodPage *>(navigator->currentPage());
    ASSERT_NE(detail, nullptr);
    // The detail pages get the filtered and sorted list, so the index is the tapped row and not
    // the place in the catalogue.
    EXPECT_EQ(detail->currentIndex(), 2);
    std::vector<int> shown;
    for (const Food &f : detail->foods())
        shown.push_back(int(f.id));
    EXPECT_EQ(shown, (std::vector<int>{5, 8, 2, 6, 3, 7}));
    // The detail pages hold their own copy: the catalogue may change under them.
    globalListFoods.clear();
    EXPECT_EQ(detail->foods().at(2).title, QStringLiteral("Zumo de naranja"));
}

TEST_F(FoodListPageTest, ATapOutsideTheRowsIsIgnored)
{
    FoodListPage *page = open(false, false);
    // Eight foods fill rows 0 to 7, so -1 and 8 are the nearest rows outside on either side.
    page->tapRow(-1);
    page->tapRow(8);
    EXPECT_EQ(navigator->currentPage(), page);
}

TEST_F(FoodListPageTest, WaitsForARunningDownloadThenShowsTheCatalogue)
{
    // An empty catalogue together with a running download is what makes the page wait. Both have
    // to be set before it opens.
    globalListFoods.clear();
    globalLoadingFoods = true;
    FoodListPage *page = open(false, false);
    EXPECT_TRUE(page->isWaiting());
    // Fires while waitUntil() runs the events. List and flag change in one callback, so the page
    // cannot find the download ended and the list still empty.
    QTimer::singleShot(300, [] {
        globalListFoods = smallCatalogue();
        globalLoadingFoods = false;
    });
    EXPECT_TRUE(waitUntil([&] { return !page->isWaiting(); }));
    EXPECT_EQ(page->title(), QStringLiteral("Foods (") + isolated(QStringLiteral("8")) + u')');
}

TEST_F(FoodListPageTest, ADownloadThatEndsEmptyEndsTheWaitWithNoFoods)
{
    globalListFoods.clear();
    globalLoadingFoods = true;
    FoodListPage *page = open(false, false);
    // The flag alone ends the wait. The list stays empty, and the page has to show a count of 0
    // and not wait on.
    QTimer::singleShot(100, [] { globalLoadingFoods = false; });
    EXPECT_TRUE(waitUntil([&] { return !page->isWaiting(); }));
    EXPECT_EQ(page->title(), QStringLiteral("Foods (") + isolated(QStringLiteral("0")) + u')');
}

TEST_F(FoodListPageTest, APageOpenedOnAnEmptyCatalogueFillsWhenADownloadReplacesIt)
{
    globalListFoods.clear();
    // No download is running, so the page opens at once with no foods and does not wait.
    FoodListPage *page = open(false, false);
    page->searchField()->setText(QStringLiteral("cafe"));
    ASSERT_EQ(page->title(), QStringLiteral("Foods (") + isolated(QStringLiteral("0")) + u')');
    globalListFoods = smallCatalogue();
    // Assigning the global tells an open page nothing; this call announces the change. The search
    // typed earlier then applies to the new foods, giving 3 of 8.
    catalogueReplaced();
    const QString three = QStringLiteral("Foods (") + isolated(QStringLiteral("3")) + u')';
    ASSERT_TRUE(waitUntil([&] { return page->title() == three; }));
    EXPECT_EQ(page->view()->model()->rowCount(), 3);
}

TEST_F(FoodListPageTest, APageClosedDuringTheWaitIsLeftAlone)
{
    globalListFoods.clear();
    globalLoadingFoods = true;
    // A QPointer turns null when its page is deleted, which is how the test knows that the page is
    // really gone.
    QPointer<FoodListPage> page = open(false, false);
    navigator->pop();
    // Popping leaves the page to a deferred delete, which is delivered here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(page.isNull());
    // The download ends after the page has gone, the moment at which a late re-check could reach
    // for it.
    globalListFoods = smallCatalogue();
    globalLoadingFoods = false;
    WarningCatcher warnings;
    // The re-check runs after the page is gone; nothing shows when it has.
    nothingHappensFor(CatalogueListPage::kWaitRecheckMs + 300);
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_TRUE(snacks.empty());
    const QStringList caught = warnings.programs();
    EXPECT_TRUE(caught.isEmpty()) << caught.join(u'\n').toStdString();
}

} // namespace

namespace {

TEST_F(FoodListPageTest, APageKeepsItsCopyAndANewDownloadGivesTheNextPageTheNewCatalogue)
{
    FoodListPage *first = open(false, false);
    // A download replaces the catalogue while the page is open.
    globalListFoods = {food(20, QStringLiteral("pera")), food(21, QStringLiteral("kiwi"))};
    first->searchField()->setText(QStringLiteral("a"));
    // All eight old titles contain an "a", but of the two new ones just "pera" does. A page
    // reading the global would show 1.
    EXPECT_EQ(first->shownCount(), 8) << "the open page shows the copy it took";

    // Opened while the first page is still there, and it takes the catalogue as it stands now.
    FoodListPage *second = open(false, false);
    std::vector<int> shown;
    for (const Food &f : second->filteredFoods())
        shown.push_back(int(f.id));
    EXPECT_EQ(shown, (std::vector<int>{21, 20}));
    // The same foods again, as fresh records with equal content: a new copy
    // that holds them.
    globalListFoods = smallCatalogue();
    // Lifts food 1 from 130 to 999, above the 900 of food 7. A stale copy would put food 7 first.
    globalListFoods[0].alimentoCalorias = 999;
    FoodListPage *third = open(false, false);
    third->setSortKey(QStringLiteral("calories_desc"));
    EXPECT_EQ(third->filteredFoods().front().id, 1);
}

// A picture fetch the test finishes by hand.
struct PendingFetches {
    // Number of calls for each address.
    std::map<QString, int> asked;
    QImage answer;
    bool released = false;
    // Counts fetches that ran to their end, including one whose model is gone by then.
    int answered = 0;

    CatalogueModel::PictureFetch fetch()
    {
        return [this](QString url) { return run(this, std::move(url)); };
    }

    // A static coroutine with its own parameters: the pointer and the address are kept in its
    // frame, so neither depends on the callback that started it.
    static QCoro::Task<QImage> run(PendingFetches *self, QString url)
    {
        // Counted before the first wait, so a test can check it right after asking for a picture.
        ++self->asked[url];
        while (!self->released)
            co_await sleepFor(5);
        ++self->answered;
        co_return self->answer;
    }

    static QCoro::Task<> sleepFor(int ms)
    {
        // The timer lives in the coroutine's frame and so lasts until the wait on it is over.
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(ms);
        co_await timer;
    }
};

TEST(CatalogueModelPictures, AreFetchedOncePerAddressAndRepaintTheRowsThatAsked)
{
    std::vector<Food> foods = {food(1, QStringLiteral("a")), food(2, QStringLiteral("b")), food(3, QStringLiteral("c"))};
    // Rows 0 and 1 share one address and row 2 has none.
    foods[0].featuredImage = QStringLiteral("https://example.org/p.png");
    foods[1].featuredImage = QStringLiteral("https://example.org/p.png");
    CatalogueModel model;
    PendingFetches fetches;
    fetches.answer = QImage(4, 4, QImage::Format_ARGB32_Premultiplied);
    fetches.answer.fill(Qt::red);
    model.setPictureFetch(fetches.fetch());
    model.setEntries(makeFoodSnapshot(foods));
    model.setRows({0, 1, 2});
    // Collects the first row of each change signal, to show which rows were told to repaint.
    std::vector<int> repainted;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex &from, const QModelIndex &) { repainted.push_back(from.row()); });

    EXPECT_EQ(model.picture(0).state, CardPicture::State::Loading);
    EXPECT_EQ(model.picture(1).state, CardPicture::State::Loading);
    EXPECT_EQ(model.picture(2).state, CardPicture::State::None) << "no address: the logo";
    // Two rows have asked, yet one address was fetched: the second row joins the fetch already
    // under way.
    EXPECT_EQ(fetches.asked.size(), 1u);
    fetches.released = true;
    ASSERT_TRUE(waitUntil([&] { return model.picture(0).state == CardPicture::State::Loaded; }));
    // One finished fetch repaints both rows that wait for it, and leaves row 2 alone.
    EXPECT_EQ(repainted, (std::vector<int>{0, 1}));
    EXPECT_EQ(model.picture(1).image.pixelColor(0, 0), QColor(Qt::red));
    // Still one call, although picture() was asked again and again during the wait.
    EXPECT_EQ(fetches.asked.begin()->second, 1);
}

TEST(CatalogueModelPictures, AFailedFetchShowsTheFailureAndAGoneModelIsLeftAlone)
{
    std::vector<Food> foods = {food(1, QStringLiteral("a"))};
    foods[0].featuredImage = QStringLiteral("https://example.org/broken.png");
    // Declared outside the block because the fetches use it after their model has gone. Its answer
    // stays a null image, which the model takes for a failure.
    PendingFetches fetches;
    {
        CatalogueModel model;
        model.setPictureFetch(fetches.fetch());
        model.setEntries(makeFoodSnapshot(foods));
        model.setRows({0});
        model.picture(0);
        fetches.released = true;
        ASSERT_TRUE(waitUntil([&] { return model.picture(0).state == CardPicture::State::Failed; }));
    }
    // Closes the gate again, so that the second model's fetch is still pending when the model is
    // deleted.
    fetches.released = false;
    auto model = std::make_unique<CatalogueModel>();
    model->setPictureFetch(fetches.fetch());
    model->setEntries(makeFoodSnapshot(foods));
    model->setRows({0});
    model->picture(0);
    // Taken before the release, so that the wait below looks for exactly one more finished fetch.
    const int answered = fetches.answered;
    // Deleted while its fetch is held back. Releasing afterwards makes the answer arrive with no
    // model left to take it.
    model.reset();
    fetches.released = true;
    // The fetch ends after its model, which takes nothing from it.
    ASSERT_TRUE(waitUntil([&] { return fetches.answered == answered + 1; }));
}

} // namespace

} // namespace test_food_list_page
