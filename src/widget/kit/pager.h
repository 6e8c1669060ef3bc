#pragma once

#include <QHash>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QVariantAnimation;

namespace trevalo {

// Pages side by side, one in view. The user moves between them by dragging
// the page sideways with the mouse (presses that a field or button takes stay
// with it), with the Left and Right keys, or through the calls below. Pages
// are either added once and kept, or made on demand from a source, in which
// case only the page in view and its neighbours exist.
class Pager : public QWidget {
    Q_OBJECT
public:
    enum class Move { Jump, Slide };
    using PageFactory = std::function<QWidget *(int index)>;

    // Distance a drag must cover to turn the page.
    static constexpr int kSwipeDistance = 60;
    static constexpr int kSlideMs = 300;

    explicit Pager(QWidget *parent = nullptr);

    // Kept pages; the pager owns them.
    int addWidget(QWidget *page);
    // Puts these kept pages in place of those it holds, on the same index
    // (clamped); the old pages are deleted.
    void replacePages(const QList<QWidget *> &pages);
    // count pages made by make(index) when first needed; replaces whatever
    // the pager held and shows startIndex (clamped).
    void setPageSource(int count, PageFactory make, int startIndex = 0);
    // Makes the made pages again where they stand (after a language change).
    void remakePages();

    int count() const { return count_; }
    int currentIndex() const { return current_; }
    // The page at index, when it exists (made pages only near the view).
    QWidget *widget(int index) const;
    QWidget *currentWidget() const { return widget(current_); }

    // Shown instead of pages while there are none.
    void setEmptyText(const QString &text);
    void setSlideDuration(int ms) { slideMs_ = ms; }
    // Paging by flick instead of by distance: a drag moves the strip by
    // `factor` of the pointer's movement; on release a pointer moving right
    // turns back a page, one moving left turns forward, and a still one
    // settles on the nearest page.
    void setFlickDrag(qreal factor);
    // The slowest pointer, in pixels per second, that counts as moving.
    static constexpr qreal kFlickSpeed = 50;
    // Where the strip stands, in pages; fractional during a slide or drag.
    qreal position() const { return position_; }
    bool isSliding() const;

public Q_SLOTS:
    // Clamped to the pages there are.
    void setCurrentIndex(int index) { moveTo(index, Move::Jump); }
    void moveTo(int index, trevalo::Pager::Move move);
    void next() { moveTo(current_ + 1, Move::Slide); }
    void previous() { moveTo(current_ - 1, Move::Slide); }

Q_SIGNALS:
    // As soon as a move starts, with the page it goes to.
    void currentChanged(int index);
    // When the strip comes to rest on another page than the last time.
    void settled(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Tab walks over the pager to the page's own stops, where Left and
    // Right turn the page as well; a page with none keeps it.
    void focusInEvent(QFocusEvent *event) override;

private:
    void setPosition(qreal position);
    void settle();
    void slideTo(qreal target);
    void placePages();
    void clear();

    QList<QWidget *> kept_;
    QHash<int, QPointer<QWidget>> made_;
    PageFactory make_;
    int count_ = 0;
    int current_ = 0;
    int settled_ = 0;
    qreal position_ = 0;
    int slideMs_ = kSlideMs;
    QVariantAnimation *animation_ = nullptr;
    QLabel *empty_ = nullptr;

    enum class Drag { None, Pressed, Dragging };
    Drag drag_ = Drag::None;
    QPointF pressedAt_;
    qreal pressedPosition_ = 0;
    qreal dragFactor_ = 1;
    bool flick_ = false;
    // The pointer's last move, for its speed at release.
    qreal lastX_ = 0;
    quint64 lastTime_ = 0;
    qreal speed_ = 0; // pixels per second, positive to the right
};

} // namespace trevalo
