// Checks every catalogue file the program holds against the English one.
#include "l10n_fixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <set>

using namespace trevalo;
using namespace trevalo::intl;

namespace {

// Keys only the English catalogue holds; every other language shows their
// English text.
const std::set<std::string> kEnglishOnly{"registerTermsAndConditionsError", "showMyProfile"};

// Texts whose line breaks differ from the English text on purpose.
const std::map<QString, std::set<std::string>> kLineBreakExceptions{
    {"es", {"appVersion20Description", "dialogErrorAppVersion"}},
};

struct CatalogueFile {
    QString code;
    MessageLookup lookup;
};

std::vector<CatalogueFile> catalogueFiles()
{
    std::vector<CatalogueFile> out;
    const QRegularExpression pattern(QStringLiteral("^messages_([a-z]+)\\.json$"));
    for (const QString &file : QDir(QStringLiteral(":/intl")).entryList(QDir::Files, QDir::Name)) {
        const auto match = pattern.match(file);
        EXPECT_TRUE(match.hasMatch()) << "unexpected catalogue file " << file.toStdString();
        if (!match.hasMatch())
            continue;
        QFile f(QStringLiteral(":/intl/") + file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        out.push_back({match.captured(1), MessageLookup::fromJsonText(f.readAll().toStdString())});
    }
    return out;
}

int argumentCount(const Message &message)
{
    int count = 0;
    for (const auto &piece : message.pieces()) {
        if (const int *index = std::get_if<int>(&piece))
            count = std::max(count, *index + 1);
    }
    return count;
}

qsizetype lineBreaks(const Message &message)
{
    qsizetype count = 0;
    for (const auto &piece : message.pieces()) {
        if (const QString *text = std::get_if<QString>(&piece))
            count += text->count(u'\n');
    }
    return count;
}

const MessageLookup &english()
{
    const MessageLookup *en = _findExact(QStringLiteral("en"));
    EXPECT_NE(en, nullptr);
    return *en;
}

} // namespace

TEST_F(L10nTest, EnglishAndSpanishCataloguesArePresent)
{
    QStringList codes;
    for (const CatalogueFile &file : catalogueFiles())
        codes.append(file.code);
    EXPECT_TRUE(codes.contains("en"));
    EXPECT_TRUE(codes.contains("es"));
}

TEST_F(L10nTest, EveryCatalogueHoldsExactlyTheSharedKeys)
{
    const MessageLookup &en = english();
    for (const CatalogueFile &file : catalogueFiles()) {
        SCOPED_TRACE(file.code.toStdString());
        EXPECT_EQ(file.lookup.localeName(), file.code);
        EXPECT_NE(std::find(_deferredLibraries().begin(), _deferredLibraries().end(), file.code),
                  _deferredLibraries().end());
        if (file.code == u"en")
            continue;
        for (const auto &[key, message] : en.messages()) {
            const bool expected = !kEnglishOnly.count(key);
            EXPECT_EQ(file.lookup.find(key) != nullptr, expected) << key;
        }
        for (const auto &[key, message] : file.lookup.messages())
            EXPECT_NE(en.find(key), nullptr) << "key unknown to English: " << key;
    }
}

TEST_F(L10nTest, ArgumentMessagesUseOnlyTheirOwnPlaceholders)
{
    const MessageLookup &en = english();
    for (const CatalogueFile &file : catalogueFiles()) {
        SCOPED_TRACE(file.code.toStdString());
        for (const auto &[key, message] : file.lookup.messages()) {
            const Message *reference = en.find(key);
            if (!reference)
                continue;
            const int allowed = argumentCount(*reference);
            for (const auto &piece : message.pieces()) {
                if (const int *index = std::get_if<int>(&piece))
                    EXPECT_LT(*index, allowed) << key << " uses {" << *index << "}";
            }
            // A plain message must not smuggle in placeholder text either.
            if (allowed == 0)
                EXPECT_EQ(message.pieces().size(), 1u) << key;
        }
    }
}

TEST_F(L10nTest, LineBreaksMatchEnglish)
{
    const MessageLookup &en = english();
    for (const CatalogueFile &file : catalogueFiles()) {
        SCOPED_TRACE(file.code.toStdString());
        const auto exceptions = kLineBreakExceptions.count(file.code) ? kLineBreakExceptions.at(file.code)
                                                                      : std::set<std::string>{};
        for (const auto &[key, message] : file.lookup.messages()) {
            const Message *reference = en.find(key);
            if (!reference || exceptions.count(key))
                continue;
            EXPECT_EQ(lineBreaks(message), lineBreaks(*reference)) << key;
        }
    }
}

// Every accessor's compiled-in default is the English catalogue's text, and
// with a language loaded it answers that catalogue's text.
TEST_F(L10nTest, EveryAccessorAnswersItsCatalogueText)
{
    const MessageLookup &en = english();
    ASSERT_EQ(S::accessors().size(), en.messages().size());

    const auto expectAll = [&](const MessageLookup *catalogue, const char *label) {
        for (const S::Accessor &accessor : S::accessors()) {
            const Message *reference = en.find(accessor.key);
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
    expectAll(&en, "en");
    for (const QString &code : _deferredLibraries()) {
        load(code);
        expectAll(_findExact(code), qPrintable(code));
    }
}
