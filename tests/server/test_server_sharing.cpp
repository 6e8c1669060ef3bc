// What one account can do to others: post writes and notifications are
// limited, a heavy feed never holds up other requests, check photos go only
// to who may see their check, sign-ups are each user's own, and uploads keep
// no text of their sender.
#include "server/server_fixture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpSocket>
#include <QUrl>

namespace test_server_sharing {

using namespace trevalo;
using namespace trevalo::testing;
using http::Verb;

namespace {

// Gives each test short ways to send requests as a named role. The helpers turn the role into its
// token with tokenOf, so a test names who acts instead of handling credentials. They return the
// raw reply, which lets a test check refusals as well as successes.
class ServerSharing : public ServerTest {
protected:
    RawReply post(const QByteArray &path, const QString &role, const Json &body)
    {
        return raw(Verb::Post, path, tokenOf(role), body);
    }

    // Carries no days, so posting it costs little and a refusal in a test comes from the limits
    // rather than from the size of the content.
    static Json smallTraining(const QString &title)
    {
        return Json{{"training_title", title.toStdString()}, {"training_type", "Definición"}, {"training_days", Json::array()}};
    }

    // A training as large as the write checks let it be.
    static Json largestTraining(int n)
    {
        // The reps alone make up 31 x 60 x 100 = 186,000 characters, and the JSON keys around them
        // add more. The heavy feed test relies on this bulk, so smaller loops here would weaken
        // its size check.
        Json days = Json::array();
        for (int d = 0; d < 31; ++d) {
            Json exercises = Json::array();
            // The letter depends on day and exercise, so a reader can tell neighbouring entries
            // apart. Day 0, exercise 59 gives 59 % 26 = 7, a run of 'h'.
            for (int e = 0; e < 60; ++e)
                exercises.push_back(Json{{"exercise_id", 1}, {"reps", std::string(100, char('a' + (d + e) % 26))}});
            days.push_back(Json{{"day_name", std::string(100, 'd')}, {"exercises", exercises}});
        }
        // The number comes first in the title and makes each training distinct, which is how the
        // feed test recognises the newest one.
        return Json{{"training_title", "Grande " + std::to_string(n) + std::string(180, 't')},
                    {"training_instructions", std::string(5000, 'i')},
                    {"training_type", "Definición"},
                    {"training_days", days}};
    }

    // The title travels as a text field and the photo as a file part, since this route is sent a
    // multipart form and not JSON.
    RawReply checkWithPhoto(const QString &role, const QByteArray &title, const QByteArray &photo)
    {
        return rawBytes("POST", "/wp-json/custom/v1/check", tokenOf(role), kMultipartType,
                        multipartBody({{"post_title", title}}, {{"check_photos[]", photo}}));
    }

    // The photo addresses of the role's own check of that title.
    QStringList photosOf(const QString &role, const QByteArray &title)
    {
        // The title goes into the query as it stands, so it has to be plain characters that need
        // no escaping. Only the first match is read, so the check must already exist and its title
        // should match no other check of that role.
        const Json list = raw(Verb::Get, "/wp-json/trevalo/v2/checks/" + user(role).toUtf8() + "?search=" + title,
                              tokenOf(role))
                              .json();
        QStringList photos;
        for (const Json &p : list["posts"][0]["check_photos"])
            photos.append(QString::fromStdString(p.get<std::string>()));
        return photos;
    }

    // Keeps only the path of the address, still percent-encoded, so the request goes through the
    // test's own connection whatever host the address names. Passing std::nullopt asks without any
    // token.
    RawReply fetch(const QString &address, std::optional<QByteArray> token)
    {
        return raw(Verb::Get, QUrl(address).path(QUrl::FullyEncoded).toUtf8(), token);
    }
};

TEST_F(ServerSharing, PostWritesArePerUserLimited)
{
    // Fifty writes at once, as fast as they come, are not all taken.
    int taken = 0, status = 200;
    // The loop ends at the first answer other than 200, so status holds that refusal afterwards.
    // If all fifty were accepted, taken would be 50 and status 200, and both checks below would
    // fail.
    for (int i = 0; i < 50 && status == 200; ++i) {
        status = post("/wp-json/custom/v1/training", QStringLiteral("official"),
                      smallTraining(QStringLiteral("Rápida %1").arg(i)))
                     .status;
        taken += status == 200;
    }
    EXPECT_LT(taken, 50);
    EXPECT_EQ(status, 429);

    // Every kind of write counts; others are not held back.
    restartWith({{"limits/post_writes_per_user", 3}, {"limits/post_write_window_seconds", 3600}});
    // This create, the edit and the diet that follow use up the allowance of three. The window of
    // an hour keeps them all counted until the test ends.
    const RawReply first = post("/wp-json/custom/v1/training", QStringLiteral("customer"), smallTraining("Una"));
    ASSERT_EQ(first.status, 200);
    const QByteArray id = QByteArray::number(first.json()["post_id"].get<qint64>());
    EXPECT_EQ(raw(Verb::Put, "/wp-json/custom/v1/training/" + id, tokenOf(QStringLiteral("customer")),
                  smallTraining("Una cambiada"))
                  .status,
              200);
    EXPECT_EQ(post("/wp-json/custom/v1/diet", QStringLiteral("customer"),
                   Json{{"diet_title", "Dieta"}, {"diet_meals", Json::array()}})
                  .status,
              200);
    const QString before = snapshot();
    // The three requests are sent while this array is being initialised, so the snapshot has to be
    // taken before it. The loop afterwards only looks at the stored replies.
    struct Case {
        const char *what;
        RawReply reply;
    } refused[] = {
        {"training", post("/wp-json/custom/v1/training", QStringLiteral("customer"), smallTraining("Otra"))},
        {"diet", post("/wp-json/custom/v1/diet", QStringLiteral("customer"), Json{{"diet_title", "Otra"}})},
        {"check", checkWithPhoto(QStringLiteral("customer"), "Otra", pngBytes(1))},
    };
    for (const Case &c : refused) {
        EXPECT_EQ(c.reply.status, 429) << c.what;
        EXPECT_EQ(c.reply.json()["code"], "too_many_requests") << c.what;
    }
    // A refused write must leave nothing behind, not even a part of the check or its photo that
    // the snapshot would show.
    EXPECT_EQ(snapshot(), before);
    // The count belongs to the account: the customer is out of writes while the trainer can still
    // post.
    EXPECT_EQ(post("/wp-json/custom/v1/training", QStringLiteral("trainer"), smallTraining("De otra")).status, 200);
}

TEST_F(ServerSharing, AHeavyFeedDoesNotHoldUpOtherRequests)
{
    restartWith({{"limits/post_writes_per_user", 1000}});
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(post("/wp-json/custom/v1/training", QStringLiteral("official"), largestTraining(i)).status, 200);

    const QByteArray token = tokenOf(QStringLiteral("prospect"));
    // The ten feeds are queued ahead of the status request, so a server that handled them one
    // after another would answer the status last.
    std::vector<Exchange> exchanges;
    for (int i = 0; i < 10; ++i)
        exchanges.push_back({"GET /wp-json/trevalo/v2/social?page=1 HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " +
                             token + "\r\n\r\n"});
    exchanges.push_back({"GET /wp-json/custom/v1/status HTTP/1.1\r\nHost: x\r\n\r\n"});
    exchange(exchanges, 120000, false);

    qint64 feedsDone = 0;
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(exchanges[i].status, 200) << i;
        // Fifty trainings of at least 250,000 bytes each make 12,500,000 bytes per feed, which
        // shows that the full content was sent and the load was real.
        EXPECT_GT(exchanges[i].bodyBytes, 50 * 250000) << i;
        feedsDone = std::max(feedsDone, exchanges[i].doneMs);
    }
    // The status waits for none of the feeds: a small part of the time they
    // all take (were they served on the event loop, most of it).
    const Exchange &status = exchanges.back();
    EXPECT_EQ(status.status, 200);
    // A negative time would make the difference below small or negative and let the comparison
    // pass without any answer having arrived.
    ASSERT_GE(status.doneMs, 0);
    // The status must take less than half the time the slowest feed needed: with feeds done at
    // 4000 ms, it has to be answered in under 2000 ms.
    EXPECT_LT((status.doneMs - status.sentMs) * 2, feedsDone)
        << "status " << status.doneMs - status.sentMs << " ms, feeds " << feedsDone << " ms";

    // The feed's answer is the same as before.
    const Json feed = raw(Verb::Get, "/wp-json/trevalo/v2/social?post_types=training&page=1", token).json();
    ASSERT_EQ(feed.size(), 50u);
    // The newest training comes first, so number 49, posted last, is at index 0.
    EXPECT_EQ(feed[0]["post_title"], largestTraining(49)["training_title"]);
    EXPECT_EQ(feed[0]["training_days"].size(), 31u);
    EXPECT_EQ(feed[0]["training_days"][0]["training_day_exercises"][59]["training_exercise_reps"],
              std::string(100, char('a' + 59 % 26)));
    EXPECT_EQ(feed[0]["author_name"], user(QStringLiteral("official")).toStdString());
    EXPECT_EQ(feed[0]["is_private"], false);

    // A page of the largest posts fits what the client reads of a list.
    signInAs(QStringLiteral("prospect"));
    const auto posts = runTask(client().wpGetAllPostsWithVisibility({QStringLiteral("training")}, std::nullopt,
                                                                    std::nullopt, 1));
    EXPECT_EQ(posts.size(), 50u);
}

TEST_F(ServerSharing, NotificationsAreLimitedPerSenderAndRecipient)
{
    // Three per sender and recipient, four per sender in all; the
    // customer's confirmed trainer is held to neither.
    restartWith({{"limits/notifications_per_recipient", 3},
                 {"limits/notifications_per_sender", 4},
                 {"limits/notification_window_seconds", 3600}});
    // The steps run in order and their counts add up, so moving one changes what the later ones
    // should return. The prospect has three accepted and one refused before writing to the
    // trainer. That next one still passes as the fourth, which shows that a refused notification
    // does not count against the sender.
    const struct {
        const char *sender, *recipient;
        int times, status;
    } steps[] = {
        {"prospect", "customer", 3, 200},
        {"prospect", "customer", 1, 429}, // the stranger's allowance for her is used up
        {"official", "customer", 3, 200}, // which holds back no other sender
        {"trainer", "customer", 6, 200},  // nor her own trainer, however many
        {"prospect", "trainer", 1, 200},  // another recipient, within the sender's four
        {"prospect", "official", 1, 429}, // past the sender's four
        {"trainer", "prospect", 3, 200},  // a pending customer's trainer is limited as anyone
        {"trainer", "prospect", 1, 429},
        {"trainer", "customer", 2, 200},
    };
    for (const auto &step : steps) {
        // The message names sender and recipient, so the totals at the end can be counted per
        // pair.
        const Json note{{"username", user(QString::fromLatin1(step.recipient)).toStdString()},
                        {"title", "t"},
                        {"message", std::string(step.sender) + " to " + step.recipient}};
        for (int i = 0; i < step.times; ++i) {
            // The snapshot is taken only for steps that expect a refusal, because an accepted
            // notification changes the stored data.
            const QString before = step.status == 429 ? snapshot() : QString();
            const RawReply reply = post("/wp-json/trevalo/v2/add_notification", QString::fromLatin1(step.sender), note);
            EXPECT_EQ(reply.status, step.status) << step.sender << " to " << step.recipient << ", #" << i + 1;
            if (step.status == 429) {
                EXPECT_EQ(reply.json()["code"], "too_many_requests");
                EXPECT_EQ(snapshot(), before);
            }
        }
    }
    // The six and the two later ones all arrived, although three per recipient and four per sender
    // are the limits for others.
    EXPECT_EQ(notificationsOf(QStringLiteral("customer"), QStringLiteral("trainer to customer")), 8);
    EXPECT_EQ(notificationsOf(QStringLiteral("customer"), QStringLiteral("prospect to customer")), 3);
}

TEST_F(ServerSharing, CheckPhotosGoOnlyToWhoMaySeeTheCheck)
{
    ASSERT_EQ(checkWithPhoto(QStringLiteral("customer"), "Privada", pngBytes(1)).status, 200);
    const QStringList photos = photosOf(QStringLiteral("customer"), "Privada");
    ASSERT_EQ(photos.size(), 1);

    // The customer shows checks to the confirmed trainer only.
    struct Case {
        // An empty name stands for a request without a token. That gets 401, while a signed-in
        // user who may not see the check gets 404, an answer that does not reveal that the photo
        // exists.
        const char *who;
        int status;
    } cases[] = {{"", 401}, {"customer", 200}, {"trainer", 200}, {"prospect", 404}, {"official", 404}};
    for (const Case &c : cases) {
        const auto token = *c.who ? std::optional(tokenOf(QString::fromLatin1(c.who))) : std::nullopt;
        const RawReply reply = fetch(photos[0], token);
        EXPECT_EQ(reply.status, c.status) << c.who;
        // Compares in both directions: the permitted readers get exactly the uploaded bytes, and
        // the refused ones must not get them in the body of an error reply.
        EXPECT_EQ(reply.body == pngBytes(1), c.status == 200) << c.who;
    }
    EXPECT_EQ(fetch(photos[0], QByteArray("not-a-token")).status, 401);

    // Nobody else may put the photo into a check of their own.
    const QString before = snapshot();
    // A photo that is already stored is passed as its address in brackets, in a text field, in
    // place of a new file part.
    const QByteArray kept = "[" + photos[0].toUtf8() + "]";
    const RawReply copy = rawBytes("POST", "/wp-json/custom/v1/check", tokenOf(QStringLiteral("trainer")), kMultipartType,
                                   multipartBody({{"post_title", "Copia"}, {"check_photos", kept}}));
    EXPECT_EQ(copy.status, 400);
    EXPECT_EQ(snapshot(), before);
    // Its author may.
    const RawReply own = rawBytes("POST", "/wp-json/custom/v1/check", tokenOf(QStringLiteral("customer")), kMultipartType,
                                  multipartBody({{"post_title", "Otra mía"}, {"check_photos", kept}}));
    EXPECT_EQ(own.status, 200) << own.body.toStdString();

    // Once the customer leaves the trainer, the photo is no longer the trainer's to see.
    ASSERT_EQ(rawBytes("PUT", "/wp-json/trevalo/v2/update_personaltrainer", tokenOf(QStringLiteral("customer")),
                       "application/x-www-form-urlencoded", "user_trainer_name=0")
                  .status,
              200);
    EXPECT_EQ(fetch(photos[0], tokenOf(QStringLiteral("trainer"))).status, 404);
    EXPECT_EQ(fetch(photos[0], tokenOf(QStringLiteral("customer"))).status, 200);
}

// The checksum PNG requires for each chunk, worked out bit by bit. Without the right value a
// reader may reject the chunk, and the upload test would then prove nothing.
quint32 crc32Of(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        // The cast stops a byte above 0x7f from being sign-extended where char is signed: 0x89
        // would otherwise become 0xffffff89 and spoil the upper bits.
        crc ^= quint8(byte);
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is applied only when the bit shifted out is 1.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG chunk with its length and checksum.
QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray chunk;
    const quint32 length = quint32(data.size());
    // PNG stores numbers with the highest byte first, so a length of 300 becomes 00 00 01 2c. The
    // length covers the data alone, while the checksum covers type and data.
    for (int shift : {24, 16, 8, 0})
        chunk.append(char(length >> shift));
    const QByteArray body = type + data;
    chunk += body;
    const quint32 crc = crc32Of(body);
    for (int shift : {24, 16, 8, 0})
        chunk.append(char(crc >> shift));
    return chunk;
}

// Makes a small picture in the named format, with no text added. Its 8 by 6 size is what the
// upload test expects to get back.
QByteArray encodedPicture(const char *format)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

TEST_F(ServerSharing, UploadsKeepNoTextChunksOrComments)
{
    const QByteArray secret = "Where: 40.4168 N 3.7038 W";
    // tEXt right after IHDR (8 signature bytes, 25 of IHDR).
    QByteArray png = encodedPicture("PNG");
    // A tEXt chunk holds a keyword, a zero byte and the text. The zero is built as its own array
    // because inside a plain literal it would end the string.
    png.insert(33, pngChunk("tEXt", "Comment" + QByteArray(1, '\0') + secret));
    // A COM segment right after SOI.
    QByteArray jpeg = encodedPicture("JPEG");
    const QByteArray comment = secret;
    // The length field of a JPEG segment counts its own two bytes but not the marker. The 25
    // characters here give 27, written as 00 1b.
    const int length = int(comment.size()) + 2;
    jpeg.insert(2, QByteArray("\xff\xfe") + char(length >> 8) + char(length & 0xff) + comment);
    for (const QByteArray &upload : {png, jpeg}) {
        // Both inserts must leave a readable picture whose text the reader reports, otherwise the
        // checks on the served files would pass without testing anything.
        ASSERT_FALSE(QImage::fromData(upload).isNull());
        ASSERT_FALSE(QImage::fromData(upload).text().isEmpty()); // the reader sees the text
    }

    const QByteArray token = tokenOf(QStringLiteral("customer"));
    int n = 0;
    for (const QByteArray &upload : {png, jpeg}) {
        // Each upload gets a title of its own, Texto0 and Texto1, so that photosOf finds the check
        // just made.
        const QByteArray title = "Texto" + QByteArray::number(n++);
        ASSERT_EQ(checkWithPhoto(QStringLiteral("customer"), title, upload).status, 200);
        const RawReply avatar =
            rawBytes("POST", "/wp-json/trevalo/v2/updateUser/" + user(QStringLiteral("customer")).toUtf8(), token,
                     kMultipartType, multipartBody({}, {{"new_avatar", upload}}));
        ASSERT_EQ(avatar.status, 200);
        // Check photos and avatars arrive by different routes, so both stored copies are fetched
        // and examined. value(0) gives an empty string when the list is empty instead of reading
        // past its end.
        const QStringList addresses{photosOf(QStringLiteral("customer"), title).value(0),
                                    QString::fromStdString(avatar.json()["user_avatar"])};
        for (const QString &address : addresses) {
            const RawReply served = fetch(address, token);
            ASSERT_EQ(served.status, 200) << address.toStdString();
            // Searching the raw bytes also catches text left in a place the image reader does not
            // report. The checks after it make sure that the picture itself survived.
            EXPECT_FALSE(served.body.contains("40.4168")) << address.toStdString();
            const QImage image = QImage::fromData(served.body);
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.size(), QSize(8, 6));
            EXPECT_TRUE(image.text().isEmpty()) << image.text().toStdString();
        }
    }
}

TEST_F(ServerSharing, UsersSignOnlyThemselvesUp)
{
    const QString customer = user(QStringLiteral("customer"));
    // Two days ahead keeps the activity in the future even if midnight passes while the test runs.
    const QDate day = QDate::currentDate().addDays(2);
    const Json activity{{"activo", 1},           {"nombre_actividad", "Yoga"}, {"descripcion", "d"},
                        {"ubicacion", "Sala"},   {"fecha", day.toString(QStringLiteral("yyyy-MM-dd")).toStdString()},
                        {"hora_inicio", "10:00"}, {"hora_fin", "11:00"},       {"aforo", 20},
                        {"antelacion", 1}};
    const RawReply created = post("/wp-json/trevalo/v2/crear_actividad", QStringLiteral("trainer"), activity);
    ASSERT_EQ(created.status, 200);
    // The id comes back as a string and is sent as a number in the requests below.
    const qint64 id = QString::fromStdString(created.json()["id_actividad"]).toLongLong();
    // The account that sends the request and the user named in it are separate arguments, so one
    // helper covers signing up oneself and signing up someone else.
    auto signUp = [&](const char *by, const QString &who) {
        return post("/wp-json/trevalo/v2/inscribir_usuario", QString::fromLatin1(by),
                    Json{{"id_actividad", id}, {"username", who.toStdString()}})
            .status;
    };
    auto paid = [&](const char *by, const QString &who) {
        return post("/wp-json/trevalo/v2/actualizar_estado_inscripciones", QString::fromLatin1(by),
                    Json{{"id_actividad", id}, {"inscripciones", Json::array({Json{{"username", who.toStdString()},
                                                                                   {"estado", "Pagado"}}})}})
            .status;
    };

    // The trainer can neither sign a user up nor mark them paid for it.
    const QString before = snapshot();
    EXPECT_EQ(signUp("trainer", customer), 403);
    // The trainer may manage this activity, so the refusal is 400 and not 403: the user has no
    // sign-up to mark yet. The same request succeeds once the customer has signed up.
    EXPECT_EQ(paid("trainer", customer), 400);
    EXPECT_EQ(snapshot(), before);
    // Once the user signed up, the trainer manages the sign-up.
    EXPECT_EQ(signUp("customer", customer), 200);
    EXPECT_EQ(paid("trainer", customer), 200);
    EXPECT_EQ(signUp("trainer", user(QStringLiteral("trainer"))), 200);

    // Who may act is settled before a long list is looked at.
    Json many = Json::array();
    // The remainder makes the last entry, i = 9999, repeat nadie_0 from the start. It is the only
    // duplicate and sits at the very end, so finding it means going through the whole list.
    for (int i = 0; i < 10000; ++i)
        many.push_back(Json{{"username", "nadie_" + std::to_string(i % 9999)}, {"estado", "Pagado"}});
    struct Case {
        const char *who;
        // The list is faulty for all three callers, but only the trainer gets far enough to be
        // told so. The other two are turned away for lack of rights first.
        int status;
    } cases[] = {{"prospect", 403}, {"customer", 403}, {"trainer", 400}};
    for (const Case &c : cases) {
        const RawReply reply = post("/wp-json/trevalo/v2/actualizar_estado_inscripciones", QString::fromLatin1(c.who),
                                    Json{{"id_actividad", id}, {"inscripciones", many}});
        EXPECT_EQ(reply.status, c.status) << c.who;
        if (c.status == 400) {
            EXPECT_TRUE(reply.json()["message"].get<std::string>().find("twice") != std::string::npos);
        }
    }
    // An activity that does not exist is reported before the caller's rights or the list matter:
    // the same prospect and list got 403 above.
    EXPECT_EQ(post("/wp-json/trevalo/v2/actualizar_estado_inscripciones", QStringLiteral("prospect"),
                   Json{{"id_actividad", 999999}, {"inscripciones", many}})
                  .status,
              404);
}

} // namespace

} // namespace test_server_sharing
