#include "controller/picture_fetcher.h"
#include "controller/signal_waiter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QUrl>


#include <utility>

namespace trevalo {

namespace {

PictureFetchLimits limitsInForce;
QNetworkAccessManager *pictureManager = nullptr;

// Runs in the application object's destructor, before it is gone.
void dropManager()
{
    delete std::exchange(pictureManager, nullptr);
}

// Its own manager, apart from the backend client's.
QNetworkAccessManager &manager()
{
    if (!pictureManager) {
        pictureManager = new QNetworkAccessManager;
        pictureManager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        qAddPostRoutine(dropManager);
    }
    return *pictureManager;
}

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

} // namespace

PictureFetchLimits pictureFetchLimits()
{
    return limitsInForce;
}

void setPictureFetchLimits(PictureFetchLimits limits)
{
    limitsInForce = limits;
}

bool _isGif(const std::optional<QByteArray> &contentType)
{
    return contentType && contentType->toLower().contains("image/gif");
}

QByteArray _getFirstFrameBytes(const QByteArray &bytes)
{
    QBuffer input;
    input.setData(bytes);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input, "gif");
    const QImage frame = reader.read();
    if (frame.isNull())
        return {};
    QByteArray png;
    QBuffer output(&png);
    output.open(QIODevice::WriteOnly);
    if (!frame.save(&output, "PNG"))
        return {};
    return png;
}

QCoro::Task<QByteArray> getImageBytesFromUrl(QString url)
{
    const QUrl address(url.trimmed(), QUrl::StrictMode);
    if (!isWebAddress(address))
        co_return QByteArray();
    const PictureFetchLimits limits = limitsInForce;

    // A fresh request: nothing of ours goes with it.
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);

    QNetworkReply *raw = manager().get(request);
    // The manager goes with the application and takes its replies along.
    QPointer<QNetworkReply> reply(raw);
    const auto release = qScopeGuard([&reply] {
        if (reply)
            reply->deleteLater();
    });
    // Redirects that would leave http and https are refused as well.
    QObject::connect(raw, &QNetworkReply::redirected, raw, [raw](const QUrl &target) {
        if (!isWebAddress(raw->url().resolved(target)))
            raw->abort();
    });
    bool overLimit = false;
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw,
                     [raw, &overLimit, max = limits.maxBytes](qint64 received, qint64 total) {
                         if (received > max || total > max) {
                             overLimit = true;
                             raw->abort();
                         }
                     });
    // A host that accepts and then stalls (or trickles) is given up. abort()
    // emits finished() at once, from within one of the reply's own signals;
    // the waiter resumes this frame from the event loop.
    if (!raw->isFinished()) {
        const auto finished = co_await nextSignal(raw, &QNetworkReply::finished, limits.timeLimit);
        if (!finished && reply && !reply->isFinished())
            reply->abort();
    }

    if (!reply || overLimit || raw->error() != QNetworkReply::NoError)
        co_return QByteArray();
    if (raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        co_return QByteArray();
    const QByteArray body = raw->read(limits.maxBytes + 1);
    if (body.size() > limits.maxBytes)
        co_return QByteArray();
    const std::optional<QByteArray> contentType =
        raw->hasRawHeader("Content-Type") ? std::optional<QByteArray>(raw->rawHeader("Content-Type")) : std::nullopt;
    if (_isGif(contentType))
        co_return _getFirstFrameBytes(body);
    co_return body;
}

} // namespace trevalo
