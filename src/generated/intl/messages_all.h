#pragma once

#include "generated/intl/message_lookup.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace trevalo {

class S;

// A locale as the toolkit reports it: a language code with optional script
// and country codes.
struct AppLocale {
    QString languageCode;
    std::optional<QString> scriptCode;
    std::optional<QString> countryCode;

    // "es", "es_MX", "zh_Hant_TW"; a present but empty country gives the
    // language code alone.
    QString name() const;
};

// The toolkit's localisation hook for S.
class AppLocalizationDelegate {
public:
    // English first, then the rest in alphabetical order.
    static const std::vector<AppLocale> &supportedLocales();
    // True when the locale's language is one of the supported ones.
    bool isSupported(const AppLocale &locale) const;
    const S &load(const AppLocale &locale) const;
    bool shouldReload() const { return false; }
};

namespace intl {

// The 19 language codes the program knows, in alphabetical order.
const std::vector<QString> &_deferredLibraries();

// Registers the catalogue for a locale name; false when the name resolves to
// none of the known codes.
bool initializeMessages(const QString &localeName);

// The catalogue of the code that equals the name exactly, made on first use
// and kept for the run; none for any other name or a code whose catalogue
// the program does not hold.
const MessageLookup *_findExact(const QString &localeName);
const MessageLookup *_findGeneratedMessagesFor(const QString &localeName);
bool _messagesExistFor(const QString &localeName);

// The name of the current message language; it also drives date
// formatting. Reading it while unset sets it to "en_US".
QString defaultLocaleName();
void setDefaultLocaleName(const QString &name);

// The catalogue that the accessors read now, or none (English defaults).
const MessageLookup *currentCatalogue();

// Name forms used to find a catalogue for a locale name.
QString canonicalizedLocale(const QString &name);
QString shortLocale(const QString &name);
QString swapOldNewCode(const QString &name);
// The first of the name's candidate forms that passes the test, or none.
std::optional<QString> verifiedLocale(const QString &name, const std::function<bool(const QString &)> &test);

// Back to the state at start: no registry, no default locale name, the
// English instance current. Catalogues already made are kept.
void resetMessagesForTests();

} // namespace intl
} // namespace trevalo
