#pragma once

#include "widget/kit/outlined_field.h"

#include <QString>

namespace trevalo {

enum class CheckQuantity { Weight, Length };

// The longest start of the text that "^[0-9]{0,5}([.,][0-9]?)?" matches:
// at most five digits, then one "." or "," and at most one more digit.
QString filterMeasureInput(const QString &text);

// Whether the text reads as a number ("," taken as ".").
bool isNumberText(const QString &text);

// A stored metric value shown in the signed-in user's unit system with one
// decimal, and read back for saving. Text still as it was shown gives back
// the stored value itself (with one decimal), so a value shown in inches
// or pounds and saved untouched does not drift; changed text is converted.
class CheckValue {
public:
    explicit CheckValue(CheckQuantity quantity) : quantity_(quantity) {}

    // The text to show; "" when the stored value is no number.
    QString show(const QString &stored);
    // Kilograms or centimetres with one decimal; "" when no number.
    QString toStored(const QString &text) const;
    // "kg"/"lb" or "cm"/"in" for the user's unit system; "" without one.
    QString unitLabel() const;

private:
    CheckQuantity quantity_;
    QString stored_;
    QString shown_;
    QString unitSystem_;
};

// The weight or a body measure: the unit label at its end, the number
// filter on what the user types, and a tap signal (also when focused).
class CheckNumberField : public OutlinedLineEdit {
    Q_OBJECT
public:
    // `label` gives the label in the language of the moment.
    CheckNumberField(CheckQuantity quantity, std::function<QString()> label, QWidget *parent = nullptr);

    void load(const QString &stored);
    QString storedValue() const { return value_.toStored(text()); }
    QString unitLabel() const { return suffix(); }

Q_SIGNALS:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    CheckValue value_;
};

} // namespace trevalo
