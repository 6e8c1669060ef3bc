/*
 * Runs a stack of pages in which each push is a coroutine waiting for its page's result. addRoute
 * records the page with a RouteResult, showTop displays it and resultOf waits. When a page is
 * popped, replaced or destroyed, its route leaves stack_ first, then the new top is shown, and
 * only then is the result completed, so a resumed caller finds the stack settled. Focus takes a
 * parallel path: addRoute notes it in the covered page, showTop gives it back, and eventFilter
 * carries it over to rebuilt widgets until the user acts.
 */
#include "routes/navigator.h"

#include "controller/detached.h"
#include "controller/signal_waiter.h"
#include "routes/app_keys.h"
#include "widget/kit/accessible_roles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QShortcut>
#include <QTimer>


#include <utility>

namespace trevalo {

namespace {
Q_LOGGING_CATEGORY(lcNavigator, "trevalo.navigator")
}

Navigator::Navigator(QWidget *parent) : QStackedWidget(parent)
{
    auto *back = new QShortcut(QKeySequence::Back, this);
    // Window-wide, so the key also arrives while a sheet outside the navigator has the focus;
    // backToLayer depends on that.
    back->setContext(Qt::WindowShortcut);
    connect(back, &QShortcut::activated, this, [this] {
        if (!backToLayer())
            startDetached(maybePop(), "Going back");
    });
}

Navigator::~Navigator()
{
    stopKeeping();
    // Pages go with the navigator; their waiting callers are not resumed.
    for (Route &route : stack_) {
        // The base class deletes the pages after this class's members are gone, so destroyed must
        // no longer reach pageDestroyed.
        if (route.page)
            disconnect(route.page, nullptr, this, nullptr);
        delete route.result.data();
    }
}

QWidget *Navigator::build(const QString &name, const QVariant &argument)
{
    const auto found = routes_.find(name);
    if (found == routes_.end()) {
        qCWarning(lcNavigator) << "No route named" << name;
        return nullptr;
    }
    return found->second(argument);
}

QPointer<RouteResult> Navigator::addRoute(QWidget *page, const QString &name)
{
    stopKeeping();
    if (!stack_.empty() && stack_.back().page) {
        QWidget *focus = QApplication::focusWidget();
        Route &below = stack_.back();
        // Focus outside the covered page, as in a sheet, is not noted.
        if (focus && below.page->isAncestorOf(focus)) {
            below.focus = focus;
            below.focusName = focus->objectName();
            below.focusItem = focus->accessibleName();
            below.focusAncestors.clear();
            for (QWidget *w = focus->parentWidget(); w && w != below.page; w = w->parentWidget())
                below.focusAncestors.emplace_back(w);
        }
    }
    // It has no parent: resultOf deletes it after completion, and the destructor deletes those
    // still on the stack.
    auto *result = new RouteResult;
    stack_.push_back(Route{page, name, result});
    addWidget(page);
    readAsPage(page);
    // Catches pages deleted from elsewhere. Code here that removes a page disconnects it first, so
    // its route is not handled twice.
    connect(page, &QObject::destroyed, this, &Navigator::pageDestroyed);
    return result;
}

void Navigator::showTop()
{
    stopKeeping();
    if (QWidget *top = currentPage()) {
        setCurrentWidget(top);
        // Back on a page, the keys return to what opened the next one (or to
        // the one of its name built in its place).
        const Route came = stack_.back();
        // The note is used once, so a later showTop does not send the keys to an old control; the
        // copy in `came` still carries it to keep().
        stack_.back().focusAncestors.clear();
        stack_.back().focusItem.clear();
        QPointer<QWidget> opener = std::exchange(stack_.back().focus, nullptr);
        const QString name = std::exchange(stack_.back().focusName, QString());
        // isVisible is false on a page that is not current, so this works only after
        // setCurrentWidget above.
        auto takesKeys = [top](const QWidget *w) {
            return w && top->isAncestorOf(w) && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus;
        };
        if (!opener && !name.isEmpty()) {
            for (QWidget *w : top->findChildren<QWidget *>(name)) {
                if (takesKeys(w)) {
                    opener = w;
                    break;
                }
            }
        }
        if (takesKeys(opener)) {
            opener->setFocus(Qt::OtherFocusReason);
            keep(top, opener, came);
        } else {
            top->setFocus();
        }
    }
    // Also emitted when the last page was destroyed; currentPage() is then null.
    Q_EMIT routeChanged();
}

void Navigator::keep(QWidget *page, QWidget *widget, const Route &route)
{
    kept_ = Kept{page, widget, route.focusName, route.focusItem, route.focusAncestors};
    // Only a named item can be found again.
    if (kept_.name.isEmpty() || kept_.item.isEmpty()) {
        kept_ = Kept();
        return;
    }
    // Installed on the application because the widgets to watch for may not be built yet.
    qApp->installEventFilter(this);
    // The keys let go of meanwhile (a list switching to its spinner and
    // back) wait on the list.
    keptFocus_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // A null `now` means that no widget has the focus; a plain move to another widget needs no
        // help.
        if (now || !kept_.page)
            return;
        // Waits one turn, as the focus may land somewhere by itself. It is also lost when the
        // window is deactivated, hence the test for the active window.
        QTimer::singleShot(0, this, [this] {
            if (kept_.page && currentPage() == kept_.page && !QApplication::focusWidget() &&
                QApplication::activeWindow() == window())
                kept_.widget = keepOnList(nullptr);
        });
    });
}

void Navigator::stopKeeping()
{
    if (kept_.page)
        qApp->removeEventFilter(this);
    disconnect(keptFocus_);
    kept_ = Kept();
}

bool Navigator::isKeptItem(const QWidget *widget) const
{
    // Both names must match. With "card" and "Legs" kept, a "card" named "Arms" is refused.
    return widget && widget->objectName() == kept_.name && widget->accessibleName() == kept_.item &&
           kept_.page && kept_.page->isAncestorOf(widget);
}

QWidget *Navigator::keepOnList(const QWidget *gone)
{
    for (const QPointer<QWidget> &w : kept_.ancestors) {
        // Skips the widget that is going and whatever sits inside it, since that goes too. With a
        // null `gone` the first ancestor still showing is taken.
        if (w && w != gone && !(gone && gone->isAncestorOf(w)) && w->isVisible()) {
            w->setFocus(Qt::OtherFocusReason);
            return w;
        }
    }
    if (kept_.page && kept_.page->isVisible()) {
        kept_.page->setFocus(Qt::OtherFocusReason);
        return kept_.page;
    }
    return nullptr;
}

bool Navigator::eventFilter(QObject *watched, QEvent *event)
{
    // Another page on top ends the keeping, so the focus is not pulled back to a covered page.
    if (!kept_.page || currentPage() != kept_.page) {
        stopKeeping();
        return false;
    }
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
        // The user goes on from where the keys are.
        if (auto *w = qobject_cast<QWidget *>(watched); w && w->window() == window())
            stopKeeping();
        break;
    case QEvent::Hide:
    case QEvent::Destroy: {
        // What holds the keys goes (the card, in a reload): they wait on the
        // list, or further up.
        if (!watched->isWidgetType())
            break;
        auto *w = static_cast<QWidget *>(watched);
        const QWidget *focus = QApplication::focusWidget();
        if (focus && (focus == w || w->isAncestorOf(focus)) && kept_.page->isAncestorOf(w))
            kept_.widget = keepOnList(w);

        break;
    }
    case QEvent::Show: {
        // The card of the same item shows again: the keys go back to it.
        auto *w = qobject_cast<QWidget *>(watched);
        // While the kept item still shows, a second widget with the same two names does not take
        // the keys from it.
        if (isKeptItem(w) && !w->hasFocus() && !(isKeptItem(kept_.widget) && kept_.widget->isVisible()) &&
            w->focusPolicy() != Qt::NoFocus) {
            kept_.widget = w;
            w->setFocus(Qt::OtherFocusReason);
        }
        break;
    }
    default:
        break;
    }
    // Only observes: as an application-wide filter, returning true would swallow events meant for
    // others.
    return false;
}

QCoro::Task<QVariant> Navigator::resultOf(QPointer<RouteResult> result)
{
    if (!result)
        co_return QVariant();
    // A result object gone before it completed answers nothing.
    const std::optional<QVariant> value = co_await nextSignal(result.data(), &RouteResult::completed);
    // Deferred, because the result may still be emitting completed at this point.
    if (result)
        result->deleteLater();
    co_return value.value_or(QVariant());
}

void Navigator::complete(QPointer<RouteResult> result, const QVariant &value)
{
    if (result)
        Q_EMIT result->completed(value);
}

QCoro::Task<QVariant> Navigator::pushNamed(QString name, QVariant argument)
{
    // Built before the stack is touched, so an unknown name leaves everything as it was.
    QWidget *page = build(name, argument);
    if (!page)
        co_return QVariant();
    co_return co_await push(page, std::move(name));
}

QCoro::Task<QVariant> Navigator::push(QWidget *page, QString name)
{
    // QCoro tasks start at once, so the page is already on show when the caller receives the task;
    // only the wait for the result suspends.
    QPointer<RouteResult> result = addRoute(page, name);
    showTop();
    co_return co_await resultOf(result);
}

QCoro::Task<QVariant> Navigator::pushReplacementNamed(QString name, QVariant argument, QVariant result)
{
    QWidget *page = build(name, argument);
    if (!page)
        co_return QVariant();
    co_return co_await pushReplacement(page, std::move(name), std::move(result));
}

QCoro::Task<QVariant> Navigator::pushReplacement(QWidget *page, QString name, QVariant result)
{
    std::optional<Route> replaced;
    if (!stack_.empty()) {
        // Taken out before addRoute. With B over A, A is then the top route while the focus is
        // still in B, so A keeps the focus note made when B covered it.
        replaced = stack_.back();
        stack_.pop_back();
    }
    QPointer<RouteResult> own = addRoute(page, name);
    if (replaced && replaced->page) {
        disconnect(replaced->page, nullptr, this, nullptr);
        removeWidget(replaced->page);
        // The page's own code may have asked for the replacement; deleteLater lets it return
        // first.
        replaced->page->deleteLater();
    }
    showTop();
    if (replaced)
        complete(replaced->result, result);
    co_return co_await resultOf(own);
}

void Navigator::pop(QVariant result)
{
    // With one page left nothing is completed either, so the caller that pushed it goes on
    // waiting.
    if (!canPop()) {
        qCDebug(lcNavigator) << "The last page stays";
        return;
    }
    const Route popped = stack_.back();
    stack_.pop_back();
    if (popped.page) {
        disconnect(popped.page, nullptr, this, nullptr);
        removeWidget(popped.page);
        popped.page->deleteLater();
    }
    showTop();
    complete(popped.result, result);
}

QCoro::Task<bool> Navigator::maybePop()
{
    QPointer<Navigator> self(this);
    QPointer<QWidget> top = currentPage();
    if (!top)
        co_return false;
    // PopGuard is no QObject, so qobject_cast cannot find it.
    if (auto *guard = dynamic_cast<PopGuard *>(top.data())) {
        const bool allowed = co_await guard->mayPop();
        // While the guard waited, the navigator may have gone or another page come on top, and
        // pop() would close the wrong one. `self` is tested before currentPage() uses the
        // navigator.
        if (!allowed || !self || !top || currentPage() != top)
            co_return false;
    }
    if (!canPop())
        co_return false;
    pop();
    co_return true;
}

QCoro::Task<QVariant> Navigator::pushNamedAndRemoveAll(QString name, QVariant argument)
{
    QWidget *page = build(name, argument);
    if (!page)
        co_return QVariant();
    std::vector<Route> removed = std::move(stack_);
    // A moved-from vector has no guaranteed content; addRoute must find the stack empty.
    stack_.clear();
    QPointer<RouteResult> own = addRoute(page, name);
    for (const Route &route : removed) {
        if (!route.page)
            continue;
        disconnect(route.page, nullptr, this, nullptr);
        removeWidget(route.page);
        route.page->deleteLater();
    }
    showTop();
    // The topmost first, as if each had been popped.
    for (auto it = removed.rbegin(); it != removed.rend(); ++it)
        complete(it->result, QVariant());
    co_return co_await resultOf(own);
}

QWidget *Navigator::currentPage() const
{
    return stack_.empty() ? nullptr : stack_.back().page.data();
}

QString Navigator::currentRouteName() const
{
    return stack_.empty() ? QString() : stack_.back().name;
}

void Navigator::pageDestroyed(QObject *page)
{
    for (auto it = stack_.begin(); it != stack_.end(); ++it) {
        // QPointers are already cleared when destroyed is emitted, so it is the null test that
        // finds the route.
        if (it->page.data() == page || it->page.isNull()) {
            const QPointer<RouteResult> result = it->result;
            // With A, B and C stacked, losing B leaves C on show; only losing C calls for showTop.
            const bool wasTop = std::next(it) == stack_.end();
            stack_.erase(it);
            if (wasTop)
                showTop();
            complete(result, QVariant());
            return;
        }
    }
}

bool Navigator::backToLayer()
{
    QWidget *focus = QApplication::focusWidget();
    QWidget *top = currentPage();
    if (!focus || !top || focus == this || focus->window() != window() || focus == top || top->isAncestorOf(focus))
        return false;
    // Given to the layer as Escape, which closes it (a field in it leaves the
    // key to the layer).
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(focus, &escape);
    // True even if the layer ignored Escape, so one back action never also closes the page
    // beneath.
    return true;
}

void Navigator::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::BackButton) {
        if (!backToLayer())
            startDetached(maybePop(), "Going back");
        event->accept();
        return;
    }
    QStackedWidget::mousePressEvent(event);
}

void Navigator::keyPressEvent(QKeyEvent *event)
{
    // The key arrives here only when the page left it: an open editor, a
    // popup or a sheet of its own took it first.
    // Enter that the focused button left alone presses it, as Space does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & ~Qt::KeypadModifier)) {
        auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
        // Auto-repeat is left out so that holding Enter down does not click again and again.
        if (button && isAncestorOf(button) && button->isEnabled() && !event->isAutoRepeat()) {
            button->click();
            event->accept();
            return;
        }
    }
    // On the last page Escape goes to the base class without asking the PopGuard, unlike the back
    // key and button.
    if (event->key() == Qt::Key_Escape && !(event->modifiers() & ~Qt::KeypadModifier) && canPop()) {
        startDetached(maybePop(), "Going back");
        event->accept();
        return;
    }
    QStackedWidget::keyPressEvent(event);
}

Navigator *Navigator::of(const QWidget *widget)
{
    // Starts at the widget itself, and the nearest navigator wins. The fallback is null while none
    // is attached to the key.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<Navigator *>(const_cast<QWidget *>(w)))
            return navigator;
    }
    return navigatorKey().currentState();
}

} // namespace trevalo
