#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

class QTimer;

namespace trevalo {

class CircularProgress;

// Pull to refresh over an area: dragging its content down past its top with
// the mouse or a finger, or scrolling past the top with a wheel or touchpad,
// draws the refresh indicator at the area's top and, pulled far enough, runs
// the action. A pull starts only where the list under the pointer (the
// innermost one that scrolls, between it and the area) stands at its top,
// and belongs to the innermost area under the pointer. The indicator turns
// while `busy` holds after the action, or briefly when there is none.
class PullToRefresh : public QWidget {
    Q_OBJECT
public:
    // The distance, in logical pixels, a pull must reach to refresh.
    static constexpr int kTrigger = 80;

    PullToRefresh(QWidget *area, std::function<void()> action, std::function<bool()> busy = {});
    ~PullToRefresh() override;

    QWidget *area() const { return area_; }
    bool isRefreshing() const { return refreshing_; }
    // How far the current pull has come, 0 when none.
    qreal pulled() const { return pulled_; }

    // The pulls of every area pass here; public for the dispatcher alone.
    void pullTo(qreal distance);
    void release();
    void cancel();

Q_SIGNALS:
    void refreshStarted();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void finishWhenIdle();

    QPointer<QWidget> area_;
    std::function<void()> action_;
    std::function<bool()> busy_;
    CircularProgress *spinner_;
    QTimer *idle_;
    qreal pulled_ = 0;
    bool refreshing_ = false;
    int shownTicks_ = 0;
};

} // namespace trevalo
