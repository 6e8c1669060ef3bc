/*
 * Shows one fetched picture in a widget that goes from loading to either loaded or failed. The
 * constructor fails at once for an address the loader refuses, without emitting finished;
 * otherwise it puts up the spinner and starts the fetch coroutine. That coroutine removes the
 * spinner, sets picture and state, asks for a repaint and emits finished, and painting only reads
 * what it left.
 */
#include "widget/kit/cached_picture.h"

#include "styles/app_icons.h"
#include "widget/kit/accessible_roles.h"
#include "widget/kit/circular_progress.h"
#include "widget/kit/display_support.h"
#include "widget/kit/network_image_loader.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace trevalo {

namespace {

constexpr int kIconSide = 40;
constexpr int kSpinnerSide = 32;

} // namespace

CachedPicture::CachedPicture(QString url, Fit fit, QString failureIcon, QWidget *parent)
    : QWidget(parent), url_(std::move(url)), fit_(fit), failureIcon_(std::move(failureIcon))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    readAsImage(this);
    if (!NetworkImageLoader::isFetchable(url_)) {
        state_ = State::Failed;
        return;
    }
    // The spinner is made before fetch() starts, because a load that completes without suspending
    // deletes it within that call.
    spinner_ = new CircularProgress(this, kSpinnerSide);
    placeSpinner();
    fetch();
}

QCoro::Task<> CachedPicture::fetch()
{
    // The widget can be destroyed during the wait; the guard and the copied address live in the
    // coroutine and stay usable.
    QPointer<CachedPicture> self(this);
    const QString url = url_;
    QImage image;
    try {
        image = co_await NetworkImageLoader::shared().load(url);
    } catch (...) {
        // Shows the failure icon.
    }
    if (!self)
        co_return;
    delete spinner_;
    spinner_ = nullptr;
    picture_ = std::move(image);
    state_ = picture_.isNull() ? State::Failed : State::Loaded;
    update();
    // Emitted last, so a slot that deletes this widget leaves nothing here to touch it.
    Q_EMIT finished();
}

void CachedPicture::placeSpinner()
{
    if (!spinner_)
        return;
    QRect box(0, 0, kSpinnerSide, kSpinnerSide);
    box.moveCenter(rect().center());
    spinner_->setGeometry(box);
}

void CachedPicture::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeSpinner();
}

void CachedPicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF box = rect();
    if (state_ == State::Loaded) {
        if (radius_ > 0) {
            QPainterPath clip;
            clip.addRoundedRect(box, radius_, radius_);
            p.setClipPath(clip);
        }
        if (fit_ == Fit::Cover)
            p.drawImage(box, picture_, coverSourceRect(picture_.size(), box.size()));
        else
            p.drawImage(containRect(picture_.size(), box), picture_);
    } else if (state_ == State::Failed) {
        QRect icon(0, 0, kIconSide, kIconSide);
        icon.moveCenter(rect().center());
        themedIcon(failureIcon_, iconColor_).paint(&p, icon);
    }
}

} // namespace trevalo
