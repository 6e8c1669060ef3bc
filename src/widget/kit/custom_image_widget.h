#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

class QMovie;

namespace trevalo {

// The picture of a post, exercise or food from the source text the backend
// gives, filling the box its caller gives it:
// - an empty text shows the logo, covering, with rounded corners;
// - a text that begins with "http" is fetched through the shared disk-cached
//   loader (only http and https addresses are fetched) and covers the box,
//   with the loading picture meanwhile and an image-not-supported icon when
//   it fails;
// - any other text is read as base64 image bytes and shown whole, never
//   enlarged, in a square as wide as the widget; bytes that are no image show
//   the logo, covering;
// - a text that is not base64 at all shows the logo alone, not rounded.
class CustomImageWidget : public QWidget {
    Q_OBJECT
public:
    enum class Shows {
        Logo,          // logo covering, rounded
        Bytes,         // the decoded picture in its square
        LogoUnclipped, // the source could not be read
        Loading,
        Fetched,
        FetchFailed,
    };

    CustomImageWidget(QString source, qreal radius, QWidget *parent = nullptr);
    ~CustomImageWidget() override;

    Shows shows() const { return shows_; }
    // The picture shown from bytes or from the network; null otherwise.
    const QImage &picture() const { return picture_; }

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    // The network picture arrived or failed.
    void fetchFinished();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> fetch(QString url);
    void startLoadingAnimation();
    void stopLoadingAnimation();

    qreal radius_;
    Shows shows_ = Shows::Logo;
    QImage picture_;
    QMovie *loadingMovie_ = nullptr;
};

// The picture for a source text (see CustomImageWidget).
QWidget *customImageWidget(const QString &source, qreal radius, QWidget *parent = nullptr);

} // namespace trevalo
