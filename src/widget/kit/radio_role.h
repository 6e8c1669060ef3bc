#pragma once

class QAbstractButton;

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

} // namespace trevalo
