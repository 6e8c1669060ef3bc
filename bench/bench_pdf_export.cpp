// The PDF document layer: laying out and writing an export shaped like a
// 7-day training of 70 exercise rows and a 6-meal diet of 60 food rows, with
// the pictures already in memory; beside it the same texts and pictures
// written with libharu alone at fixed places (the floor of the writer).
// The same document in English, in Hindi and in Arabic, each in its language
// and direction as the export sets them (the Arabic one right to left, its
// rows mirrored); the bare Hindi and Arabic pages use libharu's own TrueType
// embedding, without shaping.
// Goal: the layout run within 2x the bare one (CPU time).
#include "controller/pdf/pdf_document.h"

#include <QBuffer>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>
#include <hpdf.h>

#include <array>
#include <vector>

using namespace pdf;

namespace {

// Every text of the document in one language; %1 takes a number.
struct Texts {
    QString kind, title, summary;       // the header's right column
    QString coach, client;
    QString day, exercise, type, muscle, equipment, description;
    QString meal, food, amount, value;
    std::array<QString, 6> labels;
    const char *font = nullptr;         // TrueType files for the bare pages; none: Helvetica
    const char *boldFont = nullptr;
    // Handed to setTextLanguage by layoutAndSave, as rightToLeft is to setRightToLeft; bare()
    // reads neither.
    QString language = QStringLiteral("en");
    bool rightToLeft = false;
};

// The values fill Texts by position, so a field added in the middle of the struct shifts every
// text after it in all three languages. The fields left out here keep their defaults: no font
// files, "en" and left to right.
const Texts &english()
{
    static const Texts t{
        QStringLiteral("Training"), QStringLiteral("Strength block"), QStringLiteral("Strength (7 Days)"),
        QStringLiteral("coach"), QStringLiteral("client"),
        QStringLiteral("Day %1 (10 Exercises)"), QStringLiteral("Back squat %1"), QStringLiteral("Type: Strength"),
        QStringLiteral("Main muscle: Quadriceps"), QStringLiteral("Equipment: Barbell, Rack"),
        QStringLiteral(
            "Stand with the feet shoulder-width apart, keep the back straight and lower the hips until the thighs "
            "are parallel to the floor. Push through the heels to come back up, breathing out on the way up. Keep "
            "the knees in line with the toes during the whole movement and control the descent."),
        QStringLiteral("Meal %1: Lunch"), QStringLiteral("Oat flakes %1"), QStringLiteral("150 gr"),
        QStringLiteral("12.50 gr"),
        {QStringLiteral("Calories:"), QStringLiteral("Proteins:"), QStringLiteral("Carbohydrates:"),
         QStringLiteral("Sugars:"), QStringLiteral("Total Fats:"), QStringLiteral("Saturated Fats:")}};
    return t;
}

// The font paths are read by bare() alone and must exist on the machine for its Hindi page;
// layoutAndSave does not use them.
const Texts &hindi()
{
    static const Texts t{
        QStringLiteral("प्रशिक्षण"), QStringLiteral("शक्ति निर्देश"), QStringLiteral("शक्ति (7 दिन)"),
        QStringLiteral("प्रशिक्षक"), QStringLiteral("ग्राहक"),
        QStringLiteral("दिन %1 (10 व्यायाम)"), QStringLiteral("बैक स्क्वाट %1"), QStringLiteral("प्रकार: शक्ति"),
        QStringLiteral("मुख्य मांसपेशी: क्वाड्रिसेप्स"), QStringLiteral("उपकरण: बारबेल, रैक"),
        QStringLiteral(
            "पैरों को कंधों की चौड़ाई पर रखकर खड़े हों, पीठ सीधी रखें और कूल्हों को तब तक नीचे करें जब तक जांघें "
            "फर्श के समानांतर न हो जाएं। ऊपर आते समय सांस छोड़ते हुए एड़ियों से ज़ोर लगाएं। पूरी गति के दौरान "
            "घुटनों को पैर की उंगलियों की सीध में रखें और नीचे आने को धीरे धीरे नियंत्रित करें।"),
        QStringLiteral("भोजन %1: दोपहर का भोजन"), QStringLiteral("जई के फ्लेक्स %1"), QStringLiteral("150 ग्राम"),
        QStringLiteral("12.50 ग्राम"),
        {QStringLiteral("कैलोरी:"), QStringLiteral("प्रोटीन:"), QStringLiteral("कार्बोहाइड्रेट:"),
         QStringLiteral("शर्करा:"), QStringLiteral("कुल वसा:"), QStringLiteral("संतृप्त वसा:")},
        "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf",
        "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Bold.ttf",
        QStringLiteral("hi")};
    return t;
}

// The last value turns on right to left, which the other two languages leave off.
const Texts &arabic()
{
    static const Texts t{
        QStringLiteral("التدريب"), QStringLiteral("قوة الأرجل"), QStringLiteral("القوة (7 أيام)"),
        QStringLiteral("المدرب"), QStringLiteral("العميل"),
        QStringLiteral("اليوم %1 (10 تمارين)"), QStringLiteral("القرفصاء الخلفي %1"), QStringLiteral("النوع: قوة"),
        QStringLiteral("العضلة الرئيسية: الفخذ الأمامية"), QStringLiteral("المعدات: بار، حامل"),
        QStringLiteral(
            "قف مع مباعدة القدمين بعرض الكتفين، وحافظ على استقامة الظهر وأنزل الوركين حتى يصبح الفخذان موازيين "
            "للأرض. ادفع من خلال الكعبين للعودة إلى الأعلى مع الزفير أثناء الصعود. حافظ على الركبتين في خط واحد "
            "مع أصابع القدمين طوال الحركة وتحكم في النزول ببطء دون أن تقفل الركبتين في الأعلى."),
        QStringLiteral("الوجبة %1: الغداء"), QStringLiteral("رقائق الشوفان %1"), QStringLiteral("150 غ"),
        QStringLiteral("12.50 غ"),
        {QStringLiteral("السعرات:"), QStringLiteral("البروتينات:"), QStringLiteral("الكربوهيدرات:"),
         QStringLiteral("السكريات:"), QStringLiteral("الدهون الكلية:"), QStringLiteral("الدهون المشبعة:")},
        "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
        "/usr/share/fonts/truetype/noto/NotoSansArabic-Bold.ttf",
        QStringLiteral("ar"),
        true};
    return t;
}

// Makes a picture whose hue depends on the seed: seed 10 gives 370 % 360 = 10. As 37 and 360 share
// no factor, the 130 seeds used give 130 different hues. The crossing lines keep the picture from
// being one flat colour, which JPEG would shrink to almost nothing.
QByteArray jpeg(int seed)
{
    QImage img(300, 300, QImage::Format_RGB32);
    img.fill(QColor::fromHsv((seed * 37) % 360, 160, 220));
    QPainter p(&img);
    p.setPen(Qt::black);
    for (int i = 0; i < 300; i += 10)
        p.drawLine(0, i, 300, 300 - i);
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG", 85);
    return bytes;
}

// Pictures 0 to 69 belong to the exercise rows and 70 to 129 to the food rows. Picture 0 also
// stands for both persons in the header.
struct Content {
    std::vector<QByteArray> pictures;   // one per row
    QByteArray logo;
};

const Content &content()
{
    static const Content c = [] {
        Content c;
        // 130 is the 70 exercise rows plus the 60 food rows. It must grow with the loops in
        // layoutAndSave, which index the pictures without a check.
        for (int i = 0; i < 130; ++i)
            c.pictures.push_back(jpeg(i));
        QImage logo(80, 80, QImage::Format_ARGB32);
        // An alpha of 200 makes the logo partly transparent, so the PNG carries an alpha channel
        // that both writers have to handle.
        logo.fill(QColor(30, 120, 200, 200));
        QBuffer buf(&c.logo);
        buf.open(QIODevice::WriteOnly);
        logo.save(&buf, "PNG");
        return c;
    }();
    return c;
}

// Coach and client show the same picture, just as bare() draws pictures[0] twice at the top of
// each page.
BlockPtr header(const Texts &t)
{
    const Content &c = content();
    auto person = [&](const QString &name) {
        return column({image(c.pictures[0], 40, 40, Fit::Cover, true), text(name, {.size = 16})},
                      {.cross = Align::Center});
    };
    return column({row({column({image(c.logo, 40, 40), text(QStringLiteral("TreValo"), {.size = 16})},
                               {.cross = Align::Center}),
                        gap(10), bar(1, 50), gap(10), person(t.coach), gap(10),
                        text(QStringLiteral(">"), {.size = 30}), gap(10), person(t.client), gap(10),
                        spacer(),
                        column({text(t.kind, {.size = 14}), text(t.title, {.size = 14}),
                                text(t.summary, {.size = 14})},
                               {.cross = Align::End, .spacing = 4})},
                       {.cross = Align::End}),
                   rule(), space(10)});
}

// The same name and date that newPage in bare() writes at the foot of its pages.
BlockPtr footer()
{
    return column({space(10), rule(),
                   row({text(QStringLiteral("TreValo")), spacer(), text(QStringLiteral("15/12/2026"))})});
}

BlockPtr cell(BlockPtr child, double width)
{
    return box(std::move(child), {.width = width, .padding = 4});
}

// The columns of 100, 150 and 290 and two dividers of 1 add up to 542, the width of the frame that
// bare() draws. A change to one column needs the opposite change in another to keep that sum.
BlockPtr exerciseRow(const Texts &t, int i)
{
    // The picture's 92 and a padding of 4 on each side fill the box of 100.
    const BlockPtr picture = box(image(content().pictures[size_t(i)], 92, 92, Fit::Cover),
                                 {.width = 100, .height = 100, .padding = 4, .align = Align::Center});
    const BlockPtr data = cell(column({text(t.exercise.arg(i), {.size = 14, .bold = true}), text(t.type),
                                       text(t.muscle), text(t.equipment)}),
                               150);
    const BlockPtr desc = cell(text(t.description, {.justify = true}), 290);
    return box(row({picture, divider(1), data, divider(1), desc}, {.cross = Align::Center}), {.border = true});
}

// Here the columns are 100, 200 and 240, which with the two dividers again make 542. The index i
// counts from 0 over all the meals, and adding 70 skips the exercise pictures: food 59 takes
// picture 129, the last one.
BlockPtr foodRow(const Texts &t, int i)
{
    const BlockPtr picture = box(image(content().pictures[size_t(70 + i)], 92, 92, Fit::Cover),
                                 {.width = 100, .height = 100, .padding = 4, .align = Align::Center});
    // Only the first 140 characters of the description are used, so a food row wraps less text
    // than an exercise row.
    const BlockPtr data = cell(column({text(t.food.arg(i), {.size = 14, .bold = true}), text(t.amount), space(10),
                                       text(t.description.left(140), {.justify = true})}),
                               200);
    // One line for each of the six labels, all with the same value; singleLine keeps the label and
    // its value from wrapping.
    std::vector<BlockPtr> values;
    for (const QString &label : t.labels)
        values.push_back(row({text(label, {.singleLine = true}), text(t.value, {.singleLine = true})},
                             {.main = Align::SpaceBetween}));
    return box(row({picture, divider(1), data, divider(1), cell(column(values), 240)}, {.cross = Align::Center}),
               {.border = true});
}

// Builds the whole block tree anew on each call, so the timed work covers making the blocks as
// well as placing and writing them.
QByteArray layoutAndSave(const Texts &t)
{
    // Neither setting is tied to the document, so both are set on every run, for English too,
    // rather than left as an earlier benchmark had them. They come before the first block is made.
    setTextLanguage(t.language);
    setRightToLeft(t.rightToLeft);
    Document doc;
    doc.setHeader(header(t));
    doc.setFooter(footer());
    for (int day = 0; day < 7; ++day) {
        std::vector<BlockPtr> rows{text(t.day.arg(day + 1), {.size = 16, .bold = true}), space(10)};
        for (int r = 0; r < 10; ++r)
            rows.push_back(exerciseRow(t, day * 10 + r));
        // A day enters its group as one column holding the title and its ten rows, while a meal
        // below enters as twelve separate blocks, so both ways of filling a group are exercised.
        doc.addGroup({column(rows)});
    }
    for (int meal = 0; meal < 6; ++meal) {
        std::vector<BlockPtr> blocks{text(t.meal.arg(meal + 1), {.size = 16, .bold = true}), space(10)};
        for (int r = 0; r < 10; ++r)
            blocks.push_back(foodRow(t, meal * 10 + r));
        doc.addGroup(blocks);
    }
    QString error;
    return doc.save(&error);
}

// Times make(), which returns the bytes of a finished PDF. The call to content() before the loop
// draws and encodes the pictures outside the measured time. The file_bytes counter holds the size
// from the last pass.
template<class Make>
void measure(benchmark::State &state, Make make)
{
    content();
    qint64 size = 0;
    for (auto _ : state) {
        const QByteArray bytes = make();
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["file_bytes"] = double(size);
}

void BM_LayoutAndSave(benchmark::State &state)
{
    measure(state, [] { return layoutAndSave(english()); });
}
BENCHMARK(BM_LayoutAndSave)->Unit(benchmark::kMillisecond);

void noError(HPDF_STATUS, HPDF_STATUS, void *) {}

// The same texts and pictures at fixed places: no measuring, no wrapping, no page flow.
QByteArray bare(const Texts &t)
{
    const Content &c = content();
    HPDF_Doc doc = HPDF_New(noError, nullptr);
    HPDF_SetCompressionMode(doc, HPDF_COMP_ALL);
    // Helvetica is loaded for every language, since the name and the date are in Latin letters and
    // digits even on the Hindi and Arabic pages.
    HPDF_Font helvetica = HPDF_GetFont(doc, "Helvetica", "WinAnsiEncoding");
    HPDF_Font regular = helvetica;
    HPDF_Font bold = HPDF_GetFont(doc, "Helvetica-Bold", "WinAnsiEncoding");
    if (t.font) {
        // libharu knows the "UTF-8" encoding only after this call, so it has to come before the
        // fonts that ask for it. HPDF_TRUE embeds the font in the file.
        HPDF_UseUTFEncodings(doc);
        regular = HPDF_GetFont(doc, HPDF_LoadTTFontFromFile(doc, t.font, HPDF_TRUE), "UTF-8");
        bold = HPDF_GetFont(doc, HPDF_LoadTTFontFromFile(doc, t.boldFont, HPDF_TRUE), "UTF-8");
    }
    // The bytes must suit the encoding of the font that draws them: UTF-8 for the TrueType files,
    // Latin-1 for Helvetica, whose WinAnsi encoding agrees with it on letters and digits.
    auto bytes = [&](const QString &s) { return t.font ? s.toUtf8() : s.toLatin1(); };
    // Each picture is loaded into the document once, and the pages then draw it through its
    // handle; pictures[0] is drawn twice on every page without being stored again.
    std::vector<HPDF_Image> pictures;
    for (const QByteArray &p : c.pictures)
        pictures.push_back(HPDF_LoadJpegImageFromMem(doc, reinterpret_cast<const HPDF_BYTE *>(p.constData()),
                                                     HPDF_UINT(p.size())));
    HPDF_Image logo = HPDF_LoadPngImageFromMem(doc, reinterpret_cast<const HPDF_BYTE *>(c.logo.constData()),
                                               HPDF_UINT(c.logo.size()));
    const QByteArray kind = bytes(t.kind), title = bytes(t.title), type = bytes(t.type), muscle = bytes(t.muscle);
    // The number's place is filled with nothing and the space left over is trimmed, so "Back squat
    // %1" becomes "Back squat" and one text serves all the rows.
    const QByteArray exercise = bytes(t.exercise.arg(QString()).trimmed());
    std::vector<QByteArray> desc;
    // Cuts the description into six pieces of 48 characters by position alone, even inside a word:
    // piece 2 starts at character 96. Past the end of a shorter text mid() gives an empty string,
    // so there are always six pieces for the row loop to draw.
    for (int l = 0; l < 6; ++l)
        desc.push_back(bytes(t.description.mid(l * 48, 48)));
    HPDF_Page page = nullptr;
    // Captures page by reference, so it writes on whichever page newPage added last. The
    // coordinates are in points from the bottom left corner, as PDF counts them.
    auto text = [&](HPDF_Font f, double size, double x, double y, const char *s) {
        HPDF_Page_BeginText(page);
        HPDF_Page_SetFontAndSize(page, f, HPDF_REAL(size));
        HPDF_Page_TextOut(page, HPDF_REAL(x), HPDF_REAL(y), s);
        HPDF_Page_EndText(page);
    };
    auto newPage = [&] {
        page = HPDF_AddPage(doc);
        // A4 in points.
        HPDF_Page_SetWidth(page, 595.28f);
        HPDF_Page_SetHeight(page, 841.89f);
        HPDF_Page_DrawImage(page, logo, 20, 760, 40, 40);
        HPDF_Page_DrawImage(page, pictures[0], 90, 760, 40, 40);
        HPDF_Page_DrawImage(page, pictures[0], 160, 760, 40, 40);
        text(helvetica, 16, 20, 745, "TreValo");
        text(regular, 14, 480, 790, kind.constData());
        text(regular, 14, 480, 772, title.constData());
        text(helvetica, 12, 20, 25, "TreValo");
        text(helvetica, 12, 500, 25, "15/12/2026");
    };
    // Every row has the same form here, whether its picture belongs to an exercise or a food. Six
    // rows go on a page, so 130 rows take 22 pages, the last with four. Row 0 also starts a page,
    // which gives the drawing calls below a page to work on.
    for (int i = 0; i < 130; ++i) {
        if (i % 6 == 0)
            newPage();
        // The rows go down in steps of 105, from 620 for the first to 95 for the sixth, which
        // stays clear of the footer line at 25.
        const double y = 620 - (i % 6) * 105;
        HPDF_Page_DrawImage(page, pictures[size_t(i)], 24, HPDF_REAL(y), 92, 92);
        text(bold, 14, 125, y + 80, exercise.constData());
        text(regular, 12, 125, y + 60, type.constData());
        text(regular, 12, 125, y + 45, muscle.constData());
        for (int l = 0; l < 6; ++l)
            text(regular, 12, 280, y + 85 - l * 14, desc[size_t(l)].constData());
        // The frame starts 4 points below and to the left of the picture. At 100 high it leaves 4
        // above the picture as well, and a gap of 5 to the next row's frame.
        HPDF_Page_Rectangle(page, 20, HPDF_REAL(y - 4), 542, 100);
        HPDF_Page_Stroke(page);
    }
    // Saves into the document's own memory stream, whose size is known only afterwards. The stream
    // is then rewound so that the read starts at its first byte.
    HPDF_SaveToStream(doc);
    QByteArray out(qsizetype(HPDF_GetStreamSize(doc)), Qt::Uninitialized);
    // Goes in as the room in the buffer and comes back as the number of bytes read.
    HPDF_UINT32 read = HPDF_UINT32(out.size());
    HPDF_ResetStream(doc);
    HPDF_ReadFromStream(doc, reinterpret_cast<HPDF_BYTE *>(out.data()), &read);
    // Frees the pages, fonts and pictures along with the document, so it has to follow the copy
    // into out.
    HPDF_Free(doc);
    return out;
}

void BM_BareLibharu(benchmark::State &state)
{
    measure(state, [] { return bare(english()); });
}
BENCHMARK(BM_BareLibharu)->Unit(benchmark::kMillisecond);

// To be compared with BM_BareLibharuHindi, which writes the same language with an embedded font,
// rather than with the Helvetica pages of BM_BareLibharu.
void BM_LayoutAndSaveHindi(benchmark::State &state)
{
    measure(state, [] { return layoutAndSave(hindi()); });
}
BENCHMARK(BM_LayoutAndSaveHindi)->Unit(benchmark::kMillisecond);

void BM_BareLibharuHindi(benchmark::State &state)
{
    measure(state, [] { return bare(hindi()); });
}
BENCHMARK(BM_BareLibharuHindi)->Unit(benchmark::kMillisecond);

// The one layout run with mirrored rows; its counterpart BM_BareLibharuArabic keeps the left to
// right places of bare().
void BM_LayoutAndSaveArabic(benchmark::State &state)
{
    measure(state, [] { return layoutAndSave(arabic()); });
}
BENCHMARK(BM_LayoutAndSaveArabic)->Unit(benchmark::kMillisecond);

void BM_BareLibharuArabic(benchmark::State &state)
{
    measure(state, [] { return bare(arabic()); });
}
BENCHMARK(BM_BareLibharuArabic)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Set before the application object, whose constructor picks the platform plugin. It replaces
    // a value set by the caller, so the run never needs a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
