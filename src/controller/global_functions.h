#pragma once

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace trevalo {

// One answer per text asked, in the order asked: its translation, or nothing
// where the service failed for it.
using Translations = std::vector<std::optional<QString>>;

// The machine-translation service: texts from one language into another.
// It may also throw when it fails as a whole.
class Translator;

// Texts given in parts, as they are read, for one translation: a translator
// may start on the first parts while the rest are still coming. Used on one
// thread; its translator is kept alive by the caller until it has finished.
class TranslationFeed {
public:
    virtual ~TranslationFeed() = default;
    virtual void add(QStringList texts) = 0;
    // No more texts: one answer per text given, in the order given. Throws
    // like translate.
    virtual QCoro::Task<Translations> finish() = 0;
    // The answers are no longer wanted: nothing more is asked.
    virtual void abandon() = 0;
};

class Translator {
public:
    virtual ~Translator() = default;
    virtual QCoro::Task<Translations> translate(QStringList texts, QString from, QString to) = 0;
    // By default the texts are gathered and translated in one call when the
    // feed finishes.
    virtual std::shared_ptr<TranslationFeed> feed(QString from, QString to);
};

// Leaves every text as it is (for tests and as a stand-in).
class IdentityTranslator final : public Translator {
public:
    QCoro::Task<Translations> translate(QStringList texts, QString from, QString to) override;
};

// The process-wide translator that translateText uses; made on first use as
// the HTTP adapter for the configured translation service.
Translator &translator();
void setTranslator(std::unique_ptr<Translator> translator);

// The interface language code that catalogue texts are translated into.
QString currentInterfaceLanguage();
// Where currentInterfaceLanguage asks first: the language holder installs it;
// no answer falls back to the messages' locale.
void setInterfaceLanguageSource(std::function<std::optional<QString>()> source);

// The process-wide translator itself, kept alive by the caller while it
// awaits a translation.
std::shared_ptr<Translator> sharedTranslator();

// A catalogue text from Spanish into the interface language. An empty text
// comes back at once with no request; a failure of the service is thrown.
QCoro::Task<QString> translateText(QString text);

// Download a whole catalogue again on a client of their own; for callers
// that start them without waiting. With replaceRunning (a language change)
// a download already running is superseded: only the new one fills the list.
QCoro::Task<void> downloadExercises(bool replaceRunning = false);
QCoro::Task<void> downloadFoods(bool replaceRunning = false);

// The name of an interface language in the current language, e.g.
// "Español (Spanish)"; any other code comes back unchanged.
QString getLanguageName(const QString &code);

} // namespace trevalo
