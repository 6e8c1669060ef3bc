// Checks every catalogue file the program holds against the English one.
#include "l10n_fixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <set>

using namespace trevalo;
using namespace trevalo::intl;

namespace {

// Keys only the English catalogue holds; every other language shows their
// English text.
const std::set<std::string> kEnglishOnly{"registerTermsAndConditionsError", "showMyProfile"};

// One row per catalogue file, with the keys whose line breaks and list marks
// differ from the English text on purpose.
struct CatalogueCase {
    const char *code;
    std::set<std::string> ownLayout;
};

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
};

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
    forEachKey([](const std::string &, const Message &message, const Message &reference) {
        std::vector<int> expected(placeholders(reference));
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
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
    const std::set<std::string> &ownLayout = GetParam().ownLayout;
    forEachKey([&](const std::string &key, const Message &message, const Message &reference) {
        const QString text = listed(message);
        const QString english = listed(reference);
        EXPECT_EQ(leadingBlanks(text), leadingBlanks(english));
        EXPECT_EQ(trailingBlanks(text), trailingBlanks(english));
        if (ownLayout.count(key)) {
            EXPECT_NE(text.count(u'\n'), english.count(u'\n')) << "no longer differs from English";
            return;
        }
        EXPECT_EQ(text.count(u'\n'), english.count(u'\n'));
        EXPECT_EQ(lineMarks(text), lineMarks(english));
    });
}

TEST_P(CatalogueFileTest, FixedNumbersAndSymbolsStayIntact)
{
    static const QRegularExpression languageName(QStringLiteral("^language[A-Z]"));
    static const QRegularExpression versionCode(QStringLiteral("^appVersion\\d+Code$"));
    forEachKey([](const std::string &key, const Message &message, const Message &reference) {
        const QString text = listed(message);
        const QString english = listed(reference);
        // A translation may spell out more numbers, never fewer or others.
        const auto ours = numbers(text);
        const auto theirs = numbers(english);
        for (const QString &number : theirs)
            EXPECT_GE(ours.count(number), theirs.count(number)) << number.toStdString();
        EXPECT_EQ(symbols(text), symbols(english));
        const QString name = QString::fromStdString(key);
        if (name == u"appName" || name.contains(versionCode)) {
            EXPECT_EQ(text, english);
        }
        // Each language keeps its own name in front of the bracket.
        if (name.contains(languageName)) {
            EXPECT_EQ(text.section(QStringLiteral(" ("), 0, 0), english.section(QStringLiteral(" ("), 0, 0));
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Catalogues, CatalogueFileTest, ::testing::ValuesIn(kCatalogues),
                         [](const ::testing::TestParamInfo<CatalogueCase> &info) {
                             return std::string(info.param.code);
                         });

namespace {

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
    // Letters beyond ASCII that a Latin-script language shows somewhere.
    std::u16string_view mustUse = u"";
};

// Digits other than 0 to 9.
#define OTHER_DIGITS "(?![0-9])\\p{Nd}"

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

#undef OTHER_DIGITS

void PrintTo(const ScriptCase &row, std::ostream *out) { *out << row.code; }

// Apostrophes that quote, leaving out those inside a word ("user's").
qsizetype quotingApostrophes(const QString &text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\'')
            continue;
        const bool inWord = i > 0 && text[i - 1].isLetter() && i + 1 < text.size() && text[i + 1].isLetter();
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
                check(key, listed(message), listed(*reference), placeholders(message).empty());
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
    const ScriptCase &row = GetParam();
    const QRegularExpression own(QRegularExpression::anchoredPattern(QString::fromUtf8(row.ownWord)));
    static const QRegularExpression word(QStringLiteral("\\p{L}[\\p{L}\\p{M}]*"));
    forEachText([&](const std::string &, const QString &text, const QString &, bool) {
        for (auto it = word.globalMatch(text); it.hasNext();) {
            const QString found = it.next().captured();
            EXPECT_TRUE(found.contains(own) || row.keptWords.count(found)) << found.toStdString();
        }
    });
}

TEST_P(ScriptRulesTest, NoTextHoldsAForbiddenMark)
{
    const QRegularExpression forbidden(QString::fromUtf8(GetParam().forbidden));
    ASSERT_TRUE(forbidden.isValid()) << forbidden.errorString().toStdString();
    forEachText([&](const std::string &, const QString &text, const QString &, bool) {
        const auto match = forbidden.match(text);
        EXPECT_FALSE(match.hasMatch()) << '"' << match.captured().toStdString() << "\" in " << text.toStdString();
    });
}

TEST_P(ScriptRulesTest, UsesEachOfItsOwnLetters)
{
    std::set<char16_t> seen;
    forEachText([&](const std::string &, const QString &text, const QString &, bool) {
        for (const QChar c : text)
            seen.insert(c.toLower().unicode());
    });
    for (const char16_t letter : GetParam().mustUse)
        EXPECT_TRUE(seen.count(letter)) << "never uses " << QString(QChar(letter)).toStdString();
}

TEST_P(ScriptRulesTest, PlainTextsQuoteInTheLanguagesMarks)
{
    const ScriptCase &row = GetParam();
    forEachText([&](const std::string &key, const QString &text, const QString &english, bool plain) {
        if (!plain)
            return;
        const qsizetype englishQuotes = quotingApostrophes(english);
        EXPECT_TRUE(balanced(text, row.quoteOpen, row.quoteClose)) << text.toStdString();
        if (row.quoteOpen == u'\'' || row.asEnglish.count(key)) {
            EXPECT_EQ(quotingApostrophes(text), englishQuotes) << text.toStdString();
            return;
        }
        EXPECT_EQ(quotingApostrophes(text), 0) << text.toStdString();
        if (englishQuotes > 0) {
            EXPECT_TRUE(text.contains(row.quoteOpen)) << text.toStdString();
        }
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

INSTANTIATE_TEST_SUITE_P(Catalogues, ScriptRulesTest, ::testing::ValuesIn(kScripts),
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
