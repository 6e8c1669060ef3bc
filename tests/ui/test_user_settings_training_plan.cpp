// The plan and goals settings page against a routed backend: what it loads,
// what view mode ignores, the four keys it sends, and its opening from the
// side panel.

#include "controller/post_services.h"
#include "generated/l10n.h"
#include "page/home/side_panel.h"
#include "page/users/user_settings_training_plan.h"
#include "ui/settings_page_fixture.h"
#include "widget/kit/custom_button_with_dialog.h"
#include "widget/kit/custom_toggle_buttons.h"
#include "widget/kit/equipment_grid.h"
#include "widget/kit/unit_field.h"

#include <QPushButton>
#include <QApplication>
#include <QKeyEvent>
#include <QToolButton>

namespace test_user_settings_training_plan {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Drives the real page inside a navigator: the fixture fills the global user, a test pushes the
// page, presses its controls, and compares the page state or the fields of the captured update
// request. The global user has to be filled before the page is opened, because the page takes its
// first values from it. Edits only count after the edit button is pressed, and saving or
// discarding returns the page to view mode. Weights are stored in kilograms but shown in the
// user's unit, so several expectations are conversions between the two.
class PlanPageTest : public SettingsPageTest {
protected:
    void SetUp() override
    {
        SettingsPageTest::SetUp();
        globalCurrentUser.userUnitSystem = QStringLiteral("Imperial");
        globalCurrentUser.userGoalWeight = QStringLiteral("70");
        globalCurrentUser.userGoals = QStringLiteral("Definición");
        globalCurrentUser.userTrainingLevel = QStringLiteral("2");
        globalCurrentUser.userEquipment = QStringList{"Polea", "Ninguno"};
        // This answers the reload that follows a save. Its equipment list is empty, unlike the
        // global user above, so a page that refilled itself from the reload would lose its
        // selection and fail the checks made after a save.
        server.route(kGetUser, 200, R"({"user_username":"ana","user_goal_weight":"70","user_equipment":[]})");
        showNavigator();
    }

    UserSettingsTrainingPlan *open()
    {
        auto *page = new UserSettingsTrainingPlan;
        nav.push(page);
        // Waits until the page is both current and visible, so that later clicks and focus changes
        // reach a page that is really shown.
        EXPECT_TRUE(waitUntil([&] { return nav.currentPage() == page && page->isVisible(); }));
        return page;
    }

    Fields save(UserSettingsTrainingPlan *page)
    {
        // Forgets the requests made so far, so the counts checked afterwards cover this save
        // alone, even when a test saves twice.
        server.clear();
        EXPECT_TRUE(runTask(page->saveChanges()));
        EXPECT_EQ(server.count(kUpdate), 1);
        return firstUpdate(server);
    }

    // Finds a tile by its stored key. The result is null for a key without a tile, such as
    // "Ninguno", and the callers dereference it directly, so pass only keys the grid shows.
    static EquipmentTile *tile(UserSettingsTrainingPlan *page, const QString &key)
    {
        for (EquipmentTile *t : page->equipment()->grid()->tiles())
            if (t->key() == key)
                return t;
        return nullptr;
    }
};

} // namespace

TEST_F(PlanPageTest, LoadsTheStoredValuesInTheUserUnit)
{
    UserSettingsTrainingPlan *page = open();
    EXPECT_EQ(page->title(), QStringLiteral("Training Plan"));
    // 70 kg times 2.20462 is 154.3236, shown with two decimals.
    EXPECT_EQ(page->goalWeightField()->text(), QStringLiteral("154.32"));
    EXPECT_EQ(page->goalWeightField()->unitLabel(), QStringLiteral("lb"));
    EXPECT_EQ(page->goalGroup()->selection(), (QList<bool>{true, false, false}));
    // Levels are stored as numbers starting at 1 while the buttons count from 0, so the stored "2"
    // selects the middle button.
    EXPECT_EQ(page->levelGroup()->selection(), (QList<bool>{false, true, false}));
    // "Ninguno" stays in the selection although no tile stands for it, so it also survives into
    // what is saved.
    EXPECT_EQ(page->selectedEquipment(), (QStringList{"Polea", "Ninguno"}));
    EXPECT_TRUE(tile(page, "Polea")->isChosen());
    EXPECT_EQ(page->equipment()->grid()->tiles().size(), 13) << "no tile for Ninguno";
    EXPECT_EQ(page->equipment()->selectAllButton()->text(), QStringLiteral("Select all"));
}

TEST_F(PlanPageTest, LevelLabelsBreakAtEveryBlank)
{
    UserSettingsTrainingPlan *page = open();
    const QList<QPushButton *> levels = page->levelGroup()->buttons();
    ASSERT_EQ(levels.size(), 3);
    // The blank before the bracket has become a line break, and the accessible name carries it
    // too.
    EXPECT_EQ(levels.at(0)->accessibleName(), QStringLiteral("Low\n(Beginner)"));
    EXPECT_EQ(levels.at(2)->accessibleName(), QStringLiteral("High\n(Professional)"));
}

TEST_F(PlanPageTest, ViewModeIgnoresEveryPress)
{
    UserSettingsTrainingPlan *page = open();
    EXPECT_FALSE(page->goalWeightField()->isEnabled());
    // Each press aims at something other than the stored choice, so a press that got through would
    // change one of the values compared below.
    page->goalGroup()->buttons().at(2)->click();
    page->levelGroup()->buttons().at(0)->click();
    tile(page, "Bandas")->click();
    page->equipment()->selectAllButton()->click();
    EXPECT_EQ(page->textGoal(), QStringLiteral("Definición"));
    EXPECT_EQ(page->textTrainingLevel(), QStringLiteral("2"));
    EXPECT_EQ(page->selectedEquipment(), (QStringList{"Polea", "Ninguno"}));
    EXPECT_TRUE(page->infoButton()->isEnabled()) << "the information button works in both modes";
}

TEST_F(PlanPageTest, UntouchedSaveSendsTheFourKeysWithTheStoredGoalWeight)
{
    UserSettingsTrainingPlan *page = open();
    page->editButton()->click();
    const Fields sent = save(page);
    // The weight goes out as the stored "70". Converting the shown 154.32 lb back would give about
    // 69.998, so an untouched field must not pass through the conversion.
    EXPECT_EQ(sent, (Fields{{"user_goals", "Definición"},
                            {"user_goal_weight", "70"},
                            {"user_training_level", "2"},
                            {"user_equipment", "Polea,Ninguno"}}));
    // The save helper cleared the earlier requests, so this one load can only come from the save.
    EXPECT_EQ(server.count(kGetUser), 1) << "the user is loaded again";
    EXPECT_FALSE(page->isEditing());
    EXPECT_EQ(snacks, std::vector<QString>{S::current().messageUpdateSuccess()});
}

TEST_F(PlanPageTest, EditedValuesAreSentInTheOrderOfChoice)
{
    UserSettingsTrainingPlan *page = open();
    page->editButton()->click();
    page->goalGroup()->buttons().at(2)->click();
    page->levelGroup()->buttons().at(0)->click();
    // Bandas is pressed before Mancuernas although the grid has them the other way round, which
    // tells order of choice from grid order. Polea is already chosen, so its press removes it.
    tile(page, "Bandas")->click();
    tile(page, "Mancuernas")->click();
    tile(page, "Polea")->click();
    // Without clearing, the typed text would join the loaded 154.32.
    page->goalWeightField()->clear();
    page->goalWeightField()->setFocus();
    typeInto(page->goalWeightField(), QStringLiteral("160,55"));
    // The comma is accepted as decimal separator, and the last typed 5 is refused.
    EXPECT_EQ(page->goalWeightField()->text(), QStringLiteral("160,5"));

    const Fields sent = save(page);
    // 160.5 lb times 0.45359 is 72.80 kg, sent with a point and two decimals whatever separator
    // was typed.
    EXPECT_EQ(sent, (Fields{{"user_goals", "Musculación"},
                            {"user_goal_weight", "72.80"},
                            {"user_training_level", "1"},
                            {"user_equipment", "Ninguno,Bandas,Mancuernas"}}));
    EXPECT_EQ(page->goalWeightField()->text(), QStringLiteral("160,5")) << "the fields keep the entries";
}

TEST_F(PlanPageTest, SelectAllSendsTheGridOrderAndDeselectAllAnEmptyText)
{
    UserSettingsTrainingPlan *page = open();
    page->editButton()->click();
    QPushButton *button = page->equipment()->selectAllButton();
    button->click();
    EXPECT_EQ(button->text(), QStringLiteral("Deselect all"));
    Fields sent = save(page);
    // Select all replaces the earlier selection: Polea moves from first place to its grid
    // position, and "Ninguno" is gone because it has no tile. Index 3 is the equipment, the last
    // of the four fields.
    EXPECT_EQ(sent.at(3).second, QStringLiteral("Banco Plano,Banco Inclinable,Banco Scott,Fitball,Mancuernas,"
                                                 "Pesa Rusa,Barra Larga,Barra Z,Barra Romana,Bandas,Polea,Máquina,Otro"));
    page->editButton()->click();
    // The page kept all tiles chosen after the save, so this press deselects them.
    button->click();
    EXPECT_EQ(button->text(), QStringLiteral("Select all"));
    sent = save(page);
    // An empty selection is still sent as a key with empty text, not left out.
    EXPECT_EQ(sent.at(3), (std::pair<QString, QString>{"user_equipment", ""}));
}

TEST_F(PlanPageTest, DiscardRestoresTheStoredChoiceInItsStoredOrder)
{
    UserSettingsTrainingPlan *page = open();
    page->editButton()->click();
    page->equipment()->selectAllButton()->click();
    page->goalGroup()->buttons().at(1)->click();
    page->goalWeightField()->setText(QStringLiteral("1"));
    // The task stays pending while the confirmation dialog waits for an answer, so it is held here
    // and run to its end only after the button press.
    auto closing = page->closeEditing();
    AppDialog *question = nullptr;
    // Only a visible dialog can be the open question, so hidden ones of the same name are passed
    // over.
    for (AppDialog *d : nav.findChildren<AppDialog *>(QStringLiteral("confirmChangesDialog")))
        if (d->isVisible())
            question = d;
    ASSERT_NE(question, nullptr);
    question->findChild<QPushButton *>(QStringLiteral("confirmChangesNo"))->click();
    runTask(std::move(closing));
    EXPECT_FALSE(page->isEditing());
    // Select all had dropped "Ninguno" and reordered the rest, so this result needs the stored
    // list itself, not just the tiles switched back.
    EXPECT_EQ(page->selectedEquipment(), (QStringList{"Polea", "Ninguno"}));
    EXPECT_EQ(page->textGoal(), QStringLiteral("Definición"));
    EXPECT_EQ(page->goalWeightField()->text(), QStringLiteral("154.32"));
    EXPECT_FALSE(page->goalWeightField()->isEnabled());
    EXPECT_EQ(server.count(kUpdate), 0);
}

TEST_F(PlanPageTest, RecordWithoutValuesShowsNothingChosenAndSendsEmptyTexts)
{
    // Replaces the values from the fixture before the page opens. The unit system is emptied as
    // well, which is why the unit label is empty.
    globalCurrentUser = User();
    globalCurrentUser.userUsername = QStringLiteral("ana");
    UserSettingsTrainingPlan *page = open();
    EXPECT_TRUE(page->goalWeightField()->text().isEmpty());
    EXPECT_TRUE(page->goalWeightField()->unitLabel().isEmpty());
    EXPECT_EQ(page->goalGroup()->selection(), (QList<bool>{false, false, false}));
    page->editButton()->click();
    EXPECT_EQ(save(page), (Fields{{"user_goals", ""},
                                  {"user_goal_weight", ""},
                                  {"user_training_level", ""},
                                  {"user_equipment", ""}}));
}

TEST_F(PlanPageTest, SidePanelEntryPushesThePage)
{
    auto *host = new QWidget;
    nav.push(host);
    // The panel is built on the host page, so the host must be current and shown before the panel
    // opens.
    ASSERT_TRUE(waitUntil([&] { return nav.currentPage() == host && host->isVisible(); }));
    auto *panel = new SidePanel(host);
    panel->open();
    auto *entry = panel->findChild<QPushButton *>(QStringLiteral("panelPlan"));
    ASSERT_NE(entry, nullptr);
    entry->click();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<UserSettingsTrainingPlan *>(nav.currentPage()) != nullptr; }));
    auto *page = qobject_cast<UserSettingsTrainingPlan *>(nav.currentPage());
    EXPECT_TRUE(page->isVisible());
}

TEST_F(PlanPageTest, FormIsCentredAtMost800WideAndTheGridFollowsItsWidth)
{
    UserSettingsTrainingPlan *page = open();
    QWidget *form = page->findChild<QWidget *>(QStringLiteral("planForm"));
    ASSERT_NE(form, nullptr);
    const struct {
        int window;
        int formWidth;
        int columns;
    } cases[] = {{1280, 800, 10}, {360, 328, 4}, {300, 268, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window);
        // Tall enough for no scroll bar to take width.
        nav.resize(c.window, 2000);
        // Laid out anew at that width.
        EXPECT_TRUE(waitUntil([&] {
            // Form width and column count are awaited together, since the grid may settle after
            // the form has its new width.
            return form->width() == c.formWidth && page->equipment()->grid()->columns() == c.columns;
        }));
        const QWidget *content = form->parentWidget();
        EXPECT_EQ(form->width(), c.formWidth);
        // Halving an odd remainder loses half a pixel, hence the tolerance of 1.
        EXPECT_NEAR(form->x(), (content->width() - form->width()) / 2, 1);
        EXPECT_EQ(page->equipment()->grid()->columns(), c.columns);
        // With fewer columns the tiles need more rows, so the grid must grow to the height its
        // width calls for, or the lower rows would be cut off.
        EXPECT_GE(page->equipment()->grid()->height(),
                  page->equipment()->grid()->heightForWidth(page->equipment()->grid()->width()) - 1);
    }
}

} // namespace test_user_settings_training_plan
