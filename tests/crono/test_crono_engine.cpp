// The stopwatch's tick and phase engine under a fake clock, with the cues
// it plays recorded.

#include "controller/detached.h"
#include "crono/crono_catalogue.h"
#include "crono/crono_test_support.h"
#include "generated/l10n.h"
#include "page/crono/crono_engine.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLibrary>

#include <memory>

namespace test_crono_engine {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

using Cues = std::vector<SoundCue>;
constexpr auto SP = SoundCue::StartPreparation;
constexpr auto SE = SoundCue::StartExecution;
constexpr auto SR = SoundCue::StartRest;
constexpr auto LS = SoundCue::LastSeconds;
constexpr auto LS2 = SoundCue::LastSeconds2;

// Warm-up and stretching are set to 0, while the cardio lengths keep the defaults of CronoLengths.
// Tests that need other values change the result before passing it on.
CronoLengths strengthLengths(int preparation, int execution, int rest)
{
    CronoLengths l;
    l.warmUp = 0;
    l.stretching = 0;
    l.preparation = preparation;
    l.execution = execution;
    l.rest = rest;
    return l;
}

class CronoEngineTest : public ::testing::Test {
protected:
    // start() loads the first set and plays its first cue at once, so a cue can be on record
    // before the first tick.
    void make(CronoLengths lengths, std::vector<TrainingExercise> runList)
    {
        engine = std::make_unique<CronoEngine>(lengths, std::move(runList), makeSoundPlayer());
        engine->start();
    }
    // One second on the clock and one tick.
    void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            seams.clock->now += 1000;
            engine->tick();
        }
    }
    void expectCounters(int c1, int c2, int c3)
    {
        EXPECT_EQ(engine->counter1(), c1);
        EXPECT_EQ(engine->counter2(), c2);
        EXPECT_EQ(engine->counter3(), c3);
    }
    // Runs a step to its end. It suits steps that can finish by themselves; a step held back by
    // the player has to be started detached instead.
    void step(QCoro::Task<> task) { runTask(std::move(task)); }

    // The order matters: the clock, the sound factory and the catalogue are in place before an
    // engine is made, and since members are destroyed in reverse, the engine goes first.
    CronoSeams seams;
    CronoCatalogue catalogue;
    std::unique_ptr<CronoEngine> engine;
};

// ---- the tick ----

struct TickCase {
    const char *name;
    int preparation, execution, rest;
    int ticks;
    // The expected state after the ticks: the set counted from 0, then what is left of
    // preparation, execution and rest. The cues include the one played by start().
    int set, c1, c2, c3;
    Cues cues;
};

class CronoTicks : public CronoEngineTest, public ::testing::WithParamInterface<TickCase> {};

TEST_P(CronoTicks, CountersAndCues)
{
    const TickCase &c = GetParam();
    // Three sets, so that a case can run on into a later set without reaching the end of the
    // training.
    make(strengthLengths(c.preparation, c.execution, c.rest), {entry(kStrengthId, "10-10-10")});
    tick(c.ticks);
    EXPECT_EQ(engine->entryIndex(), 0);
    EXPECT_EQ(engine->currentSet(), c.set);
    expectCounters(c.c1, c.c2, c.c3);
    EXPECT_EQ(seams.sounds->cues, c.cues);
}

// In "WholeSet" the start shows 3 with SP, and ticks 1 and 2 show 2 and 1 with LS. Tick 3 starts
// the execution at 4 with SE, and ticks 4 to 6 play LS2. Tick 7 starts the rest with SR, tick 9
// reaches 0 and tick 10 loads set 1. The last-seconds cues belong to 3, 2 and 1, but a phase's
// first second plays its start cue instead, and the rest has none. A phase of length 0 is skipped
// along with its cue.
INSTANTIATE_TEST_SUITE_P(
    Phases, CronoTicks,
    ::testing::Values(
        // A whole set: a, a-1 .. 1, then b .. 1, then c .. 1, then 0 for one
        // second; the next tick loads the next set.
        TickCase{"WholeSet", 3, 4, 2, 10, 1, 3, 4, 2, {SP, LS, LS, SE, LS2, LS2, LS2, SR, SP}},
        TickCase{"EndOfSetLastsOneSecond", 3, 4, 2, 9, 0, 0, 0, 0, {SP, LS, LS, SE, LS2, LS2, LS2, SR}},
        TickCase{"PreparationZero", 0, 4, 2, 4, 0, 0, 0, 2, {SE, LS2, LS2, LS2, SR}},
        TickCase{"ExecutionZero", 5, 0, 2, 5, 0, 0, 0, 2, {SP, LS, LS, LS, SR}},
        TickCase{"AllZeroSetsLastOneSecondEach", 0, 0, 0, 2, 2, 0, 0, 0, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CronoEngineTest, PausingInAPhasesFirstSecondPlaysItsStartAgain)
{
    make(strengthLengths(10, 60, 90), {entry(kStrengthId, "10")});
    EXPECT_EQ(seams.sounds->take(), (Cues{SP}));
    // Still in the first second of the preparation, so resuming later plays the start cue again.
    engine->togglePause();
    tick(5);
    expectCounters(10, 60, 90);
    EXPECT_TRUE(seams.sounds->cues.empty());
    EXPECT_EQ(engine->elapsedSeconds(), 5); // the time goes on while paused
    engine->togglePause();
    EXPECT_EQ(seams.sounds->take(), (Cues{SP}));
}

TEST_F(CronoEngineTest, NextPhaseShowsWithTheNextTickWithoutItsStartSound)
{
    make(strengthLengths(10, 60, 90), {entry(kStrengthId, "10")});
    seams.sounds->take();
    // Sets the rest of the current phase to 0 at once, here from 10. The next tick then counts the
    // execution from 60 to 59, so its first second never shows and its start cue is not played.
    engine->nextPhase();
    expectCounters(0, 60, 90);
    tick();
    expectCounters(0, 59, 90);
    EXPECT_EQ(engine->getTextoFaseActual(), S::current().zudaziruEjecucionLabel());
    EXPECT_TRUE(seams.sounds->cues.empty());
}

TEST_F(CronoEngineTest, CardioAndStretchingCues)
{
    // The single cardio interval has 2 s of low and 4 s of high intensity. Tick 2 starts the high
    // part, tick 6 reaches 0 and tick 7 loads the stretching entry, which counts down in the
    // second counter.
    CronoLengths l = strengthLengths(10, 60, 90);
    l.cardioLow = 2;
    l.cardioHigh = 4;
    l.stretching = 4;
    make(l, {entry(kCardioId, "1"), entry(kStretchId, "1")});
    tick(6); // low 2, 1; high 4 .. 1; 0
    EXPECT_EQ(seams.sounds->take(), (Cues{SP, SE})); // intervals have no last-seconds cue
    tick();                                           // the stretching entry
    EXPECT_EQ(engine->entryIndex(), 1);
    expectCounters(0, 4, 0);
    EXPECT_EQ(seams.sounds->take(), (Cues{SE}));
    tick(3);
    EXPECT_EQ(seams.sounds->take(), (Cues{LS2, LS2, LS2}));
}

TEST_F(CronoEngineTest, SoundOffPlaysNothingUntilSwitchedOn)
{
    seams.clock->now = 0;
    // Built by hand instead of with make(), because the sound has to be off before start() plays
    // the first cue.
    engine = std::make_unique<CronoEngine>(strengthLengths(10, 60, 90), std::vector{entry(kStrengthId, "1")},
                                           makeSoundPlayer());
    engine->setSoundOn(false);
    engine->start();
    // Ten ticks use up the preparation and bring the first second of the execution, whose start
    // cue is then due when the sound is switched on.
    tick(10);
    EXPECT_TRUE(seams.sounds->cues.empty());
    engine->setSoundOn(true);
    EXPECT_EQ(seams.sounds->take(), (Cues{SE})); // still the execution's first second
}

// ---- elapsed time ----

TEST_F(CronoEngineTest, ElapsedTimeFollowsTheClockNotTheTickCount)
{
    make(strengthLengths(10, 60, 90), {entry(kStrengthId, "10")});
    // 3725 s is 1 h, 2 min and 5 s. The only set lasts 160 s, so the elapsed time also goes on
    // beyond the end of the plan.
    tick(3725);
    EXPECT_EQ(engine->elapsedSeconds(), 3725);
    EXPECT_EQ(formatoHora(engine->elapsedSeconds()), QStringLiteral("01:02:05"));
    // Two late ticks over five seconds still show five more seconds.
    seams.clock->now += 2600;
    // Counting ticks would give 3727 after these two, while the clock has moved on by 2.6 + 2.4 =
    // 5 s.
    engine->tick();
    seams.clock->now += 2400;
    engine->tick();
    EXPECT_EQ(engine->elapsedSeconds(), 3730);
}

// ---- previous ----

struct BackCase {
    const char *name;
    std::vector<TrainingExercise> runList;
    int jumpTo;   // entry to start at
    int forward;  // forward steps from there
    int ticks;    // ticks before "previous"
    // Both are counted from 0.
    int entryAfter, setAfter;
};

class CronoBack : public CronoEngineTest, public ::testing::WithParamInterface<BackCase> {};

TEST_P(CronoBack, Previous)
{
    const BackCase &c = GetParam();
    CronoLengths l = strengthLengths(10, 60, 90);
    l.stretching = 30;
    make(l, c.runList);
    engine->jumpTo(c.jumpTo);
    // Each step forward moves on by one set, so one step from the start of "5-5" leads to set 1.
    for (int i = 0; i < c.forward; ++i)
        step(engine->siguiente());
    tick(c.ticks);
    // Steps forward stop the player too, so just the difference counts: going back stops it
    // exactly once, even when the position stays the same.
    const int stopsBefore = seams.sounds->stops;
    step(engine->anterior());
    EXPECT_EQ(seams.sounds->stops, stopsBefore + 1);
    EXPECT_EQ(engine->entryIndex(), c.entryAfter);
    EXPECT_EQ(engine->currentSet(), c.setAfter);
    // Compared with the full lengths of the exercise now running, so a set that was partly used up
    // has to be reset as well.
    const SetCounters full = countersFor(engine->runningExercise(), l);
    expectCounters(full.first, full.second, full.third); // the set is loaded again
}

// A strength or cardio set that has begun is restarted; one not yet begun leads to the set before
// it, or to the last set of the previous entry, which is index 2 for "5-5-5". Stretching goes back
// even after 7 ticks. With nothing before it, the first set is just loaded again.
INSTANTIATE_TEST_SUITE_P(
    Cases, CronoBack,
    ::testing::Values(
        BackCase{"FirstSetNotBegunStays", {entry(kStrengthId, "5-5")}, 0, 0, 0, 0, 0},
        BackCase{"StrengthBegunRestarts", {entry(kStrengthId, "5-5")}, 0, 1, 3, 0, 1},
        BackCase{"StrengthNotBegunGoesBackASet", {entry(kStrengthId, "5-5")}, 0, 1, 0, 0, 0},
        BackCase{"IntoThePreviousEntrysLastSet", {entry(kStrengthId, "5-5-5"), entry(kCardioId, "2")}, 1, 0, 0, 0, 2},
        BackCase{"CardioBegunRestarts", {entry(kStrengthId, "5"), entry(kCardioId, "2")}, 1, 0, 1, 1, 0},
        BackCase{"StretchingAlwaysGoesBack", {entry(kStrengthId, "5-5"), entry(kStretchId, "1")}, 1, 0, 7, 0, 1},
        BackCase{"StretchingFirstOfAllStays", {entry(kStretchId, "1")}, 0, 0, 7, 0, 0},
        // A cardio entry of "0" has no sets: stepping back into it runs its first.
        BackCase{"IntoACardioEntryOfZero", {entry(kCardioId, "0"), entry(kStrengthId, "5")}, 1, 0, 0, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- steps, jumps and the finish ----

TEST_F(CronoEngineTest, AStepWhileAnotherWaitsForThePlayerDoesNothing)
{
    make(strengthLengths(1, 1, 1), {entry(kStrengthId, "5-5-5")});
    // The first step now hangs in the player's stop() until release(), which keeps isStepping()
    // true. It is started detached because waiting for its end here would never finish.
    seams.sounds->holdStop = true;
    startDetached(engine->siguiente(), "first");
    EXPECT_TRUE(engine->isStepping());
    startDetached(engine->siguiente(), "second");
    // Three ticks use up the lengths of 1, 1 and 1; the fourth asks for the next set while the
    // first step is still waiting.
    tick(4); // the set ends and the tick asks for the next one too
    startDetached(engine->anterior(), "third");
    // The later steps gave up before reaching the player, so there is one stop, and after the
    // release the set has moved on from 0 by just one.
    EXPECT_EQ(seams.sounds->stops, 1);
    seams.sounds->release();
    EXPECT_FALSE(engine->isStepping());
    EXPECT_EQ(engine->currentSet(), 1);
}

TEST_F(CronoEngineTest, JumpUsesTheTappedPositionAmongEqualEntries)
{
    make(strengthLengths(10, 60, 90), {entry(kStrengthId, "10"), entry(kCardioId, "1"), entry(kStrengthId, "10")});
    engine->togglePause();
    // Entries 0 and 2 are equal in exercise and repetitions, so searching by value would land on
    // the wrong one; the index decides.
    engine->jumpTo(2);
    EXPECT_EQ(engine->entryIndex(), 2);
    EXPECT_EQ(engine->currentSet(), 0);
    EXPECT_TRUE(engine->isPaused()); // a paused run stays paused
    // There are three entries, so index 7 is out of range and the position stays as it is.
    engine->jumpTo(7);
    EXPECT_EQ(engine->entryIndex(), 2);
}

TEST_F(CronoEngineTest, CancelledFinishReloadsTheLastSet)
{
    make(strengthLengths(1, 1, 1), {entry(kStrengthId, "5")});
    int asked = 0;
    // The engine awaits this at the end of the last set. True means the training goes on, so the
    // last set is loaded again; false means the page is being left.
    engine->setFinishRequest([&]() -> QCoro::Task<bool> {
        ++asked;
        engine->setPaused(true);
        co_return true;
    });
    // Three ticks bring all the counters to 0, and the fourth asks whether to finish.
    tick(4);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(engine->isPaused());
    expectCounters(1, 1, 1);
    tick(3); // paused: nothing moves, the dialog is not asked again
    EXPECT_EQ(asked, 1);
    engine->togglePause();
    tick(4);
    EXPECT_EQ(asked, 2); // resuming runs the last set again
}

TEST_F(CronoEngineTest, LeavingThePageEndsTheStep)
{
    make(strengthLengths(1, 1, 1), {entry(kStrengthId, "5")});
    // After false the engine neither reloads the set nor ends the step, so further steps are
    // ignored.
    engine->setFinishRequest([]() -> QCoro::Task<bool> { co_return false; });
    tick(4);
    expectCounters(0, 0, 0); // not loaded again
    seams.sounds->take();
    // Would destroy the engine if it were called. The engine still existing at the end shows that
    // the request was not made again.
    engine->setFinishRequest([this]() -> QCoro::Task<bool> {
        engine.reset(); // the page went away with its engine
        co_return false;
    });
    auto *raw = engine.get();
    step(raw->siguiente()); // still stepping: does nothing
    EXPECT_NE(engine, nullptr);
}

TEST_F(CronoEngineTest, PageGoneWhileTheDialogIsOpen)
{
    make(strengthLengths(1, 1, 1), {entry(kStrengthId, "5")});
    engine->setFinishRequest([this]() -> QCoro::Task<bool> {
        // Destroys the engine while its own step is waiting for the answer. Although the answer is
        // true, nothing of the engine may be touched after that.
        engine.reset();
        co_return true;
    });
    // Exactly the four ticks that lead to the request: another pass of the loop would call tick()
    // through the pointer that is now null.
    tick(4);
    EXPECT_EQ(engine, nullptr);
}

TEST_F(CronoEngineTest, PhaseLabelsAndProgress)
{
    const S &s = S::current();
    // The warm-up entry is recognised by its exercise id and has its own label, even though its
    // length is 0 here.
    make(strengthLengths(2, 4, 2), {entry(warmUpExerciseId, "1"), entry(kStrengthId, "1"), entry(kCardioId, "1")});
    EXPECT_EQ(engine->getTextoFaseActual(), s.zudaziruCalentamientoLabel());
    engine->jumpTo(1);
    EXPECT_EQ(engine->getTextoFaseActual(), s.zudaziruPreparacionLabel());
    // Progress is the used share of the current phase: 0 with 2 of 2 s left, and 0.5 after one
    // tick.
    EXPECT_DOUBLE_EQ(engine->getProgreso(), 0.0);
    tick();
    EXPECT_DOUBLE_EQ(engine->getProgreso(), 0.5);
    tick();
    EXPECT_EQ(engine->getTextoFaseActual(), s.zudaziruEjecucionLabel());
    EXPECT_EQ(engine->getMaximoTiempo(), 4);
    // Four ticks use up the execution, and the fourth already shows the rest at 2.
    tick(4);
    EXPECT_EQ(engine->getTextoFaseActual(), s.zudaziruDescansoLabel());
    tick(2);
    EXPECT_EQ(engine->getTextoFaseActual(), s.zudaziruDescansoLabel()); // the second at 0
    EXPECT_DOUBLE_EQ(engine->getProgreso(), 1.0);
    engine->jumpTo(2);
    EXPECT_EQ(engine->getTextoFaseActual(), s.zudaziruBajaIntensidadLabel());
}

} // namespace

namespace {

// ---- the cue sounds ----

TEST(CronoSounds, EveryCueIsAWaveAmongTheAssets)
{
    for (SoundCue cue : {SoundCue::StartPreparation, SoundCue::StartExecution, SoundCue::StartRest,
                         SoundCue::LastSeconds, SoundCue::LastSeconds2}) {
        QFile file(QStringLiteral(":/assets/") + soundCueFile(cue));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << soundCueFile(cue).toStdString();
        // A wave file begins with "RIFF", four bytes of size and then "WAVE", so 12 bytes are
        // enough to check both marks.
        const QByteArray head = file.read(12);
        EXPECT_TRUE(head.startsWith("RIFF") && head.endsWith("WAVE")) << soundCueFile(cue).toStdString();
    }
}

// The real player, from the built sound module or, where none is found, a
// silent one: neither fails without a sound device.
TEST(CronoSounds, TheRealPlayerWithoutASoundDeviceOrModuleIsSilent)
{
    // The first path is the built module; the empty one stands for a module that cannot be found.
    // In both cases a player has to be returned, and its stop() has to finish.
    for (const QString &module : {QStringLiteral(TREVALO_SOUND_MODULE_PATH), QString()}) {
        SCOPED_TRACE(module.toStdString());
        setSoundModulePath(module);
        std::unique_ptr<SoundPlayer> player = makeSoundPlayer();
        ASSERT_NE(player, nullptr);
        player->play(SoundCue::StartPreparation);
        player->play(SoundCue::LastSeconds2);
        runTask(player->stop());
        player.reset();
    }
    // The path is a process-wide setting, so the empty one from the last round must not stay in
    // place for later tests.
    setSoundModulePath(std::nullopt);
    // The built module offers what the program asks it for.
    QLibrary module(QStringLiteral(TREVALO_SOUND_MODULE_PATH));
    // Looked up by its exact name, so the module has to export the function with C linkage,
    // without C++ name mangling.
    EXPECT_NE(module.resolve("trevaloMakeEffectSoundPlayer"), nullptr) << module.errorString().toStdString();
}

} // namespace

} // namespace test_crono_engine
