/*
 * Turns a notification's JSON into an item and shows it as a card that opens and closes. The card
 * shares the item with its creator, so a read state changed elsewhere reaches the check button
 * only when updateState is called. The header widget takes mouse and key input through the card's
 * event filter, while the arrow button calls the same setExpanded. The check button only passes
 * the id to the given callback; the card itself marks nothing.
 */
#include "page/users/notification_card.h"

#include "controller/formatting.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/display_support.h"
#include "widget/kit/editor_widgets.h"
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

namespace {

QString textOf(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

std::optional<qint64> NotificationItem::markableId() const
{
    const QString trimmed = id.trimmed();
    // toLongLong would accept a sign as well, so the digits are checked first: "+5" gives none,
    // while " 42 " is trimmed and gives 42.
    for (const QChar c : trimmed) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    // An empty id passes the loop above and fails here, as does a number beyond 64 bits, such as
    // twenty nines in a row. "0" converts but is turned away by the check of the value.
    bool whole = false;
    const qint64 value = trimmed.toLongLong(&whole);
    if (!whole || value <= 0)
        return std::nullopt;
    return value;
}

NotificationItem NotificationItem::fromJson(const Json &object)
{
    NotificationItem item;
    // An item left empty counts as unread but has no markable id, so its card shows no check
    // button.
    if (!object.is_object())
        return item;
    // The id travels as text; a whole number is taken as it is.
    if (const auto it = object.find("id"); it != object.end()) {
        // The number 42 becomes "42"; a fraction, a boolean or null leaves the id empty.
        if (it->is_string())
            item.id = QString::fromStdString(it->get<std::string>());
        else if (it->is_number_integer())
            item.id = QString::number(it->get<qint64>());
    }
    item.title = textOf(object, "title");
    item.message = textOf(object, "message");
    item.date = textOf(object, "date");
    item.readStatus = textOf(object, "read_status");
    return item;
}

NotificationCard::NotificationCard(NotificationRef item, std::function<void(qint64 id)> onMark, QWidget *parent)
    : QFrame(parent), item_(std::move(item))
{
    setObjectName(QStringLiteral("notificationCard"));
    setProperty(style::kCard, true);
    setAttribute(Qt::WA_StyledBackground);

    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("notificationHeader"));
    header_->setCursor(Qt::PointingHandCursor);
    header_->setFocusPolicy(Qt::StrongFocus);
    header_->setProperty(kFocusFrame, true);
    header_->setAttribute(Qt::WA_StyledBackground);
    header_->setAccessibleName(item_->title);
    // The header's own events come to eventFilter, which does the toggling.
    header_->installEventFilter(this);
    auto *row = new QHBoxLayout(header_);
    setReadingMargins(row, 16, 8, 8, 8);

    arrow_ = new QToolButton(header_);
    arrow_->setIconSize(QSize(24, 24));
    arrow_->setAutoRaise(true);
    // The header already takes the focus and the keys, so the arrow is no second tab stop.
    arrow_->setFocusPolicy(Qt::NoFocus);
    // The button consumes its own clicks, so the header's filter does not see them and the toggle
    // has to be connected here.
    connect(arrow_, &QToolButton::clicked, this, [this] { setExpanded(!expanded_); });

    auto *title = new QLabel(item_->title, header_);
    title->setObjectName(QStringLiteral("notificationTitle"));
    // Markup in the title is shown as typed, not rendered.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setProperty(style::kRole, "titleMedium");
    // Lets a click on the title reach the header, whose filter opens and closes the card.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    keepAtLeadingSide(title);
    row->addWidget(title, 1);

    mark_ = new QToolButton(header_);
    mark_->setObjectName(QStringLiteral("markReadButton"));
    mark_->setAutoRaise(true);
    mark_->setCursor(Qt::PointingHandCursor);
    mark_->setIconSize(QSize(24, 24));
    // Tertiary stands out from the card in both themes.
    mark_->setIcon(themedIcon(QStringLiteral("check_circle"), [] { return currentTheme().scheme.tertiary; }));
    nameIconButton(mark_, &S::buttonMarkRead);
    connect(mark_, &QToolButton::clicked, this, [this, onMark = std::move(onMark)] {
        if (const auto id = item_->markableId(); id && onMark)
            onMark(*id);
    });
    row->addWidget(mark_);
    row->addWidget(arrow_);

    details_ = new QWidget(this);
    details_->setObjectName(QStringLiteral("notificationDetails"));
    auto *column = new QVBoxLayout(details_);
    column->setContentsMargins(16, 0, 16, 12);
    column->setSpacing(4);
    auto *message = new QLabel(item_->message, details_);
    message->setObjectName(QStringLiteral("notificationMessage"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignJustify | Qt::AlignTop);
    message->setProperty(style::kRole, "bodyLarge");
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(message);
    SchemeText::Style dateStyle;
    dateStyle.color = [](const WidgetColors &) { return currentTheme().mutedText; };
    auto *date = new SchemeText(isolated(formatDate(item_->date, true)), dateStyle, details_);
    date->setObjectName(QStringLiteral("notificationDate"));
    column->addWidget(date);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header_);
    layout->addWidget(details_);

    // setExpanded returns at once when the state is unchanged, so the flag starts opposite to the
    // wanted one; otherwise the details would not be hidden and the arrow would have no icon or
    // name.
    expanded_ = true;
    setExpanded(false);
    updateState();
}

void NotificationCard::setExpanded(bool expanded)
{
    if (expanded == expanded_)
        return;
    expanded_ = expanded;
    details_->setVisible(expanded);
    arrow_->setIcon(themedIcon(expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                               [] { return currentTheme().scheme.onSurface; }));
    nameIconButton(arrow_, expanded ? &S::buttonCollapse : &S::buttonExpand);
}

void NotificationCard::updateState()
{
    // An id that is no positive whole number cannot be marked on its own.
    mark_->setVisible(!item_->isRead() && item_->markableId().has_value());
}

bool NotificationCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == header_) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // The release goes to the widget that was pressed even when the pointer has left it,
            // so letting go outside the header cancels the click.
            if (mouse->button() == Qt::LeftButton && header_->rect().contains(mouse->position().toPoint())) {
                setExpanded(!expanded_);
                return true;
            }
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
                setExpanded(!expanded_);
                return true;
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace trevalo
