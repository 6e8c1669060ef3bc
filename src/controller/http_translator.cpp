#include "controller/http_translator.h"

#include "api/api_error.h"
#include "api/http_client.h"
#include "controller/signal_waiter.h"
#include "model/json_plain.h"
#include "model/json_text.h"

#include <QLoggingCategory>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <optional>

namespace trevalo {

namespace {

Q_LOGGING_CATEGORY(lcTranslation, "trevalo.translation")

// The texts [first, first + count) of one call.
struct Batch {
    qsizetype first = 0;
    qsizetype count = 0;
};

// What the batches of one translation share while they run. Texts come in
// parts; each part fills batches, and a full batch is sent as soon as fewer
// than the bounded number are in flight.
struct Call {
    QString url;
    QString from;
    QString to;
    HttpTranslator::Limits limits;
    QStringList texts;
    // Batches ready to go, in the order they go; next is the first not sent.
    std::vector<Batch> batches;
    std::size_t next = 0;
    // The batch being filled, and its characters.
    Batch open;
    qsizetype openCharacters = 0;
    int running = 0;
    // The route is not there, or the answers are no longer wanted: no
    // further batch goes.
    bool ended = false;
    Translations answers;
};

// The route is not there or not for us: no batch would fare better.
class RouteMissing : public ApiError {
public:
    using ApiError::ApiError;
};

// The service is busy or failing: the same batch may fare better later.
class ServiceBusy : public ApiError {
public:
    ServiceBusy(const QString &message, std::chrono::seconds askedWait = {}) : ApiError(message), askedWait_(askedWait)
    {
    }
    std::chrono::seconds askedWait() const { return askedWait_; }

private:
    std::chrono::seconds askedWait_;
};

// Retry-After in seconds; its date form is not used.
std::chrono::seconds askedWait(const QByteArray &retryAfter)
{
    bool ok = false;
    const qint64 seconds = retryAfter.trimmed().toLongLong(&ok);
    return ok && seconds > 0 ? std::chrono::seconds(seconds) : std::chrono::seconds(0);
}

// The texts of a reply written plainly, as services write it:
// {"translatedText":[texts]} or {"translatedText":text}, texts without
// escapes. Nothing for any other reply, which is read whole, within bounds:
// this is only the quick way to the same texts.
struct PlainTexts {
    bool list = false;
    QStringList texts;
};

std::optional<PlainTexts> plainTranslatedTexts(const QByteArray &utf8)
{
    wire::PlainJson in(utf8);
    PlainTexts plain;
    if (!in.take('{') || !in.key("translatedText") || !in.textOrList(plain.texts, plain.list) || !in.take('}') ||
        !in.atEnd())
        return std::nullopt;
    return plain;
}

QString fromWire(const Json &text)
{
    const std::string &utf8 = text.get_ref<const std::string &>();
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// The texts of a translation reply, as many as asked for; throws when the
// reply has another shape.
QStringList translatedTexts(const http::Reply &reply, bool single, qsizetype count)
{
    if (std::optional<PlainTexts> plain = plainTranslatedTexts(reply.utf8())) {
        if (single ? !plain->list : plain->list && plain->texts.size() == count)
            return std::move(plain->texts);
    }
    const Json body = reply.json();
    const auto it = body.is_object() ? body.find("translatedText") : body.end();
    if (it == body.end())
        throw ApiError(QStringLiteral("Translation reply without a text"));
    QStringList out;
    if (single && it->is_string()) {
        out << fromWire(*it);
    } else if (!single && it->is_array() && it->size() == std::size_t(count)) {
        for (const Json &item : *it) {
            if (!item.is_string())
                throw ApiError(QStringLiteral("Translation reply with a value that is no text"));
            out << fromWire(item);
        }
    } else {
        throw ApiError(QStringLiteral("Translation reply of another shape than the request"));
    }
    return out;
}

// {"q": text or [texts], "source": from, "target": to}, written at once.
QByteArray translationRequest(const QStringList &texts, const QString &from, const QString &to)
{
    QByteArray body;
    qsizetype characters = 0;
    for (const QString &text : texts)
        characters += text.size();
    body.reserve(characters * 2 + texts.size() * 3 + 64);
    body += "{\"q\":";
    wire::appendJsonTextOrList(body, texts, texts.size() != 1);
    body += ",\"source\":";
    wire::appendJsonText(body, from);
    body += ",\"target\":";
    wire::appendJsonText(body, to);
    body += '}';
    return body;
}

// Sends one batch; throws when its answer cannot be used, by what the answer
// says (see HttpTranslator).
QCoro::Task<QStringList> sendBatch(QString url, QStringList texts, QString from, QString to,
                                   std::chrono::milliseconds replyLimit)
{
    const bool single = texts.size() == 1;
    http::Request request;
    request.verb = http::Verb::Post;
    request.url = url.toUtf8();
    request.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    request.bodyKind = http::Request::BodyKind::JsonText;
    request.jsonText = translationRequest(texts, from, to);
    request.timeout = replyLimit;
    request.maxReplyBytes = http::kListReplyBytes;

    http::Reply reply;
    try {
        reply = co_await http::send(std::move(request));
    } catch (const NetworkError &e) {
        throw ServiceBusy(e.message());
    }
    const int status = reply.status;
    if (status == 408 || status == 429 || status >= 500)
        throw ServiceBusy(QStringLiteral("Translation service busy or failing: %1").arg(status),
                          askedWait(reply.retryAfter));
    if (status == 401 || status == 403 || status == 404 || status == 405 || (status >= 300 && status < 400))
        throw RouteMissing(QStringLiteral("No translation route here: %1").arg(status));
    if (status != 200)
        throw ApiError(QStringLiteral("Translation refused: %1").arg(status));
    co_return translatedTexts(reply, single, texts.size());
}

// The wait before asking a busy service again for the given time; nothing
// when the service asks for longer than the longest wait (no passing
// overload, then).
std::optional<std::chrono::milliseconds> busyWait(const HttpTranslator::Limits &limits, int attempt,
                                                  std::chrono::seconds asked)
{
    if (asked > limits.longestBusyWait)
        return std::nullopt;
    std::chrono::milliseconds wait = limits.firstBusyWait;
    for (int i = 0; i < attempt && wait < limits.longestBusyWait; ++i)
        wait *= 2;
    return std::min(std::max<std::chrono::milliseconds>(wait, asked), limits.longestBusyWait);
}

// Takes the next batch not yet sent until none is left or the route is found
// missing. A batch the service refused goes again in two halves, down to
// single texts, so that a text it fails on costs only its own translation; a
// busy service is asked again for the same batch a few times.
QCoro::Task<void> runBatches(std::shared_ptr<Call> call)
{
    ++call->running;
    while (!call->ended && call->next < call->batches.size()) {
        const Batch batch = call->batches[call->next++];
        for (int attempt = 0;; ++attempt) {
            // What came of this try; the wait happens outside the handler.
            std::optional<std::chrono::milliseconds> askAgainAfter;
            try {
                QStringList answer = co_await sendBatch(call->url, call->texts.mid(batch.first, batch.count),
                                                        call->from, call->to, call->limits.replyLimit);
                for (qsizetype i = 0; i < batch.count; ++i)
                    call->answers[std::size_t(batch.first + i)] = std::move(answer[i]);
            } catch (const RouteMissing &e) {
                if (!call->ended)
                    qCWarning(lcTranslation) << "No translations this time:" << e.what();
                call->ended = true;
            } catch (const ServiceBusy &e) {
                if (attempt < call->limits.busyRetries && !call->ended)
                    askAgainAfter = busyWait(call->limits, attempt, e.askedWait());
                if (askAgainAfter) {
                    qCInfo(lcTranslation) << e.what() << "- asking again in" << askAgainAfter->count() << "ms";
                } else {
                    qCWarning(lcTranslation) << "A batch of" << batch.count << "texts stays untranslated:" << e.what();
                }
            } catch (const std::exception &e) {
                if (batch.count > 1) {
                    const qsizetype half = batch.count / 2;
                    call->batches.push_back(Batch{batch.first, half});
                    call->batches.push_back(Batch{batch.first + half, batch.count - half});
                } else {
                    qCWarning(lcTranslation) << "A text stays untranslated:" << e.what();
                }
            }
            if (!askAgainAfter)
                break;
            co_await waitFor(*askAgainAfter);
            if (call->ended)
                break;
        }
    }
    --call->running;
}

class HttpFeed final : public TranslationFeed {
public:
    explicit HttpFeed(std::shared_ptr<Call> call) : call_(std::move(call)) {}

    void add(QStringList texts) override
    {
        Call &call = *call_;
        if (call.ended)
            return;
        for (QString &text : texts) {
            const qsizetype length = text.size();
            if (call.open.count > 0 && (call.open.count >= call.limits.textsPerBatch ||
                                        call.openCharacters + length > call.limits.charactersPerBatch))
                closeBatch();
            ++call.open.count;
            call.openCharacters += length;
            call.texts << std::move(text);
        }
        call.answers.resize(std::size_t(call.texts.size()));
        startRunners();
    }

    QCoro::Task<Translations> finish() override
    {
        closeBatch();
        startRunners();
        // Runners start and end as parts come; the ones still running end
        // once no batch is left.
        std::vector<QCoro::Task<void>> running = std::move(runners_);
        for (QCoro::Task<void> &runner : running)
            co_await std::move(runner);
        co_return std::move(call_->answers);
    }

    void abandon() override { call_->ended = true; }

private:
    void closeBatch()
    {
        Call &call = *call_;
        if (call.open.count > 0)
            call.batches.push_back(call.open);
        call.open = Batch{call.texts.size(), 0};
        call.openCharacters = 0;
    }

    void startRunners()
    {
        Call &call = *call_;
        std::erase_if(runners_, [](const QCoro::Task<void> &runner) { return runner.isReady(); });
        // Each runner takes a batch at once.
        while (!call.ended && call.running < std::max(call.limits.batchesInFlight, 1) &&
               call.next < call.batches.size())
            runners_.push_back(runBatches(call_));
    }

    std::shared_ptr<Call> call_;
    std::vector<QCoro::Task<void>> runners_;
};

// Answers every text as it was given, asking nothing.
class UnaskedFeed final : public TranslationFeed {
public:
    explicit UnaskedFeed(bool keepTexts) : keepTexts_(keepTexts) {}
    void add(QStringList texts) override
    {
        for (QString &text : texts)
            answers_.push_back(keepTexts_ ? std::optional(std::move(text)) : std::nullopt);
    }
    QCoro::Task<Translations> finish() override { co_return std::move(answers_); }
    void abandon() override {}

private:
    bool keepTexts_;
    Translations answers_;
};

} // namespace

std::shared_ptr<TranslationFeed> HttpTranslator::feed(QString from, QString to)
{
    // Nothing to translate into the texts' own language.
    if (from == to)
        return std::make_shared<UnaskedFeed>(true);
    // Nowhere to ask.
    const QUrl url(serviceUrl_);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        qCWarning(lcTranslation) << "No translation service at" << serviceUrl_;
        return std::make_shared<UnaskedFeed>(false);
    }
    auto call = std::make_shared<Call>();
    call->url = serviceUrl_;
    call->from = std::move(from);
    call->to = std::move(to);
    call->limits = limits_;
    return std::make_shared<HttpFeed>(std::move(call));
}

QCoro::Task<Translations> HttpTranslator::translate(QStringList texts, QString from, QString to)
{
    const std::shared_ptr<TranslationFeed> all = feed(std::move(from), std::move(to));
    all->add(std::move(texts));
    co_return co_await all->finish();
}

} // namespace trevalo
