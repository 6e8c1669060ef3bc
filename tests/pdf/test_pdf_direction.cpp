// An exported training and diet laid out in the interface language's
// direction, read from the word boxes of the files: in Arabic the table
// columns, the value lines, the bullets, the header and the footer stand
// mirrored; in English they stand where they always have.

#include "pdf/pdf_export_fixture.h"

#include "controller/formatting.h"
#include "generated/l10n.h"

#include <algorithm>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace test_pdf_direction {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

constexpr double kLeft = pdf::kMargin;
constexpr double kRight = pdf::kMargin + pdf::kContentWidth;
constexpr double kPadding = 4;      // inside every table cell
constexpr double kNear = 0.5;

// Numbers mark the texts to find, whichever way poppler gives the letters around them.
const QString kTitleMark = QStringLiteral("4711");
const QString kExerciseMark = QStringLiteral("4712");
const QString kHowMark = QStringLiteral("4713");
const QChar kBullet(0x00B7);

struct DirectionCase {
    const char *code;
    bool rightToLeft;
    // Post and catalogue texts in the language; the titles and the exercise's texts are followed by their mark.
    const char *training;
    const char *diet;
    const char *exercise;
    const char *exerciseHow;
    const char *food;
    const char *foodAbout;
};

void PrintTo(const DirectionCase &c, std::ostream *out) { *out << c.code; }

const DirectionCase kDirections[] = {
    {"en", false, "Leg plan", "Lean diet", "Bench press", "Lower the bar to the chest and press it up",
     "Oat flakes", "Rich in fibre"},
    {"ar", true, "خطة الأرجل", "حمية متوازنة", "ضغط البنش", "أنزل البار إلى الصدر ثم ادفعه", "رقائق الشوفان",
     "غني بالألياف"},
};

QString u(const char *text) { return QString::fromUtf8(text); }

QString reversed(const QString &s)
{
    QString r;
    for (auto it = s.crbegin(); it != s.crend(); ++it)
        r.append(*it);
    return r;
}

// A stretch of the page, in points from its left edge.
struct Span {
    double from = 0, to = 0;
    bool holds(const pdftools::Word &w) const { return w.xMin >= from - kNear && w.xMax <= to + kNear; }
};

// The cell [from, to] of a table row, counted from the side where the table starts: the left margin, or the
// right margin in a right-to-left document.
Span cell(bool rightToLeft, double from, double to)
{
    return rightToLeft ? Span{kRight - to, kRight - from} : Span{kLeft + from, kLeft + to};
}

double middle(const pdftools::Word &w) { return (w.xMin + w.xMax) / 2; }

// Page 1's words.
std::vector<pdftools::Word> firstPage(const QString &path)
{
    const pdftools::BBox b = pdftools::bbox(path);
    EXPECT_TRUE(b.ok) << b.raw.toStdString();
    std::vector<pdftools::Word> words;
    std::copy_if(b.words.begin(), b.words.end(), std::back_inserter(words),
                 [](const pdftools::Word &w) { return w.page == 1; });
    return words;
}

// The words that read as the text (right-to-left words may come with their letters as they stand), top first.
std::vector<pdftools::Word> wordsReading(const std::vector<pdftools::Word> &words, const QString &text)
{
    std::vector<pdftools::Word> out;
    for (const pdftools::Word &w : words) {
        const QString plain = pdftools::withoutBidiMarks(w.text);
        if (plain == text || plain == reversed(text))
            out.push_back(w);
    }
    std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.yMin < b.yMin; });
    return out;
}

// Words of one line: each one's middle lies within the other's height. (Poppler gives a word the height
// of its face, and the Arabic face is taller than Helvetica.)
bool sameLine(const pdftools::Word &a, const pdftools::Word &b)
{
    const double ay = (a.yMin + a.yMax) / 2, by = (b.yMin + b.yMax) / 2;
    return ay >= b.yMin && ay <= b.yMax && by >= a.yMin && by <= a.yMax;
}

// The other words of w's line that stand in the span.
std::vector<pdftools::Word> lineBeside(const std::vector<pdftools::Word> &words, const pdftools::Word &w,
                                       const Span &span)
{
    std::vector<pdftools::Word> out;
    for (const pdftools::Word &o : words)
        if (sameLine(o, w) && span.holds(o) && (o.xMin != w.xMin || o.text != w.text))
            out.push_back(o);
    return out;
}

// Whether the arrow drawn in the word's box points right: on its middle row it reaches further right than
// on its top row. None when the box shows nothing.
std::optional<bool> pointsRight(const QImage &page, const pdftools::Word &w, double pixelsPerPoint)
{
    const QRect box = QRect(QPoint(int(w.xMin * pixelsPerPoint), int(w.yMin * pixelsPerPoint)),
                            QPoint(int(w.xMax * pixelsPerPoint), int(w.yMax * pixelsPerPoint)))
                          .intersected(page.rect());
    std::vector<std::pair<int, double>> rows;   // y, middle of the row's dark pixels
    for (int y = box.top(); y <= box.bottom(); ++y) {
        int count = 0;
        double sum = 0;
        for (int x = box.left(); x <= box.right(); ++x)
            if (qGray(page.pixel(x, y)) < 128) {
                ++count;
                sum += x;
            }
        if (count > 0)
            rows.emplace_back(y, sum / count);
    }
    if (rows.size() < 5)
        return std::nullopt;
    return rows[rows.size() / 2].second > rows.front().second;
}

std::string dump(const std::vector<pdftools::Word> &words)
{
    std::string out;
    for (const pdftools::Word &w : words)
        out += QStringLiteral("%1..%2 @%3..%4 %5\n")
                   .arg(w.xMin)
                   .arg(w.xMax)
                   .arg(w.yMin)
                   .arg(w.yMax)
                   .arg(w.text)
                   .toStdString();
    return out;
}

class PdfDirection : public PdfExportTest, public ::testing::WithParamInterface<DirectionCase> {
protected:
    void SetUp() override
    {
        PdfExportTest::SetUp();
        const DirectionCase &c = GetParam();
        S::load(AppLocale{QString::fromLatin1(c.code), std::nullopt, std::nullopt});
        globalListExercises = {Exercise::fromJson(
            Json{{"id", 1},
                 {"title", (u(c.exercise) + u' ' + kExerciseMark).toStdString()},
                 {"content", (u(c.exerciseHow) + u' ' + kHowMark).toStdString()},
                 {"exercise_difficulty", "1"},
                 {"exercise_type", "Fuerza"},
                 {"exercise_main_muscle", "Pecho"},
                 {"exercise_equipment", Json::array({"Banco Plano"})}})};
        globalListFoods = {catalogueFood(1, u(c.food), 350, 12.5, 60, 1, 6.5, 1.2)};
        globalListFoods.front().content = u(c.foodAbout);
    }

    void TearDown() override
    {
        PdfExportTest::TearDown();
        intl::resetMessagesForTests();
    }

    // Exports the post; the first page's words, or none when no file came.
    std::vector<pdftools::Word> exported(const std::shared_ptr<const Post> &post)
    {
        path = pathOf(post->postTitle.value_or(QString()));
        if (!exportAndWait(post) || !QFile::exists(path)) {
            ADD_FAILURE() << "no file for " << path.toStdString();
            return {};
        }
        return firstPage(path);
    }

    std::vector<pdftools::Word> training()
    {
        const QString title = u(GetParam().training) + u' ' + kTitleMark;
        return exported(
            trainingOf(title, {TrainingDay(QStringLiteral("A"), {TrainingExercise(1, QStringLiteral("12"))})}));
    }
    std::vector<pdftools::Word> diet()
    {
        const QString title = u(GetParam().diet) + u' ' + kTitleMark;
        return exported(dietOf(title, {mealOf(QStringLiteral("B"), {DietFood(1, QStringLiteral("80"))})}));
    }

    QString path;   // of the last export
};

} // namespace

// picture 100 | 1 | data 150 | 1 | description 290, from the start side; the
// data lines start there too, each with its bullet.
TEST_P(PdfDirection, TrainingTableAndBulletsRunFromTheStartSide)
{
    const bool rtl = GetParam().rightToLeft;
    const std::vector<pdftools::Word> words = training();
    ASSERT_FALSE(words.empty());
    const Span picture = cell(rtl, 0, 100), data = cell(rtl, 101, 251), description = cell(rtl, 252, 542);

    const auto image = wordsReading(words, S::current().pdfImageLabel());
    const auto name = wordsReading(words, kExerciseMark);
    const auto how = wordsReading(words, kHowMark);
    ASSERT_TRUE(image.size() == 1 && name.size() == 1 && how.size() == 1) << dump(words);
    EXPECT_TRUE(picture.holds(image[0])) << dump(image);
    EXPECT_TRUE(data.holds(name[0])) << dump(name);
    EXPECT_TRUE(description.holds(how[0])) << dump(how);
    EXPECT_EQ(middle(image[0]) > middle(how[0]), rtl) << "picture right of the description";

    int bullets = 0;
    for (const pdftools::Word &w : words) {
        if (!w.text.contains(kBullet))
            continue;
        ++bullets;
        SCOPED_TRACE(w.text.toStdString());
        EXPECT_TRUE(data.holds(w));
        const std::vector<pdftools::Word> rest = lineBeside(words, w, data);
        ASSERT_FALSE(rest.empty()) << dump(words);
        // The bullet's word stands at the line's start, against the cell's inner edge, with the bullet outward.
        if (rtl) {
            EXPECT_NEAR(w.xMax, data.to - kPadding, kNear);
            EXPECT_TRUE(w.text.endsWith(kBullet));
            for (const pdftools::Word &o : rest)
                EXPECT_LT(o.xMax, w.xMin + kNear) << dump(rest);
        } else {
            EXPECT_NEAR(w.xMin, data.from + kPadding, kNear);
            EXPECT_TRUE(w.text.startsWith(kBullet));
            for (const pdftools::Word &o : rest)
                EXPECT_GT(o.xMin, w.xMax - kNear) << dump(rest);
        }
    }
    EXPECT_EQ(bullets, 4) << dump(words);
}

// picture 100 | 1 | food 200 | 1 | values 240, from the start side; in each of
// the six value lines the label stands at the start and the value at the end.
TEST_P(PdfDirection, DietValueLinesPutTheLabelAtTheStart)
{
    const bool rtl = GetParam().rightToLeft;
    const std::vector<pdftools::Word> words = diet();
    ASSERT_FALSE(words.empty());
    const Span picture = cell(rtl, 0, 100), values = cell(rtl, 302, 542);

    const auto image = wordsReading(words, S::current().pdfImageLabel());
    ASSERT_EQ(image.size(), 1u) << dump(words);
    EXPECT_TRUE(picture.holds(image[0])) << dump(image);

    // A label may be two words: it runs from the line's start to the word with the colon, and the value
    // from there on to the line's end.
    auto beyond = [rtl](const pdftools::Word &o, const pdftools::Word &colon) {
        return rtl ? o.xMax < colon.xMin : o.xMin > colon.xMax;
    };
    int labels = 0;
    for (const pdftools::Word &w : words) {
        // The option's sums above the table read "label: value" too.
        if (!w.text.contains(u':') || w.yMin < image[0].yMax || !values.holds(w))
            continue;
        ++labels;
        SCOPED_TRACE(w.text.toStdString());
        std::vector<pdftools::Word> line = lineBeside(words, w, values);
        line.push_back(w);
        double labelStart = rtl ? 0 : kRight, valueEnd = rtl ? kRight : 0;
        int numbers = 0;
        for (const pdftools::Word &o : line) {
            const bool hasDigit = std::any_of(o.text.begin(), o.text.end(), [](QChar c) { return c.isDigit(); });
            numbers += hasDigit;
            if (beyond(o, w)) {
                valueEnd = rtl ? std::min(valueEnd, o.xMin) : std::max(valueEnd, o.xMax);
                continue;
            }
            EXPECT_FALSE(hasDigit) << "a number on the label's side:\n" << dump(line);
            labelStart = rtl ? std::max(labelStart, o.xMax) : std::min(labelStart, o.xMin);
        }
        EXPECT_GT(numbers, 0) << dump(line);
        EXPECT_NEAR(labelStart, rtl ? values.to - kPadding : values.from + kPadding, kNear) << dump(line);
        EXPECT_NEAR(valueEnd, rtl ? values.from + kPadding : values.to - kPadding, kNear) << dump(line);
    }
    EXPECT_EQ(labels, 6) << dump(words);
}

// Header: logo and name, author, the arrow pointing on to the recipient, from
// the start side, and the post's title at the far side; footer: the
// application's name at the start, the date at the far side. In the training
// and in the diet alike.
TEST_P(PdfDirection, HeaderAndFooterRunFromTheStartSide)
{
    const bool rtl = GetParam().rightToLeft;
    for (const bool isDiet : {false, true}) {
        SCOPED_TRACE(isDiet ? "diet" : "training");
        const std::vector<pdftools::Word> words = isDiet ? diet() : training();
        ASSERT_FALSE(words.empty());
        const auto app = wordsReading(words, QStringLiteral("TreValo"));
        const auto author = wordsReading(words, QStringLiteral("marta"));
        const auto recipient = wordsReading(words, QStringLiteral("ana"));
        const auto title = wordsReading(words, kTitleMark);
        const auto date = wordsReading(words, formatDate(today.toString(QStringLiteral("dd-MM-yyyy"))));
        ASSERT_TRUE(app.size() == 2 && author.size() == 1 && recipient.size() == 1 && title.size() == 1 &&
                    date.size() == 1)
            << dump(words);
        const pdftools::Word &logo = app.front(), &footer = app.back();
        // Where a line starts and where it ends.
        const double start = rtl ? kRight : kLeft, end = rtl ? kLeft : kRight;
        auto startEdge = [rtl](const pdftools::Word &w) { return rtl ? w.xMax : w.xMin; };
        auto endEdge = [rtl](const pdftools::Word &w) { return rtl ? w.xMin : w.xMax; };
        // Measured from the start: the further along, the larger.
        auto along = [rtl](const pdftools::Word &w) { return rtl ? -middle(w) : middle(w); };

        EXPECT_NEAR(startEdge(logo), start, kNear);
        EXPECT_LT(along(logo), along(author[0]));
        EXPECT_LT(along(author[0]), along(recipient[0]));
        EXPECT_LT(along(recipient[0]), along(title[0]));
        EXPECT_NEAR(endEdge(title[0]), end, kNear);

        EXPECT_NEAR(startEdge(footer), start, kNear);
        EXPECT_NEAR(endEdge(date[0]), end, kNear);
        EXPECT_TRUE(sameLine(footer, date[0]));

        const auto arrow = wordsReading(words, QStringLiteral(">"));
        ASSERT_EQ(arrow.size(), 1u) << dump(words);
        EXPECT_LT(along(author[0]), along(arrow[0]));
        EXPECT_LT(along(arrow[0]), along(recipient[0]));
        constexpr int kDpi = 144;
        pdftools::ToolResult rendered;
        const QImage page = pdftools::render(path, 1, kDpi, &rendered);
        ASSERT_FALSE(page.isNull()) << rendered.err.toStdString();
        EXPECT_EQ(pointsRight(page, arrow[0], kDpi / 72.0), std::optional<bool>(!rtl));
    }
}

INSTANTIATE_TEST_SUITE_P(PdfExport, PdfDirection, ::testing::ValuesIn(kDirections),
                         [](const auto &info) { return std::string(info.param.code); });

} // namespace test_pdf_direction
