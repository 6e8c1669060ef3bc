#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace trevalo::server {

class TranslationMemory;

// One long-lived Apertium pipeline (a process group) in null-flush mode:
// each text goes in followed by a NUL and its translation comes out followed
// by a NUL. A list goes in one exchange. Safe on any thread; one exchange at
// a time, the others wait. A pipeline that died or was too slow is started
// anew on next use.
class ApertiumPipe {
public:
    // `command` is the program and its arguments.
    explicit ApertiumPipe(QStringList command);
    ~ApertiumPipe();
    ApertiumPipe(const ApertiumPipe &) = delete;
    ApertiumPipe &operator=(const ApertiumPipe &) = delete;

    // One translation per text, in order; nothing when the pipeline fails,
    // does not answer by the deadline or answers no text for stallLimit.
    std::optional<QStringList> translate(const QStringList &texts, std::chrono::steady_clock::time_point deadline,
                                         std::chrono::milliseconds stallLimit = std::chrono::hours(1));
    // An exchange is under way.
    bool busy() const { return busy_.load(); }
    // The pipeline's process group, 0 while none runs.
    pid_t processGroup() const { return pid_.load(); }

private:
    bool start();
    void stop();
    // Write all of `request`, read until `count` NULs; false on failure.
    bool exchange(const QByteArray &request, qsizetype count, QByteArray &reply,
                  std::chrono::steady_clock::time_point deadline, std::chrono::milliseconds stallLimit, bool &stuck);

    QStringList command_;
    std::mutex mutex_;
    std::atomic<bool> busy_{false};
    std::atomic<pid_t> pid_{0};
    int in_ = -1;  // its standard input
    int out_ = -1; // its standard output
    bool fresh_ = false; // started, no exchange yet
    std::chrono::steady_clock::time_point brokenUntil_;
};

// Where translations are kept beyond the engine's memory, each for
// everyone or for the one user who asked for it. Called on the engine's
// callers' threads, at once from several; failures throw.
class TranslationStore {
public:
    virtual ~TranslationStore() = default;
    struct Kept {
        QString translation;
        bool shared = true; // everyone's, else the viewer's own
    };
    // The kept translation of each text, in order, among those kept for
    // everyone and those kept for the viewer (none: a stranger); nothing
    // for the others.
    virtual std::vector<std::optional<Kept>> find(const QString &target, const QStringList &texts,
                                                  std::optional<qint64> viewer) = 0;
    // Keeps these translations (one per text, in order), for everyone or
    // for the user who asked.
    virtual void keep(const QString &target, const QStringList &texts, const QStringList &translations,
                      std::optional<qint64> owner) = 0;
    // Calls back with every translation kept for everyone (target, text,
    // translation).
    virtual void forEach(const std::function<void(const QString &, const QString &, const QString &)> &take) = 0;
};

// Translation from Spanish: from the translation memory when it holds the
// text, else with the Apertium pairs installed, a few pipelines per target,
// the engine's translations kept in memory, and in the store when there is
// one, so that a text is worked out once per target. Safe on any thread.
class TranslationEngine {
public:
    struct Options {
        QString modesDir = QStringLiteral("/usr/share/apertium/modes");
        int pipesPerTarget = 2;
        std::chrono::milliseconds replyLimit = std::chrono::seconds(20);
        // A pipeline that answers no text for this long is stuck: the text
        // at fault stays untranslated, the others go again.
        std::chrono::milliseconds stallLimit = std::chrono::seconds(5);
        qsizetype cachedCharacters = 32 * 1024 * 1024; // keys and values together
    };

    TranslationEngine() : TranslationEngine(Options{}) {}
    // The store and the memory, when given, must outlive the engine.
    explicit TranslationEngine(Options options, TranslationStore *store = nullptr,
                               const TranslationMemory *memory = nullptr);

    // The Apertium mode for a target language code ("en", "pt-BR"), empty
    // when there is none installed.
    QString modeFor(const QString &target) const;
    // Which translations are kept: those `shared` says yes to for everyone
    // (no `shared`: all), the others for the owner when there is one, else
    // none. The owner's own kept translations answer the owner only.
    struct Keeping {
        std::function<bool(const QString &)> shared;
        std::optional<qint64> owner;
    };
    // The texts in the target language, from the translation memory, then
    // what the engine worked out before, then the pipelines; each text none of them can translate (no pair, a
    // failure, no answer in time) stays as it is and is not kept.
    QStringList translate(const QStringList &texts, const QString &target, const Keeping &keeping = {});
    // The text's translation when it needs none (blank, no pair) or the
    // translation memory or the engine's memory holds it; never waits for the
    // store or a pipeline. Only what is everyone's: a user's own kept text
    // is not known here.
    std::optional<QString> known(const QString &text, const QString &target);
    // The same for each text, in order.
    std::vector<std::optional<QString>> known(const QStringList &texts, const QString &target);
    // What the store keeps of these texts for everyone or for this user, in
    // order; nothing for the others. Never runs a pipeline.
    std::vector<std::optional<QString>> keptFor(const QStringList &texts, const QString &target, qint64 user);
    // Takes every translation the store keeps for everyone into memory.
    void preload();
    // Works out and keeps for everyone, at a low priority and across
    // `workers` pipelines at once, each text's translation into every target
    // with an installed pair, unless something holds it already. Returns when
    // all are done or `stop` is set; the number of translations worked out.
    qsizetype warm(const QStringList &texts, int workers, const std::atomic<bool> &stop);
    // The process groups of the target's running pipelines.
    std::vector<pid_t> processGroups(const QString &target);

    // While one lives, and for a moment after the last one ends, warm()
    // starts no further work: a request's lookups have the processors.
    class RequestScope {
    public:
        explicit RequestScope(TranslationEngine &engine);
        ~RequestScope();
        RequestScope(const RequestScope &) = delete;
        RequestScope &operator=(const RequestScope &) = delete;

    private:
        TranslationEngine &engine_;
    };

private:
    std::vector<std::unique_ptr<ApertiumPipe>> *pipesFor(const QString &mode);
    // No request runs or ended a moment ago.
    bool quiet() const;
    // A pipeline of the mode, its processes run at a low priority if asked.
    static std::unique_ptr<ApertiumPipe> newPipe(const QString &modeFile, bool lowPriority);
    // The texts through one pipeline in parts; nothing for a text that failed.
    std::vector<std::optional<QString>> runOn(ApertiumPipe &pipe, const QStringList &texts,
                                              std::chrono::steady_clock::time_point deadline) const;
    // A translation per text, nothing for one that failed.
    std::vector<std::optional<QString>> run(const QString &mode, const QStringList &texts,
                                            std::chrono::steady_clock::time_point deadline);
    // Into the memory; the mutex is held.
    void remember(const QString &target, const QString &text, const QString &translation);

    Options options_;
    TranslationStore *store_ = nullptr;
    const TranslationMemory *memory_ = nullptr;
    std::mutex mutex_; // guards the maps below
    std::map<QString, std::vector<std::unique_ptr<ApertiumPipe>>> pipes_;
    std::atomic<unsigned> next_{0};
    std::atomic<int> requestsRunning_{0};
    // When the last request ended, in steady-clock ticks.
    std::atomic<std::chrono::steady_clock::rep> lastRequestEnd_{0};
    QHash<QString, QHash<QString, QString>> cache_; // target -> text -> everyone's translation
    qsizetype cachedCharacters_ = 0;
};

} // namespace trevalo::server
