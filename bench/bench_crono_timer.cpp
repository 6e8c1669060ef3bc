// The stopwatch's one-second tick on the real timer over a minute: how far
// the elapsed count shown as "Actual" strays from the monotonic clock.

#include "controller/clock.h"
#include "controller/sound_player.h"
#include "page/crono/crono_engine.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

using namespace trevalo;

namespace {

// Lets the engine run without sound. The co_return makes stop() a coroutine that is finished as
// soon as it is called, so nothing waits for audio.
class SilentPlayer final : public SoundPlayer {
public:
    void play(SoundCue) override {}
    QCoro::Task<> stop() override { co_return; }
};

constexpr int kSeconds = 60;

void BM_CronoTimerDrift(benchmark::State &state)
{
    for (auto _ : state) {
        CronoLengths lengths;
        lengths.warmUp = 0;
        lengths.stretching = 0;
        CronoEngine engine(lengths, {TrainingExercise(1, QStringLiteral("10-10-10-10"))},
                           std::make_unique<SilentPlayer>());
        QTimer timer;
        // Qt's default coarse timer may be 5% off, about 50 ms on this interval, which would hide
        // the drift being measured.
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1000);
        QObject::connect(&timer, &QTimer::timeout, &engine, &CronoEngine::tick);

        const qint64 start = monotonicClock().nowMs();
        double worst = 0;
        int ticks = 0;
        QEventLoop loop;
        QObject::connect(&engine, &CronoEngine::changed, &loop, [&] {
            const qint64 now = monotonicClock().nowMs();
            // The shown seconds against the seconds that really passed.
            const double drift = double(engine.elapsedSeconds()) * 1000.0 - double(now - start);
            // With 30 seconds shown after 30,012 ms the drift is -12, and worst keeps its size,
            // 12.
            worst = std::max(worst, std::abs(drift));
            if (++ticks >= kSeconds)
                loop.quit();
        });
        engine.start();
        // The handler is connected before start(), so a change signalled by start() itself would
        // be counted. Both values are reset to leave only the timer's ticks.
        ticks = 0;
        worst = 0;
        timer.start();
        loop.exec();
        const qint64 end = monotonicClock().nowMs();
        state.counters["ticks"] = ticks;
        state.counters["worst_drift_ms"] = worst;
        state.counters["final_drift_ms"] = double(engine.elapsedSeconds()) * 1000.0 - double(end - start);
        state.counters["wall_s"] = double(end - start) / 1000.0;
    }
}
// One pass lasts a minute and is nearly all waiting, hence a single iteration measured in real
// time.
BENCHMARK(BM_CronoTimerDrift)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
