// A user's training list paging and searching through the stand-in backend.

#include "page/trainings/training_list_page.h"

#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "routes/navigator.h"
#include "server/server_fixture.h"
#include "support/post_list_flow_harness.h"
#include "support/pull_gestures.h"
#include "ui/frame_support.h"
#include "widget/kit/pull_to_refresh.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <ostream>

namespace test_training_list_flow {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

constexpr int kTrainings = 25;
constexpr int kOmega = 12; // of them titled "Omega ..."

class TrainingListFlowTest : public PostListFlowHarness<TrainingListPage> {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        if (HasFatalFailure())
            return;
        // Brings the customer's trainings to 25: 12 found by "Omega", the rest of
        // the new ones by "Kappa".
        seedCustomerPosts(
            kTrainings, kOmega,
            [this] {
                const auto first = runTask(client().wpGetTrainingsUser(user(QStringLiteral("customer")), 1, QString()));
                return first.pagination.at("total").get<int>();
            },
            [this](const QString &title) {
                return runTask(client().wpCreateTraining(Training({.post = {.postTitle = title}})));
            });
    }
};

struct PagingCase {
    const char *name;
    int height;
    int pagesUnscrolled; // loaded before any scrolling
};

void PrintTo(const PagingCase &c, std::ostream *out)
{
    *out << c.name;
}

class TrainingListPaging : public TrainingListFlowTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(TrainingListPaging, LoadsUntilTheViewIsFilledAndTheRestNearTheEnd)
{
    const PagingCase &c = GetParam();
    TrainingListPage *page = openList(c.height);
    // The fill can take a few layout passes on a slow machine: wait for it,
    // then check that no further page follows on its own.
    ASSERT_TRUE(waitUntil([&] { return pagesShown >= c.pagesUnscrolled && idle(page); }));
    nothingHappensFor(300);
    ASSERT_TRUE(idle(page));
    EXPECT_EQ(pagesShown, c.pagesUnscrolled);
    EXPECT_EQ(page->list()->currentPage(), c.pagesUnscrolled);
    EXPECT_EQ(page->list()->count(), std::min(kTrainings, 10 * c.pagesUnscrolled));
    EXPECT_EQ(page->title(), QStringLiteral("Trainings (") + isolated(QStringLiteral("25")) + u')');

    scrollToTheEnd(page);
    EXPECT_EQ(pagesShown, 3);
    EXPECT_EQ(page->list()->count(), kTrainings);
    EXPECT_EQ(titlesOf(page).removeDuplicates(), 0);
    EXPECT_EQ(page->title(), QStringLiteral("Trainings (") + isolated(QStringLiteral("25")) + u')');
    EXPECT_FALSE(page->list()->moreSpinner()->isVisible());
    EXPECT_TRUE(showsText(page, QStringLiteral("No more posts to show")));
}

INSTANTIATE_TEST_SUITE_P(Windows, TrainingListPaging,
                         ::testing::Values(PagingCase{"Short", 400, 1}, PagingCase{"Tall", 9000, 3}),
                         [](const ::testing::TestParamInfo<PagingCase> &info) { return std::string(info.param.name); });

TEST_F(TrainingListFlowTest, ASearchPagesThroughItsOwnResultsAndClosingItListsAllAgain)
{
    TrainingListPage *page = openList(400);
    ASSERT_TRUE(waitUntil([&] { return pagesShown >= 1 && idle(page); }));

    page->search()->start();
    page->search()->field()->setText(QStringLiteral("omega"));
    page->search()->apply();
    ASSERT_TRUE(waitUntil([&] { return idle(page); }));
    EXPECT_EQ(page->title(), QStringLiteral("Trainings (") + isolated(QStringLiteral("12")) + u')');
    scrollToTheEnd(page);
    const QStringList titles = titlesOf(page);
    EXPECT_EQ(titles.size(), kOmega);
    for (const QString &title : titles)
        EXPECT_TRUE(title.startsWith(QStringLiteral("Omega"))) << title.toStdString();

    page->search()->stop();
    ASSERT_TRUE(waitUntil([&] { return idle(page); }));
    EXPECT_EQ(page->title(), QStringLiteral("Trainings (") + isolated(QStringLiteral("25")) + u')');
    EXPECT_EQ(page->list()->count(), 10);
}

// A training added elsewhere shows once the list is pulled down from its top.
TEST_F(TrainingListFlowTest, APullDownFromTheTopBringsWhatWasAddedMeanwhile)
{
    TrainingListPage *page = openList(400);
    ASSERT_TRUE(waitUntil([&] { return pagesShown >= 1 && idle(page); }));
    ASSERT_TRUE(runTask(client().wpCreateTraining(Training({.post = {.postTitle = QStringLiteral("Zeta added")}}))));

    QWidget *cards = page->list()->scrollArea()->viewport();
    dragDown(cards, QPoint(cards->width() / 2, 20), PullToRefresh::kTrigger + 20);
    ASSERT_TRUE(waitUntil([&] {
        return idle(page) && page->title() == QStringLiteral("Trainings (") + isolated(QStringLiteral("26")) + u')';
    })) << page->title().toStdString();
    EXPECT_TRUE(titlesOf(page).contains(QStringLiteral("Zeta added")));
}

// Two searches confirmed before the first answers: the list ends with the
// second, whichever reply comes first.
TEST_F(TrainingListFlowTest, OverlappingSearchesEndWithTheLastOne)
{
    TrainingListPage *page = openList(400);
    ASSERT_TRUE(waitUntil([&] { return pagesShown >= 1 && idle(page); }));
    page->search()->start();
    page->search()->field()->setText(QStringLiteral("Omega"));
    page->search()->apply();
    page->search()->field()->setText(QStringLiteral("Kappa"));
    page->search()->apply();
    ASSERT_TRUE(waitUntil([&] { return idle(page); }));
    // The first search's answer, late or not, lands nowhere.
    nothingHappensFor(200);
    scrollToTheEnd(page);
    const QStringList titles = titlesOf(page);
    EXPECT_EQ(titles.size(), kTrainings - seeded_ - kOmega);
    for (const QString &title : titles)
        EXPECT_TRUE(title.startsWith(QStringLiteral("Kappa"))) << title.toStdString();
    EXPECT_EQ(page->title(), "Trainings (" + isolated(QString::number(titles.size())) + u')');
}

// A next page of the whole list still on its way when a search is confirmed
// never joins the search's results.
TEST_F(TrainingListFlowTest, ANextPageInFlightDoesNotLandOnANewSearch)
{
    TrainingListPage *page = openList(400);
    ASSERT_TRUE(waitUntil([&] { return pagesShown >= 1 && idle(page); }));
    ASSERT_EQ(page->list()->currentPage(), 1);
    QScrollBar *bar = page->list()->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(page->list()->isLoadingMore());
    page->search()->start();
    page->search()->field()->setText(QStringLiteral("Omega"));
    page->search()->apply();
    ASSERT_TRUE(waitUntil([&] { return idle(page); }));
    // The whole list's page 2, late or not, lands nowhere.
    nothingHappensFor(200);
    const QStringList titles = titlesOf(page);
    EXPECT_EQ(titles.size(), 10);
    for (const QString &title : titles)
        EXPECT_TRUE(title.startsWith(QStringLiteral("Omega"))) << title.toStdString();
    EXPECT_EQ(page->list()->currentPage(), 1);
    scrollToTheEnd(page);
    EXPECT_EQ(page->list()->count(), kOmega);
}

} // namespace

} // namespace test_training_list_flow
