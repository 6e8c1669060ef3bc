#pragma once

#include "page/home/menu_options.h"
#include "page/home/shell_widgets.h"
#include "page/home/side_panel.h"
#include "routes/navigator.h"

#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class QToolButton;
class QVBoxLayout;

namespace trevalo {


// Whether the shell lays itself out wide (sidebar and content) for a window
// this wide.
bool isWideShell(double windowWidth);

// The program's home after sign-in: the menu as a sidebar beside the chosen
// section (wide windows) or as a grid of tiles that open their sections
// (narrow windows), with the bell, the user chip and the reload.
class MenuBarPage : public QWidget, public PopGuard {
    Q_OBJECT
public:
    explicit MenuBarPage(QWidget *parent = nullptr);
    ~MenuBarPage() override;

    int selectedIndex() const { return selectedIndex_; }
    int unreadCount() const { return unreadCount_; }
    bool isSidebarCollapsed() const { return isSidebarCollapsed_; }
    bool isRefreshing() const { return isRefreshing_; }
    int contentKeyCounter() const { return contentKeyCounter_; }
    bool isWideLayout() const { return lastWideLayout_.value_or(false); }
    const std::vector<MenuOption> &menuOptions() const { return menuOptions_; }
    // The wide layout's section page and its key ("today_0"); none when narrow.
    QWidget *contentPage() const { return content_; }
    QString contentKey() const { return contentKey_; }
    NotificationBell *bell() const { return bell_; }
    UserChip *userChip() const { return chip_; }
    QToolButton *reloadButton() const { return reload_; }
    QToolButton *collapseButton() const { return collapse_; }
    HomeGrid *grid() const { return grid_; }
    QWidget *sidebar() const { return sidebar_; }
    SidePanel *sidePanel() const { return panel_; }

    void updateMenuOptions();
    void onMenuItemTap(int index);
    QCoro::Task<void> fetchNotifications();
    QCoro::Task<void> refreshData();
    void toggleSidebar();
    SidePanel *openSidePanel();
    void onBackPressed();
    QCoro::Task<bool> mayPop() override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    QWidget *buildDesktopLayout();
    QWidget *buildMobileLayout();
    QWidget *buildDesktopContent();
    QWidget *buildSidebar();
    QWidget *buildHeaderLogo(bool withName);
    QToolButton *buildReloadButton(QWidget *parent);
    void openContactPage();
    void openNotifications();
    void openEntryPage(int index);
    void initializeFromRoute();
    void checkProfile();
    double windowWidth() const;

    int selectedIndex_ = 0;
    int unreadCount_ = 0;
    bool isSidebarCollapsed_ = false;
    std::optional<bool> lastWideLayout_;
    bool isRefreshing_ = false;
    std::vector<MenuOption> menuOptions_;
    int contentKeyCounter_ = 0;
    bool userRebuildPending_ = false;

    QVBoxLayout *root_;
    QPointer<QWidget> layout_;
    QPointer<QWidget> content_;
    QString contentKey_;
    QPointer<NotificationBell> bell_;
    QPointer<UserChip> chip_;
    QPointer<QToolButton> reload_;
    QPointer<QToolButton> collapse_;
    QPointer<HomeGrid> grid_;
    QPointer<QWidget> sidebar_;
    QPointer<SidePanel> panel_;
    int sidebarWidthShown_ = 250;
    bool firstShown_ = false;
    bool crossingPending_ = false;
};

} // namespace trevalo
