// The embedded player inside the window: the real web engine module against
// a local page that speaks the service's player protocol.
#include "widget/kit/video_player.h"

#include "controller/app_config.h"
#include "generated/intl/messages_all.h"
#include "routes/navigator.h"
#include "support/fake_video_player.h"
#include "support/recording_server.h"
#include "support/video_link_recorder.h"
#include "support/warning_catcher.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/post/tutorial_widget.h"
#include "widget/kit/web_view_engine.h"
#include "widget/widget_test_support.h"

#include <QPointer>
#include <QTemporaryFile>
#include <QToolButton>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace test_web_player {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Runs the player against two local servers: service stands for the video host, handing out the
// player page and logging what is asked of it, while backend supplies the address expected as the
// page's origin. The configuration, opener, still base and timeout are global, so each test gets
// them set and put back.
class WebPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        intl::resetMessagesForTests();
        // The pages here are our own; Chromium's sandbox needs root-less
        // user namespaces, which test machines may not give.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        // Copied before any change, because TearDown writes this copy back and later tests rely on
        // the untouched settings.
        saved_ = appConfig();
        AppConfig config = saved_;
        config.backendBaseUrl = backend.baseUrl();
        config.videoEmbedBaseUrl = service.baseUrl() + QStringLiteral("/embed/");
        setAppConfig(config);
        setWebViewModulePath(std::nullopt);
        setVideoLinkOpener(std::make_unique<VideoLinkRecorder>(&opened));
        // Stills are asked of a port where nothing listens, so they fail locally and no request
        // for one leaves the machine.
        setVideoStillBase(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(RecordingServer::closedPort())));
        service.setDefaultReply({.status = 200, .body = kFakePlayer, .contentType = "text/html; charset=utf-8"});
        warnings_.emplace();
    }
    void TearDown() override
    {
        warnings_.reset();
        // Undoes the 1500 that the never-ready case sets; left in place, it would cut short the
        // start of players in later tests.
        setPlayerReadyTimeout(20000);
        setWebViewModulePath(QString());
        setVideoLinkOpener(nullptr);
        setVideoStillBase({});
        setAppConfig(saved_);
    }

    // Makes a missing engine a failure that carries the engine's own reason, not a silent skip.
    void requireEngine()
    {
        QString problem;
        if (!webViewEngine(&problem))
            FAIL() << "the web engine cannot run here: " << problem.toStdString();
    }

    // The players' page requests, in order.
    std::vector<QUrl> embedRequests() const
    {
        std::vector<QUrl> out;
        for (const auto &r : service.requests()) {
            // A logged target holds just path and query, so a dummy host is put in front to let
            // QUrl split it: "/embed/abc123?start=0" yields the path "/embed/abc123" and start as
            // 0. Requests for anything else, commands included, are left out.
            if (r.target.startsWith("/embed/"))
                out.push_back(QUrl::fromEncoded("http://x" + r.target));
        }
        return out;
    }
    // Matches the whole target, for example "/command?func=pauseVideo", against everything logged
    // since the last clear(), so an earlier command of the same name also counts.
    bool commandArrived(const QByteArray &name) const
    {
        for (const auto &r : service.requests()) {
            if (r.target == "/command?func=" + name)
                return true;
        }
        return false;
    }

    // Runs the loop until the object's deferred deletion has been delivered.
    template <typename T>
    static bool deleted(const QPointer<T> &object)
    {
        return waitUntil([&] {
            // The check for null is needed: sendPostedEvents() with a null receiver would deliver
            // the deferred deletions of all objects, not just of this one.
            if (object)
                QCoreApplication::sendPostedEvents(object, QEvent::DeferredDelete);
            return object.isNull();
        });
    }

    static bool ready(const QPointer<YoutubePlayerWidget> &player)
    {
        // Also stops waiting when the player is destroyed meanwhile, since it can then never
        // become ready; the last test of the pointer turns that end into false.
        return waitUntil([&] { return !player || player->isPlayerReady(); }) && player;
    }

    RecordingServer backend;
    RecordingServer service;
    std::vector<QUrl> opened;

private:
    AppConfig saved_;
    // Optional so that catching starts at the end of SetUp and stops first thing in TearDown,
    // which keeps messages from the clean-up out of it.
    std::optional<WarningCatcher> warnings_;
};

} // namespace

// Follows one player from loading to playing: first the still and the sign lie over the web view,
// then ready removes them, and the single page request is checked setting by setting.
TEST_F(WebPlayerTest, LoadsThePlayerWithEveryFixedSettingAndSwitchesWhenReady)
{
    requireEngine();
    QWidget window;
    window.resize(640, 480);
    QPointer<YoutubePlayerWidget> player = new YoutubePlayerWidget(QStringLiteral("dQw4w9WgXcQ"), false, &window);
    player->setGeometry(0, 0, 640, 360);
    window.show();
    ASSERT_EQ(player->mode(), YoutubePlayerWidget::Mode::Web);
    ASSERT_NE(player->webView(), nullptr);
    EXPECT_FALSE(player->isPlayerReady());
    const QPoint middle = player->rect().center();
    // Until ready, the still lies over the player and takes the taps, and
    // the loading sign turns over it.
    EXPECT_NE(player->childAt(middle), player->webView());
    ASSERT_NE(player->loadingSign(), nullptr);
    EXPECT_TRUE(player->loadingSign()->isVisible());

    ASSERT_TRUE(ready(player)) << "the page never reported ready";
    EXPECT_FALSE(player->loadingSign()->isVisible()) << "ready, the sign goes";
    const std::vector<QUrl> loaded = embedRequests();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].path(), "/embed/dQw4w9WgXcQ");
    const QUrlQuery query(loaded[0]);
    const std::pair<const char *, const char *> fixed[] = {
        {"autoplay", "1"}, {"controls", "1"},  {"cc_load_policy", "1"}, {"cc_lang_pref", "en"},
        {"start", "0"},    {"loop", "0"},      {"vq", "hd720"},         {"enablejsapi", "1"},
    };
    for (const auto &[key, value] : fixed)
        EXPECT_EQ(query.queryItemValue(QLatin1String(key)), QLatin1String(value)) << key;
    // The setting must be missing altogether; an empty value would read the same through
    // queryItemValue(), hence hasQueryItem().
    EXPECT_FALSE(query.hasQueryItem(QStringLiteral("end")));
    // The origin is itself an address, so its colons and slashes may be percent-encoded in the
    // query; it is decoded in full before the comparison.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("origin"), QUrl::FullyDecoded), backend.baseUrl());

    // Ready: the player itself takes the taps, and its state reaches the view.
    ASSERT_TRUE(waitUntil([&] { return player->playerState() == 1; }));
    QWidget *hit = player->childAt(middle);
    ASSERT_NE(hit, nullptr);
    // The engine may put widgets of its own inside the view, so a descendant of the view counts as
    // a hit too.
    EXPECT_TRUE(hit == player->webView() || player->webView()->isAncestorOf(hit));
    // A tap on the player in the window opens nothing outside it.
    click(player, middle);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(player->mode(), YoutubePlayerWidget::Mode::Web);
    EXPECT_FALSE(WarningCatcher::saw(QStringLiteral("Video player")));
    // Drawn in software, the engine needs no shared OpenGL contexts: its
    // request for them, made as the module loads, is not logged.
    EXPECT_FALSE(WarningCatcher::saw(QStringLiteral("initialized from a plugin")));
}

// Opens the full page twice from the sheet's player, by the button and by the middle of the
// picture, and follows each page from its own load to its release. The sheet's player has to
// outlive both and is paused and resumed around them.
TEST_F(WebPlayerTest, FullPagesAreNewPlayersFromTheStartAndClosingReleasesThem)
{
    requireEngine();
    Navigator navigator;
    navigator.resize(800, 1000);
    navigator.show();
    auto *below = new QWidget;
    navigator.push(below);
    QPointer<DraggableSheet> sheet = showTutorialWidget(below, QStringLiteral("Step one"), QStringLiteral("abc123"));
    ASSERT_TRUE(sheet);
    QPointer<YoutubePlayerWidget> inSheet = sheet->findChild<YoutubePlayerWidget *>();
    ASSERT_TRUE(inSheet);
    ASSERT_EQ(inSheet->mode(), YoutubePlayerWidget::Mode::Web);
    ASSERT_TRUE(ready(inSheet));
    // Ready and expandable: the box still takes the taps, for the full page.
    const QPoint middle = inSheet->rect().center();
    ASSERT_NE(inSheet->childAt(middle), nullptr);
    EXPECT_NE(inSheet->childAt(middle), inSheet->webView());

    std::vector<QPointer<QWidget>> fullViews;
    // Kept apart from the server's log because that log is cleared at the end of each round.
    std::vector<QUrl> loadedPlayers;
    for (const QPointF at : {inSheet->fullScreenButtonRect().center(), QPointF(middle)}) {
        QWidget *cover = inSheet->childAt(at.toPoint());
        ASSERT_NE(cover, nullptr);
        // click() does no search for the widget under the point, so the covering child is looked
        // up first and the point is moved from the player's coordinates into that child's.
        click(cover, QPointF(cover->mapFrom(inSheet.data(), at.toPoint())));
        ASSERT_TRUE(waitUntil([&] { return navigator.depth() == 2; }));
        auto *full = qobject_cast<YoutubePlayerPage *>(navigator.currentPage());
        ASSERT_NE(full, nullptr);
        QPointer<YoutubePlayerWidget> player = full->player();
        EXPECT_FALSE(player->isExpandable());
        EXPECT_TRUE(player->fullScreenButtonRect().isEmpty());
        ASSERT_EQ(player->mode(), YoutubePlayerWidget::Mode::Web);
        EXPECT_NE(player->webView(), inSheet->webView());
        ASSERT_TRUE(ready(player));
        const std::vector<QUrl> embeds = embedRequests();
        ASSERT_FALSE(embeds.empty());
        // The newest request is the full page's. In the first round the log also holds the sheet's
        // own load, which came earlier; in the second the log was cleared, so the full page's load
        // is the one left.
        loadedPlayers.push_back(embeds.back());
        // The sheet's player is out of sight and is paused.
        EXPECT_TRUE(waitUntil([&] { return commandArrived("pauseVideo"); }));
        fullViews.emplace_back(player->webView());

        QPointer<QWidget> fullPage = full;
        full->backButton()->click();
        // The sheet has to be visible again as well; the depth alone would not show that it is
        // still there after the pop.
        ASSERT_TRUE(waitUntil([&] { return navigator.depth() == 1 && sheet && sheet->isVisible(); }));
        EXPECT_TRUE(deleted(fullPage)) << "a closed page goes";
        EXPECT_TRUE(fullViews.back().isNull()) << "a closed page's player goes with its page";
        EXPECT_TRUE(inSheet && inSheet->webView()) << "the sheet's player stays in place";
        EXPECT_TRUE(waitUntil([&] { return commandArrived("playVideo"); })) << "and goes on";
        // Forgets this round's commands, or the pause and resume seen here would satisfy the next
        // round's checks. It must come after the wait for playVideo.
        service.clear();
    }
    // Each full page loaded a player of its own, from 0.
    const std::vector<QUrl> loaded = loadedPlayers;
    ASSERT_EQ(loaded.size(), 2u);
    for (const QUrl &url : loaded) {
        EXPECT_EQ(url.path(), "/embed/abc123");
        EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("start")), "0");
    }
    EXPECT_TRUE(opened.empty());

    // Taken before the sheet is dismissed, because afterwards inSheet may be gone and could not be
    // asked for its view.
    QPointer<QWidget> sheetView = inSheet->webView();
    sheet->dismiss();
    // The order matters: deleted() first delivers the sheet's deletion, and only then can the view
    // be expected to be gone.
    EXPECT_TRUE(deleted(sheet) && sheetView.isNull()) << "closing the sheet frees its player";
}

namespace {

struct FallbackCase {
    const char *name;
    // The first two causes stop the module from loading at all; the other two need a working
    // engine and make the player give up after it has started.
    enum { NoModule, NotAModule, NeverReady, PlayerError } cause;
    const char *reason; // part of the logged line
};

void PrintTo(const FallbackCase &c, std::ostream *out) { *out << c.name; }

class WebPlayerFallback : public WebPlayerTest, public ::testing::WithParamInterface<FallbackCase> {};

} // namespace

// Sets up one cause of failure, then expects the same end for each: still mode, no web view, a
// logged reason and a tap that opens the browser. The settings are made before the player is
// constructed, as it picks its mode from them.
TEST_P(WebPlayerFallback, ShowsTheStillOpensTheBrowserAndLogsWhy)
{
    const FallbackCase &c = GetParam();
    // Declared outside the switch so that the file exists until the test ends; QTemporaryFile
    // removes it on destruction.
    QTemporaryFile notAModule;
    AppConfig config = appConfig();
    switch (c.cause) {
    case FallbackCase::NoModule:
        setWebViewModulePath(QStringLiteral("/nonexistent/trevalo_web_player.so"));
        break;
    case FallbackCase::NotAModule:
        ASSERT_TRUE(notAModule.open());
        notAModule.write("not a library");
        // Writes go through a buffer, so without the flush the loader might find an empty file in
        // place of the text.
        notAModule.flush();
        setWebViewModulePath(notAModule.fileName());
        break;
    case FallbackCase::NeverReady:
        requireEngine();
        // Nothing answers at this address, so ready can never be reported; the shorter timeout
        // below spares the test the full 20000.
        config.videoEmbedBaseUrl = QStringLiteral("http://127.0.0.1:%1/embed/").arg(RecordingServer::closedPort());
        setAppConfig(config);
        setPlayerReadyTimeout(1500);
        break;
    case FallbackCase::PlayerError:
        requireEngine();
        // The served page has its error lookup replaced by the literal '150', so it reports that
        // error whatever its address says, and the log must name the same number. The replacement
        // works on a temporary copy and leaves kFakePlayer as it was.
        config.videoEmbedBaseUrl = service.baseUrl() + QStringLiteral("/error/");
        setAppConfig(config);
        service.setDefaultReply({.status = 200,
                                 .body = QByteArray(kFakePlayer).replace("params.get('error')", "'150'"),
                                 .contentType = "text/html; charset=utf-8"});
        break;
    }

    QWidget window;
    window.resize(640, 360);
    auto *player = new YoutubePlayerWidget(QStringLiteral("dQw4w9WgXcQ"), false, &window);
    player->setGeometry(window.rect());
    window.show();
    ASSERT_TRUE(waitUntil([&] { return player->mode() == YoutubePlayerWidget::Mode::Still; }));
    // Waited for separately, since the view may be destroyed only some time after the mode has
    // changed.
    EXPECT_TRUE(waitUntil([&] { return player->webView() == nullptr; }));
    EXPECT_FALSE(player->isPlayerReady());
    EXPECT_TRUE(waitUntil([&] { return player->still() != YoutubePlayerWidget::Still::Loading; }));
    EXPECT_FALSE(player->loadingSign()->isVisible()) << "fallen back with its still, nothing is on its way";
    EXPECT_TRUE(WarningCatcher::saw(QLatin1String(c.reason)))
        << "logged: " << WarningCatcher::caught().join(u'\n').toStdString();
    // The still form: a tap opens the video's page in the browser.
    click(player, QPointF(player->rect().center()));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], videoPageUrl(QStringLiteral("dQw4w9WgXcQ")));
}

// Each row looks for a different piece of the log, so a player that falls back for another row's
// reason does not pass.
INSTANTIATE_TEST_SUITE_P(
    Causes, WebPlayerFallback,
    ::testing::Values(FallbackCase{"module_missing", FallbackCase::NoModule, "module is not installed"},
                      FallbackCase{"not_a_module", FallbackCase::NotAModule, "module did not load"},
                      FallbackCase{"never_ready", FallbackCase::NeverReady, "did not report that it was ready"},
                      FallbackCase{"player_error", FallbackCase::PlayerError, "reported error 150"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace test_web_player
