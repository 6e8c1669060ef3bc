#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "widget/kit/page_scaffold.h"

#include <memory>
#include <optional>

class QPainter;
class QTimer;

namespace trevalo {

// The settings every embedded player of the online video service gets.
struct EmbeddedPlayerSettings {
    int aspectWidth = 16;
    int aspectHeight = 9;
    bool autoPlay = true;
    // Controls show when the player is ready and hide after this long
    // without interaction; a thin progress bar runs along the foot meanwhile.
    int hideControlsAfterMs = 3000;
    bool progressBarWhileHidden = true;
    bool captions = true;
    QString captionLanguage = QStringLiteral("en");
    int startSeconds = 0;
    std::optional<int> endSeconds;
    QString quality = QStringLiteral("hd720");
    bool loop = false;
};

const EmbeddedPlayerSettings &embeddedPlayerSettings();

// The address the embedded player loads for a video, with the settings: the
// embed address's base (a setting) and the id, then the fixed settings and
// the page that hosts the player as its origin.
QUrl embeddedPlayerUrl(const QString &videoId);
// The address the hosting page stands at: the backend's origin.
QUrl playerHostUrl();
// The video's own page on the service.
QUrl videoPageUrl(const QString &videoId);

// Whether a text can be a video id of the service (letters, digits, '-' and
// '_'; no address). Nothing is fetched or opened for any other text.
bool isVideoId(const QString &videoId);
// The address of a video's still; empty for a text that is no video id.
QUrl videoStillUrl(const QString &videoId);
// Where the stills come from, up to the video id (tests point it at a local
// server); an empty address restores the service's.
void setVideoStillBase(const QUrl &base);

// Opens a video's address outside the program.
class VideoLinkOpener {
public:
    virtual ~VideoLinkOpener() = default;
    // False when nothing could open it.
    virtual bool open(const QUrl &url) = 0;
};

// The opener in force: the desktop's browser until replaced (tests).
VideoLinkOpener &videoLinkOpener();
void setVideoLinkOpener(std::unique_ptr<VideoLinkOpener> opener);

class WebViewEngine;

// The web engine the players run in, loaded on first call from its module;
// null (with the reason in *problem) where it cannot run here. The first
// failure is logged once.
WebViewEngine *webViewEngine(QString *problem = nullptr);
// Which module file to load: nullopt searches webViewModuleCandidates of the
// program's folder, an empty text loads none (tests that want no web engine).
void setWebViewModulePath(std::optional<QString> path);
// Where the module is looked for, the first found loaded: where an install
// puts it (lib/trevalo beside the program's bin folder), then beside the
// program, as in the build tree.
QStringList webViewModuleCandidates(const QString &programDir);
// How long a player may take to report that it is ready before it falls back.
void setPlayerReadyTimeout(int ms);

// The player of one video of the online video service, in 16:9, inside the
// window: the service's embedded player in a web view, with every fixed
// setting. Until the player reports that it is ready the video's still (or
// a dark frame) covers it. An expandable player has a full-screen button in
// its lower right corner; the button or a tap on the box opens the full page.
// Where the web engine cannot run, or the player fails, it falls back to the
// still with a play button that opens the video's page in the browser, and
// logs why in one line. A text that is no video id shows the dark frame
// alone and opens nothing. With the keyboard, Enter or Space on its button
// does what a tap does: the full page of an expandable player, the browser
// from the still. A screen reader reads the player as a video (its
// accessible name, else "Video") holding that button.
class PlayerCover;

class YoutubePlayerWidget : public QWidget {
    Q_OBJECT
public:
    enum class Still { Loading, Shown, Fallback };
    enum class Mode { Web, Still };

    YoutubePlayerWidget(QString videoId, bool expandable, QWidget *parent = nullptr);
    ~YoutubePlayerWidget() override;

    const QString &videoId() const { return videoId_; }
    bool isExpandable() const { return expandable_; }
    bool isPlayable() const { return playable_; }
    Still still() const { return still_; }
    // Turns in the middle while the still or the player is on its way.
    QWidget *loadingSign() const { return loadingSign_; }
    Mode mode() const { return mode_; }
    bool isPlayerReady() const { return isPlayerReady_; }
    // The service's player state (-1 not started, 0 ended, 1 playing,
    // 2 paused, 3 buffering, 5 cued); -1 until it reports one.
    int playerState() const { return playerState_; }
    // The full-screen button of an expandable player, else the still's play
    // button: the player's Tab stop, shown while a tap does something. Null
    // for a text that is no video id.
    QWidget *button() const { return button_; }
    // The web view holding the player; null in the still form.
    QWidget *webView() const { return view_; }
    // Where the full-screen button stands, in the widget's coordinates
    // (empty when not expandable).
    QRectF fullScreenButtonRect() const;

    // In the still form, opens the video's page (nothing for a text that
    // is no video id); a snack message says so when it cannot be opened.
    void play();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    // The still has loaded or failed.
    void stillFinished();
    void playerReady();
    void playerStateChanged(int state);
    // The player gave way to the still form.
    void fellBack();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    friend class PlayerCover;

    QCoro::Task<> loadStill(QUrl address);
    void startWebPlayer(WebViewEngine &engine);
    void onPlayerMessage(const QString &line);
    void fallBack(const QString &reason);
    void setReady();
    void pauseOutOfSight();
    void updateCover();
    void updateLoadingSign();
    void paintFace(QPainter &p, bool opaque);
    QRectF playButtonRect() const;
    // The button is there while a tap has something to do.
    void updateKeyboardReach();
    void placeButton();
    void tap();

    QString videoId_;
    bool expandable_;
    bool playable_;
    Still still_ = Still::Fallback;
    QImage stillImage_;
    bool pressed_ = false;
    Mode mode_ = Mode::Still;
    bool isPlayerReady_ = false;
    bool pausedOutOfSight_ = false;
    int playerState_ = -1;
    WebViewEngine *engine_ = nullptr;
    QPointer<QWidget> view_;
    QWidget *cover_ = nullptr;
    QTimer *readyTimer_ = nullptr;
    QWidget *loadingSign_ = nullptr;
    QWidget *button_ = nullptr;
};

// The player's full page: the title bar reads "Instructions" (with the back
// arrow) and the body holds the video, centred, in a player of its own that
// is not expandable.
class YoutubePlayerPage : public PageScaffold {
    Q_OBJECT
public:
    explicit YoutubePlayerPage(QString videoId, QWidget *parent = nullptr);

    YoutubePlayerWidget *player() const { return player_; }

private:
    YoutubePlayerWidget *player_;
};

} // namespace trevalo
