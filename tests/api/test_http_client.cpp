/*
 * Drives the HTTP client against servers on the loopback interface and checks both directions:
 * what arrives on the wire and what the caller gets back. A test fills in a Request, run() passes
 * it to send() and waits for the Reply, and the recorded request or the thrown error is then
 * compared. RecordingServer hands out its queued replies in order, so the sequence of reply()
 * calls has to match the sequence of requests. The harder cases use a backend that sends oversized
 * answers and a bare socket that never answers.
 */
#include "api/api_error.h"
#include "api/http_client.h"
#include "support/hostile_backend.h"
#include "support/recording_server.h"
#include "support/run_task.h"
#include "support/timer_watch.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace test_http_client {

using namespace trevalo;
using namespace trevalo::http;
using trevalo::testing::HostileBackend;
using trevalo::testing::RecordingServer;

namespace {

// Turns the coroutine into a blocking call. An exception thrown inside send() comes out here,
// which is what the EXPECT_THROW checks rely on.
Reply run(Request request)
{
    return trevalo::testing::runTask(send(std::move(request)));
}

// The path is appended as it stands, so it must begin with a slash and any value in it must
// already be encoded. The verb is left at its default, which goes out as GET.
Request get(const RecordingServer &server, const QByteArray &path)
{
    Request r;
    r.url = server.baseUrl().toUtf8() + path;
    return r;
}

} // namespace

TEST(HttpEncoding, ValuesReachTheBackendWhole)
{
    struct Case {
        const char *value;
        const char *encoded;
    } cases[] = {
        {"plain-Value_1.~", "plain-Value_1.~"},
        {"a b", "a%20b"},
        {"a+b", "a%2Bb"},
        {"a,b", "a%2Cb"},
        {"a&b=c", "a%26b%3Dc"},
        {"#tag", "%23tag"},
        {"dir/file", "dir%2Ffile"},
        {"100%", "100%25"},
        {"Año ü", "A%C3%B1o%20%C3%BC"},
    };
    // Letters, digits and "-", "_", ".", "~" pass through; other bytes of the UTF-8 form become
    // %XX, so "ñ" turns into %C3%B1. A space is %20 and a real plus is %2B, which keeps the two
    // apart for servers that read "+" as a space.
    for (const Case &c : cases)
        EXPECT_EQ(encode(QString::fromUtf8(c.value)), QByteArray(c.encoded)) << c.value;

    // No parameters give no question mark either, so a caller can append the result to a path
    // unconditionally.
    EXPECT_EQ(query({}), "");
    EXPECT_EQ(query({{"page", "2"}, {"search", "a&b #c"}}), "?page=2&search=a%26b%20%23c");
    EXPECT_EQ(formBody({{"username", "ana maría"}, {"password", "p+w&d="}}),
              "username=ana%20mar%C3%ADa&password=p%2Bw%26d%3D");
}

TEST(HttpEncoding, FileNameIsTheLastPathSegment)
{
    EXPECT_EQ(fileNameOf("/home/ana/photos/front.jpg"), "front.jpg");
    EXPECT_EQ(fileNameOf("photos/2024/side.png"), "side.png");
    EXPECT_EQ(fileNameOf("back.jpg"), "back.jpg");
    EXPECT_EQ(fileNameOf("folder/"), "");
}

TEST(HttpClient, EncodedTargetArrivesUnchanged)
{
    RecordingServer server;
    // The slash inside the value has to stay %2F. If it were decoded on the way, "ana / b+c" would
    // split into two path segments and reach another route.
    run(get(server, "/wp-json/trevalo/v2/getUser/" + encode("ana / b+c") + query({{"q", "x&y#z"}})));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.last().requestLine(), "GET /wp-json/trevalo/v2/getUser/ana%20%2F%20b%2Bc?q=x%26y%23z");
}

TEST(HttpClient, RepliesAreDecodedByTheirCharset)
{
    RecordingServer server;
    const QByteArray utf8 = QString::fromUtf8("\"Año\"").toUtf8();
    server.reply(200, utf8, "application/json; charset=UTF-8");
    // The hex escape ends at "o" because that is no hex digit. A letter from a to f in its place
    // would be swallowed into the escape.
    server.reply(200, QByteArray("\"A\xf1o\""), "application/json; charset=iso-8859-1");
    server.reply(200, QByteArray("\"A\xf1o\""), "application/json"); // no charset: Latin-1
    // The mismatch is deliberate: 0xF1 opens a four-byte UTF-8 sequence, and "o" cannot continue
    // it. The loop below uses up the first three replies, which leaves this one for the last
    // request.
    server.reply(200, QByteArray("\"A\xf1o\""), "application/json; charset=\"utf-8\"");
    for (int i = 0; i < 3; ++i) {
        const Reply reply = run(get(server, "/x"));
        EXPECT_EQ(reply.status, 200);
        // Text comes out of json() as UTF-8 whatever the wire used, so the single Latin-1 byte F1
        // is expected here as C3 B1.
        EXPECT_EQ(reply.json().get<std::string>(), "A\xc3\xb1o") << i;
    }
    // Bytes that are not valid in the named charset make the reply unreadable.
    const Reply broken = run(get(server, "/x"));
    // The request itself succeeds; decoding happens in json(), and that is where the error
    // appears.
    EXPECT_THROW(broken.json(), ApiError);
}

TEST(HttpClient, AnyStatusIsAReplyButNoConnectionIsAnError)
{
    RecordingServer server;
    server.reply(500, "{\"code\":\"boom\"}");
    server.reply(201, "not json");
    const Reply failed = run(get(server, "/x"));
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.json()["code"], "boom");
    const Reply created = run(get(server, "/x"));
    EXPECT_EQ(created.status, 201);
    EXPECT_THROW(created.json(), ApiError);

    Request closed;
    // With no listener on the port there is no status to report, so this surfaces as an exception
    // and not as a Reply.
    closed.url = "http://127.0.0.1:" + QByteArray::number(RecordingServer::closedPort()) + "/x";
    EXPECT_THROW(run(closed), NetworkError);
}

TEST(HttpClient, TimeOutAbortsTheWait)
{
    // The limit's timer is never deleted inside its own timeout().
    trevalo::testing::SelfDeletingTimers timers;
    RecordingServer server;
    server.reply({200, "{}", "application/json", 3000});
    Request slow = get(server, "/slow");
    slow.timeout = std::chrono::milliseconds(200);
    EXPECT_THROW(run(slow), NetworkError);

    // A request that sets no limit has one all the same.
    EXPECT_EQ(defaultReplyLimit(), std::chrono::seconds(30));
    // The default is shared by later requests in this process, so it must be put back below or
    // following tests would run with a 200 ms limit. The EXPECT checks in between do not leave the
    // function, so the restoring line is reached even when one fails.
    setDefaultReplyLimit(std::chrono::milliseconds(200));
    server.reply({200, "{}", "application/json", 3000});
    EXPECT_THROW(run(get(server, "/unanswered")), NetworkError);
    setDefaultReplyLimit(std::chrono::seconds(30));
    EXPECT_EQ(timers.count(), 0);
}

TEST(HttpClient, BodiesOfEachKind)
{
    RecordingServer server;

    Request json = get(server, "/json");
    json.verb = Verb::Post;
    json.headers = {{"Content-Type", "application/json"}};
    json.bodyKind = Request::BodyKind::Json;
    // The keys are deliberately out of alphabetical order and 80.0 is a whole number: the body
    // must keep insertion order and must not shorten the number to 80.
    json.json = Json{{"b", 1}, {"a", 80.0}, {"t", "x"}};
    run(json);
    EXPECT_EQ(server.last().requestLine(), "POST /json");
    EXPECT_EQ(server.last().body, R"({"b":1,"a":80.0,"t":"x"})");
    EXPECT_EQ(server.last().header("Content-Type"), "application/json");

    Request form = get(server, "/form");
    form.verb = Verb::Put;
    form.bodyKind = Request::BodyKind::Form;
    form.fields = {{"user_trainer_name", "ana b"}};
    run(form);
    EXPECT_EQ(server.last().requestLine(), "PUT /form");
    EXPECT_EQ(server.last().body, "user_trainer_name=ana%20b");
    // The form request sets no Content-Type of its own, so the client has to supply it from the
    // body kind.
    EXPECT_TRUE(server.last().header("Content-Type").startsWith("application/x-www-form-urlencoded"));

    Request del = get(server, "/del");
    del.verb = Verb::Delete;
    run(del);
    EXPECT_EQ(server.last().requestLine(), "DELETE /del");
    EXPECT_TRUE(server.last().body.isEmpty());
}

TEST(HttpClient, MultipartSendsTextFieldsThenFiles)
{
    QTemporaryDir dir;
    // A raw quote would end the filename parameter early in the part's header, so the quotes are
    // expected on the wire as %22.
    const QString photo = dir.filePath(QStringLiteral("front \"1\".jpg"));
    {
        QFile f(photo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The explicit length carries the data past the embedded zero byte; a length taken from
        // the C string would stop after six bytes.
        f.write(QByteArray("\x89PNG\r\n\0binary", 12));
    }
    RecordingServer server;
    Request multipart = get(server, "/check");
    multipart.verb = Verb::Post;
    multipart.bodyKind = Request::BodyKind::Multipart;
    multipart.fields = {{"post_id", "0"}, {"check_photos", "[]"}};
    multipart.files = {{"check_photos[]", photo}};
    run(multipart);

    const auto &r = server.last();
    EXPECT_TRUE(r.header("Content-Type").startsWith("multipart/form-data; boundary="));
    const QByteArray body = r.body;
    const qsizetype id = body.indexOf("name=\"post_id\"");
    // The closing quote in the pattern matters: without it the search could also match the file
    // part, whose name is "check_photos[]".
    const qsizetype photos = body.indexOf("name=\"check_photos\"");
    const qsizetype file = body.indexOf("name=\"check_photos[]\"; filename=\"front %221%22.jpg\"");
    // indexOf gives -1 for a missing part. Once the first position is known to be 0 or more, the
    // increasing order checked below also proves that the later parts are present.
    EXPECT_GE(id, 0);
    EXPECT_GT(photos, id);
    EXPECT_GT(file, photos);
    EXPECT_GE(body.indexOf(QByteArray("\x89PNG\r\n\0binary", 12)), file);
    EXPECT_EQ(body.count("Content-Type: application/octet-stream"), 1);
    EXPECT_EQ(body.count("Content-Type"), 1); // text fields carry none

    Request missing = multipart;
    missing.files = {{"check_photos[]", dir.filePath("gone.jpg")}};
    // Forgets the successful upload above, so that an empty list afterwards proves the missing
    // file was noticed before anything was sent.
    server.clear();
    EXPECT_THROW(run(missing), ApiError);
    EXPECT_TRUE(server.requests().empty()); // nothing sent
}

// A request given up on while its multipart body is still being sent: the
// network thread goes on asking for the body after the wait has ended, so the
// body must outlive the call. A sink reads the upload a piece at a time and
// never answers.
TEST(HttpClient, MultipartGivenUpOnMidUploadLeavesTheBodyToTheNetworkThread)
{
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.bin"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(48 * 1024 * 1024, 'x'));
    }
    QTcpServer sink;
    ASSERT_TRUE(sink.listen(QHostAddress::LocalHost, 0));
    // The sockets belong to the server and can go away between ticks. A QPointer then reads as
    // null and the drain skips it.
    std::vector<QPointer<QTcpSocket>> peers;
    QObject::connect(&sink, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *peer = sink.nextPendingConnection())
            peers.emplace_back(peer);
    });
    // Declared after the peer list so that it is destroyed first and its callback cannot run on a
    // list that is gone.
    QTimer drain;
    QObject::connect(&drain, &QTimer::timeout, [&] {
        for (const QPointer<QTcpSocket> &peer : peers)
            if (peer)
                peer->read(256 * 1024);
    });
    drain.start(2);

    // Several limits make the wait end at different points of the upload.
    for (const int limitMs : {50, 150, 400}) {
        SCOPED_TRACE(limitMs);
        Request upload;
        upload.url = "http://127.0.0.1:" + QByteArray::number(sink.serverPort()) + "/upload";
        upload.verb = Verb::Post;
        upload.bodyKind = Request::BodyKind::Multipart;
        upload.fields = {{"user_description", "kept"}};
        upload.files = {{"new_avatar", big}};
        upload.timeout = std::chrono::milliseconds(limitMs);
        EXPECT_THROW(run(upload), NetworkError);
        // The network thread's pending requests for more of the body arrive now.
        QElapsedTimer settling;
        settling.start();
        // Events are processed for 300 ms because a plain sleep would leave queued calls to this
        // thread undelivered, and a body freed too early would go unnoticed.
        while (settling.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

namespace {

// Equals 1073741824, the number written out in the Content-Length of the first oversized case;
// change them together.
constexpr qint64 kGiB = qint64(1) << 30;

// The zlib stream of a body (what "Content-Encoding: deflate" carries).
QByteArray deflated(const QByteArray &body)
{
    // qCompress puts a four-byte length in front of the zlib data. HTTP knows nothing of that
    // prefix, so it is cut off.
    return qCompress(body, 9).mid(4);
}

} // namespace

// A reply larger than its kind allows is given up on while it arrives, by
// its declared length or by what has come (decompressed): a 1 GiB answer
// costs the client a few megabytes at most and the request fails with
// ReplyTooLarge. A packed body Qt itself refuses to unpack is a failure too,
// never an empty success.
TEST(HttpClient, RepliesPastTheirBoundAreGivenUpOnAsTheyArrive)
{
    const QByteArray spaces(64 * 1024, ' ');
    // Deflate shrinks a run of one character by up to about a thousand times, so these 8 MiB
    // travel as a few kilobytes. A bound on received bytes alone would let them through; the
    // unpacked size has to be counted.
    const QByteArray eightMiB(8 * 1024 * 1024, '0');
    const QByteArray sixtyFourMiB(64 * 1024 * 1024, '0');
    const QByteArray packed = "Content-Type: application/json\r\nContent-Encoding: deflate\r\n";
    const struct Case {
        const char *what;
        HostileBackend::Answer answer;
        bool tooLarge; // else any failure of the request
    } cases[] = {
        {"1 GiB declared", {"Content-Type: application/json\r\nContent-Length: 1073741824\r\n", spaces, kGiB}, true},
        {"1 GiB sent without a length", {"Content-Type: application/json\r\n", spaces, kGiB}, true},
        {"8 MiB packed into a small body", {packed, deflated(eightMiB), deflated(eightMiB).size()}, true},
        {"64 MiB packed into a small body", {packed, deflated(sixtyFourMiB), deflated(sixtyFourMiB).size()}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HostileBackend backend({{"/status", c.answer}});
        ASSERT_TRUE(backend.listening());
        Request request;
        request.url = backend.baseUrl() + "/status";
        request.maxReplyBytes = kRecordReplyBytes;
        if (c.tooLarge)
            EXPECT_THROW(run(request), ReplyTooLarge);
        else
            EXPECT_THROW(run(request), ApiError);
        // Waits for the backend to finish with the request before its byte count is read, as the
        // client may have given up while the backend was still writing.
        EXPECT_TRUE(trevalo::testing::waitUntil([&] { return backend.answered("/status") >= 1; }, 30000));
        // The margin of 104857600 bytes is about a tenth of the full answer. It leaves room for
        // data already in socket buffers when the client stops reading.
        EXPECT_LT(backend.written("/status"), qint64(100) << 20) << "read on long after the bound";
    }
}

TEST(HttpClient, EachKindOfReplyHasItsOwnBound)
{
    RecordingServer server;
    // The quotes make the body a valid JSON string of 2097154 bytes, a size between the record
    // bound and the list bound.
    const QByteArray twoMiB = '"' + QByteArray(2 * 1024 * 1024, 'x') + '"';
    for (const auto &[bound, fits] : std::vector<std::pair<qint64, bool>>{
             {kRecordReplyBytes, false}, {kListReplyBytes, true}, {kCatalogueReplyBytes, true}}) {
        SCOPED_TRACE(bound);
        server.reply(200, twoMiB);
        Request request = get(server, "/list");
        request.maxReplyBytes = bound;
        if (fits)
            EXPECT_EQ(run(request).body, twoMiB);
        else
            EXPECT_THROW(run(request), ReplyTooLarge);
    }
    EXPECT_EQ(Request().maxReplyBytes, kRecordReplyBytes) << "a request is a record unless it says otherwise";
    EXPECT_LT(kCatalogueReplyBytes, qint64(100) << 20);
}

// A reply nested deeper than any record is an unreadable reply: the request
// fails with its error and the process lives on.
TEST(HttpClient, DeepRepliesAreUnreadableNotFatal)
{
    RecordingServer server;
    // Each bracket is one more level, so a parser that recurses without a limit could exhaust the
    // stack. The text is about 400 kB and stays within the default size bound, so depth alone is
    // what fails.
    const QByteArray deep = R"({"version":"1","status":)" + QByteArray(200000, '[') + QByteArray(200000, ']') + "}";
    server.reply(200, deep);
    const Reply reply = run(get(server, "/wp-json/custom/v1/status"));
    // Written out by hand because the message is checked too; ADD_FAILURE covers the case where
    // json() returns normally.
    try {
        reply.json();
        ADD_FAILURE() << "read";
    } catch (const ApiError &e) {
        EXPECT_EQ(e.message(), "The reply is not JSON: nested deeper than 64 levels");
    }
    server.reply(200, R"({"version":"1"})");
    EXPECT_EQ(run(get(server, "/wp-json/custom/v1/status")).json()["version"], "1");
}

} // namespace test_http_client
