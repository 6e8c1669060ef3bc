/*
 * Sends catalogue texts for translation, starts catalogue downloads and names interface languages.
 * One shared slot holds the translator, filled on first use with the HTTP one unless another was
 * installed before. translateText takes its own hold on it, asks for Spanish into the language
 * that currentInterfaceLanguage gives, and returns the single answer or throws. That language
 * comes from the installed source first, and from the messages' locale when there is no source or
 * no answer.
 */
#include "controller/global_functions.h"

#include "api/api_error.h"
#include "api/wordpress_connection.h"
#include "controller/app_config.h"
#include "controller/http_translator.h"
#include "generated/l10n.h"

namespace trevalo {

QCoro::Task<Translations> IdentityTranslator::translate(QStringList texts, QString from, QString to)
{
    // Each text becomes a filled optional, so even an empty text counts as an answer and not as a
    // failure.
    co_return Translations(texts.cbegin(), texts.cend());
}

namespace {

class GatheringFeed final : public TranslationFeed {
public:
    GatheringFeed(Translator &translator, QString from, QString to)
        : translator_(translator), from_(std::move(from)), to_(std::move(to))
    {
    }
    void add(QStringList texts) override { texts_ += std::move(texts); }
    QCoro::Task<Translations> finish() override
    {
        // Moves the texts and both language codes into the call, so a feed can finish only once.
        return translator_.translate(std::move(texts_), std::move(from_), std::move(to_));
    }
    void abandon() override { texts_.clear(); }

private:
    Translator &translator_;
    QString from_;
    QString to_;
    QStringList texts_;
};

} // namespace

std::shared_ptr<TranslationFeed> Translator::feed(QString from, QString to)
{
    return std::make_shared<GatheringFeed>(*this, std::move(from), std::move(to));
}

namespace {

// Shared so that a translation already under way keeps its translator even
// when another one is installed meanwhile.
std::shared_ptr<Translator> &translatorSlot()
{
    static std::shared_ptr<Translator> instance;
    return instance;
}

std::function<std::optional<QString>()> &interfaceLanguageSource()
{
    static std::function<std::optional<QString>()> source;
    return source;
}

std::shared_ptr<Translator> currentTranslator()
{
    std::shared_ptr<Translator> &slot = translatorSlot();
    if (!slot)
        slot = std::make_shared<HttpTranslator>(appConfig().translationServiceUrl);
    return slot;
}

} // namespace

Translator &translator()
{
    return *currentTranslator();
}

std::shared_ptr<Translator> sharedTranslator()
{
    return currentTranslator();
}

void setTranslator(std::unique_ptr<Translator> translator)
{
    // A null translator empties the slot, and the next use makes the HTTP one again.
    translatorSlot() = std::move(translator);
}

QString currentInterfaceLanguage()
{
    // The language holder decides while a frame exists.
    if (interfaceLanguageSource()) {
        if (std::optional<QString> held = interfaceLanguageSource()())
            return *held;
    }
    const QString name = intl::defaultLocaleName();
    const qsizetype underscore = name.indexOf(u'_');
    // "pt_BR" has its underscore at 2 and gives "pt"; "de" has none (-1) and stays whole.
    return underscore < 0 ? name : name.left(underscore);
}

void setInterfaceLanguageSource(std::function<std::optional<QString>()> source)
{
    interfaceLanguageSource() = std::move(source);
}

QCoro::Task<QString> translateText(QString text)
{
    if (text.isEmpty())
        co_return text;
    const std::shared_ptr<Translator> service = currentTranslator();
    QStringList texts;
    texts << std::move(text);
    const Translations answer = co_await service->translate(std::move(texts), QStringLiteral("es"),
                                                            currentInterfaceLanguage());
    // One text was sent, so an answer list of any other size, or an unset entry, is a failure; the
    // size test comes first because front() needs an element.
    if (answer.size() != 1 || !answer.front())
        throw ApiError(QStringLiteral("The translation failed"));
    co_return *answer.front();
}

QCoro::Task<void> downloadExercises(bool replaceRunning)
{
    // A local of the coroutine, so the client lives until the awaited download has ended.
    WordpressConnection client(backendBaseUrl());
    co_await client.wpGetExercises(replaceRunning);
}

QCoro::Task<void> downloadFoods(bool replaceRunning)
{
    WordpressConnection client(backendBaseUrl());
    co_await client.wpGetFoods(replaceRunning);
}

QString getLanguageName(const QString &code)
{
    const S &s = S::current();
    // Built once, so it stores which method to call and not its text: the name is read from the S
    // current at each call and follows a change of language.
    static const std::pair<const char *, QString (S::*)() const> names[] = {
        {"en", &S::languageEnglish},   {"de", &S::languageGerman},     {"fr", &S::languageFrench},
        {"it", &S::languageItalian},   {"pt", &S::languagePortuguese}, {"es", &S::languageSpanish},
        {"ca", &S::languageCatalan},   {"ar", &S::languageArabic},     {"zh", &S::languageChinese},
        {"ja", &S::languageJapanese},  {"ko", &S::languageKorean},     {"hi", &S::languageHindi},
        {"tr", &S::languageTurkish},   {"pl", &S::languagePolish},     {"ru", &S::languageRussian},
        {"nl", &S::languageDutch},     {"ro", &S::languageRomanian},   {"sv", &S::languageSwedish},
        {"uk", &S::languageUkrainian},
    };
    for (const auto &[key, name] : names) {
        if (code == QLatin1String(key))
            return (s.*name)();
    }
    return code;
}

} // namespace trevalo
