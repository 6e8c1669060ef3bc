#pragma once

class QAbstractButton;
class QComboBox;
class QWidget;

namespace trevalo {

// Has assistive technology read a checkable button as a radio button, one
// of a group of choices that exclude each other: the RadioButton role,
// checkable, checked while the button is; pressing it clicks the button.
// Call it as the button is made.
void readAsRadioButton(QAbstractButton *button);

// A radio button that shows its choice but takes none (a form in view
// mode): no focus, and read as unavailable. Unlocking leaves its focus
// policy to the caller.
void setRadioLocked(QAbstractButton *button, bool locked);

// Has assistive technology read the widget as a group of controls named by
// its accessible name.
void readAsGroup(QWidget *widget);

// Has assistive technology read a drawn text (a heading, a title) as a label
// named by its text.
void readAsLabel(QWidget *widget);

// Has assistive technology read a combo box by its accessible name (its
// label), the entry it shows being its value.
void readComboByName(QComboBox *combo);

} // namespace trevalo
