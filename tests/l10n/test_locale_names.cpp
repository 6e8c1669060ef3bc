/*
 * Pins how a locale becomes a name and how a name leads to a supported language. An AppLocale is
 * joined into one name, that name is brought into canonical, short and swapped forms, and
 * verifiedLocale() offers such forms to a predicate until one is accepted. The delegate's
 * languages are then held against the list of known catalogues. The tests share no state, so their
 * order does not matter.
 */
#include "generated/intl/messages_all.h"

#include <gtest/gtest.h>

namespace test_locale_names {

using namespace trevalo;
using namespace trevalo::intl;

TEST(LocaleNames, NameOfALocale)
{
    // An absent country and an empty one differ once a script is set: zh with Hant and no country
    // gives "zh_Hant", while an empty country drops the script too and leaves "zh". An empty
    // script is skipped alone, so sr with RS gives "sr_RS".
    struct Case {
        AppLocale locale;
        const char *expected;
    } cases[] = {
        {{"es", std::nullopt, std::nullopt}, "es"},
        {{"es", std::nullopt, QStringLiteral("MX")}, "es_MX"},
        {{"es", std::nullopt, QStringLiteral("")}, "es"}, // present but empty country
        {{"zh", QStringLiteral("Hant"), QStringLiteral("TW")}, "zh_Hant_TW"},
        {{"zh", QStringLiteral("Hant"), std::nullopt}, "zh_Hant"},
        {{"zh", QStringLiteral("Hant"), QStringLiteral("")}, "zh"},
        {{"sr", QStringLiteral(""), QStringLiteral("RS")}, "sr_RS"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.locale.name(), QString::fromUtf8(c.expected)) << c.expected;
}

TEST(LocaleNames, CanonicalShortAndSwappedForms)
{
    // Swapping exchanges bare codes such as "iw" and "he" and leaves "es-mx" as it is. Shortening
    // lowercases "ES" but returns "Deutsch" and "x" untouched.
    struct Case {
        const char *name;
        const char *canonical;
        const char *shortForm;
        const char *swapped;
    } cases[] = {
        {"C", "en_ISO", "C", "C"},
        {"en_ISO", "en_ISO", "en", "en_ISO"},
        {"es", "es", "es", "es"},
        {"es-mx", "es_MX", "es", "es-mx"},
        {"es_MX", "es_MX", "es", "es_MX"},
        {"zh_Hant_TW", "zh_Hant_TW", "zh", "zh_Hant_TW"},
        {"fil_ph", "fil_PH", "fil", "fil_ph"},
        {"ES", "ES", "es", "ES"},
        {"Deutsch", "Deutsch", "Deutsch", "Deutsch"},
        {"x", "x", "x", "x"},
        {"iw", "iw", "iw", "he"},
        {"he", "he", "he", "iw"},
        {"fil", "fil", "fil", "tl"},
        {"tl", "tl", "tl", "fil"},
        {"in", "in", "in", "id"},
        {"no", "no", "no", "nb"},
        {"nb", "nb", "nb", "no"},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(canonicalizedLocale(name), QString::fromUtf8(c.canonical)) << c.name;
        EXPECT_EQ(shortLocale(name), QString::fromUtf8(c.shortForm)) << c.name;
        EXPECT_EQ(swapOldNewCode(name), QString::fromUtf8(c.swapped)) << c.name;
    }
}

TEST(LocaleNames, ResolutionTriesTheCandidatesInOrder)
{
    // Refusing every candidate makes the search run to its end, so the list pins the order and the
    // repeats: "iw-il" and "iw_IL" are each offered twice.
    QStringList tried;
    const auto none = verifiedLocale(QStringLiteral("iw-il"), [&](const QString &candidate) {
        tried.append(candidate);
        return false;
    });
    EXPECT_FALSE(none.has_value());
    EXPECT_EQ(tried, (QStringList{"iw-il", "iw_IL", "iw", "iw-il", "he", "iw_IL"}));

    // "he" is the fifth candidate, reached only after four refusals.
    const auto hebrew = verifiedLocale(QStringLiteral("iw-il"), [](const QString &c) { return c == u"he"; });
    EXPECT_EQ(hebrew, QStringLiteral("he"));
    const auto exact = verifiedLocale(QStringLiteral("es"), [](const QString &c) { return c == u"es"; });
    EXPECT_EQ(exact, QStringLiteral("es"));
}

TEST(LocaleNames, DelegateSupportsTheNineteenLanguagesEnglishFirst)
{
    AppLocalizationDelegate delegate;
    QStringList codes;
    for (const AppLocale &locale : AppLocalizationDelegate::supportedLocales()) {
        codes.append(locale.languageCode);
        EXPECT_FALSE(locale.countryCode.has_value());
    }
    EXPECT_EQ(codes, (QStringList{"en", "ar", "ca", "de", "es", "fr", "hi", "it", "ja", "ko", "nl", "pl", "pt", "ro",
                                  "ru", "sv", "tr", "uk", "zh"}));
    // Script and country play no part in the answer, but the language code must match in case, so
    // "PT" is refused.
    EXPECT_TRUE(delegate.isSupported({"pt", std::nullopt, QStringLiteral("BR")}));
    EXPECT_TRUE(delegate.isSupported({"zh", QStringLiteral("Hans"), std::nullopt}));
    EXPECT_FALSE(delegate.isSupported({"eu", std::nullopt, std::nullopt}));
    EXPECT_FALSE(delegate.isSupported({"PT", std::nullopt, std::nullopt}));
    EXPECT_FALSE(delegate.shouldReload());

    // The known codes are in plain sorted order, unlike the delegate's list, so only the sizes are
    // compared.
    std::vector<QString> known = _deferredLibraries();
    EXPECT_TRUE(std::is_sorted(known.begin(), known.end()));
    EXPECT_EQ(known.size(), codes.size());
}

} // namespace test_locale_names
