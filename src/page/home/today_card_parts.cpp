/*
 * Builds the pieces of the day and meal plan cards and gives horizontal strips their keyboard
 * control. The small builders return widgets owned by the parent they are given, and planCard()
 * puts them together into a card whose host area and buttons the caller fills and connects.
 * Colours are mostly passed as functions of the current scheme rather than as fixed values. For a
 * strip, reachItemsWithArrows() attaches an event filter: the strip itself is the Tab stop, the
 * arrow keys move the focus among its items, and an item that gains the focus is scrolled into
 * view.
 */
#include "page/home/today_card_parts.h"

#include "controller/formatting.h"
#include "generated/l10n.h"
#include "model/post.h"
#include "styles/app_icons.h"
#include "widget/kit/accessible_roles.h"
#include "widget/kit/custom_image_widget.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace trevalo::today {

constexpr int kPictureSide = 50;
constexpr qreal kPictureRadius = 10;
constexpr qreal kSheetRadius = 20;
constexpr qreal kSheetMaxWidth = 640;

// Takes the scheme without using it, so that it has the same signature as mutedText() and fits
// where a colour function is expected.
QColor errorColor(const WidgetColors &)
{
    return currentTheme().errorText;
}

QColor mutedText(const WidgetColors &c)
{
    return colorWithOpacity(c.onSurface, 0.7);
}

SchemeText *text(const QString &value, SchemeText::Style style, QWidget *parent, const char *name)
{
    auto *label = new SchemeText(value, std::move(style), parent);
    // A null name leaves the object name unset.
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

namespace {

// The band behind the day and meal headings.
class Band : public QWidget {
public:
    explicit Band(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The colour is looked up at each paint, so a repaint after a theme change picks up the
        // new one.
        p.setBrush(colorWithOpacity(WidgetColors::current().secondary, 0.18));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

// The card's heading: the picture beside three lines.
QWidget *cardHeading(const QString &asset, const QString &pictureName, const QString &label, const QString &title,
                     const QString &count, QWidget *parent)
{
    auto *heading = new QWidget(parent);
    auto *row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *picture = new TintedSvgIcon(asset, QSizeF(kPictureSide, kPictureSide),
                                      [](const WidgetColors &c) { return c.inverseSurface; }, heading);
    picture->setObjectName(QStringLiteral("headingPicture"));
    readAsImage(picture);
    picture->setAccessibleName(pictureName);
    row->addWidget(picture, 0, Qt::AlignVCenter);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(text(label, {.pixelSize = 16, .bold = true}, heading, "headingLabel"));
    lines->addWidget(text(title, {.pixelSize = 15}, heading, "headingTitle"));
    lines->addWidget(text(count, {.pixelSize = 13, .color = &mutedText}, heading, "headingCount"));
    row->addLayout(lines, 1);
    return heading;
}

QPushButton *mainButton(const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setIconSize(QSize(22, 22));
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Room for the label between the arrows in a narrow window.
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 10px 8px; }"));
    return button;
}

QFrame *newCard(const QString &objectName, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(objectName);
    card->setProperty(style::kCard, true);
    // Ignored keeps long content from forcing the card, and whatever holds it, wider than the
    // space available. Maximum stops the card from growing taller than its content.
    card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Maximum);
    return card;
}

} // namespace

// A horizontally scrolling row inside a strip.
QScrollArea *horizontalRow(QWidget *row, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // A row narrower than the view is stretched to fill it; a wider one keeps its minimum width
    // and scrolls.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The strip around it takes the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The scroll area takes ownership of the row from here on.
    scroll->setWidget(row);
    return scroll;
}

// A catalogue picture over one or two short lines.
QWidget *pictureTile(const QString &picture, const QString &pictureName, const QStringList &lines, int width,
                     QWidget *parent)
{
    auto *tile = new QWidget(parent);
    tile->setFixedWidth(width);
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    QWidget *image = customImageWidget(picture, kPictureRadius, tile);
    image->setAccessibleName(pictureName);
    image->setFixedSize(kPictureSide, kPictureSide);
    column->addWidget(image, 0, Qt::AlignHCenter);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The last line is the bold one, so a single line is bold and of two only the second is.
        auto *line = text(lines[i], {.pixelSize = 11, .bold = i + 1 == lines.size(), .alignment = Qt::AlignHCenter},
                          tile);
        line->setToolTip(lines[i]);
        column->addWidget(line);
    }
    return tile;
}

namespace {

// Room kept beside an item scrolled into view, for its focus mark.
constexpr int kItemMargin = 4;

// Moves the focus along the items of a strip; see reachItemsWithArrows.
class ItemWalk : public QObject {
public:
    // Being a child of the strip, the filter is deleted with it. It keeps plain pointers, so the
    // row and the items must live as long as the strip does.
    ItemWalk(QWidget *strip, QScrollArea *row, QList<QWidget *> items)
        : QObject(strip), strip_(strip), row_(row), items_(std::move(items))
    {
        strip->installEventFilter(this);
        for (QWidget *item : std::as_const(items_))
            item->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = static_cast<QWidget *>(watched);
        // The strip itself counts as position -1, just before the first item, which lets the same
        // arithmetic serve both.
        const qsizetype at = widget == strip_ ? -1 : items_.indexOf(widget);
        if (event->type() == QEvent::FocusIn && at >= 0) {
            showWhole(widget);
            return false;
        }
        // A key an item does not use travels up to its parents and so arrives at the strip as
        // well. The focus test keeps the strip from acting on a key that was meant for an item.
        if (event->type() != QEvent::KeyPress || !widget->hasFocus() || items_.isEmpty())
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // The items are outside the Tab order, so the focus goes back to the strip and the key is
        // sent again from there. On that second pass the position is -1, this branch is skipped,
        // and the strip's normal Tab handling moves on to the neighbouring control.
        if (at >= 0 && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            // On from the strip, as if the focus had never left it.
            strip_->setFocus(Qt::OtherFocusReason);
            QKeyEvent again(key->type(), key->key(), key->modifiers(), key->text());
            QApplication::sendEvent(strip_, &again);
            return true;
        }
        // The keypad flag is disregarded so that arrows on the numeric pad work too; combinations
        // with Ctrl, Shift or Alt are left to others.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        const qsizetype last = items_.size() - 1;
        const bool rightToLeft = strip_->isRightToLeft();
        // From the strip in a left-to-right layout, Right leads from -1 to item 0, while Left
        // gives -2 and moves nothing. With four items, Right on the last gives 4, which is cut
        // back to 3. The key is consumed in these cases too, so it does not scroll anything
        // further up.
        qsizetype to = at;
        switch (key->key()) {
        case Qt::Key_Left:
            to = rightToLeft ? at + 1 : at - 1;
            break;
        case Qt::Key_Right:
            to = rightToLeft ? at - 1 : at + 1;
            break;
        case Qt::Key_Home:
            to = 0;
            break;
        case Qt::Key_End:
            to = last;
            break;
        default:
            return false;
        }
        // Back from the first item, or from the strip itself, stays put.
        if (to >= 0 && to != at)
            items_.at(std::min(to, last))->setFocus(Qt::OtherFocusReason);
        return true;
    }

private:
    // Scrolls the row so the item is whole in view. QScrollArea's own
    // ensureWidgetVisible() counts from the left in a right-to-left row too.
    void showWhole(QWidget *item) const
    {
        QWidget *content = row_->widget();
        QScrollBar *bar = row_->horizontalScrollBar();
        const int view = row_->viewport()->width();
        // Coordinates are those of the row's content. In a view 300 wide scrolled to 0, an item at
        // 280 and 70 wide spans 276 to 353 with its margins, so the left edge moves to 54 and 353
        // becomes the last visible pixel.
        const QRect wanted =
            QRect(item->mapTo(content, QPoint()), item->size()).adjusted(-kItemMargin, 0, kItemMargin, 0);
        // The content's left edge lies this far left of the view's.
        int left = -content->x();
        if (wanted.left() < left)
            left = wanted.left();
        else if (wanted.right() >= left + view)
            left = wanted.right() - view + 1;
        // Keeps the margin from scrolling past either end; content narrower than the view stays at
        // 0.
        left = std::clamp(left, 0, std::max(0, content->width() - view));
        // From the right, the bar counts from the content's right end.
        bar->setValue(row_->isRightToLeft() ? bar->maximum() - left : left);
    }

    QWidget *strip_;
    QScrollArea *row_;
    QList<QWidget *> items_;
};

} // namespace

void reachItemsWithArrows(TapFrame *strip, QScrollArea *row, const QList<QWidget *> &items,
                          std::function<void()> tap)
{
    for (QWidget *item : items) {
        // Every item runs the same action. The focus policy is set after this call so that
        // ClickFocus is what remains in force.
        makeKeyboardTappable(item, tap, 6);
        // Reached with the arrows, not with Tab.
        item->setFocusPolicy(Qt::ClickFocus);
    }
    // Not kept in a variable because the strip owns it. Qt runs the filter installed last first,
    // so this one sees an item's keys ahead of filters added earlier.
    new ItemWalk(strip, row, items);
}

// The bold line on its band at the top of a day or meal panel.
QWidget *bandLine(const QString &value, const char *name, QWidget *parent)
{
    auto *band = new Band(parent);
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(12, 6, 12, 6);
    row->addWidget(text(value, {.pixelSize = 15, .bold = true, .wrap = true}, band, name));
    return band;
}

// The creation date and, when it differs, the modification date.
QWidget *datesRow(const Post &post, QWidget *parent)
{
    auto *dates = new QWidget(parent);
    dates->setObjectName(QStringLiteral("todayDates"));
    auto *row = new QHBoxLayout(dates);
    row->setContentsMargins(4, 0, 4, 0);
    const QString created = post.createdDate.value_or(QString());
    const QString modified = post.modifiedDate.value_or(QString());
    row->addWidget(text(isolated(formatDate(created)), {.pixelSize = 12, .color = &mutedText}, dates, "todayCreated"));
    row->addStretch(1);
    // The raw values are compared, not the formatted ones, so two stamps that differ only in a
    // part formatDate() leaves out still show both dates.
    if (!modified.isEmpty() && modified != created) {
        row->addWidget(text(S::current().textEdited() + QStringLiteral(": ") + isolated(formatDate(modified)),
                            {.pixelSize = 11, .alignment = Qt::AlignRight, .color = &mutedText}, dates, "todayEdited"));
    }
    return dates;
}

QIcon onButtonIcon(const QString &name)
{
    // The colour is handed over as a function that reads the theme when called, not as the value
    // it has now.
    return themedIcon(name, [] { return currentTheme().scheme.primaryFixed; });
}

PlanCard planCard(const QString &cardName, const QString &prefix, const QString &picture, const QString &label,
                  const QString &title, const QString &count, const QString &pictureName)
{
    PlanCard parts{};
    // The card starts without a parent, so the caller must place it in a layout or give it one.
    // The other widgets made here are its descendants and go with it.
    parts.card = newCard(cardName, nullptr);
    parts.column = new QVBoxLayout(parts.card);
    parts.column->setContentsMargins(12, 14, 12, 10);
    parts.column->setSpacing(12);
    parts.column->addWidget(cardHeading(picture, pictureName, label, title, count, parts.card));

    // Left empty for the caller's content. The prefix keeps object names apart between cards:
    // "meal" gives "mealHost", "mealPrev", "mealMain" and "mealNext".
    parts.host = new QWidget(parts.card);
    parts.host->setObjectName(prefix + QStringLiteral("Host"));
    auto *hostLayout = new QVBoxLayout(parts.host);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    parts.column->addWidget(parts.host);

    auto *controls = new QHBoxLayout;
    controls->setSpacing(4);
    // Made in reading order, which Tab follows.
    parts.prev = new ArrowButton(QStringLiteral("chevron_left"), parts.card);
    parts.prev->setObjectName(prefix + QStringLiteral("Prev"));
    parts.main = mainButton(prefix + QStringLiteral("Main"), parts.card);
    parts.next = new ArrowButton(QStringLiteral("chevron_right"), parts.card);
    parts.next->setObjectName(prefix + QStringLiteral("Next"));
    controls->addWidget(parts.prev);
    // Only the main button stretches; the arrows keep their own width at either side.
    controls->addWidget(parts.main, 1);
    controls->addWidget(parts.next);
    parts.column->addLayout(controls);
    return parts;
}

} // namespace trevalo::today
