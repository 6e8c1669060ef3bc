/*
 * Picks the message catalogue for a locale and answers text look-ups from it. S::load normalises
 * the locale's name, registers the matching catalogue, makes the name the default and puts a new S
 * in force. S::lookup then asks currentCatalogue, which matches the default name against the
 * registry and caches the answer, and falls back to the English default when there is no catalogue
 * or no such key. All of this shares one State, so whatever changes the registry or the default
 * name must also clear cacheValid.
 */
#include "generated/intl/messages_all.h"

#include "generated/l10n.h"

#include <deque>
#include <memory>

namespace trevalo {

QString AppLocale::name() const
{
    // Returns before the script is looked at, so "zh", "Hant" and an empty country give "zh",
    // while the same with no country gives "zh_Hant".
    if (countryCode && countryCode->isEmpty())
        return languageCode;
    QStringList parts{languageCode};
    if (scriptCode && !scriptCode->isEmpty())
        parts.append(*scriptCode);
    if (countryCode && !countryCode->isEmpty())
        parts.append(*countryCode);
    return parts.join(u'_');
}

const std::vector<AppLocale> &AppLocalizationDelegate::supportedLocales()
{
    static const std::vector<AppLocale> locales = [] {
        std::vector<AppLocale> out;
        for (const char *code : {"en", "ar", "ca", "de", "es", "fr", "hi", "it", "ja", "ko", "nl", "pl", "pt", "ro",
                                 "ru", "sv", "tr", "uk", "zh"})
            out.push_back(AppLocale{QString::fromLatin1(code), std::nullopt, std::nullopt});
        return out;
    }();
    return locales;
}

bool AppLocalizationDelegate::isSupported(const AppLocale &locale) const
{
    for (const AppLocale &supported : supportedLocales()) {
        // Script and country play no part, and the comparison is case-sensitive.
        if (supported.languageCode == locale.languageCode)
            return true;
    }
    return false;
}

const S &AppLocalizationDelegate::load(const AppLocale &locale) const
{
    return S::load(locale);
}

namespace intl {

namespace {

struct State {
    // Catalogues made so far, by code; kept for the whole run.
    std::map<QString, std::unique_ptr<MessageLookup>> made;
    // Codes whose catalogue file is missing, so we look only once.
    std::map<QString, bool> missing;
    bool registryInstalled = false;
    // Borrowed pointers into made, which is never cleared, so they stay valid.
    std::map<QString, const MessageLookup *> registry;
    std::optional<QString> defaultLocale;
    // S instances are never freed: callers may hold on to an old one.
    std::deque<std::unique_ptr<S>> instances;
    // Points into instances; null makes S::current() create one.
    const S *current = nullptr;
    // The catalogue the accessors read, worked out once per change.
    bool cacheValid = false;
    const MessageLookup *cached = nullptr;
};

State &state()
{
    static State s;
    return s;
}

// "iw"/"he", "fil"/"tl", "id"/"in", "no"/"nb".
const std::pair<const char *, const char *> kOldNewCodes[] = {{"iw", "he"}, {"fil", "tl"}, {"id", "in"}, {"no", "nb"}};

// Looks only behind a two- or three-letter language code: "zh_Hant_TW" gives 2, "fil-PH" gives 3,
// and a longer first part gives -1.
qsizetype separatorIndex(const QString &name)
{
    const auto isSeparator = [&](qsizetype i) { return name.size() > i && (name[i] == u'-' || name[i] == u'_'); };
    if (isSeparator(2))
        return 2;
    if (isSeparator(3))
        return 3;
    return -1;
}

void addToRegistry(const QString &code)
{
    State &s = state();
    if (s.registry.count(code))
        return;
    const QString canonical = canonicalizedLocale(code);
    // May be null when the code is known but its catalogue can't be had; nothing is registered
    // then, and the cache stays as it was.
    if (const MessageLookup *catalogue = _findGeneratedMessagesFor(canonical)) {
        s.registry[code] = catalogue;
        s.registry[canonical] = catalogue;
        s.cacheValid = false;
    }
}

} // namespace

QString canonicalizedLocale(const QString &name)
{
    if (name == u"C")
        return QStringLiteral("en_ISO");
    if (name.size() < 5)
        return name;
    const qsizetype separator = separatorIndex(name);
    if (separator < 0)
        return name;
    // Everything behind the first separator counts as the region: "en-us" becomes "en_US", while
    // "zh-Hant_TW" keeps its seven-letter rest and becomes "zh_Hant_TW".
    const QString region = name.mid(separator + 1);
    return name.left(separator) + u'_' + (region.size() <= 3 ? region.toUpper() : region);
}

QString shortLocale(const QString &name)
{
    if (name.size() < 2)
        return name;
    const qsizetype separator = separatorIndex(name);
    if (separator >= 0)
        return name.left(separator).toLower();
    // Without a separator only a bare code is lowered: "ES" gives "es", a longer word comes back
    // unchanged.
    return name.size() <= 3 ? name.toLower() : name;
}

QString swapOldNewCode(const QString &name)
{
    for (const auto &[oldCode, newCode] : kOldNewCodes) {
        if (name == QLatin1String(oldCode))
            return QString::fromLatin1(newCode);
        if (name == QLatin1String(newCode))
            return QString::fromLatin1(oldCode);
    }
    return name;
}

std::optional<QString> verifiedLocale(const QString &name, const std::function<bool(const QString &)> &test)
{
    const QString canonical = canonicalizedLocale(name);
    const QString shortName = shortLocale(name);
    // Ordered from the most exact form to the loosest, and the first to pass wins. With the known
    // codes as the test, "es_MX" fails as name and as canonical form, then passes as "es".
    for (const QString &candidate :
         {name, canonical, shortName, swapOldNewCode(name), swapOldNewCode(shortName), swapOldNewCode(canonical)}) {
        if (test(candidate))
            return candidate;
    }
    return std::nullopt;
}

const std::vector<QString> &_deferredLibraries()
{
    static const std::vector<QString> codes = [] {
        std::vector<QString> out;
        for (const char *code : {"ar", "ca", "de", "en", "es", "fr", "hi", "it", "ja", "ko", "nl", "pl", "pt", "ro",
                                 "ru", "sv", "tr", "uk", "zh"})
            out.push_back(QString::fromLatin1(code));
        return out;
    }();
    return codes;
}

static bool isKnownCode(const QString &name)
{
    const auto &codes = _deferredLibraries();
    return std::find(codes.begin(), codes.end(), name) != codes.end();
}

const MessageLookup *_findExact(const QString &localeName)
{
    // Keeps names such as "es_MX" from causing a file look-up or filling the missing list.
    if (!isKnownCode(localeName))
        return nullptr;
    State &s = state();
    if (const auto it = s.made.find(localeName); it != s.made.end())
        return it->second.get();
    if (s.missing.count(localeName))
        return nullptr;
    // Throws for a malformed file before anything is recorded, so a later call reads it again.
    auto catalogue = MessageLookup::fromResource(localeName);
    if (!catalogue) {
        s.missing[localeName] = true;
        return nullptr;
    }
    // Held through a unique_ptr, so the address handed out stays the same for the run.
    auto &slot = s.made[localeName];
    slot = std::make_unique<MessageLookup>(std::move(*catalogue));
    return slot.get();
}

bool _messagesExistFor(const QString &localeName)
{
    try {
        return _findExact(localeName) != nullptr;
    } catch (...) {
        // A malformed catalogue counts as absent, which lets verifiedLocale go on to the next
        // form.
        return false;
    }
}

const MessageLookup *_findGeneratedMessagesFor(const QString &localeName)
{
    const auto resolved = verifiedLocale(localeName, _messagesExistFor);
    // The test has already made the catalogue, so this second call only fetches it from made.
    return resolved ? _findExact(*resolved) : nullptr;
}

bool initializeMessages(const QString &localeName)
{
    const auto resolved = verifiedLocale(localeName, isKnownCode);
    if (!resolved)
        return false;
    state().registryInstalled = true;
    addToRegistry(*resolved);
    // True says that the code is known, not that a catalogue was registered for it.
    return true;
}

QString defaultLocaleName()
{
    State &s = state();
    if (!s.defaultLocale)
        s.defaultLocale = QStringLiteral("en_US");
    return *s.defaultLocale;
}

void setDefaultLocaleName(const QString &name)
{
    State &s = state();
    s.defaultLocale = name;
    s.cacheValid = false;
}

const MessageLookup *currentCatalogue()
{
    State &s = state();
    // A null result is cached too, so having no catalogue is not worked out again for each text.
    if (s.cacheValid)
        return s.cached;
    s.cached = nullptr;
    if (s.registryInstalled) {
        const QString name = defaultLocaleName();
        const auto inRegistry = [&](const QString &candidate) { return s.registry.count(candidate) > 0; };
        // With "es" registered, the default name "es_MX" resolves to "es". An unregistered name
        // stays as it is, finds nothing below and leaves the English defaults.
        const QString resolved = verifiedLocale(name, inRegistry).value_or(name);
        if (const auto it = s.registry.find(resolved); it != s.registry.end())
            s.cached = it->second;
    }
    s.cacheValid = true;
    return s.cached;
}

void resetMessagesForTests()
{
    // The instances are kept as well, so references to an earlier S remain valid.
    State &s = state();
    s.registryInstalled = false;
    s.registry.clear();
    s.defaultLocale.reset();
    s.current = nullptr;
    s.cacheValid = false;
}

} // namespace intl

const S &S::current()
{
    intl::State &s = intl::state();
    if (!s.current) {
        s.instances.push_back(std::unique_ptr<S>(new S()));
        s.current = s.instances.back().get();
    }
    return *s.current;
}

const S &S::load(const AppLocale &locale)
{
    const QString name = intl::canonicalizedLocale(locale.name());
    intl::initializeMessages(name);
    // Set even when no catalogue was found: an unknown locale such as "fi_FI" then shows English
    // instead of the previous language.
    intl::setDefaultLocaleName(name);
    intl::State &s = intl::state();
    s.instances.push_back(std::unique_ptr<S>(new S()));
    s.current = s.instances.back().get();
    return *s.current;
}

QString S::lookup(const QString &englishDefault, const char *key, std::initializer_list<QString> arguments) const
{
    // Read from the shared state at each call, so an S obtained before a load answers in the new
    // language too.
    const intl::MessageLookup *catalogue = intl::currentCatalogue();
    if (!catalogue)
        return englishDefault;
    const intl::Message *message = catalogue->find(key);
    if (!message)
        return englishDefault;
    return (*message)(arguments);
}

} // namespace trevalo
