#pragma once

#include "widget/kit/outlined_field.h"

#include <QString>

namespace trevalo {

enum class UnitQuantity { Weight, Height };

// The longest start of the text that "^[0-9]{0,6}([.,][0-9]?)?" matches: up
// to six digits, then at most one "." or "," and one more digit.
QString filterDecimalInput(const QString &text);

// A stored metric value shown in the signed-in user's unit system and read
// back for saving. Text that is still what show() put there, in the same
// unit system, gives back the stored value itself, so a value shown in the
// other unit and saved untouched does not drift (80 kg is not 80.01).
class UnitRoundTrip {
public:
    explicit UnitRoundTrip(UnitQuantity quantity) : quantity_(quantity) {}

    // The text to show for the stored value, with 2 decimals; "" when the
    // stored value is no number.
    QString show(const QString &stored);
    // The value to store for the text: kilograms or centimetres with 2
    // decimals, "" when the text is no number.
    QString toStored(const QString &text) const;
    // "kg", "lb", "cm" or "in" for the user's unit system; "" without one.
    QString unitLabel() const;

private:
    UnitQuantity quantity_;
    QString stored_;
    QString shown_;
    QString unitSystem_;
};

// A weight or height field in the user's unit: the unit's label at its end,
// the decimal keyboard, and the number filter on what the user types (text
// put in by load() stays as it is).
class UnitNumberField : public OutlinedLineEdit {
    Q_OBJECT
public:
    explicit UnitNumberField(UnitQuantity quantity, QWidget *parent = nullptr);

    // Shows the stored metric value.
    void load(const QString &stored);
    // The value to store for the text now in the field.
    QString storedValue() const { return roundTrip_.toStored(text()); }
    // The unit shown as the field's suffix.
    QString unitLabel() const { return suffix(); }
    // Reads the unit label again (the user's unit system changed).
    void updateUnit();
    // Takes over what another field of the same quantity holds: its text and
    // the stored value it was loaded with, so an untouched value still saves
    // unchanged.
    void takeEntryFrom(const UnitNumberField &other);

private:
    UnitRoundTrip roundTrip_;
};

} // namespace trevalo
