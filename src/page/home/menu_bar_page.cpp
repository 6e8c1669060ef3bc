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
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/circular_progress.h"
#include "widget/kit/display_support.h"
#include "widget/kit/reading_margins.h"

#include <QEvent>
#include <algorithm>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace trevalo {

namespace {

constexpr int kExpandedSidebar = 250;
constexpr int kCollapsedSidebar = 70;

QColor primary()
{
    return currentTheme().scheme.primary;
}

QFrame *divider(Qt::Orientation orientation, QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    return line;
}

// A clickable area that forwards presses (the logo in the bars).
class Tappable : public QWidget {
public:
    Tappable(std::function<void()> action, QWidget *parent) : QWidget(parent), action_(std::move(action))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            action_();
    }

private:
    std::function<void()> action_;
};

// The logo at its size, drawn from the application image.
class LogoPicture : public QWidget {
public:
    LogoPicture(int side, QWidget *parent) : QWidget(parent)
    {
        setFixedSize(side, side);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QImage &logo = logoImage();
        if (!logo.isNull())
            painter.drawImage(containRect(QSizeF(logo.size()), QRectF(rect())), logo);
    }
};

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

    // The stand-in for pulling the page down: F5 reloads in both layouts.
    auto *reloadKey = new QShortcut(QKeySequence(Qt::Key_F5), this);
    reloadKey->setContext(Qt::WindowShortcut);
    connect(reloadKey, &QShortcut::activated, this, [this] {
        if (isVisible() && !isRefreshing_)
            startDetached(refreshData(), "Reloading");
    });

    startDetached(fetchNotifications(), "Unread notifications");
    // The menu's catalogue counts follow a finished download.
    if (CatalogueEvents *catalogues = CatalogueEvents::instance())
        connect(catalogues, &CatalogueEvents::replaced, this, [this] {
            if (layout_)
                rebuild();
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
}

QToolButton *MenuBarPage::buildReloadButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("reloadButton"));
    button->setToolTip(S::current().buttonReload());
    button->setAccessibleName(S::current().buttonReload());
    button->setFixedSize(44, 44);
    button->setIconSize(QSize(24, 24));
    if (isRefreshing_) {
        button->setEnabled(false);
        auto *ring = new CircularProgress(button, 24);
        ring->setGeometry(10, 10, 24, 24);
        ring->setAttribute(Qt::WA_TransparentForMouseEvents);
    } else {
        button->setIcon(themedIcon(QStringLiteral("refresh"), [] { return currentTheme().scheme.primaryFixed; }));
    }
    connect(button, &QToolButton::clicked, this, [this] {
        if (!isRefreshing_)
            startDetached(refreshData(), "Reloading");
    });
    return button;
}

QWidget *MenuBarPage::buildHeaderLogo(bool withName)
{
    auto *header = new Tappable([this] { openContactPage(); }, nullptr);
    header->setObjectName(QStringLiteral("shellLogo"));
    header->setToolTip(S::current().userSectionSupport());
    auto *row = new QHBoxLayout(header);
    setReadingMargins(row, withName ? 15 : 0, 0, 8, 0);
    row->setSpacing(12);
    if (!withName) {
        row->addWidget(new LogoPicture(40, header), 0, Qt::AlignCenter);
        return header;
    }
    row->addWidget(new LogoPicture(40, header));
    row->addWidget(new SchemeText(S::current().appName(),
                                  SchemeText::Style{18, true, Qt::AlignLeft, false,
                                                    [](const WidgetColors &c) { return c.primaryFixed; }},
                                  header),
                   1);
    return header;
}

QWidget *MenuBarPage::buildSidebar()
{
    auto *sidebar = new ColoredBar(primary);
    sidebar_ = sidebar;
    sidebar->setObjectName(QStringLiteral("sidebar"));
    auto *column = new QVBoxLayout(sidebar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QWidget *header = buildHeaderLogo(!isSidebarCollapsed_);
    header->setParent(sidebar);
    header->setFixedHeight(60);
    column->addWidget(header);
    column->addWidget(divider(Qt::Horizontal, sidebar));

    auto *scroll = new QScrollArea(sidebar);
    scroll->setObjectName(QStringLiteral("sidebarList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *list = new QWidget;
    auto *entries = new QVBoxLayout(list);
    entries->setContentsMargins(0, 6, 0, 6);
    entries->setSpacing(2);
    for (std::size_t i = 0; i < menuOptions_.size(); ++i) {
        auto *entry = new MenuEntryButton(menuOptions_[i], int(i) == selectedIndex_, isSidebarCollapsed_, list);
        entry->setObjectName(QStringLiteral("menuEntry%1").arg(i));
        connect(entry, &QAbstractButton::clicked, this, [this, i] { onMenuItemTap(int(i)); });
        entries->addWidget(entry);
    }
    entries->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    column->addWidget(divider(Qt::Horizontal, sidebar));

    auto *toggle = new QToolButton(sidebar);
    collapse_ = toggle;
    toggle->setObjectName(QStringLiteral("collapseButton"));
    toggle->setFixedHeight(40);
    toggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    toggle->setIconSize(QSize(22, 22));
    toggle->setIcon(themedIcon(isSidebarCollapsed_ ? QStringLiteral("chevron_right") : QStringLiteral("chevron_left"),
                               [] { return currentTheme().scheme.primaryFixed; }));
    toggle->setToolButtonStyle(isSidebarCollapsed_ ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    toggle->setText(isSidebarCollapsed_ ? QString() : S::current().collapseMenu());
    toggle->setToolTip(isSidebarCollapsed_ ? S::current().expandMenu() : S::current().collapseMenu());
    toggle->setStyleSheet(QStringLiteral("QToolButton { color: %1; }").arg(currentTheme().scheme.primaryFixed.name()));
    connect(toggle, &QToolButton::clicked, this, &MenuBarPage::toggleSidebar);
    column->addWidget(toggle);

    // The width eases to its new value over 200 ms.
    const int target = isSidebarCollapsed_ ? kCollapsedSidebar : kExpandedSidebar;
    sidebar->setFixedWidth(sidebarWidthShown_);
    if (sidebarWidthShown_ != target) {
        auto *animation = new QVariantAnimation(sidebar);
        animation->setDuration(200);
        animation->setStartValue(sidebarWidthShown_);
        animation->setEndValue(target);
        QPointer<QWidget> guarded = sidebar;
        connect(animation, &QVariantAnimation::valueChanged, sidebar, [guarded, this](const QVariant &value) {
            if (guarded)
                guarded->setFixedWidth(value.toInt());
            sidebarWidthShown_ = value.toInt();
        });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    return sidebar;
}

QWidget *MenuBarPage::buildDesktopLayout()
{
    grid_ = nullptr;
    auto *layout = new QWidget;
    layout->setObjectName(QStringLiteral("wideLayout"));
    auto *row = new QHBoxLayout(layout);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildSidebar());

    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    auto *bar = new ColoredBar(primary, layout);
    bar->setObjectName(QStringLiteral("topBar"));
    bar->setFixedHeight(60);
    auto *barRow = new QHBoxLayout(bar);
    setReadingMargins(barRow, 8, 0, 12, 0);
    barRow->setSpacing(8);
    reload_ = buildReloadButton(bar);
    barRow->addWidget(reload_);
    barRow->addStretch(1);
    bell_ = new NotificationBell(unreadCount_, true, bar);
    connect(bell_, &QAbstractButton::clicked, this, &MenuBarPage::openNotifications);
    barRow->addWidget(bell_);
    auto *line = divider(Qt::Vertical, bar);
    line->setFixedHeight(30);
    barRow->addWidget(line);
    chip_ = new UserChip(currentUserName(), globalCurrentUser.userAvatar.value_or(QString()), true, bar);
    connect(chip_, &QAbstractButton::clicked, this, [this] { openSidePanel(); });
    barRow->addWidget(chip_);
    column->addWidget(bar);

    QWidget *page = buildDesktopContent();
    page->setParent(layout);
    page->show();
    column->addWidget(page, 1);
    row->addLayout(column, 1);
    return layout;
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
        page = new TodayPage(key);
    page->setProperty("contentKey", key);
    content_ = page;
    contentKey_ = key;
    return page;
}

QWidget *MenuBarPage::buildMobileLayout()
{
    sidebar_ = nullptr;
    reload_ = nullptr;
    collapse_ = nullptr;
    auto *layout = new QWidget;
    layout->setObjectName(QStringLiteral("narrowLayout"));
    auto *column = new QVBoxLayout(layout);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new ColoredBar(primary, layout);
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setFixedHeight(60);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 0, 8, 0);
    barRow->setSpacing(4);
    QWidget *logo = buildHeaderLogo(false);
    logo->setParent(bar);
    logo->setFixedSize(48, 48);
    barRow->addWidget(logo);
    barRow->addWidget(new SchemeText(S::current().appName(),
                                     SchemeText::Style{20, true, Qt::AlignLeft, false,
                                                       [](const WidgetColors &c) { return c.primaryFixed; }},
                                     bar),
                      1);
    reload_ = buildReloadButton(bar);
    barRow->addWidget(reload_);
    bell_ = new NotificationBell(unreadCount_, false, bar);
    connect(bell_, &QAbstractButton::clicked, this, &MenuBarPage::openNotifications);
    barRow->addWidget(bell_);
    chip_ = new UserChip(currentUserName(), globalCurrentUser.userAvatar.value_or(QString()), false, bar);
    connect(chip_, &QAbstractButton::clicked, this, [this] { openSidePanel(); });
    barRow->addWidget(chip_);
    column->addWidget(bar);

    auto *scroll = new QScrollArea(layout);
    scroll->setObjectName(QStringLiteral("gridScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_ = new HomeGrid(menuOptions_);
    connect(grid_, &HomeGrid::tapped, this, &MenuBarPage::onMenuItemTap);
    scroll->setWidget(grid_);
    column->addWidget(scroll, 1);
    return layout;
}

void MenuBarPage::toggleSidebar()
{
    isSidebarCollapsed_ = !isSidebarCollapsed_;
    rebuild();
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
    if (!wide)
        openEntryPage(index);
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
            globalCurrentUser = std::move(user);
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
    connect(panel_, &SidePanel::closed, this, [this] { setFocusProxy(nullptr); });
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
