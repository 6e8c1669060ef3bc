#include "controller/http_translator.h"

#include "api/api_error.h"
#include "api/http_client.h"

#include <QLoggingCategory>

#include <memory>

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
    std::chrono::milliseconds replyLimit{};
    std::size_t next = 0;
    Translations answers;
};

// The service is busy (429, 503): smaller batches would fare no better.
class ServiceBusy : public ApiError {
public:
    using ApiError::ApiError;
};

QString fromWire(const Json &text)
{
    const std::string &utf8 = text.get_ref<const std::string &>();
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Sends one batch; throws when its answer cannot be used.
QCoro::Task<QStringList> sendBatch(QString url, QStringList texts, QString from, QString to,
                                   std::chrono::milliseconds replyLimit)
{
    const bool single = texts.size() == 1;
    Json q;
    if (single) {
        q = texts.front().toStdString();
    } else {
        q = Json::array();
        q.get_ref<Json::array_t &>().reserve(std::size_t(texts.size()));
        for (const QString &text : texts)
            q.push_back(text.toStdString());
    }
    http::Request request;
    request.verb = http::Verb::Post;
    request.url = url.toUtf8();
    request.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    request.bodyKind = http::Request::BodyKind::Json;
    request.json = Json{{"q", std::move(q)}, {"source", from.toStdString()}, {"target", to.toStdString()}};
    request.timeout = replyLimit;

    const http::Reply reply = co_await http::send(std::move(request));
    if (reply.status == 429 || reply.status == 503)
        throw ServiceBusy(QStringLiteral("Translation service busy: %1").arg(reply.status));
    if (reply.status != 200)
        throw ApiError(QStringLiteral("Translation failed: %1").arg(reply.status));
    const Json body = reply.json();
    const auto it = body.is_object() ? body.find("translatedText") : body.end();
    if (it == body.end())
        throw ApiError(QStringLiteral("Translation reply without a text"));
    QStringList out;
    if (single && it->is_string()) {
        out << fromWire(*it);
    } else if (!single && it->is_array() && it->size() == std::size_t(texts.size())) {
        for (const Json &item : *it) {
            if (!item.is_string())
                throw ApiError(QStringLiteral("Translation reply with a value that is no text"));
            out << fromWire(item);
        }
    } else {
        throw ApiError(QStringLiteral("Translation reply of another shape than the request"));
    }
    co_return out;
}

// Takes the next batch not yet sent until none is left. A batch the service
// could not translate goes again in two halves, down to single texts, so that
// a text it fails on costs only its own translation; when the service cannot
// be reached or is busy, smaller batches would fail alike.
QCoro::Task<void> runBatches(std::shared_ptr<Call> call)
{
    while (call->next < call->batches.size()) {
        const Batch batch = call->batches[call->next++];
        try {
            QStringList answer = co_await sendBatch(call->url, call->texts.mid(batch.first, batch.count), call->from,
                                                    call->to, call->replyLimit);
            for (qsizetype i = 0; i < batch.count; ++i)
                call->answers[std::size_t(batch.first + i)] = std::move(answer[i]);
        } catch (const NetworkError &e) {
            qCWarning(lcTranslation) << "A batch of" << batch.count << "texts stays untranslated:" << e.what();
        } catch (const ServiceBusy &e) {
            qCWarning(lcTranslation) << "A batch of" << batch.count << "texts stays untranslated:" << e.what();
        } catch (const std::exception &e) {
            if (batch.count > 1) {
                const qsizetype half = batch.count / 2;
                call->batches.push_back(Batch{batch.first, half});
                call->batches.push_back(Batch{batch.first + half, batch.count - half});
            } else {
                qCWarning(lcTranslation) << "A text stays untranslated:" << e.what();
            }
        }
    }
}

} // namespace

QCoro::Task<Translations> HttpTranslator::translate(QStringList texts, QString from, QString to)
{
    auto call = std::make_shared<Call>();
    call->url = serviceUrl_;
    call->from = std::move(from);
    call->to = std::move(to);
    call->batches = batchesOf(texts, limits_);
    call->replyLimit = limits_.replyLimit;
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
