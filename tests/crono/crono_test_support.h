#pragma once

// A fake monotonic clock and a sound player that records the cues.

#include "controller/clock.h"
#include "controller/sound_player.h"

#include <coroutine>
#include <memory>
#include <vector>

namespace trevalo::testing {

class FakeClock final : public Clock {
public:
    qint64 nowMs() const override { return now; }
    qint64 now = 1'000'000;
};

// Records every cue; stop() can be held until release() to stand for a
// player that takes its time to stop.
class SoundRecorder final : public SoundPlayer {
public:
    struct Log {
        std::vector<SoundCue> cues;
        int stops = 0;
        bool holdStop = false;
        std::vector<std::coroutine_handle<>> waiting;

        void release()
        {
            holdStop = false;
            auto handles = std::move(waiting);
            waiting.clear();
            for (auto handle : handles)
                handle.resume();
        }
        std::vector<SoundCue> take()
        {
            auto taken = std::move(cues);
            cues.clear();
            return taken;
        }
    };

    explicit SoundRecorder(std::shared_ptr<Log> log) : log_(std::move(log)) {}

    void play(SoundCue cue) override { log_->cues.push_back(cue); }

    QCoro::Task<> stop() override
    {
        ++log_->stops;
        co_await Held{log_.get()};
    }

private:
    struct Held {
        Log *log;
        bool await_ready() const { return !log->holdStop; }
        void await_suspend(std::coroutine_handle<> handle) { log->waiting.push_back(handle); }
        void await_resume() const {}
    };

    std::shared_ptr<Log> log_;
};

// Installs the fake clock and the recorder for the life of the object.
class CronoSeams {
public:
    CronoSeams() : clock(std::make_shared<FakeClock>()), sounds(std::make_shared<SoundRecorder::Log>())
    {
        setMonotonicClock(clock);
        setSoundPlayerFactory([log = sounds] { return std::make_unique<SoundRecorder>(log); });
    }
    ~CronoSeams()
    {
        setSoundPlayerFactory({});
        setMonotonicClock(nullptr);
    }
    CronoSeams(const CronoSeams &) = delete;
    CronoSeams &operator=(const CronoSeams &) = delete;

    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<SoundRecorder::Log> sounds;
};

} // namespace trevalo::testing
