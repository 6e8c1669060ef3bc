// The cue sounds through Qt Multimedia: a module of its own, loaded when the
// first player is made, so start-up never maps Qt Multimedia and its codecs.
#include "controller/sound_player.h"

#include <QSoundEffect>
#include <QStringList>
#include <QUrl>

#include <array>
#include <memory>
#include <vector>

namespace {

// One effect per cue, all loaded at the first cue; an effect that finds no
// device stays silent. Loading only once a cue plays keeps a page that never
// plays from starting the sample loader, whose thread warns when the program
// quits while it is still starting.
class EffectSoundPlayer final : public trevalo::SoundPlayer {
public:
    explicit EffectSoundPlayer(QStringList sources) : sources_(std::move(sources)) {}

    void play(trevalo::SoundCue cue) override
    {
        if (effects_.empty()) {
            for (const QString &source : sources_) {
                effects_.push_back(std::make_unique<QSoundEffect>());
                effects_.back()->setSource(QUrl(source));
            }
        }
        stopAll();
        const auto index = std::size_t(cue);
        if (index >= effects_.size())
            return;
        QSoundEffect &effect = *effects_[index];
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
            if (effect->isPlaying())
                effect->stop();
        }
    }

    QStringList sources_;
    std::vector<std::unique_ptr<QSoundEffect>> effects_;
};

} // namespace

// A player of the cues whose sounds are at sources, in the order of SoundCue.
extern "C" Q_DECL_EXPORT trevalo::SoundPlayer *trevaloMakeEffectSoundPlayer(const QStringList &sources)
{
    return new EffectSoundPlayer(sources);
}
