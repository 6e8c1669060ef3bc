#include "page/activities/activity_week_strip.h"

#include "controller/formatting.h"
#include "widget/kit/display_support.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace trevalo {

namespace {

constexpr qreal kCellGap = 4;
constexpr qreal kCellRadius = 10;
// Movement under this is still a tap.
constexpr qreal kTapSlop = 8;

} // namespace

ActivityWeekStrip::ActivityWeekStrip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("activityWeekStrip"));
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);
}

void ActivityWeekStrip::setDays(const QList<QDate> &days, QDate selected)
{
    if (days == days_ && selected == selected_)
        return;
    days_ = days;
    selected_ = selected;
    update();
}

QRectF ActivityWeekStrip::cellRect(int index) const
{
    if (days_.isEmpty() || index < 0 || index >= days_.size())
        return {};
    const qreal width = qreal(this->width()) / days_.size();
    // The week starts at the leading side.
    const int column = isRightToLeft() ? int(days_.size()) - 1 - index : index;
    return QRectF(column * width, 0, width, height()).adjusted(kCellGap / 2, 2, -kCellGap / 2, -2);
}

void ActivityWeekStrip::paintEvent(QPaintEvent *)
{
    const WidgetColors c = WidgetColors::current();
    const QLocale locale = interfaceLocale();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont weekdayFont = paintedFont(font(), 11, false);
    const QFont dayFont = paintedFont(font(), 14, true);
    const QFontMetricsF weekdayMetrics(weekdayFont);
    const QFontMetricsF dayMetrics(dayFont);
    const qreal textHeight = weekdayMetrics.height() + dayMetrics.height();

    for (int i = 0; i < days_.size(); ++i) {
        const QDate day = days_.at(i);
        const QRectF cell = cellRect(i);
        // Within one week the day of the month tells the days apart.
        const bool isSelected = day.day() == selected_.day();
        if (isSelected) {
            p.setPen(Qt::NoPen);
            p.setBrush(c.secondary);
            p.drawRoundedRect(cell, kCellRadius, kCellRadius);
        }
        p.setPen(isSelected ? c.primary : c.onSurface);
        const qreal top = cell.top() + (cell.height() - textHeight) / 2;
        p.setFont(weekdayFont);
        p.drawText(QRectF(cell.left(), top, cell.width(), weekdayMetrics.height()), Qt::AlignCenter,
                   locale.toString(day, QStringLiteral("ddd")));
        p.setFont(dayFont);
        p.drawText(QRectF(cell.left(), top + weekdayMetrics.height(), cell.width(), dayMetrics.height()),
                   Qt::AlignCenter, QString::number(day.day()));
    }
}

void ActivityWeekStrip::mousePressEvent(QMouseEvent *event)
{
    pressed_ = event->button() == Qt::LeftButton;
    pressedAt_ = event->position();
    event->setAccepted(pressed_);
}

void ActivityWeekStrip::mouseReleaseEvent(QMouseEvent *event)
{
    if (!pressed_ || event->button() != Qt::LeftButton)
        return;
    pressed_ = false;
    const QPointF moved = event->position() - pressedAt_;
    if (std::abs(moved.x()) >= kSwipeDistance && std::abs(moved.x()) > std::abs(moved.y())) {
        // Towards the trailing side brings the next week in.
        const bool towardsTrailing = isRightToLeft() ? moved.x() > 0 : moved.x() < 0;
        Q_EMIT swiped(towardsTrailing ? 1 : -1);
        return;
    }
    if (moved.manhattanLength() > kTapSlop)
        return;
    for (int i = 0; i < days_.size(); ++i) {
        if (cellRect(i).contains(event->position())) {
            Q_EMIT dayTapped(days_.at(i));
            return;
        }
    }
}

} // namespace trevalo
