#include "page/home/menu_bar_page.h"

#include "api/wordpress_connection.h"
#include "controller/app_config.h"
#include "controller/detached.h"
#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "generated/l10n.h"
#include "model/user.h"
#include "page/home/shell_widgets.h"
#include "page/home/side_panel.h"
#include "page/home/today_page.h"
#include "page/members/members_list_page.h"
#include "page/users/assistant_configuration.h"
#include "page/users/notifications_page.h"
#include "page/users/user_settings_support.h"
#include "routes/app_routes.h"
#include "widget/kit/display_support.h"
#include "widget/kit/focus_scope.h"
#include "widget/kit/pull_to_refresh.h"

#include <QApplication>
#include <QEvent>
#include <algorithm>
#include <QHBoxLayout>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace trevalo {

namespace {

// The sidebar's two forms cross-fade over this time.
constexpr int kSidebarFadeMs = 200;

QString membersKeyPrefix(MembersEntry kind)
{
    switch (kind) {
    case MembersEntry::Customers:
        return QStringLiteral("customers_");
    case MembersEntry::CoachProfile:
        return QStringLiteral("trainer_profile_");
    case MembersEntry::CoachSelection:
        return QStringLiteral("trainer_selection_");
    case MembersEntry::Members:
        break;
    }
    return QStringLiteral("members_");
}

// The page of an entry with the route "/members", and the route it stands for.
std::pair<QWidget *, QString> membersEntryPage(const MenuOption &option)
{
    const RouteTable routes = AppRoutes::routes();
    switch (membersEntryKind(option)) {
    case MembersEntry::Customers:
        return {new MembersListPage(false, false, true), QStringLiteral("/members")};
    case MembersEntry::CoachProfile: {
        User coach;
        coach.userUsername = globalCurrentUser.userPersonalTrainerName;
        return {routes.at(QStringLiteral("/profile"))(QVariant::fromValue(coach)), QStringLiteral("/profile")};
    }
    case MembersEntry::CoachSelection:
        return {new MembersListPage(true, false, false), QStringLiteral("/members")};
    case MembersEntry::Members:
        break;
    }
    return {routes.at(QStringLiteral("/members"))(QVariant()), QStringLiteral("/members")};
}

} // namespace

bool isWideShell(double windowWidth)
{
    return windowWidth > 800;
}

MenuBarPage::MenuBarPage(QWidget *parent) : QWidget(parent), root_(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("menuBarPage"));
    root_->setContentsMargins(0, 0, 0, 0);
    root_->setSpacing(0);

    // Pulling either layout down reloads, and so does F5.
    const auto reload = [this] {
        if (isVisible() && !isRefreshing_)
            startDetached(refreshData(), "Reloading");
    };
    auto *reloadKey = new QShortcut(QKeySequence(Qt::Key_F5), this);
    reloadKey->setContext(Qt::WindowShortcut);
    connect(reloadKey, &QShortcut::activated, this, reload);
    new PullToRefresh(this, reload, [this] { return isRefreshing_; });

    startDetached(fetchNotifications(), "Unread notifications");
    // The menu's catalogue counts follow a finished download.
    if (CatalogueEvents *catalogues = CatalogueEvents::instance())
        connect(catalogues, &CatalogueEvents::replaced, this, [this] {
            if (layout_)
                rebuild();
        });
    // The menu's post counts and the header's avatar follow the signed-in
    // user's record (a write reloads it, so does the set-up assistant), once
    // whatever replaced it is done.
    if (CurrentUserEvents *users = CurrentUserEvents::instance())
        connect(users, &CurrentUserEvents::replaced, this, [this] {
            if (std::exchange(userRebuildPending_, true))
                return;
            QTimer::singleShot(0, this, [this] {
                userRebuildPending_ = false;
                if (layout_)
                    rebuild();
            });
        });
    QTimer::singleShot(0, this, &MenuBarPage::initializeFromRoute);
    updateMenuOptions();
    // The first build waits for the window, whose width picks the layout.
}

MenuBarPage::~MenuBarPage() = default;

double MenuBarPage::windowWidth() const
{
    const QWidget *top = window();
    return top && top != this ? top->width() : width();
}

void MenuBarPage::updateMenuOptions()
{
    menuOptions_ = buildMenuOptions();
}

void MenuBarPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!layout_ || lastWideLayout_ != isWideShell(windowWidth()))
        rebuild();
    if (firstShown_)
        return;
    firstShown_ = true;
    // After the first frame: the route's entry first, then the profile check.
    QTimer::singleShot(0, this, [this] {
        initializeFromRoute();
        checkProfile();
    });
}

void MenuBarPage::initializeFromRoute()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator || navigator->currentPage() != this)
        return;
    const QString name = navigator->currentRouteName();
    if (name.isEmpty())
        return;
    for (std::size_t i = 0; i < menuOptions_.size(); ++i) {
        if (menuOptions_[i].route == name) {
            selectedIndex_ = int(i);
            rebuild();
            return;
        }
    }
}

void MenuBarPage::checkProfile()
{
    if (getMissingFields().isEmpty())
        return;
    if (Navigator *navigator = Navigator::of(this))
        startDetached(navigator->push(new AssistantConfiguration, QStringLiteral("/assistant")), "Set-up assistant");
}

void MenuBarPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wide = isWideShell(windowWidth());
    if (isVisible() && (!layout_ || (lastWideLayout_ && *lastWideLayout_ != wide)))
        rebuild();
    if (panel_)
        panel_->setGeometry(rect());
}

void MenuBarPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && layout_)
        rebuild();
}

void MenuBarPage::rebuild()
{
    const bool wide = isWideShell(windowWidth());
    if (lastWideLayout_ && *lastWideLayout_ != wide && !crossingPending_) {
        // Crossing the threshold returns to "Today" once this build is done.
        crossingPending_ = true;
        QTimer::singleShot(0, this, [this] {
            crossingPending_ = false;
            selectedIndex_ = 0;
            rebuild();
        });
    }
    lastWideLayout_ = wide;
    if (!wide)
        isSidebarCollapsed_ = true;
    updateMenuOptions();
    // The focus stays where it was: on the same widget, or on the one built
    // in place of it (same name), once the new layout shows.
    QWidget *focused = QApplication::focusWidget();
    if (focused && (!isAncestorOf(focused) || (panel_ && panel_->isAncestorOf(focused))))
        focused = nullptr;
    const QPointer<QWidget> kept = focused;
    const QString keptName = focused ? focused->objectName() : QString();

    QWidget *old = layout_;
    QWidget *built = wide ? buildDesktopLayout() : buildMobileLayout();
    if (!wide && content_) {
        content_->deleteLater();
        content_ = nullptr;
        contentKey_.clear();
    }
    root_->addWidget(built);
    layout_ = built;
    if (old) {
        old->hide();
        root_->removeWidget(old);
        old->deleteLater();
    }
    if (panel_)
        panel_->raise();
    if (focused) {
        QTimer::singleShot(0, this, [this, kept, keptName] {
            QWidget *target = kept && kept->isVisible() ? kept.data() : nullptr;
            if (!target && layout_ && !keptName.isEmpty())
                target = layout_->findChild<QWidget *>(keptName);
            if (target && target->isVisible() && !target->hasFocus() && !(panel_ && panel_->isVisible()))
                target->setFocus(Qt::OtherFocusReason);
        });
    }
}

QWidget *MenuBarPage::buildDesktopContent()
{
    const MenuOption &option = menuOptions_.at(std::size_t(qBound(0, selectedIndex_, int(menuOptions_.size()) - 1)));
    static const std::pair<QLatin1String, QLatin1String> prefixes[] = {
        {QLatin1String("/activities"), QLatin1String("activities_")}, {QLatin1String("/trainings"), QLatin1String("trainings_")},
        {QLatin1String("/diets"), QLatin1String("diets_")},           {QLatin1String("/checks"), QLatin1String("checks_")},
        {QLatin1String("/exercises"), QLatin1String("exercises_")},   {QLatin1String("/foods"), QLatin1String("foods_")},
        {QLatin1String("/utils"), QLatin1String("utils_")},           {QLatin1String("/social"), QLatin1String("social_")},
    };
    // Any other route shows "Today".
    QString prefix = QStringLiteral("today_");
    if (option.route == QLatin1String("/members")) {
        prefix = membersKeyPrefix(membersEntryKind(option));
    } else {
        for (const auto &[route, routePrefix] : prefixes) {
            if (option.route == route)
                prefix = routePrefix;
        }
    }
    const QString key = prefix + QString::number(contentKeyCounter_);
    if (content_ && key == contentKey_)
        return content_;
    if (content_)
        content_->deleteLater();
    // The same pages the routes build, only "Today" gets its key.
    QWidget *page = nullptr;
    if (option.route == QLatin1String("/members"))
        page = membersEntryPage(option).first;
    else if (prefix != QLatin1String("today_"))
        page = AppRoutes::routes().at(option.route)(QVariant());
    else
        page = todayRoutePage(key); // with its title bar, as the other entries have theirs
    page->setProperty("contentKey", key);
    content_ = page;
    contentKey_ = key;
    return page;
}

void MenuBarPage::toggleSidebar()
{
    // The header and the entries cross-fade between their two forms.
    QPixmap before;
    if (sidebar_ && collapse_ && sidebar_->isVisible())
        before = sidebar_->grab(QRect(0, 0, sidebar_->width(), collapse_->y()));
    isSidebarCollapsed_ = !isSidebarCollapsed_;
    rebuild();
    if (!before.isNull() && sidebar_)
        new FadingSnapshot(std::move(before), sidebar_, kSidebarFadeMs);
}

void MenuBarPage::onMenuItemTap(int index)
{
    if (index < 0 || index >= int(menuOptions_.size()))
        return;
    const bool wide = isWideShell(windowWidth());
    selectedIndex_ = index;
    if (wide)
        ++contentKeyCounter_;
    rebuild();
    startDetached(fetchNotifications(), "Unread notifications");
    if (!wide) {
        openEntryPage(index);
        return;
    }
    // The keys go on in the page just opened: its first field, else its
    // first control.
    QTimer::singleShot(0, this, [page = QPointer<QWidget>(content_)] {
        if (page && page->isVisible() && !focusFirstIn(page))
            page->setFocus(Qt::OtherFocusReason);
    });
}

void MenuBarPage::openEntryPage(int index)
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    const MenuOption &option = menuOptions_.at(std::size_t(index));
    if (option.route != QLatin1String("/members")) {
        startDetached(navigator->pushNamed(option.route), "Opening a section");
        return;
    }
    const auto [page, route] = membersEntryPage(option);
    startDetached(navigator->push(page, route), "Opening a members entry");
}

QCoro::Task<void> MenuBarPage::fetchNotifications()
{
    QPointer<MenuBarPage> self(this);
    WordpressConnection client(backendBaseUrl());
    const qint64 count = co_await client.wpGetUnreadNotificationsCount();
    if (!self)
        co_return;
    unreadCount_ = int(std::clamp<qint64>(count, 0, 1000000));
    if (layout_ && bell_ && bell_->unreadCount() != unreadCount_)
        rebuild();
}

QCoro::Task<void> MenuBarPage::refreshData()
{
    if (isRefreshing_)
        co_return;
    QPointer<MenuBarPage> self(this);
    isRefreshing_ = true;
    rebuild();
    try {
        WordpressConnection client(backendBaseUrl());
        User user = co_await client.wpGetUser(currentUserName());
        // No user in the answer: the session stays with the record it has.
        if (user.userUsername && !user.userUsername->isEmpty())
            replaceCurrentUser(std::move(user));
        if (globalListExercises.empty())
            co_await client.wpGetExercises();
        if (globalListFoods.empty())
            co_await client.wpGetFoods();
        if (!self)
            co_return;
        co_await fetchNotifications();
        if (self && isVisible()) {
            ++contentKeyCounter_;
            updateMenuOptions();
        }
    } catch (const std::exception &e) {
        qWarning("Reload stopped: %s", e.what());
    }
    if (!self)
        co_return;
    isRefreshing_ = false;
    rebuild();
}

SidePanel *MenuBarPage::openSidePanel()
{
    if (panel_)
        return panel_;
    panel_ = new SidePanel(this);
    // The keys go to the panel while it is open, also when a page opened
    // from it gives the focus back to the shell.
    setFocusProxy(panel_);
    connect(panel_, &SidePanel::closed, this, [this] {
        setFocusProxy(nullptr);
        // The chip that opened it may have been rebuilt since: the new one
        // takes the focus back.
        if (panel_ && !panel_->hasOpener() && chip_)
            chip_->setFocus(Qt::OtherFocusReason);
    });
    panel_->open();
    return panel_;
}

void MenuBarPage::openContactPage()
{
    if (Navigator *navigator = Navigator::of(this))
        startDetached(navigator->push(new UserSettingsSupport), "Opening the contact page");
}

void MenuBarPage::openNotifications()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    QPointer<MenuBarPage> self(this);
    // The unread count is asked again once the page is closed.
    auto closed = [](QPointer<MenuBarPage> self, Navigator *navigator) -> QCoro::Task<void> {
        co_await navigator->push(new NotificationsPage, QStringLiteral("/notifications"));
        if (self)
            co_await self->fetchNotifications();
    };
    startDetached(closed(self, navigator), "Notifications");
}

void MenuBarPage::onBackPressed()
{
    startDetached(askToExit(this), "Exit question");
}

QCoro::Task<bool> MenuBarPage::mayPop()
{
    // The shell never leaves by going back; it offers to end the program.
    onBackPressed();
    co_return false;
}

} // namespace trevalo
