/*
 * Holds the interface language, loads it once from the preferences or the desktop, and stores
 * later choices. Both paths load the message catalogue and set currentLanguage_ before emitting
 * changed(), so listeners find the two in agreement. The work runs in coroutines that may outlive
 * the object, so they check for it after each wait.
 */
#include "providers/language_provider.h"

#include "controller/detached.h"
#include "controller/global_functions.h"
#include "controller/platform.h"
#include "controller/shared_preferences.h"
#include "generated/l10n.h"
#include "start_app.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace trevalo {

namespace {

bool isSupported(const QString &code)
{
    const auto &locales = AppLocalizationDelegate::supportedLocales();
    return std::any_of(locales.begin(), locales.end(), [&](const AppLocale &l) { return l.languageCode == code; });
}

void loadMessages(const QString &code)
{
    S::load(AppLocale{code, std::nullopt, std::nullopt});
}

} // namespace

LanguageProvider::LanguageProvider(QObject *parent, Loading loading) : QObject(parent)
{
    // Catalogue translations follow the frame's holder while a frame exists.
    setInterfaceLanguageSource([]() -> std::optional<QString> {
        // The holder is looked up at each call instead of capturing this, so the function cannot
        // be left with a deleted provider.
        if (const LanguageProvider *holder = LanguageProvider::of())
            return holder->currentLanguage();
        return std::nullopt;
    });
    if (loading == Loading::Soon)
        QTimer::singleShot(0, this, &LanguageProvider::load);
}

void LanguageProvider::load()
{
    // Later calls do nothing, so the preferences are read only once for each provider.
    if (loadStarted_)
        return;
    loadStarted_ = true;
    startDetached(loadLanguage(), "Loading the interface language");
}

// Keeps the leading letters in lower case and replaces outdated codes: pt_BR gives pt, iw_IL gives
// iw and then he. A name that starts with no letter gives an empty string.
QString LanguageProvider::canonicalLanguageCode(const QString &localeName)
{
    // Two-letter codes the language subtag registry marks deprecated.
    static const std::pair<const char *, const char *> replaced[] = {
        {"in", "id"}, {"iw", "he"}, {"ji", "yi"}, {"jw", "jv"}, {"mo", "ro"},
    };
    qsizetype end = 0;
    while (end < localeName.size() && localeName.at(end).isLetter())
        ++end;
    const QString code = localeName.left(end).toLower();
    for (const auto &[from, to] : replaced) {
        if (code == QLatin1String(from))
            return QString::fromLatin1(to);
    }
    return code;
}

QCoro::Task<void> LanguageProvider::loadLanguage()
{
    QPointer<LanguageProvider> self(this);
    UserPreferences preferences;
    const std::optional<QString> stored = co_await preferences.getLanguage();
    if (!self)
        co_return;

    // Used when nothing is stored and the desktop's language is not supported; this fallback is
    // not saved.
    QString code = QStringLiteral("en");
    if (stored && !stored->isEmpty()) {
        code = *stored; // taken as it is, known or not
    } else {
        // Only a language the program has is taken and kept; otherwise the
        // next start asks the desktop again.
        const QString system = canonicalLanguageCode(platform().systemSettings->preferredLanguage());
        if (isSupported(system)) {
            co_await preferences.setLanguage(system);
            if (!self)
                co_return;
            code = system;
        }
    }
    loadMessages(code);
    currentLanguage_ = code;
    Q_EMIT changed();
}

// The code is taken by value because it is needed after the wait, when a caller's string might be
// gone.
QCoro::Task<void> LanguageProvider::changeLanguage(QString code)
{
    if (code == currentLanguage_)
        co_return;
    QPointer<LanguageProvider> self(this);
    // Set before the wait, so a second request for the same language returns at once.
    currentLanguage_ = code;
    co_await UserPreferences().setLanguage(code);
    if (!self)
        co_return;
    loadMessages(code);
    Q_EMIT changed();
}

LanguageProvider *LanguageProvider::of(const QWidget *widget)
{
    StartApp *frame = StartApp::of(widget);
    return frame ? frame->languageProvider() : nullptr;
}

} // namespace trevalo
