/*
 * Lets the user sort and filter exercises by a sort box, sections of picture tiles and a group of
 * level buttons. A click in a section changes that section's selection and is signalled to the
 * sheet, which copies it into state_, shows the state again and emits stateChanged. Each choice is
 * therefore announced at once, and the confirm button only asks for the sheet to close. The way
 * back, from state to controls, uses setters that emit nothing in the tile sections, so the two
 * directions don't chase each other. A language change rebuilds the controls but keeps state_.
 */
#include "page/exercises/exercise_filter_sheet.h"

#include "controller/formatting.h"
#include "generated/l10n.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/custom_toggle_buttons.h"
#include "widget/kit/display_support.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/kit/elided_label.h"
#include "widget/kit/focus_scope.h"
#include "widget/kit/language_follower.h"
#include "widget/kit/scroll_wheel.h"
#include "widget/kit/tile_painting.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace trevalo {

namespace {

constexpr int kColumnWidth = 75;
// Width divided by height: a tile 75 wide is 75 / 0.8 = 93.75 high, which the single row rounds to
// 94.
constexpr double kAspectRatio = 0.8;
constexpr int kRowTileWidth = 75;
constexpr qreal kSheetMaxWidth = 600;
constexpr qreal kSheetRadius = 20;

// A picture from the resources, read once.
const QImage &resourceImage(const QString &path)
{
    // A picture that fails to load is kept as a null image, so it isn't read again at every
    // repaint. The returned reference points into the hash and should be used before the next
    // call, since an insert can move the entries.
    static QHash<QString, QImage> cache;
    auto it = cache.find(path);
    if (it == cache.end())
        it = cache.insert(path, QImage(path));
    return *it;
}

QWidget *heading(const QString &icon, const QString &title, QWidget *trailing, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new IconView(themedIcon(icon), 24, row));
    auto *label = new ElidedLabel(title, row);
    label->setObjectName(QStringLiteral("filterSectionTitle"));
    label->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    // The title takes the spare width, which pushes a trailing widget to the end of the row.
    // Adding that widget to the layout also gives it its parent.
    layout->addWidget(label, 1);
    if (trailing)
        layout->addWidget(trailing);
    return row;
}

// The tiles in floor(width / 75) columns (at least one), each cell 0.8 as
// wide as high, as high as its rows need.
class TileGrid : public QWidget {
public:
    explicit TileGrid(QWidget *parent) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    void add(QWidget *tile)
    {
        tile->setParent(this);
        tiles_.append(tile);
    }

    // Whole columns only: a width of 160 gives 2, and a width below 75 still gives 1, which keeps
    // the divisions by this count valid.
    static int columnsFor(int width) { return std::max(1, width / kColumnWidth); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int columns = columnsFor(width);
        // Rounds up, so a last row that is partly filled counts. At width 600 there are 8 columns;
        // 10 tiles need (10 + 7) / 8 = 2 rows, and 2 * 75 / 0.8 = 187.5 becomes 188. Without tiles
        // the height is 0.
        const int rows = (int(tiles_.size()) + columns - 1) / columns;
        return int(std::ceil(rows * (double(width) / columns) / kAspectRatio));
    }
    QSize sizeHint() const override { return {8 * kColumnWidth, heightForWidth(8 * kColumnWidth)}; }
    QSize minimumSizeHint() const override { return {kColumnWidth, 0}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        tilepaint::placeInGrid(this, tiles_, columnsFor(width()), kAspectRatio);
        // The height wanted depends on the width just received. The layout is asked again only
        // when the two differ, so a grid that already fits causes no further layout pass.
        if (height() != heightForWidth(width()))
            updateGeometry();
    }

    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        // A change of direction need not change the size, so no resize event can be relied on to
        // place the tiles again.
        if (event->type() == QEvent::LayoutDirectionChange)
            tilepaint::placeInGrid(this, tiles_, columnsFor(width()), kAspectRatio);
    }

private:
    QList<QWidget *> tiles_;
};

} // namespace

FilterTile::FilterTile(LabelMap::Entry choice, Picture picture, int labelLines, QWidget *parent)
    : QAbstractButton(parent), choice_(std::move(choice)), picture_(picture), labelLines_(labelLines)
{
    setObjectName(QStringLiteral("filterTile"));
    // The painted label may be shortened, so the full text is also offered to screen readers and
    // as a tooltip.
    setAccessibleName(choice_.second);
    setToolTip(choice_.second);
    setCursor(Qt::PointingHandCursor);
}

void FilterTile::setSelected(bool selected)
{
    // A section sets all its tiles after each click; this leaves the unchanged ones without a
    // repaint.
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

void FilterTile::paintEvent(QPaintEvent *)
{
    const ColorScheme &scheme = currentTheme().scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    const QColor fill = selected_ ? currentTheme().secondaryFill
                                  : (scheme.shadow.isValid() ? scheme.shadow : QColor(Qt::black));
    const QColor border = selected_ ? fill : colorWithOpacity(scheme.inverseSurface, 0.5);
    const QRectF inner = tilepaint::paintCard(p, rect(), selected_, fill, border);

    QFont font = this->font();
    font.setPixelSize(tilepaint::kLabelPixelSize);
    // Room is kept for the full number of lines even when the label is shorter, so pictures in one
    // section have the same height. With a line height of 14 and two lines this is 30, and an
    // inner height of 90 leaves 60 for the picture. A tile too small for its label gets a picture
    // box of height 0, not a negative one.
    const qreal labelHeight = QFontMetricsF(font).height() * labelLines_ + 2;
    const QRectF box(inner.left(), inner.top(), inner.width(), std::max<qreal>(0, inner.height() - labelHeight));

    tilepaint::paintPictureGround(p, box);
    if (picture_ == Picture::Material) {
        tilepaint::paintTintedPicture(p, QStringLiteral(":/") + loadMaterialImage(choice_.first), box, scheme.primary,
                                      devicePixelRatioF());
    } else {
        const QImage &image = resourceImage(QStringLiteral(":/") + loadTypeExerciseImage(choice_.first));
        if (!image.isNull()) {
            QPainterPath clip;
            clip.addRoundedRect(box, tilepaint::kPictureRadius, tilepaint::kPictureRadius);
            // The rounded clip applies to the picture only; restoring the painter keeps it from
            // cutting off the label drawn later.
            p.save();
            p.setClipPath(clip);
            // Takes the part of the image that fills the box, so the picture is cropped and not
            // stretched.
            p.drawImage(box, image, coverSourceRect(image.size(), box.size()));
            p.restore();
        } else {
            // No picture for the key: the generic fitness symbol.
            const QRectF area = box.adjusted(10, 8, -10, -8);
            const QImage symbol = tintedSvg(QStringLiteral(":/assets/icons/fitness_center.svg"), area.size(),
                                            scheme.primary, devicePixelRatioF());
            if (!symbol.isNull())
                p.drawImage(containRect(symbol.deviceIndependentSize(), area), symbol);
        }
    }

    p.setFont(font);
    p.setPen(selected_ ? scheme.primaryFixed : scheme.onSurface);
    // The bottom of a QRectF is its true edge, so the text starts one pixel below the picture and
    // ends at the card's inner edge: 29 of the 30 pixels in the example above.
    const QRectF textArea(inner.left(), box.bottom() + 1, inner.width(), inner.bottom() - box.bottom() - 1);
    p.drawText(textArea, Qt::AlignHCenter | Qt::AlignVCenter,
               elideToLines(choice_.second, font, int(textArea.width()), labelLines_));
    tilepaint::paintCardFocus(p, rect(), this);
}

FilterTileSection::FilterTileSection(const LabelMap &choices, QStringList selection, Options options,
                                     QWidget *parent)
    : QWidget(parent), keys_(choices.keys()), selection_(std::move(selection)), selectAll_(new QPushButton)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    selectAll_->setObjectName(QStringLiteral("filterSelectAll"));
    selectAll_->setProperty(style::kVariant, QStringLiteral("text"));
    selectAll_->setCursor(Qt::PointingHandCursor);
    // The button was made without a parent and gets one here, when the heading's layout takes it.
    column->addWidget(heading(options.icon, options.title, selectAll_, this));
    connect(selectAll_, &QPushButton::clicked, this, &FilterTileSection::toggleAll);

    QWidget *holder = nullptr;
    TileGrid *grid = nullptr;
    QHBoxLayout *row = nullptr;
    if (options.singleRow) {
        auto *scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("filterTileRow"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // The holder keeps its own width, however narrow the view is, which is what makes the row
        // scroll sideways.
        scroll->setWidgetResizable(false);
        holder = new QWidget;
        holder->setAttribute(Qt::WA_TranslucentBackground);
        row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        scroll->setWidget(holder);
        scroll->viewport()->setAutoFillBackground(false);
        const int tileHeight = int(std::lround(kRowTileWidth / kAspectRatio));
        // The scroll bar's height is added in advance, so the bar doesn't cover the tiles when it
        // appears. A bar 12 high gives 94 + 12 + 2 = 108.
        scroll->setFixedHeight(tileHeight + scroll->horizontalScrollBar()->sizeHint().height() + 2);
        column->addWidget(scroll);
    } else {
        grid = new TileGrid(this);
        column->addWidget(grid);
    }
    for (const LabelMap::Entry &choice : choices.entries()) {
        auto *tile = new FilterTile(choice, options.picture, options.labelLines, this);
        if (grid) {
            grid->add(tile);
        } else {
            tile->setParent(holder);
            tile->setFixedSize(kRowTileWidth, int(std::lround(kRowTileWidth / kAspectRatio)));
            row->addWidget(tile);
        }
        // The key is captured by value because the entry belongs to the caller's map, which the
        // section doesn't keep.
        connect(tile, &FilterTile::clicked, this, [this, key = choice.first] { toggle(key); });
        tiles_.append(tile);
    }
    if (holder)
        holder->adjustSize();
    refresh();
}

FilterTile *FilterTileSection::tile(const QString &key) const
{
    for (FilterTile *tile : tiles_)
        if (tile->key() == key)
            return tile;
    return nullptr;
}

void FilterTileSection::setSelection(QStringList selection)
{
    // Emits nothing, unlike a click, so the owner can set the selection in answer to
    // selectionChanged without starting a loop.
    selection_ = std::move(selection);
    refresh();
}

void FilterTileSection::toggle(const QString &key)
{
    // A key that can be removed was selected; otherwise it is added at the end. From "a, b",
    // toggling "a" gives "b", and toggling it again gives "b, a": the order is that of the clicks.
    if (!selection_.removeOne(key))
        selection_.append(key);
    refresh();
    Q_EMIT selectionChanged(selection_);
}

void FilterTileSection::toggleAll()
{
    // Only the counts decide which way the button works.
    if (selection_.size() == keys_.size())
        selection_.clear();
    else
        selection_ = keys_;
    refresh();
    Q_EMIT selectionChanged(selection_);
}

void FilterTileSection::refresh()
{
    const S &s = S::current();
    // Uses the same comparison as toggleAll, so the button names what its next click does.
    selectAll_->setText(selection_.size() == keys_.size() ? s.buttonDeselectAll() : s.buttonSelectAll());
    for (FilterTile *tile : tiles_)
        tile->setSelected(selection_.contains(tile->key()));
}

ExerciseFilterSheet::ExerciseFilterSheet(ExerciseFilterState state, ExerciseFilterChoices choices, QWidget *parent)
    : QWidget(parent), state_(std::move(state)), choices_(std::move(choices))
{
    setObjectName(QStringLiteral("exerciseFilterSheet"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Built again in the new language, on the state as it stands.
    followLanguage(this, [this] {
        // On the first run there is no content yet and the choices are used as given; later runs
        // fetch their labels in the new language.
        if (content_)
            choices_ = choices_.renamed();
        build();
        // The new controls don't show the sort order or levels until this call fills them in, so
        // it must follow build().
        showState();
    });
}

void ExerciseFilterSheet::build()
{
    if (content_) {
        // Hidden at once but deleted later, so the old controls don't show beside the new ones and
        // any event still being handled in them can finish.
        content_->hide();
        layout()->removeWidget(content_);
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    layout()->addWidget(content_);
    const S &s = S::current();
    auto *column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    column->addWidget(heading(QStringLiteral("sort"), s.dropdownOrderByLabel(), nullptr, content_));
    sortBox_ = new QComboBox(content_);
    sortBox_->setObjectName(QStringLiteral("sortBox"));
    sortBox_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    leaveWheelToPage(sortBox_);
    // The label is shown and the key is kept as the item's data, so state_.orderBy doesn't depend
    // on the language.
    for (const LabelMap::Entry &option : exerciseSortOptions())
        sortBox_->addItem(option.second, option.first);
    // The activated signal comes from the user's choice only, so setCurrentIndex in showState
    // doesn't lead back here.
    connect(sortBox_, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        state_.orderBy = sortBox_->itemData(index).toString();
        changed();
    });
    column->addWidget(sortBox_);
    column->addSpacing(12);

    // The member pointer names the list in state_ that a section edits, so one handler serves four
    // lists. The handler copies the pointer because it runs long after this function has returned.
    const auto addSection = [&](const LabelMap &map, QStringList ExerciseFilterState::*field,
                                FilterTileSection::Options options, const char *name) {
        auto *section = new FilterTileSection(map, state_.*field, std::move(options), content_);
        section->setObjectName(QString::fromLatin1(name));
        connect(section, &FilterTileSection::selectionChanged, this, [this, field](const QStringList &selection) {
            state_.*field = selection;
            changed();
        });
        column->addWidget(section);
        column->addSpacing(12);
        return section;
    };
    using Picture = FilterTile::Picture;
    types_ = addSection(choices_.types, &ExerciseFilterState::types,
                        {QStringLiteral("fitness_center"), s.exerciseTypeLabel(), Picture::Muscle, 2, false},
                        "typeSection");
    mainMuscles_ = addSection(choices_.mainMuscles, &ExerciseFilterState::mainMuscles,
                              {QStringLiteral("standing_person"), s.exerciseMainMuscleLabel(), Picture::Muscle, 1, false},
                              "mainMuscleSection");
    // The affected muscles are the one section laid out as a single scrolling row; the others use
    // the grid.
    muscles_ = addSection(choices_.muscles, &ExerciseFilterState::muscles,
                          {QStringLiteral("person"), s.exerciseAffectedMusclesLabel(), Picture::Muscle, 1, true},
                          "muscleSection");
    equipment_ = addSection(choices_.equipment, &ExerciseFilterState::equipment,
                            {QStringLiteral("fitness_center"), s.userEquipment(), Picture::Material, 2, false},
                            "equipmentSection");

    // The labels, the index passed to the handler and the flags made in showState share the order
    // of choices_.levels, and that order is what ties a button to its key.
    QStringList levelLabels;
    for (const LabelMap::Entry &level : choices_.levels.entries())
        levelLabels.append(level.second);
    levels_ = customToggleButtons(
        content_, themedIcon(QStringLiteral("star")), {},
        [this](int index) {
            const QString key = choices_.levels.entries().at(std::size_t(index)).first;
            if (!state_.levels.removeOne(key))
                state_.levels.append(key);
            changed();
        },
        levelLabels, s.exerciseLevelLabel());
    levels_->setObjectName(QStringLiteral("levelGroup"));
    column->addWidget(levels_);
    column->addSpacing(16);

    column->addLayout(filterSheetButtons(content_, restore_, ok_));
    // These connections must follow filterSheetButtons, which supplies the two buttons.
    connect(restore_, &QPushButton::clicked, this, &ExerciseFilterSheet::restoreDefaults);
    connect(ok_, &QPushButton::clicked, this, &ExerciseFilterSheet::doneRequested);
}

ExerciseFilterSheet *ExerciseFilterSheet::open(QWidget *context, const ExerciseFilterState &state,
                                               ExerciseFilterChoices choices)
{
    if (!context || !context->window())
        return nullptr;
    auto *body = new ExerciseFilterSheet(state, std::move(choices));
    DraggableSheet *sheet = openTitledSheet(context, &S::buttonFilter, body, kSheetRadius, kSheetMaxWidth);
    if (!sheet)
        return nullptr;
    body->sheet_ = sheet;
    // The sheet is the receiver, so the connection ends with it. Focus is dropped after the sheet
    // is dismissed.
    connect(body, &ExerciseFilterSheet::doneRequested, sheet, [sheet] {
        sheet->dismiss();
        dropFocusUnlessKeyboard();
    });
    // The caller gets the body, not the sheet, since the body carries the stateChanged signal.
    return body;
}

DraggableSheet *ExerciseFilterSheet::sheet() const
{
    return sheet_;
}

void ExerciseFilterSheet::restoreDefaults()
{
    // Resets state_ in place using the current choices. Listeners receive the new state before
    // doneRequested closes the sheet, so they need not read it from a closing widget.
    loadOnlineFilters(state_, choices_);
    showState();
    Q_EMIT stateChanged(state_);
    Q_EMIT doneRequested();
}

void ExerciseFilterSheet::showState()
{
    // An order that isn't among the options gives -1, which leaves the box without a selection.
    const int index = sortBox_->findData(state_.orderBy);
    sortBox_->setCurrentIndex(index);
    types_->setSelection(state_.types);
    mainMuscles_->setSelection(state_.mainMuscles);
    muscles_->setSelection(state_.muscles);
    equipment_->setSelection(state_.equipment);
    // One flag per level button: with levels a, b, c and only c in the state, the list is false,
    // false, true.
    QList<bool> on;
    for (const LabelMap::Entry &level : choices_.levels.entries())
        on.append(state_.levels.contains(level.first));
    levels_->setSelection(on);
}

void ExerciseFilterSheet::changed()
{
    // The controls are brought up to date before listeners hear of the change, so both agree when
    // stateChanged arrives.
    showState();
    Q_EMIT stateChanged(state_);
}

} // namespace trevalo
