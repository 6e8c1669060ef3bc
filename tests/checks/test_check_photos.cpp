// The photos of a body check: the limits of a pick, the strip with stored
// photos before picked files, the viewer and its start page, and the sheet
// of example poses.

#include "controller/post_services.h"
#include "generated/l10n.h"
#include "page/checks/check_page.h"
#include "page/checks/check_photos.h"
#include "support/real_dialogs.h"
#include "ui/frame_fixture.h"
#include "widget/kit/choosers.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/kit/pager.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QToolButton>

#include <deque>
#include <map>

namespace test_check_photos {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// ---- the limits of a pick ----

struct PickCase {
    // Also becomes the test's suffix through the lambda at the end of INSTANTIATE, so it must be
    // unique and hold only letters, digits and underscores.
    const char *name;
    // Photos the check already has; together with the files picked earlier they use up the places
    // counted against the limit of 11.
    int stored;
    int picked;
    QStringList chosen;
    // Looked up by the path in chosen, so a case lists only the files whose size matters.
    std::map<QString, qint64> sizes; // 1000 bytes unless given
    PhotoPick::Outcome outcome;
    QStringList added;
    // Files left out for lack of places. A refused pick, NoRoom or TooLarge, reports 0 here and
    // adds nothing.
    int skipped;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name on a failure instead
// of the raw bytes of the struct.
void PrintTo(const PickCase &c, std::ostream *os)
{
    *os << c.name;
}

class PhotoPickTest : public ::testing::TestWithParam<PickCase> {};

TEST_P(PhotoPickTest, KeepsToElevenPhotosAndThreeMegabytes)
{
    const PickCase &c = GetParam();
    // The size comes from a callback, so the cases need no files on disk and can claim any size
    // for a path.
    const PhotoPick pick = pickCheckPhotos(c.stored, c.picked, c.chosen, [&](const QString &path) -> qint64 {
        const auto found = c.sizes.find(path);
        return found == c.sizes.end() ? 1000 : found->second;
    });
    EXPECT_EQ(pick.outcome, c.outcome);
    EXPECT_EQ(pick.added, c.added);
    EXPECT_EQ(pick.skipped, c.skipped);
}

const QStringList kFour{"a.png", "b.png", "c.png", "d.png"};

// The places left are 11 - stored - picked. With 8 stored and 1 picked, 2 of the 4 chosen files go
// in and 2 are skipped. The size limit is 3 * 1024 * 1024 = 3145728 bytes inclusive, and one file
// above it refuses the whole pick. Places are counted first: with 10 stored only a.png is taken,
// so the 9000000 bytes of b.png, which is skipped, do not refuse anything.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhotoPickTest,
    ::testing::Values(
        PickCase{"ElevenStoredIsFull", 11, 0, {"a.png"}, {}, PhotoPick::Outcome::NoRoom, {}, 0},
        PickCase{"StoredAndPickedFillIt", 8, 3, {"a.png"}, {}, PhotoPick::Outcome::NoRoom, {}, 0},
        PickCase{"MoreStoredThanTheLimit", 12, 0, {"a.png"}, {}, PhotoPick::Outcome::NoRoom, {}, 0},
        PickCase{"TwoAddedTwoSkipped", 8, 1, kFour, {}, PhotoPick::Outcome::Added, {"a.png", "b.png"}, 2},
        PickCase{"AllFit", 0, 0, kFour, {}, PhotoPick::Outcome::Added, kFour, 0},
        PickCase{"ExactlyThreeMegabytesAccepted", 0, 0, {"a.png"}, {{"a.png", 3145728}}, PhotoPick::Outcome::Added,
                 {"a.png"}, 0},
        PickCase{"OneByteMoreRefusesTheWholePick", 0, 0, {"a.png", "b.png", "c.png"}, {{"b.png", 3145729}},
                 PhotoPick::Outcome::TooLarge, {}, 0},
        PickCase{"ASkippedLargeFileIsNotLookedAt", 10, 0, {"a.png", "b.png"}, {{"b.png", 9000000}},
                 PhotoPick::Outcome::Added, {"a.png"}, 1},
        PickCase{"TheSameFileTwiceIsAddedTwice", 0, 0, {"a.png", "a.png"}, {}, PhotoPick::Outcome::Added,
                 {"a.png", "a.png"}, 0}),
    [](const ::testing::TestParamInfo<PickCase> &info) { return std::string(info.param.name); });

// The list may hold one path twice, here at 3 and 4, and the first place wins. A photo that is not
// in the list falls back to the first page, 0.
TEST(PhotoStartTest, StartsAtTheFirstPlaceOfThePhoto)
{
    const QStringList photos{"http://h/1.jpg", "http://h/2.jpg", "http://h/3.jpg", "/tmp/new.png", "/tmp/new.png"};
    EXPECT_EQ(photoStartIndex(photos, QStringLiteral("/tmp/new.png")), 3);
    EXPECT_EQ(photoStartIndex(photos, QStringLiteral("http://h/1.jpg")), 0);
    EXPECT_EQ(photoStartIndex(photos, QStringLiteral("/tmp/gone.png")), 0);
    EXPECT_TRUE(isStoredPhoto(QStringLiteral("https://h/1.jpg")));
    EXPECT_FALSE(isStoredPhoto(QStringLiteral("/home/ana/1.jpg")));
}

// ---- on the page ----

class FakeImageChooser : public ImageFileChooser {
public:
    // One entry for each coming dialog, taken from the front. A test must queue its answer before
    // it starts the pick.
    std::deque<QStringList> answers;
    // Counts the cancelled dialogs too, which lets a test tell "asked and cancelled" from "never
    // asked".
    int asked = 0;

    // The page has to go through chooseImages; a call here fails the test but still returns, so
    // that the awaiting code can finish.
    QCoro::Task<std::optional<QString>> chooseImage(QWidget *) override
    {
        ADD_FAILURE() << "the check asks for several images";
        co_return std::nullopt;
    }
    QCoro::Task<QStringList> chooseImages(QWidget *) override
    {
        ++asked;
        QStringList answer;
        // An empty queue answers with an empty list, which stands for a cancelled dialog. The
        // check is also needed because front and pop_front on an empty deque are undefined.
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        co_return answer;
    }
};

// Shows check pages in a navigator of fixed size, with the program-wide image chooser swapped for
// the scripted one, so that a pick needs no dialog on the screen.
class CheckPhotosPageTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        ASSERT_TRUE(files.isValid());
        // The chooser is shared by the whole program. The old one is kept for TearDown to put
        // back, and CheckPhotosRealDialogTest uses it to reach the real dialog.
        savedChooser = choosers().imageFile;
        choosers().imageFile = chooser;
        setSnackSink([](const QString &) {});
        globalCurrentUser = User();
        // The same name as authorName in checkWithPhotos, so the check shown belongs to the
        // current user.
        globalCurrentUser.userUsername = QStringLiteral("ana");
        globalCurrentUser.userChecksCount = 1;
        nav.resize(480, 900);
        nav.show();
        // A plain page at the bottom, so that the check page is pushed on top of another one.
        nav.push(new QWidget);
    }

    // Puts the shared chooser and snack sink back before the base class cleans up; otherwise the
    // fake would stay in place for later tests in the same process.
    void TearDown() override
    {
        choosers().imageFile = savedChooser;
        setSnackSink({});
        FrameTest::TearDown();
    }

    // Writes a real PNG that can be decoded. Its 12 x 8 size is what the viewer test expects to
    // read back.
    QString picture(const QString &name)
    {
        const QString path = files.filePath(name);
        QImage image(12, 8, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // Makes a file of an exact length without encoding an image. It serves for the size limits
    // and, despite a .png name, as a file that cannot be shown.
    QString bytes(const QString &name, qint64 size)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.resize(size);
        return path;
    }

    // Builds a check with count stored photos. Their URLs point at the loopback address, so no
    // request leaves the machine; a count of 0 gives a check without photos.
    static Check checkWithPhotos(int count)
    {
        Check check;
        check.postId = 7;
        check.postTitle = QStringLiteral("Enero");
        check.authorName = QStringLiteral("ana");
        check.checkWeight = QStringLiteral("80");
        QStringList urls;
        for (int i = 0; i < count; ++i)
            urls.append(QStringLiteral("http://127.0.0.1:1/uploads/checks/p%1.jpg").arg(i));
        check.setCheckPhotos(urls);
        return check;
    }

    // Pushes the page and waits until the navigator shows it at full size.
    void pushShown(QWidget *page)
    {
        nav.push(page);
        // Being visible is not enough: the page must also fill the navigator, so that later clicks
        // and taps do not meet a page that is still being placed.
        EXPECT_TRUE(waitUntil([&] { return page->isVisible() && page->geometry() == nav.contentsRect(); }));
    }

    // Enters edit mode through the button, as a user would, and returns the page ready for
    // picking.
    CheckPage *openEditing(const Check &check)
    {
        auto *page = new CheckPage(check);
        pushShown(page);
        page->editButton()->click();
        return page;
    }

    // The photo viewer once it shows, or null.
    CheckPhotoViewer *shownViewer() const
    {
        CheckPhotoViewer *viewer = nullptr;
        // The lookup is repeated on each poll because the viewer may not exist yet. A timeout only
        // records a failure here, so callers check the pointer before they use it.
        EXPECT_TRUE(waitUntil([&] {
            viewer = nav.window()->findChild<CheckPhotoViewer *>();
            return viewer && viewer->isVisible();
        }));
        return viewer;
    }

    // Only a visible dialog counts, so one that was closed but not yet deleted is not taken for a
    // new message.
    AppDialog *message() const
    {
        for (AppDialog *d : nav.window()->findChildren<AppDialog *>(QStringLiteral("photoPickMessage")))
            if (d->isVisible())
                return d;
        return nullptr;
    }

    // Joins the texts of all labels, so a test can look for a phrase without knowing which label
    // holds it. The phrase must lie within one label, since the bar separates them. Without a
    // message the result is empty.
    QString messageText() const
    {
        AppDialog *d = message();
        if (!d)
            return QString();
        QStringList texts;
        for (QLabel *label : d->findChildren<QLabel *>())
            texts.append(label->text());
        return texts.join(u'|');
    }

    // The tests read the page's state right after this call, so they depend on the pick having run
    // to its end when it returns.
    void pick(CheckPage *page) { runTask(page->pickFilePhotos()); }

    // Declared before nav and therefore destroyed after it: the folder with the pictures outlasts
    // the pages that show them.
    QTemporaryDir files;
    // Kept under its own type so that tests can reach answers and asked, while choosers() shares
    // the same object through the base class.
    std::shared_ptr<FakeImageChooser> chooser = std::make_shared<FakeImageChooser>();
    std::shared_ptr<ImageFileChooser> savedChooser;
    Navigator nav;
};

// The limit is applied after the dialog, not before it: even with 11 stored photos the user is
// asked, and the refusal appears only once a file has been chosen.
TEST_F(CheckPhotosPageTest, AFullCheckStillAsksThenRefusesAndCancellingShowsNothing)
{
    CheckPage *page = openEditing(checkWithPhotos(11));
    pick(page);
    EXPECT_EQ(chooser->asked, 1);
    EXPECT_EQ(message(), nullptr) << "a cancelled dialog shows nothing";

    chooser->answers.push_back({picture("a.png")});
    pick(page);
    EXPECT_EQ(chooser->asked, 2);
    ASSERT_NE(message(), nullptr);
    EXPECT_EQ(message()->title(), QStringLiteral("Error"));
    EXPECT_TRUE(messageText().contains(QStringLiteral("You cannot attach more than 11 files")));
    EXPECT_TRUE(page->newPhotoFiles().isEmpty());
}

TEST_F(CheckPhotosPageTest, OverTheLimitTheFirstFilesAreAddedWithAWarning)
{
    CheckPage *page = openEditing(checkWithPhotos(8));
    const QString first = picture("first.png");
    chooser->answers.push_back({first});
    pick(page);
    ASSERT_EQ(page->newPhotoFiles(), QStringList{first});

    // 8 stored and 1 picked leave 11 - 9 = 2 places, so files 1 and 2 are taken in the order
    // chosen, and 3 and 4 are left out.
    const QStringList four{picture("1.png"), picture("2.png"), picture("3.png"), picture("4.png")};
    chooser->answers.push_back(four);
    pick(page);
    EXPECT_EQ(page->newPhotoFiles(), (QStringList{first, four[0], four[1]}));
    ASSERT_NE(message(), nullptr);
    EXPECT_EQ(message()->title(), QStringLiteral("Attention"));
    EXPECT_TRUE(messageText().contains(S::current().messageLimitUploadFiles(2, 2)));
    // The strip counts both kinds: 8 stored and 3 picked.
    EXPECT_EQ(page->photoStrip()->photos().size(), 11);
}

TEST_F(CheckPhotosPageTest, AFileOverThreeMegabytesRefusesTheWholePick)
{
    CheckPage *page = openEditing(checkWithPhotos(0));
    // The middle file is one byte over the limit. The small files on either side of it must not
    // get in either.
    chooser->answers.push_back({picture("a.png"), bytes("big.png", 3145729), picture("c.png")});
    pick(page);
    ASSERT_NE(message(), nullptr);
    EXPECT_TRUE(messageText().contains(QStringLiteral("Files larger than 3mb are not allowed")));
    EXPECT_TRUE(page->newPhotoFiles().isEmpty());
    EXPECT_EQ(page->photoStrip(), nullptr);

    // The first message has to be gone before the next pick; otherwise the later check for no
    // message would find this one.
    message()->findChild<QPushButton *>()->click();
    ASSERT_TRUE(waitUntil([&] { return message() == nullptr; }));
    const QString exact = bytes("exact.png", 3145728);
    // Exactly at the limit, and the same path twice: both entries stay, as picks are not reduced
    // to distinct files.
    chooser->answers.push_back({exact, exact});
    pick(page);
    EXPECT_EQ(message(), nullptr);
    EXPECT_EQ(page->newPhotoFiles(), (QStringList{exact, exact}));
}

TEST_F(CheckPhotosPageTest, StoredPhotosComeFirstAndAPickedFileOpensOnItsPlace)
{
    CheckPage *page = openEditing(checkWithPhotos(3));
    const QString picked = picture("new.png");
    chooser->answers.push_back({picked});
    pick(page);
    CheckPhotoStrip *strip = page->photoStrip();
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->photos().size(), 4);
    EXPECT_TRUE(strip->photos().at(0).startsWith(QStringLiteral("http")));
    EXPECT_EQ(strip->photos().at(3), picked);
    EXPECT_EQ(strip->tile(3)->size(), QSize(100, 100));

    tap(strip->tile(3));
    CheckPhotoViewer *viewer = shownViewer();
    ASSERT_NE(viewer, nullptr);
    // Three stored photos take places 0 to 2, so the picked file is at 3. The title counts from
    // one, hence 4/4, and on the last page only the back button is enabled.
    EXPECT_EQ(viewer->currentIndex(), 3);
    EXPECT_EQ(viewer->title(), QStringLiteral("4/4"));
    EXPECT_TRUE(viewer->navigation()->backButton()->isEnabled());
    EXPECT_FALSE(viewer->navigation()->forwardButton()->isEnabled());
    // The cast proves that a local file is shown by a FilePicture; a page of another type would
    // give null.
    auto *file = qobject_cast<FilePicture *>(viewer->pager()->widget(3));
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->failed());
    // The picture keeps the size of the file and is not reduced to the 100 x 100 of the tile.
    EXPECT_EQ(file->picture().size(), QSize(12, 8));
}

TEST_F(CheckPhotosPageTest, DiscardDropsThePickedFilesAndKeepsTheStoredPhotos)
{
    CheckPage *page = openEditing(checkWithPhotos(2));
    chooser->answers.push_back({picture("a.png")});
    pick(page);
    ASSERT_EQ(page->photoStrip()->photos().size(), 3);
    // Closing with an unsaved pick does not leave edit mode at once but first asks about the
    // changes.
    page->closeButton()->click();
    AppDialog *question = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (AppDialog *d : nav.window()->findChildren<AppDialog *>(QStringLiteral("confirmChangesDialog")))
            if (d->isVisible())
                question = d;
        return question != nullptr;
    }));
    // Answering no discards the changes: the picked file goes, and the strip drops from 3 photos
    // back to the 2 stored ones.
    question->findChild<QPushButton *>(QStringLiteral("confirmChangesNo"))->click();
    ASSERT_TRUE(waitUntil([&] { return !page->isEditing(); }));
    EXPECT_TRUE(page->newPhotoFiles().isEmpty());
    ASSERT_NE(page->photoStrip(), nullptr);
    EXPECT_EQ(page->photoStrip()->photos().size(), 2);
}

TEST_F(CheckPhotosPageTest, NoStripWithoutPhotosAndTheViewerWorksInViewMode)
{
    auto *empty = new CheckPage(checkWithPhotos(0));
    pushShown(empty);
    EXPECT_EQ(empty->photoStrip(), nullptr);

    auto *page = new CheckPage(checkWithPhotos(2));
    pushShown(page);
    ASSERT_NE(page->photoStrip(), nullptr);
    // isVisibleTo asks whether the button would show within its page, so the answer does not
    // depend on the state of the windows around it.
    EXPECT_FALSE(page->loadPhotosButton()->isVisibleTo(page));
    tap(page->photoStrip()->tile(0));
    CheckPhotoViewer *viewer = shownViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->title(), QStringLiteral("1/2"));
    EXPECT_FALSE(viewer->navigation()->backButton()->isEnabled());
    EXPECT_TRUE(viewer->navigation()->forwardButton()->isEnabled());
}

struct ViewerCase {
    const char *name;
    int count;
    // Counts from zero, while the title counts from one: index 1 of 3 reads 2/3.
    int index;
    const char *title;
    bool back;
    bool forward;
};

void PrintTo(const ViewerCase &c, std::ostream *os)
{
    *os << c.name;
}

// Takes the parameter through WithParamInterface because the page fixture already is a GoogleTest
// fixture; TestWithParam would add a second Test base.
class CheckPhotoViewerTest : public CheckPhotosPageTest, public ::testing::WithParamInterface<ViewerCase> {};

TEST_P(CheckPhotoViewerTest, ButtonsFollowThePage)
{
    const ViewerCase &c = GetParam();
    QStringList photos;
    for (int i = 0; i < c.count; ++i)
        photos.append(picture(QStringLiteral("%1.png").arg(i)));
    // Built directly, without a page or navigator: title and buttons must be right from the start
    // index alone, before any paging.
    CheckPhotoViewer viewer(photos, c.index);
    EXPECT_EQ(viewer.title(), QString::fromUtf8(c.title));
    EXPECT_EQ(viewer.navigation()->backButton()->isEnabled(), c.back);
    EXPECT_EQ(viewer.navigation()->forwardButton()->isEnabled(), c.forward);
}

// Back is off on the first page and forward on the last. A single photo is both, so neither button
// is enabled.
INSTANTIATE_TEST_SUITE_P(Cases, CheckPhotoViewerTest,
                         ::testing::Values(ViewerCase{"First", 3, 0, "1/3", false, true},
                                           ViewerCase{"Middle", 3, 1, "2/3", true, true},
                                           ViewerCase{"Last", 3, 2, "3/3", true, false},
                                           ViewerCase{"Single", 1, 0, "1/1", false, false}),
                         [](const ::testing::TestParamInfo<ViewerCase> &info) { return std::string(info.param.name); });

TEST_F(CheckPhotosPageTest, AFileThatIsNoPictureShowsTheErrorIcon)
{
    // The 40 bytes are no PNG in spite of the name. The failure is read straight after
    // construction, so the file has to be decoded by then.
    FilePicture broken(bytes("broken.png", 40), FilePicture::Fit::Cover);
    EXPECT_TRUE(broken.failed());
}

TEST_F(CheckPhotosPageTest, TheExampleSheetShowsTheAdviceAndSevenPosesInOrder)
{
    CheckPage *page = openEditing(checkWithPhotos(0));
    page->examplesButton()->click();
    ViewerSheetPanel *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sheet = nav.window()->findChild<ViewerSheetPanel *>(QStringLiteral("examplePhotosSheet"));
        return sheet && sheet->isVisible();
    }));
    EXPECT_EQ(sheet->title(), QStringLiteral("Photo Examples"));
    const std::vector<ExamplePhoto> examples = examplePhotos();
    ASSERT_EQ(examples.size(), 7u);
    EXPECT_EQ(examples[0].caption, QStringLiteral("1. Front, double biceps"));
    EXPECT_EQ(examples[6].caption, QStringLiteral("7. Front, abs and leg"));
    // The object names count from 0 to 6, while the captions count from 1 to 7.
    for (int i = 0; i < 7; ++i)
        EXPECT_NE(sheet->findChild<QWidget *>(QStringLiteral("examplePhoto%1").arg(i)), nullptr) << i;
}


// ---- through the real file dialog ----

class CheckPhotosRealDialogTest : public CheckPhotosPageTest {
protected:
    // The base SetUp has just installed the fake and kept the program's chooser in savedChooser.
    // It must run first, or there would be nothing to put back here.
    void SetUp() override
    {
        CheckPhotosPageTest::SetUp();
        // The program's own chooser: Qt's file dialog on this platform.
        choosers().imageFile = savedChooser;
    }

    // Starts from the button rather than from pick(), because the real dialog stays open until the
    // test itself answers it.
    QFileDialog *openDialog(CheckPage *page)
    {
        page->loadPhotosButton()->click();
        return waitForFileDialog();
    }
};

TEST_F(CheckPhotosRealDialogTest, TwoPicturesOpenedInTheDialogShowInTheStrip)
{
    CheckPage *page = openEditing(checkWithPhotos(0));
    const QString front = savePicture(files.path(), QStringLiteral("front.png"), Qt::red);
    const QString back = savePicture(files.path(), QStringLiteral("back.png"), Qt::blue);
    // A QPointer turns null when the dialog is deleted, which lets the test see it go without
    // touching a dead object.
    QPointer<QFileDialog> dialog = openDialog(page);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    openFilesWithKeyboard(dialog, {front, back});

    ASSERT_TRUE(waitUntil([&] { return page->newPhotoFiles().size() == 2; }));
    EXPECT_EQ(QSet<QString>(page->newPhotoFiles().begin(), page->newPhotoFiles().end()),
              (QSet<QString>{front, back}));
    ASSERT_NE(page->photoStrip(), nullptr);
    // With no stored photos the strip holds just the picked files, in the same order as the page
    // keeps them.
    EXPECT_EQ(page->photoStrip()->photos(), page->newPhotoFiles());
    EXPECT_TRUE(waitUntil([&] { return dialog.isNull(); })) << "the dialog goes once answered";
}

TEST_F(CheckPhotosRealDialogTest, ACancelledDialogChangesNothingAndTheButtonStillWorks)
{
    CheckPage *page = openEditing(checkWithPhotos(2));
    QPointer<QFileDialog> dialog = openDialog(page);
    cancelWithEscape(dialog);
    // Waits for the first dialog to be deleted, so that the next openDialog cannot pick up the old
    // one.
    ASSERT_TRUE(waitUntil([&] { return dialog.isNull(); }));
    EXPECT_TRUE(page->newPhotoFiles().isEmpty());
    EXPECT_EQ(page->photoStrip()->photos().size(), 2);
    EXPECT_EQ(message(), nullptr);

    const QString one = savePicture(files.path(), QStringLiteral("one.png"), Qt::green);
    openFilesWithKeyboard(openDialog(page), {one});
    ASSERT_TRUE(waitUntil([&] { return page->newPhotoFiles() == QStringList{one}; }));
    EXPECT_EQ(page->photoStrip()->photos().size(), 3);
}

TEST_F(CheckPhotosRealDialogTest, TheDialogClosesWhenItsPageGoesAway)
{
    CheckPage *page = openEditing(checkWithPhotos(0));
    QPointer<QFileDialog> dialog = openDialog(page);
    ASSERT_NE(dialog, nullptr);
    // The page goes while its dialog is still open and unanswered; the dialog must go too rather
    // than stay behind without an owner.
    delete page;
    EXPECT_TRUE(waitUntil([&] { return dialog.isNull(); }));
}

} // namespace

} // namespace test_check_photos
