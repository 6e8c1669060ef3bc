// The community feed against a recording backend.

#include "page/social/social_filter_sheet.h"
#include "page/social/social_page.h"

#include "api/http_client.h"
#include "controller/app_config.h"
#include "controller/global_variables.h"
#include "generated/intl/messages_all.h"
#include "model/json.h"
#include "routes/app_routes.h"
#include "routes/navigator.h"
#include "support/post_list_harness.h"
#include "support/recording_server.h"
#include "support/run_task.h"
#include "ui/frame_support.h"
#include "widget/kit/custom_toggle_buttons.h"
#include "widget/kit/draggable_sheet.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <vector>

namespace test_social_page {

using namespace trevalo;
using namespace trevalo::testing;
using namespace std::chrono_literals;

namespace {

const char *const kKinds[] = {"training", "diet", "check"};

// A feed reply of `count` posts numbered from `first`, the first `hidden` of
// them private, the kinds taken in turn.
QByteArray feedReply(int first, int count, int hidden = 0, const std::string &titleWord = "Post")
{
    Json posts = Json::array();
    for (int i = 0; i < count; ++i) {
        Json post = Json::object();
        post["post_id"] = first + i;
        post["post_title"] = titleWord + " " + std::to_string(first + i);
        post["post_type"] = kKinds[i % 3];
        post["author_name"] = "maria";
        if (i < hidden)
            post["is_private"] = true;
        posts.push_back(post);
    }
    return QByteArray::fromStdString(posts.dump());
}

// The path and query of a request, the query decoded.
QString decodedTarget(const RecordingServer::Recorded &request)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(request.target));
}

QStringList titlesOf(const SocialPage *page)
{
    QStringList titles;
    for (const auto &post : page->list()->items())
        titles << post->postTitle.value_or(QString());
    return titles;
}

class SocialPageTest : public PostListHarness {
protected:
    void SetUp() override
    {
        PostListHarness::SetUp();
        globalCurrentUser = User();
        globalCurrentUser.userUsername = QStringLiteral("ana");
        server.setDefaultReply({200, "[]"});
        navigator.resize(500, 400);
    }

    void TearDown() override
    {
        PostListHarness::TearDown();
        http::setDefaultReplyLimit(30s);
    }

    // Further pages start from the check the list queues after each page.
    void waitIdle(const SocialPage *page) { waitSettled(page); }

    SocialPage *open()
    {
        auto *page = new SocialPage;
        pushed_.emplace_back(navigator.push(page));
        return page;
    }
};

// What the feed asks for, by the choices of the page.
struct QueryCase {
    const char *name;
    std::vector<bool> types;
    bool official;
    std::optional<QString> search; // typed and applied in the title bar
    bool nextPage;                  // the request of page 2
    const char *target;
};

void PrintTo(const QueryCase &c, std::ostream *out)
{
    *out << c.name;
}

class SocialQuery : public SocialPageTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(SocialQuery, SendsTheChosenTypesSearchAndAccount)
{
    const QueryCase &c = GetParam();
    SocialPage *page = open();
    waitIdle(page);
    for (int i = 0; i < 3; ++i)
        page->setTypeSelected(i, c.types.at(std::size_t(i)));
    page->setShowOnlyOfficial(c.official);
    // Page 1 holds a full page with enough to show, so page 2 waits for the scroll.
    server.reply(200, feedReply(1, 50));
    if (c.search) {
        page->search()->start();
        page->search()->field()->setText(*c.search);
        page->search()->apply();
        waitIdle(page);
    } else {
        runTask(page->reloadPosts());
    }
    ASSERT_EQ(page->list()->count(), 50);
    if (c.nextPage)
        runTask(page->list()->loadMore());
    EXPECT_EQ(decodedTarget(server.last()), QString::fromUtf8(c.target));
    EXPECT_EQ(server.last().header("Authorization"), "Bearer tok-1");
}

INSTANTIATE_TEST_SUITE_P(
    Choices, SocialQuery,
    ::testing::Values(
        QueryCase{"AllTypes", {true, true, true}, false, std::nullopt, false,
                  "/wp-json/trevalo/v2/social?post_types=training,diet,check"},
        QueryCase{"OfficialDietsPageTwo", {false, true, false}, true, std::nullopt, true,
                  "/wp-json/trevalo/v2/social?page=2&post_types=diet&user=TreValo"},
        QueryCase{"NoTypeSelected", {false, false, false}, false, std::nullopt, false, "/wp-json/trevalo/v2/social"},
        QueryCase{"TrainingsAndChecks", {true, false, true}, false, std::nullopt, false,
                  "/wp-json/trevalo/v2/social?post_types=training,check"},
        QueryCase{"SearchOfBlanksSentAsTyped", {true, true, true}, false, QStringLiteral("   "), false,
                  "/wp-json/trevalo/v2/social?post_types=training,diet,check&search=   "},
        QueryCase{"SearchKeepsItsSpaces", {false, false, true}, true, QStringLiteral(" pierna & core "), true,
                  "/wp-json/trevalo/v2/social?page=2&post_types=check&search= pierna & core &user=TreValo"},
        QueryCase{"EmptySearchNotSent", {true, true, true}, false, QString(), false,
                  "/wp-json/trevalo/v2/social?post_types=training,diet,check"}),
    [](const ::testing::TestParamInfo<QueryCase> &info) { return std::string(info.param.name); });

// Pages after the first keep its query: choices made in the sheet or the
// field since then wait for the next reload.
TEST_F(SocialPageTest, FurtherPagesKeepTheQueryOfTheirFirstPage)
{
    server.reply(200, feedReply(1, 50));
    SocialPage *page = open();
    waitIdle(page);
    page->search()->start();
    page->search()->field()->setText(QStringLiteral("half typed"));
    page->setShowOnlyOfficial(true);
    page->setTypeSelected(0, false);
    runTask(page->list()->loadMore());
    EXPECT_EQ(decodedTarget(server.last()), QStringLiteral("/wp-json/trevalo/v2/social?page=2&post_types=training,diet,check"));
    EXPECT_EQ(page->listedQuery(), SocialPage::feedQuery({true, true, true}, false, QString(), false));
}

// How many pages the feed asks for before it stops on its own.
struct FillCase {
    const char *name;
    std::vector<std::pair<int, int>> replies; // posts, of them private; then empty pages
    int requests;
    int shown;
    bool hasMore;
    bool emptyText; // "No posts to show"
    bool endText;   // "No more posts to show"
};

void PrintTo(const FillCase &c, std::ostream *out)
{
    *out << c.name;
}

class SocialFill : public SocialPageTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(SocialFill, LoadsUntilTenAreShownOrTheFeedEnds)
{
    const FillCase &c = GetParam();
    int first = 1;
    for (const auto &[count, hidden] : c.replies) {
        server.reply(200, feedReply(first, count, hidden));
        first += count;
    }
    SocialPage *page = open();
    waitIdle(page);
    nothingHappensFor(300);
    ASSERT_TRUE(idle(page));
    EXPECT_EQ(int(server.requests().size()), c.requests);
    EXPECT_EQ(page->list()->count(), c.shown);
    EXPECT_EQ(page->list()->hasMore(), c.hasMore);
    EXPECT_EQ(showsText(page, QStringLiteral("No posts to show")), c.emptyText);
    EXPECT_EQ(showsText(page, QStringLiteral("No more posts to show")), c.endText);
    // The public posts of the pages asked for, in the order received.
    QStringList expected;
    int number = 1;
    for (std::size_t i = 0; i < c.replies.size(); ++i) {
        const auto &[count, hidden] = c.replies[i];
        for (int k = hidden; k < count && int(i) < c.requests; ++k)
            expected << QStringLiteral("Post %1").arg(number + k);
        number += count;
    }
    EXPECT_EQ(titlesOf(page), expected);
    // Pages after the first are numbered from 2, one at a time.
    for (std::size_t i = 1; i < server.requests().size(); ++i)
        EXPECT_TRUE(decodedTarget(server.requests()[i]).contains(QStringLiteral("?page=%1&").arg(i + 1)));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, SocialFill,
    ::testing::Values(
        // Page 2 then comes back empty.
        FillCase{"FiftyAllPrivate", {{50, 50}}, 2, 0, false, true, false},
        FillCase{"FortyNineAllPrivate", {{49, 49}}, 1, 0, false, true, false},
        FillCase{"PagesUntilTenAreShown", {{50, 47}, {50, 47}, {50, 45}, {50, 0}}, 3, 11, true, false, false},
        FillCase{"AShortPageEndsTheFeed", {{50, 47}, {20, 18}}, 2, 5, false, false, true},
        FillCase{"AnEmptyPageEndsTheFeed", {{50, 47}}, 2, 3, false, false, true},
        FillCase{"TenShownAtOnce", {{12, 2}}, 1, 10, false, false, true}),
    [](const ::testing::TestParamInfo<FillCase> &info) { return std::string(info.param.name); });

// The column count follows the whole window.
struct ColumnCase {
    int width;
    int columns;
};

void PrintTo(const ColumnCase &c, std::ostream *out)
{
    *out << c.width;
}

class SocialColumns : public SocialPageTest, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(SocialColumns, OneColumnPerWholeFourHundredPixelsUpToThree)
{
    const ColumnCase &c = GetParam();
    EXPECT_EQ(SocialPage::columns(c.width), c.columns);
    server.reply(200, feedReply(1, 12));
    SocialPage *page = open();
    waitIdle(page);
    navigator.resize(c.width, 600);
    ASSERT_TRUE(waitUntil([&] { return page->list()->columnCount() == c.columns; }))
        << "window " << navigator.width() << " columns " << page->list()->columnCount();
    // The cards of a row stand side by side.
    if (c.columns > 1) {
        EXPECT_EQ(page->list()->card(0)->y(), page->list()->card(c.columns - 1)->y());
    }
    EXPECT_GT(page->list()->card(c.columns)->y(), page->list()->card(0)->y());
}

INSTANTIATE_TEST_SUITE_P(Widths, SocialColumns,
                         ::testing::Values(ColumnCase{399, 1}, ColumnCase{799, 1}, ColumnCase{800, 2},
                                           ColumnCase{1199, 2}, ColumnCase{1200, 3}, ColumnCase{2400, 3}),
                         [](const ::testing::TestParamInfo<ColumnCase> &info) {
                             return "Width" + std::to_string(info.param.width);
                         });

// A page 2 still on its way when the feed is started over never lands in it.
TEST_F(SocialPageTest, AFurtherPageInFlightIsDroppedByAReload)
{
    server.reply(200, feedReply(1, 50, 0, "Old"));
    SocialPage *page = open();
    waitIdle(page);
    server.reply({200, feedReply(51, 50, 0, "Stale"), "application/json", 600});
    server.reply(200, feedReply(1, 30, 0, "New"));
    // Page 2 as scrolling starts it, held to know when its reply came.
    QCoro::Task<> stale = page->list()->loadMore();
    ASSERT_TRUE(page->list()->isLoadingMore());
    runTask(page->reloadPosts());
    runTask(std::move(stale));
    waitIdle(page);
    const QStringList titles = titlesOf(page);
    EXPECT_EQ(titles.size(), 30);
    EXPECT_EQ(titles.filter(QStringLiteral("New")).size(), 30);
    EXPECT_EQ(page->list()->currentPage(), 1);
    EXPECT_EQ(server.requests().size(), 3u);
}

// A reply that never comes, or a failed one, ends the wait: no spinner
// stays up and what was shown stays.
struct FailureCase {
    const char *name;
    bool firstPage;
    int status;
    int delayMs;
};

void PrintTo(const FailureCase &c, std::ostream *out)
{
    *out << c.name;
}

class SocialFailures : public SocialPageTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SocialFailures, EndTheLoadingAndTheAutomaticPaging)
{
    const FailureCase &c = GetParam();
    // A short limit only where no answer comes in time, and page 1 answered
    // on a busy machine before page 2's limit passes.
    http::setDefaultReplyLimit(c.delayMs == 0 ? 30s : c.firstPage ? 300ms : 5s);
    // Nine shown: page 2 follows on its own.
    if (!c.firstPage)
        server.reply(200, feedReply(1, 50, 41));
    server.reply({c.status, "[]", "application/json", c.delayMs});
    SocialPage *page = open();
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == (c.firstPage ? 1u : 2u) && idle(page); }));
    nothingHappensFor(400);
    EXPECT_TRUE(idle(page));
    EXPECT_FALSE(page->list()->hasMore());
    EXPECT_FALSE(page->list()->moreSpinner()->isVisible());
    EXPECT_EQ(page->list()->count(), c.firstPage ? 0 : 9);
    EXPECT_EQ(showsText(page, QStringLiteral("No posts to show")), c.firstPage);
    EXPECT_EQ(showsText(page, QStringLiteral("No more posts to show")), !c.firstPage);
    EXPECT_EQ(server.requests().size(), c.firstPage ? 1u : 2u);

    // Starting over asks again.
    server.reply(200, feedReply(1, 3));
    runTask(page->reloadPosts());
    EXPECT_EQ(page->list()->count(), 3);
}

INSTANTIATE_TEST_SUITE_P(Replies, SocialFailures,
                         ::testing::Values(FailureCase{"FirstPageUnanswered", true, 200, 3000},
                                           FailureCase{"FirstPageRefused", true, 500, 0},
                                           FailureCase{"FurtherPageUnanswered", false, 200, 30000},
                                           FailureCase{"FurtherPageRefused", false, 503, 0}),
                         [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

// The sheet's toggles and switch change the choices at once; only its
// buttons reload.
TEST_F(SocialPageTest, FilterSheetChoicesWaitForItsButtons)
{
    SocialPage *page = open();
    waitIdle(page);
    ASSERT_EQ(server.requests().size(), 1u);

    SocialFilterSheet *sheet = page->filterDialog();
    ASSERT_NE(sheet, nullptr);
    QPointer<DraggableSheet> holder(sheet->sheet());
    sheet->typeGroup()->buttons().at(1)->click();
    sheet->officialSwitch()->click();
    EXPECT_EQ(page->selectedTypes(), (QList<bool>{true, false, true}));
    EXPECT_TRUE(page->showOnlyOfficial());
    holder->dismiss();
    ASSERT_TRUE(waitUntil([&] { return holder.isNull() || !holder->isVisible(); }));
    nothingHappensFor(100);
    EXPECT_EQ(server.requests().size(), 1u);

    // The next reload takes them.
    runTask(page->reloadPosts());
    EXPECT_EQ(decodedTarget(server.last()), QStringLiteral("/wp-json/trevalo/v2/social?post_types=training,check&user=TreValo"));

    sheet = page->filterDialog();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->typeGroup()->selection(), (QList<bool>{true, false, true}));
    EXPECT_TRUE(sheet->officialSwitch()->isChecked());
    holder = sheet->sheet();
    sheet->typeGroup()->buttons().at(2)->click();
    sheet->okButton()->click();
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 3u && idle(page); }));
    EXPECT_EQ(decodedTarget(server.last()), QStringLiteral("/wp-json/trevalo/v2/social?post_types=training&user=TreValo"));
    ASSERT_TRUE(waitUntil([&] { return holder.isNull() || !holder->isVisible(); }));

    sheet = page->filterDialog();
    ASSERT_NE(sheet, nullptr);
    holder = sheet->sheet();
    sheet->restoreButton()->click();
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 4u && idle(page); }));
    EXPECT_EQ(decodedTarget(server.last()), QStringLiteral("/wp-json/trevalo/v2/social?post_types=training,diet,check"));
    EXPECT_EQ(page->selectedTypes(), (QList<bool>{true, true, true}));
    EXPECT_FALSE(page->showOnlyOfficial());
    ASSERT_TRUE(waitUntil([&] { return holder.isNull() || !holder->isVisible(); }));
}

// Closing the search loads the feed again without it; the clear button
// only empties the field.
TEST_F(SocialPageTest, ClosingTheSearchLoadsTheWholeFeedAgain)
{
    SocialPage *page = open();
    waitIdle(page);
    page->search()->start();
    EXPECT_EQ(page->title(), QStringLiteral("Recent Activity"));
    EXPECT_TRUE(page->search()->field()->isVisible());
    EXPECT_FALSE(page->search()->searchButton()->isVisible());
    // A letter typed inside the text goes where the caret is.
    QLineEdit *field = page->search()->field();
    field->setText(QStringLiteral("cre"));
    field->setCursorPosition(1);
    typeInto(field, QStringLiteral("o"));
    EXPECT_EQ(field->text(), QStringLiteral("core"));
    EXPECT_EQ(server.requests().size(), 1u); // typing does not search
    page->search()->apply();
    waitIdle(page);
    EXPECT_EQ(decodedTarget(server.last()), QStringLiteral("/wp-json/trevalo/v2/social?post_types=training,diet,check&search=core"));
    page->search()->stop();
    waitIdle(page);
    EXPECT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(decodedTarget(server.last()), QStringLiteral("/wp-json/trevalo/v2/social?post_types=training,diet,check"));
    EXPECT_TRUE(page->search()->searchButton()->isVisible());
}

TEST_F(SocialPageTest, TheSocialRouteOpensTheFeed)
{
    const RouteTable routes = AppRoutes::routes();
    const auto found = routes.find(QStringLiteral("/social"));
    ASSERT_NE(found, routes.end());
    std::unique_ptr<QWidget> page(found->second(QVariant()));
    EXPECT_NE(qobject_cast<SocialPage *>(page.get()), nullptr);
    // The feed it opens loads.
    EXPECT_TRUE(waitUntil([&] { return server.requests().size() == 1u; }));
}

} // namespace

} // namespace test_social_page
