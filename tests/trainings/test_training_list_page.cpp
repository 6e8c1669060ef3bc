// One user's training list against a recording backend.

#include "page/trainings/training_list_page.h"

#include "controller/app_config.h"
#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "generated/intl/messages_all.h"
#include "generated/l10n.h"
#include "model/json.h"
#include "routes/navigator.h"
#include "styles/app_theme.h"
#include "support/post_list_harness.h"
#include "support/pull_gestures.h"
#include "support/recording_server.h"
#include "support/run_task.h"
#include "support/warning_catcher.h"
#include "ui/frame_support.h"
#include "widget/kit/pull_to_refresh.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <ostream>

namespace test_training_list_page {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// A page of trainings numbered from `first`, with the pagination the backend sends.
QByteArray trainingsReply(int first, int count, Json total, Json page, Json totalPages)
{
    // Ids run on from `first`, so a reply built with (300, 2) lists 300 and 301 and a test can
    // tell by the ids which reply a card came from. The three paging values are Json and not int,
    // so that a test can also send a total as a string.
    return postsPageReply(first, count, std::move(total), std::move(page), std::move(totalPages), "Training",
                          Json{{"training_days", Json::array()}});
}

// Answers come from two places: setDefaultReply() holds for the requests that find nothing queued,
// while server.reply() queues an answer that is used up once, in the order of the requests.
class TrainingListTest : public PostListHarness {
protected:
    void SetUp() override
    {
        // The base goes first, so that the user and the default reply set after it are the ones in
        // force. Two trainings on page 1 of 1 leave nothing more to load, so a test about paging
        // has to set its own reply.
        PostListHarness::SetUp();
        globalCurrentUser = named("coach", nullptr, nullptr, "PRO");
        server.setDefaultReply({200, trainingsReply(1, 2, 2, 1, 1)});
    }

    // The first load is done when this returns: the tests read the count, the title and the paging
    // right after it. A test that needs the page in the middle of its load has to push one itself.
    TrainingListPage *open(const User &user) { return PostListHarness::open<TrainingListPage>(user); }
};

// The requests of a list: the user, the page and the applied search.
struct RequestCase {
    // Also the name gtest gives the case, so it must be unique in the suite and hold no spaces or
    // punctuation.
    const char *name;
    // Written as plain text; the escaping is left to the page and shows only in `target`.
    const char *user;
    // No value leaves the search alone, which is not the same as blank text: blank text is applied
    // and must then add no parameter.
    std::optional<QString> typed; // applied through the title bar
    bool closeSearch;             // the search closed after applying
    bool nextPage;                // a page 2 follows
    const char *target;           // of the last request
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of RequestCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const RequestCase &c, std::ostream *out)
{
    *out << c.name;
}

// WithParamInterface and not TestWithParam, since the fixture already brings ::testing::Test and a
// second copy of that base would be ambiguous.
class TrainingListRequest : public TrainingListTest, public ::testing::WithParamInterface<RequestCase> {};

// Only the last request is checked, so each optional step builds on the one before.
// NextPageKeepsTheSearch goes from the bare page 1 to page 1 for "legs" and then to page 2 for
// "legs", and the last one counts.
TEST_P(TrainingListRequest, SendsTheUserThePageAndTheAppliedSearch)
{
    const RequestCase &c = GetParam();
    // Set before the page opens, because the first load already uses it. The search reload gets
    // the same answer, so its page 1 of 2 still has a page to follow; the fixture's reply would
    // end the list there.
    if (c.nextPage)
        server.setDefaultReply({200, trainingsReply(1, 10, 20, 1, 2)});
    // Ten cards fill it: the next page waits for the scroll.
    navigator.resize(900, 400);
    TrainingListPage *page = open(named(c.user));
    if (c.typed) {
        applySearch(page, *c.typed);
        waitIdle(page);
    }
    // The last request so far carried search=legs. The case can pass only if closing the search
    // sends a new request without it.
    if (c.closeSearch) {
        page->search()->stop();
        waitIdle(page);
    }
    if (c.nextPage) {
        // Shows that page 2 was not loaded before the scroll, which would make the wait below pass
        // for the wrong reason.
        ASSERT_EQ(page->list()->currentPage(), 1);
        // The answer is changed before the bar moves, since the scroll itself starts the request.
        // Ids 11 to 20 follow the 1 to 10 already shown.
        server.setDefaultReply({200, trainingsReply(11, 10, 20, 2, 2)});
        QScrollBar *bar = page->list()->scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum());
        // Idle alone would hold before the load has begun, so the page number is asked for as
        // well.
        ASSERT_TRUE(waitUntil([&] { return page->list()->currentPage() == 2 && idle(page); }));
    }
    ASSERT_FALSE(server.requests().empty());
    // The whole line is compared: an extra parameter or another order fails just as a wrong value
    // does.
    EXPECT_EQ(server.last().requestLine(), QByteArray(c.target));
    EXPECT_EQ(server.last().header("authorization"), "Bearer tok-1");
}

// The user name is one path segment, so its slash must become %2F, and the í becomes its two UTF-8
// bytes, %C3%AD. The search is trimmed first and escaped after: "  press & banca  " ends as
// press%20%26%20banca. A bare & would close the value and begin another parameter.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrainingListRequest,
    ::testing::Values(
        RequestCase{"FirstPage", "ana", std::nullopt, false, false,
                    "GET /wp-json/trevalo/v2/trainings/ana?page=1&per_page=10"},
        RequestCase{"UserNameEncoded", "ana maría/x", std::nullopt, false, false,
                    "GET /wp-json/trevalo/v2/trainings/ana%20mar%C3%ADa%2Fx?page=1&per_page=10"},
        RequestCase{"SearchEncoded", "ana", QStringLiteral("  press & banca  "), false, false,
                    "GET /wp-json/trevalo/v2/trainings/ana?page=1&per_page=10&search=press%20%26%20banca"},
        RequestCase{"BlankSearchSendsNone", "ana", QStringLiteral("   "), false, false,
                    "GET /wp-json/trevalo/v2/trainings/ana?page=1&per_page=10"},
        RequestCase{"ClosedSearchSendsNone", "ana", QStringLiteral("legs"), true, false,
                    "GET /wp-json/trevalo/v2/trainings/ana?page=1&per_page=10"},
        RequestCase{"NextPageKeepsTheSearch", "ana", QStringLiteral("legs"), false, true,
                    "GET /wp-json/trevalo/v2/trainings/ana?page=2&per_page=10&search=legs"}),
    [](const ::testing::TestParamInfo<RequestCase> &info) { return std::string(info.param.name); });

TEST_F(TrainingListTest, TypingInTheSearchFieldDoesNotLoad)
{
    TrainingListPage *page = open(named("ana"));
    // Counted after opening, so the first load is not taken for one caused by typing.
    const std::size_t before = server.requests().size();
    page->search()->start();
    page->search()->field()->setText(QStringLiteral("legs"));
    // A check made at once would miss a request sent by a short delay after the last key, so the
    // test gives it 100 ms to appear.
    nothingHappensFor(100);
    EXPECT_EQ(server.requests().size(), before);
    // A reload asks with what the field holds now, applied or not.
    runTask(page->reload());
    EXPECT_EQ(server.last().requestLine(), "GET /wp-json/trevalo/v2/trainings/ana?page=1&per_page=10&search=legs");
    // Two spaces trim to nothing, and the parameter is then left out altogether instead of being
    // sent empty.
    page->search()->field()->setText(QStringLiteral("  "));
    runTask(page->reload());
    EXPECT_EQ(server.last().requestLine(), "GET /wp-json/trevalo/v2/trainings/ana?page=1&per_page=10");
}

// A drag down from the top of the list loads its first page again.
TEST_F(TrainingListTest, ADragDownFromTheTopReloads)
{
    TrainingListPage *page = open(named("ana"));
    QWidget *cards = page->list()->scrollArea()->viewport();
    const std::size_t before = server.requests().size();
    // Starts 20 pixels below the top edge and goes 20 pixels past the trigger distance, so the
    // pull counts as a reload and not as a short tug.
    dragDown(cards, QPoint(cards->width() / 2, 20), PullToRefresh::kTrigger + 20);
    // Equality also catches a pull that fires twice, as long as both requests are in before the
    // next look.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == before + 1; }));
    EXPECT_EQ(server.last().requestLine(), "GET /wp-json/trevalo/v2/trainings/ana?page=1&per_page=10");
    // The request is seen before its answer has been handled; the page is left to finish so that
    // the load does not run on into the teardown.
    waitSettled(page);
}

// The next page is loaded with the search of the page 1 it follows, even
// when another text was typed meanwhile.
TEST_F(TrainingListTest, NextPagesUseTheSearchOfTheListShown)
{
    server.setDefaultReply({200, trainingsReply(1, 10, 20, 1, 2)});
    navigator.resize(900, 400);
    TrainingListPage *page = open(named("ana"));
    applySearch(page, QStringLiteral("legs"));
    waitIdle(page);
    // Set without applying, so the field says "arms" while the cards are still those of "legs".
    page->search()->field()->setText(QStringLiteral("arms"));
    server.setDefaultReply({200, trainingsReply(11, 10, 20, 2, 2)});
    // Paging must use the search the cards came with. A reload reads the field instead, so the two
    // must not share one source for the text.
    runTask(page->list()->loadMore());
    EXPECT_EQ(server.last().requestLine(), "GET /wp-json/trevalo/v2/trainings/ana?page=2&per_page=10&search=legs");
}

TEST_F(TrainingListTest, TheTitleCountComesFromTheFirstPageOnly)
{
    // The total is sent here as the string "25", so the page has to read a count that arrives as
    // text as well as one that arrives as a number.
    server.setDefaultReply({200, trainingsReply(1, 10, QStringLiteral("25").toStdString(), 1, 3)});
    navigator.resize(900, 400);
    TrainingListPage *page = open(named("ana"));
    EXPECT_EQ(page->title(), QStringLiteral("Trainings (") + isolated(QStringLiteral("25")) + u')');
    // A total of 99 contradicts page 1, so a title taken from the newest reply would show it.
    server.setDefaultReply({200, trainingsReply(11, 10, 99, 2, 3)});
    runTask(page->list()->loadMore());
    EXPECT_EQ(page->list()->count(), 20);
    EXPECT_EQ(page->title(), QStringLiteral("Trainings (") + isolated(QStringLiteral("25")) + u')');
}

TEST_F(TrainingListTest, AnEmptyListSaysSoAndTheLastPageEndsTheList)
{
    server.setDefaultReply({200, trainingsReply(1, 0, 0, 1, 0)});
    TrainingListPage *page = open(named("ana"));
    EXPECT_EQ(page->list()->count(), 0);
    // The reply says page 1 of 0. Asking whether the page differs from the last one would give
    // true here; only "below the last page" ends the list.
    EXPECT_FALSE(page->list()->hasMore());
    EXPECT_EQ(page->title(), QStringLiteral("Trainings (") + isolated(QStringLiteral("0")) + u')');
    bool shown = false;
    for (const QLabel *label : page->findChildren<QLabel *>()) {
        // isVisible() needs every parent shown too, so a label that was built but kept hidden does
        // not count.
        if (label->isVisible() && label->text() == QStringLiteral("No trainings available"))
            shown = true;
    }
    EXPECT_TRUE(shown);
}

// A failed page 1 keeps the cards and the paging they came with: the next
// scroll asks for the page after them, never for one already shown.
TEST_F(TrainingListTest, AFailedFirstPageThenAScrollDoesNotRepeatAPage)
{
    server.setDefaultReply({200, trainingsReply(1, 10, 30, 1, 3)});
    navigator.resize(900, 400);
    TrainingListPage *page = open(named("ana"));
    server.setDefaultReply({200, trainingsReply(11, 10, 30, 2, 3)});
    runTask(page->list()->loadMore());
    ASSERT_EQ(page->list()->count(), 20);

    // Queued for the reload alone; the request after it falls back to the default reply.
    server.reply(500, "{}");
    runTask(page->reload());
    EXPECT_EQ(page->list()->count(), 20);
    // Had the reload set the page back before its answer came, this would not be 2 any more and
    // the next scroll would fetch cards already in the list.
    EXPECT_EQ(page->list()->currentPage(), 2);
    EXPECT_TRUE(page->list()->hasMore());
    EXPECT_EQ(page->title(), QStringLiteral("Trainings (") + isolated(QStringLiteral("30")) + u')');

    // Changed only after the failed reload. The ids 21 to 30 complete the 20 cards kept.
    server.setDefaultReply({200, trainingsReply(21, 10, 30, 3, 3)});
    QScrollBar *bar = page->list()->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitUntil([&] { return page->list()->currentPage() == 3 && idle(page); }));
    EXPECT_EQ(server.last().requestLine(), "GET /wp-json/trevalo/v2/trainings/ana?page=3&per_page=10");
    const QList<qint64> ids = idsOf(page);
    EXPECT_EQ(ids.size(), 30);
    // The set drops repeated ids: with page 2 appended a second time the list would hold 30 cards
    // but only 20 different ones.
    EXPECT_EQ(QSet<qint64>(ids.begin(), ids.end()).size(), 30) << "a page appended twice";
}

TEST_F(TrainingListTest, AFailedNextPageIsTriedAgainOnTheNextScroll)
{
    server.setDefaultReply({200, trainingsReply(1, 10, 20, 1, 2)});
    navigator.resize(900, 400);
    TrainingListPage *page = open(named("ana"));
    server.reply(500, "{}");
    runTask(page->list()->loadMore());
    EXPECT_EQ(page->list()->count(), 10);
    // The failure must leave both the paging and the page number alone. With hasMore() false the
    // next call would do nothing, and with the number already raised it would skip page 2.
    EXPECT_TRUE(page->list()->hasMore());
    server.setDefaultReply({200, trainingsReply(11, 10, 20, 2, 2)});
    runTask(page->list()->loadMore());
    EXPECT_EQ(server.last().requestLine(), "GET /wp-json/trevalo/v2/trainings/ana?page=2&per_page=10");
    EXPECT_EQ(page->list()->count(), 20);
    EXPECT_FALSE(page->list()->hasMore());
}

// An older search answering last does not replace the newer one.
TEST_F(TrainingListTest, ALateReplyOfAnEarlierSearchIsDropped)
{
    TrainingListPage *page = open(named("ana"));
    // Answers are matched to requests by order: the first search gets the one held back for 400 ms
    // with ids from 100, the second gets id 200 without delay.
    server.reply({200, trainingsReply(100, 3, 3, 1, 1), "application/json; charset=UTF-8", 400});
    server.reply({200, trainingsReply(200, 1, 1, 1, 1)});
    // The older search as applying it runs it, held to know when its reply came.
    page->search()->start();
    page->search()->field()->setText(QStringLiteral("old"));
    // A QCoro task starts running when it is called, so the request goes out now although nothing
    // awaits it yet. The task is kept to be waited for later.
    QCoro::Task<> older = page->reload();
    // Two requests are the opening one and the older search. Both must be in before the new search
    // is applied, or the new one could take the delayed answer.
    ASSERT_TRUE(server.waitForRequests(2));
    applySearch(page, QStringLiteral("new"));
    ASSERT_TRUE(waitUntil([&] { return idle(page); }));
    runTask(std::move(older)); // the older reply has come and gone
    // Ids 100 to 102 here would mean the late answer replaced the newer list.
    EXPECT_EQ(idsOf(page), QList<qint64>{200});
    EXPECT_EQ(page->title(), QStringLiteral("Trainings (") + isolated(QStringLiteral("1")) + u')');
    EXPECT_EQ(page->listedSearch(), QStringLiteral("new"));
}

// A next page still on its way when a search is applied never joins it.
TEST_F(TrainingListTest, ANextPageOfTheOldListDoesNotLandOnANewSearch)
{
    server.setDefaultReply({200, trainingsReply(1, 10, 20, 1, 2)});
    navigator.resize(900, 400);
    TrainingListPage *page = open(named("ana"));
    // Queued in the order the requests will come: the slow page 2 of the old list, then the quick
    // answer to the search.
    server.reply({200, trainingsReply(11, 10, 20, 2, 2), "application/json; charset=UTF-8", 400});
    server.reply({200, trainingsReply(300, 2, 2, 1, 1)});
    const std::size_t before = server.requests().size();
    // The next page as scrolling starts it, held to know when its reply came.
    QCoro::Task<> older = page->list()->loadMore();
    // Makes sure that loadMore() has taken the slow answer before the search sends its own
    // request.
    ASSERT_TRUE(server.waitForRequests(before + 1));
    applySearch(page, QStringLiteral("legs"));
    ASSERT_TRUE(waitUntil([&] { return idle(page); }));
    runTask(std::move(older)); // the older reply has come and gone
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(idsOf(page), (QList<qint64>{300, 301}));
    // The late answer must not touch the paging either: taking it in would set page 2 on a list
    // that has one page.
    EXPECT_EQ(page->list()->currentPage(), 1);
    EXPECT_FALSE(page->list()->hasMore());
}

// One column per whole 400 pixels of the window, 1 to 3.
TEST(TrainingListColumns, FollowTheWindowWidth)
{
    // Pairs on both sides of each step: 799 / 400 gives 1 and 800 / 400 gives 2. The ends are held
    // in range: 300 gives 0, raised to 1, and 2500 gives 6, cut to 3.
    const std::pair<int, int> cases[] = {{300, 1}, {799, 1}, {800, 2}, {1000, 2}, {1199, 2}, {1200, 3}, {2500, 3}};
    for (const auto &[width, columns] : cases)
        EXPECT_EQ(TrainingListPage::columns(width), columns) << width;
}

// Who gets the add button.
struct AddCase {
    const char *name;
    // The user whose list is opened; for a customer it also carries the trainer's name and whether
    // that trainer is confirmed.
    User listed;
    User signedIn;
    bool shown;
};

void PrintTo(const AddCase &c, std::ostream *out)
{
    *out << c.name;
}

class TrainingListAdd : public TrainingListTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(TrainingListAdd, ShowsForTheOwnerAndTheConfirmedTrainer)
{
    const AddCase &c = GetParam();
    // The rule is asked directly first and then through the page, so a failure tells whether the
    // rule or the button built from it is wrong.
    EXPECT_EQ(TrainingListPage::canAddFor(c.listed, c.signedIn), c.shown);
    // Set before the page is made, because the page takes the signed-in user from this global and
    // not from an argument.
    globalCurrentUser = c.signedIn;
    TrainingListPage *page = open(c.listed);
    // Without the right the button is not hidden but never made, so callers have to check for
    // null.
    EXPECT_EQ(page->addButton() != nullptr, c.shown);
    if (c.shown) {
        EXPECT_TRUE(page->addButton()->isVisible());
    }
}

// A trainer needs three things together: to be the one the customer names, to be confirmed, and to
// have the PRO account. PendingTrainer, AnotherTrainersCustomer and NamedButNotATrainer each miss
// just one of them. The owner needs none of the three.
INSTANTIATE_TEST_SUITE_P(
    Rights, TrainingListAdd,
    ::testing::Values(AddCase{"Owner", named("ana"), named("ana"), true},
                      AddCase{"OwnerTrainer", named("coach", nullptr, nullptr, "PRO"),
                              named("coach", nullptr, nullptr, "PRO"), true},
                      AddCase{"ConfirmedTrainer", named("ana", "coach", "confirmed"),
                              named("coach", nullptr, nullptr, "PRO"), true},
                      AddCase{"PendingTrainer", named("ana", "coach", "pending"),
                              named("coach", nullptr, nullptr, "PRO"), false},
                      AddCase{"AnotherTrainersCustomer", named("ana", "other", "confirmed"),
                              named("coach", nullptr, nullptr, "PRO"), false},
                      AddCase{"NamedButNotATrainer", named("ana", "bea", "confirmed"), named("bea"), false},
                      AddCase{"Stranger", named("ana"), named("bea"), false}),
    [](const ::testing::TestParamInfo<AddCase> &info) { return std::string(info.param.name); });

// The add button opens the editor for the listed user and reloads after it.
TEST_F(TrainingListTest, TheAddButtonOpensTheEditorAndReloadsWhenItCloses)
{
    globalCurrentUser = named("coach", nullptr, nullptr, "PRO");
    TrainingListPage *page = open(named("ana", "coach", "confirmed"));
    ASSERT_NE(page->addButton(), nullptr);
    page->addButton()->click();
    ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() != page; }));
    EXPECT_EQ(navigator.currentPage()->objectName(), QStringLiteral("newTrainingPage"));
    // Counted with the editor already open, so that requests sent up to then are not taken for the
    // reload.
    const std::size_t before = server.requests().size();
    // Deleting the page on top closes it; the list must notice that it is gone even though no
    // result was handed back.
    delete navigator.currentPage();
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() > before && idle(page); }));
    EXPECT_EQ(navigator.currentPage(), page);
    // `before` is the old count and so the index of the first request sent after the editor
    // closed.
    EXPECT_EQ(server.requests().at(before).requestLine(), "GET /wp-json/trevalo/v2/trainings/ana?page=1&per_page=10");
}

// The add button floats over the cards, and Tab reaches it after them: the
// cards of the first page and those of the page loaded after it, each with
// its day tile.
TEST_F(TrainingListTest, TabReachesTheAddButtonAfterTheCards)
{
    // The other replies list no training days. One day without exercises is enough to give each
    // card a single tile, dayTile0.
    const Json days{{"training_days", Json::array({Json{{"training_day_name", "Lunes"},
                                                        {"training_day_exercises", Json::array()}}})}};
    server.setDefaultReply({200, postsPageReply(1, 10, 20, 1, 2, "Training", days)});
    navigator.resize(900, 400);
    navigator.activateWindow();
    // The walk reads QApplication::focusWidget(), which is of use only while the navigator is the
    // active window.
    QApplication::setActiveWindow(&navigator);
    // The signed-in user's own list, so the add button is there.
    TrainingListPage *page = open(globalCurrentUser);
    ASSERT_NE(page->addButton(), nullptr);
    server.setDefaultReply({200, postsPageReply(11, 10, 20, 2, 2, "Training", days)});
    runTask(page->list()->loadMore());
    ASSERT_EQ(page->list()->count(), 20);
    // The tiles may come later than their cards; a walk begun too early would count fewer than 20.
    ASSERT_TRUE(waitUntil([&] { return page->findChildren<QWidget *>(QStringLiteral("dayTile0")).size() == 20; }))
        << "every card made its day tile";

    QStringList stops;
    page->backButton()->setFocus(Qt::TabFocusReason);
    // The limit only stops a chain that never comes back. Two title bar buttons, 20 cards, 20
    // tiles and the add button make 43 stops, well below 100 even with a few containers between
    // them.
    for (int i = 0; i < 100; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *at = QApplication::focusWidget();
        // Back at the start, or with no focus at all, the walk ends without having met the add
        // button, and the check of the last stop then fails.
        if (!at || at == page->backButton())
            break;
        stops << at->objectName();
        if (at == page->addButton())
            break;
        if (qobject_cast<QScrollArea *>(at)) {
            EXPECT_EQ(QAccessible::queryAccessibleInterface(at)->text(QAccessible::Name), QStringLiteral("Trainings"));
        }
    }
    // last() must not be called on an empty list, so this has to end the test and not only record
    // a failure.
    ASSERT_FALSE(stops.isEmpty());
    EXPECT_EQ(stops.mid(0, 2), QStringList({"searchButton", "reloadButton"})) << "the title bar comes first";
    EXPECT_EQ(stops.last(), QStringLiteral("addTrainingButton"));
    EXPECT_EQ(stops.count(QStringLiteral("postCard")), 20) << stops.join(u' ').toStdString();
    EXPECT_EQ(stops.count(QStringLiteral("dayTile0")), 20) << stops.join(u' ').toStdString();
}

// A page that goes away while its load runs ignores the answer.
TEST_F(TrainingListTest, APageClosedWhileLoadingIgnoresTheAnswer)
{
    server.reply({200, trainingsReply(1, 2, 2, 1, 1), "application/json; charset=UTF-8", 200});
    QWidget *root = navigator.currentPage();
    // Pushed by hand, because open() would return only after the load was done. The answer takes
    // 200 ms, so the page is deleted while it waits.
    auto *page = new TrainingListPage(named("ana"));
    navigator.push(page);
    ASSERT_TRUE(server.waitForRequests(1));
    // Made just before the delete, so that it collects what is logged while the page goes away and
    // when the answer arrives after it.
    WarningCatcher warnings;
    delete page;
    // The answer comes 200 ms after the request; the client cannot tell when.
    nothingHappensFor(800);
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_EQ(navigator.currentPage(), root);
    EXPECT_EQ(server.requests().size(), 1u) << "nothing asked again";
    const QStringList caught = warnings.programs();
    EXPECT_TRUE(caught.isEmpty()) << caught.join(u'\n').toStdString();
}

} // namespace

} // namespace test_training_list_page
