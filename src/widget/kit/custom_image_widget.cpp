/*
 * Picks from the source text, already in the constructor, what a picture widget paints, and
 * records it in shows_. Loading is the one state that changes later: the fetch coroutine turns it
 * into Fetched or FetchFailed and announces the end with fetchFinished. Painting and
 * height-for-width go by shows_, so it has to agree with picture_ and loadingMovie_ whenever
 * control returns to the event loop.
 */
#include "widget/kit/custom_image_widget.h"

#include "widget/kit/accessible_roles.h"
#include "widget/kit/display_support.h"
#include "widget/kit/network_image_loader.h"

#include <QMovie>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <optional>

namespace trevalo {

namespace {

constexpr qreal kFailedIconSize = 50;

// Strict base64 (standard or URL-safe alphabet); nullopt when the text is not base64.
std::optional<QByteArray> decodeBase64(const QString &text)
{
    QByteArray bytes = text.toLatin1();
    // A character outside Latin-1 does not survive the conversion, so the round trip differs and
    // the text is refused instead of being decoded in altered form.
    if (QString::fromLatin1(bytes) != text)
        return std::nullopt;
    // Both alphabets are brought to the standard one, so a single strict decode serves them.
    bytes.replace('-', '+').replace('_', '/');
    auto decoded = QByteArray::fromBase64Encoding(bytes, QByteArray::Base64Encoding |
                                                             QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(decoded.decoded);
}

} // namespace

CustomImageWidget::CustomImageWidget(QString source, qreal radius, QWidget *parent)
    : QWidget(parent), radius_(radius)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    readAsImage(this);
    if (source.isEmpty()) {
        shows_ = Shows::Logo;
    } else if (!source.startsWith(u"http")) {
        if (const auto bytes = decodeBase64(source)) {
            picture_ = QImage::fromData(*bytes);
            shows_ = picture_.isNull() ? Shows::Logo : Shows::Bytes;
            // Only this state ties the height to the width, so the policy flag that layouts look
            // at is set here alone.
            if (shows_ == Shows::Bytes) {
                QSizePolicy policy = sizePolicy();
                policy.setHeightForWidth(true);
                setSizePolicy(policy);
            }
        } else {
            shows_ = Shows::LogoUnclipped;
        }
    } else if (!NetworkImageLoader::isFetchable(source)) {
        // A refused address fails at once: no request is made and fetchFinished is not emitted.
        shows_ = Shows::FetchFailed;
    } else {
        shows_ = Shows::Loading;
        startLoadingAnimation();
        // The coroutine runs inside this call up to its first suspension. State and animation are
        // set before it, or a fetch that ends at once would have its result overwritten by
        // Loading.
        fetch(std::move(source));
    }
}

CustomImageWidget::~CustomImageWidget() = default;

QCoro::Task<> CustomImageWidget::fetch(QString url)
{
    // The widget may be destroyed while the load is pending. The guarded pointer is a local of the
    // coroutine, so it can be tested afterwards before any member is touched.
    QPointer<CustomImageWidget> self(this);
    QImage image;
    try {
        image = co_await NetworkImageLoader::shared().load(std::move(url));
    } catch (...) {
        // A failed fetch shows the failure icon.
    }
    if (!self)
        co_return;
    stopLoadingAnimation();
    picture_ = std::move(image);
    shows_ = picture_.isNull() ? Shows::FetchFailed : Shows::Fetched;
    update();
    Q_EMIT fetchFinished();
}

void CustomImageWidget::startLoadingAnimation()
{
    loadingMovie_ = new QMovie(QString::fromLatin1(assets::loading), QByteArray(), this);
    if (!loadingMovie_->isValid())
        return;
    connect(loadingMovie_, &QMovie::frameChanged, this, qOverload<>(&QWidget::update));
    loadingMovie_->start();
}

void CustomImageWidget::stopLoadingAnimation()
{
    // Deleting the movie also drops its connection, so no further frame asks for a repaint.
    delete loadingMovie_;
    loadingMovie_ = nullptr;
}

bool CustomImageWidget::hasHeightForWidth() const
{
    return shows_ == Shows::Bytes;
}

int CustomImageWidget::heightForWidth(int width) const
{
    // A square: a width of 300 asks for a height of 300.
    return shows_ == Shows::Bytes ? width : QWidget::heightForWidth(width);
}

QSize CustomImageWidget::sizeHint() const
{
    return {100, 100};
}

void CustomImageWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF box = rect();

    auto clipTo = [&](const QRectF &area) {
        QPainterPath path;
        path.addRoundedRect(area, radius_, radius_);
        p.setClipPath(path);
    };
    auto cover = [&](const QImage &image, const QRectF &area) {
        p.drawImage(area, image, coverSourceRect(image.size(), area.size()));
    };

    switch (shows_) {
    case Shows::Logo:
        clipTo(box);
        cover(logoImage(), box);
        break;
    case Shows::LogoUnclipped:
        p.drawImage(scaleDownRect(logoImage().size(), box), logoImage());
        break;
    case Shows::Bytes: {
        // The square is as wide as the box and centred vertically. In a box of 200 by 100 it
        // starts at y = -50, so its top and bottom fall outside the widget.
        const qreal side = box.width();
        const QRectF square(0, (box.height() - side) / 2, side, side);
        clipTo(square);
        p.drawImage(scaleDownRect(picture_.size(), square), picture_);
        break;
    }
    case Shows::Fetched:
        clipTo(box);
        cover(picture_, box);
        break;
    case Shows::Loading:
        clipTo(box);
        // A movie that could not be read is kept but never started, so the box then stays empty
        // until the fetch ends.
        if (loadingMovie_ && loadingMovie_->isValid())
            cover(loadingMovie_->currentImage(), box);
        break;
    case Shows::FetchFailed: {
        clipTo(box);
        QRectF iconBox(0, 0, kFailedIconSize, kFailedIconSize);
        iconBox.moveCenter(box.center());
        p.drawImage(iconBox, tintedSvg(QString::fromLatin1(assets::imageNotSupported), iconBox.size(),
                                       WidgetColors::current().onSurface, devicePixelRatioF()));
        break;
    }
    }
}

QWidget *customImageWidget(const QString &source, qreal radius, QWidget *parent)
{
    return new CustomImageWidget(source, radius, parent);
}

} // namespace trevalo
