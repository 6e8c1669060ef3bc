#include "widget/kit/network_image_loader.h"

#include "controller/app_config.h"
#include "controller/global_variables.h"
#include "controller/signal_waiter.h"

#include <QAbstractNetworkCache>
#include <QCoreApplication>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUrl>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <memory>
#include <utility>

namespace trevalo {

namespace {

bool isWebScheme(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

bool isFetchableUrl(const QUrl &url)
{
    return url.isValid() && isWebScheme(url) && !url.host().isEmpty();
}

int portOf(const QUrl &url)
{
    return url.port(url.scheme().toLower() == u"https" ? 443 : 80);
}

// Same scheme, host and port.
bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().toLower() == b.scheme().toLower() && a.host().toLower() == b.host().toLower() &&
           portOf(a) == portOf(b);
}

// Our own backend serves some pictures (check photos) only to who may see
// them: the session token goes to its address, and never anywhere else.
bool isBackend(const QUrl &url)
{
    return sameOrigin(url, QUrl(backendBaseUrl()));
}

} // namespace

void NetworkImageLoader::keepFresh(const QUrl &address, bool isPicture)
{
    QAbstractNetworkCache *cache = manager_->cache();
    // Bytes that are no picture are not kept: the next load asks again.
    if (!isPicture) {
        cache->remove(address);
        return;
    }
    // A picture the server gave no lifetime is kept for a week; the cache
    // would otherwise never serve it.
    QNetworkCacheMetaData meta = cache->metaData(address);
    if (meta.isValid() && meta.saveToDisk() && !meta.expirationDate().isValid()) {
        meta.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(kDefaultLifetimeDays));
        cache->updateMetaData(meta);
    }
}

NetworkImageLoader::NetworkImageLoader(const QString &cacheDirectory)
    : manager_(new QNetworkAccessManager)
{
    auto *cache = new QNetworkDiskCache(manager_);
    cache->setCacheDirectory(cacheDirectory);
    manager_->setCache(cache);
}

NetworkImageLoader::~NetworkImageLoader()
{
    delete manager_;
}

namespace {

NetworkImageLoader *sharedLoader = nullptr;

// Runs in the application object's destructor, before it is gone: the
// manager's network thread must never outlive the application.
void dropSharedLoader()
{
    delete std::exchange(sharedLoader, nullptr);
}

} // namespace

NetworkImageLoader &NetworkImageLoader::shared()
{
    if (!sharedLoader) {
        sharedLoader = new NetworkImageLoader(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                                              QStringLiteral("/images"));
        qAddPostRoutine(dropSharedLoader);
    }
    return *sharedLoader;
}

bool NetworkImageLoader::isFetchable(const QString &url)
{
    return isFetchableUrl(QUrl(url));
}

QCoro::Task<QImage> NetworkImageLoader::load(QString url, Caching caching)
{
    const QUrl address(url);
    if (!isFetchableUrl(address))
        co_return QImage();

    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    if (caching == Caching::Disk) {
        // A stored picture is served while fresh, without asking the server.
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    } else {
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    }

    // A picture that stops arriving is given up.
    request.setTransferTimeout(kTransferTimeoutMs);

    const bool withToken = !globalToken.isEmpty() && isBackend(address);
    if (withToken)
        request.setRawHeader("Authorization", "Bearer " + globalToken.toUtf8());

    QNetworkReply *raw = manager_->get(request);
    // The manager goes with the application and takes its replies along.
    QPointer<QNetworkReply> reply(raw);
    const auto release = qScopeGuard([&reply] {
        if (reply)
            reply->deleteLater();
    });
    // Redirects stay on http and https and never leave https.
    // A request with the token is never redirected away from the backend.
    QObject::connect(raw, &QNetworkReply::redirected, raw, [raw, withToken](const QUrl &target) {
        const QUrl from = raw->url();
        const QUrl to = from.resolved(target);
        const bool downgrade = from.scheme().toLower() == u"https" && to.scheme().toLower() != u"https";
        const bool leavesBackend = withToken && !isBackend(to);
        if (isFetchableUrl(to) && !downgrade && !leavesBackend)
            Q_EMIT raw->redirectAllowed();
        else
            raw->abort();
    });
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [raw](qint64 received, qint64 total) {
        if (received > maxImageBytes || total > maxImageBytes)
            raw->abort();
    });

    // abort() emits finished() at once, from within one of the reply's own
    // signals; the waiter resumes this frame from the event loop.
    if (!raw->isFinished())
        co_await nextSignal(raw, &QNetworkReply::finished);

    if (!reply || raw->error() != QNetworkReply::NoError)
        co_return QImage();
    if (raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        co_return QImage();
    const QByteArray body = raw->read(maxImageBytes + 1);
    QImage image;
    if (body.size() <= maxImageBytes) {
        // Named, not a temporary of the awaited expression: the compiler
        // mishandles those across a suspension.
        std::function<QImage()> decode = [body] { return QImage::fromData(body); };
        image = co_await pictureWorkOffThread(std::move(decode));
    }
    if (caching == Caching::Disk && !raw->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool())
        keepFresh(address, !image.isNull());
    co_return image;
}

QCoro::Task<QImage> pictureWorkOffThread(std::function<QImage()> work)
{
    auto promise = std::make_shared<QPromise<QImage>>();
    QFuture<QImage> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        promise->addResult(work());
        promise->finish();
    });
    co_return co_await future;
}

} // namespace trevalo
