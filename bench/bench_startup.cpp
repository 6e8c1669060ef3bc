// Time from process start to the first painted frame, and resident memory
// at that moment: the client against a bare Qt Widgets window. Each run is a
// fresh process on the offscreen platform with empty home folders.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Zero seconds: no frame was reported.
struct FirstFrame {
    double seconds = 0;
    double residentMiB = 0;
};

FirstFrame launch(const QString &program)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.insert(QString::fromLatin1(name), home.path() + u'/' + QString::fromLatin1(name));

    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(10000)) {
            process.kill();
            process.waitForFinished();
            return {};
        }
    }
    FirstFrame result;
    result.seconds = clock.nsecsElapsed() / 1e9;
    const QByteArray line = process.readLine().trimmed();
    result.residentMiB = line.split(' ').value(1).toDouble() / 1024.0;
    if (!process.waitForFinished(10000))
        process.kill();
    return result;
}

void firstFrame(benchmark::State &state, const char *program)
{
    double resident = 0;
    for (auto _ : state) {
        const FirstFrame run = launch(QString::fromUtf8(program));
        if (run.seconds == 0) {
            state.SkipWithError("the program showed no frame");
            return;
        }
        state.SetIterationTime(run.seconds);
        resident += run.residentMiB;
    }
    state.counters["rss_MiB"] = benchmark::Counter(resident, benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK_CAPTURE(firstFrame, bare_qt_window, TREVALO_BARE_WINDOW_PATH)
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstFrame, trevalo, TREVALO_PROBE_PATH)
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
