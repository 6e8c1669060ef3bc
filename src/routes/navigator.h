#pragma once

#include <QPointer>
#include <QStackedWidget>
#include <QString>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace trevalo {

// A page that decides whether the back action may close it (an editor with
// unsaved changes asks first; the splash screen refuses).
class PopGuard {
public:
    virtual ~PopGuard() = default;
    virtual QCoro::Task<bool> mayPop() = 0;
};

// Builds a route's page from the argument it was pushed with.
using PageBuilder = std::function<QWidget *(const QVariant &argument)>;
using RouteTable = std::map<QString, PageBuilder>;

// Completes a pushed route's task with the page's result.
class RouteResult : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void completed(const QVariant &result);
};

// The frame's stack of pages: the top page is the one shown. A push returns
// a task that completes with the page's result when the page is popped or
// replaced; a page that goes away otherwise completes it with no result.
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    void setRoutes(RouteTable routes) { routes_ = std::move(routes); }
    bool hasRoute(const QString &name) const { return routes_.count(name) > 0; }

    // A name outside the route table opens nothing and completes at once.
    QCoro::Task<QVariant> pushNamed(QString name, QVariant argument = {});
    QCoro::Task<QVariant> push(QWidget *page, QString name = {});
    // The new page takes the top page's place; the replaced route completes
    // with `result`.
    QCoro::Task<QVariant> pushReplacementNamed(QString name, QVariant argument = {}, QVariant result = {});
    QCoro::Task<QVariant> pushReplacement(QWidget *page, QString name = {}, QVariant result = {});

    // The new page becomes the only one: every page below goes away and its
    // route completes with no result.
    QCoro::Task<QVariant> pushNamedAndRemoveAll(QString name, QVariant argument = {});
    // Closes the top page with a result; the last page stays.
    void pop(QVariant result = {});
    // The back action: the top page's PopGuard is asked first (also on the
    // last page, which may answer by itself, e.g. offer to exit); pops when
    // it agrees and a page lies below. True when it popped.
    QCoro::Task<bool> maybePop();

    bool canPop() const { return stack_.size() > 1; }
    int depth() const { return int(stack_.size()); }
    QWidget *currentPage() const;
    QString currentRouteName() const;

    // The navigator the widget sits in; else the frame's (navigatorKey).
    static Navigator *of(const QWidget *widget = nullptr);

Q_SIGNALS:
    // The top page changed.
    void routeChanged();

protected:
    // The pointer's back button goes back, a sheet or panel over the pages
    // first.
    void mousePressEvent(QMouseEvent *event) override;
    // Escape that nothing in the top page took goes back, as Alt+Left does.
    void keyPressEvent(QKeyEvent *event) override;
    // Keeps the keys on the control they came back to (see Kept).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Route {
        QPointer<QWidget> page;
        QString name;
        QPointer<RouteResult> result;
        // What had the keys in the page when another went over it, and its
        // name, for one built again in its place meanwhile.
        QPointer<QWidget> focus;
        QString focusName;
        // Which item it stood for (a card's accessible name), and what it
        // sat in, nearest first.
        QString focusItem;
        std::vector<QPointer<QWidget>> focusAncestors;
    };

    // Back on a page, until the user acts: a list that builds its cards
    // anew (a reload) keeps the keys on the card of the same item, else on
    // the list.
    struct Kept {
        QPointer<QWidget> page;
        QPointer<QWidget> widget; // holding the keys now
        QString name;
        QString item;
        std::vector<QPointer<QWidget>> ancestors;
    };

    QPointer<RouteResult> addRoute(QWidget *page, const QString &name);
    // With the keys on a sheet or panel over the pages (in the window, not in
    // the top page), the back key closes that first: true when it went there.
    bool backToLayer();
    QWidget *build(const QString &name, const QVariant &argument);
    void showTop();
    void keep(QWidget *page, QWidget *widget, const Route &route);
    void stopKeeping();
    // What holds the keys went: they go to the nearest of what held it that
    // still shows, which is returned.
    QWidget *keepOnList(const QWidget *gone);
    bool isKeptItem(const QWidget *widget) const;
    void pageDestroyed(QObject *page);
    static QCoro::Task<QVariant> resultOf(QPointer<RouteResult> result);
    static void complete(QPointer<RouteResult> result, const QVariant &value);

    RouteTable routes_;
    std::vector<Route> stack_;
    Kept kept_;
    QMetaObject::Connection keptFocus_;
};

} // namespace trevalo
