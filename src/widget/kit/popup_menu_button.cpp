#include "widget/kit/popup_menu_button.h"

#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/editor_widgets.h"
#include "widget/kit/reading_margins.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QWidgetAction>

namespace trevalo {

PopupMenuButton::PopupMenuButton(const QString &menuName, const QString &rowPrefix, bool onPage, QWidget *parent)
    : QToolButton(parent), rowPrefix_(rowPrefix), menu_(new QMenu(this))
{
    setAutoRaise(true);
    setIconSize(QSize(24, 24));
    if (onPage)
        setIcon(themedIcon(QStringLiteral("more_vert")));
    else
        setIcon(themedIcon(QStringLiteral("more_vert"), [] { return currentTheme().scheme.secondary; }));

    nameIconButton(this, &S::buttonMoreOptions);
    menu_->setObjectName(menuName);
    menu_->setStyleSheet(
        QStringLiteral("QWidget#%1Row:hover { background: palette(midlight); border-radius: 4px; }").arg(rowPrefix_));
    connect(menu_, &QMenu::aboutToShow, this, &PopupMenuButton::buildItems);
    connect(menu_, &QMenu::triggered, this, [this](QAction *action) { select(action->data().toInt()); });
    connect(this, &QToolButton::clicked, this, &PopupMenuButton::openMenu);
}

void PopupMenuButton::openMenu()
{
    if (menu_->isVisible())
        return;
    // popup() returns at once, unlike the button's own menu handling.
    menu_->popup(mapToGlobal(QPoint(0, height())));
}

void PopupMenuButton::buildItems()
{
    menu_->clear();
    for (const int value : itemValues()) {
        const ItemLook look = itemLook(value);
        auto *action = new QWidgetAction(menu_);
        action->setText(look.label);
        action->setData(value);
        action->setProperty("iconName", look.icon);
        action->setDefaultWidget(itemRow(look));
        menu_->addAction(action);
    }
}

QWidget *PopupMenuButton::itemRow(const ItemLook &look) const
{
    auto *row = new QWidget(menu_);
    row->setObjectName(rowPrefix_ + QStringLiteral("Row"));
    row->setFixedHeight(48);
    row->setAttribute(Qt::WA_Hover);
    auto *layout = new QHBoxLayout(row);
    setReadingMargins(layout, 12, 0, 16, 0);
    layout->setSpacing(8);
    auto *icon = new QLabel(row);
    icon->setObjectName(rowPrefix_ + QStringLiteral("Icon"));
    icon->setPixmap(themedIcon(look.icon).pixmap(24, 24));
    auto *label = new QLabel(look.label, row);
    label->setObjectName(rowPrefix_ + QStringLiteral("Label"));
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(icon);
    layout->addWidget(label, 1);
    return row;
}

} // namespace trevalo
