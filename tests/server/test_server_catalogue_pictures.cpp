// The demo catalogues' pictures, served by the real server.
#include "server/server_fixture.h"

#include "model/exercise.h"
#include "model/food.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <ostream>
#include <set>

namespace test_server_catalogue_pictures {

using namespace trevalo;
using namespace trevalo::testing;
using http::Verb;

namespace {

// One catalogue entry to check. The id is only unique within its route: id 1 is used below for
// both an exercise and a food.
struct Entry {
    const char *name;
    QByteArray route;
    qint64 id;
    const char *picture; // the file of the entry's group
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Entry.
// Without it a failure would print the struct's raw bytes.
void PrintTo(const Entry &e, std::ostream *out) { *out << e.name; }

class CataloguePictures : public ServerTest, public ::testing::WithParamInterface<Entry> {
protected:
    // EXPECT and not ASSERT, because ASSERT returns without a value and so only compiles in void
    // functions. After a wrong status the body is still parsed.
    Json catalogue(const QByteArray &route)
    {
        const RawReply reply = raw(Verb::Get, route);
        EXPECT_EQ(reply.status, 200);
        return reply.json();
    }

    // The picture at an address the catalogue handed out: true colour (a
    // palette of a few dozen colours bands its shading), of its size and
    // still small to send.
    void expectPicture(const QString &address, int side, qsizetype maxBytes)
    {
        SCOPED_TRACE(address.toStdString());
        // A failure here leaves only this helper, not the test that called it, so the caller's
        // next picture is still checked.
        ASSERT_TRUE(address.startsWith(server_->baseUrl() + QStringLiteral("/uploads/catalogue/")));
        http::Request get;
        get.url = address.toUtf8();
        const RawReply served = rawRequest(get);
        EXPECT_EQ(served.status, 200);
        EXPECT_EQ(served.contentType, "image/png");
        // Bytes that cannot be decoded give a null image of size 0x0, which then fails the size
        // check.
        const QImage image = QImage::fromData(served.body);
        EXPECT_EQ(image.size(), QSize(side, side));
        // A PNG with a palette would decode to an indexed format and fail here. The two accepted
        // formats are 32-bit colour without and with alpha.
        EXPECT_TRUE(image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32) << image.format();
        EXPECT_LT(served.body.size(), maxBytes);
    }
};

} // namespace

TEST_P(CataloguePictures, AnEntryPointsAtItsGroupsPicture)
{
    const Entry &entry = GetParam();
    const Json list = catalogue(entry.route);
    // Matched by id and not by position, so the catalogue's order may change. The comparison is
    // with a number: an id sent as a string would not be found.
    const auto found = std::find_if(list.begin(), list.end(), [&](const Json &e) { return e.at("id") == entry.id; });
    ASSERT_NE(found, list.end());
    QString full, mini;
    // The addresses are read through the model classes, so their parsing is tested along with the
    // server's answer.
    if (entry.route.endsWith("exercises")) {
        const Exercise exercise = Exercise::fromJson(*found);
        // A missing picture becomes an empty string, which fails the comparison below instead of
        // reading an empty optional.
        full = exercise.postImageUrl.value_or(QString());
        mini = exercise.postImageUrlMini();
    } else {
        const Food food = Food::fromJson(*found);
        full = food.featuredImage;
        mini = food.imageUrlMini();
    }
    EXPECT_EQ(full, server_->baseUrl() + QStringLiteral("/uploads/catalogue/") + QLatin1String(entry.picture));
    // A detail page draws the full picture up to 800 logical pixels wide:
    // 1600 device pixels at 2x.
    expectPicture(full, 1600, 96 * 1024);
    expectPicture(mini, 300, 16 * 1024);
}

// The last argument names each case, as in .../olive_oil. GoogleTest needs these names to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    DemoEntries, CataloguePictures,
    ::testing::Values(Entry{"bench_press_chest", "/wp-json/custom/v1/exercises", 1, "exercise-chest.png"},
                      // The type goes before the main muscle.
                      Entry{"running_cardio", "/wp-json/custom/v1/exercises", 38, "exercise-cardio.png"},
                      Entry{"olive_oil", "/wp-json/custom/v1/foods", 1, "food-oils.png"}),
    [](const auto &info) { return std::string(info.param.name); });

// Every demo entry has a picture that answers, and the groups share them.
TEST_F(ServerTest, EveryDemoEntryHasAPictureThatAnswers)
{
    for (const QByteArray &route : {QByteArray("/wp-json/custom/v1/exercises"), QByteArray("/wp-json/custom/v1/foods")}) {
        const RawReply reply = raw(Verb::Get, route);
        ASSERT_EQ(reply.status, 200);
        // The set folds entries that share a picture into one address, so each picture is fetched
        // once per catalogue and the set's size is the number of different pictures.
        std::set<std::string> addresses;
        for (const Json &entry : reply.json())
            addresses.insert(entry.at("featured_image").get<std::string>());
        EXPECT_FALSE(addresses.count(""));
        // Exact counts: a picture added to or dropped from a catalogue's entries has to be matched
        // here.
        EXPECT_EQ(addresses.size(), route.endsWith("exercises") ? 11u : 12u);
        for (const std::string &address : addresses) {
            SCOPED_TRACE(address);
            http::Request get;
            get.url = QByteArray::fromStdString(address);
            const RawReply served = rawRequest(get);
            EXPECT_EQ(served.status, 200);
            EXPECT_EQ(served.contentType, "image/png");
            EXPECT_FALSE(QImage::fromData(served.body).isNull());
        }
    }
}

TEST_F(ServerTest, CataloguePictureRouteServesOnlyItsPictures)
{
    EXPECT_EQ(raw(Verb::Get, "/uploads/catalogue/exercise-unknown.png").status, 404);
    EXPECT_EQ(raw(Verb::Get, "/uploads/catalogue/exercises.json").status, 404);
    EXPECT_EQ(raw(Verb::Get, "/uploads/catalogue/signing.key").status, 404);
    // %2F is an encoded slash, so the name decodes to ../exercises.json. Refusing the address as
    // malformed (400) and not finding it (404) both pass.
    const int climbing = raw(Verb::Get, "/uploads/catalogue/..%2Fexercises.json").status;
    EXPECT_TRUE(climbing == 400 || climbing == 404) << climbing;
}

// Pictures never change under their names, so the client's cache may keep
// them; the catalogue itself is answered afresh every time.
TEST_F(ServerTest, PicturesMayBeCachedAndTheCatalogueMayNot)
{
    QNetworkAccessManager manager;
    // Fetches a path and returns its Cache-Control header. The loop ends on the finished signal or
    // after 10 seconds; with no answer by then the status attribute is unset, reads as 0 and fails
    // the check.
    const auto cacheControl = [&](const QString &path) {
        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(QUrl(server_->baseUrl() + path))));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // With the loop as its context, a timer still pending when the lambda returns is dropped
        // together with the loop.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200) << path.toStdString();
        return reply->rawHeader("Cache-Control");
    };
    // 604800 seconds are 7 * 24 * 3600, one week.
    EXPECT_EQ(cacheControl(QStringLiteral("/uploads/catalogue/exercise-chest.png")), "public, max-age=604800");
    EXPECT_EQ(cacheControl(QStringLiteral("/uploads/catalogue/food-oils-300x300.png")), "public, max-age=604800");
    EXPECT_EQ(cacheControl(QStringLiteral("/wp-json/custom/v1/foods")), "no-store");
}

// The check editor's example poses: by default they point at the backend's
// own pictures, and every one of them answers.
TEST_F(ServerTest, DefaultExamplePosesAreServed)
{
    // A settings file naming only this server; whatever was there comes back.
    const QString path = appConfigPath();
    const QString kept = path + QStringLiteral(".kept");
    // QFile::rename does not overwrite, so a file already at this name would make the next step
    // fail.
    QFile::remove(kept);
    const bool hadFile = QFile::rename(path, kept);
    // Set up before the first ASSERT, since a failing ASSERT returns early and the settings must
    // be put back then too. The test's file is removed first because the rename needs its target
    // free.
    const auto restore = qScopeGuard([&] {
        QFile::remove(path);
        if (hadFile)
            QFile::rename(kept, path);
    });
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    {
        // The inner block closes the file, which flushes it to disk before readAppConfig() reads
        // it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("backendBaseUrl=" + server_->baseUrl().toUtf8() + "\n");
    }
    const AppConfig config = readAppConfig();

    ASSERT_EQ(config.checkExamplePhotos.size(), 7);
    // Collects the addresses so that the final count shows a repeated one: seven photos with two
    // alike would leave six here.
    std::set<QString> distinct;
    for (const QString &address : config.checkExamplePhotos) {
        SCOPED_TRACE(address.toStdString());
        distinct.insert(address);
        EXPECT_TRUE(address.startsWith(server_->baseUrl() + QStringLiteral("/uploads/catalogue/")));
        http::Request get;
        get.url = address.toUtf8();
        const RawReply served = rawRequest(get);
        EXPECT_EQ(served.status, 200);
        EXPECT_EQ(served.contentType, "image/png");
        const QImage image = QImage::fromData(served.body, "PNG");
        EXPECT_FALSE(image.isNull());
        // Any size will do as long as it is square. A null image would pass with 0 == 0, hence the
        // separate check above.
        EXPECT_EQ(image.width(), image.height());
        EXPECT_TRUE(image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32) << image.format();
    }
    EXPECT_EQ(distinct.size(), 7u);
}

} // namespace test_server_catalogue_pictures
