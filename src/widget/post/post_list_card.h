#pragma once

#include "model/post.h"

#include <QFrame>
#include <QImage>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace trevalo {

class DraggableSheet;

// A user's round picture on the card's header, fetched from its address
// (without the disk cache) when first shown; a plain circle without one.
class CardAvatar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDiameter = 36;

    explicit CardAvatar(QString url, QWidget *parent = nullptr);

    const QString &url() const { return url_; }
    const QImage &picture() const { return picture_; }

Q_SIGNALS:
    void fetchFinished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> fetch();

    QString url_;
    QImage picture_;
    bool started_ = false;
};

// One training, diet or check as a card: whose it is and for whom, its kind,
// title, summary and thumbnail, a strip of its content, its description and
// its dates, with the post's actions menu on the header. A click that no
// inner control takes, or Enter or Space on the focused card, opens the
// post's page; onUpdate runs once when that page is closed. What the card shows is read when it is built.
class PostCard : public QFrame {
    Q_OBJECT
public:
    static constexpr QSize kThumbnailSize{40, 50};

    PostCard(std::shared_ptr<const Post> post, std::function<void()> onUpdate, QWidget *parent = nullptr);

    const Post &post() const { return *post_; }

    // Pushes the post's page on the navigator; onUpdate runs when it closes.
    void openPost();
    // The featured picture in a viewer sheet; null without one.
    DraggableSheet *openFeaturedImage();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildTitleRow();
    QWidget *buildStrip();
    QWidget *buildDates();

    std::shared_ptr<const Post> post_;
    std::function<void()> onUpdate_;
    bool pressed_ = false;
};

} // namespace trevalo
