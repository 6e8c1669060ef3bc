/*
 * Gives menus of custom row widgets a visible current row and keyboard opening, and builds a
 * "more" button on top of that. MenuKeys filters the button's events to note how the menu is being
 * opened, and listens to the menu to mark rows and to pick the first entry. PopupMenuButton opens
 * its menu on a click; aboutToShow then fills it from the subclass's itemValues() and itemLook(),
 * and a triggered entry hands its stored value to select().
 */
#include "widget/kit/popup_menu_button.h"

#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/editor_widgets.h"
#include "widget/kit/reading_margins.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QWidgetAction>

#include <utility>

namespace trevalo {

namespace {

constexpr char kMenuCurrent[] = "menuCurrent";

// Sets the mark on the row of `current` and clears it on the others; a null `current` clears them
// all. A row without the property reads as false, so unchanged rows are skipped and not polished
// again.
void markCurrentRow(QMenu *menu, const QAction *current)
{
    for (QAction *action : menu->actions()) {
        auto *widgetAction = qobject_cast<QWidgetAction *>(action);
        QWidget *row = widgetAction ? widgetAction->defaultWidget() : nullptr;
        if (!row)
            continue;
        const bool isCurrent = action == current;
        if (row->property(kMenuCurrent).toBool() == isCurrent)
            continue;
        row->setProperty(kMenuCurrent, isCurrent);
        // The style sheet reads the property when the row is polished.
        row->style()->unpolish(row);
        row->style()->polish(row);
        row->update();
    }
}

// Tells keyboard openings from pointer ones, and opens the menu on Enter.
class MenuKeys : public QObject {
public:
    // Owned by the menu, so menu_ stays valid while the filter lives. The button may go first,
    // hence the QPointer.
    MenuKeys(QMenu *menu, QAbstractButton *button) : QObject(menu), menu_(menu), button_(button)
    {
        button->installEventFilter(this);
        connect(menu, &QMenu::hovered, this, [this](QAction *action) { markCurrentRow(menu_, action); });
        connect(menu, &QMenu::aboutToHide, this, [this] { markCurrentRow(menu_, nullptr); });
        connect(menu, &QMenu::aboutToShow, this, [this] {
            // Read and reset in one step, so a later opening by other means doesn't inherit the
            // keyboard mark.
            if (!std::exchange(fromKeyboard_, false))
                return;
            // Once shown: the entries are built as it opens.
            QTimer::singleShot(0, menu_, [menu = menu_] {
                for (QAction *action : menu->actions()) {
                    if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
                        menu->setActiveAction(action);
                        break;
                    }
                }
            });
        });
    }

protected:
    // Watches without consuming, except for Enter and Return. Space is just noted, as the button
    // itself turns it into a click. Keys with modifiers are left alone, apart from the keypad's,
    // which its Enter key carries.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != button_)
            return false;
        if (event->type() == QEvent::MouseButtonPress) {
            fromKeyboard_ = false;
        } else if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->modifiers() & ~Qt::KeypadModifier)
                return false;
            if (key->key() == Qt::Key_Space) {
                fromKeyboard_ = true;
            } else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // PopupMenuButton sets no menu on itself, so there Enter takes the click branch
                // and reaches openMenu() through clicked.
                fromKeyboard_ = true;
                // Queued: a menu with its own loop must not run inside this filter.
                if (auto *tool = qobject_cast<QToolButton *>(button_.data()); tool && tool->menu())
                    QMetaObject::invokeMethod(tool, &QToolButton::showMenu, Qt::QueuedConnection);
                else
                    QMetaObject::invokeMethod(button_.data(), &QAbstractButton::click, Qt::QueuedConnection);
                return true;
            }
        }
        return false;
    }

private:
    QMenu *menu_;
    QPointer<QAbstractButton> button_;
    bool fromKeyboard_ = false;
};

} // namespace

void showMenuCurrentEntry(QMenu *menu, QAbstractButton *button)
{
    new MenuKeys(menu, button);
}

// The subclass's overrides are reached through signals, once construction is over; calling them
// from here would hit pure virtual functions.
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
    // The selector is built from the row's object name: the prefix "x" gives QWidget#xRow, the
    // name itemRow() assigns.
    menu_->setStyleSheet(
        QStringLiteral("QWidget#%1Row:hover { background: palette(midlight); border-radius: 4px; }").arg(rowPrefix_));
    connect(menu_, &QMenu::aboutToShow, this, &PopupMenuButton::buildItems);
    connect(menu_, &QMenu::triggered, this, [this](QAction *action) { select(action->data().toInt()); });
    connect(this, &QToolButton::clicked, this, &PopupMenuButton::openMenu);
    showMenuCurrentEntry(menu_, this);
}

void PopupMenuButton::openMenu()
{
    if (menu_->isVisible())
        return;
    // popup() returns at once, unlike the button's own menu handling.
    menu_->popup(mapToGlobal(QPoint(0, height())));
}

// clear() deletes the actions the menu owns, and with them their row widgets, so no pointer to a
// row may be kept past the next opening.
void PopupMenuButton::buildItems()
{
    menu_->clear();
    for (const int value : itemValues()) {
        const ItemLook look = itemLook(value);
        auto *action = new QWidgetAction(menu_);
        action->setText(look.label);
        // The triggered handler reads this value back to call select().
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
    // Without this attribute a plain widget isn't repainted as the pointer enters or leaves, and
    // the :hover rule wouldn't follow it.
    row->setAttribute(Qt::WA_Hover);
    auto *layout = new QHBoxLayout(row);
    setReadingMargins(layout, 12, 0, 16, 0);
    layout->setSpacing(8);
    auto *icon = new QLabel(row);
    icon->setObjectName(rowPrefix_ + QStringLiteral("Icon"));
    icon->setPixmap(themedIcon(look.icon).pixmap(24, 24));
    auto *label = new QLabel(look.label, row);
    label->setObjectName(rowPrefix_ + QStringLiteral("Label"));
    // Labels are shown literally, so one holding "<b>" isn't taken for markup.
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(icon);
    layout->addWidget(label, 1);
    return row;
}

} // namespace trevalo
