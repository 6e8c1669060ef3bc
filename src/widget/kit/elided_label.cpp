/*
 * Fits text into limited space, either wrapped over several lines or as a single-line widget.
 * elideToLines is a plain function that returns the text with line breaks in place, while
 * ElidedLabel cuts its text at paint time and keeps the full string. The label's size hints round
 * up from fractional font metrics, so that text given its hinted size is not cut.
 */
#include "widget/kit/elided_label.h"

#include "widget/kit/accessible_roles.h"
#include "widget/kit/display_support.h"

#include <QPainter>
#include <QTextLayout>
#include <QStyle>
#include <QStyleOption>

#include <cmath>

namespace trevalo {

QString elideToLines(const QString &text, const QFont &font, int width, int maxLines)
{
    QString prepared = text;
    // QTextLayout breaks lines at the line separator character, not at a newline.
    prepared.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(prepared, font);
    layout.beginLayout();
    QStringList lines;
    int lastStart = 0;
    bool more = false;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // One line beyond the limit is created just to learn that more text follows. With maxLines
        // 2 and text that wraps to three lines, the third pass sets more, and lastStart still
        // points at the second line.
        if (lines.size() == maxLines) {
            more = true;
            break;
        }
        lastStart = line.textStart();
        lines.append(prepared.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    const QFontMetrics metrics(font);
    for (QString &line : lines) {
        while (!line.isEmpty() && (line.back() == QChar::LineSeparator || line.back().isSpace()))
            line.chop(1);
        // A single word wider than the line.
        if (metrics.horizontalAdvance(line) > width)
            line = metrics.elidedText(line, Qt::ElideRight, width);
    }
    if (more && !lines.isEmpty()) {
        // The last line is rebuilt from its start to the end of the whole text, so the ellipsis
        // comes at the width and not at a word wrap. If that rest fits, it stays whole: "a\nb\nc"
        // in two wide lines gives "a" and "b c".
        QString rest = prepared.mid(lastStart);
        rest.replace(QChar::LineSeparator, u' ');
        lines.back() = metrics.elidedText(rest, Qt::ElideRight, width);
    }
    return lines.join(u'\n');
}

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QWidget(parent), text_(text)
{
    // The ignored width lets a layout make the label narrower than its text, which is when the
    // ellipsis appears.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    readAsLabel(this);
}

void ElidedLabel::setText(const QString &text)
{
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(text);
    // The size hint depends on the text, so the layout has to ask for it again.
    updateGeometry();
    update();
}

bool ElidedLabel::isElided() const
{
    return fontMetrics().elidedText(text_, Qt::ElideRight, contentsRect().width()) != text_;
}

namespace {

// The whole-pixel ascent and descent are rounded each on its own and can
// fall short of the font's real height, which cuts the descenders.
int lineHeight(const QFont &font)
{
    const QFontMetricsF metrics(font);
    // An ascent of 11.4 and a descent of 3.3 give 14.7 and so 15, where rounding each first would
    // give 14.
    return int(std::ceil(metrics.ascent() + metrics.descent()));
}

} // namespace

QSize ElidedLabel::sizeHint() const
{
    // The whole-pixel advance is rounded and can fall short of the text's
    // real width, which the painting then cuts.
    const int width = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text_)));
    return QSize(width, lineHeight(font())).grownBy(contentsMargins());
}

QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(0, lineHeight(font())).grownBy(contentsMargins());
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    // A custom QWidget does not draw its style sheet background or border by itself, so the style
    // is asked to do it before the text.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    const QRect area = contentsRect();
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    drawTextLine(painter, area, Qt::AlignVCenter | Qt::AlignLeading, text_, layoutDirection());
}

} // namespace trevalo
