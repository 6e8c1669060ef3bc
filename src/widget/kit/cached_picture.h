#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

namespace trevalo {

class CircularProgress;

// A picture fetched by address through the shared disk-cached loader,
// fitted whole into the widget or covering it, with a centred spinner while
// it loads and a centred icon when it fails. An address the loader never
// fetches (not http or https) fails at once.
class CachedPicture : public QWidget {
    Q_OBJECT
public:
    enum class Fit { Contain, Cover };
    enum class State { Loading, Loaded, Failed };

    // failureIcon: an icon name or resource path (see themedIcon).
    CachedPicture(QString url, Fit fit, QString failureIcon, QWidget *parent = nullptr);

    const QString &url() const { return url_; }
    State state() const { return state_; }
    const QImage &picture() const { return picture_; }
    const QString &failureIcon() const { return failureIcon_; }
    // The failure icon's colour; the theme's on-surface colour by default.
    void setIconColor(std::function<QColor()> color) { iconColor_ = std::move(color); }
    // Rounds the picture's corners.
    void setCornerRadius(qreal radius) { radius_ = radius; }

    QSize sizeHint() const override { return {100, 100}; }

Q_SIGNALS:
    // The picture arrived or failed.
    void finished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> fetch();
    void placeSpinner();

    QString url_;
    Fit fit_;
    QString failureIcon_;
    std::function<QColor()> iconColor_;
    qreal radius_ = 0;
    State state_ = State::Loading;
    QImage picture_;
    CircularProgress *spinner_ = nullptr;
};

} // namespace trevalo
