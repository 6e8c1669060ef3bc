// An exported training and diet in every interface language: the text reads
// back as written, poppler reads the file without a complaint and the fonts
// are the faces meant for that script.

#include "pdf/pdf_export_fixture.h"

#include "generated/l10n.h"

#include <QRegularExpression>

#include <algorithm>
#include <ostream>

namespace test_pdf_languages {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Catalogue and post texts written in the language.
struct Phrases {
    QString training;       // post titles
    QString diet;
    QString day;            // training day and meal names
    QString meal;
    QString exercise;       // exercise name and description
    QString exerciseHow;
    QString food;           // food name and description
    QString foodAbout;
};

// A face pdffonts lists, without the subset prefix.
struct Face {
    const char *name;
    bool embedded;
};

struct LanguageCase {
    const char *code;
    Phrases phrases;
    // The faces the two files use besides Helvetica, which every one uses
    // and which may come with Helvetica-Bold.
    std::vector<Face> faces;
    // Blanks carry no meaning: lines may break between any two characters
    // (Chinese, Japanese, Korean), or poppler sets the blanks beside the
    // neutral characters of a right-to-left line (/, brackets, digits) by
    // rules of its own (Arabic).
    bool breaksAnywhere = false;
};

void PrintTo(const LanguageCase &c, std::ostream *out) { *out << c.code; }

// Languages that WinAnsi covers: the bold face too, and nothing embedded.
const std::vector<Face> kWinAnsi{{"Helvetica-Bold", false}};
const std::vector<Face> kNotoSans{{"NotoSans-Regular", true}, {"NotoSans-Bold", true}};

QString u(const char *text) { return QString::fromUtf8(text); }

Phrases phrases(const char *training, const char *diet, const char *day, const char *meal, const char *exercise,
                const char *exerciseHow, const char *food, const char *foodAbout)
{
    return {u(training), u(diet), u(day), u(meal), u(exercise), u(exerciseHow), u(food), u(foodAbout)};
}

const LanguageCase kLanguages[] = {
    {"ar",
     phrases("خطة الأرجل", "حمية متوازنة", "يوم الأرجل", "الوجبة الرئيسية", "قوة الأرجل", "لا تحني الظهر",
             "خبز أسمر", "إجمالي الألياف مرتفع"),
     {{"NotoSansArabic-Regular", true}, {"NotoSansArabic-Bold", true}},
     true},
    {"ca",
     phrases("Pla de cames", "Dieta lleugera", "Dia de cames", "Esmorzar", "Esquat", "Mantingues l'esquena recta",
             "Flocs de civada", "Rica en fibra"),
     kWinAnsi},
    {"de",
     phrases("Beinplan", "Leichte Diät", "Beintag", "Frühstück", "Kniebeuge", "Rücken gerade halten",
             "Haferflocken", "Reich an Ballaststoffen"),
     kWinAnsi},
    {"en",
     phrases("Leg plan", "Lean diet", "Leg day", "Breakfast", "Squat", "Keep your back straight", "Oat flakes",
             "Rich in fibre"),
     kWinAnsi},
    {"es",
     phrases("Plan de piernas", "Dieta ligera", "Día de pierna", "Desayuno", "Sentadilla",
             "Mantén la espalda recta", "Copos de avena", "Rica en fibra"),
     kWinAnsi},
    {"fr",
     phrases("Plan jambes", "Régime léger", "Journée jambes", "Petit-déjeuner", "Fentes", "Gardez le dos droit",
             "Flocons d'avoine", "Riche en fibres"),
     kWinAnsi},
    {"hi",
     phrases("पैरों की योजना", "संतुलित आहार", "पैरों का दिन", "नाश्ता", "स्क्वाट", "पीठ सीधी रखें", "उबली दाल",
             "प्रोटीन से भरपूर"),
     {{"NotoSansDevanagari-Regular", true}, {"NotoSansDevanagari-Bold", true}}},
    {"it",
     phrases("Piano gambe", "Dieta leggera", "Giorno gambe", "Colazione", "Accosciata", "Tieni la schiena dritta",
             "Fiocchi d'avena", "Ricca di fibre"),
     kWinAnsi},
    {"ja",
     phrases("脚のプラン", "軽い食事", "脚の日", "朝ごはん", "スクワット", "背中をまっすぐに", "オートミール",
             "食物繊維が豊富"),
     {{"IPAGothic", true}},
     true},
    {"ko",
     phrases("하체 계획", "가벼운 식단", "하체의 날", "아침 식사", "스쿼트", "허리를 곧게 펴세요", "귀리 플레이크",
             "식이섬유가 풍부함"),
     {{"NanumGothic", true}, {"NanumGothicBold", true}},
     true},
    {"nl",
     phrases("Beenschema", "Licht dieet", "Beendag", "Ontbijt", "Kniebuiging", "Houd je rug recht", "Havervlokken",
             "Rijk aan vezels"),
     kWinAnsi},
    {"pl",
     phrases("Plan na nogi", "Dieta lekka", "Dzień nóg", "Śniadanie", "Przysiad", "Trzymaj plecy prosto",
             "Płatki owsiane", "Bogate w błonnik"),
     kNotoSans},
    {"pt",
     phrases("Plano de pernas", "Dieta leve", "Dia de pernas", "Pequeno-almoço", "Agachamento",
             "Mantenha as costas retas", "Flocos de aveia", "Rica em fibra"),
     kWinAnsi},
    {"ro",
     phrases("Plan pentru picioare", "Dietă ușoară", "Ziua picioarelor", "Mic dejun", "Genuflexiune",
             "Ține spatele drept", "Fulgi de ovăz", "Bogat în fibre"),
     kNotoSans},
    {"ru",
     phrases("План для ног", "Лёгкая диета", "День ног", "Завтрак", "Присед", "Держите спину прямо",
             "Овсяные хлопья", "Богаты клетчаткой"),
     kNotoSans},
    {"sv",
     phrases("Benprogram", "Lätt kost", "Bendag", "Frukost", "Knäböj", "Håll ryggen rak", "Havregryn",
             "Rik på fiber"),
     kWinAnsi},
    {"tr",
     phrases("Bacak planı", "Hafif diyet", "Bacak günü", "Kahvaltı", "Çömelme", "Sırtını düz tut", "Yulaf ezmesi",
             "Lif açısından zengin"),
     kNotoSans},
    {"uk",
     phrases("План для ніг", "Легка дієта", "День ніг", "Сніданок", "Присідання", "Тримайте спину рівно",
             "Вівсяні пластівці", "Багаті на клітковину"),
     kNotoSans},
    {"zh",
     phrases("腿部计划", "轻食饮食", "腿部训练日", "早餐", "深蹲", "保持背部挺直", "燕麦片", "富含膳食纤维"),
     {{"WenQuanYiZenHei", true}},
     true},
};

// A strength exercise for the chest on a flat bench, as catalogue entry 1.
Exercise benchExercise(const QString &title, const QString &how)
{
    return Exercise::fromJson(Json{{"id", 1},
                                   {"title", title.toStdString()},
                                   {"content", how.toStdString()},
                                   {"exercise_difficulty", "1"},
                                   {"exercise_type", "Fuerza"},
                                   {"exercise_main_muscle", "Pecho"},
                                   {"exercise_equipment", Json::array({"Banco Plano"})}});
}

// What a reader searches in: no bidi marks, whitespace runs as one blank
// (or none at all where lines break anywhere).
QString searchable(const QString &text, bool breaksAnywhere)
{
    static const QRegularExpression runs(QStringLiteral("\\s+"));
    const QString blank = breaksAnywhere ? QString() : QStringLiteral(" ");
    return pdftools::withoutBidiMarks(text).replace(runs, blank).trimmed();
}

class PdfLanguages : public PdfExportTest, public ::testing::WithParamInterface<LanguageCase> {
protected:
    void SetUp() override
    {
        PdfExportTest::SetUp();
        S::load(AppLocale{QString::fromLatin1(GetParam().code), std::nullopt, std::nullopt});
        const Phrases &p = GetParam().phrases;
        globalListExercises = {benchExercise(p.exercise, p.exerciseHow)};
        globalListFoods = {Food::fromJson(Json{{"id", 1},
                                               {"title", p.food.toStdString()},
                                               {"content", p.foodAbout.toStdString()},
                                               {"alimento_calorias", 350},
                                               {"alimento_proteinas", 12.5},
                                               {"alimento_hidratos_de_carbono", 60},
                                               {"alimento_azucares", 1},
                                               {"alimento_grasas_totales", 6.5},
                                               {"alimento_grasas_saturadas", 1.2}})};
    }

    void TearDown() override
    {
        PdfExportTest::TearDown();
        intl::resetMessagesForTests();
    }

    // Exports the training and the diet; their paths, or none when a file is missing.
    QStringList exportBoth()
    {
        const Phrases &p = GetParam().phrases;
        const auto training = trainingOf(
            p.training, {TrainingDay(p.day, {TrainingExercise(1, QStringLiteral("12-10-8"))})});
        const auto diet = dietOf(p.diet, {mealOf(p.meal, {DietFood(1, QStringLiteral("80"))})});
        QStringList paths;
        for (const std::shared_ptr<const Post> &post : {std::shared_ptr<const Post>(training),
                                                        std::shared_ptr<const Post>(diet)}) {
            const QString path = pathOf(post->postTitle.value_or(QString()));
            if (!exportAndWait(post) || !QFile::exists(path)) {
                ADD_FAILURE() << "no file for " << path.toStdString();
                return {};
            }
            paths << path;
        }
        return paths;
    }
};

} // namespace

// The interface's own labels and the catalogue texts come back whole, in
// logical order, from either file: in pdftotext's reading order or, where
// the columns of a table row get mixed there, in its physical layout.
// The table heads sit in narrow cells whose lines interleave with the
// neighbour cells', so they are looked for word by word; the picture
// column's head is left out, as in some languages it is one word wider than
// its cell and is broken across two lines.
TEST_P(PdfLanguages, TextReadsBackAsWritten)
{
    const LanguageCase &c = GetParam();
    const QStringList paths = exportBoth();
    ASSERT_EQ(paths.size(), 2);
    const S &s = S::current();
    const Phrases &p = c.phrases;
    struct Expected {
        QStringList whole;
        QStringList heads;
    };
    const Expected files[2] = {
        {{s.appName(), s.trainingSectionLabel(), s.dropdownTrainingTypeDefinition(), s.trainingDaysCountLabel(),
          s.textfieldTrainingDayLabel(), s.exercisesSectionLabel(), s.exerciseTypeLabel(), s.exerciseTypeStrength(),
          s.exerciseMainMuscleLabel(), s.exerciseTypeChest(), s.textEquipment(), s.exerciseEquipmentFlatBench(),
          s.textfieldTrainingRepsLabel(), p.training, p.day, p.exercise, p.exerciseHow},
         {s.pdfDataExerciseLabel(), s.pdfInfoExerciseLabel()}},
        {{s.appName(), s.dietSectionLabel(), s.dropdownDietTypeDefinition(), s.dietMealsCountLabel(),
          s.dietMealLabel(), s.dietMealOptionsMenuLabel(), s.foodInformationCalories(), s.foodInformationProteins(),
          s.foodInformationCarbohydrates(), s.foodInformationSuggars(), s.foodInformationTotalFats(),
          s.foodInformationSaturedFats(), p.diet, p.meal, p.food, p.foodAbout},
         {s.pdfDataFoodLabel(), s.pdfInfoFoodLabel()}},
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "training" : "diet");
        const pdftools::ToolResult read = pdftools::textRun(paths[i]);
        const pdftools::ToolResult laidOut = pdftools::textRun(paths[i], true);
        ASSERT_TRUE(read.ok && laidOut.ok) << read.err.toStdString() << laidOut.err.toStdString();
        const QString text = searchable(read.out, c.breaksAnywhere);
        const QString layout = searchable(laidOut.out, c.breaksAnywhere);
        QStringList wanted = files[i].whole;
        for (const QString &head : files[i].heads)
            wanted << (c.breaksAnywhere ? QStringList{head} : head.split(u' ', Qt::SkipEmptyParts));
        for (const QString &expected : wanted) {
            const QString w = searchable(expected, c.breaksAnywhere);
            EXPECT_TRUE(text.contains(w) || layout.contains(w))
                << "lacks \"" << expected.toStdString() << "\" in:\n"
                << text.toStdString() << "\nor in the layout:\n"
                << laidOut.out.toStdString();
        }
    }
}

// pdftotext, pdffonts and pdftoppm read both files without a warning.
TEST_P(PdfLanguages, PopplerReadsWithoutComplaint)
{
    const QStringList paths = exportBoth();
    ASSERT_EQ(paths.size(), 2);
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        const pdftools::ToolResult text = pdftools::textRun(path);
        EXPECT_TRUE(text.ok);
        EXPECT_EQ(text.err, QString());
        const pdftools::Fonts fonts = pdftools::fonts(path);
        EXPECT_TRUE(fonts.ok);
        EXPECT_EQ(fonts.err, QString());
        pdftools::ToolResult render;
        EXPECT_FALSE(pdftools::render(path, 1, 20, &render).isNull());
        EXPECT_TRUE(render.ok);
        EXPECT_EQ(render.err, QString());
    }
}

// Helvetica for what WinAnsi covers, never embedded; every other face an
// embedded subset with Identity-H; and no face beyond those of the language.
TEST_P(PdfLanguages, FontsAreTheLanguagesFaces)
{
    const LanguageCase &c = GetParam();
    const QStringList paths = exportBoth();
    ASSERT_EQ(paths.size(), 2);
    std::vector<pdftools::FontInfo> listed;
    for (const QString &path : paths) {
        const pdftools::Fonts fonts = pdftools::fonts(path);
        ASSERT_TRUE(fonts.ok) << fonts.err.toStdString();
        listed.insert(listed.end(), fonts.fonts.begin(), fonts.fonts.end());
    }
    std::vector<Face> allowed = c.faces;
    allowed.push_back({"Helvetica", false});
    allowed.push_back({"Helvetica-Bold", false});
    auto found = [&](const char *name) {
        return std::any_of(listed.begin(), listed.end(),
                           [&](const pdftools::FontInfo &f) { return f.name == QLatin1String(name); });
    };
    EXPECT_TRUE(found("Helvetica"));
    for (const Face &face : c.faces)
        EXPECT_TRUE(found(face.name)) << face.name << " missing";
    for (const pdftools::FontInfo &f : listed) {
        SCOPED_TRACE(f.name.toStdString());
        const auto face = std::find_if(allowed.begin(), allowed.end(),
                                       [&](const Face &a) { return f.name == QLatin1String(a.name); });
        if (face == allowed.end()) {
            ADD_FAILURE() << "unexpected font " << f.name.toStdString() << " (" << f.type.toStdString() << ")";
            continue;
        }
        EXPECT_EQ(f.embedded, face->embedded);
        if (face->embedded) {
            EXPECT_EQ(f.type, QStringLiteral("CID TrueType"));
            EXPECT_EQ(f.encoding, QStringLiteral("Identity-H"));
            EXPECT_TRUE(f.subset);
        } else {
            EXPECT_EQ(f.type, QStringLiteral("Type 1"));
        }
    }
    if (QLatin1String(c.code) == QLatin1String("ja")) {
        for (const pdftools::FontInfo &f : listed)
            EXPECT_FALSE(f.name.startsWith(QLatin1String("WenQuanYi")))
                << "Japanese drawn with " << f.name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(PdfExport, PdfLanguages, ::testing::ValuesIn(kLanguages),
                         [](const auto &info) { return std::string(info.param.code); });

namespace {

struct SearchCase {
    const char *code;
    const char *word;
};

void PrintTo(const SearchCase &c, std::ostream *out) { *out << c.code; }

class PdfWordSearch : public PdfExportTest, public ::testing::WithParamInterface<SearchCase> {
protected:
    void TearDown() override
    {
        PdfExportTest::TearDown();
        intl::resetMessagesForTests();
    }
};

} // namespace

// A word typed in its plain letters is found as one word of the extracted
// text, with nothing cleaned but the bidi marks.
TEST_P(PdfWordSearch, PlainWordIsFound)
{
    const SearchCase &c = GetParam();
    S::load(AppLocale{QString::fromLatin1(c.code), std::nullopt, std::nullopt});
    const QString word = u(c.word);
    globalListExercises = {benchExercise(word, word)};
    const auto training = trainingOf(word, {TrainingDay(word, {TrainingExercise(1, QStringLiteral("10"))})});
    ASSERT_TRUE(exportAndWait(training));
    const pdftools::ToolResult extracted = pdftools::textRun(pathOf(word));
    ASSERT_TRUE(extracted.ok) << extracted.err.toStdString();
    static const QRegularExpression separators(QStringLiteral("[\\s:()]+"));
    const QStringList words = pdftools::withoutBidiMarks(extracted.out).split(separators, Qt::SkipEmptyParts);
    EXPECT_TRUE(words.contains(word)) << "words: " << words.join(QStringLiteral(" | ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(PdfExport, PdfWordSearch,
                         ::testing::Values(SearchCase{"ar", "الأرجل"}, SearchCase{"hi", "प्रशिक्षण"}),
                         [](const auto &info) { return std::string(info.param.code); });

} // namespace test_pdf_languages
