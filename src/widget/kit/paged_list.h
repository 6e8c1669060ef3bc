#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace trevalo {

class PageScaffold;

// How the cards stand: a column count from the width of the whole window,
// and each cell either of a fixed shape or as high as the tallest card of
// its row.
struct PagedListLayout {
    std::function<int(int windowWidth)> columns; // held at 1 or more; none: 1
    qreal cellAspect = 0;                        // width / height; 0: the cards' own height
    int spacing = 4;
};

// A list that loads its items a page at a time: page 1 under a centred
// spinner, the next page when scrolled to within `nearEndPx` of the end,
// and more pages while the cards do not fill the view (or fewer than
// `minimumItems` are loaded). Every load is numbered: a reply of an older
// reload, or of a next-page load started before the latest reload, is
// dropped. While more pages exist (or, by option, while the next one
// loads) a spinner row follows the last card.
//
// The typed form is PagedList<T> below; this part holds the paging state,
// the layout and the scrolling.
class PagedListCore : public QWidget {
    Q_OBJECT
public:
    struct Options {
        int nearEndPx = 200;
        int minimumItems = 0;
        // A failed page 1 empties the list (else what was shown stays).
        bool emptyOnFirstPageFailure = true;
        // A failed next page ends the paging until the next reload (else the
        // next scroll near the end tries again).
        bool stopOnNextPageFailure = true;
        // Under the last card once no page remains; none: nothing there.
        std::function<QString()> endText;
        // In place of the cards when there is no item; none: an empty list.
        std::function<QString()> emptyText;
        // Both texts are in the outline-variant colour, at these sizes.
        int emptyTextPx = 16;
        int endTextPx = 14;
        // The spinner row after the last card shows only while a next page
        // loads (else whenever more pages exist).
        bool spinnerOnlyWhileLoadingMore = false;
    };

    bool isLoading() const { return loading_; }
    bool isLoadingMore() const { return loadingMore_; }
    bool hasMore() const { return hasMore_; }
    int currentPage() const { return currentPage_; }
    // The last total a page reported (0 before any, and after a failed page 1).
    qint64 total() const { return total_; }
    int count() const { return int(cards_.size()); }
    // The card of an item, in the order loaded.
    QWidget *card(int index) const;
    int columnCount() const { return columns_; }
    QScrollArea *scrollArea() const { return scroll_; }
    // The spinner row under the cards (see Options).
    QWidget *moreSpinner() const { return moreSpinner_; }

    void setLayoutRule(PagedListLayout layout);
    const PagedListLayout &layoutRule() const { return layout_; }

    // Page 1 again; completes once it is shown (or dropped).
    QCoro::Task<> reload();
    // The next page, unless one is loading or none remains.
    QCoro::Task<> loadMore();
    // Starts a reload without waiting for it.
    void startReload();

    // The reload button at the end of the page's title bar, F5 on the page
    // and a pull of the list past its top; all run `reload` (by default
    // startReload).
    QToolButton *addReloadAction(PageScaffold *page, std::function<void()> reload = {});

Q_SIGNALS:
    // A page was shown (page 1 or a next one) or page 1 failed.
    void pageShown();
    void loadingChanged();

protected:
    struct Fetched {
        int count = 0;
        bool hasMore = false;
        std::optional<qint64> total;
        // Takes the fetched items into the list (replacing or appending).
        std::function<void(bool replace)> commit;
    };

    PagedListCore(PagedListLayout layout, Options options, QWidget *parent);
    // Rebuilds every card (a card factory changed).
    void rebuildCards();

    virtual QCoro::Task<Fetched> fetchPage(int page) = 0;
    virtual QWidget *makeCard(int index, QWidget *parent) = 0;
    virtual void clearItems() = 0;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void addCards(int from, int added);
    void relayout();
    void layOut();
    void updateView();
    void scheduleFillCheck();
    void fillCheck();
    void onScroll();
    bool nearEnd() const;
    int windowWidth() const;

    PagedListLayout layout_;
    Options options_;
    int serial_ = 0;
    bool loading_ = true;
    bool loadingMore_ = false;
    bool hasMore_ = true;
    int currentPage_ = 1;
    qint64 total_ = 0;
    int columns_ = 1;
    bool laying_ = false;
    bool layoutAgain_ = false;
    bool fillCheckQueued_ = false;

    QStackedWidget *stack_;
    QWidget *spinnerView_;
    QScrollArea *scroll_;
    QWidget *content_;
    QLabel *emptyLabel_;
    QWidget *moreSpinner_;
    QLabel *endLabel_;
    std::vector<QWidget *> cards_;
    QPointer<QWidget> watchedWindow_;
};

// The typed list: `fetch` asks for one page (1 and up) and says whether
// another follows; `cards` makes the card of an item. The fetch runs with
// a copy of the function, so its captures stay alive while it waits.
template <typename T>
class PagedList : public PagedListCore {
public:
    struct Page {
        std::vector<T> items;
        bool hasMore = false;
        std::optional<qint64> total; // none: the total stays
    };
    using Fetch = std::function<QCoro::Task<Page>(int page)>;
    using CardFactory = std::function<QWidget *(const T &item, QWidget *parent)>;

    PagedList(Fetch fetch, CardFactory cards, PagedListLayout layout, Options options, QWidget *parent = nullptr)
        : PagedListCore(std::move(layout), std::move(options), parent), fetch_(std::move(fetch)),
          cards_(std::move(cards))
    {
    }

    const std::vector<T> &items() const { return items_; }

    void setCardFactory(CardFactory cards)
    {
        cards_ = std::move(cards);
        rebuildCards();
    }

protected:
    QCoro::Task<Fetched> fetchPage(int page) override
    {
        const Fetch fetch = fetch_;
        Page fetched = co_await fetch(page);
        auto items = std::make_shared<std::vector<T>>(std::move(fetched.items));
        Fetched result;
        result.count = int(items->size());
        result.hasMore = fetched.hasMore;
        result.total = fetched.total;
        // Run only by a list that still exists.
        result.commit = [this, items](bool replace) {
            if (replace)
                items_.clear();
            items_.insert(items_.end(), std::make_move_iterator(items->begin()),
                          std::make_move_iterator(items->end()));
        };
        co_return result;
    }

    QWidget *makeCard(int index, QWidget *parent) override { return cards_(items_.at(std::size_t(index)), parent); }
    void clearItems() override { items_.clear(); }

private:
    Fetch fetch_;
    CardFactory cards_;
    std::vector<T> items_;
};

// The search of a list page's title bar: the search button turns the title
// into an emptied field with focus and a clear button, and the actions into
// apply and close. Apply (or Enter) reports the field's text trimmed; close
// brings the title back and reports the empty text. The clear button only
// empties the field.
class TitleSearch : public QObject {
    Q_OBJECT
public:
    // The actions widget goes into the page's title bar (addAction).
    explicit TitleSearch(PageScaffold *page);

    QWidget *actions() const { return actions_; }
    QLineEdit *field() const { return field_; }
    QToolButton *searchButton() const { return search_; }
    QToolButton *applyButton() const { return apply_; }
    QToolButton *closeButton() const { return close_; }
    bool isSearching() const { return searching_; }
    // Each change of the text puts the caret at its end (the default), or
    // leaves it where the user typed.
    void setCaretKeptAtEnd(bool kept) { caretKeptAtEnd_ = kept; }

    void start();
    void apply();
    void stop();

Q_SIGNALS:
    // Apply or close: the new applied text.
    void applied(const QString &text);

private:
    void showState();

    QPointer<PageScaffold> page_;
    QWidget *actions_;
    QLineEdit *field_;
    QToolButton *search_;
    QToolButton *apply_;
    QToolButton *close_;
    bool searching_ = false;
    bool caretKeptAtEnd_ = true;
    QString applied_;
};

} // namespace trevalo
