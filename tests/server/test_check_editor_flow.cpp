// The body-check editor against the real stand-in backend: a customer
// writes a check with photos and the trainer is told; two saves in one
// visit store one photo more and lose none; a refused save and "No" leave
// the record as it was; the largest values the form allows are stored; a
// save the backend accepted stays saved when the check cannot be read back.

#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "generated/l10n.h"
#include "page/checks/check_fields.h"
#include "page/checks/check_page.h"
#include "page/checks/check_photos.h"
#include "routes/navigator.h"
#include "server/server_fixture.h"
#include "support/post_flow_harness.h"
#include "support/real_dialogs.h"
#include "support/relay_server.h"
#include "ui/frame_support.h"
#include "widget/kit/app_dialog.h"
#include "widget/kit/choosers.h"
#include "widget/kit/outlined_field.h"

#include <QDir>
#include <QPointer>
#include <QImage>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <deque>

namespace test_check_editor_flow {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Stands in for the file dialog: each chooseImages call takes the next list from the queue, and an
// empty queue gives an empty list, as if nothing had been picked. The fixture puts it where the
// page looks for a chooser, so tests queue photos, run pickFilePhotos and saveChanges, and compare
// the check read back from the backend with what the page shows. Two tests put the program's own
// dialog back instead. The last tests send the page's requests through a relay that spoils the
// reading of checks after a save.
class QueuedImageChooser : public ImageFileChooser {
public:
    std::deque<QStringList> answers;

    QCoro::Task<std::optional<QString>> chooseImage(QWidget *) override { co_return std::nullopt; }
    QCoro::Task<QStringList> chooseImages(QWidget *) override
    {
        QStringList answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        co_return answer;
    }
};

// Swaps the global image chooser for the queue while a test runs and offers ways to store, open
// and find checks. A user has to be signed in before storeCheck or open is called.
class CheckEditorFlowTest : public PostFlowHarness {
protected:
    void SetUp() override
    {
        PostFlowHarness::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(pictures.isValid());
        savedChooser = choosers().imageFile;
        choosers().imageFile = chooser;
        showNavigator(600);
    }

    void TearDown() override
    {
        choosers().imageFile = savedChooser;
        PostFlowHarness::TearDown();
    }

    std::vector<Check> checksOf(const QString &role) { return postsOf(role, &WordpressConnection::wpGetChecksUser); }

    std::optional<Check> named(const QString &role, const QString &title)
    {
        return postNamed(role, title, &WordpressConnection::wpGetChecksUser);
    }

    // One solid colour per picture, chosen by hue, so two pictures differ in their pixels; PNG
    // loses nothing, so a download can be compared exactly.
    QString picture(const QString &name, int hue)
    {
        QImage image(24, 16, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(hue, 200, 200));
        const QString path = pictures.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // A stored check of the signed-in user with the given photos.
    std::optional<Check> storeCheck(const QString &title, const QStringList &photos)
    {
        // Goes through the client and not the page. The 80.0 and 80.1 are figures that later tests
        // compare, and the result is empty if the check cannot be found again.
        Check check;
        check.postTitle = title;
        check.checkWeight = QStringLiteral("80.0");
        check.checkWaist = QStringLiteral("80.1");
        EXPECT_TRUE(runTask(client().wpCreateCheck(check, photos)));
        return named(QStringLiteral("customer"), title);
    }

    CheckPage *open(std::optional<Check> check)
    {
        return openPage<CheckPage>(std::move(check));
    }

    // The customer's new check, titled and weighed, with the program's own
    // file dialog opened from "Load Photos".
    CheckPage *newCheckWithTheRealDialog(const QString &title)
    {
        choosers().imageFile = savedChooser;
        signInAs(QStringLiteral("customer"));
        CheckPage *page = open(std::nullopt);
        typeInto(page->titleField(), title);
        typeInto(page->weightField(), QStringLiteral("70"));
        // The click sets the dialog off; the caller has to answer or cancel it.
        page->loadPhotosButton()->click();
        return page;
    }

    void answerQuestion(const char *button)
    {
        AppDialog *question = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // Searched from the window, since the question need not be a child of the page; hidden
            // ones of the same name are skipped.
            for (AppDialog *d : nav.window()->findChildren<AppDialog *>(QStringLiteral("confirmChangesDialog")))
                if (d->isVisible())
                    question = d;
            return question != nullptr;
        }));
        question->findChild<QPushButton *>(QLatin1String(button))->click();
    }

    // Counts what lies in the backend's upload folder. Tests compare the count before and after,
    // which shows a photo sent twice even when the check lists it once. A folder not yet made
    // counts as 0.
    int storedPhotoFiles() const
    {
        return int(QDir(QDir(server_->dataDir()).filePath(QStringLiteral("uploads/checks"))).entryList(QDir::Files).size());
    }

    QTemporaryDir pictures;
    std::shared_ptr<QueuedImageChooser> chooser = std::make_shared<QueuedImageChooser>();
    std::shared_ptr<ImageFileChooser> savedChooser;
};

} // namespace

TEST_F(CheckEditorFlowTest, ACustomerWritesACheckWithPhotosAndTheTrainerIsTold)
{
    signInAs(QStringLiteral("customer"));
    CheckPage *page = open(std::nullopt);
    // A page opened without a check starts in editing, so no edit button is pressed.
    ASSERT_TRUE(page->isEditing());
    typeInto(page->titleField(), QStringLiteral("Revisión de prueba"));
    // A decimal comma is accepted and stored as a point: 72,5 becomes 72.5.
    typeInto(page->weightField(), QStringLiteral("72,5"));
    // Field 4 is the waist; 81 is stored with one decimal, as 81.0.
    typeInto(page->measureField(4), QStringLiteral("81"));
    chooser->answers.push_back({picture("front.png", 10), picture("back.png", 200)});
    runTask(page->pickFilePhotos());
    ASSERT_EQ(page->newPhotoFiles().size(), 2);

    ASSERT_TRUE(runTask(page->saveChanges()));
    EXPECT_EQ(snacks.back(), QStringLiteral("Successfully created"));
    EXPECT_FALSE(page->isEditing());
    EXPECT_FALSE(page->editButton()->isVisible());

    EXPECT_TRUE(receivesNotification(QStringLiteral("trainer"),
                                     S::current().notificationCustomerNewCheck(user(QStringLiteral("customer")))));
    const std::optional<Check> stored = named(QStringLiteral("customer"), QStringLiteral("Revisión de prueba"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->checkWeight, QStringLiteral("72.5"));
    EXPECT_EQ(stored->checkWaist, QStringLiteral("81.0"));
    // A measure left blank stays blank and does not become 0.
    EXPECT_EQ(stored->checkNeck, QString());
    EXPECT_EQ(stored->checkPhotos().size(), 2);
    // The page shows the check as stored: its photos are addresses now.
    EXPECT_TRUE(page->newPhotoFiles().isEmpty());
    EXPECT_EQ(page->check().checkPhotos(), stored->checkPhotos());
}

TEST_F(CheckEditorFlowTest, TwoSavesInOneVisitStoreOnePhotoMoreAndLoseNone)
{
    signInAs(QStringLiteral("customer"));
    const std::optional<Check> stored =
        storeCheck(QStringLiteral("Con fotos"), {picture("a.png", 30), picture("b.png", 90)});
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->checkPhotos().size(), 2);
    const int filesBefore = storedPhotoFiles();

    CheckPage *page = open(stored);
    page->editButton()->click();
    chooser->answers.push_back({picture("c.png", 150)});
    runTask(page->pickFilePhotos());
    ASSERT_TRUE(runTask(page->saveChanges()));
    EXPECT_TRUE(page->newPhotoFiles().isEmpty());
    // Two stored and one new. With newPhotoFiles empty, the second save has nothing left to
    // upload.
    EXPECT_EQ(page->check().checkPhotos().size(), 3);

    page->editButton()->click();
    retype(page->titleField(), QStringLiteral("Con fotos, otra vez"));
    ASSERT_TRUE(runTask(page->saveChanges()));

    const std::optional<Check> after = named(QStringLiteral("customer"), QStringLiteral("Con fotos, otra vez"));
    ASSERT_TRUE(after);
    ASSERT_EQ(after->checkPhotos().size(), 3);
    // The first two keep both address and order, so the new photo was added behind them and
    // nothing was stored anew.
    EXPECT_EQ(after->checkPhotos().mid(0, 2), stored->checkPhotos());
    EXPECT_EQ(storedPhotoFiles(), filesBefore + 1);
    // Untouched values come back as they were stored, in any unit system.
    EXPECT_EQ(after->checkWaist, QStringLiteral("80.1"));
}

TEST_F(CheckEditorFlowTest, UnchangedImperialValuesDoNotDriftOnASave)
{
    signInAs(QStringLiteral("customer"));
    const std::optional<Check> stored = storeCheck(QStringLiteral("Pulgadas"), {});
    ASSERT_TRUE(stored);
    // Changed only in memory and after the check was stored in metric, so the page has to convert
    // for display.
    globalCurrentUser.userUnitSystem = QStringLiteral("Imperial");
    CheckPage *page = open(stored);
    // 80.1 / 2.54 is 31.54, shown as 31.5. Converted back that would be 80.0, so the waist below
    // is the value that shows a drift; the weight of 80.0 would round back to itself.
    EXPECT_EQ(page->measureField(4)->text(), QStringLiteral("31.5"));
    page->editButton()->click();
    retype(page->measureField(0), QStringLiteral("15"));
    ASSERT_TRUE(runTask(page->saveChanges()));
    const std::optional<Check> after = named(QStringLiteral("customer"), QStringLiteral("Pulgadas"));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->checkWaist, QStringLiteral("80.1"));
    EXPECT_EQ(after->checkWeight, QStringLiteral("80.0"));
    // The one field that was retyped is converted: 15 x 2.54 = 38.1.
    EXPECT_EQ(after->checkNeck, QStringLiteral("38.1"));
}

TEST_F(CheckEditorFlowTest, ARefusedSaveThenNoLeavesTheGivenRecordUnchanged)
{
    signInAs(QStringLiteral("customer"));
    const std::optional<Check> stored = storeCheck(QStringLiteral("Intacta"), {picture("a.png", 60)});
    ASSERT_TRUE(stored);
    // A copy to compare with: the page's check, the caller's and the backend's must all still
    // equal it after the refused save.
    const Check given = *stored;

    CheckPage *page = open(given);
    page->editButton()->click();
    retype(page->titleField(), QString(250, u'x')); // longer than the backend takes
    retype(page->weightField(), QStringLiteral("95"));
    // A refused save returns false and leaves the page in editing, so closing it afterwards asks
    // what to do with the changes.
    EXPECT_FALSE(runTask(page->saveChanges()));
    EXPECT_EQ(snacks.back(), QStringLiteral("Error updating"));
    EXPECT_TRUE(page->isEditing());

    page->closeButton()->click();
    answerQuestion("confirmChangesNo");
    ASSERT_TRUE(waitUntil([&] { return !page->isEditing(); }));
    EXPECT_EQ(page->check(), given);
    EXPECT_EQ(*stored, given);
    EXPECT_EQ(page->titleField()->text(), QStringLiteral("Intacta"));
    EXPECT_EQ(page->weightField()->text(), QStringLiteral("80.0"));
    const std::optional<Check> after = named(QStringLiteral("customer"), QStringLiteral("Intacta"));
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, given);
}

TEST_F(CheckEditorFlowTest, TheLargestValuesTheFormAllowsAreStoredAndNonNumbersRefused)
{
    signInAs(QStringLiteral("customer"));
    globalCurrentUser.userUnitSystem = QStringLiteral("Imperial");
    CheckPage *page = open(std::nullopt);
    typeInto(page->titleField(), QStringLiteral("Máximos"));
    typeInto(page->weightField(), QStringLiteral("99999.9"));
    typeInto(page->measureField(4), QStringLiteral("99999.9"));
    ASSERT_TRUE(runTask(page->saveChanges()));
    const std::optional<Check> stored = named(QStringLiteral("customer"), QStringLiteral("Máximos"));
    ASSERT_TRUE(stored);
    // 99999.9 x 0.45359237 = 45359.19 and 99999.9 x 2.54 = 253999.746, each kept to one decimal.
    // The waist thus needs six digits before the point, more than were typed into the form.
    EXPECT_EQ(stored->checkWeight, QStringLiteral("45359.2"));
    EXPECT_EQ(stored->checkWaist, QStringLiteral("253999.7"));

    Check bad;
    bad.postTitle = QStringLiteral("Letras");
    // The last character is the letter O, not a zero.
    bad.checkWeight = QStringLiteral("8O");
    EXPECT_FALSE(runTask(client().wpCreateCheck(bad, {})));
    bad.checkWeight = QStringLiteral("1234567");
    EXPECT_FALSE(runTask(client().wpCreateCheck(bad, {})));
    EXPECT_FALSE(named(QStringLiteral("customer"), QStringLiteral("Letras")));
}

TEST_F(CheckEditorFlowTest, TwoPicturesOpenedInTheRealDialogAreStoredAndComeBackTheSame)
{
    CheckPage *page = newCheckWithTheRealDialog(QStringLiteral("Con el diálogo"));
    const QString front = picture("front.png", 10);
    const QString side = picture("side.png", 200);
    // Opened in this order, which is the order the stored photos are checked in below.
    openFilesWithKeyboard(waitForFileDialog(), {front, side});
    ASSERT_TRUE(waitUntil([&] { return page->newPhotoFiles().size() == 2; }));
    ASSERT_NE(page->photoStrip(), nullptr);
    EXPECT_EQ(page->photoStrip()->photos().size(), 2);

    page->confirmButton()->click();
    ASSERT_TRUE(waitForSnack(QStringLiteral("Successfully created")));
    // The message can come before the save is over, and the page's check is compared only when it
    // is idle.
    ASSERT_TRUE(waitUntil([&] { return !page->isSaving(); }));
    const std::optional<Check> stored = named(QStringLiteral("customer"), QStringLiteral("Con el diálogo"));
    ASSERT_TRUE(stored);
    const QStringList photos = stored->checkPhotos();
    ASSERT_EQ(photos.size(), 2);
    EXPECT_EQ(downloadPicture(photos[0]), QImage(front).convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(downloadPicture(photos[1]), QImage(side).convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(page->check().checkPhotos(), photos);
}

TEST_F(CheckEditorFlowTest, ACancelledDialogSavesTheCheckWithoutPhotos)
{
    CheckPage *page = newCheckWithTheRealDialog(QStringLiteral("Sin fotos"));
    // Turns null when the dialog is destroyed, which is how the test knows that it was closed and
    // not merely hidden.
    QPointer<QFileDialog> dialog = waitForFileDialog();
    cancelWithEscape(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog.isNull(); }));
    EXPECT_EQ(page->photoStrip(), nullptr);
    ASSERT_TRUE(runTask(page->saveChanges()));
    const std::optional<Check> stored = named(QStringLiteral("customer"), QStringLiteral("Sin fotos"));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->checkPhotos().isEmpty());
}

// ---- the check cannot be read back after the backend accepted it ----

namespace {

// How reading the user's checks goes wrong after a save.
enum class LookUp { NetworkError, TitleNotFound, FewerPhotos };

// One way for the look-up to fail and the message it brings. The message is a pointer to a member
// of S and not a text, because the cases are built before the tests run, while the text must be in
// the language current at the time of the check.
struct LookUpCase {
    const char *name;
    LookUp failure;
    // The message that follows the save's own.
    QString (S::*followUp)() const;
};

// GoogleTest finds this by its name and shows the case by name in failures instead of its raw
// bytes.
void PrintTo(const LookUpCase &c, std::ostream *os)
{
    *os << c.name;
}

// Fails the reading of checks lists the given way; everything else passes.
RelayServer::Policy failingLookUp(LookUp failure)
{
    // Called for each request that passes the relay. An untouched Rule lets it through, and saves
    // are POSTs, so a save itself still arrives; only reading the list is spoiled.
    return [failure](const QByteArray &method, const QUrl &url) {
        RelayServer::Rule rule;
        if (method != "GET" || !url.path().startsWith(QLatin1String("/wp-json/trevalo/v2/checks/")))
            return rule;
        switch (failure) {
        case LookUp::NetworkError:
            rule.drop = true;
            break;
        case LookUp::TitleNotFound:
            rule.alter = [](RelayServer::Reply &reply) {
                // A well-formed answer with nothing in it: the request succeeds, but the title is
                // not there.
                reply.body = R"({"posts":[],"pagination":{"total":0,"page":1,"per_page":10,"total_pages":0}})";
            };
            break;
        case LookUp::FewerPhotos:
            rule.alter = [](RelayServer::Reply &reply) {
                // Drops the last photo of each listed check that has some, so the check is found
                // with fewer photos than were sent.
                Json listed = Json::parse(reply.body.toStdString());
                for (Json &post : listed["posts"]) {
                    if (post.contains("check_photos") && !post["check_photos"].empty())
                        post["check_photos"].erase(post["check_photos"].size() - 1);
                }
                reply.body = QByteArray::fromStdString(listed.dump());
            };
            break;
        }
        return rule;
    };
}

const QByteArray kCreateRoute = "POST /wp-json/custom/v1/check";

class CheckLookUpFailureTest : public CheckEditorFlowTest, public ::testing::WithParamInterface<LookUpCase> {
protected:
    void SetUp() override
    {
        CheckEditorFlowTest::SetUp();
        if (HasFatalFailure())
            return;
        signInAs(QStringLiteral("customer"));
        relay = std::make_unique<RelayServer>(server_->baseUrl());
        relay->setPolicy(failingLookUp(GetParam().failure));
        AppConfig config = appConfig();
        // The relay passes requests on to the backend, and from here on the program's
        // configuration names the relay as its backend.
        config.backendBaseUrl = relay->baseUrl();
        setAppConfig(config);
    }

    // Whether a list read found nothing at all.
    bool readsNothing() const { return GetParam().failure != LookUp::FewerPhotos; }

    std::unique_ptr<RelayServer> relay;
};

} // namespace

TEST_P(CheckLookUpFailureTest, ANewCheckIsReportedSavedAndNeverMadeTwice)
{
    const QString front = picture("front.png", 10);
    const QString back = picture("back.png", 200);
    const int filesBefore = storedPhotoFiles();
    CheckPage *page = open(std::nullopt);
    typeInto(page->titleField(), QStringLiteral("Mayo con fotos"));
    typeInto(page->weightField(), QStringLiteral("70"));
    chooser->answers.push_back({front, back});
    runTask(page->pickFilePhotos());
    ASSERT_EQ(page->newPhotoFiles().size(), 2);

    // Emptied so that the comparison below covers exactly the messages of this save and their
    // order.
    snacks.clear();
    // True although the check cannot be read back as sent, because the backend has accepted it;
    // treating this as a failure would invite a second save and a duplicate.
    EXPECT_TRUE(runTask(page->saveChanges()));
    // Shows that the relay's rule really took effect, so what follows is about the failed look-up.
    ASSERT_GT(relay->changed(), 0) << "the check was looked up";
    EXPECT_EQ(snacks, (std::vector<QString>{S::current().messageRecordCreatedSuccess(),
                                            (S::current().*GetParam().followUp)()}));
    EXPECT_FALSE(page->isEditing());
    EXPECT_FALSE(page->confirmButton()->isVisible());
    EXPECT_TRUE(page->newPhotoFiles().isEmpty());

    // Confirming again sends nothing.
    page->confirmButton()->click();
    EXPECT_FALSE(runTask(page->saveChanges()));
    // Gives a request set off by the click time to show up before the count.
    nothingHappensFor(50);
    EXPECT_EQ(relay->countOf(kCreateRoute), 1);

    // Even made to edit again, once the check can be read, the page writes
    // to the check it made and sends no photo again.
    relay->passAll();
    page->startEditing();
    retype(page->titleField(), QStringLiteral("Mayo, corregida"));
    ASSERT_TRUE(runTask(page->saveChanges()));
    EXPECT_EQ(relay->countOf(kCreateRoute), 1) << "no second check";
    // The old title is gone, so the check was renamed and not stored a second time.
    EXPECT_FALSE(named(QStringLiteral("customer"), QStringLiteral("Mayo con fotos")));
    const std::optional<Check> stored = named(QStringLiteral("customer"), QStringLiteral("Mayo, corregida"));
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->checkPhotos().size(), 2);
    EXPECT_EQ(downloadPicture(stored->checkPhotos()[0]), QImage(front).convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(downloadPicture(stored->checkPhotos()[1]), QImage(back).convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(storedPhotoFiles(), filesBefore + 2);
}

TEST_P(CheckLookUpFailureTest, AnUpdatedCheckKeepsEveryPhotoAndSendsNoneTwice)
{
    const std::optional<Check> given = storeCheck(QStringLiteral("Junio"), {picture("a.png", 30)});
    ASSERT_TRUE(given);
    ASSERT_EQ(given->checkPhotos().size(), 1);
    const int filesBefore = storedPhotoFiles();

    CheckPage *page = open(given);
    page->editButton()->click();
    chooser->answers.push_back({picture("b.png", 120)});
    runTask(page->pickFilePhotos());
    snacks.clear();
    EXPECT_TRUE(runTask(page->saveChanges()));
    ASSERT_GT(relay->changed(), 0) << "the check was looked up";
    EXPECT_EQ(snacks, (std::vector<QString>{S::current().messageRecordUpdatedSuccess(),
                                            (S::current().*GetParam().followUp)()}));
    EXPECT_FALSE(page->isEditing());
    EXPECT_TRUE(page->newPhotoFiles().isEmpty());
    EXPECT_EQ(storedPhotoFiles(), filesBefore + 1);

    page->editButton()->click();
    retype(page->titleField(), QStringLiteral("Junio, segunda"));
    // With FewerPhotos the check can still be found, so the refusal is asked only of the two cases
    // that find nothing: there the page cannot tell which photos the check holds.
    if (readsNothing()) {
        // Not knowing what is stored, the page writes nothing.
        relay->clear();
        snacks.clear();
        EXPECT_FALSE(runTask(page->saveChanges()));
        EXPECT_EQ(snacks, std::vector<QString>{S::current().messageLoadDataError()});
        EXPECT_EQ(relay->countOf("POST /wp-json/custom/v1/check/" + QByteArray::number(*given->postId)), 0);
        // Still editing, so the typed title is there for the next save, which needs no retyping.
        EXPECT_TRUE(page->isEditing());
    }

    relay->passAll();
    ASSERT_TRUE(runTask(page->saveChanges()));
    const std::optional<Check> after = named(QStringLiteral("customer"), QStringLiteral("Junio, segunda"));
    ASSERT_TRUE(after);
    ASSERT_EQ(after->checkPhotos().size(), 2) << "no photo lost";
    EXPECT_EQ(after->checkPhotos()[0], given->checkPhotos()[0]);
    EXPECT_EQ(storedPhotoFiles(), filesBefore + 1) << "no photo sent twice";
    EXPECT_EQ(page->check().checkPhotos(), after->checkPhotos());
}

// Runs each of the two tests once per case, six runs in all. The last argument makes the case name
// part of the test name, so the names must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(LookUps, CheckLookUpFailureTest,
                         ::testing::Values(LookUpCase{"NetworkError", LookUp::NetworkError, &S::messageLoadDataError},
                                           LookUpCase{"TitleNotFound", LookUp::TitleNotFound, &S::messageLoadDataError},
                                           LookUpCase{"FewerPhotos", LookUp::FewerPhotos, &S::messageUpdateError}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace test_check_editor_flow
