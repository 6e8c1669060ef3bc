/*
 * Paints a user's picture as a round avatar that opens enlarged in a sheet, or a silhouette when
 * there is nothing to show. A load starts in the constructor and finishes later, so painting and
 * sizing must cope with a null picture until then. When it ends, with or without an image, the
 * widget stores the result, repaints and emits fetchFinished. The choice of silhouette is made
 * once at construction, and a silhouette neither loads nor opens anything.
 */
#include "widget/kit/avatar_widget.h"

#include "widget/kit/accessible_roles.h"
#include "widget/kit/display_support.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/kit/keyboard_tap.h"
#include "widget/kit/network_image_loader.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace trevalo {

namespace {

constexpr int kAvatarRadius = 50;
constexpr qreal kSilhouetteHeight = 100;
constexpr qreal kEnlargedMaxWidth = 600;
constexpr qreal kEnlargedCornerRadius = 12;

} // namespace

FittedPicture::FittedPicture(QImage picture, QWidget *parent) : QWidget(parent), picture_(std::move(picture))
{
    // Layouts ask for heightForWidth() only when the size policy carries this flag.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    readAsImage(this);
}

FittedPicture::FittedPicture(QString imageUrl, QWidget *parent) : FittedPicture(QImage(), parent)
{
    fetch(std::move(imageUrl));
}

QCoro::Task<> FittedPicture::fetch(QString url)
{
    // The widget may be deleted while the load is awaited, so no member is touched afterwards
    // until this pointer is checked.
    QPointer<FittedPicture> self(this);
    QImage image;
    try {
        // A load that throws leaves the image null, which is then handled as no picture.
        image = co_await NetworkImageLoader::shared().load(std::move(url), NetworkImageLoader::Caching::None);
    } catch (...) {
    }
    if (!self)
        co_return;
    picture_ = std::move(image);
    // The size hint was 0 by 0 without a picture, so the layout has to ask again.
    updateGeometry();
    update();
    Q_EMIT fetchFinished();
}

int FittedPicture::heightForWidth(int width) const
{
    if (picture_.isNull() || picture_.width() <= 0)
        return 0;
    // Never wider than the picture itself: one of 300 by 200 takes 67 (66.7 rounded up) at width
    // 100, and 200 at width 500.
    const qreal shown = std::min<qreal>(width, picture_.width());
    return int(std::ceil(shown * picture_.height() / picture_.width()));
}

QSize FittedPicture::sizeHint() const
{
    return picture_.isNull() ? QSize(0, 0) : picture_.size();
}

void FittedPicture::paintEvent(QPaintEvent *)
{
    if (picture_.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(scaleDownRect(picture_.size(), QRectF(rect())), picture_);
}

// The silhouette test reads the members because the parameters are already moved from, so both
// strings must be declared before silhouette_ in the class.
AvatarWidget::AvatarWidget(QString imageUrl, QString title, QWidget *parent)
    : QWidget(parent), imageUrl_(std::move(imageUrl)), title_(std::move(title)),
      silhouette_(imageUrl_.isEmpty() || title_.isEmpty() || !NetworkImageLoader::isFetchable(imageUrl_))
{
    readAsImage(this);
    if (silhouette_) {
        setFixedSize(svgSizeForHeight(QString::fromLatin1(assets::noTrainer), kSilhouetteHeight).toSize());
    } else {
        setFixedSize(2 * kAvatarRadius, 2 * kAvatarRadius);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(title_);
        makeKeyboardTappable(this, [this] { openEnlarged(); }, kAvatarRadius);
        fetch();
    }
}

QCoro::Task<> AvatarWidget::fetch()
{
    QPointer<AvatarWidget> self(this);
    QImage image;
    try {
        image = co_await NetworkImageLoader::shared().load(imageUrl_, NetworkImageLoader::Caching::None);
    } catch (...) {
    }
    if (!self)
        co_return;
    picture_ = std::move(image);
    update();
    Q_EMIT fetchFinished();
}

QSize AvatarWidget::sizeHint() const
{
    return size();
}

DraggableSheet *AvatarWidget::openEnlarged()
{
    if (silhouette_)
        return nullptr;
    // A picture already here is reused; otherwise the enlarged one makes its own load from the
    // address.
    auto *body = picture_.isNull() ? new FittedPicture(imageUrl_, nullptr) : new FittedPicture(picture_);
    return openTitledSheet(this, title_, body, kEnlargedCornerRadius, kEnlargedMaxWidth);
}

void AvatarWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const WidgetColors colors = WidgetColors::current();
    if (silhouette_) {
        paintMissingUser(p, QRectF(rect()), devicePixelRatioF());
        return;
    }
    const QRectF circle(0, 0, 2 * kAvatarRadius, 2 * kAvatarRadius);
    QPainterPath clip;
    clip.addEllipse(circle);
    p.setClipPath(clip);
    // The tint shows until the picture arrives, and stays if the load fails.
    p.fillRect(circle, colorWithOpacity(colors.onSurface, 0.12));
    if (!picture_.isNull())
        p.drawImage(circle, picture_, coverSourceRect(picture_.size(), circle.size()));
}

void AvatarWidget::mousePressEvent(QMouseEvent *event)
{
    // An ignored press goes on to the parent widget.
    pressed_ = !silhouette_ && event->button() == Qt::LeftButton;
    event->setAccepted(pressed_);
}

void AvatarWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the widget cancels the tap.
    const bool tapped = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (tapped)
        openEnlarged();
}

void paintMissingUser(QPainter &painter, const QRectF &box, qreal devicePixelRatio)
{
    const QString path = QString::fromLatin1(assets::noTrainer);
    QSizeF size = svgSizeForHeight(path, box.height());
    // Too wide at full height, the drawing is scaled to the box's width: 120 by 100 in a box 60
    // wide becomes 60 by 50.
    if (size.width() > box.width())
        size = svgSizeForHeight(path, box.height() * box.width() / size.width());
    QRectF area(QPointF(), size);
    area.moveCenter(box.center());
    painter.drawImage(area, tintedSvg(path, size, WidgetColors::current().inverseSurface, devicePixelRatio));
}

QWidget *avatarWidget(const QString &imageUrl, QWidget *context, const QString &title)
{
    return new AvatarWidget(imageUrl, title, context);
}

} // namespace trevalo
