/*
 * Shows one page of a strip at a time and slides the strip between pages. current_ is the page a
 * move goes to, position_ is where the strip stands now, and settled_ is the page last reported at
 * rest. Keys, calls and drags lead to moveTo() or slideTo(), which change position_ at once or
 * through the animation; setPosition() passes each step to placePages(), which makes, drops,
 * places and hides pages. settle() reports the page once the strip rests. Pages come either from
 * kept_ or from the factory make_.
 */
#include "widget/kit/pager.h"

#include "styles/focus_mark.h"
#include "styles/focus_visibility.h"
#include "widget/kit/focus_scope.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QShortcut>
#include <QVariantAnimation>

#include <cmath>

namespace trevalo {

namespace {

// Movement under this is still a click.
constexpr qreal kDragSlop = 8;

} // namespace

Pager::Pager(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    new FocusRing(this, 4);
    // Left and Right turn the page wherever the focus is inside the pager,
    // except in widgets that use those keys themselves (text fields).
    for (const auto &[key, turn] : {std::pair{Qt::Key_Left, &Pager::previous}, std::pair{Qt::Key_Right, &Pager::next}}) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, turn);
    }
    animation_ = new QVariantAnimation(this);
    animation_->setEasingCurve(QEasingCurve::InOutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setPosition(value.toReal()); });
    // Only a slide that reaches its end emits finished; after stop() the caller has to settle or
    // slide on itself.
    connect(animation_, &QVariantAnimation::finished, this, &Pager::settle);
    empty_ = new QLabel(this);
    empty_->setObjectName(QStringLiteral("pagerEmpty"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    empty_->setTextFormat(Qt::PlainText);
    empty_->hide();
}

// The first page added is current without any signal, as current_ is already 0. Made pages are
// cleared first, so the two kinds never mix.
int Pager::addWidget(QWidget *page)
{
    if (make_)
        clear();
    page->setParent(this);
    kept_.append(page);
    count_ = int(kept_.size());
    placePages();
    return count_ - 1;
}

void Pager::replacePages(const QList<QWidget *> &pages)
{
    // Read before clear() sets it to 0. On page 4 with three new pages the clamp gives 2. The new
    // pages must not be among those held, which clear() deletes.
    const int index = current_;
    clear();
    for (QWidget *page : pages) {
        page->setParent(this);
        kept_.append(page);
    }
    count_ = int(kept_.size());
    current_ = count_ > 0 ? std::clamp(index, 0, count_ - 1) : 0;
    settled_ = current_;
    position_ = current_;
    placePages();
}

void Pager::remakePages()
{
    if (!make_)
        return;
    // Count, position and target stay, so placePages() asks the factory again for the pages around
    // the view. Each old page is hidden because deleteLater() removes it only later, from the
    // event loop.
    for (const QPointer<QWidget> &page : std::as_const(made_)) {
        if (page) {
            page->hide();
            page->deleteLater();
        }
    }
    made_.clear();
    placePages();
}

void Pager::setPageSource(int count, PageFactory make, int startIndex)
{
    clear();
    make_ = std::move(make);
    count_ = std::max(0, count);
    current_ = count_ > 0 ? std::clamp(startIndex, 0, count_ - 1) : 0;
    settled_ = current_;
    position_ = current_;
    placePages();
}

// Places nothing itself: each caller puts in its own pages and then calls placePages(). Resetting
// drag_ makes the rest of a press under way do nothing.
void Pager::clear()
{
    animation_->stop();
    for (QWidget *page : std::as_const(kept_)) {
        page->hide();
        page->deleteLater();
    }
    kept_.clear();
    for (const QPointer<QWidget> &page : std::as_const(made_)) {
        if (page) {
            page->hide();
            page->deleteLater();
        }
    }
    made_.clear();
    make_ = nullptr;
    count_ = 0;
    current_ = 0;
    settled_ = 0;
    position_ = 0;
    drag_ = Drag::None;
}

QWidget *Pager::widget(int index) const
{
    if (index < 0 || index >= count_)
        return nullptr;
    if (!make_)
        return kept_.at(index);
    return made_.value(index);
}

void Pager::setEmptyText(const QString &text)
{
    empty_->setText(text);
}

bool Pager::isSliding() const
{
    return animation_->state() == QAbstractAnimation::Running;
}

void Pager::moveTo(int index, Move move)
{
    if (count_ == 0)
        return;
    index = std::clamp(index, 0, count_ - 1);
    const bool changed = index != current_;
    // Set before the slide starts, so a second next() during it counts on from the target: two
    // quick calls from page 0 end on page 2.
    current_ = index;
    if (move == Move::Slide && slideMs_ > 0 && isVisible())
        slideTo(index);
    else {
        animation_->stop();
        setPosition(index);
    }
    if (changed)
        Q_EMIT currentChanged(index);
    // A jump, or a slide already at its target, gets no finished signal, so the rest is reported
    // here; a repeated settle() stays silent.
    if (!isSliding())
        settle();
}

void Pager::slideTo(qreal target)
{
    animation_->stop();
    // qFuzzyCompare() is of no use near zero, so both sides are raised by 1: position 0 and target
    // 0 compare as 1 and 1.
    if (qFuzzyCompare(position_ + 1, target + 1)) {
        setPosition(target);
        settle();
        return;
    }
    animation_->setDuration(slideMs_);
    animation_->setStartValue(position_);
    animation_->setEndValue(target);
    animation_->start();
}

void Pager::settle()
{
    if (isSliding() || drag_ == Drag::Dragging || settled_ == current_)
        return;
    settled_ = current_;
    Q_EMIT settled(current_);
}

void Pager::setPosition(qreal position)
{
    position_ = position;
    placePages();
}

void Pager::placePages()
{
    empty_->setGeometry(rect());
    empty_->setVisible(count_ == 0);
    if (count_ == 0)
        return;

    const int low = int(std::floor(position_));
    const int high = int(std::ceil(position_));
    if (make_) {
        // Keep the pages about the view and the page a move goes to.
        const int keepFrom = std::min(low, current_) - 1;
        // In a slide from page 0 to page 4, at position 1.3, pages 0 to 5 are kept if they exist,
        // while the loop below makes only 0 to 3.
        const int keepTo = std::max(high, current_) + 1;
        for (auto it = made_.begin(); it != made_.end();) {
            // An empty pointer means the page was deleted elsewhere; its entry goes too, so that
            // the loop below can make the page anew.
            if (it.key() < keepFrom || it.key() > keepTo || !it.value()) {
                if (it.value()) {
                    it.value()->hide();
                    it.value()->deleteLater();
                }
                it = made_.erase(it);
            } else {
                ++it;
            }
        }
        for (int i = std::max(0, low - 1); i <= std::min(count_ - 1, high + 1); ++i) {
            if (made_.contains(i))
                continue;
            QWidget *page = make_(i);
            if (!page)
                continue;
            page->setParent(this);
            made_.insert(i, page);
        }
    }

    const int w = width();
    auto place = [&](int index, QWidget *page) {
        const qreal offset = index - position_;
        // With a width of 400 and position 1.25, page 1 stands at x -100 and page 2 at 300. At
        // rest the neighbours are exactly 1.0 away and stay hidden.
        const bool inView = std::abs(offset) < 1.0;
        if (inView) {
            page->setGeometry(QRect(int(std::lround(offset * w)), 0, w, height()));
            page->show();
        } else {
            page->hide();
        }
    };
    if (make_) {
        for (auto it = made_.cbegin(); it != made_.cend(); ++it)
            place(it.key(), it.value());
    } else {
        for (int i = 0; i < count_; ++i)
            place(i, kept_.at(i));
    }
}

void Pager::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePages();
}

void Pager::mousePressEvent(QMouseEvent *event)
{
    // Arrives only from the pages' background: fields and buttons keep their
    // own presses.
    if (event->button() != Qt::LeftButton || count_ < 2) {
        event->ignore();
        return;
    }
    // The strip stays where the press caught it, perhaps between two pages, while current_ keeps
    // the target of the stopped slide.
    animation_->stop();
    drag_ = Drag::Pressed;
    pressedAt_ = event->position();
    pressedPosition_ = position_;
    lastX_ = event->position().x();
    lastTime_ = event->timestamp();
    speed_ = 0;
    event->accept();
}

void Pager::setFlickDrag(qreal factor)
{
    flick_ = true;
    dragFactor_ = factor;
}

namespace {
// A pointer that rested this long before the release was still.
constexpr quint64 kFlickRestMs = 100;
} // namespace

void Pager::mouseMoveEvent(QMouseEvent *event)
{
    if (drag_ == Drag::None || width() <= 0)
        return;
    const QPointF moved = event->position() - pressedAt_;
    // A move with an unchanged timestamp is left for the next one to count, which also avoids a
    // division by zero. 12 pixels in 16 ms give a speed of 750.
    if (event->timestamp() > lastTime_) {
        speed_ = (event->position().x() - lastX_) * 1000.0 / qreal(event->timestamp() - lastTime_);
        lastX_ = event->position().x();
        lastTime_ = event->timestamp();
    }
    if (drag_ == Drag::Pressed) {
        if (std::abs(moved.y()) > kDragSlop && std::abs(moved.y()) > std::abs(moved.x())) {
            // An upward or downward drag is not a page turn.
            drag_ = Drag::None;
            // The press may have stopped a slide halfway, so it goes on from here.
            slideTo(current_);
            return;
        }
        if (std::abs(moved.x()) <= kDragSlop)
            return;
        drag_ = Drag::Dragging;
    }
    // The page follows the pointer, at most one page either way.
    const qreal anchor = std::round(pressedPosition_);
    const qreal lowest = std::max<qreal>(0, anchor - 1);
    const qreal highest = std::min<qreal>(count_ - 1, anchor + 1);
    // Dragging 100 pixels to the left on a pager 400 wide takes position 1 to 1.25, or to 1.5 with
    // a factor of 2.
    setPosition(std::clamp(pressedPosition_ - dragFactor_ * moved.x() / width(), lowest, highest));
}

void Pager::mouseReleaseEvent(QMouseEvent *event)
{
    if (drag_ == Drag::None || event->button() != Qt::LeftButton)
        return;
    const bool dragged = drag_ == Drag::Dragging;
    // Cleared before any move starts, as settle() reports nothing while a drag is on.
    drag_ = Drag::None;
    if (flick_) {
        // No moves arrive while the pointer rests, so speed_ keeps an old value; the time since
        // the last move tells a rest from a flick.
        const bool still = event->timestamp() > lastTime_ + kFlickRestMs;
        const qreal speed = still ? 0 : speed_;
        const int anchor = int(std::round(pressedPosition_));
        if (dragged && speed > kFlickSpeed && anchor > 0)
            moveTo(anchor - 1, Move::Slide);
        else if (dragged && speed < -kFlickSpeed && anchor < count_ - 1)
            moveTo(anchor + 1, Move::Slide);
        else
            moveTo(int(std::round(position_)), Move::Slide);
        return;
    }
    const qreal moved = event->position().x() - pressedAt_.x();
    // A plain click ends here too and finishes the slide its press may have stopped.
    if (!dragged || std::abs(moved) < kSwipeDistance) {
        slideTo(current_);
        return;
    }
    // Dragged to the left: the next page comes in from the right.
    const int anchor = int(std::round(pressedPosition_));
    const int target = std::clamp(anchor + (moved < 0 ? 1 : -1), 0, count_ - 1);
    // Equal at the ends of the strip, or when the press caught a slide already going to this page.
    if (target == current_)
        slideTo(current_);
    else
        moveTo(target, Move::Slide);
}

void Pager::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (QWidget *page = currentWidget(); page && !tabStopsWithin(page).isEmpty())
        passTabFocusOn(this, event->reason());
}

void Pager::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() == Qt::NoModifier && count_ > 0) {
        if (event->key() == Qt::Key_Left) {
            previous();
            return;
        }
        if (event->key() == Qt::Key_Right) {
            next();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

} // namespace trevalo
