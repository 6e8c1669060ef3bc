#pragma once

#include <QImage>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

class QNetworkAccessManager;
class QUrl;

namespace trevalo {

// Fetches pictures by web address. Only "http" and "https" addresses are
// fetched (redirects included, and never from https down to http); any
// other address, a failed request, a status other than 200, a body over
// the size limit or bytes that are no image give a null image. Nothing is
// thrown. With the disk cache, a stored picture is served without asking
// the server while it is fresh: for the lifetime its server gave, else for
// kDefaultLifetimeDays. While signed in, requests to the backend's own
// address (scheme, host and port of backendBaseUrl) carry the session token
// and may not be redirected elsewhere; no other address ever gets it.
// Runs picture work (decoding, scaling) on the shared thread pool, so a
// large picture never holds up the interface; awaited, the result arrives
// on the thread that awaits it.
QCoro::Task<QImage> pictureWorkOffThread(std::function<QImage()> work);

class NetworkImageLoader {
public:
    enum class Caching {
        Disk, // served from the disk cache once fetched
        None, // always fetched, never stored
    };

    // The disk cache lives in cacheDirectory.
    explicit NetworkImageLoader(const QString &cacheDirectory);
    ~NetworkImageLoader();
    NetworkImageLoader(const NetworkImageLoader &) = delete;
    NetworkImageLoader &operator=(const NetworkImageLoader &) = delete;

    // The loader shared by the whole program, caching under the user's cache
    // folder ("images" in QStandardPaths::CacheLocation).
    static NetworkImageLoader &shared();

    // Whether an address is one this loader fetches.
    static bool isFetchable(const QString &url);

    static constexpr qint64 maxImageBytes = 32 * 1024 * 1024;
    // How long a picture without a lifetime from its server is served from
    // the disk cache.
    static constexpr int kDefaultLifetimeDays = 7;
    // A picture that sends nothing for this long is given up.
    static constexpr int kTransferTimeoutMs = 30000;

    QCoro::Task<QImage> load(QString url, Caching caching = Caching::Disk);

private:
    void keepFresh(const QUrl &address, bool isPicture);

    QNetworkAccessManager *manager_;
};

} // namespace trevalo
