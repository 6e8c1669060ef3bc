// Values typed or computed keep the order they were written in, in an
// exported training read back with pdftotext: in Arabic, where digits after
// Arabic letters would otherwise run from the right, as in Hindi and English.

#include "pdf/pdf_export_fixture.h"

#include "controller/formatting.h"
#include "generated/l10n.h"

#include <QRegularExpression>

#include <ostream>

namespace test_pdf_values {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

struct LanguageCase {
    const char *code;
    const char *exercise;   // the catalogue exercise's name and description, in the language
};

void PrintTo(const LanguageCase &c, std::ostream *out) { *out << c.code; }

const LanguageCase kLanguages[] = {
    {"ar", "ضغط البنش"},
    {"hi", "बेंच प्रेस"},
    {"en", "Bench press"},
};

// What a trainer types as an exercise's repetitions: each one is a row of the day's table.
const char *const kRepetitions[] = {
    "10-8-6-6",       // schemes
    "15-12-10",
    "12-12-10",
    "150 g",          // amounts with their units
    "72.5 kg",
    "18:30",          // a time and a range
    "09:00 - 10:30",
    "05-03-2026",     // a date
};
// A day named like a file, and user names, shown in the day's title and the header.
const char kDayName[] = "2026-03_plan-b.pdf";
const char kAuthor[] = "coach_ana-2";
const char kRecipient[] = "ana.k";

QString u(const char *text) { return QString::fromUtf8(text); }

// What a reader compares: no bidi marks (poppler adds its own around the
// runs of a right-to-left line), whitespace runs as one blank.
QString searchable(const QString &text)
{
    static const QRegularExpression runs(QStringLiteral("\\s+"));
    return pdftools::withoutBidiMarks(text).replace(runs, QStringLiteral(" "));
}

class PdfValues : public PdfExportTest, public ::testing::WithParamInterface<LanguageCase> {
protected:
    void SetUp() override
    {
        PdfExportTest::SetUp();
        S::load(AppLocale{QString::fromLatin1(GetParam().code), std::nullopt, std::nullopt});
        const std::string name = GetParam().exercise;
        globalListExercises = {Exercise::fromJson(Json{{"id", 1},
                                                       {"title", name},
                                                       {"content", name},
                                                       {"exercise_difficulty", "1"},
                                                       {"exercise_type", "Fuerza"},
                                                       {"exercise_main_muscle", "Pecho"},
                                                       {"exercise_equipment", Json::array({"Banco Plano"})}})};
    }

    void TearDown() override
    {
        PdfExportTest::TearDown();
        intl::resetMessagesForTests();
    }
};

} // namespace

TEST_P(PdfValues, ReadBackAsTyped)
{
    std::vector<TrainingExercise> rows;
    for (const char *reps : kRepetitions)
        rows.emplace_back(1, u(reps));
    const QString title = QStringLiteral("06:30 - 07:15");   // a time slot as the post's title
    const auto training =
        trainingOf(title, {TrainingDay(u(kDayName), std::move(rows))}, u(kAuthor), u(kRecipient));
    ASSERT_TRUE(exportAndWait(training));
    const pdftools::ToolResult read = pdftools::textRun(pathOf(title));
    ASSERT_TRUE(read.ok) << read.err.toStdString();
    const QString text = searchable(read.out);

    QStringList wanted{title, u(kDayName), u(kAuthor), u(kRecipient),
                       formatDate(today.toString(QStringLiteral("dd-MM-yyyy")))};
    for (const char *reps : kRepetitions)
        wanted << u(reps);
    QStringList missing;
    for (const QString &value : wanted)
        if (!text.contains(value))
            missing << value;
    EXPECT_TRUE(missing.isEmpty()) << "lacks \"" << missing.join(QStringLiteral("\", \"")).toStdString() << "\" in:\n"
                                   << text.toStdString();

    // The marks that set the values apart are never drawn nor read: no
    // replacement for a character no face has, no isolate in the text.
    EXPECT_FALSE(text.contains(u'?')) << text.toStdString();
    EXPECT_FALSE(text.contains(QChar(0xFFFD))) << text.toStdString();
    for (const char16_t mark : {u'\u2066', u'\u2067', u'\u2068', u'\u2069'})
        EXPECT_FALSE(read.out.contains(QChar(mark))) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(PdfExport, PdfValues, ::testing::ValuesIn(kLanguages),
                         [](const auto &info) { return std::string(info.param.code); });

} // namespace test_pdf_values
