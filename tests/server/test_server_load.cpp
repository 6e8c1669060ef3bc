// Load from many requests at once: answers keep the order of a connection's
// requests, bodies held in memory are bounded before they are read, and
// neither pictures nor a client's own sign-ins hold up other sign-ins.
#include "server/server_fixture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include <unistd.h>

#include <iterator>

namespace test_server_load {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

struct Answer {
    int status = 0;
    QByteArray head;
    QByteArray body;
};

// One connection from a chosen loopback address, with the answers it got.
struct Connection {
    std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>();
    QByteArray buffer;
    std::vector<Answer> answers;
    int firstArrived = -1; // when its first answer came, among all connections
    bool closed = false;
};

// The processor time a process has used so far, in seconds.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

class ServerLoad : public ServerTest {
protected:
    std::unique_ptr<Connection> open(const char *from = "127.0.0.1")
    {
        auto c = std::make_unique<Connection>();
        const QUrl base(server_->baseUrl());
        EXPECT_TRUE(c->socket->bind(QHostAddress(QLatin1String(from)), 0)) << from;
        c->socket->connectToHost(base.host(), quint16(base.port()));
        EXPECT_TRUE(c->socket->waitForConnected(5000)) << from;
        return c;
    }

    static void send(Connection &c, const QByteArray &bytes)
    {
        c.socket->write(bytes);
        c.socket->flush();
    }

    // Reads until every connection has `want` answers or is closed, or
    // timeoutMs pass.
    void pump(const std::vector<Connection *> &connections, std::size_t want = 1, int timeoutMs = 15000)
    {
        QElapsedTimer timer;
        timer.start();
        auto done = [want](const Connection *c) { return c->closed || c->answers.size() >= want; };
        while (timer.elapsed() < timeoutMs && !std::all_of(connections.begin(), connections.end(), done)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            for (Connection *c : connections) {
                c->buffer += c->socket->readAll();
                while (true) {
                    const qsizetype headEnd = c->buffer.indexOf("\r\n\r\n");
                    if (headEnd < 0)
                        break;
                    static const QRegularExpression length(QStringLiteral("(?i)\r\ncontent-length: *([0-9]+)"));
                    const auto match = length.match(QString::fromLatin1(c->buffer.left(headEnd)));
                    const qsizetype size = match.hasMatch() ? match.captured(1).toLongLong() : 0;
                    if (c->buffer.size() < headEnd + 4 + size)
                        break;
                    Answer a{c->buffer.split(' ').value(1).toInt(), c->buffer.left(headEnd), c->buffer.mid(headEnd + 4, size)};
                    c->buffer.remove(0, headEnd + 4 + size);
                    c->answers.push_back(std::move(a));
                    if (c->firstArrived < 0)
                        c->firstArrived = arrived_++;
                }
                if (c->socket->state() == QAbstractSocket::UnconnectedState)
                    c->closed = true;
            }
        }
    }

    // Waits for an answer on a connection of its own: the server has read
    // what was written before.
    void barrier()
    {
        auto c = open();
        send(*c, "GET /wp-json/custom/v1/status HTTP/1.1\r\nHost: x\r\n\r\n");
        pump({c.get()});
        ASSERT_EQ(c->answers.size(), 1u);
    }

    QByteArray signInRequest(const QString &role, const QString &password) const
    {
        const QByteArray body = "username=" + http::encode(user(role)) + "&password=" + http::encode(password);
        return "POST /wp-json/jwt-auth/v1/token HTTP/1.1\r\nHost: x\r\n"
               "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }
    QByteArray signInRequest(const QString &role) const { return signInRequest(role, password(role)); }

    static QByteArray post(const QByteArray &path, const QByteArray &token, const QByteArray &type, const QByteArray &body)
    {
        return "POST " + path + " HTTP/1.1\r\nHost: x\r\n" +
               (token.isEmpty() ? QByteArray() : "Authorization: Bearer " + token + "\r\n") + "Content-Type: " + type +
               "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }
    // The head of a request whose body is `length` bytes; the body is sent apart.
    static QByteArray head(const QByteArray &path, const QByteArray &token, qint64 length)
    {
        return post(path, token, kMultipartType, QByteArray()).replace("Content-Length: 0",
                                                                       "Content-Length: " + QByteArray::number(length));
    }

    int arrived_ = 0;
};

TEST_F(ServerLoad, AnswersOnOneConnectionFollowTheOrderOfItsRequests)
{
    const QByteArray token = tokenOf(QStringLiteral("customer"));
    const QByteArray status = "GET /wp-json/custom/v1/status HTTP/1.1\r\nHost: x\r\n\r\n";
    struct Case {
        QByteArray request;
        int status;
        QByteArray bodyHas;
    };
    // Answers that take work off the event loop between those that do not.
    const std::vector<Case> cases = {
        {signInRequest(QStringLiteral("trainer")), 200, "\"token\""},
        {status, 200, "\"status\""},
        {signInRequest(QStringLiteral("customer"), QStringLiteral("adivina1")), 403, "incorrect_password"},
        {"GET /wp-json/wp/v2/users/me HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token + "\r\n\r\n", 200,
         "\"username\""},
        {"GET /wp-json/no/such/route HTTP/1.1\r\nHost: x\r\n\r\n", 404, "no_route"},
        {post("/wp-json/custom/v1/check", token, kMultipartType,
              multipartBody({{"post_title", "en orden"}}, {{"check_photos[]", pngBytes()}})),
         200, "\"post_id\""},
        {status, 200, "\"status\""},
    };
    QByteArray pipelined;
    for (const Case &c : cases)
        pipelined += c.request;
    auto c = open();
    send(*c, pipelined);
    pump({c.get()}, cases.size());
    ASSERT_EQ(c->answers.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(c->answers[i].status, cases[i].status) << i << ": " << c->answers[i].body.left(200).toStdString();
        EXPECT_TRUE(c->answers[i].body.contains(cases[i].bodyHas)) << i << ": " << c->answers[i].body.left(200).toStdString();
    }
}

TEST_F(ServerLoad, BodiesWithoutAValidTokenAreRefusedBeforeTheyAreRead)
{
    const QByteArray token = tokenOf(QStringLiteral("customer"));
    const qint64 upload = (qint64(10) << 20) - 1;
    struct Case {
        QByteArray path;
        QByteArray token;
        qint64 length;
    };
    // Each declares its body and sends only the start of it.
    const std::vector<Case> cases = {
        {"/wp-json/custom/v1/check", "", upload},
        {"/wp-json/custom/v1/check", "not.a.token", upload},
        {"/wp-json/custom/v1/check", token + "x", upload},
        {"/wp-json/trevalo/v2/updateUser/" + user(QStringLiteral("customer")).toUtf8(), "", upload},
        {"/wp-json/custom/v1/training", "", 500000},
    };
    std::vector<std::unique_ptr<Connection>> connections;
    for (const Case &c : cases) {
        connections.push_back(open());
        send(*connections.back(), head(c.path, c.token, c.length) + "--XyZ\r\n" + QByteArray(1000, 'a'));
    }
    std::vector<Connection *> all;
    for (auto &c : connections)
        all.push_back(c.get());
    pump(all);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ASSERT_EQ(connections[i]->answers.size(), 1u) << i;
        EXPECT_EQ(connections[i]->answers[0].status, 401) << i;
        EXPECT_TRUE(connections[i]->answers[0].body.contains("not_signed_in")) << i;
    }
    // With the token the same head waits for its body, and a public route
    // takes a body without one.
    auto withToken = open();
    send(*withToken, head("/wp-json/custom/v1/check", token, 100000) + "--XyZ\r\n");
    auto publicRoute = open();
    send(*publicRoute, signInRequest(QStringLiteral("trainer")));
    pump({publicRoute.get()});
    ASSERT_EQ(publicRoute->answers.size(), 1u);
    EXPECT_EQ(publicRoute->answers[0].status, 200);
    pump({withToken.get()}, 1, 300);
    EXPECT_TRUE(withToken->answers.empty());
}

TEST_F(ServerLoad, BodiesHeldAtOnceAreBoundedInAllAndPerClient)
{
    restartWith({{"server/max_buffered_body_bytes", 3 << 20}, {"server/max_buffered_body_bytes_per_client", 2 << 20}});
    const QByteArray token = tokenOf(QStringLiteral("customer"));
    const QByteArray path = "/wp-json/custom/v1/check";
    // A title too long to take: answered 400 once the whole body is read.
    auto body = [](qint64 size) {
        const QByteArray frame = multipartBody({{"post_title", ""}});
        return multipartBody({{"post_title", QByteArray(size - frame.size(), 'a')}});
    };
    const QByteArray a = body(3 << 19), c = body(1 << 20), e = body(1 << 20);

    // Bodies count as they arrive: each is sent but for its last bytes.
    auto held = [](const QByteArray &body) { return body.left(body.size() - 10); };
    auto rest = [](const QByteArray &body) { return body.right(10); };

    // 1.5 MiB from one address.
    auto first = open("127.0.0.2");
    send(*first, head(path, token, a.size()) + held(a));
    barrier();
    // Past the address's share: 429, whatever is left in all.
    auto second = open("127.0.0.2");
    send(*second, head(path, token, c.size()) + held(c));
    // Another address fits.
    auto third = open("127.0.0.3");
    send(*third, head(path, token, c.size()) + held(c));
    pump({second.get()});
    barrier();
    // Past what the server holds in all: 503.
    auto fourth = open("127.0.0.4");
    send(*fourth, head(path, token, e.size()) + held(e));
    pump({fourth.get()});
    ASSERT_EQ(second->answers.size(), 1u);
    EXPECT_EQ(second->answers[0].status, 429);
    EXPECT_TRUE(second->answers[0].head.contains("Retry-After: "));
    ASSERT_EQ(fourth->answers.size(), 1u);
    EXPECT_EQ(fourth->answers[0].status, 503);
    EXPECT_TRUE(fourth->answers[0].head.contains("Retry-After: "));
    // Requests without a body, and small bodies such as a sign-in, still go
    // through.
    auto plain = open("127.0.0.4");
    send(*plain, "GET /wp-json/custom/v1/status HTTP/1.1\r\nHost: x\r\n\r\n");
    auto signIn = open("127.0.0.5");
    send(*signIn, signInRequest(QStringLiteral("trainer")));
    pump({plain.get(), signIn.get()});
    for (Connection *done : {plain.get(), signIn.get()}) {
        ASSERT_EQ(done->answers.size(), 1u);
        EXPECT_EQ(done->answers[0].status, 200) << done->answers[0].body.toStdString();
    }

    // Once a held body is answered, its room is free again.
    send(*first, rest(a));
    pump({first.get()});
    ASSERT_EQ(first->answers.size(), 1u);
    EXPECT_EQ(first->answers[0].status, 400);
    auto fifth = open("127.0.0.4");
    send(*fifth, head(path, token, e.size()) + e);
    send(*third, rest(c));
    pump({fifth.get(), third.get()});
    for (Connection *done : {fifth.get(), third.get()}) {
        ASSERT_EQ(done->answers.size(), 1u);
        EXPECT_EQ(done->answers[0].status, 400) << done->answers[0].body.toStdString();
    }
}

TEST_F(ServerLoad, RightPasswordsAreNotRefusedForSignInsInFlightFromTheSameClient)
{
    restartWith({{"limits/sign_in_failures_per_client", 3}, {"limits/sign_in_window_seconds", 3600}});
    std::vector<std::unique_ptr<Connection>> connections;
    std::vector<Connection *> all;
    for (int i = 0; i < 10; ++i) {
        connections.push_back(open());
        all.push_back(connections.back().get());
        send(*connections.back(), signInRequest(i % 2 ? QStringLiteral("trainer") : QStringLiteral("customer")));
    }
    pump(all, 1, 60000);
    for (std::size_t i = 0; i < connections.size(); ++i) {
        ASSERT_EQ(connections[i]->answers.size(), 1u) << i;
        EXPECT_EQ(connections[i]->answers[0].status, 200) << i << ": " << connections[i]->answers[0].body.toStdString();
    }
}

TEST_F(ServerLoad, PastTheWaitingBoundSignInsAreAnsweredBusyAndNeverLimited)
{
    restartWith({{"limits/sign_in_failures_per_client", 3},
                 {"limits/sign_in_window_seconds", 3600},
                 {"server/password_checks_waiting", 1}});
    std::vector<std::unique_ptr<Connection>> connections;
    std::vector<Connection *> all;
    for (int i = 0; i < 20; ++i) {
        connections.push_back(open());
        all.push_back(connections.back().get());
        send(*connections.back(), signInRequest(QStringLiteral("customer")));
    }
    pump(all, 1, 60000);
    int signedIn = 0, busy = 0;
    for (std::size_t i = 0; i < connections.size(); ++i) {
        ASSERT_EQ(connections[i]->answers.size(), 1u) << i;
        const Answer &answer = connections[i]->answers[0];
        signedIn += answer.status == 200;
        if (answer.status == 503) {
            ++busy;
            EXPECT_TRUE(answer.head.contains("Retry-After: ")) << i;
        }
        EXPECT_TRUE(answer.status == 200 || answer.status == 503) << i << ": " << answer.status;
    }
    // One checked and one waiting at least; twenty sent at once do not all fit.
    EXPECT_GE(signedIn, 2);
    EXPECT_GE(busy, 1);
    auto after = open();
    send(*after, signInRequest(QStringLiteral("customer")));
    pump({after.get()});
    ASSERT_EQ(after->answers.size(), 1u);
    EXPECT_EQ(after->answers[0].status, 200);
}

TEST_F(ServerLoad, WrongSignInsFromManyAddressesLeaveRoomForAnotherClientsSignIn)
{
    // 64 addresses with six wrong sign-ins in flight each: more than the
    // password queue holds in all.
    std::vector<std::unique_ptr<Connection>> attack;
    std::vector<Connection *> all;
    for (int address = 1; address <= 64; ++address) {
        const QByteArray from = "127.0.2." + QByteArray::number(address);
        for (int i = 0; i < 6; ++i) {
            attack.push_back(open(from.constData()));
            all.push_back(attack.back().get());
            send(*attack.back(), signInRequest(QStringLiteral("trainer"), QStringLiteral("adivina%1").arg(i)));
        }
    }
    barrier();
    QElapsedTimer timer;
    timer.start();
    auto signIn = open("127.0.3.1");
    send(*signIn, signInRequest(QStringLiteral("customer")));
    // The attack's answers are read meanwhile, so that their order is kept.
    all.push_back(signIn.get());
    while (signIn->answers.empty() && timer.elapsed() < 120000)
        pump(all, 1, 20);
    all.pop_back();
    ASSERT_EQ(signIn->answers.size(), 1u);
    EXPECT_EQ(signIn->answers[0].status, 200) << signIn->answers[0].body.toStdString();
    // It went before the checks the attack had waiting: most of them are
    // answered after it, where a queue in order of arrival would have answered
    // them all first. (How soon it is answered is measured in bench/.)
    auto checked = [&attack](auto &&when) {
        return std::count_if(attack.begin(), attack.end(), [&when](const auto &c) {
            return !c->answers.empty() && c->answers[0].status == 403 && when(*c);
        });
    };
    const auto before = checked([&signIn](const auto &c) { return c.firstArrived < signIn->firstArrived; });
    auto checkedLater = [&] { return checked([&signIn](const auto &c) { return c.firstArrived > signIn->firstArrived; }); };
    auto waiting = [&attack] {
        return std::any_of(attack.begin(), attack.end(), [](const auto &c) { return c->answers.empty() && !c->closed; });
    };
    timer.restart();
    while (checkedLater() <= before && waiting() && timer.elapsed() < 300000)
        pump(all, 1, 50);
    const auto later = checkedLater();
    EXPECT_GT(later, before) << before << " checked before the sign-in, " << later << " after";
    for (const auto &c : attack) {
        if (!c->answers.empty()) {
            EXPECT_TRUE(c->answers[0].status == 403 || c->answers[0].status == 503) << c->answers[0].status;
        }
    }
}

TEST_F(ServerLoad, BodiesHeldBackFromManyAddressesDoNotRefuseAnotherClientsSignIn)
{
    // The held bodies trickle in just fast enough to stay, however long a
    // busy machine takes over the sign-in.
    restartWith({{"server/min_body_bytes_per_second", 1}});
    std::vector<std::unique_ptr<Connection>> held;
    QElapsedTimer trickle;
    trickle.start();
    auto keepHolding = [&held, &trickle] {
        if (trickle.elapsed() < 1000)
            return;
        for (const auto &c : held)
            if (!c->closed && c->answers.empty())
                send(*c, "aaaaaaaa");
        trickle.restart();
    };
    // Six addresses with 24 connections each declare a 1 MiB body to the
    // sign-in route and send the start of it: more than the server holds in
    // all, were it reserved from what is declared.
    for (int address = 1; address <= 6; ++address) {
        const QByteArray from = "127.0.4." + QByteArray::number(address);
        for (int i = 0; i < 24; ++i) {
            held.push_back(open(from.constData()));
            send(*held.back(), "POST /wp-json/jwt-auth/v1/token HTTP/1.1\r\nHost: x\r\n"
                               "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 1048576\r\n\r\n"
                               "uaaaaaaa");
            keepHolding();
        }
    }
    barrier();
    std::vector<Connection *> all;
    for (auto &c : held)
        all.push_back(c.get());
    auto signIn = open("127.0.5.1");
    send(*signIn, signInRequest(QStringLiteral("customer")));
    all.push_back(signIn.get());
    QElapsedTimer timer;
    timer.start();
    while (signIn->answers.empty() && !signIn->closed && timer.elapsed() < 120000) {
        pump(all, 1, 20);
        keepHolding();
    }
    all.pop_back();
    ASSERT_EQ(signIn->answers.size(), 1u);
    EXPECT_EQ(signIn->answers[0].status, 200) << signIn->answers[0].body.toStdString();
    // It did not wait for room that the held bodies would free: they were
    // all still held when it was answered. (How soon: see bench/.)
    for (const auto &c : held)
        EXPECT_TRUE(c->answers.empty() && !c->closed) << (c->answers.empty() ? 0 : c->answers[0].status);
    // Once they stop, the held bodies are refused for their slowness alone,
    // never for what they declared.
    pump(all, 1, 60000);
    for (const auto &c : held) {
        ASSERT_FALSE(c->answers.empty());
        EXPECT_EQ(c->answers[0].status, 408);
    }
}

TEST_F(ServerLoad, BodiesSentTooSlowlyAreRefused)
{
    struct Case {
        const char *what;
        qint64 chunk; // sent every half second
        bool refused;
    };
    const std::vector<Case> cases = {
        {"a byte at a time", 1, true},
        {"8 KiB at a time", 8192, false},
    };
    // The body of a sign-in that is not a form: 400 once it is all there.
    const qint64 length = 100000;
    std::vector<std::unique_ptr<Connection>> connections;
    std::vector<Connection *> all;
    std::vector<qint64> sent(cases.size(), 0);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        connections.push_back(open());
        all.push_back(connections.back().get());
        send(*connections.back(), "POST /wp-json/jwt-auth/v1/token HTTP/1.1\r\nHost: x\r\n"
                                  "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                      QByteArray::number(length) + "\r\n\r\n");
    }
    auto over = [](const Connection *c) { return c->closed || !c->answers.empty(); };
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000 && !std::all_of(all.begin(), all.end(), over)) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            if (over(all[i]) || sent[i] >= length)
                continue;
            const qint64 n = std::min(cases[i].chunk, length - sent[i]);
            send(*all[i], QByteArray(n, 'a'));
            sent[i] += n;
        }
        pump(all, 1, 500);
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ASSERT_EQ(all[i]->answers.size(), 1u) << cases[i].what;
        if (cases[i].refused) {
            EXPECT_EQ(all[i]->answers[0].status, 408) << cases[i].what;
            EXPECT_LT(sent[i], length) << cases[i].what;
        } else {
            EXPECT_EQ(all[i]->answers[0].status, 400) << cases[i].what;
            EXPECT_EQ(sent[i], length) << cases[i].what;
        }
    }
}

TEST_F(ServerLoad, ConnectionsAreCappedPerAddress)
{
    restartWith({{"server/max_connections_per_client", 8}});
    std::vector<std::unique_ptr<Connection>> connections;
    std::vector<Connection *> all;
    for (int i = 0; i < 10; ++i) {
        connections.push_back(open("127.0.6.1"));
        all.push_back(connections.back().get());
    }
    pump(all, 1, 2000);
    int refused = 0;
    for (const auto &c : connections) {
        if (!c->answers.empty()) {
            ++refused;
            EXPECT_EQ(c->answers[0].status, 429);
            EXPECT_TRUE(c->answers[0].head.contains("Retry-After: "));
        }
    }
    EXPECT_EQ(refused, 2);
    // The connections kept work, and another address is not held back.
    std::vector<Connection *> kept;
    std::copy_if(all.begin(), all.end(), std::back_inserter(kept), [](const Connection *c) { return c->answers.empty(); });
    ASSERT_EQ(kept.size(), 8u);
    auto other = open("127.0.6.2");
    for (Connection *c : {kept[0], other.get()}) {
        send(*c, "GET /wp-json/custom/v1/status HTTP/1.1\r\nHost: x\r\n\r\n");
        pump({c}, 1);
        ASSERT_EQ(c->answers.size(), 1u);
        EXPECT_EQ(c->answers[0].status, 200);
    }
    // Connections that close leave room for others.
    kept[1]->socket->abort();
    kept[2]->socket->abort();
    QElapsedTimer timer;
    timer.start();
    int status = 0;
    while (status != 200 && timer.elapsed() < 10000) {
        auto again = open("127.0.6.1");
        send(*again, "GET /wp-json/custom/v1/status HTTP/1.1\r\nHost: x\r\n\r\n");
        pump({again.get()});
        status = again->answers.empty() ? 0 : again->answers[0].status;
    }
    EXPECT_EQ(status, 200);
}

// A PNG of one colour at the largest size a picture is taken at.
QByteArray largestPng(const QColor &colour)
{
    QImage big(5000, 5000, QImage::Format_RGB32);
    big.fill(colour);
    QByteArray picture;
    QBuffer buffer(&picture);
    buffer.open(QIODevice::WriteOnly);
    if (!big.save(&buffer, "PNG"))
        return {};
    return picture;
}

TEST_F(ServerLoad, PictureWorkStopsWhenItsClientsHaveLeft)
{
    // Checks with twelve large pictures each from a few addresses: far
    // more work than is done by the time their clients leave. The work is
    // judged in the server's CPU time, which a busy machine does not stretch.
    const QByteArray picture = largestPng(QColor(200, 60, 30));
    ASSERT_FALSE(picture.isEmpty());
    const QByteArray token = tokenOf(QStringLiteral("customer"));
    const qint64 pid = server_->processId();

    // What one such picture costs, from a check that is answered.
    auto single = open("127.0.7.9");
    const double beforeOne = cpuSeconds(pid);
    ASSERT_GE(beforeOne, 0);
    send(*single, post("/wp-json/custom/v1/check", token, kMultipartType,
                       multipartBody({{"post_title", "una"}}, {{"check_photos[]", picture}})));
    pump({single.get()}, 1, 180000);
    ASSERT_EQ(single->answers.size(), 1u);
    ASSERT_EQ(single->answers[0].status, 200);
    const double onePicture = cpuSeconds(pid) - beforeOne;

    constexpr int kClients = 4, kPictures = 12;
    std::vector<std::pair<QByteArray, QByteArray>> photos(kPictures, {"check_photos[]", picture});
    const QByteArray check = post("/wp-json/custom/v1/check", token, kMultipartType,
                                  multipartBody({{"post_title", "se va"}}, photos));
    const double before = cpuSeconds(pid);
    std::vector<std::unique_ptr<Connection>> checks;
    for (int i = 0; i < kClients; ++i) {
        checks.push_back(open(QByteArray("127.0.7." + QByteArray::number(i + 1)).constData()));
        send(*checks.back(), check);
    }
    // Once the work has begun, the clients leave.
    QElapsedTimer timer;
    timer.start();
    while (cpuSeconds(pid) - before < 1.0 && timer.elapsed() < 120000)
        QThread::msleep(50);
    ASSERT_LT(timer.elapsed(), 120000);
    for (auto &c : checks)
        c->socket->abort();
    const double left = cpuSeconds(pid);
    // The steps under way end (at most one picture per client); after them
    // the server idles.
    auto idleFor = [pid](int ms) {
        const double start = cpuSeconds(pid);
        QThread::msleep(ms);
        return cpuSeconds(pid) - start < 0.05 * ms / 1000.0;
    };
    timer.restart();
    bool idle = false;
    while (!idle && timer.elapsed() < 180000)
        idle = idleFor(1000);
    ASSERT_TRUE(idle) << "still working " << timer.elapsed() << " ms after the clients left";
    // Had the work gone on, most of the kClients * kPictures pictures would
    // have been worked out after they left.
    const double afterLeaving = cpuSeconds(pid) - left;
    EXPECT_LT(afterLeaving, 2 * kClients * onePicture + 1.0)
        << "one picture takes " << onePicture << " s of the server's time";
    // Nothing of theirs was stored, and the server answers.
    const RawReply checksOf =
        raw(http::Verb::Get, "/wp-json/trevalo/v2/checks/" + user(QStringLiteral("customer")).toUtf8(), token);
    EXPECT_EQ(checksOf.status, 200);
    EXPECT_FALSE(checksOf.body.contains("se va")) << checksOf.body.left(300).toStdString();
}

TEST_F(ServerLoad, PicturesBeingDecodedDoNotHoldUpAnotherUsersSignIn)
{
    // As many pictures at the largest size taken as the machine has
    // threads, and one more, each from its own address.
    const QByteArray picture = largestPng(QColor(30, 120, 200));
    ASSERT_FALSE(picture.isEmpty());
    const QByteArray token = tokenOf(QStringLiteral("customer"));
    const QByteArray check =
        post("/wp-json/custom/v1/check", token, kMultipartType,
             multipartBody({{"post_title", "grande"}}, {{"check_photos[]", picture}}));
    std::vector<std::unique_ptr<Connection>> checks;
    std::vector<Connection *> all;
    for (int i = 0; i <= QThread::idealThreadCount(); ++i) {
        checks.push_back(open(QByteArray("127.0.0." + QByteArray::number(10 + i)).constData()));
        all.push_back(checks.back().get());
        send(*checks.back(), check);
    }
    barrier();
    auto signIn = open("127.0.0.2");
    send(*signIn, signInRequest(QStringLiteral("trainer")));
    all.push_back(signIn.get());
    pump(all, 1, 180000);
    ASSERT_EQ(signIn->answers.size(), 1u);
    EXPECT_EQ(signIn->answers[0].status, 200);
    for (std::size_t i = 0; i < checks.size(); ++i) {
        ASSERT_EQ(checks[i]->answers.size(), 1u) << i;
        EXPECT_EQ(checks[i]->answers[0].status, 200) << i;
        // The sign-in came before any picture was done.
        EXPECT_LT(signIn->firstArrived, checks[i]->firstArrived) << i;
    }
}

} // namespace

} // namespace test_server_load
