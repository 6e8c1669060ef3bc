/*
 * Exercises an image loader against servers on the loopback address, so what it fetches, caches,
 * refuses and sends can be read from the requests that arrive. The fixture pairs the loader with a
 * temporary cache directory and a recording server, and its load helper turns the loader's task
 * into a plain image. A null image stands for failure throughout, so the tests check the image
 * first and then the request count, which tells a cache hit from a fetch. Redirects come from a
 * small raw server that replays prepared responses by path.
 */
#include "widget/kit/network_image_loader.h"

#include "controller/app_config.h"
#include "controller/global_variables.h"

#include "support/recording_server.h"
#include "support/run_task.h"
#include "widget/widget_test_support.h"

#include <QDir>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace test_network_image_loader {

using namespace trevalo;
using trevalo::testing::pngBytes;
using trevalo::testing::RecordingServer;
using trevalo::testing::runTask;

namespace {

// Answers each path with a fixed raw HTTP response (for redirects, which the
// recording server does not send).
class RawServer : public QTcpServer {
public:
    RawServer()
    {
        // No port is passed, so the system picks a free one and serverPort() is meaningful from
        // here on. Parallel runs therefore don't collide.
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting sockets, so the queue is
            // drained until it returns null.
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in pieces. They are gathered per socket until the blank
                    // line that ends the headers, and nothing is answered before that.
                    buffer_[socket] += socket->readAll();
                    if (!buffer_[socket].contains("\r\n\r\n"))
                        return;
                    // The request line splits at spaces: "GET /final.png HTTP/1.1" gives
                    // "/final.png" as item 1. value() returns an empty array instead of failing
                    // when there is no such item.
                    const QByteArray path = buffer_[socket].split(' ').value(1);
                    buffer_.erase(socket);
                    hits.push_back(path);
                    // count() is asked first because operator[] would insert an empty response for
                    // an unknown path. Such a path gets the 404, yet it still stands in hits.
                    socket->write(responses.count(path) ? responses[path] : QByteArray("HTTP/1.1 404 Not Found\r\n"
                                                                                        "Content-Length: 0\r\n\r\n"));
                    // The close waits until the pending bytes are written, so the response goes
                    // out whole. Every request thus uses a connection of its own.
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString url(const QByteArray &path) const
    {
        // The path is appended as it is, so it has to bring its own leading slash. An empty path
        // gives the bare server address, which the token test uses as a backend base.
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(QString::fromLatin1(path));
    }

    static QByteArray redirectTo(const QString &location)
    {
        // The location goes in unchanged, which lets a test send a relative path or a foreign
        // scheme. The zero length tells the client that no body follows.
        return "HTTP/1.1 302 Found\r\nLocation: " + location.toUtf8() + "\r\nContent-Length: 0\r\n\r\n";
    }

    static QByteArray png(const QByteArray &bytes)
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(bytes.size()) +
               "\r\n\r\n" + bytes;
    }

    // Complete raw responses by path, status line and headers included. They can be filled in
    // after construction, since the lookup happens when a request arrives.
    std::map<QByteArray, QByteArray> responses;
    // Requested paths in order of arrival, repeats included, so a test can check both which
    // redirects were followed and in what order.
    std::vector<QByteArray> hits;

private:
    std::map<QTcpSocket *, QByteArray> buffer_;
};

class NetworkImageLoaderTest : public ::testing::Test {
protected:
    QTemporaryDir cacheDir;
    RecordingServer server;
    // Must stay below cacheDir: members are built in the order of declaration, and the loader
    // needs the directory's path. Destruction runs the other way, so the loader is gone before the
    // directory is removed.
    NetworkImageLoader loader{cacheDir.path()};

    QString url(const char *path) const { return server.baseUrl() + QString::fromLatin1(path); }
    QImage load(const QString &address, NetworkImageLoader::Caching caching = NetworkImageLoader::Caching::Disk)
    {
        return runTask(loader.load(address, caching));
    }
};

} // namespace

TEST_F(NetworkImageLoaderTest, SecondLoadIsServedFromTheDiskCache)
{
    server.reply(200, pngBytes(8, 6, Qt::blue), "image/png");

    const QImage first = load(url("/uploads/a.png"));
    const QImage second = load(url("/uploads/a.png"));

    EXPECT_EQ(server.requests().size(), 1u);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), QSize(8, 6));
    // Both images are brought to one format, so that the comparison is about pixels and not about
    // the format either load happened to return.
    EXPECT_EQ(second.convertToFormat(QImage::Format_ARGB32), first.convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(server.last().requestLine(), "GET /uploads/a.png");
    // The cache lives where it was told to.
    EXPECT_FALSE(QDir(cacheDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(NetworkImageLoaderTest, UncachedLoadsAlwaysAskTheServerAndStoreNothing)
{
    server.setDefaultReply({.body = pngBytes(4, 4), .contentType = "image/png"});

    EXPECT_FALSE(load(url("/avatar.png"), NetworkImageLoader::Caching::None).isNull());
    EXPECT_FALSE(load(url("/avatar.png"), NetworkImageLoader::Caching::None).isNull());
    EXPECT_EQ(server.requests().size(), 2u);

    // Nothing was kept for a later cached load either.
    EXPECT_FALSE(load(url("/avatar.png")).isNull());
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(NetworkImageLoaderTest, FailuresGiveANullImage)
{
    // The 404 carries a valid PNG on purpose: the status alone must make the load fail, even
    // though the body could be decoded. The last two cases turn it round, with a good status and
    // nothing to decode.
    struct Case {
        const char *name;
        RecordingServer::CannedReply reply;
    } cases[] = {
        {"not found", {.status = 404, .body = pngBytes(2, 2), .contentType = "image/png"}},
        {"server error", {.status = 500, .body = "", .contentType = "text/plain"}},
        {"no image", {.status = 200, .body = "<html>hello</html>", .contentType = "text/html"}},
        {"empty body", {.status = 200, .body = "", .contentType = "image/png"}},
    };
    int n = 0;
    for (const Case &c : cases) {
        server.reply(c.reply);
        // Each case gets its own address (/img0, /img1 and so on), because the successful load at
        // the end of a case may be cached and would hide the next failure.
        const QString address = url("/img") + QString::number(n++);
        EXPECT_TRUE(load(address).isNull()) << c.name;
        // A failure is not cached: the next load asks again.
        server.reply(200, pngBytes(3, 3), "image/png");
        EXPECT_FALSE(load(address).isNull()) << c.name;
    }

    const QString unreachable = QStringLiteral("http://127.0.0.1:%1/a.png").arg(RecordingServer::closedPort());
    EXPECT_TRUE(load(unreachable).isNull());
}

TEST_F(NetworkImageLoaderTest, OnlyWebAddressesAreFetched)
{
    const QString port = QString::number(server.port());
    // The refused addresses cover other schemes, one that merely begins with "http", missing hosts
    // and a relative path. Several name the recording server's port, so a wrong fetch could show
    // up in its request list.
    struct Case {
        QString address;
        bool fetchable;
    } cases[] = {
        {"http://127.0.0.1:" + port + "/a.png", true},
        {"https://example.org/a.png", true},
        {"HTTPS://example.org/a.png", true},
        {"file:///etc/hostname", false},
        {"qrc:/assets/logo.png", false},
        {":/assets/logo.png", false},
        {"data:image/png;base64,iVBORw0KGgo=", false},
        {"ftp://127.0.0.1:" + port + "/a.png", false},
        {"httpx://127.0.0.1:" + port + "/a.png", false},
        {"http://", false},
        {"http:///a.png", false},
        {"/relative/a.png", false},
        {"", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(NetworkImageLoader::isFetchable(c.address), c.fetchable) << c.address.toStdString();
        // The https examples are checked by isFetchable alone and never loaded, so the test needs
        // no outside network.
        if (!c.fetchable) {
            EXPECT_TRUE(load(c.address).isNull()) << c.address.toStdString();
        }
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(NetworkImageLoaderTest, RedirectsStayOnWebAddresses)
{
    RawServer raw;
    raw.responses["/final.png"] = RawServer::png(pngBytes(5, 5));
    raw.responses["/to-http"] = RawServer::redirectTo(raw.url("/final.png"));
    raw.responses["/to-relative"] = RawServer::redirectTo(QStringLiteral("/final.png"));
    raw.responses["/to-file"] = RawServer::redirectTo(QStringLiteral("file:///etc/hostname"));
    raw.responses["/to-ftp"] = RawServer::redirectTo(QStringLiteral("ftp://127.0.0.1/final.png"));

    EXPECT_EQ(load(raw.url("/to-http"), NetworkImageLoader::Caching::None).size(), QSize(5, 5));
    EXPECT_EQ(load(raw.url("/to-relative"), NetworkImageLoader::Caching::None).size(), QSize(5, 5));
    EXPECT_TRUE(load(raw.url("/to-file"), NetworkImageLoader::Caching::None).isNull());
    EXPECT_TRUE(load(raw.url("/to-ftp"), NetworkImageLoader::Caching::None).isNull());
    // The first two loads leave two entries, the redirect and its target. The file and ftp
    // redirects leave one, because the loader asks for the first address and then stops.
    const std::vector<QByteArray> expected{"/to-http", "/final.png", "/to-relative", "/final.png", "/to-file", "/to-ftp"};
    EXPECT_EQ(raw.hits, expected);
}

TEST_F(NetworkImageLoaderTest, TheTokenGoesToTheBackendOnly)
{
    RecordingServer other;
    RawServer raw;
    raw.responses["/elsewhere"] = RawServer::redirectTo(other.baseUrl() + QStringLiteral("/b.png"));
    server.setDefaultReply({.body = pngBytes(4, 4), .contentType = "image/png"});
    other.setDefaultReply({.body = pngBytes(4, 4), .contentType = "image/png"});
    const AppConfig saved = appConfig();
    const QString savedToken = globalToken;
    AppConfig config = saved;
    config.backendBaseUrl = server.baseUrl();
    setAppConfig(config);
    globalToken = QStringLiteral("tok-123");
    // Configuration and token are global, so they are put back even when an ASSERT leaves the test
    // early. The saved copies are declared above the guard and therefore still exist when it runs.
    const auto restore = qScopeGuard([&] {
        globalToken = savedToken;
        setAppConfig(saved);
    });

    // The backend's own address.
    EXPECT_FALSE(load(url("/uploads/checks/a.png"), NetworkImageLoader::Caching::None).isNull());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.last().header("Authorization"), "Bearer tok-123");
    // Other hosts and ports never see it.
    EXPECT_FALSE(load(other.baseUrl() + QStringLiteral("/a.png"), NetworkImageLoader::Caching::None).isNull());
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_FALSE(other.last().hasHeader("Authorization"));
    // Here the first address isn't the backend and the redirect leads to yet another server, so
    // the token has no place on either leg.
    EXPECT_FALSE(load(raw.url("/elsewhere"), NetworkImageLoader::Caching::None).isNull());
    ASSERT_EQ(other.requests().size(), 2u);
    EXPECT_FALSE(other.last().hasHeader("Authorization"));

    // A backend redirect that would carry it to another host is not followed.
    config.backendBaseUrl = raw.url("");
    setAppConfig(config);
    // The same redirect as before, but its first address now belongs to the backend. The load
    // fails and the other server's count stays at 2, which shows that the second leg was never
    // requested.
    EXPECT_TRUE(load(raw.url("/elsewhere"), NetworkImageLoader::Caching::None).isNull());
    EXPECT_EQ(other.requests().size(), 2u);

    // Signed out: no token anywhere.
    config.backendBaseUrl = server.baseUrl();
    setAppConfig(config);
    globalToken.clear();
    EXPECT_FALSE(load(url("/uploads/checks/a.png"), NetworkImageLoader::Caching::None).isNull());
    EXPECT_FALSE(server.last().hasHeader("Authorization"));
}

} // namespace test_network_image_loader
