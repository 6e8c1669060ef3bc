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

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <QCoro/QCoroFuture>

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
    // The title and description of an entry read from a reply (both set).
    static std::pair<QString &, QString &> texts(Exercise &entry) { return {*entry.postTitle, *entry.description}; }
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
    static std::pair<QString &, QString &> texts(Food &entry) { return {entry.title, entry.content}; }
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
    const auto put = [&](int slot, QString &text) {
        if (slot < 0)
            return;
        text = std::move(*answers[std::size_t(slot)]);
        if (text.isNull())
            text = QString(""); // as a text read from the wire
    };
    auto [title, content] = Catalogue::texts(entry);
    put(at.title, title);
    put(at.content, content);
}

// A catalogue reply read: its entries, where their texts sit among the
// texts to translate, or why it cannot be read.
template <typename Entry>
struct ReadReply {
    std::vector<Entry> entries;
    std::vector<TextSlots> at;
    // The titles and descriptions of all entries, title before description
    // for each entry.
    QStringList texts;
    std::exception_ptr failure;
};

// Where the texts to translate go while a reply is read: handed to the
// user-interface thread in parts, so that their translation starts before
// the whole reply is read. Parts are given in order; once the reading is
// over, what was not given yet is given from the whole list.
class TextHandoff {
public:
    static constexpr qsizetype kTextsPerPart = 256;

    explicit TextHandoff(std::shared_ptr<TranslationFeed> feed) : feed_(std::move(feed)) {}

    // On the reading thread: the texts from first on, read so far.
    static void post(const std::shared_ptr<TextHandoff> &handoff, QStringList part, qsizetype first)
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [handoff, part = std::move(part), first]() mutable {
                if (!handoff->over_ && first == handoff->given_)
                    handoff->give(std::move(part));
            },
            Qt::QueuedConnection);
    }

    // On the user-interface thread, the reading over: every text read.
    QCoro::Task<Translations> finish(const QStringList &texts)
    {
        over_ = true;
        give(texts.mid(given_));
        return feed_->finish();
    }

    void abandon()
    {
        over_ = true;
        feed_->abandon();
    }

private:
    void give(QStringList part)
    {
        given_ += part.size();
        feed_->add(std::move(part));
    }

    std::shared_ptr<TranslationFeed> feed_;
    qsizetype given_ = 0;
    bool over_ = false;
};

// Reads a catalogue reply. Each entry is read as soon as its part of the
// reply is, so that the reply is never held whole as a document. An entry
// that cannot be read fails the reply once the whole reply has been read: a
// reply that is not JSON says so first. Touches nothing shared: runs off the
// user-interface thread, and hands its texts over in parts as they come.
template <typename Catalogue>
ReadReply<typename Catalogue::Entry> readReply(const QByteArray &utf8, std::shared_ptr<TextHandoff> handoff = {})
{
    using Entry = typename Catalogue::Entry;
    ReadReply<Entry> read;
    qsizetype posted = 0;
    const auto postTexts = [&] {
        if (handoff && read.texts.size() - posted >= TextHandoff::kTextsPerPart) {
            TextHandoff::post(handoff, read.texts.mid(posted), posted);
            posted = read.texts.size();
        }
    };
    std::size_t count = 0;
    std::exception_ptr unreadable;
    const auto take = [&](Json &&element) {
        ++count;
        if (unreadable)
            return;
        try {
            read.entries.push_back(Entry::fromJson(element));
        } catch (...) {
            unreadable = std::current_exception();
            return;
        }
        TextSlots &slots = read.at.emplace_back();
        // Translated only when both are texts; else read untranslated.
        if (!isText(element, "title") || !isText(element, "content"))
            return;
        slots.translatable = true;
        const auto [title, content] = Catalogue::texts(read.entries.back());
        if (!title.isEmpty()) {
            slots.title = int(read.texts.size());
            read.texts << title;
        }
        if (!content.isEmpty()) {
            slots.content = int(read.texts.size());
            read.texts << content;
        }
        postTexts();
    };
    try {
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
    } catch (...) {
        read = {};
        read.failure = std::current_exception();
    }
    return read;
}

// The reply read on a thread of the pool: a large catalogue takes a tenth of
// a second or more, during which the interface and the other download go on.
template <typename Catalogue>
QCoro::Task<ReadReply<typename Catalogue::Entry>> readReplyOffThread(QByteArray utf8,
                                                                     std::shared_ptr<TextHandoff> handoff)
{
    using Read = ReadReply<typename Catalogue::Entry>;
    auto promise = std::make_shared<QPromise<Read>>();
    QFuture<Read> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, utf8 = std::move(utf8), handoff = std::move(handoff)] {
        promise->addResult(readReply<Catalogue>(utf8, handoff));
        promise->finish();
    });
    co_return co_await future;
}

template <typename Catalogue>
QCoro::Task<std::vector<typename Catalogue::Entry>> fetchEntries(http::Request request)
{
    const http::Reply reply = co_await http::send(std::move(request));
    if (Catalogue::checked && reply.status != kOk)
        throw ApiError(QStringLiteral("Error al obtener alimentos: %1").arg(reply.status));

    // The texts go to the translator while the reply is read; kept alive
    // until the translation is over.
    const std::shared_ptr<Translator> service = sharedTranslator();
    const auto handoff =
        std::make_shared<TextHandoff>(service->feed(QStringLiteral("es"), currentInterfaceLanguage()));
    auto read = co_await readReplyOffThread<Catalogue>(reply.utf8(), handoff);
    if (read.failure) {
        handoff->abandon();
        std::rethrow_exception(read.failure);
    }

    Translations answers(std::size_t(read.texts.size()));
    if (read.texts.isEmpty()) {
        handoff->abandon();
    } else {
        try {
            Translations got = co_await handoff->finish(read.texts);
            if (got.size() == answers.size())
                answers = std::move(got);
        } catch (...) {
            // Every entry stays in Spanish.
        }
    }
    for (std::size_t i = 0; i < read.entries.size(); ++i)
        putTranslations<Catalogue>(read.entries[i], read.at[i], answers);
    co_return std::move(read.entries);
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
