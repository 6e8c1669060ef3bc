#pragma once

// Where each character of a laid-out text lands on screen, to tell whether a
// value inside right-to-left text keeps the order it was typed in.

#include <QFont>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QTextLayout>
#include <QTextOption>
#include <QWidget>

#include <optional>
#include <vector>

namespace trevalo::testing {

// The horizontal middle of the glyphs drawn for each character of `text`,
// laid out on one line in `direction`; nullopt for a character that draws
// nothing (a space, a directional control).
inline std::vector<std::optional<qreal>> glyphMiddles(const QString &text, Qt::LayoutDirection direction,
                                                      const QFont &font)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(100000);
    layout.endLayout();
    std::vector<std::optional<qreal>> middles(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isSpace() || text.at(i).category() == QChar::Other_Format)
            continue;
        qreal left = 0;
        qreal right = 0;
        bool any = false;
        for (const QGlyphRun &run : layout.glyphRuns(int(i), 1)) {
            const QRectF box = run.boundingRect();
            if (box.width() <= 0)
                continue;
            left = any ? std::min(left, box.left()) : box.left();
            right = any ? std::max(right, box.right()) : box.right();
            any = true;
        }
        if (any)
            middles[i] = (left + right) / 2;
    }
    return middles;
}

// Whether `value`, a left-to-right value such as "10-8-6" or "12:30", stands
// in `shown` with its characters from left to right in the order typed, when
// `shown` is laid out in `direction`. False when `shown` does not hold it.
inline bool readsAsTyped(const QString &shown, const QString &value, Qt::LayoutDirection direction,
                         const QFont &font)
{
    const qsizetype at = shown.indexOf(value);
    if (at < 0 || value.isEmpty())
        return false;
    const auto middles = glyphMiddles(shown, direction, font);
    std::optional<qreal> previous;
    for (qsizetype i = at; i < at + value.size(); ++i) {
        if (!middles[i])
            continue;
        if (previous && *middles[i] <= *previous)
            return false;
        previous = middles[i];
    }
    return previous.has_value();
}

// The same for what a label or a line field shows, in its own direction and font.
inline bool readsAsTyped(const QWidget *widget, const QString &value)
{
    QString shown;
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        shown = label->text();
    else if (const auto *field = qobject_cast<const QLineEdit *>(widget))
        shown = field->text();
    return readsAsTyped(shown, value, widget->layoutDirection(), widget->font());
}

} // namespace trevalo::testing
