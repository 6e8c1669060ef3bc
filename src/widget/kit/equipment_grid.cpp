/*
 * Shows equipment as a grid of picture tiles from which several can be chosen, with a heading and
 * a select-all button. The selection lives in the grid's EquipmentChoice; tiles hold a copy for
 * painting and accessibility, which refresh() pushes to them. A click goes from the tile to the
 * grid, changes the choice, refreshes the tiles and emits selectionChanged, which updates the
 * picker's button text. Clicks and select-all change the choice only in edit mode, but
 * setSelection works in either mode.
 */
#include "widget/kit/equipment_grid.h"

#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "generated/l10n.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/accessible_kinds.h"
#include "widget/kit/display_support.h"
#include "widget/kit/elided_label.h"
#include "widget/kit/language_follower.h"
#include "widget/kit/tile_painting.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace trevalo {

namespace {

constexpr qreal kPictureHeight = 55;

// A tile is read as a toggle button, pressed while its entry is chosen; it
// takes presses only while the grid is edited.
class TileAccessible : public QAccessibleWidget {
public:
    explicit TileAccessible(QWidget *tile) : QAccessibleWidget(tile, QAccessible::Button) {}

    // Built from the tile at each query, so it cannot lag behind the chosen and editing flags.
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = tile()->isChosen();
        s.readOnly = !tile()->isEditing();
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (tile()->isEditing())
            names << pressAction() << toggleAction();
        return names;
    }

    void doAction(const QString &actionName) override
    {
        // The edit mode is checked again here, because a client may ask for an action it listed
        // before editing ended. The click takes the same path as a mouse press.
        if ((actionName == pressAction() || actionName == toggleAction()) && tile()->isEditing()) {
            tile()->click();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

private:
    // The cast holds because this interface is registered by the EquipmentTile constructor for its
    // own class.
    EquipmentTile *tile() const { return static_cast<EquipmentTile *>(widget()); }
};

QAccessibleInterface *makeTileAccessible(QWidget *tile) { return new TileAccessible(tile); }

} // namespace

std::vector<EquipmentOption> offeredEquipment()
{
    std::vector<EquipmentOption> options = mapGlobalExerciseEquipment().entries();
    // This entry is kept out of the choices, so it gets no tile and select-all does not add it.
    std::erase_if(options, [](const EquipmentOption &option) { return option.first == QLatin1String("Ninguno"); });
    return options;
}

void EquipmentChoice::toggle(const QString &key)
{
    // removeOne returns false when the key is absent, and only then is it added. Keys therefore
    // stand in the order they were picked.
    if (!keys_.removeOne(key))
        keys_.append(key);
}

void EquipmentChoice::toggleAll()
{
    // A partial selection is completed rather than inverted: with 2 of 5 options chosen, the list
    // becomes all 5 in option order. Either branch replaces the whole list, so keys that match no
    // option are dropped as well.
    if (allChosen()) {
        keys_.clear();
        return;
    }
    QStringList all;
    for (const EquipmentOption &option : options_)
        all.append(option.first);
    keys_ = std::move(all);
}

EquipmentTile::EquipmentTile(EquipmentOption option, QWidget *parent)
    : QAbstractButton(parent), option_(std::move(option))
{
    setObjectName(QStringLiteral("equipmentTile"));
    setAccessibleName(option_.second);
    setToolTip(option_.second);
    // Named anew in another language; a name the program does not know
    // stays as it came.
    whenLanguageChanges(this, [this] {
        option_.second = mapGlobalExerciseEquipment().labelOr(option_.first, option_.second);
        setAccessibleName(option_.second);
        setToolTip(option_.second);
        update();
    });
    // The button's own checked state stays unused. The grid decides what is chosen, so a click
    // alone must not change how the tile looks.
    setCheckable(false);
    setAccessibleClass(staticMetaObject, makeTileAccessible);
}

void EquipmentTile::setChosen(bool chosen, bool editing)
{
    // refresh() calls this for every tile, so the event is sent only on a real change; otherwise
    // screen readers would be told about tiles that stayed the same.
    if (chosen != chosen_) {
        QAccessible::State changed;
        // In this event the flag says which part of the state changed, not its new value. The
        // value is read from the tile, so chosen_ is set before the event goes out.
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        chosen_ = chosen;
        QAccessible::updateAccessibility(&event);
    }
    chosen_ = chosen;
    editing_ = editing;
    setCursor(editing ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void EquipmentTile::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    const ColorScheme &scheme = theme.scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    QColor fill;
    QColor border;
    if (chosen_) {
        // A chosen tile keeps a distinct fill outside edit mode, so the selection remains visible
        // while it is locked.
        fill = editing_ ? theme.secondaryFill : theme.focusColor;
        border = fill;
    } else {
        fill = scheme.shadow.isValid() ? scheme.shadow : QColor(Qt::black);
        border = colorWithOpacity(scheme.inverseSurface, 0.5);
    }
    const QRectF inner = tilepaint::paintCard(p, rect(), chosen_, fill, border);
    // The picture is 55 high when there is room and at most 66% of the card otherwise: an inner
    // height of 100 gives 55, while 60 gives 39.6 and leaves space for the label.
    const qreal pictureHeight = std::min(kPictureHeight, inner.height() * 0.66);
    const QRectF box(inner.left(), inner.top(), inner.width(), pictureHeight);
    tilepaint::paintPictureGround(p, box);
    // The picture is looked up by the key, not the label, so a language change does not affect it.
    tilepaint::paintTintedPicture(p, QStringLiteral(":/") + loadMaterialImage(option_.first), box, scheme.primary,
                                  devicePixelRatioF());

    QFont font = this->font();
    font.setPixelSize(tilepaint::kLabelPixelSize);
    p.setFont(font);
    p.setPen(chosen_ && editing_ ? scheme.primaryFixed : scheme.onSurface);
    // The label gets what remains below the picture after a gap of 2. With an inner height of 100
    // and a picture of 55, that is 43, shared by at most two lines.
    const QRectF textArea(inner.left(), box.bottom() + 2, inner.width(), inner.bottom() - box.bottom() - 2);
    p.drawText(textArea, Qt::AlignHCenter | Qt::AlignVCenter,
               elideToLines(option_.second, font, int(textArea.width()), 2));
    tilepaint::paintCardFocus(p, rect(), this);
}

EquipmentGrid::EquipmentGrid(std::vector<EquipmentOption> options, QWidget *parent)
    : QWidget(parent), choice_(std::move(options))
{
    setObjectName(QStringLiteral("equipmentGrid"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The options parameter has been moved into choice_ by now, so the tiles must be built from
    // choice_.options().
    for (const EquipmentOption &option : choice_.options()) {
        auto *tile = new EquipmentTile(option, this);
        connect(tile, &EquipmentTile::clicked, this, [this, key = option.first] {
            // Tiles stay enabled outside edit mode, so their clicks still arrive and have to be
            // ignored here.
            if (!editing_)
                return;
            choice_.toggle(key);
            refresh();
            Q_EMIT selectionChanged();
        });
        tiles_.append(tile);
    }
    refresh();
}

int EquipmentGrid::columnsFor(int width)
{
    // At least one column, even at width 0, since heightForWidth divides by this number.
    return std::max(1, width / kColumnWidth);
}

void EquipmentGrid::setSelection(QStringList keys)
{
    // Unlike toggleAll this does not check the mode, so a page can load or restore a selection
    // while viewing. The signal goes out even when the keys are the same.
    choice_.setKeys(std::move(keys));
    refresh();
    Q_EMIT selectionChanged();
}

void EquipmentGrid::setEditing(bool editing)
{
    editing_ = editing;
    refresh();
}

void EquipmentGrid::toggleAll()
{
    if (!editing_)
        return;
    choice_.toggleAll();
    refresh();
    Q_EMIT selectionChanged();
}

void EquipmentGrid::refresh()
{
    for (EquipmentTile *tile : tiles_)
        tile->setChosen(choice_.contains(tile->key()), editing_);
}

int EquipmentGrid::heightForWidth(int width) const
{
    const int columns = columnsFor(width);
    // Integer division rounded up: 23 tiles in 10 columns give (23 + 9) / 10 = 3 rows, the last
    // one partly filled.
    const int rows = (int(tiles_.size()) + columns - 1) / columns;
    // The cell height stays fractional and only the total is rounded up, so rounding errors do not
    // add up over the rows.
    const double cellHeight = (double(width) / columns) / kAspectRatio;
    return int(std::ceil(rows * cellHeight));
}

QSize EquipmentGrid::sizeHint() const
{
    const int width = 10 * kColumnWidth;
    return {width, heightForWidth(width)};
}

QSize EquipmentGrid::minimumSizeHint() const
{
    return {kColumnWidth, 0};
}

void EquipmentGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeTiles();
    // A new width can change the number of columns and so the height needed. Asking for a new
    // layout only when the height is wrong keeps this from repeating once it fits.
    if (height() != heightForWidth(width()))
        updateGeometry();
}

void EquipmentGrid::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A change of direction need not resize the grid, so resizeEvent cannot be relied on to place
    // the tiles again.
    if (event->type() == QEvent::LayoutDirectionChange)
        placeTiles();
}

void EquipmentGrid::placeTiles()
{
    tilepaint::placeInGrid(this, tiles_, columns(), kAspectRatio);
}

// The grid and the button are created in the initialiser list because refreshButton, called from
// the language callback below, uses both.
EquipmentPicker::EquipmentPicker(int titlePixelSize, QWidget *parent)
    : QWidget(parent), grid_(new EquipmentGrid(offeredEquipment(), this)), selectAll_(new QPushButton(this))
{
    setObjectName(QStringLiteral("equipmentPicker"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    auto *icon = new TintedSvgIcon(QStringLiteral(":/assets/icons/fitness_center.svg"), QSizeF(24, 24),
                                   [](const WidgetColors &c) { return c.onSurface; }, this);
    heading->addWidget(icon);
    auto *title = new SchemeText(QString(),
                                 SchemeText::Style{titlePixelSize, true, Qt::AlignLeft | Qt::AlignVCenter, false,
                                                   [](const WidgetColors &c) { return c.onSurface; }},
                                 this);
    title->setObjectName(QStringLiteral("equipmentTitle"));
    // The title starts empty and gets its text here. The button text is renewed in the same
    // callback because it depends on the language as well as on the selection.
    followLanguage(title, [this, title] {
        title->setText(S::current().userEquipment());
        refreshButton();
    });
    heading->addWidget(title, 1);
    selectAll_->setObjectName(QStringLiteral("equipmentSelectAll"));
    selectAll_->setCursor(Qt::PointingHandCursor);
    heading->addWidget(selectAll_);
    column->addLayout(heading);
    column->addWidget(grid_);

    // The button only asks the grid to toggle. Its own text changes through selectionChanged, so
    // it also follows single tile clicks and setSelection.
    connect(selectAll_, &QPushButton::clicked, grid_, &EquipmentGrid::toggleAll);
    connect(grid_, &EquipmentGrid::selectionChanged, this, &EquipmentPicker::refreshButton);
}

void EquipmentPicker::setEditing(bool editing)
{
    grid_->setEditing(editing);
    selectAll_->setEnabled(editing);
    // Changing the mode does not emit selectionChanged, so the button text is refreshed directly.
    refreshButton();
}

void EquipmentPicker::refreshButton()
{
    const S &s = S::current();
    selectAll_->setText(grid_->choice().allChosen() ? s.buttonDeselectAll() : s.buttonSelectAll());
}

} // namespace trevalo
