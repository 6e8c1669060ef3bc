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
    {"ca", {"dialogErrorAppVersion"}},
    {"de", {"dialogErrorAppVersion"}},
    {"es", {"appVersion20Description", "dialogErrorAppVersion"}},
    {"fr", {"dialogErrorAppVersion"}},
    {"it", {}},
    {"nl", {"appVersion20Description", "dialogErrorAppVersion"}},
    {"pt", {"dialogErrorAppVersion"}},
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
