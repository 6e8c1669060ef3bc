// Save PDF from the post menu against the real stand-in backend: the file
// with the catalogue's texts and pictures, and the notice to the author.

#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "controller/nutrition.h"
#include "controller/pdf/pdf_controller.h"
#include "controller/post_services.h"
#include "model/training.h"
#include "pdf/pdf_export_fixture.h"
#include "server/server_fixture.h"
#include "ui/frame_support.h"
#include "widget/post/post_popup_menu.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace test_pdf_export_flow {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Drives Save PDF from the post menu against the running server, then checks the file written, the
// message shown and the notification to the author. SetUp puts a fake documents service, a fixed
// date and a message recorder in place of the global ones, so the path of the file can be worked
// out beforehand and messages land in snacks. A test fetches a post with training(), passes it to
// exportFromMenu() and reads the PDF at the path that returns. TearDown must undo the global
// settings, as they outlast the fixture.
class PdfExportFlowTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the rest would go on with a half-made fixture.
        if (HasFatalFailure())
            return;
        documents = std::make_shared<FakeDocuments>();
        documents->folder = folder.filePath(QStringLiteral("Documents"));
        setDocumentsService(documents);
        // The saver and exportFromMenu() both build the file name from this date; a fixed one
        // keeps them equal even across midnight.
        setPdfExportDateSource([] { return QDate(2026, 3, 5); });
        setSnackSink([this](const QString &message) { snacks.push_back(message); });
        signInAs(QStringLiteral("customer"));
        // The first test looks up exercise titles and pictures with getExerciseById(), so the
        // catalogue has to be loaded before it runs.
        runTask(client().wpGetExercises(true));
        runTask(client().wpGetFoods(true));
        ASSERT_FALSE(globalListExercises.empty());
        window.resize(600, 800);
        window.show();
    }

    void TearDown() override
    {
        // The sink captures this fixture, so it has to go before the fixture does.
        setSnackSink({});
        setDocumentsService(nullptr);
        setPdfExportDateSource({});
        globalListExercises.clear();
        globalListFoods.clear();
        ServerTest::TearDown();
    }

    // Returns a copy of the first training with this title. If there is none it records a failure
    // and returns null, so callers assert the result before they use it.
    std::shared_ptr<const Training> training(const QString &title)
    {
        for (const Training &t : runTask(client().wpGetTrainingsUser(user(QStringLiteral("customer")), 1, QString())).posts)
            if (t.postTitle == title)
                return std::make_shared<Training>(t);
        ADD_FAILURE() << "no training " << title.toStdString();
        return nullptr;
    }

    // Save PDF from the post's card menu; waits for the saver's message.
    QString exportFromMenu(std::shared_ptr<const Post> post)
    {
        PostPopupMenu menu(&window, post, false, {}, &window);
        const std::vector<int> offered = menu.itemValues();
        EXPECT_NE(std::find(offered.begin(), offered.end(), int(SavePostPdf)), offered.end());
        menu.select(SavePostPdf);
        // The path is worked out here, not reported by the menu, so finding the file there also
        // checks its folder and name.
        const QString path =
            QDir(documents->folder).filePath(pdfFileName(post->postTitle.value_or(QString()), pdfExportDate()));
        // The menu is a local object, so the wait has to end before this function returns. snacks
        // is not emptied here: a second export in the same test would be satisfied by the first
        // one's message.
        EXPECT_TRUE(waitUntil([&] { return !snacks.empty(); }));
        return path;
    }

    int pdfNotices(const QString &role)
    {
        const RawReply reply = raw(http::Verb::Get, "/wp-json/trevalo/v2/get_notifications?per_page=100", tokenOf(role));
        int count = 0;
        // Adds 1 for each message containing " as PDF", whichever user or post it names; a missing
        // list or message adds nothing.
        for (const Json &note : reply.json().value("notifications", Json::array()))
            count += QString::fromStdString(note.value("message", std::string())).contains(QStringLiteral(" as PDF"));
        return count;
    }

    QTemporaryDir folder;
    std::shared_ptr<FakeDocuments> documents;
    std::vector<QString> snacks;
    QWidget window;
};

} // namespace

TEST_F(PdfExportFlowTest, ACustomerExportsTheTrainersTrainingAndTheTrainerIsTold)
{
    const auto plan = training(QStringLiteral("Fuerza en tres días"));
    ASSERT_TRUE(plan);
    // The exporter is the customer, so the author must be somebody else for a notice to be due.
    ASSERT_EQ(plan->authorName, user(QStringLiteral("trainer")));

    const QString path = exportFromMenu(plan);
    // Comparing the whole list also shows that this was the only message.
    ASSERT_EQ(snacks, std::vector<QString>{QStringLiteral("The file '%1' has been saved successfully in '%2'")
                                               .arg(pdfFileNameShown(*plan->postTitle, pdfExportDate()),
                                                    isolated(QStringLiteral("Documents")))});
    EXPECT_EQ(documents->opened, std::vector<QString>{path});

    const QStringList pages = pdftools::pageTexts(path);
    ASSERT_GE(pages.size(), 3);
    const QString all = pages.join(u'\n');
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Day 1: Lunes (4 Exercises)")));
    // Checked page by page, so both names and the title have to be repeated on each page, not just
    // on the first.
    for (const QString &page : pages) {
        EXPECT_TRUE(page.contains(QStringLiteral("marta_coach")));
        EXPECT_TRUE(page.contains(QStringLiteral("ana_demo")));
        EXPECT_TRUE(page.contains(QStringLiteral("Fuerza en tres días")));
    }
    // Every exercise's catalogue title is there.
    for (const TrainingDay &day : plan->trainingDays())
        for (const TrainingExercise &entry : day.trainingDayExercises) {
            const QString title = getExerciseById(entry.trainingExerciseId.value_or(0)).postTitle.value_or(QString());
            // simplified() turns line breaks and runs of spaces into single spaces, so a title
            // wrapped over two lines in the PDF still matches.
            EXPECT_TRUE(all.simplified().contains(title.simplified())) << title.toStdString();
        }

    // The stand-in served the small pictures the catalogue points at.
    const Exercise first = getExerciseById(plan->trainingDays()[0].trainingDayExercises[0].trainingExerciseId.value_or(0));
    http::Request get;
    get.url = first.postImageUrlMini().toUtf8();
    const RawReply served = rawRequest(get);
    ASSERT_EQ(served.status, 200) << first.postImageUrlMini().toStdString();
    // The size of the first exercise's served picture is the yardstick: only embedded images of
    // exactly this width and height are counted below.
    const QSize side = QImage::fromData(served.body).size();
    const pdftools::Images images = pdftools::images(path);
    ASSERT_TRUE(images.ok) << images.raw.toStdString();
    int pictures = 0;
    for (const pdftools::ImageInfo &image : images.images)
        pictures += image.type == QStringLiteral("image") && QSize(image.width, image.height) == side;
    EXPECT_GE(pictures, 4) << images.raw.toStdString();

    EXPECT_TRUE(receivesNotification(QStringLiteral("trainer"),
                                     QStringLiteral("User 'ana_demo' exported your training 'Fuerza en tres días' as PDF")));
}

TEST_F(PdfExportFlowTest, ExportingOnesOwnTrainingNotifiesNobody)
{
    const auto own = training(QStringLiteral("Cardio del fin de semana"));
    ASSERT_TRUE(own);
    ASSERT_EQ(own->authorName, user(QStringLiteral("customer")));
    const QString path = exportFromMenu(own);
    ASSERT_EQ(snacks.size(), 1u);
    // The export itself must have worked, or the absence of notices would prove nothing.
    EXPECT_TRUE(QFile::exists(path)) << snacks[0].toStdString();
    // No notice follows the export.
    nothingHappensFor(500);
    // Read only after the wait above, so that a late notice would still be counted.
    EXPECT_EQ(pdfNotices(QStringLiteral("customer")), 0);
    EXPECT_EQ(pdfNotices(QStringLiteral("trainer")), 0);
}

} // namespace test_pdf_export_flow
