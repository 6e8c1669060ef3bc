/*
 * Runs the save, delete and notify operations for posts and activities against a local test
 * server, then looks at the requests it received and the messages shown to the user. Each test
 * queues replies for the requests whose order is known and sets a default reply for the rest. The
 * fixture collects user messages through a sink and picks the notifications out of the recorded
 * requests. Requests may be sent in parallel or arrive after the operation has returned, so tests
 * wait for a number of requests before they check them. The signed-in user is "ana" unless a test
 * changes the global record.
 */
#include "controller/app_config.h"
#include "controller/post_services.h"
#include "model/check.h"
#include "model/training.h"
#include "support/api_fixture.h"

#include <QSet>

namespace test_post_services {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// The count of 4 lets a test see that a reload has replaced the current user's record.
constexpr const char *kUserReply = R"({"user_username":"ana","user_equipment":[],"user_trainings_count":4})";

class PostServices : public ApiTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the server's address is needed right after
        // it.
        ApiTest::SetUp();
        setAppConfig({server.baseUrl(), server.baseUrl() + "/translate"});
        setSnackSink([this](const QString &message) { snacks.append(message); });
        // The expected notification texts contain dates in this format, for example 17/05/2024.
        globalCurrentUser.userDateFormat = QStringLiteral("dd/MM/yyyy");
    }
    // The sink captures this fixture, so it has to be removed before the fixture is destroyed.
    void TearDown() override { setSnackSink({}); }

    // The targets of all requests, ignoring the order of those sent in parallel.
    QSet<QByteArray> targets() const
    {
        // A set also drops duplicates, so it can show that a request was sent but not how often.
        QSet<QByteArray> out;
        for (const auto &r : server.requests())
            out.insert(r.requestLine());
        return out;
    }
    // Returns the parsed bodies in the order of arrival, which is not fixed when several
    // notifications are sent at once.
    std::vector<Json> notifications() const
    {
        std::vector<Json> out;
        for (const auto &r : server.requests()) {
            if (r.target.endsWith("/add_notification"))
                out.push_back(Json::parse(r.body.toStdString()));
        }
        return out;
    }

    QStringList snacks;
};

// The recipient decides about the notification: another user's name leads to one, the current
// user's name does not.
Training trainingFor(const char *recipient)
{
    return Training({.post = {.postId = 9, .postTitle = "Push", .userRecipientName = QString::fromUtf8(recipient)}});
}

// Each name goes into both the plain list of users and the list of sign-ups with their state, so
// the two agree until a test changes one of them.
Actividad activity(QStringList signedUp)
{
    Actividad a;
    a.idActividad = 5;
    a.authorUsername = "coach";
    a.nombreActividad = "Yoga";
    a.fecha = "2024-05-17";
    a.horaInicio = "18:00";
    a.usuariosInscritos = signedUp;
    for (const QString &name : signedUp)
        a.inscripciones.push_back({name, "Apuntado"});
    return a;
}

} // namespace

TEST_F(PostServices, SavingATrainingForACustomerNotifiesReloadsAndReports)
{
    // The queued reply answers the first request, the update. The notification and the reload may
    // come in either order, so both get the default reply.
    server.reply(200, "{}");       // the update
    server.setDefaultReply({200, kUserReply});
    EXPECT_TRUE(runTask(savePostDB(trainingFor("bea"), false)));
    // Three requests: the update, the notification and the reload.
    ASSERT_TRUE(server.waitForRequests(3));
    EXPECT_EQ(server.requests().front().requestLine(), "PUT /wp-json/custom/v1/training/9");
    EXPECT_TRUE(targets().contains("GET /wp-json/trevalo/v2/getUser/ana"));
    const auto sent = notifications();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["username"], "bea");
    EXPECT_EQ(sent[0]["message"], "Your trainer 'ana' edited your training: 'Push'");
    EXPECT_EQ(globalCurrentUser.userTrainingsCount, 4);
    EXPECT_EQ(snacks, QStringList{"Successfully updated"});
}

TEST_F(PostServices, SavingForOneselfSendsNoNotification)
{
    server.setDefaultReply({200, kUserReply});
    EXPECT_TRUE(runTask(savePostDB(trainingFor("ana"), true)));
    // The result is ignored on purpose. The wait gives an unwanted notification time to arrive, as
    // the check below would otherwise pass too early.
    server.waitForRequests(3, 300);
    EXPECT_EQ(server.requests().front().requestLine(), "POST /wp-json/custom/v1/training");
    EXPECT_TRUE(notifications().empty());
    EXPECT_EQ(snacks, QStringList{"Successfully created"});
}

TEST_F(PostServices, AFailedSaveStillReloadsAndReportsTheError)
{
    // Just the save fails; the reload after it gets the default reply and still takes place.
    server.reply(500, "{}");
    server.setDefaultReply({200, kUserReply});
    EXPECT_FALSE(runTask(savePostDB(trainingFor("bea"), true)));
    EXPECT_TRUE(targets().contains("GET /wp-json/trevalo/v2/getUser/ana"));
    EXPECT_TRUE(notifications().empty());
    EXPECT_EQ(snacks, QStringList{"Error creating"});
    server.reply(500, "{}");
    EXPECT_FALSE(runTask(savePostDB(trainingFor("bea"), false)));
    EXPECT_EQ(snacks.last(), "Error updating");
}

TEST_F(PostServices, AReloadWithoutAUserKeepsTheCurrentRecord)
{
    globalCurrentUser.userTrainingsCount = 2;
    // Three ways a reload can bring no usable user: an error status, a body that is not JSON, and
    // a user without the remaining fields. In each case the save still counts as successful and
    // the count stays at 2.
    struct Case {
        int status;
        const char *body;
    } reloads[] = {{404, "{}"}, {200, "not json"}, {200, R"({"user_username":"ana"})"}};
    for (const Case &reload : reloads) {
        server.clear();
        snacks.clear();
        server.reply(200, "{}");
        server.reply(reload.status, reload.body);
        EXPECT_TRUE(runTask(savePostDB(trainingFor("ana"), false))) << reload.body;
        EXPECT_EQ(globalCurrentUser.userUsername, "ana") << reload.body;
        EXPECT_EQ(globalCurrentUser.userTrainingsCount, 2) << reload.body;
        EXPECT_EQ(snacks, QStringList{"Successfully updated"}) << reload.body;
    }
}

TEST_F(PostServices, DeleteReportsBeforeReloading)
{
    server.reply(200, "{}");
    server.reply(200, kUserReply);
    // The type of the post selects the address: a Check with id 3 is deleted at check/3.
    Check check;
    check.postId = 3;
    EXPECT_TRUE(runTask(deletePostDB(check)));
    EXPECT_EQ(server.requests().front().requestLine(), "DELETE /wp-json/custom/v1/check/3");
    EXPECT_EQ(snacks, QStringList{"Successfully deleted"});
    server.reply(403, "{}");
    server.reply(200, kUserReply);
    EXPECT_FALSE(runTask(deletePostDB(check)));
    EXPECT_EQ(snacks.last(), "Error deleting");
    // A plain Exercise is refused: the result is false with no reply queued for it.
    EXPECT_FALSE(runTask(deletePostDB(Exercise())));
}

TEST_F(PostServices, ActivityUpdateNotifiesEverySignUp)
{
    Actividad updated = activity({"bea", "carl", "dani"});
    // A cancelled sign-up is still notified, so "carl" stays among the recipients.
    updated.inscripciones[1].estado = "Cancelado";
    server.setDefaultReply({200, "{}"});
    EXPECT_TRUE(runTask(saveActivity(updated, false)));
    // One update plus three notifications.
    ASSERT_TRUE(server.waitForRequests(4));
    EXPECT_EQ(server.requests().front().requestLine(), "POST /wp-json/trevalo/v2/actualizar_actividad");
    QStringList recipients;
    for (const Json &n : notifications()) {
        recipients.append(QString::fromStdString(n["username"].get<std::string>()));
        EXPECT_EQ(n["title"], "Activity");
        EXPECT_EQ(n["message"], "'coach' has updated the activity 'Yoga' on '17/05/2024 18:00'");
    }
    // The notifications arrive in no fixed order, so the names are sorted before comparing.
    recipients.sort();
    EXPECT_EQ(recipients, (QStringList{"bea", "carl", "dani"}));
    EXPECT_EQ(snacks, QStringList{"Successfully updated"});
}

TEST_F(PostServices, ActivityWritesThatNotifyNobody)
{
    server.setDefaultReply({200, "{}"});
    EXPECT_TRUE(runTask(saveActivity(activity({}), false)));
    EXPECT_TRUE(runTask(saveActivity(activity({"bea"}), true))); // a copy is a create
    // Two requests are expected, the update and the create. Waiting for a third gives an unwanted
    // notification time to show up.
    server.waitForRequests(3, 300);
    EXPECT_TRUE(notifications().empty());
    EXPECT_EQ(snacks, (QStringList{"Successfully updated", "Successfully created"}));

    server.setDefaultReply({500, "{}"});
    EXPECT_FALSE(runTask(deleteActivityDB(activity({"bea"}))));
    EXPECT_FALSE(runTask(saveActivity(activity({"bea"}), false)));
    // The server was not cleared, so the count goes on: two earlier requests and two failed ones
    // make four, and a fifth would be a notification.
    server.waitForRequests(5, 300);
    EXPECT_TRUE(notifications().empty());
    EXPECT_EQ(snacks.mid(2), (QStringList{"Error deleting", "Error updating"}));
}

TEST_F(PostServices, ActivityDeleteNotifiesThenReports)
{
    server.setDefaultReply({200, "{}"});
    EXPECT_TRUE(runTask(deleteActivityDB(activity({"bea"}))));
    ASSERT_TRUE(server.waitForRequests(2));
    EXPECT_EQ(server.requests().front().body, R"({"id_actividad":5})");
    ASSERT_EQ(notifications().size(), 1u);
    EXPECT_EQ(notifications()[0]["message"], "'coach' has deleted the activity 'Yoga' on '17/05/2024 18:00'");
    EXPECT_EQ(snacks, QStringList{"Successfully deleted"});
}

TEST_F(PostServices, ActivityStartTextFallsBackToTheRawTexts)
{
    EXPECT_EQ(activityStartText(activity({})), "17/05/2024 18:00");
    Actividad odd = activity({});
    // If one part cannot be parsed, both are shown as stored: the valid date appears as
    // 2024-05-17, not as 17/05/2024.
    odd.horaInicio = "late";
    EXPECT_EQ(activityStartText(odd), "2024-05-17 late");
    odd.fecha = "someday";
    EXPECT_EQ(activityStartText(odd), "someday late");
    globalCurrentUser.userDateFormat = QStringLiteral("yyyy-MM-dd");
    EXPECT_EQ(activityStartText(activity({})), "2024-05-17 18:00");
}

TEST_F(PostServices, SignUpNotificationsGoToTheOtherSide)
{
    // The recipient depends on who acts: the author's action is reported to the participant, and a
    // participant's own action to the author.
    struct Case {
        const char *me;
        bool signedUp;
        const char *recipient;
        const char *message;
    } cases[] = {
        {"coach", true, "bea", "'coach' has enrolled you in the activity 'Yoga' on '17/05/2024 18:00'"},
        {"coach", false, "bea", "'coach' has unenrolled you from the activity 'Yoga' on '17/05/2024 18:00'"},
        {"bea", true, "coach", "User 'bea' has enrolled in the activity 'Yoga' on '17/05/2024 18:00'"},
        {"bea", false, "coach", "User 'bea' has unenrolled from the activity 'Yoga' on '17/05/2024 18:00'"},
    };
    for (const Case &c : cases) {
        // Removes the previous round's requests, so the first notification found below belongs to
        // this case.
        server.clear();
        globalCurrentUser.userUsername = QString::fromUtf8(c.me);
        if (c.signedUp)
            runTask(notificarInscripcionUsuarioActividad(activity({}), "bea"));
        else
            runTask(notificarDesapuntarUsuarioActividad(activity({}), "bea"));
        ASSERT_TRUE(server.waitForRequests(1)) << c.me;
        const Json sent = notifications().at(0);
        EXPECT_EQ(sent["username"], c.recipient) << c.me;
        EXPECT_EQ(sent["title"], "Activity");
        EXPECT_EQ(sent["message"], c.message);
    }
}

} // namespace test_post_services
