// The activity detail sheet against the real stand-in backend: a member
// enrols and leaves with the trainer's notice, the last place taken
// meanwhile, and the trainer's state changes and removals.

#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "generated/l10n.h"
#include "page/activities/activity_info_dialog.h"
#include "routes/navigator.h"
#include "server/server_fixture.h"
#include "support/activity_samples.h"
#include "ui/frame_support.h"
#include "widget/kit/app_dialog.h"
#include "widget/kit/display_support.h"
#include "widget/kit/draggable_sheet.h"

#include <QComboBox>
#include <QDate>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace test_activity_signup_flow {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Two ways of acting meet here: the client, signed in as one role at a time, and raw requests with
// another role's token. The second lets someone else sign up while a sheet is open. Messages are
// collected in snacks and the sheet's callback counts reloads, so tests can check exactly what was
// reported and how often.
class ActivitySignUpFlow : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        if (HasFatalFailure())
            return;
        // The sink captures this, so TearDown has to remove it before the fixture is destroyed.
        setSnackSink([this](const QString &message) { snacks.push_back(message); });
        nav.resize(480, 800);
        nav.show();
        page = new QWidget;
        nav.push(page);
    }

    void TearDown() override
    {
        // Enrolling and leaving close the sheet themselves, which leaves the guarded pointer null;
        // the trainer's actions keep it open until here.
        if (sheet)
            sheet->dismiss();
        // Closed, the sheet goes.
        EXPECT_TRUE(waitUntil([this] { return sheet.isNull(); }));
        setSnackSink({});
        ServerTest::TearDown();
    }

    // The trainer schedules an activity in two days; returns it as stored.
    Actividad schedule(const QString &name, qint64 capacity)
    {
        const Actividad a =
            upcomingActivity(name, capacity, 2, QStringLiteral("Clase de prueba"), QStringLiteral("Sala 3"));
        // The trainer stays signed in afterwards, so a test acting as a member signs in again.
        signInAs(QStringLiteral("trainer"));
        EXPECT_TRUE(runTask(client().crearActividad(a)));
        // If the activity cannot be read back, the unsent sample is returned, which avoids
        // dereferencing an empty optional.
        return stored(name).value_or(a);
    }

    // The activity of that name as the backend has it now.
    std::optional<Actividad> stored(const QString &name)
    {
        const QDate today = QDate::currentDate();
        return activityNamed(runTask(client().obtenerActividades(today, today.addDays(7))), name);
    }

    // A sign-up made by the role itself, beside the client.
    int signUpAs(const QString &role, qint64 id)
    {
        // The HTTP status is returned, not checked, so the caller asserts the 200 and the test
        // stops there if the sign-up was refused.
        return raw(http::Verb::Post, "/wp-json/trevalo/v2/inscribir_usuario", tokenOf(role),
                   Json{{"id_actividad", id}, {"username", user(role).toStdString()}})
            .status;
    }

    ActivityInfoDialog *open(const Actividad &a, bool coachView)
    {
        sheet = showActivityDetails(page, a, coachView, [this] { ++reloads; });
        // Null when no sheet came up or it holds no dialog; tests assert on the result before
        // using it.
        return sheet ? sheet->findChild<ActivityInfoDialog *>() : nullptr;
    }

    template <typename T = QWidget>
    std::vector<T *> shown(const char *name) const
    {
        return shownInDetails<T>(sheet.data(), name);
    }
    QPushButton *button(const char *name) const
    {
        const auto found = shown<QPushButton>(name);
        // A missing button gives null, which lets tests check that an action is not offered.
        return found.empty() ? nullptr : found.front();
    }

    // Chooses the action of the open question of that name.
    bool confirm(const char *name)
    {
        ConfirmDialog *found = waitForQuestion(nav, name);
        if (!found)
            return false;
        found->actionButton()->click();
        // True means the question was found and its button clicked. The action itself may still be
        // running, so callers wait for its result separately.
        return true;
    }
    bool dialogsClosed() { return waitForNoDialog(nav, 20000); }
    // The trainer's action is over when its outcome replaces the last one.
    bool outcome(ActivityInfoDialog *dialog, const QString &previous = {})
    {
        // The empty default suits the first action, when no status has been shown yet. Later ones
        // must pass the current text, or the old message would already satisfy the wait. An
        // outcome with the same text as the one before cannot be told apart this way.
        return waitUntil([&] { return dialog->statusMessage() != previous; }) && dialogsClosed();
    }

    static QString when(const Actividad &a) { return formatDate(a.fecha) + u' ' + a.horaInicio; }
    static QStringList statesOf(const Actividad &a)
    {
        QStringList states;
        // The entries keep the order of the record, so comparing the lists checks the order of the
        // sign-ups as well as their states.
        for (const Inscripcion &i : a.inscripciones)
            states << i.username + u'=' + i.estado;
        return states;
    }

    Navigator nav;
    QWidget *page = nullptr;
    QPointer<DraggableSheet> sheet;
    std::vector<QString> snacks;
    int reloads = 0;
};

TEST_F(ActivitySignUpFlow, AMemberEnrolsFromTheSheetAndTheAuthorIsNotified)
{
    const Actividad pilates = schedule(QStringLiteral("Pilates de tarde"), 3);
    signInAs(QStringLiteral("customer"));
    const QString me = user(QStringLiteral("customer"));
    ASSERT_TRUE(open(pilates, false));
    ASSERT_TRUE(button("enrollButton"));
    button("enrollButton")->click();

    // The sheet closing and the message are separate events, so both are awaited before either is
    // checked.
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull() && !snacks.empty(); }));
    EXPECT_TRUE(dialogsClosed());
    // Comparing the whole list also fails on a second or an additional message.
    EXPECT_EQ(snacks, std::vector<QString>{S::current().activityInscribedSuccess()});
    EXPECT_EQ(reloads, 1);
    const std::optional<Actividad> after = stored(pilates.nombreActividad);
    ASSERT_TRUE(after);
    EXPECT_EQ(statesOf(*after), QStringList{me + QStringLiteral("=Apuntado")});
    EXPECT_TRUE(receivesNotification(
        QStringLiteral("trainer"), S::current().notificationActivityUserInscribed(me, pilates.nombreActividad, when(pilates))));
}

TEST_F(ActivitySignUpFlow, TheLastPlaceTakenMeanwhileShowsTheErrorAndStoresNothing)
{
    const Actividad last = schedule(QStringLiteral("Última plaza"), 1);
    signInAs(QStringLiteral("customer"));
    ASSERT_TRUE(open(last, false));
    ASSERT_TRUE(button("enrollButton"));
    // Someone else takes the only place while the sheet is open.
    ASSERT_EQ(signUpAs(QStringLiteral("prospect"), last.idActividad), 200);

    // The open sheet still holds the record with a free place, so the attempt goes out and it is
    // the backend that turns it down.
    button("enrollButton")->click();
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull() && !snacks.empty(); }));
    EXPECT_TRUE(dialogsClosed());
    EXPECT_EQ(snacks, std::vector<QString>{S::current().activityInscribedError()});
    const std::optional<Actividad> after = stored(last.nombreActividad);
    ASSERT_TRUE(after);
    EXPECT_EQ(statesOf(*after), QStringList{user(QStringLiteral("prospect")) + QStringLiteral("=Apuntado")});
    // No word of a sign-up reaches the trainer.
    nothingHappensFor(200);
    EXPECT_EQ(notificationsOf(QStringLiteral("trainer"),
                              S::current().notificationActivityUserInscribed(user(QStringLiteral("customer")),
                                                                             last.nombreActividad, when(last))),
              0);
}

TEST_F(ActivitySignUpFlow, AMemberLeavesAndTheAuthorIsNotified)
{
    const Actividad yoga = schedule(QStringLiteral("Yoga al aire libre"), 4);
    ASSERT_EQ(signUpAs(QStringLiteral("customer"), yoga.idActividad), 200);
    signInAs(QStringLiteral("customer"));
    const QString me = user(QStringLiteral("customer"));
    // The record in yoga dates from before the sign-up; the sheet needs the current one to offer
    // leaving instead of enrolling.
    ASSERT_TRUE(open(*stored(yoga.nombreActividad), false));
    EXPECT_FALSE(button("enrollButton"));
    ASSERT_TRUE(button("leaveButton"));
    button("leaveButton")->click();

    ASSERT_TRUE(waitUntil([&] { return sheet.isNull() && !snacks.empty(); }));
    EXPECT_EQ(snacks, std::vector<QString>{S::current().activityUninscribedSuccess()});
    EXPECT_TRUE(stored(yoga.nombreActividad)->inscripciones.empty());
    EXPECT_TRUE(receivesNotification(
        QStringLiteral("trainer"), S::current().notificationActivityUserUninscribed(me, yoga.nombreActividad, when(yoga))));
}

TEST_F(ActivitySignUpFlow, TheTrainerChangesAStateMarksAllPaidAndRemovesASignUp)
{
    const Actividad spinning = schedule(QStringLiteral("Spinning"), 5);
    ASSERT_EQ(signUpAs(QStringLiteral("customer"), spinning.idActividad), 200);
    ASSERT_EQ(signUpAs(QStringLiteral("prospect"), spinning.idActividad), 200);
    const QString customer = user(QStringLiteral("customer"));
    const QString prospect = user(QStringLiteral("prospect"));
    const QString trainer = user(QStringLiteral("trainer"));
    signInAs(QStringLiteral("trainer"));
    ActivityInfoDialog *dialog = open(*stored(spinning.nombreActividad), true);
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(button("enrollButton"));

    // One state.
    auto choices = shown<QComboBox>("signUpState");
    ASSERT_EQ(choices.size(), 2u);
    // Setting the index from code does not emit activated, which Qt reserves for a choice by the
    // user, so the signal is sent by hand. The index goes first so that the box already shows the
    // new state when the handler runs. Entry 2 is the one stored as Cancelado.
    choices[0]->setCurrentIndex(2);
    Q_EMIT choices[0]->activated(2);
    ASSERT_TRUE(outcome(dialog));
    EXPECT_EQ(dialog->statusMessage(), S::current().activityUpdateInscribedSuccess());
    EXPECT_EQ(statesOf(*stored(spinning.nombreActividad)),
              QStringList({customer + QStringLiteral("=Cancelado"), prospect + QStringLiteral("=Apuntado")}));
    EXPECT_TRUE(sheet && sheet->isVisible());

    // All paid.
    ASSERT_TRUE(button("allPaidButton"));
    button("allPaidButton")->click();
    ASSERT_TRUE(confirm("allPaidDialog"));
    // The end of this action is seen by its text appearing in the sheet, not by a change of the
    // status message.
    ASSERT_TRUE(waitUntil([&] { return !shown("allPaidText").empty(); }));
    EXPECT_TRUE(dialogsClosed());
    // The cancelled sign-up becomes paid along with the other one.
    EXPECT_EQ(statesOf(*stored(spinning.nombreActividad)),
              QStringList({customer + QStringLiteral("=Pagado"), prospect + QStringLiteral("=Pagado")}));

    // A removal, with the member's notice.
    const auto removes = shown<QToolButton>("removeSignUp");
    ASSERT_EQ(removes.size(), 2u);
    // The status of an earlier action may still be showing, so it is kept for outcome() to wait
    // for a different one.
    const QString before = dialog->statusMessage();
    // The rows follow the order of the sign-ups: the customer signed up first, so row 1 is the
    // prospect.
    removes[1]->click();
    ASSERT_TRUE(confirm("removeSignUpDialog"));
    ASSERT_TRUE(outcome(dialog, before));
    EXPECT_EQ(dialog->statusMessage(), S::current().activityUninscribedSuccess());
    EXPECT_EQ(statesOf(*stored(spinning.nombreActividad)), QStringList{customer + QStringLiteral("=Pagado")});
    // The open dialog must drop the member from its own record too, in both the sign-ups and the
    // list of user names, and show one state box fewer.
    EXPECT_EQ(statesOf(dialog->actividad()), QStringList{customer + QStringLiteral("=Pagado")});
    EXPECT_EQ(dialog->actividad().usuariosInscritos, QStringList{customer});
    EXPECT_EQ(shown<QComboBox>("signUpState").size(), 1u);
    EXPECT_TRUE(sheet && sheet->isVisible());
    EXPECT_TRUE(receivesNotification(QStringLiteral("prospect"),
                                     S::current().notificationActivityUserUninscribedByResponsible(
                                         trainer, spinning.nombreActividad, when(spinning))));
    // One reload each for the state change, the payment of all and the removal.
    EXPECT_EQ(reloads, 3);
}

} // namespace

} // namespace test_activity_signup_flow
