/*
 * Computes a body mass index from a height and a weight and shows it as a number with its band in
 * brackets. Calculate converts the texts to centimetres and kilograms and stores the answer in
 * bmi_, which showBmi formats. The translation callback runs showBmi again, so the band is
 * reworded from the stored answer and not from whatever the fields hold by then.
 */
#include "page/fittools/tools_imc_section.h"

#include "controller/formatting.h"
#include "generated/l10n.h"

namespace trevalo {

namespace {

// Invalid leaves the switch instead of returning, so it shares the error text with any value
// outside the listed bands.
QString bandText(fitness::BmiBand band)
{
    const S &s = S::current();
    switch (band) {
    case fitness::BmiBand::SevereThinness:
        return s.utilsIMC1();
    case fitness::BmiBand::ModerateThinness:
        return s.utilsIMC2();
    case fitness::BmiBand::AcceptableThinness:
        return s.utilsIMC3();
    case fitness::BmiBand::Normal:
        return s.utilsIMC4();
    case fitness::BmiBand::Overweight:
        return s.utilsIMC5();
    case fitness::BmiBand::ObesityI:
        return s.utilsIMC6();
    case fitness::BmiBand::ObesityII:
        return s.utilsIMC7();
    case fitness::BmiBand::ObesityIII:
        return s.utilsIMC8();
    case fitness::BmiBand::Extreme:
        return s.utilsIMC9();
    case fitness::BmiBand::Invalid:
        break;
    }
    return s.utilsErrorData();
}

} // namespace

ToolsIMCSection::ToolsIMCSection(QWidget *parent)
    : CalculatorSection(&S::utilsIMCLabel, &S::utilsIMCDescription, parent)
{
    setObjectName(QStringLiteral("toolsIMCSection"));
    height_ = addField(&S::textfieldUserHeightLabel, CalculatorField::Unit::Height, "heightField");
    weight_ = addField(&S::textfieldUserWeightLabel, CalculatorField::Unit::Weight, "weightField");
    for (CalculatorField *field : {height_, weight_})
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    addCalculateRow([this] { calcularIMC(); });
    onTranslate([this] { showBmi(); });
}

void ToolsIMCSection::calcularIMC()
{
    bmi_ = fitness::bodyMassIndex(fitness::heightTextToCm(height_->text()), fitness::weightTextToKg(weight_->text()));
    showBmi();
}

void ToolsIMCSection::showBmi()
{
    // Nothing has been calculated yet, so a translation at this point must not produce a number.
    if (!bmi_) {
        showResult({});
        return;
    }
    // A value of 22.857 is written as 22.86, then the band text follows in brackets.
    // QString::number uses a decimal point whatever the language is.
    showResult(isolated(QString::number(bmi_->value, 'f', 2)) + QStringLiteral(" (") + bandText(bmi_->band) + u')');
}

} // namespace trevalo
