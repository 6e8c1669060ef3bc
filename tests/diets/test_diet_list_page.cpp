// One user's diet list and check list against a recording backend: the
// requests, the title and empty text, who gets the add button, the
// columns, and loads that fail or overlap.

#include "page/checks/check_list_page.h"
#include "controller/formatting.h"
#include "page/diets/diet_list_page.h"

#include "controller/app_config.h"
#include "controller/global_variables.h"
#include "generated/intl/messages_all.h"
#include "generated/l10n.h"
#include "model/json.h"
#include "routes/navigator.h"
#include "support/post_list_harness.h"
#include "support/pull_gestures.h"
#include "support/recording_server.h"
#include "support/run_task.h"
#include "support/warning_catcher.h"
#include "ui/frame_support.h"
#include "widget/kit/pull_to_refresh.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>

#include <algorithm>

#include <gtest/gtest.h>

#include <ostream>

namespace test_diet_list_page {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// What differs between the two pages in the typed tests: the page class, the request path, the
// title label and the empty text. A test body reads them through TypeParam, so it is written once
// and runs for both lists.
struct DietList {
    using Page = DietListPage;
    // The trailing slash matters: target() appends the user name directly, giving
    // "/wp-json/trevalo/v2/diets/ana".
    static constexpr const char *path = "/wp-json/trevalo/v2/diets/";
    static constexpr const char *label = "Diets";
    static constexpr const char *empty = "No diets available";
};

struct CheckList {
    using Page = CheckListPage;
    static constexpr const char *path = "/wp-json/trevalo/v2/checks/";
    static constexpr const char *label = "Checks";
    static constexpr const char *empty = "No checks available";
};

// A page of posts numbered from `first`, with the pagination the backend sends.
QByteArray postsReply(int first, int count, Json total, Json page, Json totalPages)
{
    return postsPageReply(first, count, std::move(total), std::move(page), std::move(totalPages), "Post");
}

// The fourth argument gives the account the trainer role. The two null arguments leave this user
// without a trainer; the add-button cases fill them, as in named("ana", "coach", "confirmed").
User trainer(const char *name = "coach")
{
    return named(name, nullptr, nullptr, "PRO");
}

class ListFixture : public PostListHarness {
protected:
    void SetUp() override
    {
        // Runs first, so that the user and the default reply set below are what a test starts
        // with, whatever the harness sets up.
        PostListHarness::SetUp();
        globalCurrentUser = named("ana");
        // Posts 1 and 2, a total of 2, page 1 of 1: a complete list. The default reply answers
        // requests for which no single reply was queued with reply().
        server.setDefaultReply({200, postsReply(1, 2, 2, 1, 1)});
    }

    // With the diets path and "?page=1&per_page=10" this gives "GET
    // /wp-json/trevalo/v2/diets/ana?page=1&per_page=10". The user name is fixed, so it fits tests
    // that list ana.
    QByteArray target(const char *path, const char *rest) const { return QByteArray("GET ") + path + "ana" + rest; }
};

template <typename List>
class PostListTest : public ListFixture {
protected:
    using Page = typename List::Page;
    // Returns with the first load finished: the tests read the title and the count straight after
    // it. A test that needs the page while it loads has to build it itself.
    Page *openList(const User &user = named("ana")) { return open<Page>(user); }
    QByteArray request(const char *rest) const { return target(List::path, rest); }
};

using Lists = ::testing::Types<DietList, CheckList>;

class ListNames {
public:
    template <typename T>
    static std::string GetName(int)
    {
        // The else branch names whatever is not DietList, so a third type in Lists would also be
        // called "Checks" unless it gets a branch here.
        return std::is_same_v<T, DietList> ? "Diets" : "Checks";
    }
};

TYPED_TEST_SUITE(PostListTest, Lists, ListNames);

TYPED_TEST(PostListTest, TheTitleCountsThePostsOfTheFirstPageOnly)
{
    // The total comes as text here and as a number in the other tests, so the title has to cope
    // with both forms.
    this->server.setDefaultReply({200, postsReply(1, 10, "25", 1, 3)});
    this->navigator.resize(900, 400);
    auto *page = this->openList();
    EXPECT_EQ(this->server.requests().front().requestLine(), this->request("?page=1&per_page=10"));
    EXPECT_EQ(this->server.requests().front().header("authorization"), "Bearer tok-1");
    EXPECT_EQ(page->title(),
              QLatin1String(TypeParam::label) + QStringLiteral(" (") + isolated(QStringLiteral("25")) + u')');
    // The second page claims 99 posts. The title must keep the 25 that came with page 1, while the
    // new posts still join the list: 10 + 10 = 20.
    this->server.setDefaultReply({200, postsReply(11, 10, 99, 2, 3)});
    runTask(page->list()->loadMore());
    EXPECT_EQ(page->list()->count(), 20);
    EXPECT_EQ(page->title(),
              QLatin1String(TypeParam::label) + QStringLiteral(" (") + isolated(QStringLiteral("25")) + u')');
}

TYPED_TEST(PostListTest, AnEmptyListSaysSo)
{
    // Zero total pages with a current page of 1: hasMore() must be false although the current page
    // is not equal to the last one.
    this->server.setDefaultReply({200, postsReply(1, 0, 0, 1, 0)});
    auto *page = this->openList();
    EXPECT_EQ(page->list()->count(), 0);
    EXPECT_FALSE(page->list()->hasMore());
    EXPECT_EQ(page->title(),
              QLatin1String(TypeParam::label) + QStringLiteral(" (") + isolated(QStringLiteral("0")) + u')');
    EXPECT_TRUE(showsText(page, QString::fromUtf8(TypeParam::empty)));
    // The closing text belongs to a list that has posts; an empty list shows its own text instead
    // of it.
    EXPECT_FALSE(showsText(page, QStringLiteral("No more posts to show")));
}

TYPED_TEST(PostListTest, OnePageEndsTheListWithoutAnotherRequest)
{
    auto *page = this->openList();
    // Gives an unwanted request for page 2 time to reach the server. Counting at once would pass
    // even if one were about to go out.
    nothingHappensFor(100);
    EXPECT_EQ(this->server.requests().size(), 1u);
    EXPECT_EQ(page->list()->count(), 2);
    EXPECT_TRUE(showsText(page, QStringLiteral("No more posts to show")));
}

// Every first-page load, a refresh too, sends what the field holds at that
// moment; the next pages keep the search of the page 1 they follow.
TYPED_TEST(PostListTest, LoadsSendTheFieldsSearch)
{
    this->server.setDefaultReply({200, postsReply(1, 10, 20, 1, 2)});
    this->navigator.resize(900, 400);
    auto *page = this->openList();
    const std::size_t before = this->server.requests().size();
    page->search()->start();
    page->search()->field()->setText(QStringLiteral("legs"));
    nothingHappensFor(100);
    EXPECT_EQ(this->server.requests().size(), before) << "typing loads nothing";
    // The text was typed but not applied. reload() takes it from the field all the same, so "legs"
    // is sent.
    runTask(page->reload());
    EXPECT_EQ(this->server.last().requestLine(), this->request("?page=1&per_page=10&search=legs"))
        << "a refresh asks with the field's text, applied or not";

    page->search()->apply();
    this->waitIdle(page);
    EXPECT_EQ(this->server.last().requestLine(), this->request("?page=1&per_page=10&search=legs"));
    // The field now differs from the search the list was loaded with. Page 2 must still ask for
    // "legs", or its posts would come from another result than the ten above them.
    page->search()->field()->setText(QStringLiteral("arms & abs"));
    this->server.setDefaultReply({200, postsReply(11, 10, 20, 2, 2)});
    runTask(page->list()->loadMore());
    EXPECT_EQ(this->server.last().requestLine(), this->request("?page=2&per_page=10&search=legs"));

    this->server.setDefaultReply({200, postsReply(1, 2, 2, 1, 1)});
    page->search()->apply();
    this->waitIdle(page);
    // The space goes out as %20 and the ampersand as %26; a bare & would end the search value and
    // begin another parameter. listedSearch() holds the plain text.
    EXPECT_EQ(this->server.last().requestLine(), this->request("?page=1&per_page=10&search=arms%20%26%20abs"));
    EXPECT_EQ(page->listedSearch(), QStringLiteral("arms & abs"));

    // Leaving the search loads page 1 by itself, and the search parameter is then left out, not
    // sent empty.
    page->search()->stop();
    this->waitIdle(page);
    EXPECT_EQ(this->server.last().requestLine(), this->request("?page=1&per_page=10"));
    EXPECT_FALSE(page->search()->isSearching());
}

// Pulled down past its top, by a drag or by the wheel, the list loads its
// first page again; a short pull, or one while the list is scrolled, does not.
TYPED_TEST(PostListTest, APullPastTheTopReloads)
{
    this->server.setDefaultReply({200, postsReply(1, 10, 20, 1, 2)});
    this->navigator.resize(900, 400);
    auto *page = this->openList();
    QWidget *cards = page->list()->scrollArea()->viewport();
    // The type of page depends on the template parameter, so the word template is needed for the
    // compiler to read findChild as a template call.
    auto *indicator = page->list()->template findChild<PullToRefresh *>();
    ASSERT_NE(indicator, nullptr);
    const QPoint top(cards->width() / 2, 20);
    // Counts from the opening of the page, its first load included, and leaves out requests for
    // later pages.
    const auto firstPages = [&] {
        const auto &requests = this->server.requests();
        return std::count_if(requests.begin(), requests.end(), [&](const auto &r) {
            return r.requestLine() == this->request("?page=1&per_page=10");
        });
    };
    // Besides the new request, the indicator must have finished and the page settled; otherwise
    // the next gesture would meet a refresh that is still running.
    const auto reloaded = [&](long expected) {
        EXPECT_TRUE(waitUntil([&] { return firstPages() == expected && !indicator->isRefreshing(); }));
        this->waitSettled(page);
    };
    // The drag starts over the cards. An unchanged depth after it shows that the release was not
    // taken as a click on one.
    const int depth = this->navigator.depth();
    long loads = firstPages();

    dragDown(cards, top, PullToRefresh::kTrigger / 2);
    nothingHappensFor(100);
    EXPECT_EQ(firstPages(), loads) << "a short drag reloads";
    EXPECT_FALSE(indicator->isVisible());

    dragDown(cards, top, PullToRefresh::kTrigger + 20);
    reloaded(++loads);
    EXPECT_EQ(this->navigator.depth(), depth) << "the card under the drag opened";
    wheelUp(cards, top, 2);
    reloaded(++loads);

    QScrollBar *bar = page->list()->scrollArea()->verticalScrollBar();
    // QScrollBar limits setValue() to its range. With too little to scroll, the 60 below would
    // shrink, perhaps to 0, and the list would still stand at its top.
    ASSERT_GT(bar->maximum(), 300);
    bar->setValue(60);
    dragDown(cards, top, PullToRefresh::kTrigger + 20);
    wheelUp(cards, top, 3);
    nothingHappensFor(200);
    EXPECT_EQ(firstPages(), loads) << "a pull inside a scrolled list reloads";
}

// A failed page 1 keeps the cards and the paging they came with: the next
// scroll asks for the page after them, never for one already shown.
TYPED_TEST(PostListTest, AFailedFirstPageKeepsThePagingItReplaced)
{
    this->server.setDefaultReply({200, postsReply(1, 10, 30, 1, 3)});
    this->navigator.resize(900, 400);
    auto *page = this->openList();
    this->server.setDefaultReply({200, postsReply(11, 10, 30, 2, 3)});
    runTask(page->list()->loadMore());
    ASSERT_EQ(page->list()->count(), 20);

    // Queued for one request: this reload fails and the requests after it get the default reply
    // again.
    this->server.reply(500, "{}");
    runTask(page->reload());
    EXPECT_FALSE(page->list()->isLoading());
    EXPECT_EQ(page->list()->count(), 20);
    // If the failed reload had set the page number back to 1, the next scroll would ask for page
    // 2, whose posts are already shown.
    EXPECT_EQ(page->list()->currentPage(), 2);
    EXPECT_TRUE(page->list()->hasMore());
    EXPECT_EQ(page->title(),
              QLatin1String(TypeParam::label) + QStringLiteral(" (") + isolated(QStringLiteral("30")) + u')');

    this->server.setDefaultReply({200, postsReply(21, 10, 30, 3, 3)});
    QScrollBar *bar = page->list()->scrollArea()->verticalScrollBar();
    // Reaching the end of the scroll range starts the next load here, without a call of loadMore()
    // by the test.
    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitUntil([&] { return page->list()->currentPage() == 3 && this->idle(page); }));
    EXPECT_EQ(this->server.last().requestLine(), this->request("?page=3&per_page=10"));
    const QList<qint64> ids = idsOf(page);
    EXPECT_EQ(ids.size(), 30);
    EXPECT_EQ(QSet<qint64>(ids.begin(), ids.end()).size(), 30) << "a page appended twice";
}

// A failed first load leaves the empty text, without a message.
TYPED_TEST(PostListTest, AFailedFirstLoadShowsTheEmptyText)
{
    this->server.setDefaultReply({500, "{}"});
    auto *page = this->openList();
    EXPECT_EQ(page->list()->count(), 0);
    EXPECT_TRUE(showsText(page, QString::fromUtf8(TypeParam::empty)));
}

TYPED_TEST(PostListTest, AFailedNextPageIsTriedAgain)
{
    this->server.setDefaultReply({200, postsReply(1, 10, 20, 1, 2)});
    this->navigator.resize(900, 400);
    auto *page = this->openList();
    this->server.reply(500, "{}");
    runTask(page->list()->loadMore());
    EXPECT_EQ(page->list()->count(), 10);
    EXPECT_TRUE(page->list()->hasMore());
    this->server.setDefaultReply({200, postsReply(11, 10, 20, 2, 2)});
    runTask(page->list()->loadMore());
    // The retry asks for page 2 and not 3, so a failed load must not advance the page number.
    EXPECT_EQ(this->server.last().requestLine(), this->request("?page=2&per_page=10"));
    EXPECT_EQ(page->list()->count(), 20);
    EXPECT_FALSE(page->list()->hasMore());
}

// An older search answering last does not replace the newer one.
TYPED_TEST(PostListTest, ALateReplyOfAnEarlierSearchIsDropped)
{
    auto *page = this->openList();
    // The last member delays the answer by 400 ms. Queued replies are handed out in order: this
    // one goes to "old", the quick one to "new". The post numbers, 100 to 102 against 200, tell
    // which answer is shown.
    this->server.reply({200, postsReply(100, 3, 3, 1, 1), "application/json; charset=UTF-8", 400});
    this->server.reply({200, postsReply(200, 1, 1, 1, 1)});
    // The older search as applying it runs it, held to know when its reply came.
    page->search()->start();
    page->search()->field()->setText(QStringLiteral("old"));
    QCoro::Task<> older = page->reload();
    // Opening the page made the first request and "old" makes the second. Without this wait the
    // new search could arrive first and take the delayed reply.
    ASSERT_TRUE(this->server.waitForRequests(2));
    this->applySearch(page, QStringLiteral("new"));
    ASSERT_TRUE(waitUntil([&] { return this->idle(page); }));
    runTask(std::move(older)); // the older reply has come and gone
    EXPECT_EQ(idsOf(page), QList<qint64>{200});
    EXPECT_EQ(page->title(),
              QLatin1String(TypeParam::label) + QStringLiteral(" (") + isolated(QStringLiteral("1")) + u')');
    EXPECT_EQ(page->listedSearch(), QStringLiteral("new"));
}

// A next page still on its way when the list is refreshed never joins it.
TYPED_TEST(PostListTest, ANextPageOfTheOldListDoesNotLandAfterARefresh)
{
    this->server.setDefaultReply({200, postsReply(1, 10, 20, 1, 2)});
    this->navigator.resize(900, 400);
    auto *page = this->openList();
    // Page 2 is answered 400 ms late, while the refresh sent after it gets posts 300 and 301 at
    // once, as a complete list.
    this->server.reply({200, postsReply(11, 10, 20, 2, 2), "application/json; charset=UTF-8", 400});
    this->server.reply({200, postsReply(300, 2, 2, 1, 1)});
    const std::size_t before = this->server.requests().size();
    // The next page as scrolling starts it, held to know when its reply came.
    QCoro::Task<> older = page->list()->loadMore();
    ASSERT_TRUE(this->server.waitForRequests(before + 1));
    runTask(page->reload());
    ASSERT_TRUE(waitUntil([&] { return this->idle(page); }));
    runTask(std::move(older)); // the older reply has come and gone
    EXPECT_EQ(idsOf(page), (QList<qint64>{300, 301}));
    // Had the late answer been accepted, posts 11 to 20 would have joined the list and the page
    // number would have moved to 2.
    EXPECT_EQ(page->list()->currentPage(), 1);
    EXPECT_FALSE(page->list()->hasMore());
}

// The add button opens the editor and the list reloads when it is left.
TYPED_TEST(PostListTest, TheAddButtonOpensTheEditorAndReloadsWhenItCloses)
{
    auto *page = this->openList();
    ASSERT_NE(page->addButton(), nullptr);
    page->addButton()->click();
    ASSERT_TRUE(waitUntil([&] {
        return this->navigator.currentPage() != page && this->navigator.currentPage()->isVisible();
    }));
    // The opening load sent the same request line as the reload, so the search below has to start
    // after the requests made so far.
    const std::size_t before = this->server.requests().size();
    // Deleting the page stands for leaving the editor: the navigator falls back to the list, which
    // then reloads.
    delete this->navigator.currentPage();
    const QByteArray reload = this->request("?page=1&per_page=10");
    const auto reloaded = [&] {
        for (std::size_t i = before; i < this->server.requests().size(); ++i) {
            if (this->server.requests()[i].requestLine() == reload)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(waitUntil([&] { return reloaded() && this->idle(page); }));
    EXPECT_EQ(this->navigator.currentPage(), page);
}

// A page that goes away while its load runs ignores the answer.
TYPED_TEST(PostListTest, APageClosedWhileLoadingIgnoresTheAnswer)
{
    this->server.reply({200, postsReply(1, 2, 2, 1, 1), "application/json; charset=UTF-8", 200});
    QWidget *root = this->navigator.currentPage();
    // Built and pushed by hand, because openList() returns with the load finished and this page
    // has to go while it still runs.
    auto *page = new typename TypeParam::Page(named("ana"));
    this->navigator.push(page);
    // The request must be on its way before the page is deleted; otherwise there might be no
    // answer to ignore.
    ASSERT_TRUE(this->server.waitForRequests(1));
    // Created before the deletion, so that warnings from the destructor are caught as well as
    // those the late answer might cause.
    WarningCatcher warnings;
    delete page;
    // The answer comes 200 ms after the request; the client cannot tell when.
    nothingHappensFor(800);
    EXPECT_EQ(this->navigator.depth(), 1);
    EXPECT_EQ(this->navigator.currentPage(), root);
    EXPECT_EQ(this->server.requests().size(), 1u) << "nothing asked again";
    const QStringList caught = warnings.programs();
    EXPECT_TRUE(caught.isEmpty()) << caught.join(u'\n').toStdString();
}

// One column per whole 400 pixels of the window, 1 to 3; the shown list
// follows the window.
TEST(PostListColumns, FollowTheWindowWidth)
{
    // The width divided by 400 without remainder, held between 1 and 3: 799 gives 1, 800 gives 2,
    // and 2000 would give 5 but is cut to 3.
    const std::pair<int, int> cases[] = {{799, 1}, {800, 2}, {1200, 3}, {2000, 3}};
    for (const auto &[width, columns] : cases) {
        EXPECT_EQ(DietListPage::columns(width), columns) << width;
        EXPECT_EQ(CheckListPage::columns(width), columns) << width;
    }
}

class PostListShownColumns : public ListFixture, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(PostListShownColumns, TheCardsStandInColumns)
{
    const auto [width, columns] = GetParam();
    // Set before the pages open, so this checks the columns of their first layout and not a change
    // on resizing.
    navigator.resize(width, 600);
    auto *diets = open<DietListPage>(named("ana"));
    EXPECT_EQ(diets->list()->columnCount(), columns);
    auto *checks = open<CheckListPage>(named("ana"));
    EXPECT_EQ(checks->list()->columnCount(), columns);
}

INSTANTIATE_TEST_SUITE_P(Widths, PostListShownColumns,
                         ::testing::Values(std::pair{799, 1}, std::pair{800, 2}, std::pair{1200, 3},
                                           std::pair{2000, 3}),
                         [](const auto &info) { return "w" + std::to_string(info.param.first); });

// Who gets the add button on which list.
struct AddCase {
    const char *name;
    bool diets; // else the check list
    User listed;
    User signedIn;
    bool shown;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const AddCase &c, std::ostream *out)
{
    *out << c.name;
}

class PostListAdd : public ListFixture, public ::testing::WithParamInterface<AddCase> {};

TEST_P(PostListAdd, ShowsForTheOwnerAndOnDietsForTheConfirmedTrainer)
{
    const AddCase &c = GetParam();
    // Replaces the ana of SetUp(). It has to happen before the page opens, so that the page is
    // built for this user.
    globalCurrentUser = c.signedIn;
    QPushButton *add = nullptr;
    bool own = false;
    if (c.diets) {
        // For diets the rule is checked on its own as well as through the button, so a failure
        // tells a wrong rule from a page that does not follow it.
        EXPECT_EQ(DietListPage::canAddFor(c.listed, c.signedIn), c.shown);
        auto *page = open<DietListPage>(c.listed);
        add = page->addButton();
        own = page->isOwnList();
    } else {
        auto *page = open<CheckListPage>(c.listed);
        add = page->addButton();
        own = page->isOwnList();
    }
    EXPECT_EQ(own, c.listed.userUsername == c.signedIn.userUsername);
    EXPECT_EQ(add != nullptr, c.shown);
    if (add) {
        EXPECT_TRUE(add->isVisible());
    }
}

// A trainer needs three things together for the button on a diet list: being named by the listed
// user, a confirmed status and the trainer role. bea is named and confirmed but lacks the role, so
// she gets none. On check lists even a confirmed trainer gets none.
INSTANTIATE_TEST_SUITE_P(
    Rights, PostListAdd,
    ::testing::Values(
        AddCase{"DietsOwnList", true, named("ana"), named("ana"), true},
        AddCase{"DietsOwnListOfATrainer", true, trainer(), trainer(), true},
        AddCase{"DietsConfirmedTrainer", true, named("ana", "coach", "confirmed"), trainer(), true},
        AddCase{"DietsPendingTrainer", true, named("ana", "coach", "pending"), trainer(), false},
        AddCase{"DietsAnotherTrainersCustomer", true, named("ana", "other", "confirmed"), trainer(), false},
        AddCase{"DietsNamedCoachWithoutTheRole", true, named("ana", "bea", "confirmed"), named("bea"), false},
        AddCase{"DietsStranger", true, named("ana"), named("bea"), false},
        AddCase{"ChecksOwnList", false, named("ana"), named("ana"), true},
        AddCase{"ChecksOwnListOfATrainer", false, trainer(), trainer(), true},
        AddCase{"ChecksConfirmedTrainer", false, named("ana", "coach", "confirmed"), trainer(), false},
        AddCase{"ChecksPendingTrainer", false, named("ana", "coach", "pending"), trainer(), false},
        AddCase{"ChecksStranger", false, named("ana"), named("bea"), false}),
    [](const ::testing::TestParamInfo<AddCase> &info) { return std::string(info.param.name); });

} // namespace

} // namespace test_diet_list_page
