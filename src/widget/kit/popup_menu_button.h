#pragma once

#include <QString>
#include <QToolButton>

#include <vector>

class QAbstractButton;
class QMenu;

namespace trevalo {

// Makes the current entry of a menu of row widgets (QWidgetAction) visible:
// the row of the entry the arrow keys or the pointer are on carries the
// property "menuCurrent", which the theme's menu rules draw. Opened from
// the keyboard on `button` (Space, Enter or Return, which opens it too), the
// menu starts with its first entry current.
void showMenuCurrentEntry(QMenu *menu, QAbstractButton *button);

// A "more" button whose popup lists one row per item value: the icon, an
// 8-pixel gap and the label, 48 high. The rows are built anew each time the
// popup opens; choosing one calls select() with its value.
class PopupMenuButton : public QToolButton {
    Q_OBJECT
public:
    // The values of the items offered now, in order.
    virtual std::vector<int> itemValues() const = 0;
    // Starts an item's action and returns at once.
    virtual void select(int value) = 0;

    // The popup.
    QMenu *itemsMenu() const { return menu_; }
    // Opens the popup below the button without waiting for it.
    void openMenu();

protected:
    struct ItemLook {
        QString label;
        QString icon;
    };

    // The popup is named `menuName`; its rows, icons and labels take
    // `rowPrefix` + "Row", "Icon" and "Label". On a card's coloured header
    // (`onPage` false) the button's icon takes the secondary colour.
    PopupMenuButton(const QString &menuName, const QString &rowPrefix, bool onPage, QWidget *parent);

    virtual ItemLook itemLook(int value) const = 0;

private:
    void buildItems();
    QWidget *itemRow(const ItemLook &look) const;

    QString rowPrefix_;
    QMenu *menu_;
};

} // namespace trevalo
