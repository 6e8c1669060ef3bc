// Words in scripts that need shaping, drawn by the PDF writer and rendered by
// poppler, against the same words drawn by Qt in the same face and size: the
// two pictures must nearly cover each other.
#include "controller/pdf/pdf_document.h"
#include "controller/pdf/pdf_text.h"
#include "pdf/pdf_tools.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace test_pdf_drawing {

using namespace pdf;

namespace {

constexpr double kSize = 36;   // points
constexpr int kDpi = 144;      // 2 pixels a point

// Dark pixels of a picture, cut to their bounding box.
struct Ink {
    QImage mask;   // Format_Grayscale8: 255 where ink
    QRect box;
};

Ink inkOf(const QImage &picture)
{
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    QRect box;
    for (int y = 0; y < gray.height(); ++y) {
        const uchar *line = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x)
            if (line[x] < 128)
                box |= QRect(x, y, 1, 1);
    }
    Ink ink;
    ink.box = box;
    ink.mask = QImage(box.size(), QImage::Format_Grayscale8);
    ink.mask.fill(0);
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x)
            if (gray.constScanLine(box.top() + y)[box.left() + x] < 128)
                ink.mask.scanLine(y)[x] = 255;
    return ink;
}

// Share of the inked pixels of either picture that have no ink of the other
// picture within a pixel, with the two boxes put on one another at their
// top-left corners: edges that differ by antialiasing or a pixel's rounding
// count nothing, a glyph in another place counts fully.
double difference(const Ink &a, const Ink &b)
{
    auto at = [](const QImage &m, int x, int y) {
        return x >= 0 && y >= 0 && x < m.width() && y < m.height() && m.constScanLine(y)[x] != 0;
    };
    auto near = [&](const QImage &m, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (at(m, x + dx, y + dy))
                    return true;
        return false;
    };
    int inked = 0, alone = 0;
    for (const auto &[self, other] : {std::pair{&a.mask, &b.mask}, std::pair{&b.mask, &a.mask}})
        for (int y = 0; y < self->height(); ++y)
            for (int x = 0; x < self->width(); ++x)
                if (at(*self, x, y)) {
                    ++inked;
                    alone += !near(*other, x, y);
                }
    return inked ? double(alone) / inked : 1.0;
}

// The face the writer sets a word in.
QString faceOf(const QString &word)
{
    const auto lines = textlayout::layout(*textlayout::shape(word, false), kSize, 1000, false, false);
    for (const auto &line : lines.lines)
        for (const auto &run : line.runs)
            if (!textlayout::isStandardFont(run.font))
                return textlayout::faceInfo(textlayout::fontFile(run.font).face).path;
    return {};
}

QImage renderedByPoppler(const QString &word, QString *warnings)
{
    Document doc;
    doc.addGroup({text(word, {.size = kSize})});
    QString error;
    const QByteArray bytes = doc.save(&error);
    if (bytes.isEmpty())
        return {};
    pdftools::TempPdf pdf(bytes);
    pdftools::ToolResult result;
    const QImage page = pdftools::render(pdf.path(), 1, kDpi, &result);
    *warnings = result.err;
    // The top of the page: where the word stands, clear of the page's other marks.
    return page.isNull() ? page : page.copy(0, 0, page.width(), kDpi * 2);
}

QImage renderedByQt(const QString &word, const QString &facePath)
{
    const int id = QFontDatabase::addApplicationFont(facePath);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        return {};
    QFont font(families.front());
    font.setPixelSize(int(kSize * kDpi / 72));
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferAntialias));
    font.setHintingPreference(QFont::PreferNoHinting);
    QImage picture(2000, kDpi * 2, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setFont(font);
    p.setPen(Qt::black);
    QTextOption option;
    option.setTextDirection(word.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    p.drawText(QRectF(20, 20, 1900, kDpi * 2 - 40), word, option);
    p.end();
    return picture;
}

struct WordCase {
    const char *name;
    QString word;
};

class PdfDrawing : public testing::TestWithParam<WordCase> {};

TEST_P(PdfDrawing, MatchesTheInterfaceDrawingOfTheSameWord)
{
    const WordCase &c = GetParam();
    const QString face = faceOf(c.word);
    ASSERT_FALSE(face.isEmpty()) << "the word is set in an embedded face";
    QString warnings;
    const QImage pdf = renderedByPoppler(c.word, &warnings);
    ASSERT_FALSE(pdf.isNull());
    EXPECT_TRUE(warnings.trimmed().isEmpty()) << warnings.toStdString();
    const QImage qt = renderedByQt(c.word, face);
    ASSERT_FALSE(qt.isNull());

    const Ink a = inkOf(pdf), b = inkOf(qt);
    ASSERT_FALSE(a.box.isEmpty());
    ASSERT_FALSE(b.box.isEmpty());
    // Same extent to within a pixel or two, and nearly the same pixels inked.
    EXPECT_NEAR(a.box.width(), b.box.width(), 3) << face.toStdString();
    EXPECT_NEAR(a.box.height(), b.box.height(), 3) << face.toStdString();
    EXPECT_LT(difference(a, b), 0.03) << face.toStdString();
    if (qEnvironmentVariableIsSet("PDF_DRAWING_DUMP")) {
        pdf.save(QStringLiteral("/tmp/%1-pdf.png").arg(QString::fromLatin1(c.name)));
        qt.save(QStringLiteral("/tmp/%1-qt.png").arg(QString::fromLatin1(c.name)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Words, PdfDrawing,
    testing::Values(
        // i-vowel signs stand before their consonant; conjuncts without a visible virama; a reph.
        WordCase{"HindiDay", QStringLiteral("दिन")},
        WordCase{"HindiTraining", QStringLiteral("प्रशिक्षण")},
        WordCase{"HindiInstructions", QStringLiteral("निर्देश")},
        // Joined letters, whole composite glyphs (qaf, hamza forms), lam-alef.
        WordCase{"ArabicStrength", QStringLiteral("قوة")},
        WordCase{"ArabicLegs", QStringLiteral("الأرجل")},
        WordCase{"ArabicMain", QStringLiteral("الرئيسية")},
        WordCase{"ArabicTotal", QStringLiteral("إجمالي")}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace test_pdf_drawing
