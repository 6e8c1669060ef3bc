// The plan and goals settings page against the stand-in backend, signed in
// as the demo customer: only its own keys change, the reloaded user shows
// them, and an untouched imperial save keeps the stored goal weight.

#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "page/users/user_settings_training_plan.h"
#include "server/settings_flow_fixture.h"
#include "widget/kit/custom_toggle_buttons.h"
#include "widget/kit/equipment_grid.h"
#include "widget/kit/unit_field.h"

#include <QPushButton>
#include <QToolButton>

namespace test_settings_flow {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// The keys this page writes. They are taken out of both snapshots before the rest of the record is
// compared, so a further key saved by the page fails the first test until it is listed here.
const QStringList kPlanKeys{"user_goals", "user_goal_weight", "user_training_level", "user_equipment"};

// Binds the shared settings fixture to this page type, so openEditing() hands back a
// UserSettingsTrainingPlan and the tests reach its fields without a cast.
class SettingsFlowTest : public SettingsPageFlowFixture<UserSettingsTrainingPlan> {};

} // namespace

TEST_F(SettingsFlowTest, SavesOnlyItsOwnKeysAndTheReloadedUserShowsThem)
{
    signInAs(QStringLiteral("customer"));
    const Json before = stored();
    // The starting weight has to be known: the change to 58.50 further down proves a save only if
    // the record held something else before.
    ASSERT_EQ(before.value("user_goal_weight", ""), "60");

    UserSettingsTrainingPlan *page = openEditing();
    EXPECT_EQ(page->goalWeightField()->text(), QStringLiteral("60.00"));
    EXPECT_EQ(page->selectedEquipment(), (QStringList{"Mancuernas", "Fitball"}));
    // Typed with a decimal comma on purpose. The record must end up with a point and two decimals,
    // "58.50".
    page->goalWeightField()->setText(QStringLiteral("58,5"));
    page->goalGroup()->buttons().at(2)->click();
    page->levelGroup()->buttons().at(1)->click();
    // A click toggles a tile. Fitball was selected and goes out, Polea was not and comes in, so
    // {Mancuernas, Fitball} becomes {Mancuernas, Polea}.
    for (EquipmentTile *tile : page->equipment()->grid()->tiles())
        if (tile->key() == QLatin1String("Fitball") || tile->key() == QLatin1String("Polea"))
            tile->click();
    ASSERT_TRUE(runTask(page->saveChanges()));
    EXPECT_FALSE(page->isEditing());
    EXPECT_EQ(snacks.back(), QStringLiteral("Modifications updated successfully"));

    const Json after = stored();
    EXPECT_EQ(after.value("user_goal_weight", ""), "58.50");
    EXPECT_EQ(after.value("user_goals", ""), "Musculación");
    EXPECT_EQ(after.value("user_training_level", ""), "2");
    EXPECT_EQ(after.value("user_equipment", Json::array()), (Json{"Mancuernas", "Polea"}));
    EXPECT_EQ(without(after, kPlanKeys), without(before, kPlanKeys)) << "nothing else of the record changed";

    // The client's user is the reloaded one, and a new page shows it.
    EXPECT_EQ(globalCurrentUser.userGoalWeight, QStringLiteral("58.50"));
    EXPECT_EQ(globalCurrentUser.userGoals, QStringLiteral("Musculación"));
    EXPECT_EQ(globalCurrentUser.equipment(), (QStringList{"Mancuernas", "Polea"}));
    auto *again = new UserSettingsTrainingPlan;
    navigator.push(again);
    EXPECT_EQ(again->goalWeightField()->text(), QStringLiteral("58.50"));
    EXPECT_EQ(again->textTrainingLevel(), QStringLiteral("2"));
    EXPECT_EQ(again->selectedEquipment(), (QStringList{"Mancuernas", "Polea"}));
}

TEST_F(SettingsFlowTest, ImperialUserSavingUntouchedKeepsTheStoredGoalWeight)
{
    signInAs(QStringLiteral("customer"));
    // The record is prepared through the client, not through the page, so the setup does not
    // depend on the save being tested. The stored 80 is in kilograms and the page shows it in
    // pounds: 80 x 2.20462 = 176.37.
    ASSERT_TRUE(runTask(client().wpUpdateCurrentUserDataAccount(
        {{QStringLiteral("user_unit_system"), QStringLiteral("Imperial")},
         {QStringLiteral("user_goal_weight"), QStringLiteral("80")}})));
    const Json before = stored();

    // The second round opens the page on what the first save left, so a small drift from
    // converting to pounds and back would show up here as well.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        UserSettingsTrainingPlan *page = openEditing();
        EXPECT_EQ(page->goalWeightField()->text(), QStringLiteral("176.37"));
        EXPECT_EQ(page->goalWeightField()->unitLabel(), QStringLiteral("lb"));
        ASSERT_TRUE(runTask(page->saveChanges()));
        // Compared as text: even "80.00" would fail. An untouched field has to leave the stored
        // string exactly as it was.
        EXPECT_EQ(stored().value("user_goal_weight", ""), "80") << "not 80.01";
        EXPECT_EQ(globalCurrentUser.userGoalWeight, QStringLiteral("80"));
        // The QPointer turns null when the page is destroyed. Waiting for that keeps the old page
        // from living on into the next round.
        const QPointer<UserSettingsTrainingPlan> closed = page;
        navigator.pop();
        ASSERT_TRUE(waitUntil([&] { return closed.isNull(); }));
    }
    EXPECT_EQ(stored(), before);
}

TEST_F(SettingsFlowTest, RefusedSaveKeepsTheEntriesAndTheStoredRecord)
{
    signInAs(QStringLiteral("customer"));
    const Json before = stored();
    UserSettingsTrainingPlan *page = openEditing();
    page->equipment()->selectAllButton()->click();
    // The backend refuses the update once the token is gone.
    globalToken = QStringLiteral("not-a-token");
    EXPECT_FALSE(runTask(page->saveChanges()));
    // The page stays in edit mode after a refusal, so the user can try again without choosing
    // everything anew.
    EXPECT_TRUE(page->isEditing());
    // This is the selection made by the select-all click. A smaller count would mean the failed
    // save had put the stored equipment back.
    EXPECT_EQ(page->selectedEquipment().size(), 13);
    EXPECT_EQ(snacks.back(), QStringLiteral("An error occurred while applying the modifications"));
    EXPECT_EQ(stored(), before);
}

} // namespace test_settings_flow
