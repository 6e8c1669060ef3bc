/*
 * Shows training days, diet meals or photos as strips of tiles that scroll sideways. LazyTileStrip
 * gives its row the full width at once but calls the maker function only for tiles in or near the
 * view, whenever it is shown, resized or scrolled. The three containers supply that function, each
 * turning one entry into a StripTile. The tile stacks a dark block, a picture or icon and a layer
 * of text, and emits tapped(), which its container answers by opening a viewer at the tile's
 * index. A tile once made is kept, so scrolling back does not build it again.
 */
#include "widget/post/post_content_strips.h"

#include "controller/global_variables.h"
#include "controller/nutrition.h"
#include "generated/l10n.h"
#include "routes/page_opener.h"
#include "styles/app_icons.h"
#include "widget/kit/cached_picture.h"
#include "widget/kit/display_support.h"
#include "widget/kit/keyboard_tap.h"
#include "widget/kit/photo_viewer.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace trevalo {

namespace {

constexpr int kTileSide = 100;
constexpr qreal kTileRadius = 8;
constexpr int kTextPadding = 6;
constexpr int kIconSide = 36;

// Pictures and their captions stand on dark ground in either theme.
QColor blockColor()
{
    return QColor(0, 0, 0, 222);
}

// Dark enough that white text reads at 4.5:1 even over a white picture.
QColor layerColor()
{
    return QColor(0, 0, 0, 150);
}

QColor onDark()
{
    return Qt::white;
}

bool isWebAddress(const QString &source)
{
    // One prefix covers both http and https. Any other source gets no picture, and the tile shows
    // its icon instead.
    return source.startsWith(u"http");
}

// The text cut to the width with an ellipsis before its last word, which
// stays whole ("Exerc… 12"); the last word alone when nothing else fits.
QString elideBeforeLastWord(const QString &text, const QFontMetrics &metrics, int width)
{
    // Without a space, or with just a leading one, there is no last word to protect, and the text
    // is cut in the usual way.
    const qsizetype space = text.lastIndexOf(u' ');
    if (space <= 0 || metrics.horizontalAdvance(text) <= width)
        return metrics.elidedText(text, Qt::ElideRight, width);
    const QString head = text.left(space);
    // The tail keeps its leading space (" 12"), so it joins the cut head without a separator; it
    // is trimmed only when it stands alone.
    const QString tail = text.mid(space);
    // Two parts measured apart can come out wider once joined, so the joined text is measured and
    // the room shrinks a pixel at a time until it fits. With a width of 60 and a tail of 15, the
    // head first gets 45.
    for (int room = width - metrics.horizontalAdvance(tail); room > 0; --room) {
        const QString cut = metrics.elidedText(head, Qt::ElideRight, room);
        if (cut.isEmpty())
            break;
        if (metrics.horizontalAdvance(cut + tail) <= width)
            return cut + tail;
    }
    return tail.trimmed();
}

// Where a tile's lines go inside its rect: spread, the first line at the
// top and the last at the foot; centred, stacked in the middle, where a line
// too long takes a second line while the stack still fits. The first line
// is bold. A line too long otherwise is cut with an ellipsis; the last one,
// the count, keeps its number and gives up its label.
std::vector<StripTile::TextLine> layTexts(const QStringList &texts, StripTile::Texts placement, const QFont &font,
                                          const QRect &rect)
{
    // The padding applies on both sides, so a tile 100 wide leaves 88 for text.
    const QRect inner = rect.adjusted(kTextPadding, kTextPadding, -kTextPadding, -kTextPadding);
    const int n = int(texts.size());
    const int lineHeight = QFontMetrics(font).height();
    std::vector<QStringList> shown(static_cast<std::size_t>(n));
    int spare = placement == StripTile::Texts::Centred ? inner.height() / std::max(1, lineHeight) - n : 0;
    for (int i = 0; i < n; ++i) {
        QFont f = font;
        f.setBold(i == 0);
        const QFontMetrics metrics(f);
        // A single text is the title and not a count, even though it is also the last one.
        const bool isCount = i > 0 && i == n - 1;
        QStringList &lines = shown[std::size_t(i)];
        // Spare lines are handed out from the top, and each extra line used lowers what is left
        // for the texts below.
        if (spare > 0 && metrics.horizontalAdvance(texts.at(i)) > inner.width()) {
            lines = wrappedLines(texts.at(i), f, inner.width(), 2);
            // The count's number shows whole, or its label gives way below.
            if (isCount && lines.join(u' ').simplified() != texts.at(i).simplified())
                lines.clear();
            else
                spare -= int(lines.size()) - 1;
        }
        if (lines.isEmpty())
            lines = {isCount ? elideBeforeLastWord(texts.at(i), metrics, inner.width())
                             : metrics.elidedText(texts.at(i), Qt::ElideRight, inner.width())};
    }
    int count = 0;
    for (const QStringList &lines : shown)
        count += int(lines.size());
    const int stacked = count * lineHeight;
    // Three lines of 17 in a height of 88 leave 37, so each of the two gaps is 18 and the last
    // line ends a pixel above the foot. A single text has no gap, which also avoids dividing by
    // zero.
    const int gap =
        placement == StripTile::Texts::Spread && n > 1 ? std::max(0, (inner.height() - stacked) / (n - 1)) : 0;
    int y = placement == StripTile::Texts::Spread ? inner.top() : inner.top() + (inner.height() - stacked) / 2;
    std::vector<StripTile::TextLine> lines;
    for (int i = 0; i < n; ++i) {
        QFont f = font;
        // Must match the font of the measuring pass above, or a line cut to fit in one weight
        // could overflow in the other.
        f.setBold(i == 0);
        for (const QString &line : shown[std::size_t(i)]) {
            lines.push_back({line, f, QRect(inner.left(), y, inner.width(), lineHeight)});
            y += lineHeight;
        }
        y += gap;
    }
    return lines;
}

// The translucent layer over a tile's picture with its lines of text.
class TileLayer : public QWidget {
public:
    TileLayer(QStringList texts, StripTile::Texts placement, QWidget *parent)
        : QWidget(parent), texts_(std::move(texts)), placement_(placement)
    {
        // Presses pass through to the StripTile beneath, which handles the taps.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // Laid out afresh on each call from the current rect and font, so what is painted and what
    // textLines() reports agree after a resize.
    std::vector<StripTile::TextLine> lines() const { return layTexts(texts_, placement_, font(), rect()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), kTileRadius, kTileRadius);
        p.fillPath(clip, layerColor());
        p.setPen(onDark());
        for (const StripTile::TextLine &line : lines()) {
            p.setFont(line.font);
            drawShownLine(p, line.box, Qt::AlignCenter, line.shown, layoutDirection());
        }
    }

private:
    QStringList texts_;
    StripTile::Texts placement_;
};

} // namespace

LazyTileStrip::LazyTileStrip(int count, QSize tileSize, std::function<QWidget *(int)> makeTile, QWidget *parent)
    : QScrollArea(parent), tileSize_(tileSize), makeTile_(std::move(makeTile)), tiles_(std::max(0, count))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The tiles take the focus, not the row around them.
    setFocusPolicy(Qt::NoFocus);
    row_ = new QWidget;
    row_->setObjectName(QStringLiteral("stripRow"));
    const int n = this->count();
    // Sized for all tiles before any exists, so the scroll range is right from the start. With n
    // tiles there are n - 1 gaps; for an empty strip the sum would be negative and is raised to 0.
    row_->setFixedSize(std::max(0, n * tileSize_.width() + (n - 1) * kSpacing), tileSize_.height());
    setWidget(row_);
    viewport()->setAutoFillBackground(false);
    // setWidget() turns the fill on, so this has to come after it; otherwise the row would paint a
    // background of its own between the tiles.
    row_->setAutoFillBackground(false);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &LazyTileStrip::makeVisibleTiles);
    setFixedHeight(tileSize_.height());
}

QWidget *LazyTileStrip::tile(int index) const
{
    // A null result has two meanings: an index out of range, or a tile that has not been made yet.
    if (index < 0 || index >= count())
        return nullptr;
    return tiles_[size_t(index)];
}

int LazyTileStrip::madeCount() const
{
    return int(std::count_if(tiles_.begin(), tiles_.end(), [](const QPointer<QWidget> &t) { return !t.isNull(); }));
}

void LazyTileStrip::makeVisibleTiles()
{
    // Before the strip has a width there is nothing in view; the resize and show handlers call
    // again later.
    const int viewWidth = viewport()->width();
    if (viewWidth <= 0 || !makeTile_)
        return;
    const int step = tileSize_.width() + kSpacing;
    // The tiles in view and one more on each side.
    const int left = horizontalScrollBar()->value();
    // With a step of 108, a scroll position of 324 and a view 300 wide, tiles 3 to 5 are in view
    // and 2 to 6 are made. The extra tile on either side also gives Tab a next tile to move to.
    const int first = std::max(0, left / step - 1);
    const int last = std::min(count() - 1, (left + viewWidth) / step + 1);
    for (int i = first; i <= last; ++i) {
        if (tiles_[size_t(i)])
            continue;
        // A null result leaves the slot empty, and the maker is asked again on the next pass.
        QWidget *made = makeTile_(i);
        if (!made)
            continue;
        made->setParent(row_);
        made->setGeometry(tileRect(i));
        // Tab goes through the tiles in their order, whenever each was made,
        // from where the strip stands.
        QWidget *before = this;
        // Looks for the nearest earlier tile that exists, since a jump of the scroll bar can leave
        // holes. With 0 to 3 and 7 made, a new tile 5 goes right after 3 and so ahead of 7.
        for (int j = i - 1; j >= 0; --j) {
            if (tiles_[size_t(j)]) {
                before = tiles_[size_t(j)];
                break;
            }
        }
        // The strip itself takes no focus, and Qt orders only widgets that
        // do: it stands in the chain for a moment.
        const Qt::FocusPolicy policy = focusPolicy();
        if (before == this)
            setFocusPolicy(Qt::TabFocus);
        QWidget::setTabOrder(before, made);
        setFocusPolicy(policy);
        // Lets eventFilter() see when the tile gains the focus.
        made->installEventFilter(this);
        // setParent() leaves a widget hidden, so it has to be shown explicitly.
        made->show();
        tiles_[size_t(i)] = made;
    }
}

bool LazyTileStrip::eventFilter(QObject *watched, QEvent *event)
{
    // A tile the keyboard reaches comes into view, and the next ones are
    // made as the row scrolls.
    if (event->type() == QEvent::FocusIn && watched->isWidgetType() && watched->parent() == row_)
        ensureWidgetVisible(static_cast<QWidget *>(watched), kSpacing, 0);
    // QScrollArea watches the row itself through this same filter, so every event is passed on;
    // the parent test above picks out the tiles.
    return QScrollArea::eventFilter(watched, event);
}

QRect LazyTileStrip::tileRect(int index) const
{
    // The first tile leads: at the row's right end in a right-to-left
    // layout, where the scroll area starts too.
    const QRect laid(index * (tileSize_.width() + kSpacing), 0, tileSize_.width(), tileSize_.height());
    // The rect is worked out left to right and mirrored within the whole row, so index 0 sits at
    // the leading edge in both directions.
    return QStyle::visualRect(layoutDirection(), row_->rect(), laid);
}

void LazyTileStrip::fitHeight()
{
    // Room for the scroll bar under the tiles when they overflow.
    const bool overflows = row_->width() > width();
    const int bar = overflows ? horizontalScrollBar()->sizeHint().height() : 0;
    // Changing the height brings another resize event; the comparison ends that round once the
    // height is right.
    if (height() != tileSize_.height() + bar)
        setFixedHeight(tileSize_.height() + bar);
}

void LazyTileStrip::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    fitHeight();
    // A wider view uncovers tiles without moving the scroll bar, so the valueChanged connection
    // alone would miss them.
    makeVisibleTiles();
}

void LazyTileStrip::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    makeVisibleTiles();
}

void LazyTileStrip::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    if (event->type() != QEvent::LayoutDirectionChange)
        return;
    // Only tiles already made need moving; later ones are placed by tileRect() in the new
    // direction.
    for (int i = 0; i < count(); ++i) {
        if (tiles_[size_t(i)])
            tiles_[size_t(i)]->setGeometry(tileRect(i));
    }
    // The row itself moves to keep the scrolled-to end in view.
    scrollContentsBy(0, 0);
}

StripTile::StripTile(QString source, QString placeholderIcon, QStringList texts, Texts placement, bool tappable,
                     QWidget *parent)
    : QWidget(parent), source_(std::move(source)), placeholderIcon_(std::move(placeholderIcon)),
      texts_(std::move(texts)), tappable_(tappable)
{
    if (tappable_) {
        setCursor(Qt::PointingHandCursor);
        // Keyboard and mouse end in the same signal, so a container connects just once.
        makeKeyboardTappable(this, [this] { Q_EMIT tapped(); }, kTileRadius);
    }
    if (!source_.isEmpty() && isWebAddress(source_)) {
        auto *picture = new CachedPicture(source_, CachedPicture::Fit::Cover,
                                          texts_.isEmpty() ? QStringLiteral("error_outline") : placeholderIcon_, this);
        picture->setObjectName(QStringLiteral("tilePicture"));
        picture->setCornerRadius(kTileRadius);
        picture->setIconColor(onDark);
        // The tile itself follows press and release, so its picture must not take them.
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        picture_ = picture;
    }
    if (!texts_.isEmpty()) {
        // Created after the picture, which puts it above the picture in the stacking order.
        layer_ = new TileLayer(texts_, placement, this);
        layer_->setObjectName(QStringLiteral("tileLayer"));
    }
    // The texts are painted and not held by labels, so screen readers get them from here. A
    // container may replace the name afterwards.
    setAccessibleName(texts_.join(u'\n'));
}

bool StripTile::hasPicture() const
{
    // Tells whether the source was a web address and got a picture widget, not whether the image
    // has loaded.
    return picture_ != nullptr;
}

std::vector<StripTile::TextLine> StripTile::textLines() const
{
    // The cast holds because the constructor puts nothing but a TileLayer into layer_.
    return layer_ ? static_cast<const TileLayer *>(layer_)->lines() : std::vector<TextLine>{};
}

void StripTile::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout manages the two children, so each resize has to stretch them over the tile.
    if (picture_)
        picture_->setGeometry(rect());
    if (layer_)
        layer_->setGeometry(rect());
}

void StripTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath block;
    block.addRoundedRect(QRectF(rect()), kTileRadius, kTileRadius);
    p.fillPath(block, blockColor());
    if (!picture_) {
        QRect icon(0, 0, kIconSide, kIconSide);
        icon.moveCenter(rect().center());
        themedIcon(placeholderIcon_, onDark).paint(&p, icon);
    }
}

void StripTile::mousePressEvent(QMouseEvent *event)
{
    if (!tappable_ || event->button() != Qt::LeftButton) {
        // An ignored press goes on to the parent, so the strip can still react to it.
        event->ignore();
        return;
    }
    pressed_ = true;
    event->accept();
}

void StripTile::mouseReleaseEvent(QMouseEvent *event)
{
    // A release counts only when the press began on this tile.
    if (!tappable_ || !pressed_) {
        event->ignore();
        return;
    }
    pressed_ = false;
    event->accept();
    // Moving off the tile before letting go calls the tap off.
    if (rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

// The maker reads days_, which is initialised only after the base class, so the base constructor
// must not make any tiles. The same holds for the other two containers.
TrainingDayContainer::TrainingDayContainer(std::vector<TrainingDay> days, bool isMine, QWidget *parent)
    : LazyTileStrip(int(days.size()), QSize(kTileSide, kHeight), [this](int i) { return buildTrainingDayItem(i); },
                    parent),
      days_(std::move(days)), isMine_(isMine)
{
    setObjectName(QStringLiteral("trainingDayContainer"));
}

QString TrainingDayContainer::dayPictureSource(const TrainingDay &day)
{
    if (day.trainingDayExercises.empty())
        return {};
    const qint64 id = day.trainingDayExercises.front().trainingExerciseId.value_or(0);
    // During a catalogue download the lookup finds the entries held before.
    const Exercise &found = getExerciseById(id);
    // The id is compared so that only the exercise asked for lends its picture; otherwise the
    // empty source makes the tile show its icon.
    return found.postId.value_or(0) == id ? found.postImageUrlMini() : QString();
}

StripTile *TrainingDayContainer::buildTrainingDayItem(int index)
{
    if (index < 0 || index >= int(days_.size()))
        return nullptr;
    const TrainingDay &day = days_[size_t(index)];
    const S &s = S::current();
    // The count goes last because the layout treats the last line as one whose number must survive
    // a cut.
    const QStringList texts{
        s.textfieldTrainingDayLabel() + u' ' + QString::number(index + 1),
        day.trainingDayName.value_or(QString()),
        s.exercisesSectionLabel() + QStringLiteral(": ") + QString::number(day.trainingDayExercises.size()),
    };
    // Made without a parent; makeVisibleTiles() puts it into the row, which then owns it.
    auto *tile = new StripTile(dayPictureSource(day), QStringLiteral("back_hand"), texts, StripTile::Texts::Spread, true);
    tile->setObjectName(QStringLiteral("dayTile%1").arg(index));
    tile->setAccessibleName(tileName(tile));
    connect(tile, &StripTile::tapped, this, [this, index] { showTrainingDayDialog(index); });
    return tile;
}

void TrainingDayContainer::setTrainingTitle(const QString &title)
{
    trainingTitle_ = title;
    // Renames the tiles made so far; those made later pick the title up from trainingTitle_ when
    // they are built. The cast holds since this strip's maker returns nothing but StripTiles.
    for (int i = 0; i < count(); ++i) {
        if (auto *made = static_cast<StripTile *>(tile(i)))
            made->setAccessibleName(tileName(made));
    }
}

QString TrainingDayContainer::tileName(const StripTile *tile) const
{
    QStringList lines = tile->texts();
    if (!trainingTitle_.isEmpty())
        lines.prepend(trainingTitle_);
    return lines.join(u'\n');
}

void TrainingDayContainer::showTrainingDayDialog(int index)
{
    pages::openTrainingDayViewer(this, days_, index, isMine_);
}

DietMealContainer::DietMealContainer(std::vector<DietMeal> meals, QWidget *parent)
    : LazyTileStrip(int(meals.size()), QSize(kTileSide, kHeight), [this](int i) { return buildDietMealItem(i); }, parent),
      meals_(std::move(meals))
{
    setObjectName(QStringLiteral("dietMealContainer"));
}

QString DietMealContainer::mealPictureSource(const DietMeal &meal)
{
    // Both levels are tested because front() on an empty list is undefined.
    if (meal.mealOptions.empty() || meal.mealOptions.front().mealFoods().empty())
        return {};
    const qint64 id = meal.mealOptions.front().mealFoods().front().foodId.value_or(0);
    const Food found = getFoodByIdCalculated(id, QString());
    // As with the days, a result with another id is not used, and the tile falls back to its icon.
    return found.id == id ? found.imageUrlMini() : QString();
}

StripTile *DietMealContainer::buildDietMealItem(int index)
{
    if (index < 0 || index >= int(meals_.size()))
        return nullptr;
    const DietMeal &meal = meals_[size_t(index)];
    const S &s = S::current();
    const QStringList texts{
        s.dietMealLabel() + u' ' + QString::number(index + 1),
        meal.mealName.value_or(QString()),
        s.dietMealOptionsMenuLabelPlural() + QStringLiteral(": ") + QString::number(meal.mealOptions.size()),
    };
    // Centred placement lets a long meal name take a second line when the height allows.
    auto *tile = new StripTile(mealPictureSource(meal), QStringLiteral("no_meals"), texts, StripTile::Texts::Centred, true);
    tile->setObjectName(QStringLiteral("mealTile%1").arg(index));
    connect(tile, &StripTile::tapped, this, [this, index] { showDietMealDialog(index); });
    return tile;
}

void DietMealContainer::showDietMealDialog(int index)
{
    pages::openDietMealViewer(this, meals_, index);
}

CheckImageContainer::CheckImageContainer(QStringList urls, QWidget *parent)
    : LazyTileStrip(
          int(urls.size()), QSize(kTileWidth, kHeight),
          [this](int i) -> QWidget * {
              const QString url = urls_.at(i);
              const bool web = isWebAddress(url);
              // An entry that is not a web address still gets a tile, so tile indexes match urls_;
              // it shows the icon and cannot be tapped.
              auto *tile = new StripTile(web ? url : QString(), QString::fromLatin1(assets::imageNotSupported), {},
                                         StripTile::Texts::Centred, web);
              tile->setObjectName(QStringLiteral("photoTile%1").arg(i));
              // A photo tile has no texts, so its name comes from the caption and its place: the
              // second of five ends in "2/5".
              tile->setAccessibleName(S::current().checkCardIncludePhotos() + u' ' +
                                      QStringLiteral("%1/%2").arg(i + 1).arg(urls_.size()));
              connect(tile, &StripTile::tapped, this, [this, i] { showImageDialog(i); });
              return tile;
          },
          parent),
      urls_(std::move(urls))
{
    setObjectName(QStringLiteral("checkImageContainer"));
}

void CheckImageContainer::showImageDialog(int index)
{
    // The viewer gets the full list, so the index counts the entries that cannot be tapped as
    // well.
    openPhotoViewer(this, urls_, index);
}

} // namespace trevalo
