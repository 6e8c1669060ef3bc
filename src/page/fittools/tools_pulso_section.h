#pragma once

#include "page/fittools/calculator_kit.h"
#include "page/fittools/fitness_formulas.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QPushButton;

namespace trevalo {

// The one-shot timer of the countdown's next tick. Starting it again
// replaces the pending tick; tests hand in a fake.
class TickTimer {
public:
    virtual ~TickTimer() = default;
    virtual void start(std::chrono::milliseconds delay) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    std::function<void()> onTimeout;
};

// A TickTimer on a QTimer.
std::unique_ptr<TickTimer> makeTickTimer();

// The heart-rate calculator: a 60-second countdown to count pulses by, and
// the intensity zone of a pulse count for an age.
class ToolsPulsoSection : public CalculatorSection {
    Q_OBJECT
public:
    static constexpr int kCountdownSeconds = 60;
    static constexpr std::chrono::milliseconds kTick{1000};

    explicit ToolsPulsoSection(QWidget *parent = nullptr);
    ToolsPulsoSection(std::unique_ptr<TickTimer> timer, QWidget *parent = nullptr);
    ~ToolsPulsoSection() override;

    int secondsLeft() const { return secondsLeft_; }
    bool tickPending() const { return timer_->isActive(); }
    QPushButton *countdownButton() const { return countdownButton_; }
    QString timeLeftLine() const;
    CalculatorField *pulsesField() const { return pulsesField_; }
    CalculatorField *ageField() const { return ageField_; }

    // The start/stop button.
    void startCountdown();
    // One second of the countdown.
    void countTick();
    // The Calculate button.
    void calculateFrequency();

private:
    void showCountdown();
    void showZone();

    std::unique_ptr<TickTimer> timer_;
    int secondsLeft_ = 0;
    std::optional<qint64> pulses_;
    std::optional<qint64> age_;
    std::optional<fitness::PulseZone> zone_;

    SectionText *timeLeft_;
    QPushButton *countdownButton_;
    CalculatorField *pulsesField_;
    CalculatorField *ageField_;
};

} // namespace trevalo
