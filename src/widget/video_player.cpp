/*
 * Paints a still picture with a play button and, on a tap, hands the video's page address to an
 * opener that runs outside the program. A left press sets pressed_, and a left release inside the
 * widget leads to play(), which builds the address and passes it on. The opener sits in one
 * process-wide slot, so replacing it changes where later taps go in players that already exist.
 * Video ids pass through the same percent-encoding for both the page address and the embedded
 * player's address.
 */
#include "widget/video_player.h"

#include "widget/display_support.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace trevalo {

namespace {

constexpr qreal kFullScreenSymbol = 30;
constexpr qreal kFullScreenMargin = 4;
constexpr qreal kFullScreenInset = 1;

class DesktopVideoLinkOpener final : public VideoLinkOpener {
public:
    bool open(const QUrl &url) override { return QDesktopServices::openUrl(url); }
};

// Handing out the pointer itself lets the setter replace the opener. The default is built on first
// use, so no start-up order between source files matters.
std::unique_ptr<VideoLinkOpener> &openerSlot()
{
    static std::unique_ptr<VideoLinkOpener> opener = std::make_unique<DesktopVideoLinkOpener>();
    return opener;
}

// The video id is the one part of the address that comes from data; it
// stays one path segment or one query value whatever it holds.
QByteArray encodedId(const QString &videoId)
{
    // An id such as "a&b/c" becomes "a%26b%2Fc".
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
    // Tests whether an end is set, not its value, so an end of 0 would still be sent.
    if (s.endSeconds)
        address += "&end=" + QByteArray::number(*s.endSeconds);
    address += "&loop=" + QByteArray(s.loop ? "1" : "0");
    address += "&vq=" + QUrl::toPercentEncoding(s.quality);
    // The bytes are already encoded. Strict parsing gives an invalid URL on a malformed address
    // instead of repairing it.
    return QUrl::fromEncoded(address, QUrl::StrictMode);
}

QUrl videoPageUrl(const QString &videoId)
{
    return QUrl::fromEncoded("https://www.youtube.com/watch?v=" + encodedId(videoId), QUrl::StrictMode);
}

// The reference holds only until the next setVideoLinkOpener(), which destroys the opener it
// replaces.
VideoLinkOpener &videoLinkOpener()
{
    return *openerSlot();
}

void setVideoLinkOpener(std::unique_ptr<VideoLinkOpener> opener)
{
    // Null brings the desktop opener back, so the slot is never empty and videoLinkOpener() can
    // dereference it.
    openerSlot() = opener ? std::move(opener) : std::make_unique<DesktopVideoLinkOpener>();
}

YoutubePlayerWidget::YoutubePlayerWidget(QString videoId, bool expandable, QWidget *parent)
    : QWidget(parent), videoId_(std::move(videoId)), expandable_(expandable)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setCursor(Qt::PointingHandCursor);
    setMinimumWidth(160);
}

int YoutubePlayerWidget::heightForWidth(int width) const
{
    const EmbeddedPlayerSettings &s = embeddedPlayerSettings();
    // Multiplies as a real number before dividing, so the fraction survives until rounding: 480
    // gives 270, and 500 gives 281.25, hence 281.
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
    // The side is 30 + 2 * 4 = 38, so in a 480 by 270 widget the button starts at (441, 231).
    return {width() - kFullScreenInset - side, height() - kFullScreenInset - side, side, side};
}

void YoutubePlayerWidget::play()
{
    if (!videoLinkOpener().open(videoPageUrl(videoId_)))
        qWarning("Could not open the video page");
}

void YoutubePlayerWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    const WidgetColors colors = WidgetColors::current();

    // The still: a dark frame with a soft light in its middle.
    QRadialGradient light(box.center(), std::max(box.width(), box.height()) * 0.6);
    light.setColorAt(0, QColor(0x3A, 0x3A, 0x40));
    light.setColorAt(1, QColor(0x0E, 0x0E, 0x12));
    p.fillRect(box, light);

    // At 480 by 270 the share is 75.6, cut to 72; at 160 by 90 it is 25.2, raised to 32.
    const qreal buttonSide = std::clamp(std::min(box.width(), box.height()) * 0.28, 32.0, 72.0);
    QRectF button(0, 0, buttonSide, buttonSide);
    button.moveCenter(box.center());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 150));
    p.drawEllipse(button);
    // The smaller right inset moves the symbol right of the circle's centre, by 1.44 at a side of
    // 72.
    const QRectF symbol = button.adjusted(buttonSide * 0.22, buttonSide * 0.22, -buttonSide * 0.18, -buttonSide * 0.22);
    p.drawImage(symbol, tintedSvg(QString::fromLatin1(assets::play), symbol.size(), Qt::white, devicePixelRatioF()));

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
    // Other buttons are left unaccepted, so their presses go on to the parent.
    event->setAccepted(pressed_);
}

void YoutubePlayerWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // Dragging out before letting go cancels the tap. The full-screen button needs no hit test of
    // its own, since a release there also plays.
    const bool tapped = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (tapped)
        play();
}

} // namespace trevalo
