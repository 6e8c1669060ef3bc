// Posts, the feed and its visibility rules, the per-user lists, "Today",
// the trainer/customer relation, the member directory and uploaded pictures,
// against the real server through the client's own operations.
#include "server/server_fixture.h"

#include "api/api_error.h"
#include "controller/global_variables.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>

namespace test_server_posts {

using namespace trevalo;
using namespace trevalo::testing;
using http::Verb;

namespace {

// Shared tools for the post tests. The builders return posts with fixed contents, so a test can
// compare what the server stored against a freshly built one. findInFeed and fetch act as whoever
// is signed in at that moment, so their results depend on the last signInAs call.
class ServerPosts : public ServerTest {
protected:
    // Builds a plan with two days: Lunes with two exercises, Jueves with one. Tests rely on that
    // count, for example when they remove the last day and expect one left, or when a saved day 3
    // no longer fits.
    static Training training(const QString &title, const QString &recipient = QString())
    {
        // An empty recipient is sent as no recipient at all, not as an empty name. That is how a
        // test writes a post for the author's own use.
        return Training({.post = {.postTitle = title,
                                  .userRecipientName = recipient.isEmpty() ? std::nullopt : std::optional(recipient),
                                  .description = QStringLiteral("Descripción de ") + title},
                         .trainingType = QStringLiteral("Definición"),
                         .trainingDays = std::vector<TrainingDay>{
                             TrainingDay(QStringLiteral("Lunes"), {TrainingExercise(1, QStringLiteral("10-8-6")),
                                                                   TrainingExercise(13, QStringLiteral("5-5-5"))}),
                             TrainingDay(QStringLiteral("Jueves"), {TrainingExercise(7, QStringLiteral("6-6"))})}});
    }

    // Builds a diet with one meal that has two options, the first with two foods and the second
    // with one, so nested lists of different lengths go through the round trip.
    static Diet diet(const QString &title, const QString &recipient = QString())
    {
        return Diet({.post = {.postTitle = title,
                              .userRecipientName = recipient.isEmpty() ? std::nullopt : std::optional(recipient)},
                     .dietType = QStringLiteral("Volumen"),
                     .dietMeals = std::vector<DietMeal>{DietMeal(
                         QStringLiteral("Desayuno"),
                         {DietMealOption(std::vector<DietFood>{DietFood(18, QStringLiteral("50")), DietFood(45, QStringLiteral("250"))}),
                          DietMealOption(std::vector<DietFood>{DietFood(16, QStringLiteral("60"))})})}});
    }

    // The first post of the signed-in user's feed with this title.
    template <typename T>
    std::optional<T> findInFeed(const QString &title, const QStringList &kinds = {})
    {
        // The title is also the search term, which keeps the wanted post from being pushed off the
        // first page, the one page requested here.
        for (const auto &post : runTask(client().wpGetAllPostsWithVisibility(kinds, title, std::nullopt))) {
            // Search matches parts of titles, so 'Serie 5' would also bring 'Serie 50'; the exact
            // comparison settles it. The cast skips posts of another kind when no kinds were asked
            // for.
            if (const auto *typed = dynamic_cast<const T *>(post.get()); typed && typed->postTitle == title)
                return *typed;
        }
        // No match means that this user's feed does not show the post, whether it was deleted or
        // is merely hidden from them. The tests use it for both.
        return std::nullopt;
    }

    // Writes a picture whose bytes depend on the variant, so a test can later tell which upload a
    // URL serves by comparing with pngBytes of the same number.
    QString tempPicture(const QString &name, int variant)
    {
        // The QFile is closed when it goes out of scope, so the bytes are on disk before the
        // caller passes the path on. The open is checked with EXPECT because ASSERT cannot be used
        // in a function that returns a value.
        const QString path = dataDir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngBytes(variant));
        return path;
    }

    // As the signed-in user's client asks for it.
    RawReply fetch(const QString &url)
    {
        http::Request r;
        r.url = url.toUtf8();
        // Without a token the request goes out with no Authorization header, rather than with an
        // empty bearer value.
        if (!globalToken.isEmpty())
            r.headers.emplace_back("Authorization", "Bearer " + globalToken.toUtf8());
        return rawRequest(r);
    }

    // Looks at the server's own directory instead of asking over HTTP, so a file left behind after
    // its URL stopped working still shows up. A directory that does not exist gives an empty list
    // too.
    QStringList storedPhotos() const
    {
        return QDir(QDir(server_->dataDir()).filePath(QStringLiteral("uploads/checks"))).entryList(QDir::Files);
    }
};

// Follows one plan through creation, editing and deletion, switching between author and recipient.
// Each step uses the post fetched in the step before, so a failed lookup stops the test with
// ASSERT before the optional is dereferenced.
TEST_F(ServerPosts, TrainingWrittenForACustomerFromCreateToDelete)
{
    const QString customer = user(QStringLiteral("customer"));
    signInAs(QStringLiteral("trainer"));
    ASSERT_TRUE(runTask(client().wpCreateTraining(training(QStringLiteral("Plan nuevo"), customer))));
    EXPECT_TRUE(receivesNotification(QStringLiteral("customer"),
                                     QStringLiteral("Your trainer 'marta_coach' created a new training: 'Plan nuevo'")));

    auto stored = findInFeed<Training>(QStringLiteral("Plan nuevo"));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->authorName, user(QStringLiteral("trainer")));
    EXPECT_EQ(stored->userRecipientName, customer);
    EXPECT_EQ(stored->isPrivate, true); // written for someone: never public
    EXPECT_EQ(stored->trainingType, QStringLiteral("Definición"));
    // The title plays no part in the days, so a plan built with an empty title is enough for the
    // comparison.
    EXPECT_EQ(stored->trainingDays(), training(QString()).trainingDays());
    EXPECT_FALSE(stored->createdDate.value_or(QString()).isEmpty());

    // Starts from what the server returned, not from a new plan, so the update refers to the
    // existing post although its title changes. Two days minus the last leaves the one that the
    // customer must find below.
    Training changed = Training::copyTraining(*stored);
    changed.postTitle = QStringLiteral("Plan cambiado");
    changed.mutableTrainingDays().pop_back();
    ASSERT_TRUE(runTask(client().wpUpdateTraining(changed)));
    EXPECT_TRUE(receivesNotification(QStringLiteral("customer"),
                                     QStringLiteral("Your trainer 'marta_coach' edited your training: 'Plan cambiado'")));
    signInAs(QStringLiteral("customer"));
    stored = findInFeed<Training>(QStringLiteral("Plan cambiado"));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->trainingDays().size(), 1u);
    // Only the author changes or deletes it.
    EXPECT_FALSE(runTask(client().wpUpdateTraining(*stored)));
    EXPECT_FALSE(runTask(client().wpDeleteTraining(*stored)));

    // The copy deleted here was fetched by the customer. The same object was refused a moment ago,
    // so what makes the difference is who is signed in.
    signInAs(QStringLiteral("trainer"));
    ASSERT_TRUE(runTask(client().wpDeleteTraining(*stored)));
    EXPECT_FALSE(findInFeed<Training>(QStringLiteral("Plan cambiado")).has_value());
    EXPECT_FALSE(runTask(client().wpDeleteTraining(*stored))); // gone
    // A trainer writes only for confirmed customers.
    EXPECT_FALSE(runTask(client().wpCreateTraining(training(QStringLiteral("Para pendiente"), user(QStringLiteral("prospect"))))));
    // This recipient has no account at all, while the prospect above does exist but has a relation
    // that is still pending. Both are refused.
    EXPECT_FALSE(runTask(client().wpCreateTraining(training(QStringLiteral("Para nadie"), QStringLiteral("nobody_here")))));
}

// Covers a post without a recipient. The diet is sent with none and comes back with the author's
// own name in that field.
TEST_F(ServerPosts, DietRoundTripAndOwnPost)
{
    signInAs(QStringLiteral("customer"));
    ASSERT_TRUE(runTask(client().wpCreateDiet(diet(QStringLiteral("Mi dieta")))));
    auto stored = findInFeed<Diet>(QStringLiteral("Mi dieta"), {QStringLiteral("diet")});
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->userRecipientName, user(QStringLiteral("customer")));
    EXPECT_EQ(stored->dietType, QStringLiteral("Volumen"));
    EXPECT_EQ(stored->dietMeals(), diet(QString()).dietMeals());
    // A customer cannot write for somebody else.
    EXPECT_FALSE(runTask(client().wpCreateDiet(diet(QStringLiteral("Para mi entrenadora"), user(QStringLiteral("trainer"))))));

    Diet changed = Diet::copyDiet(*stored);
    // The same copy is sent twice, first with a type that diets do not accept and then with one
    // they do, so the type is the one thing that differs between the refused and the accepted
    // update.
    changed.dietType = QStringLiteral("Tonificación"); // a training type, not a diet type
    EXPECT_FALSE(runTask(client().wpUpdateDiet(changed)));
    changed.dietType = QStringLiteral("Mantenimiento");
    ASSERT_TRUE(runTask(client().wpUpdateDiet(changed)));
    EXPECT_EQ(findInFeed<Diet>(QStringLiteral("Mi dieta"))->dietType, QStringLiteral("Mantenimiento"));
    ASSERT_TRUE(runTask(client().wpDeleteDiet(changed)));
    EXPECT_FALSE(findInFeed<Diet>(QStringLiteral("Mi dieta")).has_value());
}

// Follows the photos of a check through create, edit and delete, comparing three views each time:
// the URLs in the post, the bytes they serve and the files on disk.
TEST_F(ServerPosts, ChecksKeepTheirPhotosServedByUrl)
{
    signInAs(QStringLiteral("customer"));
    Check check;
    check.postTitle = QStringLiteral("Revisión con fotos");
    check.checkWeight = QStringLiteral("65.4");
    check.checkWaist = QStringLiteral("76");
    const QString first = tempPicture(QStringLiteral("frente.png"), 1);
    const QString second = tempPicture(QStringLiteral("perfil.png"), 2);
    ASSERT_TRUE(runTask(client().wpCreateCheck(check, {first, second})));
    EXPECT_TRUE(receivesNotification(QStringLiteral("trainer"), QStringLiteral("Customer 'ana_demo' created a new check")));

    auto stored = findInFeed<Check>(QStringLiteral("Revisión con fotos"));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->checkWeight, QStringLiteral("65.4"));
    // The neck measurement was never filled in, and it comes back as an empty string.
    EXPECT_EQ(stored->checkNeck, QString());
    // The size is asserted before indexing. Upload order is kept: index 0 serves variant 1 and
    // index 1 serves variant 2.
    ASSERT_EQ(stored->checkPhotos().size(), 2);
    EXPECT_EQ(fetch(stored->checkPhotos()[0]).body, pngBytes(1));
    EXPECT_EQ(fetch(stored->checkPhotos()[1]).body, pngBytes(2));

    // Keep the second photo, add a third; the first is gone from disk and URL.
    Check changed = Check::copyCheck(*stored);
    // The URL has to be saved before setCheckPhotos replaces the list, since it is needed later to
    // show that the picture is gone.
    const QString dropped = changed.checkPhotos()[0];
    // An edit names the photos to keep by URL inside the check and passes new files separately.
    // Here one kept plus one new gives two, with the kept one first.
    changed.setCheckPhotos(QStringList{stored->checkPhotos()[1]});
    ASSERT_TRUE(runTask(client().wpUpdateCheck(changed, {tempPicture(QStringLiteral("espalda.png"), 3)})));
    stored = findInFeed<Check>(QStringLiteral("Revisión con fotos"));
    ASSERT_EQ(stored->checkPhotos().size(), 2);
    // A kept photo also keeps its URL; it moves from index 1 to index 0 but is not stored again
    // under a new name.
    EXPECT_EQ(stored->checkPhotos()[0], changed.checkPhotos()[0]);
    EXPECT_EQ(fetch(stored->checkPhotos()[1]).body, pngBytes(3));
    // The owner is still signed in, so the 404 comes from the photo being gone and not from a lack
    // of permission.
    EXPECT_EQ(fetch(dropped).status, 404);
    // Counts every file in the directory, so the dropped photo would make it 3 if it stayed on
    // disk.
    EXPECT_EQ(storedPhotos().size(), 2);

    // The trainer may see the check ("Entrenador") and its photos, but not
    // put its photos into a check of the trainer's own; nor may someone who
    // cannot see it.
    signInAs(QStringLiteral("trainer"));
    EXPECT_EQ(fetch(stored->checkPhotos()[1]).body, pngBytes(3));
    // The copy still carries the URLs of the customer's photos. Clearing the id makes it a new
    // check, so what is tested is reusing those photos and not editing the original.
    Check copy = Check::copyCheck(*stored);
    copy.postId = 0;
    copy.postTitle = QStringLiteral("Copia de la revisión");
    // Taken once before three refused calls, two creates and one delete. The comparison at the end
    // shows that none of them changed anything the snapshot covers.
    const QString before = snapshot();
    EXPECT_FALSE(runTask(client().wpCreateCheck(copy, {})));
    signInAs(QStringLiteral("prospect"));
    EXPECT_FALSE(runTask(client().wpCreateCheck(copy, {})));
    EXPECT_FALSE(runTask(client().wpDeleteCheck(*stored)));
    EXPECT_EQ(snapshot(), before);

    signInAs(QStringLiteral("customer"));
    ASSERT_TRUE(runTask(client().wpDeleteCheck(*stored)));
    EXPECT_EQ(fetch(stored->checkPhotos()[0]).status, 404);
    EXPECT_TRUE(storedPhotos().isEmpty());
}

// Works with raw requests and one token instead of the client, so comma decimals and empty weights
// reach the server exactly as written in the table.
TEST_F(ServerPosts, BodyWeightFollowsTheNewestCheck)
{
    // The customer's profile says 66.5 kg, as her newest seeded check.
    const QString name = user(QStringLiteral("customer"));
    const QByteArray token = tokenOf(QStringLiteral("customer"));
    std::map<std::string, QByteArray> ids; // check label -> post id
    // Asks the server again on each call. The profile holds the weight as text, so '64' and '64.0'
    // would count as different.
    auto weight = [&] {
        return raw(Verb::Get, "/wp-json/trevalo/v2/getUser/" + name.toUtf8(), token).json()["user_weight"];
    };
    ASSERT_EQ(weight(), "66.5");

    // The rows run in order and each builds on the state left by the ones before, so they cannot
    // be reordered or run alone. For example, deleting C yields 61: B comes next but has no
    // weight, so it is passed over, and A was last edited to 61.
    const struct {
        const char *step, *check, *kg, *expected;
    } steps[] = {
        {"create", "A", "66.0", "66.0"},
        {"create", "B", "", "66.0"},      // a check without a weight leaves it
        {"create", "C", "65,5", "65.5"},
        {"edit", "C", "65.2", "65.2"},    // the newest changed
        {"edit", "A", "60", "65.2"},      // an older one: no change
        {"profile", "", "64", "64"},      // typed by hand
        {"edit", "A", "61", "64"},        // and kept while the newest stays
        {"delete", "C", "", "61"},        // the newest gone: the one before it
        {"delete", "B", "", "61"},
        {"delete", "A", "", "66.5"},      // back to the seeded one
    };
    for (const auto &step : steps) {
        const std::string what = std::string(step.step) + " " + step.check + " " + step.kg;
        const std::string verb = step.step;
        // Built for each row, though just create and edit send it. An edit sends the title again
        // along with the new weight.
        const QByteArray body = multipartBody({{"post_title", QByteArray("Peso ") + step.check}, {"check_weight", step.kg}});
        if (verb == "create") {
            const RawReply reply = rawBytes("POST", "/wp-json/custom/v1/check", token, kMultipartType, body);
            ASSERT_EQ(reply.status, 200) << what;
            // Later rows refer to a check by its label, so the id the server gave it is remembered
            // here for the edit and delete URLs.
            ids[step.check] = QByteArray::number(reply.json()["post_id"].get<qint64>());
        } else if (verb == "edit") {
            // An edit is a POST as well; the id at the end of the path is what sets it apart from
            // a create.
            ASSERT_EQ(rawBytes("POST", "/wp-json/custom/v1/check/" + ids[step.check], token, kMultipartType, body).status,
                      200)
                << what;
        } else if (verb == "delete") {
            ASSERT_EQ(raw(Verb::Delete, "/wp-json/custom/v1/check/" + ids[step.check], token).status, 200) << what;
        } else {
            // What remains is the profile row, which sets the weight on the user directly and
            // touches no check.
            ASSERT_EQ(rawBytes("POST", "/wp-json/trevalo/v2/updateUser/" + name.toUtf8(), token, kMultipartType,
                               multipartBody({{"user_weight", step.kg}}))
                          .status,
                      200)
                << what;
        }
        EXPECT_EQ(weight(), step.expected) << what;
    }
}

TEST_F(ServerPosts, VisibilitySettingsDecideWhoSeesAUsersOwnPosts)
{
    // For these two viewers 'Amigos' gives the same result as 'Entrenador': the confirmed trainer
    // sees the post and the prospect does not.
    const struct {
        const char *setting;
        bool publicPost, trainerSees, othersSee;
    } cases[] = {
        {"Cualquiera", true, true, true},
        {"Entrenador", false, true, false},
        {"Amigos", false, true, false},
        {"Nadie", false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setting);
        // Each case has its own title, so posts left over from earlier cases cannot be mistaken
        // for this one.
        const QString title = QStringLiteral("Visible %1").arg(QLatin1String(c.setting));
        signInAs(QStringLiteral("customer"));
        // The setting must be in place before the post is created, and both viewers look at the
        // post before the next case changes it.
        ASSERT_TRUE(runTask(client().wpUpdateCurrentUserDataAccount(
            {{QStringLiteral("user_visibility_training"), QString::fromLatin1(c.setting)}})));
        ASSERT_TRUE(runTask(client().wpCreateTraining(training(title))));
        const auto own = findInFeed<Training>(title);
        ASSERT_TRUE(own.has_value());
        // The author finds the post under each setting, even 'Nadie'. Of the four, just
        // 'Cualquiera' leaves it unmarked as private.
        EXPECT_EQ(own->isPrivate, !c.publicPost);

        signInAs(QStringLiteral("trainer"));
        EXPECT_EQ(findInFeed<Training>(title).has_value(), c.trainerSees);
        // The customer's own list has to follow the same rule as the feed. A hidden post is left
        // out and the call still succeeds, with zero posts.
        const auto list = runTask(client().wpGetTrainingsUser(user(QStringLiteral("customer")), 1, title));
        EXPECT_EQ(list.posts.size(), c.trainerSees ? 1u : 0u);
        signInAs(QStringLiteral("prospect"));
        EXPECT_EQ(findInFeed<Training>(title).has_value(), c.othersSee);
        EXPECT_EQ(runTask(client().wpGetTrainingsUser(user(QStringLiteral("customer")), 1, title)).posts.size(),
                  c.othersSee ? 1u : 0u);
    }
    // The trainer's plan for the customer stays between the two of them.
    signInAs(QStringLiteral("prospect"));
    EXPECT_FALSE(findInFeed<Training>(QStringLiteral("Fuerza en tres días")).has_value());
    signInAs(QStringLiteral("customer"));
    EXPECT_TRUE(findInFeed<Training>(QStringLiteral("Fuerza en tres días")).has_value());
}

TEST_F(ServerPosts, FeedFiltersByKindSearchAndUserAndPagesByFifty)
{
    // More writes in a row than one user may make by default.
    QSettings(QDir(server_->dataDir()).filePath(QStringLiteral("server.ini")), QSettings::IniFormat)
        .setValue(QStringLiteral("limits/post_writes_per_user"), 100);
    // The temporary QSettings is destroyed at the end of its statement, which writes the file, so
    // the restarted server finds the new limit. With 55 writes to come, 100 leaves enough room.
    restartServer();
    signInAs(QStringLiteral("official"));
    for (int i = 1; i <= 55; ++i)
        ASSERT_TRUE(runTask(client().wpCreateTraining(training(QStringLiteral("Serie %1").arg(i)))));
    const QString official = user(QStringLiteral("official"));
    signInAs(QStringLiteral("prospect"));

    // Pages hold 50 posts. The official account has 55 new trainings and one seeded, 56 in all, so
    // page 1 is full and page 2 holds the other 6.
    const auto page1 = runTask(client().wpGetAllPostsWithVisibility({QStringLiteral("training")}, std::nullopt, official));
    const auto page2 = runTask(client().wpGetAllPostsWithVisibility({QStringLiteral("training")}, std::nullopt, official, 2));
    ASSERT_EQ(page1.size(), 50u);
    ASSERT_EQ(page2.size(), 6u); // 55 and the seeded one
    EXPECT_EQ(page1.front()->postTitle, QStringLiteral("Serie 55")); // newest first
    EXPECT_EQ(page2.back()->postTitle, QStringLiteral("Cuerpo completo para principiantes"));
    // A page past the end is an empty list, not an error.
    EXPECT_TRUE(runTask(client().wpGetAllPostsWithVisibility({QStringLiteral("training")}, std::nullopt, official, 3)).empty());

    const auto diets = runTask(client().wpGetAllPostsWithVisibility({QStringLiteral("diet")}, std::nullopt, official));
    ASSERT_EQ(diets.size(), 1u);
    EXPECT_EQ(diets[0]->kind(), PostKind::Diet);
    // Search ignores case and looks for the whole phrase: 'Serie 15' contains a 5 but not 'serie
    // 5', so it is not counted.
    EXPECT_EQ(runTask(client().wpGetAllPostsWithVisibility({}, QStringLiteral("serie 5"), official)).size(), 7u); // 5, 50-55
    // Quotes, percent signs and underscores are searched for as plain text. If '_' acted as a SQL
    // LIKE wildcard, it would match nearly every post instead of none.
    EXPECT_TRUE(runTask(client().wpGetAllPostsWithVisibility({}, QStringLiteral("%' OR '1'='1"), std::nullopt)).empty());
    EXPECT_TRUE(runTask(client().wpGetAllPostsWithVisibility({}, QStringLiteral("_"), std::nullopt)).empty());
    // An unknown user gives an empty feed here, whereas the per-user list throws for the same
    // name.
    EXPECT_TRUE(runTask(client().wpGetAllPostsWithVisibility({}, std::nullopt, QStringLiteral("nobody_here"))).empty());
    // An unknown kind is refused with 400 rather than ignored, which would have returned a feed
    // without that filter.
    EXPECT_EQ(raw(Verb::Get, "/wp-json/trevalo/v2/social?post_types=exercise", tokenOf(QStringLiteral("prospect"))).status,
              400);
}

TEST_F(ServerPosts, PerUserListsPageAndSearch)
{
    signInAs(QStringLiteral("customer"));
    const QString me = currentUserName();
    for (int i = 1; i <= 12; ++i)
        ASSERT_TRUE(runTask(client().wpCreateTraining(training(QStringLiteral("Rutina %1").arg(i)))));

    // 12 new, the trainer's plan and the seeded cardio.
    const auto first = runTask(client().wpGetTrainingsUser(me, 1, QString()));
    // These lists have pages of 10, unlike the feed's 50. The 14 trainings therefore split into 10
    // and 4 over two pages.
    EXPECT_EQ(first.posts.size(), 10u);
    EXPECT_EQ(first.pagination["total"], 14);
    EXPECT_EQ(first.pagination["page"], 1);
    EXPECT_EQ(first.pagination["total_pages"], 2);
    EXPECT_EQ(runTask(client().wpGetTrainingsUser(me, 2, QString())).posts.size(), 4u);
    const auto found = runTask(client().wpGetTrainingsUser(me, 1, QStringLiteral("Rutina 1")));
    EXPECT_EQ(found.posts.size(), 4u); // 1, 10, 11, 12
    EXPECT_EQ(found.pagination["total_pages"], 1);

    EXPECT_EQ(runTask(client().wpGetDietsUser(me, 1, QString())).posts.size(), 1u);
    const auto checks = runTask(client().wpGetChecksUser(me, 1, QString()));
    ASSERT_EQ(checks.posts.size(), 2u);
    // The newer check comes first, as in the feed.
    EXPECT_EQ(checks.posts[0].postTitle, QStringLiteral("Segunda revisión"));
    EXPECT_EQ(globalCurrentUser.userTrainingsCount, 2); // as loaded at sign-in
    // Signing in again reloads the global user; until then its count stays at 2 although 12
    // trainings were added.
    signInAs(QStringLiteral("customer"));
    EXPECT_EQ(globalCurrentUser.userTrainingsCount, 14);
    EXPECT_THROW(runTask(client().wpGetTrainingsUser(QStringLiteral("nobody_here"), 1, QString())), ApiError);
}

// Checks the pinned training and diet together with the saved day and meal, signing in again
// wherever the saved values must come from the server.
TEST_F(ServerPosts, TodayFollowsThePinnedPlanAndItsSteps)
{
    signInAs(QStringLiteral("customer"));
    auto today = runTask(client().wpGetTodayData());
    ASSERT_TRUE(today.training && today.diet);
    EXPECT_EQ(today.training->postTitle, QStringLiteral("Fuerza en tres días"));
    EXPECT_EQ(today.diet->postTitle, QStringLiteral("Definición suave"));

    ASSERT_TRUE(runTask(client().wpUpdateCurrentDayAndMeal(QStringLiteral("3"), QStringLiteral("2"))));
    signInAs(QStringLiteral("customer"));
    EXPECT_EQ(globalCurrentUser.userCurrentTrainingDay, QStringLiteral("3"));
    EXPECT_EQ(globalCurrentUser.userCurrentDietMeal, QStringLiteral("2"));
    EXPECT_FALSE(runTask(client().wpUpdateCurrentDayAndMeal(QStringLiteral("5"), std::nullopt))); // three days
    EXPECT_FALSE(runTask(client().wpUpdateCurrentDayAndMeal(std::nullopt, QStringLiteral("4")))); // three meals
    // Days are counted from 1, so 0 is out of range. Text that is not a number is refused too.
    EXPECT_FALSE(runTask(client().wpUpdateCurrentDayAndMeal(QStringLiteral("0"), std::nullopt)));
    EXPECT_FALSE(runTask(client().wpUpdateCurrentDayAndMeal(QStringLiteral("dos"), std::nullopt)));

    ASSERT_TRUE(runTask(client().wpCreateTraining(training(QStringLiteral("Para fijar")))));
    const auto mine = findInFeed<Training>(QStringLiteral("Para fijar"));
    // Pins a training and passes nothing for the diet, which leaves the pinned diet as it was.
    ASSERT_TRUE(runTask(client().wpUpdateFixedTrainingAndDiet(QString::number(*mine->postId), std::nullopt)));
    today = runTask(client().wpGetTodayData());
    EXPECT_EQ(today.training->postTitle, QStringLiteral("Para fijar"));
    EXPECT_EQ(today.diet->postTitle, QStringLiteral("Definición suave"));
    signInAs(QStringLiteral("customer"));
    // Pinning another plan puts the day back to 1. The day saved before was 3, which the new plan
    // does not have, since it has two days.
    EXPECT_EQ(globalCurrentUser.userCurrentTrainingDay, QStringLiteral("1"));

    // Another user's post that this user cannot see, and a diet as training.
    signInAs(QStringLiteral("prospect"));
    ASSERT_TRUE(runTask(client().wpUpdateCurrentUserDataAccount({{QStringLiteral("user_visibility_training"), QStringLiteral("Nadie")}})));
    ASSERT_TRUE(runTask(client().wpCreateTraining(training(QStringLiteral("Privado")))));
    // The author still finds the post in their own feed, which is how the test gets an id that the
    // customer could not have looked up.
    const auto hidden = findInFeed<Training>(QStringLiteral("Privado"));
    signInAs(QStringLiteral("customer"));
    EXPECT_FALSE(runTask(client().wpUpdateFixedTrainingAndDiet(QString::number(*hidden->postId), std::nullopt)));
    // The id of the customer's own training is passed in the diet position. The customer may see
    // that post, so its kind is what gets it refused.
    EXPECT_FALSE(runTask(client().wpUpdateFixedTrainingAndDiet(std::nullopt, QString::number(*mine->postId))));
}

TEST_F(ServerPosts, TrainerAndCustomerRelationWithItsNotifications)
{
    const QString trainer = user(QStringLiteral("trainer"));
    const QString customer = user(QStringLiteral("customer"));
    const QString prospect = user(QStringLiteral("prospect"));
    signInAs(QStringLiteral("trainer"));
    // The first argument limits the list to the trainer's own customers. Pending requests are
    // included: the customer is listed first and the prospect second.
    const auto customers = runTask(client().wpGetListUsers(true, std::nullopt, std::nullopt, 1, std::nullopt, std::nullopt));
    ASSERT_EQ(customers.users.size(), 2u);
    EXPECT_EQ(customers.users[0].userUsername, customer);
    EXPECT_EQ(customers.users[1].userStatusPersonalTrainer, QStringLiteral("pending"));

    ASSERT_TRUE(runTask(client().wpConfirmCustomer(prospect)));
    EXPECT_TRUE(receivesNotification(QStringLiteral("prospect"), QStringLiteral("Trainer 'marta_coach' accepted you as a customer")));
    EXPECT_EQ(runTask(client().wpGetUser(prospect)).userStatusPersonalTrainer, QStringLiteral("confirmed"));
    ASSERT_TRUE(runTask(client().wpRemoveCustomer(customer)));
    EXPECT_TRUE(receivesNotification(QStringLiteral("customer"), QStringLiteral("Trainer 'marta_coach' removed you as a customer")));
    // No longer her trainer: her relation is not shown to the trainer at all.
    EXPECT_EQ(runTask(client().wpGetUser(customer)).userPersonalTrainerName.value_or(QString()), QString());
    // Only one's own customers, and only trainers confirm.
    EXPECT_FALSE(runTask(client().wpConfirmCustomer(user(QStringLiteral("official")))));
    // The same removal succeeded above; a second one fails because she is no longer a customer.
    EXPECT_FALSE(runTask(client().wpRemoveCustomer(customer)));
    EXPECT_FALSE(runTask(client().wpUpdatePersonalTrainer(user(QStringLiteral("official"))))); // trainers have none

    signInAs(QStringLiteral("customer"));
    // Asking again after a removal starts over as pending, even though she had been confirmed
    // before. The client also updates the global user at once, without a new sign-in.
    ASSERT_TRUE(runTask(client().wpUpdatePersonalTrainer(trainer)));
    EXPECT_EQ(globalCurrentUser.userStatusPersonalTrainer, QStringLiteral("pending"));
    EXPECT_TRUE(receivesNotification(QStringLiteral("trainer"), QStringLiteral("User 'ana_demo' requested you as a trainer")));
    EXPECT_FALSE(runTask(client().wpUpdatePersonalTrainer(prospect))); // not a trainer
    EXPECT_FALSE(runTask(client().wpConfirmCustomer(prospect)));      // not a trainer either
    // The name '0' stands for having no trainer: it ends the request, clears the field and
    // notifies the former choice.
    ASSERT_TRUE(runTask(client().wpUpdatePersonalTrainer(QStringLiteral("0"))));
    EXPECT_EQ(globalCurrentUser.userPersonalTrainerName, QString());
    EXPECT_TRUE(receivesNotification(QStringLiteral("trainer"), QStringLiteral("User 'ana_demo' removed you as a trainer")));
}

// The directory lists everyone but the signed-in customer, so three of the four accounts are
// expected throughout.
TEST_F(ServerPosts, MemberDirectoryFiltersSortsAndPages)
{
    signInAs(QStringLiteral("customer"));
    // Returns the names on the first page in the order received, so one comparison checks both the
    // filter and the sorting.
    auto names = [this](std::optional<QString> order, std::optional<QString> orderBy, std::optional<QString> search,
                        std::optional<QString> type) {
        QStringList out;
        for (const User &u : runTask(client().wpGetListUsers(false, order, orderBy, 1, search, type)).users)
            out.append(u.userUsername.value_or(QString()));
        return out;
    };
    const QString trainer = user(QStringLiteral("trainer")), prospect = user(QStringLiteral("prospect")),
                  official = user(QStringLiteral("official"));
    // Birth dates: trainer 1988, prospect 1990, official none (last).
    EXPECT_EQ(names(std::nullopt, std::nullopt, std::nullopt, std::nullopt), (QStringList{trainer, prospect, official}));
    EXPECT_EQ(names(QStringLiteral("desc"), QStringLiteral("name"), std::nullopt, std::nullopt),
              (QStringList{official, prospect, trainer}));
    EXPECT_EQ(names(QStringLiteral("asc"), QStringLiteral("birth_date"), std::nullopt, std::nullopt),
              (QStringList{trainer, prospect, official}));
    // The member without a birth date stays last in both directions. Simply reversing the
    // ascending order would have put that member first.
    EXPECT_EQ(names(QStringLiteral("desc"), QStringLiteral("birth_date"), std::nullopt, std::nullopt),
              (QStringList{prospect, trainer, official}));
    EXPECT_EQ(names(QStringLiteral("asc"), QStringLiteral("name"), std::nullopt, QStringLiteral("PRO")),
              (QStringList{trainer, official}));
    // The customer's own name also contains 'demo', but she is the one searching and so is left
    // out, which leaves the prospect.
    EXPECT_EQ(names(QStringLiteral("asc"), QStringLiteral("name"), QStringLiteral("demo"), std::nullopt),
              (QStringList{prospect}));
    EXPECT_TRUE(names(QStringLiteral("asc"), QStringLiteral("name"), QStringLiteral("' OR 1=1 --"), std::nullopt).isEmpty());
    // A search without matches gives an empty list, but sorting by a field that is not offered is
    // an error.
    EXPECT_THROW(names(QStringLiteral("asc"), QStringLiteral("password"), std::nullopt, std::nullopt), ApiError);

    const auto page = runTask(client().wpGetListUsers(false, QStringLiteral("asc"), QStringLiteral("name"), 1, std::nullopt, std::nullopt));
    // The client's result spells the keys perPage and totalPages, while the server's raw reply
    // below uses total_pages.
    EXPECT_EQ(page.pagination["total"], 3);
    EXPECT_EQ(page.pagination["perPage"], 48);
    EXPECT_EQ(page.pagination["totalPages"], 1);
    // Sent as a raw request to choose a page size, which the client call does not offer. Three
    // members at two per page leave one on page 2, the last by name.
    const Json second =
        raw(Verb::Get, "/wp-json/trevalo/v2/getUserList?page=2&per_page=2&orderby=name&order=asc&get_customers=false",
            tokenOf(QStringLiteral("customer")))
            .json();
    ASSERT_EQ(second["users"].size(), 1u);
    EXPECT_EQ(second["users"][0]["user_username"], official.toStdString());
    EXPECT_EQ(second["pagination"]["total_pages"], 2);
    EXPECT_EQ(second["pagination"]["current_page"], 2);
}

// A picture's bytes with something else behind them, and its kind.
struct Upload {
    // Also becomes part of the test's name, so it must be unique and limited to letters, digits
    // and underscores.
    const char *what;
    QByteArray bytes;
    QByteArray mediaType; // as served; empty: refused
};

// GoogleTest calls this to show the parameter; without it the output would contain a dump of the
// object's bytes.
void PrintTo(const Upload &upload, std::ostream *out) { *out << upload.what; }

// Runs the test below once for each Upload listed at the end, with the server fixture set up for
// each run.
class PictureUploads : public ServerTest, public ::testing::WithParamInterface<Upload> {};

// Makes a small picture in the given format. Width and height differ, so swapped dimensions would
// be noticed when the sizes are compared.
QByteArray encoded(const char *format)
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Markup that a browser might run if the uploaded bytes were served back unchanged; the test
// searches each reply for its opening tag.
const QByteArray kScript = "<html><script>alert(document.cookie)</script></html>";
// The smallest GIF: one transparent pixel.
const QByteArray kGif = QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");

// Sends the same bytes by both routes that accept pictures, a check photo and an avatar, and
// expects the same treatment from each.
TEST_P(PictureUploads, OnlyDecodedPicturesAreStoredAndServed)
{
    const Upload &upload = GetParam();
    const QByteArray token = tokenOf(QStringLiteral("customer"));
    const QString before = snapshot();
    const RawReply check = rawBytes("POST", "/wp-json/custom/v1/check", token, kMultipartType,
                                    multipartBody({{"post_title", "Foto"}}, {{"check_photos[]", upload.bytes}}));
    const RawReply avatar = rawBytes("POST", "/wp-json/trevalo/v2/updateUser/" + user(QStringLiteral("customer")).toUtf8(),
                                     token, kMultipartType, multipartBody({}, {{"new_avatar", upload.bytes}}));
    if (upload.mediaType.isEmpty()) {
        EXPECT_EQ(check.status, 415);
        EXPECT_EQ(avatar.status, 415);
        // A refused photo also prevents the check it came with, so no post without its picture is
        // left behind.
        EXPECT_EQ(snapshot(), before);
        return;
    }
    ASSERT_EQ(check.status, 200) << check.body.toStdString();
    ASSERT_EQ(avatar.status, 200) << avatar.body.toStdString();
    // The photo's URL is read from the customer's list of checks, found by title, while the
    // avatar's URL comes directly in the reply to its upload.
    const QString photo = QString::fromStdString(
        raw(http::Verb::Get, "/wp-json/trevalo/v2/checks/" + user(QStringLiteral("customer")).toUtf8() + "?search=Foto",
            token)
            .json()["posts"][0]["check_photos"][0]);
    for (const QString &url : {photo, QString::fromStdString(avatar.json()["user_avatar"])}) {
        http::Request get;
        get.url = url.toUtf8();
        get.headers.emplace_back("Authorization", "Bearer " + token);
        const RawReply served = rawRequest(get);
        ASSERT_EQ(served.status, 200) << url.toStdString();
        // WebP and GIF uploads are expected back as PNG, so the served type depends on how the
        // server stores a picture and not on what was sent.
        EXPECT_EQ(served.contentType, upload.mediaType) << url.toStdString();
        EXPECT_FALSE(served.body.contains("<script")) << url.toStdString();
        const QImage image = QImage::fromData(served.body);
        ASSERT_FALSE(image.isNull()) << url.toStdString();
        // Dimensions are compared rather than bytes, since a picture that was encoded again need
        // not match its upload byte for byte.
        EXPECT_EQ(image.size(), QImage::fromData(upload.bytes).size());
    }
}

// The two '_then_script' pictures are complete, so they are accepted and lose what follows them.
// The two '_head_then_script' ones have a valid beginning but no picture to decode, and must be
// refused, which shows that recognising the first bytes is not enough.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PictureUploads,
    ::testing::Values(Upload{"png", encoded("PNG"), "image/png"}, Upload{"jpeg", encoded("JPEG"), "image/jpeg"},
                      Upload{"webp", encoded("WEBP"), "image/png"}, Upload{"gif", kGif, "image/png"},
                      Upload{"png_then_script", encoded("PNG") + kScript, "image/png"},
                      Upload{"jpeg_then_script", encoded("JPEG") + kScript, "image/jpeg"},
                      Upload{"png_head_then_script", encoded("PNG").left(16) + kScript, ""},
                      Upload{"gif_head_then_script", "GIF89a" + kScript, ""}),
    [](const ::testing::TestParamInfo<Upload> &info) { return std::string(info.param.what); });

} // namespace

} // namespace test_server_posts
