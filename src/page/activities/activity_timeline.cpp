/*
 * Draws one day of activities as boxes on an hour grid, side by side where their times overlap,
 * and opens the details of a box that is tapped. The free functions turn times into minutes, rows
 * and rectangles without touching a widget. ActivityTimeline holds the records, the scale and the
 * interval; TimelineDay reads them through its owner and works out the layout anew for painting,
 * hit testing and scrolling, so these agree. Boxes refer to their activity by its index in the
 * list, as do the scroll offsets, which is why replacing the list clears the offsets.
 */
#include "page/activities/activity_timeline.h"

#include "controller/formatting.h"
#include "generated/l10n.h"
#include "page/activities/activity_info_dialog.h"
#include "styles/app_theme.h"
#include "widget/kit/display_support.h"
#include "widget/kit/language_follower.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTime>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace trevalo {

namespace {

// Moves boxes and part-hour lines down, since a full hour's line runs through the middle of its
// label and not along the row's top.
constexpr qreal kRowOffset = 9;
constexpr qreal kBoxRadius = 8;
constexpr qreal kBoxMargin = 1;
constexpr qreal kTextPadding = 6;
constexpr qreal kTextInset = 2;
constexpr qreal kWheelLine = 20;
constexpr qreal kThumbWidth = 3;
const QColor kActiveBorder(0x4C, 0xAF, 0x50);
const QColor kInactiveBorder(0xF4, 0x43, 0x36);

// Distance from the top of the day: 90 minutes at scale 2 give three hour heights. Dividing by
// 60.0 keeps the fraction of an hour.
qreal hourY(int minutes, qreal scale)
{
    return minutes / 60.0 * kTimelineHourHeight * scale;
}

} // namespace

// Reads "hours:minutes" into minutes since midnight: "9:05" gives 545 and "24:00" gives 1440, so
// an activity can end at midnight. "24:01", a missing number or a third part such as seconds gives
// nullopt.
std::optional<int> timelineMinutes(const QString &time)
{
    const QStringList parts = time.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return std::nullopt;
    bool hourRead = false;
    bool minuteRead = false;
    const int hour = parts.at(0).trimmed().toInt(&hourRead);
    const int minute = parts.at(1).trimmed().toInt(&minuteRead);
    if (!hourRead || !minuteRead || hour < 0 || hour > 24 || minute < 0 || minute > 59 || (hour == 24 && minute > 0))
        return std::nullopt;
    return hour * 60 + minute;
}

// The hour must lie in 0 to 23; QTime(24, 0) is not a valid time.
QString timelineHourLabel(int hour)
{
    const QLocale locale = interfaceLocale();
    return locale.toString(QTime(hour, 0), locale.timeFormat(QLocale::ShortFormat));
}

// The 50 does not grow with the scale: scale 1 gives 1550, scale 2 gives 3050.
qreal timelineDayHeight(qreal scale)
{
    return scale * 1500 + 50;
}

std::vector<TimelineRow> timelineRows(int intervalMinutes, qreal scale)
{
    std::vector<TimelineRow> rows;
    if (intervalMinutes <= 0)
        return rows;
    // Integer division drops a remainder: 30 minutes give 48 rows, while 50 give 28, the last at
    // 1350 minutes, 22:30.
    const int count = 1440 / intervalMinutes;
    rows.reserve(std::size_t(count));
    for (int k = 0; k < count; ++k) {
        const int t = k * intervalMinutes;
        TimelineRow row;
        row.hour = t / 60;
        row.minute = t % 60;
        row.top = hourY(t, scale) + (row.minute != 0 ? kRowOffset : 0);
        rows.push_back(row);
    }
    return rows;
}

TimelineLayout timelineBoxes(const std::vector<Actividad> &activities, qreal scale, qreal available)
{
    struct Span {
        int index;
        int start;
        int end;
    };
    std::vector<Span> spans;
    for (std::size_t i = 0; i < activities.size(); ++i) {
        const auto start = timelineMinutes(activities[i].horaInicio);
        const auto end = timelineMinutes(activities[i].horaFin);
        // Unreadable times, or an end not after the start, draw nothing.
        if (!start || !end || *end <= *start)
            continue;
        // Skipped activities get no span, so a box's place in the list and its index may differ.
        spans.push_back({int(i), *start, *end});
    }
    // Strict comparisons: 9:00 to 10:00 and 10:00 to 11:00 only touch and can share a column.
    const auto overlap = [](const Span &a, const Span &b) { return a.start < b.end && b.start < a.end; };

    TimelineLayout layout;
    // Finds the largest group formed by one span and all that overlap it. Take A 9:00-10:00, B
    // 9:30-11:00 and C 10:30-12:00: B meets both others, so there are three columns, although A
    // and C never meet. The figure is an upper bound for the columns used, and it sets one width
    // for the whole day.
    for (const Span &x : spans) {
        int count = 1;
        for (const Span &y : spans) {
            if (&x != &y && overlap(x, y))
                ++count;
        }
        layout.columns = std::max(layout.columns, count);
    }

    const qreal width = std::max<qreal>(0, available) / layout.columns;

    // Gives a span the lowest column that no earlier overlapping one holds. In the example A gets
    // 0, B gets 1 and C gets 0 again. A span has at most columns - 1 overlapping neighbours, so
    // the number found stays below layout.columns. The result depends on the order of the list.
    std::vector<int> columns(spans.size(), 0);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        std::set<int> taken;
        for (std::size_t j = 0; j < i; ++j) {
            if (overlap(spans[i], spans[j]))
                taken.insert(columns[j]);
        }
        int column = 0;
        while (taken.count(column))
            ++column;
        columns[i] = column;

        const Span &s = spans[i];
        TimelineBox box;
        box.index = s.index;
        box.column = column;
        box.rect = QRectF(kTimelineLabelWidth + column * width, hourY(s.start, scale) + kRowOffset, width,
                          hourY(s.end, scale) - hourY(s.start, scale));
        layout.boxes.push_back(box);
    }
    return layout;
}

// The number of the day's activities in a capsule of the text colour.
class CountCapsule : public QWidget {
public:
    explicit CountCapsule(QWidget *parent) : QWidget(parent) {}

    void setText(const QString &text)
    {
        text_ = text;
        // The size hint depends on the text, so the header must lay itself out again.
        updateGeometry();
        update();
    }
    const QString &text() const { return text_; }

    // Has to use the same font as paintEvent, or the number might not fit. The extras leave 10 at
    // either side and 4 above and below.
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(paintedFont(font(), 14, true));
        return QSize(int(std::ceil(metrics.horizontalAdvance(text_))) + 20, int(std::ceil(metrics.height())) + 8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const WidgetColors c = WidgetColors::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(c.onSurface);
        const QRectF box = QRectF(rect());
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        p.setPen(c.surface);
        p.setFont(paintedFont(font(), 14, true));
        p.drawText(box, Qt::AlignCenter, text_);
    }

private:
    QString text_;
};

// The painted day: grid rows, hour labels and the boxes; a tap on a box
// opens its activity.
class TimelineDay : public QWidget {
public:
    explicit TimelineDay(ActivityTimeline *owner) : QWidget(owner), owner_(owner)
    {
        setObjectName(QStringLiteral("timelineDay"));
        // Without tracking, move events come only while a button is down and the hand cursor would
        // not appear on hover.
        setMouseTracking(true);
    }

    TimelineLayout currentLayout() const
    {
        // The boxes take the whole width beside the labels, however wide the
        // side menu beside the page is.
        TimelineLayout layout = timelineBoxes(owner_->activities_, owner_->scale_, width() - kTimelineLabelWidth);
        // The hour scale and the columns start at the leading side.
        if (isRightToLeft()) {
            // Mirrors the box: in a width of 400, one from 60 to 160 moves to 240 to 340.
            for (TimelineBox &box : layout.boxes)
                box.rect.moveLeft(width() - box.rect.right());
        }
        return layout;
    }

    // The column of the hour labels, at the leading side.
    QRectF labelColumn() const
    {
        const qreal left = isRightToLeft() ? width() - kTimelineLabelWidth : 0;
        return QRectF(left, 0, kTimelineLabelWidth, height());
    }

    // The last box drawn under the point, -1 when none.
    int boxAt(QPointF point) const
    {
        const TimelineLayout layout = currentLayout();
        for (auto it = layout.boxes.rbegin(); it != layout.boxes.rend(); ++it) {
            // The margins belong to no box, so a tap in the gap between two columns hits nothing.
            if (it->rect.adjusted(kBoxMargin, 0, -kBoxMargin, 0).contains(point))
                return it->index;
        }
        return -1;
    }

    // The height of a box's three lines with their insets.
    qreal contentHeight() const
    {
        // The bold name and the regular count share the first line, so the taller font sets its
        // height.
        const qreal first = std::max(QFontMetricsF(paintedFont(font(), 14, true)).height(),
                                     QFontMetricsF(paintedFont(font(), 14, false)).height());
        return first + 2 * QFontMetricsF(paintedFont(font(), 12, false)).height() + 2 * kTextInset;
    }

    // How far the content of the activity's box can scroll: 0 when it fits
    // or the activity has no box.
    qreal scrollRange(int index) const
    {
        for (const TimelineBox &box : currentLayout().boxes) {
            if (box.index == index)
                return std::max<qreal>(0, contentHeight() - frameOf(box.rect).height());
        }
        return 0;
    }

    qreal scrollOffset(int index) const
    {
        const auto it = scroll_.find(index);
        // The stored value may exceed the range after a change of scale, so it is clamped when
        // read.
        return it == scroll_.end() ? 0 : std::clamp<qreal>(it->second, 0, scrollRange(index));
    }

    void resetScroll()
    {
        scroll_.clear();
    }

    // The half pixel lets a border one pixel wide, which the pen centres on the outline, fall on
    // whole pixels.
    static QRectF frameOf(const QRectF &rect)
    {
        return rect.adjusted(kBoxMargin + 0.5, 0.5, -kBoxMargin - 0.5, -0.5);
    }

protected:
    void paintEvent(QPaintEvent *) override;

    // A box whose content does not fit scrolls it; at either end, and over
    // any other place, the page scrolls.
    void wheelEvent(QWheelEvent *event) override
    {
        const int index = boxAt(event->position());
        const qreal range = index >= 0 ? scrollRange(index) : 0;
        // Touchpads may report pixels; a plain wheel often reports only angles, 120 for a notch.
        // With 3 lines a notch that makes 60 pixels.
        qreal delta = event->pixelDelta().y();
        if (delta == 0)
            delta = event->angleDelta().y() / 120.0 * QApplication::wheelScrollLines() * kWheelLine;
        const qreal current = scrollOffset(index);
        // Turning up gives a positive delta and lowers the offset. With a range of 30 and an
        // offset of 0, a delta of -60 lands on 30; the next such turn changes nothing and is left
        // to the page.
        const qreal next = std::clamp<qreal>(current - delta, 0, range);
        // An index of -1 has range 0 and ends here, so it never gets into scroll_.
        if (range <= 0 || next == current) {
            event->ignore();
            return;
        }
        scroll_[index] = next;
        update();
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        setCursor(boxAt(event->position()) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // Only a left press on a box is kept; any other passes to the parent widget.
        pressed_ = event->button() == Qt::LeftButton ? boxAt(event->position()) : -1;
        event->setAccepted(pressed_ >= 0);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Cleared before anything opens. The tap counts only if the release is on the box that was
        // pressed, so dragging away cancels it.
        const int pressed = pressed_;
        pressed_ = -1;
        if (pressed >= 0 && event->button() == Qt::LeftButton && boxAt(event->position()) == pressed)
            owner_->showActivityDetailsAt(pressed);
    }

private:
    void paintBox(QPainter &p, int index, const QRectF &rect, const WidgetColors &c) const;

    ActivityTimeline *owner_;
    int pressed_ = -1;
    std::map<int, qreal> scroll_; // by activity index
};

void TimelineDay::paintEvent(QPaintEvent *)
{
    const WidgetColors c = WidgetColors::current();
    const QColor line = currentTheme().scheme.outlineVariant;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // Labels fit the column: a long time format gets a smaller font.
    QFont labelFont = paintedFont(font(), 12, false);
    qreal widest = 0;
    const QFontMetricsF fullMetrics(labelFont);
    for (int hour = 0; hour < 24; ++hour)
        widest = std::max(widest, fullMetrics.horizontalAdvance(timelineHourLabel(hour)));
    const qreal room = kTimelineLabelWidth - 4;
    // Shrinks in proportion, rounded down but not below 8: if the widest label takes 60 and 48 is
    // free, 12 becomes 9.
    if (widest > room)
        labelFont.setPixelSize(std::max(8, int(12 * room / widest)));
    const QFontMetricsF labelMetrics(labelFont);
    p.setFont(labelFont);
    const bool rightToLeft = isRightToLeft();
    const QRectF labels = labelColumn();
    // The column's thin line stands on its side towards the day.
    const qreal divider = rightToLeft ? labels.left() + 0.5 : labels.right() - 0.5;
    const qreal gridFrom = rightToLeft ? 0 : labels.right();
    const qreal gridTo = rightToLeft ? labels.left() : width();
    const qreal labelLeft = rightToLeft ? labels.right() - room : labels.left();
    for (const TimelineRow &row : timelineRows(owner_->intervalMinutes_, owner_->scale_)) {
        const bool fullHour = row.minute == 0;
        // A full hour takes the label's height and puts its line through the middle; other rows
        // are thin lines without a label.
        const qreal height = fullHour ? labelMetrics.height() : 0.5;
        const qreal middle = row.top + height / 2;
        p.setPen(QPen(line, 1));
        p.drawLine(QPointF(divider, row.top), QPointF(divider, row.top + height));
        if (fullHour) {
            p.setPen(currentTheme().mutedText);
            p.drawText(QRectF(labelLeft, row.top, room, height), Qt::AlignCenter, timelineHourLabel(row.hour));
        }
        p.setPen(QPen(line, fullHour ? 1.0 : 0.5));
        p.drawLine(QPointF(gridFrom, middle), QPointF(gridTo, middle));
    }

    for (const TimelineBox &box : currentLayout().boxes)
        paintBox(p, box.index, box.rect, c);
}

void TimelineDay::paintBox(QPainter &p, int index, const QRectF &rect, const WidgetColors &c) const
{
    const Actividad &activity = owner_->activities_.at(std::size_t(index));
    const QRectF frame = frameOf(rect);
    if (frame.width() <= 0 || frame.height() <= 0)
        return;
    p.save();
    // The page's own colour first: the grid does not run through the text.
    p.setPen(Qt::NoPen);
    p.setBrush(c.surface);
    p.drawRoundedRect(frame, kBoxRadius, kBoxRadius);
    p.setBrush(colorWithOpacity(c.primary, 0.4));
    p.setPen(QPen(activity.activo == 1 ? kActiveBorder : kInactiveBorder, 1));
    p.drawRoundedRect(frame, kBoxRadius, kBoxRadius);
    QPainterPath clip;
    clip.addRoundedRect(frame, kBoxRadius, kBoxRadius);
    // Set after the border is drawn, since clipping to the frame would cut off the outer half of
    // the line.
    p.setClipPath(clip);

    const qreal range = std::max<qreal>(0, contentHeight() - frame.height());
    const qreal offset = scrollOffset(index);
    if (range > 0) {
        // Where the scrolled content stands.
        const qreal track = frame.height() - 2 * kTextInset;
        // For a frame of 40 and content of 60 the track is 36 and the thumb 24. The range is 20,
        // so at offset 10 the thumb has moved 6 of its 12 free pixels; at offset 20 it ends 2
        // above the frame's bottom.
        const qreal thumb = std::max<qreal>(4, track * frame.height() / contentHeight());
        p.setPen(Qt::NoPen);
        p.setBrush(colorWithOpacity(c.onSurface, 0.4));
        const qreal thumbTop = frame.top() + kTextInset + (track - thumb) * offset / range;
        // At the trailing edge.
        const qreal thumbLeft = isRightToLeft() ? frame.left() + 2 : frame.right() - kThumbWidth - 2;
        p.drawRoundedRect(QRectF(thumbLeft, thumbTop, kThumbWidth, thumb), kThumbWidth / 2, kThumbWidth / 2);
    }

    // Only the text moves with the offset; the frame keeps its place, and the clip hides what
    // leaves it.
    const QRectF inner = frame.adjusted(kTextPadding, kTextInset, -kTextPadding, -kTextInset).translated(0, -offset);
    const QFont nameFont = paintedFont(font(), 14, true);
    const QFont countFont = paintedFont(font(), 14, false);
    const QFont smallFont = paintedFont(font(), 12, false);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF countMetrics(countFont);
    const QFontMetricsF smallMetrics(smallFont);

    const TimelineBoxTexts texts = timelineBoxTexts(activity);
    const QString &count = texts.count;
    const qreal countWidth = countMetrics.horizontalAdvance(count);
    const qreal firstHeight = std::max(nameMetrics.height(), countMetrics.height());
    qreal y = inner.top();
    // The name leads, the count stands at the trailing end; each text runs
    // in its own direction.
    const Qt::LayoutDirection direction = layoutDirection();
    const bool rightToLeft = direction == Qt::RightToLeft;
    p.setPen(c.onSurface);
    p.setFont(nameFont);
    const qreal nameWidth = std::max<qreal>(0, inner.width() - countWidth - 4);
    const qreal nameLeft = rightToLeft ? inner.right() - nameWidth : inner.left();
    drawTextLine(p, QRectF(nameLeft, y, nameWidth, firstHeight), Qt::AlignLeft | Qt::AlignVCenter,
                 texts.name, direction);
    p.setFont(countFont);
    const qreal countLeft = rightToLeft ? inner.left() : inner.right() - countWidth;
    drawTextLine(p, QRectF(countLeft, y, countWidth, firstHeight), Qt::AlignRight | Qt::AlignVCenter, count,
                 direction);
    y += firstHeight;

    p.setFont(smallFont);
    p.setPen(colorWithOpacity(c.onSurface, 0.8));
    drawTextLine(p, QRectF(inner.left(), y, inner.width(), smallMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                 texts.times, direction);
    y += smallMetrics.height();
    drawTextLine(p, QRectF(inner.left(), y, inner.width(), smallMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                 texts.author, direction);
    p.restore();
}

TimelineBoxTexts timelineBoxTexts(const Actividad &activity)
{
    // Three sign-ups for a capacity of 12 read "3/12". The designators must stay in the order in
    // which the struct declares its members.
    return {
        .name = activity.nombreActividad,
        .count = isolated(QStringLiteral("%1/%2").arg(activity.usuariosInscritos.size()).arg(activity.aforo)),
        .times = isolated(activity.horaInicio + QStringLiteral(" - ") + activity.horaFin),
        .author = isolated(activity.authorUsername),
    };
}

ActivityTimeline::ActivityTimeline(std::vector<Actividad> activities, bool isCoachView, std::function<void()> onReload,
                                   qreal scale, int intervalMinutes, QWidget *parent)
    : QWidget(parent), activities_(std::move(activities)), isCoachView_(isCoachView), onReload_(std::move(onReload)),
      scale_(scale), intervalMinutes_(intervalMinutes)
{
    setObjectName(QStringLiteral("activityTimeline"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addStretch(1);
    auto *title = new SchemeText(QString(), {16, true, Qt::AlignCenter, false,
                                             [](const WidgetColors &c) { return c.onSurface; }},
                                 this);
    translate(title, &SchemeText::setText, &S::activitiesSectionLabelPlural);
    header->addWidget(title);
    count_ = new CountCapsule(this);
    count_->setObjectName(QStringLiteral("activityCount"));
    header->addWidget(count_);
    header->addStretch(1);
    column->addLayout(header);

    day_ = new TimelineDay(this);
    column->addWidget(day_);
    // The capsule and the day must exist by now, as setActivities writes to them.
    setActivities(activities_, isCoachView_);
    setScale(scale_, intervalMinutes_);
    // setScale returned early, because the fields already hold these values, so the height is set
    // here.
    day_->setFixedHeight(int(std::ceil(timelineDayHeight(scale_))));
}

void ActivityTimeline::setActivities(std::vector<Actividad> activities, bool isCoachView)
{
    if (&activities != &activities_)
        activities_ = std::move(activities);
    isCoachView_ = isCoachView;
    count_->setText(QString::number(activities_.size()));
    // Offsets are stored by index and would otherwise pass to whatever activity now has that
    // index.
    day_->resetScroll();
    day_->update();
}

void ActivityTimeline::setScale(qreal scale, int intervalMinutes)
{
    if (scale == scale_ && intervalMinutes == intervalMinutes_)
        return;
    // The boxes need no update of their own; they are computed from these fields at the next
    // paint.
    scale_ = scale;
    intervalMinutes_ = intervalMinutes;
    day_->setFixedHeight(int(std::ceil(timelineDayHeight(scale_))));
    day_->update();
}

QWidget *ActivityTimeline::day() const
{
    return day_;
}

QString ActivityTimeline::countText() const
{
    return count_->text();
}

TimelineLayout ActivityTimeline::layout() const
{
    return day_->currentLayout();
}

qreal ActivityTimeline::boxScrollRange(int index) const
{
    return day_->scrollRange(index);
}

qreal ActivityTimeline::boxScrollOffset(int index) const
{
    return day_->scrollOffset(index);
}

void ActivityTimeline::showActivityDetailsAt(int index)
{
    if (index < 0 || std::size_t(index) >= activities_.size())
        return;
    // The sheet keeps the activity it was opened with.
    showActivityDetails(this, activities_.at(std::size_t(index)), isCoachView_, onReload_);
}

} // namespace trevalo
