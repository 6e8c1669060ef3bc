/*
 * Runs the calendar page: a load fetches the selected day's whole week, applyFilters() copies that
 * day's matching activities into a second list, and refresh() pushes the result to the title,
 * strips and timeline. Tapping a day or changing a filter reuses the loaded week, while changing
 * week or reloading sends a request. Loads can overlap, so each takes a serial number and a reply
 * is used only if its serial is still the latest. Scrolling to the first activity is kept as a
 * pending wish until the activities are in and the page is visible.
 */
#include "page/activities/activity_list.h"

#include "api/wordpress_connection.h"
#include "controller/app_config.h"
#include "controller/clock.h"
#include "controller/detached.h"
#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "generated/l10n.h"
#include "page/activities/activity_filter_sheet.h"
#include "page/activities/activity_page.h"
#include "page/activities/activity_popup_menu.h"
#include "page/activities/activity_timeline.h"
#include "page/activities/activity_week_strip.h"
#include "routes/navigator.h"
#include "widget/kit/circular_progress.h"
#include "widget/kit/editor_widgets.h"
#include "widget/kit/language_follower.h"
#include "widget/kit/pager.h"

#include <QApplication>
#include <QLayout>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace trevalo {

namespace {

const QString kSunday = QStringLiteral("Domingo");
// 10000 pages with the present week at index 5000, which leaves 5000 weeks behind it and 4999
// ahead.
constexpr int kPagerPages = 2 * ActivityList::kPresentWeekPage;
// Room left above the first activity of a day when it is scrolled into view.
constexpr int kScrollLead = 24;

} // namespace

// Qt numbers Monday 1 to Sunday 7. For weeks from Sunday, the remainder turns Sunday into 0, so it
// starts its own week; a Wednesday (3) goes back 3 days to Sunday, or 2 days to Monday otherwise.
// Any setting but kSunday, an empty one included, means Monday.
QDate activityWeekStart(QDate day, const QString &startDayOfWeek)
{
    const int weekday = day.dayOfWeek();
    return startDayOfWeek == kSunday ? day.addDays(-(weekday % 7)) : day.addDays(-(weekday - 1));
}

// For a Wednesday (3) this adds 3 days to reach Saturday, or 4 to reach Sunday when weeks start on
// Monday. It must use the same rule as activityWeekStart(), since the two together bound the
// requested week.
QDate activityWeekEnd(QDate day, const QString &startDayOfWeek)
{
    const int weekday = day.dayOfWeek();
    return startDayOfWeek == kSunday ? day.addDays(6 - weekday % 7) : day.addDays(7 - weekday);
}

QString activityMonthTitle(QDate date)
{
    QString title = interfaceLocale().toString(date, QStringLiteral("MMMM yyyy"));
    // Some languages write month names in lower case, as Spanish does with "mayo". An invalid date
    // formats to an empty string, which has no first character to change.
    if (!title.isEmpty())
        title[0] = title.at(0).toUpper();
    return title;
}

bool activityPassesFilters(const Actividad &activity, QDate day, const ActivityFilters &filters,
                           const QString &username)
{
    const QDate date = QDate::fromString(activity.fecha, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid() || date != day)
        return false;
    if (!filters.responsible.isEmpty() && filters.responsible != activity.authorUsername)
        return false;
    // Every sign-up counts, a cancelled one too.
    const bool signedUp = activity.usuariosInscritos.contains(username);
    // The two switches are alternatives: both on lets everyone's activities through, both off lets
    // none through.
    if (!((filters.signedUp.value(0) && signedUp) || (filters.signedUp.value(1) && !signedUp)))
        return false;
    const bool active = activity.activo == 1;
    const bool inactive = activity.activo == 0;
    // An activo value other than 0 or 1 matches neither switch, so such an activity stays hidden
    // even with both on.
    return (filters.state.value(0) && active) || (filters.state.value(1) && inactive);
}

struct ActivityList::Private {
    User user;
    User calendarUser;
    bool isCoach = false;
    // The whole loaded week; filtered holds copies of the entries for the selected day that pass
    // the filters.
    std::vector<Actividad> activities;
    std::vector<Actividad> filtered;
    QDateTime selected;
    // Shared with the title function handed to the base class, which is built before this struct
    // exists.
    std::shared_ptr<QDate> titleDay;
    bool isLoading = true;
    ActivityFilters filters;
    QString startDayOfWeek;
    qreal scale = 1.0;
    int intervalMinutes = 60;
    // Number of the latest load; a reply carrying an older number is dropped.
    quint64 loadSerial = 0;
    // A day was opened: once its activities are in, its first one is
    // scrolled into view.
    bool scrollPending = true;
    // Scroll offset still to be applied; it stays set until the scroll area is visible.
    std::optional<int> scrollTarget;

    QToolButton *previous = nullptr;
    QToolButton *next = nullptr;
    QToolButton *scaleButton = nullptr;
    QToolButton *filterButton = nullptr;
    QToolButton *reload = nullptr;
    QStackedWidget *strips = nullptr;
    ActivityWeekStrip *row = nullptr;
    Pager *pager = nullptr;
    // Guarded pointers, because the pager may delete its pages; refresh() clears out the dead
    // entries.
    QList<QPointer<ActivityWeekStrip>> pagerStrips;
    QStackedWidget *content = nullptr;
    QWidget *spinnerView = nullptr;
    QScrollArea *scroll = nullptr;
    ActivityTimeline *timeline = nullptr;
    QPushButton *create = nullptr;
};

// Creates the shared title day first, so the title function can own it before the page's other
// state exists. Until a date is stored in it, the title is empty.
ActivityList::ActivityList(User user, QWidget *parent) : ActivityList(std::make_shared<QDate>(), std::move(user), parent)
{
}

ActivityList::ActivityList(std::shared_ptr<QDate> titleDay, User user, QWidget *parent)
    : PageScaffold([titleDay] { return titleDay->isValid() ? activityMonthTitle(*titleDay) : QString(); },
                   new QWidget, parent),
      d(std::make_unique<Private>())
{
    setObjectName(QStringLiteral("activityList"));
    // The page holds the keys for its arrows when nothing in it has them; Tab
    // goes to its controls only.
    setFocusPolicy(Qt::ClickFocus);
    d->user = std::move(user);
    d->calendarUser = d->user;
    d->selected = wallClockNow();
    d->titleDay = std::move(titleDay);
    *d->titleDay = d->selected.date();
    // An unset preference becomes an empty string, which gives weeks from Monday.
    d->startDayOfWeek = globalCurrentUser.userStartDayWeek.value_or(QString());

    d->previous = titleBarButton(QStringLiteral("chevron_left"), QStringLiteral("previousWeekButton"), &S::buttonPreviousWeek, this);
    d->next = titleBarButton(QStringLiteral("chevron_right"), QStringLiteral("nextWeekButton"), &S::buttonNextWeek, this);
    d->scaleButton = titleBarButton(QStringLiteral("timer"), QStringLiteral("timeScaleButton"), &S::calendarTimeScale, this);
    d->filterButton = titleBarButton(QStringLiteral("filter"), QStringLiteral("filterButton"), &S::buttonFilter, this);
    d->reload = titleBarButton(QStringLiteral("refresh"), QStringLiteral("reloadButton"), &S::buttonReload, this);
    for (QToolButton *button : {d->previous, d->next, d->scaleButton, d->filterButton, d->reload})
        addAction(button);
    connect(d->previous, &QToolButton::clicked, this, &ActivityList::previousWeek);
    connect(d->next, &QToolButton::clicked, this, &ActivityList::nextWeek);
    connect(d->scaleButton, &QToolButton::clicked, this, [this] { showIntervalSelector(); });
    connect(d->filterButton, &QToolButton::clicked, this, [this] { filterDialog(); });
    connect(d->reload, &QToolButton::clicked, this, &ActivityList::reloadPosts);

    const std::pair<Qt::Key, void (ActivityList::*)()> keys[] = {
        {Qt::Key_F5, &ActivityList::reloadPosts},
        {Qt::Key_Left, &ActivityList::previousWeek},
        {Qt::Key_Right, &ActivityList::nextWeek},
    };
    for (const auto &[key, action] : keys) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        // The keys act only while the focus is on this page or inside it, which is why showEvent()
        // takes the focus.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
        if (key == Qt::Key_F5)
            shortcut->setObjectName(QStringLiteral("reloadShortcut"));
    }

    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    d->strips = new QStackedWidget(body());
    d->strips->setFixedHeight(ActivityWeekStrip::kHeight);
    d->row = new ActivityWeekStrip(d->strips);
    d->row->setObjectName(QStringLiteral("weekRow"));
    connect(d->row, &ActivityWeekStrip::dayTapped, this, &ActivityList::selectDay);
    connect(d->row, &ActivityWeekStrip::swiped, this, [this](int direction) {
        if (direction > 0)
            nextWeek();
        else
            previousWeek();
    });
    d->strips->addWidget(d->row);
    d->pager = new Pager(d->strips);
    d->pager->setObjectName(QStringLiteral("weekPager"));
    // The page's own Left and Right turn the week.
    d->pager->setFocusPolicy(Qt::NoFocus);
    // The builder ignores the page number and shows the selected week; refresh() later gives the
    // same days to the strips still alive. It reads the selected day and the week start, so both
    // have to be set before this call.
    d->pager->setPageSource(
        kPagerPages,
        [this](int) -> QWidget * {
            auto *strip = new ActivityWeekStrip;
            strip->setDays(weekDays(), d->selected.date());
            connect(strip, &ActivityWeekStrip::dayTapped, this, &ActivityList::selectDay);
            // Turns the pager instead of calling nextWeek(), so the page number moves with the
            // week; the pager's signal then reaches pagerMovedTo(), which loads.
            connect(strip, &ActivityWeekStrip::swiped, this, [this](int direction) {
                if (direction > 0)
                    d->pager->next();
                else
                    d->pager->previous();
            });
            d->pagerStrips.append(strip);
            return strip;
        },
        kPresentWeekPage);
    // Connected after the start page is set, so choosing that page does not trigger a load of its
    // own.
    connect(d->pager, &Pager::currentChanged, this, &ActivityList::pagerMovedTo);
    d->strips->addWidget(d->pager);
    column->addWidget(d->strips);

    d->content = new QStackedWidget(body());
    d->spinnerView = new QWidget(d->content);
    d->spinnerView->setObjectName(QStringLiteral("activitiesLoading"));
    auto *spinnerLayout = new QVBoxLayout(d->spinnerView);
    spinnerLayout->addWidget(new CircularProgress(d->spinnerView), 0, Qt::AlignCenter);
    d->content->addWidget(d->spinnerView);

    d->scroll = new QScrollArea(d->content);
    d->scroll->setObjectName(QStringLiteral("timelineScroll"));
    d->scroll->setFrameShape(QFrame::NoFrame);
    d->scroll->setWidgetResizable(true);
    d->scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPointer<ActivityList> self(this);
    d->timeline = new ActivityTimeline({}, false,
                                       [self] {
                                           if (self)
                                               self->startLoad();
                                       },
                                       d->scale, d->intervalMinutes);
    d->scroll->setWidget(d->timeline);
    d->content->addWidget(d->scroll);
    column->addWidget(d->content, 1);

    const QString me = currentUserName();
    // The button exists only when trainers look at their own calendar; elsewhere create stays null
    // and refresh() skips it.
    if (d->user.userUsername.value_or(QString()) == me && d->user.isTrainer()) {
        d->create = floatingActionButton(body(), QStringLiteral("add"), QStringLiteral("createActivityButton"));
        nameIconButton(d->create, &S::buttonCreateActivity);
        connect(d->create, &QPushButton::clicked, this,
                [this] { startDetached(createActivity(), "Creating an activity"); });
    }

    // These calls come last because they use the widgets built above. loadActivities() runs
    // straight away up to its first wait and calls refresh() on the way.
    updateStripMode();
    refresh();
    startLoad();
}

ActivityList::~ActivityList() = default;

const User &ActivityList::user() const
{
    return d->user;
}

QDateTime ActivityList::selectedDate() const
{
    return d->selected;
}

QDate ActivityList::startOfWeek() const
{
    return activityWeekStart(d->selected.date(), d->startDayOfWeek);
}

QDate ActivityList::endOfWeek(QDate date) const
{
    return activityWeekEnd(date, d->startDayOfWeek);
}

QList<QDate> ActivityList::weekDays() const
{
    QList<QDate> days;
    const QDate first = startOfWeek();
    for (int i = 0; i < 7; ++i)
        days << first.addDays(i);
    return days;
}

// The reference is to the page's own list, whose contents each finished load replaces; copy it to
// keep a week.
const std::vector<Actividad> &ActivityList::activities() const
{
    return d->activities;
}

const std::vector<Actividad> &ActivityList::filteredActivities() const
{
    return d->filtered;
}

bool ActivityList::isLoading() const
{
    return d->isLoading;
}

bool ActivityList::isCoach() const
{
    return d->isCoach;
}

qreal ActivityList::scale() const
{
    return d->scale;
}

int ActivityList::intervalMinutes() const
{
    return d->intervalMinutes;
}

const ActivityFilters &ActivityList::filters() const
{
    return d->filters;
}

// Reads the whole week rather than the filtered list, so choosing one author does not remove the
// others from the choices.
QStringList ActivityList::responsibles() const
{
    QStringList authors;
    for (const Actividad &activity : d->activities) {
        if (!authors.contains(activity.authorUsername))
            authors << activity.authorUsername;
    }
    return authors;
}

// The choice survives a change of week: if that author has nothing in the new week, the timeline
// is empty until the filter is reset.
void ActivityList::setResponsibleFilter(const QString &username)
{
    d->filters.responsible = username;
    applyFilters();
}

void ActivityList::toggleSignedUpFilter(int index)
{
    if (index < 0 || index >= d->filters.signedUp.size())
        return;
    d->filters.signedUp[index] = !d->filters.signedUp.at(index);
    applyFilters();
}

void ActivityList::toggleStateFilter(int index)
{
    if (index < 0 || index >= d->filters.state.size())
        return;
    d->filters.state[index] = !d->filters.state.at(index);
    applyFilters();
}

void ActivityList::resetFilters()
{
    d->filters = ActivityFilters();
    applyFilters();
}

// Rebuilds the day's list from the loaded week without a request. It also runs after a load, and
// the signal is sent then too, because a new week can bring other authors.
void ActivityList::applyFilters()
{
    const QDate day = d->selected.date();
    const QString me = currentUserName();
    d->filtered.clear();
    for (const Actividad &activity : d->activities) {
        if (activityPassesFilters(activity, day, d->filters, me))
            d->filtered.push_back(activity);
    }
    refresh();
    Q_EMIT filtersChanged();
}

void ActivityList::setIntervalMinutes(int minutes)
{
    if (minutes != 15 && minutes != 30 && minutes != 60)
        return;
    d->intervalMinutes = minutes;
    // Shorter intervals stretch the timeline: 60 minutes gives 1, 30 gives 2 and 15 gives 4.
    d->scale = 60.0 / minutes;
    refresh();
}

// Sends no request, so the day should lie in the loaded week; for any other day the list comes out
// empty. The time of day is kept. During a load the scroll is left to loadActivities(), which
// finds scrollPending set.
void ActivityList::selectDay(QDate day)
{
    if (!day.isValid())
        return;
    d->selected = QDateTime(day, d->selected.time());
    d->scrollPending = true;
    applyFilters();
    if (!d->isLoading)
        scrollToFirstActivity();
}

// Seven days back keeps the weekday, so a selected Wednesday leads to the Wednesday before.
void ActivityList::previousWeek()
{
    d->selected = d->selected.addDays(-7);
    d->scrollPending = true;
    startLoad();
}

void ActivityList::nextWeek()
{
    d->selected = d->selected.addDays(7);
    d->scrollPending = true;
    startLoad();
}

// Page 5002 selects today plus 14 days and page 4999 today minus 7. The weekday is therefore
// today's, not that of the day tapped before.
void ActivityList::pagerMovedTo(int page)
{
    // The pager counts from the present week, whatever the arrows reached.
    d->selected = wallClockNow().addDays(qint64(page - kPresentWeekPage) * 7);
    d->scrollPending = true;
    startLoad();
}

void ActivityList::scrollToFirstActivity()
{
    d->scrollPending = false;
    // The day without activities opens at its start.
    int target = 0;
    const TimelineLayout boxes = d->timeline->layout();
    if (!boxes.boxes.empty()) {
        // Takes the smallest top over the boxes, so their order in the layout does not matter.
        qreal top = boxes.boxes.front().rect.top();
        for (const TimelineBox &box : boxes.boxes)
            top = std::min(top, box.rect.top());
        // The timeline's own layout() hides QWidget's, hence the cast. Activating the column
        // settles positions now; otherwise day()->y() below could still be the old one.
        if (QLayout *column = static_cast<QWidget *>(d->timeline)->layout())
            column->activate();
        // With the day at 40 and the earliest box at 300 inside it, the target is 340 - 24 = 316.
        // A box near the top would give a negative offset, which becomes 0.
        target = std::max(0, int(d->timeline->day()->y() + top) - kScrollLead);
    }
    d->scrollTarget = target;
    applyScrollTarget();
}

void ActivityList::applyScrollTarget()
{
    if (!d->scrollTarget)
        return;
    // The scroll bar limits the value to its range, so a hidden page may not reach the target;
    // keeping it lets showEvent() try again.
    d->scroll->verticalScrollBar()->setValue(*d->scrollTarget);
    // A page not shown yet has no scroll range: it scrolls when shown.
    if (d->scroll->isVisible())
        d->scrollTarget.reset();
}

// Leaves scrollPending alone, so a reload after the day has been scrolled into view does not move
// the timeline again.
void ActivityList::reloadPosts()
{
    d->activities.clear();
    startLoad();
}

void ActivityList::startLoad()
{
    startDetached(loadActivities(), "Loading the activities");
}

QCoro::Task<> ActivityList::loadActivities()
{
    // The page can be destroyed while the request is running, so it is checked before any member
    // is touched again.
    QPointer<ActivityList> self(this);
    // If next is pressed twice quickly, the loads get, say, 2 and 3; when reply 2 arrives the
    // latest is 3, and it is dropped whatever the order of arrival.
    const quint64 serial = ++d->loadSerial;
    d->isLoading = true;
    d->calendarUser = d->user;
    d->isCoach = d->calendarUser.userUsername.value_or(QString()) == currentUserName() && d->calendarUser.isTrainer();
    refresh();

    // The bounds are fixed before the wait, as the selected day can change during it.
    const QDate first = startOfWeek();
    const QDate last = endOfWeek(d->selected.date());
    // Stays empty when the request throws, so a failed load ends the spinner with an empty week
    // instead of leaving the previous one in place.
    std::vector<Actividad> loaded;
    try {
        WordpressConnection client(backendBaseUrl());
        loaded = co_await client.obtenerActividades(first, last);
    } catch (const std::exception &e) {
        qWarning("Loading the activities failed: %s", e.what());
    }
    // A closed page, or a later load since, takes nothing from this reply.
    if (!self || serial != d->loadSerial)
        co_return;
    d->activities = std::move(loaded);
    // Cleared before applyFilters(), whose refresh() swaps the spinner for the timeline by this
    // flag. Scrolling follows, because it measures the boxes that the refresh has just set.
    d->isLoading = false;
    applyFilters();
    if (d->scrollPending)
        scrollToFirstActivity();
}

// Reloads once the push completes, without looking at its result, so leaving the form unsaved
// reloads as well. Without a navigator nothing happens.
QCoro::Task<> ActivityList::createActivity()
{
    QPointer<ActivityList> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    co_await navigator->push(new ActivityPage(std::nullopt));
    if (self)
        self->startLoad();
}

ActivityFilterSheet *ActivityList::filterDialog()
{
    return ActivityFilterSheet::open(this);
}

DraggableSheet *ActivityList::showIntervalSelector()
{
    // The sheet holds a guarded pointer, so a choice made after the page is gone is ignored.
    return openTimeScaleSheet(this, d->intervalMinutes, [self = QPointer<ActivityList>(this)](int minutes) {
        if (self)
            self->setIntervalMinutes(minutes);
    });
}

// Brings the widgets in line with the page's state and sends no request. The title day is written
// first because updateTitle() relies on the function that reads it.
void ActivityList::refresh()
{
    *d->titleDay = d->selected.date();
    updateTitle();
    const QList<QDate> days = weekDays();
    d->row->setDays(days, d->selected.date());
    for (const QPointer<ActivityWeekStrip> &strip : std::as_const(d->pagerStrips)) {
        if (strip)
            strip->setDays(days, d->selected.date());
    }
    d->pagerStrips.removeAll(nullptr);
    d->content->setCurrentWidget(d->isLoading ? d->spinnerView : static_cast<QWidget *>(d->scroll));
    d->timeline->setActivities(d->filtered, d->isCoach);
    d->timeline->setScale(d->scale, d->intervalMinutes);
    if (d->create) {
        d->create->setVisible(d->isCoach);
        // The button floats over the body, so it is raised to keep the content from covering it.
        d->create->raise();
    }
}

// Measures the window, not the page, unless the page is itself the window. At exactly 600 the
// pager is shown; from 601 the single row is.
void ActivityList::updateStripMode()
{
    const QWidget *top = window();
    const int width = top && top != this ? top->width() : this->width();
    d->strips->setCurrentWidget(width > kNarrowWidth ? static_cast<QWidget *>(d->row) : d->pager);
}

void ActivityList::resizeEvent(QResizeEvent *event)
{
    PageScaffold::resizeEvent(event);
    updateStripMode();
}

void ActivityList::showEvent(QShowEvent *event)
{
    PageScaffold::showEvent(event);
    // The page may have been placed in a window since it was built, so the width is checked again.
    updateStripMode();
    applyScrollTarget();
    // Takes the focus so the arrow keys and F5 work, but leaves it alone when a control inside the
    // page already has it.
    if (!hasFocus() && !isAncestorOf(QApplication::focusWidget()))
        setFocus();
}

QToolButton *ActivityList::previousButton() const
{
    return d->previous;
}

QToolButton *ActivityList::nextButton() const
{
    return d->next;
}

QToolButton *ActivityList::scaleButton() const
{
    return d->scaleButton;
}

QToolButton *ActivityList::filterButton() const
{
    return d->filterButton;
}

QToolButton *ActivityList::reloadButton() const
{
    return d->reload;
}

ActivityWeekStrip *ActivityList::weekRow() const
{
    return d->row;
}

Pager *ActivityList::weekPager() const
{
    return d->pager;
}

// Reports the strip in use, so it reflects the last updateStripMode() rather than a fresh
// measurement.
bool ActivityList::isNarrow() const
{
    return d->strips->currentWidget() == d->pager;
}

ActivityTimeline *ActivityList::timeline() const
{
    return d->timeline;
}

QWidget *ActivityList::spinner() const
{
    return d->spinnerView;
}

QPushButton *ActivityList::createButton() const
{
    return d->create;
}

} // namespace trevalo
