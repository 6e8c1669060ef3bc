#include "backend.h"

#include <QFile>
#include <QHttpServerResponse>

#include <nlohmann/json.hpp>

namespace trevalo::server {

using Json = nlohmann::ordered_json;

namespace {

QHttpServerResponse jsonResponse(const Json &body,
                                 QHttpServerResponse::StatusCode status = QHttpServerResponse::StatusCode::Ok)
{
    return QHttpServerResponse(QByteArrayLiteral("application/json; charset=UTF-8"),
                               QByteArray::fromStdString(body.dump()), status);
}

} // namespace

Backend::Backend(BackendOptions options) : options_(std::move(options))
{
    addRoutes();
}

quint16 Backend::start()
{
    QDir dir(options_.dataDir);
    if (!dir.mkpath(QStringLiteral("."))) {
        error_ = QStringLiteral("cannot create the data folder %1").arg(options_.dataDir);
        return 0;
    }
    QFile::setPermissions(dir.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const quint16 port = http_.listen(options_.address, options_.port);
    if (port == 0)
        error_ = QStringLiteral("cannot listen on %1:%2").arg(options_.address.toString()).arg(options_.port);
    return port;
}

void Backend::addRoutes()
{
    http_.route(QStringLiteral("/wp-json/custom/v1/status"), QHttpServerRequest::Method::Get,
                [](const QHttpServerRequest &) {
                    return jsonResponse(Json{
                        {"version", TREVALO_SERVER_APP_VERSION},
                        {"status", 1},
                        {"isAdmin", false},
                        {"exercise_count", 0},
                        {"food_count", 0},
                    });
                });
}

} // namespace trevalo::server
