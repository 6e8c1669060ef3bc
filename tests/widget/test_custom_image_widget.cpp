/*
 * Makes image widgets from source texts and checks which state each one starts in, how a fetch
 * changes that state, and that a widget may go while its fetch runs. The web cases talk to a local
 * RecordingServer. Its replies must be set before the widget is made, because making the widget is
 * enough to start the fetch. fetchFinished marks the end of a fetch, good or bad, and the state
 * and picture are read after it.
 */
#include "widget/kit/custom_image_widget.h"

#include "support/recording_server.h"
#include "support/warning_catcher.h"
#include "widget/widget_test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace test_custom_image_widget {

using namespace trevalo;
using Shows = CustomImageWidget::Shows;
using trevalo::testing::pngBytes;
using trevalo::testing::RecordingServer;
using trevalo::testing::waitUntil;

namespace {

// The default is the standard alphabet; Base64UrlEncoding writes '-' and '_' in place of '+' and
// '/'.
QString base64Of(const QByteArray &bytes, QByteArray::Base64Options options = QByteArray::Base64Encoding)
{
    return QString::fromLatin1(bytes.toBase64(options));
}

// Gives failures a readable state instead of a number. There is no default label, so the compiler
// can warn when a new state isn't listed here.
const char *name(Shows shows)
{
    switch (shows) {
    case Shows::Logo: return "Logo";
    case Shows::Bytes: return "Bytes";
    case Shows::LogoUnclipped: return "LogoUnclipped";
    case Shows::Loading: return "Loading";
    case Shows::Fetched: return "Fetched";
    case Shows::FetchFailed: return "FetchFailed";
    }
    return "?";
}

} // namespace

TEST(CustomImageWidget, SourceTextDecidesWhatIsShown)
{
    RecordingServer server;
    server.setDefaultReply({.status = 404, .body = "", .contentType = "text/plain"});
    const QByteArray png = pngBytes(40, 20);
    const QString web = server.baseUrl() + "/uploads/pic.png";
    // Text that decodes but holds no picture shows Logo, while a character outside base64, such as
    // ':' or a line break, leads to LogoUnclipped. Text that begins with lower-case "http" is
    // taken for a web address, and fails at once if it turns out not to be a usable one.
    struct Case {
        const char *what;
        QString source;
        Shows shows;
    } cases[] = {
        {"empty", "", Shows::Logo},
        {"base64 picture", base64Of(png), Shows::Bytes},
        {"base64 picture, URL-safe alphabet", base64Of(png, QByteArray::Base64UrlEncoding), Shows::Bytes},
        {"base64 of bytes that are no picture", base64Of("just some text"), Shows::Logo},
        {"web address", web, Shows::Loading},
        {"web address in capitals is read as base64", "HTTP://example.org/a.png", Shows::LogoUnclipped},
        {"data address", "data:image/png;base64," + base64Of(png), Shows::LogoUnclipped},
        {"file address", "file:///etc/hostname", Shows::LogoUnclipped},
        {"resource path", ":/assets/logo.png", Shows::LogoUnclipped},
        {"ftp address", "ftp://example.org/a.png", Shows::LogoUnclipped},
        {"base64 with a line break", base64Of(png).insert(8, u'\n'), Shows::LogoUnclipped},
        {"begins with http but is no web address", "httpx://example.org/a.png", Shows::FetchFailed},
        {"web address without a host", "http:///a.png", Shows::FetchFailed},
    };
    for (const Case &c : cases) {
        // The state is read before any events run, so the web address is still Loading. The widget
        // goes at the end of each turn, yet its request must still reach the server.
        CustomImageWidget widget(c.source, 10);
        EXPECT_STREQ(name(widget.shows()), name(c.shows)) << c.what;
        EXPECT_EQ(widget.hasHeightForWidth(), c.shows == Shows::Bytes) << c.what;
    }
    // Only the one web address was asked for.
    EXPECT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    EXPECT_EQ(server.last().requestLine(), "GET /uploads/pic.png");

    CustomImageWidget bytes(base64Of(png), 10);
    EXPECT_EQ(bytes.picture().size(), QSize(40, 20));
    // The height equals the width whatever the picture's shape: keeping the 40 by 20 proportions
    // would give 60 here.
    EXPECT_EQ(bytes.heightForWidth(120), 120);
}

TEST(CustomImageWidget, WebPictureReplacesTheLoadingStateOrFails)
{
    RecordingServer server;
    // Replies are used in order of request, so the second widget is made only after the first
    // fetch has ended.
    server.reply(200, pngBytes(30, 10), "image/png");
    server.reply(404, "", "text/plain");

    CustomImageWidget fetched(server.baseUrl() + "/ok.png", 8);
    int fetchedDone = 0;
    // Connecting after construction misses nothing, because the answer can arrive only once events
    // run.
    QObject::connect(&fetched, &CustomImageWidget::fetchFinished, [&] { ++fetchedDone; });
    EXPECT_EQ(fetched.shows(), Shows::Loading);
    ASSERT_TRUE(waitUntil([&] { return fetchedDone == 1; }));
    EXPECT_EQ(fetched.shows(), Shows::Fetched);
    EXPECT_EQ(fetched.picture().size(), QSize(30, 10));

    CustomImageWidget missing(server.baseUrl() + "/missing.png", 8);
    int missingDone = 0;
    QObject::connect(&missing, &CustomImageWidget::fetchFinished, [&] { ++missingDone; });
    ASSERT_TRUE(waitUntil([&] { return missingDone == 1; }));
    // The signal came for the 404 too, so it says that the fetch is over, not that it worked.
    EXPECT_EQ(missing.shows(), Shows::FetchFailed);
    EXPECT_TRUE(missing.picture().isNull());
}

TEST(CustomImageWidget, ClosedBeforeThePictureArrives)
{
    RecordingServer server;
    server.reply({.status = 200, .body = pngBytes(4, 4), .contentType = "image/png", .delayMs = 100});
    // Made before the widget, so that warnings from its whole life are caught.
    trevalo::testing::WarningCatcher warnings;
    auto widget = std::make_unique<CustomImageWidget>(server.baseUrl() + "/slow.png", 8);
    // The request must have arrived before the widget goes; otherwise the test might close it
    // before the fetch is under way.
    ASSERT_TRUE(server.waitForRequests(1, 20000));
    widget.reset();
    // The fetch ends on its own without touching the closed widget: no
    // crash, and nothing to complain about.
    trevalo::testing::nothingHappensFor(300);
    // The 300 ms wait outlasts the reply's 100 ms delay, so the picture has had time to arrive
    // with no widget to show it.
    EXPECT_EQ(trevalo::testing::WarningCatcher::caught(), QStringList());
}

} // namespace test_custom_image_widget
