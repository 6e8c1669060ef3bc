#include "controller/http_translator.h"

#include "api/api_error.h"
#include "api/http_client.h"
#include "controller/signal_waiter.h"
#include "model/json_bounded.h"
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

std::vector<Batch> batchesOf(const QStringList &texts, const HttpTranslator::Limits &limits)
{
    std::vector<Batch> batches;
    Batch current;
    qsizetype characters = 0;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const qsizetype length = texts.at(i).size();
        if (current.count > 0 &&
            (current.count >= limits.textsPerBatch || characters + length > limits.charactersPerBatch)) {
            batches.push_back(current);
            current = Batch{i, 0};
            characters = 0;
        }
        ++current.count;
        characters += length;
    }
    if (current.count > 0)
        batches.push_back(current);
    return batches;
}

// What the batches of one call share while they run.
struct Call {
    QString url;
    QString from;
    QString to;
    QStringList texts;
    std::vector<Batch> batches;
    HttpTranslator::Limits limits;
    std::size_t next = 0;
    // The route is not there: no further batch goes.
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

// Reads the texts of a translation reply straight from its JSON, within
// the bounds every reply is read with: {"translatedText": text} or
// {"translatedText": [text, ...]}; other members are passed over, and of a
// repeated member the last counts.
class TranslatedTexts {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    enum class Found { Nothing, Text, List, Other };

    bool null() { return value(); }
    bool boolean(bool) { return value(); }
    bool number_integer(number_integer_t) { return value(); }
    bool number_unsigned(number_unsigned_t) { return value(); }
    bool number_float(number_float_t, const string_t &) { return value(); }
    bool binary(binary_t &) { return value(); }
    bool string(string_t &text)
    {
        if (nesting_.levels() == 1 && taking_) {
            found_ = Found::Text;
            texts_ = QStringList{QString::fromUtf8(text.data(), qsizetype(text.size()))};
        } else if (inList()) {
            ++elements_;
            texts_.append(QString::fromUtf8(text.data(), qsizetype(text.size())));
        }
        return true;
    }
    bool key(string_t &name)
    {
        if (!nesting_.member())
            return false;
        if (nesting_.levels() == 1)
            taking_ = objectAtTop_ && name == "translatedText";
        return true;
    }
    bool start_object(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(true); }
    bool end_array() { return close(); }
    template <typename Exception>
    bool parse_error(std::size_t, const std::string &, const Exception &error)
    {
        message_ = error.what();
        return false;
    }

    Found found() const { return found_; }
    // The texts found; of a list only the elements that are texts.
    QStringList &texts() { return texts_; }
    // The elements of the list found, texts or not.
    qsizetype elements() const { return elements_; }
    // Why the reply could not be read.
    const std::string &problem() const { return nesting_.problem().empty() ? message_ : nesting_.problem(); }

private:
    bool inList() const { return found_ == Found::List && listOpen_ && nesting_.levels() == 2; }
    bool value()
    {
        if (nesting_.levels() == 1 && taking_)
            found_ = Found::Other;
        else if (inList())
            ++elements_;
        return true;
    }
    bool open(bool array)
    {
        const std::size_t level = nesting_.levels();
        if (!nesting_.open())
            return false;
        if (level == 0) {
            objectAtTop_ = !array;
        } else if (level == 1 && taking_) {
            found_ = array ? Found::List : Found::Other;
            listOpen_ = array;
            texts_.clear();
            elements_ = 0;
        } else if (level == 2 && found_ == Found::List && listOpen_) {
            ++elements_;
        }
        return true;
    }
    bool close()
    {
        nesting_.close();
        if (nesting_.levels() == 1)
            listOpen_ = false;
        return true;
    }

    wire::JsonNesting nesting_;
    bool objectAtTop_ = false;
    bool taking_ = false; // the value that comes is the top object's "translatedText"
    bool listOpen_ = false;
    Found found_ = Found::Nothing;
    QStringList texts_;
    qsizetype elements_ = 0;
    std::string message_;
};

// The texts of a reply written plainly, as services write it:
// {"translatedText":[texts]} or {"translatedText":text}, texts without
// escapes. Nothing for any other reply, which the full reader then reads:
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

// The texts of a translation reply, as many as asked for; throws when the
// reply has another shape.
QStringList translatedTexts(const QByteArray &utf8, bool single, qsizetype count)
{
    if (std::optional<PlainTexts> plain = plainTranslatedTexts(utf8)) {
        if (single ? !plain->list : plain->list && plain->texts.size() == count)
            return std::move(plain->texts);
    }
    TranslatedTexts reader;
    if (!Json::sax_parse(utf8.constBegin(), utf8.constEnd(), &reader))
        throw ApiError(QStringLiteral("The reply is not JSON: %1").arg(QString::fromStdString(reader.problem())));
    using Found = TranslatedTexts::Found;
    if (reader.found() == Found::Nothing)
        throw ApiError(QStringLiteral("Translation reply without a text"));
    if (single && reader.found() == Found::Text)
        return std::move(reader.texts());
    if (!single && reader.found() == Found::List && reader.elements() == count) {
        if (reader.texts().size() != count)
            throw ApiError(QStringLiteral("Translation reply with a value that is no text"));
        return std::move(reader.texts());
    }
    throw ApiError(QStringLiteral("Translation reply of another shape than the request"));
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
    if (texts.size() == 1) {
        wire::appendJsonText(body, texts.front());
    } else {
        body += '[';
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (i > 0)
                body += ',';
            wire::appendJsonText(body, texts[i]);
        }
        body += ']';
    }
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
    co_return translatedTexts(reply.utf8(), single, texts.size());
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
}

} // namespace

QCoro::Task<Translations> HttpTranslator::translate(QStringList texts, QString from, QString to)
{
    // Nothing to translate into the texts' own language.
    if (from == to)
        co_return Translations(texts.cbegin(), texts.cend());
    // Nowhere to ask.
    const QUrl url(serviceUrl_);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        qCWarning(lcTranslation) << "No translation service at" << serviceUrl_;
        co_return Translations(std::size_t(texts.size()));
    }
    auto call = std::make_shared<Call>();
    call->url = serviceUrl_;
    call->from = std::move(from);
    call->to = std::move(to);
    call->batches = batchesOf(texts, limits_);
    call->limits = limits_;
    call->answers.resize(std::size_t(texts.size()));
    call->texts = std::move(texts);

    const std::size_t runners = std::min<std::size_t>(std::max(limits_.batchesInFlight, 1), call->batches.size());
    std::vector<QCoro::Task<void>> running;
    running.reserve(runners);
    for (std::size_t i = 0; i < runners; ++i)
        running.push_back(runBatches(call));
    for (QCoro::Task<void> &runner : running)
        co_await std::move(runner);
    co_return std::move(call->answers);
}

} // namespace trevalo
