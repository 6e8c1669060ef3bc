// The activities calendar against a recording backend, the clock set by the test.

#include "page/activities/activity_list.h"

#include "controller/clock.h"
#include "controller/formatting.h"
#include "generated/l10n.h"
#include "page/activities/activity_filter_sheet.h"
#include "page/activities/activity_form.h"
#include "page/activities/activity_info_dialog.h"
#include "page/activities/activity_page.h"
#include "page/activities/activity_popup_menu.h"
#include "page/activities/activity_timeline.h"
#include "page/activities/activity_week_strip.h"
#include "styles/focus_visibility.h"
#include "support/accessibility_events.h"
#include "support/activity_samples.h"
#include "support/post_list_harness.h"
#include "support/warning_catcher.h"
#include "widget/kit/display_support.h"
#include "widget/kit/custom_toggle_buttons.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/kit/outlined_field.h"
#include "widget/kit/pager.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

namespace test_activity_list {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Wednesday.
const QDate kToday(2026, 3, 11);

// Builds one activity as a reply would carry it. The id, the active flag and the capacity go in as
// strings, so id 7 becomes "7", while the tests later read the capacity back as a number. The
// defaults give an active class from 10:00 to 11:00 with ten places and nobody signed up.
Json activityJson(int id, const char *name, const QString &date, const char *author, int active = 1,
                  const std::vector<std::pair<const char *, const char *>> &signUps = {},
                  const char *start = "10:00", const char *end = "11:00")
{
    // Made an array from the start: a plain Json value is null until something is pushed, so an
    // activity without sign-ups would be sent with null in place of an empty list.
    Json signUpList = Json::array();
    for (const auto &[user, state] : signUps)
        signUpList.push_back(Json{{"username", user}, {"estado", state}});
    return Json{{"id_actividad", std::to_string(id)},
                {"activo", std::to_string(active)},
                {"author_username", author},
                {"nombre_actividad", name},
                {"fecha", date.toStdString()},
                {"hora_inicio", start},
                {"hora_fin", end},
                {"aforo", "10"},
                {"antelacion", "0"},
                {"inscripciones", signUpList}};
}

QByteArray weekReply(const std::vector<Json> &activities)
{
    // An explicit array for the same reason as the sign-ups: no activities must dump as [], the
    // form of the fixture's default reply.
    Json list = Json::array();
    for (const Json &activity : activities)
        list.push_back(activity);
    return QByteArray::fromStdString(list.dump());
}

// Formats a date as 2026-03-11, the form used both in the activities' dates and in the query the
// page is expected to send.
QString day(QDate date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// Keeps the order of the list, so comparing the result with expected names also checks the order
// in which activities are shown.
QStringList namesOf(const std::vector<Actividad> &activities)
{
    QStringList names;
    for (const Actividad &activity : activities)
        names << activity.nombreActividad;
    return names;
}

// Base of the calendar tests. It fixes the time, signs in a user and answers with an empty week
// unless a test prepares something else; a test that needs another user, time or reply has to set
// it before opening the calendar, since opening starts the first load.
class ActivityListTest : public PostListHarness {
protected:
    void SetUp() override
    {
        PostListHarness::SetUp();
        // Loads without a prepared reply of their own come back as an empty week, so tests that
        // only look at dates and requests need no data.
        server.setDefaultReply({200, "[]"});
        // The time of day matters too: a test of the pager checks that 9:30 is still there after
        // the week has changed.
        setNow(QDateTime(kToday, QTime(9, 30)));
        globalCurrentUser = named("ana");
    }

    // The clock is released last, so the harness still takes its pages down under the fixed time.
    // Left set, that time would reach later tests in the same process.
    void TearDown() override
    {
        PostListHarness::TearDown();
        setWallClock({});
    }

    // Replaces the clock's source. The lambda holds its own copy of the time, because it is called
    // long after this function has returned and its reference parameter is gone.
    static void setNow(const QDateTime &now)
    {
        setWallClock([now] { return now; });
    }

    // Pushes a calendar for the user and returns once its first load has ended. Callers can
    // therefore count requests from a settled state: after this call the opening week has been
    // asked for and answered.
    ActivityList *openCalendar(const User &user)
    {
        auto *page = new ActivityList(user);
        // The result of the push is kept, so a test can check later that the route has completed.
        pushed_.emplace_back(navigator.push(page));
        waitLoaded(page);
        return page;
    }

    // Waits for the loading flag to drop, whatever the outcome of the load. It returns void
    // because ASSERT macros require that; a timeout marks the test as failed but leaves only this
    // function, so the calling test goes on.
    static void waitLoaded(const ActivityList *page)
    {
        ASSERT_TRUE(waitUntil([&] { return !page->isLoading(); }));
    }

    // The query of the latest request, decoded.
    QString lastTarget() const
    {
        // Decoding first lets the tests compare readable text, whichever characters the client
        // chose to escape.
        return QString::fromUtf8(QByteArray::fromPercentEncoding(server.last().target));
    }

    // Both ends belong to the week: the week of 11 March 2026 from Monday gives
    // fecha_inicio=2026-03-09&fecha_fin=2026-03-15.
    static QString rangeQuery(QDate first, QDate last)
    {
        return QStringLiteral("fecha_inicio=%1&fecha_fin=%2").arg(day(first), day(last));
    }
};

// ---- the week asked for ----

struct WeekCase {
    const char *name;
    // Set as the present time, which makes it the day the calendar opens on.
    QDate selected;
    const char *startDay; // the user's first day of the week
    // First and last day expected in the request, both included, hence six days apart.
    QDate first;
    QDate last;
};

// GoogleTest finds this overload through the namespace of the argument and prints the case's name
// in failures; without it the parameter would appear as raw bytes. The other PrintTo overloads
// serve the same end.
void PrintTo(const WeekCase &c, std::ostream *out)
{
    *out << c.name;
}

// WithParamInterface adds the parameter to a fixture that already descends from testing::Test;
// TestWithParam would bring in that base a second time.
class ActivityWeek : public ActivityListTest, public ::testing::WithParamInterface<WeekCase> {};

// Checks the week in three places that must agree: the range in the request, the page's own days
// and the days of the strip.
TEST_P(ActivityWeek, AsksForTheSelectedDaysWeekAndShowsItsDays)
{
    const WeekCase &c = GetParam();
    // Has to precede the opening, because the page is built from this user and asks for its week
    // straight away.
    globalCurrentUser.userStartDayWeek = QString::fromUtf8(c.startDay);
    // A quarter to midnight: if the time were moved forward by even one hour on the way, the date
    // would be the next day, and for a day that ends the week the wrong week would be asked for.
    setNow(QDateTime(c.selected, QTime(23, 45)));
    ActivityList *page = openCalendar(globalCurrentUser);

    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(lastTarget(), QStringLiteral("/wp-json/trevalo/v2/actividades?") + rangeQuery(c.first, c.last));
    // The seven days are counted from the expected first one, so a case starting on 28 December
    // runs through to 3 January across the change of year.
    QList<QDate> days;
    for (int i = 0; i < 7; ++i)
        days << c.first.addDays(i);
    EXPECT_EQ(page->weekDays(), days);
    EXPECT_EQ(page->weekRow()->days(), days);
}

// The edges are the days on which the two kinds of week part. Sunday 15 March closes the Monday
// week that began on the 9th, six days back, but opens the Sunday week that runs to the 21st.
// Saturday the 14th lies in both kinds, as sixth day of one and last of the other. The names at
// the end become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Weeks, ActivityWeek,
    ::testing::Values(
        WeekCase{"WednesdayFromMonday", kToday, "", QDate(2026, 3, 9), QDate(2026, 3, 15)},
        WeekCase{"WednesdayFromSunday", kToday, "Domingo", QDate(2026, 3, 8), QDate(2026, 3, 14)},
        WeekCase{"SundayEndsTheMondayWeek", QDate(2026, 3, 15), "", QDate(2026, 3, 9), QDate(2026, 3, 15)},
        WeekCase{"SundayStartsTheSundayWeek", QDate(2026, 3, 15), "Domingo", QDate(2026, 3, 15), QDate(2026, 3, 21)},
        WeekCase{"SaturdayInTheMondayWeek", QDate(2026, 3, 14), "", QDate(2026, 3, 9), QDate(2026, 3, 15)},
        WeekCase{"SaturdayEndsTheSundayWeek", QDate(2026, 3, 14), "Domingo", QDate(2026, 3, 8), QDate(2026, 3, 14)},
        WeekCase{"MondayInTheSundayWeek", QDate(2026, 3, 9), "Domingo", QDate(2026, 3, 8), QDate(2026, 3, 14)},
        WeekCase{"AnyOtherValueStartsOnMonday", QDate(2026, 3, 15), "Lunes", QDate(2026, 3, 9), QDate(2026, 3, 15)},
        WeekCase{"AcrossTheMonth", QDate(2026, 2, 28), "", QDate(2026, 2, 23), QDate(2026, 3, 1)},
        WeekCase{"AcrossTheYear", QDate(2026, 1, 1), "", QDate(2025, 12, 29), QDate(2026, 1, 4)},
        WeekCase{"AcrossTheYearFromSunday", QDate(2025, 12, 31), "Domingo", QDate(2025, 12, 28),
                 QDate(2026, 1, 3)}),
    [](const auto &info) { return std::string(info.param.name); });

// The title follows the selected day and not the first day of the week: 1 January 2026 lies in the
// week from 29 December, yet the title says January.
TEST_F(ActivityListTest, TheTitleNamesMonthAndYearInTheInterfaceLanguage)
{
    setNow(QDateTime(QDate(2026, 1, 1), QTime(8, 0)));
    ActivityList *page = openCalendar(globalCurrentUser);
    EXPECT_EQ(page->title(), QStringLiteral("January 2026"));
    // Goes from 1 January to 25 December, so month and year change together.
    page->previousWeek();
    waitLoaded(page);
    EXPECT_EQ(page->title(), QStringLiteral("December 2025"));

    S::load(AppLocale{QStringLiteral("es"), std::nullopt, std::nullopt});
    // Spanish writes month names in lower case, so the capital M shows that the title raises the
    // first letter itself.
    EXPECT_EQ(activityMonthTitle(QDate(2026, 3, 11)), QStringLiteral("Marzo 2026"));
    // The loaded language is shared by the whole process; left in Spanish it would break the
    // English texts other tests expect.
    intl::resetMessagesForTests();
}

// ---- the filters ----

class ActivityFilterTest : public ActivityListTest {
protected:
    // Opens the calendar on a week made for the filters. Four activities fall on the present day,
    // one on the next day, and three have dates that give no usable day: another notation, none at
    // all, and 30 February. Those three must not turn up on any day the tests select.
    ActivityList *openWeek()
    {
        const QString today = day(kToday);
        // Prepared before the page opens, since opening sends the request this reply answers. The
        // user is ana: she is signed up for Yoga, has a cancelled sign-up for Boxeo, and does not
        // appear in the other two activities of the day.
        server.reply(200, weekReply({
                              activityJson(1, "Yoga", today, "marta", 1, {{"ana", "Apuntado"}}),
                              activityJson(2, "Pilates", today, "marta", 0),
                              activityJson(3, "Boxeo", today, "luis", 1, {{"bea", "Pagado"}, {"ana", "Cancelado"}}),
                              activityJson(4, "Spinning", today, "luis", 1, {{"bea", "Pagado"}}),
                              activityJson(5, "Otro dia", day(kToday.addDays(1)), "pablo", 1),
                              activityJson(6, "Fecha rara", QStringLiteral("11/03/2026"), "marta", 1),
                              activityJson(7, "Sin fecha", QString(), "marta", 1),
                              activityJson(8, "Dia imposible", QStringLiteral("2026-02-30"), "marta", 1),
                          }));
        return openCalendar(globalCurrentUser);
    }
};

struct FilterCase {
    const char *name;
    const char *responsible;
    // Wanted position of the two enrolment toggles: index 0 lets through activities the user is
    // enrolled in, index 1 those she is not.
    QList<bool> signedUp;
    // The same for the state: index 0 lets through active activities, index 1 inactive ones.
    QList<bool> state;
    // Expected names in the order of the reply.
    QStringList shown;
};

void PrintTo(const FilterCase &c, std::ostream *out)
{
    *out << c.name;
}

class ActivityFilterTable : public ActivityFilterTest, public ::testing::WithParamInterface<FilterCase> {};

// Sets the filters of one case, compares the page's list with what the timeline draws and counts,
// then resets. The reset is checked in each case, so it starts from many different filter
// settings.
TEST_P(ActivityFilterTable, KeepsTheSelectedDaysActivitiesThatPass)
{
    const FilterCase &c = GetParam();
    ActivityList *page = openWeek();
    const std::size_t asked = server.requests().size();
    page->setResponsibleFilter(QString::fromUtf8(c.responsible));
    // Both toggles of a group start switched on and the page offers only a toggle here, so just
    // the ones wanted off are touched; toggling the others would turn the case round.
    for (int i = 0; i < 2; ++i) {
        if (!c.signedUp.at(i))
            page->toggleSignedUpFilter(i);
        if (!c.state.at(i))
            page->toggleStateFilter(i);
    }
    EXPECT_EQ(namesOf(page->filteredActivities()), c.shown);
    EXPECT_EQ(namesOf(page->timeline()->activities()), c.shown);
    EXPECT_EQ(page->timeline()->countText(), QString::number(c.shown.size()));
    EXPECT_EQ(server.requests().size(), asked) << "filtering is local";

    // After the reset the filters equal a default-made ActivityFilters, and the four activities of
    // the day are back without a new load.
    page->resetFilters();
    EXPECT_EQ(page->filters(), ActivityFilters());
    EXPECT_EQ(namesOf(page->filteredActivities()), QStringList({"Yoga", "Pilates", "Boxeo", "Spinning"}));
}

// The filters narrow one another. In the last case luis leaves Boxeo and Spinning, enrolled only
// leaves Boxeo, and Boxeo is active, so it stays. A cancelled sign-up still counts as enrolled,
// which is why Boxeo passes that filter. With both toggles of a group off nothing can pass. The
// author pablo gives an empty list because his one activity is on the next day.
INSTANTIATE_TEST_SUITE_P(
    Filters, ActivityFilterTable,
    ::testing::Values(
        FilterCase{"AllOnKeepsTheDayOnly", "", {true, true}, {true, true}, {"Yoga", "Pilates", "Boxeo", "Spinning"}},
        FilterCase{"OneResponsible", "luis", {true, true}, {true, true}, {"Boxeo", "Spinning"}},
        FilterCase{"AnAuthorWithoutActivitiesThatDay", "pablo", {true, true}, {true, true}, {}},
        FilterCase{"EnrolledOnlyCountsACancelledSignUp", "", {true, false}, {true, true}, {"Yoga", "Boxeo"}},
        FilterCase{"NotEnrolledOnly", "", {false, true}, {true, true}, {"Pilates", "Spinning"}},
        FilterCase{"BothEnrolmentTogglesOff", "", {false, false}, {true, true}, {}},
        FilterCase{"ActiveOnly", "", {true, true}, {true, false}, {"Yoga", "Boxeo", "Spinning"}},
        FilterCase{"InactiveOnly", "", {true, true}, {false, true}, {"Pilates"}},
        FilterCase{"BothStateTogglesOff", "", {true, true}, {false, false}, {}},
        FilterCase{"AllThreeTogether", "luis", {true, false}, {true, false}, {"Boxeo"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ActivityFilterTest, TheSheetShowsTheWeeksAuthorsAndAppliesEachChoiceAtOnce)
{
    ActivityList *page = openWeek();
    ActivityFilterSheet *sheet = page->filterDialog();
    ASSERT_NE(sheet, nullptr);
    QComboBox *field = sheet->responsibleField();
    // The whole week's authors in order of first appearance, this day or not.
    QStringList entries;
    for (int i = 0; i < field->count(); ++i)
        entries << field->itemText(i);
    EXPECT_EQ(entries, QStringList({"marta", "luis", "pablo"}));
    // No entry is current while no author is chosen, although the list is filled.
    EXPECT_EQ(field->currentIndex(), -1);

    // Emits the signal a choice by the user would emit; setting the index from code would not send
    // it, and the page would not hear of the choice.
    field->activated(1);
    EXPECT_EQ(page->filters().responsible, QStringLiteral("luis"));
    EXPECT_EQ(namesOf(page->filteredActivities()), QStringList({"Boxeo", "Spinning"}));

    // Switches enrolled off, which leaves those without ana: of the two by luis, Boxeo names her
    // and drops out.
    tap(sheet->signedUpGroup()->buttons().at(0));
    EXPECT_EQ(sheet->signedUpGroup()->selection(), QList<bool>({false, true}));
    EXPECT_EQ(namesOf(page->filteredActivities()), QStringList({"Spinning"}));
    // Switches active off as well. Spinning is active, so nothing is left, and the choices prove
    // to add up instead of replacing one another.
    tap(sheet->stateGroup()->buttons().at(0));
    EXPECT_EQ(sheet->stateGroup()->selection(), QList<bool>({false, true}));
    EXPECT_TRUE(page->filteredActivities().empty());

    // Restoring also closes the sheet, which may delete it. The guarded pointer turns null in that
    // case, so the wait below accepts a deleted sheet as well as a hidden one.
    QPointer<DraggableSheet> drawer(sheet->sheet());
    tap(sheet->restoreButton());
    EXPECT_EQ(page->filters(), ActivityFilters());
    EXPECT_EQ(page->filteredActivities().size(), 4u);
    EXPECT_TRUE(waitUntil([&] { return drawer.isNull() || !drawer->isVisible(); }));
}

// The chosen author belongs to the page and not to the week's list of authors, so it survives a
// week in which that author has nothing and goes on filtering there.
TEST_F(ActivityFilterTest, AResponsibleFilterHoldsOnAWeekWithoutThatAuthor)
{
    ActivityList *page = openWeek();
    page->setResponsibleFilter(QStringLiteral("marta"));
    // The next week holds a single activity by luis, on 18 March, which is where the selection
    // lands seven days on. Only the filter for marta can keep it from being shown.
    server.reply(200, weekReply({activityJson(9, "Natacion", day(kToday.addDays(7)), "luis", 1)}));
    page->nextWeek();
    waitLoaded(page);

    EXPECT_EQ(page->filters().responsible, QStringLiteral("marta"));
    EXPECT_TRUE(page->filteredActivities().empty());
    ActivityFilterSheet *sheet = page->filterDialog();
    ASSERT_NE(sheet, nullptr);
    // The field lists luis alone. The active filter has no entry to point to, so the field shows
    // no choice although a filter is in force.
    EXPECT_EQ(sheet->responsibleField()->count(), 1);
    EXPECT_EQ(sheet->responsibleField()->currentIndex(), -1) << "no value until restored";
    tap(sheet->restoreButton());
    EXPECT_EQ(namesOf(page->filteredActivities()), QStringList({"Natacion"}));
}

// Follows a reload through both of its states: emptied and waiting, then filled again. The old
// activities must not stay on screen while the new ones are on their way.
TEST_F(ActivityFilterTest, TheReloadEmptiesTheWeekAtOnceAndLoadsItAgain)
{
    ActivityList *page = openWeek();
    // The 300 ms delay holds the load open long enough for the checks after the tap to see the
    // empty week and the spinner.
    server.reply({200, weekReply({activityJson(1, "Yoga", day(kToday), "marta", 1)}), {}, 300});
    const std::size_t asked = server.requests().size();
    tap(page->reloadButton());
    EXPECT_TRUE(page->activities().empty());
    EXPECT_TRUE(page->responsibles().isEmpty());
    EXPECT_TRUE(page->isLoading());
    EXPECT_TRUE(page->spinner()->isVisible());
    waitLoaded(page);
    // Exactly one request more: the reload asks for the week once.
    EXPECT_EQ(server.requests().size(), asked + 1);
    EXPECT_EQ(namesOf(page->filteredActivities()), QStringList({"Yoga"}));
    EXPECT_FALSE(page->spinner()->isVisible());
}

// ---- days and weeks ----

TEST_F(ActivityFilterTest, TappingADayChangesTheTimelineWithoutARequest)
{
    // Opens on Wednesday with the week already loaded, so the activities of Thursday are at hand
    // and choosing that day needs no request.
    ActivityList *page = openWeek();
    const std::size_t asked = server.requests().size();
    ActivityWeekStrip *strip = page->weekRow();
    ASSERT_TRUE(strip->isVisible());
    // Thursday is the fourth day of a week from Monday.
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->cellRect(3).center().toPoint());
    EXPECT_EQ(page->selectedDate().date(), kToday.addDays(1));
    EXPECT_EQ(strip->selected(), kToday.addDays(1));
    EXPECT_EQ(namesOf(page->filteredActivities()), QStringList({"Otro dia"}));
    EXPECT_EQ(server.requests().size(), asked);
}

// What a screen reader hears of the days: the focus events with the day
// they name.
class FocusedDays {
public:
    FocusedDays()
    {
        // The handler Qt accepts is a plain function without an object, so the recorder in use has
        // to be reachable through a static. That allows one recorder at a time; a second would
        // take over the first one's events.
        current() = this;
        previous_ = QAccessible::installUpdateHandler(&FocusedDays::record);
    }
    // Puts the earlier handler back before this object goes. Otherwise Qt would keep calling
    // record after the test that set it up had ended.
    ~FocusedDays()
    {
        QAccessible::installUpdateHandler(previous_);
        current() = nullptr;
    }
    // A copy would put the handler back a second time when destroyed and clear the recorder while
    // the original was still listening.
    FocusedDays(const FocusedDays &) = delete;
    FocusedDays &operator=(const FocusedDays &) = delete;

    // The name of what the last focus event was about.
    QString last() const { return names_.isEmpty() ? QString() : names_.last(); }

private:
    static FocusedDays *&current()
    {
        static FocusedDays *recorder = nullptr;
        return recorder;
    }
    // Takes the name at the moment of the event, because the interface behind it may be gone by
    // the time a test looks. Events without an interface are skipped.
    static void record(QAccessibleEvent *event)
    {
        FocusedDays *recorder = current();
        if (recorder && event->type() == QAccessible::Focus)
            if (QAccessibleInterface *iface = event->accessibleInterface())
                recorder->names_.append(iface->text(QAccessible::Name));
        // Passes the event on to the handler that was there before, so that one goes on receiving
        // what it did.
        if (recorder && recorder->previous_)
            recorder->previous_(event);
    }

    QAccessible::UpdateHandler previous_ = nullptr;
    QStringList names_;
};

// The days are one Tab stop; the arrows walk them along the line of
// reading, Enter and Space pick one as a tap does; a screen reader reads
// each day by its date, the focused one and the picked one.
TEST_F(ActivityFilterTest, TheKeyboardWalksTheDaysAndPicksOneAsAReaderFollows)
{
    // Declared before the recorder and so destroyed after it: handlers installed one over the
    // other have to be given back in reverse order.
    AccessibilityEvents events;
    FocusedDays announced;
    ASSERT_TRUE(AccessibilityEvents::active());
    installFocusVisibility();
    navigator.activateWindow();
    // Widgets get keyboard focus only in an active window, and activation is up to the window
    // system, hence the long limit.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&navigator, 20000));

    // The whole walk runs once for each reading direction, with a freshly opened calendar each
    // time. Requests are counted after that opening, so the first round does not disturb the
    // second.
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        navigator.setLayoutDirection(direction);
        ActivityList *page = openWeek();
        ActivityWeekStrip *strip = page->weekRow();
        ASSERT_TRUE(waitUntil([&] { return strip->isVisible(); }));
        const std::size_t asked = server.requests().size();
        const QStringList wednesday = namesOf(page->filteredActivities());
        page->setFocus();

        // Tab reaches the strip once, then leaves it.
        for (int i = 0; i < 12 && QApplication::focusWidget() != strip; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), strip) << "Tab never reaches the days";

        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(strip);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->role(), QAccessible::List);
        ASSERT_EQ(list->childCount(), 7);
        // Hides the date function of the same name for the rest of the loop; from here on day(i)
        // is the accessible item of a day.
        const auto day = [&](int index) { return list->child(index); };
        // The week from Monday 9 March; the present day, Wednesday, is picked.
        const QLocale english(QStringLiteral("en"));
        for (int i = 0; i < 7; ++i) {
            QAccessibleInterface *item = day(i);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->role(), QAccessible::ListItem);
            // Child 0 is Monday the 9th, so child i is the 9th plus i. That holds in both
            // directions: the index follows the calendar and not the place on screen.
            EXPECT_EQ(item->text(QAccessible::Name), english.toString(QDate(2026, 3, 9 + i), QLocale::LongFormat));
            EXPECT_EQ(item->parent(), list);
            EXPECT_EQ(list->indexOfChild(item), i);
            // Cells have fractional edges. The test rounds outwards to whole pixels and then moves
            // to screen coordinates, the ones accessibility rectangles are given in.
            const QRect cell = strip->cellRect(i).toAlignedRect();
            EXPECT_EQ(item->rect(), QRect(strip->mapToGlobal(cell.topLeft()), cell.size()));
            // The way back: the point in the middle of an item has to lead to that same item, so a
            // reader exploring by touch or mouse finds the right day.
            EXPECT_EQ(list->childAt(item->rect().center().x(), item->rect().center().y()), item);
        }
        EXPECT_EQ(day(2)->text(QAccessible::Name), QStringLiteral("Wednesday, March 11, 2026"));
        // Focused day and picked day are separate, and this checks both on all seven items, on the
        // list, on the strip and on the page. With (3, 2) the focus is on Thursday while Wednesday
        // stays the selected date.
        const auto expectFocusOn = [&](int focused, int picked) {
            for (int i = 0; i < 7; ++i) {
                EXPECT_EQ(day(i)->state().focused, i == focused) << "day " << i;
                EXPECT_EQ(day(i)->state().selected, i == picked) << "day " << i;
                EXPECT_TRUE(day(i)->state().selectable);
            }
            EXPECT_EQ(list->focusChild(), day(focused));
            EXPECT_EQ(strip->focusedIndex(), focused);
            // Waits, since the announcement may arrive later than the change of focus itself.
            EXPECT_TRUE(waitUntil([&] { return announced.last() == day(focused)->text(QAccessible::Name); }))
                << "the reader last heard of " << announced.last().toStdString();
            EXPECT_EQ(page->selectedDate().date(), QDate(2026, 3, 9 + picked));
        };
        // On entry the focus is on the picked day and not on the first one.
        expectFocusOn(2, 2);

        // Towards the end of the week: Right in left-to-right, Left in right-to-left.
        const Qt::Key later = direction == Qt::LeftToRight ? Qt::Key_Right : Qt::Key_Left;
        // The keys swap with the direction, so the same steps below mean later and earlier days in
        // both rounds.
        const Qt::Key earlier = direction == Qt::LeftToRight ? Qt::Key_Left : Qt::Key_Right;
        QTest::keyClick(strip, later);
        expectFocusOn(3, 2);
        EXPECT_EQ(namesOf(page->filteredActivities()), wednesday) << "moving picks nothing";
        // Return turns the focused day into the picked one; until now the timeline still showed
        // Wednesday.
        QTest::keyClick(strip, Qt::Key_Return);
        expectFocusOn(3, 3);
        EXPECT_EQ(namesOf(page->filteredActivities()), QStringList({"Otro dia"}));
        EXPECT_EQ(strip->selected(), kToday.addDays(1));

        // The focus mark lies on the focused day.
        const QImage marked = strip->grab().toImage();
        // End moves the focus from Thursday to Sunday and leaves Thursday picked. Between the two
        // pictures only the focus has left the Thursday cell, so a difference there has to come
        // from the focus mark and not from the selection.
        QTest::keyClick(strip, Qt::Key_End);
        expectFocusOn(6, 3);
        // On the last day the key for later does nothing: the walk neither wraps round nor turns
        // to the next week. The same is checked at the first day below.
        QTest::keyClick(strip, later);
        expectFocusOn(6, 3);
        const QImage moved = strip->grab().toImage();
        const QRect thursday = strip->cellRect(3).toAlignedRect();
        EXPECT_NE(marked.copy(thursday), moved.copy(thursday)) << "no mark on the focused day";

        QTest::keyClick(strip, Qt::Key_Home);
        expectFocusOn(0, 3);
        QTest::keyClick(strip, earlier);
        expectFocusOn(0, 3);
        // Two steps from Monday reach Wednesday, where Space picks as Return did before.
        QTest::keyClick(strip, later);
        QTest::keyClick(strip, later);
        QTest::keyClick(strip, Qt::Key_Space);
        expectFocusOn(2, 2);
        EXPECT_EQ(namesOf(page->filteredActivities()), wednesday);
        EXPECT_EQ(server.requests().size(), asked) << "a day of the week loads nothing";

        QTest::keyClick(strip, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), strip) << "the days hold Tab";
        // Leaving the strip takes the focus off the day although that day remains the picked one.
        EXPECT_FALSE(day(2)->state().focused);
        navigator.setLayoutDirection(Qt::LeftToRight);
    }
}

// The days are named in the interface language.
TEST_F(ActivityListTest, TheDaysAreNamedInTheInterfaceLanguage)
{
    // The calendar is opened before the language changes, so the Spanish name below shows that a
    // day's name is made when it is asked for.
    ActivityList *page = openCalendar(globalCurrentUser);
    S::load(AppLocale{QStringLiteral("es"), std::nullopt, std::nullopt});
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(page->weekRow());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->childCount(), 7);
    // Child 4 of the week from Monday the 9th is Friday the 13th.
    EXPECT_EQ(list->child(4)->text(QAccessible::Name), QStringLiteral("viernes, 13 de marzo de 2026"));
    intl::resetMessagesForTests();
}

// In a narrow window the pager's week, made as the pager turns, is the
// stop after the title bar's buttons and takes the same keys.
TEST_F(ActivityListTest, InANarrowWindowTheShownWeeksDaysFollowTheTitleBarsButtons)
{
    // Made narrow before the calendar opens; in this layout the days sit in a pager and not in the
    // single strip of the wide one.
    navigator.resize(420, 700);
    navigator.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&navigator, 20000));
    ActivityList *page = openCalendar(globalCurrentUser);
    ASSERT_TRUE(page->isNarrow());
    // Turning the pager creates the strip of the following week, which then has to find its place
    // in the Tab order.
    page->weekPager()->setCurrentIndex(ActivityList::kPresentWeekPage + 1);
    waitLoaded(page);
    page->findChild<QToolButton *>(QStringLiteral("reloadButton"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The cast gives null when Tab landed on some other kind of widget, and the check on the next
    // line then names the problem.
    auto *strip = qobject_cast<ActivityWeekStrip *>(QApplication::focusWidget());
    ASSERT_NE(strip, nullptr) << "Tab does not reach the days";
    EXPECT_TRUE(page->weekPager()->isAncestorOf(strip));
    EXPECT_EQ(strip->days().first(), QDate(2026, 3, 16));
    // The selection moved from Wednesday the 11th to Wednesday the 18th with the page, and the
    // focus starts there. One step to the right is Thursday the 19th, child 3 of the week from the
    // 16th.
    QTest::keyClick(strip, Qt::Key_Right);
    QTest::keyClick(strip, Qt::Key_Space);
    EXPECT_EQ(page->selectedDate().date(), QDate(2026, 3, 19));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(strip)->child(3)->state().selected);
}

// Tries the three ways to turn the week in a wide window. The selected day moves by seven days, so
// the weekday stays, and the range asked for follows it.
TEST_F(ActivityListTest, TheArrowsTheKeysAndADragTurnTheWeekAndReload)
{
    ActivityList *page = openCalendar(globalCurrentUser);
    tap(page->nextButton());
    waitLoaded(page);
    EXPECT_EQ(page->selectedDate().date(), kToday.addDays(7));
    EXPECT_EQ(lastTarget().section('?', 1), rangeQuery(QDate(2026, 3, 16), QDate(2026, 3, 22)));
    // Two taps with no wait between them: the second comes while the first load may still be
    // running and must count all the same, from the 18th over the 11th to the 4th.
    tap(page->previousButton());
    tap(page->previousButton());
    waitLoaded(page);
    EXPECT_EQ(page->selectedDate().date(), kToday.addDays(-7));
    EXPECT_EQ(lastTarget().section('?', 1), rangeQuery(QDate(2026, 3, 2), QDate(2026, 3, 8)));

    navigator.activateWindow();
    // The focus goes to the page itself, where the arrows turn weeks. On the strip the same keys
    // would walk the days.
    page->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&navigator, 20000));
    QTest::keyClick(page, Qt::Key_Right);
    waitLoaded(page);
    EXPECT_EQ(page->selectedDate().date(), kToday);
    QTest::keyClick(page, Qt::Key_Left);
    waitLoaded(page);
    EXPECT_EQ(page->selectedDate().date(), kToday.addDays(-7));

    // Dragged to the left: the next week comes in.
    ActivityWeekStrip *strip = page->weekRow();
    const QPoint from = strip->rect().center();
    QTest::mousePress(strip, Qt::LeftButton, {}, from);
    // The release is ten pixels beyond the swipe distance, so the press counts as a drag and not
    // as a tap on a day. The distance between press and release decides; no movement is sent in
    // between.
    QTest::mouseRelease(strip, Qt::LeftButton, {}, from - QPoint(ActivityWeekStrip::kSwipeDistance + 10, 0));
    waitLoaded(page);
    EXPECT_EQ(page->selectedDate().date(), kToday);
    EXPECT_EQ(lastTarget().section('?', 1), rangeQuery(QDate(2026, 3, 9), QDate(2026, 3, 15)));
}

TEST_F(ActivityListTest, ANarrowWindowPagesWeeksCountedFromThePresentOne)
{
    navigator.resize(420, 700);
    ActivityList *page = openCalendar(globalCurrentUser);
    ASSERT_TRUE(page->isNarrow());
    Pager *pager = page->weekPager();
    EXPECT_EQ(pager->currentIndex(), ActivityList::kPresentWeekPage);
    // The arrows do not move the pager.
    tap(page->nextButton());
    // Two weeks on, to the 25th. The pager still stands on the present week's page, which sets up
    // the case below where the two disagree.
    tap(page->nextButton());
    waitLoaded(page);
    EXPECT_EQ(page->selectedDate().date(), kToday.addDays(14));
    EXPECT_EQ(pager->currentIndex(), ActivityList::kPresentWeekPage);

    const std::size_t asked = server.requests().size();
    // The page one past the present week means 18 March, counted from today. Counted from the
    // selected 25th it would have been 1 April.
    pager->setCurrentIndex(ActivityList::kPresentWeekPage + 1);
    waitLoaded(page);
    // Compares the time as well: the move to another week keeps the 9:30 of the present moment.
    EXPECT_EQ(page->selectedDate(), QDateTime(kToday.addDays(7), QTime(9, 30)));
    EXPECT_EQ(server.requests().size(), asked + 1);
    EXPECT_EQ(lastTarget().section('?', 1), rangeQuery(QDate(2026, 3, 16), QDate(2026, 3, 22)));
    pager->setCurrentIndex(ActivityList::kPresentWeekPage - 1);
    waitLoaded(page);
    EXPECT_EQ(page->selectedDate().date(), kToday.addDays(-7));

    navigator.resize(900, 700);
    EXPECT_TRUE(waitUntil([&] { return !page->isNarrow(); }));
}

// ---- load order ----

struct RaceCase {
    const char *name;
    // Delay of the reply to the first of the two requests, the one that is out of date by the time
    // it arrives.
    int olderDelayMs;
    int newerDelayMs;
};

void PrintTo(const RaceCase &c, std::ostream *out)
{
    *out << c.name;
}

class ActivityLoadRace : public ActivityListTest, public ::testing::WithParamInterface<RaceCase> {};

// Turns two weeks in quick succession and checks that the later request wins, in whichever order
// the replies come in.
TEST_P(ActivityLoadRace, OnlyTheLatestWeekIsShown)
{
    const RaceCase &c = GetParam();
    ActivityList *page = openCalendar(globalCurrentUser);
    const QDate nextWeek = kToday.addDays(7);
    const QDate weekAfter = kToday.addDays(14);
    // Replies are handed out in the order of the requests, so the first one prepared answers the
    // first tap. Each has an activity of its own, which shows whose reply filled the page.
    server.reply({200, weekReply({activityJson(1, "Semana uno", day(nextWeek), "marta")}), {}, c.olderDelayMs});
    server.reply({200, weekReply({activityJson(2, "Semana dos", day(weekAfter), "marta")}), {}, c.newerDelayMs});
    tap(page->nextButton());
    tap(page->nextButton());
    // The opening load and the two taps make three. Waiting for them makes sure both loads are
    // really under way before the result is judged.
    ASSERT_TRUE(server.waitForRequests(3));

    // Until the latest reply is in, the spinner stays: the first end of the
    // loading already shows the latest week.
    waitLoaded(page);
    EXPECT_EQ(page->selectedDate().date(), weekAfter);
    EXPECT_EQ(namesOf(page->activities()), QStringList({"Semana dos"}));
    // A reply still on its way changes nothing; the client cannot tell when it
    // comes, so the test gives it time.
    nothingHappensFor(std::max(c.olderDelayMs, c.newerDelayMs) + 150);
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(page->selectedDate().date(), weekAfter);
    EXPECT_EQ(namesOf(page->activities()), QStringList({"Semana dos"}));
    EXPECT_EQ(namesOf(page->filteredActivities()), QStringList({"Semana dos"}));
}

// The first case catches an old reply that ends the loading early, the second an old reply that
// overwrites the newer week.
INSTANTIATE_TEST_SUITE_P(Loads, ActivityLoadRace,
                         ::testing::Values(RaceCase{"OlderReplyArrivesFirst", 100, 700},
                                           RaceCase{"OlderReplyArrivesLast", 700, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ActivityListTest, AReplyAfterThePageClosedIsDropped)
{
    // Slow enough that the page can be deleted while its request is still open.
    server.reply({200, weekReply({activityJson(1, "Tarde", day(kToday), "marta")}), {}, 300});
    QWidget *root = navigator.currentPage();
    // Built by hand and not through openCalendar, which would wait for the very reply this test
    // needs to be late.
    QPointer<ActivityList> page(new ActivityList(globalCurrentUser));
    pushed_.emplace_back(navigator.push(page));
    ASSERT_TRUE(server.waitForRequests(1));
    WarningCatcher warnings;
    // Deletes the page directly, without going back through the navigator, so the route has to
    // notice by itself that its page is gone and complete. The warnings are collected from just
    // before this point.
    delete page.data();
    ASSERT_TRUE(waitUntil([&] { return pushed_.back().isReady(); })) << "the route completes";
    // The reply comes 300 ms after the request; the client cannot tell when.
    nothingHappensFor(800);
    // Only the page from before the push is left on the navigator.
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_EQ(navigator.currentPage(), root);
    EXPECT_EQ(server.requests().size(), 1u) << "nothing asked again";
    const QStringList caught = warnings.programs();
    EXPECT_TRUE(caught.isEmpty()) << caught.join(u'\n').toStdString();
}

// A server error ends the loading like a success does: the opening helper returns, the timeline is
// shown, and the count says 0.
TEST_F(ActivityListTest, AFailedLoadShowsAnEmptyWeek)
{
    server.reply(500, "{}");
    ActivityList *page = openCalendar(globalCurrentUser);
    EXPECT_TRUE(page->activities().empty());
    EXPECT_EQ(page->timeline()->countText(), QStringLiteral("0"));
    EXPECT_TRUE(page->timeline()->isVisible());
}

// ---- coach view, time scale ----

struct CoachCase {
    const char *name;
    const char *signedIn;
    const char *signedInType;
    const char *pageUser;
    // Whether the page has to show the trainer's view, which takes both a trainer signed in and
    // that trainer's own calendar.
    bool coach;
};

void PrintTo(const CoachCase &c, std::ostream *out)
{
    *out << c.name;
}

class ActivityCoachView : public ActivityListTest, public ::testing::WithParamInterface<CoachCase> {};

TEST_P(ActivityCoachView, OnlyATrainersOwnCalendarGetsTheCreateButton)
{
    const CoachCase &c = GetParam();
    globalCurrentUser = named(c.signedIn, nullptr, nullptr, c.signedInType);
    // Compared as QString because == on the two character pointers would compare addresses. When
    // the names match, the page gets the very user who is signed in.
    User pageUser = QString::fromUtf8(c.pageUser) == QString::fromUtf8(c.signedIn)
                        ? globalCurrentUser
                        : named(c.pageUser, nullptr, nullptr, "PRO");
    ActivityList *page = openCalendar(pageUser);
    EXPECT_EQ(page->isCoach(), c.coach);
    // For a user who is not the coach the button may be missing or merely hidden; either passes.
    EXPECT_EQ(page->createButton() != nullptr && page->createButton()->isVisible(), c.coach);
    if (c.coach) {
        EXPECT_EQ(page->createButton()->toolTip(), S::current().buttonCreateActivity());
    }
}

// The third case separates the two conditions: marta is a trainer but looks at the calendar of
// luis, so there is no button.
INSTANTIATE_TEST_SUITE_P(Views, ActivityCoachView,
                         ::testing::Values(CoachCase{"TrainersOwn", "marta", "PRO", "marta", true},
                                           CoachCase{"CustomersOwn", "ana", "BASIC", "ana", false},
                                           CoachCase{"AnotherTrainers", "marta", "PRO", "luis", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ActivityListTest, TheTimeScaleSheetSetsStepAndScaleWithoutARequest)
{
    ActivityList *page = openCalendar(globalCurrentUser);
    const std::size_t asked = server.requests().size();
    DraggableSheet *sheet = page->showIntervalSelector();
    ASSERT_NE(sheet, nullptr);
    // The step of 60 minutes is the one in force when the calendar opens, so its button is the
    // checked one.
    auto *current = sheet->findChild<QPushButton *>(QStringLiteral("scale60Button"));
    auto *fifteen = sheet->findChild<QPushButton *>(QStringLiteral("scale15Button"));
    ASSERT_NE(current, nullptr);
    ASSERT_NE(fifteen, nullptr);
    EXPECT_TRUE(current->isChecked());
    EXPECT_FALSE(fifteen->isChecked());
    EXPECT_EQ(fifteen->text(), QStringLiteral("15 ") + S::current().textMinutes());
    // The tap closes the sheet, which may delete it, so the last check goes through a guarded
    // pointer.
    QPointer<DraggableSheet> guard(sheet);
    tap(fifteen);
    EXPECT_EQ(page->intervalMinutes(), 15);
    // The scale is 60 divided by the step: 60 / 15 = 4, so an hour takes four times the room it
    // has at the opening scale.
    EXPECT_EQ(page->scale(), 4.0);
    EXPECT_EQ(page->timeline()->scale(), 4.0);
    EXPECT_EQ(page->timeline()->day()->height(), 6050);
    EXPECT_EQ(server.requests().size(), asked);
    EXPECT_TRUE(waitUntil([&] { return guard.isNull() || !guard->isVisible(); }));
}

// ---- where the day opens ----

struct OpeningCase {
    const char *name;
    std::vector<std::pair<const char *, const char *>> times; // today's activities, in the server's order
    // Index within the day's activities in the order of the reply, not in order of time.
    int first;                                                // the one that must be in view; -1 for none
};

void PrintTo(const OpeningCase &c, std::ostream *out)
{
    *out << c.name;
}

class ActivityDayOpening : public ActivityListTest, public ::testing::WithParamInterface<OpeningCase> {
protected:
    // Looks the scroll area up by its object name, since the tests need its bar and its viewport.
    static QScrollArea *scrollOf(const ActivityList *page)
    {
        return page->findChild<QScrollArea *>(QStringLiteral("timelineScroll"));
    }

    // The box of the activity at that index lies wholly in the visible part.
    static ::testing::AssertionResult boxInView(const ActivityList *page, int index)
    {
        QScrollArea *scroll = scrollOf(page);
        // Boxes carry the index of their activity and are searched by it, so the result does not
        // depend on the order in which the layout lists them.
        for (const TimelineBox &box : page->timeline()->layout().boxes) {
            if (box.index != index)
                continue;
            // Maps the box from the day, which is as tall as the whole timeline, to the visible
            // part. Scrolling is included: a box 1000 pixels down with the bar at 900 ends up at
            // 100.
            const QRect shown = QRect(page->timeline()->day()->mapTo(scroll->viewport(), box.rect.topLeft().toPoint()),
                                      box.rect.size().toSize());
            // The whole box has to fit; one cut off at an edge counts as out of view.
            if (scroll->viewport()->rect().contains(shown))
                return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure() << "box at " << shown.top() << ".." << shown.bottom()
                                                 << " outside 0.." << scroll->viewport()->height();
        }
        return ::testing::AssertionFailure() << "no box " << index;
    }

    // Gives the activities ids from 1 upwards in the order passed, all with the same name, so that
    // only the times tell them apart.
    static std::vector<Json> todays(const std::vector<std::pair<const char *, const char *>> &times, QDate date)
    {
        std::vector<Json> activities;
        for (const auto &[start, end] : times)
            activities.push_back(
                activityJson(int(activities.size()) + 1, "Clase", day(date), "marta", 1, {}, start, end));
        return activities;
    }
};

// The calendar has to scroll by itself to the earliest activity of the day, and to stay at the top
// when there is none.
TEST_P(ActivityDayOpening, OpensOnTheDaysFirstActivity)
{
    const OpeningCase &c = GetParam();
    server.reply(200, weekReply(todays(c.times, kToday)));
    ActivityList *page = openCalendar(globalCurrentUser);
    if (c.first < 0)
        EXPECT_EQ(scrollOf(page)->verticalScrollBar()->value(), 0);
    else
        EXPECT_TRUE(waitUntil([&] { return boxInView(page, c.first); }));
}

// In the second case 07:30 comes after 20:00 in the reply, so index 1 has to be in view. The
// activity at 23:00 lies close to the end of the day, where there is little left to scroll.
INSTANTIATE_TEST_SUITE_P(
    Days, ActivityDayOpening,
    ::testing::Values(OpeningCase{"AnEveningActivity", {{"18:00", "19:00"}}, 0},
                      OpeningCase{"TheEarliestWhateverItsPlaceInTheList", {{"20:00", "21:00"}, {"07:30", "08:30"}}, 1},
                      OpeningCase{"TheLastHourOfTheDay", {{"23:00", "23:45"}}, 0},
                      OpeningCase{"AnEmptyDayOpensAtItsStart", {}, -1}),
    [](const auto &info) { return std::string(info.param.name); });

// Separates the events that move the timeline, choosing a day or turning the week, from a reload,
// which must leave it where the user put it.
TEST_F(ActivityDayOpening, AnotherDayOpensOnItsFirstActivityAndAReloadStaysPut)
{
    std::vector<Json> week = todays({{"18:00", "19:00"}}, kToday);
    week.push_back(activityJson(9, "Temprano", day(kToday.addDays(1)), "marta", 1, {}, "06:00", "07:00"));
    // Set as the default because the same week is loaded twice, at the opening and again by the
    // reload.
    server.setDefaultReply({200, weekReply(week)});
    ActivityList *page = openCalendar(globalCurrentUser);
    QScrollBar *bar = scrollOf(page)->verticalScrollBar();
    ASSERT_TRUE(boxInView(page, 0));

    page->selectDay(kToday.addDays(1));
    // Index 0 counts within the chosen day: Temprano is second in the week but the first activity
    // of its day. It starts at 06:00 and the view was at 18:00, so the timeline has to move back
    // up.
    EXPECT_TRUE(boxInView(page, 0));
    EXPECT_EQ(namesOf(page->timeline()->activities()), QStringList({"Temprano"}));

    // Where the user scrolled to holds over a reload of the week.
    bar->setValue(bar->maximum());
    const int scrolled = bar->value();
    page->reloadPosts();
    waitLoaded(page);
    // Gives a late scroll the chance to happen before the position is compared.
    nothingHappensFor(50);
    EXPECT_EQ(bar->value(), scrolled);

    // The next week opens on its selected day's first activity again.
    page->selectDay(kToday);
    ASSERT_TRUE(boxInView(page, 0));
    // Moves the evening out of view first. Otherwise the box at 19:00 might be visible just
    // because the view was still near 18:00.
    bar->setValue(0);
    server.setDefaultReply({200, weekReply(todays({{"19:00", "20:00"}}, kToday.addDays(7)))});
    page->nextWeek();
    waitLoaded(page);
    EXPECT_TRUE(waitUntil([&] { return boxInView(page, 0); }));
}

// ---- the editor from a detail sheet ----

// The editor opens from the sheet's header or from its menu's Open.
class ActivityEditedFromTheSheet : public ActivityListTest, public ::testing::WithParamInterface<bool> {};

// Follows one change through all its stations: saved in the editor, reloaded by the calendar,
// shown in the sheet that stayed open, on the day, and in a sheet opened afresh.
TEST_P(ActivityEditedFromTheSheet, ASavedCapacityShowsInTheSheetAndOnTheDay)
{
    const bool viaMenu = GetParam();
    globalCurrentUser = activityUser(QStringLiteral("marta"), true);
    // Stands for the server's record. The test changes it along with the save, so the next load
    // returns the new capacity. The activity is on the following day, which lets the test check
    // that the selection outlives the reload.
    Json stored = activityJson(7, "Yoga", day(kToday.addDays(1)), "marta", 1, {}, "18:00", "19:00");
    stored["descripcion"] = "Estiramientos";
    stored["ubicacion"] = "Sala 1";
    server.reply(200, weekReply({stored}));
    ActivityList *page = openCalendar(globalCurrentUser);
    ASSERT_TRUE(page->isCoach());
    page->selectDay(kToday.addDays(1));
    ASSERT_EQ(page->timeline()->layout().boxes.size(), 1u);

    // A tap on the box opens its sheet.
    QWidget *dayView = page->timeline()->day();
    QTest::mouseClick(dayView, Qt::LeftButton, {}, page->timeline()->layout().boxes[0].rect.center().toPoint());
    DraggableSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (sheet = navigator.findChild<DraggableSheet *>(QStringLiteral("activitySheet"))) != nullptr; }));
    QPointer<DraggableSheet> guard(sheet);
    // Reads the heading anew on each call through the guarded pointer, so it follows whichever
    // sheet guard points to at the time. No heading gives an empty text, which matches none of the
    // expected ones.
    const auto heading = [&] {
        const auto found = shownInDetails<SchemeText>(guard.data(), "signUpsHeading");
        return found.empty() ? QString() : found.front()->text();
    };
    const QString enrolled = S::current().activityFieldUsers();
    // Nobody is signed up, so the count before the slash is 0 and only the capacity changes, from
    // 0/10 to 0/12.
    const auto ofCapacity = [&](int capacity) {
        return enrolled + QStringLiteral(" (") + isolated(QStringLiteral("0/%1").arg(capacity)) + u')';
    };
    EXPECT_EQ(heading(), ofCapacity(10));

    // The editor opens; the capacity goes from 10 to 12.
    if (viaMenu)
        shownInDetails<ActivityPopupMenu>(sheet, "activityMenu").front()->select(ActivityPopupMenu::Open);
    else
        tap(shownInDetails(sheet, "activityHeader").front());
    ActivityPage *editor = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (editor = qobject_cast<ActivityPage *>(navigator.currentPage())); }));
    editor->editButton()->click();
    QLineEdit *capacity = editor->form()->capacityField();
    // Emptied before typing; otherwise the new digits would join the 10 already there.
    capacity->selectAll();
    capacity->del();
    typeInto(capacity, QStringLiteral("12"));
    stored["aforo"] = "12";
    // Two replies in the order they will be used: the first answers the save, the second the
    // reload of the week once the editor is left.
    server.reply(200, R"({"success":true})");
    server.reply(200, weekReply({stored}));
    const std::size_t asked = server.requests().size();
    editor->confirmButton()->click();
    // One request so far: the save goes out and editing ends while the calendar has not reloaded
    // yet.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == asked + 1 && !editor->isEditing(); }));
    // The capacity is sent as a number although it arrives as a string; "12" in quotes would not
    // equal 12 here.
    EXPECT_EQ(Json::parse(server.last().body.toStdString()).at("aforo"), 12);

    // Back to the sheet: the calendar reloads its week.
    ASSERT_TRUE(runTask(navigator.maybePop()));
    // Leaving the editor triggers the reload, the second request since the count was taken.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == asked + 2 && !page->isLoading(); }));
    // The sheet opened at the start has to be still there and take over the new value without
    // being reopened.
    ASSERT_TRUE(waitUntil([&] {
        return guard && guard->isVisible() && heading() == ofCapacity(12);
    }));
    EXPECT_EQ(heading(), ofCapacity(12));
    EXPECT_EQ(page->selectedDate().date(), kToday.addDays(1));
    ASSERT_EQ(page->timeline()->activities().size(), 1u);
    EXPECT_EQ(page->timeline()->activities().front().aforo, 12);

    // Opened again from the day, the sheet shows the saved value.
    guard->dismiss();
    ASSERT_TRUE(waitUntil([&] { return guard.isNull() || !guard->isVisible(); }));
    // The layout is read again for the position, since the reload may have rebuilt the boxes.
    QTest::mouseClick(dayView, Qt::LeftButton, {}, page->timeline()->layout().boxes[0].rect.center().toPoint());
    ASSERT_TRUE(waitUntil([&] {
        // The dismissed sheet can linger as a hidden child under the same name, so only another,
        // visible one counts. Finding it also points guard at it, and heading then reads the new
        // sheet.
        for (DraggableSheet *open : navigator.findChildren<DraggableSheet *>(QStringLiteral("activitySheet")))
            if (open != guard.data() && open->isVisible())
                return (guard = open), true;
        return false;
    }));
    EXPECT_EQ(heading(), ofCapacity(12));
}

// The parameter is a plain bool, so the names are spelled out here: false opens the editor from
// the header, true from the menu.
INSTANTIATE_TEST_SUITE_P(Openers, ActivityEditedFromTheSheet, ::testing::Values(false, true),
                         [](const auto &info) { return std::string(info.param ? "Menu" : "Header"); });

} // namespace

} // namespace test_activity_list
