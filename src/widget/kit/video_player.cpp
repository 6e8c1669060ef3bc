#include "widget/kit/video_player.h"

#include "generated/l10n.h"
#include "controller/detached.h"
#include "routes/navigator.h"
#include "widget/kit/display_support.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/kit/network_image_loader.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace trevalo {

namespace {

constexpr qreal kFullScreenSymbol = 30;
constexpr qreal kFullScreenMargin = 4;
constexpr qreal kFullScreenInset = 1;
constexpr int kMaxPageVideoWidth = 1280;
constexpr int kPageMargin = 16;
const char *const kServiceStillBase = "https://i.ytimg.com/vi/";

class DesktopVideoLinkOpener final : public VideoLinkOpener {
public:
    bool open(const QUrl &url) override { return QDesktopServices::openUrl(url); }
};

std::unique_ptr<VideoLinkOpener> &openerSlot()
{
    static std::unique_ptr<VideoLinkOpener> opener = std::make_unique<DesktopVideoLinkOpener>();
    return opener;
}

QUrl &stillBase()
{
    static QUrl base(QString::fromLatin1(kServiceStillBase));
    return base;
}

// Holds a player centred, as large as fits in 16:9 up to a width limit.
class VideoFrame final : public QWidget {
public:
    void setPlayer(QWidget *player) { player_ = player; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (!player_)
            return;
        const EmbeddedPlayerSettings &s = embeddedPlayerSettings();
        const QRect room = rect().adjusted(kPageMargin, kPageMargin, -kPageMargin, -kPageMargin);
        QSize size = QSize(s.aspectWidth, s.aspectHeight).scaled(room.size(), Qt::KeepAspectRatio);
        if (size.width() > kMaxPageVideoWidth)
            size = QSize(kMaxPageVideoWidth, kMaxPageVideoWidth * s.aspectHeight / s.aspectWidth);
        QRect box(QPoint(), size);
        box.moveCenter(room.center());
        player_->setGeometry(box);
    }

private:
    QPointer<QWidget> player_;
};

// The video id is the one part of the address that comes from data; it
// stays one path segment or one query value whatever it holds.
QByteArray encodedId(const QString &videoId)
{
    return QUrl::toPercentEncoding(videoId);
}

} // namespace

const EmbeddedPlayerSettings &embeddedPlayerSettings()
{
    static const EmbeddedPlayerSettings settings;
    return settings;
}

QUrl embeddedPlayerUrl(const QString &videoId)
{
    const EmbeddedPlayerSettings &s = embeddedPlayerSettings();
    QByteArray address = "https://www.youtube.com/embed/" + encodedId(videoId);
    address += "?autoplay=" + QByteArray(s.autoPlay ? "1" : "0");
    address += "&controls=1";
    address += "&cc_load_policy=" + QByteArray(s.captions ? "1" : "0");
    address += "&cc_lang_pref=" + QUrl::toPercentEncoding(s.captionLanguage);
    address += "&start=" + QByteArray::number(s.startSeconds);
    if (s.endSeconds)
        address += "&end=" + QByteArray::number(*s.endSeconds);
    address += "&loop=" + QByteArray(s.loop ? "1" : "0");
    address += "&vq=" + QUrl::toPercentEncoding(s.quality);
    return QUrl::fromEncoded(address, QUrl::StrictMode);
}

QUrl videoPageUrl(const QString &videoId)
{
    return QUrl::fromEncoded("https://www.youtube.com/watch?v=" + encodedId(videoId), QUrl::StrictMode);
}

bool isVideoId(const QString &videoId)
{
    static const QRegularExpression id(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return id.match(videoId).hasMatch();
}

QUrl videoStillUrl(const QString &videoId)
{
    if (!isVideoId(videoId))
        return {};
    QByteArray base = stillBase().toEncoded();
    if (!base.endsWith('/'))
        base += '/';
    return QUrl::fromEncoded(base + encodedId(videoId) + "/hqdefault.jpg", QUrl::StrictMode);
}

void setVideoStillBase(const QUrl &base)
{
    stillBase() = base.isEmpty() ? QUrl(QString::fromLatin1(kServiceStillBase)) : base;
}

VideoLinkOpener &videoLinkOpener()
{
    return *openerSlot();
}

void setVideoLinkOpener(std::unique_ptr<VideoLinkOpener> opener)
{
    openerSlot() = opener ? std::move(opener) : std::make_unique<DesktopVideoLinkOpener>();
}

YoutubePlayerWidget::YoutubePlayerWidget(QString videoId, bool expandable, QWidget *parent)
    : QWidget(parent), videoId_(std::move(videoId)), expandable_(expandable), playable_(isVideoId(videoId_))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (playable_)
        setCursor(Qt::PointingHandCursor);
    setMinimumWidth(160);
    if (playable_) {
        still_ = Still::Loading;
        loadStill(videoStillUrl(videoId_));
    }
}

YoutubePlayerWidget::~YoutubePlayerWidget() = default;

QCoro::Task<> YoutubePlayerWidget::loadStill(QUrl address)
{
    QPointer<YoutubePlayerWidget> self(this);
    QImage image;
    try {
        image = co_await NetworkImageLoader::shared().load(address.toString(QUrl::FullyEncoded));
    } catch (...) {
        // No still: the dark frame stays.
    }
    if (!self)
        co_return;
    stillImage_ = std::move(image);
    still_ = stillImage_.isNull() ? Still::Fallback : Still::Shown;
    update();
    Q_EMIT stillFinished();
}

int YoutubePlayerWidget::heightForWidth(int width) const
{
    const EmbeddedPlayerSettings &s = embeddedPlayerSettings();
    return int(std::lround(qreal(width) * s.aspectHeight / s.aspectWidth));
}

QSize YoutubePlayerWidget::sizeHint() const
{
    return {480, heightForWidth(480)};
}

QRectF YoutubePlayerWidget::fullScreenButtonRect() const
{
    if (!expandable_)
        return {};
    const qreal side = kFullScreenSymbol + 2 * kFullScreenMargin;
    return {width() - kFullScreenInset - side, height() - kFullScreenInset - side, side, side};
}

void YoutubePlayerWidget::play()
{
    if (!playable_)
        return;
    if (!videoLinkOpener().open(videoPageUrl(videoId_)))
        qWarning("Could not open the video page");
}

void YoutubePlayerWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    const WidgetColors colors = WidgetColors::current();

    if (still_ == Still::Shown) {
        // The still covers the box, cropped to its proportions.
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(box, stillImage_, coverSourceRect(QSizeF(stillImage_.size()), box.size()));
    } else {
        // No still: a dark frame with a soft light in its middle.
        QRadialGradient light(box.center(), std::max(box.width(), box.height()) * 0.6);
        light.setColorAt(0, QColor(0x3A, 0x3A, 0x40));
        light.setColorAt(1, QColor(0x0E, 0x0E, 0x12));
        p.fillRect(box, light);
    }

    p.setPen(Qt::NoPen);
    if (playable_) {
        const qreal buttonSide = std::clamp(std::min(box.width(), box.height()) * 0.28, 32.0, 72.0);
        QRectF button(0, 0, buttonSide, buttonSide);
        button.moveCenter(box.center());
        p.setBrush(QColor(0, 0, 0, 150));
        p.drawEllipse(button);
        const QRectF symbol =
            button.adjusted(buttonSide * 0.22, buttonSide * 0.22, -buttonSide * 0.18, -buttonSide * 0.22);
        p.drawImage(symbol,
                    tintedSvg(QString::fromLatin1(assets::play), symbol.size(), Qt::white, devicePixelRatioF()));
    }

    if (expandable_) {
        const QRectF fullScreen = fullScreenButtonRect();
        p.setBrush(colors.secondary);
        p.drawRoundedRect(fullScreen, 8, 8);
        const QRectF icon = fullScreen.adjusted(kFullScreenMargin, kFullScreenMargin, -kFullScreenMargin, -kFullScreenMargin);
        p.drawImage(icon, tintedSvg(QString::fromLatin1(assets::fullscreen), icon.size(), colors.primaryFixed,
                                    devicePixelRatioF()));
    }
}

void YoutubePlayerWidget::mousePressEvent(QMouseEvent *event)
{
    pressed_ = event->button() == Qt::LeftButton;
    event->setAccepted(pressed_);
}

void YoutubePlayerWidget::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tapped = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (!tapped)
        return;
    if (!expandable_) {
        play();
        return;
    }
    // The full-page view, with a player of its own, above the sheet that
    // may hold this one.
    startDetached(pushAboveSheet(this, Navigator::of(this), new YoutubePlayerPage(videoId_)),
                  "Opening the video page");
}

YoutubePlayerPage::YoutubePlayerPage(QString videoId, QWidget *parent)
    : PageScaffold([] { return S::current().tutorialTitle(); }, new VideoFrame, parent)
{
    // A player of its own, not expandable.
    player_ = new YoutubePlayerWidget(std::move(videoId), false, body());
    player_->setMinimumWidth(0);
    static_cast<VideoFrame *>(body())->setPlayer(player_);
}

} // namespace trevalo
