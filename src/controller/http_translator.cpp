#include "controller/http_translator.h"

#include "api/api_error.h"
#include "api/http_client.h"

namespace trevalo {

QCoro::Task<QString> HttpTranslator::translate(QString text, QString from, QString to)
{
    http::Request request;
    request.verb = http::Verb::Post;
    request.url = serviceUrl_.toUtf8();
    request.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    request.bodyKind = http::Request::BodyKind::Json;
    request.json = Json{{"q", text.toStdString()}, {"source", from.toStdString()}, {"target", to.toStdString()}};

    const http::Reply reply = co_await http::send(std::move(request));
    if (reply.status != 200)
        throw ApiError(QStringLiteral("Translation failed: %1").arg(reply.status));
    const Json body = reply.json();
    const auto it = body.is_object() ? body.find("translatedText") : body.end();
    if (it == body.end() || !it->is_string())
        throw ApiError(QStringLiteral("Translation reply without a text"));
    co_return QString::fromStdString(it->get<std::string>());
}

} // namespace trevalo
