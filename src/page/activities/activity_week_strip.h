#pragma once

#include <QDate>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QWidget>

namespace trevalo {

// The seven days of a week side by side: the short weekday name over the
// day of the month, the selected day filled. A tap picks a day; a sideways
// drag asks for the next or the previous week. One Tab stop: Left and Right
// move between the days, Enter or Space picks the one with the focus. A
// screen reader reads a list of the days, each named by its date.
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
    // The day the keys are on, -1 when there is none.
    int focusedIndex() const { return focusedIndex_; }
    // The day at index as a screen reader names it: its weekday and date in
    // the interface language.
    QString dayName(int index) const;

Q_SIGNALS:
    void dayTapped(QDate day);
    // +1 for the next week (dragged to the left), -1 for the previous one.
    void swiped(int direction);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int selectedIndex() const;
    void moveFocusTo(int index);
    // Tells a screen reader which day has the focus.
    void announceFocus();

    QList<QDate> days_;
    QDate selected_;
    int focusedIndex_ = -1;
    bool pressed_ = false;
    QPointF pressedAt_;
};

} // namespace trevalo
