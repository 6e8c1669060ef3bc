// Load on the stand-in backend: a started trevalo-server on loopback, and
// rounds of parallel feed and list requests from signed-in users. Reports
// requests per second and the requests that did not answer 200. Also the
// time of a password-reset request for a known and an unknown address,
// which should be alike, and of a sign-in while 64 other addresses have six
// wrong sign-ins each in flight, or while 30 send registrations and reset
// requests for one address (the target: within a second). And the time
// to refuse a translation body nested 60,000 or 500,000 deep, or 1,000,000
// arrays never closed, each followed by a request that must still be served
// (the target: each refusal within a second).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

namespace {

constexpr int kParallel = 32; // requests in flight in one round

struct Server {
    QTemporaryDir dir;
    QProcess process;
    QString base;
    std::vector<QByteArray> tokens;
    std::vector<QString> names;
};

QNetworkAccessManager *networkInstance = nullptr;
std::unique_ptr<Server> serverInstance;

QNetworkAccessManager &network()
{
    return *networkInstance;
}

// Waits for the replies, returning how many did not answer 200.
int awaitAll(const std::vector<QNetworkReply *> &replies)
{
    int errors = 0;
    for (QNetworkReply *reply : replies) {
        if (!reply->isFinished()) {
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
        }
        if (reply->error() != QNetworkReply::NoError ||
            reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
            ++errors;
        reply->deleteLater();
    }
    return errors;
}

QNetworkRequest request(const Server &server, const QString &path, const QByteArray &token)
{
    QNetworkRequest r(QUrl(server.base + path));
    r.setRawHeader("Authorization", "Bearer " + token);
    return r;
}

// The server, started once for the whole run, with demo data and 120 more
// public trainings in the feed.
Server *server()
{
    if (!serverInstance) serverInstance = [] {
        auto s = std::make_unique<Server>();
        {
            // Limits well above what the runs below send.
            QDir().mkpath(s->dir.filePath(QStringLiteral("data")));
            QSettings ini(s->dir.filePath(QStringLiteral("data/server.ini")), QSettings::IniFormat);
            for (const char *key : {"limits/reset_requests_per_address", "limits/reset_requests_per_client",
                                    "limits/post_writes_per_user", "limits/sign_in_failures_per_account"})
                ini.setValue(QLatin1String(key), 1000000);
        }
        s->process.start(QStringLiteral(TREVALO_SERVER_PATH),
                         {QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                          QStringLiteral("0"), QStringLiteral("--data"), s->dir.filePath(QStringLiteral("data"))});
        QByteArray out;
        static const QRegularExpression line(QStringLiteral("listening on (http://[0-9.]+:[0-9]+)"));
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 20000 && !line.match(QString::fromUtf8(out)).hasMatch()) {
            s->process.waitForReadyRead(200);
            out += s->process.readAllStandardOutput();
        }
        s->base = line.match(QString::fromUtf8(out)).captured(1);
        if (s->base.isEmpty())
            qFatal("trevalo-server did not start: %s", out.constData());

        const QSettings ini(s->dir.filePath(QStringLiteral("data/server.ini")), QSettings::IniFormat);
        for (const char *role : {"trainer", "customer", "prospect", "official"}) {
            const QString name = ini.value(QStringLiteral("demo/%1_username").arg(QLatin1String(role))).toString();
            QUrlQuery form;
            form.addQueryItem(QStringLiteral("username"), name);
            form.addQueryItem(QStringLiteral("password"),
                              ini.value(QStringLiteral("demo/%1_password").arg(QLatin1String(role))).toString());
            QNetworkRequest r(QUrl(s->base + QStringLiteral("/wp-json/jwt-auth/v1/token")));
            r.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
            QNetworkReply *reply = network().post(r, form.toString(QUrl::FullyEncoded).toUtf8());
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
            const auto body = nlohmann::json::parse(reply->readAll().toStdString());
            s->tokens.push_back(QByteArray::fromStdString(body.at("token").get<std::string>()));
            s->names.push_back(name);
            reply->deleteLater();
        }
        std::vector<QNetworkReply *> writes;
        for (int i = 0; i < 120; ++i) {
            QNetworkRequest r = request(*s, QStringLiteral("/wp-json/custom/v1/training"), s->tokens[3]);
            r.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            const nlohmann::json body{{"training_title", "Rutina " + std::to_string(i)},
                                      {"training_days", {{{"day_name", "Día 1"}, {"exercises", {{{"exercise_id", 1}, {"reps", "10-10"}}}}}}}};
            writes.push_back(network().post(r, QByteArray::fromStdString(body.dump())));
        }
        if (awaitAll(writes) != 0)
            qFatal("could not fill the feed");
        return s;
    }();
    return serverInstance.get();
}

void BM_ParallelFeedAndLists(benchmark::State &state)
{
    Server *s = server();
    const QString paths[] = {
        QStringLiteral("/wp-json/trevalo/v2/social?post_types=training,diet,check"),
        QStringLiteral("/wp-json/trevalo/v2/social?page=2&post_types=training"),
        QStringLiteral("/wp-json/trevalo/v2/trainings/%1?page=1&per_page=10"),
        QStringLiteral("/wp-json/trevalo/v2/checks/%1?page=1&per_page=10"),
        QStringLiteral("/wp-json/trevalo/v2/getUserList?page=1&per_page=48&get_customers=false"),
        QStringLiteral("/wp-json/trevalo/v2/get_notifications?page=1&per_page=20"),
    };
    std::int64_t requests = 0;
    std::int64_t errors = 0;
    for (auto _ : state) {
        std::vector<QNetworkReply *> replies;
        for (int i = 0; i < kParallel; ++i) {
            const std::size_t who = std::size_t(i) % s->tokens.size();
            QString path = paths[i % std::size(paths)];
            if (path.contains(QLatin1String("%1")))
                path = path.arg(s->names[(who + 1) % s->names.size()]);
            replies.push_back(network().get(request(*s, path, s->tokens[who])));
        }
        errors += awaitAll(replies);
        requests += kParallel;
    }
    state.SetItemsProcessed(requests);
    state.counters["requests_per_second"] = benchmark::Counter(double(requests), benchmark::Counter::kIsRate);
    state.counters["errors"] = double(errors);
}
// A bounded run: 60 rounds of 32 parallel requests.
BENCHMARK(BM_ParallelFeedAndLists)->Iterations(60)->UseRealTime()->Unit(benchmark::kMillisecond);

// Reset requests one at a time, for an address with an account and one
// without, taking turns so that the machine's load falls on both alike.
// Reports the mean time of each and their difference.
void BM_ResetRequestKnownAndUnknown(benchmark::State &state)
{
    Server *s = server();
    const QByteArray bodies[] = {"email=cliente%40example.org", "email=nadie%40example.org"};
    double nanoseconds[2] = {0, 0};
    std::int64_t errors = 0;
    std::int64_t round = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const int which = (round + turn) % 2;
            QNetworkRequest r(QUrl(s->base + QStringLiteral("/wp-json/bdpwr/v1/reset-password")));
            r.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
            QElapsedTimer timer;
            timer.start();
            errors += awaitAll({network().post(r, bodies[which])});
            nanoseconds[which] += double(timer.nsecsElapsed());
        }
        ++round;
    }
    const double rounds = double(std::max<std::int64_t>(round, 1));
    state.counters["known_us"] = nanoseconds[0] / rounds / 1000;
    state.counters["unknown_us"] = nanoseconds[1] / rounds / 1000;
    state.counters["gap_us"] = (nanoseconds[0] - nanoseconds[1]) / rounds / 1000;
    state.counters["errors"] = double(errors);
}
BENCHMARK(BM_ResetRequestKnownAndUnknown)->Iterations(500)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A sign-in form for the raw connections.
QByteArray signInRequest(const Server &s, const QString &user, const QString &password)
{
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("username"), user);
    form.addQueryItem(QStringLiteral("password"), password);
    const QByteArray body = form.toString(QUrl::FullyEncoded).toUtf8();
    return "POST /wp-json/jwt-auth/v1/token HTTP/1.1\r\nHost: " + QUrl(s.base).authority().toUtf8() +
           "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// A connection from this loopback address with the request written.
std::unique_ptr<QTcpSocket> sendFrom(const Server &s, const QString &from, const QByteArray &request)
{
    auto socket = std::make_unique<QTcpSocket>();
    if (!socket->bind(QHostAddress(from)))
        qFatal("cannot bind %s", qPrintable(from));
    const QUrl url(s.base);
    socket->connectToHost(url.host(), quint16(url.port()));
    socket->write(request);
    return socket;
}

// The status of the first answer on the connection, once it has come; 0 when
// it closes without one or the wait ends.
int statusOf(QTcpSocket &socket, int timeoutMs)
{
    QByteArray head;
    QElapsedTimer timer;
    timer.start();
    while (!head.contains("\r\n") && timer.elapsed() < timeoutMs) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(20)) {
            if (socket.state() == QAbstractSocket::UnconnectedState)
                break;
            continue;
        }
        head += socket.readAll();
    }
    return head.startsWith("HTTP/1.1 ") ? head.mid(9, 3).toInt() : 0;
}

// Times a sign-in from a fresh address while the flood's requests wait; the
// flood ends, out of the timing, before the next round.
void timeSignInDuringFlood(benchmark::State &state, const Server &s, const QString &password, const QString &from,
                           std::vector<std::unique_ptr<QTcpSocket>> &flood, double &slowestMs, std::int64_t &errors)
{
    QElapsedTimer timer;
    timer.start();
    auto signIn = sendFrom(s, from, signInRequest(s, s.names[1], password));
    errors += statusOf(*signIn, 30000) != 200;
    slowestMs = std::max(slowestMs, double(timer.elapsed()));
    state.PauseTiming();
    for (auto &socket : flood)
        statusOf(*socket, 30000);
    state.ResumeTiming();
}

// Each round from new addresses, so that no earlier round's failures count.
void BM_SignInDuringWrongSignInFlood(benchmark::State &state)
{
    Server *s = server();
    const QSettings ini(s->dir.filePath(QStringLiteral("data/server.ini")), QSettings::IniFormat);
    const QString customerPassword = ini.value(QStringLiteral("demo/customer_password")).toString();
    double slowestMs = 0;
    std::int64_t errors = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        std::vector<std::unique_ptr<QTcpSocket>> flood;
        for (int address = 1; address <= 64; ++address) {
            const QString from = QStringLiteral("127.%1.%2.1").arg(20 + round).arg(address);
            for (int i = 0; i < 6; ++i)
                flood.push_back(sendFrom(*s, from, signInRequest(*s, s->names[0], QStringLiteral("adivina%1").arg(i))));
        }
        for (auto &socket : flood)
            socket->waitForBytesWritten(1000);
        QThread::msleep(50); // the server has taken them in
        state.ResumeTiming();
        timeSignInDuringFlood(state, *s, customerPassword, QStringLiteral("127.%1.250.1").arg(20 + round), flood,
                              slowestMs, errors);
    }
    state.counters["slowest_ms"] = slowestMs;
    state.counters["errors"] = double(errors);
}
BENCHMARK(BM_SignInDuringWrongSignInFlood)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

// A raw request with a body.
QByteArray postRequest(const Server &s, const QByteArray &path, const QByteArray &type, const QByteArray &body)
{
    return "POST " + path + " HTTP/1.1\r\nHost: " + QUrl(s.base).authority().toUtf8() + "\r\nContent-Type: " + type +
           "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// A sign-in while 30 addresses send four registrations with one owner's mail
// address and four reset requests for it each (the target: within a second).
void BM_SignInDuringRegistrationAndResetFlood(benchmark::State &state)
{
    Server *s = server();
    const QSettings ini(s->dir.filePath(QStringLiteral("data/server.ini")), QSettings::IniFormat);
    const QString customerPassword = ini.value(QStringLiteral("demo/customer_password")).toString();
    const QByteArray owner = "cliente@example.org";
    double slowestMs = 0;
    std::int64_t errors = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        std::vector<std::unique_ptr<QTcpSocket>> flood;
        for (int address = 1; address <= 30; ++address) {
            const QString from = QStringLiteral("127.%1.%2.1").arg(60 + round).arg(address);
            for (int i = 0; i < 4; ++i) {
                const nlohmann::json body{{"username", QStringLiteral("flood_%1_%2_%3").arg(round).arg(address).arg(i).toStdString()},
                                          {"email", owner.toStdString()},
                                          {"password", "secreto1"}};
                flood.push_back(sendFrom(*s, from,
                                         postRequest(*s, "/wp-json/trevalo/v2/user/register", "application/json",
                                                     QByteArray::fromStdString(body.dump()))));
                flood.push_back(sendFrom(*s, from,
                                         postRequest(*s, "/wp-json/bdpwr/v1/reset-password",
                                                     "application/x-www-form-urlencoded", "email=" + owner)));
            }
        }
        for (auto &socket : flood)
            socket->waitForBytesWritten(1000);
        state.ResumeTiming();
        timeSignInDuringFlood(state, *s, customerPassword, QStringLiteral("127.%1.250.1").arg(60 + round), flood,
                              slowestMs, errors);
    }
    state.counters["slowest_ms"] = slowestMs;
    state.counters["errors"] = double(errors);
}
BENCHMARK(BM_SignInDuringRegistrationAndResetFlood)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

// A body nested past the bounds, refused with 400, then the status served.
void BM_DeepBodyRefused(benchmark::State &state)
{
    Server *s = server();
    const int depth = int(state.range(0));
    const bool closed = state.range(1) != 0;
    const QByteArray body = closed ? "{\"q\":" + QByteArray(depth, '[') + QByteArray(depth, ']') + ",\"target\":\"en\"}"
                                   : QByteArray(depth, '[');
    double slowestMs = 0;
    std::int64_t errors = 0;
    for (auto _ : state) {
        QNetworkRequest r(QUrl(s->base + QStringLiteral("/translate")));
        r.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QElapsedTimer timer;
        timer.start();
        QNetworkReply *reply = network().post(r, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        slowestMs = std::max(slowestMs, double(timer.nsecsElapsed()) / 1e6);
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 400)
            ++errors;
        reply->deleteLater();
        errors += awaitAll({network().get(QNetworkRequest(QUrl(s->base + QStringLiteral("/wp-json/custom/v1/status"))))});
    }
    state.counters["slowest_ms"] = slowestMs;
    state.counters["errors"] = double(errors);
}
BENCHMARK(BM_DeepBodyRefused)
    ->Args({60000, 1})
    ->Args({500000, 1})
    ->Args({1000000, 0})
    ->Iterations(10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QNetworkAccessManager manager;
    networkInstance = &manager;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (serverInstance) {
        serverInstance->process.terminate();
        serverInstance->process.waitForFinished(5000);
        serverInstance.reset();
    }
    return 0;
}
