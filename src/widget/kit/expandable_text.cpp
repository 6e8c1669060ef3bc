/*
 * Shows a justified text that folds to three lines, with a button to unfold it. forEachLine() does
 * the line breaking for counting, measuring and painting alike, so the three agree on where lines
 * fall. A change of width, font, style or language runs placeToggle(), which decides whether the
 * button shows and puts it under the measured text. A press flips the state, places the button
 * again and repaints.
 */
#include "widget/kit/expandable_text.h"

#include "generated/l10n.h"
#include "styles/app_theme.h"
#include "styles/focus_mark.h"
#include "widget/kit/accessible_roles.h"
#include "widget/kit/display_support.h"

#include <QEvent>
#include <QPainter>
#include <QAbstractButton>
#include <QTextLayout>

#include <cmath>

namespace trevalo {

namespace {

// Text and button stand this far apart.
constexpr int kGap = 2;

// Lays the text out at the width, paragraph by paragraph (an empty one is
// one blank line), and hands each line to visit with its paragraph, in
// order, until visit returns false.
template <typename Visit>
void forEachLine(const QString &text, const QFont &font, qreal width, Qt::LayoutDirection direction, Visit visit)
{
    // The option is shared by the paragraphs; only its text direction changes from one to the
    // next.
    QTextOption option(Qt::AlignJustify);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const QStringList paragraphs = text.split(u'\n');
    for (int i = 0; i < paragraphs.size(); ++i) {
        QTextLayout layout(paragraphs.at(i), font);
        // User text reads in its own direction, whatever the interface's.
        const Qt::LayoutDirection reads = paragraphDirection(paragraphs.at(i));
        option.setTextDirection(reads);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(width);
        layout.endLayout();
        // Justifying does not stretch a paragraph's last line, so its place depends on both the
        // paragraph's direction and the interface's. The shift is stored in the line's x, which
        // paintEvent() keeps when it draws.
        if (layout.lineCount() > 0) {
            QTextLine last = layout.lineAt(layout.lineCount() - 1);
            last.setPosition(last.position() + QPointF(justifiedLastLineShift(last, reads, direction), 0));
        }
        for (int l = 0; l < layout.lineCount(); ++l) {
            if (!visit(layout, l, i, paragraphs))
                return;
        }
        // A paragraph that yields no line is still visited once, with -1 as the line index.
        // Visitors must test for it before calling lineAt().
        if (layout.lineCount() == 0 && !visit(layout, -1, i, paragraphs))
            return;
    }
}

// A flat button whose label is painted in the secondary colour.
class SecondaryTextButton : public QAbstractButton {
public:
    explicit SecondaryTextButton(QWidget *parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Hover makes the button repaint when the mouse enters or leaves, which the fill in
        // paintEvent() depends on.
        setAttribute(Qt::WA_Hover);
    }

    QSize sizeHint() const override
    {
        // The padding counts on both sides: a label 60 wide and 16 high gives a button of 76 by
        // 24.
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 2 * kPadX, metrics.height() + 2 * kPadY};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const WidgetColors colors = WidgetColors::current();
        if (isDown() || underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(colorWithOpacity(colors.secondary, isDown() ? 0.2 : 0.1));
            p.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        p.setPen(currentTheme().secondaryText);
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
        if (showsFocusMark(this))
            paintFocusMark(p, QRectF(rect()), 8);
    }

private:
    static constexpr int kPadX = 8;
    static constexpr int kPadY = 4;
};

} // namespace

ExpandableText::ExpandableText(QString text, QWidget *parent) : QWidget(parent), text_(std::move(text))
{
    setObjectName(QStringLiteral("expandableText"));
    readAsLabel(this);
    setAccessibleName(text_);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts ask heightForWidth() only when the size policy says that height follows width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    toggle_ = new SecondaryTextButton(this);
    toggle_->setObjectName(QStringLiteral("expandableTextToggle"));
    toggle_->hide();
    connect(toggle_, &QAbstractButton::clicked, this, &ExpandableText::toggle);
    placeToggle();
}

int ExpandableText::lineCount(int width) const
{
    int lines = 0;
    // The width is held to at least 1, since a widget can be asked before it has any width.
    forEachLine(text_, font(), std::max(1, width), layoutDirection(), [&](const QTextLayout &, int, int, const QStringList &) {
        ++lines;
        return true;
    });
    return lines;
}

// The height of the lines shown at this width, without the button: at most three while folded, all
// of them once expanded. It must add up the same heights as paintEvent(), or the button would not
// sit right under the text.
qreal ExpandableText::textHeight(int width) const
{
    const qreal lineSpacing = QFontMetricsF(font()).lineSpacing();
    const bool folded = !expanded_;
    int lines = 0;
    qreal height = 0;
    forEachLine(text_, font(), std::max(1, width), layoutDirection(), [&](const QTextLayout &layout, int l, int, const QStringList &) {
        if (folded && lines == kFoldedLines)
            return false;
        ++lines;
        height += l < 0 ? lineSpacing : layout.lineAt(l).height();
        return true;
    });
    return height;
}

int ExpandableText::heightForWidth(int width) const
{
    int height = int(std::ceil(textHeight(width)));
    // An expanded text keeps its button even where it would fit in three lines, so that it can be
    // folded again. With 60 of text and a button 24 high the result is 60 + 2 + 24 = 86.
    const bool button = expanded_ || lineCount(width) > kFoldedLines;
    if (button)
        height += kGap + toggle_->sizeHint().height();
    return height;
}

QSize ExpandableText::sizeHint() const
{
    const int width = 300;
    return {width, heightForWidth(width)};
}

QSize ExpandableText::minimumSizeHint() const
{
    return {40, QFontMetrics(font()).height()};
}

void ExpandableText::placeToggle()
{
    const bool shown = expanded_ || lineCount(width()) > kFoldedLines;
    // The label is set before the size is asked for, because the button's width comes from it.
    toggle_->setText(expanded_ ? S::current().buttonReadLess() : S::current().buttonReadMore());
    toggle_->setVisible(shown);
    if (shown) {
        const QSize size = toggle_->sizeHint();
        toggle_->setGeometry(0, int(std::ceil(textHeight(width()))) + kGap, size.width(), size.height());
    }
    // Folding, a new font or a new label changes the height needed, so the parent layout has to
    // ask again.
    updateGeometry();
}

void ExpandableText::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeToggle();
}

void ExpandableText::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A font or style change can move the line breaks; a language change replaces the button's
    // label.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::LanguageChange)
        placeToggle();
}

void ExpandableText::toggle()
{
    expanded_ = !expanded_;
    placeToggle();
    // Folding may leave the widget's size as it was, so the repaint is asked for here.
    update();
}

void ExpandableText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    p.setFont(font());
    const QFontMetricsF metrics(font());
    // Folded means that more than three lines are needed, so the third line has text after it.
    const bool folded = isFolded();
    int lines = 0;
    qreal y = 0;
    forEachLine(text_, font(), std::max(1, width()), layoutDirection(),
                [&](const QTextLayout &layout, int l, int paragraph, const QStringList &paragraphs) {
                    ++lines;
                    if (folded && lines == kFoldedLines) {
                        // The last line shown takes the rest of the text, cut.
                        QString rest = paragraphs.at(paragraph).mid(l < 0 ? 0 : layout.lineAt(l).textStart());
                        for (int next = paragraph + 1; next < paragraphs.size(); ++next)
                            rest += u' ' + paragraphs.at(next);
                        drawTextLine(p, QRectF(0, y, width(), metrics.height()), Qt::AlignLeft | Qt::AlignTop,
                                     rest.simplified(), layoutDirection());
                        return false;
                    }
                    if (l < 0) {
                        y += metrics.lineSpacing();
                        return true;
                    }
                    const QTextLine line = layout.lineAt(l);
                    // Taking away the line's own y puts its top at the running y, while its x,
                    // with any shift of a last line, still applies.
                    line.draw(&p, QPointF(0, y - line.y()));
                    y += line.height();
                    return true;
                });
}

} // namespace trevalo
