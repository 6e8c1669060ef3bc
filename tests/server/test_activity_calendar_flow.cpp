// The activities calendar against the stand-in backend and its demo week.

#include "page/activities/activity_list.h"

#include "controller/clock.h"
#include "controller/global_variables.h"
#include "page/activities/activity_page.h"
#include "page/activities/activity_popup_menu.h"
#include "page/activities/activity_timeline.h"
#include "routes/app_routes.h"
#include "routes/navigator.h"
#include "server/server_fixture.h"
#include "ui/frame_support.h"

#include <QDate>
#include <QPushButton>
#include <QToolButton>

#include <set>

namespace test_activity_calendar_flow {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// The demo week: name and days from today.
const std::pair<const char *, int> kSeeded[] = {
    {"Entrenamiento funcional en grupo", 1},
    {"Yoga y movilidad", 3},
    {"Carrera por el parque", 5},
};

// The wall clock stands at 07:00 tomorrow while the demo week is counted from the real today, so
// the first demo activity falls on the day the calendar selects. Expected names are worked out
// from the same day offsets and the page's own week bounds, which keeps the tests independent of
// the weekday they run on.
class ActivityCalendarFlowTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // checked here before going on.
        if (HasFatalFailure())
            return;
        navigator.setRoutes(AppRoutes::routes());
        navigator.resize(900, 800);
        navigator.show();
        // The day of the first demo activity, so that it lies in the week shown.
        selected_ = QDate::currentDate().addDays(1);
        const QDateTime now(selected_, QTime(7, 0));
        // The lambda holds its own copy of the time, because it is still called after SetUp has
        // returned.
        setWallClock([now] { return now; });
    }

    void TearDown() override
    {
        // Pages are deleted from the top down while the backend is still up. The loop relies on a
        // deleted page leaving the stack.
        while (navigator.depth() > 0 && navigator.currentPage())
            delete navigator.currentPage();
        // What the pages left queued (deletions, ended tasks) is done now.
        QCoreApplication::sendPostedEvents();
        // Outside an event loop the plain call above can leave deferred deletions waiting; naming
        // the event type delivers them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setWallClock({});
        ServerTest::TearDown();
    }

    ActivityList *openCalendar()
    {
        // The task is stored, not awaited, so the test can go on while the page is open.
        pushed_.emplace_back(navigator.pushNamed(QStringLiteral("/activities")));
        auto *page = qobject_cast<ActivityList *>(navigator.currentPage());
        if (page) {
            // An ASSERT macro needs a void function, so a timeout is recorded as a non-fatal
            // failure and the page is still returned.
            EXPECT_TRUE(waitUntil([&] { return !page->isLoading(); }));
        }
        return page;
    }

    // The demo activities that fall in the week of the selected day.
    std::set<QString> seededThisWeek(const ActivityList *page) const
    {
        std::set<QString> names;
        const QDate today = QDate::currentDate();
        for (const auto &[name, inDays] : kSeeded) {
            const QDate date = today.addDays(inDays);
            // Both ends of the week count. With weeks from Monday to Sunday and today a Saturday,
            // the selected day is Sunday: offset 1 is inside, while 3 and 5 fall on the next
            // Tuesday and Thursday.
            if (date >= page->startOfWeek() && date <= page->endOfWeek(selected_))
                names.insert(QString::fromUtf8(name));
        }
        return names;
    }

    static std::set<QString> namesOf(const std::vector<Actividad> &activities)
    {
        // A set makes the comparison independent of the order of the list; two activities of the
        // same name would count once.
        std::set<QString> names;
        for (const Actividad &activity : activities)
            names.insert(activity.nombreActividad);
        return names;
    }

    Navigator navigator;
    std::vector<QCoro::Task<QVariant>> pushed_;
    QDate selected_;
};

TEST_F(ActivityCalendarFlowTest, TheTrainerSeesTheWeeksActivitiesAndTheCreateButton)
{
    signInAs(QStringLiteral("trainer"));
    ActivityList *page = openCalendar();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isCoach());
    ASSERT_NE(page->createButton(), nullptr);
    EXPECT_TRUE(page->createButton()->isVisible());

    EXPECT_EQ(namesOf(page->activities()), seededThisWeek(page));
    // The whole week is loaded, but the filter keeps the selected day, which is offset 1 and so
    // the first demo activity.
    EXPECT_EQ(namesOf(page->filteredActivities()), std::set<QString>{"Entrenamiento funcional en grupo"});
    EXPECT_EQ(page->timeline()->layout().boxes.size(), 1u);
    EXPECT_EQ(page->responsibles(), QStringList{user(QStringLiteral("trainer"))});

    // The editor of a new activity opens; when it closes the week loads again.
    tap(page->createButton());
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ActivityPage *>(navigator.currentPage()) != nullptr; }));
    navigator.pop();
    ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() == page; }));
    EXPECT_TRUE(waitUntil([&] { return !page->isLoading(); }));
    EXPECT_EQ(namesOf(page->activities()), seededThisWeek(page));
}

TEST_F(ActivityCalendarFlowTest, TheCustomerSeesTheWeekWithoutTheCreateButton)
{
    signInAs(QStringLiteral("customer"));
    ActivityList *page = openCalendar();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->isCoach());
    EXPECT_EQ(page->createButton(), nullptr);
    EXPECT_EQ(namesOf(page->activities()), seededThisWeek(page));

    // The customer is signed up for the first one: the enrolment toggles sort it.
    page->toggleSignedUpFilter(0);
    // Toggle 0 hides what the customer is signed up for, which empties the day. The second call
    // switches it off again before toggle 1 keeps just the enrolled ones.
    EXPECT_TRUE(page->filteredActivities().empty());
    page->toggleSignedUpFilter(0);
    page->toggleSignedUpFilter(1);
    EXPECT_EQ(namesOf(page->filteredActivities()), std::set<QString>{"Entrenamiento funcional en grupo"});
}

TEST_F(ActivityCalendarFlowTest, TheNextWeekAsksTheBackendAgain)
{
    signInAs(QStringLiteral("customer"));
    ActivityList *page = openCalendar();
    ASSERT_NE(page, nullptr);
    tap(page->nextButton());
    ASSERT_TRUE(waitUntil([&] { return !page->isLoading(); }));
    EXPECT_EQ(page->selectedDate().date(), selected_.addDays(7));
    std::set<QString> expected;
    // seededThisWeek() cannot serve here, since its upper bound is the week of selected_, which
    // the page has left. With Monday weeks and today a Thursday, offset 5 is the next Tuesday and
    // is expected; with today a Tuesday, nothing is.
    const QDate today = QDate::currentDate();
    for (const auto &[name, inDays] : kSeeded) {
        const QDate date = today.addDays(inDays);
        if (date >= page->startOfWeek() && date <= page->endOfWeek(page->selectedDate().date()))
            expected.insert(QString::fromUtf8(name));
    }
    EXPECT_EQ(namesOf(page->activities()), expected);
}

} // namespace

} // namespace test_activity_calendar_flow
