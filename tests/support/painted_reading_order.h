#pragma once

// Whether a value keeps its typed order in a line that a widget paints
// itself: the line runs in the direction of its first strong character, or
// in the application's direction when it has none, as drawn lines do.

#include "support/reading_order.h"
#include "widget/kit/display_support.h"
#include "widget/kit/elided_label.h"

namespace trevalo::testing {

inline bool paintedReadsAsTyped(const QString &shown, const QString &value, const QFont &font)
{
    return readsAsTyped(shown, value, paragraphDirection(shown), font);
}

inline bool paintedReadsAsTyped(const SchemeText *label, const QString &value)
{
    return label && paintedReadsAsTyped(label->text(), value, label->textFont());
}

inline bool paintedReadsAsTyped(const ElidedLabel *label, const QString &value)
{
    return label && paintedReadsAsTyped(label->text(), value, label->font());
}

// The text without the marks that set values apart, to compare what it says.
inline QString withoutIsolates(QString text)
{
    text.remove(QChar(0x2068));
    text.remove(QChar(0x2069));
    return text;
}

} // namespace trevalo::testing
