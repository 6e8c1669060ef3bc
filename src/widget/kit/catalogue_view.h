#pragma once

#include <QAbstractListModel>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QListView>
#include <QSet>
#include <QString>
#include <QStyledItemDelegate>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QPainter;

namespace trevalo {

namespace catalogue {
// The grid shows 8 columns from this window width on, 4 in narrower ones.
inline constexpr int kWideWindow = 760;
// The list fits one column per this many pixels of its own width.
inline constexpr int kListColumnWidth = 300;

int gridColumns(int windowWidth);
// Never fewer than one.
int listColumns(int availableWidth);
} // namespace catalogue

// What the kit reads of one catalogue's entries, copied from the
// process-wide list. The search keys (lower-case, accent-free titles) and
// the sorted orders are made once for the copy, at their first use.
class CatalogueEntries {
public:
    virtual ~CatalogueEntries() = default;

    virtual int size() const = 0;
    virtual int id(int index) const = 0;
    virtual QString imageUrl(int index) const = 0;
    virtual QString title(int index) const = 0;

    // Whether the entry's title holds the key (made by searchKey); an empty
    // key lets every entry pass. The titles' search keys are made at the
    // first search, once for the copy.
    bool matches(int index, QStringView key) const;
    // matches() for every entry, in the copy's order.
    std::vector<char> matchAll(QStringView key) const;

    // The copy's order for a sort key, made by `make` at its first use and
    // kept with the copy.
    const std::vector<int> &order(const QString &sortKey, const std::function<std::vector<int>()> &make) const;

private:
    void makeSearchKeys() const;
    std::u16string_view searchKeyOf(int index) const;

    // All search keys in one buffer, so a search reads memory in order.
    mutable std::u16string searchText_;
    mutable std::vector<std::uint32_t> searchStarts_; // size() + 1 offsets
    mutable bool keysMade_ = false;
    mutable std::map<QString, std::vector<int>> orders_;
};

// The copy of a catalogue as a page took it, with how to read an entry's
// id, picture address and title.
template <typename Entry>
class EntrySnapshot final : public CatalogueEntries {
public:
    struct Fields {
        std::function<int(const Entry &)> id;
        std::function<QString(const Entry &)> imageUrl;
        std::function<QString(const Entry &)> title;
    };

    EntrySnapshot(std::vector<Entry> entries, Fields fields);

    int size() const override { return int(entries_.size()); }
    int id(int index) const override { return fields_.id(entries_[std::size_t(index)]); }
    QString imageUrl(int index) const override { return fields_.imageUrl(entries_[std::size_t(index)]); }
    QString title(int index) const override { return fields_.title(entries_[std::size_t(index)]); }

    const Entry &at(int index) const { return entries_[std::size_t(index)]; }
    const std::vector<Entry> &entries() const { return entries_; }
    // Copies of the entries at these indexes, in that order.
    std::vector<Entry> pick(const std::vector<int> &indexes) const;

private:
    std::vector<Entry> entries_;
    Fields fields_;
};

template <typename Entry>
EntrySnapshot<Entry>::EntrySnapshot(std::vector<Entry> entries, Fields fields)
    : entries_(std::move(entries)), fields_(std::move(fields))
{
}

template <typename Entry>
std::vector<Entry> EntrySnapshot<Entry>::pick(const std::vector<int> &indexes) const
{
    std::vector<Entry> picked;
    picked.reserve(indexes.size());
    for (int index : indexes)
        picked.push_back(entries_[std::size_t(index)]);
    return picked;
}

// The order of titles by UTF-16 code unit, exactly as stored (capitals
// before lower case, accented initials after plain ones): indexes into
// titles, ascending or descending. Ties keep no particular order.
std::vector<int> codeUnitOrder(const std::vector<QStringView> &titles, bool descending);

// The copy of the process-wide list made at the last opening, given again
// while that list still holds the same entries (`same` compares two; texts
// compare by their shared data), so reopening a page neither copies nor
// sorts again. A download replaces every entry, so it makes a new copy.
template <typename Entry>
class SnapshotCache {
public:
    using Same = std::function<bool(const Entry &, const Entry &)>;
    using Make = std::function<std::shared_ptr<const EntrySnapshot<Entry>>(std::vector<Entry>)>;

    std::shared_ptr<const EntrySnapshot<Entry>> get(const std::vector<Entry> &list, const Same &same, const Make &make)
    {
        if (!snapshot_ || !std::equal(list.begin(), list.end(), snapshot_->entries().begin(), snapshot_->entries().end(), same))
            snapshot_ = make(list);
        return snapshot_;
    }

private:
    std::shared_ptr<const EntrySnapshot<Entry>> snapshot_;
};

// Whether two texts share their data (a copy of the same text).
inline bool sameText(const QString &a, const QString &b)
{
    return a.constData() == b.constData() && a.size() == b.size();
}

// How a card's picture stands when it is painted.
struct CardPicture {
    enum class State { None, Loading, Loaded, Failed };
    State state = State::None; // None: no address, the logo stands in
    QImage image;              // set when Loaded
};

// The shown rows of a catalogue copy: indexes into it, in the order shown,
// the chosen ids and the pictures fetched for the cards. Pictures are asked
// for when a card first paints; a small cache keeps the recent ones and a
// row repaints when its picture arrives.
class CatalogueModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, ChosenRole, EntryIndexRole };

    explicit CatalogueModel(QObject *parent = nullptr);
    ~CatalogueModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    void setEntries(std::shared_ptr<const CatalogueEntries> entries);
    const CatalogueEntries *entries() const { return entries_.get(); }
    void setRows(std::vector<int> rows);
    const std::vector<int> &rows() const { return rows_; }
    int entryIndex(int row) const { return rows_[std::size_t(row)]; }

    void setChosen(const QList<int> &ids);
    bool isChosen(int row) const;
    // While the cards are being chosen, each is read as checked or not.
    void setChoosing(bool choosing);
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The row's picture; the first call for an address starts its fetch.
    CardPicture picture(int row);
    // Fetches pictures through this function (the shared loader by default).
    using PictureFetch = std::function<QCoro::Task<QImage>(QString url)>;
    void setPictureFetch(PictureFetch fetch) { fetch_ = std::move(fetch); }

    static constexpr int kPictureCacheBytes = 24 * 1024 * 1024;
    // A larger picture is kept scaled down to this many pixels on its
    // shorter side, still more than a card shows at 2x.
    static constexpr int kMaxPictureSide = 640;

private:
    QCoro::Task<> fetch(QString url);

    std::shared_ptr<const CatalogueEntries> entries_;
    std::vector<int> rows_;
    QSet<int> chosen_;
    bool choosing_ = false;
    QCache<QString, QImage> pictures_;
    QSet<QString> failed_;
    QHash<QString, QList<int>> waiting_; // address -> rows that asked for it
    PictureFetch fetch_;
};

// Paints the inside of one card; the kit paints its ground, shadow and
// chosen mark.
struct CardPaint {
    QPainter *painter = nullptr;
    QRectF box;      // the card, inside its margin
    int row = 0;     // in the shown rows
    int entry = 0;   // index into the catalogue copy
    bool chosen = false;
    CardPicture picture;
};

class CatalogueCards {
public:
    virtual ~CatalogueCards() = default;
    virtual void paintGridCard(const CardPaint &card) const = 0;
    virtual void paintListCard(const CardPaint &card) const = 0;
};

// Helpers for card painters.
namespace cardpaint {
// The picture covering the box with rounded corners: the logo when there is
// no address, a placeholder while loading, the broken-image icon on failure.
void picture(QPainter &p, const QRectF &box, const CardPicture &picture, qreal radius);
// One line, cut with an ellipsis; flags as QPainter::drawText.
void line(QPainter &p, const QRectF &box, const QString &text, int flags = Qt::AlignLeft | Qt::AlignVCenter);
// An SVG asset tinted in one colour, kept in a small cache.
void icon(QPainter &p, const QRectF &box, const QString &path, const QColor &color);
// At most maxLines lines, the last cut with an ellipsis.
void lines(QPainter &p, const QRectF &box, const QString &text, int maxLines, Qt::Alignment align);
} // namespace cardpaint

// The grid or the list of catalogue cards.
class CatalogueView : public QListView {
    Q_OBJECT
public:
    enum class Layout { Grid, List };

    CatalogueView(CatalogueModel *model, const CatalogueCards *cards, QWidget *parent = nullptr);

    void setLayoutKind(Layout layout);
    Layout layoutKind() const { return layout_; }
    // Width to height of a cell in each layout.
    void setAspectRatios(qreal grid, qreal list);
    int columns() const { return columns_; }
    QSize cellSize() const { return gridSize(); }
    // The card's rectangle inside its cell.
    static QRectF cardRect(const QRectF &cell);
    // Cell geometry follows the window and the view's width.
    void relayoutCells();

    static constexpr int kCardMargin = 4;

    // The row the keyboard is on; -1 when none.
    int currentRow() const;

Q_SIGNALS:
    // A card was clicked, or Enter or Space pressed on the current one: its
    // row in the model.
    void cardTapped(int row);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // One Tab stop for the whole view: the arrows move between the cards
    // (Left and Right along the line of reading), Home and End go to the
    // first and last, Enter and Space tap the current card.
    void keyPressEvent(QKeyEvent *event) override;
    void keyboardSearch(const QString &search) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // With no current card (an empty list), the ring goes round the view.
    void paintEvent(QPaintEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    class Delegate;

    CatalogueModel *model_;
    Layout layout_ = Layout::Grid;
    qreal gridAspect_ = 0.7;
    qreal listAspect_ = 4.0;
    int columns_ = 4;
};

} // namespace trevalo
