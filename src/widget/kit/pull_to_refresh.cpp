/*
 * Turns a downward drag or wheel pull at the top of an area into a refresh, with a round indicator
 * sliding in from above. One PullDispatcher, filtering the application's events, finds the
 * indicator responsible for a gesture and feeds it pullTo(), then release() or cancel(). The
 * PullToRefresh widget holds the pulled distance and, once released far enough, runs the action
 * and polls until the work is over. While refreshing_ is set it ignores further pulls, so a second
 * gesture can't start the action again.
 */
#include "widget/kit/pull_to_refresh.h"

#include "generated/l10n.h"
#include "styles/app_theme.h"
#include "widget/kit/circular_progress.h"
#include "widget/kit/language_follower.h"
#include "widget/kit/modal_barrier.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>

namespace trevalo {

namespace {

constexpr int kDiameter = 40;
constexpr int kRestTop = 16;
// A pull shorter than this shows nothing yet.
constexpr int kShowFrom = 8;
// A wheel notch (120) counts as this many pixels of pull.
constexpr qreal kNotchPx = 40;
// Wheel events further apart than this start a new gesture.
constexpr int kWheelGapMs = 400;

// Null when the window belongs to no top-level widget; pullerAt() then finds nothing to pull.
QWidget *widgetOf(const QWindow *window)
{
    const QList<QWidget *> tops = QApplication::topLevelWidgets();
    for (QWidget *top : tops) {
        if (top->windowHandle() == window)
            return top;
    }
    return nullptr;
}

// Widgets a drag works on by itself: sliders, scroll bars and text.
bool dragsItself(const QWidget *widget)
{
    return qobject_cast<const QAbstractSlider *>(widget) || qobject_cast<const QLineEdit *>(widget)
           || qobject_cast<const QAbstractSpinBox *>(widget);
}

// Every pull of the program passes here first, before the windows' own
// filters (a dialog's barrier) and the widgets.
class PullDispatcher : public QObject {
public:
    // One for the application, made with the first area.
    static PullDispatcher &instance()
    {
        if (!current())
            current() = new PullDispatcher;
        return *current();
    }
    // Kept apart from instance() so that a destructor can ask for the dispatcher without creating
    // one. The pointer clears itself when the application deletes the dispatcher.
    static QPointer<PullDispatcher> &current()
    {
        static QPointer<PullDispatcher> dispatcher;
        return dispatcher;
    }

    void add(PullToRefresh *puller) { pullers_ << puller; }
    void remove(PullToRefresh *puller) { pullers_.removeAll(puller); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PullDispatcher() : QObject(qApp)
    {
        qApp->installEventFilter(this);
        wheelStale_.setSingleShot(true);
        wheelStale_.setInterval(2 * kWheelGapMs);
        // A wheel pull that stops short may get no closing event, so 2 * 400 = 800 ms of silence
        // takes the indicator back.
        connect(&wheelStale_, &QTimer::timeout, this, [this] {
            if (wheeling_)
                wheeling_->cancel();
            wheeling_.clear();
        });
    }

    PullToRefresh *pullerAt(QWindow *window, QPointF position) const;
    bool drag(QWindow *window, QEvent *event);
    void wheel(QWindow *window, QWheelEvent *event);

    QList<QPointer<PullToRefresh>> pullers_;
    QPointer<PullToRefresh> dragging_;
    QPointer<QWindow> dragWindow_;
    // In window coordinates, like the positions later moves are compared with.
    QPointF dragStart_;
    QPointer<PullToRefresh> wheeling_;
    qreal wheelPulled_ = 0;
    QElapsedTimer lastWheel_;
    QTimer wheelStale_;
    bool sendingOwn_ = false;
};

// Finds the indicator a gesture at this point would pull, or null when the point lies on something
// that drags by itself or in a list not at its top.
PullToRefresh *PullDispatcher::pullerAt(QWindow *window, QPointF position) const
{
    QWidget *top = widgetOf(window);
    if (!top)
        return nullptr;
    // A dialog over the window takes its input.
    for (const ModalBarrier *barrier : top->findChildren<ModalBarrier *>(Qt::FindDirectChildrenOnly)) {
        if (barrier->isVisible())
            return nullptr;
    }
    QWidget *under = top->childAt(position.toPoint());
    if (!under)
        under = top;
    PullToRefresh *found = nullptr;
    for (const QPointer<PullToRefresh> &puller : pullers_) {
        QWidget *area = puller ? puller->area() : nullptr;
        if (!area || !area->isVisible() || area->window() != top || !(area == under || area->isAncestorOf(under)))
            continue;
        // With nested areas the innermost wins: an area inside the one found so far replaces it,
        // whichever was added first.
        if (!found || found->area()->isAncestorOf(area))
            found = puller;
    }
    if (!found)
        return nullptr;
    // The innermost list that scrolls decides: it must stand at its top.
    for (QWidget *w = under; w; w = w->parentWidget()) {
        if (dragsItself(w))
            return nullptr;
        if (auto *list = qobject_cast<QAbstractScrollArea *>(w)) {
            const QScrollBar *bar = list->verticalScrollBar();
            // A list with nothing to scroll has equal ends and is passed over, so a list around it
            // may decide. With a range of 0 to 500, a value of 0 allows the pull and 10 refuses
            // it.
            if (bar && bar->maximum() > bar->minimum())
                return bar->value() <= bar->minimum() ? found : nullptr;
        }
        if (w == found->area())
            break;
    }
    // No scrolling list lies between the point and the area, so nothing competes for the drag.
    return found;
}

// Follows one press from start to release. Presses and moves are passed on, so the widgets below
// still get them; the one event it can hold back is the mouse release that ends a long enough
// pull.
bool PullDispatcher::drag(QWindow *window, QEvent *event)
{
    const QEvent::Type type = event->type();
    QPointF position;
    if (type == QEvent::TouchBegin || type == QEvent::TouchUpdate || type == QEvent::TouchEnd) {
        const auto *touch = static_cast<QTouchEvent *>(event);
        if (touch->points().isEmpty())
            return false;
        position = touch->points().first().position();
    } else {
        position = static_cast<QMouseEvent *>(event)->position();
    }
    if (type == QEvent::MouseButtonPress || type == QEvent::TouchBegin) {
        if (type == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        dragging_ = pullerAt(window, position);
        dragWindow_ = window;
        dragStart_ = position;
        return false;
    }
    // dragging_ is also empty when the indicator was destroyed during the drag.
    if (!dragging_ || window != dragWindow_)
        return false;
    if (type == QEvent::MouseMove || type == QEvent::TouchUpdate) {
        // A drag above its starting point counts as 0, which hides the indicator but keeps the
        // gesture alive for a new move down.
        dragging_->pullTo(std::max(0.0, position.y() - dragStart_.y()));
        return false;
    }
    // Released: far enough, it refreshes, and what was pressed is let go
    // without a click.
    QPointer<PullToRefresh> puller = std::exchange(dragging_, nullptr);
    // Read before release(), which overwrites the distance.
    const bool refreshes = puller->pulled() >= PullToRefresh::kTrigger;
    puller->release();
    if (!refreshes || type != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const QPointF away(-1e5, -1e5);
    // The pressed widget still needs a release, or it would stay down. One far outside its bounds
    // lets it go without counting as a click.
    QMouseEvent letGo(QEvent::MouseButtonRelease, away, away, window->mapToGlobal(away), mouse->button(),
                      mouse->buttons(), mouse->modifiers(), mouse->pointingDevice());
    // sendEvent() passes through this same filter before it returns; the flag lets the substitute
    // through untouched.
    sendingOwn_ = true;
    QCoreApplication::sendEvent(window, &letGo);
    sendingOwn_ = false;
    return true;
}

// Tells two kinds of wheel apart: devices that report phases mark their own beginning and end,
// while a plain wheel sends separate notches, for which a pause of over 400 ms marks a new
// gesture.
void PullDispatcher::wheel(QWindow *window, QWheelEvent *event)
{
    const Qt::ScrollPhase phase = event->phase();
    if (phase == Qt::ScrollMomentum)
        return;
    const bool quiet = !lastWheel_.isValid() || lastWheel_.elapsed() > kWheelGapMs;
    // Restarted at each event, so the pause is measured between neighbouring events and not from
    // the gesture's start.
    lastWheel_.start();
    // A gesture pulls only when it began with the list at its top.
    if (phase == Qt::ScrollBegin || (phase == Qt::NoScrollPhase && quiet)) {
        if (wheeling_)
            wheeling_->cancel();
        wheeling_ = pullerAt(window, event->position());
        wheelPulled_ = 0;
    }
    if (!wheeling_)
        return;
    if (phase == Qt::ScrollEnd) {
        wheelStale_.stop();
        // release() decides by itself whether the distance is enough, and cancels if not.
        std::exchange(wheeling_, nullptr)->release();
        return;
    }
    // Pixel deltas are taken as they are; without them a notch of 120 gives 120 * 40 / 120 = 40
    // pixels, and a finer step of 30 gives 10.
    const qreal dy = event->pixelDelta().isNull() ? event->angleDelta().y() * kNotchPx / 120.0
                                                  : qreal(event->pixelDelta().y());
    // Turning back, leaving the area or a list that has moved off its top ends the pull without a
    // refresh.
    if (dy < 0 || pullerAt(window, event->position()) != wheeling_) {
        wheelStale_.stop();
        std::exchange(wheeling_, nullptr)->cancel();
        return;
    }
    wheelPulled_ += dy;
    wheeling_->pullTo(wheelPulled_);
    // A wheel has no end of its gesture: far enough is enough.
    if (phase == Qt::NoScrollPhase && wheelPulled_ >= PullToRefresh::kTrigger) {
        wheelStale_.stop();
        // wheeling_ is emptied first, so more notches of the same turn do nothing until a pause
        // starts a new gesture.
        std::exchange(wheeling_, nullptr)->release();
        return;
    }
    wheelStale_.start();
}

bool PullDispatcher::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Wheel:
        break;
    default:
        return false;
    }
    // Input reaches the QWindow before its widgets. Looking at that stage alone keeps one press
    // from being handled again for each widget it is passed to.
    if (sendingOwn_ || pullers_.isEmpty() || !watched->isWindowType())
        return false;
    auto *window = static_cast<QWindow *>(watched);
    if (event->type() == QEvent::Wheel) {
        wheel(window, static_cast<QWheelEvent *>(event));
        return false;
    }
    return drag(window, event);
}

} // namespace

PullToRefresh::PullToRefresh(QWidget *area, std::function<void()> action, std::function<bool()> busy)
    : QWidget(area), area_(area), action_(std::move(action)), busy_(std::move(busy))
{
    setObjectName(QStringLiteral("pullToRefresh"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(kDiameter, kDiameter);
    followLanguage(this, [this] { setAccessibleName(S::current().buttonReload()); });
    spinner_ = new CircularProgress(this, kDiameter - 16);
    spinner_->move(8, 8);
    spinner_->hide();
    idle_ = new QTimer(this);
    idle_->setInterval(50);
    connect(idle_, &QTimer::timeout, this, &PullToRefresh::finishWhenIdle);
    // The indicator is placed by hand, so it must hear of the area's resizes to stay centred.
    area->installEventFilter(this);
    hide();
    PullDispatcher::instance().add(this);
}

PullToRefresh::~PullToRefresh()
{
    // current() rather than instance(), so an indicator destroyed late doesn't bring a new
    // dispatcher to life.
    if (PullDispatcher *dispatcher = PullDispatcher::current())
        dispatcher->remove(this);
}

void PullToRefresh::pullTo(qreal distance)
{
    if (refreshing_)
        return;
    // Stored even when too short to show, as release() and the dispatcher judge by this value.
    pulled_ = distance;
    if (distance < kShowFrom) {
        hide();
        return;
    }
    place();
    show();
    raise();
    update();
}

// Ends a pull: short of kTrigger it is dropped, otherwise the refresh starts and runs until
// finishWhenIdle() ends it.
void PullToRefresh::release()
{
    if (refreshing_)
        return;
    if (pulled_ < kTrigger) {
        cancel();
        return;
    }
    refreshing_ = true;
    // Any extra pull is dropped, so place() puts the indicator at its resting position.
    pulled_ = kTrigger;
    place();
    show();
    raise();
    spinner_->show();
    shownTicks_ = 0;
    idle_->start();
    Q_EMIT refreshStarted();
    if (action_)
        action_();
    // The action may have rebuilt the area over the indicator.
    raise();
}

void PullToRefresh::cancel()
{
    if (refreshing_)
        return;
    pulled_ = 0;
    hide();
}

// Runs every 50 ms. Six ticks give the shortest showing, 300 ms, and 1200 ticks the limit of 60
// seconds. Without a busy_ function it ends at the sixth tick.
void PullToRefresh::finishWhenIdle()
{
    // Shown at least a moment; at most a minute, whatever the action does.
    ++shownTicks_;
    const bool busy = busy_ && busy_();
    if (shownTicks_ < 6 || (busy && shownTicks_ < 1200))
        return;
    idle_->stop();
    spinner_->hide();
    // Must be cleared before cancel(), which does nothing during a refresh.
    refreshing_ = false;
    cancel();
}

void PullToRefresh::place()
{
    if (!area_)
        return;
    // Follows the pull down to its resting place, a little beyond it.
    const qreal travel = std::min(pulled_, kTrigger * 1.25) / kTrigger;
    // At travel 0 the top is -40, just out of sight; at 1 it is -40 + 56 = 16, the resting place;
    // at the limit of 1.25 it is -40 + 70 = 30.
    const int top = int(-kDiameter + travel * (kDiameter + kRestTop));
    move((area_->width() - width()) / 2, top);
}

bool PullToRefresh::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == area_ && event->type() == QEvent::Resize && isVisible())
        place();
    // The area still has to handle its own events, so none is held back.
    return false;
}

void PullToRefresh::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(theme.scheme.outlineVariant, 1));
    painter.setBrush(theme.scheme.surface);
    painter.drawEllipse(disc);
    // During a refresh the spinner, a child widget, takes the place of the arc.
    if (refreshing_)
        return;
    // The arc grows with the pull, whole once it would refresh.
    const qreal share = std::min<qreal>(1.0, pulled_ / kTrigger);
    const QRectF circle = disc.adjusted(9, 9, -9, -9);
    painter.setPen(QPen(theme.scheme.tertiary, 3, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree: it starts at twelve o'clock, and the minus sign runs
    // it clockwise. Half a pull draws 150 degrees, a full one 300, which leaves a gap in the ring.
    painter.drawArc(circle, 90 * 16, int(-share * 300 * 16));
}

} // namespace trevalo
