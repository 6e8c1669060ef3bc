#pragma once

#include "page/fittools/calculator_kit.h"
#include "page/fittools/fitness_formulas.h"

#include <optional>

class QRadioButton;

namespace trevalo {

// The ideal-weight calculator: sex, build and height in the user's unit;
// the weight and a ±5 % range in the user's weight unit.
class ToolsPesoidealSection : public CalculatorSection {
    Q_OBJECT
public:
    explicit ToolsPesoidealSection(QWidget *parent = nullptr);

    bool isMale() const { return isMale_; }
    fitness::Build build() const { return build_; }
    QRadioButton *sexButton(bool male) const { return male ? male_ : female_; }
    QRadioButton *buildButton(fitness::Build build) const;
    CalculatorField *heightField() const { return height_; }

    // The Calculate button.
    void calcularPesoIdeal();

private:
    void showWeight();

    bool isMale_ = true;
    fitness::Build build_ = fitness::Build::Thin;
    QRadioButton *male_;
    QRadioButton *female_;
    QRadioButton *builds_[3];
    CalculatorField *height_;
    // Set after the first calculation; none inside it for the error.
    std::optional<std::optional<fitness::IdealWeight>> result_;
};

} // namespace trevalo
