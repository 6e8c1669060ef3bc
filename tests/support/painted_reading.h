#pragma once

// Reading order of the texts that the program's own widgets paint (not
// QLabels): laid out as they are drawn, in the direction of their first
// letter outside isolates (the application's when there is none); a line
// that does not wrap is cut to the widget's width by paintsAsTyped.

#include "support/reading_order.h"
#include "widget/kit/display_support.h"
#include "widget/kit/elided_label.h"

#include <QFontMetricsF>

namespace trevalo::testing {

inline bool paintsAsTyped(const QString &text, const QString &value, const QFont &font, qreal width)
{
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
    return readsAsTyped(shown, value, paragraphDirection(shown), font);
}

// Whether the label paints `value` with its characters left to right in the
// order typed.
inline bool paintsAsTyped(const ElidedLabel *label, const QString &value)
{
    return paintsAsTyped(label->text(), value, label->font(), label->contentsRect().width());
}

// The same for a scheme text; one that wraps is read as one line.
inline bool paintsAsTyped(const SchemeText *text, const QString &value)
{
    const qreal width = text->hasHeightForWidth() ? 100000 : text->contentsRect().width();
    return paintsAsTyped(text->text(), value, text->textFont(), width);
}

// The same for the whole line, uncut.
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
