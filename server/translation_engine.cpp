#include "translation_engine.h"

#include "translation_memory.h"

#include <QFile>
#include <QScopeGuard>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <exception>
#include <thread>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace trevalo::server {

namespace {

using Clock = std::chrono::steady_clock;

// Characters with a meaning in Apertium's stream format, or to one of its
// tools. None goes in as itself, not even escaped (the lexical selection
// tool takes an escaped "^" for the start of a word and waits for its end):
// each goes as a format block holding its place in this list, which every
// tool passes on untouched. A bare "*", "#" or "@" in the reply is then
// always the engine's mark of an unknown word.
const QString &reserved()
{
    static const QString characters = QStringLiteral("\\[]^$@/<>{}*#~+|");
    return characters;
}

QByteArray escaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (const qsizetype at = reserved().indexOf(c); at >= 0)
            out += u'[' + QString::number(at) + u']';
        else
            out += c;
    }
    return out.toUtf8();
}

// The first letter of the word after the first one, or -1.
qsizetype secondWordAt(const QString &text, qsizetype from)
{
    qsizetype i = from;
    while (i < text.size() && text[i].isLetterOrNumber())
        ++i;
    while (i < text.size() && !text[i].isLetterOrNumber())
        ++i;
    return i < text.size() ? i : -1;
}

qsizetype firstWordAt(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isLetterOrNumber())
            return i;
    }
    return -1;
}

// A name rather than a sentence: one line of a few words that does not end
// a sentence.
bool isName(const QString &text)
{
    constexpr int kMostWords = 8;
    const QString line = text.trimmed();
    if (line.isEmpty() || line.contains(u'\n') || line.endsWith(u'.') || line.endsWith(u'!') || line.endsWith(u'?'))
        return false;
    int words = 0;
    bool inWord = false;
    for (const QChar c : line) {
        if (c.isLetterOrNumber() && !inWord)
            ++words;
        inWord = c.isLetterOrNumber();
    }
    return words <= kMostWords;
}

// A reply without the escapes, the format blocks sent along and the marks
// of unknown words. When the engine did not know the first word, it still
// capitalises the next one as if the text began there: that one gets back
// the lower case it has in the source. A name with a word the engine does
// not know stays whole in Spanish rather than half translated.
QString decoded(QByteArrayView utf8, const QString &source)
{
    QByteArray out;
    out.reserve(utf8.size());
    QList<qsizetype> marked; // where in `out` a marked word begins
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c == '\\' && i + 1 < utf8.size()) {
            out += utf8[++i];
            continue;
        }
        if (c == '[') {
            // A block sent along: a reserved character by its place, or
            // nothing (the closing one); anything else as it is.
            qsizetype end = i + 1;
            while (end < utf8.size() && utf8[end] != ']')
                end += utf8[end] == '\\' ? 2 : 1;
            const QByteArrayView inside = utf8.sliced(i + 1, std::min(end, utf8.size()) - i - 1);
            bool number = false;
            const int at = inside.isEmpty() ? -1 : QByteArray(inside.data(), inside.size()).toInt(&number);
            if (number && at >= 0 && at < reserved().size()) {
                out += reserved().mid(at, 1).toUtf8();
            } else {
                for (qsizetype k = 0; k < inside.size(); ++k)
                    out += inside[k] == '\\' && k + 1 < inside.size() ? inside[++k] : inside[k];
            }
            i = end;
            continue;
        }
        if (c == ']')
            continue;
        if (c == '*' || c == '#' || c == '@') {
            marked.append(out.size());
            continue;
        }
        out += c;
    }
    if (!marked.isEmpty() && isName(source))
        return source;
    QString text = QString::fromUtf8(out);
    const qsizetype first = firstWordAt(text);
    if (first < 0 || !marked.contains(text.left(first).toUtf8().size()))
        return text;
    const qsizetype next = secondWordAt(text, first);
    const qsizetype sourceFirst = firstWordAt(source);
    const qsizetype sourceNext = sourceFirst < 0 ? -1 : secondWordAt(source, sourceFirst);
    if (next >= 0 && sourceNext >= 0 && text[next].isUpper() && source[sourceNext].isLower())
        text[next] = text[next].toLower();
    return text;
}

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// A texts' exchange this long at most, so that each has its own deadline
// share and a pipe's buffers stay small.
constexpr qsizetype kExchangeCharacters = 100000;

} // namespace

ApertiumPipe::ApertiumPipe(QStringList command) : command_(std::move(command))
{
    // A pipeline that died must not take the server with it on a write.
    static std::once_flag ignored;
    std::call_once(ignored, [] { std::signal(SIGPIPE, SIG_IGN); });
}

ApertiumPipe::~ApertiumPipe()
{
    std::lock_guard lock(mutex_);
    stop();
}

bool ApertiumPipe::start()
{
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    if (::pipe2(input, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(output, O_CLOEXEC) != 0) {
        closeFd(input[0]);
        closeFd(input[1]);
        return false;
    }
    std::vector<QByteArray> args;
    for (const QString &arg : command_)
        args.push_back(arg.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_init(&attributes);
    // A group of its own: the whole pipeline goes at once.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int failed = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    closeFd(input[0]);
    closeFd(output[1]);
    if (failed != 0) {
        closeFd(input[1]);
        closeFd(output[0]);
        return false;
    }
    in_ = input[1];
    out_ = output[0];
    ::fcntl(in_, F_SETFL, ::fcntl(in_, F_GETFL) | O_NONBLOCK);
    ::fcntl(out_, F_SETFL, ::fcntl(out_, F_GETFL) | O_NONBLOCK);
    pid_ = pid;
    return true;
}

void ApertiumPipe::stop()
{
    const pid_t pid = pid_.exchange(0);
    closeFd(in_);
    closeFd(out_);
    if (pid > 0) {
        ::kill(-pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

bool ApertiumPipe::exchange(const QByteArray &request, qsizetype count, QByteArray &reply, Clock::time_point deadline,
                            std::chrono::milliseconds stallLimit, bool &stuck)
{
    stuck = false;
    qsizetype written = 0;
    auto lastAnswer = Clock::now();
    qsizetype nuls = 0;
    char buffer[65536];
    // Output left from before means the pipeline is out of step.
    if (::read(out_, buffer, sizeof buffer) != -1 || errno != EAGAIN)
        return false;
    while (nuls < count) {
        // A pipeline that answers no text for this long is stuck.
        const auto until = std::min(deadline, lastAnswer + stallLimit);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) {
            stuck = true;
            return false;
        }
        pollfd fds[2];
        nfds_t n = 0;
        fds[n++] = pollfd{out_, POLLIN, 0};
        if (written < request.size())
            fds[n++] = pollfd{in_, POLLOUT, 0};
        const int ready = ::poll(fds, n, int(std::min<long long>(left, 1000)));
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready <= 0)
            continue;
        if (n > 1 && fds[1].revents & (POLLERR | POLLHUP))
            return false;
        if (n > 1 && fds[1].revents & POLLOUT) {
            const ssize_t done = ::write(in_, request.constData() + written,
                                         std::size_t(std::min<qsizetype>(request.size() - written, sizeof buffer)));
            if (done < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            written += std::max<ssize_t>(done, 0);
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t got = ::read(out_, buffer, sizeof buffer);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
                return false; // the pipeline ended
            if (got > 0) {
                const auto answers = std::count(buffer, buffer + got, '\0');
                if (answers > 0)
                    lastAnswer = Clock::now();
                nuls += answers;
                reply.append(buffer, got);
            }
        }
    }
    // Exactly one answer per text, and nothing after the last.
    return nuls == count && reply.endsWith('\0');
}

std::optional<QStringList> ApertiumPipe::translate(const QStringList &texts, Clock::time_point deadline,
                                                   std::chrono::milliseconds stallLimit)
{
    if (texts.isEmpty())
        return QStringList();
    std::lock_guard lock(mutex_);
    busy_ = true;
    const auto idle = qScopeGuard([this] { busy_ = false; });
    QByteArray request;
    // An empty format block closes each text: without it, the engine drops
    // a full stop at the very end.
    for (const QString &text : texts)
        request += escaped(text) + "[]" + '\0';

    // A pipeline that died is started anew, once per call.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (const pid_t pid = pid_.load(); pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == pid) {
            // Reaped already: what is left of its group goes.
            ::kill(-pid, SIGKILL);
            pid_ = 0;
            closeFd(in_);
            closeFd(out_);
        }
        if (pid_.load() == 0) {
            // One that could not answer at all is not tried again at once.
            if (Clock::now() < brokenUntil_ || !start())
                return std::nullopt;
            fresh_ = true;
        }
        QByteArray reply;
        bool stuck = false;
        const bool answered = exchange(request, texts.size(), reply, deadline, stallLimit, stuck);
        if (!answered && !stuck && fresh_)
            brokenUntil_ = Clock::now() + std::chrono::seconds(30);
        fresh_ = false;
        if (answered) {
            QStringList out;
            out.reserve(texts.size());
            qsizetype from = 0;
            for (qsizetype end = reply.indexOf('\0'); end >= 0; from = end + 1, end = reply.indexOf('\0', from))
                out.append(decoded(QByteArrayView(reply).sliced(from, end - from), texts[out.size()]));
            return out;
        }
        // Its state is unknown now: it goes, and a late answer with it. The
        // same texts would only get stuck again.
        stop();
        if (stuck || Clock::now() >= deadline)
            break;
    }
    return std::nullopt;
}

TranslationEngine::TranslationEngine(Options options, TranslationStore *store, const TranslationMemory *memory)
    : options_(std::move(options)), store_(store), memory_(memory)
{
}

void TranslationEngine::remember(const QString &target, const QString &text, const QString &translation)
{
    const qsizetype size = target.size() + text.size() + translation.size();
    if (cachedCharacters_ + size > options_.cachedCharacters) {
        cache_.clear();
        cachedCharacters_ = 0;
    }
    cache_[target].insert(text, translation);
    cachedCharacters_ += size;
}

namespace {

// The Apertium mode of a target, installed or not. Debian ships these pairs
// from Spanish.
const QHash<QString, QString> &pairs()
{
    static const QHash<QString, QString> modes = {
        {QStringLiteral("en"), QStringLiteral("spa-eng")}, {QStringLiteral("fr"), QStringLiteral("es-fr")},
        {QStringLiteral("pt"), QStringLiteral("es-pt")},   {QStringLiteral("ca"), QStringLiteral("spa-cat")},
        {QStringLiteral("it"), QStringLiteral("spa-ita")},
    };
    return modes;
}

QString pairFor(const QString &target)
{
    return pairs().value(target.section(u'-', 0, 0).toLower());
}

} // namespace

QString TranslationEngine::modeFor(const QString &target) const
{
    const QString mode = pairFor(target);
    if (mode.isEmpty() || !QFile::exists(options_.modesDir + u'/' + mode + QStringLiteral(".mode")))
        return {};
    return mode;
}

std::unique_ptr<ApertiumPipe> TranslationEngine::newPipe(const QString &modeFile, bool lowPriority)
{
    // Unknown words marked (-g), the marks come off in decoding; the mode's
    // tools in null-flush mode.
    QStringList command = {QStringLiteral("bash"), QStringLiteral("-c"),
                           QStringLiteral("export LC_ALL=C.UTF-8; eval \"$(apertium-wblank-mode -z \"$0\")\""),
                           modeFile, QStringLiteral("-g"), QString()};
    // Background work runs only on processors nothing else wants: under the
    // idle policy a client's request served meanwhile takes the processor at
    // once, which the lowest nice value alone does not promise.
    if (lowPriority)
        command = QStringList{QStringLiteral("chrt"), QStringLiteral("--idle"), QStringLiteral("0"),
                              QStringLiteral("nice"), QStringLiteral("-n"), QStringLiteral("19")} +
                  command;
    return std::make_unique<ApertiumPipe>(command);
}

std::vector<std::unique_ptr<ApertiumPipe>> *TranslationEngine::pipesFor(const QString &mode)
{
    std::lock_guard lock(mutex_);
    auto &pipes = pipes_[mode];
    if (pipes.empty()) {
        for (int i = 0; i < std::max(options_.pipesPerTarget, 1); ++i)
            pipes.push_back(newPipe(options_.modesDir + u'/' + mode + QStringLiteral(".mode"), false));
    }
    return &pipes;
}

std::vector<std::optional<QString>> TranslationEngine::runOn(ApertiumPipe &pipe, const QStringList &texts,
                                                             Clock::time_point deadline) const
{
    std::vector<std::optional<QString>> out(std::size_t(texts.size()));
    qsizetype begin = 0;
    while (begin < texts.size() && Clock::now() < deadline) {
        qsizetype end = begin;
        qsizetype characters = 0;
        while (end < texts.size() && (end == begin || characters + texts[end].size() <= kExchangeCharacters))
            characters += texts[end++].size();
        const QStringList part = texts.mid(begin, end - begin);
        if (const std::optional<QStringList> got = pipe.translate(part, deadline, options_.stallLimit)) {
            for (qsizetype i = 0; i < part.size(); ++i)
                out[std::size_t(begin + i)] = got->at(i);
        } else if (part.size() > 1) {
            // One text that fails must not cost the others theirs: each
            // goes again on its own.
            for (qsizetype i = 0; i < part.size() && Clock::now() < deadline; ++i) {
                if (const std::optional<QStringList> one = pipe.translate({part[i]}, deadline, options_.stallLimit))
                    out[std::size_t(begin + i)] = one->front();
            }
        }
        begin = end;
    }
    return out;
}

std::vector<std::optional<QString>> TranslationEngine::run(const QString &mode, const QStringList &texts,
                                                           Clock::time_point deadline)
{
    // Work the engine does for a request comes before the start-up work.
    const RequestScope request(*this);
    auto &pipes = *pipesFor(mode);
    // An idle pipeline first, else the next in turn.
    std::size_t first = next_++ % pipes.size();
    for (std::size_t i = 0; i < pipes.size(); ++i) {
        if (!pipes[(first + i) % pipes.size()]->busy()) {
            first = (first + i) % pipes.size();
            break;
        }
    }
    // A long list goes in parts across the pipelines at once.
    constexpr qsizetype kSmallestPart = 16;
    const qsizetype parts =
        std::clamp<qsizetype>((texts.size() + kSmallestPart - 1) / kSmallestPart, 1, qsizetype(pipes.size()));
    if (parts == 1)
        return runOn(*pipes[first], texts, deadline);
    std::vector<std::optional<QString>> out(std::size_t(texts.size()));
    const auto runPart = [&](qsizetype part) {
        const qsizetype from = texts.size() * part / parts;
        const qsizetype to = texts.size() * (part + 1) / parts;
        const std::vector<std::optional<QString>> got =
            runOn(*pipes[(first + std::size_t(part)) % pipes.size()], texts.mid(from, to - from), deadline);
        std::move(got.begin(), got.end(), out.begin() + from);
    };
    std::vector<std::thread> helpers;
    for (qsizetype part = 1; part < parts; ++part)
        helpers.emplace_back(runPart, part);
    runPart(0);
    for (std::thread &helper : helpers)
        helper.join();
    return out;
}

std::optional<QString> TranslationEngine::known(const QString &text, const QString &target)
{
    return std::move(known(QStringList{text}, target).front());
}

std::vector<std::optional<QString>> TranslationEngine::known(const QStringList &texts, const QString &target)
{
    std::vector<std::optional<QString>> out(std::size_t(texts.size()));
    const bool paired = !pairFor(target).isEmpty();
    // What the engine worked out is looked up under one lock, after the rest.
    std::vector<qsizetype> worked;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString &text = texts[i];
        // Blank (what trimmed() empties), found without a copy.
        if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); })) {
            out[std::size_t(i)] = text;
            continue;
        }
        if (memory_) {
            if (std::optional<QString> written = memory_->find(target, text)) {
                out[std::size_t(i)] = std::move(written);
                continue;
            }
        }
        if (!paired)
            out[std::size_t(i)] = text;
        else
            worked.push_back(i);
    }
    if (worked.empty())
        return out;
    std::lock_guard lock(mutex_);
    const auto cached = cache_.constFind(target);
    if (cached == cache_.constEnd())
        return out;
    for (const qsizetype i : worked) {
        const auto found = cached->constFind(texts[i]);
        if (found != cached->constEnd())
            out[std::size_t(i)] = *found;
    }
    return out;
}

QStringList TranslationEngine::translate(const QStringList &texts, const QString &target, const Keeping &keeping)
{
    const auto deadline = Clock::now() + options_.replyLimit;
    // Beyond the translation memory, nothing to look for without a pair;
    // kept translations answer even while a pair is not installed, though.
    const bool paired = !pairFor(target).isEmpty();

    // Known translations first; each other text goes to the engine once.
    QStringList out = texts;
    QStringList missing;
    QHash<QString, QList<qsizetype>> places;
    {
        std::lock_guard lock(mutex_);
        const auto cached = cache_.constFind(target);
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (texts[i].trimmed().isEmpty())
                continue;
            if (memory_) {
                if (std::optional<QString> written = memory_->find(target, texts[i])) {
                    out[i] = std::move(*written);
                    continue;
                }
            }
            if (!paired)
                continue;
            if (cached != cache_.constEnd()) {
                const auto known = cached->constFind(texts[i]);
                if (known != cached->constEnd()) {
                    out[i] = *known;
                    continue;
                }
            }
            auto &at = places[texts[i]];
            if (at.isEmpty())
                missing.append(texts[i]);
            at.append(i);
        }
    }
    if (missing.isEmpty())
        return out;

    if (store_) {
        std::vector<std::optional<TranslationStore::Kept>> kept;
        try {
            kept = store_->find(target, missing, keeping.owner);
        } catch (const std::exception &e) {
            qWarning("cannot read kept translations: %s", e.what());
        }
        if (kept.size() == std::size_t(missing.size())) {
            QStringList left;
            std::lock_guard lock(mutex_);
            for (qsizetype m = 0; m < missing.size(); ++m) {
                const std::optional<TranslationStore::Kept> &found = kept[std::size_t(m)];
                if (!found) {
                    left.append(missing[m]);
                    continue;
                }
                for (const qsizetype i : places.value(missing[m]))
                    out[i] = found->translation;
                // The memory answers anyone: a user's own stays in the store.
                if (found->shared)
                    remember(target, missing[m], found->translation);
            }
            missing = left;
        }
        if (missing.isEmpty())
            return out;
    }

    const QString mode = modeFor(target);
    if (mode.isEmpty())
        return out;
    const std::vector<std::optional<QString>> translated = run(mode, missing, deadline);

    // What failed stays as it is and is not kept; the rest is kept as the
    // caller says.
    QStringList shared, sharedOut, owned, ownedOut;
    for (qsizetype m = 0; m < missing.size(); ++m) {
        const std::optional<QString> &translation = translated[std::size_t(m)];
        if (!translation)
            continue;
        for (const qsizetype i : places.value(missing[m]))
            out[i] = *translation;
        if (!keeping.shared || keeping.shared(missing[m])) {
            shared.append(missing[m]);
            sharedOut.append(*translation);
        } else if (keeping.owner) {
            owned.append(missing[m]);
            ownedOut.append(*translation);
        }
    }
    if (store_) {
        try {
            store_->keep(target, shared, sharedOut, std::nullopt);
            store_->keep(target, owned, ownedOut, keeping.owner);
        } catch (const std::exception &e) {
            qWarning("cannot keep translations: %s", e.what());
        }
    }
    std::lock_guard lock(mutex_);
    for (qsizetype m = 0; m < shared.size(); ++m)
        remember(target, shared[m], sharedOut[m]);
    return out;
}

std::vector<std::optional<QString>> TranslationEngine::keptFor(const QStringList &texts, const QString &target,
                                                               qint64 user)
{
    std::vector<std::optional<QString>> out(std::size_t(texts.size()));
    if (!store_ || texts.isEmpty())
        return out;
    std::vector<std::optional<TranslationStore::Kept>> kept;
    try {
        kept = store_->find(target, texts, user);
    } catch (const std::exception &e) {
        qWarning("cannot read kept translations: %s", e.what());
        return out;
    }
    if (kept.size() != out.size())
        return out;
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (!kept[i])
            continue;
        out[i] = kept[i]->translation;
        if (kept[i]->shared)
            remember(target, texts[qsizetype(i)], kept[i]->translation);
    }
    return out;
}

void TranslationEngine::preload()
{
    if (!store_)
        return;
    try {
        store_->forEach([this](const QString &target, const QString &source, const QString &translation) {
            std::lock_guard lock(mutex_);
            remember(target, source, translation);
        });
    } catch (const std::exception &e) {
        qWarning("cannot read kept translations: %s", e.what());
    }
}

TranslationEngine::RequestScope::RequestScope(TranslationEngine &engine) : engine_(engine)
{
    ++engine_.requestsRunning_;
}

TranslationEngine::RequestScope::~RequestScope()
{
    engine_.lastRequestEnd_ = Clock::now().time_since_epoch().count();
    --engine_.requestsRunning_;
}

bool TranslationEngine::quiet() const
{
    // A client's requests come one after another: the pause between two is
    // not the end of them.
    constexpr auto kCalm = std::chrono::milliseconds(500);
    return requestsRunning_.load() == 0 &&
           Clock::now() - Clock::time_point(Clock::duration(lastRequestEnd_.load())) >= kCalm;
}

qsizetype TranslationEngine::warm(const QStringList &texts, int workers, const std::atomic<bool> &stop)
{
    // Parts small enough that neither a stop nor a request that comes is
    // kept waiting long.
    constexpr qsizetype kPart = 16;
    constexpr qsizetype kLookups = 1024;
    struct Job {
        QString target;
        QString modeFile;
        QStringList texts;
    };
    // It begins after a quiet moment: the clients that come as the server
    // starts are served first.
    lastRequestEnd_ = Clock::now().time_since_epoch().count();
    while (!quiet() && !stop.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::vector<Job> jobs;
    QStringList unique = texts;
    unique.removeDuplicates();
    QStringList targets = pairs().keys();
    targets.sort();
    for (const QString &target : std::as_const(targets)) {
        const QString mode = modeFor(target);
        if (mode.isEmpty())
            continue;
        QStringList missing;
        // In parts, so that a request's lookups never wait long for the lock,
        // and none while requests are served.
        for (qsizetype from = 0; from < unique.size() && !stop.load(); from += kLookups) {
            while (!quiet() && !stop.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const QStringList part = unique.mid(from, kLookups);
            const std::vector<std::optional<QString>> found = known(part, target);
            for (qsizetype i = 0; i < part.size(); ++i) {
                if (!found[std::size_t(i)])
                    missing.append(part[i]);
            }
        }
        for (qsizetype from = 0; from < missing.size(); from += kPart)
            jobs.push_back({target, options_.modesDir + u'/' + mode + QStringLiteral(".mode"), missing.mid(from, kPart)});
    }
    if (jobs.empty())
        return 0;

    std::atomic<std::size_t> next{0};
    std::atomic<qsizetype> done{0};
    const auto work = [&] {
        std::map<QString, std::unique_ptr<ApertiumPipe>> pipes; // per mode file
        while (!stop.load()) {
            const std::size_t at = next++;
            if (at >= jobs.size())
                break;
            const Job &job = jobs[at];
            while (!quiet() && !stop.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // A request may have asked for some meanwhile.
            QStringList left;
            const std::vector<std::optional<QString>> found = known(job.texts, job.target);
            for (qsizetype i = 0; i < job.texts.size(); ++i) {
                if (!found[std::size_t(i)])
                    left.append(job.texts[i]);
            }
            if (left.isEmpty())
                continue;
            auto &pipe = pipes[job.modeFile];
            if (!pipe)
                pipe = newPipe(job.modeFile, true);
            const std::vector<std::optional<QString>> got = runOn(*pipe, left, Clock::now() + options_.replyLimit);
            QStringList from, to;
            for (qsizetype i = 0; i < left.size(); ++i) {
                if (got[std::size_t(i)]) {
                    from.append(left[i]);
                    to.append(*got[std::size_t(i)]);
                }
            }
            if (store_) {
                try {
                    store_->keep(job.target, from, to, std::nullopt);
                } catch (const std::exception &e) {
                    qWarning("cannot keep translations: %s", e.what());
                }
            }
            std::lock_guard lock(mutex_);
            for (qsizetype i = 0; i < from.size(); ++i)
                remember(job.target, from[i], to[i]);
            done += from.size();
        }
    };
    std::vector<std::thread> helpers;
    for (int i = 1; i < std::min<int>(std::max(workers, 1), int(jobs.size())); ++i)
        helpers.emplace_back(work);
    work();
    for (std::thread &helper : helpers)
        helper.join();
    return done.load();
}

std::vector<pid_t> TranslationEngine::processGroups(const QString &target)
{
    std::vector<pid_t> groups;
    const QString mode = modeFor(target);
    if (mode.isEmpty())
        return groups;
    for (const auto &pipe : *pipesFor(mode)) {
        if (const pid_t group = pipe->processGroup(); group > 0)
            groups.push_back(group);
    }
    return groups;
}

} // namespace trevalo::server
