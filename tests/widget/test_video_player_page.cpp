/*
 * Puts the video page and its player on screen in their still-picture form and checks what a user
 * would see, tap, tab to and hear read out. A local server answers the requests for stills, while
 * a recorder and a message list catch what a tap leads to. The tests share one pattern: set the
 * server's answer, show the widget, turn the event loop until the still has left its loading
 * state, and only then act and compare. The server, the link opener and the message sink are set
 * through free functions, so the fixture installs them before each test and takes them out again
 * afterwards.
 */
#include "widget/kit/video_player.h"

#include "controller/post_services.h"
#include "generated/intl/messages_all.h"
#include "generated/l10n.h"
#include "routes/navigator.h"
#include "support/reading_languages.h"
#include "support/recording_server.h"
#include "support/video_link_recorder.h"
#include "support/warning_catcher.h"
#include "widget/widget_test_support.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <tuple>
#include <vector>

namespace test_video_player_page {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Stills come from a local server; opened addresses are recorded.
class VideoPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        intl::resetMessagesForTests();
        setVideoLinkOpener(std::make_unique<VideoLinkRecorder>(&opened));
        setVideoStillBase(QUrl(server.baseUrl() + QStringLiteral("/vi/")));
        setSnackSink([this](const QString &message) { snacks << message; });
    }
    // Takes the hooks out while the fixture still lives: the sink captures this and the recorder
    // holds a pointer to opened, so either one left installed would point into a destroyed
    // fixture.
    void TearDown() override
    {
        setSnackSink({});
        setVideoLinkOpener(nullptr);
        setVideoStillBase({});
    }

    // Taps the middle of the page's player.
    static void tapPlayer(YoutubePlayerPage &page)
    {
        // The click goes straight to the player in the player's own coordinates, without a search
        // for a child widget under that point. A 640 by 360 player is hit at (320, 180).
        YoutubePlayerWidget *player = page.player();
        click(player, QPointF(player->width() / 2.0, player->height() / 2.0));
    }

    RecordingServer server;
    // Filled by the recorder through the pointer given in SetUp, so a test reads or clears it
    // directly.
    std::vector<QUrl> opened;
    QStringList snacks;
};

struct StillCase {
    // Also becomes the test's name suffix, so it must be unique in the table and hold nothing but
    // letters, digits and underscores.
    const char *name;
    QString videoId;
    int status;            // the still server's answer; 0: no request may come
    bool image;            // whether that answer holds a picture
    bool shown;            // the still is shown, else the fallback frame
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StillCase; without it a failure would print the parameter as raw bytes.
void PrintTo(const StillCase &c, std::ostream *out) { *out << c.name; }

class VideoPageStill : public VideoPageTest, public ::testing::WithParamInterface<StillCase> {};

} // namespace

// Looks the player up through the widget tree as well as through player(), which proves that the
// page holds exactly one, then measures it in two window shapes.
TEST_F(VideoPageTest, PageHasTheTitleAndItsOwnPlayerThatIsNotExpandable)
{
    YoutubePlayerPage page(QStringLiteral("dQw4w9WgXcQ"));
    page.resize(800, 600);
    page.show();
    EXPECT_EQ(page.title(), S::current().tutorialTitle());
    EXPECT_EQ(page.title(), "Instructions");
    const auto players = page.findChildren<YoutubePlayerWidget *>();
    ASSERT_EQ(players.size(), 1);
    EXPECT_EQ(players[0], page.player());
    EXPECT_EQ(players[0]->videoId(), "dQw4w9WgXcQ");
    EXPECT_FALSE(players[0]->isExpandable());
    EXPECT_TRUE(players[0]->fullScreenButtonRect().isEmpty());
    // As large as fits, 16:9 and centred, in a wide and in a tall window.
    for (const QSize size : {QSize(900, 500), QSize(500, 900)}) {
        page.resize(size);
        // The layout follows the resize through the event loop; geometry read before the body has
        // its new width could belong to the previous size.
        ASSERT_TRUE(waitUntil([&] { return page.body()->width() == size.width(); }));
        const QRect player = players[0]->geometry();
        // In the 500 wide window the body leaves 500 - 32 = 468 for the player, which gives a
        // height of 468 * 9 / 16 = 263.25; the tolerance of 1 takes up the rounding to whole
        // pixels.
        EXPECT_NEAR(player.height(), player.width() * 9 / 16.0, 1);
        // One side has to reach the body's edge less 32 pixels in total; which one depends on the
        // window's shape, so either is accepted. Without this check a tiny centred 16:9 player
        // would pass.
        EXPECT_TRUE(player.width() >= page.body()->width() - 32 - 1 || player.height() >= page.body()->height() - 32 - 1)
            << player.width() << "x" << player.height();
        EXPECT_TRUE(page.body()->rect().contains(player));
        EXPECT_NEAR(player.center().x(), page.body()->rect().center().x(), 1);
        EXPECT_NEAR(player.center().y(), page.body()->rect().center().y(), 1);
    }
}

// Runs one row of the table: the id decides whether a request is made at all, the server's answer
// decides between still and fallback, and the tap depends on the id alone.
TEST_P(VideoPageStill, ShowsTheStillOrTheFallbackAndOpensOnlyAVideo)
{
    const StillCase &c = GetParam();
    if (c.status != 0)
        server.reply(c.status, c.image ? pngBytes(48, 36, Qt::blue) : QByteArray("not a picture"),
                     c.image ? "image/png" : "text/plain");
    YoutubePlayerPage page(c.videoId);
    page.resize(640, 480);
    page.show();
    YoutubePlayerWidget *player = page.player();
    ASSERT_TRUE(waitUntil([&] { return player->still() != YoutubePlayerWidget::Still::Loading; }));
    EXPECT_EQ(player->still(), c.shown ? YoutubePlayerWidget::Still::Shown : YoutubePlayerWidget::Still::Fallback);

    // An id that is refused must be refused before anything goes out: no request, no still address
    // and no playable video, yet the player still leaves the loading state.
    if (c.status == 0) {
        EXPECT_TRUE(server.requests().empty());
        EXPECT_FALSE(player->isPlayable());
        EXPECT_TRUE(videoStillUrl(c.videoId).isEmpty());
    } else {
        ASSERT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(server.last().target, "/vi/" + c.videoId.toUtf8() + "/hqdefault.jpg");
    }

    // The tap is made after a failed still too: the rows with a 404 or a broken picture expect the
    // video's page to open just as with a loaded still.
    tapPlayer(page);
    if (c.status == 0) {
        EXPECT_TRUE(opened.empty());
    } else {
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].toString(QUrl::FullyEncoded), "https://www.youtube.com/watch?v=" + c.videoId);
    }
    // Holds for refused ids as well: a tap on them does nothing and gives no message, unlike a
    // failed attempt to open a page.
    EXPECT_TRUE(snacks.isEmpty());
}

// The 404 row sends a real picture, so it fails if the player looks at the body and not at the
// status; the text row does the reverse, a 200 whose body cannot be decoded. The rows with status
// 0 cover an empty id, a whole address, path separators and a space.
INSTANTIATE_TEST_SUITE_P(
    Cases, VideoPageStill,
    ::testing::Values(StillCase{"still_loads", QStringLiteral("dQw4w9WgXcQ"), 200, true, true},
                      StillCase{"still_missing", QStringLiteral("aaaaaaaaa_1"), 404, true, false},
                      StillCase{"still_not_a_picture", QStringLiteral("bbbbbbbbb-2"), 200, false, false},
                      StillCase{"empty_id", QString(), 0, false, false},
                      StillCase{"full_address_for_an_id", QStringLiteral("https://youtu.be/dQw4w9WgXcQ"), 0, false,
                                false},
                      StillCase{"path_in_the_id", QStringLiteral("../../etc"), 0, false, false},
                      StillCase{"space_in_the_id", QStringLiteral("abc def"), 0, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

// A tap on the still when nothing opens the video's page says so: with an
// opener that fails, and with the desktop's own where no browser is (Qt's
// offscreen platform opens no links).
// While the still is on its way a turning sign stands in the middle of the
// dark frame; it goes once the still came, or failed.
TEST_F(VideoPageTest, ALoadingSignTurnsUntilTheStillCameOrFailed)
{
    for (const int status : {200, 404}) {
        SCOPED_TRACE(status);
        // The delay keeps the answer back long enough for the loading state to be seen. Both
        // rounds send the same picture, so the status is the one difference between them.
        server.reply({.status = status, .body = pngBytes(48, 36, Qt::blue), .contentType = "image/png", .delayMs = 600});
        YoutubePlayerPage page(QStringLiteral("dQw4w9WgXcQ"));
        page.resize(640, 480);
        page.show();
        YoutubePlayerWidget *player = page.player();
        QWidget *sign = player->loadingSign();
        ASSERT_NE(sign, nullptr);
        ASSERT_TRUE(waitUntil([&] { return player->width() > 0 && sign->isVisible(); }));
        EXPECT_EQ(player->still(), YoutubePlayerWidget::Still::Loading);
        EXPECT_NEAR(sign->geometry().center().x(), player->rect().center().x(), 1);
        EXPECT_NEAR(sign->geometry().center().y(), player->rect().center().y(), 1);
        ASSERT_TRUE(waitUntil([&] { return player->still() != YoutubePlayerWidget::Still::Loading; }));
        EXPECT_FALSE(sign->isVisible());
    }
}

// Covers both ways for opening to fail, each with a fresh page in the same fixture; the still gets
// a 404, so the tap lands on the fallback frame.
TEST_F(VideoPageTest, AVideoPageThatCannotBeOpenedSaysSo)
{
    struct Case {
        const char *what;
        bool desktop;
    };
    server.setDefaultReply({.status = 404, .body = {}, .contentType = "text/plain"});
    for (const Case &c : {Case{"an opener that fails", false}, Case{"the desktop's, with no browser", true}}) {
        if (c.desktop && QGuiApplication::platformName() != QLatin1String("offscreen"))
            continue; // a real desktop would open the page
        // The recorder made with false still notes the address but reports failure; a null opener
        // hands the link to the desktop. It has to be in place before the tap.
        setVideoLinkOpener(c.desktop ? nullptr : std::make_unique<VideoLinkRecorder>(&opened, false));
        opened.clear();
        snacks.clear();
        WarningCatcher warnings;
        YoutubePlayerPage page(QStringLiteral("dQw4w9WgXcQ"));
        page.resize(640, 480);
        page.show();
        ASSERT_TRUE(waitUntil([&] { return page.player()->still() != YoutubePlayerWidget::Still::Loading; }))
            << c.what;
        tapPlayer(page);
        // Compares the whole list, so a second message for the same tap fails as well.
        EXPECT_EQ(snacks, QStringList{"Could not open any Youtube"}) << c.what;
        if (c.desktop)
            EXPECT_TRUE(WarningCatcher::saw(QStringLiteral("openUrl"))) << "the platform was asked";
        else
            EXPECT_EQ(opened.size(), 1u) << c.what;
    }
}

// Both pages show the same video id, so a player shared or cached by id would be caught here. The
// stack goes from depth 3 to 2 to 1, and each step checks which page is on top.
TEST_F(VideoPageTest, EachPushedPageHasItsOwnPlayerAndBackReturnsToThePageBelow)
{
    server.setDefaultReply({.status = 404, .body = {}, .contentType = "text/plain"});
    Navigator navigator;
    navigator.resize(800, 600);
    navigator.show();
    auto *below = new QWidget;
    navigator.push(below);

    auto *first = new YoutubePlayerPage(QStringLiteral("dQw4w9WgXcQ"));
    navigator.push(first);
    // A QPointer turns null when its object is destroyed, so the test can follow the player's life
    // after its page is closed without touching freed memory.
    QPointer<YoutubePlayerWidget> firstPlayer = first->player();
    auto *second = new YoutubePlayerPage(QStringLiteral("dQw4w9WgXcQ"));
    navigator.push(second);
    EXPECT_NE(second->player(), firstPlayer.data());
    EXPECT_EQ(navigator.depth(), 3);

    ASSERT_TRUE(waitUntil([&] { return second->backButton()->isVisible(); }));
    second->backButton()->click();
    ASSERT_TRUE(waitUntil([&] { return navigator.depth() == 2; }));
    EXPECT_EQ(navigator.currentPage(), first);
    EXPECT_FALSE(firstPlayer.isNull()) << "the first player stays in place";
    first->backButton()->click();
    ASSERT_TRUE(waitUntil([&] { return navigator.depth() == 1; }));
    EXPECT_EQ(navigator.currentPage(), below);
    // The pop came from the test's own code, outside any event loop, so its
    // deferred deletion waits for one; the program's loop would run it.
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return firstPlayer.isNull();
    })) << "a closed page's player goes with it";
    EXPECT_TRUE(opened.empty());
}

namespace {

struct PlayerReadingCase {
    const char *name;
    bool expandable;
    // A pointer to a member function of S, called only inside the test; a stored string would be
    // fixed before the test's language is set.
    Message button;
};

void PrintTo(const PlayerReadingCase &c, std::ostream *out) { *out << c.name; }

class PlayerReading : public VideoPageTest,
                      public ::testing::WithParamInterface<std::tuple<PlayerReadingCase, ReadingLanguage>> {
protected:
    LanguageInForce language;
};

} // namespace

// The player is read as the video, in the interface language; its button,
// the player's one Tab stop, by what it does: the full page of an expandable
// player, the browser from the still of the other.
TEST_P(PlayerReading, ThePlayerIsReadAsTheVideoAndItsButtonByWhatItDoes)
{
    const auto &[c, reading] = GetParam();
    language.use(reading);
    setWebViewModulePath(QString());
    server.setDefaultReply({.status = 404, .body = {}, .contentType = "text/plain"});
    Navigator navigator;
    navigator.resize(800, 600);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *before = new QLineEdit(page);
    column->addWidget(before);
    auto *player = new YoutubePlayerWidget(QStringLiteral("dQw4w9WgXcQ"), c.expandable, page);
    column->addWidget(player);
    navigator.push(page);
    navigator.show();
    navigator.activateWindow();
    // Keyboard focus needs an active window; without one focusWidget() could stay null and the Tab
    // check below would fail for a reason that has nothing to do with the player.
    QApplication::setActiveWindow(&navigator);
    ASSERT_TRUE(waitUntil(
        [&] { return player->isVisible() && player->still() != YoutubePlayerWidget::Still::Loading; }));

    QAccessibleInterface *video = QAccessible::queryAccessibleInterface(player);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->role(), QAccessible::Animation);
    EXPECT_EQ(video->text(QAccessible::Name), S::current().videoSectionLabel());
    QWidget *button = player->button();
    ASSERT_NE(button, nullptr);
    QAccessibleInterface *pressed = QAccessible::queryAccessibleInterface(button);
    EXPECT_EQ(pressed->parent(), video) << "inside the video";
    EXPECT_EQ(pressed->role(), QAccessible::Button);
    EXPECT_EQ(pressed->text(QAccessible::Name), (S::current().*c.button)());
    EXPECT_TRUE(pressed->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    EXPECT_TRUE(player->rect().contains(button->geometry()));

    // Starts from the field just before the player, so a single Tab must land on the button; if
    // the player itself also took focus, it would be reached first.
    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), button);
    QTest::keyClick(button, Qt::Key_Return);
    // The same key press has two outcomes: the expandable player puts a full page on the navigator
    // and opens no link, the other hands the video's address to the opener and stays where it is.
    if (c.expandable) {
        EXPECT_TRUE(waitUntil([&] { return qobject_cast<YoutubePlayerPage *>(navigator.currentPage()) != nullptr; }));
        EXPECT_TRUE(opened.empty());
    } else {
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], videoPageUrl(QStringLiteral("dQw4w9WgXcQ")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Players, PlayerReading,
    ::testing::Combine(::testing::Values(PlayerReadingCase{"expandable", true, &S::buttonExpand},
                                         PlayerReadingCase{"still", false, &S::buttonPlay}),
                       ::testing::ValuesIn(kReadingLanguages)),
    [](const auto &info) {
        // Joins both halves of the parameter, since each player case occurs once per language and
        // test names must not repeat.
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).language;
    });

} // namespace test_video_player_page
