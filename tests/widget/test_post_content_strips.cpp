// The card's content strips: the picture each tile takes from the
// catalogues, its texts and placeholder, tiles made as they come into view,
// and taps that open the viewers at the tapped item.

#include "widget/post/post_content_strips.h"

#include "controller/global_variables.h"
#include "generated/intl/messages_all.h"
#include "generated/l10n.h"
#include "model/exercise.h"
#include "model/food.h"
#include "model/json_read.h"
#include "support/recording_server.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/kit/photo_viewer.h"
#include "widget/widget_test_support.h"

#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>

namespace test_post_content_strips {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

Exercise exercise(qint64 id, QString picture)
{
    // The name is the same for all made-up exercises, so the tests tell them apart by id and
    // picture. A null picture stands for an exercise without one.
    return Exercise(Exercise::Args{.post = {.postId = id, .postTitle = QStringLiteral("Exercise"), .postImageUrl = picture}});
}

// Goes through the JSON reader, so a null picture arrives as a present "featured_image" key with
// an empty text, not as a missing key.
Food food(qint64 id, const QString &picture)
{
    Json object = Json::object();
    object["id"] = id;
    object["title"] = "Food";
    object["featured_image"] = picture.toStdString();
    return Food::fromJson(object);
}

// Each id becomes one entry with the same repetitions, and an empty optional becomes an entry
// without an exercise id. Entries are not checked against the catalogue, so a test can name an id
// such as 99 that is not in it.
TrainingDay day(std::optional<QString> name, std::vector<std::optional<qint64>> ids)
{
    std::vector<TrainingExercise> exercises;
    for (const auto &id : ids)
        exercises.emplace_back(id, QStringLiteral("10-10"));
    return TrainingDay(std::move(name), std::move(exercises));
}

// The outer list holds the menus and the inner lists their foods: {{11, 10}, {10}} makes two
// menus, the first with two foods. An empty inner list still makes a menu, which is how a meal
// whose first menu has no food is written.
DietMeal meal(std::optional<QString> name, std::vector<std::vector<std::optional<qint64>>> options)
{
    std::vector<DietMealOption> made;
    for (const auto &foods : options) {
        std::vector<DietFood> entries;
        for (const auto &id : foods)
            entries.emplace_back(id, QStringLiteral("100"));
        made.emplace_back(std::move(entries));
    }
    return DietMeal(std::move(name), std::move(made));
}

// Record the index a tap asks for instead of opening a viewer.
class RecordingDays final : public TrainingDayContainer {
public:
    using TrainingDayContainer::TrainingDayContainer;
    // Keeps the indexes in the order of the taps, so a test can check both which item was asked
    // for and when.
    std::vector<int> opened;
    void showTrainingDayDialog(int index) override { opened.push_back(index); }
};

class RecordingMeals final : public DietMealContainer {
public:
    using DietMealContainer::DietMealContainer;
    std::vector<int> opened;
    void showDietMealDialog(int index) override { opened.push_back(index); }
};

class StripTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        intl::resetMessagesForTests();
        // Any picture path without a reply of its own gets this small image, so the tests can use
        // made-up file names.
        server.setDefaultReply({.status = 200, .body = pngBytes(20, 20), .contentType = "image/png"});
        base = server.baseUrl();
        // Exercise 3 has no picture, and id 1 occurs twice. A lookup has to stop at the first
        // entry with an id: the tests expect the picture made from e1.jpg, so taking the later
        // duplicate would fail them.
        globalListExercises = {exercise(1, base + "/e1.jpg"), exercise(2, base + "/e2.png"), exercise(3, QString()),
                               exercise(1, base + "/later-duplicate.jpg")};
        globalListFoods = {food(10, base + "/f10.jpg"), food(11, base + "/f11.jpg"), food(12, QString())};
        window = std::make_unique<QWidget>();
        window->resize(420, 720);
    }

    void TearDown() override
    {
        // The placed strips are children of the window and go with it, before the catalogues they
        // read are emptied. The lists are globals that outlive the fixture, so they must not carry
        // entries into the next test.
        window.reset();
        globalListExercises.clear();
        globalListFoods.clear();
    }

    // Hands the strip to the window, which then owns it. The width is set from outside while the
    // height stays the strip's own, since tests check that height. Setting a parent hides a widget
    // in Qt, so the strip needs its own show() even after the window has been shown.
    template <typename T>
    T *place(T *strip, int width = 400)
    {
        strip->setParent(window.get());
        strip->setGeometry(0, 0, width, strip->height());
        window->show();
        strip->show();
        return strip;
    }

    static void tapTile(QWidget *tile) { click(tile, QRectF(tile->rect()).center()); }

    RecordingServer server;
    QString base;
    std::unique_ptr<QWidget> window;
};

struct DayCase {
    // Becomes part of the test's name through the generator below, so it may hold just letters,
    // digits and underscores, and must differ from case to case.
    const char *name;
    TrainingDay day;
    QString picture; // path on the server, or empty
    QString nameText;
    QString countText;
};

// Without this, GoogleTest would print a failing parameter as raw bytes.
void PrintTo(const DayCase &c, std::ostream *os) { *os << c.name; }

class DayTileTest : public StripTest, public ::testing::WithParamInterface<DayCase> {};

TEST_P(DayTileTest, TakesTheFirstExercisesPicture)
{
    const DayCase &c = GetParam();
    EXPECT_EQ(TrainingDayContainer::dayPictureSource(c.day),
              c.picture.isEmpty() ? QString() : base + c.picture);
    // The case's day comes second, after an empty one. Tile 1 must therefore read "Day 2", its
    // index plus one, and must show its own day's picture and count, not those of the first day.
    auto *strip = place(new TrainingDayContainer({day("Legs", {}), c.day}, false));
    auto *tile = qobject_cast<StripTile *>(strip->tile(1));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->hasPicture(), !c.picture.isEmpty());
    EXPECT_EQ(tile->placeholderIcon(), "back_hand");
    EXPECT_EQ(tile->texts(), QStringList({"Day 2", c.nameText, c.countText}));
    EXPECT_TRUE(tile->isTappable());
}

// The picture depends on the first entry alone. In {99, 1} the id 99 is unknown, and although
// exercise 1 has a picture the tile stays without one, while the count still reads 2. A found
// picture gets "-300x300" before its extension: /e1.jpg is expected as /e1-300x300.jpg.
INSTANTIATE_TEST_SUITE_P(
    Days, DayTileTest,
    ::testing::Values(DayCase{"first_exercise_in_catalogue", day("Push", {1, 2}), "/e1-300x300.jpg", "Push", "Exercises: 2"},
                      DayCase{"only_the_first_entry_counts", day("Pull", {99, 1}), "", "Pull", "Exercises: 2"},
                      DayCase{"exercise_without_picture", day("Core", {3}), "", "Core", "Exercises: 1"},
                      DayCase{"absent_id_reads_as_zero", day("Arms", {std::nullopt}), "", "Arms", "Exercises: 1"},
                      DayCase{"no_exercises", day("Rest", {}), "", "Rest", "Exercises: 0"},
                      DayCase{"absent_name", day(std::nullopt, {2}), "/e2-300x300.png", "", "Exercises: 1"}),
    [](const auto &info) { return std::string(info.param.name); });

// While a catalogue downloads again (a language switch starts one) the
// lists are moved aside: the tiles still find their pictures there.
TEST_F(StripTest, PicturesComeFromTheEntriesHeldDuringADownload)
{
    globalExercisesBeforeDownload = std::move(globalListExercises);
    globalFoodsBeforeDownload = std::move(globalListFoods);
    // A moved-from list is not guaranteed to be empty, so both are cleared to make sure that the
    // pictures can only come from the held entries.
    globalListExercises.clear();
    globalListFoods.clear();
    EXPECT_EQ(TrainingDayContainer::dayPictureSource(day("Push", {1})), base + "/e1-300x300.jpg");
    EXPECT_EQ(DietMealContainer::mealPictureSource(meal("Breakfast", {{11}})), base + "/f11-300x300.jpg");
    EXPECT_EQ(TrainingDayContainer::dayPictureSource(day("Pull", {99})), QString()) << "an unknown one has none";
    // TearDown does not empty these two lists, so the test does it itself. Left filled, they would
    // give later tests pictures for ids that should have none.
    globalExercisesBeforeDownload.clear();
    globalFoodsBeforeDownload.clear();
}

struct MealCase {
    const char *name;
    DietMeal meal;
    QString picture;
    QString countText;
};

void PrintTo(const MealCase &c, std::ostream *os) { *os << c.name; }

class MealTileTest : public StripTest, public ::testing::WithParamInterface<MealCase> {};

TEST_P(MealTileTest, TakesTheFirstFoodOfTheFirstMenu)
{
    const MealCase &c = GetParam();
    EXPECT_EQ(DietMealContainer::mealPictureSource(c.meal), c.picture.isEmpty() ? QString() : base + c.picture);
    auto *strip = place(new DietMealContainer({c.meal}));
    auto *tile = qobject_cast<StripTile *>(strip->tile(0));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->hasPicture(), !c.picture.isEmpty());
    EXPECT_EQ(tile->placeholderIcon(), "no_meals");
    EXPECT_EQ(tile->texts(), QStringList({"Meal 1", "Breakfast", c.countText}));
}

// Neither a later food nor a later menu steps in for the first. In {{}, {10}} food 10 has a
// picture, yet the empty first menu leaves the tile without one, and both menus are still counted.
INSTANTIATE_TEST_SUITE_P(
    Meals, MealTileTest,
    ::testing::Values(MealCase{"first_food", meal("Breakfast", {{11, 10}, {10}}), "/f11-300x300.jpg", "Menus: 2"},
                      MealCase{"food_not_in_catalogue", meal("Breakfast", {{77, 10}}), "", "Menus: 1"},
                      MealCase{"food_without_picture", meal("Breakfast", {{12}}), "", "Menus: 1"},
                      MealCase{"first_menu_empty", meal("Breakfast", {{}, {10}}), "", "Menus: 2"},
                      MealCase{"no_menus", meal("Breakfast", {}), "", "Menus: 0"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(StripTest, TilesAreMadeAsTheyComeIntoView)
{
    std::vector<TrainingDay> days;
    for (int i = 0; i < 20; ++i)
        days.push_back(day(QStringLiteral("Day %1").arg(i), {1}));
    auto *strip = place(new TrainingDayContainer(days, false), 330);
    EXPECT_EQ(strip->count(), 20);
    ASSERT_NE(strip->tile(0), nullptr);
    // At 100 pixels a tile, a strip 330 wide shows four at most, so five made tiles leave room for
    // a neighbour. Making all 20 at once would fail here.
    EXPECT_LT(strip->madeCount(), 6) << "only the tiles in view and next to it";
    // Asking for a tile does not make it: one that has not come into view yet gives null, so
    // callers have to check.
    EXPECT_EQ(strip->tile(19), nullptr);
    EXPECT_GT(strip->height(), TrainingDayContainer::kHeight) << "room for the scroll bar";

    strip->horizontalScrollBar()->setValue(strip->horizontalScrollBar()->maximum());
    ASSERT_NE(strip->tile(19), nullptr);
    // The position is counted from the start of the content and not from the visible part, so it
    // stays the same wherever the strip is scrolled.
    EXPECT_EQ(strip->tile(19)->geometry(), QRect(19 * (100 + LazyTileStrip::kSpacing), 0, 100, 100));
    // A jump to the end makes the tiles there without making those it skips.
    EXPECT_LT(strip->madeCount(), 12);
}

TEST_F(StripTest, FewTilesTakeTheirOwnHeight)
{
    auto *days = place(new TrainingDayContainer({day("A", {}), day("B", {})}, false));
    // Two tiles fit into the width of 400, so no room is added for a scroll bar and the strip
    // keeps its plain height.
    EXPECT_EQ(days->height(), TrainingDayContainer::kHeight);
    EXPECT_EQ(days->madeCount(), 2);
    auto *photos = place(new CheckImageContainer({base + "/p.jpg"}));
    EXPECT_EQ(photos->height(), CheckImageContainer::kHeight);
    EXPECT_EQ(photos->tile(0)->size(), QSize(CheckImageContainer::kTileWidth, CheckImageContainer::kHeight));
}

TEST_F(StripTest, TapOpensTheViewerAtTheTappedItem)
{
    auto *days = place(new RecordingDays({day("A", {1}), day("B", {}), day("C", {2})}, true));
    // The last tile is tapped before the first, so the expected {2, 0} shows that each tile passes
    // on its own index.
    tapTile(days->tile(2));
    tapTile(days->tile(0));
    EXPECT_EQ(days->opened, (std::vector<int>{2, 0}));
    EXPECT_TRUE(days->isMine());

    auto *meals = place(new RecordingMeals({meal("A", {}), meal("B", {{10}}), meal("C", {})}));
    tapTile(meals->tile(2));
    EXPECT_EQ(meals->opened, (std::vector<int>{2}));
}

TEST_F(StripTest, DayAndMealTapsOpenTheirViewerSheets)
{
    auto *days = place(new TrainingDayContainer({day("A", {})}, false));
    tapTile(days->tile(0));
    EXPECT_EQ(window->findChildren<DraggableSheet *>().size(), 1);
    auto *meals = place(new DietMealContainer({meal("A", {})}));
    tapTile(meals->tile(0));
    // The sheet from the day tap is still open, so the meal's sheet makes two. Both open although
    // the day has no exercises and the meal no menus.
    EXPECT_EQ(window->findChildren<DraggableSheet *>().size(), 2);
}

TEST_F(StripTest, PhotoTapOpensTheViewerWithTheWholeList)
{
    // The middle entry has no web scheme. It takes a place in the list all the same, which the
    // index and title checks below rely on.
    const QStringList urls{base + "/p0.jpg", QStringLiteral("c3RvcmVkIGFzIHRleHQ="), base + "/p2.jpg"};
    auto *strip = place(new CheckImageContainer(urls));
    auto *stored = qobject_cast<StripTile *>(strip->tile(1));
    ASSERT_NE(stored, nullptr);
    EXPECT_FALSE(stored->isTappable()) << "a photo that is no web address takes no tap";
    EXPECT_FALSE(stored->hasPicture());
    tapTile(stored);
    EXPECT_TRUE(window->findChildren<DraggableSheet *>().isEmpty());

    auto *web = qobject_cast<StripTile *>(strip->tile(2));
    ASSERT_NE(web, nullptr);
    EXPECT_TRUE(web->isTappable());
    EXPECT_TRUE(web->hasPicture());
    EXPECT_TRUE(web->texts().isEmpty());
    tapTile(web);
    const auto sheets = window->findChildren<DraggableSheet *>();
    ASSERT_EQ(sheets.size(), 1);
    auto *viewer = qobject_cast<PhotoViewer *>(sheets.front()->panel());
    ASSERT_NE(viewer, nullptr);
    // The viewer gets the list unfiltered, so the tile's index fits it as it is. Were the middle
    // entry dropped, the third photo would be at index 1 and the title would read "2/2".
    EXPECT_EQ(viewer->urls(), urls) << "the stored text still counts";
    EXPECT_EQ(viewer->currentIndex(), 2);
    EXPECT_EQ(viewer->title(), "3/3");
}

} // namespace

} // namespace test_post_content_strips
