/*
 * Builds a card whose header row opens and closes the text under it, by click or by key. The
 * header is a plain widget, so an event filter turns its mouse releases and key presses into
 * toggle(), and the arrow button reaches the same toggle() through its signal. setExpanded() is
 * where the state, the body's visibility and the arrow's icon and name change together.
 */
#include "widget/kit/expandable_card.h"

#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/editor_widgets.h"
#include "widget/kit/elided_label.h"
#include "widget/kit/reading_margins.h"
#include "styles/focus_visibility.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace trevalo {

ExpandableCard::ExpandableCard(const QString &title, const QString &text, bool expanded, bool singleLineTitle,
                               QWidget *parent)
    : QFrame(parent), title_(title)
{
    setProperty(style::kCard, true);
    setAttribute(Qt::WA_StyledBackground);

    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("cardHeader"));
    header_->setCursor(Qt::PointingHandCursor);
    header_->setFocusPolicy(Qt::StrongFocus);
    header_->setProperty(kFocusFrame, true);
    header_->setAttribute(Qt::WA_StyledBackground);
    header_->setAccessibleName(title);
    header_->installEventFilter(this);
    auto *row = new QHBoxLayout(header_);
    setReadingMargins(row, 16, 12, 8, 12);

    QWidget *titleWidget = nullptr;
    if (singleLineTitle) {
        titleWidget = new ElidedLabel(title, header_);
    } else {
        auto *label = new QLabel(title, header_);
        // QLabel would otherwise guess the format and could render a title that looks like markup.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        titleWidget = label;
    }
    titleWidget->setObjectName(QStringLiteral("cardTitle"));
    titleWidget->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
    // The mouse passes through the title to the header, whose filter and rectangle decide what
    // counts as a click.
    titleWidget->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(titleWidget, 1);

    arrow_ = new QToolButton(header_);
    arrow_->setIconSize(QSize(24, 24));
    arrow_->setAutoRaise(true);
    // The header is the keyboard stop, so the arrow stays out of the Tab order.
    arrow_->setFocusPolicy(Qt::NoFocus);
    connect(arrow_, &QToolButton::clicked, this, &ExpandableCard::toggle);
    row->addWidget(arrow_);

    body_ = new QLabel(text, this);
    body_->setObjectName(QStringLiteral("cardText"));
    body_->setTextFormat(Qt::PlainText);
    body_->setWordWrap(true);
    body_->setAlignment(Qt::AlignJustify | Qt::AlignTop);
    body_->setProperty(style::kRole, "bodyLarge");
    body_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body_->setContentsMargins(16, 0, 16, 16);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header_);
    column->addWidget(body_);

    // setExpanded() returns early when the state is unchanged. Starting from the opposite state
    // forces the first call through; a card built closed would otherwise keep its body showing and
    // its arrow without an icon.
    expanded_ = !expanded;
    setExpanded(expanded);
}

QString ExpandableCard::text() const
{
    return body_->text();
}

void ExpandableCard::setExpanded(bool expanded)
{
    if (expanded == expanded_)
        return;
    expanded_ = expanded;
    body_->setVisible(expanded);
    const std::function<QColor()> colour = [] { return currentTheme().secondaryText; };
    // The arrow shows what a press will do: "expand_less" while open, "expand_more" while closed.
    arrow_->setIcon(themedIcon(expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), colour));
    nameIconButton(arrow_, expanded ? &S::buttonCollapse : &S::buttonExpand);
}

bool ExpandableCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == header_) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // A press that is dragged off the header and released outside it does not toggle.
            if (mouse->button() == Qt::LeftButton && header_->rect().contains(mouse->position().toPoint())) {
                toggle();
                return true;
            }
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
                toggle();
                return true;
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace trevalo
