/*
 * Shows a searchable catalogue as cards in a grid or a list, painted largely from caches.
 * CatalogueEntries matches titles against a search and keeps sort orders, CatalogueModel maps rows
 * to entry indices and fetches pictures, and CatalogueView sizes the cells and handles the keys.
 * Its delegate asks the model for a card's picture while painting, which starts the fetch; when
 * the picture arrives, dataChanged repaints the rows that waited for it. Entries must be set
 * before rows, because setEntries() empties the rows and rows are indices into the entries.
 */
#include "widget/kit/catalogue_view.h"

#include "controller/formatting.h"
#include "styles/app_theme.h"
#include "widget/kit/display_support.h"
#include "styles/focus_mark.h"
#include "widget/kit/network_image_loader.h"

#include <QCache>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QStaticText>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace trevalo {

namespace catalogue {

int gridColumns(int windowWidth)
{
    return windowWidth >= kWideWindow ? 8 : 4;
}

int listColumns(int availableWidth)
{
    // At least one column even when the width is smaller than one list column, since
    // relayoutCells() divides by this number.
    return std::max(1, availableWidth / kListColumnWidth);
}

} // namespace catalogue

// Joins the search keys of the titles into one string on the first search. searchStarts_ gets one
// element more than there are entries, so entry i lies between searchStarts_[i] and
// searchStarts_[i + 1]. Keys "ab", "" and "cde" give 0, 2, 2, 5; the empty key has equal ends.
// Later calls return at once, so titles must not change after the first search.
void CatalogueEntries::makeSearchKeys() const
{
    if (keysMade_)
        return;
    const int count = size();
    searchStarts_.reserve(std::size_t(count) + 1);
    for (int i = 0; i < count; ++i) {
        searchStarts_.push_back(std::uint32_t(searchText_.size()));
        searchText_ += searchKey(title(i)).toStdU16String();
    }
    searchStarts_.push_back(std::uint32_t(searchText_.size()));
    keysMade_ = true;
}

// Needs makeSearchKeys() to have run and an index within the entries. The view points into
// searchText_ and copies nothing.
std::u16string_view CatalogueEntries::searchKeyOf(int index) const
{
    const std::uint32_t start = searchStarts_[std::size_t(index)];
    return std::u16string_view(searchText_).substr(start, searchStarts_[std::size_t(index) + 1] - start);
}

bool CatalogueEntries::matches(int index, QStringView key) const
{
    if (key.isEmpty())
        return true;
    makeSearchKeys();
    return searchKeyOf(index).find(std::u16string_view(key.utf16(), std::size_t(key.size()))) != std::u16string_view::npos;
}

// Returns one flag per entry, in entry order, with the same answer matches() gives for that entry.
// An empty key passes everything without building the search keys.
std::vector<char> CatalogueEntries::matchAll(QStringView key) const
{
    const int count = size();
    if (key.isEmpty())
        return std::vector<char>(std::size_t(count), 1);
    makeSearchKeys();
    std::vector<char> passing(std::size_t(count), 0);
    // One pass over all keys end to end: the first letter is found by Qt's
    // vectorised search, the rest compared in place; a hit that runs into
    // the next key does not count, and after a real hit the search goes on
    // at the next key.
    const QStringView all(searchText_.data(), qsizetype(searchText_.size()));
    const QChar first = key.front();
    const QStringView rest = key.sliced(1);
    qsizetype from = 0;
    int entry = 0;
    while (entry < count) {
        const qsizetype at = all.indexOf(first, from);
        if (at < 0)
            break;
        // Moves on to the entry that contains the hit, passing over empty keys as well. The last
        // offset is the length of the whole text and a hit lies before it, so this stops before
        // entry reaches count.
        while (qsizetype(searchStarts_[std::size_t(entry) + 1]) <= at)
            ++entry;
        const qsizetype end = qsizetype(searchStarts_[std::size_t(entry) + 1]);
        // The end is tested first, which also keeps the slice inside the text. Keys "anna" and
        // "ban" are joined as "annaban"; a search for "ab" finds its first letter at 3, but 3 + 2
        // is past the end at 4, so the match across the border is refused.
        if (at + key.size() <= end && all.sliced(at + 1, rest.size()) == rest) {
            passing[std::size_t(entry)] = 1;
            from = end;
        } else {
            from = at + 1;
        }
    }
    return passing;
}

// Runs make() only the first time a sort key is asked for. Later calls return the kept order
// whatever make they bring, so one sort key must stand for one order.
const std::vector<int> &CatalogueEntries::order(const QString &sortKey,
                                                const std::function<std::vector<int>()> &make) const
{
    auto found = orders_.find(sortKey);
    if (found == orders_.end())
        found = orders_.emplace(sortKey, make()).first;
    return found->second;
}

// Returns the indices of the titles sorted by UTF-16 code units, not by the rules of a language:
// "Z" (0x5A) comes before "a" (0x61). Descending is the finished order reversed. Equal titles have
// no guaranteed order among themselves, as std::sort is not stable.
std::vector<int> codeUnitOrder(const std::vector<QStringView> &titles, bool descending)
{
    // The first eight code units packed into two numbers settle nearly
    // every comparison without reading the texts.
    struct Key {
        quint64 head;
        quint64 next;
        int index;
    };
    // Puts four code units into one number with the first in the highest bits, so comparing
    // numbers compares the letters from left to right. Places past the end count as 0: "ab"
    // becomes 0x0061006200000000 and sorts before "aba", which becomes 0x0061006200610000.
    auto pack = [](QStringView title, int from) {
        quint64 packed = 0;
        for (int c = from; c < from + 4; ++c)
            packed = (packed << 16) | (c < title.size() ? title[c].unicode() : 0);
        return packed;
    };
    std::vector<Key> keys;
    keys.reserve(titles.size());
    for (std::size_t i = 0; i < titles.size(); ++i)
        keys.push_back({pack(titles[i], 0), pack(titles[i], 4), int(i)});
    std::sort(keys.begin(), keys.end(), [&](const Key &a, const Key &b) {
        if (a.head != b.head)
            return a.head < b.head;
        if (a.next != b.next)
            return a.next < b.next;
        // Both numbers are equal here, so only the whole texts can tell the titles apart.
        const QStringView x = titles[std::size_t(a.index)];
        const QStringView y = titles[std::size_t(b.index)];
        return std::u16string_view(x.utf16(), std::size_t(x.size())) < std::u16string_view(y.utf16(), std::size_t(y.size()));
    });
    std::vector<int> order;
    order.reserve(keys.size());
    for (const Key &key : keys)
        order.push_back(key.index);
    if (descending)
        std::reverse(order.begin(), order.end());
    return order;
}

// --- model ---

CatalogueModel::CatalogueModel(QObject *parent) : QAbstractListModel(parent), pictures_(kPictureCacheBytes)
{
    fetch_ = [](QString url) { return NetworkImageLoader::shared().load(std::move(url)); };
}

CatalogueModel::~CatalogueModel() = default;

int CatalogueModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant CatalogueModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()) || !entries_)
        return {};
    // Rows are positions on screen and entries are positions in the catalogue. With rows_ holding
    // 5 and 2, row 1 shows entry 2.
    const int entry = rows_[std::size_t(index.row())];
    switch (role) {
    case IdRole:
        return entries_->id(entry);
    case ChosenRole:
        return chosen_.contains(entries_->id(entry));
    case EntryIndexRole:
        return entry;
    case Qt::AccessibleTextRole:
        // What a screen reader says for the card.
        return entries_->title(entry);
    case Qt::CheckStateRole:
        // Whether a screen reader hears the card as chosen.
        if (!choosing_)
            return {};
        return chosen_.contains(entries_->id(entry)) ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

// Replaces the catalogue and empties the rows, whose values counted into the old one; nothing
// shows until setRows() is called. Chosen ids and kept pictures stay, as they go by id and
// address. A load still running stores its picture but no longer has rows to repaint.
void CatalogueModel::setEntries(std::shared_ptr<const CatalogueEntries> entries)
{
    beginResetModel();
    entries_ = std::move(entries);
    rows_.clear();
    waiting_.clear();
    endResetModel();
}

// Takes the entry indices to show, in display order. They are not checked here and must lie within
// the current entries. The addresses stay in waiting_ with their row lists emptied, so a picture
// still loading gets its new rows from picture() instead of a second fetch.
void CatalogueModel::setRows(std::vector<int> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    // Rows that waited for a picture are other rows now.
    for (auto &rowsOfUrl : waiting_)
        rowsOfUrl.clear();
    endResetModel();
}

Qt::ItemFlags CatalogueModel::flags(const QModelIndex &index) const
{
    // Goes together with CheckStateRole in data(): cards are checkable and report a check state
    // only while choosing.
    Qt::ItemFlags flags = QAbstractListModel::flags(index);
    if (choosing_ && index.isValid())
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

void CatalogueModel::setChoosing(bool choosing)
{
    if (choosing == choosing_)
        return;
    choosing_ = choosing;
    // Without rows the last row would be -1 and the range invalid, hence the test.
    if (!rows_.empty())
        Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1), {Qt::CheckStateRole});
}

// The choice is held by id, not by row, so it survives a new search or sort. As a set it ignores
// order and duplicates: 3, 1, 3 equals 1, 3 and causes no repaint.
void CatalogueModel::setChosen(const QList<int> &ids)
{
    QSet<int> chosen(ids.begin(), ids.end());
    if (chosen == chosen_)
        return;
    chosen_ = std::move(chosen);
    if (!rows_.empty())
        Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1), {ChosenRole, Qt::CheckStateRole});
}

// The row is not checked here; callers must pass one below rowCount(), as the delegate does.
bool CatalogueModel::isChosen(int row) const
{
    return entries_ && chosen_.contains(entries_->id(rows_[std::size_t(row)]));
}

// Says what a card can show right now, without waiting, so painting may call it. A missing row or
// empty address gives the default state, a kept picture Loaded, and an address that failed before
// Failed without another try. Anything else is Loading, and the first request starts the fetch. A
// picture the cache has dropped is fetched again when next asked for.
CardPicture CatalogueModel::picture(int row)
{
    CardPicture picture;
    if (!entries_ || row < 0 || row >= int(rows_.size()))
        return picture;
    const QString url = entries_->imageUrl(rows_[std::size_t(row)]);
    if (url.isEmpty())
        return picture;
    if (const QImage *image = pictures_.object(url)) {
        picture.state = CardPicture::State::Loaded;
        // The copy shares its pixels with the kept image and stays valid if the cache later drops
        // that entry.
        picture.image = *image;
        return picture;
    }
    if (failed_.contains(url)) {
        picture.state = CardPicture::State::Failed;
        return picture;
    }
    picture.state = CardPicture::State::Loading;
    auto found = waiting_.find(url);
    if (found == waiting_.end()) {
        // The row is noted before the fetch starts. A load that completes at once takes the
        // address out of waiting_; noted afterwards, the address would stay there and its card
        // would remain in the loading state.
        waiting_.insert(url, QList<int>{row});
        fetch(url);
    } else if (!found->contains(row)) {
        found->append(row);
    }
    return picture;
}

// Loads one picture, shrinks it if it is large, stores it or marks the address as failed, then
// repaints the waiting rows. The model may be destroyed during either wait, so self is tested
// after both before a member is touched.
QCoro::Task<> CatalogueModel::fetch(QString url)
{
    QPointer<CatalogueModel> self(this);
    QImage image;
    try {
        image = co_await fetch_(url);
    } catch (...) {
        image = QImage();
    }
    if (!self)
        co_return;
    // A card never shows more than this; a catalogue of large pictures then
    // stays within the cache.
    if (std::min(image.width(), image.height()) > kMaxPictureSide) {
        // Captures the image and not the model, so the work off the thread does not depend on the
        // model still existing. Expanding brings the shorter side to the limit: were it 300, a
        // picture of 1200 by 600 would become 600 by 300 and could still cover a square card.
        std::function<QImage()> scale = [image] {
            return image.scaled(kMaxPictureSide, kMaxPictureSide, Qt::KeepAspectRatioByExpanding,
                                Qt::SmoothTransformation);
        };
        image = co_await pictureWorkOffThread(std::move(scale));
        if (!self)
            co_return;
    }
    // Taking the address out marks the load as over, so picture() can start a new one if the cache
    // drops the result.
    const QList<int> rows = waiting_.take(url);
    if (image.isNull()) {
        failed_.insert(url);
    } else {
        // Read before the image is moved from in the next statement.
        const qsizetype bytes = image.sizeInBytes();
        // The cache owns the new image and counts its bytes as cost. QCache deletes at once an
        // object that costs more than the whole cache, so the cost is capped at the limit and even
        // a very large picture is kept.
        pictures_.insert(url, new QImage(std::move(image)), int(std::min<qsizetype>(bytes, kPictureCacheBytes)));
    }
    for (int row : rows) {
        // Tested for each row because a slot connected to dataChanged may call setRows() while
        // this loop runs.
        if (row < int(rows_.size()))
            Q_EMIT dataChanged(index(row), index(row));
    }
}

// --- painting helpers ---

namespace cardpaint {

void icon(QPainter &p, const QRectF &box, const QString &path, const QColor &color)
{
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    p.drawImage(box, tintedSvg(path, box.size(), color, ratio));
}

namespace {

// Copies a card-sized image in strips of 64 lines: for taller blits the
// raster engine hands the work to a thread pool, and the hand-off costs
// more than it saves on images this small. The image (made at the device
// pixel ratio) goes onto whole device pixels, one image pixel on one device
// pixel: at 1.5x a logical position may fall between two device pixels,
// which would resample every strip and leave a seam where two meet.
void blit(QPainter &p, const QPointF &at, const QImage &image)
{
    constexpr int kStrip = 64;
    const QTransform world = p.worldTransform();
    // What maps the painter's base coordinates to device pixels.
    const QTransform base = world.inverted() * p.deviceTransform();
    const QTransform toDevice = world * base;
    // A rotated or sheared painter cannot be served by copying pixel to pixel, and the shift below
    // needs the inverse of base; both cases are drawn the ordinary way.
    if (toDevice.type() > QTransform::TxScale || !base.isInvertible()) {
        p.drawImage(QRectF(at, image.deviceIndependentSize()), image);
        return;
    }
    const QPointF corner = toDevice.map(at);
    p.save();
    // Multiplied by base, this leaves a plain shift to a whole device pixel, so the strips below
    // count in image pixels. At a scale of 1.5 the position (3, 0) maps to (4.5, 0) and is rounded
    // to (5, 0).
    p.setWorldTransform(QTransform::fromTranslate(std::round(corner.x()), std::round(corner.y())) * base.inverted());
    for (int y = 0; y < image.height(); y += kStrip) {
        // An image of 150 lines is copied in strips of 64, 64 and 22.
        const QRect strip(0, y, image.width(), std::min(kStrip, image.height() - y));
        p.drawImage(strip, image, strip);
    }
    p.restore();
}

// Rounded pictures made once per source and size and kept, so a paint
// only copies pixels: smooth scaling and clipping at every paint are slow.
QCache<QString, QImage> &pictureCache()
{
    static QCache<QString, QImage> cache(16 * 1024 * 1024);
    return cache;
}

// Hands back an image of its own rather than a pointer into the cache, which may delete the entry
// on a later insertion. Both share the same pixels. The cost is capped at the cache's size, or
// QCache would refuse a larger image.
QImage keep(const QString &key, QImage image)
{
    const qsizetype bytes = image.sizeInBytes();
    pictureCache().insert(key, new QImage(image), int(std::min<qsizetype>(bytes, 16 * 1024 * 1024)));
    return image;
}

QImage roundedCanvas(QSize pixels, qreal ratio)
{
    QImage canvas(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so the corners left unpainted must be cleared first. With
    // the ratio set, a painter on the canvas works in logical units: 150 pixels at 1.5 are 100
    // units.
    canvas.fill(Qt::transparent);
    canvas.setDevicePixelRatio(ratio);
    return canvas;
}

// The part of the image that covers the box, with rounded corners.
QImage roundedCover(const QImage &image, const QRectF &box, qreal radius, qreal ratio)
{
    // A box of 101 by 50 at a ratio of 1.5 becomes 152 by 75 pixels. A tiny box would round to 0
    // and give a null image, hence the lower bound.
    const QSize pixels = (box.size() * ratio).toSize().expandedTo(QSize(1, 1));
    // cacheKey() changes with the image's content, so another picture never meets an old entry.
    const QString key = QStringLiteral("cover|%1|%2x%3|%4").arg(image.cacheKey()).arg(pixels.width()).arg(pixels.height()).arg(radius);
    if (const QImage *found = pictureCache().object(key))
        return *found;
    // Rounding outwards to whole pixels can step over the picture's edge, where copy() would add
    // transparent pixels; the intersection prevents that.
    const QRect part = coverSourceRect(image.size(), box.size()).toAlignedRect().intersected(image.rect());
    const QImage scaled = image.copy(part).scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage canvas = roundedCanvas(pixels, ratio);
    QPainter p(&canvas);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), box.size()), radius, radius);
    p.setClipPath(path);
    p.drawImage(QRectF(QPointF(0, 0), box.size()), scaled);
    // The painter must be done with the canvas before it is moved from.
    p.end();
    return keep(key, std::move(canvas));
}

// A rounded placeholder, with the broken-image icon when failed.
QImage roundedPlaceholder(const QRectF &box, qreal radius, qreal ratio, bool failed, const QColor &color)
{
    const QSize pixels = (box.size() * ratio).toSize().expandedTo(QSize(1, 1));
    // The colour is part of the key, so a change of theme makes a new placeholder instead of
    // showing the old tint.
    const QString key = QStringLiteral("blank|%1x%2|%3|%4|%5").arg(pixels.width()).arg(pixels.height()).arg(radius).arg(failed).arg(color.rgba());
    if (const QImage *found = pictureCache().object(key))
        return *found;
    QImage canvas = roundedCanvas(pixels, ratio);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colorWithOpacity(color, failed ? 0.05 : 0.08));
    const QRectF area(QPointF(0, 0), box.size());
    p.drawRoundedRect(area, radius, radius);
    if (failed) {
        // Three fifths of the shorter side, but 32 at most: a box of 100 by 40 gets an icon of 24,
        // one of 200 by 90 an icon of 32.
        const qreal side = std::min<qreal>(32, std::min(area.width(), area.height()) * 0.6);
        QRectF iconBox(0, 0, side, side);
        iconBox.moveCenter(area.center());
        p.drawImage(iconBox, tintedSvg(QString::fromLatin1(assets::imageNotSupported), iconBox.size(), color, ratio));
    }
    p.end();
    return keep(key, std::move(canvas));
}

} // namespace

// Draws the picture's state into the box: the logo when there is no picture, the picture itself
// once loaded, otherwise a tinted placeholder. The position is rounded to whole logical units and
// blit() then settles it on device pixels.
void picture(QPainter &p, const QRectF &box, const CardPicture &picture, qreal radius)
{
    if (box.isEmpty())
        return;
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QColor color = WidgetColors::current().onSurface;
    const QPointF at(std::round(box.left()), std::round(box.top()));
    switch (picture.state) {
    case CardPicture::State::None:
        blit(p, at, roundedCover(logoImage(), box, radius, ratio));
        break;
    case CardPicture::State::Loaded:
        blit(p, at, roundedCover(picture.image, box, radius, ratio));
        break;
    case CardPicture::State::Loading:
    case CardPicture::State::Failed:
        blit(p, at, roundedPlaceholder(box, radius, ratio, picture.state == CardPicture::State::Failed, color));
        break;
    }
}

namespace {

// A card's name cut to its width, kept: typing in the search shows the same
// names again and again.
QString elidedLine(const QPainter &p, const QString &text, int width)
{
    static QCache<QString, QString> cache(4096);
    // Font, width and text together decide where the name is cut, so all three are in the key.
    // Entries are inserted at the default cost of one, which makes the cache's limit a number of
    // names.
    const QString key = p.font().key() + QLatin1Char('|') + QString::number(width) + QLatin1Char('|') + text;
    if (const QString *found = cache.object(key))
        return *found;
    QString shown = p.fontMetrics().elidedText(text, Qt::ElideRight, width);
    cache.insert(key, new QString(shown));
    return shown;
}

// The laid-out line of a left-to-right name in a left-to-right layout, kept
// with its glyphs: a repaint of the same cards only draws them.
const QStaticText *preparedLine(const QPainter &p, const QString &shown)
{
    // The returned pointer belongs to this cache and holds only until a later insertion drops its
    // entry, so it must be used at once and not stored.
    static QCache<QString, QStaticText> cache(2048);
    const QString key = p.font().key() + QLatin1Char('|') + shown;
    if (const QStaticText *found = cache.object(key))
        return found;
    auto *prepared = new QStaticText(shown);
    prepared->setTextFormat(Qt::PlainText);
    prepared->setPerformanceHint(QStaticText::AggressiveCaching);
    // Laid out for an untransformed painter, which is why line() comes here only when the
    // painter's transform is the identity.
    prepared->prepare(QTransform(), p.font());
    cache.insert(key, prepared);
    return prepared;
}

} // namespace

void line(QPainter &p, const QRectF &box, const QString &text, int flags)
{
    // In the text's own direction: a Spanish name keeps its ellipsis at its end.
    const QString shown = elidedLine(p, text, int(box.width()));
    const Qt::Alignment alignment(flags & (Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask));
    // Right-to-left layouts or names and transformed painters take the general route; the rest is
    // placed by hand below and reuses the kept glyphs.
    if (p.layoutDirection() != Qt::LeftToRight || paragraphDirection(shown) != Qt::LeftToRight ||
        !p.transform().isIdentity()) {
        drawShownLine(p, box, alignment, shown, p.layoutDirection());
        return;
    }
    const QStaticText *prepared = preparedLine(p, shown);
    const QSizeF size = prepared->size();
    // For a box from 10 to 110 and a name 40 wide, x is 10 at the left, 70 at the right and 40
    // when centred. Vertically the middle is the default, used unless top or bottom is asked for.
    qreal x = box.left();
    if (alignment & Qt::AlignRight)
        x = box.right() - size.width();
    else if (alignment & Qt::AlignHCenter)
        x = box.center().x() - size.width() / 2;
    qreal y = box.center().y() - size.height() / 2;
    if (alignment & Qt::AlignTop)
        y = box.top();
    else if (alignment & Qt::AlignBottom)
        y = box.bottom() - size.height();
    p.drawStaticText(QPointF(x, y), *prepared);
}

// Wraps the text into at most maxLines lines and places them as one block. maxLines must be at
// least 1, because the limit is found by reaching line maxLines - 1 and 0 would never reach it.
void lines(QPainter &p, const QRectF &box, const QString &text, int maxLines, Qt::Alignment align)
{
    const QFontMetricsF metrics(p.font());
    QTextLayout layout(text, p.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList shown;
    for (QTextLine textLine = layout.createLine(); textLine.isValid(); textLine = layout.createLine()) {
        textLine.setLineWidth(box.width());
        // The last permitted line takes the text from its start to the very end, not just what
        // would fit, so that eliding shows an ellipsis when more follows. simplified() turns line
        // breaks in that rest into spaces.
        if (int(shown.size()) == maxLines - 1) {
            shown.append(metrics.elidedText(text.mid(textLine.textStart()).simplified(), Qt::ElideRight, box.width()));
            break;
        }
        shown.append(text.mid(textLine.textStart(), textLine.textLength()).trimmed());
    }
    layout.endLayout();
    // Counts the lines really made, so a short text is centred or set at the bottom by its own
    // height.
    const qreal height = metrics.lineSpacing() * shown.size();
    qreal y = box.top();
    if (align & Qt::AlignVCenter)
        y = box.center().y() - height / 2;
    else if (align & Qt::AlignBottom)
        y = box.bottom() - height;
    for (const QString &text : shown) {
        drawShownLine(p, QRectF(box.left(), y, box.width(), metrics.lineSpacing()),
                      (align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, text, p.layoutDirection());
        y += metrics.lineSpacing();
    }
}

} // namespace cardpaint

// --- view ---

namespace {

constexpr qreal kCardRadius = 12;

// A card's ground: a soft shadow under it (raised this much), the surface
// and the tint over it. Made once per size and look and kept.
QImage cardGround(QSizeF size, int elevation, const QColor &surface, const QColor &tint, qreal ratio)
{
    constexpr int kBleed = 8; // room for the shadow around the card
    // A card of 100 by 60 at a ratio of 1.5 needs 116 by 76 units, or 174 by 114 pixels.
    const QSize pixels = ((size + QSizeF(2 * kBleed, 2 * kBleed)) * ratio).toSize();
    const QString key = QStringLiteral("ground|%1x%2|%3|%4|%5|%6")
                            .arg(pixels.width()).arg(pixels.height()).arg(elevation)
                            .arg(surface.rgba()).arg(tint.rgba()).arg(ratio);
    static QCache<QString, QImage> cache(4 * 1024 * 1024);
    if (const QImage *found = cache.object(key))
        return *found;
    QImage ground(pixels, QImage::Format_ARGB32_Premultiplied);
    ground.fill(Qt::transparent);
    ground.setDevicePixelRatio(ratio);
    QPainter p(&ground);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card(QPointF(kBleed, kBleed), size);
    p.setPen(Qt::NoPen);
    // Goes from the widest and faintest layer to the narrowest, so the overlap is darkest next to
    // the card. An elevation of 2 draws a spread of 1.2 with alpha 6, then 0.6 with alpha 9. The
    // layers reach further below the card than beside it; at elevation 8 that is 4.8, within the
    // bleed.
    for (int i = elevation; i >= 1; --i) {
        const qreal spread = i * 0.6;
        p.setBrush(QColor(0, 0, 0, 6 + 3 * (elevation - i)));
        p.drawRoundedRect(card.adjusted(-spread / 2, spread / 2, spread / 2, spread), kCardRadius + spread / 2,
                          kCardRadius + spread / 2);
    }
    // The surface under the tint, so a translucent tint reads the same on
    // every background.
    p.setBrush(surface);
    p.drawRoundedRect(card, kCardRadius, kCardRadius);
    p.setBrush(tint);
    p.drawRoundedRect(card, kCardRadius, kCardRadius);
    p.end();
    const qsizetype bytes = ground.sizeInBytes();
    cache.insert(key, new QImage(ground), int(std::min<qsizetype>(bytes, 4 * 1024 * 1024)));
    return ground;
}

// Must equal kBleed in cardGround(): the delegate moves the image up and left by this much, so
// that the card inside it lands on the cell's card.
constexpr int kGroundBleed = 8;

} // namespace

// Paints one cell: the ground, then the content through the cards object, then the keyboard's
// mark. The cards object is only pointed to, so it must outlive the view.
class CatalogueView::Delegate : public QStyledItemDelegate {
public:
    Delegate(CatalogueView *view, const CatalogueCards *cards) : QStyledItemDelegate(view), view_(view), cards_(cards) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return view_->gridSize(); }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        auto *model = view_->model_;
        const int row = index.row();
        if (row < 0 || row >= model->rowCount())
            return;
        const AppTheme &theme = currentTheme();
        const bool chosen = model->isChosen(row);
        const QRectF card = cardRect(option.rect);
        p->save();
        p->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
        const qreal ratio = p->device() ? p->device()->devicePixelRatioF() : 1.0;
        cardpaint::blit(*p, card.topLeft() - QPointF(kGroundBleed, kGroundBleed),
             cardGround(card.size(), chosen ? 8 : 2, theme.scheme.surface,
                                chosen ? theme.hintColor : theme.focusColor, ratio));
        p->setPen(theme.scheme.onSurface);
        CardPaint paint;
        paint.painter = p;
        paint.box = card;
        paint.row = row;
        paint.entry = model->entryIndex(row);
        paint.chosen = chosen;
        // This request is what starts the loading, so a card's picture is fetched once the card
        // comes to be painted.
        paint.picture = model->picture(row);
        if (view_->layout_ == Layout::Grid)
            cards_->paintGridCard(paint);
        else
            cards_->paintListCard(paint);
        // Undoes whatever the cards object changed on the painter before the focus mark is drawn.
        p->restore();
        // The keyboard's card, around it in the cell's margin.
        if (view_->hasFocus() && view_->currentRow() == row) {
            // One unit short of the margin keeps the outline inside the cell. The radius grows by
            // the same amount, so the outline's corners run parallel to the card's.
            const qreal out = kCardMargin - 1;
            paintFocusMark(*p, card.adjusted(-out, -out, out, out), kCardRadius + out);
        }
    }

private:
    CatalogueView *view_;
    const CatalogueCards *cards_;
};

CatalogueView::CatalogueView(CatalogueModel *model, const CatalogueCards *cards, QWidget *parent)
    : QListView(parent), model_(model)
{
    setObjectName(QStringLiteral("catalogueView"));
    setModel(model);
    setItemDelegate(new Delegate(this, cards));
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setMovement(QListView::Static);
    // Chosen cards are kept by id in the model; the view's current index only marks the keyboard's
    // card.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Always there, so the cells' width never makes it come and go.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setStyleSheet(QStringLiteral("QListView#catalogueView { background: transparent; border: none; }"));
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            Q_EMIT cardTapped(index.row());
    });
    relayoutCells();
}

void CatalogueView::setLayoutKind(Layout layout)
{
    layout_ = layout;
    relayoutCells();
}

// Ratios are width to height of the whole cell, margins included, and must be above zero because
// the height is found by dividing by them.
void CatalogueView::setAspectRatios(qreal grid, qreal list)
{
    gridAspect_ = grid;
    listAspect_ = list;
    relayoutCells();
}

QRectF CatalogueView::cardRect(const QRectF &cell)
{
    return cell.adjusted(kCardMargin, kCardMargin, -kCardMargin, -kCardMargin);
}

// Works out the columns and the cell size from the current widths. The grid counts columns by the
// window and the list by the viewport, but both share out the viewport's width. With 801 units, 8
// columns and a ratio of 0.8, a cell is 100 wide and 125 high, and a scroll step is 31.
void CatalogueView::relayoutCells()
{
    const int available = viewport()->width();
    columns_ = layout_ == Layout::Grid ? catalogue::gridColumns(window()->width())
                                       : catalogue::listColumns(available);
    // A row must be narrower than the viewport, or the view wraps one cell
    // early.
    const int width = std::max(1, (available - 1) / columns_);
    const qreal aspect = layout_ == Layout::Grid ? gridAspect_ : listAspect_;
    const int height = std::max(1, int(std::lround(width / aspect)));
    const QSize cell(width, height);
    // Setting the grid size makes the view lay out its items again, so an unchanged size is left
    // alone.
    if (cell != gridSize())
        setGridSize(cell);
    verticalScrollBar()->setSingleStep(std::max(8, height / 4));
}

void CatalogueView::resizeEvent(QResizeEvent *event)
{
    // The new cell size must be in place before the base class lays the items out for the new
    // width.
    relayoutCells();
    QListView::resizeEvent(event);
}

bool CatalogueView::event(QEvent *event)
{
    // The window can differ from the one at construction, so the filter goes onto whichever window
    // holds the view now. Installing it again on the same window does not make it run twice.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        // The grid follows the window's width, which may change alone.
        if (QWidget *top = window(); top != this)
            top->installEventFilter(this);
        relayoutCells();
    }
    return QListView::event(event);
}

bool CatalogueView::eventFilter(QObject *watched, QEvent *event)
{
    // A window the view has left may still send its events here, so only the present one counts.
    // The list depends on the viewport alone, which resizeEvent() covers.
    if (watched == window() && event->type() == QEvent::Resize && layout_ == Layout::Grid)
        relayoutCells();
    return QListView::eventFilter(watched, event);
}

int CatalogueView::currentRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Moves the current card or taps it. A key held with a modifier other than the keypad's goes to
// the base class. The cases only propose a target, which is checked against the range at the end,
// so Up on the first line or Left on the first card stays put.
void CatalogueView::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QListView::keyPressEvent(event);
        return;
    }
    const int count = model_->rowCount();
    const int row = currentRow();
    // In a right-to-left layout the next card lies to the left, so the two arrow keys swap
    // direction.
    const int step = isRightToLeft() ? -1 : 1;
    int target = row;
    switch (event->key()) {
    case Qt::Key_Right:
        target = row + step;
        break;
    case Qt::Key_Left:
        target = row - step;
        break;
    case Qt::Key_Up:
        target = row - columns_;
        break;
    // With 4 columns and 10 cards, Down from row 7 aims at 11 and lands on 9. From row 8, already
    // on the last line, it stays.
    case Qt::Key_Down:
        // Onto the last card when the next line ends before this column.
        target = row / columns_ < (count - 1) / columns_ ? std::min(row + columns_, count - 1) : row;
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = count - 1;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        event->accept();
        // A held key taps once; its repeats are accepted above but do nothing.
        if (row >= 0 && !event->isAutoRepeat())
            Q_EMIT cardTapped(row);
        return;
    default:
        QListView::keyPressEvent(event);
        return;
    }
    // Accepted even when the card does not change, so a key at the edge does not travel on to the
    // parent widget.
    event->accept();
    if (count == 0)
        return;
    // Without a current card the first movement key goes to the first card, whichever key it is,
    // End included.
    if (row < 0)
        target = 0;
    if (target >= 0 && target < count && target != row)
        setCurrentIndex(model_->index(target));
}

void CatalogueView::keyboardSearch(const QString &)
{
    // Typed letters belong to the search field, not to a jump between cards.
}

void CatalogueView::focusInEvent(QFocusEvent *event)
{
    QListView::focusInEvent(event);
    // The whole viewport is repainted because the mark may surround either a card or the viewport
    // itself.
    viewport()->update();
}

void CatalogueView::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    // With no current card there is nothing for the delegate to mark, so the focus is shown around
    // the whole viewport, over the cards already painted.
    if (hasFocus() && !currentIndex().isValid()) {
        QPainter p(viewport());
        paintFocusMark(p, QRectF(viewport()->rect()), 4);
    }
}

void CatalogueView::focusOutEvent(QFocusEvent *event)
{
    QListView::focusOutEvent(event);
    viewport()->update();
}

void CatalogueView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    // Repaints everything, since the first current card also has to remove the mark around the
    // viewport.
    viewport()->update();
}

} // namespace trevalo
