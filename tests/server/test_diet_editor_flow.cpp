// The diet editor against the real stand-in backend: a trainer writes a
// diet for a customer with foods of the catalogue, and it comes back from
// the backend as written; a refused save keeps edit mode and the edits.

#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "generated/l10n.h"
#include "page/diets/diet_meals_view.h"
#include "page/diets/diet_page.h"
#include "page/foods/food_list_page.h"
#include "routes/navigator.h"
#include "server/server_fixture.h"
#include "support/post_flow_harness.h"
#include "ui/frame_support.h"
#include "widget/kit/app_dialog.h"
#include "widget/kit/outlined_field.h"

#include <QComboBox>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace test_diet_editor_flow {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Drives the diet editor through its widgets and then reads the diets back through the client, so
// both the screen and the stored data are checked. One test signs in as trainer, builds a diet of
// two meals for a customer, saves it and reopens it. The other signs in as customer, deletes the
// diet behind an open editor and confirms the save on leaving. Both load the food catalogue into
// the global list first, since the food ids and expected servings come from it.
class DietEditorFlowTest : public PostFlowHarness {
protected:
    void SetUp() override
    {
        PostFlowHarness::SetUp();
        if (HasFatalFailure())
            return;
        showNavigator(600);
    }

    void TearDown() override
    {
        // The catalogue is global, so it is emptied to keep one test's foods out of the next.
        globalListFoods.clear();
        PostFlowHarness::TearDown();
    }

    // The role's diets as the role itself reads them.
    std::vector<Diet> dietsOf(const QString &role) { return postsOf(role, &WordpressConnection::wpGetDietsUser); }

    // An empty optional means that the role has no diet with this title, which the refused save
    // test relies on at its end.
    std::optional<Diet> named(const QString &role, const QString &title)
    {
        return postNamed(role, title, &WordpressConnection::wpGetDietsUser);
    }

    // Without a diet the page starts a new one, already in edit mode, and the user is the customer
    // it is meant for. A stored diet is passed alone.
    DietPage *open(std::optional<Diet> diet, std::optional<User> user = std::nullopt)
    {
        return openPage<DietPage>(std::move(diet), std::move(user));
    }

    // Answers the catalogue the meals view opened.
    // Waits until the picked foods join the menu.
    void pickFoods(DietMealsView *meals, int meal, int menu, const QList<int> &ids)
    {
        // Counts the cards already in the menu by probing until an index has none. The new cards
        // follow them, so the last to wait for is before + ids.size() - 1: with none present and
        // two ids, that is card 1. The ids must not be empty, or the wait would look for a card
        // before the first new one.
        int before = 0;
        while (meals->foodCard(meal, menu, before))
            ++before;
        meals->addFoodButton(meal, menu)->click();
        ASSERT_TRUE(waitUntil([&] { return qobject_cast<FoodListPage *>(nav.currentPage()) != nullptr; }));
        // The ids are handed over as the result of the popped page, in place of ticking foods in
        // the catalogue.
        nav.pop(QVariant::fromValue(ids));
        ASSERT_TRUE(waitUntil([&] { return meals->foodCard(meal, menu, before + int(ids.size()) - 1) != nullptr; }));
    }

    // Gives the amount expected for a newly picked food: its own serving, or "100" where the
    // catalogue has 0. An id outside the catalogue gives an empty string.
    static QString servingOf(qint64 id)
    {
        for (const Food &food : globalListFoods)
            if (food.id == id)
                return food.alimentoRacion == 0 ? QStringLiteral("100") : QString::number(food.alimentoRacion);
        return {};
    }
};

} // namespace

TEST_F(DietEditorFlowTest, ATrainerWritesADietForACustomerThatComesBackAsWritten)
{
    signInAs(QStringLiteral("trainer"));
    // The returned value is dropped because the call is made for its effect on globalListFoods,
    // which servingOf also searches.
    runTask(client().wpGetFoods());
    ASSERT_GE(globalListFoods.size(), 3u);
    const qint64 first = globalListFoods[0].id;
    const qint64 second = globalListFoods[1].id;
    const qint64 third = globalListFoods[2].id;
    const User customer = runTask(client().wpGetUser(user(QStringLiteral("customer"))));

    DietPage *page = open(std::nullopt, customer);
    ASSERT_TRUE(page->isEditing());
    typeInto(page->titleField(), QStringLiteral("Dieta de prueba"));
    const int volume = page->typeField()->findData(QStringLiteral("Volumen"));
    // findData gives -1 when no entry carries the value.
    ASSERT_GE(volume, 0);
    page->typeField()->setCurrentIndex(volume);
    // Qt emits activated for a choice made by the user, not for setCurrentIndex, so the signal is
    // sent by hand to imitate one.
    Q_EMIT page->typeField()->activated(volume);

    DietMealsView *meals = page->meals();
    meals->addButton()->click();
    retype(meals->nameField(0), QStringLiteral("Desayuno"));
    ASSERT_NO_FATAL_FAILURE(pickFoods(meals, 0, 0, {int(first), int(second)}));
    ASSERT_EQ(meals->amountField(0, 0, 0)->text(), servingOf(first));
    ASSERT_EQ(meals->amountField(0, 0, 1)->text(), servingOf(second));
    // The second food gets a typed amount while the first keeps its serving, so the stored diet
    // must show both kinds.
    retype(meals->amountField(0, 0, 1), QStringLiteral("250"));
    meals->addMenuButton(0)->click();
    ASSERT_NO_FATAL_FAILURE(pickFoods(meals, 0, 1, {int(third)}));
    meals->addButton()->click();
    ASSERT_NO_FATAL_FAILURE(pickFoods(meals, 1, 0, {int(third)}));
    retype(meals->amountField(1, 0, 0), QStringLiteral("80"));
    // The first meal goes second; its fields go with it.
    meals->movePage(0, 1);
    // Meal 0 is now meal 1, so the 250 typed at (0, 0, 1) is read at (1, 0, 1).
    EXPECT_EQ(meals->amountField(1, 0, 1)->text(), QStringLiteral("250"));

    page->confirmButton()->click();
    ASSERT_TRUE(waitForSnack(QStringLiteral("Successfully created")));
    ASSERT_TRUE(waitUntil([&] { return !page->isEditing(); }));

    const QString trainer = user(QStringLiteral("trainer"));
    EXPECT_TRUE(receivesNotification(QStringLiteral("customer"),
                                     S::current().notificationTrainerNewDiet(trainer, "Dieta de prueba")));
    const std::optional<Diet> stored = named(QStringLiteral("customer"), QStringLiteral("Dieta de prueba"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->authorName, trainer);
    EXPECT_EQ(stored->userRecipientName, user(QStringLiteral("customer")));
    EXPECT_EQ(stored->dietType, QStringLiteral("Volumen"));
    // The order is the one after the move. The meal added second was never named and keeps its
    // default "Meal 2" although it now stands first. Its amount is the typed 80, and the third
    // food in the other meal's second menu keeps its serving.
    const std::vector<DietMeal> expected{
        DietMeal(QStringLiteral("Meal 2"), {DietMealOption(std::vector<DietFood>{DietFood(third, "80")})}),
        DietMeal(QStringLiteral("Desayuno"),
                 {DietMealOption(std::vector<DietFood>{DietFood(first, servingOf(first)), DietFood(second, "250")}),
                  DietMealOption(std::vector<DietFood>{DietFood(third, servingOf(third))})})};
    EXPECT_EQ(stored->dietMeals(), expected);

    // Opened again from the backend, the trainer sees it as written.
    DietPage *again = open(stored);
    EXPECT_TRUE(again->canEdit());
    EXPECT_EQ(again->typeField()->currentData().toString(), QStringLiteral("Volumen"));
    EXPECT_EQ(again->meals()->nameField(1)->text(), QStringLiteral("Desayuno"));
    EXPECT_EQ(again->meals()->amountField(1, 0, 1)->text(), QStringLiteral("250"));
    EXPECT_EQ(again->meals()->amountField(0, 0, 0)->text(), QStringLiteral("80"));
}

TEST_F(DietEditorFlowTest, ARefusedSaveKeepsEditModeAndTheEdits)
{
    signInAs(QStringLiteral("customer"));
    runTask(client().wpGetFoods());
    ASSERT_FALSE(globalListFoods.empty());
    const qint64 food = globalListFoods[0].id;
    const std::vector<DietMeal> written{
        DietMeal(QStringLiteral("Comida"), {DietMealOption(std::vector<DietFood>{DietFood(food, "100")})})};
    ASSERT_TRUE(runTask(client().wpCreateDiet(Diet({.post = {.postTitle = QStringLiteral("Propia")},
                                                     .dietType = QStringLiteral("Definición"),
                                                     .dietMeals = written}))));
    // Read back from the backend because the create call reports just success, while the editor
    // and the later delete need the stored diet itself.
    const std::optional<Diet> stored = named(QStringLiteral("customer"), QStringLiteral("Propia"));
    ASSERT_TRUE(stored);

    DietPage *page = open(stored);
    ASSERT_TRUE(page->canEdit());
    page->editButton()->click();
    retype(page->titleField(), QStringLiteral("Propia editada"));
    retype(page->meals()->amountField(0, 0, 0), QStringLiteral("300"));

    // Removed elsewhere meanwhile: the update is refused.
    ASSERT_TRUE(runTask(client().wpDeleteDiet(*stored)));

    // The back action asks; "Yes" with a refused save stays.
    auto leaving = nav.maybePop();
    AppDialog *question = nullptr;
    // The pop is still pending while the dialog waits for an answer, so its task is kept and
    // awaited after the click. Hidden dialogs of the same name are passed over.
    ASSERT_TRUE(waitUntil([&] {
        for (AppDialog *d : nav.findChildren<AppDialog *>(QStringLiteral("confirmChangesDialog")))
            if (d->isVisible())
                question = d;
        return question != nullptr;
    }));
    question->findChild<QPushButton *>(QStringLiteral("confirmChangesYes"))->click();
    // False means that the navigator did not pop: the failed save cancels leaving.
    EXPECT_FALSE(runTask(std::move(leaving)));
    EXPECT_TRUE(waitForSnack(QStringLiteral("Error updating")));
    EXPECT_EQ(nav.currentPage(), page);
    EXPECT_TRUE(page->isEditing());
    EXPECT_EQ(page->titleField()->text(), QStringLiteral("Propia editada"));
    EXPECT_EQ(page->meals()->amountField(0, 0, 0)->text(), QStringLiteral("300"));
    // The edited title must not exist on the backend either, so the refused update did not create
    // a new diet.
    EXPECT_FALSE(named(QStringLiteral("customer"), QStringLiteral("Propia editada")));
}

} // namespace test_diet_editor_flow
