// The equipment choice, grid and picker: taps in the order of choice,
// "Select all" / "Deselect all", keys not offered, columns and edit mode.

#include "controller/global_variables.h"
#include "generated/intl/messages_all.h"
#include "generated/l10n.h"
#include "widget/kit/equipment_grid.h"

#include <QAccessible>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace test_equipment_grid {

using namespace trevalo;

namespace {

// The offered keys in the grid's order.
QStringList allKeys()
{
    // Positions matter here: later tests press tiles by number, 4 for "Mancuernas" and 9 for
    // "Bandas". Inserting or moving a key shifts them.
    return {"Banco Plano", "Banco Inclinable", "Banco Scott", "Fitball", "Mancuernas", "Pesa Rusa",
            "Barra Larga", "Barra Z", "Barra Romana", "Bandas", "Polea", QString::fromUtf8("Máquina"), "Otro"};
}

} // namespace

TEST(EquipmentOptions, OfferThirteenEntriesInTheLookupOrderWithoutNone)
{
    intl::resetMessagesForTests();
    QStringList keys;
    for (const EquipmentOption &option : offeredEquipment())
        keys.append(option.first);
    // Comparing the whole lists checks the number, the order and the absence of "Ninguno" at once.
    EXPECT_EQ(keys, allKeys());
}

namespace {

// A stored choice, then presses: a key taps its tile, "*" presses the
// heading button.
struct ChoiceCase {
    const char *name;
    // The choice as loaded; it may hold a key that is not offered.
    QStringList stored;
    QStringList presses;
    // Order counts: keys stand in the order they were chosen, not in the grid's.
    QStringList expected;
    // What the heading button goes by: true makes its next press clear the choice.
    bool allChosenAfter;
};

void PrintTo(const ChoiceCase &c, std::ostream *os)
{
    *os << c.name;
}

class EquipmentChoiceTable : public ::testing::TestWithParam<ChoiceCase> {};

} // namespace

TEST_P(EquipmentChoiceTable, PressesGiveTheKeysInOrder)
{
    intl::resetMessagesForTests();
    const ChoiceCase &c = GetParam();
    EquipmentChoice choice(offeredEquipment());
    choice.setKeys(c.stored);
    for (const QString &press : c.presses) {
        // "*" is not an offered key, so it cannot be mistaken for a tile.
        if (press == QLatin1String("*"))
            choice.toggleAll();
        else
            choice.toggle(press);
    }
    EXPECT_EQ(choice.keys(), c.expected);
    EXPECT_EQ(choice.allChosen(), c.allChosenAfter);
}

// A tap appends a key or takes it out, so tapping "Bandas" twice in {Bandas, Polea} gives {Polea}
// and then {Polea, Bandas}. Selecting all discards the earlier order and any key not offered,
// whereas single taps leave such a key where it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, EquipmentChoiceTable,
    ::testing::Values(
        ChoiceCase{"TapsInTheOrderOfChoice", {}, {"Bandas", "Mancuernas"}, {"Bandas", "Mancuernas"}, false},
        ChoiceCase{"TapsAppendAfterTheStored", {"Polea"}, {"Fitball"}, {"Polea", "Fitball"}, false},
        ChoiceCase{"SecondTapRemoves", {"Bandas", "Polea"}, {"Bandas"}, {"Polea"}, false},
        ChoiceCase{"RetappedGoesToTheEnd", {"Bandas", "Polea"}, {"Bandas", "Bandas"}, {"Polea", "Bandas"}, false},
        ChoiceCase{"SelectAllTakesTheGridOrder", {"Otro", "Bandas"}, {"*"}, allKeys(), true},
        ChoiceCase{"DeselectAllEmpties", allKeys(), {"*"}, {}, false},
        ChoiceCase{"SelectAllThenDeselectAll", {}, {"*", "*"}, {}, false},
        ChoiceCase{"UnofferedKeyStays", {"Ninguno"}, {"Bandas"}, {"Ninguno", "Bandas"}, false},
        // Twelve offered and one not offered count as thirteen.
        ChoiceCase{"UnofferedKeyCountsTowardsAll",
                   QStringList(allKeys().mid(0, 12)) << "Ninguno",
                   {},
                   QStringList(allKeys().mid(0, 12)) << "Ninguno",
                   true},
        ChoiceCase{"SelectAllReplacesAnUnofferedKey", {"Ninguno"}, {"*"}, allKeys(), true}),
    [](const auto &info) { return std::string(info.param.name); });

// Whole multiples of 75 that fit: 268 (the narrowest page) gives 3, 800 gives 10.
class EquipmentColumns : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(EquipmentColumns, ColumnsAreTheWholeMultiplesOf75)
{
    const auto [width, columns] = GetParam();
    // The width divided by 75, rounded down, but at least 1: 328 / 75 = 4.4 gives 4, while 40 / 75
    // gives 0 and is raised to 1.
    EXPECT_EQ(EquipmentGrid::columnsFor(width), columns);
}

// 149 and 150 lie on either side of a step. 799 and 800 both give 10, since the next column needs
// 825.
INSTANTIATE_TEST_SUITE_P(Widths, EquipmentColumns,
                         ::testing::Values(std::pair{40, 1}, std::pair{149, 1}, std::pair{150, 2},
                                           std::pair{268, 3}, std::pair{328, 4}, std::pair{799, 10},
                                           std::pair{800, 10}, std::pair{1280, 17}));

TEST(EquipmentGridWidget, CellsAreFourFifthsAsWideAsHighAndTheGridTakesItsRows)
{
    intl::resetMessagesForTests();
    EquipmentGrid grid(offeredEquipment());
    // 300 wide: 4 columns of 75, cells 93.75 high, 4 rows.
    EXPECT_EQ(grid.heightForWidth(300), 375);
    // Sized to its own preferred height, as a layout would do; otherwise the cells could not be
    // measured at their intended shape.
    grid.resize(300, grid.heightForWidth(300));
    grid.show();
    const QRect first = grid.tiles().at(0)->geometry();
    // One pixel of tolerance, because 93.75 has to be rounded to whole pixels.
    EXPECT_NEAR(first.width(), 75, 1);
    EXPECT_NEAR(first.height(), 94, 1);
    // With 4 columns tile 4 opens the second row. QRect::bottom() is the last row of pixels inside
    // the tile, hence the + 1.
    EXPECT_EQ(grid.tiles().at(4)->geometry().top(), first.bottom() + 1) << "no spacing between rows";
    // 800 wide: 10 columns of 80, 2 rows of 100.
    EXPECT_EQ(grid.heightForWidth(800), 200);
}

TEST(EquipmentGridWidget, TapsChangeTheChoiceOnlyWhileEditing)
{
    intl::resetMessagesForTests();
    EquipmentGrid grid(offeredEquipment());
    grid.resize(800, 200);
    // Counts the signals, so a press that is ignored must also stay silent.
    int changes = 0;
    QObject::connect(&grid, &EquipmentGrid::selectionChanged, [&changes] { ++changes; });

    grid.setEditing(false);
    grid.tiles().at(9)->click();
    // The grid itself has to refuse this while not editing; it cannot rely on the heading button
    // being disabled.
    grid.toggleAll();
    EXPECT_TRUE(grid.selection().isEmpty());
    EXPECT_EQ(changes, 0);

    grid.setEditing(true);
    // Tile 9 before tile 4: the selection must keep the order of the taps even though it runs
    // against the grid's.
    grid.tiles().at(9)->click();
    grid.tiles().at(4)->click();
    EXPECT_EQ(grid.selection(), (QStringList{"Bandas", "Mancuernas"}));
    EXPECT_TRUE(grid.tiles().at(9)->isChosen());
    EXPECT_FALSE(grid.tiles().at(0)->isChosen());
    EXPECT_EQ(changes, 2);
}

// A screen reader hears each tile as a toggle button, pressed while chosen;
// the keys toggle it only while editing.
TEST(EquipmentGridWidget, EachTileIsReadAsPressedWhileChosen)
{
    intl::resetMessagesForTests();
    EquipmentGrid grid(offeredEquipment());
    grid.resize(800, 200);
    grid.show();
    grid.setEditing(false);
    // Loading a selection works while not editing; the lock is for the user's presses.
    grid.setSelection({"Mancuernas"});
    EquipmentTile *dumbbells = grid.tiles().at(4);
    EquipmentTile *bands = grid.tiles().at(9);
    // Each interface is fetched once, but state() is asked anew at every check and so must follow
    // the tile.
    QAccessibleInterface *chosen = QAccessible::queryAccessibleInterface(dumbbells);
    QAccessibleInterface *other = QAccessible::queryAccessibleInterface(bands);
    EXPECT_EQ(chosen->role(), QAccessible::Button);
    // The name read out is the translated one, not the stored key "Mancuernas".
    EXPECT_EQ(chosen->text(QAccessible::Name), S::current().exerciseEquipmentDumbbells());
    EXPECT_TRUE(chosen->state().checkable);
    EXPECT_TRUE(chosen->state().checked);
    EXPECT_FALSE(other->state().checked);

    // Shown, not edited: nothing to press.
    EXPECT_TRUE(other->state().readOnly);
    // A reader is not offered an action that would do nothing.
    EXPECT_FALSE(other->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    bands->setFocus(Qt::TabFocusReason);
    // The tile can hold the focus while locked, so the key press does arrive and has to be
    // ignored.
    QTest::keyClick(bands, Qt::Key_Space);
    EXPECT_FALSE(other->state().checked);

    grid.setEditing(true);
    EXPECT_FALSE(other->state().readOnly);
    QTest::keyClick(bands, Qt::Key_Space);
    EXPECT_TRUE(other->state().checked);
    // The reader's own action takes the same path as a press and undoes the one made by the key.
    other->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(other->state().checked);
    // "Bandas" was added and removed again, so the loaded choice is left as it was.
    EXPECT_EQ(grid.selection(), QStringList{"Mancuernas"});
}

TEST(EquipmentPickerWidget, ButtonReadsDeselectAllWhenAllAreChosenAndWorksOnlyWhileEditing)
{
    intl::resetMessagesForTests();
    const S &s = S::current();
    EquipmentPicker picker(18);
    picker.resize(800, 300);
    QPushButton *button = picker.selectAllButton();

    picker.setEditing(false);
    EXPECT_FALSE(button->isEnabled());
    // The label must follow a selection set from outside, even while the button is disabled.
    picker.grid()->setSelection(allKeys());
    EXPECT_EQ(button->text(), s.buttonDeselectAll()) << "a loaded full choice";

    picker.setEditing(true);
    EXPECT_TRUE(button->isEnabled());
    // All thirteen are chosen, so the first press clears them and the next one takes them all
    // again.
    button->click();
    EXPECT_TRUE(picker.grid()->selection().isEmpty());
    EXPECT_EQ(button->text(), s.buttonSelectAll());
    button->click();
    EXPECT_EQ(picker.grid()->selection(), allKeys());
    EXPECT_EQ(button->text(), s.buttonDeselectAll());
    // Removing one tile is enough: twelve of thirteen is no longer all, and the label turns back.
    picker.grid()->tiles().at(0)->click();
    EXPECT_EQ(button->text(), s.buttonSelectAll());
}

} // namespace test_equipment_grid
