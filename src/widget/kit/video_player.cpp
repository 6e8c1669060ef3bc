#include "widget/kit/video_player.h"

#include "widget/kit/accessible_kinds.h"
#include "widget/kit/circular_progress.h"

#include "controller/app_config.h"
#include "controller/module_paths.h"
#include "generated/l10n.h"
#include "controller/detached.h"
#include "controller/post_services.h"
#include "routes/navigator.h"
#include "widget/kit/circular_progress.h"
#include "widget/kit/display_support.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/kit/editor_widgets.h"
#include "widget/kit/keyboard_tap.h"
#include "styles/focus_mark.h"
#include "widget/kit/language_follower.h"
#include "widget/kit/network_image_loader.h"
#include "widget/kit/web_view_engine.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPluginLoader>
#include <QTimer>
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
int readyTimeoutMs = 20000;

// The web engine's module: where it is looked for, and what loading it gave.
struct EngineModule {
    std::optional<QString> path;
    bool tried = false;
    WebViewEngine *engine = nullptr;
    QString problem;
};

EngineModule &engineModule()
{
    static EngineModule module;
    return module;
}

QStringList moduleCandidates()
{
    const std::optional<QString> &set = engineModule().path;
    if (set)
        return set->isEmpty() ? QStringList() : QStringList{*set};
    return webViewModuleCandidates(QCoreApplication::applicationDirPath());
}

QtMessageHandler loadingHandler = nullptr;

void dropSharedContextsRequest(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!message.startsWith(QLatin1String("Qt WebEngine seems to be initialized from a plugin.")))
        loadingHandler(type, context, message);
}

WebViewEngine *loadEngine(QString &problem)
{
    const QStringList candidates = moduleCandidates();
    const auto found = std::find_if(candidates.begin(), candidates.end(),
                                    [](const QString &path) { return QFileInfo::exists(path); });
    if (found == candidates.end()) {
        problem = QStringLiteral("the web engine module is not installed");
        return nullptr;
    }
    // Loaded for the rest of the run: views of it may live until the end.
    auto *loader = new QPluginLoader(*found, QCoreApplication::instance());
    // Loaded after the application exists, the engine asks for shared
    // OpenGL contexts; the module draws in software and needs none, so that
    // line stays out of the log while it loads.
    loadingHandler = qInstallMessageHandler(dropSharedContextsRequest);
    QObject *instance = loader->instance();
    qInstallMessageHandler(loadingHandler);
    auto *engine = qobject_cast<WebViewEngine *>(instance);
    if (!engine) {
        problem = QStringLiteral("the web engine module did not load: %1").arg(loader->errorString());
        return nullptr;
    }
    problem = engine->unavailableReason();
    return problem.isEmpty() ? engine : nullptr;
}

// The page the player stands in. It speaks the service's player protocol
// with the player's frame and logs what the view needs to know: "player:ready",
// "player:state <n>" and "player:error <n>".
QString hostPage(const QUrl &embed)
{
    static const char *const page = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8">
<style>html,body{margin:0;height:100%;overflow:hidden;background:#000}
iframe{display:block;border:0;width:100%;height:100%}</style></head>
<body><iframe id="player" src="%1" allow="autoplay; encrypted-media" referrerpolicy="strict-origin-when-cross-origin"></iframe>
<script>
(function () {
  var frame = document.getElementById('player');
  var origin = new URL(frame.src).origin;
  var ready = false;
  function send(message) {
    frame.contentWindow.postMessage(JSON.stringify(message), origin === 'null' ? '*' : origin);
  }
  function command(name) { send({event: 'command', func: name, args: [], id: 1, channel: 'widget'}); }
  function listen() { send({event: 'listening', id: 1, channel: 'widget'}); }
  frame.addEventListener('load', function () {
    listen();
    var tries = 0;
    var again = setInterval(function () {
      if (ready || ++tries > 40) clearInterval(again); else listen();
    }, 250);
  });
  window.addEventListener('message', function (e) {
    if (e.source !== frame.contentWindow || (origin !== 'null' && e.origin !== origin)) return;
    var data;
    try { data = typeof e.data === 'string' ? JSON.parse(e.data) : e.data; } catch (err) { return; }
    if (!data || typeof data !== 'object') return;
    if (data.event === 'onReady' && !ready) {
      ready = true;
      console.info('player:ready');
    } else if (data.event === 'onStateChange' && typeof data.info === 'number') {
      console.info('player:state ' + data.info);
    } else if (data.event === 'infoDelivery' && data.info && typeof data.info.playerState === 'number') {
      console.info('player:state ' + data.info.playerState);
    } else if (data.event === 'onError') {
      console.info('player:error ' + data.info);
    }
  });
  window.pausePlayer = function () { command('pauseVideo'); };
  window.resumePlayer = function () { command('playVideo'); };
})();
</script></body></html>)";
    return QString::fromLatin1(page).arg(QString::fromLatin1(embed.toEncoded()).toHtmlEscaped());
}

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

QUrl playerHostUrl()
{
    const QUrl backend(backendBaseUrl());
    return backend.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .resolved(QUrl(QStringLiteral("/")));
}

QUrl embeddedPlayerUrl(const QString &videoId)
{
    const EmbeddedPlayerSettings &s = embeddedPlayerSettings();
    QByteArray address = QUrl(appConfig().videoEmbedBaseUrl).toEncoded();
    if (!address.endsWith('/'))
        address += '/';
    address += encodedId(videoId);
    address += "?autoplay=" + QByteArray(s.autoPlay ? "1" : "0");
    // The service's controls show when it is ready and hide by themselves
    // after a few seconds without interaction, leaving a thin progress bar.
    address += "&controls=1";
    address += "&cc_load_policy=" + QByteArray(s.captions ? "1" : "0");
    address += "&cc_lang_pref=" + QUrl::toPercentEncoding(s.captionLanguage);
    address += "&start=" + QByteArray::number(s.startSeconds);
    if (s.endSeconds)
        address += "&end=" + QByteArray::number(*s.endSeconds);
    address += "&loop=" + QByteArray(s.loop ? "1" : "0");
    address += "&vq=" + QUrl::toPercentEncoding(s.quality);
    address += "&playsinline=1&enablejsapi=1";
    const QByteArray origin = playerHostUrl().adjusted(QUrl::RemovePath).toEncoded();
    address += "&origin=" + QUrl::toPercentEncoding(QString::fromLatin1(origin));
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

QStringList webViewModuleCandidates(const QString &programDir)
{
#ifdef TREVALO_WEB_PLAYER_NAME
    return moduleCandidates(programDir, QStringLiteral(TREVALO_WEB_PLAYER_INSTALLED_DIR), QStringLiteral(TREVALO_WEB_PLAYER_NAME));
#else
    Q_UNUSED(programDir);
    return {};
#endif
}

WebViewEngine *webViewEngine(QString *problem)
{
    EngineModule &module = engineModule();
    if (!module.tried) {
        module.tried = true;
        module.engine = loadEngine(module.problem);
        if (!module.engine)
            qWarning("Video players show their still instead: %s", qPrintable(module.problem));
    }
    if (problem)
        *problem = module.problem;
    return module.engine;
}

void setWebViewModulePath(std::optional<QString> path)
{
    EngineModule &module = engineModule();
    if (module.path == path)
        return;
    // A module once loaded stays loaded; a new path is tried afresh.
    module.path = std::move(path);
    module.tried = false;
    module.engine = nullptr;
    module.problem.clear();
}

void setPlayerReadyTimeout(int ms)
{
    readyTimeoutMs = ms;
}

// Lies over the web view: the still until the player is ready, then the
// full-screen button of an expandable player, taking its taps.
class PlayerCover final : public QWidget {
public:
    explicit PlayerCover(YoutubePlayerWidget *owner) : QWidget(owner), owner_(owner) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        owner_->paintFace(p, !owner_->isPlayerReady_);
    }
    void mousePressEvent(QMouseEvent *event) override { owner_->mousePressEvent(event); }
    void mouseReleaseEvent(QMouseEvent *event) override { owner_->mouseReleaseEvent(event); }

private:
    YoutubePlayerWidget *owner_;
};

YoutubePlayerWidget::YoutubePlayerWidget(QString videoId, bool expandable, QWidget *parent)
    : QWidget(parent), videoId_(std::move(videoId)), expandable_(expandable), playable_(isVideoId(videoId_))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumWidth(160);
    if (!playable_)
        return;
    setCursor(Qt::PointingHandCursor);
    loadingSign_ = new CircularProgress(this, 48);
    loadingSign_->setObjectName(QStringLiteral("videoLoadingSign"));
    loadingSign_->setAttribute(Qt::WA_TransparentForMouseEvents);
    still_ = Still::Loading;
    // The keys reach the player through its buttons: the full-screen one of
    // an expandable player, the still's play button of the other.
    auto *button = new QWidget(this);
    button->setObjectName(expandable_ ? QStringLiteral("videoExpandButton") : QStringLiteral("videoPlayButton"));
    button->setCursor(Qt::PointingHandCursor);
    // Its clicks go on to the player, which paints it.
    makeKeyboardTappable(button, [this] { tap(); }, expandable_ ? 8 : 36);
    nameIconButton(button, expandable_ ? &S::buttonExpand : &S::buttonPlay);
    button_ = button;
    loadStill(videoStillUrl(videoId_));
    if (WebViewEngine *engine = webViewEngine())
        startWebPlayer(*engine);
    updateLoadingSign();
    updateKeyboardReach();
}

YoutubePlayerWidget::~YoutubePlayerWidget() = default;

void YoutubePlayerWidget::startWebPlayer(WebViewEngine &engine)
{
    mode_ = Mode::Web;
    engine_ = &engine;
    QPointer<YoutubePlayerWidget> self(this);
    WebViewEvents events;
    events.message = [self](const QString &line) {
        if (self)
            self->onPlayerMessage(line);
    };
    events.failure = [self](const QString &reason) {
        if (self)
            self->fallBack(reason);
    };
    view_ = engine.createView(hostPage(embeddedPlayerUrl(videoId_)), playerHostUrl(), std::move(events), this);
    view_->setGeometry(rect());
    cover_ = new PlayerCover(this);
    cover_->setGeometry(rect());
    cover_->raise();
    readyTimer_ = new QTimer(this);
    readyTimer_->setSingleShot(true);
    connect(readyTimer_, &QTimer::timeout, this, [this] {
        fallBack(QStringLiteral("the player did not report that it was ready within %1 s").arg(readyTimeoutMs / 1000.0));
    });
    readyTimer_->start(readyTimeoutMs);
}

void YoutubePlayerWidget::onPlayerMessage(const QString &line)
{
    if (mode_ != Mode::Web)
        return;
    if (line == QLatin1String("player:ready")) {
        setReady();
    } else if (line.startsWith(QLatin1String("player:state "))) {
        bool ok = false;
        const int state = line.mid(13).toInt(&ok);
        if (!ok || state == playerState_)
            return;
        playerState_ = state;
        if (!isPlayerReady_)
            return;
        // It may start playing only once it is already out of sight.
        pauseOutOfSight();
        update();
        Q_EMIT playerStateChanged(state);
    } else if (line.startsWith(QLatin1String("player:error "))) {
        fallBack(QStringLiteral("the player reported error %1").arg(line.mid(13)));
    }
}

void YoutubePlayerWidget::setReady()
{
    if (isPlayerReady_)
        return;
    isPlayerReady_ = true;
    readyTimer_->stop();
    updateCover();
    updateLoadingSign();
    update();
    Q_EMIT playerReady();
}

void YoutubePlayerWidget::fallBack(const QString &reason)
{
    if (mode_ != Mode::Web)
        return;
    qWarning("Video player %s shows its still instead: %s", qPrintable(videoId_), qPrintable(reason));
    mode_ = Mode::Still;
    isPlayerReady_ = false;
    readyTimer_->stop();
    // The view may be in the middle of telling us this.
    if (view_) {
        view_->hide();
        view_->deleteLater();
        view_ = nullptr;
    }
    cover_->hide();
    updateLoadingSign();
    updateKeyboardReach();
    update();
    Q_EMIT fellBack();
}

void YoutubePlayerWidget::updateCover()
{
    if (!cover_)
        return;
    // A ready player that is not expandable takes its own taps.
    cover_->setVisible(mode_ == Mode::Web && (!isPlayerReady_ || expandable_));
    cover_->update();
}

void YoutubePlayerWidget::updateLoadingSign()
{
    if (!loadingSign_)
        return;
    // The player in the window is on its way until it is ready; the still
    // form until its picture came or failed.
    const bool loading = mode_ == Mode::Web ? !isPlayerReady_ : still_ == Still::Loading;
    QRect centre(QPoint(0, 0), loadingSign_->sizeHint());
    centre.moveCenter(rect().center());
    loadingSign_->setGeometry(centre);
    loadingSign_->setVisible(loading);
    loadingSign_->raise();
}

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
    updateLoadingSign();
    update();
    if (cover_)
        cover_->update();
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
    if (!playable_ || mode_ != Mode::Still)
        return;
    if (!videoLinkOpener().open(videoPageUrl(videoId_)))
        showCustomSnackBar(S::current().socialYoutubeError());
}

void YoutubePlayerWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintFace(p, true);
}

void YoutubePlayerWidget::paintFace(QPainter &p, bool opaque)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    const WidgetColors colors = WidgetColors::current();

    p.setPen(Qt::NoPen);
    if (opaque) {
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
        // The play button stands for the browser; a player in the window
        // starts by itself once ready.
        if (playable_ && mode_ == Mode::Still) {
            const QRectF button = playButtonRect();
            const qreal buttonSide = button.width();
            p.setBrush(QColor(0, 0, 0, 150));
            p.drawEllipse(button);
            const QRectF symbol =
                button.adjusted(buttonSide * 0.22, buttonSide * 0.22, -buttonSide * 0.18, -buttonSide * 0.22);
            p.drawImage(symbol,
                        tintedSvg(QString::fromLatin1(assets::play), symbol.size(), Qt::white, devicePixelRatioF()));
        }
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

QRectF YoutubePlayerWidget::playButtonRect() const
{
    const QRectF box = rect();
    const qreal side = std::clamp(std::min(box.width(), box.height()) * 0.28, 32.0, 72.0);
    QRectF button(0, 0, side, side);
    button.moveCenter(box.center());
    return button;
}

// The player is read as the video it is, named by its accessible name or
// else as a video; its button is a child of its own.
class PlayerAccessible : public QAccessibleWidget {
public:
    explicit PlayerAccessible(QWidget *player) : QAccessibleWidget(player, QAccessible::Animation) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return S::current().videoSectionLabel();
        return QAccessibleWidget::text(t);
    }
};

namespace {

QAccessibleInterface *makePlayerAccessible(QWidget *player) { return new PlayerAccessible(player); }

} // namespace

void YoutubePlayerWidget::updateKeyboardReach()
{
    setAccessibleClass(staticMetaObject, makePlayerAccessible);
    if (!button_)
        return;
    // Shown while a tap does something.
    button_->setVisible(expandable_ || mode_ == Mode::Still);
    placeButton();
}

void YoutubePlayerWidget::placeButton()
{
    if (!button_)
        return;
    const QRectF area = expandable_ ? fullScreenButtonRect() : playButtonRect().adjusted(-3, -3, 3, 3);
    button_->setGeometry(area.toAlignedRect());
    button_->raise();
}

void YoutubePlayerWidget::resizeEvent(QResizeEvent *)
{
    if (view_)
        view_->setGeometry(rect());
    if (cover_)
        cover_->setGeometry(rect());
    updateLoadingSign();
    placeButton();
}

void YoutubePlayerWidget::hideEvent(QHideEvent *)
{
    pauseOutOfSight();
}

void YoutubePlayerWidget::pauseOutOfSight()
{
    // A player out of sight (a page or the full page above it) stays quiet
    // and goes on when it is shown again.
    if (view_ && isPlayerReady_ && !isVisible() && (playerState_ == 1 || playerState_ == 3)) {
        engine_->runScript(view_, QStringLiteral("pausePlayer()"));
        pausedOutOfSight_ = true;
    }
}

void YoutubePlayerWidget::showEvent(QShowEvent *)
{
    if (view_ && pausedOutOfSight_)
        engine_->runScript(view_, QStringLiteral("resumePlayer()"));
    pausedOutOfSight_ = false;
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
    if (tapped)
        tap();
}

void YoutubePlayerWidget::tap()
{
    if (!expandable_) {
        // The still form plays in the browser; a player in the window
        // takes its own taps.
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
