/*
 * Shows a list of cards that is fetched page by page and laid out in rows of one or more columns,
 * and offers a search in a page's title bar. reload() fetches page 1 and replaces the cards, while
 * loadMore() appends the next page when scrolling nears the end or fillCheck() finds too little
 * shown. Both are coroutines that share the loading flags and serial_, by which a reload overrides
 * a fetch still under way. After a change the cards are placed by relayout(), and updateView()
 * picks the spinner, the list or the empty note. TitleSearch swaps the page title for a field and
 * reports the search text through its applied signal.
 */
#include "widget/kit/paged_list.h"

#include "controller/detached.h"
#include "controller/global_variables.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/circular_progress.h"
#include "widget/kit/language_follower.h"
#include "widget/kit/page_scaffold.h"
#include "widget/kit/pull_to_refresh.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

namespace trevalo {

namespace {

constexpr int kSpinnerRowHeight = 56;

// The holder becomes the parent of inner, so a caller can pass a fresh widget and keep just the
// holder. Equal stretches on both sides hold it in the middle.
QWidget *centred(QWidget *inner, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    inner->setParent(holder);
    layout->addWidget(inner, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return holder;
}

} // namespace

PagedListCore::PagedListCore(PagedListLayout layout, Options options, QWidget *parent)
    : QWidget(parent), layout_(std::move(layout)), options_(std::move(options))
{
    setObjectName(QStringLiteral("pagedList"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    column->addWidget(stack_);

    spinnerView_ = centred(new CircularProgress(nullptr, 36), stack_);
    spinnerView_->setObjectName(QStringLiteral("pagedListSpinner"));
    stack_->addWidget(spinnerView_);

    scroll_ = new QScrollArea(stack_);
    scroll_->setObjectName(QStringLiteral("pagedListScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // layOut() sizes the content itself, to the viewport's width and the height of the rows; a
    // resizable widget would have its size set by the scroll area.
    scroll_->setWidgetResizable(false);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("pagedListContent"));
    scroll_->setWidget(content_);
    // The viewport is watched because its width also changes when the vertical scroll bar comes or
    // goes, and the cards are fitted to that width.
    scroll_->viewport()->installEventFilter(this);
    // A card whose height changes (expanded, collapsed) asks its parent for
    // a new layout.
    content_->installEventFilter(this);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &PagedListCore::onScroll);
    stack_->addWidget(scroll_);

    emptyLabel_ = new QLabel(stack_);
    emptyLabel_->setObjectName(QStringLiteral("pagedListEmpty"));
    emptyLabel_->setTextFormat(Qt::PlainText);
    emptyLabel_->setAlignment(Qt::AlignCenter);
    emptyLabel_->setWordWrap(true);
    emptyLabel_->setStyleSheet(QStringLiteral("font-size: %1px;").arg(options_.emptyTextPx));
    stack_->addWidget(emptyLabel_);

    // The spinner and the end note are children of the content, so they scroll with the cards;
    // layOut() places them below the last row.
    moreSpinner_ = centred(new CircularProgress(nullptr, 24), content_);
    moreSpinner_->setObjectName(QStringLiteral("pagedListMoreSpinner"));
    moreSpinner_->hide();
    endLabel_ = new QLabel(content_);
    endLabel_->setObjectName(QStringLiteral("pagedListEnd"));
    endLabel_->setTextFormat(Qt::PlainText);
    endLabel_->setAlignment(Qt::AlignCenter);
    endLabel_->setContentsMargins(0, 16, 0, 16);
    endLabel_->setStyleSheet(QStringLiteral("font-size: %1px;").arg(options_.endTextPx));
    endLabel_->hide();

    updateView();
    // In another language the cards are made again and the notes say it
    // anew; a downloaded catalogue shows its entries on the cards.
    whenLanguageChanges(this, [this] {
        rebuildCards();
        updateView();
    });
    if (CatalogueEvents *catalogues = CatalogueEvents::instance())
        connect(catalogues, &CatalogueEvents::replaced, this, &PagedListCore::rebuildCards);
}

QWidget *PagedListCore::card(int index) const
{
    return index >= 0 && index < count() ? cards_.at(std::size_t(index)) : nullptr;
}

void PagedListCore::setLayoutRule(PagedListLayout layout)
{
    layout_ = std::move(layout);
    relayout();
    // More columns make fewer rows, which can leave the view unfilled and call for another page.
    scheduleFillCheck();
}

void PagedListCore::startReload()
{
    startDetached(reload(), "Loading a list");
}

// The old cards stay in place behind the spinner until the answer is in, so a failed reload can
// show them again unless the options ask for an empty list.
QCoro::Task<> PagedListCore::reload()
{
    QPointer<PagedListCore> self(this);
    // Marks older fetches as outdated. If serial_ was 3 it is now 4, and a fetch that began at 3
    // finds the difference after its await and returns without touching the list.
    const int serial = ++serial_;
    loading_ = true;
    // An overtaken loadMore() returns before it clears this flag, so it is cleared here; left set,
    // it would block later pages.
    loadingMore_ = false;
    updateView();
    Q_EMIT loadingChanged();

    Fetched fetched;
    bool ok = true;
    try {
        fetched = co_await fetchPage(1);
    } catch (const std::exception &e) {
        ok = false;
        qWarning("Loading page 1 failed: %s", e.what());
    } catch (...) {
        ok = false;
    }
    // The list may have been destroyed during the await, so self is tested before the member
    // serial_ is read.
    if (!self || serial != serial_)
        co_return;

    loading_ = false;
    if (ok || options_.emptyOnFirstPageFailure) {
        for (QWidget *card : cards_) {
            // Deleted later: the card may be the one whose action asked for this.
            card->hide();
            card->deleteLater();
        }
        cards_.clear();
        clearItems();
        currentPage_ = 1;
        if (ok) {
            fetched.commit(true);
            hasMore_ = fetched.hasMore;
            // A page that brings no total leaves the last known one standing.
            if (fetched.total)
                total_ = *fetched.total;
            addCards(0, fetched.count);
        } else {
            hasMore_ = false;
            total_ = 0;
        }
        scroll_->verticalScrollBar()->setValue(0);
    }
    relayout();
    updateView();
    Q_EMIT loadingChanged();
    Q_EMIT pageShown();
    // A failed load queues no check, so it does not itself lead to another request.
    if (ok)
        scheduleFillCheck();
}

// Does nothing while a fetch runs or when no page is left, so callers need not coordinate. It
// reads serial_ without raising it: a reload can overtake this fetch, but this fetch cannot
// overtake a reload.
QCoro::Task<> PagedListCore::loadMore()
{
    if (loading_ || loadingMore_ || !hasMore_)
        co_return;
    QPointer<PagedListCore> self(this);
    const int serial = serial_;
    // currentPage_ moves on only after success, so a page that failed is the one asked for next
    // time.
    const int page = currentPage_ + 1;
    loadingMore_ = true;
    // With this option the spinner row exists only during the fetch and needs room now; otherwise
    // it already stands there while hasMore_ is set.
    if (options_.spinnerOnlyWhileLoadingMore)
        relayout();
    Q_EMIT loadingChanged();

    Fetched fetched;
    bool ok = true;
    try {
        fetched = co_await fetchPage(page);
    } catch (const std::exception &e) {
        ok = false;
        qWarning("Loading page %d failed: %s", page, e.what());
    } catch (...) {
        ok = false;
    }
    // A reload since then owns the list now.
    if (!self || serial != serial_)
        co_return;

    loadingMore_ = false;
    if (!ok) {
        // Giving up also takes the spinner row away and lets the end note show. Without this
        // option a later scroll tries the same page again.
        if (options_.stopOnNextPageFailure)
            hasMore_ = false;
        relayout();
        Q_EMIT loadingChanged();
        co_return;
    }
    currentPage_ = page;
    // Read before commit(), so the new cards follow the old ones: with 20 shown and 10 fetched,
    // addCards() makes cards 20 to 29.
    const int from = count();
    fetched.commit(false);
    hasMore_ = fetched.hasMore;
    if (fetched.total)
        total_ = *fetched.total;
    addCards(from, fetched.count);
    relayout();
    updateView();
    Q_EMIT loadingChanged();
    Q_EMIT pageShown();
    // The check may start the next loadMore(), so pages follow one another until enough is shown
    // or hasMore_ turns false.
    scheduleFillCheck();
}

void PagedListCore::addCards(int from, int added)
{
    for (int i = from; i < from + added; ++i) {
        QWidget *card = makeCard(i, content_);
        // Puts the card into the content whatever parent makeCard() gave it. It stays hidden until
        // layOut() has given it a place.
        card->setParent(content_);
        cards_.push_back(card);
    }
}

// Makes the cards anew without a fetch; the page number and hasMore_ stay as they are. The count
// is taken before cards_ is emptied.
void PagedListCore::rebuildCards()
{
    const int n = count();
    for (QWidget *card : cards_) {
        card->hide();
        card->deleteLater();
    }
    cards_.clear();
    addCards(0, n);
    relayout();
}

int PagedListCore::windowWidth() const
{
    return window() ? window()->width() : width();
}

// A layout can call for another: resizing the content may show or hide the scroll bar, which
// changes the viewport's width and comes back here through eventFilter(). Such a nested call only
// leaves a note in layoutAgain_, and the outer call runs another pass. The limit of three ends the
// case where the width flips back and forth with the scroll bar.
void PagedListCore::relayout()
{
    if (laying_) {
        layoutAgain_ = true;
        return;
    }
    laying_ = true;
    for (int pass = 0; pass < 3; ++pass) {
        layoutAgain_ = false;
        layOut();
        if (!layoutAgain_)
            break;
    }
    laying_ = false;
}

void PagedListCore::layOut()
{
    const int width = std::max(1, scroll_->viewport()->width());
    // Columns are chosen by the width of the whole window, but cells are measured by the viewport,
    // so both are watched for resizes.
    columns_ = std::max(1, layout_.columns ? layout_.columns(windowWidth()) : 1);
    const int spacing = std::max(0, layout_.spacing);
    // For a width of 320, three columns and a spacing of 8 this is (320 - 16) / 3 = 101.33. It
    // stays fractional so that the rounding below does not add up across the row.
    const qreal cellWidth = std::max<qreal>(1, (width - spacing * (columns_ - 1)) / qreal(columns_));
    const int n = count();
    int y = 0;
    for (int first = 0; first < n; first += columns_) {
        const int last = std::min(n, first + columns_);
        int rowHeight = 0;
        // The aspect is width to height: a cell 200 wide at an aspect of 2 is 100 high. Without
        // one the tallest card sets the height for its whole row.
        if (layout_.cellAspect > 0) {
            rowHeight = int(std::lround(cellWidth / layout_.cellAspect));
        } else {
            for (int i = first; i < last; ++i) {
                const QWidget *card = cards_.at(std::size_t(i));
                rowHeight = std::max(rowHeight, card->hasHeightForWidth() ? card->heightForWidth(int(cellWidth))
                                                                          : card->sizeHint().height());
            }
        }
        for (int i = first; i < last; ++i) {
            const int column = i - first;
            // Both edges are rounded from the exact position. In the example the cards span 0 to
            // 101, 109 to 211 and 219 to 320, so the last one ends flush with the viewport.
            const int left = int(std::lround(column * (cellWidth + spacing)));
            const int right = int(std::lround(column * (cellWidth + spacing) + cellWidth));
            QWidget *card = cards_.at(std::size_t(i));
            // Rows fill from the leading side: the right in a right-to-left layout.
            if (scroll_->viewport()->isRightToLeft())
                card->setGeometry(width - right, y, right - left, rowHeight);
            else
                card->setGeometry(left, y, right - left, rowHeight);
            card->show();
        }
        y += rowHeight + spacing;
    }
    // Replaces the spacing after the last row by 4 pixels: two rows of 100 with a spacing of 8
    // leave y at 216, which becomes 212.
    if (n > 0)
        y += 4 - spacing;
    if (hasMore_ && (loadingMore_ || !options_.spinnerOnlyWhileLoadingMore)) {
        moreSpinner_->setGeometry(0, y, width, kSpinnerRowHeight);
        moreSpinner_->show();
        y += kSpinnerRowHeight;
    } else {
        moreSpinner_->hide();
    }
    // An empty list gets no end note, since updateView() has its own text for that case.
    const bool showEnd = !hasMore_ && n > 0 && options_.endText;
    if (showEnd) {
        endLabel_->setText(options_.endText());
        const int h = endLabel_->sizeHint().height();
        endLabel_->setGeometry(0, y, width, h);
        endLabel_->show();
        y += h;
    } else {
        endLabel_->hide();
    }
    content_->resize(width, std::max(1, y));
}

// A first load hides everything behind the spinner, but loadingMore_ is not looked at, so the
// cards stay in view while a next page comes. An empty list without an empty text shows the bare
// scroll area.
void PagedListCore::updateView()
{
    if (loading_) {
        stack_->setCurrentWidget(spinnerView_);
    } else if (count() == 0 && options_.emptyText) {
        emptyLabel_->setText(options_.emptyText());
        stack_->setCurrentWidget(emptyLabel_);
    } else {
        stack_->setCurrentWidget(scroll_);
    }
}

// Several requests before the event loop runs again become one check, made once the calling code
// has finished its changes. With this object as the context, the queued call is dropped if the
// list is destroyed first.
void PagedListCore::scheduleFillCheck()
{
    if (fillCheckQueued_)
        return;
    fillCheckQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the check, so that a request made during it is queued anew.
            fillCheckQueued_ = false;
            fillCheck();
        },
        Qt::QueuedConnection);
}

void PagedListCore::fillCheck()
{
    if (loading_ || loadingMore_ || !hasMore_)
        return;
    // A view that is not filled can never be scrolled near its end.
    if (count() < options_.minimumItems || (isVisible() && nearEnd()))
        startDetached(loadMore(), "Loading a next page");
}

// With a maximum of 1000 and nearEndPx of 200 this holds from 800 on. Content that fits the view
// has a maximum of 0, so it counts as near its end.
bool PagedListCore::nearEnd() const
{
    const QScrollBar *bar = scroll_->verticalScrollBar();
    return bar->value() >= bar->maximum() - options_.nearEndPx;
}

void PagedListCore::onScroll()
{
    // loadMore() tests the same flags; asking here first avoids starting a task at each scroll
    // step.
    if (!loading_ && !loadingMore_ && hasMore_ && nearEnd())
        startDetached(loadMore(), "Loading a next page");
}

bool PagedListCore::eventFilter(QObject *watched, QEvent *event)
{
    // A window resize matters even where the viewport keeps its width, because the column count
    // may change. New space may also need another page.
    if (event->type() == QEvent::Resize && (watched == scroll_->viewport() || watched == watchedWindow_)) {
        relayout();
        scheduleFillCheck();
    } else if (event->type() == QEvent::LayoutRequest && watched == content_ && !laying_) {
        relayout();
    } else if (event->type() == QEvent::LayoutDirectionChange && watched == scroll_->viewport()) {
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

void PagedListCore::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The list may have moved to another window since it was last shown, so the filter moves
    // along. If the list is itself the window, its viewport already reports the resizes.
    if (window() != watchedWindow_) {
        if (watchedWindow_)
            watchedWindow_->removeEventFilter(this);
        watchedWindow_ = window();
        if (watchedWindow_ && watchedWindow_ != this)
            watchedWindow_->installEventFilter(this);
    }
    relayout();
    // Checks made while the list was hidden skipped the test for nearness to the end, so one is
    // due now.
    scheduleFillCheck();
}

// Ties one function to the button, the F5 key and the pull gesture. A function given by the caller
// takes the place of startReload() for all three.
QToolButton *PagedListCore::addReloadAction(PageScaffold *page, std::function<void()> reload)
{
    // The default is copied into several objects, so it holds a QPointer and does nothing once the
    // list is gone.
    if (!reload)
        reload = [self = QPointer<PagedListCore>(this)] {
            if (self)
                self->startReload();
        };
    auto *button = titleBarButton(QStringLiteral("refresh"), QStringLiteral("reloadButton"), &S::buttonReload, page);
    connect(button, &QToolButton::clicked, this, reload);
    page->addAction(button);
    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), page);
    f5->setObjectName(QStringLiteral("reloadShortcut"));
    // F5 works only while the focus is within this page, so it does not reload others in the same
    // window.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, reload);
    new PullToRefresh(this, reload, [self = QPointer<PagedListCore>(this)] { return self && self->isLoading(); });
    return button;
}

TitleSearch::TitleSearch(PageScaffold *page) : QObject(page), page_(page)
{
    actions_ = new QWidget(page);
    actions_->setObjectName(QStringLiteral("searchActions"));
    auto *row = new QHBoxLayout(actions_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    search_ = titleBarButton(QStringLiteral("search"), QStringLiteral("searchButton"), &S::buttonSearch, actions_);
    apply_ = titleBarButton(QStringLiteral("check"), QStringLiteral("applySearchButton"), &S::buttonSearch, actions_);
    close_ = titleBarButton(QStringLiteral("close"), QStringLiteral("closeSearchButton"), &S::buttonCloseSearch, actions_);
    for (QToolButton *button : {search_, apply_, close_})
        row->addWidget(button);

    // The field starts as a hidden child of the page; setTitleWidget() moves it into the title bar
    // when the search first opens.
    field_ = new QLineEdit(page);
    field_->setObjectName(QStringLiteral("titleSearchField"));
    field_->hide();
    QAction *clear = field_->addAction(themedIcon(QStringLiteral("close")), QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("clearSearch"));
    followLanguage(field_, [clear] {
        clear->setText(S::current().buttonClear());
        clear->setToolTip(S::current().buttonClear());
    });
    connect(clear, &QAction::triggered, field_, &QLineEdit::clear);
    connect(field_, &QLineEdit::returnPressed, this, &TitleSearch::apply);
    connect(field_, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (caretKeptAtEnd_)
            field_->setCursorPosition(int(text.size()));
    });
    connect(search_, &QToolButton::clicked, this, &TitleSearch::start);
    connect(apply_, &QToolButton::clicked, this, &TitleSearch::apply);
    connect(close_, &QToolButton::clicked, this, &TitleSearch::stop);
    // Ctrl+F opens the search, or takes the keys back to it with its text
    // selected.
    auto *find = new QShortcut(QKeySequence::Find, page);
    find->setObjectName(QStringLiteral("findShortcut"));
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        if (!searching_)
            start();
        field_->setFocus(Qt::ShortcutFocusReason);
        field_->selectAll();
    });
    // Escape in the field closes the search, as its close button does,
    // before the page would take it to go back.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), field_);
    escape->setObjectName(QStringLiteral("closeSearchShortcut"));
    escape->setContext(Qt::WidgetShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        // stop() has to come first: the search button is hidden during a search and could not take
        // the focus yet.
        stop();
        search_->setFocus(Qt::ShortcutFocusReason);
    });
    showState();
}

// Opens with an empty field and emits nothing, so listeners hear of the search only from apply()
// or stop(). The focus is set after setTitleWidget() has shown the field.
void TitleSearch::start()
{
    if (!page_)
        return;
    searching_ = true;
    field_->clear();
    applied_.clear();
    page_->setTitleWidget(field_);
    field_->setFocus();
    showState();
}

// Only the reported text is trimmed: "  tea " is applied as "tea" while the field keeps its
// spaces. The signal goes out even for an unchanged text, so the same search can be repeated.
void TitleSearch::apply()
{
    applied_ = field_->text().trimmed();
    Q_EMIT applied(applied_);
}

// Emits an empty text even if nothing had been applied, which tells listeners to drop the search.
// The signal comes last, so a slot already finds the search closed and the title back.
void TitleSearch::stop()
{
    searching_ = false;
    field_->clear();
    applied_.clear();
    if (page_)
        page_->setTitleWidget(nullptr);
    showState();
    Q_EMIT applied(applied_);
}

// The buttons follow searching_ alone, so this has to run after each change of it.
void TitleSearch::showState()
{
    search_->setVisible(!searching_);
    apply_->setVisible(searching_);
    close_->setVisible(searching_);
}

} // namespace trevalo
