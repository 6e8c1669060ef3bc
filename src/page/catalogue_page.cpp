/*
 * Runs the shared frame of a catalogue page: a spinner until the wait for the list is over, then a
 * search field above a view of cards. A derived page ends its constructor with startWaiting;
 * finishWaiting later takes the catalogue and switches the stack to the content. Changes of the
 * search text or the list go through refresh, which asks filterAndSort for the rows and then
 * renews the title and the empty-list message. Rows are indexes into the current catalogue, while
 * choices are kept as ids.
 */
#include "page/catalogue_page.h"

#include "controller/detached.h"
#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "controller/signal_waiter.h"
#include "generated/l10n.h"
#include "routes/navigator.h"
#include "styles/app_icons.h"
#include "widget/kit/announce.h"
#include "widget/kit/circular_progress.h"
#include "widget/kit/editor_widgets.h"
#include "widget/kit/elided_label.h"
#include "widget/kit/focus_scope.h"
#include "widget/kit/language_follower.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>


namespace trevalo {

// The base is built before setup_, so sectionTitle is read before setup is moved from.
CatalogueListPage::CatalogueListPage(Setup setup, QWidget *parent)
    : PageScaffold(setup.sectionTitle, new QWidget, parent), setup_(std::move(setup))
{
    setObjectName(QStringLiteral("catalogueListPage"));
    model_ = new CatalogueModel(this);

    layoutButton_ = new QToolButton(this);
    layoutButton_->setObjectName(QStringLiteral("layoutToggle"));
    layoutButton_->setAutoRaise(true);
    layoutButton_->setIconSize(QSize(24, 24));
    connect(layoutButton_, &QToolButton::clicked, this, &CatalogueListPage::toggleLayout);
    addAction(layoutButton_);

    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(body());
    column->addWidget(stack_);

    auto *spinnerPage = new QWidget(stack_);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    auto *spinner = new CircularProgress(spinnerPage);
    spinner->setObjectName(QStringLiteral("catalogueSpinner"));
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    stack_->addWidget(spinnerPage);

    auto *content = new QWidget(stack_);
    content->setObjectName(QStringLiteral("catalogueContent"));
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(8, 8, 8, 8);
    contentColumn->setSpacing(8);
    auto *searchRow = new QHBoxLayout;
    search_ = new QLineEdit(content);
    search_->setObjectName(QStringLiteral("catalogueSearch"));
    updateSearchTexts();
    searchIcon_ = search_->addAction(themedIcon(QStringLiteral("search")), QLineEdit::TrailingPosition);
    clearAction_ = search_->addAction(themedIcon(QStringLiteral("close")), QLineEdit::TrailingPosition);
    clearAction_->setObjectName(QStringLiteral("clearSearch"));
    followLanguage(search_, [this] {
        searchIcon_->setText(S::current().buttonSearch());
        clearAction_->setText(S::current().buttonClear());
        clearAction_->setToolTip(S::current().buttonClear());
    });
    connect(clearAction_, &QAction::triggered, this, [this] { search_->clear(); });
    connect(search_, &QLineEdit::textChanged, this, &CatalogueListPage::setSearchText);
    searchRow->addWidget(search_, 1);
    // Ctrl+F takes the keys to the search with its text selected.
    auto *find = new QShortcut(QKeySequence::Find, this);
    find->setObjectName(QStringLiteral("findShortcut"));
    // Limits the shortcut to the page that holds the keyboard focus, so two open pages do not
    // compete for Ctrl+F.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        if (!search_->isVisible())
            return;
        search_->setFocus(Qt::ShortcutFocusReason);
        search_->selectAll();
    });
    filter_ = new QPushButton(themedIcon(QStringLiteral("filter")), S::current().buttonFilter(), content);
    filter_->setObjectName(QStringLiteral("filterButton"));
    filter_->setProperty("variant", "text");
    connect(filter_, &QPushButton::clicked, this, [this] {
        dropFocus();
        openFilters();
    });
    searchRow->addWidget(filter_);
    contentColumn->addLayout(searchRow);

    view_ = new CatalogueView(model_, this, content);
    view_->setAspectRatios(setup_.gridAspect, setup_.listAspect);
    connect(view_, &CatalogueView::cardTapped, this, &CatalogueListPage::tapRow);
    // In the cards' place while none passes the search and the filters.
    noResults_ = new QLabel(content);
    noResults_->setObjectName(QStringLiteral("catalogueNoResults"));
    noResults_->setTextFormat(Qt::PlainText);
    noResults_->setAlignment(Qt::AlignCenter);
    noResults_->setWordWrap(true);
    noResults_->setAttribute(Qt::WA_TransparentForMouseEvents);
    noResults_->hide();
    markAsAlert(noResults_);
    auto *place = new QGridLayout;
    place->addWidget(view_, 0, 0);
    place->addWidget(noResults_, 0, 0);
    contentColumn->addLayout(place, 1);

    // A single pick wins over choosing several.
    model_->setChoosing(setup_.multiSelect && !setup_.singlePick);
    if (setup_.multiSelect) {
        confirm_ = new QPushButton(content);
        confirm_->setObjectName(QStringLiteral("confirmButton"));
        connect(confirm_, &QPushButton::clicked, this, &CatalogueListPage::confirm);
        contentColumn->addWidget(confirm_);
    }
    stack_->addWidget(content);
    // The order of the addWidget calls gives the numbers: 0 is the spinner page, 1 the content
    // that finishWaiting shows.
    stack_->setCurrentIndex(0);

    // A press on the body that no control takes drops the search focus.
    body()->installEventFilter(this);
    content->installEventFilter(this);
    spinnerPage->installEventFilter(this);
    view_->viewport()->installEventFilter(this);

    updateSearchIcon();
    updateLayoutIcon();
    updateConfirm();
    // catalogue_ is still null, so this fills in the title with a count of 0 and does not reach
    // filterAndSort, a pure virtual that cannot be called from this constructor.
    refresh();

    if (CatalogueEvents *catalogues = CatalogueEvents::instance())
        connect(catalogues, &CatalogueEvents::replaced, this, &CatalogueListPage::catalogueReplaced);
}

CatalogueListPage::~CatalogueListPage() = default;

// Left to the derived constructor because the coroutine starts at once and calls virtual methods
// that this class does not implement.
void CatalogueListPage::startWaiting()
{
    startDetached(waitForCatalogue(), "Waiting for the catalogue");
}

QCoro::Task<> CatalogueListPage::waitForCatalogue()
{
    // The page may be deleted while the coroutine is suspended. self lives in the coroutine and
    // turns null then, so it is checked before members are touched again.
    QPointer<CatalogueListPage> self(this);
    // Looks at 0, 2, 4, 6 seconds and so on: a download that ends after 4.5 seconds is noticed at
    // about 6.
    while (catalogueDownloading()) {
        co_await waitFor(std::chrono::milliseconds(kWaitRecheckMs));
        if (!self)
            co_return;
    }
    finishWaiting();
}

void CatalogueListPage::finishWaiting()
{
    catalogue_ = takeCatalogue();
    model_->setEntries(catalogue_);
    waiting_ = false;
    stack_->setCurrentIndex(1);
    refresh();
}

// A new list once the wait is over: the search, the filters, the choices and
// the scroll stay.
void CatalogueListPage::catalogueReplaced()
{
    // During the wait there is nothing to replace yet; finishWaiting will take the list itself.
    if (waiting_)
        return;
    std::shared_ptr<const CatalogueEntries> fresh = takeCatalogue();
    if (fresh == catalogue_)
        return;
    const int scrolled = view_->verticalScrollBar()->value();
    catalogue_ = std::move(fresh);
    model_->setEntries(catalogue_);
    refresh();
    // The layout must be done now: a scroll bar clamps its value to its range, and the range for
    // the new rows is known only after the layout.
    view_->doItemsLayout();
    view_->verticalScrollBar()->setValue(scrolled);
}

void CatalogueListPage::refresh()
{
    // The rows come first because the title and the empty-list message both read shownCount().
    model_->setRows(catalogue_ ? filterAndSort() : std::vector<int>());
    updateTitle();
    updateNoResults();
}

void CatalogueListPage::updateNoResults()
{
    // Needs a catalogue, so the message stays away during the wait, although the count is 0 then
    // too.
    const bool none = catalogue_ && shownCount() == 0;
    const QString text = none ? S::current().messageSearchNoResults() : QString();
    noResults_->setText(text);
    // The empty list says so where it has the focus.
    view_->setAccessibleDescription(text);
    noResults_->setVisible(none);
}

void CatalogueListPage::updateSearchTexts()
{
    const QString hint = setup_.searchHint ? setup_.searchHint() : QString();
    search_->setPlaceholderText(hint);
    search_->setAccessibleName(hint);
}

void CatalogueListPage::updateTitle()
{
    if (auto *label = findChild<ElidedLabel *>(QStringLiteral("titleBarTitle")))
        label->setText(titleText());
}

QString CatalogueListPage::titleText() const
{
    return (setup_.sectionTitle ? setup_.sectionTitle() : QString()) + QStringLiteral(" (") +
           isolated(QString::number(shownCount())) + QLatin1Char(')');
}

void CatalogueListPage::setSearchText(const QString &text)
{
    searchText_ = text;
    // The prefix is needed, as the plain name finds the member searchKey() here. The key must be
    // set before refresh, since the rows are filtered by it.
    searchKey_ = trevalo::searchKey(text);
    updateSearchIcon();
    refresh();
}

void CatalogueListPage::updateSearchIcon()
{
    searchIcon_->setVisible(searchText_.isEmpty());
    clearAction_->setVisible(!searchText_.isEmpty());
}

void CatalogueListPage::updateLayoutIcon()
{
    // The icon shows the layout a press switches to.
    layoutButton_->setIcon(themedIcon(isGridLayout() ? QStringLiteral("view_list") : QStringLiteral("grid_view")));
    nameIconButton(layoutButton_, isGridLayout() ? &S::buttonListView : &S::buttonGridView);
}

void CatalogueListPage::updateConfirm()
{
    // The number counts every choice, including ones the present search or filter hides, since
    // refresh does not touch chosen_.
    if (confirm_)
        confirm_->setText(S::current().buttonConfirm() + QStringLiteral(" (") +
                          isolated(QString::number(chosen_.size())) + QLatin1Char(')'));
}

void CatalogueListPage::toggleLayout()
{
    view_->setLayoutKind(isGridLayout() ? CatalogueView::Layout::List : CatalogueView::Layout::Grid);
    updateLayoutIcon();
}

void CatalogueListPage::dropFocus()
{
    dropFocusUnlessKeyboard(this);
}

void CatalogueListPage::tapRow(int row)
{
    // A tap from the keyboard leaves the focus on the cards.
    if (!view_->hasFocus())
        dropFocus();
    // A tap that maps to no shown row is ignored.
    if (row < 0 || row >= shownCount() || !catalogue_)
        return;
    // With the rows {4, 9, 2} a tap on row 1 gives entry 9, and its id is used from here on: an
    // index may mean another entry once the list is replaced.
    const int id = catalogue_->id(model_->entryIndex(row));
    if (setup_.singlePick) {
        if (Navigator *navigator = Navigator::of(this))
            navigator->pop(QVariant(id));
        return;
    }
    if (setup_.multiSelect) {
        // removeOne reports whether the id was there, so a tap on a chosen card takes it out. Taps
        // on 7, 3 and 7 leave {3}; a further tap on 7 gives {3, 7}, the order of picking.
        if (!chosen_.removeOne(id))
            chosen_.append(id);
        model_->setChosen(chosen_);
        updateConfirm();
        return;
    }
    QWidget *page = detailPage(model_->rows(), row);
    if (!page)
        return;
    if (Navigator *navigator = Navigator::of(this)) {
        startDetached(navigator->push(page), "Opening a catalogue entry");
    } else {
        // Without a navigator nothing takes the page over, so it is deleted here.
        delete page;
    }
}

void CatalogueListPage::confirm()
{
    // An empty choice keeps the page open with a message, so the caller does not get an empty
    // list.
    if (chosen_.isEmpty()) {
        showCustomSnackBar(S::current().messageSelectionEmpty());
        return;
    }
    if (Navigator *navigator = Navigator::of(this))
        navigator->pop(QVariant::fromValue(chosen_));
}

void CatalogueListPage::changeEvent(QEvent *event)
{
    PageScaffold::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // These texts were set as plain strings and do not follow the language by themselves;
        // those with a count are put together again.
        updateSearchTexts();
        updateNoResults();
        filter_->setText(S::current().buttonFilter());
        updateConfirm();
        updateTitle();
    }
}

bool CatalogueListPage::eventFilter(QObject *watched, QEvent *event)
{
    // Drops the focus without consuming the press, which still goes on to its target unless the
    // base class filters it.
    if (event->type() == QEvent::MouseButtonPress)
        dropFocus();
    return PageScaffold::eventFilter(watched, event);
}

} // namespace trevalo
