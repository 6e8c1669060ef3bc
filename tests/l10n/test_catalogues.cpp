// Checks every catalogue file the program holds against the English one.
#include "l10n_fixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <iconv.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

namespace test_catalogues {

using namespace trevalo;
using namespace trevalo::intl;

namespace {

// Keys only the English catalogue holds; every other language shows their
// English text.
const std::set<std::string> kEnglishOnly{"registerTermsAndConditionsError", "showMyProfile"};

// How the language selector's labels read: the language's own name before
// the bracket, as in English; a translated name before the English one in
// the bracket; or the own name before a translated one.
enum class NameOrder { OwnName, TranslatedThenEnglish, OwnThenTranslated };

// One row per catalogue file, with the keys whose line breaks and list marks
// differ from the English text on purpose.
struct CatalogueCase {
    const char *code;
    std::set<std::string> ownLayout;               // other line breaks
    std::set<std::string> ownMarks = {};           // same lines, other list marks
    std::set<std::string> ownBlanks = {};          // other leading or trailing blanks
    NameOrder names = NameOrder::OwnName;
    std::set<std::string> namesAsEnglish = {};     // labels that read as in English
    std::map<std::string, std::vector<int>> ownPlaceholders = {}; // messages that leave an argument out
    const char *appName = "TreValo";               // the product's title
};

// Languages whose own names stay as they are in every catalogue.
#define KEPT_LANGUAGE_NAMES "languageDutch", "languageRomanian", "languageSwedish", "languageUkrainian"

const CatalogueCase kCatalogues[] = {
    {"en", {}},
    {"ar", {"appVersion20Description", "dialogErrorAppVersion"}},
    {"ca", {"dialogErrorAppVersion"}},
    {"de", {"dialogErrorAppVersion"}},
    {"es", {"appVersion20Description", "dialogErrorAppVersion"}},
    {"fr", {"dialogErrorAppVersion"}},
    {"it", {}},
    {"nl", {"appVersion20Description", "dialogErrorAppVersion"}},
    {"pl", {"appVersion20Description", "dialogErrorAppVersion"}},
    {"pt", {"dialogErrorAppVersion"}},
    {"ro", {"appVersion20Description", "dialogErrorAppVersion"}},
    {"ru", {"appVersion20Description", "dialogErrorAppVersion"}},
    {"sv", {"appVersion20Description", "dialogErrorAppVersion"}},
    {"tr", {"appVersion20Description", "dialogErrorAppVersion"}},
    {"uk", {"appVersion20Description", "dialogErrorAppVersion"}},
    {.code = "hi",
     .ownLayout = {"appVersion20Description", "dialogErrorAppVersion"},
     .names = NameOrder::TranslatedThenEnglish,
     .namesAsEnglish = {KEPT_LANGUAGE_NAMES, "languageHindi"}},
    {.code = "ja",
     .ownLayout = {"appVersion20Description", "dialogErrorAppVersion"},
     .ownMarks = {"tutorialCreateCheck", "tutorialCreateDiet", "tutorialCreateExercise"},
     .names = NameOrder::TranslatedThenEnglish,
     .namesAsEnglish = {KEPT_LANGUAGE_NAMES, "languageJapanese"}},
    {.code = "ko",
     .ownLayout = {"appVersion20Description", "dialogErrorAppVersion", "dialogInfoVisibilityFields"},
     .ownBlanks = {"messageLoginPart2Error"},
     .names = NameOrder::OwnThenTranslated,
     .namesAsEnglish = {KEPT_LANGUAGE_NAMES},
     .appName = "트레발로"},
    {.code = "zh",
     .ownLayout = {"appVersion20Description", "dialogErrorAppVersion", "dialogInfoUserPersonalTrainer"},
     .names = NameOrder::TranslatedThenEnglish,
     .namesAsEnglish = {KEPT_LANGUAGE_NAMES, "languageChinese"},
     // The visibility warning names no section.
     .ownPlaceholders = {{"warningDialogItemSpinnerNotPermissions", {0, 2}}}},
};

#undef KEPT_LANGUAGE_NAMES

void PrintTo(const CatalogueCase &row, std::ostream *out) { *out << row.code; }

QStringList catalogueFileCodes()
{
    QStringList out;
    const QRegularExpression pattern(QStringLiteral("^messages_([a-z]+)\\.json$"));
    for (const QString &file : QDir(QStringLiteral(":/intl")).entryList(QDir::Files, QDir::Name)) {
        const auto match = pattern.match(file);
        EXPECT_TRUE(match.hasMatch()) << "unexpected catalogue file " << file.toStdString();
        if (match.hasMatch())
            out.append(match.captured(1));
    }
    return out;
}

// The text with each argument written as {n}, as the translators' lists show it.
QString listed(const Message &message)
{
    QString text;
    for (const auto &piece : message.pieces()) {
        if (const QString *literal = std::get_if<QString>(&piece))
            text += *literal;
        else
            text += QStringLiteral("{%1}").arg(std::get<int>(piece));
    }
    return text;
}

std::vector<int> placeholders(const Message &message)
{
    std::vector<int> out;
    for (const auto &piece : message.pieces()) {
        if (const int *index = std::get_if<int>(&piece))
            out.push_back(*index);
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool holdsPlaceholderText(const Message &message)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{\\d+\\}"));
    for (const auto &piece : message.pieces()) {
        if (const QString *literal = std::get_if<QString>(&piece); literal && literal->contains(placeholder))
            return true;
    }
    return false;
}

// The list mark that begins each line ("·", "*" or "-"), or nothing.
QString lineMarks(const QString &text)
{
    QString marks;
    for (const QString &line : text.split(u'\n')) {
        const QChar first = line.isEmpty() ? QChar() : line.front();
        marks += (first == u'·' || first == u'*' || first == u'-') ? first : QChar(u'_');
    }
    return marks;
}

QString leadingBlanks(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    return text.left(i);
}

QString trailingBlanks(const QString &text)
{
    qsizetype i = text.size();
    while (i > 0 && text[i - 1].isSpace())
        --i;
    return text.mid(i);
}

std::multiset<QString> numbers(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    std::multiset<QString> out;
    QString withoutPlaceholders = text;
    withoutPlaceholders.remove(QRegularExpression(QStringLiteral("\\{\\d+\\}")));
    for (auto it = digits.globalMatch(withoutPlaceholders); it.hasNext();)
        out.insert(it.next().captured());
    return out;
}

// Infinity signs and characters beyond the 16-bit range (the emoji).
std::multiset<char32_t> symbols(const QString &text)
{
    std::multiset<char32_t> out;
    for (const char32_t c : text.toUcs4()) {
        if (c == U'∞' || c > 0xFFFF)
            out.insert(c);
    }
    return out;
}

// What is wrong with a text's blanks, line breaks and list marks against its
// English text; empty when nothing is.
QStringList layoutProblems(const CatalogueCase &row, const std::string &key, const QString &text,
                           const QString &english)
{
    QStringList out;
    const bool sameBlanks =
        leadingBlanks(text) == leadingBlanks(english) && trailingBlanks(text) == trailingBlanks(english);
    if (row.ownBlanks.count(key) == 0 && !sameBlanks)
        out << QStringLiteral("blanks at the ends differ from English");
    if (row.ownBlanks.count(key) && sameBlanks)
        out << QStringLiteral("blanks no longer differ from English");
    const bool sameBreaks = text.count(u'\n') == english.count(u'\n');
    if (row.ownLayout.count(key)) {
        if (sameBreaks)
            out << QStringLiteral("line breaks no longer differ from English");
        return out;
    }
    if (!sameBreaks)
        out << QStringLiteral("line breaks differ from English");
    const bool sameMarks = lineMarks(text) == lineMarks(english);
    if (row.ownMarks.count(key) == 0 && !sameMarks)
        out << QStringLiteral("list marks %1 where English has %2").arg(lineMarks(text), lineMarks(english));
    if (row.ownMarks.count(key) && sameMarks)
        out << QStringLiteral("list marks no longer differ from English");
    return out;
}

// What is wrong with a language selector label; empty when nothing is.
QString languageNameProblem(const CatalogueCase &row, const std::string &key, const QString &text,
                            const QString &english)
{
    const QString separator = QStringLiteral(" (");
    const QString front = text.section(separator, 0, 0);
    const QString bracket = text.section(separator, 1);
    const QString englishFront = english.section(separator, 0, 0);
    const QString englishBracket = english.section(separator, 1);
    if (row.namesAsEnglish.count(key))
        return text == english ? QString() : QStringLiteral("does not read as in English");
    if (englishBracket.endsWith(u')') && (!bracket.endsWith(u')') || bracket.size() < 2))
        return QStringLiteral("no name in brackets");
    switch (row.names) {
    case NameOrder::OwnName:
        return front == englishFront ? QString() : QStringLiteral("the language's own name changed");
    case NameOrder::TranslatedThenEnglish:
        if (bracket != englishBracket)
            return QStringLiteral("the English name in brackets changed");
        return front != englishFront ? QString() : QStringLiteral("the name is not translated");
    case NameOrder::OwnThenTranslated:
        if (front != englishFront)
            return QStringLiteral("the language's own name changed");
        return bracket != englishBracket ? QString() : QStringLiteral("the name in brackets is not translated");
    }
    return {};
}

class CatalogueFileTest : public L10nTest, public ::testing::WithParamInterface<CatalogueCase> {
protected:
    void SetUp() override
    {
        L10nTest::SetUp();
        english_ = MessageLookup::fromResource(QStringLiteral("en"));
        catalogue_ = MessageLookup::fromResource(QString::fromLatin1(GetParam().code));
        ASSERT_TRUE(english_.has_value());
        ASSERT_TRUE(catalogue_.has_value()) << "no catalogue file for " << GetParam().code;
    }

    // Each key of the catalogue with its English counterpart.
    template <typename Check>
    void forEachKey(Check check) const
    {
        for (const auto &[key, message] : catalogue_->messages()) {
            const Message *reference = english_->find(key);
            if (reference) {
                SCOPED_TRACE(key);
                check(key, message, *reference);
            }
        }
    }

    std::optional<MessageLookup> english_;
    std::optional<MessageLookup> catalogue_;
};

} // namespace

TEST_F(L10nTest, EveryCatalogueFileIsChecked)
{
    QStringList expected;
    for (const CatalogueCase &row : kCatalogues)
        expected.append(QString::fromLatin1(row.code));
    expected.sort();
    EXPECT_EQ(catalogueFileCodes(), expected);
}

TEST_P(CatalogueFileTest, HoldsExactlyTheSharedKeys)
{
    const QString code = QString::fromLatin1(GetParam().code);
    EXPECT_EQ(catalogue_->localeName(), code);
    EXPECT_NE(std::find(_deferredLibraries().begin(), _deferredLibraries().end(), code), _deferredLibraries().end());
    for (const auto &[key, message] : english_->messages()) {
        const bool expected = code == u"en" || !kEnglishOnly.count(key);
        EXPECT_EQ(catalogue_->find(key) != nullptr, expected) << key;
    }
    for (const auto &[key, message] : catalogue_->messages())
        EXPECT_NE(english_->find(key), nullptr) << "key unknown to English: " << key;
}

TEST_P(CatalogueFileTest, ArgumentMessagesUseEnglishPlaceholdersEachOnce)
{
    const auto &own = GetParam().ownPlaceholders;
    forEachKey([&](const std::string &key, const Message &message, const Message &reference) {
        std::vector<int> expected(placeholders(reference));
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        if (const auto it = own.find(key); it != own.end())
            expected = it->second;
        EXPECT_EQ(placeholders(message), expected);
        // Placeholder text that was not turned into an argument would show as is.
        EXPECT_FALSE(holdsPlaceholderText(message)) << listed(message).toStdString();
        if (expected.empty()) {
            EXPECT_EQ(message.pieces().size(), 1u);
        }
    });
}

TEST_P(CatalogueFileTest, LayoutMatchesEnglish)
{
    forEachKey([&](const std::string &key, const Message &message, const Message &reference) {
        const QStringList problems = layoutProblems(GetParam(), key, listed(message), listed(reference));
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("; ")).toStdString();
    });
}

TEST_P(CatalogueFileTest, FixedNumbersAndSymbolsStayIntact)
{
    static const QRegularExpression languageName(QStringLiteral("^language[A-Z]"));
    static const QRegularExpression versionCode(QStringLiteral("^appVersion\\d+Code$"));
    forEachKey([&](const std::string &key, const Message &message, const Message &reference) {
        const QString text = listed(message);
        const QString english = listed(reference);
        // A translation may spell out more numbers, never fewer or others.
        const auto ours = numbers(text);
        const auto theirs = numbers(english);
        for (const QString &number : theirs)
            EXPECT_GE(ours.count(number), theirs.count(number)) << number.toStdString();
        EXPECT_EQ(symbols(text), symbols(english));
        const QString name = QString::fromStdString(key);
        if (name == u"appName") {
            EXPECT_EQ(text, QString::fromUtf8(GetParam().appName));
        }
        if (name.contains(versionCode)) {
            EXPECT_EQ(text, english);
        }
        if (name.contains(languageName)) {
            const QString problem = languageNameProblem(GetParam(), key, text, english);
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString() << ": " << text.toStdString();
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Catalogues, CatalogueFileTest, ::testing::ValuesIn(kCatalogues),
                         [](const ::testing::TestParamInfo<CatalogueCase> &info) {
                             return std::string(info.param.code);
                         });

namespace {

// A pattern that may occur only in the texts of the given keys; with
// `inEach`, it occurs in each of them too.
struct OnlyIn {
    const char *pattern;
    std::set<std::string> keys;
    bool inEach = true;
};

// The letters and marks of each language's texts. A word is a run of letters;
// each word is written in the language's own letters or is one of the few
// names the language keeps as they are.
struct ScriptCase {
    const char *code;
    const char *ownWord;             // one word in the language's own letters
    std::set<QString> keptWords;     // names written in other letters
    const char *forbidden;           // marks and letters no text of the language holds
    QChar quoteOpen;                 // how plain texts quote what English quotes
    QChar quoteClose;
    std::set<std::string> asEnglish; // plain texts that quote with English's apostrophes anyway
    // Plain texts that quote another control's label: key, label key.
    std::vector<std::pair<std::string, std::string>> quotedLabels;
    // Letters and marks beyond ASCII that the language shows somewhere.
    std::u16string_view mustUse = u"";
    // How words are cut out of a text; scripts written without blanks cut
    // Latin runs apart from the rest.
    const char *word = "\\p{L}[\\p{L}\\p{M}]*";
    std::vector<OnlyIn> onlyIn = {};
    // Plain texts that quote with this many apostrophes besides the language's marks.
    std::map<std::string, qsizetype> ownApostrophes = {};
    std::set<std::string> unquoted = {}; // plain texts that quote nothing English quotes
    bool gb2312 = false; // every Han character within the GB2312 set
};

// Digits other than 0 to 9.
#define OTHER_DIGITS "(?![0-9])\\p{Nd}"
// Latin runs apart from runs of other letters.
#define SPLIT_WORDS "\\p{Latin}+|(?:(?!\\p{Latin})[\\p{L}\\p{M}])+"
// A lone full stop or two, but not the three of an ellipsis.
#define LONE_STOPS "(?<!\\.)(?:\\.|\\.\\.|\\.{4,})(?!\\.)"

const std::set<std::string> kPdfNotifications{"notificationTitlePDF", "notificationPdfCheck", "notificationPdfDiet",
                                              "notificationPdfTraining"};

const ScriptCase kScripts[] = {
    {"ru",
     "[\\p{Cyrillic}]+",
     {"Trevalo", "TreValo", "Android", "iOS", "PDF", "YouTube", "Youtube", "Facebook", "Instagram", "Telegram",
      "Tiktok", "Twitter", "Whatsapp", "ID", "URL", "OK", "Email"},
     // other quotation marks, en dashes, a hyphen or a bare em dash between
     // words, a blank before a percent sign
     "[\"“”„–]|\\S - \\S|\\S—|—\\S|\\s%|" OTHER_DIGITS,
     u'«',
     u'»',
     {"dialogChangePassword", "tutorialCreateTraining", "utils1RMDescription"},
     {{"dialogChangePassword", "buttonYouForgotPassword"}, {"tutorialCreateCheck", "buttonLoadPhotos"}}},
    {"ar",
     "[\\p{Arabic}\\p{Mn}\\x{0640}]+",
     {"Trevalo", "TreValo", "PDF", "iOS", "Android", "RM", "Z", "x"},
     // Latin comma, question mark, semicolon and percent sign, double quotes
     // and guillemets, directional marks
     "[,?;%\"«»]|[\\x{200E}\\x{200F}\\x{061C}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]|" OTHER_DIGITS,
     u'\'',
     u'\'',
     {},
     {{"dialogChangePassword", "buttonYouForgotPassword"},
      {"tutorialCreateCheck", "buttonLoadPhotos"},
      {"tutorialCreateTraining", "todayLabel"}}},
    {"pl",
     "[A-Za-zĄĆĘŁŃÓŚŹŻąćęłńóśźż]+",
     {},
     // other quotation marks, an em dash, an en dash without its blanks, a
     // blank before a percent sign, the product name inflected, the English
     // plural of "Check", the formal address
     "[\"“”„‟«»‘’‚‹›—]|\\S–|–\\S|\\s%|\\d\\sMB|\\bTre[Vv]al(?!o\\b)|\\b[Cc]hecks\\b|\\b(?:Pan|Pani|Państw\\w*)\\b|"
     OTHER_DIGITS,
     u'\'',
     u'\'',
     {},
     {{"dialogChangePassword", "buttonYouForgotPassword"}, {"tutorialCreateCheck", "buttonLoadPhotos"}},
     u"ąćęłńóśźż"},
    {"ro",
     "[A-Za-zĂÂÎȘȚăâîșț]+",
     {},
     // other quotation marks, the cedilla letters, a blank before a percent
     // sign, "check" with an ending not set off by a hyphen
     "[\"“”„‟«»‘’‚‹›ŞşŢţ]|\\s%|\\b[Cc]heck(?!s\\b)(?=[a-zăâîșț])|" OTHER_DIGITS,
     u'\'',
     u'\'',
     {},
     {{"dialogChangePassword", "buttonYouForgotPassword"}, {"tutorialCreateCheck", "buttonLoadPhotos"}},
     u"ăâîșț"},
};

// The rules of the languages whose catalogues are checked as they arrive.
const ScriptCase kHindi{
    .code = "hi",
    .ownWord = "\\p{Devanagari}+",
    .keptWords = {"Trevalo", "TreValo", "Android", "iOS", "PDF", "PDFs", "Youtube", "URL", "ID", "RM", "mb", "Tiktok",
                  "Twitter", "Z", "x", "I", "II", "III", "in", "lb"},
    // other quotation marks, a full stop other than after a number or a
    // placeholder or in an ellipsis, a blank before the danda or a percent
    // sign, other digits
    .forbidden = "[\"“”„‘’«»]|(?<![0-9}.])\\.(?!\\.)|\\s[।%]|" OTHER_DIGITS,
    .quoteOpen = u'\'',
    .quoteClose = u'\'',
    .asEnglish = {},
    .quotedLabels = {{"dialogChangePassword", "buttonYouForgotPassword"},
                     {"tutorialCreateCheck", "buttonLoadPhotos"},
                     {"tutorialCreateTraining", "todayLabel"},
                     {"FAQ1answer", "userSectionAccount"},
                     {"FAQ5answer", "userSectionAccount"}},
    .mustUse = u"।",
    .onlyIn = {{"पीडीएफ", kPdfNotifications}},
    // The answers quote the settings section they send the user to.
    .ownApostrophes = {{"FAQ1answer", 2}, {"FAQ5answer", 2}},
};

const ScriptCase kJapanese{
    .code = "ja",
    .ownWord = "[\\p{Han}\\p{Hiragana}\\p{Katakana}\\x{30FC}\\x{3005}]+",
    .keptWords = {"Trevalo", "TreValo", "Facebook", "Instagram", "Telegram", "Tiktok", "Twitter", "Whatsapp", "Youtube",
                  "YouTube", "Android", "iOS", "PDF", "BMI", "RM", "ID", "URL", "g", "kcal", "kJ", "cm", "kg", "MB",
                  "lb", "in", "OK", "Z", "x"},
    // ASCII punctuation where the full-width forms belong, other quotation
    // marks, the full-width tilde, half-width katakana, a lone full stop other
    // than after a pose number, a blank before a closing full-width mark,
    // other digits
    .forbidden = "[,;?!()%~\"“”‘’«»『』]|[\\x{FF5E}\\x{FF61}-\\x{FF9F}]|(?<![0-9])" LONE_STOPS
                 "|\\s[。、！？：）」]|[（「]\\s|" OTHER_DIGITS,
    .quoteOpen = u'「',
    .quoteClose = u'」',
    .asEnglish = {},
    .quotedLabels = {{"dialogChangePassword", "buttonYouForgotPassword"},
                     {"FAQ1answer", "userSectionAccount"},
                     {"tutorialCreateTraining", "todayLabel"}},
    .mustUse = u"。、「」（）",
    .word = SPLIT_WORDS,
    .onlyIn = {{"'", {"tutorialCreateTraining", "warningDialogItemSpinnerNotPermissions"}},
               {":", {"messageDownloadApp", "trainerCodeInvitation"}},
               {"\\b(?:lb|in)\\b", {"unitSystemMeasureImperial"}},
               {"(?m)^・", {"tutorialCreateCheck", "tutorialCreateDiet", "tutorialCreateExercise"}},
               {"(?m)^＊", {"tutorialCreateDiet"}}},
    .ownApostrophes = {{"tutorialCreateTraining", 2}},
    .unquoted = {"tutorialCreateCheck"},
};

const ScriptCase kKorean{
    .code = "ko",
    .ownWord = "\\p{Hangul}+",
    .keptWords = {"Trevalo", "PDF", "PDFs", "iOS", "Android", "Facebook", "Instagram", "Telegram", "Tiktok", "Twitter",
                  "Whatsapp", "Youtube", "YouTube", "ID", "URL", "RM", "MB", "g", "kg", "cm", "Kcal", "kJ", "lb", "in",
                  "Z", "x", "I", "II", "III", "OK", "BMI", "PRO"},
    // punctuation and blanks beyond ASCII other than the list mark, infinity
    // and the emoji; a blank between a number and its counter or unit; a
    // particle set apart from its word; other digits
    .forbidden = "(?![·∞\\x{FE0F}])[^\\x{00}-\\x{7F}\\p{L}\\p{M}\\x{1F000}-\\x{1FFFF}]"
                 "|\\d\\s+(?:[분초자개장회번명세]|시간|MB|%|kg|cm)"
                 "|(?<=\\S)\\s(?:을|를|은|는|의|에|에서|으로|로|와)(?=[\\s.,!?:)]|$)|" OTHER_DIGITS,
    .quoteOpen = u'\'',
    .quoteClose = u'\'',
    .asEnglish = {},
    .quotedLabels = {{"dialogChangePassword", "buttonYouForgotPassword"},
                     {"tutorialCreateCheck", "buttonLoadPhotos"},
                     {"tutorialCreateTraining", "todayLabel"}},
    .mustUse = u"",
    .word = SPLIT_WORDS,
    .onlyIn = {{"트레발로", {"appName"}}},
    .unquoted = {"utils1RMDescription"},
};

const ScriptCase kChinese{
    .code = "zh",
    .ownWord = "\\p{Han}+",
    .keptWords = {"Trevalo", "TreValo", "PDF", "App", "ID", "BMI", "RM", "MB", "I", "II", "III", "Z", "x", "Facebook",
                  "Instagram", "Telegram", "Tiktok", "Twitter", "Whatsapp", "Youtube", "YouTube", "Android", "iOS",
                  "URL", "kg", "cm", "lb", "in"},
    // ASCII punctuation where the full-width forms belong, other quotation
    // marks, a lone full stop, a blank before a closing full-width mark,
    // other digits
    .forbidden = "[,;?!()\"‘’「」『』«»]|[\\x{FF5E}]|" LONE_STOPS "|\\s[，。：；？！、）]|（\\s|" OTHER_DIGITS,
    .quoteOpen = u'“',
    .quoteClose = u'”',
    .asEnglish = {},
    .quotedLabels = {{"dialogChangePassword", "buttonYouForgotPassword"},
                     {"tutorialCreateCheck", "buttonLoadPhotos"},
                     {"tutorialCreateTraining", "todayLabel"}},
    .mustUse = u"，。：？！、（）“”",
    .word = SPLIT_WORDS,
    .onlyIn = {{"'", {"tutorialCreateTraining", "warningDialogItemSpinnerNotPermissions"}},
               {":", {"messageDownloadApp"}},
               {"您",
                {"dialogInfoUserSettingsTrainingPlan", "messageCodeMailSentSuccess", "textfieldUserWeightEmpty",
                 "trainerInvitationTitle", "userInvitationTitle"}},
               {"TreValo", {"appName", "dialogErrorAppVersion", "dialogInfoVisibilityFields"}},
               {"\\b(?:kg|cm|lb|in)\\b", {"unitSystemMeasureMetric", "unitSystemMeasureImperial"}}},
    .ownApostrophes = {{"tutorialCreateTraining", 2}},
    .gb2312 = true,
};

#undef OTHER_DIGITS
#undef SPLIT_WORDS
#undef LONE_STOPS

// Every language's rules, whether its catalogue is checked yet or not.
std::vector<ScriptCase> allScripts()
{
    std::vector<ScriptCase> out(std::begin(kScripts), std::end(kScripts));
    for (const ScriptCase *row : {&kHindi, &kJapanese, &kKorean, &kChinese})
        out.push_back(*row);
    return out;
}

const ScriptCase &scriptRules(std::string_view code)
{
    static const std::vector<ScriptCase> rows = allScripts();
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const ScriptCase &row) { return row.code == code; });
    if (it == rows.end())
        throw std::invalid_argument("no script rules for " + std::string(code));
    return *it;
}

void PrintTo(const ScriptCase &row, std::ostream *out) { *out << row.code; }

// Apostrophes that quote, leaving out those inside a Latin word ("user's");
// a particle written straight after a closing quote ("'읽음'으로") still
// leaves it a quote.
qsizetype quotingApostrophes(const QString &text)
{
    const auto latinLetter = [&](qsizetype i) {
        return i >= 0 && i < text.size() && text[i].isLetter() && text[i].script() == QChar::Script_Latin;
    };
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\'')
            continue;
        const bool inWord = latinLetter(i - 1) && latinLetter(i + 1);
        count += inWord ? 0 : 1;
    }
    return count;
}

// Whether every opening mark is closed before the next one opens.
bool balanced(const QString &text, QChar open, QChar close)
{
    bool inside = false;
    for (const QChar c : text) {
        if (c == open && open != close) {
            if (inside)
                return false;
            inside = true;
        } else if (c == close) {
            if (open != close && !inside)
                return false;
            inside = open == close ? !inside : false;
        }
    }
    return !inside;
}

// The characters of the GB2312 set, read from its two-byte codes.
const std::set<char32_t> &gb2312Characters()
{
    static const std::set<char32_t> han = [] {
        std::set<char32_t> out;
        iconv_t decoder = iconv_open("UTF-32LE", "GB2312");
        if (decoder == reinterpret_cast<iconv_t>(-1))
            return out;
        for (int high = 0xA1; high <= 0xF7; ++high) {
            for (int low = 0xA1; low <= 0xFE; ++low) {
                char in[2] = {char(high), char(low)};
                char32_t decoded = 0;
                char *inPtr = in;
                char *outPtr = reinterpret_cast<char *>(&decoded);
                size_t inLeft = sizeof in;
                size_t outLeft = sizeof decoded;
                iconv(decoder, nullptr, nullptr, nullptr, nullptr);
                if (iconv(decoder, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) && outLeft == 0)
                    out.insert(decoded);
            }
        }
        iconv_close(decoder);
        return out;
    }();
    return han;
}

// Each rule of a language applied to one text; every list is empty when the
// text keeps the rules.
struct ScriptProblems {
    QStringList words;
    QStringList marks;
    QStringList quotes;
    QStringList placement;
    QStringList charset;
};

ScriptProblems scriptProblems(const ScriptCase &row, const std::string &key, const QString &text,
                              const QString &english, bool plain)
{
    ScriptProblems out;
    const QRegularExpression own(QRegularExpression::anchoredPattern(QString::fromUtf8(row.ownWord)));
    const QRegularExpression word(QString::fromUtf8(row.word));
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString found = it.next().captured();
        if (!found.contains(own) && !row.keptWords.count(found))
            out.words << found;
    }

    const QRegularExpression forbidden(QString::fromUtf8(row.forbidden));
    for (auto it = forbidden.globalMatch(text); it.hasNext();)
        out.marks << it.next().captured();

    if (plain) {
        const qsizetype englishQuotes = quotingApostrophes(english);
        if (!balanced(text, row.quoteOpen, row.quoteClose))
            out.quotes << QStringLiteral("unbalanced");
        const bool unquoted = row.unquoted.count(key) > 0;
        qsizetype expected = 0;
        if (const auto own = row.ownApostrophes.find(key); own != row.ownApostrophes.end())
            expected = own->second;
        else if ((row.quoteOpen == u'\'' || row.asEnglish.count(key)) && !unquoted)
            expected = englishQuotes;
        if (quotingApostrophes(text) != expected)
            out.quotes << QStringLiteral("%1 quoting apostrophes, not %2").arg(quotingApostrophes(text)).arg(expected);
        const bool ownMarks = row.quoteOpen != u'\'' && !row.asEnglish.count(key);
        if (ownMarks && !unquoted && englishQuotes > 0 && !text.contains(row.quoteOpen))
            out.quotes << QStringLiteral("quotes nothing where English does");
        if (unquoted && text.contains(row.quoteOpen))
            out.quotes << QStringLiteral("quotes where it should not");
    }

    for (const OnlyIn &rule : row.onlyIn) {
        const bool found = text.contains(QRegularExpression(QString::fromUtf8(rule.pattern)));
        if (found && !rule.keys.count(key))
            out.placement << QStringLiteral("holds %1").arg(QString::fromUtf8(rule.pattern));
        if (!found && rule.inEach && rule.keys.count(key))
            out.placement << QStringLiteral("lacks %1").arg(QString::fromUtf8(rule.pattern));
    }

    if (row.gb2312) {
        static const QRegularExpression han(QStringLiteral("\\p{Han}"));
        for (auto it = han.globalMatch(text); it.hasNext();) {
            const QString found = it.next().captured();
            if (!gb2312Characters().count(found.toUcs4().value(0)))
                out.charset << found;
        }
    }
    return out;
}

QString joined(const QStringList &list) { return list.join(QStringLiteral(" | ")); }

class ScriptRulesTest : public L10nTest, public ::testing::WithParamInterface<ScriptCase> {
protected:
    void SetUp() override
    {
        L10nTest::SetUp();
        english_ = MessageLookup::fromResource(QStringLiteral("en"));
        catalogue_ = MessageLookup::fromResource(QString::fromLatin1(GetParam().code));
        ASSERT_TRUE(english_.has_value());
        ASSERT_TRUE(catalogue_.has_value()) << "no catalogue file for " << GetParam().code;
    }

    // The catalogue's texts with their English ones; the language names and
    // version codes, which every language writes alike, left out.
    template <typename Check>
    void forEachText(Check check) const
    {
        static const QRegularExpression sameEverywhere(QStringLiteral("^(language[A-Z]|appVersion\\d+Code$)"));
        for (const auto &[key, message] : catalogue_->messages()) {
            const Message *reference = english_->find(key);
            if (reference && !QString::fromStdString(key).contains(sameEverywhere)) {
                SCOPED_TRACE(key);
                const QString text = listed(message);
                check(key, text, scriptProblems(GetParam(), key, text, listed(*reference), placeholders(message).empty()));
            }
        }
    }

    QString text(const std::string &key) const
    {
        const Message *message = catalogue_->find(key);
        return message ? listed(*message) : QString();
    }

    std::optional<MessageLookup> english_;
    std::optional<MessageLookup> catalogue_;
};

} // namespace

TEST_P(ScriptRulesTest, WordsAreInTheLanguagesLettersOrKeptNames)
{
    forEachText([](const std::string &, const QString &, const ScriptProblems &found) {
        EXPECT_TRUE(found.words.isEmpty()) << joined(found.words).toStdString();
    });
}

TEST_P(ScriptRulesTest, NoTextHoldsAForbiddenMark)
{
    const QRegularExpression forbidden(QString::fromUtf8(GetParam().forbidden));
    ASSERT_TRUE(forbidden.isValid()) << forbidden.errorString().toStdString();
    forEachText([](const std::string &, const QString &text, const ScriptProblems &found) {
        EXPECT_TRUE(found.marks.isEmpty()) << '"' << joined(found.marks).toStdString() << "\" in " << text.toStdString();
    });
}

TEST_P(ScriptRulesTest, UsesEachOfItsOwnLetters)
{
    std::set<char16_t> seen;
    forEachText([&](const std::string &, const QString &text, const ScriptProblems &) {
        for (const QChar c : text)
            seen.insert(c.toLower().unicode());
    });
    for (const char16_t letter : GetParam().mustUse)
        EXPECT_TRUE(seen.count(letter)) << "never uses " << QString(QChar(letter)).toStdString();
}

TEST_P(ScriptRulesTest, PlainTextsQuoteInTheLanguagesMarks)
{
    forEachText([](const std::string &, const QString &text, const ScriptProblems &found) {
        EXPECT_TRUE(found.quotes.isEmpty()) << joined(found.quotes).toStdString() << ": " << text.toStdString();
    });
}

TEST_P(ScriptRulesTest, MarksAndNamesStandOnlyWhereTheyBelong)
{
    for (const OnlyIn &rule : GetParam().onlyIn) {
        const QRegularExpression pattern(QString::fromUtf8(rule.pattern));
        ASSERT_TRUE(pattern.isValid()) << rule.pattern;
        for (const std::string &key : rule.keys)
            EXPECT_FALSE(text(key).isEmpty()) << "no text for " << key;
    }
    forEachText([](const std::string &, const QString &text, const ScriptProblems &found) {
        EXPECT_TRUE(found.placement.isEmpty()) << joined(found.placement).toStdString() << ": " << text.toStdString();
    });
}

TEST_P(ScriptRulesTest, HanCharactersAreInTheCharacterSet)
{
    forEachText([](const std::string &, const QString &text, const ScriptProblems &found) {
        EXPECT_TRUE(found.charset.isEmpty()) << joined(found.charset).toStdString() << " in " << text.toStdString();
    });
}

TEST_P(ScriptRulesTest, QuotedControlsCarryTheirLabels)
{
    const ScriptCase &row = GetParam();
    for (const auto &[key, labelKey] : row.quotedLabels) {
        const QString label = text(labelKey);
        ASSERT_FALSE(label.isEmpty()) << labelKey;
        const QChar open = row.asEnglish.count(key) ? QChar(u'\'') : row.quoteOpen;
        const QChar close = row.asEnglish.count(key) ? QChar(u'\'') : row.quoteClose;
        EXPECT_TRUE(text(key).contains(open + label + close)) << key << " does not quote " << label.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogues, ScriptRulesTest, ::testing::ValuesIn(allScripts()),
                         [](const ::testing::TestParamInfo<ScriptCase> &info) {
                             return std::string(info.param.code);
                         });

// Every accessor's compiled-in default is the English catalogue's text, and
// with a language loaded it answers that catalogue's text.
TEST_F(L10nTest, EveryAccessorAnswersItsCatalogueText)
{
    const MessageLookup *en = _findExact(QStringLiteral("en"));
    ASSERT_NE(en, nullptr);
    ASSERT_EQ(S::accessors().size(), en->messages().size());

    const auto expectAll = [&](const MessageLookup *catalogue, const char *label) {
        for (const S::Accessor &accessor : S::accessors()) {
            const Message *reference = en->find(accessor.key);
            ASSERT_NE(reference, nullptr) << accessor.key;
            QStringList arguments;
            for (int i = 0; i < accessor.argumentCount; ++i)
                arguments.append(QString::number(700 + i)); // numbers suit text and integer arguments
            const Message *message = catalogue ? catalogue->find(accessor.key) : nullptr;
            if (!message)
                message = reference;
            QString expected;
            if (std::string_view(accessor.key) == "messageDownloadApp")
                expected = accessor.call(S::current(), {}); // supplies its own arguments
            else if (arguments.size() == 0)
                expected = (*message)({});
            else if (arguments.size() == 1)
                expected = (*message)({arguments[0]});
            else if (arguments.size() == 2)
                expected = (*message)({arguments[0], arguments[1]});
            else
                expected = (*message)({arguments[0], arguments[1], arguments[2]});
            EXPECT_EQ(accessor.call(S::current(), arguments), expected) << label << ' ' << accessor.key;
        }
    };

    expectAll(nullptr, "before load");
    load("en");
    expectAll(en, "en");
    for (const QString &code : _deferredLibraries()) {
        load(code);
        expectAll(_findExact(code), qPrintable(code));
    }
}

namespace {

enum class Rule { Words, Marks, Quotes, Placement, Charset };

const QStringList &reported(const ScriptProblems &problems, Rule rule)
{
    switch (rule) {
    case Rule::Words:
        return problems.words;
    case Rule::Marks:
        return problems.marks;
    case Rule::Quotes:
        return problems.quotes;
    case Rule::Placement:
        return problems.placement;
    case Rule::Charset:
        break;
    }
    return problems.charset;
}

// A text with one fault planted, and the rule that must report it.
struct PlantedFault {
    const char *code;
    const char *key;
    const char *text;
    Rule rule;
    const char *what;
};

void PrintTo(const PlantedFault &row, std::ostream *out) { *out << row.code << ' ' << row.key << ": " << row.what; }

const PlantedFault kPlantedFaults[] = {
    // Hindi
    {"hi", "socialFacebookLabel", "Facebook", Rule::Words, "a network's name left in Latin letters"},
    {"hi", "dialogErrorAppVersion", "Trevalo का एक नया संस्करण उपलब्ध है.\nकृपया एप्लिकेशन को अपडेट करें।",
     Rule::Marks, "a full stop where the danda belongs"},
    {"hi", "durationMinActivityError", "किसी गतिविधि की न्यूनतम अवधि ५ मिनट होनी चाहिए", Rule::Marks,
     "a Devanagari digit"},
    {"hi", "infoSplashFirstTime", "Trevalo में आपका स्वागत है ।\nप्रारंभिक कॉन्फ़िगरेशन चल रहा है।",
     Rule::Marks, "a blank before the danda"},
    {"hi", "utilsPulseDescription", "मध्यम तीव्रता के व्यायाम के लिए 50 % से 70 % होनी चाहिए।", Rule::Marks,
     "a blank before the percent sign"},
    {"hi", "dialogChangePassword", "लॉग इन स्क्रीन पर “पासवर्ड भूल गए?” लिंक पर क्लिक करें।", Rule::Marks,
     "curly quotation marks"},
    {"hi", "dialogChangePassword", "लॉग इन स्क्रीन पर पासवर्ड भूल गए? लिंक पर क्लिक करें।", Rule::Quotes,
     "the label no longer quoted"},
    {"hi", "notificationTitlePDF", "PDF", Rule::Placement, "the notification title in Latin letters"},
    {"hi", "buttonSavePdf", "पीडीएफ सहेजें", Rule::Placement, "the notification spelling on a button"},
    // Japanese
    {"ja", "buttonSavePdf", "ＰＤＦを保存", Rule::Words, "full-width Latin letters"},
    {"ja", "FAQ1question", "ユーザー同士はお互いのどんな情報を見ることができますか?", Rule::Marks,
     "an ASCII question mark"},
    {"ja", "infoSplashFirstTime", "Trevaloへようこそ.\n初回設定を実行中です。", Rule::Marks,
     "an ASCII full stop"},
    {"ja", "durationMinActivityError", "アクティビティの最小時間は５分です", Rule::Marks,
     "a full-width digit"},
    {"ja", "buttonLoadPhotos", "写真をｱｯﾌﾟﾛｰﾄﾞ", Rule::Marks, "half-width katakana"},
    {"ja", "dialogChangePassword", "ログイン画面の'パスワードをお忘れですか？'リンクをクリックしてください。",
     Rule::Quotes, "straight quotes where corner brackets belong"},
    {"ja", "dialogInfoVisibilityFields", "- 誰でも: すべてのTrevaloユーザーがコンテンツを表示できます。",
     Rule::Placement, "an ASCII colon"},
    {"ja", "tutorialCreateCheck", "・「写真をアップロード」ボタンの横のアイコンをクリック", Rule::Quotes,
     "a quote in the text that quotes nothing"},
    {"ja", "textWeightLB", "lb", Rule::Placement, "the pound in Latin letters"},
    {"ja", "tutorialCreateTraining", "・タイトルを入力", Rule::Placement,
     "the katakana middle dot outside its three tutorials"},
    // Korean
    {"ko", "exerciseMuscleChest", "가슴(胸)", Rule::Words, "a Han character"},
    {"ko", "FAQ1question", "사용자들은 서로에 대해 어떤 정보를 볼 수 있나요？", Rule::Marks,
     "a full-width question mark"},
    {"ko", "durationMinActivityError", "활동의 최소 지속 시간은 5 분입니다", Rule::Marks,
     "a blank between a number and its counter"},
    {"ko", "infoSplashFirstTime", "Trevalo 에 오신 것을 환영합니다.\n초기 설정이 진행 중입니다.",
     Rule::Marks, "a particle set apart from its word"},
    {"ko", "notificationMarkReaded", "알림이 읽음으로 표시되었습니다", Rule::Quotes,
     "the state no longer quoted before its particle"},
    {"ko", "appName", "TreValo", Rule::Placement, "the product's own title in Latin letters"},
    {"ko", "showTrevaloContentTitle", "트레발로 콘텐츠", Rule::Placement, "the product name in Hangul"},
    // Chinese
    {"zh", "buttonSavePdf", "PDFの保存", Rule::Words, "a kana letter"},
    {"zh", "FAQ1question", "用户之间可以看到彼此的哪些信息?", Rule::Marks, "an ASCII question mark"},
    {"zh", "dialogChangePassword", "如需修改密码，请退出登录，然后在登录页面点击「忘记密码？」链接。",
     Rule::Marks, "corner brackets"},
    {"zh", "dialogChangePassword", "如需修改密码，请退出登录，然后在登录页面点击'忘记密码？'链接。",
     Rule::Quotes, "straight quotes where the Chinese marks belong"},
    {"zh", "infoSplashFirstTime", "歡迎使用 Trevalo。\n正在進行初始配置，請稍等。", Rule::Charset,
     "traditional characters"},
    {"zh", "textWeightkg", "kg", Rule::Placement, "a unit abbreviation outside the unit-system labels"},
    {"zh", "infoSplashFirstTime", "欢迎使用 TreValo。\n正在进行初始配置，请稍等。", Rule::Placement,
     "the application's title spelling in a plain text"},
    {"zh", "buttonClose", "关闭您的窗口", Rule::Placement, "the polite address outside its five texts"},
};

class PlantedFaultTest : public L10nTest, public ::testing::WithParamInterface<PlantedFault> {};

} // namespace

// Each rule reports its planted fault, and the catalogue's own text passes it.
TEST_P(PlantedFaultTest, TheRuleReportsIt)
{
    const PlantedFault &row = GetParam();
    const auto english = MessageLookup::fromResource(QStringLiteral("en"));
    const auto catalogue = MessageLookup::fromResource(QString::fromLatin1(row.code));
    ASSERT_TRUE(english && catalogue);
    const Message *reference = english->find(row.key);
    const Message *sound = catalogue->find(row.key);
    ASSERT_TRUE(reference && sound) << row.key;
    const ScriptCase &rules = scriptRules(row.code);
    const bool plain = placeholders(*reference).empty();

    const ScriptProblems planted = scriptProblems(rules, row.key, QString::fromUtf8(row.text), listed(*reference), plain);
    EXPECT_FALSE(reported(planted, row.rule).isEmpty()) << "not caught: " << row.what;
    const ScriptProblems own = scriptProblems(rules, row.key, listed(*sound), listed(*reference), plain);
    EXPECT_TRUE(reported(own, row.rule).isEmpty()) << joined(reported(own, row.rule)).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Catalogues, PlantedFaultTest, ::testing::ValuesIn(kPlantedFaults));

TEST_F(L10nTest, Gb2312TableHoldsTheSimplifiedSetOnly)
{
    // 6763 Han characters and 682 others, as Python's codec reads them too.
    EXPECT_EQ(gb2312Characters().size(), 7445u);
    for (const char32_t c : {U'国', U'这', U'们', U'练', U'々', U'，'})
        EXPECT_TRUE(gb2312Characters().count(c)) << uint32_t(c);
    for (const char32_t c : {U'國', U'這', U'們', U'練', U'〇'})
        EXPECT_FALSE(gb2312Characters().count(c)) << uint32_t(c);
}

namespace {

const CatalogueCase &catalogueCase(std::string_view code)
{
    const auto it = std::find_if(std::begin(kCatalogues), std::end(kCatalogues),
                                 [&](const CatalogueCase &row) { return row.code == code; });
    if (it == std::end(kCatalogues))
        throw std::invalid_argument("no catalogue row for " + std::string(code));
    return *it;
}

// A label or layout with one fault planted; `sound` is a text that passes.
struct PlantedLayoutFault {
    const char *code;
    const char *key;
    const char *text;
    bool layout; // a layout fault, else a language name fault
};

void PrintTo(const PlantedLayoutFault &row, std::ostream *out) { *out << row.code << ' ' << row.key; }

const PlantedLayoutFault kPlantedLayoutFaults[] = {
    {"hi", "languageArabic", "العربية (Arabic)", false},            // name left untranslated
    {"hi", "languageArabic", "अरबी (अरबी)", false},                 // English name replaced
    {"hi", "languageHindi", "हिंदी (Hindi)", false},                 // its own name altered
    {"ja", "languageJapanese", "日本語", false},                      // bracket dropped
    {"ko", "languageArabic", "العربية (Arabic)", false},            // bracket left in English
    {"ko", "languageArabic", "아랍어 (아랍어)", false},               // own name replaced
    {"ko", "languageDutch", "Nederlands (네덜란드어)", false},        // kept label translated
    {"zh", "languageChinese", "汉语 (Chinese)", false},              // kept label altered
    {"ja", "tutorialCreateTraining", "・タイトルを入力\n・種類を選択", true}, // other list marks
    {"ja", "tutorialCreateCheck", "·タイトルを入力\n·説明（任意）を入力\n\n·今日の体重を入力\n·サイズを入力\n\n·写真もアップロード可能\n\n·変更を保存",
     true}, // marks no longer its own
    {"ko", "messageLoginPart2Error", " 초를 기다려 주세요.", true},  // blank no longer its own
    {"ko", "messageLoginPart1Error", "사용자 이름 또는 비밀번호가 올바르지 않습니다.", true}, // lost blank
    {"zh", "dialogInfoUserPersonalTrainer", "如果你选择教练，将发送申请通知。", true}, // line break lost
};

class PlantedLayoutFaultTest : public L10nTest, public ::testing::WithParamInterface<PlantedLayoutFault> {};

} // namespace

TEST_P(PlantedLayoutFaultTest, TheCheckReportsIt)
{
    const PlantedLayoutFault &row = GetParam();
    const auto english = MessageLookup::fromResource(QStringLiteral("en"));
    const auto catalogue = MessageLookup::fromResource(QString::fromLatin1(row.code));
    ASSERT_TRUE(english && catalogue);
    const Message *reference = english->find(row.key);
    const Message *sound = catalogue->find(row.key);
    ASSERT_TRUE(reference && sound) << row.key;
    const CatalogueCase &rules = catalogueCase(row.code);
    const auto problems = [&](const QString &text) {
        if (row.layout)
            return layoutProblems(rules, row.key, text, listed(*reference));
        const QString problem = languageNameProblem(rules, row.key, text, listed(*reference));
        return problem.isEmpty() ? QStringList() : QStringList{problem};
    };
    EXPECT_FALSE(problems(QString::fromUtf8(row.text)).isEmpty()) << "not caught";
    const QStringList own = problems(listed(*sound));
    EXPECT_TRUE(own.isEmpty()) << own.join(u';').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Catalogues, PlantedLayoutFaultTest, ::testing::ValuesIn(kPlantedLayoutFaults));

} // namespace test_catalogues
