#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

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
// embedded player of the service can run here, so it shows a still with a
// play button, and playing opens the video's page in the system browser.
// An expandable player has a full-screen button in its lower right corner,
// which opens the video the same way.
class YoutubePlayerWidget : public QWidget {
    Q_OBJECT
public:
    YoutubePlayerWidget(QString videoId, bool expandable, QWidget *parent = nullptr);

    const QString &videoId() const { return videoId_; }
    bool isExpandable() const { return expandable_; }
    // Where the full-screen button stands, in the widget's coordinates
    // (empty when not expandable).
    QRectF fullScreenButtonRect() const;

    // Opens the video's page.
    void play();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString videoId_;
    bool expandable_;
    bool pressed_ = false;
};

} // namespace trevalo
