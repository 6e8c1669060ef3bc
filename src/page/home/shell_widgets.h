#pragma once

#include "page/home/menu_options.h"

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <vector>

namespace trevalo {

// A plain area filled with a colour of the theme, taken at every paint.
class ColoredBar : public QWidget {
    Q_OBJECT
public:
    ColoredBar(std::function<QColor()> color, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<QColor()> color_;
};

// A picture of what a part looked like, laid over it and fading out while
// the part below it, already in its new form, shows through: a cross-fade.
// It lets taps through and goes once faded.
class FadingSnapshot : public QWidget {
    Q_OBJECT
public:
    FadingSnapshot(QPixmap before, QWidget *over, int durationMs);

    qreal opacity() const { return opacity_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPixmap before_;
    qreal opacity_ = 1.0;
};

// The picture of a menu entry: the logo in its own colours or tinted, a
// vector picture in the given colour.
void paintMenuPicture(QPainter &painter, const MenuOption &option, const QRectF &box, const QColor &color,
                      bool tintRaster);

// An entry of the wide layout's sidebar, 48 high: picture, title and
// subtitle, or the picture alone while the sidebar is collapsed.
class MenuEntryButton : public QAbstractButton {
    Q_OBJECT
public:
    MenuEntryButton(MenuOption option, bool selected, bool collapsed, QWidget *parent = nullptr);

    const MenuOption &option() const { return option_; }
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Enter opens the focused entry, as Space does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    MenuOption option_;
    bool selected_;
    bool collapsed_;
};

// A square tile of the narrow layout's grid.
class MenuTile : public QAbstractButton {
    Q_OBJECT
public:
    MenuTile(MenuOption option, QWidget *parent = nullptr);
    const MenuOption &option() const { return option_; }
    // The title's lines as the tile paints them at its present size.
    QStringList titleLines() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    MenuOption option_;
};

// Columns of the tile grid for a window this wide, and the side of a tile
// in a grid this wide with that many columns (8 between and around tiles).
int gridColumnCount(double windowWidth);
double gridTileWidth(double width, int columns);

// The tiles in rows, sized from the window's width at every resize.
class HomeGrid : public QWidget {
    Q_OBJECT
public:
    explicit HomeGrid(const std::vector<MenuOption> &options, QWidget *parent = nullptr);
    const std::vector<MenuTile *> &tiles() const { return tiles_; }
    int columns() const { return columns_; }
    void relayout();

Q_SIGNALS:
    void tapped(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    std::vector<MenuTile *> tiles_;
    int columns_ = 3;
};

// The text of the unread badge, isolated: none for 0, the count up to 9,
// then "9+".
QString badgeText(int unreadCount);

// The bell with its unread badge; with its label in the wide layout.
class NotificationBell : public QAbstractButton {
    Q_OBJECT
public:
    NotificationBell(int unreadCount, bool withLabel, QWidget *parent = nullptr);
    int unreadCount() const { return unread_; }
    QString badge() const { return badgeText(unread_); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int unread_;
    bool withLabel_;
};

// The signed-in user's avatar, with the user name in the wide layout.
class UserChip : public QAbstractButton {
    Q_OBJECT
public:
    UserChip(QString userName, QString avatarUrl, bool withName, QWidget *parent = nullptr);
    QString userName() const { return userName_; }
    QString avatarUrl() const { return avatarUrl_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void placeAvatar();

    QString userName_;
    QString avatarUrl_;
    bool withName_;
    QWidget *avatar_;
};

} // namespace trevalo
