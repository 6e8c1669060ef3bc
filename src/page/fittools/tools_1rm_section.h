#pragma once

#include "page/fittools/calculator_kit.h"

namespace trevalo {

// The one-repetition-maximum calculator: a weight lifted (in the user's
// weight unit) for a number of repetitions gives the heaviest single lift,
// in the same unit. Used by the calculators page and by the lifted-weights
// sheet.
class Tools1rmSection : public CalculatorSection {
    Q_OBJECT
public:
    explicit Tools1rmSection(QWidget *parent = nullptr);

    CalculatorField *weightField() const { return weightField_; }
    CalculatorField *repsField() const { return repsField_; }
    // The texts under the fields after the last Calculate; "" when valid.
    QString weightError() const { return weightError_->text(); }
    QString repsError() const { return repsError_->text(); }
    // In the user's weight unit; 0 until a calculation gave one.
    double result() const { return result_; }

    // The Calculate button: validates both fields, then computes.
    void calcularRM();

private:
    void showMaximum();
    static void showError(CalculatorField *field, SectionText *error, bool valid);

    double weight_ = 0;
    qint64 reps_ = 0;
    double result_ = 0;
    CalculatorField *weightField_;
    CalculatorField *repsField_;
    SectionText *weightError_;
    SectionText *repsError_;
};

} // namespace trevalo
