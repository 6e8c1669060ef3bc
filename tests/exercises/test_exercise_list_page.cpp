/*
 * Drives the exercise list page inside a navigator: searching, filtering, layout, picking, the
 * detail view, card texts and waiting for the catalogue. The fixture fills the global catalogue,
 * user and loading flag first, because a page takes its copy of the catalogue and its default
 * filters when it opens; a test that needs other globals sets them before open(). The two flags of
 * open() turn on multiple and single picking, and its optional third argument receives the task
 * that yields the page's result. What depends on layout, timers or closing is polled with
 * waitUntil().
 */
#include "controller/global_variables.h"
#include "controller/formatting.h"
#include "controller/post_services.h"
#include "generated/l10n.h"
#include "model/user.h"
#include "page/exercises/exercise_filter_sheet.h"
#include "page/exercises/exercise_list_page.h"
#include "page/exercises/exercise_page.h"
#include "routes/app_routes.h"
#include "routes/navigator.h"
#include "support/catalogue_page_fixture.h"
#include "support/run_task.h"
#include "support/warning_catcher.h"
#include "ui/frame_support.h"
#include "widget/kit/draggable_sheet.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace test_exercise_list_page {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Leaving out the last two arguments gives empty lists, which the filters treat as needing no
// equipment and naming no muscle.
Exercise exercise(int id, const QString &title, const QString &type, const QString &mainMuscle, const QString &level,
                  QStringList equipment = {}, QStringList muscles = {})
{
    Exercise e;
    e.postId = id;
    e.postTitle = title;
    e.typeExercise = type;
    e.mainMuscle = mainMuscle;
    e.level = level;
    e.setEquipment(std::move(equipment));
    e.setAffectedMuscles(std::move(muscles));
    return e;
}

// By title (name_asc): 3 Carrera, 2 Curl, 5 Estiramiento, 7 Plancha,
// 1 Press de banca, 8 Press militar, 6 Remo, 4 Sentadilla.
std::vector<Exercise> smallCatalogue()
{
    // Each id is the row's index plus one, which ExerciseReplacedTest relies on when it renames
    // entries by index. Two titles contain "press", at levels 2 and 3, so a level filter can
    // separate them. Exercises 3 and 5 have no equipment, while 7 stores the key "Ninguno".
    return {
        exercise(1, QStringLiteral("Press de banca"), QStringLiteral("Fuerza"), QStringLiteral("Pecho"),
                 QStringLiteral("2"), {QStringLiteral("Banco Plano"), QStringLiteral("Barra Larga")},
                 {QStringLiteral("Pectoral")}),
        exercise(2, QStringLiteral("Curl de bíceps"), QStringLiteral("Fuerza"), QStringLiteral("Bíceps"),
                 QStringLiteral("1"), {QStringLiteral("Mancuernas")}, {QStringLiteral("Bíceps")}),
        exercise(3, QStringLiteral("Carrera"), QStringLiteral("Cardio"), QStringLiteral("Pierna"), QStringLiteral("1")),
        exercise(4, QStringLiteral("Sentadilla"), QStringLiteral("Fuerza"), QStringLiteral("Pierna"),
                 QStringLiteral("3"), {QStringLiteral("Barra Larga")}, {QStringLiteral("Cuádriceps")}),
        exercise(5, QStringLiteral("Estiramiento de cuello"), QStringLiteral("Estiramiento"), QStringLiteral("Cuello"),
                 QStringLiteral("1"), {}, {QStringLiteral("Cuello")}),
        exercise(6, QStringLiteral("Remo con barra"), QStringLiteral("Fuerza"), QStringLiteral("Espalda"),
                 QStringLiteral("2"), {QStringLiteral("Barra Larga")}, {QStringLiteral("Dorsal")}),
        exercise(7, QStringLiteral("Plancha"), QStringLiteral("Fuerza"), QStringLiteral("Abdomen"), QStringLiteral("1"),
                 {QStringLiteral("Ninguno")}, {QStringLiteral("Abdomen")}),
        exercise(8, QStringLiteral("Press militar"), QStringLiteral("Fuerza"), QStringLiteral("Hombro"),
                 QStringLiteral("3"), {QStringLiteral("Barra Larga")}, {QStringLiteral("Deltoides")}),
    };
}

// A missing id shows as 0, which no exercise here uses.
std::vector<int> idsOf(const std::vector<Exercise> &exercises)
{
    std::vector<int> ids;
    for (const Exercise &e : exercises)
        ids.push_back(int(e.postId.value_or(0)));
    return ids;
}

// The signed-in user has no equipment and no level: every choice is selected.
class ExerciseListPageTest : public CataloguePageFixture<ExerciseListPage> {
protected:
    void SetUp() override
    {
        // The globals are process-wide, so they are set afresh for each test. No page is opened
        // yet, which leaves a test free to change them first.
        globalCurrentUser = User();
        globalListExercises = smallCatalogue();
        globalLoadingExercises = false;
        showNavigator();
    }

    void TearDown() override
    {
        // The navigator goes first, so its pages are taken down before the globals they were
        // opened on are emptied.
        closeNavigator();
        globalListExercises.clear();
        globalLoadingExercises = false;
        globalCurrentUser = User();
    }

    // The page's filters with one change.
    static void change(ExerciseListPage *page, const std::function<void(ExerciseFilterState &)> &edit)
    {
        // Works on a copy and hands the whole state back, so the selections that the edit does not
        // touch stay as the page had them.
        ExerciseFilterState state = page->filters();
        edit(state);
        page->setFilters(state);
    }
};

struct CountCase {
    const char *name;
    QString search;
    std::function<void(ExerciseFilterState &)> edit;
    int count;
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from the fixture.
class ExerciseListCountTest : public ExerciseListPageTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(ExerciseListCountTest, TheTitleCountsTheShownExercises)
{
    const CountCase &c = GetParam();
    ExerciseListPage *page = open(false, false);
    // Starts from a known full page, so a wrong count further down comes from the search or the
    // edit and not from the opening.
    ASSERT_EQ(page->title(), QStringLiteral("Exercises (") + isolated(QStringLiteral("8")) + u')');
    page->searchField()->setText(c.search);
    change(page, c.edit);
    // The count is kept visible in three places, the page, the view's model and the title, and
    // they must agree after each change.
    EXPECT_EQ(page->shownCount(), c.count);
    EXPECT_EQ(page->view()->model()->rowCount(), c.count);
    EXPECT_EQ(page->title(), "Exercises (" + isolated(QString::number(c.count)) + u')');
}

// For "levels_and_search", the search finds exercises 1 and 8 and the levels 1 and 2 drop 8, which
// leaves 1. Clearing the equipment keeps 3 and 5, whose lists are empty; Plancha goes, because its
// "Ninguno" is a key like the others and is no longer selected.
INSTANTIATE_TEST_SUITE_P(
    Table, ExerciseListCountTest,
    ::testing::Values(
        CountCase{"everything", "", [](ExerciseFilterState &) {}, 8},
        CountCase{"search_ignores_accents_and_case", "BICEPS", [](ExerciseFilterState &) {}, 1},
        CountCase{"search_inside_titles", "press", [](ExerciseFilterState &) {}, 2},
        CountCase{"search_matches_nothing", "zzz", [](ExerciseFilterState &) {}, 0},
        CountCase{"only_cardio", "", [](ExerciseFilterState &s) { s.types = {QStringLiteral("Cardio")}; }, 1},
        CountCase{"no_type", "", [](ExerciseFilterState &s) { s.types.clear(); }, 0},
        CountCase{"no_level", "", [](ExerciseFilterState &s) { s.levels.clear(); }, 0},
        CountCase{"levels_and_search", "press",
                  [](ExerciseFilterState &s) { s.levels = {QStringLiteral("1"), QStringLiteral("2")}; }, 1},
        CountCase{"no_equipment_keeps_those_needing_none", "",
                  [](ExerciseFilterState &s) { s.equipment.clear(); }, 2}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ExerciseListPageTest, OpensInTheGridWithTheUsersDefaults)
{
    // The profile has to be in place before open(), since the page works out its default filters
    // from it while opening. Equipment becomes Mancuernas and Ninguno, levels 1 and 2, so 1 and 6
    // pass on level but fail on the barbell.
    globalCurrentUser.userEquipment = QStringList{QStringLiteral("Mancuernas")};
    globalCurrentUser.userTrainingLevel = QStringLiteral("2");
    ExerciseListPage *page = open(false, false);
    EXPECT_FALSE(page->isWaiting());
    EXPECT_TRUE(page->isGridLayout());
    // Browsing, with both flags off, has no confirm button at all, not a hidden or disabled one.
    EXPECT_EQ(page->confirmButton(), nullptr);
    EXPECT_EQ(page->filters(), defaultExerciseFilters(ExerciseFilterChoices::current(), globalCurrentUser));
    // Curl (dumbbells), Carrera and Estiramiento (nothing), Plancha ("Ninguno").
    EXPECT_EQ(idsOf(page->filteredExercises()), (std::vector<int>{3, 5, 2, 7})) << "type_asc";
    EXPECT_EQ(page->title(), QStringLiteral("Exercises (") + isolated(QStringLiteral("4")) + u')');
}

TEST_F(ExerciseListPageTest, FilterSheetChangesApplyBehindItAndRestoreKeepsTheSearch)
{
    ExerciseListPage *page = open(false, false);
    // Six titles contain an "r"; Sentadilla and Plancha do not.
    page->searchField()->setText(QStringLiteral("r"));
    ASSERT_EQ(page->shownCount(), 6);
    page->filterButton()->click();
    ExerciseFilterSheet *sheet = page->filterSheet();
    ASSERT_NE(sheet, nullptr);
    // With every type selected at the start, a click on a tile deselects it. Carrera is the one
    // Cardio exercise, so 6 becomes 5.
    sheet->typeSection()->tile(QStringLiteral("Cardio"))->click();
    EXPECT_EQ(page->title(), QStringLiteral("Exercises (") + isolated(QStringLiteral("5")) + u')');
    // The button first completes the partial selection, which brings back 6. Pressed on a complete
    // selection, it clears it.
    sheet->typeSection()->selectAllButton()->click();
    EXPECT_EQ(page->title(), QStringLiteral("Exercises (") + isolated(QStringLiteral("6")) + u')');
    sheet->typeSection()->selectAllButton()->click(); // now deselects every type
    EXPECT_EQ(page->title(), QStringLiteral("Exercises (") + isolated(QStringLiteral("0")) + u')');

    // Restoring resets the filters but leaves the search alone, so the title returns to 6 and not
    // to the full 8.
    sheet->restoreButton()->click();
    EXPECT_EQ(page->title(), QStringLiteral("Exercises (") + isolated(QStringLiteral("6")) + u')');
    EXPECT_EQ(page->searchText(), QStringLiteral("r"));
    // The sheet does not vanish within the click, so the test waits until the page reports none
    // before opening the next one.
    ASSERT_TRUE(waitUntil([&] { return page->filterSheet() == nullptr; })) << "the sheet closed";
    page->filterButton()->click();
    ASSERT_NE(page->filterSheet(), nullptr) << "it opens again";
    // A new sheet must start from the page's current filters, or its first change would bring back
    // old selections.
    EXPECT_EQ(page->filterSheet()->state(), page->filters());
}

TEST_F(ExerciseListPageTest, TheClearButtonEmptiesTheSearchAndTurnsBackIntoTheSearchIcon)
{
    ExerciseListPage *page = open(false, false);
    // The action is found by its object name, so renaming it in the page makes the assertion below
    // fail.
    auto *clear = page->searchField()->findChild<QAction *>(QStringLiteral("clearSearch"));
    ASSERT_NE(clear, nullptr);
    EXPECT_FALSE(clear->isVisible());
    page->searchField()->setText(QStringLiteral("plancha"));
    EXPECT_TRUE(clear->isVisible());
    EXPECT_EQ(page->shownCount(), 1);
    // Clearing must reach the filter as well as the text field: the count goes from 1 back to 8.
    clear->trigger();
    EXPECT_EQ(page->searchText(), QString());
    EXPECT_EQ(page->searchField()->text(), QString());
    EXPECT_FALSE(clear->isVisible());
    EXPECT_EQ(page->shownCount(), 8);
    EXPECT_EQ(page->title(), QStringLiteral("Exercises (") + isolated(QStringLiteral("8")) + u')');
}

TEST_F(ExerciseListPageTest, GridColumnsFollowTheWindowAndCellsKeepTheirShape)
{
    ExerciseListPage *page = open(false, false);
    // The grid switches from 4 to 8 columns between 759 and 760 pixels of window width. The
    // sequence crosses that limit upwards and then back down, so a layout that can just grow would
    // fail.
    for (const auto &[width, columns] : {std::pair{759, 4}, std::pair{760, 8}, std::pair{1200, 8}, std::pair{420, 4}, std::pair{320, 4}}) {
        navigator->resize(width, 700);
        EXPECT_TRUE(waitUntil([&] { return page->view()->columns() == columns; }));
        // Repeats the polled condition so that a failure prints the actual column count and the
        // width it belongs to.
        EXPECT_EQ(page->view()->columns(), columns) << width;
    }
    const QSize grid = page->view()->cellSize();
    // Cells have whole pixel sizes, so the ratio is met approximately: 80 by 133 would give
    // 0.6015. The measure is taken at the last width of the loop, 320.
    EXPECT_NEAR(grid.width() / double(grid.height()), 0.6, 0.02);
    page->layoutButton()->click();
    EXPECT_FALSE(page->isGridLayout());
    const QSize list = page->view()->cellSize();
    EXPECT_NEAR(list.width() / double(list.height()), 3.5, 0.05);
}

TEST_F(ExerciseListPageTest, ListColumnsFollowTheListsOwnWidthAndNeverDropToNone)
{
    ExerciseListPage *page = open(false, false);
    page->toggleLayout();
    CatalogueView *view = page->view();
    // The window is wider than the viewport by this amount. Adding it to a wanted width makes the
    // viewport, which decides the list's columns, exactly that wide.
    const int frame = navigator->width() - view->viewport()->width();
    for (const auto &[width, columns] : {std::pair{599, 1}, std::pair{600, 2}, std::pair{900, 3}}) {
        navigator->resize(width + frame, 700);
        ASSERT_TRUE(waitUntil([&] { return view->viewport()->width() == width; }));
        // A column count says nothing about the limit at 600 unless the viewport really has the
        // wanted width, so the test stops here otherwise.
        ASSERT_EQ(view->viewport()->width(), width);
        EXPECT_EQ(view->columns(), columns) << width;
    }
    // The list inside a narrower area than the window (e.g. beside a side bar).
    view->setFixedWidth(280);
    // The expected counts fit one column per full 300 pixels: 599 gives 1, 600 gives 2 and 900
    // gives 3. At 280 the division would give 0, so the view must hold at least one column.
    ASSERT_TRUE(waitUntil([&] { return view->viewport()->width() < 300; }));
    EXPECT_EQ(view->columns(), 1);
    // With two columns, the second card would start to the right of the first. A left edge of 0
    // puts it on a row of its own.
    EXPECT_EQ(view->visualRect(view->model()->index(1, 0)).left(), 0) << "one card per row";
}

TEST_F(ExerciseListPageTest, MultiSelectPicksAndUnpicksAndReturnsHiddenPicksInPickOrder)
{
    // Receives the task started by open(). resultOf() reads the page's return value from it after
    // the page has closed.
    std::optional<QCoro::Task<QVariant>> result;
    ExerciseListPage *page = open(true, false, &result);
    ASSERT_NE(page->confirmButton(), nullptr);
    EXPECT_EQ(page->confirmButton()->text(), "Confirm (" + isolated(QStringLiteral("0")) + u')');
    // type_asc: 3 5 1 2 4 6 7 8.
    page->tapRow(4); // 4
    // The arguments are row numbers and the trailing comments give the ids. Picks go 4, then 4 3,
    // then 3, then 3 8, and finally 3 8 4, so unpicking removes an id and a new pick appends it.
    page->tapRow(0); // 3
    page->tapRow(4); // 4 again: unpicked
    page->tapRow(7); // 8
    page->tapRow(4); // 4 again: goes last
    EXPECT_EQ(page->chosenIds(), (QList<int>{3, 8, 4}));
    EXPECT_EQ(page->confirmButton()->text(), "Confirm (" + isolated(QStringLiteral("3")) + u')');
    // Row 0 is exercise 3, which is picked, and row 1 is exercise 5, which is not.
    EXPECT_TRUE(page->model()->isChosen(0));
    EXPECT_FALSE(page->model()->isChosen(1));
    // A narrower filter hides every pick but Carrera.
    change(page, [](ExerciseFilterState &s) { s.types = {QStringLiteral("Cardio")}; });
    ASSERT_EQ(page->shownCount(), 1);
    // Picks are stored by id apart from the shown rows, so 8 and 4 are returned although the
    // filter hides them.
    page->confirmButton()->click();
    EXPECT_EQ(resultOf(result).value<QList<int>>(), (QList<int>{3, 8, 4}));
}

TEST_F(ExerciseListPageTest, ConfirmWithNothingPickedShowsTheMessageAndBackGivesNothing)
{
    std::optional<QCoro::Task<QVariant>> result;
    ExerciseListPage *page = open(true, false, &result);
    // The second tap undoes the first, so confirming meets a selection that has been emptied, not
    // one that was never used.
    page->tapRow(2);
    page->tapRow(2);
    page->confirm();
    EXPECT_EQ(snacks, std::vector<QString>{QStringLiteral("You haven't selected anything")});
    EXPECT_EQ(navigator->currentPage(), page);
    // A page popped without a value yields an invalid QVariant, which lets the caller tell going
    // back from a list of picks.
    navigator->pop();
    EXPECT_FALSE(resultOf(result).isValid());
}

class ExerciseSinglePickTest : public ExerciseListPageTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ExerciseSinglePickTest, TheFirstTapReturnsItsIdAndHighlightsNothing)
{
    // Single picking is on in both runs and multiple picking varies, which shows that the single
    // flag decides what a tap does.
    const bool alsoMulti = GetParam();
    std::optional<QCoro::Task<QVariant>> result;
    ExerciseListPage *page = open(alsoMulti, true, &result);
    EXPECT_EQ(page->confirmButton() != nullptr, alsoMulti) << "Confirm still shows with both flags";
    // By name the rows start with Carrera and Curl, so row 1 is exercise 2, the id expected below.
    change(page, [](ExerciseFilterState &s) { s.orderBy = QStringLiteral("name_asc"); });
    bool highlighted = false;
    // Listens during the tap, because a highlight that was set and removed again would escape the
    // checks made afterwards.
    QObject::connect(page->model(), &QAbstractItemModel::dataChanged, page,
                     [&] { highlighted = highlighted || page->model()->isChosen(1); });
    click(page, 1); // Curl
    EXPECT_TRUE(page->chosenIds().isEmpty());
    EXPECT_FALSE(page->model()->isChosen(1));
    EXPECT_FALSE(highlighted);
    const QVariant id = resultOf(result);
    // The type is checked on its own, since toInt() would also convert a 64-bit number or a
    // numeric string.
    EXPECT_EQ(id.typeId(), QMetaType::Int);
    EXPECT_EQ(id.toInt(), 2);
}

INSTANTIATE_TEST_SUITE_P(Modes, ExerciseSinglePickTest, ::testing::Values(false, true));

TEST_F(ExerciseListPageTest, ABrowseTapOpensTheDetailPagerOnTheShownSnapshotAtTheTappedRow)
{
    ExerciseListPage *page = open(false, false);
    page->searchField()->setText(QStringLiteral("r"));
    // Of the six titles with an "r", the levels drop Press militar, which is at level 3. Sorting
    // by name makes the shown order differ from the catalogue's, so a pager fed from the catalogue
    // would show the wrong exercise at index 4.
    change(page, [](ExerciseFilterState &s) {
        s.orderBy = QStringLiteral("name_asc");
        s.levels = {QStringLiteral("1"), QStringLiteral("2")};
    });
    // Shown: Carrera 3, Curl 2, Estiramiento 5, Press de banca 1, Remo 6.
    click(page, 4);
    auto *detail = qobject_cast<ExercisePage *>(navigator->currentPage());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->currentIndex(), 4);
    EXPECT_EQ(idsOf(detail->exercises()), (std::vector<int>{3, 2, 5, 1, 6}));
    // The pager holds its own copy: the catalogue may change under it.
    globalListExercises.clear();
    EXPECT_EQ(detail->exercises().at(4).postTitle, QStringLiteral("Remo con barra"));
}

TEST_F(ExerciseListPageTest, ATapOutsideTheRowsIsIgnored)
{
    ExerciseListPage *page = open(false, false);
    // Eight exercises take the rows 0 to 7, so -1 and 8 are the nearest values outside on either
    // side.
    page->tapRow(-1);
    page->tapRow(8);
    EXPECT_EQ(navigator->currentPage(), page);
}

TEST_F(ExerciseListPageTest, TheOpenPageKeepsItsCopyWhenADownloadReplacesTheCatalogue)
{
    ExerciseListPage *first = open(false, false);
    // The global is replaced without calling catalogueReplaced(), so the open page is not told.
    // ExerciseReplacedTest covers the case where it is.
    globalListExercises = {exercise(20, QStringLiteral("Burpee"), QStringLiteral("Cardio"), QStringLiteral("Todos"),
                                    QStringLiteral("2"))};
    // Typing makes the page filter again, which would bring in Burpee if it read the global list
    // at that point.
    first->searchField()->setText(QStringLiteral("e"));
    EXPECT_EQ(first->shownCount(), 7) << "all but Plancha, from the copy it took";
    // A page opened after the change takes the new list, so two open pages can show different
    // catalogues.
    ExerciseListPage *second = open(false, false);
    EXPECT_EQ(idsOf(second->filteredExercises()), (std::vector<int>{20}));
}

// A finished download (here: English titles for the same ids) reaches the
// open page, which keeps its search and filters.
class ExerciseReplacedTest : public ExerciseListPageTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ExerciseReplacedTest, TheOpenPageTakesTheNewCatalogueAndKeepsItsSearch)
{
    // The second run opens on an empty catalogue with no download running, so the search and
    // levels are set while there is nothing to show.
    const bool openedEmpty = GetParam();
    if (openedEmpty)
        globalListExercises.clear();
    ExerciseListPage *page = open(false, false);
    page->searchField()->setText(QStringLiteral("press"));
    change(page, [](ExerciseFilterState &s) { s.levels = {QStringLiteral("2"), QStringLiteral("3")}; });
    EXPECT_EQ(page->shownCount(), openedEmpty ? 0 : 2);

    std::vector<Exercise> english = smallCatalogue();
    english[0].postTitle = QStringLiteral("Bench press");
    english[7].postTitle = QStringLiteral("Overhead press");
    // This title matches the search, but the exercise is at level 1. It would appear if the new
    // catalogue had reset the level filter.
    english[1].postTitle = QStringLiteral("Biceps curl press");
    globalListExercises = english;
    // Assigning the global is not enough for an open page; this call announces the new list, so it
    // has to come after the assignment.
    catalogueReplaced();
    // Reads the titles anew for each poll, since the page may take over the list some time after
    // the call.
    const auto titles = [page] {
        QStringList shown;
        for (const Exercise &e : page->filteredExercises())
            shown << e.postTitle.value_or(QString());
        return shown;
    };
    const QStringList expected{QStringLiteral("Bench press"), QStringLiteral("Overhead press")};
    EXPECT_TRUE(waitUntil([&] { return titles() == expected; })) << titles().join(u',').toStdString();
    EXPECT_EQ(page->title(), QStringLiteral("Exercises (") + isolated(QStringLiteral("2")) + u')');
    EXPECT_EQ(page->searchField()->text(), QStringLiteral("press"));
}

INSTANTIATE_TEST_SUITE_P(Openings, ExerciseReplacedTest, ::testing::Values(false, true));

// --- cards ---

struct LevelCase {
    QString level;
    QColor color;
};

class LevelEdgeTest : public ::testing::TestWithParam<LevelCase> {};

// The level is compared as exact text, so " 1" with its leading space counts as unknown and gets
// the same red as "3" and a missing level.
TEST_P(LevelEdgeTest, GreenForOneYellowForTwoRedOtherwise)
{
    EXPECT_EQ(exerciseLevelEdgeColor(GetParam().level), GetParam().color);
}

INSTANTIATE_TEST_SUITE_P(Table, LevelEdgeTest,
                         ::testing::Values(LevelCase{QStringLiteral("1"), QColor(0x4C, 0xAF, 0x50)},
                                           LevelCase{QStringLiteral("2"), QColor(0xFF, 0xEB, 0x3B)},
                                           LevelCase{QStringLiteral("3"), QColor(0xF4, 0x43, 0x36)},
                                           LevelCase{QString(), QColor(0xF4, 0x43, 0x36)},
                                           LevelCase{QStringLiteral(" 1"), QColor(0xF4, 0x43, 0x36)}));

// The cards' muscle, type and equipment names follow a language switch.
TEST_F(ExerciseListPageTest, CardTextsFollowTheLanguage)
{
    ExerciseListPage *page = open(false, false);
    const Exercise strength = exercise(2, "Sentadilla", "Fuerza", "Pierna", "3", {QStringLiteral("Polea")});
    // English comes last, so the tests that follow and spell out English texts find that language
    // loaded.
    for (const char *code : {"fr", "ja", "en"}) {
        SCOPED_TRACE(code);
        const S &s = S::load(AppLocale{QString::fromLatin1(code), std::nullopt, std::nullopt});
        QEvent change(QEvent::LanguageChange);
        // sendEvent() delivers at once, so the page has rebuilt its choices by the time the next
        // line reads them. The expected labels come from choices built afresh in the new language.
        QCoreApplication::sendEvent(page, &change);
        const ExerciseCardTexts texts = exerciseCardTexts(strength, page->choices());
        EXPECT_EQ(texts.heading, s.exerciseTypeLeg());
        EXPECT_EQ(texts.type, ExerciseFilterChoices::current().types.label("Fuerza").value());
        EXPECT_EQ(texts.equipment, ExerciseFilterChoices::current().equipment.label("Polea").value());
    }
}

TEST(ExerciseCardTexts, CardioHeadsWithCardioElseTheMainMusclesLabel)
{
    const ExerciseFilterChoices choices = ExerciseFilterChoices::current();
    // Type wins over muscle in the heading of a Cardio card, while mainMuscle still carries the
    // label for Pierna.
    const Exercise cardio = exercise(1, "Carrera", "Cardio", "Pierna", "1");
    EXPECT_EQ(exerciseCardTexts(cardio, choices).heading, S::current().exerciseTypeCardio());
    EXPECT_EQ(exerciseCardTexts(cardio, choices).mainMuscle, choices.mainMuscles.label("Pierna").value());

    const Exercise strength = exercise(2, "Sentadilla", "Fuerza", "Pierna", "3",
                                       {QStringLiteral("Barra Larga"), QStringLiteral("Polea")});
    const ExerciseCardTexts texts = exerciseCardTexts(strength, choices);
    EXPECT_EQ(texts.heading, choices.mainMuscles.label("Pierna").value());
    EXPECT_EQ(texts.type, choices.types.label("Fuerza").value());
    // Labels are joined with a comma and a space in the order the exercise stores its equipment.
    EXPECT_EQ(texts.equipment,
              choices.equipment.label("Barra Larga").value() + ", " + choices.equipment.label("Polea").value());
}

TEST(ExerciseCardTexts, KeysTheMapsLackShowAsStoredAndMissingTextsAsEmpty)
{
    const ExerciseFilterChoices choices = ExerciseFilterChoices::current();
    const Exercise odd = exercise(1, "X", "Yoga", "Gemelos", "4", {QStringLiteral("Rueda"), QStringLiteral("Polea")});
    const ExerciseCardTexts texts = exerciseCardTexts(odd, choices);
    EXPECT_EQ(texts.type, QStringLiteral("Yoga"));
    EXPECT_EQ(texts.heading, QStringLiteral("Gemelos"));
    // The fallback works per key: the unknown Rueda stays as stored while Polea beside it still
    // gets its label.
    EXPECT_EQ(texts.equipment, "Rueda, " + choices.equipment.label("Polea").value());

    const ExerciseCardTexts empty = exerciseCardTexts(Exercise(), choices);
    // QString() compares equal to an empty string, so a null and an empty text both pass here.
    EXPECT_EQ(empty.heading, QString());
    EXPECT_EQ(empty.type, QString());
    EXPECT_EQ(empty.equipment, QString());
}

struct EdgePixelCase {
    const char *name;
    bool grid;
    QString level;
};

class ExerciseCardEdgeTest : public ExerciseListPageTest, public ::testing::WithParamInterface<EdgePixelCase> {};

// The painted card carries its level colour on the top edge (grid) or the
// left edge (list).
TEST_P(ExerciseCardEdgeTest, TheCardEdgeIsPaintedInTheLevelColour)
{
    const EdgePixelCase &c = GetParam();
    globalListExercises = {exercise(1, QStringLiteral("Uno"), QStringLiteral("Fuerza"), QStringLiteral("Pecho"), c.level)};
    ExerciseListPage *page = open(false, false);
    // Level "9" is not among the defaults, so the card would be filtered out without this. For a
    // known level the key is then listed twice, which does not matter to the filter.
    change(page, [&](ExerciseFilterState &s) { s.levels << c.level; }); // an unknown level too
    if (!c.grid)
        page->toggleLayout();
    CatalogueView *view = page->view();
    QImage image;
    QPoint at;
    // Grabs a new image on each poll, because the card may be painted later than the first try.
    // The image and the point are kept outside so that the checks below look at the last grab.
    const auto paintedEdge = [&] {
        const QRectF card = CatalogueView::cardRect(view->visualRect(view->model()->index(0, 0)));
        image = view->viewport()->grab().toImage();
        // One pixel inside the card avoids its outline, and the middle of the edge stays clear of
        // the corners. Grid cards are sampled at the top, list cards on the left.
        at = c.grid ? QPoint(int(card.center().x()), int(card.top()) + 1)
                    : QPoint(int(card.left()) + 1, int(card.center().y()));
        return image.pixelColor(at).rgb() == exerciseLevelEdgeColor(c.level).rgb();
    };
    EXPECT_TRUE(waitUntil(paintedEdge));
    // Repeats the condition so that a failure prints both colours.
    EXPECT_EQ(image.pixelColor(at).rgb(), exerciseLevelEdgeColor(c.level).rgb());
    // Inside the card, past the edge, the edge colour is gone.
    const QPoint inside = c.grid ? at + QPoint(0, 4) : at + QPoint(4, 0);
    EXPECT_NE(image.pixelColor(inside).rgb(), exerciseLevelEdgeColor(c.level).rgb());
}

INSTANTIATE_TEST_SUITE_P(Table, ExerciseCardEdgeTest,
                         ::testing::Values(EdgePixelCase{"grid_level_1", true, QStringLiteral("1")},
                                           EdgePixelCase{"grid_level_3", true, QStringLiteral("3")},
                                           EdgePixelCase{"list_level_2", false, QStringLiteral("2")},
                                           EdgePixelCase{"list_unknown_level", false, QStringLiteral("9")}),
                         [](const auto &info) { return std::string(info.param.name); });

// --- waiting for the catalogue ---

TEST_F(ExerciseListPageTest, WaitsForARunningDownloadThenShowsTheCatalogue)
{
    // An empty list together with the loading flag is what makes a page wait, so both are set
    // before it opens.
    globalListExercises.clear();
    globalLoadingExercises = true;
    ExerciseListPage *page = open(false, false);
    EXPECT_TRUE(page->isWaiting());
    // No catalogueReplaced() follows, so the waiting page has to notice the finished download by
    // checking the globals again.
    QTimer::singleShot(300, [] {
        globalListExercises = smallCatalogue();
        globalLoadingExercises = false;
    });
    EXPECT_TRUE(waitUntil([&] { return !page->isWaiting(); }));
    EXPECT_EQ(page->title(), QStringLiteral("Exercises (") + isolated(QStringLiteral("8")) + u')');
}

TEST_F(ExerciseListPageTest, AnEmptyCatalogueWithNoDownloadShowsZeroAtOnce)
{
    // The loading flag is false from SetUp(), so there is nothing to wait for and an empty list is
    // a final answer.
    globalListExercises.clear();
    ExerciseListPage *page = open(false, false);
    EXPECT_FALSE(page->isWaiting());
    EXPECT_EQ(page->title(), QStringLiteral("Exercises (") + isolated(QStringLiteral("0")) + u')');
}

TEST_F(ExerciseListPageTest, APageClosedDuringTheWaitIsLeftAlone)
{
    globalListExercises.clear();
    globalLoadingExercises = true;
    // QPointer becomes null when the widget is destroyed, which a plain pointer could not show.
    QPointer<ExerciseListPage> page = open(false, false);
    navigator->pop();
    // Deletions requested with deleteLater() are otherwise carried out by the event loop. Forcing
    // them here makes the page really gone before the download ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(page.isNull());
    // Ends the download, so a check still pending for the closed page would find a catalogue to
    // act on.
    globalListExercises = smallCatalogue();
    globalLoadingExercises = false;
    WarningCatcher warnings;
    // The re-check runs after the page is gone; nothing shows when it has.
    nothingHappensFor(CatalogueListPage::kWaitRecheckMs + 300);
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_TRUE(snacks.empty());
    const QStringList caught = warnings.programs();
    EXPECT_TRUE(caught.isEmpty()) << caught.join(u'\n').toStdString();
}

TEST(ExerciseRoute, BuildsTheBrowsePage)
{
    // The builder returns a bare widget that no navigator takes over here, so unique_ptr deletes
    // it.
    std::unique_ptr<QWidget> page(AppRoutes::routes().at(QStringLiteral("/exercises"))(QVariant()));
    auto *list = qobject_cast<ExerciseListPage *>(page.get());
    ASSERT_NE(list, nullptr);
    // Without a confirm button the route has opened the page for browsing, not for multiple
    // picking.
    EXPECT_EQ(list->confirmButton(), nullptr);
}

} // namespace

} // namespace test_exercise_list_page
