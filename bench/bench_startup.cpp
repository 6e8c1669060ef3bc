// Start-up as users meet it, each figure beside its floor in the same run:
// the client against a bare Qt Widgets window, launched in turns.
//
// - first_frame/offscreen and first_frame/xcb: process start to the first
//   painted frame, and resident memory then; without a display, and on the
//   X11 display of an Xvfb server the benchmark starts itself. Each launch
//   has empty folders of its own.
// - signed_in/xcb: a user who kept the session, against a stand-in the
//   benchmark starts: time to the Today page, memory kSettleMs after it
//   (beside the bare window kSettleMs after its first frame), then with a
//   video's full page open and playing (a local page that speaks the video
//   service's player protocol), and kSettleMs after it closed, and whether
//   the window still paints. The catalogues are cached by a first run that
//   is not measured, as for anyone who signed in before.
//
// The benchmark runs itself inside a D-Bus session of its own with a
// throw-away keyring (scripts/with-keyring), its folders in a temporary one,
// so the user's keyring and settings are never touched.
#include "first_frame_report.h"

#include "api/wordpress_connection.h"
#include "controller/shared_preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kLaunchLimitMs = 30000;
constexpr int kSignedInLimitMs = 180000;

// A line a started program printed: what, its resident memory, the rest,
// and when it came since the program was started.
struct Line {
    QByteArray what;
    double residentMiB = 0;
    QByteArray more;
    double seconds = 0;
};

struct Run {
    std::vector<Line> lines;
    QByteArray errors;

    const Line *find(const char *what) const
    {
        for (const Line &line : lines) {
            if (line.what == what)
                return &line;
        }
        return nullptr;
    }
};

// Runs a program until it ends (killed past the limit), the event loop
// turning meanwhile so that servers of this process answer it.
Run runProgram(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
               int limitMs)
{
    Run run;
    QProcess process;
    process.setProcessEnvironment(environment);
    QElapsedTimer clock;
    const auto readLines = [&] {
        while (process.canReadLine()) {
            const QList<QByteArray> parts = process.readLine().trimmed().split(' ');
            Line line;
            line.what = parts.value(0);
            line.residentMiB = parts.value(1).toDouble() / 1024.0;
            line.more = parts.mid(2).join(' ');
            line.seconds = clock.nsecsElapsed() / 1e9;
            run.lines.push_back(line);
        }
    };
    QEventLoop loop;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, readLines);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    clock.start();
    process.start(program, arguments);
    loop.exec();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    readLines();
    run.errors = process.readAllStandardError();
    return run;
}

// Folders of a program's own under `home`.
QProcessEnvironment environmentIn(const QString &home, const QString &platform, const QString &display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    if (display.isEmpty())
        env.remove(QStringLiteral("DISPLAY"));
    else
        env.insert(QStringLiteral("DISPLAY"), display);
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = home + u'/' + QString::fromLatin1(name);
        QDir().mkpath(folder);
        env.insert(QString::fromLatin1(name), folder);
    }
    QFile::setPermissions(home + QStringLiteral("/XDG_RUNTIME_DIR"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return env;
}

// ---- the X server, the stand-in and the video service's page ----

class Screen {
public:
    // The display, or empty with the reason in error().
    QString display()
    {
        if (!display_.isEmpty() || !error_.isEmpty())
            return display_;
        // -displayfd: the server takes a free display and prints its number.
        server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                               QStringLiteral("0"), QStringLiteral("1920x1080x24"),
                                               QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!server_.waitForStarted()) {
            error_ = QStringLiteral("Xvfb did not start (is the xvfb package installed?)");
            return {};
        }
        QByteArray out;
        while (!out.contains('\n') && server_.waitForReadyRead(30000))
            out += server_.readAllStandardOutput();
        bool number = false;
        out.trimmed().toInt(&number);
        if (!number) {
            error_ = QStringLiteral("Xvfb gave no display: ") + QString::fromUtf8(server_.readAllStandardError());
            return {};
        }
        display_ = u':' + QString::fromLatin1(out.trimmed());
        return display_;
    }
    QString error() const { return error_; }
    ~Screen()
    {
        server_.terminate();
        server_.waitForFinished(5000);
    }

private:
    QProcess server_;
    QString display_;
    QString error_;
};

class StandIn {
public:
    // The base address, or empty with the reason in error().
    QString start()
    {
        const QString data = folder_.filePath(QStringLiteral("data"));
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral(TREVALO_SERVER_PATH),
                       {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), data});
        static const QRegularExpression listening(QStringLiteral("listening on (http://[0-9.]+:[0-9]+)"));
        QByteArray out;
        while (base_.isEmpty() && process_.waitForReadyRead(30000)) {
            out += process_.readAll();
            if (const auto m = listening.match(QString::fromUtf8(out)); m.hasMatch())
                base_ = m.captured(1);
        }
        if (base_.isEmpty())
            error_ = QStringLiteral("trevalo-server did not start: ") + QString::fromUtf8(out);
        return base_;
    }
    QString setting(const QString &key) const
    {
        return QSettings(folder_.filePath(QStringLiteral("data/server.ini")), QSettings::IniFormat).value(key).toString();
    }
    QString error() const { return error_; }
    ~StandIn()
    {
        process_.terminate();
        process_.waitForFinished(5000);
    }

private:
    QTemporaryDir folder_;
    QProcess process_;
    QString base_;
    QString error_;
};

// Answers every request with a page that plays like the service's embedded
// player: ready when the host page listens, then playing, drawing a moving
// picture on every frame meanwhile.
class VideoService : public QTcpServer {
public:
    VideoService()
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                auto head = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [socket, head] {
                    *head += socket->readAll();
                    if (!head->contains("\r\n\r\n"))
                        return;
                    head->clear();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                                  QByteArray::number(kPage.size()) + "\r\nConnection: close\r\n\r\n" + kPage);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString embedBase() const { return QStringLiteral("http://127.0.0.1:%1/embed/").arg(serverPort()); }

private:
    static inline const QByteArray kPage = R"(<!DOCTYPE html>
<html><body style="margin:0;overflow:hidden;background:#000">
<canvas id="c" style="display:block;width:100vw;height:100vh"></canvas>
<script>
var host = null;
window.addEventListener('message', function (e) {
  var data = JSON.parse(e.data);
  if (data.event === 'listening' && !host) {
    host = e.source;
    host.postMessage(JSON.stringify({event: 'onReady', id: 1, channel: 'widget'}), e.origin);
    host.postMessage(JSON.stringify({event: 'onStateChange', info: 1}), e.origin);
  }
});
var canvas = document.getElementById('c'), t = 0;
(function frame() {
  canvas.width = innerWidth; canvas.height = innerHeight;
  var g = canvas.getContext('2d');
  g.fillStyle = 'hsl(' + (t % 360) + ',60%,35%)';
  g.fillRect(0, 0, canvas.width, canvas.height);
  g.fillStyle = '#fff';
  g.beginPath();
  g.arc(canvas.width / 2 + Math.sin(t / 20) * canvas.width / 4, canvas.height / 2, canvas.height / 6, 0, 7);
  g.fill();
  t++;
  requestAnimationFrame(frame);
})();
</script></body></html>)";
};

// Everything the signed-in runs share, made by the first of them.
struct SignedInWorld {
    StandIn standIn;
    VideoService video;
    QTemporaryDir home;
    QProcessEnvironment client;
    QProcessEnvironment bare;
    QString error;
};

// What the benchmarks start once, gone before the application object.
struct Shared {
    Screen screen;
    std::unique_ptr<SignedInWorld> signedIn;
};
std::unique_ptr<Shared> shared;

SignedInWorld *signedInWorld()
{
    std::unique_ptr<SignedInWorld> &world = shared->signedIn;
    if (world)
        return world.get();
    world = std::make_unique<SignedInWorld>();
    SignedInWorld &w = *world;
    const QString display = shared->screen.display();
    if (display.isEmpty()) {
        w.error = shared->screen.error();
        return world.get();
    }
    const QString base = w.standIn.start();
    if (base.isEmpty()) {
        w.error = w.standIn.error();
        return world.get();
    }
    // The demo customer signs in with "keep me signed in": the session goes
    // into this session's keyring, where the client finds it.
    trevalo::WordpressConnection connection(base);
    if (!QCoro::waitFor(connection.loginUser(w.standIn.setting(QStringLiteral("demo/customer_username")),
                                             w.standIn.setting(QStringLiteral("demo/customer_password")), true))) {
        w.error = QStringLiteral("the stand-in did not sign the demo customer in");
        return world.get();
    }
    if (!QCoro::waitFor(trevalo::UserPreferences().getToken())) {
        w.error = QStringLiteral("the throw-away keyring does not keep the session");
        return world.get();
    }
    w.client = environmentIn(w.home.filePath(QStringLiteral("client")), QStringLiteral("xcb"), display);
    {
        QSettings config(w.client.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/TreValo/trevalo.conf"),
                         QSettings::IniFormat);
        config.setValue(QStringLiteral("backendBaseUrl"), base);
        config.setValue(QStringLiteral("videoEmbedBaseUrl"), w.video.embedBase());
    }
    // The pages here are our own; Chromium's sandbox does not run as root.
    if (geteuid() == 0)
        w.client.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    w.bare = environmentIn(w.home.filePath(QStringLiteral("bare")), QStringLiteral("xcb"), display);
    // Downloads and caches the catalogues, as the user's first sign-in did.
    const Run warmUp = runProgram(QStringLiteral(TREVALO_PROBE_PATH), {QStringLiteral("--signed-in")}, w.client,
                                  kSignedInLimitMs);
    if (!warmUp.find("usable"))
        w.error = QStringLiteral("the signed-in walk did not finish:\n") + QString::fromUtf8(warmUp.errors.right(2000));
    return world.get();
}

// ---- the benchmarks ----

void skip(benchmark::State &state, const std::string &why)
{
    state.SkipWithError(why.c_str());
}

struct Sums {
    double client = 0, bare = 0;
};

void firstFrame(benchmark::State &state, const char *platform)
{
    Screen &screen = shared->screen;
    const bool onScreen = qstrcmp(platform, "xcb") == 0;
    const QString display = onScreen ? screen.display() : QString();
    if (onScreen && display.isEmpty()) {
        skip(state, screen.error().toStdString());
        return;
    }
    Sums time, memory;
    int turn = 0;
    for (auto _ : state) {
        double clientSeconds = 0;
        // In turns, so that a busier moment weighs on both alike.
        for (int i = 0; i < 2; ++i) {
            const bool client = (i + turn) % 2 == 0;
            QTemporaryDir home;
            const Run run = runProgram(QString::fromUtf8(client ? TREVALO_PROBE_PATH : TREVALO_BARE_WINDOW_PATH), {},
                                       environmentIn(home.path(), QString::fromLatin1(platform), display),
                                       kLaunchLimitMs);
            const Line *frame = run.find("first-frame");
            if (!frame) {
                skip(state, (client ? "the client showed no frame: " : "the bare window showed no frame: ") +
                                    run.errors.right(2000).toStdString());
                return;
            }
            (client ? time.client : time.bare) += frame->seconds;
            (client ? memory.client : memory.bare) += frame->residentMiB;
            if (client)
                clientSeconds = frame->seconds;
        }
        ++turn;
        state.SetIterationTime(clientSeconds);
    }
    const double n = double(state.iterations());
    state.counters["bare_ms"] = time.bare / n * 1000;
    state.counters["time_ratio"] = time.client / time.bare;
    state.counters["MiB"] = memory.client / n;
    state.counters["bare_MiB"] = memory.bare / n;
    state.counters["memory_ratio"] = memory.client / memory.bare;
}

void signedIn(benchmark::State &state)
{
    SignedInWorld *world = signedInWorld();
    if (!world->error.isEmpty()) {
        skip(state, world->error.toStdString());
        return;
    }
    Sums settled;
    double videoOpen = 0, videoClosed = 0, ready = 0;
    for (auto _ : state) {
        const Run bare = runProgram(QStringLiteral(TREVALO_BARE_WINDOW_PATH), {QStringLiteral("--settle")}, world->bare,
                                    kLaunchLimitMs);
        const Run client = runProgram(QStringLiteral(TREVALO_PROBE_PATH), {QStringLiteral("--signed-in")},
                                      world->client, kSignedInLimitMs);
        const Line *bareSettled = bare.find("settled");
        const Line *today = client.find("today");
        const Line *todaySettled = client.find("today-settled");
        const Line *open = client.find("video-open");
        const Line *closed = client.find("video-closed");
        const Line *usable = client.find("usable");
        if (!bareSettled || !today || !todaySettled || !open || !closed || !usable || usable->more.toInt() < 0) {
            skip(state, "a run did not finish: " + client.errors.right(2000).toStdString() +
                                bare.errors.right(500).toStdString());
            return;
        }
        state.SetIterationTime(today->seconds);
        settled.bare += bareSettled->residentMiB;
        settled.client += todaySettled->residentMiB;
        videoOpen += open->residentMiB;
        videoClosed += closed->residentMiB;
        ready += open->more == "ready" ? 1 : 0;
    }
    const double n = double(state.iterations());
    state.counters["settled_MiB"] = settled.client / n;
    state.counters["bare_settled_MiB"] = settled.bare / n;
    state.counters["settled_ratio"] = settled.client / settled.bare;
    state.counters["video_open_MiB"] = videoOpen / n;
    state.counters["video_closed_MiB"] = videoClosed / n;
    // What a video left behind once closed, over the settled Today page.
    state.counters["video_kept_MiB"] = (videoClosed - settled.client) / n;
    state.counters["video_ready"] = ready / n;
}

} // namespace

BENCHMARK_CAPTURE(firstFrame, offscreen, "offscreen")
    ->Name("first_frame/offscreen")
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstFrame, xcb, "xcb")
    ->Name("first_frame/xcb")
    ->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(signedIn)->Name("signed_in/xcb")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

namespace {

// Runs this benchmark again inside a D-Bus session of its own with a
// throw-away keyring and temporary folders; its exit code.
int runInPrivateSession(char **argv)
{
    char folder[] = "/tmp/trevalo-startup-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string root = folder;
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const std::string path = root + "/" + name;
        mkdir(path.c_str(), 0700);
        setenv(name, path.c_str(), 1);
    }
    setenv("TREVALO_STARTUP_BENCH_SESSION", "1", 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char *> command = {const_cast<char *>("dbus-run-session"), const_cast<char *>("--"),
                                       const_cast<char *>(TREVALO_WITH_KEYRING_PATH)};
        for (char **arg = argv; *arg; ++arg)
            command.push_back(*arg);
        command.push_back(nullptr);
        execvp(command[0], command.data());
        std::perror("dbus-run-session");
        _exit(127);
    }
    int status = 1;
    while (child > 0 && waitpid(child, &status, 0) < 0) {
    }
    QDir(QString::fromStdString(root)).removeRecursively();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("TREVALO_STARTUP_BENCH_SESSION"))
        return runInPrivateSession(argv);
    QCoreApplication app(argc, argv);
    // The keyring entry the client reads.
    QCoreApplication::setApplicationName(QStringLiteral("TreValo"));
    QCoreApplication::setOrganizationName(QStringLiteral("TreValo"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    shared = std::make_unique<Shared>();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shared.reset();
    return 0;
}
