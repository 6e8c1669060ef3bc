/*
 * Estimates the one-repetition maximum from a typed weight and repetitions. The text handlers keep
 * the parsed numbers in weight_ and reps_; a press of Calculate validates both fields, converts to
 * kilograms, applies the formula and keeps the maximum in the user's unit in result_. showMaximum
 * writes the line from that stored value, so a language change can repeat it without calculating
 * again.
 */
#include "page/fittools/tools_1rm_section.h"

#include "controller/formatting.h"
#include "generated/l10n.h"
#include "page/fittools/fitness_formulas.h"
#include "styles/app_theme.h"

#include <QStyle>
#include <QVBoxLayout>

namespace trevalo {

namespace {

SectionText *errorText(QWidget *parent, const char *name)
{
    auto *error = new SectionText({.pixelSize = 12, .wrap = true,
                                   .color = [](const WidgetColors &) { return currentTheme().errorText; }},
                                  parent);
    error->setObjectName(QLatin1String(name));
    error->setContentsMargins(16, 0, 16, 0);
    error->hide();
    return error;
}

std::optional<double> readWeight(const QString &text)
{
    const auto weight = fitness::readDecimal(text);
    return weight && fitness::liftedWeightValid(*weight) ? weight : std::nullopt;
}

std::optional<qint64> readReps(const QString &text)
{
    const auto reps = fitness::readWholeNumber(text);
    return reps && fitness::repetitionsValid(*reps) ? reps : std::nullopt;
}

} // namespace

Tools1rmSection::Tools1rmSection(QWidget *parent)
    : CalculatorSection(&S::utils1RMLabel, &S::utils1RMDescription, parent)
{
    setObjectName(QStringLiteral("tools1rmSection"));
    weightField_ = addField(&S::utils1RMSupportWeight, CalculatorField::Unit::None, "weightField");
    weightField_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    weightError_ = errorText(column(), "weightError");
    columnLayout()->addWidget(weightError_);
    repsField_ = addField(&S::utils1RMReps, CalculatorField::Unit::None, "repsField");
    repsField_->setInputMethodHints(Qt::ImhDigitsOnly);
    repsError_ = errorText(column(), "repsError");
    columnLayout()->addWidget(repsError_);
    // Unreadable text is stored as 0, which looks the same as a typed 0, so calcularRM checks the
    // text itself before it uses these values.
    connect(weightField_, &QLineEdit::textChanged, this,
            [this](const QString &text) { weight_ = fitness::readDecimal(text).value_or(0); });
    connect(repsField_, &QLineEdit::textChanged, this,
            [this](const QString &text) { reps_ = fitness::readWholeNumber(text).value_or(0); });
    addCalculateRow([this] { calcularRM(); });
    // Comes after addCalculateRow, since the first run is immediate and showMaximum needs the
    // result line to exist.
    onTranslate([this] {
        // The errors shown stay, in the new language.
        for (SectionText *error : {weightError_, repsError_}) {
            if (!error->text().isEmpty())
                error->setText(S::current().textfieldErrorData());
        }
        showMaximum();
    });
}

void Tools1rmSection::showError(CalculatorField *field, SectionText *error, bool valid)
{
    error->setText(valid ? QString() : S::current().textfieldErrorData());
    error->setVisible(!valid);
    field->setProperty(style::kError, !valid);
    // A style sheet does not notice a changed property by itself; unpolish and polish make it
    // apply the error look.
    field->style()->unpolish(field);
    field->style()->polish(field);
    field->update();
}

void Tools1rmSection::calcularRM()
{
    const bool weightValid = readWeight(weightField_->text()).has_value();
    const bool repsValid = readReps(repsField_->text()).has_value();
    showError(weightField_, weightError_, weightValid);
    showError(repsField_, repsError_, repsValid);
    // Both fields are marked before this return, so one press can show both errors. result_ keeps
    // the earlier maximum.
    if (!weightValid || !repsValid)
        return;

    // Fifteen significant digits carry the typed value through the text weightToKg takes; the
    // default six would cut 123.4567 to 123.457.
    const double kilograms = weightToKg(QString::number(weight_, 'g', 15), 2).toDouble();
    const std::optional<double> maximum = fitness::oneRepMax(kilograms, reps_);
    if (!maximum)
        return;
    result_ = getWeightInUserUnitSystem(QString::number(*maximum, 'g', 15), 2).toDouble();
    showMaximum();
}

void Tools1rmSection::showMaximum()
{
    // A maximum of 0, or below 0 from 37 repetitions on, gives an empty text, which hides the
    // line.
    showResult(result_ > 0 ? isolated(fitness::shortestDecimal(result_)) : QString());
}

} // namespace trevalo
