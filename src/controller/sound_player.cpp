#include "controller/sound_player.h"

#include <QSoundEffect>
#include <QUrl>

#include <array>

namespace trevalo {

namespace {

constexpr std::array kCues{SoundCue::StartPreparation, SoundCue::StartExecution, SoundCue::StartRest,
                           SoundCue::LastSeconds, SoundCue::LastSeconds2};

// One effect per cue, all loaded at the first cue; an effect that finds no
// device stays silent. Loading only once a cue plays keeps a page that never
// plays from starting the sample loader, whose thread warns when the program
// quits while it is still starting.
class EffectSoundPlayer final : public SoundPlayer {
public:
    void play(SoundCue cue) override
    {
        if (!effects_[0]) {
            for (std::size_t i = 0; i < kCues.size(); ++i) {
                effects_[i] = std::make_unique<QSoundEffect>();
                effects_[i]->setSource(QUrl(QStringLiteral("qrc:/assets/") + soundCueFile(kCues[i])));
            }
        }
        stopAll();
        QSoundEffect &effect = *effects_[std::size_t(cue)];
        if (effect.status() != QSoundEffect::Error)
            effect.play();
    }

    QCoro::Task<> stop() override
    {
        stopAll();
        co_return;
    }

private:
    void stopAll()
    {
        for (auto &effect : effects_) {
            if (effect && effect->isPlaying())
                effect->stop();
        }
    }

    std::array<std::unique_ptr<QSoundEffect>, kCues.size()> effects_;
};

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
    return {};
}

std::unique_ptr<SoundPlayer> makeSoundPlayer()
{
    if (factory())
        return factory()();
    return std::make_unique<EffectSoundPlayer>();
}

void setSoundPlayerFactory(SoundPlayerFactory newFactory)
{
    factory() = std::move(newFactory);
}

} // namespace trevalo
