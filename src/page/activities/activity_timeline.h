#pragma once

#include "model/actividad.h"

#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace trevalo {

class CountCapsule;
class TimelineDay;

// Minutes since midnight of a stored "HH:mm" time; none when it cannot be
// read (other shape, not numbers, out of the day).
std::optional<int> timelineMinutes(const QString &time);

// One hour of the day takes this many logical pixels at scale 1.
inline constexpr qreal kTimelineHourHeight = 62.5;
// The width of the hour labels' column.
inline constexpr qreal kTimelineLabelWidth = 50;

// The label of a full hour: the time of day in the interface language's own
// format ("6:00 PM", "18:00", "6:00 م").
QString timelineHourLabel(int hour);

// The height of the whole day: 1500 * scale + 50.
qreal timelineDayHeight(qreal scale);

// One grid row: where it starts and the time it stands for.
struct TimelineRow {
    qreal top = 0;
    int hour = 0;
    int minute = 0;
};
std::vector<TimelineRow> timelineRows(int intervalMinutes, qreal scale);

// Where each activity's box lies on the day.
struct TimelineBox {
    int index = 0;  // position in the activities handed in
    int column = 0; // 0-based
    QRectF rect;    // in the day's coordinates, before the 1-px side margins
};

struct TimelineLayout {
    int columns = 1;
    std::vector<TimelineBox> boxes; // list order; unreadable or empty spans left out
};

// The boxes of one day, sharing the available width (the day's width beside
// the hour labels). Boxes whose intervals overlap take different columns:
// each takes the lowest one that no earlier overlapping box took.
TimelineLayout timelineBoxes(const std::vector<Actividad> &activities, qreal scale, qreal available);

// The lines a box shows: the name, the sign-ups of the places ("3/10"), the
// hours ("18:00 - 19:00") and the responsible; values set apart for display.
struct TimelineBoxTexts {
    QString name;
    QString count;
    QString times;
    QString author;
};
TimelineBoxTexts timelineBoxTexts(const Actividad &activity);

// One day of the calendar: a header with the number of activities, then the
// day's hours with a grid and one box per activity, drawn over the grid.
// A box whose content does not fit scrolls it under the wheel. Tapping a
// box opens the activity's detail sheet.
class ActivityTimeline : public QWidget {
    Q_OBJECT
public:
    ActivityTimeline(std::vector<Actividad> activities, bool isCoachView, std::function<void()> onReload,
                     qreal scale, int intervalMinutes, QWidget *parent = nullptr);

    void setActivities(std::vector<Actividad> activities, bool isCoachView);
    // Takes the scale and the step when they differ from the last ones.
    void setScale(qreal scale, int intervalMinutes);

    const std::vector<Actividad> &activities() const { return activities_; }
    qreal scale() const { return scale_; }
    int intervalMinutes() const { return intervalMinutes_; }
    QWidget *day() const;
    QString countText() const;
    // The boxes as they are drawn now, in the day's coordinates.
    TimelineLayout layout() const;
    // How far the content of an activity's box scrolls (0 when it fits),
    // and how far it is scrolled now.
    qreal boxScrollRange(int index) const;
    qreal boxScrollOffset(int index) const;

    // Opens the detail sheet of the activity at index (as a tap on its box).
    void showActivityDetailsAt(int index);

private:
    friend class TimelineDay;

    std::vector<Actividad> activities_;
    bool isCoachView_;
    std::function<void()> onReload_;
    qreal scale_;
    int intervalMinutes_;
    CountCapsule *count_;
    TimelineDay *day_;
};

} // namespace trevalo
