// The mouse wheel over the tab bars and drop-downs of the training and diet
// editors: it scrolls the page and never changes the day, meal or type.

#include "controller/global_variables.h"
#include "page/diets/diet_meals_view.h"
#include "page/diets/diet_page.h"
#include "page/trainings/training_days.h"
#include "page/trainings/training_page.h"
#include "support/post_editor_harness.h"
#include "ui/frame_fixture.h"

#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

#include <functional>

namespace test_scroll_wheel {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Three days, so the middle one has a neighbour on both sides and a wheel turn in either direction
// could change it. Exercise ids 1 and 2 are the ones SetUp() puts in the global list.
Training threeDays()
{
    std::vector<TrainingDay> days;
    for (const char *name : {"Lunes", "Miércoles", "Viernes"})
        days.emplace_back(QString::fromUtf8(name),
                          std::vector<TrainingExercise>{TrainingExercise(1, QStringLiteral("10-10")),
                                                        TrainingExercise(2, QStringLiteral("7")),
                                                        TrainingExercise(1, QStringLiteral("8-8"))});
    // Author and recipient are both ana, whom SetUp() makes the current user, so the page can go
    // into edit mode.
    return Training({.post = {.postId = 7,
                              .postTitle = QStringLiteral("Fuerza"),
                              .createdDate = QStringLiteral("2024-01-05T10:00:00"),
                              .modifiedDate = QStringLiteral("2024-01-05T10:00:00"),
                              .authorName = QStringLiteral("ana"),
                              .userRecipientName = QStringLiteral("ana"),
                              .description = QStringLiteral("Calentar antes")},
                     .trainingType = QStringLiteral("Definición"),
                     .trainingDays = std::move(days)});
}

Diet threeMeals()
{
    std::vector<DietMeal> meals;
    for (const char *name : {"Desayuno", "Comida", "Cena"}) {
        std::vector<DietMealOption> menus;
        for (int k = 0; k < 2; ++k)
            menus.emplace_back(std::vector<DietFood>{DietFood(1, QStringLiteral("40")), DietFood(2, QStringLiteral("100"))});
        meals.emplace_back(QString::fromUtf8(name), std::move(menus));
    }
    return Diet({.post = {.postId = 7,
                          .postTitle = QStringLiteral("Semana"),
                          .createdDate = QStringLiteral("2024-01-05T10:00:00"),
                          .modifiedDate = QStringLiteral("2024-01-05T10:00:00"),
                          .authorName = QStringLiteral("ana"),
                          .userRecipientName = QStringLiteral("ana"),
                          .description = QStringLiteral("Beber agua")},
                 .dietType = QStringLiteral("Volumen"),
                 .dietMeals = std::move(meals)});
}

enum class Editor { Training, Diet };
enum class Target { Tabs, TypeBox };

struct WheelCase {
    const char *name;
    Editor editor;
    // The mode the page has to be in before the wheel turns; open() clicks the edit button only
    // when this is true.
    bool editing;
    Target target;
};

// Found by GoogleTest through argument-dependent lookup, so a failure prints the row's name rather
// than the bytes of the struct.
void PrintTo(const WheelCase &c, std::ostream *os)
{
    *os << c.name;
}

// open() fills the four members at the bottom and the test body reads them, so open() must run
// first. The QPointers turn null if the page is deleted; shownIndex does not, as it keeps a raw
// page pointer.
class ScrollWheelTest : public PostEditorHarness<FrameTest>, public ::testing::WithParamInterface<WheelCase> {
protected:
    void SetUp() override
    {
        PostEditorHarness::SetUp();
        // The lists are filled before a page is opened, so that the ids in the sample training and
        // diet have an entry to match.
        globalListExercises.push_back(Exercise::fromJson(
            {{"id", 1}, {"title", "Sentadilla"}, {"exercise_type", "Fuerza"}, {"exercise_difficulty", "1"}}));
        globalListExercises.push_back(Exercise::fromJson(
            {{"id", 2}, {"title", "Bicicleta"}, {"exercise_type", "Cardio"}, {"exercise_difficulty", "1"}}));
        for (const auto &[id, title] : {std::pair{1, "Avena"}, std::pair{2, "Brócoli"}})
            globalListFoods.push_back(Food::fromJson({{"id", id},
                                                      {"title", title},
                                                      {"alimento_calorias", 100},
                                                      {"alimento_proteinas", 10},
                                                      {"alimento_hidratos_de_carbono", 10},
                                                      {"alimento_azucares", 1},
                                                      {"alimento_grasas_totales", 1},
                                                      {"alimento_grasas_saturadas", 0.5},
                                                      {"alimento_racion", 40}}));
        globalCurrentUser = User();
        globalCurrentUser.userUsername = QStringLiteral("ana");
        globalCurrentUser.userTrainingsCount = 3;
        globalCurrentUser.userDietsCount = 3;
        globalToken = QStringLiteral("tok");
        server.route("/wp-json/trevalo/v2/getUser/ana", 200, R"({"user_username":"ana"})");
        showNavigator(480);
        // Low enough that every form scrolls.
        nav.resize(480, 420);
        // The resize has to reach the page before a test measures scrolling. An ASSERT that fails
        // in SetUp() also keeps the test body from running.
        ASSERT_TRUE(waitUntil([this] { return nav.currentPage() && nav.currentPage()->height() == 420; }));
    }

    // Opens the editor, in edit mode when asked; returns the widget to
    // turn the wheel over.
    QWidget *open(const WheelCase &c)
    {
        if (c.editor == Editor::Training) {
            auto *page = openPage<TrainingPage>(threeDays());
            if (c.editing)
                page->editButton()->click();
            editor = page;
            tabs = page->days()->tabBar();
            // The two editors keep their pages in different view types; this call hides that from
            // the test body. It reports the page shown, which is checked apart from the tab index.
            shownIndex = [page] { return page->days()->currentPage(); };
            typeBox = page->typeField();
        } else {
            auto *page = openPage<DietPage>(threeMeals());
            if (c.editing)
                page->editButton()->click();
            editor = page;
            tabs = page->meals()->tabBar();
            shownIndex = [page] { return page->meals()->currentPage(); };
            typeBox = page->typeField();
        }
        // The cast gives both branches a common type; two QPointers of different classes have
        // none.
        QWidget *target = c.target == Target::Tabs ? static_cast<QWidget *>(tabs) : typeBox;
        // Shown and laid out: the form is taller than the view.
        EXPECT_TRUE(waitUntil([&] {
            auto *scroll = editor->findChild<QScrollArea *>(QStringLiteral("editorScroll"));
            // scroll is tested before its scroll bar is used, since findChild() may return null. A
            // maximum above 0 means the content is taller than the viewport.
            return nav.currentPage() == editor && target->isVisible() && editor->isEditing() == c.editing && scroll &&
                   scroll->verticalScrollBar()->maximum() > 0;
        }));
        // ASSERT macros return void and cannot be used in a function with a result, so a failed
        // wait is recorded but the target is still returned.
        return target;
    }

    QPointer<EditorPage> editor;
    QPointer<QTabBar> tabs;
    QPointer<QComboBox> typeBox;
    std::function<int()> shownIndex;
};

} // namespace

TEST_P(ScrollWheelTest, TheWheelScrollsThePageAndKeepsTheChoice)
{
    const WheelCase &c = GetParam();
    QWidget *target = open(c);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(tabs);
    ASSERT_EQ(editor->isEditing(), c.editing);
    ASSERT_TRUE(target->isEnabled());
    tabs->setCurrentIndex(1);
    const int tab = tabs->currentIndex();
    const int shown = shownIndex();
    // Confirms that the view followed the tab bar, or the later comparisons would prove nothing
    // about the page shown.
    ASSERT_EQ(shown, 1);
    const QString type = typeBox->currentText();

    auto *scroll = editor->findChild<QScrollArea *>(QStringLiteral("editorScroll"));
    ASSERT_NE(scroll, nullptr);
    scroll->ensureWidgetVisible(target);
    ASSERT_TRUE(waitUntil([&] {
        // The target's rectangle in viewport coordinates, which must lie wholly inside. In a
        // viewport 300 high, a target 40 high at y 290 ends at 329, below the last row 299, so the
        // wait goes on.
        const QRect at(target->mapTo(scroll->viewport(), QPoint(0, 0)), target->size());
        return scroll->viewport()->rect().contains(at);
    })) << "the target never came into view";
    QScrollBar *bar = scroll->verticalScrollBar();
    const int top = bar->value();
    // top is the value after scrolling the target into view and need not be 0. At the maximum a
    // turn down could not move the page, whatever the wheel did.
    ASSERT_LT(top, bar->maximum()) << "the page has room to scroll down";

    // Down, then back up: the page moves each time, the choice stays.
    EXPECT_EQ(turnWheel(target, -1), scroll->viewport());
    const int down = bar->value();
    EXPECT_GT(down, top);
    EXPECT_EQ(tabs->currentIndex(), tab);
    EXPECT_EQ(shownIndex(), shown);
    EXPECT_EQ(typeBox->currentText(), type);

    EXPECT_EQ(turnWheel(target, 1), scroll->viewport());
    // Only the direction counts: the page need not return to exactly top.
    EXPECT_LT(bar->value(), down);
    EXPECT_EQ(tabs->currentIndex(), tab);
    EXPECT_EQ(shownIndex(), shown);
    EXPECT_EQ(typeBox->currentText(), type);

    // A click still changes the tab.
    if (c.target == Target::Tabs) {
        // Tab 1 is current, so a click on tab 2 is a real change; it shows that the tab bar still
        // takes the mouse and ignores just the wheel.
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(2).center());
        EXPECT_EQ(shownIndex(), 2);
    }
}

// The type box rows are in edit mode only, as the test requires an enabled target; the tab bars
// are covered in both modes.
INSTANTIATE_TEST_SUITE_P(
    Editors, ScrollWheelTest,
    ::testing::Values(WheelCase{"TrainingDayTabsEditing", Editor::Training, true, Target::Tabs},
                      WheelCase{"TrainingDayTabsViewing", Editor::Training, false, Target::Tabs},
                      WheelCase{"DietMealTabsEditing", Editor::Diet, true, Target::Tabs},
                      WheelCase{"DietMealTabsViewing", Editor::Diet, false, Target::Tabs},
                      WheelCase{"TrainingTypeBox", Editor::Training, true, Target::TypeBox},
                      WheelCase{"DietTypeBox", Editor::Diet, true, Target::TypeBox}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace test_scroll_wheel
