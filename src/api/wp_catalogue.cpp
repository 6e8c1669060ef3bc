#include "api/wordpress_connection.h"

#include "api/api_error.h"
#include "controller/global_functions.h"
#include "controller/global_variables.h"
#include "controller/shared_preferences.h"
#include "model/app_server_status.h"
#include "model/exercise.h"
#include "model/food.h"
#include "model/json_bounded.h"
#include "model/json_read.h"

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace trevalo {

namespace {

using Verb = http::Verb;

constexpr int kOk = 200;

// How long a catalogue download waits for the backend's reply.
constexpr std::chrono::milliseconds kCatalogueReplyLimit = std::chrono::seconds(30);
std::chrono::milliseconds catalogueReplyLimit = kCatalogueReplyLimit;

// What tells the two catalogues apart.
struct ExerciseCatalogue {
    using Entry = Exercise;
    static constexpr const char *path = "/wp-json/custom/v1/exercises";
    static constexpr const char *failurePrefix = "Error al cargar ejercicios: ";
    // The exercise reply is read whatever its status, and may be empty.
    static constexpr bool checked = false;
    static std::vector<Exercise> &list() { return globalListExercises; }
    static std::vector<Exercise> &before() { return globalExercisesBeforeDownload; }
    static bool &loading() { return globalLoadingExercises; }
    // The title and description read.
    static std::pair<QString, QString> texts(const Exercise &entry)
    {
        return {entry.postTitle.value_or(QString()), entry.description.value_or(QString())};
    }
    // Puts the translated title and description in place.
    template <typename Take>
    static void translateTexts(Exercise &entry, const Take &take, int title, int content)
    {
        QString text = entry.postTitle.value_or(QString(""));
        take(title, text);
        entry.postTitle = std::move(text);
        text = entry.description.value_or(QString(""));
        take(content, text);
        entry.description = std::move(text);
    }
    static QCoro::Task<void> storeList()
    {
        UserPreferences preferences;
        co_await preferences.setExerciseList();
    }
};

struct FoodCatalogue {
    using Entry = Food;
    static constexpr const char *path = "/wp-json/custom/v1/foods";
    static constexpr const char *failurePrefix = "Error al cargar alimentos: ";
    static constexpr bool checked = true;
    static std::vector<Food> &list() { return globalListFoods; }
    static std::vector<Food> &before() { return globalFoodsBeforeDownload; }
    static bool &loading() { return globalLoadingFoods; }
    static std::pair<QString, QString> texts(const Food &entry) { return {entry.title, entry.content}; }
    template <typename Take>
    static void translateTexts(Food &entry, const Take &take, int title, int content)
    {
        take(title, entry.title);
        take(content, entry.content);
    }
    static QCoro::Task<void> storeList()
    {
        UserPreferences preferences;
        co_await preferences.setFoodList();
    }
};

// Downloads of one catalogue may overlap (a call made while one runs clears
// the loading flag, so the next call starts another; a replacing call starts
// another at once). Only the latest one
// started may fill the list, write the cache and clear the flag; when it
// fails, the list gets back what it held before the downloads began.
template <typename Catalogue>
struct DownloadState {
    quint64 latest = 0;
    bool latestRunning = false;
};

template <typename Catalogue>
DownloadState<Catalogue> &downloadState()
{
    static DownloadState<Catalogue> state;
    return state;
}

QString failureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// The entry is an object whose value under the key is a text.
bool isText(const Json &entry, const char *key)
{
    if (!entry.is_object())
        return false;
    const auto it = entry.find(key);
    return it != entry.end() && it->is_string();
}

// Where an entry's title and description sit in the texts sent for
// translation: -1 for an empty text, which needs none.
struct TextSlots {
    bool translatable = false;
    int title = -1;
    int content = -1;
};

// Puts the entry's translated title and description in place when both
// have a translation; else it stays as it came. (The entry with its two
// texts replaced reads exactly when the entry itself does.)
template <typename Catalogue>
void putTranslations(typename Catalogue::Entry &entry, const TextSlots &at, Translations &answers)
{
    if (!at.translatable)
        return;
    // An empty text stays as it was read.
    const auto hasAnswer = [&](int slot) { return slot < 0 || answers[std::size_t(slot)].has_value(); };
    if (!hasAnswer(at.title) || !hasAnswer(at.content))
        return;
    const auto take = [&](int slot, QString &text) {
        if (slot < 0)
            return;
        text = std::move(*answers[std::size_t(slot)]);
        if (text.isNull())
            text = QString(""); // as a text read from the wire
    };
    Catalogue::translateTexts(entry, take, at.title, at.content);
}

template <typename Catalogue>
QCoro::Task<std::vector<typename Catalogue::Entry>> fetchEntries(http::Request request)
{
    using Entry = typename Catalogue::Entry;

    const http::Reply reply = co_await http::send(std::move(request));
    if (Catalogue::checked && reply.status != kOk)
        throw ApiError(QStringLiteral("Error al obtener alimentos: %1").arg(reply.status));

    // Each entry is read as soon as its part of the reply is, so that the
    // reply is never held whole as a document. An entry that cannot be read
    // fails the download once the whole reply has been read: a reply that
    // is not JSON says so first.
    std::vector<Entry> entries;
    std::vector<TextSlots> at;
    // The titles and descriptions of all entries go to the translator in one
    // call, title before description for each entry.
    QStringList texts;
    std::size_t count = 0;
    std::exception_ptr unreadable;
    const auto take = [&](Json &&element) {
        ++count;
        if (unreadable)
            return;
        try {
            entries.push_back(Entry::fromJson(element));
        } catch (...) {
            unreadable = std::current_exception();
            return;
        }
        TextSlots &slots = at.emplace_back();
        // Translated only when both are texts; else read untranslated.
        if (!isText(element, "title") || !isText(element, "content"))
            return;
        slots.translatable = true;
        const auto [title, content] = Catalogue::texts(entries.back());
        if (!title.isEmpty()) {
            slots.title = int(texts.size());
            texts << title;
        }
        if (!content.isEmpty()) {
            slots.content = int(texts.size());
            texts << content;
        }
    };
    const QByteArray utf8 = reply.utf8();
    try {
        if (!wire::forEachElement<Json>(utf8.constBegin(), utf8.constEnd(), take))
            throw ApiError(QStringLiteral("The reply is not a list"));
    } catch (const wire::JsonInputError &e) {
        throw ApiError(QStringLiteral("The reply is not JSON: %1").arg(QString::fromUtf8(e.what())));
    }
    if (Catalogue::checked && count == 0)
        throw ApiError(QStringLiteral("No se encontraron alimentos"));
    if (unreadable)
        std::rethrow_exception(unreadable);

    Translations answers(std::size_t(texts.size()));
    if (!texts.isEmpty()) {
        const std::shared_ptr<Translator> service = sharedTranslator();
        try {
            Translations got = co_await service->translate(std::move(texts), QStringLiteral("es"),
                                                           currentInterfaceLanguage());
            if (got.size() == answers.size())
                answers = std::move(got);
        } catch (...) {
            // Every entry stays in Spanish.
        }
    }
    for (std::size_t i = 0; i < entries.size(); ++i)
        putTranslations<Catalogue>(entries[i], at[i], answers);
    co_return entries;
}

template <typename Catalogue>
QCoro::Task<void> downloadCatalogue(http::Request request, bool replaceRunning)
{
    bool &loading = Catalogue::loading();
    if (loading && !replaceRunning) {
        loading = false;
        co_return;
    }
    loading = true;

    DownloadState<Catalogue> &state = downloadState<Catalogue>();
    // The list is emptied just below: its entries move aside, not a copy.
    if (!state.latestRunning)
        Catalogue::before() = std::move(Catalogue::list());
    const quint64 generation = ++state.latest;
    state.latestRunning = true;
    // The list pages wait while the list is empty and the flag is set.
    Catalogue::list().clear();

    std::exception_ptr failure;
    try {
        request.timeout = catalogueReplyLimit;
        request.maxReplyBytes = http::kCatalogueReplyBytes;
        auto entries = co_await fetchEntries<Catalogue>(std::move(request));
        if (state.latest == generation) {
            Catalogue::list() = std::move(entries);
            co_await Catalogue::storeList();
        }
    } catch (...) {
        failure = std::current_exception();
    }

    if (state.latest == generation) {
        if (failure)
            Catalogue::list() = std::move(Catalogue::before());
        Catalogue::before().clear();
        state.latestRunning = false;
        loading = false;
        catalogueReplaced();
    }
    if (failure)
        throw ApiError(QString::fromUtf8(Catalogue::failurePrefix) + failureText(failure));
}

} // namespace

// Lets tests try the reply limit without waiting for it.
void setCatalogueReplyLimit(std::chrono::milliseconds limit)
{
    catalogueReplyLimit = limit;
}

QCoro::Task<void> WordpressConnection::wpGetExercises()
{
    return wpGetExercises(false);
}

QCoro::Task<void> WordpressConnection::wpGetFoods()
{
    return wpGetFoods(false);
}

QCoro::Task<void> WordpressConnection::wpGetExercises(bool replaceRunning)
{
    http::Request r = request(Verb::Get, ExerciseCatalogue::path);
    addAcceptJson(r);
    return downloadCatalogue<ExerciseCatalogue>(std::move(r), replaceRunning);
}

QCoro::Task<void> WordpressConnection::wpGetFoods(bool replaceRunning)
{
    http::Request r = request(Verb::Get, FoodCatalogue::path);
    addAcceptJson(r);
    return downloadCatalogue<FoodCatalogue>(std::move(r), replaceRunning);
}

QCoro::Task<bool> WordpressConnection::wpGetAppStatus()
{
    http::Request r = request(Verb::Get, "/wp-json/custom/v1/status");
    addAcceptJson(r);
    if (!globalToken.isEmpty())
        addBearer(r);
    try {
        const http::Reply reply = co_await http::send(std::move(r));
        if (reply.status != kOk)
            co_return false;
        AppServerStatus status = AppServerStatus::fromJson(reply.json());
        globalServerAppStatus = std::move(status);
        co_return true;
    } catch (const std::exception &) {
        co_return false;
    }
}

} // namespace trevalo
