// The catalogue grid with the keyboard: one Tab stop, the arrows (mirrored
// in a right-to-left layout), Home and End, the view following the current
// card, Enter and Space doing what a click does, the focus mark on the
// current card, and the cards as accessible children.

#include "controller/global_variables.h"
#include "model/user.h"
#include "page/exercises/exercise_list_page.h"
#include "page/exercises/exercise_page.h"
#include "page/foods/food_list_page.h"
#include "page/foods/food_page.h"
#include "routes/navigator.h"
#include "styles/app_theme.h"
#include "support/catalogue_page_fixture.h"
#include "support/run_task.h"
#include "ui/frame_support.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace test_catalogue_keys {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Type, muscle and level are the same for every entry, so only the id and the title tell two of
// them apart.
Exercise exercise(int id, const QString &title)
{
    Exercise e;
    e.postId = id;
    e.postTitle = title;
    e.typeExercise = QStringLiteral("Fuerza");
    e.mainMuscle = QStringLiteral("Pecho");
    e.level = QStringLiteral("1");
    return e;
}

// Titles that sort as numbered: "Ejercicio 000", "Ejercicio 001", ...
std::vector<Exercise> numbered(int count)
{
    std::vector<Exercise> all;
    // The title is padded to three digits so that text order equals number order; without it "10"
    // would sort ahead of "2". Ids start at 1 and titles at 0, so row 2 in name order is
    // "Ejercicio 002" with id 3.
    for (int i = 0; i < count; ++i)
        all.push_back(exercise(i + 1, QStringLiteral("Ejercicio %1").arg(i, 3, 10, QLatin1Char('0'))));
    return all;
}

// Starts from the model's own empty value and sets only what the tests read or the list needs,
// with one food type for all.
Food food(int id, const QString &title)
{
    Food f = Food::empty();
    f.id = id;
    f.title = title;
    f.alimentoTipoDeAlimento = QStringLiteral("Otros");
    return f;
}

// The pixels of the focus mark's colour in a part of a picture.
int markPixels(const QImage &image, const QRect &area)
{
    // The colour is read from the theme in force at the time of the call, so a picture has to be
    // counted before another theme is applied.
    const QRgb mark = currentTheme().focusMarkColor.rgb();
    int count = 0;
    // Clipping keeps pixel() inside the picture. An area wholly outside gives an empty rectangle,
    // whose bottom lies above its top, so the loops do not run and the count is 0.
    const QRect inside = area.intersected(image.rect());
    // Alpha is masked off on both sides and the match is exact, so pixels blended with another
    // colour at a smoothed edge are not counted.
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (mark & 0xFFFFFF) ? 1 : 0;
    return count;
}

// Each test runs on its own navigator window over the global exercise list. A test that needs
// other entries replaces that list before it opens the page.
class CatalogueKeysTest : public CataloguePageFixture<ExerciseListPage> {
protected:
    void SetUp() override
    {
        globalCurrentUser = User();
        globalLoadingExercises = false;
        // With the four columns of this window, eight entries make two full lines.
        globalListExercises = numbered(8);
        showNavigator();
        navigator->activateWindow();
        // Qt reports a focus widget only for the active window, and the tests both check it and
        // send keys to it, so the window is made active explicitly.
        QApplication::setActiveWindow(navigator.get());
    }

    void TearDown() override
    {
        closeNavigator();
        // The list is global and outlives the fixture, so it is emptied for the next test, after
        // the window has closed.
        globalListExercises.clear();
    }

    // With both flags false the page is in browsing mode. A single pick also passes `result`,
    // which receives the task that later yields the chosen id.
    ExerciseListPage *openSorted(bool multi = false, bool single = false,
                                 std::optional<QCoro::Task<QVariant>> *result = nullptr)
    {
        ExerciseListPage *page = open(multi, single, result);
        // The filters are read, changed in one field and set back, so the page's other filter
        // values stay as they were.
        ExerciseFilterState state = page->filters();
        state.orderBy = QStringLiteral("name_asc");
        page->setFilters(state);
        // The view's relayout for the new order, posted by the model, runs now.
        QCoreApplication::sendPostedEvents();
        return page;
    }

    // Tab from the search field until the cards have the focus; the widgets
    // passed on the way.
    static QList<QWidget *> tabToCards(ExerciseListPage *page)
    {
        // The search field is the first widget in the list, since the focus starts there. Six Tabs
        // are the limit, so a grid that cannot be reached ends the loop instead of hanging it;
        // callers check afterwards where the focus is.
        QList<QWidget *> passed;
        page->searchField()->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 6 && QApplication::focusWidget() != page->view(); ++i) {
            passed << QApplication::focusWidget();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        return passed;
    }

    // The result is -1 when no card is current.
    static int current(ExerciseListPage *page) { return page->view()->currentIndex().row(); }

    // Sets the current card without a key press, so a test's starting point does not depend on the
    // arrows it is about to check.
    static void moveTo(ExerciseListPage *page, int row)
    {
        page->view()->setCurrentIndex(page->model()->index(row, 0));
    }

    // Asks the model for the id, because a row follows the order shown and not the order of the
    // global list.
    static int idAt(ExerciseListPage *page, int row)
    {
        return page->model()->index(row, 0).data(CatalogueModel::IdRole).toInt();
    }
};

} // namespace

TEST_F(CatalogueKeysTest, TabReachesTheCardsOnceAfterTheSearchRow)
{
    ExerciseListPage *page = openSorted();
    const QList<QWidget *> passed = tabToCards(page);
    ASSERT_EQ(QApplication::focusWidget(), page->view()) << "Tab never reached the cards";
    EXPECT_EQ(passed, (QList<QWidget *>{page->searchField(), page->filterButton()})) << "in the order they stand";
    EXPECT_EQ(current(page), 0) << "the first card is the current one";

    // Moves off the first card, so that row 1 on the way back can be told from a grid that starts
    // again at row 0.
    QTest::keyClick(page->view(), Qt::Key_Right);
    QTest::keyClick(page->view(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), page->view()) << "one Tab stop for the whole grid";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), page->view());
    EXPECT_EQ(current(page), 1) << "coming back, the keyboard is where it was";
}

// One row of the key table. `from` and `to` are zero-based rows in the order shown, and they are
// equal where the key must change nothing.
struct ArrowCase {
    const char *name;
    int count; // entries in the catalogue
    bool rightToLeft;
    int from;
    Qt::Key key;
    int to;
};

// GoogleTest finds this by the argument's namespace and prints the case name in a failure instead
// of the raw bytes of the struct.
void PrintTo(const ArrowCase &c, std::ostream *os) { *os << c.name; }

class CatalogueArrowTest : public CatalogueKeysTest, public ::testing::WithParamInterface<ArrowCase> {};

// Four columns in this window: rows 0-3 on the first line, 4-7 on the next.
TEST_P(CatalogueArrowTest, TheKeysMoveTheCurrentCard)
{
    const ArrowCase &c = GetParam();
    globalListExercises = numbered(c.count);
    // Set on the window before the page opens, so the page is laid out in this direction from the
    // start.
    navigator->setLayoutDirection(c.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    ExerciseListPage *page = openSorted();
    // The expected rows in the table hold for four columns only: Down from row 1 gives 1 + 4 = 5.
    // With another width the cases would fail for the wrong reason, so the test stops here.
    ASSERT_EQ(page->view()->columns(), 4);
    tabToCards(page);
    ASSERT_EQ(QApplication::focusWidget(), page->view());
    moveTo(page, c.from);
    const QRect before = page->view()->visualRect(page->model()->index(c.from, 0));

    QTest::keyClick(page->view(), c.key);
    EXPECT_EQ(current(page), c.to);
    const QRect after = page->view()->visualRect(page->model()->index(current(page), 0));
    // Where the card stands on the screen: the arrow's way along a line.
    if (c.to != c.from && (after.top() == before.top() || c.key == Qt::Key_Up || c.key == Qt::Key_Down)) {
        // Right from row 3 to row 4 wraps to the start of the next line, where the card stands
        // further left, so the condition above leaves such moves out. In a right-to-left layout,
        // Left from row 2 goes to row 3, which must still lie further left.
        switch (c.key) {
        case Qt::Key_Right:
            EXPECT_GT(after.center().x(), before.center().x());
            break;
        case Qt::Key_Left:
            EXPECT_LT(after.center().x(), before.center().x());
            break;
        case Qt::Key_Down:
            EXPECT_GT(after.center().y(), before.center().y());
            break;
        case Qt::Key_Up:
            EXPECT_LT(after.center().y(), before.center().y());
            break;
        // Home and End have no direction of their own to check; the row compared above is enough.
        default:
            break;
        }
    }
    EXPECT_EQ(QApplication::focusWidget(), page->view());
}

// With six entries the second line holds rows 4 and 5 only, so Down from row 3 finds no row 7 and
// takes row 5. Right-to-left puts row 0 at the right edge, hence Right leads to lower rows there.
// The names become part of the test names, so they must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, CatalogueArrowTest,
    ::testing::Values(ArrowCase{"RightToTheNext", 8, false, 0, Qt::Key_Right, 1},
                      ArrowCase{"RightAtALineEndToTheNextLine", 8, false, 3, Qt::Key_Right, 4},
                      ArrowCase{"RightAtTheLastStays", 8, false, 7, Qt::Key_Right, 7},
                      ArrowCase{"LeftToThePrevious", 8, false, 2, Qt::Key_Left, 1},
                      ArrowCase{"LeftAtTheFirstStays", 8, false, 0, Qt::Key_Left, 0},
                      ArrowCase{"RightToLeftRightToThePrevious", 8, true, 2, Qt::Key_Right, 1},
                      ArrowCase{"RightToLeftLeftToTheNext", 8, true, 2, Qt::Key_Left, 3},
                      ArrowCase{"RightToLeftRightAtTheFirstStays", 8, true, 0, Qt::Key_Right, 0},
                      ArrowCase{"DownByALine", 8, false, 1, Qt::Key_Down, 5},
                      ArrowCase{"DownOnTheLastLineStays", 8, false, 5, Qt::Key_Down, 5},
                      ArrowCase{"DownOntoAShorterLineTakesItsLast", 6, false, 3, Qt::Key_Down, 5},
                      ArrowCase{"UpByALine", 8, false, 6, Qt::Key_Up, 2},
                      ArrowCase{"UpOnTheFirstLineStays", 8, false, 2, Qt::Key_Up, 2},
                      ArrowCase{"RightToLeftDownByALine", 8, true, 1, Qt::Key_Down, 5},
                      ArrowCase{"HomeToTheFirst", 8, false, 6, Qt::Key_Home, 0},
                      ArrowCase{"EndToTheLast", 8, false, 1, Qt::Key_End, 7}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CatalogueKeysTest, TheViewScrollsToKeepTheCurrentCardInSight)
{
    // 120 entries in lines of four make 30 lines, more than the view can show at once; the scroll
    // bar check after End confirms it.
    globalListExercises = numbered(120);
    ExerciseListPage *page = openSorted();
    tabToCards(page);
    ASSERT_EQ(QApplication::focusWidget(), page->view());
    QListView *view = page->view();
    // The whole card must lie inside the viewport, so one cut off at an edge does not count. The
    // current index is read anew at each call.
    const auto inSight = [&] {
        return view->viewport()->rect().contains(view->visualRect(view->currentIndex()));
    };
    ASSERT_EQ(view->verticalScrollBar()->value(), 0);

    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(current(page), 119);
    EXPECT_GT(view->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(inSight()) << "the last card";

    for (int i = 0; i < 12; ++i)
        QTest::keyClick(view, Qt::Key_Up);
    // Twelve lines of four are 48 rows: 119 - 48 = 71. Both rows are the last of their line, so
    // the column is kept too.
    EXPECT_EQ(current(page), 119 - 48);
    EXPECT_TRUE(inSight()) << "a dozen lines up";

    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_EQ(current(page), 0);
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);
    // Ten lines down from row 0 is 10 * 4 = row 40, still in the first column.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(current(page), 40);
    EXPECT_TRUE(inSight()) << "ten lines down";
}

struct ModeCase {
    const char *name;
    Qt::Key key;
};

void PrintTo(const ModeCase &c, std::ostream *os) { *os << c.name; }

// Every test of this class runs once for each activating key, so all of them must act alike in
// each of the page's modes.
class CatalogueTapKeyTest : public CatalogueKeysTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(CatalogueTapKeyTest, BrowsingOpensTheCurrentEntrysDetail)
{
    ExerciseListPage *page = openSorted();
    tabToCards(page);
    QTest::keyClick(page->view(), Qt::Key_Right);
    QTest::keyClick(page->view(), Qt::Key_Right);
    QTest::keyClick(page->view(), GetParam().key);
    // The cast gives null when the page on top is of another type, so a key that opened nothing is
    // caught here.
    auto *detail = qobject_cast<ExercisePage *>(navigator->currentPage());
    ASSERT_NE(detail, nullptr);
    // The index counts within the detail page's own list; the title then shows that this list has
    // the expected entry at that place.
    EXPECT_EQ(detail->currentIndex(), 2);
    EXPECT_EQ(detail->exercises().at(2).postTitle, QStringLiteral("Ejercicio 002"));
}

TEST_P(CatalogueTapKeyTest, MultiSelectPicksAndUnpicksAndKeepsTheFocus)
{
    ExerciseListPage *page = openSorted(true, false);
    tabToCards(page);
    QTest::keyClick(page->view(), Qt::Key_End);
    QTest::keyClick(page->view(), GetParam().key);
    EXPECT_EQ(page->chosenIds(), QList<int>{idAt(page, 7)});
    EXPECT_EQ(QApplication::focusWidget(), page->view()) << "the keyboard stays on the cards";
    // Row 0 is picked, then row 7 is pressed a second time and dropped. Only row 0 remains, which
    // shows that a pick adds to the others and that a repeat removes just its own card.
    QTest::keyClick(page->view(), Qt::Key_Home);
    QTest::keyClick(page->view(), GetParam().key);
    QTest::keyClick(page->view(), Qt::Key_End);
    QTest::keyClick(page->view(), GetParam().key);
    EXPECT_EQ(page->chosenIds(), QList<int>{idAt(page, 0)});
    EXPECT_EQ(navigator->currentPage(), page);
}

TEST_P(CatalogueTapKeyTest, ASinglePickReturnsTheCurrentEntrysId)
{
    std::optional<QCoro::Task<QVariant>> result;
    ExerciseListPage *page = openSorted(false, true, &result);
    tabToCards(page);
    QTest::keyClick(page->view(), Qt::Key_Down);
    // Down from row 0 lands on row 4. Its id is read before the key press, because that press
    // completes the pick and the page should not be relied on afterwards.
    const int id = idAt(page, 4);
    QTest::keyClick(page->view(), GetParam().key);
    EXPECT_EQ(resultOf(result).toInt(), id);
}

// Qt reports the main key as Return and the one on the keypad as Enter, so both need a case.
INSTANTIATE_TEST_SUITE_P(Keys, CatalogueTapKeyTest,
                         ::testing::Values(ModeCase{"Return", Qt::Key_Return}, ModeCase{"Enter", Qt::Key_Enter},
                                           ModeCase{"Space", Qt::Key_Space}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CatalogueKeysTest, TheFocusMarkStandsAroundTheCurrentCardOnlyWhileTheCardsHaveTheFocus)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        applyTheme(dark ? darkTheme() : lightTheme());
        ExerciseListPage *page = openSorted();
        QListView *view = page->view();
        // The card is made current before the first picture, so the only change between the two
        // pictures is the focus, not which card is current.
        moveTo(page, 5);
        const QRect cell = view->visualRect(page->model()->index(5, 0));
        const QRect other = view->visualRect(page->model()->index(2, 0));
        const QImage unfocused = view->viewport()->grab().toImage();

        tabToCards(page);
        ASSERT_EQ(QApplication::focusWidget(), view);
        ASSERT_EQ(current(page), 5);
        const QImage focused = view->viewport()->grab().toImage();
        // The increase must exceed the cell's outline at one pixel wide. For a cell of 200 by 100
        // that is more than 600 new pixels, which a few stray matches cannot reach.
        EXPECT_GT(markPixels(focused, cell) - markPixels(unfocused, cell), 2 * (cell.width() + cell.height()))
            << "a ring around the current card";
        // Compared with the earlier picture and not with zero, since a card may hold pixels of
        // this colour without any mark.
        EXPECT_EQ(markPixels(focused, other), markPixels(unfocused, other)) << "none around the others";

        page->searchField()->setFocus(Qt::TabFocusReason);
        const QImage left = view->viewport()->grab().toImage();
        EXPECT_EQ(markPixels(left, cell), markPixels(unfocused, cell)) << "gone with the focus";
        // The pointer turns null when the page is destroyed. Waiting for that keeps the old page
        // out of the next round, which opens a new one under the other theme.
        QPointer<QWidget> closed = page;
        navigator->pop();
        ASSERT_TRUE(waitUntil([&] { return closed.isNull(); }));
    }
    // The theme is application-wide, so the light one is put back for the tests that follow.
    applyTheme(lightTheme());
}

TEST_F(CatalogueKeysTest, EachCardIsAnAccessibleChildNamedByItsTitleAndTheCurrentOneHasTheFocus)
{
    // Given out of name order on purpose: children that followed the global list instead of the
    // view would come out as Sentadilla, Curl, Plancha.
    globalListExercises = {exercise(11, QStringLiteral("Sentadilla")), exercise(12, QStringLiteral("Curl")),
                           exercise(13, QStringLiteral("Plancha"))};
    ExerciseListPage *page = openSorted();
    // Qt owns the interface and keeps it in its cache, so the test does not delete it.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(page->view());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->childCount(), 3);
    QStringList names;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface *card = list->child(i);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->role(), QAccessible::ListItem);
        names << card->text(QAccessible::Name);
    }
    EXPECT_EQ(names, (QStringList{"Curl", "Plancha", "Sentadilla"})) << "in the order shown";

    tabToCards(page);
    // One step from row 0 to row 1, which is Plancha in name order, so the focused child cannot be
    // mistaken for the default first one.
    QTest::keyClick(page->view(), Qt::Key_Right);
    QAccessibleInterface *focused = list->focusChild();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->text(QAccessible::Name), QStringLiteral("Plancha"));
    EXPECT_TRUE(focused->state().focused);
}

namespace {

// The same setup as for the exercises, on the global food list.
class FoodCatalogueKeysTest : public CataloguePageFixture<FoodListPage> {
protected:
    void SetUp() override
    {
        globalCurrentUser = User();
        globalLoadingFoods = false;
        globalListFoods = {food(1, QStringLiteral("arroz")), food(2, QStringLiteral("leche")),
                           food(3, QStringLiteral("pan"))};
        showNavigator();
        navigator->activateWindow();
        QApplication::setActiveWindow(navigator.get());
    }

    void TearDown() override
    {
        closeNavigator();
        globalListFoods.clear();
    }
};

} // namespace

// Enter opens the current food; Escape comes back with the keys on it.
TEST_F(FoodCatalogueKeysTest, EnterOnTheCurrentFoodOpensItsDetailAndEscapeComesBackToIt)
{
    FoodListPage *page = open(false, false);
    page->view()->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), page->view());
    // With three foods End goes to row 2, a place that differs from the first row and so shows on
    // return whether the position was kept.
    QTest::keyClick(page->view(), Qt::Key_End);
    const int row = page->view()->currentIndex().row();
    ASSERT_EQ(row, 2);
    // No order is set on this page, so the id is taken from the model and not assumed from the
    // list above.
    const int id = page->model()->index(row, 0).data(CatalogueModel::IdRole).toInt();
    QTest::keyClick(page->view(), Qt::Key_Return);
    auto *detail = qobject_cast<FoodPage *>(navigator->currentPage());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->currentIndex(), row);
    EXPECT_EQ(detail->foods().at(std::size_t(row)).id, id);

    // Sent to whichever widget of the detail page holds the focus, as a real key press would be.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // The return may need the event loop to run, so the test waits for the page before it checks
    // the focus and the row.
    ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == page; })) << "Escape did not go back";
    EXPECT_EQ(QApplication::focusWidget(), page->view());
    EXPECT_EQ(page->view()->currentIndex().row(), row);
}

} // namespace test_catalogue_keys
