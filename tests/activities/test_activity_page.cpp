// The activity editor against a routed backend: a new activity's defaults,
// the date and time pickers with the end-time rules, capacity against the
// sign-ups, who may edit, discarding, failed and successful saves, and the
// route's result when the page is left.

#include "controller/clock.h"
#include "controller/detached.h"
#include "controller/formatting.h"
#include "generated/l10n.h"
#include "page/activities/activity_form.h"
#include "page/activities/activity_page.h"
#include "page/activities/activity_popup_menu.h"
#include "support/activity_samples.h"
#include "support/fake_choosers.h"
#include "support/post_editor_harness.h"
#include "support/real_dialogs.h"
#include "ui/frame_fixture.h"
#include "widget/kit/choosers.h"
#include "widget/kit/display_support.h"
#include "widget/kit/outlined_field.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

namespace test_activity_page {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// SetUp gives these three routes a success answer. writes() adds up the first two and leaves
// kNotify out, so a test can expect one write even though a save also sends notifications.
constexpr char kCreate[] = "/wp-json/trevalo/v2/crear_actividad";
constexpr char kUpdate[] = "/wp-json/trevalo/v2/actualizar_actividad";
constexpr char kNotify[] = "/wp-json/trevalo/v2/add_notification";

// The fixed present that the expectations are worked out from: a new activity is dated 10-06-2026,
// the start picker opens on 09:41 with the 27 seconds dropped, and the date picker is given 10
// June 2026 and 10 June 2027.
const QDateTime kNow(QDate(2026, 6, 10), QTime(9, 41, 27));

// The tests lean on this sample's values: id 41, name Pilates, responsible ana, date 2027-03-05,
// capacity 8, and luis and eva signed up. A change to the sample shows up in their expectations.
Actividad storedActivity()
{
    return storedActivitySample(QStringLiteral("Suelo y respiración"), QStringLiteral("Pagado"));
}

class ActivityPageTest : public PostEditorHarness<FrameTest> {
protected:
    // The base goes first, then the process-wide choosers, clock and login are set. All of that
    // has to be in place before a page opens, because a new activity reads its date from the clock
    // and the edit right depends on who is signed in.
    void SetUp() override
    {
        PostEditorHarness::SetUp();
        // Copied before the fakes go in. TearDown puts this copy back, and ActivityRealPickerTest
        // uses it to get the real pickers during the test.
        savedChoosers = choosers();
        choosers().time = times;
        choosers().date = dates;
        setWallClock([] { return kNow; });
        // ana is the responsible of the stored sample, so by default the tests run as someone who
        // may edit it. A test about another user signs in again before opening the page.
        signInActivityUser(QStringLiteral("ana"), true);
        globalToken = QStringLiteral("tok");
        // A test that needs a failure routes the same path again, and the later answer replaces
        // this one.
        server.route(kCreate, 200, R"({"success":true,"id_actividad":"50"})");
        server.route(kUpdate, 200, R"({"success":true})");
        server.route(kNotify, 200, R"({"success":true})");
        showNavigator(520);
    }

    // The choosers and the clock outlive the fixture. Without this, later tests would still get
    // the fakes and the June 2026 time.
    void TearDown() override
    {
        choosers() = savedChoosers;
        setWallClock({});
        PostEditorHarness::TearDown();
    }

    // An empty optional opens a new activity, a filled one opens a stored record.
    ActivityPage *open(std::optional<Actividad> activity) { return openPage<ActivityPage>(std::move(activity)); }

    // Switches mode through the button, as a user does. It is meant for a stored activity of the
    // signed-in user: a new activity is in edit mode from the start and has its edit button
    // hidden.
    ActivityPage *openEditing(const Actividad &activity)
    {
        ActivityPage *page = open(activity);
        page->editButton()->click();
        return page;
    }

    // The answer must be set before the form's task runs, because the fake hands it over when the
    // form asks. The task is run to its end, so the field is up to date on return.
    void pickStart(ActivityPage *page, QTime time)
    {
        times->answer = time;
        runTask(page->form()->pickStart());
    }

    void pickEnd(ActivityPage *page, QTime time)
    {
        times->answer = time;
        runTask(page->form()->pickEnd());
    }

    // The body of the last write to that path.
    Json lastBody(const char *path) const
    {
        // Walks from the newest request back, so after a failed save and a second try the body of
        // the second one is found. Matching by prefix lets a query string follow the path.
        for (auto it = server.requests().rbegin(); it != server.requests().rend(); ++it)
            if (it->target.startsWith(path))
                return Json::parse(it->body.toStdString());
        // A function that returns a value can't use the fatal assertions, so the failure is
        // recorded and an empty object returned.
        ADD_FAILURE() << "nothing was sent to " << path;
        return Json::object();
    }

    // Zero here shows that a save was stopped before the network, not merely that it failed.
    int writes() const { return server.count(kCreate) + server.count(kUpdate); }

    // Gives an empty text both when the field has no error label and when the label is hidden.
    // isHidden() looks at the label's own state, so it doesn't depend on whether the window around
    // it is on screen.
    static QString errorText(ActivityPage *page, QWidget *field)
    {
        QLabel *label = page->form()->errorOf(field);
        return label && !label->isHidden() ? label->text() : QString();
    }

    // Shared with choosers(): the form asks through there, while the test sets the answer and
    // reads the questions in asked through these members.
    std::shared_ptr<FakeTimeChooser> times = std::make_shared<FakeTimeChooser>();
    std::shared_ptr<FakeDateChooser> dates = std::make_shared<FakeDateChooser>();
    Choosers savedChoosers;
};

// ---- a new activity ----

TEST_F(ActivityPageTest, NewActivityOpensInEditModeWithItsDefaults)
{
    ActivityPage *page = open(std::nullopt);
    ActivityForm *form = page->form();
    EXPECT_TRUE(page->isEditing());
    EXPECT_TRUE(page->isNew());
    // One date in two forms: dateText() has dashes, while the field shows the user's format with
    // slashes.
    EXPECT_EQ(form->dateText(), QStringLiteral("10-06-2026"));
    EXPECT_EQ(form->dateField()->text(), QStringLiteral("10/06/2026"));
    EXPECT_EQ(form->advanceField()->text(), QStringLiteral("24"));
    EXPECT_EQ(form->capacityField()->text(), QStringLiteral("0"));
    EXPECT_TRUE(form->activeButton()->isChecked());
    EXPECT_FALSE(form->inactiveButton()->isChecked());
    EXPECT_TRUE(form->startField()->text().isEmpty());
    // The end stays locked until a start is chosen, since its rules are measured from the start.
    EXPECT_FALSE(form->endField()->isEnabled());
    EXPECT_TRUE(form->idRow()->isHidden());
    EXPECT_TRUE(form->signUps()->isHidden());
    EXPECT_EQ(form->created(), nullptr);
    EXPECT_TRUE(page->editButton()->isHidden());
    EXPECT_EQ(page->menu(), nullptr);
    EXPECT_FALSE(page->closeButton()->isHidden());
    EXPECT_FALSE(page->confirmButton()->isHidden());
}

// Saving ends edit mode but doesn't turn the page into one for a stored record: isNew() stays
// true, and that keeps the edit button and the menu away even from the author.
TEST_F(ActivityPageTest, ANewSavedActivityStaysNewInViewModeWithoutEditButtonOrMenu)
{
    ActivityPage *page = open(std::nullopt);
    ActivityForm *form = page->form();
    typeInto(form->nameField(), QStringLiteral("Yoga"));
    typeInto(form->descriptionField(), QStringLiteral("Estiramientos"));
    typeInto(form->placeField(), QStringLiteral("Parque"));
    pickStart(page, QTime(18, 0));
    pickEnd(page, QTime(19, 0));
    form->capacityField()->setText(QStringLiteral("12"));
    form->inactiveButton()->click();
    QSignalSpy saved(page, &ActivityPage::saved);

    // Calls the save directly and waits for its result, so the request has been recorded when the
    // body is read.
    ASSERT_TRUE(runTask(page->savePost()));
    const Json body = lastBody(kCreate);
    EXPECT_EQ(body["nombre_actividad"], "Yoga");
    EXPECT_EQ(body["fecha"], "2026-06-10");
    EXPECT_EQ(body["hora_inicio"], "18:00");
    EXPECT_EQ(body["hora_fin"], "19:00");
    // The fields hold text, but the body must carry numbers: a JSON string "12" would not equal
    // 12. The 24 is the untouched default, and the 0 below comes from the click on the inactive
    // button.
    EXPECT_EQ(body["aforo"], 12);
    EXPECT_EQ(body["antelacion"], 24);
    EXPECT_EQ(body["activo"], 0);
    EXPECT_FALSE(body.contains("author_username"));
    EXPECT_EQ(saved.count(), 1);
    EXPECT_TRUE(waitForSnack(S::current().messageRecordCreatedSuccess()));

    EXPECT_FALSE(page->isEditing());
    EXPECT_TRUE(page->isNew());
    EXPECT_TRUE(page->editButton()->isHidden());
    EXPECT_EQ(page->menu(), nullptr);
    EXPECT_FALSE(form->nameField()->isEnabled());
    EXPECT_TRUE(form->stateToggles()->isHidden());
    EXPECT_FALSE(form->stateDot()->isHidden());
}

// ---- the time rules ----

struct EndCase {
    const char *name;
    const char *end; // "" leaves the end empty
    const char *message; // "required", "before", "minimum" or ""
};

// GoogleTest finds this by the argument's type and prints the case name in its messages instead of
// the raw bytes of the struct. The other case types have the same.
void PrintTo(const EndCase &c, std::ostream *os)
{
    *os << c.name;
}

class ActivityEndTimeTest : public ActivityPageTest, public ::testing::WithParamInterface<EndCase> {};

// The start is fixed at 10:00 and the end varies. The rule is checked through the form's
// validation, through the label under the field, through the free function, and last through a
// save.
TEST_P(ActivityEndTimeTest, EndAgainstAStartAtTen)
{
    const EndCase &c = GetParam();
    const S &s = S::current();
    // The cases carry short keys because they are built when the tests are registered. The texts
    // in the current language are looked up here, once the test runs.
    const std::map<std::string, QString> messages{{"required", s.activityFieldError()},
                                                  {"before", s.activityEndTimeBeforeStartError()},
                                                  {"minimum", s.durationMinActivityError()},
                                                  {"", QString()}};
    Actividad activity = storedActivity();
    activity.horaInicio = QStringLiteral("10:00");
    activity.horaFin = QString::fromLatin1(c.end);
    ActivityPage *page = openEditing(activity);

    EXPECT_EQ(page->form()->validate(), std::string(c.message).empty());
    EXPECT_EQ(errorText(page, page->form()->endField()), messages.at(c.message));
    EXPECT_EQ(activityEndTimeError(QStringLiteral("10:00"), QString::fromLatin1(c.end)), messages.at(c.message));
    // A wrong end sends nothing.
    runTask(page->savePost());
    // An accepted end gives exactly one write and leaves edit mode. A refused one gives no write
    // and keeps the editor open.
    EXPECT_EQ(writes(), std::string(c.message).empty() ? 1 : 0);
    EXPECT_EQ(page->isEditing(), !std::string(c.message).empty());
}

// The cases sit on the edges of the five-minute minimum: 10:04 is four minutes and too short,
// 10:05 is just enough. An equal time counts as too short, not as before the start; 09:59, one
// minute earlier, gets the other message.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActivityEndTimeTest,
    ::testing::Values(EndCase{"FourMinutes", "10:04", "minimum"}, EndCase{"SameTime", "10:00", "minimum"},
                      EndCase{"MinuteBefore", "09:59", "before"}, EndCase{"FiveMinutes", "10:05", ""},
                      EndCase{"Empty", "", "required"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ActivityPageTest, AnotherStartEmptiesTheEndAndNoStartLocksIt)
{
    ActivityPage *page = open(std::nullopt);
    ActivityForm *form = page->form();
    EXPECT_FALSE(form->endField()->isEnabled());
    // Without a start the end picker does not open.
    runTask(form->pickEnd());
    // The fake notes each question it is asked, so an empty list proves that the picker was not
    // opened, not just that it gave no time.
    EXPECT_TRUE(times->asked.empty());

    pickStart(page, QTime(10, 0));
    ASSERT_EQ(times->asked.size(), 1u);
    EXPECT_EQ(times->asked[0], QTime(9, 41)) << "the start picker opens on the present minute";
    EXPECT_TRUE(form->endField()->isEnabled());
    pickEnd(page, QTime(11, 0));
    EXPECT_EQ(form->endField()->text(), QStringLiteral("11:00"));

    // The end chosen before was 11:00, which would now lie ahead of the start. The form empties
    // it, so the user has to choose an end again.
    pickStart(page, QTime(12, 30));
    EXPECT_EQ(form->startField()->text(), QStringLiteral("12:30"));
    EXPECT_TRUE(form->endField()->text().isEmpty());
    // A cancelled picker changes nothing.
    times->answer.reset();
    runTask(form->pickStart());
    EXPECT_EQ(form->startField()->text(), QStringLiteral("12:30"));
}

// The start that is chosen first, and the time the end picker must then open on.
struct EndPickerCase {
    const char *name;
    QTime start;
    QTime opensOn;
};

void PrintTo(const EndPickerCase &c, std::ostream *os)
{
    *os << c.name;
}

class ActivityEndPickerTest : public ActivityPageTest, public ::testing::WithParamInterface<EndPickerCase> {};

TEST_P(ActivityEndPickerTest, OpensAnHourAfterTheStart)
{
    const EndPickerCase &c = GetParam();
    ActivityPage *page = open(std::nullopt);
    pickStart(page, c.start);
    // Choosing the start has left its own question in the list. It is cleared so that the size of
    // one and index 0 below refer to the end picker; the reset answer makes that picker come back
    // cancelled.
    times->asked.clear();
    times->answer.reset();
    runTask(page->form()->pickEnd());
    ASSERT_EQ(times->asked.size(), 1u);
    EXPECT_EQ(times->asked[0], c.opensOn);
}

// A QTime has no day, so the hour added wraps round: 23:30 gives 00:30. Midnight is a valid start
// and must not be taken for an empty one: 00:00 gives 01:00.
INSTANTIATE_TEST_SUITE_P(Cases, ActivityEndPickerTest,
                         ::testing::Values(EndPickerCase{"Morning", QTime(10, 15), QTime(11, 15)},
                                           EndPickerCase{"PastMidnight", QTime(23, 30), QTime(0, 30)},
                                           EndPickerCase{"Midnight", QTime(0, 0), QTime(1, 0)}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- the date ----

TEST_F(ActivityPageTest, AStoredDateShowsInTheUserFormatAndGoesBackUnchanged)
{
    // Nothing is edited before the save, so this checks the whole round trip: the stored
    // 2027-03-05 is shown day first as 05/03/2027 and sent again as 2027-03-05. With day and month
    // both below 13, a swap would give another valid date and be caught here by the comparison.
    ActivityPage *page = openEditing(storedActivity());
    ActivityForm *form = page->form();
    EXPECT_EQ(form->dateText(), QStringLiteral("05-03-2027"));
    EXPECT_EQ(form->dateField()->text(), QStringLiteral("05/03/2027"));
    ASSERT_TRUE(runTask(page->savePost()));
    EXPECT_EQ(lastBody(kUpdate)["fecha"], "2027-03-05");
    EXPECT_EQ(lastBody(kUpdate)["id_actividad"], 41);
}

TEST_F(ActivityPageTest, APickedDateIsSentAsYearMonthDay)
{
    Actividad activity = storedActivity();
    // A date other than tomorrow, to show that the picker doesn't open on the stored day.
    activity.fecha = QStringLiteral("2026-07-01");
    ActivityPage *page = openEditing(activity);
    dates->answer = QDate(2027, 3, 5);
    runTask(page->form()->pickDate());
    // One question leaves three dates: the day the picker opens on, then today and the same day a
    // year later.
    ASSERT_EQ(dates->asked.size(), 3u);
    EXPECT_EQ(dates->asked[0], QDate(2026, 6, 11)) << "opens on tomorrow";
    EXPECT_EQ(dates->asked[1], QDate(2026, 6, 10));
    EXPECT_EQ(dates->asked[2], QDate(2027, 6, 10));
    EXPECT_EQ(page->form()->dateField()->text(), QStringLiteral("05/03/2027"));
    ASSERT_TRUE(runTask(page->savePost()));
    EXPECT_EQ(lastBody(kUpdate)["fecha"], "2027-03-05");
}

TEST_F(ActivityPageTest, AnUnreadableStoredDateShowsEmptyAndIsRequired)
{
    Actividad activity = storedActivity();
    // Text that can't be read as a date. The form shows it as empty, so the save is refused as for
    // a missing date and the bad value is not sent back.
    activity.fecha = QStringLiteral("mañana");
    ActivityPage *page = openEditing(activity);
    EXPECT_TRUE(page->form()->dateField()->text().isEmpty());
    EXPECT_FALSE(runTask(page->savePost()));
    EXPECT_EQ(errorText(page, page->form()->dateField()), S::current().activityFieldError());
    EXPECT_EQ(writes(), 0);
}

// ---- validation and capacity ----

TEST_F(ActivityPageTest, EmptyFieldsAreMarkedAndNothingIsSent)
{
    ActivityPage *page = open(std::nullopt);
    // The two number fields start with 0 and 24. They are cleared so that the date is the one
    // field left with a value.
    page->form()->capacityField()->clear();
    page->form()->advanceField()->clear();
    EXPECT_FALSE(runTask(page->savePost()));
    // A field without an error label would give an empty text and fail in this loop, so it also
    // checks that the fields of the focus chain can show their error.
    ActivityForm *form = page->form();
    // The date of a new activity is today's.
    for (QWidget *field : form->focusChain())
        EXPECT_EQ(errorText(page, field), field == form->dateField() ? QString() : S::current().activityFieldError())
            << field->objectName().toStdString();
    EXPECT_TRUE(waitForSnack(S::current().messageGeneralError()));
    EXPECT_EQ(writes(), 0);
    EXPECT_TRUE(page->isEditing());
}

TEST_F(ActivityPageTest, CapacityBelowTheSignUpsIsRefusedBeforeSending)
{
    Actividad activity = storedActivity();
    // Four names, one of them with a cancelled sign-up. The limit follows the whole list: 3 is
    // refused although three sign-ups are not cancelled, and 4 is accepted.
    activity.usuariosInscritos = {QStringLiteral("luis"), QStringLiteral("eva"), QStringLiteral("pau"),
                                  QStringLiteral("rut")};
    activity.inscripciones = {{QStringLiteral("luis"), QStringLiteral("Apuntado")},
                              {QStringLiteral("eva"), QStringLiteral("Pagado")},
                              {QStringLiteral("pau"), QStringLiteral("Cancelado")},
                              {QStringLiteral("rut"), QStringLiteral("Apuntado")}};
    ActivityPage *page = openEditing(activity);
    retype(page->form()->capacityField(), QStringLiteral("3"));
    EXPECT_FALSE(runTask(page->savePost()));
    EXPECT_TRUE(waitForSnack(S::current().activityErrorCapacityUpdate()));
    EXPECT_EQ(writes(), 0);
    EXPECT_TRUE(page->isEditing());
    // The refused 3 stays in the field; the page's record keeps the stored 8.
    EXPECT_EQ(page->actividad().aforo, 8);

    retype(page->form()->capacityField(), QStringLiteral("4"));
    EXPECT_TRUE(runTask(page->savePost()));
    EXPECT_EQ(lastBody(kUpdate)["aforo"], 4);
}

TEST_F(ActivityPageTest, NumbersTakeThreeDigitsOnly)
{
    ActivityPage *page = open(std::nullopt);
    OutlinedLineEdit *capacity = page->form()->capacityField();
    // The default 0 would take up one of the three places. From an empty field, the letter and the
    // minus are dropped, 1, 2 and 3 go in, and the 4 is one digit too many.
    capacity->clear();
    QTest::keyClicks(capacity, QStringLiteral("1a2-34"));
    EXPECT_EQ(capacity->text(), QStringLiteral("123"));
}

// ---- who may edit ----

TEST_F(ActivityPageTest, SomeoneElseSeesViewModeWithoutEditButtonOrMenu)
{
    // Must come before the page opens. It replaces ana from SetUp, so the stored activity now
    // belongs to someone else.
    signInActivityUser(QStringLiteral("marta"), true);
    ActivityPage *page = open(storedActivity());
    ActivityForm *form = page->form();
    EXPECT_FALSE(page->isEditing());
    EXPECT_FALSE(page->canEdit());
    EXPECT_TRUE(page->editButton()->isHidden());
    EXPECT_EQ(page->menu(), nullptr);
    for (QWidget *field : form->focusChain())
        EXPECT_FALSE(field->isEnabled()) << field->objectName().toStdString();
    EXPECT_TRUE(form->stateToggles()->isHidden());
    EXPECT_FALSE(form->stateDot()->isHidden());
    EXPECT_FALSE(form->idRow()->isHidden());
    EXPECT_EQ(form->idField()->text(), QStringLiteral("41"));
    EXPECT_EQ(form->responsibleField()->text(), QStringLiteral("ana"));
    // Two sign-ups against a capacity of 8. The expected text passes the inserted parts through
    // isolated() as well, because what that adds is part of the label's text.
    EXPECT_EQ(form->signUpsTitle()->text(),
              S::current().activityFieldUsers() + QStringLiteral(" (") + isolated(QStringLiteral("2/8")) + u')');
    EXPECT_EQ(form->signUpsNames()->text(),
              isolated(QStringLiteral("luis")) + QStringLiteral(", ") + isolated(QStringLiteral("eva")));
    // Null for a new activity, so it is checked before the cast below, which has no check of its
    // own.
    ASSERT_NE(form->created(), nullptr);
    EXPECT_EQ(static_cast<SchemeText *>(form->created())->text(), isolated(QStringLiteral("01/05/2026")));
}

TEST_F(ActivityPageTest, TheAuthorGetsTheEditButtonAndTheMenuInViewMode)
{
    ActivityPage *page = open(storedActivity());
    EXPECT_FALSE(page->editButton()->isHidden());
    ASSERT_NE(page->menu(), nullptr);
    EXPECT_FALSE(page->menu()->isHidden());
    page->editButton()->click();
    EXPECT_TRUE(page->isEditing());
    EXPECT_TRUE(page->editButton()->isHidden());
    // In edit mode menu() gives null rather than a hidden menu, so a pointer taken in view mode
    // must not be kept across the switch.
    EXPECT_EQ(page->menu(), nullptr);
    EXPECT_TRUE(page->form()->nameField()->isEnabled());
}

// ---- saving and discarding ----

TEST_F(ActivityPageTest, NoAfterCloseShowsTheStoredValuesAgain)
{
    ActivityPage *page = openEditing(storedActivity());
    retype(page->form()->nameField(), QStringLiteral("Otra cosa"));
    page->form()->inactiveButton()->click();
    // Closing with changes asks first. No drops them and goes back to view mode on the same page,
    // while leaving through the navigator ends the route after the same answer.
    page->closeButton()->click();
    answerQuestion("confirmChangesNo");
    // The answer is handled from the event loop, so the fields can't be read straight after the
    // click.
    ASSERT_TRUE(waitUntil([&] { return !page->isEditing(); }));
    EXPECT_EQ(page->form()->nameField()->text(), QStringLiteral("Pilates"));
    EXPECT_TRUE(page->form()->isActive());
    EXPECT_EQ(nav.currentPage(), page) << "the close button leaves the page open";
    EXPECT_EQ(writes(), 0);
}

TEST_F(ActivityPageTest, AFailedSaveKeepsEditModeAndTheOpenersRecord)
{
    // Replaces the success answer from SetUp. The same path is routed once more below to let the
    // second try through.
    server.route(kUpdate, 400, R"({"code":"bad_request","message":"no"})");
    const Actividad original = storedActivity();
    ActivityPage *page = openEditing(original);
    QSignalSpy saved(page, &ActivityPage::saved);
    retype(page->form()->nameField(), QStringLiteral("Pilates suave"));
    EXPECT_FALSE(runTask(page->savePost()));
    EXPECT_TRUE(waitForSnack(S::current().messageRecordUpdatedError()));
    EXPECT_TRUE(page->isEditing());
    EXPECT_EQ(page->form()->nameField()->text(), QStringLiteral("Pilates suave"));
    // Compares the whole record: the typed name may live in the form, but it must not reach the
    // page's record until the server has accepted it.
    EXPECT_EQ(page->actividad(), original);
    EXPECT_EQ(saved.count(), 0);
    EXPECT_EQ(server.count(kNotify), 0);

    // The typed values go again with the next confirm.
    server.route(kUpdate, 200, R"({"success":true})");
    // Nothing is typed again in between, so the name in this request proves that the form kept it
    // through the failure.
    EXPECT_TRUE(runTask(page->savePost()));
    EXPECT_EQ(lastBody(kUpdate)["nombre_actividad"], "Pilates suave");
    ASSERT_EQ(saved.count(), 1);
    // The first argument of the first signal carries the record with the new name, so a listener
    // can take it over from there.
    EXPECT_EQ(saved.at(0).at(0).value<Actividad>().nombreActividad, QStringLiteral("Pilates suave"));
    EXPECT_EQ(page->actividad().nombreActividad, QStringLiteral("Pilates suave"));
    EXPECT_FALSE(page->isEditing());
    // Each sign-up hears of the change.
    EXPECT_TRUE(waitUntil([&] { return server.count(kNotify) == 2; }));
}

TEST_F(ActivityPageTest, ASaveToAClosedPortFailsAndKeepsEverything)
{
    // Nothing listens on that port, so the save meets a refused connection instead of an error
    // status. The second address stays on the test server.
    setAppConfig(AppConfig{QStringLiteral("http://127.0.0.1:%1").arg(RecordingServer::closedPort()),
                           server.baseUrl() + QStringLiteral("/translate")});
    const Actividad original = storedActivity();
    ActivityPage *page = openEditing(original);
    retype(page->form()->placeField(), QStringLiteral("Sala 9"));
    EXPECT_FALSE(runTask(page->savePost()));
    EXPECT_TRUE(page->isEditing());
    EXPECT_EQ(page->actividad(), original);
    EXPECT_EQ(page->form()->placeField()->text(), QStringLiteral("Sala 9"));
}

// ---- leaving ----

struct LeaveCase {
    const char *name;
    bool isNew;
    bool editing;
    // The object name of the button to press, which decides between saving and dropping the
    // changes.
    const char *answer; // the question's button, or null when none comes
    bool closes;
    // The value the route hands to whoever pushed the page.
    bool closesSheet;
};

void PrintTo(const LeaveCase &c, std::ostream *os)
{
    *os << c.name;
}

class ActivityLeaveTest : public ActivityPageTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(ActivityLeaveTest, TheRouteEndsAsTheModeAndAnswerSay)
{
    const LeaveCase &c = GetParam();
    std::optional<Actividad> activity;
    if (!c.isNew)
        activity = storedActivity();
    // Pushed by hand instead of through open(), because this test needs what push() returns once
    // the page is left.
    auto *page = new ActivityPage(activity);
    std::optional<QVariant> result;
    // The lambda captures nothing and takes pointers as parameters: parameters are copied into the
    // coroutine's frame, whereas captures belong to the lambda object and may be gone when the
    // coroutine resumes. The result it writes to must outlive the push.
    auto pushing = [](Navigator *n, QWidget *p, std::optional<QVariant> *out) -> QCoro::Task<> {
        *out = co_await n->push(p);
    };
    pushing(&nav, page, &result);
    ASSERT_TRUE(waitUntil([&] { return nav.currentPage() == page && page->isVisible(); }));
    // Delivers the calls already queued for the page, so that they don't run in the middle of the
    // steps below.
    QCoreApplication::sendPostedEvents(page, QEvent::MetaCall);
    QPointer<ActivityPage> guard(page);
    if (c.editing && !c.isNew)
        page->editButton()->click();
    // A new activity needs valid values in its required fields, or Yes would fail the validation
    // and the page would stay.
    if (c.isNew) {
        typeInto(page->form()->nameField(), QStringLiteral("Yoga"));
        typeInto(page->form()->descriptionField(), QStringLiteral("Estiramientos"));
        typeInto(page->form()->placeField(), QStringLiteral("Parque"));
        pickStart(page, QTime(18, 0));
        pickEnd(page, QTime(19, 0));
    }
    // Started without waiting: in edit mode the pop can't finish until the question is answered,
    // and that happens on the next lines.
    startDetached(nav.maybePop(), "Going back");
    if (c.answer)
        answerQuestion(c.answer);
    if (!c.closes) {
        nothingHappensFor(200);
        EXPECT_FALSE(result.has_value());
        EXPECT_EQ(nav.currentPage(), page);
        return;
    }
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    // toBool() also gives false for a result without a value, so the false cases don't tell the
    // two apart.
    EXPECT_EQ(result->toBool(), c.closesSheet);
}

// Leaving a stored activity from edit mode gives true with either answer, leaving it from view
// mode gives false. A new activity gives false even when Yes has saved it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActivityLeaveTest,
    ::testing::Values(LeaveCase{"ViewMode", false, false, nullptr, true, false},
                      LeaveCase{"EditModeNo", false, true, "confirmChangesNo", true, true},
                      LeaveCase{"EditModeYesSaved", false, true, "confirmChangesYes", true, true},
                      LeaveCase{"NewNo", true, true, "confirmChangesNo", true, false},
                      LeaveCase{"NewYesSaved", true, true, "confirmChangesYes", true, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ActivityPageTest, AFailedSaveFromTheQuestionKeepsThePage)
{
    server.route(kUpdate, 500, R"({})");
    ActivityPage *page = openEditing(storedActivity());
    startDetached(nav.maybePop(), "Going back");
    answerQuestion("confirmChangesYes");
    // The question closes before the outcome is known to the test. The short wait after it leaves
    // time for a pop that must not come.
    ASSERT_TRUE(waitUntil([&] { return dialog("confirmChangesDialog") == nullptr; }));
    nothingHappensFor(50);
    EXPECT_EQ(nav.currentPage(), page);
    EXPECT_TRUE(page->isEditing());
}

// ---- the keyboard ----

TEST_F(ActivityPageTest, TheSubmitKeyWalksTheFieldsInOrder)
{
    ActivityPage *page = open(std::nullopt);
    ActivityForm *form = page->form();
    // Without a start the end field is disabled, and a disabled widget can't take the focus, so
    // the walk would not reach it.
    pickStart(page, QTime(8, 0));
    nav.activateWindow();
    // hasFocus() is true only in the active window, so the window has to be active before the
    // first check.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&nav, 20000));
    form->nameField()->setFocus();
    QTest::keyClick(form->nameField(), Qt::Key_Return);
    EXPECT_TRUE(form->descriptionField()->hasFocus());
    // The focus is moved to the place by hand; Return is not tried in the description.
    form->placeField()->setFocus();
    QTest::keyClick(form->placeField(), Qt::Key_Return);
    EXPECT_TRUE(form->dateField()->hasFocus());
    QTest::keyClick(form->dateField(), Qt::Key_Return);
    EXPECT_TRUE(form->startField()->hasFocus());
    QTest::keyClick(form->startField(), Qt::Key_Return);
    EXPECT_TRUE(form->endField()->hasFocus());
    QTest::keyClick(form->endField(), Qt::Key_Return);
    EXPECT_TRUE(form->advanceField()->hasFocus());
    QTest::keyClick(form->advanceField(), Qt::Key_Return);
    EXPECT_TRUE(form->capacityField()->hasFocus());
    // The last field has no next one, so Return gives up the focus instead of going round to the
    // name.
    QTest::keyClick(form->capacityField(), Qt::Key_Return);
    EXPECT_FALSE(form->capacityField()->hasFocus());
}


// ---- through the real pickers ----

class ActivityRealPickerTest : public ActivityPageTest {
protected:
    void SetUp() override
    {
        ActivityPageTest::SetUp();
        // The base has just put in the fakes. The saved choosers go back, so the form opens the
        // real dialogs, while the fixed clock and the login stay.
        choosers() = savedChoosers;
    }

    // Taps the field and answers its time picker with OK, or with Escape.
    void pickTime(ActivityPage *page, QWidget *field, std::optional<QTime> time)
    {
        tap(field);
        QPointer<AppDialog> picker = waitForAppDialog(*page, "timePickerDialog");
        // A failed assertion leaves this helper, not the test that called it.
        ASSERT_NE(picker, nullptr);
        if (time) {
            picker->findChild<QTimeEdit *>(QStringLiteral("timePickerEdit"))->setTime(*time);
            for (QPushButton *button : picker->findChildren<QPushButton *>())
                if (button->text() == QStringLiteral("OK"))
                    button->click();
        } else {
            cancelWithEscape(picker);
        }
        // The pointer turns null when the dialog is destroyed. Waiting for that keeps the next
        // lookup by the same name from finding the old dialog.
        ASSERT_TRUE(waitUntil([&] { return picker.isNull(); }));
    }
};

TEST_F(ActivityRealPickerTest, DateAndTimesChosenInThePickersFillTheFormAndCancelKeepsThem)
{
    ActivityPage *page = open(std::nullopt);
    ASSERT_TRUE(page->isEditing());
    ActivityForm *form = page->form();
    tap(form->dateField());
    pickDateAndConfirm(waitForAppDialog(*page, "datePickerDialog"), QDate(2026, 7, 1));
    // The form takes the date after the dialog has been confirmed, so the test waits for the value
    // to arrive.
    ASSERT_TRUE(waitUntil([&] { return form->dateText() == QStringLiteral("01-07-2026"); }));

    pickTime(page, form->startField(), QTime(18, 30));
    EXPECT_EQ(form->startField()->text(), QStringLiteral("18:30"));
    pickTime(page, form->endField(), QTime(19, 45));
    EXPECT_EQ(form->endField()->text(), QStringLiteral("19:45"));

    pickTime(page, form->endField(), std::nullopt);
    EXPECT_EQ(form->endField()->text(), QStringLiteral("19:45")) << "a cancelled picker changes nothing";
    tap(form->dateField());
    // This local hides the fixture's fake of the same name, which plays no part here.
    QPointer<AppDialog> dates = waitForAppDialog(*page, "datePickerDialog");
    cancelWithEscape(dates);
    ASSERT_TRUE(waitUntil([&] { return dates.isNull(); }));
    EXPECT_EQ(form->dateText(), QStringLiteral("01-07-2026"));
}

} // namespace

} // namespace test_activity_page
