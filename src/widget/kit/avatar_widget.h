#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

class QPainter;

namespace trevalo {

class DraggableSheet;

// A picture shown whole at its own size, scaled down to the width it gets;
// fetched (without the disk cache) when given an address.
class FittedPicture : public QWidget {
    Q_OBJECT
public:
    explicit FittedPicture(QImage picture, QWidget *parent = nullptr);
    FittedPicture(QString imageUrl, QWidget *parent);

    const QImage &picture() const { return picture_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void fetchFinished();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> fetch(QString url);

    QImage picture_;
};

// A user's circular avatar (radius 50) with the picture at imageUrl, fetched
// without the disk cache; a tap (or Enter or Space on the focused avatar)
// opens the enlarged picture under the title.
// When the address or the title is empty, or the address is not one that is
// ever fetched, it shows the missing-user silhouette (100 high) instead and
// ignores taps.
class AvatarWidget : public QWidget {
    Q_OBJECT
public:
    AvatarWidget(QString imageUrl, QString title, QWidget *parent = nullptr);

    bool showsSilhouette() const { return silhouette_; }
    const QString &title() const { return title_; }
    const QImage &picture() const { return picture_; }

    // The enlarged view: a sheet over the window with the title and the
    // whole picture. Null for the silhouette.
    DraggableSheet *openEnlarged();

    QSize sizeHint() const override;

Q_SIGNALS:
    void fetchFinished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QCoro::Task<> fetch();

    QString imageUrl_;
    QString title_;
    bool silhouette_;
    bool pressed_ = false;
    QImage picture_;
};

// The picture that stands for a user without one: the missing-user
// silhouette tinted in the inverse-surface colour, as high as fits in box
// and centred in it.
void paintMissingUser(QPainter &painter, const QRectF &box, qreal devicePixelRatio);

// The avatar for a user (see AvatarWidget); context becomes its parent.
QWidget *avatarWidget(const QString &imageUrl, QWidget *context, const QString &title);

} // namespace trevalo
