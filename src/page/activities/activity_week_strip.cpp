/*
 * Lays out a row of days, paints them, and turns clicks, drags and keys into the dayTapped and
 * swiped signals. A pick does not change the selection by itself: setDays is the one place that
 * writes days_ and selected_. The day the keys are on, focusedIndex_, is kept apart from the
 * selected day, so the arrows can move without picking. Painting, hit testing and the accessible
 * rectangles share cellRect, which also mirrors the row for right-to-left layouts. The two
 * accessible classes store no dates and read the strip as it is when asked.
 */
#include "page/activities/activity_week_strip.h"

#include "controller/formatting.h"
#include "styles/app_theme.h"
#include "styles/focus_mark.h"
#include "widget/kit/accessible_kinds.h"
#include "widget/kit/display_support.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <vector>

namespace trevalo {

namespace {

constexpr qreal kCellGap = 4;
constexpr qreal kCellRadius = 10;
// Movement under this is still a tap.
constexpr qreal kTapSlop = 8;

// One day of the strip, read as an item of its list.
class DayInterface : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Holds the position, not the date: after setDays the same object speaks for whichever day now
    // stands there.
    DayInterface(ActivityWeekStrip *strip, int index) : strip_(strip), index_(index) {}

    // A screen reader may hold this object longer than it is of use: strip_ turns null when the
    // widget is destroyed, and the index can fall past the end of a shorter list.
    bool isValid() const override { return strip_ && index_ < strip_->days().size(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return strip_ ? strip_->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(strip_.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? strip_->dayName(index_) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}

    // Accessible rectangles are in screen coordinates. toAlignedRect rounds outwards, so a cell
    // with fractional edges is covered whole.
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect cell = strip_->cellRect(index_).toAlignedRect();
        return QRect(strip_->mapToGlobal(cell.topLeft()), cell.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.invisible = !strip_->isVisible();
        s.focusable = true;
        // Both parts are needed: focusedIndex_ keeps its value after the strip loses the focus.
        s.focused = strip_->hasFocus() && strip_->focusedIndex() == index_;
        s.selectable = true;
        s.selected = strip_->days().at(index_) == strip_->selected();
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    void doAction(const QString &action) override
    {
        if (!isValid())
            return;
        if (action == pressAction())
            Q_EMIT strip_->dayTapped(strip_->days().at(index_));
        else if (action == setFocusAction())
            strip_->setFocus(Qt::OtherFocusReason);
    }

private:
    QPointer<ActivityWeekStrip> strip_;
    int index_;
};

// The strip as a list of its days.
class StripInterface : public QAccessibleWidget {
public:
    explicit StripInterface(QWidget *strip) : QAccessibleWidget(strip, QAccessible::List) {}

    // The day objects were registered with QAccessible, which keeps them by id until told
    // otherwise, so they are released here.
    ~StripInterface() override
    {
        for (const QAccessible::Id id : ids_)
            QAccessible::deleteAccessibleInterface(id);
    }

    ActivityWeekStrip *strip() const { return static_cast<ActivityWeekStrip *>(widget()); }

    int childCount() const override { return int(strip()->days().size()); }

    // Day objects are made on demand and in order, so the place in ids_ equals the day's index:
    // asking for child 3 first makes 0, 1, 2 and 3. Those past the end of a shorter list are kept
    // but not handed out.
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        while (int(ids_.size()) <= index)
            ids_.push_back(QAccessible::registerAccessibleInterface(new DayInterface(strip(), int(ids_.size()))));
        return QAccessible::accessibleInterface(ids_[std::size_t(index)]);
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (std::size_t i = 0; i < ids_.size() && int(i) < childCount(); ++i)
            if (QAccessible::accessibleInterface(ids_[i]) == child)
                return int(i);
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPointF at = strip()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < childCount(); ++i)
            if (strip()->cellRect(i).contains(at))
                return child(i);
        return nullptr;
    }

    QAccessibleInterface *focusChild() const override
    {
        return strip()->hasFocus() ? child(strip()->focusedIndex()) : nullptr;
    }

private:
    mutable std::vector<QAccessible::Id> ids_;
};

QAccessibleInterface *makeStripInterface(QWidget *strip) { return new StripInterface(strip); }

// The step a key takes along the days, 0 for a key that is no step.
int stepOf(int key, bool rightToLeft)
{
    // The result is a step in the list, not on the screen. In a right-to-left layout later days
    // lie further left, so Left means +1, matching the mirrored columns of cellRect.
    switch (key) {
    case Qt::Key_Left:
        return rightToLeft ? 1 : -1;
    case Qt::Key_Right:
        return rightToLeft ? -1 : 1;
    default:
        return 0;
    }
}

// event() and keyPressEvent() both ask this, so the keys claimed from the shortcuts are the keys
// handled.
bool isStripKey(const QKeyEvent *event)
{
    // The keypad flag is masked out because the keypad's Enter carries it; with Ctrl, Shift or Alt
    // held the key is left to others.
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        return true;
    default:
        return false;
    }
}

} // namespace

ActivityWeekStrip::ActivityWeekStrip(QWidget *parent) : QWidget(parent)
{
    setAccessibleClass(staticMetaObject, makeStripInterface);
    setObjectName(QStringLiteral("activityWeekStrip"));
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);
    // A click picks a day without taking the page's arrows away.
    setFocusPolicy(Qt::TabFocus);
}

void ActivityWeekStrip::setDays(const QList<QDate> &days, QDate selected)
{
    if (days == days_ && selected == selected_)
        return;
    // This and the next value describe the old state and must be read before days_ and selected_
    // are overwritten.
    const bool newWeek = days != days_;
    const int wasSelected = selectedIndex();
    days_ = days;
    selected_ = selected;
    // A new week puts the keys on its selected day, or on the first day when none matches. A new
    // selection in the same week leaves them where they are.
    if (newWeek || focusedIndex_ >= days_.size())
        focusedIndex_ = days_.isEmpty() ? -1 : std::max(0, selectedIndex());
    update();
    if (!QAccessible::isActive())
        return;
    // The accessible children stay the same objects when the week turns, so each position has to
    // be reported as renamed.
    if (newWeek) {
        for (int i = 0; i < days_.size(); ++i) {
            QAccessibleEvent renamed(this, QAccessible::NameChanged);
            renamed.setChild(i);
            QAccessible::updateAccessibility(&renamed);
        }
        if (hasFocus())
            announceFocus();
        return;
    }
    QAccessible::State selectedChanged;
    selectedChanged.selected = true;
    // Reports the day that lost the selection and the one that gained it. With the days 3 to 9 and
    // the selection going from the 4th to the 6th, these are children 1 and 3; an index of -1 has
    // no child to report.
    for (const int index : {wasSelected, selectedIndex()}) {
        if (index < 0)
            continue;
        QAccessibleStateChangeEvent changed(this, selectedChanged);
        changed.setChild(index);
        QAccessible::updateAccessibility(&changed);
    }
}

QString ActivityWeekStrip::dayName(int index) const
{
    if (index < 0 || index >= days_.size())
        return {};
    return interfaceLocale().toString(days_.at(index), QLocale::LongFormat);
}

int ActivityWeekStrip::selectedIndex() const
{
    // Within one week the day of the month tells the days apart.
    for (int i = 0; i < days_.size(); ++i)
        if (days_.at(i).day() == selected_.day())
            return i;
    return -1;
}

void ActivityWeekStrip::moveFocusTo(int index)
{
    if (days_.isEmpty())
        return;
    // Clamping stops the keys at the ends of the week: a step forward from index 6 of seven days
    // asks for 7, gets 6, and returns below without a repaint or an announcement.
    index = std::clamp(index, 0, int(days_.size()) - 1);
    if (index == focusedIndex_)
        return;
    focusedIndex_ = index;
    update();
    announceFocus();
}

void ActivityWeekStrip::announceFocus()
{
    // focusInEvent queues this call, so the focus may have gone elsewhere by the time it runs.
    if (!QAccessible::isActive() || !hasFocus() || focusedIndex_ < 0)
        return;
    QAccessibleEvent focused(this, QAccessible::Focus);
    focused.setChild(focusedIndex_);
    QAccessible::updateAccessibility(&focused);
}

bool ActivityWeekStrip::event(QEvent *event)
{
    // The keys of the days come before the page's shortcuts for the same keys.
    if (event->type() == QEvent::ShortcutOverride && isStripKey(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void ActivityWeekStrip::keyPressEvent(QKeyEvent *event)
{
    if (!isStripKey(event) || days_.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    switch (event->key()) {
    case Qt::Key_Home:
        moveFocusTo(0);
        return;
    case Qt::Key_End:
        moveFocusTo(int(days_.size()) - 1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Holding the key down picks the day once; the repeats are swallowed.
        if (!event->isAutoRepeat() && focusedIndex_ >= 0)
            Q_EMIT dayTapped(days_.at(focusedIndex_));
        return;
    default:
        moveFocusTo(focusedIndex_ + stepOf(event->key(), isRightToLeft()));
        return;
    }
}

void ActivityWeekStrip::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The keys start on the picked day.
    if (!days_.isEmpty())
        focusedIndex_ = std::max(0, selectedIndex());
    update();
    // After the strip's own focus event, which Qt sends once this returns.
    QMetaObject::invokeMethod(this, &ActivityWeekStrip::announceFocus, Qt::QueuedConnection);
}

void ActivityWeekStrip::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

QRectF ActivityWeekStrip::cellRect(int index) const
{
    if (days_.isEmpty() || index < 0 || index >= days_.size())
        return {};
    // The width stays fractional so the cells fill the strip without a remainder. At a width of
    // 350, seven days take 50 each: index 0 covers x 2 to 48 left-to-right, and 302 to 348
    // right-to-left, where it lands in column 6.
    const qreal width = qreal(this->width()) / days_.size();
    // The week starts at the leading side.
    const int column = isRightToLeft() ? int(days_.size()) - 1 - index : index;
    return QRectF(column * width, 0, width, height()).adjusted(kCellGap / 2, 2, -kCellGap / 2, -2);
}

void ActivityWeekStrip::paintEvent(QPaintEvent *)
{
    const WidgetColors c = WidgetColors::current();
    const QLocale locale = interfaceLocale();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont weekdayFont = paintedFont(font(), 11, false);
    const QFont dayFont = paintedFont(font(), 14, true);
    const QFontMetricsF weekdayMetrics(weekdayFont);
    const QFontMetricsF dayMetrics(dayFont);
    const qreal textHeight = weekdayMetrics.height() + dayMetrics.height();

    for (int i = 0; i < days_.size(); ++i) {
        const QDate day = days_.at(i);
        const QRectF cell = cellRect(i);
        // Within one week the day of the month tells the days apart.
        const bool isSelected = day.day() == selected_.day();
        const bool isFocused = i == focusedIndex_ && showsFocusMark(this);
        if (isSelected) {
            p.setPen(Qt::NoPen);
            // Light enough for the day's text in the primary colour.
            p.setBrush(currentTheme().secondaryOnPrimary);
            p.drawRoundedRect(cell, kCellRadius, kCellRadius);
        }
        // Needed for each day, since the fill above leaves the pen at NoPen and the text would not
        // show.
        p.setPen(isSelected ? c.primary : c.onSurface);
        const qreal top = cell.top() + (cell.height() - textHeight) / 2;
        p.setFont(weekdayFont);
        p.drawText(QRectF(cell.left(), top, cell.width(), weekdayMetrics.height()), Qt::AlignCenter,
                   locale.toString(day, QStringLiteral("ddd")));
        p.setFont(dayFont);
        p.drawText(QRectF(cell.left(), top + weekdayMetrics.height(), cell.width(), dayMetrics.height()),
                   Qt::AlignCenter, QString::number(day.day()));
        // On the filled day the mark takes the colour of its text.
        if (isFocused) {
            if (isSelected)
                paintFocusMark(p, cell, kCellRadius, c.primary);
            else
                paintFocusMark(p, cell, kCellRadius);
        }
    }
}

void ActivityWeekStrip::mousePressEvent(QMouseEvent *event)
{
    // A press of another button during a left press clears the flag and so cancels the tap or
    // drag.
    pressed_ = event->button() == Qt::LeftButton;
    pressedAt_ = event->position();
    event->setAccepted(pressed_);
}

void ActivityWeekStrip::mouseReleaseEvent(QMouseEvent *event)
{
    if (!pressed_ || event->button() != Qt::LeftButton)
        return;
    pressed_ = false;
    const QPointF moved = event->position() - pressedAt_;
    // A swipe must also be wider than it is high. In a left-to-right layout, 70 to the right and
    // 20 down gives swiped(-1); with 80 down it is no swipe, and too long for a tap as well.
    if (std::abs(moved.x()) >= kSwipeDistance && std::abs(moved.x()) > std::abs(moved.y())) {
        // Towards the trailing side brings the next week in.
        const bool towardsTrailing = isRightToLeft() ? moved.x() > 0 : moved.x() < 0;
        Q_EMIT swiped(towardsTrailing ? 1 : -1);
        return;
    }
    // Adds both directions: 5 across and 4 down makes 9, over the slop. A movement between a tap
    // and a swipe does nothing.
    if (moved.manhattanLength() > kTapSlop)
        return;
    for (int i = 0; i < days_.size(); ++i) {
        if (cellRect(i).contains(event->position())) {
            // Set before the signal, so a slot already finds the keys on the tapped day. The loop
            // ends right after it, because a slot may call setDays and replace days_.
            focusedIndex_ = i;
            Q_EMIT dayTapped(days_.at(i));
            return;
        }
    }
}

} // namespace trevalo
