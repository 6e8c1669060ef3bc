// A user's diet and check lists paging, searching and reloading through the
// stand-in backend.

#include "page/checks/check_list_page.h"
#include "page/diets/diet_list_page.h"

#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "routes/navigator.h"
#include "server/server_fixture.h"
#include "support/post_list_flow_harness.h"
#include "ui/frame_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <ostream>

namespace test_diet_check_list_flow {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

constexpr int kPosts = 25;
constexpr int kOmega = 12; // of them titled "Omega ..."

struct Diets {
    using Page = DietListPage;
    static constexpr const char *label = "Diets";
    static QCoro::Task<PostPage<Diet>> get(WordpressConnection &api, const QString &user)
    {
        return api.wpGetDietsUser(user, 1, QString());
    }
    static QCoro::Task<bool> create(WordpressConnection &api, const QString &title)
    {
        return api.wpCreateDiet(Diet({.post = {.postTitle = title}}));
    }
};

struct Checks {
    using Page = CheckListPage;
    static constexpr const char *label = "Checks";
    static QCoro::Task<PostPage<Check>> get(WordpressConnection &api, const QString &user)
    {
        return api.wpGetChecksUser(user, 1, QString());
    }
    static QCoro::Task<bool> create(WordpressConnection &api, const QString &title)
    {
        Check check;
        check.postTitle = title;
        return api.wpCreateCheck(check, QStringList());
    }
};

template <typename Kind>
class PostListFlowTest : public PostListFlowHarness<typename Kind::Page> {
protected:
    using Page = typename Kind::Page;

    void SetUp() override
    {
        ServerTest::SetUp();
        if (this->HasFatalFailure())
            return;
        // Brings the customer's posts to 25: 12 found by "Omega", the rest of
        // the new ones by "Kappa".
        WordpressConnection api = this->client();
        this->seedCustomerPosts(
            kPosts, kOmega,
            [this, &api] {
                const auto first = runTask(Kind::get(api, this->user(QStringLiteral("customer"))));
                return first.pagination.at("total").template get<int>();
            },
            [&api](const QString &title) { return runTask(Kind::create(api, title)); });
    }

    Page *openIdle(int height)
    {
        Page *page = this->openList(height);
        EXPECT_TRUE(waitUntil([&] { return this->pagesShown >= 1 && this->idle(page); }));
        return page;
    }

    static QString title(int total)
    {
        return QStringLiteral("%1 (%2)").arg(QLatin1String(Kind::label), isolated(QString::number(total)));
    }

    static void expectAllStartWith(const QStringList &titles, const char *prefix)
    {
        for (const QString &t : titles)
            EXPECT_TRUE(t.startsWith(QLatin1String(prefix))) << t.toStdString();
    }
};

using Kinds = ::testing::Types<Diets, Checks>;

class KindNames {
public:
    template <typename T>
    static std::string GetName(int)
    {
        return std::is_same_v<T, Diets> ? "Diets" : "Checks";
    }
};

TYPED_TEST_SUITE(PostListFlowTest, Kinds, KindNames);

// A window tall enough for every card loads pages 2 and 3 without scrolling.
TYPED_TEST(PostListFlowTest, ATallWindowFillsItselfWithEveryPage)
{
    auto *page = this->openList(9000);
    ASSERT_TRUE(waitUntil([&] { return this->pagesShown >= 3 && this->idle(page); }));
    // No further page follows on its own.
    nothingHappensFor(300);
    EXPECT_EQ(this->pagesShown, 3);
    EXPECT_EQ(page->list()->currentPage(), 3);
    EXPECT_EQ(page->list()->count(), kPosts);
    EXPECT_EQ(this->titlesOf(page).removeDuplicates(), 0);
    EXPECT_EQ(page->title(), this->title(kPosts));
    EXPECT_FALSE(page->list()->moreSpinner()->isVisible());
    EXPECT_TRUE(this->showsText(page, QStringLiteral("No more posts to show")));
}

TYPED_TEST(PostListFlowTest, AShortWindowLoadsTheRestNearTheEnd)
{
    auto *page = this->openIdle(400);
    // No page 2 follows on its own.
    nothingHappensFor(300);
    EXPECT_EQ(this->pagesShown, 1);
    EXPECT_EQ(page->list()->count(), 10);
    this->scrollToTheEnd(page);
    EXPECT_EQ(this->pagesShown, 3);
    EXPECT_EQ(page->list()->count(), kPosts);
    EXPECT_EQ(this->titlesOf(page).removeDuplicates(), 0);
    EXPECT_EQ(page->title(), this->title(kPosts));
}

TYPED_TEST(PostListFlowTest, ASearchPagesThroughItsOwnResultsAndClosingItListsAllAgain)
{
    auto *page = this->openIdle(400);
    page->search()->start();
    page->search()->field()->setText(QStringLiteral("omega"));
    page->search()->apply();
    ASSERT_TRUE(waitUntil([&] { return this->idle(page); }));
    EXPECT_EQ(page->title(), this->title(kOmega));
    this->scrollToTheEnd(page);
    const QStringList titles = this->titlesOf(page);
    EXPECT_EQ(titles.size(), kOmega);
    this->expectAllStartWith(titles, "Omega");

    page->search()->stop();
    ASSERT_TRUE(waitUntil([&] { return this->idle(page); }));
    EXPECT_EQ(page->title(), this->title(kPosts));
    EXPECT_EQ(page->list()->count(), 10);
}

// A page 2 of the whole list still on its way when a search is applied
// never joins the search's results, whichever reply comes first.
TYPED_TEST(PostListFlowTest, ANextPageInFlightDoesNotLandOnANewSearch)
{
    auto *page = this->openIdle(400);
    ASSERT_EQ(page->list()->currentPage(), 1);
    QScrollBar *bar = page->list()->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(page->list()->isLoadingMore());
    page->search()->start();
    page->search()->field()->setText(QStringLiteral("Omega"));
    page->search()->apply();
    ASSERT_TRUE(waitUntil([&] { return this->idle(page); }));
    // The whole list's page 2, late or not, lands nowhere.
    nothingHappensFor(200);
    const QStringList titles = this->titlesOf(page);
    EXPECT_EQ(titles.size(), 10);
    this->expectAllStartWith(titles, "Omega");
    EXPECT_EQ(page->list()->currentPage(), 1);
    EXPECT_EQ(page->title(), this->title(kOmega));
    this->scrollToTheEnd(page);
    EXPECT_EQ(page->list()->count(), kOmega);
    EXPECT_EQ(this->titlesOf(page).removeDuplicates(), 0);
}

// A refresh while page 2 is on its way ends with page 1 alone, no repeats.
TYPED_TEST(PostListFlowTest, ARefreshDuringANextPageLeavesNoStaleRows)
{
    auto *page = this->openIdle(400);
    QScrollBar *bar = page->list()->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(page->list()->isLoadingMore());
    page->list()->startReload();
    ASSERT_TRUE(waitUntil([&] { return this->idle(page); }));
    // The old page 2, late or not, lands nowhere.
    nothingHappensFor(200);
    EXPECT_EQ(page->list()->currentPage(), 1);
    EXPECT_EQ(page->list()->count(), 10);
    this->scrollToTheEnd(page);
    EXPECT_EQ(page->list()->count(), kPosts);
    EXPECT_EQ(this->titlesOf(page).removeDuplicates(), 0);
}

// Two searches applied before the first answers: the list ends with the second.
TYPED_TEST(PostListFlowTest, OverlappingSearchesEndWithTheLastOne)
{
    auto *page = this->openIdle(400);
    page->search()->start();
    page->search()->field()->setText(QStringLiteral("Omega"));
    page->search()->apply();
    page->search()->field()->setText(QStringLiteral("Kappa"));
    page->search()->apply();
    ASSERT_TRUE(waitUntil([&] { return this->idle(page); }));
    // The first search's answer, late or not, lands nowhere.
    nothingHappensFor(200);
    this->scrollToTheEnd(page);
    const QStringList titles = this->titlesOf(page);
    EXPECT_EQ(titles.size(), kPosts - this->seeded_ - kOmega);
    this->expectAllStartWith(titles, "Kappa");
    EXPECT_EQ(page->title(), this->title(int(titles.size())));
}

} // namespace

} // namespace test_diet_check_list_flow
