#pragma once

class QLayout;
class QWidget;

namespace trevalo {

// Margins by the line of reading: `leading` where lines start (left, or
// right in a right-to-left layout), `trailing` where they end. Qt keeps
// margins as given in either direction; these follow the direction of the
// widget (for a layout, the widget it arranges), also when it turns.
void setReadingMargins(QLayout *layout, int leading, int top, int trailing, int bottom);
void setReadingMargins(QWidget *widget, int leading, int top, int trailing, int bottom);

} // namespace trevalo
