// The interface font shows every text of every catalogue, and each CJK
// language draws the shared Han characters in its own variant.
#include "generated/intl/message_lookup.h"
#include "generated/intl/messages_all.h"
#include "styles/app_fonts.h"
#include "styles/app_theme.h"

#include <QGlyphRun>
#include <QApplication>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <map>

namespace test_language_fonts {

using namespace trevalo;
using namespace trevalo::intl;

namespace {

// A catalogue's texts, arguments left out, one text a line.
QStringList catalogueTexts(const MessageLookup &catalogue)
{
    QStringList out;
    for (const auto &[key, message] : catalogue.messages()) {
        QString text;
        for (const auto &piece : message.pieces()) {
            if (const QString *literal = std::get_if<QString>(&piece))
                text += *literal;
        }
        out.append(text.split(u'\n', Qt::SkipEmptyParts));
    }
    return out;
}

// The glyph runs of a text as the interface font lays it out.
QList<QGlyphRun> glyphRuns(const QString &text)
{
    QTextLayout layout(text, QGuiApplication::font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    return layout.glyphRuns();
}

class LanguageFontsTest : public ::testing::TestWithParam<QString> {
protected:
    void TearDown() override { applyLanguageFonts(QStringLiteral("en")); }
};

} // namespace

TEST_P(LanguageFontsTest, EveryCharacterHasAGlyph)
{
    const auto catalogue = MessageLookup::fromResource(GetParam());
    ASSERT_TRUE(catalogue.has_value());
    applyLanguageFonts(GetParam());
    for (const QString &text : catalogueTexts(*catalogue)) {
        for (const QGlyphRun &run : glyphRuns(text)) {
            const QList<quint32> glyphs = run.glyphIndexes();
            EXPECT_FALSE(glyphs.contains(0u)) << "missing glyph in " << run.rawFont().familyName().toStdString()
                                              << ": " << text.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogues, LanguageFontsTest, ::testing::ValuesIn([] {
                             std::vector<QString> codes(_deferredLibraries().begin(), _deferredLibraries().end());
                             return codes;
                         }()),
                         [](const ::testing::TestParamInfo<QString> &info) { return info.param.toStdString(); });

TEST(LanguageFonts, HanCharactersUseTheLanguagesVariant)
{
    struct Case {
        const char *code;
        const char *family; // empty: whatever the system picks
    } cases[] = {
        {"zh", "Noto Sans CJK SC"},
        {"ja", "Noto Sans CJK JP"},
        {"ko", "Noto Sans CJK KR"},
        {"en", ""},
    };
    // Characters the three variants draw differently.
    const QString han = QStringLiteral("直骨今");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const QString code = QString::fromLatin1(c.code);
        applyLanguageFonts(code);
        EXPECT_EQ(languageFontFamilies(code).isEmpty(), *c.family == 0);
        if (*c.family == 0) {
            // Back to the families the program started with.
            EXPECT_FALSE(QGuiApplication::font().families().contains(QStringLiteral("Noto Sans CJK SC")));
            continue;
        }
        const QList<QGlyphRun> runs = glyphRuns(han);
        ASSERT_FALSE(runs.isEmpty());
        for (const QGlyphRun &run : runs)
            EXPECT_EQ(run.rawFont().familyName(), QString::fromLatin1(c.family));
    }
    applyLanguageFonts(QStringLiteral("en"));
}

// The theme's style sheet sets sizes only, so styled widgets keep the family.
TEST(LanguageFonts, StyledWidgetsTakeTheLanguagesVariant)
{
    applyTheme(lightTheme());
    for (const char *code : {"ja", "zh"}) {
        SCOPED_TRACE(code);
        applyLanguageFonts(QString::fromLatin1(code));
        QLabel label(QStringLiteral("今日"));
        label.setProperty("role", "titleLarge");
        label.ensurePolished();
        EXPECT_EQ(QFontInfo(label.font()).family(), languageFontFamilies(QString::fromLatin1(code)).value(0));
        EXPECT_EQ(QFontInfo(label.font()).pixelSize(), 20);
    }
    applyLanguageFonts(QStringLiteral("en"));
    qApp->setStyleSheet(QString());
    resetThemeInForce();
}

} // namespace test_language_fonts
