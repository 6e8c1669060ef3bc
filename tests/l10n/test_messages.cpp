/*
 * Exercises the generated texts from loading a locale to the finished string. The fixture's load()
 * makes a locale current, S::current() answers from that locale's catalogue, and English stands in
 * where no catalogue is found. Catalogues are compared by address, which shows whether one was
 * reused or made again. The last two tests need no fixture: they parse small catalogues from JSON
 * text and check how messages are put together and which input is rejected.
 */
#include "l10n_fixture.h"

namespace test_messages {

using namespace trevalo;
using namespace trevalo::intl;

TEST_F(L10nTest, BeforeAnyLoadEveryTextIsEnglish)
{
    // This holds only if the fixture starts without a loaded locale; a language left over from
    // another test would change the texts and the default name.
    EXPECT_EQ(S::current().userSectionFAQs(), "FAQs");
    EXPECT_EQ(S::current().actionYes(), "Yes");
    EXPECT_EQ(defaultLocaleName(), "en_US");
}

TEST_F(L10nTest, LoadingSpanishSwitchesEveryAccessor)
{
    const S &spanish = load("es");
    // load() hands back the current instance itself, so the addresses are equal.
    EXPECT_EQ(&spanish, &S::current());
    EXPECT_EQ(defaultLocaleName(), "es");
    EXPECT_EQ(S::current().userSectionFAQs(), "Preguntas Frecuentes");
    EXPECT_EQ(S::current().actionYes(), QString::fromUtf8("Sí"));
    EXPECT_EQ(S::current().dialogRecordDeleteTitle(QStringLiteral("Actividad")), "Eliminar Actividad");

    // Going back to English shows that the Spanish texts do not stick.
    load("en");
    EXPECT_EQ(S::current().actionYes(), "Yes");
}

TEST_F(L10nTest, EnglishOnlyKeysFallBackInSpanish)
{
    load("es");
    EXPECT_EQ(S::current().showMyProfile(), "Ver mi perfil");
    EXPECT_EQ(S::current().registerTermsAndConditionsError(),
              QString::fromUtf8("Debes aceptar los términos y condiciones"));
}

TEST_F(L10nTest, RegionalNameResolvesToItsLanguage)
{
    load("es", QStringLiteral("MX"));
    // The default name keeps the country although the texts come from the catalogue for "es".
    EXPECT_EQ(defaultLocaleName(), "es_MX");
    EXPECT_EQ(S::current().userSectionFAQs(), "Preguntas Frecuentes");
    EXPECT_EQ(currentCatalogue(), _findExact("es"));
}

TEST_F(L10nTest, EmptyCountryLoadsByLanguageAlone)
{
    load("es", QStringLiteral(""));
    EXPECT_EQ(defaultLocaleName(), "es");
    EXPECT_EQ(S::current().userSectionFAQs(), "Preguntas Frecuentes");
}

TEST_F(L10nTest, PosixCLocaleFindsEnglish)
{
    load("C");
    // "C" becomes "en_ISO", which has no catalogue of its own; its short form "en" leads to the
    // English one.
    EXPECT_EQ(defaultLocaleName(), "en_ISO");
    ASSERT_NE(currentCatalogue(), nullptr);
    EXPECT_EQ(currentCatalogue()->localeName(), "en");
}

TEST_F(L10nTest, UnknownLanguageRegistersNothingAndAnswersEnglish)
{
    EXPECT_FALSE(initializeMessages(QStringLiteral("he")));
    // Spanish is loaded first so that a catalogue left in force would show: loading "he" must
    // clear it, not keep the last one that worked.
    load("es");
    load("he");
    EXPECT_EQ(defaultLocaleName(), "he");
    EXPECT_EQ(currentCatalogue(), nullptr);
    EXPECT_EQ(S::current().userSectionFAQs(), "FAQs");
    EXPECT_EQ(S::current().dialogRecordDeleteTitle(QStringLiteral("x")), "Delete x");
}

TEST_F(L10nTest, KnownCodeWithoutCatalogueAnswersEnglish)
{
    // "eu" is unknown; every known code either has its catalogue or, until it
    // arrives, answers English.
    for (const QString &code : _deferredLibraries()) {
        load(code);
        const MessageLookup *catalogue = _findExact(code);
        // The expected text is read from the catalogue itself, so the test holds for each code
        // without a list of translations. A missing catalogue or key gives a null message, and
        // "FAQs" is expected.
        const intl::Message *faq = catalogue ? catalogue->find("userSectionFAQs") : nullptr;
        EXPECT_EQ(S::current().userSectionFAQs(), faq ? (*faq)({}) : QStringLiteral("FAQs")) << code.toStdString();
    }
}

TEST_F(L10nTest, EachCatalogueIsMadeOnceAndEachLoadMakesANewInstance)
{
    // The address is kept across four more loads and read through at the end, so the fixture must
    // keep earlier instances alive.
    const S *first = &load("es");
    const MessageLookup *spanish = _findExact("es");
    ASSERT_NE(spanish, nullptr);
    const S *second = &load("es");
    EXPECT_NE(first, second);
    EXPECT_EQ(_findExact("es"), spanish);

    load("hi");
    const MessageLookup *hindi = _findExact("hi");
    load("es");
    EXPECT_EQ(_findExact("es"), spanish);
    EXPECT_EQ(S::current().userSectionFAQs(), "Preguntas Frecuentes");
    load("hi");
    EXPECT_EQ(_findExact("hi"), hindi);
    EXPECT_EQ(currentCatalogue(), hindi);
    // An older instance reads the current language too: it carries none.
    EXPECT_EQ(first->userSectionFAQs(), S::current().userSectionFAQs());
}

TEST_F(L10nTest, FindExactTakesOnlyTheExactCode)
{
    // The exact search neither folds case nor drops a country; _findGeneratedMessagesFor() does
    // the resolving, which is why "es_ES" finds "es" only there.
    EXPECT_NE(_findExact("en"), nullptr);
    EXPECT_EQ(_findExact("EN"), nullptr);
    EXPECT_EQ(_findExact("en_US"), nullptr);
    EXPECT_EQ(_findExact("xx"), nullptr);
    EXPECT_TRUE(_messagesExistFor("es"));
    EXPECT_FALSE(_messagesExistFor("es_ES"));
    EXPECT_EQ(_findGeneratedMessagesFor("es_ES"), _findExact("es"));
}

TEST_F(L10nTest, ArgumentMessages)
{
    const S &s = S::current();
    // A null string goes in as nothing, and the blank before it stays.
    EXPECT_EQ(s.dialogRecordDeleteTitle(QString()), "Delete ");
    EXPECT_EQ(s.messageLimitUploadFiles(3, 2),
              "3 photos added. 2 photos were skipped to avoid exceeding the 11-photo limit.");
    // Numbers are neither grouped nor limited: 1000 gets no separator and -1 is shown as it is.
    EXPECT_EQ(s.messageLimitUploadFiles(1000, -1),
              "1000 photos added. -1 photos were skipped to avoid exceeding the 11-photo limit.");
    // Arguments go in as they are: no escaping, no formatting.
    EXPECT_EQ(s.notificationCopyTraining(QStringLiteral("o'neil"), QStringLiteral("50% {0}\n")),
              "User 'o'neil' copied your training '50% {0}\n'");
    EXPECT_EQ(s.warningDialogItemSpinnerNotPermissions("ana", "diets", "Nobody"),
              "ana allows viewing of their diets to: 'Nobody'");

    const QString download = s.messageDownloadApp();
    // indexOf() gives -1 when nothing is found, so the two comparisons below check presence as
    // well as order.
    const qsizetype android = download.indexOf(u"Android: https://");
    const qsizetype ios = download.indexOf(u"iOS: https://");
    EXPECT_GT(android, 0);
    EXPECT_GT(ios, android);

    load("es");
    EXPECT_EQ(S::current().messageLimitUploadFiles(3, 2),
              QString::fromUtf8("Se han añadido 3 fotos. 2 fotos se han omitido para no exceder el límite de 11 fotos."));
    EXPECT_TRUE(S::current().messageDownloadApp().contains(u"Descarga la App"));
}

TEST_F(L10nTest, LoginErrorPartsKeepTheirBlanks)
{
    // A trimmed translation would run into whatever is placed between the two parts.
    for (const char *code : {"en", "es"}) {
        load(code);
        EXPECT_TRUE(S::current().messageLoginPart1Error().endsWith(u' ')) << code;
        EXPECT_TRUE(S::current().messageLoginPart2Error().startsWith(u' ')) << code;
    }
}

TEST(Message, PiecesMayReorderOrLeaveOutArguments)
{
    // A message is either one string, taken literally so that "{0}" stays as text, or an array in
    // which strings are literals and numbers are argument positions from zero. With a and b, [1, "
    // before ", 0] gives "b before a". Arguments that no piece names are ignored.
    const auto catalogue = MessageLookup::fromJsonText(R"({"localeName": "xx", "messages": {
        "plain": "100% \"sure\" {0}",
        "reordered": [1, " before ", 0],
        "dropped": ["only ", 1],
        "empty": ""
    }})");
    EXPECT_EQ(catalogue.localeName(), "xx");
    EXPECT_EQ((*catalogue.find("plain"))({QStringLiteral("ignored")}), "100% \"sure\" {0}");
    EXPECT_EQ((*catalogue.find("reordered"))({QStringLiteral("a"), QStringLiteral("b")}), "b before a");
    EXPECT_EQ((*catalogue.find("dropped"))({QStringLiteral("a"), QStringLiteral("b")}), "only b");
    EXPECT_EQ((*catalogue.find("empty"))({}), "");
    EXPECT_EQ(catalogue.find("missing"), nullptr);
}

TEST(Message, MalformedCatalogueIsRejected)
{
    // Rejected in turn: a number as a message, a boolean as a piece, a missing localeName, and
    // text that is not JSON.
    EXPECT_THROW(MessageLookup::fromJsonText(R"({"localeName": "xx", "messages": {"k": 3}})"), std::exception);
    EXPECT_THROW(MessageLookup::fromJsonText(R"({"localeName": "xx", "messages": {"k": [true]}})"), std::exception);
    EXPECT_THROW(MessageLookup::fromJsonText(R"({"messages": {}})"), std::exception);
    EXPECT_THROW(MessageLookup::fromJsonText("not json"), std::exception);
}

} // namespace test_messages
