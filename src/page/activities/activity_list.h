#pragma once

#include "model/actividad.h"
#include "model/user.h"
#include "widget/kit/page_scaffold.h"

#include <QDate>
#include <QDateTime>
#include <QList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <vector>

class QPushButton;
class QToolButton;

namespace trevalo {

class ActivityFilterSheet;
class ActivityTimeline;
class ActivityWeekStrip;
class DraggableSheet;
class Pager;

// First and last day of the week that holds day: Sunday to Saturday when
// startDayOfWeek is "Domingo", else Monday to Sunday.
QDate activityWeekStart(QDate day, const QString &startDayOfWeek);
QDate activityWeekEnd(QDate day, const QString &startDayOfWeek);
// "MMMM yyyy" in the interface language, its first character upper-cased.
QString activityMonthTitle(QDate date);

// What the calendar keeps of a week's activities.
struct ActivityFilters {
    QString responsible;                // author to keep; "" keeps all
    QList<bool> signedUp{true, true};   // signed up, not signed up
    QList<bool> state{true, true};      // active, inactive

    bool operator==(const ActivityFilters &) const = default;
};

// The activity falls on day (its date read as "yyyy-MM-dd"; an unreadable
// one falls on no day) and passes the filters for the user.
bool activityPassesFilters(const Actividad &activity, QDate day, const ActivityFilters &filters,
                           const QString &username);

// The calendar of group activities: one week at a time, the chosen day's
// activities on a timeline, filters, the time scale and, in coach view, a
// button that creates an activity.
class ActivityList : public PageScaffold {
    Q_OBJECT
public:
    // The strip turns into a pager of weeks at this window width and below.
    static constexpr int kNarrowWidth = 600;
    // The pager's page of the present week.
    static constexpr int kPresentWeekPage = 5000;

    explicit ActivityList(User user, QWidget *parent = nullptr);
    ~ActivityList() override;

    const User &user() const;
    QDateTime selectedDate() const;
    QDate startOfWeek() const;
    QDate endOfWeek(QDate date) const;
    QList<QDate> weekDays() const;
    const std::vector<Actividad> &activities() const;
    const std::vector<Actividad> &filteredActivities() const;
    bool isLoading() const;
    bool isCoach() const;
    qreal scale() const;
    int intervalMinutes() const;

    const ActivityFilters &filters() const;
    // The week's distinct authors in order of first appearance.
    QStringList responsibles() const;
    void setResponsibleFilter(const QString &username);
    void toggleSignedUpFilter(int index);
    void toggleStateFilter(int index);
    void resetFilters();
    void applyFilters();
    void setIntervalMinutes(int minutes);

    // A tap on a day of the strip: no request.
    void selectDay(QDate day);
    void previousWeek();
    void nextWeek();
    // Empties the week and loads it again without waiting.
    void reloadPosts();
    // Loads the selected day's week; only the latest load is shown.
    QCoro::Task<> loadActivities();

    ActivityFilterSheet *filterDialog();
    DraggableSheet *showIntervalSelector();

    QToolButton *previousButton() const;
    QToolButton *nextButton() const;
    QToolButton *scaleButton() const;
    QToolButton *filterButton() const;
    QToolButton *reloadButton() const;
    // The one-row strip of a wide window, the pager of a narrow one.
    ActivityWeekStrip *weekRow() const;
    Pager *weekPager() const;
    bool isNarrow() const;
    ActivityTimeline *timeline() const;
    QWidget *spinner() const;
    // Null outside coach view.
    QPushButton *createButton() const;

Q_SIGNALS:
    // The filters or the entries of the responsible drop-down changed.
    void filtersChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Private;
    ActivityList(std::shared_ptr<QDate> titleDay, User user, QWidget *parent);
    void refresh();
    void updateStripMode();
    void pagerMovedTo(int page);
    // Scrolls the day so its earliest activity is in view, or to its start.
    void scrollToFirstActivity();
    void applyScrollTarget();
    void startLoad();
    QCoro::Task<> createActivity();

    std::unique_ptr<Private> d;
};

} // namespace trevalo
