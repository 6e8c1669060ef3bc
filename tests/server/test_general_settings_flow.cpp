// The general settings page against the stand-in backend, signed in as the
// demo customer: only its three keys change and the reloaded user shows them.

#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "page/users/user_settings_general.h"
#include "server/settings_flow_fixture.h"
#include "widget/kit/custom_toggle_buttons.h"

#include <QComboBox>
#include <QPushButton>
#include <QToolButton>

namespace test_general_settings_flow {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Edits the page through its own widgets, saves, and compares the record held by the backend
// before and after. A run signs in, reads the record with stored(), opens the page in editing
// mode, clicks, and runs saveChanges() to its end. After a good save the record, the global user
// and a newly built page must agree; after a refused one the page stays in editing mode and the
// record is unchanged. These keys are what the whole-record comparison leaves out.
const QStringList kGeneralKeys{"user_unit_system", "user_date_format", "user_start_day_week"};

class GeneralSettingsFlowTest : public SettingsPageFlowFixture<UserSettingsGeneral> {};

} // namespace

TEST_F(GeneralSettingsFlowTest, SavesOnlyItsOwnKeysAndTheReloadedUserShowsThem)
{
    signInAs(QStringLiteral("customer"));
    // A known starting point that each edit below changes.
    ASSERT_TRUE(runTask(client().wpUpdateCurrentUserDataAccount({{QStringLiteral("user_unit_system"), QStringLiteral("Metrico")},
                                                                 {QStringLiteral("user_date_format"), QStringLiteral("dd/MM/yyyy")},
                                                                 {QStringLiteral("user_start_day_week"), QStringLiteral("Lunes")}})));
    // Read after the starting point is written, so the later comparison sees only what the page's
    // own save changed.
    const Json before = stored();

    UserSettingsGeneral *page = openEditing();
    EXPECT_EQ(page->textUnitSystem(), QStringLiteral("Metrico"));
    page->unitGroup()->buttons().at(1)->click();
    page->startDayGroup()->buttons().at(0)->click();
    const int index = page->dateCombo()->findText(QStringLiteral("yyyy-MM-dd"));
    page->dateCombo()->setCurrentIndex(index);
    // setCurrentIndex() does not send activated(), which Qt keeps for a choice made by the user,
    // so the signal is sent by hand as a real pick would.
    Q_EMIT page->dateCombo()->activated(index);
    ASSERT_TRUE(runTask(page->saveChanges()));
    EXPECT_FALSE(page->isEditing());
    EXPECT_EQ(snacks.back(), QStringLiteral("Modifications updated successfully"));

    const Json after = stored();
    EXPECT_EQ(after.value("user_unit_system", ""), "Imperial");
    EXPECT_EQ(after.value("user_date_format", ""), "yyyy-MM-dd");
    EXPECT_EQ(after.value("user_start_day_week", ""), "Domingo");
    EXPECT_EQ(without(after, kGeneralKeys), without(before, kGeneralKeys)) << "nothing else of the record changed";

    EXPECT_EQ(globalCurrentUser.userUnitSystem, QStringLiteral("Imperial"));
    EXPECT_EQ(globalCurrentUser.userDateFormat, QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(globalCurrentUser.userStartDayWeek, QStringLiteral("Domingo"));
    // A second page has none of the first one's widget state, so its selections must come from the
    // user data loaded after the save.
    auto *again = new UserSettingsGeneral;
    navigator.push(again);
    EXPECT_EQ(again->unitGroup()->selection(), (QList<bool>{false, true}));
    EXPECT_EQ(again->dateCombo()->currentText(), QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(again->startDayGroup()->selection(), (QList<bool>{true, false}));
}

TEST_F(GeneralSettingsFlowTest, RefusedSaveKeepsTheEntriesAndTheStoredRecord)
{
    signInAs(QStringLiteral("customer"));
    const Json before = stored();
    UserSettingsGeneral *page = openEditing();
    page->unitGroup()->buttons().at(1)->click();
    // Spoiled only once the page is open for editing, so it is the save that gets refused and not
    // the sign-in or the opening.
    globalToken = QStringLiteral("not-a-token");
    EXPECT_FALSE(runTask(page->saveChanges()));
    EXPECT_TRUE(page->isEditing());
    EXPECT_EQ(page->textUnitSystem(), QStringLiteral("Imperial"));
    EXPECT_EQ(snacks.back(), QStringLiteral("An error occurred while applying the modifications"));
    EXPECT_EQ(stored(), before);
}

} // namespace test_general_settings_flow
