// Weights and heights shown in the user's unit and saved back: round trips
// in both unit systems, edited values, and the number filter.

#include "controller/global_variables.h"
#include "generated/intl/messages_all.h"
#include "widget/kit/unit_field.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace test_unit_field {

using namespace trevalo;

namespace {

// Types the text key by key, as the user would.
void typeInto(QWidget *field, const QString &text)
{
    for (const QChar c : text) {
        // The key code is 0 and the character travels only as the event's text. Sending one event
        // per character lets the field's filter run on each intermediate text, not just on the
        // finished one.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
}

// One row: stored must appear as shown, then typed, or the shown text itself, is turned back and
// must give saved.
struct RoundTripCase {
    const char *name;
    UnitQuantity quantity;
    const char *unitSystem; // "" for a record without one
    const char *stored;
    const char *shown;
    const char *typed; // nullptr: saved untouched
    const char *saved;
    const char *unit;
};

void PrintTo(const RoundTripCase &c, std::ostream *os)
{
    *os << c.name;
}

class UnitRoundTripTable : public ::testing::TestWithParam<RoundTripCase> {
protected:
    void SetUp() override
    {
        intl::resetMessagesForTests();
        globalCurrentUser = User();
        const QString system = QString::fromLatin1(GetParam().unitSystem);
        // An empty system leaves the fresh User as it is, so that row covers the default: the
        // number gets two decimals but no conversion.
        if (!system.isEmpty())
            globalCurrentUser.userUnitSystem = system;
    }
    void TearDown() override { globalCurrentUser = User(); }
};

} // namespace

TEST_P(UnitRoundTripTable, ShowsInTheUserUnitAndSavesMetric)
{
    const RoundTripCase &c = GetParam();
    // One trip object serves both directions: show runs first, and toStored then recognises the
    // text it showed. Without that memory an untouched 80 kg, shown as 176.37 lb, would come back
    // as 80.00, and 180 cm, shown as 70.87 in, as 180.01.
    UnitRoundTrip trip(c.quantity);
    const QString shown = trip.show(QString::fromUtf8(c.stored));
    EXPECT_EQ(shown, QString::fromUtf8(c.shown));
    EXPECT_EQ(trip.unitLabel(), QString::fromUtf8(c.unit));
    const QString text = c.typed ? QString::fromUtf8(c.typed) : shown;
    EXPECT_EQ(trip.toStored(text), QString::fromUtf8(c.saved));
}

constexpr auto W = UnitQuantity::Weight;
constexpr auto H = UnitQuantity::Height;

// Worked numbers: 160 lb times 0.45359237 is 72.5748, saved as 72.57, and 70 in times 2.54 is
// 177.80. A comma is saved as a point, and a typed 72,5 gains its second decimal even in metric.
// An unreadable stored value is shown as empty and, untouched, is saved as empty, not as the old
// text.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnitRoundTripTable,
    ::testing::Values(
        // Untouched: the stored value goes back as it is, in either system.
        RoundTripCase{"ImperialGoalWeightUntouched", W, "Imperial", "80", "176.37", nullptr, "80", "lb"},
        RoundTripCase{"ImperialWeightUntouched", W, "Imperial", "70", "154.32", nullptr, "70", "lb"},
        RoundTripCase{"ImperialHeightUntouched", H, "Imperial", "180", "70.87", nullptr, "180", "in"},
        RoundTripCase{"MetricWeightUntouched", W, "Metrico", "72.5", "72.50", nullptr, "72.5", "kg"},
        RoundTripCase{"MetricHeightUntouched", H, "Metrico", "180", "180.00", nullptr, "180", "cm"},
        RoundTripCase{"NoUnitSystemUntouched", W, "", "80", "80.00", nullptr, "80", ""},
        // Edited: converted to metric with two decimals.
        RoundTripCase{"ImperialWeightTyped", W, "Imperial", "80", "176.37", "160", "72.57", "lb"},
        RoundTripCase{"ImperialHeightTyped", H, "Imperial", "180", "70.87", "70", "177.80", "in"},
        RoundTripCase{"MetricWeightTypedWithComma", W, "Metrico", "80", "80.00", "72,5", "72.50", "kg"},
        RoundTripCase{"MetricHeightTyped", H, "Metrico", "", "", "181", "181.00", "cm"},
        // Edited back to the very text shown: the stored value again.
        RoundTripCase{"ImperialTypedBackToShown", W, "Imperial", "80", "176.37", "176.37", "80", "lb"},
        // Unreadable or emptied: empty.
        RoundTripCase{"EmptiedField", W, "Imperial", "80", "176.37", "", "", "lb"},
        RoundTripCase{"LoneSeparator", W, "Metrico", "80", "80.00", ",", "", "kg"},
        RoundTripCase{"UnreadableStoredValue", W, "Imperial", "abc", "", nullptr, "", "lb"},
        RoundTripCase{"EmptyStoredValue", H, "Imperial", "", "", nullptr, "", "in"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(UnitRoundTrip, ChangedUnitSystemConvertsTheShownTextInTheNewUnit)
{
    intl::resetMessagesForTests();
    globalCurrentUser = User();
    globalCurrentUser.userUnitSystem = QStringLiteral("Metrico");
    UnitRoundTrip trip(UnitQuantity::Weight);
    EXPECT_EQ(trip.show(QStringLiteral("80")), QStringLiteral("80.00"));
    // The same text now reads as pounds.
    globalCurrentUser.userUnitSystem = QStringLiteral("Imperial");
    // 80.00 is the very text shown, yet the stored 80 must not come back, because the unit has
    // changed since show. 80 lb times 0.45359237 is 36.287, saved as 36.29.
    EXPECT_EQ(trip.toStored(QStringLiteral("80.00")), QStringLiteral("36.29"));
    EXPECT_EQ(trip.unitLabel(), QStringLiteral("lb"));
    globalCurrentUser = User();
}

// The longest start that "^\d{0,6}([.,]\d?)?" matches.
class DecimalFilter : public ::testing::TestWithParam<std::pair<const char *, const char *>> {};

TEST_P(DecimalFilter, KeepsTheLongestMatchingStart)
{
    EXPECT_EQ(filterDecimalInput(QString::fromUtf8(GetParam().first)), QString::fromUtf8(GetParam().second));
}

// The match stops at the first character that does not fit and drops the rest: 7a2 keeps 7, not
// 72. A seventh whole digit is cut, a separator without a decimal is kept so that typing can go
// on, and a digit from another script does not count. Cases are named by index because GoogleTest
// names may not hold points or commas.
INSTANTIATE_TEST_SUITE_P(Texts, DecimalFilter,
                         ::testing::Values(std::pair{"72,55", "72,5"}, std::pair{"123.45", "123.4"},
                                           std::pair{"1234567", "123456"}, std::pair{"12.", "12."},
                                           std::pair{",5", ",5"}, std::pair{"7a2", "7"}, std::pair{"abc", ""},
                                           std::pair{"1.2.3", "1.2"}, std::pair{"-5", ""}, std::pair{"", ""},
                                           std::pair{"٣", ""}),
                         [](const auto &info) { return "Text" + std::to_string(info.index); });

TEST(UnitNumberField, FiltersWhatTheUserTypesButNotWhatLoadPutsThere)
{
    intl::resetMessagesForTests();
    globalCurrentUser = User();
    globalCurrentUser.userUnitSystem = QStringLiteral("Imperial");
    UnitNumberField field(UnitQuantity::Weight);
    field.load(QStringLiteral("70"));
    EXPECT_EQ(field.text(), QStringLiteral("154.32")) << "two decimals from load stay";
    EXPECT_EQ(field.unitLabel(), QStringLiteral("lb"));
    EXPECT_EQ(field.storedValue(), QStringLiteral("70"));

    field.setFocus();
    // The cursor goes behind the last character without selecting, so the 5 is appended: 154.325
    // is then cut to 154.3.
    field.end(false);
    typeInto(&field, QStringLiteral("5"));
    EXPECT_EQ(field.text(), QStringLiteral("154.3")) << "a typed digit leaves one decimal";

    field.clear();
    typeInto(&field, QStringLiteral("72,55"));
    EXPECT_EQ(field.text(), QStringLiteral("72,5"));
    // The filtered 72,5 is read as pounds: 72.5 times 0.45359237 is 32.885, which rounds to 32.89.
    EXPECT_EQ(field.storedValue(), QStringLiteral("32.89"));
    globalCurrentUser = User();
}

TEST(UnitNumberField, ADeletionTakesOnlyWhatWasDeleted)
{
    intl::resetMessagesForTests();
    globalCurrentUser = User();
    globalCurrentUser.userUnitSystem = QStringLiteral("Imperial");
    UnitNumberField field(UnitQuantity::Weight);
    field.load(QStringLiteral("70"));
    // Backspace with the cursor behind the first digit turns 154.32 into 54.32. Running the typing
    // filter on that result would cut it to 54.3, so this fails if deletions are filtered too.
    field.setCursorPosition(1);
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(&field, &backspace);
    EXPECT_EQ(field.text(), QStringLiteral("54.32")) << "the second decimal stays";
    globalCurrentUser = User();
}

} // namespace test_unit_field
