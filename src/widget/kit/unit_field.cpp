/*
 * Converts stored metric values to the user's unit for editing and back for saving.
 * UnitNumberField loads a value through its UnitRoundTrip, which remembers the stored value, the
 * text shown and the unit system, and asks it again when the value is saved.
 */
#include "widget/kit/unit_field.h"

#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "widget/kit/input_limit.h"

#include <QRegularExpression>

namespace trevalo {

namespace {

QString userUnitSystem()
{
    return globalCurrentUser.userUnitSystem.value_or(QString());
}

} // namespace

QString filterDecimalInput(const QString &text)
{
    // Every part is optional, so the match succeeds on any text: "12.345" gives "12.3", "1234567"
    // gives "123456" and "abc" gives "".
    static const QRegularExpression leading(QStringLiteral("^[0-9]{0,6}([.,][0-9]?)?"));
    return leading.match(text).captured(0);
}

QString UnitRoundTrip::show(const QString &stored)
{
    stored_ = stored;
    unitSystem_ = userUnitSystem();
    shown_ = quantity_ == UnitQuantity::Weight ? getWeightInUserUnitSystem(stored, 2)
                                               : getHeightInUserUnitSystem(stored, 2);
    return shown_;
}

QString UnitRoundTrip::toStored(const QString &text) const
{
    // The unit system is compared too, because the same digits mean another value once the user
    // has switched units.
    if (!shown_.isEmpty() && text == shown_ && userUnitSystem() == unitSystem_)
        return stored_;
    return quantity_ == UnitQuantity::Weight ? weightToKg(text, 2) : heightToCm(text, 2);
}

QString UnitRoundTrip::unitLabel() const
{
    const LabelMap units = quantity_ == UnitQuantity::Weight ? mapGlobalUnitWeight() : mapGlobalUnitHeight();
    return units.labelOr(userUnitSystem(), QString());
}

UnitNumberField::UnitNumberField(UnitQuantity quantity, QWidget *parent)
    : OutlinedLineEdit(parent), roundTrip_(quantity)
{
    setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    InputLimit::install(this, -1)->filter(filterDecimalInput);
    updateUnit();
}

void UnitNumberField::load(const QString &stored)
{
    setText(roundTrip_.show(stored));
    updateUnit();
}

void UnitNumberField::updateUnit()
{
    setSuffix(roundTrip_.unitLabel());
}

void UnitNumberField::takeEntryFrom(const UnitNumberField &other)
{
    // Copies the remembered stored value, shown text and unit system along with the quantity; the
    // text alone would be converted anew on saving.
    roundTrip_ = other.roundTrip_;
    setText(other.text());
    updateUnit();
}

} // namespace trevalo
