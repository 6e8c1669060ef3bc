#pragma once

#include <QImage>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "widget/kit/page_scaffold.h"

#include <memory>
#include <optional>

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

// The address the embedded player loads for a video, with the settings.
QUrl embeddedPlayerUrl(const QString &videoId);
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

// The player of one video of the online video service, in 16:9. No
// embedded player of the service can run here, so it shows the video's still
// (a dark frame while it loads, or when it cannot) with a play button, and
// playing opens the video's page in the system browser. An expandable player
// has a full-screen button in its lower right corner, which opens the video
// the same way. A text that is no video id shows the dark frame alone and
// opens nothing.
class YoutubePlayerWidget : public QWidget {
    Q_OBJECT
public:
    enum class Still { Loading, Shown, Fallback };

    YoutubePlayerWidget(QString videoId, bool expandable, QWidget *parent = nullptr);
    ~YoutubePlayerWidget() override;

    const QString &videoId() const { return videoId_; }
    bool isExpandable() const { return expandable_; }
    bool isPlayable() const { return playable_; }
    Still still() const { return still_; }
    // Where the full-screen button stands, in the widget's coordinates
    // (empty when not expandable).
    QRectF fullScreenButtonRect() const;

    // Opens the video's page (nothing for a text that is no video id).
    void play();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    // The still has loaded or failed.
    void stillFinished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QCoro::Task<> loadStill(QUrl address);

    QString videoId_;
    bool expandable_;
    bool playable_;
    Still still_ = Still::Fallback;
    QImage stillImage_;
    bool pressed_ = false;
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
