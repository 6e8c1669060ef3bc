/*
 * Builds the widget trees for the shell's two layouts, the wide one with a sidebar and a section
 * page and the narrow one with a grid of tiles. rebuild() refreshes menuOptions_, calls one of the
 * two builders and swaps the returned tree in for the old one. The builders read the page's state,
 * such as selectedIndex_ and isRefreshing_, once while building, so a later change shows only
 * after another rebuild(). They leave the new widgets in the page's members, where the focus, fade
 * and notification code finds them.
 */
#include "page/home/menu_bar_page.h"

#include "controller/detached.h"
#include "controller/global_variables.h"
#include "generated/l10n.h"
#include "page/home/shell_widgets.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "styles/focus_visibility.h"
#include "widget/kit/circular_progress.h"
#include "widget/kit/display_support.h"
#include "widget/kit/editor_widgets.h"
#include "widget/kit/keyboard_tap.h"
#include "widget/kit/reading_margins.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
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

// The orientation is that of the line itself: Horizontal parts things stacked in a column,
// Vertical parts things side by side in a row.
QFrame *divider(Qt::Orientation orientation, QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    return line;
}

// A clickable area that forwards presses (the logo in the bars), and Enter
// and Space while it has the focus.
class Tappable : public QWidget {
public:
    Tappable(std::function<void()> action, QWidget *parent) : QWidget(parent), action_(std::move(action))
    {
        setCursor(Qt::PointingHandCursor);
        // Takes the member, because the parameter of the constructor has already been moved from
        // here.
        makeKeyboardTappable(this, action_, 8);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release must be inside the area, so dragging off before letting go cancels the tap.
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
        // Clicks fall through to the Tappable that holds the picture.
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

} // namespace

// Both layouts use this. refreshData() rebuilds when it sets isRefreshing_ and again when it
// clears it, which is how the icon turns into the ring and back.
QToolButton *MenuBarPage::buildReloadButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("reloadButton"));
    nameIconButton(button, &S::buttonReload);
    button->setFixedSize(44, 44);
    button->setIconSize(QSize(24, 24));
    if (isRefreshing_) {
        button->setEnabled(false);
        auto *ring = new CircularProgress(button, 24);
        // The button has no layout, so the ring is centred by hand: (44 - 24) / 2 = 10 on each
        // side.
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

// The header is returned without a parent, and the caller has to give it one and set its size.
// Without the name it serves both the collapsed sidebar and the narrow title bar.
QWidget *MenuBarPage::buildHeaderLogo(bool withName)
{
    auto *header = new Tappable([this] { openContactPage(); }, nullptr);
    header->setObjectName(QStringLiteral("shellLogo"));
    header->setToolTip(S::current().userSectionSupport());
    header->setAccessibleName(S::current().userSectionSupport());
    auto *row = new QHBoxLayout(header);
    // Without the name, the title bar's 48 wide header less the margin of 8 leaves 40, just the
    // side of the logo.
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
    sidebar->setProperty(kPrimaryBar, true);
    auto *column = new QVBoxLayout(sidebar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QWidget *header = buildHeaderLogo(!isSidebarCollapsed_);
    header->setParent(sidebar);
    // The same 60 as the top bar, so that the two read as one strip across the window.
    header->setFixedHeight(60);
    column->addWidget(header);
    column->addWidget(divider(Qt::Horizontal, sidebar));

    auto *scroll = new QScrollArea(sidebar);
    scroll->setObjectName(QStringLiteral("sidebarList"));
    // The entries take the keys; the list itself is no stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The selectors reach the scroll area, its viewport and the list in it, so the sidebar's own
    // colour shows through all three.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *list = new QWidget;
    auto *entries = new QVBoxLayout(list);
    entries->setContentsMargins(0, 6, 0, 6);
    entries->setSpacing(2);
    for (std::size_t i = 0; i < menuOptions_.size(); ++i) {
        auto *entry = new MenuEntryButton(menuOptions_[i], int(i) == selectedIndex_, isSidebarCollapsed_, list);
        // rebuild() looks up the focused widget's name in the new layout to give the focus back,
        // so names must stay the same from one build to the next and differ within a layout.
        entry->setObjectName(QStringLiteral("menuEntry%1").arg(i));
        connect(entry, &QAbstractButton::clicked, this, [this, i] { onMenuItemTap(int(i)); });
        entries->addWidget(entry);
    }
    entries->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    column->addWidget(divider(Qt::Horizontal, sidebar));

    auto *toggle = new QToolButton(sidebar);
    // toggleSidebar() takes this button's top edge as the lower end of its snapshot, so the button
    // is left out of the cross-fade and must stay below the list.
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
    // The collapsed form has no text, so the name comes from the tooltip, which is set in both
    // forms and must be set first.
    toggle->setAccessibleName(toggle->toolTip());
    toggle->setStyleSheet(QStringLiteral("QToolButton { color: %1; }").arg(currentTheme().scheme.primaryFixed.name()));
    // The slot replaces the whole layout while this button is still sending its signal. That works
    // because rebuild() frees the old layout with deleteLater().
    connect(toggle, &QToolButton::clicked, this, &MenuBarPage::toggleSidebar);
    column->addWidget(toggle);

    // The width eases to its new value over 200 ms.
    const int target = isSidebarCollapsed_ ? kCollapsedSidebar : kExpandedSidebar;
    // Starts at the width last shown, not at the target. Expanding goes from 70 to 250; a rebuild
    // halfway, say at 130, makes a new sidebar that starts at 130 and takes a full 200 ms from
    // there.
    sidebar->setFixedWidth(sidebarWidthShown_);
    if (sidebarWidthShown_ != target) {
        auto *animation = new QVariantAnimation(sidebar);
        animation->setDuration(200);
        animation->setStartValue(sidebarWidthShown_);
        animation->setEndValue(target);
        QPointer<QWidget> guarded = sidebar;
        // With the sidebar as context, the connection ends when a replaced sidebar is deleted.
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
    // The old layout is deleted only later, so the QPointer would still find its grid; it is
    // cleared by hand.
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
    bar->setProperty(kPrimaryBar, true);
    bar->setFixedHeight(60);
    auto *barRow = new QHBoxLayout(bar);
    setReadingMargins(barRow, 8, 0, 12, 0);
    barRow->setSpacing(8);
    reload_ = buildReloadButton(bar);
    barRow->addWidget(reload_);
    barRow->addStretch(1);
    // The count is fixed at the build. fetchNotifications() compares it with the new one and
    // rebuilds when they differ.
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

    // While the content key is unchanged, as when the sidebar is toggled, this is the page already
    // in use, still a child of the old layout. It must move to the new one before rebuild()
    // deletes the old, or it would go with it.
    QWidget *page = buildDesktopContent();
    page->setParent(layout);
    // setParent() hides a widget, so a page carried over has to be shown again.
    page->show();
    column->addWidget(page, 1);
    row->addLayout(column, 1);
    return layout;
}

QWidget *MenuBarPage::buildMobileLayout()
{
    // The narrow layout has no sidebar and no collapse button, so these stay null and
    // toggleSidebar() takes no snapshot; reload_ is filled again below.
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
    bar->setProperty(kPrimaryBar, true);
    bar->setFixedHeight(60);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 0, 8, 0);
    barRow->setSpacing(4);
    // Only the picture is asked for, since the name follows as a widget of its own that takes the
    // spare width.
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
    // Made without a parent, as setWidget() below takes ownership.
    grid_ = new HomeGrid(menuOptions_);
    // A tap goes through the same slot as a sidebar entry, which in a narrow window opens the
    // section as a page of its own.
    connect(grid_, &HomeGrid::tapped, this, &MenuBarPage::onMenuItemTap);
    scroll->setWidget(grid_);
    column->addWidget(scroll, 1);
    return layout;
}

} // namespace trevalo
