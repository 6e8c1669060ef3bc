#pragma once

#include "page/fittools/calculator_kit.h"
#include "page/fittools/fitness_formulas.h"

#include <optional>

class QRadioButton;

namespace trevalo {

// The complexion (frame size) calculator: sex, height and wrist perimeter,
// both lengths in the user's height unit. Pages that know the user's sex
// and height open it with them.
class ToolsComplexionSection : public CalculatorSection {
    Q_OBJECT
public:
    explicit ToolsComplexionSection(QWidget *parent = nullptr);
    // height is the text of a height field, in the user's unit.
    ToolsComplexionSection(bool isMale, const QString &height, QWidget *parent = nullptr);

    bool isMale() const { return isMale_; }
    QRadioButton *maleButton() const { return male_; }
    QRadioButton *femaleButton() const { return female_; }
    CalculatorField *heightField() const { return height_; }
    CalculatorField *wristField() const { return wrist_; }

    // The Calculate button.
    void calculateComplexion();

private:
    void showComplexion();

    bool isMale_;
    QRadioButton *male_;
    QRadioButton *female_;
    CalculatorField *height_;
    CalculatorField *wrist_;
    std::optional<fitness::Complexion> result_;
};

// The calculator as a page of its own, titled "Tools", with a close button
// (named namePrefix + "Close") that pops it; what the complexion choices of
// the profile pages open.
QWidget *complexionCalculatorPage(bool isMale, const QString &height, const QString &namePrefix);

} // namespace trevalo
