// The PDF document layer: laying out and writing an export shaped like a
// 7-day training of 70 exercise rows and a 6-meal diet of 60 food rows, with
// the pictures already in memory; beside it the same texts and pictures
// written with libharu alone at fixed places (the floor of the writer).
// Goal: the layout run within 3x the bare one.
#include "controller/pdf_document.h"

#include <QBuffer>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>
#include <hpdf.h>

#include <vector>

using namespace pdf;

namespace {

const QString kDescription = QStringLiteral(
    "Stand with the feet shoulder-width apart, keep the back straight and lower the hips until the thighs are "
    "parallel to the floor. Push through the heels to come back up, breathing out on the way up. Keep the knees "
    "in line with the toes during the whole movement and control the descent.");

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

struct Content {
    std::vector<QByteArray> pictures;   // one per row
    QByteArray logo;
};

const Content &content()
{
    static const Content c = [] {
        Content c;
        for (int i = 0; i < 130; ++i)
            c.pictures.push_back(jpeg(i));
        QImage logo(80, 80, QImage::Format_ARGB32);
        logo.fill(QColor(30, 120, 200, 200));
        QBuffer buf(&c.logo);
        buf.open(QIODevice::WriteOnly);
        logo.save(&buf, "PNG");
        return c;
    }();
    return c;
}

BlockPtr header()
{
    const Content &c = content();
    auto person = [&](const QString &name) {
        return column({image(c.pictures[0], 40, 40, Fit::Cover, true), text(name, {.size = 16})},
                      {.cross = Align::Center});
    };
    return column({row({column({image(c.logo, 40, 40), text(QStringLiteral("TreValo"), {.size = 16})},
                               {.cross = Align::Center}),
                        gap(10), bar(1, 50), gap(10), person(QStringLiteral("coach")), gap(10),
                        text(QStringLiteral(">"), {.size = 30}), gap(10), person(QStringLiteral("client")), gap(10),
                        spacer(),
                        column({text(QStringLiteral("Training"), {.size = 14}),
                                text(QStringLiteral("Strength block"), {.size = 14}),
                                text(QStringLiteral("Strength (7 Days)"), {.size = 14})},
                               {.cross = Align::End, .spacing = 4})},
                       {.cross = Align::End}),
                   rule(), space(10)});
}

BlockPtr footer()
{
    return column({space(10), rule(),
                   row({text(QStringLiteral("TreValo")), spacer(), text(QStringLiteral("15/12/2026"))})});
}

BlockPtr cell(BlockPtr child, double width)
{
    return box(std::move(child), {.width = width, .padding = 4});
}

BlockPtr exerciseRow(int i)
{
    const BlockPtr picture = box(image(content().pictures[size_t(i)], 92, 92, Fit::Cover),
                                 {.width = 100, .height = 100, .padding = 4, .align = Align::Center});
    const BlockPtr data = cell(column({text(QStringLiteral("Back squat %1").arg(i), {.size = 14, .bold = true}),
                                       text(QStringLiteral("Type: Strength")),
                                       text(QStringLiteral("Main muscle: Quadriceps")),
                                       text(QStringLiteral("Equipment: Barbell, Rack"))}),
                               150);
    const BlockPtr desc = cell(text(kDescription, {.justify = true}), 290);
    return box(row({picture, bar(1, 100), data, bar(1, 100), desc}, {.cross = Align::Center}), {.border = true});
}

BlockPtr foodRow(int i)
{
    const BlockPtr picture = box(image(content().pictures[size_t(70 + i)], 92, 92, Fit::Cover),
                                 {.width = 100, .height = 100, .padding = 4, .align = Align::Center});
    const BlockPtr data = cell(column({text(QStringLiteral("Oat flakes %1").arg(i), {.size = 14, .bold = true}),
                                       text(QStringLiteral("150 gr")), space(10),
                                       text(kDescription.left(140), {.justify = true})}),
                               200);
    std::vector<BlockPtr> values;
    for (const char *label : {"Calories:", "Proteins:", "Carbohydrates:", "Sugars:", "Total Fats:", "Saturated Fats:"})
        values.push_back(row({text(QString::fromLatin1(label), {.singleLine = true}),
                              text(QStringLiteral("12.50 gr"), {.singleLine = true})},
                             {.main = Align::SpaceBetween}));
    return box(row({picture, bar(1, 100), data, bar(1, 100), cell(column(values), 240)}, {.cross = Align::Center}),
               {.border = true});
}

QByteArray layoutAndSave()
{
    Document doc;
    doc.setHeader(header());
    doc.setFooter(footer());
    for (int day = 0; day < 7; ++day) {
        std::vector<BlockPtr> rows{text(QStringLiteral("Day %1 (10 Exercises)").arg(day + 1), {.size = 16, .bold = true}),
                                   space(10)};
        for (int r = 0; r < 10; ++r)
            rows.push_back(exerciseRow(day * 10 + r));
        doc.addGroup({column(rows)});
    }
    for (int meal = 0; meal < 6; ++meal) {
        std::vector<BlockPtr> blocks{text(QStringLiteral("Meal %1: Lunch").arg(meal + 1), {.size = 16, .bold = true}),
                                     space(10)};
        for (int r = 0; r < 10; ++r)
            blocks.push_back(foodRow(meal * 10 + r));
        doc.addGroup(blocks);
    }
    QString error;
    return doc.save(&error);
}

void BM_LayoutAndSave(benchmark::State &state)
{
    content();
    qint64 size = 0;
    for (auto _ : state) {
        const QByteArray bytes = layoutAndSave();
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["file_bytes"] = double(size);
}
BENCHMARK(BM_LayoutAndSave)->Unit(benchmark::kMillisecond);

void noError(HPDF_STATUS, HPDF_STATUS, void *) {}

// The same texts and pictures at fixed places: no measuring, no wrapping, no page flow.
QByteArray bare()
{
    const Content &c = content();
    HPDF_Doc doc = HPDF_New(noError, nullptr);
    HPDF_SetCompressionMode(doc, HPDF_COMP_ALL);
    HPDF_Font regular = HPDF_GetFont(doc, "Helvetica", "WinAnsiEncoding");
    HPDF_Font bold = HPDF_GetFont(doc, "Helvetica-Bold", "WinAnsiEncoding");
    std::vector<HPDF_Image> pictures;
    for (const QByteArray &p : c.pictures)
        pictures.push_back(HPDF_LoadJpegImageFromMem(doc, reinterpret_cast<const HPDF_BYTE *>(p.constData()),
                                                     HPDF_UINT(p.size())));
    HPDF_Image logo = HPDF_LoadPngImageFromMem(doc, reinterpret_cast<const HPDF_BYTE *>(c.logo.constData()),
                                               HPDF_UINT(c.logo.size()));
    const QByteArray desc = kDescription.toLatin1();
    HPDF_Page page = nullptr;
    auto text = [&](HPDF_Font f, double size, double x, double y, const char *s) {
        HPDF_Page_BeginText(page);
        HPDF_Page_SetFontAndSize(page, f, HPDF_REAL(size));
        HPDF_Page_TextOut(page, HPDF_REAL(x), HPDF_REAL(y), s);
        HPDF_Page_EndText(page);
    };
    auto newPage = [&] {
        page = HPDF_AddPage(doc);
        HPDF_Page_SetWidth(page, 595.28f);
        HPDF_Page_SetHeight(page, 841.89f);
        HPDF_Page_DrawImage(page, logo, 20, 760, 40, 40);
        HPDF_Page_DrawImage(page, pictures[0], 90, 760, 40, 40);
        HPDF_Page_DrawImage(page, pictures[0], 160, 760, 40, 40);
        text(regular, 16, 20, 745, "TreValo");
        text(regular, 14, 480, 790, "Training");
        text(regular, 14, 480, 772, "Strength block");
        text(regular, 12, 20, 25, "TreValo");
        text(regular, 12, 500, 25, "15/12/2026");
    };
    for (int i = 0; i < 130; ++i) {
        if (i % 6 == 0)
            newPage();
        const double y = 620 - (i % 6) * 105;
        HPDF_Page_DrawImage(page, pictures[size_t(i)], 24, HPDF_REAL(y), 92, 92);
        text(bold, 14, 125, y + 80, "Back squat");
        text(regular, 12, 125, y + 60, "Type: Strength");
        text(regular, 12, 125, y + 45, "Main muscle: Quadriceps");
        for (int l = 0; l < 6; ++l)
            text(regular, 12, 280, y + 85 - l * 14, desc.mid(l * 48, 48).constData());
        HPDF_Page_Rectangle(page, 20, HPDF_REAL(y - 4), 542, 100);
        HPDF_Page_Stroke(page);
    }
    HPDF_SaveToStream(doc);
    QByteArray out(qsizetype(HPDF_GetStreamSize(doc)), Qt::Uninitialized);
    HPDF_UINT32 read = HPDF_UINT32(out.size());
    HPDF_ResetStream(doc);
    HPDF_ReadFromStream(doc, reinterpret_cast<HPDF_BYTE *>(out.data()), &read);
    HPDF_Free(doc);
    return out;
}

void BM_BareLibharu(benchmark::State &state)
{
    content();
    qint64 size = 0;
    for (auto _ : state) {
        const QByteArray bytes = bare();
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["file_bytes"] = double(size);
}
BENCHMARK(BM_BareLibharu)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
