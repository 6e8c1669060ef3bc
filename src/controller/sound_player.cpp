/*
 * Decides which object plays the stopwatch's cues, and finds and loads the sound module when one
 * is needed. makeSoundPlayer asks the replacement factory first, then the module's entry function,
 * and falls back to a silent player. The path, the loading result and the factory live in
 * function-local statics, so a path or factory set here affects only players made afterwards.
 */
#include "controller/sound_player.h"

#include "controller/module_paths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

#include <algorithm>
#include <array>

namespace trevalo {

namespace {

// Must follow the order of SoundCue: the module receives only a list of sources and picks one by
// the cue's number, so LastSeconds, value 3, plays the fourth entry.
constexpr std::array kCues{SoundCue::StartPreparation, SoundCue::StartExecution, SoundCue::StartRest,
                           SoundCue::LastSeconds, SoundCue::LastSeconds2};

using MakeEffectPlayer = SoundPlayer *(*)(const QStringList &sources);

// Plays nothing: the sound module is missing.
class SilentSoundPlayer final : public SoundPlayer {
public:
    void play(SoundCue) override {}
    QCoro::Task<> stop() override { co_return; }
};

// The sound module: where it is looked for, and what loading it gave.
struct SoundModule {
    // No value means the usual places, an empty text means no module at all.
    std::optional<QString> path;
    bool tried = false;
    MakeEffectPlayer make = nullptr;
};

SoundModule &soundModule()
{
    static SoundModule module;
    return module;
}

MakeEffectPlayer loadSoundModule()
{
    const std::optional<QString> &set = soundModule().path;
    // Only the first candidate that exists is tried; if that one fails to load, the later ones are
    // not.
    const QStringList candidates = set ? (set->isEmpty() ? QStringList() : QStringList{*set})
                                       : soundModuleCandidates(QCoreApplication::applicationDirPath());
    const auto found = std::find_if(candidates.begin(), candidates.end(),
                                    [](const QString &path) { return QFileInfo::exists(path); });
    if (found == candidates.end()) {
        qWarning("The stopwatch plays no sounds: the sound module is not installed");
        return nullptr;
    }
    // Loaded for the rest of the run: players of it may live until the end.
    QLibrary library(*found);
    // resolve() loads the library if needed. QLibrary's destructor does not unload it, so the
    // function pointer stays valid after this local object is gone.
    auto make = reinterpret_cast<MakeEffectPlayer>(library.resolve("trevaloMakeEffectSoundPlayer"));
    if (!make)
        qWarning("The stopwatch plays no sounds: %s", qPrintable(library.errorString()));
    return make;
}

SoundPlayerFactory &factory()
{
    static SoundPlayerFactory current;
    return current;
}

} // namespace

QString soundCueFile(SoundCue cue)
{
    switch (cue) {
    case SoundCue::StartPreparation:
        return QStringLiteral("sounds/training_start_preparacion.wav");
    case SoundCue::StartExecution:
        return QStringLiteral("sounds/training_start_ejecucion.wav");
    case SoundCue::StartRest:
        return QStringLiteral("sounds/training_start_descanso.wav");
    case SoundCue::LastSeconds:
        return QStringLiteral("sounds/training_last_seconds.wav");
    case SoundCue::LastSeconds2:
        return QStringLiteral("sounds/training_last_seconds2.wav");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

QStringList soundModuleCandidates(const QString &programDir)
{
#ifdef TREVALO_SOUND_MODULE_NAME
    return moduleCandidates(programDir, QStringLiteral(TREVALO_SOUND_MODULE_INSTALLED_DIR),
                            QStringLiteral(TREVALO_SOUND_MODULE_NAME));
#else
    Q_UNUSED(programDir);
    return {};
#endif
}

void setSoundModulePath(std::optional<QString> path)
{
    SoundModule &module = soundModule();
    if (module.path == path)
        return;
    // A module once loaded stays loaded; a new path is tried afresh.
    module.path = std::move(path);
    module.tried = false;
    module.make = nullptr;
}

std::unique_ptr<SoundPlayer> makeSoundPlayer()
{
    // Asked before the module is touched, so with a replacement in force no library is loaded.
    if (factory())
        return factory()();
    SoundModule &module = soundModule();
    if (!module.tried) {
        // Set whatever the outcome: a failed load is remembered, and its warning is not repeated
        // for each new player.
        module.tried = true;
        module.make = loadSoundModule();
    }
    if (!module.make)
        return std::make_unique<SilentSoundPlayer>();
    QStringList sources;
    for (SoundCue cue : kCues)
        sources.append(QStringLiteral("qrc:/assets/") + soundCueFile(cue));
    // The module hands over a raw pointer made with new; the caller owns it from here.
    return std::unique_ptr<SoundPlayer>(module.make(sources));
}

void setSoundPlayerFactory(SoundPlayerFactory newFactory)
{
    factory() = std::move(newFactory);
}

} // namespace trevalo
