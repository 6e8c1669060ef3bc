#pragma once

#include <QDate>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QWidget>

namespace trevalo {

// The seven days of a week side by side: the short weekday name over the
// day of the month, the selected day filled. A tap picks a day; a sideways
// drag asks for the next or the previous week.
class ActivityWeekStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 45;
    // Distance a drag must cover to turn the week.
    static constexpr int kSwipeDistance = 60;

    explicit ActivityWeekStrip(QWidget *parent = nullptr);

    void setDays(const QList<QDate> &days, QDate selected);
    const QList<QDate> &days() const { return days_; }
    QDate selected() const { return selected_; }
    // The cell of the day at index, in the strip's coordinates.
    QRectF cellRect(int index) const;

Q_SIGNALS:
    void dayTapped(QDate day);
    // +1 for the next week (dragged to the left), -1 for the previous one.
    void swiped(int direction);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QList<QDate> days_;
    QDate selected_;
    bool pressed_ = false;
    QPointF pressedAt_;
};

} // namespace trevalo
