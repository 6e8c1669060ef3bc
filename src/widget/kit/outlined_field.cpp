#include "widget/kit/outlined_field.h"

#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/accessible_roles.h"
#include "widget/kit/input_limit.h"

#include <QAction>
#include <QChildEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QKeyEvent>
#include <QMimeData>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace trevalo {

namespace {
// Room above the border for the floating label (matches the style sheet's
// margin for [floating="true"]).
constexpr int kLabelRoom = 8;
constexpr char kLeadingIcon[] = "leadingIcon";

QColor restingColor()
{
    QColor color = currentTheme().scheme.onSurface;
    color.setAlphaF(0.7f);
    return color;
}
} // namespace

OutlinedLineEdit::OutlinedLineEdit(QWidget *parent) : QLineEdit(parent)
{
    setProperty("floating", true);
}

void OutlinedLineEdit::setLabel(const QString &label)
{
    label_ = label;
    setAccessibleName(label);
    // The leading icon only pictures the field; it reads as the field.
    for (QAction *action : actions())
        if (action->property(kLeadingIcon).toBool())
            action->setText(label);
    update();
}

void OutlinedLineEdit::setBorderless(bool borderless)
{
    borderless_ = borderless;
    setProperty("borderless", borderless);
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void OutlinedLineEdit::setLeadingIcon(const QString &iconName)
{
    auto *icon = addAction(themedIcon(iconName, [] { return restingColor(); }),
                           QLineEdit::LeadingPosition);
    icon->setObjectName(objectName() + QStringLiteral("Icon"));
    icon->setProperty(kLeadingIcon, true);
    icon->setText(label_);
    // A picture of what the field holds, not a button.
    for (QToolButton *button : findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
        if (button->defaultAction() == icon)
            readAsImage(button);
}

void OutlinedLineEdit::childEvent(QChildEvent *event)
{
    QLineEdit::childEvent(event);
    // The icon buttons, which QLineEdit places in the middle of the whole
    // widget, room for the label included.
    if (event->polished() && qobject_cast<QToolButton *>(event->child()))
        event->child()->installEventFilter(this);
}

bool OutlinedLineEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Move && watched->parent() == this) {
        auto *button = static_cast<QWidget *>(watched);
        // Level with the text instead, whatever the font's line height.
        QStyleOptionFrame option;
        option.initFrom(this);
        const QRect box = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
        const int top = box.top() + (box.height() - button->height()) / 2;
        if (button->y() != top)
            button->move(button->x(), top);
    }
    return QLineEdit::eventFilter(watched, event);
}

bool OutlinedLineEdit::labelFloats() const
{
    // A shown placeholder stands where the resting label would.
    return hasFocus() || !text().isEmpty() || !placeholderText().isEmpty();
}

void OutlinedLineEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    update();
}

void OutlinedLineEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    update();
}

namespace {

// The label's size once it has floated onto the border.
QFont floatingFont(const QFont &font)
{
    QFont small = font;
    small.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() * 0.8 : 9);
    return small;
}

// Where the floated label stands on the top border: the gap in the outline.
QRect labelNotch(const QWidget &field, const QString &shown, const QFontMetrics &metrics, int labelRoom)
{
    return QStyle::visualRect(
        field.layoutDirection(), field.rect(),
        QRect(12, labelRoom - metrics.height() / 2, metrics.horizontalAdvance(shown) + 8, metrics.height()));
}

// The label elided to the room the field has for it.
QString shownLabel(const QWidget &field, const QString &label, const QFontMetrics &metrics)
{
    return metrics.elidedText(label, Qt::ElideRight, field.width() - 40);
}

// The outline in the colour and width of the field's state, left open where
// the label floats on it: whatever is behind the field shows through the gap.
// The style sheet keeps the border's room but draws it in no colour.
void paintOutline(QPainter &painter, const QWidget &field, const QRect &gap, int labelRoom)
{
    const ColorScheme &scheme = currentTheme().scheme;
    // Focused, the outline takes the focus mark's colour: the secondary one
    // stands out too little from the fill on the light surface.
    QColor color = field.hasFocus() ? currentTheme().focusMarkColor : scheme.secondary;
    if (field.property("error").toBool())
        color = scheme.error;
    else if (!field.isEnabled())
        color = scheme.primary;
    const qreal width = field.hasFocus() ? 2 : 1;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!gap.isNull())
        painter.setClipRegion(QRegion(field.rect()).subtracted(gap));
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    const qreal inset = width / 2;
    const QRectF box = QRectF(field.rect().adjusted(0, labelRoom, 0, 0)).adjusted(inset, inset, -inset, -inset);
    painter.drawRoundedRect(box, 8 - inset, 8 - inset);
    painter.restore();
}

// The floated label in the gap of the outline.
void paintLabelOnBorder(QPainter &painter, const QWidget &field, const QString &label, const QColor &color,
                        int labelRoom)
{
    const QFont small = floatingFont(field.font());
    painter.setFont(small);
    const QFontMetrics metrics(small);
    const QString shown = shownLabel(field, label, metrics);
    painter.setPen(color);
    painter.drawText(labelNotch(field, shown, metrics, labelRoom), Qt::AlignCenter, shown);
}

// The gap the floated label needs in the outline; none while it rests.
QRect outlineGap(const QWidget &field, const QString &label, bool floats, int labelRoom)
{
    if (label.isEmpty() || !floats)
        return {};
    const QFontMetrics metrics(floatingFont(field.font()));
    return labelNotch(field, shownLabel(field, label, metrics), metrics, labelRoom);
}

} // namespace

void OutlinedLineEdit::setSuffix(const QString &suffix)
{
    if (suffix == suffix_)
        return;
    suffix_ = suffix;
    makeSuffixRoom();
}

void OutlinedLineEdit::makeSuffixRoom()
{
    const int room = suffix_.isEmpty() ? 0 : fontMetrics().horizontalAdvance(suffix_) + 12;
    setTextMargins(isRightToLeft() ? room : 0, 0, isRightToLeft() ? 0 : room, 0);
    update();
}

QRect OutlinedLineEdit::suffixRect() const
{
    if (suffix_.isEmpty())
        return {};
    const QRect line = cursorRect();
    const int advance = fontMetrics().horizontalAdvance(suffix_);
    return QRect(isRightToLeft() ? 14 : width() - 14 - advance, line.top(), advance, line.height());
}

void OutlinedLineEdit::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (!suffix_.isEmpty() && (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange))
        makeSuffixRoom();
}

void OutlinedLineEdit::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    const ColorScheme &scheme = currentTheme().scheme;
    if (!borderless_) {
        QPainter painter(this);
        paintOutline(painter, *this, outlineGap(*this, label_, labelFloats(), kLabelRoom), kLabelRoom);
    }
    if (!suffix_.isEmpty() && labelFloats()) {
        QPainter painter(this);
        QColor color = scheme.onSurface;
        color.setAlphaF(isEnabled() ? 0.7f : 0.4f);
        painter.setPen(color);
        painter.setFont(font());
        painter.drawText(suffixRect(), Qt::AlignCenter, suffix_);
    }
    if (label_.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRect text = cursorRect();
    const bool error = property("error").toBool();
    if (!labelFloats()) {
        // Resting: the label stands where the text will go.
        painter.setPen(error ? currentTheme().errorText : restingColor());
        painter.setFont(font());
        QRect area(text.left() + 2, kLabelRoom, width() - text.left() - 8, height() - kLabelRoom);
        if (isRightToLeft()) {
            // The cursor of an empty right-to-left field is no guide: the
            // label ends where the contents or the leading icon do.
            QStyleOptionFrame option;
            initStyleOption(&option);
            int end = style()->subElementRect(QStyle::SE_LineEditContents, &option, this).right() - 2;
            for (const QToolButton *button : findChildren<QToolButton *>(Qt::FindDirectChildrenOnly)) {
                if (button->isVisibleTo(this) && button->x() > width() / 2)
                    end = std::min(end, button->x() - 1);
            }
            area = QRect(8, kLabelRoom, end - 7, height() - kLabelRoom);
        }
        // The painter mirrors the alignment in a right-to-left layout.
        painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(label_, Qt::ElideRight, area.width()));
        return;
    }
    QColor color = hasFocus() ? currentTheme().secondaryText : restingColor();
    if (error)
        color = currentTheme().errorText;
    if (borderless_) {
        const QFont small = floatingFont(font());
        painter.setFont(small);
        const QFontMetrics metrics(small);
        const QString shown = metrics.elidedText(label_, Qt::ElideRight, width() - 40);
        painter.setPen(color);
        painter.drawText(QStyle::visualRect(layoutDirection(), rect(),
                                            QRect(16, kLabelRoom + 1, metrics.horizontalAdvance(shown) + 2,
                                                  metrics.height())),
                         Qt::AlignLeft, shown);
        return;
    }
    paintLabelOnBorder(painter, *this, label_, color, kLabelRoom);
}

namespace {
constexpr int kIconRoom = 36;
constexpr int kCounterHeight = 18;
} // namespace

OutlinedTextEdit::OutlinedTextEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    setProperty("floating", true);
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(2);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (trimming_)
            return;
        updateTextDirection();
        trimToLimit();
        length_ = document()->characterCount() - 1;
        updateHeight();
        // The counter is drawn on the frame, which typing alone does not
        // repaint.
        if (maxLength_ >= 0)
            update();
        Q_EMIT plainTextChanged(toPlainText());
    });
    // Laid out again (typing, a new width): placed at their sides at once,
    // for the cursor and input methods, not only when drawn.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::update, this, [this] { alignParagraphs(); });
    updateMargins();
    updateTextDirection();
    updateHeight();
}

void OutlinedTextEdit::setLabel(const QString &label)
{
    label_ = label;
    setAccessibleName(label);
    viewport()->update();
    update();
}

void OutlinedTextEdit::setLeadingIcon(const QString &iconName)
{
    icon_ = themedIcon(iconName, [] { return restingColor(); });
    updateMargins();
    update();
}

void OutlinedTextEdit::setMaxLength(int maxLength)
{
    maxLength_ = maxLength;
    updateMargins();
    updateHeight();
}

void OutlinedTextEdit::setMaxLines(int lines)
{
    maxLines_ = qMax(1, lines);
    updateHeight();
}

void OutlinedTextEdit::setText(const QString &text)
{
    setPlainText(text);
}

bool OutlinedTextEdit::labelFloats() const
{
    return hasFocus() || !document()->isEmpty() || !placeholderText().isEmpty();
}

int OutlinedTextEdit::room() const
{
    return insertionRoom(maxLength_, document()->characterCount() - 1, int(textCursor().selectedText().size()));
}

void OutlinedTextEdit::trimToLimit()
{
    // What an edit of the user's brought in past the checks below, cut
    // where it ends. Text the program set (no undo step) and what undo or
    // redo brought back (a redo step) stay whole.
    const QTextDocument *doc = document();
    if (maxLength_ < 0 || !doc->isUndoAvailable() || doc->isRedoAvailable())
        return;
    const int length = doc->characterCount() - 1;
    const int excess = length - std::max(maxLength_, length_);
    if (excess <= 0)
        return;
    trimming_ = true;
    QTextCursor cursor = textCursor();
    const int end = cursor.position() >= excess ? cursor.position() : length;
    cursor.setPosition(end);
    cursor.setPosition(end - excess, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    trimming_ = false;
}

void OutlinedTextEdit::insertFromMimeData(const QMimeData *source)
{
    // Plain text only, and no more of it than there is room for.
    if (!source || !source->hasText())
        return;
    QString text = source->text();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    textCursor().insertText(text.left(room()));
    ensureCursorVisible();
}

bool OutlinedTextEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return source && source->hasText();
}

void OutlinedTextEdit::keyPressEvent(QKeyEvent *event)
{
    const bool inserts = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
                         || (!event->text().isEmpty() && event->text().at(0).isPrint());
    if (inserts && !isReadOnly() && room() < 1 && !(event->modifiers() & Qt::ControlModifier)) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void OutlinedTextEdit::inputMethodEvent(QInputMethodEvent *event)
{
    if (maxLength_ >= 0 && event->commitString().size() > room()) {
        QInputMethodEvent cut(event->preeditString(), event->attributes());
        cut.setCommitString(event->commitString().left(room()), event->replacementStart(),
                            event->replacementLength());
        QPlainTextEdit::inputMethodEvent(&cut);
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

OutlinedTextEdit::TextExtent OutlinedTextEdit::textExtent() const
{
    // Laid out as the plain text layout does it: leading included, the
    // wrapping of the field, at most one line past the limit.
    const qreal width = viewport()->width() - 2 * document()->documentMargin();
    QTextOption option;
    option.setWrapMode(wordWrapMode());
    TextExtent extent;
    qreal lineHeight = QFontMetricsF(document()->defaultFont()).height();
    for (QTextBlock block = document()->begin(); block.isValid() && extent.lines <= maxLines_; block = block.next()) {
        QTextLayout layout(block.text(), document()->defaultFont());
        layout.setTextOption(option);
        layout.beginLayout();
        int count = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(std::max<qreal>(width, 1));
            lineHeight = line.height() + (line.leading() < 0 ? std::ceil(line.leading()) : 0);
            if (extent.lines + count < maxLines_)
                extent.height += lineHeight;
            ++count;
        }
        layout.endLayout();
        if (count == 0) {
            if (extent.lines < maxLines_)
                extent.height += lineHeight;
            count = 1;
        }
        extent.lines += count;
    }
    if (extent.lines == 0) {
        extent.lines = 1;
        extent.height = lineHeight;
    }
    return extent;
}

void OutlinedTextEdit::updateHeight()
{
    const TextExtent extent = textExtent();
    shownLines_ = qBound(1, extent.lines, maxLines_);
    ensurePolished();
    // What the frame, the padding, the space above the border and the
    // counter take: the frame's widths and the viewport's margins, which
    // hold whether or not the viewport has been laid out at this size yet.
    const QMargins frame = contentsMargins();
    const QMargins margins = viewportMargins();
    const int around = frame.top() + frame.bottom() + margins.top() + margins.bottom();
    const int text = int(std::ceil(extent.height)) + 2 * int(document()->documentMargin()) + 2;
    const int wanted = around + text;
    if (height() != wanted || minimumHeight() != wanted)
        setFixedHeight(wanted);
}

void OutlinedTextEdit::updateMargins()
{
    // The icon's room is on the leading side; the scroll area does not
    // mirror its viewport margins itself.
    const int iconRoom = icon_.isNull() ? 0 : kIconRoom - 16;
    const bool mirrored = isRightToLeft();
    setViewportMargins(mirrored ? 0 : iconRoom, 0, mirrored ? iconRoom : 0, maxLength_ >= 0 ? kCounterHeight : 0);
}

void OutlinedTextEdit::updateTextDirection()
{
    // Each paragraph reads in its own direction (its first letter's); an
    // empty field in the layout's, so its cursor stands at the leading side.
    QTextOption option = document()->defaultTextOption();
    const Qt::LayoutDirection direction = document()->isEmpty() ? layoutDirection() : Qt::LayoutDirectionAuto;
    if (option.textDirection() == direction)
        return;
    option.setTextDirection(direction);
    document()->setDefaultTextOption(option);
}

void OutlinedTextEdit::alignParagraphs()
{
    // The plain text layout gives every paragraph the document's option,
    // and a line is turned to the right only by an alignment that says so:
    // each shown paragraph's lines are placed at its own side before they
    // are drawn (the alignment is read when drawing and placing the cursor).
    const qreal bottom = viewport()->height();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        if (blockBoundingGeometry(block).translated(contentOffset()).top() > bottom)
            break;
        QTextLayout *layout = block.layout();
        if (!layout)
            continue;
        QTextOption option = layout->textOption();
        const Qt::Alignment side = block.textDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
        if (option.alignment() == (side | Qt::AlignAbsolute))
            continue;
        option.setAlignment(side | Qt::AlignAbsolute);
        layout->setTextOption(option);
    }
}

void OutlinedTextEdit::paintEvent(QPaintEvent *event)
{
    alignParagraphs();
    QPlainTextEdit::paintEvent(event);
}

void OutlinedTextEdit::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    updateHeight();
}

void OutlinedTextEdit::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    update();
}

void OutlinedTextEdit::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    update();
}

void OutlinedTextEdit::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateHeight();
    if (event->type() == QEvent::LayoutDirectionChange) {
        updateMargins();
        updateTextDirection();
    }
}

bool OutlinedTextEdit::event(QEvent *event)
{
    const bool done = QPlainTextEdit::event(event);
    // The frame's own paint (the viewport's goes through paintEvent).
    if (event->type() == QEvent::Paint)
        paintDecorations();
    return done;
}

void OutlinedTextEdit::paintDecorations()
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintOutline(painter, *this, outlineGap(*this, label_, labelFloats(), kLabelRoom), kLabelRoom);
    const QRect inner = viewport()->geometry();
    if (!icon_.isNull())
        icon_.paint(&painter,
                    QStyle::visualRect(layoutDirection(), rect(),
                                       QRect(12, inner.top() + (fontMetrics().lineSpacing() - 20) / 2 + 2, 20, 20)));
    if (maxLength_ >= 0) {
        painter.setFont(floatingFont(font()));
        painter.setPen(restingColor());
        painter.drawText(QRect(inner.left(), inner.bottom() + 1, inner.width(), kCounterHeight),
                         Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("%1/%2").arg(document()->characterCount() - 1).arg(maxLength_));
    }
    if (label_.isEmpty())
        return;
    const bool error = property("error").toBool();
    if (!labelFloats()) {
        painter.setPen(error ? currentTheme().errorText : restingColor());
        painter.setFont(font());
        const QRect area(inner.left() + 2, inner.top() + 2, inner.width() - 4, fontMetrics().lineSpacing());
        painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(label_, Qt::ElideRight, area.width()));
        return;
    }
    QColor color = hasFocus() ? currentTheme().secondaryText : restingColor();
    if (error)
        color = currentTheme().errorText;
    paintLabelOnBorder(painter, *this, label_, color, kLabelRoom);
}

} // namespace trevalo
