// What an exported training or diet shows, read back from the file.

#include "pdf/pdf_export_fixture.h"

#include <QRegularExpression>

#include <functional>
#include <ostream>

namespace test_pdf_content {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Whitespace runs as one blank, so that wrapped lines compare as written.
QString flat(const QString &text)
{
    // \s matches form feeds too, so text that spans pages also becomes one line.
    static const QRegularExpression runs(QStringLiteral("\\s+"));
    return QString(text).replace(runs, QStringLiteral(" ")).trimmed();
}

// Type, muscle and equipment are stored keys, not the words on the page: "Fuerza" is expected as
// "Strength" and "Pecho" as "Chest".
Exercise catalogueExercise(qint64 id, const QString &title, const QString &type, const QString &muscle,
                           QStringList equipment)
{
    // Starts as an array so that an exercise without equipment carries an empty list and not null.
    Json list = Json::array();
    for (const QString &key : equipment)
        list.push_back(key.toStdString());
    return Exercise::fromJson(Json{{"id", id},
                                   {"title", title.toStdString()},
                                   {"content", "How to do " + title.toStdString()},
                                   {"exercise_difficulty", "1"},
                                   {"exercise_type", type.toStdString()},
                                   {"exercise_main_muscle", muscle.toStdString()},
                                   {"exercise_equipment", list}});
}

void useCatalogues()
{
    // Each food serves a check: Apple has a value for nearly every nutrient, 10 g of Mint stay
    // below half a kilocalorie, and Whey's proteins pass 1000, where a grouping mark would show.
    globalListFoods = {
        catalogueFood(1, QStringLiteral("Apple"), 52, 0.3, 14, 10, 0.2, 0),
        catalogueFood(2, QStringLiteral("Mint"), 4),
        catalogueFood(3, QStringLiteral("Whey"), 400, 1500.25),
    };
    globalListExercises = {
        catalogueExercise(1, QStringLiteral("Bench press"), QStringLiteral("Fuerza"), QStringLiteral("Pecho"),
                          {QStringLiteral("Banco Plano"), QStringLiteral("Cosa rara")}),
        catalogueExercise(2, QStringLiteral("Squat"), QStringLiteral("Fuerza"), QStringLiteral("Cuadriceps"), {}),
    };
}

std::vector<TrainingExercise> exercises(int count)
{
    std::vector<TrainingExercise> out;
    // Alternates between the two catalogue exercises, so a count of 5 gives the ids 1, 2, 1, 2, 1.
    for (int i = 0; i < count; ++i)
        out.emplace_back(1 + i % 2, QStringLiteral("12-10-8"));
    return out;
}

// ---- pages ----

struct PagesCase {
    const char *name;
    // A function and not a finished post: the cases are made when the suite is set up, while this
    // runs in the test body, after SetUp has prepared the globals.
    std::function<std::shared_ptr<const Post>()> post;
    int pages; // 0: more than one
    // A text each page holds, in order (beside the header and the footer).
    QStringList pageMarks;
};

// GoogleTest finds this by its name and prints the case name; without it a failure would show the
// struct's raw bytes.
void PrintTo(const PagesCase &c, std::ostream *out) { *out << c.name; }

// PdfExportTest is already a Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class ExportPages : public PdfExportTest, public ::testing::WithParamInterface<PagesCase> {};

} // namespace

// Exports the case's post and checks it page by page as pdftotext reads it back, with each page
// flattened first so that line breaks do not matter.
TEST_P(ExportPages, EveryGroupStartsAPageAndEveryPageHasTheHeaderAndTheFooter)
{
    const PagesCase &c = GetParam();
    useCatalogues();
    const std::shared_ptr<const Post> post = c.post();
    ASSERT_TRUE(exportAndWait(post));
    const QString title = post->postTitle.value_or(QString());
    // exportAndWait also returns true after a failure message, so the file itself is checked and
    // the last message is shown if it is absent.
    ASSERT_TRUE(QFile::exists(pathOf(title))) << snacks.back().toStdString();

    const QStringList pages = pagesOf(title);
    // A case with 0 pages leaves the exact number to the layout and asks only for more than one.
    if (c.pages > 0)
        ASSERT_EQ(pages.size(), c.pages);
    else
        ASSERT_GT(pages.size(), 1);
    const bool diet = post->kind() == PostKind::Diet;
    for (int i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const QString page = flat(pages[i]);
        EXPECT_EQ(page.count(QStringLiteral("TreValo")), 2) << page.toStdString(); // header and footer
        EXPECT_TRUE(page.contains(diet ? QStringLiteral("Diet") : QStringLiteral("Training")));
        EXPECT_TRUE(page.contains(title));
        EXPECT_TRUE(page.contains(QStringLiteral("marta")));
        // Ends with the fixture's fixed date, so nothing may follow the footer in the order
        // pdftotext gives the text.
        EXPECT_TRUE(page.endsWith(QStringLiteral("05/03/2026"))) << page.toStdString();
        // Mark i belongs to page i; pages beyond the list get only the general checks. The long
        // day uses its second mark to see that exercises continue on page 2.
        if (i < c.pageMarks.size()) {
            EXPECT_TRUE(page.contains(c.pageMarks[i])) << page.toStdString();
        }
        // A group's title stands on its own first page only.
        for (int j = 0; j < c.pageMarks.size(); ++j) {
            // Limited to group titles, because a mark such as "Bench press" may stand on many
            // pages. "Meal 2: Lunch", for instance, must be missing from pages 1 and 3.
            if (j != i && c.pageMarks[j].startsWith(diet ? QStringLiteral("Meal") : QStringLiteral("Day"))) {
                EXPECT_FALSE(page.contains(c.pageMarks[j])) << c.pageMarks[j].toStdString();
            }
        }
    }
}

// The last argument turns the case name into the test's name, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    PdfContent, ExportPages,
    ::testing::Values(
        PagesCase{"DietOfThreeMeals",
                  [] {
                      // Three meals with one food each and three pages expected: a new meal starts
                      // a page even when the one before has room left.
                      return dietOf(QStringLiteral("Three meals"),
                                    {mealOf(QStringLiteral("Breakfast"), {DietFood(1, QStringLiteral("150"))}),
                                     mealOf(QStringLiteral("Lunch"), {DietFood(3, QStringLiteral("100"))}),
                                     mealOf(QStringLiteral("Dinner"), {DietFood(2, QStringLiteral("10"))})});
                  },
                  3,
                  {QStringLiteral("Meal 1: Breakfast"), QStringLiteral("Meal 2: Lunch"),
                   QStringLiteral("Meal 3: Dinner")}},
        PagesCase{"DietWithoutMeals", [] { return dietOf(QStringLiteral("No meals"), {}); }, 1, {}},
        PagesCase{"TrainingWithoutDays", [] { return trainingOf(QStringLiteral("No days"), {}); }, 1, {}},
        PagesCase{"DayLongerThanAPage",
                  [] {
                      // Twelve exercises have to spill over one page; how many pages they take is
                      // left open.
                      return trainingOf(QStringLiteral("Long day"),
                                        {TrainingDay(QStringLiteral("Everything"), exercises(12))});
                  },
                  0, {QStringLiteral("Day 1: Everything (12 Exercises)"), QStringLiteral("Bench press")}},
        PagesCase{"TwoDays",
                  [] {
                      // The second day has five exercises and the case expects two pages in all,
                      // so those five must fit on one page.
                      return trainingOf(QStringLiteral("Split"),
                                        {TrainingDay(QStringLiteral("Push"), exercises(1)),
                                         TrainingDay(QStringLiteral("Legs"), exercises(5))});
                  },
                  2, {QStringLiteral("Day 1: Push (1 Exercises)"), QStringLiteral("Day 2: Legs (5 Exercises)")}}),
    [](const auto &info) { return std::string(info.param.name); });

// A table's head row never stands last on a page: wherever the menus fall,
// a page that shows a head also shows a food after it.
TEST_F(PdfExportTest, ATableHeadIsNeverTheLastThingOnAPage)
{
    useCatalogues();
    // Each added menu shifts the tables, so heads fall at different heights from round to round
    // and some come near the foot of a page.
    for (int menus = 3; menus <= 9; ++menus) {
        SCOPED_TRACE(menus);
        std::vector<DietMealOption> options;
        // One food per menu, taking the ids 1, 2, 3 in turn, so each head has exactly one row that
        // must follow it.
        for (int m = 0; m < menus; ++m)
            options.emplace_back(std::vector<DietFood>{DietFood(1 + m % 3, QStringLiteral("100"))});
        // The number in the title gives each round its own file, so pagesOf cannot read an earlier
        // round's pages.
        const QString title = QStringLiteral("Menus %1").arg(menus);
        const auto diet = dietOf(title, {DietMeal(QStringLiteral("Breakfast"), std::move(options))});
        ASSERT_TRUE(exportAndWait(diet));
        for (const QString &page : pagesOf(title)) {
            const QString text = flat(page);
            // Only the last head on a page can be stranded, so the search runs from there to the
            // page's end for one of the three food names. Pages without a head are skipped.
            const qsizetype head = text.lastIndexOf(QStringLiteral("Food Data"));
            if (head < 0)
                continue;
            const QString after = text.mid(head);
            EXPECT_TRUE(after.contains(QStringLiteral("Apple")) || after.contains(QStringLiteral("Mint")) ||
                        after.contains(QStringLiteral("Whey")))
                << text.toStdString();
        }
    }
}

namespace {

// ---- texts ----

struct TextCase {
    const char *name;
    std::function<std::shared_ptr<const Post>()> post;
    // Each text must occur somewhere in the flattened document; neither order nor place is
    // checked.
    QStringList shown;
    // These are searched for in the whole file, header and footer included, so a case's title must
    // not contain them by chance.
    QStringList notShown;
};

void PrintTo(const TextCase &c, std::ostream *out) { *out << c.name; }

class ExportTexts : public PdfExportTest, public ::testing::WithParamInterface<TextCase> {};

// A single meal with a single option, so a case's foods all count towards "Menu 1".
std::shared_ptr<const Post> dietOfFoods(std::vector<DietFood> foods)
{
    return dietOf(QStringLiteral("Foods"), {mealOf(QStringLiteral("Breakfast"), std::move(foods))});
}

} // namespace

TEST_P(ExportTexts, ShowsWhatTheRowsAndSumsSay)
{
    const TextCase &c = GetParam();
    useCatalogues();
    const std::shared_ptr<const Post> post = c.post();
    ASSERT_TRUE(exportAndWait(post));
    const QString text = flat(pdftools::text(pathOf(post->postTitle.value_or(QString()))));
    // Without this, an empty file would pass every check for texts that must be absent.
    ASSERT_FALSE(text.isEmpty());
    for (const QString &shown : c.shown)
        EXPECT_TRUE(text.contains(shown)) << shown.toStdString() << "\nin: " << text.toStdString();
    for (const QString &hidden : c.notShown)
        EXPECT_FALSE(text.contains(hidden)) << hidden.toStdString() << "\nin: " << text.toStdString();
}

// Nutrients scale with the amount as energy does: 150 g of Apple hold 0.3 x 1.5 = 0.45 g of
// proteins and 14 x 1.5 = 21.00 g of carbohydrates, and 400 kcal give 1673.6, shown as 1674 kJ. In
// the rounding case each 10 g of Mint is 0.4 kcal and rounds to 0, so the menu says 0; rounding
// the sum of 0.8 instead would print the "1 Kcal" that must not appear.
INSTANTIATE_TEST_SUITE_P(
    PdfContent, ExportTexts,
    ::testing::Values(
        // 150 g of 52 kcal per 100 g: 78 kcal, 78 x 4.184 = 326.35 kJ.
        TextCase{"EnergyOfAnAmount",
                 [] { return dietOfFoods({DietFood(1, QStringLiteral("150"))}); },
                 {QStringLiteral("Menu 1 (326 kJ / 78 Kcal)"), QStringLiteral("326 kJ / 78 Kcal"),
                  QStringLiteral("150 gr"), QStringLiteral("Apple"), QStringLiteral("Proteins: 0.45 gr"),
                  QStringLiteral("Carbohydrates: 21.00 gr"), QStringLiteral("Sugars: 15.00 gr"),
                  QStringLiteral("Total Fats: 0.30 gr"), QStringLiteral("Saturated Fats: 0.00 gr")},
                 {}},
        TextCase{"GramsWithAPointAndNoGrouping",
                 [] { return dietOfFoods({DietFood(3, QStringLiteral("100"))}); },
                 {QStringLiteral("Proteins: 1500.25 gr"), QStringLiteral("1500.25 gr"),
                  QStringLiteral("Menu 1 (1674 kJ / 400 Kcal)")},
                 {QStringLiteral("1,500.25"), QStringLiteral("1500,25")}},
        // 0.4 kcal each: the rounded values are summed.
        TextCase{"RoundedKilocaloriesAreSummed",
                 [] { return dietOfFoods({DietFood(2, QStringLiteral("10")), DietFood(2, QStringLiteral("10"))}); },
                 {QStringLiteral("Menu 1 (0 kJ / 0 Kcal)")},
                 {QStringLiteral("1 Kcal")}},
        TextCase{"FoodMissingFromTheCatalogue",
                 [] { return dietOfFoods({DietFood(999, QStringLiteral("200"))}); },
                 {QStringLiteral("Food not available"), QStringLiteral("200 gr"), QStringLiteral("0 kJ / 0 Kcal"),
                  QStringLiteral("0.00 gr")},
                 {}},
        TextCase{"EmptyAmountCountsAsNoGrams",
                 [] { return dietOfFoods({DietFood(1, QString())}); },
                 {QStringLiteral("Apple"), QStringLiteral("Menu 1 (0 kJ / 0 Kcal)"), QStringLiteral("0 kJ / 0 Kcal")},
                 {QStringLiteral("78 Kcal")}},
        TextCase{"OptionWithoutFoods",
                 [] { return dietOfFoods({}); },
                 {QStringLiteral("Meal 1: Breakfast"), QStringLiteral("Menu 1 (0 kJ / 0 Kcal)"),
                  QStringLiteral("Proteins: 0.00 gr"), QStringLiteral("Saturated Fats: 0.00 gr"),
                  QStringLiteral("Image"), QStringLiteral("Food Data"), QStringLiteral("Nutritional Values")},
                 {}},
        TextCase{"ExerciseRow",
                 [] {
                     // One exercise means id 1, Bench press. One of its equipment keys is known
                     // and appears translated as "Flat Bench"; the other, "Cosa rara", is expected
                     // unchanged.
                     return trainingOf(QStringLiteral("Chest"), {TrainingDay(QStringLiteral("Push"), exercises(1))});
                 },
                 {QStringLiteral("Day 1: Push (1 Exercises)"), QStringLiteral("Exercise Data"),
                  QStringLiteral("Description / Instructions"), QStringLiteral("Bench press"),
                  QStringLiteral("·Exercise Type: Strength"), QStringLiteral("·Main muscle: Chest"),
                  QStringLiteral("·Equipment: Flat Bench, Cosa rara"), QStringLiteral("·Repetitions: 12-10-8"),
                  QStringLiteral("How to do Bench press")},
                 {}},
        TextCase{"ExerciseMissingFromTheCatalogue",
                 [] {
                     // Id 77 is in no catalogue and the repetitions are not set. The row must
                     // still appear, with its labels and a replacement title, but without a
                     // description.
                     return trainingOf(QStringLiteral("Lost"),
                                       {TrainingDay(QStringLiteral("Gone"), {TrainingExercise(77, std::nullopt)})});
                 },
                 {QStringLiteral("Exercise not available"), QStringLiteral("·Exercise Type:"),
                  QStringLiteral("·Equipment:"), QStringLiteral("·Repetitions:")},
                 {QStringLiteral("How to do")}},
        TextCase{"DayWithoutExercises",
                 [] { return trainingOf(QStringLiteral("Rest"), {TrainingDay(QStringLiteral("Off"), {})}); },
                 {QStringLiteral("Day 1: Off (0 Exercises)"), QStringLiteral("Exercise Data")},
                 {}},
        TextCase{"AuthorAndRecipientDiffer",
                 [] { return dietOf(QStringLiteral("For ana"), {}, QStringLiteral("marta"), QStringLiteral("ana")); },
                 {QStringLiteral("marta"), QStringLiteral(">"), QStringLiteral("ana"),
                  QStringLiteral("Definition / Lose Weight (0 Meals)")},
                 {}},
        TextCase{"AuthorIsTheRecipient",
                 [] {
                     // With one person on both sides the arrow must go. "ana" is also the
                     // signed-in user from SetUp, so this shows that the reader's name does not
                     // slip into the file.
                     return trainingOf(QStringLiteral("Mine"), {}, QStringLiteral("marta"), QStringLiteral("marta"));
                 },
                 {QStringLiteral("marta"), QStringLiteral("Definition / Lose Weight (0 Days)")},
                 {QStringLiteral(">"), QStringLiteral("ana")}}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

// ---- table lines ----

QString longParagraph()
{
    // Sixteen numbered sentences, over 900 characters in all, enough to make a narrow table cell
    // much taller than the picture beside it.
    QStringList sentences;
    for (int i = 0; i < 16; ++i)
        sentences << QStringLiteral("Keep the back straight and lower the hips slowly, step %1.").arg(i);
    return sentences.join(u' ');
}

struct TallRowCase {
    const char *name;
    std::function<std::shared_ptr<const Post>()> post;
    // Measured in points; the test converts them to pixel columns.
    std::vector<double> dividers;   // a point inside each separator, from the page's left edge
};

void PrintTo(const TallRowCase &c, std::ostream *out) { *out << c.name; }

class TallRows : public PdfExportTest, public ::testing::WithParamInterface<TallRowCase> {};

} // namespace

// Rows far taller than their picture, over more than one page: wherever the
// table's left border runs, every separator runs beside it.
TEST_P(TallRows, SeparatorsRunTheWholeHeightOfEveryRow)
{
    const TallRowCase &c = GetParam();
    // Building the post also fills the catalogue with the long descriptions, so it must happen
    // before the export. useCatalogues is not called here.
    const std::shared_ptr<const Post> post = c.post();
    ASSERT_TRUE(exportAndWait(post));
    const QString path = pathOf(post->postTitle.value_or(QString()));
    const pdftools::Info info = pdftools::info(path);
    // With a single page the test would not see how separators behave where a table continues on
    // the next one.
    ASSERT_GE(info.pages, 2) << info.raw.toStdString();

    // 144 dots per inch are two pixels per point, so a line one point wide covers about two pixel
    // columns.
    constexpr int kDpi = 144;
    constexpr double kPx = kDpi / 72.0;
    // The half point aims inside the border line, not at its edge. For a whole margin of m points
    // the column is 2m + 1.
    const int border = int((pdf::kMargin + 0.5) * kPx);
    // Anything darker than middle grey counts as line, which tolerates the softened edges of a
    // rendered page.
    auto dark = [](const QImage &page, int x, int y) { return qGray(page.pixel(x, y)) < 128; };
    double tallest = 0;
    for (int p = 1; p <= info.pages; ++p) {
        pdftools::ToolResult result;
        const QImage page = pdftools::render(path, p, kDpi, &result);
        ASSERT_FALSE(page.isNull()) << result.err.toStdString();
        // Walks down the border column and treats each unbroken dark run as one stretch of table.
        // There is no step in the loop header because both branches move y themselves.
        for (int y = 0; y < page.height();) {
            if (!dark(page, border, y)) {
                ++y;
                continue;
            }
            // The run covers the rows from top up to, but not including, y.
            const int top = y;
            while (y < page.height() && dark(page, border, y))
                ++y;
            // Runs are compared in points: 100 points are 200 pixel rows. Shorter ones are
            // something other than a table's border.
            if ((y - top) / kPx < 100)
                continue;   // a table is at least as tall as a picture
            tallest = std::max(tallest, (y - top) / kPx);
            for (double x : c.dividers) {
                int gaps = 0;
                // Looks at the separator's column in each pixel row of the run, so a break of a
                // single pixel already counts as a gap.
                for (int i = top; i < y; ++i)
                    gaps += dark(page, int(x * kPx), i) ? 0 : 1;
                EXPECT_EQ(gaps, 0) << "page " << p << " at " << x << " from " << top / kPx << " to " << y / kPx;
            }
        }
    }
    // Guards the loop above, which would pass without checking anything if no border were found.
    // One run has to exceed 250 points, so a really tall stretch was measured.
    EXPECT_GT(tallest, 250);
}

// The dividers add up the column widths and aim half a point into each separator. For exercises
// the first lies at 100 to 101, so 100.5, and the second after 100 + 1 + 150 = 251, so 251.5. For
// foods the data column is 200 wide, which moves the second to 301.5. A change to the column
// widths has to be repeated here.
INSTANTIATE_TEST_SUITE_P(
    PdfContent, TallRows,
    ::testing::Values(
        TallRowCase{"ExerciseDescription",
                    [] {
                        // Both ids are needed because exercises() alternates between 1 and 2; a
                        // missing one would give a row without the long description.
                        for (int id : {1, 2}) {
                            Exercise exercise = catalogueExercise(id, QStringLiteral("Squat"), QStringLiteral("Fuerza"),
                                                                  QStringLiteral("Cuadriceps"), {});
                            // Replaces the short text that catalogueExercise made, since the row's
                            // height has to come from the description.
                            exercise.description = longParagraph();
                            globalListExercises.push_back(exercise);
                        }
                        return trainingOf(QStringLiteral("Tall exercises"),
                                          {TrainingDay(QStringLiteral("Legs"), exercises(4))});
                    },
                    // picture 100, separator 1, data 150, separator 1
                    {pdf::kMargin + 100.5, pdf::kMargin + 251.5}},
        TallRowCase{"FoodDescription",
                    [] {
                        Food food = catalogueFood(1, QStringLiteral("Oats"), 380);
                        food.content = longParagraph();
                        globalListFoods = {food};
                        // The same tall food three times, so the table has several high rows and
                        // reaches a second page.
                        return dietOfFoods({DietFood(1, QStringLiteral("100")), DietFood(1, QStringLiteral("50")),
                                            DietFood(1, QStringLiteral("20"))});
                    },
                    // picture 100, separator 1, data 200, separator 1
                    {pdf::kMargin + 100.5, pdf::kMargin + 301.5}}),
    [](const auto &info) { return std::string(info.param.name); });

// These functions only turn numbers into values or text, so the test runs without the fixture. The
// case of 3 kcal shows rounding: cutting off 12.552 would give 12.
TEST(PdfNumbers, KilojoulesRoundToTheNearestWholeNumber)
{
    EXPECT_EQ(kilojoulesOf(78), 326);   // 326.352
    EXPECT_EQ(kilojoulesOf(500), 2092); // 2092.0
    EXPECT_EQ(kilojoulesOf(3), 13);     // 12.552
    EXPECT_EQ(kilojoulesOf(0), 0);
    EXPECT_EQ(gramsText(-0.001), QStringLiteral("0.00")); // never "-0.00"
    // Above a thousand there is still no grouping mark, and two decimals are printed even when the
    // last is zero.
    EXPECT_EQ(gramsText(12345.5), QStringLiteral("12345.50"));
}

} // namespace test_pdf_content
