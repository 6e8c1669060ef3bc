#pragma once

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace trevalo {

// The stopwatch's five cues.
enum class SoundCue {
    StartPreparation, // first second of a preparation or low-intensity phase
    StartExecution,   // first second of an execution or high-intensity phase
    StartRest,        // first second of a rest phase
    LastSeconds,      // the last three seconds of a preparation phase
    LastSeconds2,     // the last three seconds of a second phase
};

// The cue's file among the program's assets: "sounds/<name>.wav".
QString soundCueFile(SoundCue cue);

// Plays the cue sounds. A missing sound device means silence, never an
// error. Tests hand in a recorder with setSoundPlayerFactory.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Starts the cue (stopping the one playing) and returns at once.
    virtual void play(SoundCue cue) = 0;
    // Stops what plays; completes once it has stopped.
    virtual QCoro::Task<> stop() = 0;
};

using SoundPlayerFactory = std::function<std::unique_ptr<SoundPlayer>()>;

// A new player of the kind in force: QSoundEffect until replaced. It plays
// through the sound module, loaded at the first player; without the module
// the player is silent.
std::unique_ptr<SoundPlayer> makeSoundPlayer();
// Where the sound module is looked for, in order, for a program in programDir:
// the installed library folder, then beside the program.
QStringList soundModuleCandidates(const QString &programDir);
// Loads the sound module from path instead; an empty path means none, no
// value goes back to the usual places. For tests.
void setSoundModulePath(std::optional<QString> path);
// Replaces the kind; an empty factory goes back to QSoundEffect.
void setSoundPlayerFactory(SoundPlayerFactory factory);

} // namespace trevalo
