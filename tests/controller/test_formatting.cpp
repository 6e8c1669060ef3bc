/*
 * Checks the helpers that turn stored values into the text a user reads, and some of them back
 * again: dates, ages, weights and heights, summary lines, picture paths, search keys and locales.
 * Date pattern and unit system are not passed in but read from globalCurrentUser, so a test sets
 * those fields first and then calls the helper. The interface language is shared state too. The
 * fixture resets messages and user before a test runs, which lets the expected English labels and
 * empty profile fields hold whatever ran earlier.
 */
#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "generated/intl/messages_all.h"
#include "model/check.h"
#include "model/diet.h"
#include "model/training.h"
#include "support/reading_order.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <algorithm>

#include <gtest/gtest.h>

namespace test_formatting {

using namespace trevalo;

namespace {

// Gives a test an empty user and freshly reset messages. Other globals, such as the token and the
// food list, are not touched here, so a test that fills them has to clear them itself.
class Formatting : public ::testing::Test {
protected:
    void SetUp() override
    {
        intl::resetMessagesForTests();
        globalCurrentUser = User();
    }
    void TearDown() override { globalCurrentUser = User(); }

    // Both setters write into the shared user, so a choice lasts for the later calls of the same
    // test until it is replaced or reset.
    static void usePattern(const char *pattern) { globalCurrentUser.userDateFormat = QString::fromUtf8(pattern); }
    static void useUnits(const char *units) { globalCurrentUser.userUnitSystem = QString::fromUtf8(units); }
};

} // namespace

// Two input orders are understood, day first with dashes and year first, the latter with a time
// after "T" or a space. Text that fits neither comes back as it was given, so formatting a value
// twice does no harm.
TEST_F(Formatting, FormatDate)
{
    // With showTime, a space and hours:minutes follow the date, and a date without a time counts
    // as midnight: "17-05-2024" gives "17/05/2024 00:00". An empty pattern empties only the date
    // part, which is why "2024-05-17T18:30:00" leaves " 18:30" with its leading space.
    struct Case {
        const char *pattern;
        const char *input;
        bool showTime;
        const char *expected;
    } cases[] = {
        {"dd/MM/yyyy", "17-05-2024", false, "17/05/2024"},
        {"yyyy-MM-dd", "17-05-2024", false, "2024-05-17"},
        {"MM/dd/yyyy", "2024-05-17", false, "05/17/2024"},
        {"dd/MM/yyyy", "2024-05-17T18:00:00", true, "17/05/2024 18:00"},
        {"dd/MM/yyyy", "2024-05-17 18:00:00", true, "17/05/2024 18:00"},
        {"dd/MM/yyyy", "17-05-2024", true, "17/05/2024 00:00"},
        {"dd-MM-yyyy", "31-02-2024", false, "31-02-2024"}, // not a real date, not ISO: unchanged
        {"dd/MM/yyyy", "yesterday", false, "yesterday"},
        {"dd/MM/yyyy", "", false, ""},
        {"dd/MM/yyyy", "17/05/2024 18:00", true, "17/05/2024 18:00"}, // already formatted: unchanged
        {"", "17-05-2024", false, ""},
        {"", "2024-05-17T18:30:00", true, " 18:30"},
    };
    for (const Case &c : cases) {
        usePattern(c.pattern);
        EXPECT_EQ(formatDate(QString::fromUtf8(c.input), c.showTime), QString::fromUtf8(c.expected))
            << c.pattern << " | " << c.input;
    }
    // A user with no pattern stored is treated like one with an empty pattern: no date is shown.
    globalCurrentUser.userDateFormat.reset();
    EXPECT_EQ(formatDate("17-05-2024"), "");
}

TEST_F(Formatting, DatabaseDates)
{
    // The two directions mirror each other: to the database the day comes first in the input and
    // the year first in the result, from the database the reverse.
    EXPECT_EQ(formatDateToDB("17-05-2024"), "2024-05-17");
    EXPECT_EQ(formatDateFromDB("2024-05-17"), "17-05-2024");
    // Day and month may have one digit in the input but are padded to two in the result.
    EXPECT_EQ(formatDateToDB("7-5-2024"), "2024-05-07");
    EXPECT_EQ(formatDateFromDB("2024-05-17T10:00:00"), "17-05-2024"); // trailing text ignored
    // February 2024 has 29 days, so day 31 lies two days past its end and lands on 2 March.
    // formatDate leaves the same input unchanged instead.
    EXPECT_EQ(formatDateToDB("31-02-2024"), "2024-03-02");            // rolls over like calendar arithmetic
    // Unlike formatDate, which hands unreadable text back, the database conversions throw, for
    // empty text as well. Callers must be ready for DateFormatError.
    EXPECT_THROW(formatDateToDB("tomorrow"), DateFormatError);
    EXPECT_THROW(formatDateFromDB(""), DateFormatError);
}

TEST_F(Formatting, AgeFromBirthday)
{
    // Birthdays are counted back from today, so the expected ages stay true on whatever day the
    // test runs.
    const QDate today = QDate::currentDate();
    const QString tenYearsAgo = today.addYears(-10).toString(Qt::ISODate);
    // The tenth birthday is tomorrow, so only nine full years have passed; subtracting the years
    // alone would give 10.
    const QString tenTomorrow = today.addYears(-10).addDays(1).toString(Qt::ISODate);
    EXPECT_EQ(formatAgeFromBirthday(tenYearsAgo), "10");
    EXPECT_EQ(formatAgeFromBirthday(tenTomorrow), "9");
    EXPECT_EQ(formatAgeFromBirthday(""), QString::fromUtf8("¿?"));
    EXPECT_EQ(formatAgeFromBirthday("not a date"), QString::fromUtf8("¿?"));
    EXPECT_EQ(formatAgeFromBirthday(today.toString(Qt::ISODate)), QString::fromUtf8("¿?")); // below 1
    const QString written = today.addYears(-30).toString(QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(formatAgeFromBirthday(written, QStringLiteral("dd/MM/yyyy")), "30");
    const QDate born = today.addYears(-30);
    // Written without leading zeros and with spaces around the slashes, as in "7 / 5 / 1996"; the
    // pattern "dd/MM/yyyy" must still read it.
    const QString loose = QStringLiteral("%1 / %2 / %3").arg(born.day()).arg(born.month()).arg(born.year());
    EXPECT_EQ(formatAgeFromBirthday(loose, QStringLiteral("dd/MM/yyyy")), "30");
    // Text that does not fit the given pattern ends in the placeholder, not in an exception.
    EXPECT_EQ(formatAgeFromBirthday(written, QStringLiteral("yyyy-MM-dd")), QString::fromUtf8("¿?"));
}

TEST_F(Formatting, UnitConversions)
{
    using Convert = QString (*)(const QString &, int);
    // Weights and heights go through one table by function pointer. 80 kg is about 176.37 lb,
    // shown as 176.4 with one decimal; 180 cm is 70.87 in, shown as 71 with none. A comma counts
    // as the decimal point, surrounding spaces are dropped, and metric values are still rounded: "
    // 175,25 " gives "175.3". Empty, unreadable or infinite input gives an empty string.
    struct Case {
        const char *units;
        Convert convert;
        const char *input;
        int decimals;
        const char *expected;
    } cases[] = {
        {"Metrico", getWeightInUserUnitSystem, "80", 1, "80.0"},
        {"Imperial", getWeightInUserUnitSystem, "80", 1, "176.4"},
        {"Imperial", getWeightInUserUnitSystem, "80,5", 2, "177.47"},
        {"Imperial", weightToKg, "176.4", 1, "80.0"},
        {"Imperial", getHeightInUserUnitSystem, "180", 0, "71"},
        {"Imperial", heightToCm, "71", 1, "180.3"},
        {"Metrico", heightToCm, " 175,25 ", 1, "175.3"},
        {"", getWeightInUserUnitSystem, "70", 0, "70"},
        {"Imperial", getWeightInUserUnitSystem, "", 1, ""},
        {"Imperial", getWeightInUserUnitSystem, "abc", 1, ""},
        {"Imperial", getWeightInUserUnitSystem, "1,2,3", 1, ""},
        {"Metrico", getWeightInUserUnitSystem, "inf", 1, ""},
    };
    for (const Case &c : cases) {
        useUnits(c.units);
        EXPECT_EQ(c.convert(QString::fromUtf8(c.input), c.decimals), QString::fromUtf8(c.expected))
            << c.units << " " << c.input;
    }
    // With no unit system stored the number stays metric, just as with an empty one.
    globalCurrentUser.userUnitSystem.reset();
    EXPECT_EQ(getWeightInUserUnitSystem("80", 0), "80");
}

TEST_F(Formatting, RemoveDiacritics)
{
    // "Æ" becomes two letters, so the result can be longer than the input and positions in one do
    // not carry over to the other.
    EXPECT_EQ(removeDiacritics(QString::fromUtf8("Ñandú, Crème brûlée, Æsir, Øre, ÿ")),
              QString::fromUtf8("Nandu, Creme brulee, AEsir, Ore, y"));
    // The seven characters the table lacks, and everything outside the range, stay.
    const QString kept = QString::fromUtf8("Ð×Þßð÷þ ŁĆ ä");
    // Only the final "ä" changes, which shows that characters left alone do not stop the
    // replacement of later ones.
    EXPECT_EQ(removeDiacritics(kept), QString::fromUtf8("Ð×Þßð÷þ ŁĆ a"));
    EXPECT_EQ(removeDiacritics(""), "");
}

TEST_F(Formatting, PostSummaryLine)
{
    // The stored word is looked up in the training type table and its label shown, with the number
    // of days counted from the list. Label and count each sit between U+2068 and U+2069, which
    // keep their order intact inside right-to-left text.
    Training training({.trainingType = QString::fromUtf8("Musculación"),
                       .trainingDays = std::vector<TrainingDay>(3)});
    EXPECT_EQ(getPostSpecificInfo(training),
              QStringLiteral(u"\u2068Bodybuilding / Volume\u2069 (\u20683\u2069 Days)"));
    // A missing type gives no text and no isolation marks, while the empty string below is a real
    // key of the table with the label "- Select -".
    EXPECT_EQ(getPostSpecificInfo(Training()), QStringLiteral(u" (\u20680\u2069 Days)"));
    EXPECT_EQ(getPostSpecificInfo(Training({.trainingType = ""})),
              QStringLiteral(u"\u2068- Select -\u2069 (\u20680\u2069 Days)"));

    Diet diet({.dietType = "Volumen", .dietMeals = std::vector<DietMeal>(5)});
    EXPECT_EQ(getPostSpecificInfo(diet),
              QStringLiteral(u"\u2068Bodybuilding / Volume\u2069 (\u20685\u2069 Meals)"));

    // The weight is stored in kilograms and converted for display, so "80" reads 176.4 lb. Number
    // and unit share one isolate, so they cannot be separated in right-to-left text.
    Check check;
    check.checkWeight = QStringLiteral("80");
    check.setCheckPhotos(QStringList{"a", "b"});
    useUnits("Imperial");
    EXPECT_EQ(getPostSpecificInfo(check), QStringLiteral(u"Weight: \u2068176.4 lb\u2069 (\u20682\u2069 Photos)"));
    // An unknown unit system has no unit name and this check has no weight, so just the space
    // between the two remains inside the isolate.
    useUnits("Other");
    EXPECT_EQ(getPostSpecificInfo(Check()), QStringLiteral(u"Weight: \u2068 \u2069 (\u20680\u2069 Photos)"));

    // An exercise is neither a training, a diet nor a check, so the fallback message is returned.
    EXPECT_EQ(getPostSpecificInfo(Exercise()), "Data could not be retrieved");
}

TEST_F(Formatting, Pictures)
{
    EXPECT_EQ(loadMaterialImage("Pesa Rusa"), "assets/materials/kettlebell.svg");
    // The stored word must match exactly: without its accent, the same word on the next line falls
    // back to the placeholder picture.
    EXPECT_EQ(loadMaterialImage(QString::fromUtf8("Máquina")), "assets/materials/maquina.svg");
    EXPECT_EQ(loadMaterialImage("Maquina"), "assets/no-photo.svg");
    // "Hombro" and "Deltoides" are keys of different muscle tables but share one picture.
    EXPECT_EQ(loadTypeExerciseImage("Hombro"), "assets/fitness/Muscle_Group_Shoulders.jpg");
    EXPECT_EQ(loadTypeExerciseImage("Deltoides"), "assets/fitness/Muscle_Group_Shoulders.jpg");
    EXPECT_EQ(loadTypeExerciseImage("Cardio"), "assets/fitness/Muscle_Group_Cardio.png");
    EXPECT_EQ(loadTypeExerciseImage(""), "assets/no-photo.svg");
}

TEST_F(Formatting, MissingProfileFields)
{
    // The fixture's user has nothing filled in, so this lists every checked field and fixes the
    // order of the labels.
    EXPECT_EQ(getMissingFields(),
              "Email, Date of birth, Gender, Height, Weight, Complexion, Goal Weight, Goal, Level/Experience, "
              "Visibility of Your Workouts, Visibility of Your Diets, Visibility of Your Checks, Equipment / Material");
    // A reference, so the assignments below change the very user that getMissingFields reads.
    User &u = globalCurrentUser;
    u.userEmail = "a@b.c";
    u.userBirthdate = "01-01-1990";
    u.userSex = "Mujer";
    u.userHeight = "170";
    u.userWeight = "60";
    u.userBody = "Mesomorfo";
    u.userGoalWeight = "58";
    u.userGoals = QString::fromUtf8("Definición");
    u.userTrainingLevel = "2";
    u.userVisibilityTraining = "Nadie";
    u.userVisibilityDiets = "Nadie";
    // An empty string and an empty list count as missing, just like a field with no value.
    u.userVisibilityChecks = "";
    u.userEquipment = QStringList{};
    EXPECT_EQ(getMissingFields(), "Visibility of Your Checks, Equipment / Material");
    u.userVisibilityChecks = "Amigos";
    u.userEquipment = QStringList{"Bandas"};
    EXPECT_EQ(getMissingFields(), "");
}

TEST_F(Formatting, LogoutClearsTheSessionOnly)
{
    globalToken = "tok";
    globalCurrentUser.userUsername = "ana";
    globalListFoods = {Food::empty()};
    logoutUser();
    EXPECT_EQ(globalToken, "");
    EXPECT_FALSE(globalCurrentUser.userUsername.has_value());
    EXPECT_EQ(globalListFoods.size(), 1u);
    // The fixture does not reset the food list and logging out keeps it, so it is emptied here for
    // the tests that follow.
    globalListFoods.clear();
}

TEST_F(Formatting, CatalogueSearchIgnoresCaseAndAccents)
{
    // The key is lower case and free of accents, so "Æ" ends up as "ae".
    EXPECT_EQ(searchKey(QString::fromUtf8("Plátano ÆBC")), QString::fromUtf8("platano aebc"));
    struct Case {
        const char *title;
        const char *search;
        bool matches;
    } cases[] = {
        {"Plátano de Canarias", "platano", true},
        {"Plátano de Canarias", "PLÁTANO", true},
        {"Jamón serrano", "jamon s", true},
        {"Pechuga de pollo", "pavo", false},
        {"Crème fraîche", "creme fr", true},
        {"Straße", "strasse", false}, // ß is not in the table
        {"anything", "", true},
    };
    // The title is passed as it is, but the search text must already be a key. The match may lie
    // anywhere in the title and span words, as "jamon s" does, and an empty search matches.
    for (const Case &c : cases)
        EXPECT_EQ(matchesSearch(QString::fromUtf8(c.title), searchKey(QString::fromUtf8(c.search))), c.matches)
            << c.title << " / " << c.search;
}

// Every interface language writes numbers with the digits 0 to 9, as the
// message texts do (Arabic included), and keeps its own names of months and
// days and its own direction.
TEST_F(Formatting, DatesTimesAndNumbersUseTheDigitsZeroToNine)
{
    // isDigit is true for decimal digits of any script, so those outside '0' to '9' are caught
    // while letters and separators pass.
    const auto otherDigits = [](const QString &text) {
        return std::any_of(text.begin(), text.end(),
                           [](QChar c) { return c.isDigit() && (c < u'0' || c > u'9'); });
    };
    const QDate day(2026, 12, 3);
    usePattern("dd/MM/yyyy");
    for (const char *code : {"ar", "hi", "ja", "zh", "ko", "ru", "uk", "de", "en"}) {
        SCOPED_TRACE(code);
        intl::setDefaultLocaleName(QString::fromLatin1(code));
        // Qt's plain locale for the same language is the yardstick: direction and month names must
        // equal it, only the digits may differ.
        const QLocale own(QString::fromLatin1(code));
        const QLocale locale = interfaceLocale();
        EXPECT_EQ(locale.language(), own.language());
        EXPECT_EQ(locale.textDirection(), own.textDirection());
        EXPECT_EQ(locale.toString(day, QStringLiteral("MMMM")), own.toString(day, QStringLiteral("MMMM")));
        // Day, month, year, time, decimal and whole numbers are each formatted, since digits could
        // slip in through any of these routes. formatDate joins them with the pattern set above.
        for (const QString &shown :
             {locale.toString(day, QStringLiteral("MMMM yyyy")), locale.toString(day, QStringLiteral("ddd d")),
              locale.toString(day, QLocale::ShortFormat),
              locale.toString(QTime(18, 5), locale.timeFormat(QLocale::ShortFormat)), locale.toString(1234.5, 'f', 1),
              locale.toString(42), formatDate(QStringLiteral("03-12-2026"), true)}) {
            EXPECT_FALSE(otherDigits(shown)) << shown.toStdString();
        }
    }
    intl::setDefaultLocaleName(QStringLiteral("ar"));
    // Even in Arabic the thousands are grouped with a comma and the decimals follow a point.
    EXPECT_EQ(interfaceLocale().toString(1234.5, 'f', 1), QStringLiteral("1,234.5"));
    EXPECT_EQ(localeForLanguage(QStringLiteral("ar")).toString(QTime(18, 0), QStringLiteral("h:mm AP")),
              QString::fromUtf8("6:00 \u0645"));
}

} // namespace test_formatting

namespace test_formatting {

// Values shown inside right-to-left text keep the order they were typed in
// once isolated; without it the bidirectional algorithm turns some of them
// round (digits after Arabic letters read as Arabic numbers).
TEST_F(Formatting, IsolatedValuesReadAsTypedInRightToLeftText)
{
    // Arabic letters directly before the value are the hard case, since they change how the digits
    // after them are ordered.
    const QString label = QStringLiteral(u"التكرارات: ");
    const QFont font;
    for (const char *value : {"10-8-6-6", "15-12-10", "12-12-10", "72.5 kg", "165 lb", "18:30", "09:00 - 10:30",
                              "17-12-2026", "2026-12-17", "trevalo-training-2026-12-17.pdf", "Anna Smith", "3/10",
                              "1,5 kg", "-2.5"}) {
        const QString v = QString::fromUtf8(value);
        EXPECT_TRUE(trevalo::testing::readsAsTyped(label + isolated(v), v, Qt::RightToLeft, font)) << value;
        // The value also has to hold when it comes first and an Arabic comma follows it.
        EXPECT_TRUE(trevalo::testing::readsAsTyped(isolated(v) + QStringLiteral(u" ،"), v, Qt::RightToLeft, font))
            << value;
        // Left to right text is unchanged by it.
        EXPECT_TRUE(trevalo::testing::readsAsTyped(QStringLiteral("Reps: ") + isolated(v), v, Qt::LeftToRight, font))
            << value;
    }
    // What the isolation prevents: a bare scheme after Arabic letters, and a
    // bare time range on its own line of right-to-left text.
    EXPECT_FALSE(trevalo::testing::readsAsTyped(label + QStringLiteral("10-8-6-6"), QStringLiteral("10-8-6-6"),
                                                Qt::RightToLeft, font));
    EXPECT_FALSE(trevalo::testing::readsAsTyped(QStringLiteral("09:00 - 10:30"), QStringLiteral("09:00 - 10:30"),
                                                Qt::RightToLeft, font));
    // An empty value gets no marks, so it still tests as empty.
    EXPECT_EQ(isolated(QString()), QString());
    EXPECT_EQ(isolated(QStringLiteral("5")), QStringLiteral(u"\u20685\u2069"));
}

} // namespace test_formatting
