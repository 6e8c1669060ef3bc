#pragma once

#include "page/fittools/calculator_kit.h"
#include "page/fittools/fitness_formulas.h"

#include <optional>

namespace trevalo {

// The body-mass-index calculator: height and weight in the user's units.
class ToolsIMCSection : public CalculatorSection {
    Q_OBJECT
public:
    explicit ToolsIMCSection(QWidget *parent = nullptr);

    CalculatorField *heightField() const { return height_; }
    CalculatorField *weightField() const { return weight_; }

    // The Calculate button.
    void calcularIMC();

private:
    void showBmi();

    CalculatorField *height_;
    CalculatorField *weight_;
    std::optional<fitness::Bmi> bmi_;
};

} // namespace trevalo
