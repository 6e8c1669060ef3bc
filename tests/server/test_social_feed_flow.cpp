// The community feed through the stand-in backend, as the demo customer.

#include "page/social/social_page.h"

#include "controller/global_variables.h"
#include "routes/navigator.h"
#include "server/server_fixture.h"
#include "support/relay_server.h"
#include "ui/frame_support.h"

#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSet>
#include <QUrlQuery>

#include <ostream>

namespace test_social_feed_flow {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Holds back the replies of one page number for a while.
RelayServer::Policy holdingPage(int page, int ms)
{
    // The page number is compared as text. A request without a page parameter, which is how the
    // first page is asked for in expectedFeed(), yields an empty string and keeps the default
    // rule. Both values are captured by copy, so the policy can outlive this call.
    return [page, ms](const QByteArray &, const QUrl &url) {
        RelayServer::Rule rule;
        if (QUrlQuery(url).queryItemValue(QStringLiteral("page")) == QString::number(page))
            rule.delayMs = ms;
        return rule;
    };
}

class SocialFeedFlowTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        if (HasFatalFailure())
            return;
        signInAs(QStringLiteral("customer"));
    }

    // Pages are deleted and their queued work is run before the base teardown, so nothing of
    // theirs is left to use the client afterwards.
    void TearDown() override
    {
        while (navigator.depth() > 0 && navigator.currentPage())
            delete navigator.currentPage();
        // What the pages left queued (deletions, ended tasks) is done now.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ServerTest::TearDown();
    }

    SocialPage *openFeed(int width, int height)
    {
        navigator.resize(width, height);
        navigator.show();
        auto *page = new SocialPage;
        navigator.push(page);
        waitIdle(page);
        return page;
    }

    static bool idle(const SocialPage *page) { return !page->list()->isLoading() && !page->list()->isLoadingMore(); }

    // Idle once the queued work is done too: a page's fill check runs queued
    // after it and may start the next page, which is waited for as well.
    static void waitIdle(const SocialPage *page)
    {
        // The queue is emptied before each look at idle(), because the list also seems idle in the
        // short gap before a queued fill check starts another page. On a timeout the assertion
        // leaves only this helper; the caller goes on.
        ASSERT_TRUE(waitUntil([&] {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents();
            return idle(page);
        }));
    }

    // The shown posts of every page the backend has for this query.
    std::vector<std::shared_ptr<Post>> expectedFeed(const SocialPage::Query &query)
    {
        std::vector<std::shared_ptr<Post>> shown;
        // The upper bound only keeps a backend that never returns a short page from looping
        // without end.
        for (int page = 1; page < 100; ++page) {
            // The first page is asked for without a number, later ones with theirs.
            auto posts = runTask(client().wpGetAllPostsWithVisibility(
                query.types, query.search, query.user, page == 1 ? std::nullopt : std::optional<int>(page)));
            for (const auto &post : posts) {
                if (!post->isPrivate.value_or(false))
                    shown.push_back(post);
            }
            // The raw count is compared, private posts included. A full page with two private
            // posts adds two fewer to the result but must still lead to the next page. If the last
            // page is exactly full, one more request returns an empty page and ends the loop.
            if (posts.size() < std::size_t(SocialPage::kPageSize))
                break;
        }
        return shown;
    }

    // A post without an id becomes -1, so two of them would count as duplicates in the set
    // comparison. The overload below is needed because vectors of pointers to const and to
    // non-const posts do not convert into each other.
    static QList<qint64> idsOf(const std::vector<std::shared_ptr<const Post>> &posts)
    {
        QList<qint64> ids;
        for (const auto &post : posts)
            ids << post->postId.value_or(-1);
        return ids;
    }

    static QList<qint64> idsOf(const std::vector<std::shared_ptr<Post>> &posts)
    {
        QList<qint64> ids;
        for (const auto &post : posts)
            ids << post->postId.value_or(-1);
        return ids;
    }

    static QStringList titlesOf(const SocialPage *page)
    {
        QStringList titles;
        for (const auto &post : page->list()->items())
            titles << post->postTitle.value_or(QString());
        return titles;
    }

    static void scrollToTheEnd(SocialPage *page)
    {
        QScrollBar *bar = page->list()->scrollArea()->verticalScrollBar();
        // Each round waits for one more page: with page 1 shown, it ends when page 2 is in and the
        // list is idle, or when nothing more is left. A timeout returns from the helper, so a
        // stuck list cannot keep the loop going.
        while (page->list()->hasMore()) {
            // Held at the end as the cards come, until the next page shows.
            const int shown = page->list()->currentPage();
            ASSERT_TRUE(waitUntil([&] {
                // Set again at each poll, since the maximum grows as cards are laid out and an
                // earlier end would then lie in the middle.
                bar->setValue(bar->maximum());
                return (page->list()->currentPage() > shown || !page->list()->hasMore()) && idle(page);
            }));
        }
        waitIdle(page);
    }

    Navigator navigator;
};

// The feed of each choice, as the demo customer sees it.
struct FeedCase {
    // Also used as the test name suffix, so it must be unique and hold only letters, digits and
    // underscores.
    const char *name;
    // One switch for each index of setTypeSelected(). The cases below show index 0 to be trainings
    // and index 1 diets.
    QList<bool> types;
    bool official;
    std::optional<QString> search;
    QStringList includes; // titles that must be shown
    // Left unset where a choice may show posts of several kinds.
    std::optional<PostKind> onlyKind;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of FeedCase.
// Failures then print the case name instead of raw bytes.
void PrintTo(const FeedCase &c, std::ostream *out)
{
    *out << c.name;
}

class SocialFeedChoices : public SocialFeedFlowTest, public ::testing::WithParamInterface<FeedCase> {};

TEST_P(SocialFeedChoices, ShowsTheBackendsPublicPostsOfTheChoice)
{
    const FeedCase &c = GetParam();
    SocialPage *page = openFeed(900, 2000);
    for (int i = 0; i < 3; ++i)
        page->setTypeSelected(i, c.types.at(i));
    page->setShowOnlyOfficial(c.official);
    // The search path goes through the search widget, whose apply() starts the loading and is not
    // awaited here; the waitIdle() below covers it. Without a search the reload is run directly,
    // since the switches were set after the first load.
    if (c.search) {
        page->search()->start();
        page->search()->field()->setText(*c.search);
        page->search()->apply();
    } else {
        runTask(page->reloadPosts());
    }
    waitIdle(page);
    scrollToTheEnd(page);

    // The expected feed uses the page's own feedQuery(), so this comparison checks paging, order
    // and the hiding of private posts. Whether the query itself fits the choice is checked by the
    // titles, kinds and author below.
    const auto expected = expectedFeed(SocialPage::feedQuery(c.types, bool(c.search), c.search.value_or(QString()), c.official));
    EXPECT_EQ(idsOf(page->list()->items()), idsOf(expected));
    const QStringList titles = titlesOf(page);
    for (const QString &title : c.includes)
        EXPECT_TRUE(titles.contains(title)) << title.toStdString() << " in " << titles.join(u'|').toStdString();
    for (const auto &post : page->list()->items()) {
        EXPECT_FALSE(post->isPrivate.value_or(false));
        if (c.onlyKind) {
            EXPECT_EQ(post->kind(), *c.onlyKind);
        }
        if (c.official) {
            EXPECT_EQ(post->authorName, SocialPage::officialUser());
        }
    }
}

// Two cases mark the edges. A search of blanks still counts as a search but requires no title, and
// with no type selected the feed must not be empty: a training is still expected in it.
INSTANTIATE_TEST_SUITE_P(
    Choices, SocialFeedChoices,
    ::testing::Values(
        FeedCase{"Everything",
                 {true, true, true},
                 false,
                 std::nullopt,
                 {QStringLiteral("Cuerpo completo para principiantes"), QStringLiteral("Menú mediterráneo equilibrado")},
                 std::nullopt},
        FeedCase{"DietsOnly", {false, true, false}, false, std::nullopt,
                 {QStringLiteral("Menú mediterráneo equilibrado")}, PostKind::Diet},
        FeedCase{"OfficialTrainings", {true, false, false}, true, std::nullopt,
                 {QStringLiteral("Cuerpo completo para principiantes")}, PostKind::Training},
        FeedCase{"Searched", {true, true, true}, false, QStringLiteral("mediterráneo"),
                 {QStringLiteral("Menú mediterráneo equilibrado")}, PostKind::Diet},
        FeedCase{"SearchOfBlanks", {true, true, true}, false, QStringLiteral("  "), {}, std::nullopt},
        FeedCase{"NoTypeSelected", {false, false, false}, false, std::nullopt,
                 {QStringLiteral("Cuerpo completo para principiantes")}, std::nullopt}),
    [](const ::testing::TestParamInfo<FeedCase> &info) { return std::string(info.param.name); });

// A page 2 held back by the network while the feed is refreshed: the feed
// ends with the refresh's pages only, each post once.
TEST_F(SocialFeedFlowTest, ADelayedPageTwoFollowedByARefreshLeavesNoDuplicates)
{
    // More writes in a row than one user may make by default.
    QSettings(QDir(server_->dataDir()).filePath(QStringLiteral("server.ini")), QSettings::IniFormat)
        .setValue(QStringLiteral("limits/post_writes_per_user"), 100);
    // The raised limit is written to the settings file first and the server restarted afterwards,
    // so that it starts with the new value; signing in comes after that.
    restartServer();
    signInAs(QStringLiteral("official"));
    // Enough posts to fill more than one page, which the final size check confirms.
    for (int i = 1; i <= 55; ++i)
        ASSERT_TRUE(runTask(client().wpCreateTraining(Training({.post = {.postTitle = QStringLiteral("Serie %1").arg(i)}}))));
    signInAs(QStringLiteral("customer"));

    RelayServer relay(server_->baseUrl());
    // Page 2's answer, held back from when the backend gives it.
    bool pageTwoHeld = false;
    // Adds a marker to the holding rule: the flag is set when the backend's answer to page 2
    // passes through the relay, so the test knows a real answer is on its way and not just a
    // request.
    relay.setPolicy([&pageTwoHeld](const QByteArray &method, const QUrl &url) {
        RelayServer::Rule rule = holdingPage(2, 1500)(method, url);
        if (rule.delayMs > 0)
            rule.alter = [&pageTwoHeld](RelayServer::Reply &) { pageTwoHeld = true; };
        return rule;
    });
    // Only now is the client sent through the relay, so the sign-ins and the 55 writes before it
    // went straight to the server.
    AppConfig config = appConfig();
    config.backendBaseUrl = relay.baseUrl();
    setAppConfig(config);

    // The window is small enough for the first page to overfill it. In a tall one the fill check
    // could load page 2 by itself, and the assertion on page 1 would stop the test.
    SocialPage *page = openFeed(500, 500);
    ASSERT_EQ(page->list()->currentPage(), 1);
    QScrollBar *bar = page->list()->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    // Checked without waiting: reaching the end must start page 2 at once, so that the reload
    // below really overlaps with it.
    ASSERT_TRUE(page->list()->isLoadingMore());
    runTask(page->reloadPosts());
    // The held page 2 arrives after the refresh and is dropped.
    ASSERT_TRUE(waitUntil([&] { return relay.changed() == 1 && pageTwoHeld; }));
    // Longer than the 1500 ms hold, which leaves the late answer 300 ms to arrive and do its
    // damage if it were not dropped.
    nothingHappensFor(1800);
    waitIdle(page);
    // Still page 1: the late answer neither added its posts nor moved the page count.
    EXPECT_EQ(page->list()->currentPage(), 1);
    QList<qint64> ids = idsOf(page->list()->items());
    // A set keeps each id once, so equal sizes mean that no post is shown twice.
    EXPECT_EQ(QSet<qint64>(ids.begin(), ids.end()).size(), ids.size());

    // Lifts the hold, so page 2 of the refreshed feed can load normally.
    relay.passAll();
    scrollToTheEnd(page);
    ids = idsOf(page->list()->items());
    EXPECT_EQ(QSet<qint64>(ids.begin(), ids.end()).size(), ids.size());
    EXPECT_EQ(ids, idsOf(expectedFeed(SocialPage::feedQuery({true, true, true}, false, QString(), false))));
    // More than one page must have been loaded, or the check for duplicates across pages would
    // prove nothing.
    EXPECT_GT(ids.size(), SocialPage::kPageSize);
}

} // namespace

} // namespace test_social_feed_flow
