#pragma once

#include <QDir>
#include <QHostAddress>
#include <QHttpServer>
#include <QString>

namespace trevalo::server {

struct BackendOptions {
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 0; // 0: any free port
    QString dataDir;
};

// The backend's routes on one HTTP server.
class Backend {
public:
    explicit Backend(BackendOptions options);

    // Opens the data folder and starts listening; the port actually bound,
    // or 0 with the reason in errorString().
    quint16 start();
    QString errorString() const { return error_; }

private:
    void addRoutes();

    BackendOptions options_;
    QHttpServer http_;
    QString error_;
};

} // namespace trevalo::server
