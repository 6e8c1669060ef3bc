// The paged list kit with pages the test hands out one by one.

#include "controller/global_variables.h"
#include "styles/app_theme.h"
#include "widget/kit/paged_list.h"

#include "ui/frame_support.h"

#include <QCoro/QCoroTimer>
#include <QFontInfo>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <deque>
#include <memory>
#include <stdexcept>

namespace test_paged_list {

using namespace trevalo;
using namespace trevalo::testing;
using namespace std::chrono_literals;

namespace {

using List = PagedList<QString>;

// One request waiting for the test's answer.
struct Pending {
    // The page number the list asked for, kept so a test can check which page a request was meant
    // for.
    int page = 0;
    // The waiting coroutine polls this flag, so the outcome (`reply` or `fails`) is filled in
    // before it is set.
    bool answered = false;
    bool fails = false;
    // The list has the answer (and has gone on with it).
    bool taken = false;
    // Stays empty for a failed request, where the coroutine throws before reading it.
    List::Page reply;
};

// Takes the shared pointer by value: the coroutine frame then keeps the request alive across its
// sleeps, even if the test has let go of it.
QCoro::Task<List::Page> waitForAnswer(std::shared_ptr<Pending> pending)
{
    // Sleeping between looks gives control back to the event loop, so the test and the list go on
    // running. An answer takes effect at the next wake-up, not inside answer() or fail().
    while (!pending->answered)
        co_await QCoro::sleepFor(2ms);
    // Set ahead of the failure branch, so a request that ends in an exception counts as taken too.
    pending->taken = true;
    if (pending->fails)
        throw std::runtime_error("no answer");
    // Copies the reply, as the request stays shared with the test.
    co_return pending->reply;
}

// Builds a reply whose items are numbered from 0: prefix "a" with count 2 gives "a0" and "a1". A
// count of 0 gives an empty page, and leaving out the total gives a reply that names none.
List::Page page(const QString &prefix, int count, bool hasMore, std::optional<qint64> total = std::nullopt)
{
    List::Page reply;
    for (int i = 0; i < count; ++i)
        reply.items.push_back(prefix + QString::number(i));
    reply.hasMore = hasMore;
    reply.total = total;
    return reply;
}

// Puts the test in charge of timing. The usual order is make(), startReload(), then request() or
// next() to get hold of what the list asked for, then answer() or fail(), then a wait for the
// effect.
class PagedListTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { useTestFolders(); }

    void TearDown() override
    {
        // The list goes first, then the deferred deletions are delivered by hand, so that widgets
        // given to deleteLater() do not live on into the next test.
        list.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Pages are asked for here and answered by the test.
    auto fetcher()
    {
        // Captures the shared queue and not the fixture, so copies of this function stay valid on
        // their own. It is a plain function that records the request first and then starts the
        // coroutine; the coroutine therefore refers to its own argument and never to this lambda's
        // captures.
        return [requests = requests](int number) {
            auto pending = std::make_shared<Pending>();
            pending->page = number;
            requests->push_back(pending);
            return waitForAnswer(pending);
        };
    }

    // One column with a gap of 4. At the default width of 400 and aspect 4.0 a cell is 100 high.
    // The list is shown because several tests check visibility and scrolling.
    List &make(PagedListCore::Options options, QSize size = {400, 300}, qreal aspect = 4.0)
    {
        auto fetch = fetcher();
        auto card = [](const QString &item, QWidget *parent) -> QWidget * { return new QLabel(item, parent); };
        list = std::make_unique<List>(fetch, card, PagedListLayout{[](int) { return 1; }, aspect, 4}, options);
        list->resize(size);
        list->show();
        return *list;
    }

    // The request of that number (from 0), once it has come.
    std::shared_ptr<Pending> request(std::size_t index)
    {
        EXPECT_TRUE(waitUntil([&] { return requests->size() > index; }));
        // After a timeout the caller gets a fresh request that is not in the queue. The test is
        // already marked as failed and can run to its end without a null pointer.
        return requests->size() > index ? requests->at(index) : std::make_shared<Pending>();
    }

    // The oldest request not answered yet, once it has come.
    std::shared_ptr<Pending> next()
    {
        // Looks from the front, so the oldest comes first. A request counts as done once it is
        // answered, even if the coroutine has not woken up to take it yet.
        const auto waiting = [&] {
            for (const auto &pending : *requests) {
                if (!pending->answered)
                    return pending;
            }
            return std::shared_ptr<Pending>();
        };
        EXPECT_TRUE(waitUntil([&] { return waiting() != nullptr; }));
        return waiting();
    }

    // Returns before the list has seen anything; callers wait for idle(), a count or `taken`
    // afterwards.
    void answer(const std::shared_ptr<Pending> &pending, List::Page reply)
    {
        pending->reply = std::move(reply);
        pending->answered = true;
    }

    // Makes the coroutine throw at its next wake-up, which is how a page load fails for the list.
    void fail(const std::shared_ptr<Pending> &pending)
    {
        pending->fails = true;
        pending->answered = true;
    }

    // Covers both kinds of load, the first page and a following one.
    bool idle() const { return !list->isLoading() && !list->isLoadingMore(); }

    // Waits until what the list queued before now has run (its check for a
    // next page among it).
    bool queuedRun()
    {
        // Shared with the queued call, so a call that runs after the wait has timed out still has
        // a valid flag to write to.
        auto ran = std::make_shared<bool>(false);
        // Qt delivers events posted to one object in the order they were posted. Once this call
        // has run, whatever was queued for the list earlier has run as well.
        QMetaObject::invokeMethod(list.get(), [ran] { *ran = true; }, Qt::QueuedConnection);
        return waitUntil([ran] { return *ran; });
    }

    // Answered requests are kept, so the size is the number of pages asked for since the test
    // began. Tests compare it to show that no extra request was made.
    std::shared_ptr<std::deque<std::shared_ptr<Pending>>> requests =
        std::make_shared<std::deque<std::shared_ptr<Pending>>>();
    std::unique_ptr<List> list;
};

// Cards show catalogue entries (exercise pictures, food names): a new
// catalogue makes them again, the items kept.
TEST_F(PagedListTest, ANewCatalogueMakesTheCardsAgain)
{
    List &l = make({});
    l.startReload();
    answer(request(0), page(QStringLiteral("a"), 2, false, 2));
    // Picks the cards out of all labels below the list by their "a" prefix, which leaves out
    // labels with other text. isHidden() is true just for labels hidden themselves, not for those
    // with a hidden parent.
    const auto cards = [&l] {
        QList<QLabel *> found;
        for (QLabel *label : l.findChildren<QLabel *>())
            if (label->text().startsWith(u'a') && !label->isHidden())
                found.append(label);
        return found;
    };
    ASSERT_TRUE(waitUntil([&] { return cards().size() == 2; }));
    // Guarded pointers turn null when a label is destroyed. Plain addresses would not do, as a new
    // card may get the address of an old one.
    QList<QPointer<QLabel>> before;
    for (QLabel *card : cards())
        before.append(card);
    catalogueReplaced();
    EXPECT_TRUE(waitUntil([&] { return std::none_of(before.begin(), before.end(), [](const auto &c) { return c; }); }));
    QStringList shown;
    for (QLabel *card : cards())
        shown.append(card->text());
    EXPECT_EQ(shown, QStringList({QStringLiteral("a0"), QStringLiteral("a1")}));
    EXPECT_EQ(requests->size(), 1u) << "nothing asked again";
}

TEST_F(PagedListTest, RepliesOfOlderLoadsAreDropped)
{
    PagedListCore::Options options;
    // The first reply brings 5 items, short of these 10, which makes the list ask for page 2
    // without any scrolling.
    options.minimumItems = 10;
    List &l = make(options);
    l.startReload();
    answer(request(0), page(QStringLiteral("a"), 5, true, 50));
    // Fewer than ten: page 2 is asked for at once.
    const auto secondPage = request(1);
    EXPECT_EQ(secondPage->page, 2);
    l.startReload();
    // From here on three loads overlap: page 2 of the first load, this reload and the one after
    // it.
    const auto olderReload = request(2);
    EXPECT_EQ(olderReload->page, 1);
    l.startReload();
    const auto newestReload = request(3);
    EXPECT_EQ(newestReload->page, 1);

    // Both are answered together, so the outdated page 2 arrives around the same time as the reply
    // that counts.
    answer(secondPage, page(QStringLiteral("late"), 5, true, 50));
    answer(newestReload, page(QStringLiteral("new"), 2, false, 2));
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    // Held back until the list is idle, so the older reload arrives after the newer one has been
    // shown.
    answer(olderReload, page(QStringLiteral("old"), 3, false, 3));
    ASSERT_TRUE(waitUntil([&] { return olderReload->taken; }));
    // `taken` tells that the coroutine has resumed; the pause leaves time for a wrong change to
    // show up before the checks.
    nothingHappensFor(60);
    EXPECT_EQ(l.items(), (std::vector<QString>{QStringLiteral("new0"), QStringLiteral("new1")}));
    EXPECT_EQ(l.count(), 2);
    EXPECT_EQ(l.total(), 2);
    EXPECT_EQ(l.currentPage(), 1);
    EXPECT_FALSE(l.hasMore());
    // Page 1, page 2 and two reloads. Two items are fewer than the minimum of 10, but the last
    // reply has no further page, so no fifth request follows.
    EXPECT_EQ(requests->size(), 4u);
}

// Failed pages, as each list wants them handled.
struct FailureCase {
    const char *name;
    // True clears the list when a first page fails; false leaves what was shown.
    bool emptyOnFirstPageFailure;
    // True ends the paging when a following page fails; false leaves hasMore() true and the
    // spinner visible.
    bool stopOnNextPageFailure;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes.
void PrintTo(const FailureCase &c, std::ostream *out)
{
    *out << c.name;
}

class PagedListFailures : public PagedListTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PagedListFailures, FollowTheListsOptions)
{
    const FailureCase &c = GetParam();
    PagedListCore::Options options;
    // Three items are below this minimum, so page 2 is requested by the list itself, and the
    // second next() below picks it up.
    options.minimumItems = 5;
    options.emptyOnFirstPageFailure = c.emptyOnFirstPageFailure;
    options.stopOnNextPageFailure = c.stopOnNextPageFailure;
    List &l = make(options);
    l.startReload();
    answer(next(), page(QStringLiteral("a"), 3, true, 9));
    fail(next());
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    nothingHappensFor(60);
    EXPECT_EQ(requests->size(), 2u) << "a failed page is not asked for again by itself";
    EXPECT_EQ(l.count(), 3);
    EXPECT_EQ(l.hasMore(), !c.stopOnNextPageFailure);
    EXPECT_EQ(l.moreSpinner()->isVisible(), !c.stopOnNextPageFailure);

    // Runs on top of the state left by the failed page 2: three items, a total of 9, page 1.
    l.startReload();
    fail(next());
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    nothingHappensFor(60);
    if (c.emptyOnFirstPageFailure) {
        EXPECT_EQ(l.count(), 0);
        EXPECT_TRUE(l.items().empty());
        EXPECT_EQ(l.total(), 0);
        EXPECT_FALSE(l.hasMore());
    } else {
        // What was shown stays, with its paging state.
        EXPECT_EQ(l.count(), 3);
        EXPECT_EQ(l.total(), 9);
        EXPECT_EQ(l.currentPage(), 1);
        EXPECT_EQ(l.hasMore(), !c.stopOnNextPageFailure);
    }
    // In the keeping case there are still 3 items of 5 and more to come, yet the failed reload
    // leads to no new request either.
    EXPECT_EQ(requests->size(), 3u);
}

// The two flags are switched together. The names become part of the test names, so they must be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Options, PagedListFailures,
                         ::testing::Values(FailureCase{"EmptyAndStop", true, true},
                                           FailureCase{"KeepAndRetryOnScroll", false, false}),
                         [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

// The empty text and the end text are quiet notes: outline-variant, 16 and 14.
struct NoteCase {
    const char *name;
    bool dark;
    bool empty; // the empty text, else the end text
    int pixels;
};

void PrintTo(const NoteCase &c, std::ostream *out)
{
    *out << c.name;
}

// Changes the application's theme, so it puts the earlier one back after each test.
class PagedListNotes : public PagedListTest, public ::testing::WithParamInterface<NoteCase> {
protected:
    void TearDown() override
    {
        // Takes the list down first, so the theme is restored when no list is left to restyle.
        PagedListTest::TearDown();
        applyTheme(saved);
    }
    // Read while the fixture is constructed, before the test body applies its own theme.
    AppTheme saved = currentTheme();
};

TEST_P(PagedListNotes, AreInTheOutlineVariantColourAtTheirSize)
{
    const NoteCase &c = GetParam();
    const AppTheme theme = c.dark ? darkTheme() : lightTheme();
    applyTheme(theme);
    PagedListCore::Options options;
    options.endText = [] { return QStringLiteral("No more"); };
    options.emptyText = [] { return QStringLiteral("Nothing"); };
    List &l = make(options);
    l.startReload();
    // The total is 2 in both cases, so the empty text has to appear because no items came,
    // whatever the total says.
    answer(next(), page(QStringLiteral("a"), c.empty ? 0 : 2, false, 2));
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    auto *note = l.findChild<QLabel *>(QLatin1String(c.empty ? "pagedListEmpty" : "pagedListEnd"));
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(waitUntil([&] { return note->isVisible(); }));
    // Reads the colour through the label's own foreground role, so the check holds whichever role
    // is used. name() gives the red, green and blue parts without alpha.
    EXPECT_EQ(note->palette().color(note->foregroundRole()).name(), theme.mutedText.name());
    // QFontInfo reports the font really in use, not the size that was requested.
    EXPECT_EQ(QFontInfo(note->font()).pixelSize(), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(Themes, PagedListNotes,
                         ::testing::Values(NoteCase{"LightEmpty", false, true, 16}, NoteCase{"DarkEmpty", true, true, 16},
                                           NoteCase{"LightEnd", false, false, 14}, NoteCase{"DarkEnd", true, false, 14}),
                         [](const ::testing::TestParamInfo<NoteCase> &info) { return std::string(info.param.name); });

TEST_F(PagedListTest, KeepsLoadingUntilTheViewIsFilledThenWaitsForTheEnd)
{
    PagedListCore::Options options;
    options.endText = [] { return QStringLiteral("No more"); };
    // One column of cells 100 high (400 wide, aspect 4) in a view 300 high.
    List &l = make(options, {400, 300});
    l.startReload();
    // Each reply holds one item, so this is the number of answered requests and also the expected
    // item count.
    int served = 0;
    // Answers the next request with one item; a next page may follow at once.
    const auto serve = [&] {
        auto pending = next();
        // Page 8 is the last one, so the list ends at eight items. The text carries the page
        // number: page 3 gives "p3-0".
        answer(pending, page(QStringLiteral("p%1-").arg(pending->page), 1, pending->page < 8));
        ++served;
        ASSERT_TRUE(waitUntil([&] { return l.count() == served; }));
        // The list queues its check for a next page. Without this wait the loops below could
        // compare the sizes before the follow-up request exists and stop too early.
        ASSERT_TRUE(queuedRun());
    };
    while (requests->size() > std::size_t(served))
        serve();
    // Filled: the end lies more than 200 below the view.
    QScrollBar *bar = l.scrollArea()->verticalScrollBar();
    // Counting the cards alone, four take 4 * 100 + 3 * 4 = 412, which is 112 beyond the view of
    // 300, and five take 516, which is 216 beyond it. Loading stops at the first page that passes
    // 200, so the overshoot stays around one row of 104.
    EXPECT_GT(bar->maximum(), 200);
    EXPECT_LT(bar->maximum(), 200 + 110);
    EXPECT_TRUE(l.hasMore());
    const std::size_t filled = requests->size();
    EXPECT_EQ(l.count(), int(filled));

    // 250 from the end is outside the margin of 200, and the 150 used further down is inside it.
    bar->setValue(bar->maximum() - 250);
    nothingHappensFor(60);
    EXPECT_EQ(requests->size(), filled) << "not near the end yet";
    bar->setValue(bar->maximum() - 150);
    // With one item per page, the next page number is one more than the pages loaded so far.
    ASSERT_EQ(next()->page, int(filled) + 1);
    while (requests->size() > std::size_t(served))
        serve();
    // New cards move the end further down, so the bar is set to the end again before each page.
    while (l.hasMore()) {
        bar->setValue(bar->maximum());
        serve();
    }
    EXPECT_EQ(l.count(), 8);
    EXPECT_FALSE(l.moreSpinner()->isVisible());
    const auto *end = l.findChild<QLabel *>(QStringLiteral("pagedListEnd"));
    ASSERT_NE(end, nullptr);
    EXPECT_TRUE(end->isVisible());
    EXPECT_EQ(end->text(), QStringLiteral("No more"));
}

// Cards laid out by their own height: a card that grows (a text shown on
// expanding) pushes the cards below it down at once.
TEST_F(PagedListTest, CardThatChangesItsHeightMovesTheCardsBelow)
{
    auto fetch = fetcher();
    auto card = [](const QString &item, QWidget *parent) -> QWidget * {
        auto *box = new QWidget(parent);
        auto *column = new QVBoxLayout(box);
        column->addWidget(new QLabel(item, box));
        auto *more = new QLabel(QStringLiteral("more\nlines\nof\ntext"), box);
        more->setObjectName(QStringLiteral("more"));
        // A hidden widget takes no room in the layout, so the card's size hint is the collapsed
        // height until this label is shown.
        more->hide();
        column->addWidget(more);
        return box;
    };
    // An aspect of 0 gives each card the height of its size hint. make() has a fixed card type, so
    // the list is built here.
    list = std::make_unique<List>(fetch, card, PagedListLayout{[](int) { return 1; }, 0, 4}, PagedListCore::Options{});
    list->resize(400, 600);
    list->show();
    list->startReload();
    answer(next(), page(QStringLiteral("n"), 3, false));
    ASSERT_TRUE(waitUntil([&] { return list->count() == 3; }));
    // bottom() is the last row inside the card, so 1 leads to the first row below and 4 is the
    // gap: a card of height 20 at the top has bottom 19, and the next one starts at 24.
    const auto stacked = [&] {
        return list->card(0)->height() == list->card(0)->sizeHint().height()
            && list->card(1)->y() == list->card(0)->geometry().bottom() + 1 + 4;
    };
    ASSERT_TRUE(waitUntil(stacked));
    const int collapsedTop = list->card(1)->y();

    list->card(0)->findChild<QLabel *>(QStringLiteral("more"))->show();
    // Waits for the new height and the new position together, since they need not change in the
    // same step. The checks after it repeat the condition to print the numbers if it fails.
    EXPECT_TRUE(waitUntil([&] { return list->card(0)->height() > collapsedTop && stacked(); }));
    EXPECT_GT(list->card(0)->height(), collapsedTop);
    EXPECT_EQ(list->card(1)->y(), list->card(0)->geometry().bottom() + 1 + 4);

    list->card(0)->findChild<QLabel *>(QStringLiteral("more"))->hide();
    EXPECT_TRUE(waitUntil([&] { return list->card(1)->y() == collapsedTop; }));
    EXPECT_EQ(list->card(1)->y(), collapsedTop);
}

} // namespace

namespace {

// A grid's rows fill from the leading side: from the left, or from the right
// in a right-to-left layout, also when the direction turns.
TEST_F(PagedListTest, GridRowsStartAtTheLeadingSide)
{
    auto fetch = fetcher();
    auto card = [](const QString &item, QWidget *parent) -> QWidget * { return new QLabel(item, parent); };
    // Three items in four columns leave one cell free, which shows the side the row starts from.
    list = std::make_unique<List>(fetch, card, PagedListLayout{[](int) { return 4; }, 1.0, 8}, PagedListCore::Options{});
    list->resize(800, 600);
    list->show();
    list->startReload();
    answer(next(), page(QStringLiteral("n"), 3, false));
    ASSERT_TRUE(waitUntil([&] { return list->count() == 3; }));
    // Ends with left to right again, so the turn is checked both ways on the same list.
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft, Qt::LeftToRight}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        list->setLayoutDirection(direction);
        // Card geometry is relative to this parent, so its width is the one to measure against,
        // not the list's.
        const QWidget *area = list->card(0)->parentWidget();
        EXPECT_TRUE(waitUntil([&] {
            const QRect first = list->card(0)->geometry(), second = list->card(1)->geometry();
            // right() is the last column inside the card, so a card at the right edge ends at the
            // area's width less 1. One pixel is allowed for rounding: in an area 790 wide, 788 to
            // 790 pass.
            return direction == Qt::RightToLeft ? qAbs(first.right() - (area->width() - 1)) <= 1 && second.right() < first.left()
                                                : first.left() == 0 && second.left() > first.right();
        }));
        const QRect first = list->card(0)->geometry(), second = list->card(1)->geometry();
        if (direction == Qt::RightToLeft) {
            EXPECT_NEAR(first.right(), area->width() - 1, 1);
            EXPECT_LT(second.right(), first.left());
        } else {
            EXPECT_EQ(first.left(), 0);
            EXPECT_GT(second.left(), first.right());
        }
    }
}

} // namespace

} // namespace test_paged_list
