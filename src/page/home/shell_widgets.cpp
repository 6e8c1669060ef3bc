/*
 * Paints the parts of the home shell by hand: sidebar entries, grid tiles, the bell, the user chip
 * and the cross-fade between two states. The buttons take their data once, in the constructor, and
 * read colours from the current theme at each paint, so a change of theme needs a repaint while a
 * change of data needs a new widget. Sidebar entries and tiles share paintMenuPicture() and the
 * Enter handling. Positions are worked out for left-to-right and then mirrored, and each
 * sizeHint() must add up the same offsets and fonts as the paintEvent() beside it. HomeGrid owns
 * its tiles and reports a tap by the entry's index.
 */
#include "page/home/shell_widgets.h"

#include "controller/detached.h"
#include "controller/formatting.h"
#include "generated/l10n.h"
#include "styles/app_theme.h"
#include "widget/kit/accessible_roles.h"
#include "widget/kit/display_support.h"
#include "widget/kit/network_image_loader.h"
#include "styles/focus_mark.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QStyle>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>

#include <cmath>

namespace trevalo {

namespace {

// Rounds to whole pixels and stays at 1 or more, as Qt refuses a pixel size of 0: a tile 120 wide
// asks for 120 × 0.11 = 13.2 and gets 13, while a tile not yet laid out may ask for nearly
// nothing.
QFont pixelFont(const QFont &base, double pixelSize, bool bold)
{
    QFont font = base;
    font.setPixelSize(qMax(1, int(std::lround(pixelSize))));
    font.setBold(bold);
    return font;
}

// The given colour at a tenth of its strength, so the plate stays faint behind text of the same
// colour.
QColor hoverTint(const QColor &on)
{
    QColor c = on;
    c.setAlphaF(0.10f);
    return c;
}

} // namespace

// The function must not be empty: it is called in each paint, and an empty std::function throws.
ColoredBar::ColoredBar(std::function<QColor()> color, QWidget *parent) : QWidget(parent), color_(std::move(color)) {}

void ColoredBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), color_());
}

void paintMenuPicture(QPainter &painter, const MenuOption &option, const QRectF &box, const QColor &color, bool tintRaster)
{
    // Vector pictures are rendered for the device's real pixels; without the ratio they would be
    // blurred on a scaled screen.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (option.isPng) {
        // A raster entry paints the shared logo, whatever its iconAsset says.
        const QImage &logo = logoImage();
        if (logo.isNull())
            return;
        const QRectF target = containRect(QSizeF(logo.size()), box);
        if (!tintRaster) {
            painter.drawImage(target, logo);
            return;
        }
        // The tint needs an image of its own: SourceIn keeps the alpha of what is already there
        // and replaces its colour, so on the widget itself it would recolour the background too. A
        // logo without transparent parts comes out as a plain rectangle.
        QImage tinted(logo.size(), QImage::Format_ARGB32_Premultiplied);
        tinted.fill(Qt::transparent);
        QPainter p(&tinted);
        p.drawImage(0, 0, logo);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(tinted.rect(), color);
        // Painting on the image must end before the image is drawn elsewhere.
        p.end();
        painter.drawImage(target, tinted);
        return;
    }
    const QImage picture = tintedSvg(option.iconAsset, box.size(), color, ratio);
    if (!picture.isNull())
        painter.drawImage(box, picture);
}

// ---- sidebar entry ----

namespace {

// Enter and Return press a focused menu button, as Space does.
bool pressedByEnter(QAbstractButton *button, const QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    // The Enter key of the number pad carries KeypadModifier, so that one is let through;
    // Ctrl+Enter and the like go to the base class.
    if (event->modifiers() & ~Qt::KeypadModifier)
        return false;
    if (button->isEnabled())
        button->click();
    // The key counts as handled even when the button is disabled and no click follows.
    return true;
}

} // namespace

// Space is not handled here: it reaches QAbstractButton, which presses on key down and clicks on
// release.
void MenuEntryButton::keyPressEvent(QKeyEvent *event)
{
    if (!pressedByEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

void MenuTile::keyPressEvent(QKeyEvent *event)
{
    if (!pressedByEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

MenuEntryButton::MenuEntryButton(MenuOption option, bool selected, bool collapsed, QWidget *parent)
    : QAbstractButton(parent), option_(std::move(option)), selected_(selected), collapsed_(collapsed)
{
    setCursor(Qt::PointingHandCursor);
    setText(option_.title);
    setAccessibleName(option_.title);
    // Collapsed, the title is not painted, so the tooltip has to give it.
    setToolTip(collapsed_ ? option_.title : QString());
    setFixedHeight(48);
    // Brings a repaint when the pointer enters or leaves; paintEvent() reads underMouse() and
    // would otherwise show a stale plate.
    setAttribute(Qt::WA_Hover);
}

QSize MenuEntryButton::sizeHint() const
{
    return {collapsed_ ? 70 : 250, 48};
}

void MenuEntryButton::paintEvent(QPaintEvent *)
{
    const ColorScheme &scheme = currentTheme().scheme;
    const QColor color = selected_ ? currentTheme().secondaryOnPrimary : scheme.primaryFixed;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The plate and the focus mark share this inset area, 44 high in the entry's 48.
    const QRectF area = QRectF(rect()).adjusted(6, 2, -6, -2);
    if (selected_ || underMouse()) {
        QPainterPath path;
        path.addRoundedRect(area, 8, 8);
        painter.fillPath(path, hoverTint(selected_ ? scheme.secondary : scheme.primaryFixed));
    }
    // On the primary bar: the mark in primaryFixed.
    if (showsFocusMark(this))
        paintFocusMark(painter, area, 8);
    // The logo keeps its own colours: tinted it would be a plain square.
    if (collapsed_) {
        // Centred across the entry: at the collapsed width of 70 the picture starts at (70 − 32) /
        // 2 = 19.
        paintMenuPicture(painter, option_, QRectF((width() - 32) / 2.0, 8, 32, 32), color, false);
        return;
    }
    // The icon leads and the texts follow beside it, in either direction.
    paintMenuPicture(painter, option_, visualRect(this, QRectF(16, 8, 32, 32)), color, false);
    // The text starts at 64, after a margin of 16, the picture of 32 and a gap of 16. At the full
    // width of 250 that leaves 250 − 64 − 12 = 174 for it.
    const int textLeft = 16 + 32 + 16;
    const int textWidth = width() - textLeft - 12;
    const Qt::LayoutDirection direction = layoutDirection();
    painter.setPen(color);
    const QFont titleFont = pixelFont(font(), 15, selected_);
    const QFontMetrics titleMetrics(titleFont);
    painter.setFont(titleFont);
    if (!option_.hasSubtitle()) {
        drawTextLine(painter, visualRect(this, QRectF(textLeft, 0, textWidth, height())),
                     Qt::AlignVCenter | Qt::AlignLeft, option_.title, direction);
        return;
    }
    const QFont subFont = pixelFont(font(), 12, false);
    const QFontMetrics subMetrics(subFont);
    // Title and subtitle are centred as one block: lines of 18 and 15 make 33, so the title starts
    // at (48 − 33) / 2 = 7 in whole pixels and the subtitle at 25.
    const int total = titleMetrics.height() + subMetrics.height();
    const int top = (height() - total) / 2;
    drawTextLine(painter, visualRect(this, QRectF(textLeft, top, textWidth, titleMetrics.height())),
                 Qt::AlignLeft | Qt::AlignVCenter, option_.title, direction);
    painter.setFont(subFont);
    drawTextLine(painter, visualRect(this, QRectF(textLeft, top + titleMetrics.height(), textWidth, subMetrics.height())),
                 Qt::AlignLeft | Qt::AlignVCenter, *option_.subtitle, direction);
}

// ---- cross-fade ----

FadingSnapshot::FadingSnapshot(QPixmap before, QWidget *over, int durationMs)
    : QWidget(over), before_(std::move(before))
{
    setObjectName(QStringLiteral("fadingSnapshot"));
    // The part underneath is already in use while this fades, so clicks must pass through to it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // The pixmap's size in logical pixels: 500 × 96 taken at a ratio of 2 covers 250 × 48. The
    // widget takes the part's present width but the picture's old height.
    const QSize size = before_.deviceIndependentSize().toSize();
    setGeometry(0, 0, over->width(), size.height());
    over->installEventFilter(this);
    raise();
    // A child added to a parent that is already visible stays hidden until it is shown.
    show();
    // As a child of the snapshot the animation goes with it, also when the part is destroyed
    // before the fade ends.
    auto *fade = new QVariantAnimation(this);
    fade->setDuration(durationMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        opacity_ = value.toReal();
        update();
    });
    // Deleted later, not at once, because the animation that sends this signal is itself a child
    // of the snapshot.
    connect(fade, &QVariantAnimation::finished, this, &QObject::deleteLater);
    fade->start();
}

bool FadingSnapshot::eventFilter(QObject *watched, QEvent *event)
{
    // The part may change its width while this fades: the picture keeps to
    // its leading edge, cut at the part's width.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        resize(parentWidget()->width(), height());
    // The part still gets its own resize event: the base class returns false, which lets it pass.
    return QWidget::eventFilter(watched, event);
}

void FadingSnapshot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(opacity_);
    const QSizeF size = before_.deviceIndependentSize();
    // Right to left, the picture is held at the right edge: a picture 70 wide over a part now 250
    // wide starts at 180, and one 250 wide over a part of 70 starts at −180, its left side cut
    // off.
    const qreal x = layoutDirection() == Qt::RightToLeft ? width() - size.width() : 0;
    painter.drawPixmap(QPointF(x, 0), before_);
}

// ---- tiles ----

MenuTile::MenuTile(MenuOption option, QWidget *parent) : QAbstractButton(parent), option_(std::move(option))
{
    setCursor(Qt::PointingHandCursor);
    setText(option_.title);
    setAccessibleName(option_.title);
    setAttribute(Qt::WA_Hover);
}

QStringList MenuTile::titleLines() const
{
    // A second line where the tile has room for it under the picture.
    const double w = width();
    const QFont title = pixelFont(font(), w * 0.11, true);
    double needed = w * 0.5 + w * 0.05 + 2 * QFontMetricsF(title).height();
    if (option_.hasSubtitle())
        needed += QFontMetricsF(pixelFont(font(), w * 0.11, false)).height();
    // The 4 are the margins of 2 on either side that paintEvent() leaves beside the text.
    return wrappedLines(option_.title, title, w - 4, needed <= height() ? 2 : 1);
}

void MenuTile::paintEvent(QPaintEvent *)
{
    // The tiles lie on the page, not on a primary bar: the page's text colour.
    const QColor color = currentTheme().scheme.onSurface;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    if (underMouse() || isDown()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
        painter.fillPath(path, hoverTint(color));
    }
    if (showsFocusMark(this))
        paintFocusMark(painter, QRectF(rect()).adjusted(1, 1, -1, -1), 12);
    const QFont title = pixelFont(font(), w * 0.11, true);
    const QFont sub = pixelFont(font(), w * 0.11, false);
    const QFontMetricsF titleMetrics(title);
    const QFontMetricsF subMetrics(sub);
    const double side = w * 0.5;
    const QStringList lines = titleLines();
    double total = side + w * 0.05 + lines.size() * titleMetrics.height();
    if (option_.hasSubtitle())
        total += subMetrics.height();
    // Centres picture and texts together: 98 of content in a tile of 120 starts at 11. Content
    // taller than the tile starts at its top and loses its end, not the picture.
    double y = std::max(0.0, (height() - total) / 2.0);
    paintMenuPicture(painter, option_, QRectF((w - side) / 2.0, y, side, side), color, false);
    y += side + w * 0.05;
    painter.setPen(color);
    painter.setFont(title);
    for (const QString &line : lines) {
        painter.drawText(QRectF(2, y, w - 4, titleMetrics.height()), Qt::AlignHCenter | Qt::AlignVCenter, line);
        y += titleMetrics.height();
    }
    if (option_.hasSubtitle()) {
        painter.setFont(sub);
        painter.drawText(QRectF(2, y, w - 4, subMetrics.height()), Qt::AlignHCenter | Qt::AlignVCenter,
                         subMetrics.elidedText(*option_.subtitle, Qt::ElideRight, w - 4));
    }
}

int gridColumnCount(double windowWidth)
{
    return windowWidth >= 360 ? 3 : 2;
}

// The 16 are the two outer margins and each gap between columns adds 8: a grid 392 wide with 3
// columns has (392 − 32) / 3 = 120 for a tile. The result is negative for a grid narrower than its
// gaps, which relayout() catches; columns must not be 0.
double gridTileWidth(double width, int columns)
{
    return (width - (8.0 * (columns - 1) + 16.0)) / columns;
}

HomeGrid::HomeGrid(const std::vector<MenuOption> &options, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("homeGrid"));
    for (std::size_t i = 0; i < options.size(); ++i) {
        auto *tile = new MenuTile(options[i], this);
        tile->setObjectName(QStringLiteral("menuTile%1").arg(i));
        // The signal carries the place in the options given to the constructor, so the receiver
        // must look it up in that same list.
        connect(tile, &QAbstractButton::clicked, this, [this, i] { Q_EMIT tapped(int(i)); });
        tiles_.push_back(tile);
    }
}

void HomeGrid::relayout()
{
    const QWidget *top = window();
    // The window's width chooses the number of columns, while the grid's own width sets the size
    // of the tiles.
    const double windowWidth = top ? top->width() : width();
    columns_ = gridColumnCount(windowWidth);
    // The tiles take the grid's own width, which is the window's in the shell.
    const double available = width() > 0 ? width() : windowWidth;
    const double tile = std::max(1.0, gridTileWidth(available, columns_));
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        // Row by row: entry 4 in three columns lies in row 1, column 1, which for tiles of 120
        // puts its corner at 8 + 128 = 136 both ways.
        const int row = int(i) / columns_;
        const int column = int(i) % columns_;
        // From the leading side: the first entry at the right in a
        // right-to-left layout.
        const QRect cell = QRectF(8 + column * (tile + 8), 8 + row * (tile + 8), tile, tile).toRect();
        tiles_[i]->setGeometry(QStyle::visualRect(layoutDirection(), rect(), cell));
    }
    // Rounded up: 11 tiles in 3 columns need (11 + 2) / 3 = 4 rows, and with tiles of 120 a height
    // of 16 + 480 + 24 = 520. The height comes from widths alone, so the resize this may cause
    // ends in the same layout.
    const int rows = (int(tiles_.size()) + columns_ - 1) / columns_;
    setMinimumHeight(int(std::ceil(16 + rows * tile + std::max(0, rows - 1) * 8)));
}

void HomeGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void HomeGrid::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A change of direction brings no resize, yet the cells have to be mirrored.
    if (event->type() == QEvent::LayoutDirectionChange)
        relayout();
}

// ---- bell ----

QString badgeText(int unreadCount)
{
    if (unreadCount <= 0)
        return {};
    // Without isolation the plus of "9+" would move to the left of the digit in right-to-left
    // text.
    return isolated(unreadCount < 10 ? QString::number(unreadCount) : QStringLiteral("9+"));
}

NotificationBell::NotificationBell(int unreadCount, bool withLabel, QWidget *parent)
    : QAbstractButton(parent), unread_(unreadCount), withLabel_(withLabel)
{
    setObjectName(QStringLiteral("notificationBell"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(S::current().notificationsLabel());
    setAccessibleName(S::current().notificationsLabel());
    setText(withLabel ? S::current().notificationsLabel() : QString());
    setFixedHeight(50);
    // With a label the width stays open and sizeHint() proposes it.
    if (!withLabel)
        setFixedWidth(50);
}

QSize NotificationBell::sizeHint() const
{
    if (!withLabel_)
        return {50, 50};
    const QFontMetrics metrics(pixelFont(font(), 15, false));
    // Margin, icon and gap make 50, then the label and 12 behind it: a label of 90 asks for 152.
    // It is measured in the font paintEvent() uses, not in the widget's own.
    return {8 + 34 + 8 + metrics.horizontalAdvance(S::current().notificationsLabel()) + 12, 50};
}

void NotificationBell::paintEvent(QPaintEvent *)
{
    const ColorScheme &scheme = currentTheme().scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // One unread message is enough to change both the picture and its colour.
    const bool ringing = unread_ >= 1;
    const QColor color = ringing ? scheme.secondary : scheme.primaryFixed;
    // The bell leads and its label follows, in either direction.
    const QRectF icon = visualRect(this, QRectF(8, 8, 34, 34));
    const QImage bell = tintedSvg(ringing ? QStringLiteral(":/assets/icons/bell_ring.svg") : QStringLiteral(":/assets/icons/bell.svg"),
                                  icon.size(), color, devicePixelRatioF());
    painter.drawImage(icon, bell);
    if (showsFocusMark(this))
        paintFocusMark(painter, QRectF(rect()), 8);
    if (withLabel_) {
        painter.setPen(scheme.primaryFixed);
        painter.setFont(pixelFont(font(), 15, false));
        drawTextLine(painter, visualRect(this, QRectF(8 + 34 + 8, 0, width() - 8 - 34 - 8, height())),
                     Qt::AlignVCenter | Qt::AlignLeft, S::current().notificationsLabel(), layoutDirection());
    }
    const QString badge = badgeText(unread_);
    if (badge.isEmpty())
        return;
    const QFont font = pixelFont(this->font(), 10, true);
    const QFontMetricsF metrics(font);
    // At least 14 each way, so a single digit sits in a circle when the font is low enough, while
    // wider text stretches the pill: an advance of 12 gives 20.
    const double h = std::max(14.0, metrics.height() + 2);
    const double w = std::max(14.0, metrics.horizontalAdvance(badge) + 8);
    // Its top corner on the trailing side 4 beyond the icon's on both sides.
    const QRectF pill = isRightToLeft() ? QRectF(icon.left() - 4, icon.top() - 4, w, h)
                                        : QRectF(icon.right() + 4 - w, icon.top() - 4, w, h);
    QPainterPath path;
    path.addRoundedRect(pill, h / 2, h / 2);
    painter.fillPath(path, scheme.error);
    painter.setPen(scheme.onError);
    painter.setFont(font);
    painter.drawText(pill, Qt::AlignCenter, badge);
}

// ---- user chip ----

namespace {

// The avatar in a circle of radius 20 with a thin ring; empty without a picture.
class ChipAvatar : public QWidget {
public:
    ChipAvatar(QString url, QWidget *parent) : QWidget(parent)
    {
        setFixedSize(44, 44);
        // The chip below is the button; without this the avatar would take the clicks meant for
        // it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        if (NetworkImageLoader::isFetchable(url))
            startDetached(fetch(std::move(url)), "Loading the avatar");
    }
    const QImage &picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &scheme = currentTheme().scheme;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The margin of 2 leaves room for the outer half of the ring, which is 1.5 wide.
        const QRectF circle(2, 2, 40, 40);
        QPainterPath clip;
        clip.addEllipse(circle);
        // Filled before the picture, so the disc shows until one has loaded and behind its
        // transparent parts.
        painter.fillPath(clip, colorWithOpacity(scheme.surface, 0.6));
        if (!picture_.isNull()) {
            painter.save();
            painter.setClipPath(clip);
            painter.drawImage(circle, picture_, coverSourceRect(QSizeF(picture_.size()), circle.size()));
            // The clip must be lifted before the ring is drawn, or its outer half would be cut
            // off.
            painter.restore();
        }
        painter.setPen(QPen(scheme.secondary, 1.5));
        painter.drawEllipse(circle);
    }

private:
    QCoro::Task<> fetch(QString url)
    {
        // Taken before the wait, because the chip may be destroyed while the picture loads. After
        // co_await the members may be touched only if this pointer is still set.
        QPointer<ChipAvatar> self(this);
        QImage image = co_await NetworkImageLoader::shared().load(std::move(url));
        if (self) {
            picture_ = std::move(image);
            update();
        }
    }
    QImage picture_;
};

} // namespace

// avatarUrl is copied into the member, not moved, because the constructor's body still hands it to
// the avatar.
UserChip::UserChip(QString userName, QString avatarUrl, bool withName, QWidget *parent)
    : QAbstractButton(parent), userName_(std::move(userName)), avatarUrl_(avatarUrl), withName_(withName)
{
    setObjectName(QStringLiteral("userChip"));
    setCursor(Qt::PointingHandCursor);
    setText(userName_);
    setAccessibleName(userName_);
    setToolTip(userName_);
    setFixedHeight(50);
    if (!withName)
        setFixedWidth(50);
    avatar_ = new ChipAvatar(std::move(avatarUrl), this);
    avatar_->setObjectName(QStringLiteral("userChipAvatar"));
    // The user's picture, read as such inside the button.
    readAsImage(avatar_);
    avatar_->setAccessibleName(userName_);
    placeAvatar();
}

QSize UserChip::sizeHint() const
{
    if (!withName_)
        return {50, 50};
    const QFontMetrics metrics(pixelFont(font(), 15, false));
    // The name counts for 220 at most: one 100 wide asks for 55 + 100 + 12 = 167, one 300 wide for
    // 287.
    return {3 + 44 + 8 + std::min(220, metrics.horizontalAdvance(userName_)) + 12, 50};
}

void UserChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (showsFocusMark(this))
        paintFocusMark(painter, QRectF(rect()), 8);
    // The avatar is a child widget and paints itself, so without a name only the focus mark is
    // left to draw.
    if (!withName_)
        return;
    const QFont font = pixelFont(this->font(), 15, false);
    painter.setFont(font);
    painter.setPen(currentTheme().scheme.primaryFixed);
    const int left = 3 + 44 + 8;
    drawTextLine(painter, visualRect(this, QRectF(left, 0, width() - left - 4, height())),
                 Qt::AlignVCenter | Qt::AlignLeft, userName_, layoutDirection());
}

void UserChip::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    placeAvatar();
}

void UserChip::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // As in HomeGrid, a new direction moves the avatar to the other side without a resize.
    if (event->type() == QEvent::LayoutDirectionChange)
        placeAvatar();
}

void UserChip::placeAvatar()
{
    // The avatar leads, the name follows beside it.
    avatar_->move(visualRect(this, QRectF(3, 3, 44, 44)).topLeft().toPoint());
}

} // namespace trevalo
