/*
 * Runs two tools that share a section but no data: a countdown to count pulses by, and the
 * intensity zone for a typed pulse count and age. The countdown is a chain of one-shot ticks, each
 * lowering secondsLeft_, redrawing and arming the next while seconds remain. The pulse and age
 * texts are parsed whenever they change, and Calculate works on those stored numbers.
 */
#include "page/fittools/tools_pulso_section.h"

#include "controller/formatting.h"
#include "generated/l10n.h"

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace trevalo {

namespace {

class QtTickTimer final : public TickTimer {
public:
    QtTickTimer()
    {
        timer_.setSingleShot(true);
        // onTimeout is read when the timer fires, so it can be set or cleared after construction.
        // The connection ends with timer_, a member, so the captured this cannot outlive the
        // object.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (onTimeout)
                onTimeout();
        });
    }

    void start(std::chrono::milliseconds delay) override { timer_.start(delay); }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

QString zoneText(fitness::PulseZone zone)
{
    const S &s = S::current();
    switch (zone) {
    case fitness::PulseZone::Rest:
        return s.utilsPulse1();
    case fitness::PulseZone::Moderate:
        return s.utilsPulse2();
    case fitness::PulseZone::Intense:
        return s.utilsPulse3();
    case fitness::PulseZone::Extreme:
        return s.utilsPulse4();
    case fitness::PulseZone::Invalid:
        break;
    }
    return s.utilsErrorData();
}

} // namespace

std::unique_ptr<TickTimer> makeTickTimer()
{
    return std::make_unique<QtTickTimer>();
}

ToolsPulsoSection::ToolsPulsoSection(QWidget *parent) : ToolsPulsoSection(makeTickTimer(), parent) {}

// The timer must not be null: the constructor and the destructor both use it unchecked.
ToolsPulsoSection::ToolsPulsoSection(std::unique_ptr<TickTimer> timer, QWidget *parent)
    : CalculatorSection(&S::utilsPulseLabel, &S::utilsPulseDescription, parent), timer_(std::move(timer))
{
    setObjectName(QStringLiteral("toolsPulsoSection"));
    timer_->onTimeout = [this] { countTick(); };

    timeLeft_ = new SectionText({.pixelSize = 20, .bold = true, .alignment = Qt::AlignHCenter}, column());
    timeLeft_->setObjectName(QStringLiteral("timeLeft"));
    columnLayout()->addWidget(timeLeft_);
    countdownButton_ = new QPushButton(column());
    countdownButton_->setObjectName(QStringLiteral("countdownButton"));
    countdownButton_->setProperty("variant", "outlined");
    countdownButton_->setCursor(Qt::PointingHandCursor);
    connect(countdownButton_, &QPushButton::clicked, this, [this] { startCountdown(); });
    columnLayout()->addWidget(countdownButton_);
    onTranslate([this] { showCountdown(); });

    pulsesField_ = addField(&S::utilsPulseNumber, CalculatorField::Unit::None, "pulsesField");
    ageField_ = addField(&S::utilsPulseAge, CalculatorField::Unit::None, "ageField");
    for (CalculatorField *field : {pulsesField_, ageField_})
        field->setInputMethodHints(Qt::ImhDigitsOnly);
    // textChanged also fires when code sets the text, so values filled in by setText are parsed
    // like typed ones.
    connect(pulsesField_, &QLineEdit::textChanged, this,
            [this](const QString &text) { pulses_ = fitness::readWholeNumber(text); });
    connect(ageField_, &QLineEdit::textChanged, this,
            [this](const QString &text) { age_ = fitness::readWholeNumber(text); });
    addCalculateRow([this] { calculateFrequency(); }, Qt::AlignHCenter);
    onTranslate([this] { showZone(); });
}

ToolsPulsoSection::~ToolsPulsoSection()
{
    // No tick may reach a section that is going away.
    timer_->stop();
    timer_->onTimeout = nullptr;
}

void ToolsPulsoSection::startCountdown()
{
    if (secondsLeft_ != 0) {
        // Stopped: the pending tick goes with it, so a new start runs one
        // chain of ticks only.
        secondsLeft_ = 0;
        timer_->stop();
    } else {
        // One more than shown: the first tick runs at once and shows 60.
        secondsLeft_ = kCountdownSeconds + 1;
        countTick();
    }
    // Needed for the stop branch, which has not redrawn anything yet; after a start it repeats
    // what countTick has just shown.
    showCountdown();
}

void ToolsPulsoSection::countTick()
{
    // A tick that arrives after a stop must neither take the count below zero nor arm another
    // tick.
    if (secondsLeft_ <= 0)
        return;
    // Starting from 61, the first call shows 60 at once and the 61st shows 0, 60 ticks of one
    // second later. That last call arms nothing, which ends the chain.
    --secondsLeft_;
    showCountdown();
    if (secondsLeft_ > 0)
        timer_->start(kTick);
}

void ToolsPulsoSection::calculateFrequency()
{
    // With either number missing, the zone from an earlier calculation stays on show.
    if (!pulses_ || !age_)
        return;
    zone_ = fitness::pulseZone(*pulses_, *age_);
    showZone();
}

QString ToolsPulsoSection::timeLeftLine() const
{
    return timeLeft_->text();
}

void ToolsPulsoSection::showCountdown()
{
    const S &s = S::current();
    timeLeft_->setText(s.utilsTimeLeft() + QStringLiteral(": ") + isolated(QString::number(secondsLeft_)));
    // A count of zero is the only mark of a stopped countdown, here as in startCountdown, so the
    // button offers a new start after a stop and after running out alike.
    countdownButton_->setText(secondsLeft_ == 0 ? s.utilsPulseStartCount() : s.utilsPulseStopCount());
}

void ToolsPulsoSection::showZone()
{
    showResult(zone_ ? zoneText(*zone_) : QString(), false);
}

} // namespace trevalo
