/*
 * Builds small PDF documents from blocks, saves them and reads the result back through pdftools as
 * text, word boxes, fonts, pictures and rendered pages. A test usually fills a Document with
 * addGroup, passes it to save() for the bytes and a temporary file, and compares what the tools
 * find with positions worked out in points from the page margin. Some tests stop earlier and look
 * at the runs that textlayout gives for a text, with no file at all. Text language and direction
 * are settings that outlive a Document, so the tests that change them set them back at the end.
 * The larger sets of inputs are parameter tables, where each row carries its own input and the
 * numbers expected from it.
 */
#include "controller/pdf/pdf_document.h"
#include "controller/pdf/pdf_text.h"
#include "pdf/pdf_tools.h"

#include <QBuffer>
#include <QImage>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include <harfbuzz/hb.h>

namespace test_pdf_document {

using namespace pdf;

namespace {

// Writes the picture into memory through a QBuffer. The result of QImage::save is not looked at,
// so a format Qt cannot write gives back bytes that hold no picture; the GIF case below brings
// ready-made bytes for that reason.
QByteArray encoded(const QImage &img, const char *format)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return bytes;
}

// A plain picture in one colour without an alpha channel. The pixel checks in the
// PicturesOfOneSize test expect exactly this colour, so the two must change together.
QImage picture(int w = 40, int h = 30)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(200, 40, 40));
    return img;
}

// Keeps the saved bytes, the error text and the file on disk together. The file is owned here, so
// a path taken from path() is good only while this object lives.
struct Saved {
    QByteArray bytes;
    QString error;
    std::unique_ptr<pdftools::TempPdf> file;
    QString path() const { return file ? file->path() : QString(); }
};

// Makes the file even when saving gave no bytes, and does not fail by itself. A test that needs a
// real document checks bytes first and prints error, which says more than a failed tool run later
// on.
Saved save(const Document &doc)
{
    Saved s;
    s.bytes = doc.save(&s.error);
    s.file = std::make_unique<pdftools::TempPdf>(s.bytes);
    return s;
}

// Drops spaces and line ends, so a comparison depends on the letters alone and not on where the
// text extraction puts gaps. Both sides of a comparison have to go through it: "Crème brûlée"
// becomes "Crèmebrûlée".
QString joined(const QString &s)
{
    QString out = s;
    out.remove(QLatin1Char(' '));
    out.remove(QLatin1Char('\n'));
    return out;
}

// ---- fonts ----

struct FontCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits or underscores.
    const char *name;
    QString text;
    // Counts different font names over both weights the test draws. A script whose regular and
    // bold come from two faces counts 2; one that uses a single face for both counts 1.
    int embedded;            // embedded fonts expected
    QStringList expected;    // any of these comes back from the text extraction
};

class PdfFonts : public testing::TestWithParam<FontCase> {};

// Draws each text twice, regular and bold, and checks the fonts listed in the file and then the
// text read back. The word "Plain " in front puts Latin letters beside the script under test, so
// the standard face has to work alongside an embedded one.
TEST_P(PdfFonts, StandardFacesForWinAnsiAndOneEmbeddedFontPerScript)
{
    const FontCase &c = GetParam();
    Document doc;
    doc.addGroup({text(QStringLiteral("Plain ") + c.text), text(c.text, {.size = 14, .bold = true})});
    const Saved s = save(doc);
    ASSERT_FALSE(s.bytes.isEmpty()) << s.error.toStdString();

    const pdftools::Fonts fonts = pdftools::fonts(s.path());
    ASSERT_TRUE(fonts.ok) << fonts.raw.toStdString();
    int embedded = 0;
    QStringList names;
    for (const auto &f : fonts.fonts) {
        // An embedded font must be a CID TrueType font. Whatever is not embedded falls through to
        // the checks below, which allow the two Helvetica faces and nothing else.
        if (f.embedded) {
            ++embedded;
            EXPECT_EQ(f.type, QStringLiteral("CID TrueType")) << f.name.toStdString();
            names << f.name;
            continue;
        }
        EXPECT_TRUE(f.name == QLatin1String("Helvetica") || f.name == QLatin1String("Helvetica-Bold"))
            << f.name.toStdString();
        EXPECT_EQ(f.type, QStringLiteral("Type 1"));
        EXPECT_EQ(f.encoding, QStringLiteral("WinAnsi"));
    }
    // The list may name one font more than once, so names are made unique before they are counted
    // against the table.
    names.removeDuplicates();
    EXPECT_EQ(names.size(), c.embedded) << fonts.raw.toStdString();

    // Compatibility normalization folds presentation forms, such as the joined shapes of Arabic
    // letters, back to the plain letters the table is written in. Without it a correct text could
    // come back in other code points and not match.
    const QString extracted = joined(pdftools::text(s.path()).normalized(QString::NormalizationForm_KC));
    bool found = false;
    for (const QString &e : c.expected)
        found = found || extracted.contains(joined(e));
    EXPECT_TRUE(found) << extracted.toStdString();
}

// Turns the order of UTF-16 units round, not of characters. That is enough for the Arabic words
// here, which need one unit per letter; a character outside the Basic Multilingual Plane would
// have its surrogate pair torn apart.
QString reversed(const QString &s)
{
    QString r;
    for (auto it = s.crbegin(); it != s.crend(); ++it)
        r.append(*it);
    return r;
}

const QString kArabic = QStringLiteral("\u0645\u0631\u062D\u0628\u0627");

// The Arabic case accepts the word in either order, since the extraction may return the letters as
// read or as they stand on the page. Chinese expects one embedded font although the text is drawn
// in both weights, while Cyrillic and Arabic expect two. Latin1 expects none: its dash, euro sign
// and curly quotes all lie within WinAnsi.
INSTANTIATE_TEST_SUITE_P(
    Scripts, PdfFonts,
    testing::Values(
        FontCase{"Latin1", QStringLiteral("Cr\u00e8me br\u00fbl\u00e9e \u2014 5 \u20ac \u201cok\u201d"), 0,
                 {QStringLiteral("Cr\u00e8mebr\u00fbl\u00e9e")}},
        // One font file covers both weights' characters; bold and regular faces are two fonts.
        FontCase{"Cyrillic", QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442"), 2,
                 {QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442")}},
        FontCase{"Chinese", QStringLiteral("\u4f60\u597d\u4e16\u754c"), 1, {QStringLiteral("\u4f60\u597d\u4e16\u754c")}},
        FontCase{"Arabic", kArabic, 2, {kArabic, reversed(kArabic)}},
        // Drawn as a replacement mark from the fallback font (both weights); reads as what was written.
        FontCase{"NoFontCoversIt", QStringLiteral("a\U0010FFFDb"), 2, {QStringLiteral("a\U0010FFFDb")}}),
    [](const auto &info) { return std::string(info.param.name); });

// Puts three unusual characters in a row between two Latin words and a Cyrillic one. What they
// turn into is left open here; the point is that neither the standard face nor the embedded one
// stops writing after them.
TEST(PdfText, UncoveredCharacterStillWritesTheRestOfTheText)
{
    Document doc;
    doc.addGroup({text(QStringLiteral("before \U000E01F0\U0010FFFD\u0378 after \u041c\u0438\u0440"))});
    const Saved s = save(doc);
    ASSERT_FALSE(s.bytes.isEmpty()) << s.error.toStdString();
    const QString t = pdftools::text(s.path());
    EXPECT_TRUE(t.contains(QStringLiteral("before")));
    EXPECT_TRUE(t.contains(QStringLiteral("after")));
    EXPECT_TRUE(t.contains(QStringLiteral("\u041c\u0438\u0440")));
}

// A bracket in right-to-left text is drawn as its mirror image once, so that
// on the line, read from the left, "(...)" shows as "(" ... ")" and never ")...(".
TEST(PdfText, BracketsTurnOnceInRightToLeftText)
{
    // Works on the laid-out runs and needs no file. Brackets are looked for in the byte runs, the
    // ones drawn with a standard face, even where the letters around them are Arabic.
    struct Case {
        const char *name;
        QString text;
    } cases[] = {
        {"Arabic", QStringLiteral("(\u0627\u0628\u062C)")},
        {"ArabicWithNumber", QStringLiteral("\u0627\u0628 (4)")},
        {"LatinInArabic", QStringLiteral("\u0627\u0628 (abc) \u062C")},
        {"Latin", QStringLiteral("(abc)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument is the weight. At size 12 and a width of 500 each sample stays on
        // one line, which the next check demands, because only the first line's runs are read.
        const auto shaped = textlayout::shape(c.text, false);
        const textlayout::Lines lines = textlayout::layout(*shaped, 12, 500, false, false);
        ASSERT_EQ(lines.lines.size(), 1u);
        QByteArray drawn;   // brackets as they stand on the line, from the left
        for (const textlayout::Run &run : lines.lines.front().runs)
            for (char b : run.bytes)
                if (b == '(' || b == ')')
                    drawn += b;
        // Each sample has exactly one pair. A bracket left unmirrored, or mirrored twice, in a
        // right-to-left stretch would give ")(" here, and a bracket sent to an embedded font would
        // be absent.
        EXPECT_EQ(drawn, QByteArray("()"));
    }
}

// A value set apart by isolates (FIRST STRONG ISOLATE ... POP DIRECTIONAL
// ISOLATE) keeps its own order on the line, in a right-to-left document as in
// a left-to-right one, as a paragraph or on one line; the marks themselves draw
// nothing: the same glyphs and the same size as the text without them.
TEST(PdfText, IsolatedValuesKeepTheirOrderAndTheMarksDrawNothing)
{
    // Wraps a value in U+2068 and U+2069. The calls may be nested, as the NestedAtTheStart case
    // does.
    const auto apart = [](const QString &value) { return QChar(0x2068) + value + QChar(0x2069); };
    struct Case {
        const char *name;
        bool rightToLeft;    // the document's direction
        QString text;
        // Compared with the bytes of all standard-face runs joined from the left. Arabic letters
        // go to glyphs instead, so they do not disturb the match. Without isolates, "10-8-6-6"
        // after Arabic text would show as "6-6-8-10", since the hyphens take the direction of the
        // text around them.
        QByteArray value;    // drawn in the standard face, read from the left
    } cases[] = {
        {"SchemeAfterArabic", true, QStringLiteral("التكرارات: ") + apart(QStringLiteral("10-8-6-6")), "10-8-6-6"},
        {"AmountAfterArabic", true, QStringLiteral("الوزن: ") + apart(QStringLiteral("72.5 kg")), "72.5 kg"},
        {"DateAfterArabic", true, QStringLiteral("اليوم ") + apart(QStringLiteral("05-03-2026")), "05-03-2026"},
        {"RangeAlone", true, apart(QStringLiteral("09:00 - 10:30")), "09:00 - 10:30"},
        {"NestedAtTheStart", true, apart(apart(QStringLiteral("12-10")) + QStringLiteral(" (05-03-2026).pdf")),
         "12-10 (05-03-2026).pdf"},
        {"LeftToRight", false, QStringLiteral("Reps: ") + apart(QStringLiteral("10-8-6-6")), "Reps: 10-8-6-6"},
    };
    struct Drawn {
        QByteArray bytes;    // standard faces, from the left
        int glyphs = 0;
        double width = 0;
        double height = 0;
    };
    // Lays the text out and adds up what it draws. Width is summed over the lines and height is
    // taken for the whole, so a mark that took up any room would show in one of them.
    auto draw = [](const QString &text, bool singleLine) {
        const auto shaped = textlayout::shape(text, false);
        const textlayout::Lines lines = textlayout::layout(*shaped, 12, 500, false, singleLine);
        Drawn d;
        for (const textlayout::Line &line : lines.lines) {
            for (const textlayout::Run &run : line.runs) {
                d.bytes += run.bytes;
                // A run in a standard face counts one glyph per byte, a run in an embedded font
                // one per placed glyph. Adding both sizes gives a count that does not depend on
                // which kind of font was picked.
                d.glyphs += int(run.bytes.size() + run.glyphs.size());
            }
            d.width += line.width;
        }
        d.height = lines.height;
        return d;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Direction is a setting shared by everything shaped afterwards, not part of the text, so
        // it has to be set before draw() runs.
        setRightToLeft(c.rightToLeft);
        // The same text without marks, used only for its glyph count, width and height. Its order
        // is not compared, since without isolates it may rightly differ.
        QString plain = c.text;
        plain.remove(QChar(0x2068)).remove(QChar(0x2069));
        for (const bool singleLine : {false, true}) {
            SCOPED_TRACE(singleLine ? "one line" : "paragraph");
            const Drawn isolated = draw(c.text, singleLine);
            const Drawn unmarked = draw(plain, singleLine);
            EXPECT_TRUE(isolated.bytes.contains(c.value)) << isolated.bytes.toStdString();
            EXPECT_EQ(isolated.glyphs, unmarked.glyphs);
            EXPECT_NEAR(isolated.width, unmarked.width, 1e-6);
            EXPECT_NEAR(isolated.height, unmarked.height, 1e-6);
        }
    }
    // Puts the direction back for the tests that follow. The loop above uses only EXPECT checks,
    // which do not leave the function, so this line is reached after a failed check too.
    setRightToLeft(false);
}

// One line goes from Latin to Cyrillic, Latin, Chinese and back to Latin. Fonts with different
// heights must still share a baseline, and no word may be lost at a switch.
TEST(PdfText, MixedScriptsSwitchFontsInsideOneLine)
{
    Document doc;
    doc.addGroup({text(QStringLiteral("Eat \u0445\u043b\u0435\u0431 and \u7c73\u996d daily"))});
    const Saved s = save(doc);
    const pdftools::BBox box = pdftools::bbox(s.path());
    ASSERT_TRUE(box.ok);
    // Holds each word's yMax. The vertical axis of the word boxes runs down the page, so these are
    // lower edges.
    std::vector<double> tops;
    for (const auto &w : box.words)
        tops.push_back(w.yMax);
    // The sentence has five words. The check also keeps the iterators below from being read on an
    // empty list.
    ASSERT_GE(box.words.size(), 5u) << box.raw.toStdString();
    // Same baseline region: every word's bottom is within a few points of the others.
    const auto [lo, hi] = std::minmax_element(tops.begin(), tops.end());
    // The boxes take their height from the font, so the lower edges differ a little even on one
    // baseline. Four points allow for that and are still far less than the 14.4 points of a line.
    EXPECT_LT(*hi - *lo, 4.0);
    EXPECT_TRUE(pdftools::text(s.path()).contains(QStringLiteral("\u7c73\u996d")));
}

// ---- metrics and placement ----

const pdftools::Word *findWord(const pdftools::BBox &b, const QString &t)
{
    // Compares the whole word and returns the first match, or null when there is none. The pointer
    // leads into b.words, so the BBox has to stay alive and unchanged while it is used; repeated
    // words need a loop of their own.
    for (const auto &w : b.words)
        if (w.text == t)
            return &w;
    return nullptr;
}

// Checks widths to a hundredth of a point, because aligning to the right or the centre subtracts
// the measured width. An error in the metrics would move "Right", "Edge" and "Mid" by as much or
// half as much.
TEST(PdfLayout, HelveticaWidthsAreExactAndAlignmentUsesThem)
{
    Document doc;
    // Four ways to place a word: the default start, the end alignment of a text, a spacer that
    // takes up the rest of a row, and a row centred along its main axis. "Edge" is bold, so the
    // bold face's widths are tested as well.
    doc.addGroup({
        text(QStringLiteral("Hello")),
        text(QStringLiteral("Right"), {.align = Align::End}),
        row({text(QStringLiteral("Left")), spacer(), text(QStringLiteral("Edge"), {.bold = true})}),
        row({text(QStringLiteral("Mid"))}, {.main = Align::Center}),
    });
    const Saved s = save(doc);
    const pdftools::BBox b = pdftools::bbox(s.path());
    ASSERT_TRUE(b.ok) << s.error.toStdString();
    const auto *hello = findWord(b, QStringLiteral("Hello"));
    const auto *right = findWord(b, QStringLiteral("Right"));
    const auto *edge = findWord(b, QStringLiteral("Edge"));
    const auto *mid = findWord(b, QStringLiteral("Mid"));
    ASSERT_TRUE(hello && right && edge && mid) << b.raw.toStdString();
    // H e l l o in Helvetica: 722 + 556 + 222 + 222 + 556 = 2278 thousandths of 12 points.
    EXPECT_NEAR(hello->xMin, kMargin, 0.01);
    // 2278 thousandths times 12 points is 27.336 points.
    EXPECT_NEAR(hello->xMax - hello->xMin, 27.336, 0.01);
    EXPECT_NEAR(right->xMax, kPageWidth - kMargin, 0.01);
    EXPECT_NEAR(edge->xMax, kPageWidth - kMargin, 0.01);
    EXPECT_NEAR((mid->xMin + mid->xMax) / 2, kPageWidth / 2, 0.01);
    // Stacked from the top of the content area, each line below the previous one.
    EXPECT_GE(hello->yMin, kMargin);
    EXPECT_GT(right->yMin, hello->yMin);
    EXPECT_GT(edge->yMin, right->yMin);
}

// Sets the same sentence in narrow boxes in three manners, and adds one word too long for its box.
// The letters J and S in front make the justified and the single-line copy easy to find in the
// output.
TEST(PdfLayout, WrappingJustifyingAndSingleLineStayInsideTheirBox)
{
    const QString words = QStringLiteral("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod "
                                         "tempor incididunt ut labore et dolore magna aliqua");
    Document doc;
    doc.addGroup({
        box(text(words), {.width = 150}),
        space(20),
        box(text(QStringLiteral("J ") + words, {.justify = true}), {.width = 150}),
        space(20),
        box(text(QStringLiteral("S ") + words, {.singleLine = true}), {.width = 150}),
        space(20),
        box(text(QStringLiteral("Supercalifragilisticexpialidocious"), {.size = 20}), {.width = 60}),
    });
    const Saved s = save(doc);
    const pdftools::BBox b = pdftools::bbox(s.path());
    ASSERT_TRUE(b.ok);
    // This covers all four boxes at once. The last one is only 60 points wide, so for its word the
    // limit of 150 is a loose one; that it was cut is checked separately below.
    for (const auto &w : b.words)
        EXPECT_LE(w.xMax, kMargin + 150 + 0.01) << w.text.toStdString();
    const QStringList pages = pdftools::pageTexts(s.path());
    ASSERT_EQ(pages.size(), 1);
    // The single line ends in an ellipsis and keeps only the start of the text.
    EXPECT_TRUE(pages[0].contains(QStringLiteral("S lorem")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("\u2026")));
    // The long word is cut into pieces rather than drawn past the box.
    EXPECT_FALSE(pages[0].contains(QStringLiteral("Supercalifragilisticexpialidocious")));
    // Justified lines reach the right edge of the box.
    const pdftools::Word *j = findWord(b, QStringLiteral("J"));
    ASSERT_TRUE(j);
    // Collects the words that share a top edge with "J" and keeps the furthest right edge. It is
    // the paragraph's first line and not its last, so it has to be stretched to the full 150
    // points.
    double justifiedEdge = 0;
    for (const auto &w : b.words)
        if (std::abs(w.yMin - j->yMin) < 0.5)
            justifiedEdge = std::max(justifiedEdge, w.xMax);
    EXPECT_NEAR(justifiedEdge, kMargin + 150, 0.05);
}

// Right-to-left lines start at the right: of the box they fill, of a wrapped
// paragraph's width, and of their own width where they share a row.
TEST(PdfLayout, RightToLeftLinesStartAtTheRight)
{
    // Nothing in this test sets the document's direction. The side a line starts from follows from
    // its own text, which is why "Left" at the end still stands at the left margin.
    const QString arabic = QStringLiteral("قوة الأرجل");
    const QString paragraph = QStringLiteral("الرئيسية إجمالي قوة الأرجل الرئيسية إجمالي قوة الأرجل الرئيسية "
                                             "إجمالي قوة الأرجل الرئيسية إجمالي النهاية");
    Document doc;
    // The two paragraphs have the same text and differ only in being justified. Their last lines
    // must look alike, since the last line of a justified paragraph is not stretched.
    doc.addGroup({
        box(column({text(QStringLiteral("مرحبا"))}), {.width = 300}),
        space(20),
        box(text(paragraph), {.width = 200}),
        space(20),
        box(text(paragraph, {.justify = true}), {.width = 200}),
        space(20),
        row({text(arabic), gap(10), text(QStringLiteral("Latin"))}),
        space(20),
        box(text(QStringLiteral("Left")), {.width = 300}),
    });
    const Saved s = save(doc);
    const pdftools::BBox b = pdftools::bbox(s.path());
    ASSERT_TRUE(b.ok) << b.raw.toStdString();
    // Poppler's word boxes hold right-to-left words in the order their glyphs stand.
    const auto *hello = findWord(b, reversed(QStringLiteral("مرحبا")));
    ASSERT_TRUE(hello) << b.raw.toStdString();
    EXPECT_NEAR(hello->xMax, kMargin + 300, 0.5);
    // Both paragraphs end on a short line (the last word at its left end) that starts at the right edge.
    std::vector<const pdftools::Word *> ends;
    for (const auto &w : b.words)
        if (w.text == reversed(QStringLiteral("النهاية")))
            ends.push_back(&w);
    ASSERT_EQ(ends.size(), 2u) << b.raw.toStdString();
    // The start of a right-to-left line is its rightmost edge, so the largest xMax among words
    // with the same top is taken. The last word's own left edge then shows that the line ends well
    // before the box does.
    for (const auto *end : ends) {
        double lineStart = 0;
        for (const auto &w : b.words)
            if (std::abs(w.yMin - end->yMin) < 0.5)
                lineStart = std::max(lineStart, w.xMax);
        EXPECT_NEAR(lineStart, kMargin + 200, 0.5);
        EXPECT_GT(end->xMin, kMargin + 20) << "a short line";
    }
    // In a row the text keeps its own width: the Latin word follows it closely.
    const auto *latin = findWord(b, QStringLiteral("Latin"));
    ASSERT_TRUE(latin);
    // In a row the Arabic text takes only the width it needs, followed by a gap of 10. Had it
    // claimed the whole line to start at the right, "Latin" would be pushed far beyond 100 points.
    EXPECT_LT(latin->xMin, kMargin + 100);
    const auto *left = findWord(b, QStringLiteral("Left"));
    ASSERT_TRUE(left);
    EXPECT_NEAR(left->xMin, kMargin, 0.5);
}

TEST(PdfLayout, NothingIsDrawnInTheMargins)
{
    // Four hundred rounds of a Latin, a Cyrillic and a Chinese word fill more than one page and
    // force a font change at almost every word, which puts line widths, justification and page
    // breaks under strain together.
    QString long_;
    for (int i = 0; i < 400; ++i)
        long_ += QStringLiteral("word%1 \u0441\u043b\u043e\u0432\u043e \u5b57 ").arg(i);
    Document doc;
    // The header has unequal parts on purpose: one small text beside a column of two larger lines,
    // both aligned to the end. If its height were measured too small, the body would start too
    // high or the header would reach into the margin.
    doc.setHeader(column({row({text(QStringLiteral("Top")), spacer(),
                               column({text(QStringLiteral("Kind"), {.size = 14}),
                                       text(QStringLiteral("Title"), {.size = 14})},
                                      {.cross = Align::End})},
                              {.cross = Align::End}),
                          rule(), space(10)}));
    doc.setFooter(column({space(10), rule(), row({text(QStringLiteral("App")), spacer(), text(QStringLiteral("Date"))})}));
    // The closing row ends in a text of 30 points behind a spacer, so the right edge is tested
    // with large letters as well as with justified lines.
    doc.addGroup({text(long_, {.justify = true}),
                  row({text(QStringLiteral("x")), spacer(), text(QStringLiteral("WideEnd"), {.size = 30})})});
    const Saved s = save(doc);
    const pdftools::BBox b = pdftools::bbox(s.path());
    ASSERT_TRUE(b.ok);
    // Keeps the loop below from passing on an almost empty list.
    ASSERT_GT(b.words.size(), 100u);
    const pdftools::Info info = pdftools::info(s.path());
    EXPECT_GT(info.pages, 1);
    for (const auto &w : b.words) {
        EXPECT_GE(w.xMin, kMargin - 0.01) << w.text.toStdString();
        EXPECT_LE(w.xMax, kPageWidth - kMargin + 0.01) << w.text.toStdString();
        EXPECT_GE(w.yMin, kMargin - 0.01) << w.text.toStdString() << " page " << w.page;
        EXPECT_LE(w.yMax, kPageHeight - kMargin + 0.01) << w.text.toStdString() << " page " << w.page;
    }
}

// The page size is 210 by 297 millimetres at 72 points to the inch: 210 / 25.4 * 72 = 595.28 and
// 297 / 25.4 * 72 = 841.89. Title, author, subject and keywords must stay empty, so nothing about
// the content ends up in the file's properties.
TEST(PdfDocument, A4WithoutDocumentInformation)
{
    Document doc;
    doc.addGroup({text(QStringLiteral("x"))});
    const Saved s = save(doc);
    const pdftools::Info info = pdftools::info(s.path());
    ASSERT_TRUE(info.ok) << info.raw.toStdString();
    EXPECT_NEAR(info.pageWidth, 595.28, 0.01);
    EXPECT_NEAR(info.pageHeight, 841.89, 0.01);
    EXPECT_TRUE(info.title.isEmpty());
    EXPECT_TRUE(info.author.isEmpty());
    EXPECT_TRUE(info.subject.isEmpty());
    EXPECT_TRUE(info.keywords.isEmpty());
}

// ---- page flow ----

BlockPtr headerBlock() { return column({text(QStringLiteral("HeaderMark")), rule(), space(10)}); }
// The mirror of the header: first the space, then the rule, then the text, so that the gap lies
// towards the body in both.
BlockPtr footerBlock() { return column({space(10), rule(), text(QStringLiteral("FooterMark"))}); }

// Rows of exactly 30 points, each with a word made of the prefix and its index, such as "Row0".
// The fixed height is what lets the page numbers in the table be worked out by hand.
std::vector<BlockPtr> items(const QString &prefix, int count)
{
    std::vector<BlockPtr> out;
    for (int i = 0; i < count; ++i)
        out.push_back(row({box(text(QStringLiteral("%1%2").arg(prefix).arg(i)), {.height = 30, .border = true})}));
    return out;
}

// The words in onPage are looked up by findWord, which stops at the first match in the whole
// document. Each should therefore occur once, otherwise a copy on an earlier page would be found
// instead.
struct FlowCase {
    const char *name;
    std::function<void(Document &)> build;
    int pages;
    std::vector<std::pair<QString, int>> onPage;   // word -> page (from 1)
};

class PdfFlow : public testing::TestWithParam<FlowCase> {};

// Header and footer are set before the case adds its blocks, so each case has the same room on a
// page. The expected page numbers depend on the height of both.
TEST_P(PdfFlow, PlacesBlocksOnTheExpectedPages)
{
    const FlowCase &c = GetParam();
    Document doc;
    doc.setHeader(headerBlock());
    doc.setFooter(footerBlock());
    c.build(doc);
    const Saved s = save(doc);
    ASSERT_FALSE(s.bytes.isEmpty()) << s.error.toStdString();
    const QStringList pages = pdftools::pageTexts(s.path());
    ASSERT_EQ(pages.size(), c.pages);
    EXPECT_EQ(pdftools::info(s.path()).pages, c.pages);
    // The document's own count is compared only when it is above zero. The count read from the
    // written file is checked in each case.
    if (doc.pageCount() > 0) {
        EXPECT_EQ(doc.pageCount(), c.pages);
    }
    // Exactly one of each per page: none would mean a page begun without its frame, two a header
    // or footer drawn again when the flow went on.
    for (int p = 0; p < pages.size(); ++p) {
        EXPECT_EQ(pages[p].count(QStringLiteral("HeaderMark")), 1) << "page " << p + 1;
        EXPECT_EQ(pages[p].count(QStringLiteral("FooterMark")), 1) << "page " << p + 1;
    }
    const pdftools::BBox b = pdftools::bbox(s.path());
    for (const auto &[word, page] : c.onPage) {
        const auto *w = findWord(b, word);
        ASSERT_TRUE(w) << word.toStdString();
        EXPECT_EQ(w->page, page) << word.toStdString();
    }
}

// EmptyDocument shows that a document without groups still gives one page with header and footer.
// The other cases follow from the room between the two, which holds 25 rows of 30 points or 52
// lines of 14.4. So 200 rows need 200 / 25 = 8 pages, and 150 lines split into 52, 52 and 46,
// which puts L52 first on page 2 and L149 on page 3.
INSTANTIATE_TEST_SUITE_P(
    Pagination, PdfFlow,
    testing::Values(
        FlowCase{"EmptyDocument", [](Document &) {}, 1, {}},
        FlowCase{"EachGroupOnItsOwnPage",
                 [](Document &d) {
                     d.addGroup({text(QStringLiteral("GroupOne"))});
                     d.addGroup({text(QStringLiteral("GroupTwo"))});
                     d.addGroup({text(QStringLiteral("GroupThree"))});
                 },
                 3,
                 {{QStringLiteral("GroupOne"), 1}, {QStringLiteral("GroupTwo"), 2}, {QStringLiteral("GroupThree"), 3}}},
        // 40 rows of 30 points: about 25 fit under the header; the column goes on at the top of page 2.
        FlowCase{"ColumnDividedBetweenItems",
                 [](Document &d) {
                     // The title takes a line of the first page, and Row20 still fits there. The
                     // remaining rows do not fill page 2, so "Closing" follows Row39 on the same
                     // page.
                     auto list = items(QStringLiteral("Row"), 40);
                     list.insert(list.begin(), text(QStringLiteral("Title")));
                     d.addGroup({column(list), text(QStringLiteral("Closing"))});
                 },
                 2,
                 {{QStringLiteral("Title"), 1}, {QStringLiteral("Row0"), 1}, {QStringLiteral("Row20"), 1},
                  {QStringLiteral("Row39"), 2}, {QStringLiteral("Closing"), 2}}},
        FlowCase{"BlockThatDoesNotFitMovesWhole",
                 [](Document &d) {
                     // "Before" and the space use 14.4 + 650 = 664.4 points, and the box needs at
                     // least 14.4 + 80 + 14.4 = 108.8. Together that is 773.2, more than 53 lines
                     // of 14.4, which already do not fit. The box could be divided at its space
                     // but has to move as one piece.
                     d.addGroup({text(QStringLiteral("Before")), space(650),
                                 box(column({text(QStringLiteral("BoxTop")), space(80), text(QStringLiteral("BoxEnd"))}),
                                     {.border = true})});
                 },
                 2,
                 {{QStringLiteral("Before"), 1}, {QStringLiteral("BoxTop"), 2}, {QStringLiteral("BoxEnd"), 2}}},
        FlowCase{"BlockTallerThanAPageIsCutAndTheFlowEnds",
                 [](Document &d) {
                     // A box is not divided, so this one first moves to a fresh page and is then
                     // cut at its end. "After" starts on the page behind it, because the cut block
                     // has used up all the room of its own.
                     d.addGroup({text(QStringLiteral("Lead")),
                                 box(column({text(QStringLiteral("TallTop")), space(3000), text(QStringLiteral("Hidden"))}),
                                     {}),
                                 text(QStringLiteral("After"))});
                 },
                 3,
                 {{QStringLiteral("Lead"), 1}, {QStringLiteral("TallTop"), 2}, {QStringLiteral("After"), 3}}},
        // 150 lines of 14.4 points: 52 to a page.
        FlowCase{"TextTallerThanAPageGoesOnLineByLine",
                 [](Document &d) {
                     // One text block with forced line ends rather than many blocks, so the page
                     // break has to fall inside a single text.
                     QStringList lines;
                     for (int i = 0; i < 150; ++i)
                         lines << QStringLiteral("L%1").arg(i);
                     d.addGroup({text(lines.join(QLatin1Char('\n')))});
                 },
                 3,
                 {{QStringLiteral("L0"), 1}, {QStringLiteral("L51"), 1}, {QStringLiteral("L52"), 2},
                  {QStringLiteral("L149"), 3}}},
        FlowCase{"NestedColumnTallerThanAPageIsDivided",
                 [](Document &d) {
                     // A column within a column: the inner one must be divided between its items
                     // although it is itself an item of the outer one. Its 60 rows at 25 to a page
                     // need three pages, and "Tail" still fits on the third.
                     d.addGroup({column({text(QStringLiteral("Outer")), column(items(QStringLiteral("Inner"), 60)),
                                         text(QStringLiteral("Tail"))})});
                 },
                 3,
                 {{QStringLiteral("Outer"), 1}, {QStringLiteral("Inner0"), 1}, {QStringLiteral("Inner59"), 3},
                  {QStringLiteral("Tail"), 3}}},
        FlowCase{"ManyPagesOfRows",
                 // 25 rows of 30 points between header and footer on each page.
                 [](Document &d) { d.addGroup({column(items(QStringLiteral("R"), 200))}); }, 8,
                 {{QStringLiteral("R0"), 1}, {QStringLiteral("R24"), 1}, {QStringLiteral("R25"), 2},
                  {QStringLiteral("R199"), 8}}}),
    [](const auto &info) { return std::string(info.param.name); });

// The check is on position. A "Hidden" that was written after all, 3000 points further down, would
// give a word box below the content area.
TEST(PdfFlow, HiddenPartOfACutBlockIsNotWritten)
{
    Document doc;
    doc.addGroup({box(column({text(QStringLiteral("Shown")), space(3000), text(QStringLiteral("Hidden"))}), {})});
    const Saved s = save(doc);
    const pdftools::BBox b = pdftools::bbox(s.path());
    for (const auto &w : b.words)
        EXPECT_LE(w.yMax, kPageHeight - kMargin + 0.01) << w.text.toStdString();
}

// A row split between two pages would show its text twice or not at all, so each label has to be
// found exactly once in the whole document.
TEST(PdfFlow, RowsAreNeverDividedAcrossPages)
{
    Document doc;
    doc.setHeader(headerBlock());
    doc.setFooter(footerBlock());
    doc.addGroup({column(items(QStringLiteral("Row"), 80))});
    const Saved s = save(doc);
    const pdftools::BBox b = pdftools::bbox(s.path());
    const QStringList pages = pdftools::pageTexts(s.path());
    for (int i = 0; i < 80; ++i) {
        int seen = 0;
        // The page is split at white space and whole words are counted. A plain search for "Row1"
        // would also find Row10 to Row19.
        for (const QString &p : pages)
            seen += p.split(QRegularExpression(QStringLiteral("\\s+"))).count(QStringLiteral("Row%1").arg(i));
        EXPECT_EQ(seen, 1) << i;
    }
    // Each page's rows sit between the header and the footer.
    for (const auto &w : b.words)
        if (w.text.startsWith(QLatin1String("Row"))) {
            // Header and footer each take more than 20 points: a line of text of 14.4, a space of
            // 10 and a rule. A row inside that strip would overlap one of them.
            EXPECT_GT(w.yMin, kMargin + 20);
            EXPECT_LT(w.yMax, kPageHeight - kMargin - 20);
        }
}

// ---- dividers ----

struct DividerCase {
    const char *name;
    std::function<std::vector<BlockPtr>()> blocks;   // followed by the text "Below"
    double x;                // a point inside the divider's width
    double top, bottom;      // its dark span in points (equal: nothing drawn)
    double below;            // where the text after it starts
};

class PdfDivider : public testing::TestWithParam<DividerCase> {};

// Renders the page and looks down one column of pixels for the dark line. The text "Below" is
// added behind the blocks to show how much height they really took.
TEST_P(PdfDivider, RunsTheHeightOfItsRowAndNeverMakesItTaller)
{
    const DividerCase &c = GetParam();
    std::vector<BlockPtr> blocks = c.blocks();
    blocks.push_back(text(QStringLiteral("Below")));
    Document doc;
    doc.addGroup(blocks);
    const Saved s = save(doc);
    ASSERT_FALSE(s.bytes.isEmpty()) << s.error.toStdString();

    // 144 dots per inch make two pixels to a point, so positions can be told apart to half a
    // point.
    constexpr int kDpi = 144;
    constexpr double kPx = kDpi / 72.0;
    pdftools::ToolResult result;
    const QImage page = pdftools::render(s.path(), 1, kDpi, &result);
    ASSERT_FALSE(page.isNull()) << result.err.toStdString();
    const int column = int(c.x * kPx);
    // Both ends stay at -1 while nothing dark is found. Counting the dark pixels as well makes it
    // possible to tell an unbroken line from one with holes.
    int first = -1, last = -1, dark = 0;
    // Above the text after it, which starts at the same left edge.
    for (int y = 0; y < int(c.below * kPx) - 1; ++y)
        if (qGray(page.pixel(column, y)) < 128) {
            if (first < 0)
                first = y;
            last = y;
            ++dark;
        }
    // A case with equal top and bottom expects no dark pixel at all in the column, from the page's
    // top to just above "Below".
    if (c.bottom <= c.top) {
        EXPECT_EQ(dark, 0) << "from " << first / kPx << " to " << (last + 1) / kPx;
    } else {
        EXPECT_NEAR(first / kPx, c.top, 1);
        // last is the index of the lowest dark pixel, and its lower edge is one further down. With
        // 180 points at two pixels each, the line covers 360 pixels, and last - first + 1 gives
        // that number.
        EXPECT_NEAR((last + 1) / kPx, c.bottom, 1);
        EXPECT_EQ(dark, last - first + 1) << "gaps in the line";
    }

    const pdftools::BBox b = pdftools::bbox(s.path());
    const auto *below = findWord(b, QStringLiteral("Below"));
    ASSERT_TRUE(below) << b.raw.toStdString();
    // The top of a word box and the top of its line are not quite the same, hence the tolerance of
    // three points. A divider that made its row taller by more than that would be noticed.
    EXPECT_NEAR(below->yMin, c.below, 3);
}

// A box of a fixed size with a border, used to give a row a known height. Its border is drawn too,
// so the x of a case has to lie inside the divider and clear of the neighbouring edges.
BlockPtr sized(double width, double height)
{
    return box(text(QStringLiteral("x")), {.width = width, .height = height, .border = true});
}

// Each x falls in the middle of the divider or close to it: behind a box of 100 points, a divider
// of 2 covers 100 to 102, so 101 is used. The tallest box of the row gives the height, 180 in the
// first case. Outside a row the divider adds nothing, so the two spaces leave "Below" at 30 + 30 =
// 60 points. In a row of dividers alone there is no height to take over, and "Below" starts right
// at the margin.
INSTANTIATE_TEST_SUITE_P(
    Layout, PdfDivider,
    testing::Values(
        DividerCase{"AsTallAsTheTallestItem",
                    [] { return std::vector{row({sized(100, 40), divider(2), sized(100, 180), sized(50, 20)},
                                                {.cross = Align::Center})}; },
                    kMargin + 101, kMargin, kMargin + 180, kMargin + 180},
        DividerCase{"TopOfTheRowWhateverTheCrossAlignment",
                    [] { return std::vector{space(30), row({sized(50, 60), divider(2), sized(50, 20)},
                                                          {.cross = Align::End})}; },
                    kMargin + 51, kMargin + 30, kMargin + 90, kMargin + 90},
        DividerCase{"TallTextInABox",
                    [] {
                        // Twenty lines are 288 points. With a padding of 10 the divider runs from
                        // 10 to 298, and the box ends at 308, where "Below" starts.
                        QStringList lines;
                        for (int i = 0; i < 20; ++i)
                            lines << QStringLiteral("line %1").arg(i);
                        // 20 lines of 14.4 points.
                        return std::vector{box(row({divider(1), text(lines.join(QLatin1Char('\n')))}),
                                               {.padding = 10})};
                    },
                    kMargin + 10.5, kMargin + 10, kMargin + 298, kMargin + 308},
        DividerCase{"OutsideARowNothing",
                    [] { return std::vector{column({space(30), divider(2), space(30)})}; },
                    kMargin + 1, 0, 0, kMargin + 60},
        DividerCase{"RowOfOnlyDividersHasNoHeight",
                    [] { return std::vector{row({divider(2), gap(10), divider(2)})}; },
                    kMargin + 1, 0, 0, kMargin}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- pictures ----

struct ImageCase {
    // The bytes too are made by a function, so pictures are encoded when the test runs. Each case
    // uses its bytes in two boxes, which is why a picture that can be decoded counts 2 and any
    // other 0.
    const char *name;
    std::function<QByteArray()> bytes;
    int images;              // drawn pictures expected (not counting alpha masks)
};

class PdfImages : public testing::TestWithParam<ImageCase> {};

// A picture that cannot be read must not make saving fail. The document still has to come out,
// with the box left empty and the text beside it in its usual place.
TEST_P(PdfImages, DecodableBytesDrawOtherBytesLeaveTheBoxEmpty)
{
    const ImageCase &c = GetParam();
    const QByteArray bytes = c.bytes();
    Document doc;
    doc.addGroup({row({image(bytes, 100, 100, Fit::Cover), image(bytes, 40, 40, Fit::Contain, true),
                       text(QStringLiteral("AfterPicture"))})});
    const Saved s = save(doc);
    ASSERT_FALSE(s.bytes.isEmpty()) << s.error.toStdString();
    const pdftools::Images im = pdftools::images(s.path());
    ASSERT_TRUE(im.ok) << im.raw.toStdString();
    // Only entries of the type "image" count. The mask of a picture with transparency is listed
    // under a type of its own and would otherwise raise the number for PngWithAlpha.
    int drawn = 0;
    for (const auto &i : im.images)
        drawn += i.type == QLatin1String("image") ? 1 : 0;
    EXPECT_EQ(drawn, c.images) << im.raw.toStdString();
    // The boxes keep their size: the text stands after 140 points of pictures.
    const pdftools::BBox b = pdftools::bbox(s.path());
    const auto *after = findWord(b, QStringLiteral("AfterPicture"));
    ASSERT_TRUE(after);
    // The boxes are 100 and 40 points wide, and the text must start after both, whether or not
    // anything was drawn in them.
    EXPECT_NEAR(after->xMin, kMargin + 140, 0.01);
}

// A PNG reduced to its first 60 bytes gives no picture, whereas a JPEG that lacks its last 40
// bytes is still drawn from what can be decoded. Empty bytes are treated like unreadable ones.
INSTANTIATE_TEST_SUITE_P(
    Formats, PdfImages,
    testing::Values(
        ImageCase{"Png", [] { return encoded(picture(), "PNG"); }, 2},
        ImageCase{"PngWithAlpha",
                  [] {
                      // The alpha of 100 out of 255 lies between clear and solid, so the
                      // transparency has to be carried over and cannot be reduced to a simple on
                      // or off.
                      QImage img(20, 20, QImage::Format_ARGB32);
                      img.fill(QColor(0, 0, 255, 100));
                      return encoded(img, "PNG");
                  },
                  2},
        ImageCase{"Jpeg", [] { return encoded(picture(64, 48), "JPEG"); }, 2},
        ImageCase{"Gif",
                  [] {
                      // 1x1 white picture (Qt has no GIF writer).
                      return QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACwAAAAAAQABAAACAkQBADs=");
                  },
                  2},
        ImageCase{"Bmp", [] { return encoded(picture(), "BMP"); }, 2},
        ImageCase{"TruncatedPng", [] { return encoded(picture(), "PNG").left(60); }, 0},
        ImageCase{"TruncatedJpegDecodedAsFarAsPossible", [] { return encoded(picture(64, 48), "JPEG").chopped(40); }, 2},
        ImageCase{"Garbage", [] { return QByteArray("definitely not a picture"); }, 0},
        ImageCase{"Empty", [] { return QByteArray(); }, 0}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

// ---- embedded subsets ----

// Every glyph drawn keeps its whole outline in the embedded subset: composite
// glyphs (the dots and hamzas of Arabic letters, Devanagari conjuncts) bring
// the glyphs they are built from along.
TEST(PdfSubsets, EveryDrawnGlyphKeepsItsWholeOutline)
{
    const QString words[] = {QStringLiteral("قوة الأرجل الرئيسية إجمالي لا"),
                             QStringLiteral("दिन प्रशिक्षण निर्देश"), QStringLiteral("Łódź Ş ğ ı Привет")};
    for (const QString &word : words) {
        SCOPED_TRACE(word.toStdString());
        const auto lines = textlayout::layout(*textlayout::shape(word, false), 12, 1000, false, false);
        // Glyphs are gathered by font file and not by run, since several runs may share a face. A
        // letter drawn twice puts its number in twice, so subsetFace has to accept repeats.
        std::map<int, std::vector<unsigned>> byFace;
        for (const auto &line : lines.lines)
            for (const auto &run : line.runs)
                for (const auto &g : run.glyphs)
                    byFace[textlayout::fontFile(run.font).face].push_back(g.gid);
        // Without this check a word set wholly in standard faces would leave nothing to compare
        // and the test would pass.
        ASSERT_FALSE(byFace.empty());
        for (const auto &[face, gids] : byFace) {
            const QByteArray subset = textlayout::subsetFace(face, gids);
            ASSERT_FALSE(subset.isEmpty());
            const textlayout::FaceInfo info = textlayout::faceInfo(face);
            hb_blob_t *wholeBlob = hb_blob_create_from_file(QFile::encodeName(info.path).constData());
            // The index picks the right face where the file is a collection. The subset holds a
            // single face, so it is opened with index 0 below.
            hb_face_t *wholeFace = hb_face_create(wholeBlob, unsigned(info.index));
            hb_font_t *whole = hb_font_create(wholeFace);
            // Read-only mode with no release function means that HarfBuzz borrows these bytes
            // without copying them. subset has to stay alive and unchanged until the objects built
            // on it are destroyed at the end of this round.
            hb_blob_t *cutBlob = hb_blob_create(subset.constData(), unsigned(subset.size()),
                                                HB_MEMORY_MODE_READONLY, nullptr, nullptr);
            hb_face_t *cutFace = hb_face_create(cutBlob, 0);
            hb_font_t *cut = hb_font_create(cutFace);
            for (unsigned gid : gids) {
                // Neither font is given a scale, so both answer in their face's own units and can
                // be compared exactly. A glyph emptied in the subset has zero bounds and differs,
                // while one with no outline in either font, such as a space, is equal.
                hb_glyph_extents_t a{}, b{};
                hb_font_get_glyph_extents(whole, gid, &a);
                hb_font_get_glyph_extents(cut, gid, &b);
                // A failed EXPECT goes on to the next glyph and then to the clean-up below. An
                // ASSERT here would leave the function with the HarfBuzz objects still held.
                EXPECT_TRUE(a.x_bearing == b.x_bearing && a.y_bearing == b.y_bearing && a.width == b.width
                            && a.height == b.height)
                    << info.postScriptName.constData() << " glyph " << gid;
            }
            // Each create call above gave one reference, and these loops hand all six back. Fonts
            // and faces hold references of their own to what they were built from.
            for (hb_font_t *f : {whole, cut})
                hb_font_destroy(f);
            for (hb_face_t *f : {wholeFace, cutFace})
                hb_face_destroy(f);
            for (hb_blob_t *b : {wholeBlob, cutBlob})
                hb_blob_destroy(b);
        }
    }
}

// ---- repeated texts and pictures ----

namespace {

// What a laid-out text draws: per run its face, direction and glyphs or bytes.
QString drawn(const textlayout::Lines &lines)
{
    QString out;
    for (const textlayout::Line &line : lines.lines) {
        out += line.rightToLeft ? u"<" : u">";
        for (const textlayout::Run &run : line.runs) {
            // Embedded fonts are numbered by their face plus 100, to keep them apart from the
            // small numbers of the standard faces.
            out += QStringLiteral("[%1:").arg(textlayout::isStandardFont(run.font)
                                                   ? run.font
                                                   : 100 + textlayout::fontFile(run.font).face);
            out += QString::fromLatin1(run.bytes);
            for (const textlayout::PlacedGlyph &g : run.glyphs)
                out += QStringLiteral("%1,").arg(g.gid);
            out += u']';
        }
    }
    return out;
}

} // namespace

// A text shaped while the same text is still held in another language, direction or weight is shaped
// for its own: it draws as it does alone.
TEST(PdfRepeats, TheSameTextFollowsItsLanguageDirectionAndWeight)
{
    // What shaping depends on besides the text. Language and direction are set for everything that
    // follows, whereas the weight is passed with each call to shape().
    struct Setting {
        QString language;
        bool rightToLeft = false;
        bool bold = false;
    };
    struct Case {
        const char *name;
        QString text;
        Setting first, second;
    } cases[] = {
        {"Direction", QStringLiteral("15/12/2026 (3)"), {QStringLiteral("en"), false}, {QStringLiteral("ar"), true}},
        {"Language", QStringLiteral("\u76f4\u9aa8"), {QStringLiteral("ja")}, {QStringLiteral("zh")}},
        {"Weight", QStringLiteral("Day 1"), {QStringLiteral("en")}, {QStringLiteral("en"), false, true}},
    };
    const auto use = [](const Setting &s) {
        setTextLanguage(s.language);
        setRightToLeft(s.rightToLeft);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The reference is drawn first, in the second setting, before the text has been shaped in
        // the first one. Its shaped text is a temporary and is gone once this statement ends.
        use(c.second);
        const QString alone = drawn(textlayout::layout(*textlayout::shape(c.text, c.second.bold), 12, 500, false,
                                                       false));
        use(c.first);
        // Kept in a variable up to the end of the round, so this result is still alive when the
        // same text is shaped again. Reuse that looked at the text alone would hand this one back
        // for the second setting.
        const auto held = textlayout::shape(c.text, c.first.bold);
        const QString first = drawn(*textlayout::laidOut(*held, 12, 500, false, false));
        use(c.second);
        const auto again = textlayout::shape(c.text, c.second.bold);
        // Makes sure that the two settings really draw differently. If they did not, the next
        // check could not tell a wrong reuse from a right result.
        EXPECT_NE(first, alone);
        EXPECT_EQ(drawn(*textlayout::laidOut(*again, 12, 500, false, false)), alone);
    }
    // Back to English, left to right, as the member defaults fill in the rest. Later tests would
    // otherwise be shaped in the last case's setting.
    use({QStringLiteral("en")});
}

// The same paragraph in boxes of different widths, sizes and manners wraps for each box, and a second
// document of the same texts is the same file.
TEST(PdfRepeats, TheSameParagraphWrapsForEachBoxItStandsIn)
{
    const QString words = QStringLiteral("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod "
                                         "tempor incididunt ut labore et dolore magna aliqua");
    // The order matters, since the checks at the end refer to the boxes by index. Box 1 is the
    // plain narrow one that the smaller size, the justified copy and the wide box are measured
    // against.
    struct Box {
        double width;
        TextStyle style;
    } boxes[] = {{400, {}}, {150, {}}, {150, {.size = 9}}, {150, {.justify = true}}, {400, {.singleLine = true}},
                 {150, {.singleLine = true}}};
    // Builds a new document with new blocks at each call, so the second one shares nothing with
    // the first except what the text layout itself may keep.
    const auto make = [&] {
        Document doc;
        std::vector<BlockPtr> column;
        for (const Box &b : boxes)
            column.push_back(box(text(words, b.style), {.width = b.width, .border = true}));
        doc.addGroup(column);
        return doc;
    };
    const Document doc = make();
    const Saved s = save(doc);
    const pdftools::BBox b = pdftools::bbox(s.path());
    ASSERT_TRUE(b.ok) << s.error.toStdString();
    // Each box's words, in reading order: lines and their right ends.
    std::vector<std::vector<const pdftools::Word *>> byBox(std::size(boxes));
    // The paragraph has "lorem" once, as its first word, so each further "lorem" opens the next
    // box. The test for an empty box keeps the very first one in box 0.
    size_t at = 0;
    for (const auto &w : b.words) {
        if (w.text == QLatin1String("lorem") && !byBox[at].empty())
            ++at;
        // Stops before writing past the end if the extraction gives more paragraphs than there are
        // boxes.
        ASSERT_LT(at, byBox.size());
        byBox[at].push_back(&w);
    }
    std::vector<int> lines;
    for (size_t i = 0; i < byBox.size(); ++i) {
        SCOPED_TRACE(i);
        // The number of different top edges is the number of lines. Rounding to whole points joins
        // words of one line, while separate lines lie much further apart than that.
        std::set<int> tops;
        double right = 0;
        for (const auto *w : byBox[i]) {
            tops.insert(int(std::lround(w->yMin)));
            right = std::max(right, w->xMax);
        }
        lines.push_back(int(tops.size()));
        EXPECT_LE(right, kMargin + boxes[i].width + 0.01);
        if (boxes[i].style.justify) {
            EXPECT_NEAR(right, kMargin + boxes[i].width, 0.05);
        }
    }
    EXPECT_EQ(lines[0], 2);
    EXPECT_GT(lines[1], lines[0]);
    EXPECT_LT(lines[2], lines[1]);   // a smaller size fits more on a line
    // Justifying stretches the gaps after the lines have been chosen, so it must not change where
    // they break.
    EXPECT_EQ(lines[3], lines[1]);
    EXPECT_EQ(lines[4], 1);
    EXPECT_EQ(lines[5], 1);
    EXPECT_LT(byBox[5].size(), byBox[4].size());   // cut shorter, with its ellipsis

    const Document second = make();
    // Compares every byte. The output must therefore not contain anything that changes from one
    // save to the next, such as a time or a random identifier, and text reused from the first
    // document must lead to the same result as text shaped anew.
    EXPECT_EQ(second.save(), s.bytes);
}

// Pictures of the same size in bytes are told apart by their bytes; the same bytes in another buffer are
// the same picture, written once.
TEST(PdfRepeats, PicturesOfOneSizeAreToldApartByTheirBytes)
{
    // BMP is stored uncompressed, so two pictures with the same dimensions and pixel format have
    // the same number of bytes whatever their colours. The check on the sizes below holds the test
    // to that.
    const QByteArray red = encoded(picture(40, 40), "BMP");
    QImage blueImage(40, 40, QImage::Format_RGB32);
    blueImage.fill(QColor(40, 40, 200));
    const QByteArray blue = encoded(blueImage, "BMP");
    ASSERT_EQ(red.size(), blue.size());
    // Built from a pointer and a length, which makes QByteArray copy the data. A plain assignment
    // would share the buffer, and the picture could then be recognised by its address alone.
    const QByteArray redAgain(red.constData(), red.size());   // its own buffer
    Document doc;
    doc.addGroup({row({image(red, 40, 40), image(blue, 40, 40), image(redAgain, 40, 40), image(blue, 40, 40)})});
    const Saved s = save(doc);
    ASSERT_FALSE(s.bytes.isEmpty()) << s.error.toStdString();
    // Four pictures are placed but only two are different, so two image objects are expected. One
    // would mean that red and blue were mixed up; three or four, that equal bytes were written
    // again.
    EXPECT_EQ(s.bytes.count("/Subtype /Image"), 2);
    // At 72 dots per inch a pixel is one point, so layout positions can be used directly as pixel
    // positions.
    const int dpi = 72;
    const QImage page = pdftools::render(s.path(), 1, dpi);
    ASSERT_FALSE(page.isNull());
    const QColor expected[] = {QColor(200, 40, 40), QColor(40, 40, 200), QColor(200, 40, 40), QColor(40, 40, 200)};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Takes the middle of each 40-point picture. For i = 2 that is 40 * 2 + 20 = 100 points
        // from the margin, well away from the edges where neighbouring colours could blend.
        const QColor c = page.pixelColor(int(kMargin + 40 * i + 20), int(kMargin + 20));
        // Red and blue are enough to tell the two pictures apart, since their green is the same.
        // The margin of 8 leaves room for small changes of colour in rendering, while the two
        // differ by 160.
        EXPECT_NEAR(c.red(), expected[i].red(), 8);
        EXPECT_NEAR(c.blue(), expected[i].blue(), 8);
    }
}

} // namespace test_pdf_document
