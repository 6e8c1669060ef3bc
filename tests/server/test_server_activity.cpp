// Notifications, activities with their sign-ups and lifted weights, against
// the real server.
#include "server/server_fixture.h"

#include "controller/global_variables.h"

#include <QDate>

namespace test_server_activity {

using namespace trevalo;
using namespace trevalo::testing;
using http::Verb;

namespace {

// Adds two helpers to the server fixture: activity() builds a valid activity in which the tests
// vary what matters to them, and find() reads it back with the id that the server gave it. The
// tests switch accounts with signInAs, and each client() call then acts as the account signed in
// last, so the order of those switches decides what is allowed.
class ServerActivity : public ServerTest {
protected:
    // The class always runs from 19:00 to 20:00; date, capacity, lead time and active flag are
    // left to the caller. antelacion is in hours before the start: with 1, sign-up for a class at
    // 19:00 closes at 18:00 that day.
    static Actividad activity(const QString &name, QDate date, qint64 capacity, qint64 leadHours, qint64 active = 1)
    {
        Actividad a;
        a.activo = active;
        a.nombreActividad = name;
        a.descripcion = QStringLiteral("Clase de prueba");
        a.ubicacion = QStringLiteral("Sala 3");
        a.fecha = date.toString(QStringLiteral("yyyy-MM-dd"));
        a.horaInicio = QStringLiteral("19:00");
        a.horaFin = QStringLiteral("20:00");
        a.aforo = capacity;
        a.antelacion = leadHours;
        return a;
    }

    // The activity of that name in the coming two weeks.
    std::optional<Actividad> find(const QString &name)
    {
        // Asks as whoever is signed in, and the tests here call it as the trainer. It returns a
        // copy of the first activity with that name, so names must be unique within a test, and a
        // copy fetched earlier does not follow later changes on the server.
        const QDate today = QDate::currentDate();
        for (const Actividad &a : runTask(client().obtenerActividades(today.addDays(-1), today.addDays(14)))) {
            if (a.nombreActividad == name)
                return a;
        }
        return std::nullopt;
    }
};

TEST_F(ServerActivity, NotificationsListCountMarkAndDelete)
{
    signInAs(QStringLiteral("customer"));
    auto page = runTask(client().wpGetNotifications(1));
    // The customer starts with two unread notifications from the demo data; the totals further
    // down count on them.
    ASSERT_EQ(page.notifications.size(), 2u);
    EXPECT_EQ(page.total, 2);
    EXPECT_EQ(page.notifications[0]["read_status"], "0");
    EXPECT_EQ(runTask(client().wpGetUnreadNotificationsCount()), 2);

    // The server sends ids as text, so the id has to be converted before it can be passed back as
    // a number.
    const qint64 id = QString::fromStdString(page.notifications[0]["id"].get<std::string>()).toLongLong();
    ASSERT_TRUE(runTask(client().wpMarkNotificationAsRead(id)));
    EXPECT_EQ(runTask(client().wpGetUnreadNotificationsCount()), 1);
    EXPECT_EQ(runTask(client().wpGetNotifications(1)).notifications[0]["read_status"], "1");
    // An id that does not exist is reported as a failure and not quietly accepted.
    EXPECT_FALSE(runTask(client().wpMarkNotificationAsRead(999999)));

    // Twenty a page, newest first.
    signInAs(QStringLiteral("trainer"));
    // Taken as a baseline, because the trainer's own number is not fixed here. It is compared
    // twice: after the sending, to show that messages go to the recipient alone, and after the
    // customer deletes theirs.
    const qint64 trainersOwn = runTask(client().wpGetUnreadNotificationsCount());
    for (int i = 1; i <= 25; ++i)
        ASSERT_TRUE(runTask(client().wpAddNotification(user(QStringLiteral("customer")), QStringLiteral("Aviso"),
                                                        QStringLiteral("Mensaje %1").arg(i))));
    EXPECT_FALSE(runTask(client().wpAddNotification(QStringLiteral("nobody_here"), QStringLiteral("Aviso"), QStringLiteral("x"))));
    // Someone else's notification is not the trainer's to mark.
    EXPECT_FALSE(runTask(client().wpMarkNotificationAsRead(id)));
    EXPECT_EQ(runTask(client().wpGetUnreadNotificationsCount()), trainersOwn);

    signInAs(QStringLiteral("customer"));
    page = runTask(client().wpGetNotifications(1));
    EXPECT_EQ(page.notifications.size(), 20u);
    // The messages are sent in quick succession and may share a time stamp, yet the last one sent
    // must come first.
    EXPECT_EQ(page.notifications[0]["message"], "Mensaje 25");
    // The two from the start plus the 25 just sent make 27: a first page of 20 and a second one of
    // 7.
    EXPECT_EQ(page.total, 27);
    EXPECT_EQ(page.totalPages, 2);
    EXPECT_EQ(runTask(client().wpGetNotifications(2)).notifications.size(), 7u);
    // Removes the notifications on both pages in one call, not just the page last shown.
    ASSERT_TRUE(runTask(client().wpDeleteNotifications()));
    EXPECT_EQ(runTask(client().wpGetUnreadNotificationsCount()), 0);
    EXPECT_TRUE(runTask(client().wpGetNotifications(1)).notifications.empty());
    signInAs(QStringLiteral("trainer"));
    EXPECT_EQ(runTask(client().wpGetUnreadNotificationsCount()), trainersOwn); // only the customer's went
}

TEST_F(ServerActivity, ActivitiesAreManagedByTheirTrainerAndTakeSignUps)
{
    const QString customer = user(QStringLiteral("customer"));
    const QString prospect = user(QStringLiteral("prospect"));
    const QDate inTwoDays = QDate::currentDate().addDays(2);
    signInAs(QStringLiteral("trainer"));
    // Capacity 1, so that the customer's sign-up further down fills the class and the prospect's
    // has to fail.
    ASSERT_TRUE(runTask(client().crearActividad(activity(QStringLiteral("Spinning"), inTwoDays, 1, 1))));
    Actividad spinning = *find(QStringLiteral("Spinning"));
    EXPECT_EQ(spinning.authorUsername, user(QStringLiteral("trainer")));
    EXPECT_EQ(spinning.fecha, inTwoDays.toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(spinning.horaInicio, QStringLiteral("19:00"));
    EXPECT_EQ(spinning.aforo, 1);
    EXPECT_EQ(spinning.activo, 1);
    EXPECT_TRUE(spinning.inscripciones.empty());
    Actividad wrong = activity(QStringLiteral("Al revés"), inTwoDays, 5, 1);
    // Ends at 18:00 although it starts at 19:00. The other fields are valid, so the order of the
    // times is what gets it refused.
    wrong.horaFin = QStringLiteral("18:00");
    EXPECT_FALSE(runTask(client().crearActividad(wrong)));

    signInAs(QStringLiteral("customer"));
    ASSERT_TRUE(runTask(client().inscribirUsuario(spinning.idActividad, customer)));
    EXPECT_FALSE(runTask(client().inscribirUsuario(spinning.idActividad, customer))); // already in
    EXPECT_FALSE(runTask(client().inscribirUsuario(spinning.idActividad, prospect)));  // only oneself
    // The customer is signed up by now but still can't set a status, not even their own; that,
    // like changing and deleting the activity, is up to its trainer.
    EXPECT_FALSE(runTask(client().actualizarEstadoInscripciones(spinning.idActividad, {{customer, QStringLiteral("Pagado")}})));
    EXPECT_FALSE(runTask(client().actualizarActividad(spinning)));
    EXPECT_FALSE(runTask(client().borrarActividad(spinning.idActividad)));
    EXPECT_FALSE(runTask(client().crearActividad(activity(QStringLiteral("De cliente"), inTwoDays, 5, 1))));
    signInAs(QStringLiteral("prospect"));
    EXPECT_FALSE(runTask(client().inscribirUsuario(spinning.idActividad, prospect))); // full

    signInAs(QStringLiteral("trainer"));
    ASSERT_TRUE(runTask(client().actualizarEstadoInscripciones(spinning.idActividad, {{customer, QStringLiteral("Pagado")}})));
    // "Gratis" is no status the server knows. The line after it uses a known status for someone
    // who is not signed up, and that is refused too.
    EXPECT_FALSE(runTask(client().actualizarEstadoInscripciones(spinning.idActividad, {{customer, QStringLiteral("Gratis")}})));
    EXPECT_FALSE(runTask(client().actualizarEstadoInscripciones(spinning.idActividad, {{prospect, QStringLiteral("Pagado")}})));
    // An empty list of changes is valid and succeeds without doing anything.
    EXPECT_TRUE(runTask(client().actualizarEstadoInscripciones(spinning.idActividad, {})));
    // Makes room for the prospect. The change is to the local copy, and only actualizarActividad
    // carries it to the server.
    spinning.aforo = 2;
    spinning.nombreActividad = QStringLiteral("Spinning suave");
    ASSERT_TRUE(runTask(client().actualizarActividad(spinning)));
    // The trainer signs nobody else up, but may sign others off.
    EXPECT_FALSE(runTask(client().inscribirUsuario(spinning.idActividad, prospect)));
    signInAs(QStringLiteral("prospect"));
    ASSERT_TRUE(runTask(client().inscribirUsuario(spinning.idActividad, prospect)));
    signInAs(QStringLiteral("trainer"));
    // Fetched again under its new name, as the old copy knows nothing of the sign-ups made since.
    spinning = *find(QStringLiteral("Spinning suave"));
    ASSERT_EQ(spinning.inscripciones.size(), 2u);
    // Sign-ups come in the order they were made. The customer's "Pagado" is still there although
    // the update above was sent from a copy fetched before anybody had signed up, so updating an
    // activity leaves its sign-ups alone.
    EXPECT_EQ(spinning.inscripciones[0].username, customer);
    EXPECT_EQ(spinning.inscripciones[0].estado, QStringLiteral("Pagado"));
    EXPECT_EQ(spinning.inscripciones[1].estado, QStringLiteral("Apuntado"));
    ASSERT_TRUE(runTask(client().desapuntarUsuario(spinning.idActividad, prospect)));
    // Signing off somebody who is no longer signed up is a failure, not a silent success.
    EXPECT_FALSE(runTask(client().desapuntarUsuario(spinning.idActividad, prospect)));

    // Closed (deadline passed) and inactive activities take no sign-ups but
    // their trainer's own.
    ASSERT_TRUE(runTask(client().crearActividad(activity(QStringLiteral("Cerrada"), QDate::currentDate().addDays(1), 5, 48))));
    // Its deadline is still ahead and there is room, so the active flag of 0 is the one reason to
    // refuse a sign-up.
    ASSERT_TRUE(runTask(client().crearActividad(activity(QStringLiteral("Inactiva"), inTwoDays, 5, 1, 0))));
    const qint64 closed = find(QStringLiteral("Cerrada"))->idActividad;
    const qint64 inactive = find(QStringLiteral("Inactiva"))->idActividad;
    signInAs(QStringLiteral("customer"));
    EXPECT_FALSE(runTask(client().inscribirUsuario(closed, customer)));
    EXPECT_FALSE(runTask(client().inscribirUsuario(inactive, customer)));
    ASSERT_TRUE(runTask(client().desapuntarUsuario(spinning.idActividad, customer)));
    signInAs(QStringLiteral("trainer"));
    EXPECT_FALSE(runTask(client().inscribirUsuario(closed, customer)));
    // The closed activity accepts its own trainer, while the line above shows that the trainer
    // can't use this to bring in somebody else.
    EXPECT_TRUE(runTask(client().inscribirUsuario(closed, user(QStringLiteral("trainer")))));

    ASSERT_TRUE(runTask(client().borrarActividad(spinning.idActividad)));
    EXPECT_FALSE(find(QStringLiteral("Spinning suave")).has_value());
    EXPECT_FALSE(runTask(client().borrarActividad(spinning.idActividad)));
}

TEST_F(ServerActivity, LiftedWeightsKeepBestLiftsAndRankBySex)
{
    signInAs(QStringLiteral("customer"));
    // Seeded for exercise 2: 10 kg x 10 and 12 kg x 8.
    EXPECT_EQ(runTask(client().saveLiftedWeight(2, 10, 12.0)), 1); // as heavy, more repetitions
    EXPECT_EQ(runTask(client().saveLiftedWeight(2, 12, 11.0)), 0);
    EXPECT_EQ(runTask(client().saveLiftedWeight(2, 15, 0.0)), 0);  // without weight: saved, no record
    // 12.5 kg beats 12 kg despite fewer repetitions: weight counts first, repetitions only decide
    // between equal weights.
    EXPECT_EQ(runTask(client().saveLiftedWeight(2, 5, 12.5)), 1);
    EXPECT_EQ(runTask(client().saveLiftedWeight(2, 5, -1.0)), -1);
    EXPECT_EQ(runTask(client().saveLiftedWeight(2, 1000, 20.0)), -1); // more than the entry field takes
    EXPECT_EQ(runTask(client().saveLiftedWeight(99999, 5, 20.0)), -1);

    const Json log = runTask(client().getLiftedWeights(2));
    // Two seeded lifts and the four accepted above, the one without weight among them. The three
    // refused ones left no entry.
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[0]["weight"], "12.5"); // newest first, kilograms as text
    EXPECT_EQ(log[0]["repetitions"], 5);
    EXPECT_TRUE(log[0]["id"].is_string());
    EXPECT_TRUE(log[0]["date"].is_string());
    EXPECT_TRUE(runTask(client().getLiftedWeights(3)).empty());

    // Exercise 1: trainer (woman) 55 kg, prospect (man) 75 kg. A new best
    // lift is ranked once the service has verified it.
    EXPECT_EQ(runTask(client().saveLiftedWeight(1, 3, 60.0)), 1);
    EXPECT_EQ(runTask(client().saveLiftedWeight(1, 8, 45.0)), 0);
    // Verification works on the entry's id, which saveLiftedWeight does not return, so it is
    // looked up by role, exercise and weight. The weight is text with one decimal, hence "60.0".
    const QString sixty = unverifiedLift(QStringLiteral("customer"), 1, QStringLiteral("60.0"));
    ASSERT_FALSE(sixty.isEmpty());
    // Verifying is done with a command of the server program and not through the client; 0 is the
    // exit code for success.
    ASSERT_EQ(serverCommand({QStringLiteral("--verify-lift"), sixty}), 0);
    auto top = runTask(client().getTopLiftedWeights(1));
    // The customer's 60 kg now stands before the trainer's 55 kg. Each person appears once with
    // their best lift, and women and men are ranked apart.
    ASSERT_EQ(top.women.size(), 2u);
    EXPECT_EQ(top.women[0]["username"], user(QStringLiteral("customer")).toStdString());
    EXPECT_EQ(top.women[0]["weight"], "60.0");
    EXPECT_EQ(top.women[1]["username"], user(QStringLiteral("trainer")).toStdString());
    ASSERT_EQ(top.men.size(), 1u);
    EXPECT_EQ(top.men[0]["username"], user(QStringLiteral("prospect")).toStdString());
    EXPECT_TRUE(top.men[0].contains("avatar_url"));

    // Only one's own entries go.
    const qint64 mine = QString::fromStdString(log[0]["id"].get<std::string>()).toLongLong();
    signInAs(QStringLiteral("trainer"));
    EXPECT_FALSE(runTask(client().deleteLiftedWeight(mine)));
    signInAs(QStringLiteral("customer"));
    ASSERT_TRUE(runTask(client().deleteLiftedWeight(mine)));
    // One fewer than the six counted above. Deleting the same id again fails.
    EXPECT_EQ(runTask(client().getLiftedWeights(2)).size(), 5u);
    EXPECT_FALSE(runTask(client().deleteLiftedWeight(mine)));
}

} // namespace

TEST_F(ServerActivity, OnlyVerifiedLiftsAreRanked)
{
    // Exercise 13: trainer (woman) 85 kg x 5, prospect (man) 100 kg x 3,
    // both verified; exercise 3 has no lifts.
    const QByteArray customer = tokenOf(QStringLiteral("customer"));
    const QByteArray prospect = tokenOf(QStringLiteral("prospect"));
    // Goes past the client to see the status code: 201 is the answer for a lift that is a new
    // best. The token is a parameter, so the test can switch accounts without signing in again.
    auto save = [this](const QByteArray &token, int exercise, double kg, int repetitions) {
        return raw(Verb::Post, "/wp-json/custom/v1/lifted_weight", token,
                   Json{{"exercise_id", exercise}, {"weight", kg}, {"repetitions", repetitions}})
            .status;
    };
    // Turns one ranking into texts such as "name 85.0", so that order, names and weights are
    // compared at once. Both "women" and "men" must be in the reply even when nobody is ranked,
    // since the key is read from a const Json.
    auto ranked = [this](int exercise, const char *sex) {
        std::vector<std::string> names;
        const Json top = raw(Verb::Get, "/wp-json/custom/v1/top-lifted-weights/" + QByteArray::number(exercise),
                             tokenOf(QStringLiteral("official")))
                             .json();
        for (const Json &entry : top[sex])
            names.push_back(entry["username"].get<std::string>() + " " + entry["weight"].get<std::string>());
        return names;
    };
    const std::string trainer = user(QStringLiteral("trainer")).toStdString();
    const std::string him = user(QStringLiteral("prospect")).toStdString();
    const std::string her = user(QStringLiteral("customer")).toStdString();

    // New best lifts, the largest the client's fields take among them:
    // saved, answered as records, not ranked.
    EXPECT_EQ(save(customer, 13, 99999.9, 0), 201);
    EXPECT_EQ(save(prospect, 13, 120.0, 1), 201);
    EXPECT_EQ(save(customer, 3, 40.0, 8), 201);
    // 99999.9 kg would lead by far if it counted. The lists still show the verified lifts, so an
    // unverified one neither appears nor hides the verified lift of the same person.
    EXPECT_EQ(ranked(13, "women"), std::vector<std::string>{trainer + " 85.0"});
    EXPECT_EQ(ranked(13, "men"), std::vector<std::string>{him + " 100.0"});
    EXPECT_TRUE(ranked(3, "women").empty());
    EXPECT_TRUE(ranked(3, "men").empty());

    // Only those wait for verification; the seeded lifts do not.
    const QString huge = unverifiedLift(QStringLiteral("customer"), 13, QStringLiteral("99999.9"));
    const QString heavier = unverifiedLift(QStringLiteral("prospect"), 13, QStringLiteral("120.0"));
    const QString first = unverifiedLift(QStringLiteral("customer"), 3, QStringLiteral("40.0"));
    ASSERT_FALSE(huge.isEmpty());
    ASSERT_FALSE(heavier.isEmpty());
    ASSERT_FALSE(first.isEmpty());
    // For the customer, the lifts of exercises 13 and 3; for the prospect, the 120 kg. These
    // numbers are the starting point for the counts at the end.
    EXPECT_EQ(unverifiedLifts(QStringLiteral("customer")).size(), 2u);
    EXPECT_EQ(unverifiedLifts(QStringLiteral("prospect")).size(), 1u);
    EXPECT_TRUE(unverifiedLifts(QStringLiteral("trainer")).empty());

    // Nonsense ids change nothing.
    const QString before = snapshot();
    // Covers empty, non-numeric, zero and negative ids, a number followed by other text, which
    // must not be read as 1, and a well-formed id that no lift has. Each must end with a non-zero
    // exit code and an explanation on the error output.
    for (const char *id : {"", "abc", "0", "-1", "1 OR 1=1", "999999"}) {
        QByteArray err;
        EXPECT_NE(serverCommand({QStringLiteral("--verify-lift"), QString::fromLatin1(id)}, nullptr, &err), 0) << id;
        EXPECT_FALSE(err.isEmpty()) << id;
    }
    EXPECT_EQ(snapshot(), before);

    // Verified, each counts; the prospect's best verified lift replaces his last.
    for (const QString &id : {heavier, first})
        ASSERT_EQ(serverCommand({QStringLiteral("--verify-lift"), id}), 0) << id.toStdString();
    EXPECT_EQ(ranked(13, "women"), std::vector<std::string>{trainer + " 85.0"});
    // One entry and not two: 120 kg takes the place of the 100 kg lift, as each person is ranked
    // once.
    EXPECT_EQ(ranked(13, "men"), std::vector<std::string>{him + " 120.0"});
    EXPECT_EQ(ranked(3, "women"), std::vector<std::string>{her + " 40.0"});
    EXPECT_TRUE(unverifiedLifts(QStringLiteral("prospect")).empty());
    // Of the customer's two waiting lifts the 40 kg one has been verified, which leaves the
    // 99999.9 kg one.
    EXPECT_EQ(unverifiedLifts(QStringLiteral("customer")).size(), 1u);
}

TEST_F(ServerActivity, CapacityBelowTheCurrentSignUpsIsRefused)
{
    const QDate inThreeDays = QDate::currentDate().addDays(3);
    signInAs(QStringLiteral("trainer"));
    // Three places for two sign-ups, so that the capacity can be lowered both below and exactly to
    // the number taken.
    ASSERT_TRUE(runTask(client().crearActividad(activity(QStringLiteral("Aforo"), inThreeDays, 3, 1))));
    Actividad aforo = *find(QStringLiteral("Aforo"));
    for (const char *role : {"customer", "prospect"}) {
        signInAs(QString::fromLatin1(role));
        // Everyone signs themselves up, as a trainer can't do it for them.
        ASSERT_TRUE(runTask(client().inscribirUsuario(aforo.idActividad, user(QString::fromLatin1(role)))));
    }
    signInAs(QStringLiteral("trainer"));
    // A cancelled sign-up still holds its place.
    ASSERT_TRUE(runTask(client().actualizarEstadoInscripciones(
        aforo.idActividad, {{user(QStringLiteral("customer")), QStringLiteral("Cancelado")},
                            {user(QStringLiteral("prospect")), QStringLiteral("Pagado")}})));

    const QString before = snapshot();
    // Written by hand and sent with raw(), because the client's call says only whether it worked,
    // and here the status and the message matter. Apart from aforo the values are those of the
    // existing activity, so capacity 1 against two sign-ups is the one thing to refuse.
    Json body{{"id_actividad", aforo.idActividad}, {"activo", 1}, {"nombre_actividad", "Aforo"},
              {"descripcion", "Clase de prueba"}, {"ubicacion", "Sala 3"},
              {"fecha", inThreeDays.toString(QStringLiteral("yyyy-MM-dd")).toStdString()},
              {"hora_inicio", "19:00"}, {"hora_fin", "20:00"}, {"aforo", 1}, {"antelacion", 1}};
    const RawReply refused =
        raw(Verb::Post, "/wp-json/trevalo/v2/actualizar_actividad", tokenOf(QStringLiteral("trainer")), body);
    EXPECT_EQ(refused.status, 400);
    const std::string message = refused.json().value("message", std::string());
    // The message has to name the sign-ups as the cause; a 400 alone could come from any malformed
    // field.
    EXPECT_NE(message.find("sign-ups"), std::string::npos) << message;
    EXPECT_EQ(snapshot(), before);

    // The same body with capacity 2, exactly the number of sign-ups with the cancelled one
    // counted, is accepted. The limit is therefore "not below", and the earlier refusal was due to
    // aforo alone.
    body["aforo"] = 2;
    EXPECT_EQ(raw(Verb::Post, "/wp-json/trevalo/v2/actualizar_actividad", tokenOf(QStringLiteral("trainer")), body)
                  .status,
              200);
    EXPECT_EQ(find(QStringLiteral("Aforo"))->aforo, 2);
}

} // namespace test_server_activity
