/*
 * Checks the support and community links, the tiles that open them and the columns that hold the
 * tiles. The fixture swaps the app config, the link opener and the snack sink, which are shared by
 * the process, and resets them after each test. A click on a tile asks the opener's canOpen and,
 * on a yes, goes on to open; a no or a failed open ends as the link's error text in the snack
 * sink. The fake opener records both steps, so tests can compare what was asked, opened and told
 * to the user. The last test measures the laid-out tiles instead.
 */
#include "widget/kit/social_links.h"

#include "controller/app_config.h"
#include "controller/link_opener.h"
#include "controller/post_services.h"
#include "generated/intl/messages_all.h"
#include "support/run_task.h"
#include "support/warning_catcher.h"
#include "widget/kit/display_support.h"
#include "widget/widget_test_support.h"

#include <QGuiApplication>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace test_social_links {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Decides by the scheme alone. An address is added to opened even when open then reports failure,
// so a failed attempt can be told from one that was never made.
class FakeOpener final : public LinkOpener {
public:
    QSet<QString> openable; // schemes a program says it can open
    QSet<QString> failing;  // of those, schemes whose program then fails
    QStringList asked;
    QStringList opened;
    // How long the answer takes, as the desktop's query does; 0: at once.
    int delayMs = 0;

    QCoro::Task<bool> canOpen(QUrl url) override
    {
        asked << url.toString(QUrl::FullyEncoded);
        // Looked up before the wait, so a change to openable meanwhile does not alter the answer,
        // and after the wait nothing but the local value is used. The url is a copy owned by the
        // coroutine, so it too outlasts the caller.
        const bool can = openable.contains(url.scheme());
        if (delayMs > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
        co_return can;
    }
    bool open(const QUrl &url) override
    {
        opened << url.toString(QUrl::FullyEncoded);
        return !failing.contains(url.scheme());
    }
};

class SocialLinksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        intl::resetMessagesForTests();
        // The full config is kept for TearDown; the copy changes just the five values that the
        // expected links are built from.
        saved = appConfig();
        AppConfig config = saved;
        config.supportMailAddress = "help@example.org";
        config.supportWhatsappPhone = "+34600111222";
        config.supportTelegramHandle = "help_bot";
        config.communityTelegramHandle = "the_group";
        config.instagramPageUrl = "https://instagram.example/page";
        setAppConfig(config);
        opener = std::make_shared<FakeOpener>();
        setLinkOpener(opener);
        // The sink captures this, so TearDown has to clear it before the fixture is destroyed; a
        // late message would otherwise be added to a list that is gone.
        setSnackSink([this](const QString &message) { snacks << message; });
    }
    void TearDown() override
    {
        setSnackSink({});
        setLinkOpener(nullptr);
        setAppConfig(saved);
    }

    AppConfig saved;
    std::shared_ptr<FakeOpener> opener;
    QStringList snacks;
};

} // namespace

TEST_F(SocialLinksTest, LinksAreBuiltFromTheSettings)
{
    const auto contacts = supportContactLinks();
    ASSERT_EQ(contacts.size(), 3u);
    EXPECT_EQ(contacts[0].link.toString(QUrl::FullyEncoded),
              "mailto:help@example.org?subject=Consulta%20de%20soporte%20(Usuario)");
    // The + of the phone number has to travel as %2B, because a raw + in a query can be read as a
    // blank.
    EXPECT_EQ(contacts[1].link.toString(QUrl::FullyEncoded), "whatsapp://send?phone=%2B34600111222");
    EXPECT_EQ(contacts[2].link.toString(QUrl::FullyEncoded), "tg://resolve?domain=help_bot");

    const auto social = socialAccountLinks();
    ASSERT_EQ(social.size(), 6u);
    EXPECT_EQ(social[0].link.toString(), "tg://resolve?domain=the_group");
    EXPECT_EQ(social[0].error, contacts[2].error) << "both Telegram tiles share the error text";
    EXPECT_EQ(social[1].link.toString(), "https://instagram.example/page");
    QStringList labels;
    for (const auto &l : social)
        labels << l.label;
    EXPECT_EQ(labels, (QStringList{"Telegram Group", "Instagram", "Facebook", "Tiktok", "Twitter", "Youtube"}));
}

TEST_F(SocialLinksTest, ALinkOpensOnlyWhenThePlatformCanOpenIt)
{
    // One state of the desktop and what a single tap must lead to. Here opened lists the addresses
    // handed over, whether or not the program then coped with them.
    struct Case {
        const char *what;
        QSet<QString> openable;
        QSet<QString> failing;
        QStringList opened;
        QStringList snacks;
    };
    const QString mail = "mailto:help@example.org?subject=Consulta%20de%20soporte%20(Usuario)";
    // In the second case mailto is not openable, so canOpen says no, open is not reached and the
    // error appears. In the third canOpen says yes, open records the address and returns false,
    // and the same error follows one opened link.
    const std::vector<Case> cases = {
        {"a mail program exists", {"mailto"}, {}, {mail}, {}},
        {"no mail program", {"https"}, {}, {}, {"Could not open any Mail application"}},
        {"the mail program fails to open it", {"mailto"}, {"mailto"}, {mail}, {"Could not open any Mail application"}},
    };
    for (const Case &c : cases) {
        // The same fake serves all the cases, so its answers are replaced and its records emptied
        // before each tap.
        opener->openable = c.openable;
        opener->failing = c.failing;
        opener->asked.clear();
        opener->opened.clear();
        snacks.clear();
        SocialTile tile(supportContactLinks()[0]);
        click(&tile, {50, 50});
        EXPECT_TRUE(waitUntil([&] { return opener->opened == c.opened && snacks == c.snacks; })) << c.what;
        nothingHappensFor(50); // and nothing more
        EXPECT_EQ(opener->asked, QStringList{mail}) << c.what;
        EXPECT_EQ(opener->opened, c.opened) << c.what;
        EXPECT_EQ(snacks, c.snacks) << c.what;
    }
}

// An answer that comes later, as the desktop's does while it asks which
// program takes the link, still reaches the user, once, for every tile; the
// program lives on.
TEST_F(SocialLinksTest, ALateAnswerStillReachesTheUser)
{
    // openable stays empty, so the answer after 20 ms is no for each contact, and each must end in
    // its own error text.
    opener->delayMs = 20;
    for (const SocialLink &link : supportContactLinks()) {
        SCOPED_TRACE(link.label.toStdString());
        snacks.clear();
        {
            // The block destroys the tile right after the click, before the 20 ms are over, so the
            // waiting coroutine has to finish without it.
            SocialTile tile(link);
            click(&tile, {50, 50});
        }
        ASSERT_TRUE(waitUntil([&] { return !snacks.isEmpty(); }));
        nothingHappensFor(100); // no second message
        EXPECT_EQ(snacks, QStringList{link.error}) << "the tile may be gone by then";
    }
}

// The desktop's own opener, where nothing opens links (Qt's offscreen
// platform): a web tile is handed to the platform and says it failed.
TEST_F(SocialLinksTest, WithNoBrowserTheDesktopOpenerMakesAWebTileSaySo)
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        GTEST_SKIP() << "a real desktop would open the page";
    // Null takes the fake out, leaving the tile with the built-in opener.
    setLinkOpener(nullptr);
    // Made before the click, so that it is in place when the warning naming openUrl is written.
    WarningCatcher warnings;
    SocialTile tile(socialAccountLinks()[1]);
    click(&tile, {50, 50});
    EXPECT_TRUE(waitUntil([&] { return !snacks.isEmpty(); }));
    EXPECT_EQ(snacks, QStringList{"Could not open Instagram"});
    EXPECT_TRUE(WarningCatcher::saw(QStringLiteral("openUrl"))) << "the platform was asked";
}

TEST_F(SocialLinksTest, ColumnsHoldTheirTiles)
{
    // The columns are never shown: the tiles are counted through the object tree, which needs no
    // layout.
    std::unique_ptr<QWidget> contacts(widgetSocialNetworks());
    std::unique_ptr<QWidget> social(rrssButtons());
    EXPECT_EQ(contacts->findChildren<SocialTile *>().size(), 3);
    EXPECT_EQ(social->findChildren<SocialTile *>().size(), 6);
    for (const auto &links : {supportContactLinks(), socialAccountLinks()}) {
        // Draws the icon of each link at 40 by 40 in its accent colour; the asset name in the
        // message tells which one came out null.
        for (const auto &link : links)
            EXPECT_FALSE(tintedSvg(link.iconAsset, {40, 40}, link.accent).isNull()) << link.iconAsset.toStdString();
    }
}

// Each line of tiles sits in the middle of the width, the tiles 12 apart,
// whether the group takes one line or wraps.
TEST_F(SocialLinksTest, TileLinesAreCentredWithTwelveBetweenTiles)
{
    for (const int width : {300, 330, 500, 900}) {
        SCOPED_TRACE(width);
        std::unique_ptr<QWidget> social(rrssButtons());
        // heightForWidth is -1 for a widget whose height does not depend on its width; 400 is then
        // used.
        social->resize(width, social->heightForWidth(width) > 0 ? social->heightForWidth(width) : 400);
        social->show();
        // Groups the tiles by top edge, in coordinates of the column. The map keeps the lines from
        // top to bottom; the sort is needed because findChildren follows the order of the
        // children, not their place on screen.
        const auto linesOf = [&] {
            std::map<int, std::vector<QRect>> lines; // by top edge
            for (SocialTile *tile : social->findChildren<SocialTile *>()) {
                const QRect box(tile->mapTo(social.get(), QPoint(0, 0)), tile->size());
                lines[box.y()].push_back(box);
            }
            for (auto &[top, tiles] : lines)
                std::sort(tiles.begin(), tiles.end(), [](const QRect &a, const QRect &b) { return a.x() < b.x(); });
            return lines;
        };
        // The layout places the tiles in a later pass.
        EXPECT_TRUE(waitUntil([&] {
            const auto lines = linesOf();
            return !lines.empty() && std::all_of(lines.begin(), lines.end(), [&](const auto &line) {
                const std::vector<QRect> &tiles = line.second;
                // QRect::right() is the last pixel inside, hence the extra - 1: a tile at 0 that
                // is 100 wide has right 99, and with the next one at 112 the gap is 112 - 99 - 1 =
                // 12.
                for (std::size_t i = 1; i < tiles.size(); ++i)
                    if (tiles[i].left() - tiles[i - 1].right() - 1 != 12)
                        return false;
                return std::abs(tiles.front().left() - (width - 1 - tiles.back().right())) <= 1;
            });
        }));
        // Measured again tile by tile, so that a failure names the line and its margins; the wait
        // above can only say that something did not fit.
        std::map<int, std::vector<QRect>> lines = linesOf();
        ASSERT_FALSE(lines.empty());
        for (auto &[top, tiles] : lines) {
            std::sort(tiles.begin(), tiles.end(), [](const QRect &a, const QRect &b) { return a.x() < b.x(); });
            for (std::size_t i = 1; i < tiles.size(); ++i)
                EXPECT_EQ(tiles[i].left() - tiles[i - 1].right() - 1, 12) << "line at " << top;
            const int left = tiles.front().left();
            const int right = width - 1 - tiles.back().right();
            EXPECT_LE(std::abs(left - right), 1) << "line at " << top << ": " << left << " left, " << right << " right";
        }
    }
}

} // namespace test_social_links
