// The activity editor and its actions menu against the real stand-in
// backend: a trainer creates an activity and edits it (its sign-ups are
// told), a capacity below the sign-ups is refused, a copy is a new inactive
// activity without sign-ups, a removal tells every signed-up user, and
// values longer than the editor lets the user type are saved back whole.

#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "generated/l10n.h"
#include "page/activities/activity_form.h"
#include "page/activities/activity_info_dialog.h"
#include "page/activities/activity_list.h"
#include "page/activities/activity_page.h"
#include "page/activities/activity_timeline.h"
#include "page/activities/activity_popup_menu.h"
#include "support/activity_samples.h"
#include "support/fake_choosers.h"
#include "support/post_flow_harness.h"
#include "widget/kit/choosers.h"
#include "widget/kit/display_support.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/kit/outlined_field.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

namespace test_activity_editor_flow {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// The date and time choosers are replaced by fakes that give a prepared answer, and a bare widget
// stands in for the calendar under the editor. Tests drive the editor's fields and buttons, then
// read the activity back through the client to see what was really stored. A test knows the editor
// has closed when the current page is that widget again.
class ActivityEditorFlowTest : public PostFlowHarness {
protected:
    void SetUp() override
    {
        PostFlowHarness::SetUp();
        if (HasFatalFailure())
            return;
        // choosers() hands out shared state by reference, so the assignments below reach beyond
        // this fixture. The copy is taken first for TearDown to put back.
        savedChoosers = choosers();
        choosers().time = times;
        choosers().date = dates;
        showNavigator(600);
        nav.push(calendar = new QWidget);
        ASSERT_TRUE(waitUntil([this] { return calendar->isVisible(); }));
    }

    void TearDown() override
    {
        choosers() = savedChoosers;
        PostFlowHarness::TearDown();
    }

    // The activity of that name in the coming weeks, as the role reads it.
    std::optional<Actividad> find(const QString &name)
    {
        // The range has to cover the sample activities, which lie four or five days ahead. The
        // result is empty when no activity has the name, which tests use to prove a removal or an
        // uncut name.
        const QDate today = QDate::currentDate();
        return activityNamed(runTask(client().obtenerActividades(today.addDays(-1), today.addDays(30))), name);
    }

    Actividad scheduled(const QString &name, qint64 capacity)
    {
        const Actividad a =
            upcomingActivity(name, capacity, 4, QStringLiteral("Clase abierta"), QStringLiteral("Sala 1"));
        EXPECT_TRUE(runTask(client().crearActividad(a)));
        // Reading the activity back gives the record with the id the backend assigned, which the
        // sample lacks. It is dereferenced unchecked, so a trainer must be signed in and the
        // creation must succeed.
        return *find(name);
    }

    // This leaves the member signed in, so a test must sign the trainer in again before it opens
    // the editor. It is void because of the ASSERT inside.
    void signUp(const QString &role, qint64 id)
    {
        signInAs(role);
        ASSERT_TRUE(runTask(client().inscribirUsuario(id, user(role))));
    }

    // Shared with choosers(), so a test can still change the answer after SetUp has installed the
    // fake.
    std::shared_ptr<FakeTimeChooser> times = std::make_shared<FakeTimeChooser>();
    std::shared_ptr<FakeDateChooser> dates = std::make_shared<FakeDateChooser>();
    Choosers savedChoosers;
    QWidget *calendar = nullptr;
};

} // namespace

TEST_F(ActivityEditorFlowTest, ATrainerCreatesAndEditsAnActivityAndItsSignUpsAreTold)
{
    signInAs(QStringLiteral("trainer"));
    ActivityPage *page = openPage<ActivityPage>(std::nullopt);
    ActivityForm *form = page->form();
    typeInto(form->nameField(), QStringLiteral("Zumba"));
    typeInto(form->descriptionField(), QStringLiteral("Baile y cardio"));
    typeInto(form->placeField(), QStringLiteral("Sala grande"));
    const QDate day = QDate::currentDate().addDays(5);
    // The answer must be in place before the picker runs. One time fake serves both start and end,
    // so its answer is replaced between the two calls.
    dates->answer = day;
    runTask(form->pickDate());
    times->answer = QTime(18, 30);
    runTask(form->pickStart());
    times->answer = QTime(19, 45);
    runTask(form->pickEnd());
    retype(form->capacityField(), QStringLiteral("2"));
    page->confirmButton()->click();
    ASSERT_TRUE(waitForSnack(S::current().messageRecordCreatedSuccess()));
    ASSERT_TRUE(waitUntil([&] { return !page->isEditing(); }));

    const std::optional<Actividad> created = find(QStringLiteral("Zumba"));
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(created->authorUsername, user(QStringLiteral("trainer")));
    EXPECT_EQ(created->fecha, day.toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(created->horaInicio, QStringLiteral("18:30"));
    EXPECT_EQ(created->horaFin, QStringLiteral("19:45"));
    EXPECT_EQ(created->aforo, 2);
    // Neither the advance nor the active flag was touched in the form: 24 and 1 are what a new
    // activity starts with.
    EXPECT_EQ(created->antelacion, 24);
    EXPECT_EQ(created->activo, 1);
    nav.pop();

    signUp(QStringLiteral("customer"), created->idActividad);
    signInAs(QStringLiteral("trainer"));
    // Read again after the sign-up, so that the editor is opened with a record that contains the
    // customer.
    const Actividad stored = *find(QStringLiteral("Zumba"));
    page = openPage<ActivityPage>(stored);
    page->editButton()->click();
    retype(page->form()->nameField(), QStringLiteral("Zumba suave"));
    // Awaiting savePost() directly gives the test its result, where a click on the confirm button
    // would have to be followed through the snack.
    ASSERT_TRUE(runTask(page->savePost()));
    const Actividad updated = *find(QStringLiteral("Zumba suave"));
    EXPECT_EQ(updated.fecha, stored.fecha);
    EXPECT_EQ(updated.usuariosInscritos, QStringList{user(QStringLiteral("customer"))});
    EXPECT_EQ(page->actividad().nombreActividad, QStringLiteral("Zumba suave"));
    // The notice carries the new name and the start of the updated record, so it is built after
    // the save. Text made from the old name would not match.
    const QString notice = S::current().notificationActivityResponsibleUpdate(
        user(QStringLiteral("trainer")), QStringLiteral("Zumba suave"), activityStartText(updated));
    EXPECT_TRUE(receivesNotification(QStringLiteral("customer"), notice));
}

TEST_F(ActivityEditorFlowTest, ValuesLongerThanTheFieldsTakeAreSavedBackWholeWhenLeftAlone)
{
    signInAs(QStringLiteral("trainer"));
    // The demo activity's name has 32 characters, more than the editor lets
    // the user type; so, once changed here, do its place (56), description
    // (1200), advance and capacity (four digits).
    const QString name = QStringLiteral("Entrenamiento funcional en grupo");
    std::optional<Actividad> demo = find(name);
    ASSERT_TRUE(demo.has_value());
    demo->ubicacion = QStringLiteral("Polideportivo municipal, sala de actividades dirigidas 2");
    // The sentence has 25 characters with its trailing space, and 25 times 48 gives the 1200
    // checked below. The text therefore ends in a space, which must survive the save too.
    demo->descripcion = QStringLiteral("Circuito por estaciones. ").repeated(48);
    demo->antelacion = 1000;
    demo->aforo = 1200;
    // The long values go in through the client, past the limits of the editor's fields.
    ASSERT_TRUE(runTask(client().actualizarActividad(*demo)));
    const Actividad stored = *find(name);
    // These two assertions show that the backend kept the long values, so a shorter one after the
    // save can be put down to the editor.
    ASSERT_EQ(stored.descripcion.size(), 1200);
    ASSERT_EQ(stored.aforo, 1200);

    ActivityPage *page = openPage<ActivityPage>(stored);
    page->editButton()->click();
    // Confirmed without typing anything: the save has to carry the values of the record, not what
    // the fields would accept from the keyboard.
    page->confirmButton()->click();
    ASSERT_TRUE(waitForSnack(S::current().messageRecordUpdatedSuccess()));
    ASSERT_TRUE(waitUntil([&] { return !page->isEditing(); }));

    const std::optional<Actividad> saved = find(name);
    // A shortened name would no longer be found by the full one, so an empty result here means the
    // name was cut.
    ASSERT_TRUE(saved.has_value()) << "the name was cut";
    EXPECT_EQ(saved->ubicacion, stored.ubicacion);
    EXPECT_EQ(saved->descripcion, stored.descripcion);
    EXPECT_EQ(saved->antelacion, 1000);
    EXPECT_EQ(saved->aforo, 1200);
    // The comparison of the whole record also covers the fields not named above.
    EXPECT_EQ(*saved, stored);
}

TEST_F(ActivityEditorFlowTest, ACapacityBelowTheSignUpsIsRefusedByTheEditorAndByTheBackend)
{
    signInAs(QStringLiteral("trainer"));
    // Taken before the sign-up and kept that way, as the stale record for the second half of the
    // test.
    const Actividad before = scheduled(QStringLiteral("Boxeo"), 3);
    signUp(QStringLiteral("customer"), before.idActividad);
    signInAs(QStringLiteral("trainer"));

    // The editor knows of the sign-up: nothing goes out.
    const Actividad current = *find(QStringLiteral("Boxeo"));
    ActivityPage *page = openPage<ActivityPage>(current);
    page->editButton()->click();
    retype(page->form()->capacityField(), QStringLiteral("0"));
    // Compared with a second snapshot after the refused save, to show that the attempt changed
    // nothing.
    const QString untouched = snapshot();
    EXPECT_FALSE(runTask(page->savePost()));
    EXPECT_TRUE(waitForSnack(S::current().activityErrorCapacityUpdate()));
    EXPECT_EQ(snapshot(), untouched);
    nav.pop();

    // An editor opened before the sign-up does not: the backend refuses,
    // and the page keeps its edits and the record it was opened with.
    page = openPage<ActivityPage>(before);
    page->editButton()->click();
    retype(page->form()->capacityField(), QStringLiteral("0"));
    EXPECT_FALSE(runTask(page->savePost()));
    EXPECT_TRUE(waitForSnack(S::current().messageRecordUpdatedError()));
    EXPECT_TRUE(page->isEditing());
    // The page must not take over the refused capacity: its record is still the one it was given,
    // and the stored capacity is still 3.
    EXPECT_EQ(page->actividad(), before);
    EXPECT_EQ(find(QStringLiteral("Boxeo"))->aforo, 3);
}

TEST_F(ActivityEditorFlowTest, ACopyIsANewInactiveActivityWithoutSignUps)
{
    signInAs(QStringLiteral("trainer"));
    const qint64 id = scheduled(QStringLiteral("Spinning"), 5).idActividad;
    signUp(QStringLiteral("customer"), id);
    signInAs(QStringLiteral("trainer"));
    const Actividad original = *find(QStringLiteral("Spinning"));

    ActivityPage *page = openPage<ActivityPage>(original);
    ASSERT_NE(page->menu(), nullptr);
    page->menu()->select(ActivityPopupMenu::Copy);
    AppDialog *question = nullptr;
    // The question appears some time after the menu choice, so the condition looks it up on every
    // try and keeps the pointer once it is found.
    ASSERT_TRUE(waitUntil([&] { return (question = dialog("copyActivityDialog")) != nullptr; }));
    question->findChild<QPushButton *>(QStringLiteral("actionButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return nav.currentPage() == calendar; }));
    EXPECT_TRUE(waitForSnack(S::current().messageRecordCreatedSuccess()));

    std::vector<Actividad> named;
    const QDate today = QDate::currentDate();
    // find() returns a single activity, but here the original and its copy share the name, so the
    // matches are collected from the full list.
    for (const Actividad &a : runTask(client().obtenerActividades(today, today.addDays(30))))
        if (a.nombreActividad == QStringLiteral("Spinning"))
            named.push_back(a);
    ASSERT_EQ(named.size(), 2u);
    // The backend's order is not relied on; the id tells the two apart. Should neither have the
    // original id, the comparison of kept with the original fails.
    const Actividad &kept = named[0].idActividad == id ? named[0] : named[1];
    const Actividad &copy = named[0].idActividad == id ? named[1] : named[0];
    // Copying must leave the original as it was, its sign-up included.
    EXPECT_EQ(kept, original);
    EXPECT_NE(copy.idActividad, id);
    EXPECT_EQ(copy.activo, 0);
    EXPECT_TRUE(copy.inscripciones.empty());
    EXPECT_EQ(copy.authorUsername, original.authorUsername);
    EXPECT_EQ(copy.descripcion, original.descripcion);
    EXPECT_EQ(copy.ubicacion, original.ubicacion);
    EXPECT_EQ(copy.fecha, original.fecha);
    EXPECT_EQ(copy.horaInicio, original.horaInicio);
    EXPECT_EQ(copy.horaFin, original.horaFin);
    EXPECT_EQ(copy.aforo, original.aforo);
    EXPECT_EQ(copy.antelacion, original.antelacion);
}

TEST_F(ActivityEditorFlowTest, ARemovalTellsEverySignedUpUser)
{
    signInAs(QStringLiteral("trainer"));
    const qint64 id = scheduled(QStringLiteral("Crossfit"), 5).idActividad;
    signUp(QStringLiteral("customer"), id);
    signUp(QStringLiteral("prospect"), id);
    signInAs(QStringLiteral("trainer"));
    // The record is read after both sign-ups, since the one returned by scheduled() has none. It
    // also supplies the start time for the notice once the activity itself is gone.
    const Actividad stored = *find(QStringLiteral("Crossfit"));
    ASSERT_EQ(stored.usuariosInscritos.size(), 2);

    ActivityPage *page = openPage<ActivityPage>(stored);
    page->menu()->select(ActivityPopupMenu::Remove);
    AppDialog *question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = dialog("removeActivityDialog")) != nullptr; }));
    question->findChild<QPushButton *>(QStringLiteral("actionButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return nav.currentPage() == calendar; }));
    EXPECT_TRUE(waitForSnack(S::current().messageRecordDeletedSuccess()));
    EXPECT_FALSE(find(QStringLiteral("Crossfit")).has_value());
    const QString notice = S::current().notificationActivityResponsibleDelete(
        user(QStringLiteral("trainer")), QStringLiteral("Crossfit"), activityStartText(stored));
    EXPECT_TRUE(receivesNotification(QStringLiteral("customer"), notice));
    EXPECT_TRUE(receivesNotification(QStringLiteral("prospect"), notice));
}

TEST_F(ActivityEditorFlowTest, ACapacitySavedFromTheCalendarShowsInTheSheetAndOnTheDay)
{
    signInAs(QStringLiteral("trainer"));
    const Actividad before = scheduled(QStringLiteral("Estiramientos"), 10);
    const QDate date = QDate::fromString(before.fecha, QStringLiteral("yyyy-MM-dd"));
    auto *list = new ActivityList(globalCurrentUser);
    nav.push(list);
    ASSERT_TRUE(waitUntil([&] { return !list->isLoading(); }));
    // The activity is four days ahead, so it may lie in a later week than the one shown. With
    // weeks from Monday to Sunday, a Monday run needs no step and a Friday run needs one. Each
    // step waits for its load before the bounds are compared again.
    while (list->endOfWeek(list->selectedDate().date()) < date) {
        list->nextWeek();
        ASSERT_TRUE(waitUntil([&] { return !list->isLoading(); }));
    }
    list->selectDay(date);
    // A box refers to its activity by index into the timeline's list. Matching on the id finds the
    // right box even when other activities share the day.
    const auto boxOf = [&]() -> QPoint {
        for (const TimelineBox &box : list->timeline()->layout().boxes)
            if (list->timeline()->activities().at(std::size_t(box.index)).idActividad == before.idActividad)
                return box.rect.center().toPoint();
        // The lambda returns a value, so the failure is recorded without ending the test and a
        // null point is returned.
        ADD_FAILURE() << "no box";
        return {};
    };
    const auto openSheet = [&]() -> DraggableSheet * {
        QWidget *day = list->timeline()->day();
        const QPointF at = boxOf();
        // A tap is sent to the day widget as a press and a release at the same point. The release
        // reports no buttons held, as a real one does.
        QMouseEvent press(QEvent::MouseButtonPress, at, day->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(day, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, day->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(day, &release);
        DraggableSheet *found = nullptr;
        // A dismissed sheet can linger among the children until it is deleted, so only a visible
        // one counts. If none appears in time the result is null, which the callers assert on.
        waitUntil([&] {
            for (DraggableSheet *sheet : nav.findChildren<DraggableSheet *>(QStringLiteral("activitySheet")))
                if (sheet->isVisible())
                    found = sheet;
            return found != nullptr;
        });
        return found;
    };
    const auto heading = [](DraggableSheet *sheet) {
        const auto found = shownInDetails<SchemeText>(sheet, "signUpsHeading");
        // An empty text for a missing heading lets the waits below try again instead of reading
        // from an empty list.
        return found.empty() ? QString() : found.front()->text();
    };
    const QString enrolled = S::current().activityFieldUsers();
    // Nobody is signed up, so the count is 0: a capacity of 10 reads as 0/10 in brackets after the
    // label.
    const auto ofCapacity = [&](int capacity) {
        return enrolled + QStringLiteral(" (") + isolated(QStringLiteral("0/%1").arg(capacity)) + u')';
    };

    // The guarded pointer turns null when the sheet is deleted, which the waits below use both to
    // avoid a dangling sheet and to see that it has gone.
    QPointer<DraggableSheet> sheet = openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(heading(sheet), ofCapacity(10));
    tap(shownInDetails(sheet, "activityHeader").front());
    ActivityPage *editor = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (editor = qobject_cast<ActivityPage *>(nav.currentPage())); }));
    editor->editButton()->click();
    retype(editor->form()->capacityField(), QStringLiteral("12"));
    editor->confirmButton()->click();
    ASSERT_TRUE(waitForSnack(S::current().messageRecordUpdatedSuccess()));
    ASSERT_TRUE(waitUntil([&] { return !editor->isEditing(); }));
    // The editor is left by the route's own way back, and both the page change and the list's load
    // are awaited before the sheet is looked at.
    ASSERT_TRUE(runTask(nav.maybePop()));
    ASSERT_TRUE(waitUntil([&] { return nav.currentPage() == list && !list->isLoading(); }));

    // Back over the list, the sheet shows again.
    ASSERT_TRUE(waitUntil([&] { return sheet && sheet->isVisible(); }));
    EXPECT_TRUE(waitUntil([&] { return sheet && heading(sheet) == ofCapacity(12); }));
    ASSERT_TRUE(sheet);
    // After the wait has settled, this comparison prints both texts if they differ, which the
    // boolean wait cannot.
    EXPECT_EQ(heading(sheet), ofCapacity(12));
    // The list reloads once the sheet is back; the day shows what it loaded.
    ASSERT_TRUE(waitUntil([&] { return !list->isLoading(); }));
    sheet->dismiss();
    // Closed, it goes.
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));
    // The first sheet could have been updated on its own. A second one, opened from the day, shows
    // that the list's record has the new capacity as well.
    sheet = openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(heading(sheet), ofCapacity(12));
    sheet->dismiss();
}

} // namespace test_activity_editor_flow
