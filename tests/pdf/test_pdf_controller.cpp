// The export run: picture fetches and their bounds, the progress dialog with
// Cancel, and the notice to the author.

#include "pdf/pdf_export_fixture.h"
#include "pdf/picture_host.h"
#include "support/timer_watch.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

namespace test_pdf_controller {

using namespace trevalo;
using namespace trevalo::testing;
using namespace std::chrono_literals;

namespace {

// Runs PDF exports and the picture fetches behind them against local HTTP and HTTPS hosts, then
// checks the returned bytes, the saved files, the dialogs, the snacks and the notice requests. A
// table of fetch cases covers single addresses, and later tests run whole exports in which
// pictures fail, stall or are held back while a dialog is cancelled. Time and size limits are set
// through one shared call, so a test that needs other limits sets them before it starts a fetch.
// This cap of 4096 bytes sits just under the 5000-byte bodies used as oversized pictures.
constexpr qint64 kMaxBytes = 4096;

// The time limit of the tests that wait for a stalled host to be given up. On
// a busy machine it can pass before the host has seen the request, so those
// tests never wait for the host before they act.
void giveUpStallsSoon()
{
    // Both limits are set together, so the byte cap has to be passed again here for the size cases
    // to keep their meaning.
    setPictureFetchLimits({.timeLimit = 400ms, .maxBytes = kMaxBytes});
}

// Fixture for tests that fetch from real local hosts. The limits are set again for each test, so a
// short limit from an earlier one does not carry over.
class PictureFetchTest : public PdfExportTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first. A host that is not listening fails the assertion here
        // and the test body is skipped, rather than each fetch failing for a misleading reason.
        PdfExportTest::SetUp();
        ASSERT_TRUE(web.listening());
        ASSERT_TRUE(secure.listening());
        // Fetches that are answered get all the time a busy machine may take.
        setPictureFetchLimits({.timeLimit = 30s, .maxBytes = kMaxBytes});
        // Both hosts serve the same picture under the same path, so the bytes alone cannot show
        // which host answered. Tests that care about this look at the hit counts.
        web.route("/pic.png", {.body = png});
        secure.route("/pic.png", {.body = png});
    }
    void TearDown() override
    {
        // The base is torn down before the count is read, so timers that go away during that
        // teardown are included in the check.
        PdfExportTest::TearDown();
        // A fetch's deadline is never deleted inside its own timeout().
        EXPECT_EQ(timers.count(), 0);
    }

    SelfDeletingTimers timers;
    const QByteArray png = encodedImage(Qt::green, "PNG");
    PictureHost web;
    PictureHost secure{true};
};

// SameBytes means the body arrives unchanged, Nothing means an empty array, and RedFirstFrame
// means the reply was turned into a PNG whose top left pixel is red.
enum class Expect { SameBytes, Nothing, RedFirstFrame };

struct FetchCase {
    // A function rather than a string, because the parameters are built before any fixture exists,
    // and the address depends on a host that is running by then. It also lets a case add routes or
    // change limits just before its fetch.
    const char *name;
    // Sets the hosts up and gives the address to fetch.
    std::function<QString(PictureHost &web, PictureHost &secure, const QByteArray &png)> address;
    Expect expect;
    QByteArray sameAs; // for SameBytes; empty: the served PNG
};

void PrintTo(const FetchCase &c, std::ostream *out) { *out << c.name; }

class PictureFetch : public PictureFetchTest, public ::testing::WithParamInterface<FetchCase> {};

// Registers the route before handing out its address, so a case can set up and name its target in
// one expression.
QString served(PictureHost &host, const QByteArray &path, PictureHost::Route route)
{
    host.route(path, std::move(route));
    return host.url(path);
}

} // namespace

TEST_P(PictureFetch, GivesThePictureOrNothing)
{
    const FetchCase &c = GetParam();
    // This call comes before the fetch because it may add the route or shorten the time limit that
    // the fetch depends on.
    const QString address = c.address(web, secure, png);
    const QByteArray bytes = runTask(getImageBytesFromUrl(address));
    switch (c.expect) {
    case Expect::SameBytes:
        // An empty sameAs stands for the served PNG, so a case cannot use SameBytes to ask for an
        // empty result; Nothing does that.
        EXPECT_EQ(bytes, c.sameAs.isEmpty() ? png : c.sameAs);
        break;
    case Expect::Nothing:
        EXPECT_TRUE(bytes.isEmpty()) << bytes.size();
        break;
    case Expect::RedFirstFrame: {
        // The signature is checked before decoding, so a GIF passed through unchanged fails here
        // even though its first frame is red too.
        EXPECT_TRUE(bytes.startsWith("\x89PNG"));
        const QImage frame = QImage::fromData(bytes, "PNG");
        ASSERT_FALSE(frame.isNull());
        EXPECT_EQ(frame.pixelColor(0, 0), QColor(Qt::red));
        break;
    }
    }
    // Nothing of ours goes with a picture request.
    for (const PictureHost *host : {&web, &secure}) {
        // The head is lowered first, since header names may come in any case; the words searched
        // for must therefore be lower case. Redirect targets are covered as well, because both
        // hosts are examined.
        for (const PictureHost::Seen &seen : host->seen()) {
            const QByteArray head = seen.head.toLower();
            EXPECT_FALSE(head.contains("authorization")) << seen.head.toStdString();
            EXPECT_FALSE(head.contains("cookie")) << seen.head.toStdString();
            EXPECT_FALSE(head.contains("secret-token")) << seen.head.toStdString();
        }
    }
}

// The last argument builds each test's name from the name field, so names must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    PdfPictures, PictureFetch,
    ::testing::Values(
        FetchCase{"Png", [](PictureHost &web, PictureHost &, const QByteArray &) { return web.url("/pic.png"); },
                  Expect::SameBytes},
        FetchCase{"EmptyAddress", [](PictureHost &, PictureHost &, const QByteArray &) { return QString(); },
                  Expect::Nothing},
        FetchCase{"NotFound",
                  [](PictureHost &web, PictureHost &, const QByteArray &png) {
                      // The body is a valid picture, so an empty result can come only from the 404
                      // status and not from unreadable bytes.
                      return served(web, "/gone.png", {.status = 404, .body = png});
                  },
                  Expect::Nothing},
        // Bytes that are no picture come as they are; the document leaves their place empty.
        FetchCase{"NotAPicture",
                  [](PictureHost &web, PictureHost &, const QByteArray &) {
                      return served(web, "/page", {.contentType = "text/html", .body = "<html>no</html>"});
                  },
                  Expect::SameBytes, "<html>no</html>"},
        FetchCase{"Gif",
                  [](PictureHost &web, PictureHost &, const QByteArray &) {
                      return served(web, "/anim.gif", {.contentType = "image/gif", .body = twoFrameGif()});
                  },
                  Expect::RedFirstFrame},
        FetchCase{"GifTypeInCapitals",
                  [](PictureHost &web, PictureHost &, const QByteArray &) {
                      // Neither the path nor the exact spelling of the type gives the GIF away:
                      // the type is in capitals and carries a parameter, and the first frame must
                      // still come out as PNG.
                      return served(web, "/ANIM", {.contentType = "IMAGE/GIF; q=1", .body = twoFrameGif()});
                  },
                  Expect::RedFirstFrame},
        FetchCase{"StallsPastTheTimeLimit",
                  [](PictureHost &web, PictureHost &, const QByteArray &) {
                      // Runs inside the test body, after SetUp, so 400 ms replaces the 30 s set
                      // there.
                      giveUpStallsSoon();
                      return served(web, "/stall", {.mode = PictureHost::Mode::Stall});
                  },
                  Expect::Nothing},
        FetchCase{"LargerThanTheSizeCap",
                  [](PictureHost &web, PictureHost &, const QByteArray &) {
                      // 5000 bytes against the cap of 4096: the whole body is given up, not cut to
                      // the first 4096 bytes, since the result must be empty.
                      return served(web, "/huge.png", {.body = QByteArray(5000, 'x')});
                  },
                  Expect::Nothing},
        FetchCase{"FtpAddress",
                  [](PictureHost &web, PictureHost &, const QByteArray &) {
                      // Host, port and path stay those of a picture that is served, so the scheme
                      // is the one thing that can make this fetch fail.
                      return web.url("/pic.png").replace(QStringLiteral("http://"), QStringLiteral("ftp://"));
                  },
                  Expect::Nothing},
        FetchCase{"FileAddress",
                  [](PictureHost &, PictureHost &, const QByteArray &) { return QStringLiteral("file:///etc/hostname"); },
                  Expect::Nothing},
        FetchCase{"RedirectWithinHttp",
                  [](PictureHost &web, PictureHost &, const QByteArray &) {
                      return served(web, "/moved", {.status = 302, .location = web.url("/pic.png").toUtf8()});
                  },
                  Expect::SameBytes},
        FetchCase{"RedirectWithinHttps",
                  [](PictureHost &, PictureHost &secure, const QByteArray &) {
                      return served(secure, "/moved", {.status = 302, .location = secure.url("/pic.png").toUtf8()});
                  },
                  Expect::SameBytes},
        FetchCase{"RedirectFromHttpsDownToHttp",
                  [](PictureHost &web, PictureHost &secure, const QByteArray &) {
                      // The target exists and would give the picture over http, so an empty result
                      // shows that the redirect was not followed to its end.
                      return served(secure, "/down", {.status = 302, .location = web.url("/pic.png").toUtf8()});
                  },
                  Expect::Nothing},
        FetchCase{"RedirectToAFile",
                  [](PictureHost &web, PictureHost &, const QByteArray &) {
                      return served(web, "/local", {.status = 302, .location = "file:///etc/hostname"});
                  },
                  Expect::Nothing}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PictureFetchTest, RefusedAddressesAreNeverRequested)
{
    const QString http = web.url("/pic.png");
    // Each replacement works on a copy, since replace changes the string it is called on and would
    // otherwise spoil the address for the next entry.
    for (QString address : {QString(http).replace(QStringLiteral("http://"), QStringLiteral("ftp://")),
                            QString(http).replace(QStringLiteral("http://"), QStringLiteral("gopher://")),
                            QStringLiteral("file:///etc/hostname"), QStringLiteral("not an address")})
        EXPECT_TRUE(runTask(getImageBytesFromUrl(address)).isEmpty()) << address.toStdString();
    // An empty result alone does not prove that no request went out, so a late one gets 100 ms to
    // arrive before the host's list is checked.
    nothingHappensFor(100);
    EXPECT_TRUE(web.seen().empty());
    // And the https host never sent the down-grading client on to http.
    secure.route("/down", {.status = 302, .location = web.url("/pic.png").toUtf8()});
    EXPECT_TRUE(runTask(getImageBytesFromUrl(secure.url("/down"))).isEmpty());
    // One hit on the https host shows that the fetch really started; no hit on the http picture
    // shows that it stopped at the redirect.
    EXPECT_EQ(secure.hits("/down"), 1);
    EXPECT_EQ(web.hits("/pic.png"), 0);
}

TEST_F(PictureFetchTest, AnExportWithEveryKindOfBadPictureCompletes)
{
    giveUpStallsSoon();
    web.route("/gone.png", {.status = 404, .body = png});
    web.route("/page", {.contentType = "text/html", .body = "<html>no</html>"});
    web.route("/stall", {.mode = PictureHost::Mode::Stall});
    web.route("/huge.png", {.body = QByteArray(5000, 'x')});
    web.route("/anim.gif", {.contentType = "image/gif", .body = twoFrameGif()});
    secure.route("/down", {.status = 302, .location = web.url("/pic.png").toUtf8()});
    // One address per food, in order: the food at index i gets id i + 1, so the empty address
    // belongs to food 1 and the file address to food 9. The same id links the catalogue entry to
    // the food in the meal.
    const QStringList pictures{QString(),
                               web.url("/gone.png"),
                               web.url("/page"),
                               web.url("/stall"),
                               web.url("/huge.png"),
                               web.url("/anim.gif"),
                               secure.url("/down"),
                               QStringLiteral("ftp://127.0.0.1/x.png"),
                               QStringLiteral("file:///etc/hostname")};
    std::vector<DietFood> foods;
    for (int i = 0; i < pictures.size(); ++i) {
        globalListFoods.push_back(catalogueFood(i + 1, QStringLiteral("Food %1").arg(i + 1), 100, 1, 1, 1, 1, 1,
                                                pictures[i]));
        foods.emplace_back(i + 1, QStringLiteral("100"));
    }
    // The two people's pictures are bad as well, one stalled and one missing, so the run must get
    // past failures outside the food list too.
    auto diet = std::make_shared<Diet>(Diet::Args{
        .post = {.postTitle = QStringLiteral("Odd pictures"),
                 .authorName = QStringLiteral("marta"),
                 .authorAvatar = web.url("/stall"),
                 .userRecipientName = QStringLiteral("ana"),
                 .userRecipientAvatar = web.url("/gone.png")},
        .dietMeals = std::vector<DietMeal>{mealOf(QStringLiteral("All"), std::move(foods))},
    });

    ASSERT_TRUE(exportAndWait(diet));
    // The invisible marks are Unicode direction isolates. The title has its own pair inside the
    // pair around the file name, so the two closing marks stand apart, one before the date and one
    // after the extension.
    EXPECT_EQ(snacks.back(), QStringLiteral(u"The file '\u2068\u2068Odd pictures\u2069 (05-03-2026).pdf\u2069' has "
                                            u"been saved successfully in '\u2068Documents\u2069'"));
    EXPECT_TRUE(pdftools::info(pathOf(QStringLiteral("Odd pictures"))).ok);
    EXPECT_EQ(web.hits("/stall"), 2); // the author's picture and a food's
    // The picture is reachable here only through the https redirect, so any hit would mean that a
    // run had followed it down to http.
    EXPECT_EQ(web.hits("/pic.png"), 0);
    EXPECT_TRUE(waitUntil([&] { return notices() == 1; }));
}

namespace {

// Runs an export and marks when it has ended.
QCoro::Task<> tracked(QCoro::Task<> run, bool &ended)
{
    // The task is held by value in this coroutine's frame, so it lives until it has been awaited.
    // The flag is held by reference and must outlive the run.
    co_await std::move(run);
    ended = true;
}

} // namespace

TEST_F(PictureFetchTest, CancelClosesAtOnceAndTheRunNeverSavesNotifiesOrClosesAnotherDialog)
{
    web.route("/held1.png", {.body = png, .mode = PictureHost::Mode::Hold});
    web.route("/held2.png", {.body = png, .mode = PictureHost::Mode::Hold});
    // Both pictures are held until released, so the limit must be longer than the whole test;
    // otherwise a timeout could end a run before the step that is meant to.
    setPictureFetchLimits({.timeLimit = 20s, .maxBytes = 1 << 20});
    globalListFoods = {catalogueFood(1, QStringLiteral("One"), 100, 0, 0, 0, 0, 0, web.url("/held1.png")),
                       catalogueFood(2, QStringLiteral("Two"), 100, 0, 0, 0, 0, 0, web.url("/held2.png"))};
    // Each diet uses one food with its own held picture, so the two runs can be released
    // separately and told apart by path.
    const auto first = dietOf(QStringLiteral("First"), {mealOf(QStringLiteral("A"), {DietFood(1, QStringLiteral("100"))})});
    const auto second =
        dietOf(QStringLiteral("Second"), {mealOf(QStringLiteral("B"), {DietFood(2, QStringLiteral("100"))})});

    bool firstEnded = false;
    QCoro::Task<> firstRun = tracked(runPdfExport(&window, first), firstEnded);
    // The hit proves that the first run is suspended in its fetch, which makes the click below
    // land in the middle of a run.
    ASSERT_TRUE(waitUntil([&] { return web.hits("/held1.png") == 1; }));
    AppDialog *progress = openDialog("pdfProgressDialog");
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->title(), QStringLiteral("Generating PDF..."));
    // Only its own button closes it.
    progress->reject();
    EXPECT_TRUE(progress->isVisible());
    QPushButton *cancel = button(progress, "pdfCancelButton");
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    cancel->click();
    EXPECT_FALSE(progress->isVisible());
    // Cancel hides the dialog at once but does not end the run, which is still waiting for its
    // held picture.
    EXPECT_FALSE(firstEnded);

    // A second export right away runs on its own.
    bool secondEnded = false;
    QCoro::Task<> secondRun = tracked(runPdfExport(&window, second), secondEnded);
    ASSERT_TRUE(waitUntil([&] { return web.hits("/held2.png") == 1; }));
    // Exactly one dialog is open, and it belongs to the second run. This is the state that the
    // ending of the first run must leave alone.
    ASSERT_EQ(openDialogs("pdfProgressDialog"), 1);

    // The cancelled run goes on to its end, leaving the other's dialog open.
    web.release("/held1.png");
    ASSERT_TRUE(waitUntil([&] { return firstEnded; }));
    // Saving, a snack or a notice might follow the end of the run, so time is given for them to
    // show up before their absence is checked.
    nothingHappensFor(300);
    EXPECT_EQ(openDialogs("pdfProgressDialog"), 1);
    EXPECT_TRUE(savedFiles().isEmpty());
    EXPECT_EQ(notices(), 0);
    EXPECT_TRUE(snacks.empty());
    EXPECT_TRUE(documents->opened.empty());

    web.release("/held2.png");
    // Waits for both the end of the run and its snack, so the test does not depend on which comes
    // first.
    ASSERT_TRUE(waitUntil([&] { return secondEnded && !snacks.empty(); }));
    EXPECT_EQ(openDialogs("pdfProgressDialog"), 0);
    EXPECT_EQ(savedFiles(), QStringList{QStringLiteral("Second (05-03-2026).pdf")});
    EXPECT_TRUE(waitUntil([&] { return notices() == 1; }));
    nothingHappensFor(200); // and no second one
    EXPECT_EQ(notices(), 1);
}

TEST_F(PictureFetchTest, ACancelledRunWithAStalledHostEndsByTheTimeLimit)
{
    giveUpStallsSoon();
    web.route("/stall", {.mode = PictureHost::Mode::Stall});
    globalListFoods = {catalogueFood(1, QStringLiteral("Slow"), 100, 0, 0, 0, 0, 0, web.url("/stall"))};
    bool ended = false;
    QCoro::Task<> run = tracked(
        runPdfExport(&window, dietOf(QStringLiteral("Slow"), {mealOf(QStringLiteral("A"), {DietFood(1, QStringLiteral("1"))})})),
        ended);
    // Cancel while the run waits for the picture, before the event loop runs
    // again: waiting for the host to see the request first could let the time
    // limit end the fetch, and the run with its dialog, before the click.
    QPushButton *cancel = button(openDialog("pdfProgressDialog"), "pdfCancelButton");
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    EXPECT_FALSE(ended);
    // The host never answers, so the run can end only once the 400 ms limit has given up the
    // fetch.
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    nothingHappensFor(200);
    EXPECT_TRUE(savedFiles().isEmpty());
    EXPECT_EQ(notices(), 0);
}

namespace {

// Awaits a fetch and keeps what it gave. Its own task is dropped at once, as
// a run started on its own drops its own: the frames then end by themselves.
QCoro::Task<> keptApart(QCoro::Task<QByteArray> fetch, std::shared_ptr<std::optional<QByteArray>> result)
{
    *result = co_await std::move(fetch);
}

struct OwnerGoneCase {
    const char *name;
    PictureHost::Mode mode; // Hold: released once the owner is gone; Stall: never answered
    bool picture;           // whether the fetch gives the served picture
};

void PrintTo(const OwnerGoneCase &c, std::ostream *out) { *out << c.name; }

class FetchWithoutOwner : public PictureFetchTest, public ::testing::WithParamInterface<OwnerGoneCase> {};

} // namespace

TEST_P(FetchWithoutOwner, EndsOnItsOwn)
{
    const OwnerGoneCase &c = GetParam();
    if (c.mode == PictureHost::Mode::Stall)
        giveUpStallsSoon();
    web.route("/later.png", {.body = png, .mode = c.mode});
    // The optional separates a fetch that has not ended from one that ended with an empty array,
    // which is the expected outcome of the stalled case.
    const auto result = std::make_shared<std::optional<QByteArray>>();
    {
        QCoro::Task<> owner = keptApart(getImageBytesFromUrl(web.url("/later.png")), result);
    } // gone while the reply is pending
    EXPECT_FALSE(result->has_value());
    if (c.mode == PictureHost::Mode::Hold) {
        // The host must have the request before it is released. The stalled case skips this, since
        // its limit may pass before the host sees anything.
        ASSERT_TRUE(waitUntil([&] { return web.hits("/later.png") == 1; }));
        web.release("/later.png");
    }
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_EQ(**result, c.picture ? png : QByteArray());
}

INSTANTIATE_TEST_SUITE_P(
    PdfPictures, FetchWithoutOwner,
    ::testing::Values(OwnerGoneCase{"AnsweredLater", PictureHost::Mode::Hold, true},
                      OwnerGoneCase{"GivenUpAtTheTimeLimit", PictureHost::Mode::Stall, false}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

// One export and the notice expected from it. The user is 'ana' throughout, so an author of that
// name stands for exporting one's own work.
struct NoticeCase {
    const char *name;
    bool training;
    QString author;
    QString message; // empty: no notice
};

void PrintTo(const NoticeCase &c, std::ostream *out) { *out << c.name; }

class ExportNotice : public PdfExportTest, public ::testing::WithParamInterface<NoticeCase> {};

} // namespace

TEST_P(ExportNotice, TellsTheAuthorUnlessItIsTheUser)
{
    const NoticeCase &c = GetParam();
    const QString title = QStringLiteral("Plan 'B'");
    // Both branches are converted to the same pointer type, because a conditional expression needs
    // a common type and the two helpers return different ones.
    std::shared_ptr<const Post> post = c.training ? std::shared_ptr<const Post>(trainingOf(title, {}, c.author))
                                                  : std::shared_ptr<const Post>(dietOf(title, {}, c.author));
    ASSERT_TRUE(exportAndWait(post));
    EXPECT_TRUE(QFile::exists(pathOf(title)));
    if (c.message.isEmpty()) {
        // An absent notice cannot be waited for, so the test allows 300 ms for one to arrive and
        // then checks that there was none.
        nothingHappensFor(300);
        EXPECT_EQ(notices(), 0);
        return;
    }
    ASSERT_TRUE(waitUntil([&] { return notices() == 1; }));
    const auto &request = backend.requests().back();
    // The notice carries the user's token, the same text that the picture tests require to be
    // absent from their requests.
    EXPECT_EQ(request.header("Authorization"), "Bearer secret-token");
    const Json body = Json::parse(request.body.toStdString());
    // The notice is addressed to the author, while the exporting user appears only inside the
    // message.
    EXPECT_EQ(body.at("username"), c.author.toStdString());
    EXPECT_EQ(body.at("title"), "PDF");
    EXPECT_EQ(QString::fromStdString(body.at("message").get<std::string>()), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    PdfNotice, ExportNotice,
    ::testing::Values(
        NoticeCase{"TrainerTraining", true, QStringLiteral("marta"),
                   QStringLiteral("User 'ana' exported your training 'Plan 'B'' as PDF")},
        NoticeCase{"TrainerDiet", false, QStringLiteral("marta"),
                   QStringLiteral("User 'ana' exported your diet 'Plan 'B'' as PDF")},
        NoticeCase{"OwnTraining", true, QStringLiteral("ana"), {}},
        NoticeCase{"OwnDiet", false, QStringLiteral("ana"), {}},
        NoticeCase{"NoAuthor", true, QString(), {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PdfExportTest, TheNoticeGoesOutAlsoWhenTheUserKeepsTheOldFile)
{
    // Opening a file for writing does not create missing folders, so the folder has to exist
    // first. The file then takes the name the export would use, which brings up the overwrite
    // question.
    QDir().mkpath(folder());
    QFile old(pathOf(QStringLiteral("Kept")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    // The run finishes while the question is still unanswered, so the answer is dealt with after
    // the task has ended. That is why the dialog is looked for afterwards.
    runTask(runPdfExport(&window, trainingOf(QStringLiteral("Kept"), {})));
    AppDialog *question = nullptr;
    // The assignment inside the condition keeps the dialog that was found, for the click below.
    ASSERT_TRUE(waitUntil([&] { return (question = openDialog("pdfOverwriteDialog")) != nullptr; }));
    EXPECT_EQ(openDialogs("pdfProgressDialog"), 0);
    button(question, "pdfOverwriteCancel")->click();
    EXPECT_TRUE(waitUntil([&] { return notices() == 1; }));
    // Keeping the old file saves nothing, so no success snack may appear, although the author is
    // still told.
    EXPECT_TRUE(snacks.empty());
}

} // namespace test_pdf_controller
