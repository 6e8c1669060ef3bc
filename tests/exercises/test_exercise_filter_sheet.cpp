/*
 * Opens the exercise filter sheet over a test window, works its controls and checks three things
 * against each other: what the controls show, the state the sheet holds and the states it reports.
 * The fixture derives the default filters from a fixed user, and open() collects each reported
 * state in a list that the tests count. Closing is followed through a guarded pointer to the
 * sheet's host, which turns null once the host is destroyed. A test has to call open() before it
 * touches the sheet, and TearDown dismisses one that is still open before the window goes.
 */
#include "page/exercises/exercise_filter_sheet.h"

#include "generated/intl/messages_all.h"
#include "generated/l10n.h"
#include "widget/kit/custom_toggle_buttons.h"
#include "widget/kit/display_support.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/widget_test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

namespace test_exercise_filter_sheet {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

class FilterSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        intl::resetMessagesForTests();
        globalCurrentUser = User();
        // Equipment and level shape the defaults the tests rely on: "Mancuernas" gives the
        // equipment "Mancuernas" and "Ninguno", and level "2" gives the levels "1" and "2".
        globalCurrentUser.userEquipment = QStringList{"Mancuernas"};
        globalCurrentUser.userTrainingLevel = "2";
        window.resize(800, 1000);
        window.show();
        window.activateWindow();
        // Active for the window system too: an activation arriving later
        // would give the keys to the first field below.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 20000));
        // Owned by the window, as the field below is owned by the page, so neither is deleted by
        // hand.
        page = new QWidget(&window);
        page->setGeometry(window.rect());
        search = new QLineEdit(page);
        // The pointer in use: no focus mark (keys pressed in a test before
        // leave it on), so a closed sheet gives the keys to nothing.
        QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(1, 1));
        choices = ExerciseFilterChoices::current();
        // After the user is filled in, since the defaults are worked out from that user.
        defaults = defaultExerciseFilters(choices, globalCurrentUser);
    }
    void TearDown() override
    {
        // A test may have closed the sheet already or never opened one. The pointer is null then,
        // and the wait below ends at once.
        if (host)
            host->dismiss();
        EXPECT_TRUE(waitUntil([&] { return host.isNull(); }));
        globalCurrentUser = User();
    }

    // Opens the sheet on state and records what it reports.
    void open(const ExerciseFilterState &state)
    {
        // May be called again once the first sheet has closed. The reports are not cleared here,
        // so they add up over several openings.
        sheet = ExerciseFilterSheet::open(page, state, choices);
        ASSERT_TRUE(sheet);
        // The sheet is also the context of the connection, so the connection ends with it.
        QObject::connect(sheet, &ExerciseFilterSheet::stateChanged, sheet,
                         [this](const ExerciseFilterState &s) { reported.push_back(s); });
        host = sheet->sheet();
    }

    // True only once the host is really destroyed: a QPointer stays set while its object is merely
    // hidden or sliding away.
    bool closed() { return waitUntil([&] { return host.isNull(); }); }

    QWidget window;
    QWidget *page = nullptr;
    QLineEdit *search = nullptr;
    ExerciseFilterChoices choices = ExerciseFilterChoices::current();
    ExerciseFilterState defaults;
    QPointer<ExerciseFilterSheet> sheet;
    QPointer<DraggableSheet> host;
    // In the order they came in, one entry per signal, so the size tells how often the sheet
    // reported.
    std::vector<ExerciseFilterState> reported;
};

// Follows the order of the tiles, not the order in the state. The default equipment is held as
// "Mancuernas", "Ninguno", yet comes out of here as "Ninguno", "Mancuernas".
QStringList selectedTiles(FilterTileSection *section)
{
    QStringList keys;
    for (FilterTile *tile : section->tiles())
        if (tile->isSelected())
            keys.append(tile->key());
    return keys;
}

} // namespace

TEST_F(FilterSheetTest, OpensOverTheWindowShowingTheState)
{
    ExerciseFilterState state = defaults;
    // Sort order and types differ from the defaults, so a sheet that ignored the given state and
    // showed the defaults would fail.
    state.orderBy = "level_desc";
    state.types = {"Cardio"};
    open(state);

    EXPECT_EQ(host->parentWidget(), &window);
    EXPECT_DOUBLE_EQ(host->fraction(), 0.9);
    // 0.9 of the window's height of 1000. The width has a limit of its own and stays within 600
    // although the window is 800 wide.
    EXPECT_EQ(host->panel()->height(), 900);
    EXPECT_LE(host->panel()->width(), 600);
    auto *panel = qobject_cast<TitledSheetPanel *>(host->panel());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->titleText()->text(), S::current().buttonFilter());

    EXPECT_EQ(sheet->state(), state);
    EXPECT_EQ(sheet->sortBox()->count(), 8);
    // The entry carries the key as its data and the translated text for display; the state holds
    // the key.
    EXPECT_EQ(sheet->sortBox()->currentData().toString(), "level_desc");
    EXPECT_EQ(sheet->sortBox()->currentText(), S::current().dropdownExerciseLevelDesc());
    EXPECT_EQ(selectedTiles(sheet->typeSection()), QStringList{"Cardio"});
    // With one type of three chosen the button offers to select the rest, while the main muscles
    // are all chosen by default, so theirs offers to clear them.
    EXPECT_EQ(sheet->typeSection()->selectAllButton()->text(), S::current().buttonSelectAll());
    EXPECT_EQ(sheet->mainMuscleSection()->selectAllButton()->text(), S::current().buttonDeselectAll());
    EXPECT_EQ(sheet->equipmentSection()->tiles().size(), 14);
    EXPECT_EQ(selectedTiles(sheet->equipmentSection()), QStringList({"Ninguno", "Mancuernas"}));
    // One flag per level in order, so the default levels "1" and "2" leave the third off.
    EXPECT_EQ(sheet->levelGroup()->selection(), QList<bool>({true, true, false}));
    EXPECT_EQ(sheet->muscleSection()->tiles().size(), 16);
    // Muscles lie in one row; the other sections wrap in a grid.
    const auto muscles = sheet->muscleSection()->tiles();
    EXPECT_EQ(muscles.first()->y(), muscles.last()->y());
    const auto mains = sheet->mainMuscleSection()->tiles();
    EXPECT_GT(mains.last()->y(), mains.first()->y());
    // Filling the controls on opening must not look like a change made by the user.
    EXPECT_TRUE(reported.empty());
}

namespace {

struct ControlCase {
    const char *name;
    // Works one control of the open sheet, while expect makes the same change on a plain copy of
    // the defaults. The two results are then compared.
    std::function<void(ExerciseFilterSheet &)> act;
    std::function<void(ExerciseFilterState &)> expect;
};

void PrintTo(const ControlCase &c, std::ostream *os) { *os << c.name; }

class SheetControls : public FilterSheetTest, public ::testing::WithParamInterface<ControlCase> {};

} // namespace

TEST_P(SheetControls, ChangeTheStateAndReportIt)
{
    const ControlCase &c = GetParam();
    open(defaults);
    c.act(*sheet);
    ExerciseFilterState expected = defaults;
    c.expect(expected);
    EXPECT_EQ(sheet->state(), expected);
    // Exactly one report: a control that signalled twice for one click would fail here, even with
    // the right state.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported.back(), expected);
    // The tiles are counted as well, because the state could be right while the tiles still show
    // the old choice.
    EXPECT_EQ(selectedTiles(sheet->typeSection()).size(), expected.types.size());
    EXPECT_EQ(selectedTiles(sheet->muscleSection()).size(), expected.muscles.size());
    EXPECT_TRUE(host && host->isVisible()) << "a change leaves the sheet open";
}

// The order of the keys matters in these cases. A tile switched on goes to the end, so "Polea"
// follows "Mancuernas" and "Ninguno", while selecting all replaces the list with the keys in the
// map's order. The sort case emits activated() itself, the signal a combo box sends when a user
// picks an entry.
INSTANTIATE_TEST_SUITE_P(
    ExerciseFilterSheet, SheetControls,
    ::testing::Values(
        ControlCase{"SortEntry", [](auto &s) { Q_EMIT s.sortBox()->activated(0); },
                    [](auto &st) { st.orderBy = "name_asc"; }},
        ControlCase{"TypeTileOff", [](auto &s) { s.typeSection()->tile("Cardio")->click(); },
                    [](auto &st) { st.types = {"Fuerza", "Estiramiento"}; }},
        ControlCase{"MainMuscleDeselectAll", [](auto &s) { s.mainMuscleSection()->selectAllButton()->click(); },
                    [](auto &st) { st.mainMuscles.clear(); }},
        ControlCase{"MuscleTileOff", [](auto &s) { s.muscleSection()->tile("Todos")->click(); },
                    [](auto &st) { st.muscles.removeAll("Todos"); }},
        ControlCase{"EquipmentTileOnAppends", [](auto &s) { s.equipmentSection()->tile("Polea")->click(); },
                    [](auto &st) { st.equipment = {"Mancuernas", "Ninguno", "Polea"}; }},
        ControlCase{"EquipmentSelectAllInMapOrder",
                    [](auto &s) { s.equipmentSection()->selectAllButton()->click(); },
                    [](auto &st) { st.equipment = mapGlobalExerciseEquipment().keys(); }},
        ControlCase{"LevelOn", [](auto &s) { s.levelGroup()->buttons().at(2)->click(); },
                    [](auto &st) { st.levels = {"1", "2", "3"}; }},
        ControlCase{"LevelOff", [](auto &s) { s.levelGroup()->buttons().at(0)->click(); },
                    [](auto &st) { st.levels = {"2"}; }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FilterSheetTest, SelectAllComparesCountsOnly)
{
    ExerciseFilterState state = defaults;
    // 14 keys, one of them not a choice: "Otro" stays unselected.
    state.equipment = mapGlobalExerciseEquipment().keys();
    // One key out and one unknown key in keeps the count at 14, the number of tiles, although only
    // 13 of the tiles are selected.
    state.equipment.removeAll("Otro");
    state.equipment.append("Kettlebell");
    open(state);
    FilterTileSection *equipment = sheet->equipmentSection();
    EXPECT_FALSE(equipment->tile("Otro")->isSelected());
    EXPECT_EQ(equipment->selectAllButton()->text(), S::current().buttonDeselectAll());
    equipment->selectAllButton()->click();
    // The click follows the button's text and clears everything, the unknown key included.
    EXPECT_TRUE(sheet->state().equipment.isEmpty());
    EXPECT_EQ(equipment->selectAllButton()->text(), S::current().buttonSelectAll());
    equipment->selectAllButton()->click();
    // Selecting all builds the list from the map, so "Otro" is in it and "Kettlebell" does not
    // come back.
    EXPECT_EQ(sheet->state().equipment, mapGlobalExerciseEquipment().keys());
    EXPECT_EQ(equipment->selectAllButton()->text(), S::current().buttonDeselectAll());
    EXPECT_EQ(reported.size(), 2u);
}

TEST_F(FilterSheetTest, RestoreSetsTheDefaultsAndCloses)
{
    open(defaults);
    Q_EMIT sheet->sortBox()->activated(1);
    // Off and on again, so the levels end up as they were. What differs from the defaults is the
    // sort order and the types, which the button below clears.
    sheet->levelGroup()->buttons().at(1)->click();
    sheet->levelGroup()->buttons().at(1)->click();
    sheet->typeSection()->selectAllButton()->click();
    ASSERT_NE(sheet->state(), defaults);
    // Puts the keys somewhere first, so that finding no focus after closing is the result of the
    // closing.
    search->setFocus();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // Drops the reports of the changes above, so the single one expected next can only come from
    // restoring.
    reported.clear();

    sheet->restoreButton()->click();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported.back(), defaults);
    // Written out as well, so the expected levels do not rest on the computed defaults alone.
    EXPECT_EQ(reported.back().levels, QStringList({"1", "2"}));
    EXPECT_TRUE(closed());
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

TEST_F(FilterSheetTest, OkClosesAndKeepsEveryChange)
{
    open(defaults);
    sheet->typeSection()->tile("Fuerza")->click();
    search->setFocus();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    sheet->okButton()->click();
    // The one report is the tile's: OK closes the sheet and sends nothing more, as the change was
    // already reported when it was made.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported.back().types, QStringList({"Cardio", "Estiramiento"}));
    EXPECT_TRUE(closed());
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

TEST_F(FilterSheetTest, CloseButtonAndBackdropOnlyClose)
{
    open(defaults);
    auto *panel = qobject_cast<TitledSheetPanel *>(host->panel());
    ASSERT_NE(panel, nullptr);
    static_cast<QAbstractButton *>(panel->closeButton())->click();
    EXPECT_TRUE(closed());
    EXPECT_TRUE(reported.empty());

    // A second sheet on the same page, possible because the first is gone. The reports still have
    // to be empty after both ways of closing.
    open(defaults);
    // Near the window's top corner, outside the panel: it is 900 high in a window of 1000 and
    // leaves the top free.
    press(host, QPointF(5, 5));
    EXPECT_TRUE(closed());
    EXPECT_TRUE(reported.empty());
}

} // namespace test_exercise_filter_sheet
