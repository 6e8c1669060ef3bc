// The photo viewer sheet: counter, back and forward buttons, swiping, a
// clamped start and the empty list.

#include "widget/kit/photo_viewer.h"

#include "support/recording_server.h"
#include "widget/kit/cached_picture.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/kit/pager.h"
#include "widget/widget_test_support.h"

#include <QKeyEvent>
#include <QPointer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace test_photo_viewer {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Opens the photo viewer sheet over a host window and checks that its counter, its back and
// forward buttons and its pager agree. A test builds addresses with photos(), passes them to
// open(), acts by button, drag, key or navigate(), and calls waitForRest() before it reads the
// result, as the counter changes only when the slide reaches the page. The fixture holds the
// picture server, the window and a guarded pointer to the sheet, which open() fills and the
// closing test watches until it turns null.
class PhotoViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The default reply serves whatever address photos() makes, so no photo needs a reply of
        // its own.
        server.setDefaultReply({.status = 200, .body = pngBytes(30, 20), .contentType = "image/png"});
        window = std::make_unique<QWidget>();
        window->resize(420, 720);
        window->show();
    }

    QStringList photos(int n) const
    {
        QStringList urls;
        // photos(3) ends in /photo0.png, /photo1.png and /photo2.png, so an index in a test is
        // also the number in the address.
        for (int i = 0; i < n; ++i)
            urls << server.baseUrl() + QStringLiteral("/photo%1.png").arg(i);
        return urls;
    }

    PhotoViewer *open(const QStringList &urls, int index)
    {
        sheet = openPhotoViewer(window.get(), urls, index);
        // Null comes back when no sheet was opened and when its panel is of another type, so a
        // test asserts before it uses the viewer.
        return sheet ? qobject_cast<PhotoViewer *>(sheet->panel()) : nullptr;
    }

    // Until the pager is at rest.
    void waitForRest(PhotoViewer *viewer)
    {
        ASSERT_TRUE(waitUntil([&] { return !viewer->pager()->isSliding(); }));
    }

    static bool backOn(PhotoViewer *v) { return v->navigation()->backButton()->isEnabled(); }
    static bool forwardOn(PhotoViewer *v) { return v->navigation()->forwardButton()->isEnabled(); }

    // Members are destroyed in reverse order, so the window goes while the server still exists.
    RecordingServer server;
    std::unique_ptr<QWidget> window;
    QPointer<DraggableSheet> sheet;
};

struct StartCase {
    const char *name;
    int count;
    // Handed on as it is, and may lie outside 0 to count - 1, as 7 and -2 do with three photos.
    int index;
    QString counter;
    bool back;
    bool forward;
};

void PrintTo(const StartCase &c, std::ostream *os) { *os << c.name; }

// Adds the parameter to the existing fixture; TestWithParam would bring in a second
// ::testing::Test base.
class PhotoViewerStartTest : public PhotoViewerTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(PhotoViewerStartTest, CounterAndButtonsFollowTheStart)
{
    const StartCase &c = GetParam();
    PhotoViewer *viewer = open(photos(c.count), c.index);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->title(), c.counter);
    EXPECT_EQ(backOn(viewer), c.back);
    EXPECT_EQ(forwardOn(viewer), c.forward);
    // The counter starts at one and the pager's index at zero: for "3/3" the part before the slash
    // is 3, so the index must be 2.
    EXPECT_EQ(viewer->pager()->currentIndex() + 1, c.counter.section(u'/', 0, 0).toInt());
    EXPECT_EQ(viewer->navigation()->backButton()->iconSize(), QSize(30, 30));
}

INSTANTIATE_TEST_SUITE_P(Starts, PhotoViewerStartTest,
                         ::testing::Values(StartCase{"one_photo", 1, 0, "1/1", false, false},
                                           StartCase{"last_of_three", 3, 2, "3/3", true, false},
                                           StartCase{"first_of_three", 3, 0, "1/3", false, true},
                                           StartCase{"middle_of_three", 3, 1, "2/3", true, true},
                                           StartCase{"past_the_end_is_clamped", 3, 7, "3/3", true, false},
                                           StartCase{"before_the_start_is_clamped", 3, -2, "1/3", false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PhotoViewerTest, BackSlidesToThePreviousPhoto)
{
    PhotoViewer *viewer = open(photos(3), 2);
    ASSERT_NE(viewer, nullptr);
    viewer->navigation()->backButton()->click();
    EXPECT_TRUE(viewer->pager()->isSliding()) << "the step is animated";
    EXPECT_EQ(viewer->title(), "3/3") << "the counter waits for the pager to reach the page";
    // A second press during the slide goes to the same photo.
    viewer->navigation()->backButton()->click();
    waitForRest(viewer);
    // Two presses that added up would have ended at "1/3".
    EXPECT_EQ(viewer->title(), "2/3");
    EXPECT_EQ(viewer->currentIndex(), 1);
    EXPECT_TRUE(backOn(viewer));
    EXPECT_TRUE(forwardOn(viewer));

    viewer->navigation()->backButton()->click();
    waitForRest(viewer);
    EXPECT_EQ(viewer->title(), "1/3");
    EXPECT_FALSE(backOn(viewer));

    // No step past either end.
    viewer->navigate(-1);
    waitForRest(viewer);
    EXPECT_EQ(viewer->currentIndex(), 0);
}

TEST_F(PhotoViewerTest, SwipingKeepsCounterAndButtonsInStep)
{
    PhotoViewer *viewer = open(photos(3), 0);
    ASSERT_NE(viewer, nullptr);
    Pager *pager = viewer->pager();
    // The drag covers 200 pixels, so the pager must have been laid out first: at a width of 420 it
    // would run from 210 to 10 and stay inside.
    ASSERT_TRUE(waitUntil([&] { return pager->width() > 200; }));
    const QPointF middle(pager->width() / 2.0, pager->height() / 2.0);
    drag(pager, middle, middle - QPointF(200, 0));
    waitForRest(viewer);
    EXPECT_EQ(viewer->title(), "2/3");
    EXPECT_TRUE(backOn(viewer));
    EXPECT_TRUE(forwardOn(viewer));

    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    // Sent straight to the pager, so it does not matter which widget has the focus.
    QCoreApplication::sendEvent(pager, &right);
    waitForRest(viewer);
    EXPECT_EQ(viewer->title(), "3/3");
    EXPECT_FALSE(forwardOn(viewer));
}

TEST_F(PhotoViewerTest, EachPageShowsItsPhotoOrTheErrorIcon)
{
    QStringList urls = photos(2);
    // Goes between the two served photos, so index 2 is the server's /photo1.png.
    urls.insert(1, QStringLiteral("c3RvcmVkIGFzIHRleHQ="));
    PhotoViewer *viewer = open(urls, 1);
    ASSERT_NE(viewer, nullptr);
    auto *page = qobject_cast<CachedPicture *>(viewer->pager()->currentWidget());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->state(), CachedPicture::State::Failed) << "a text that is no web address";
    EXPECT_EQ(viewer->title(), "2/3");

    viewer->navigate(+1);
    waitForRest(viewer);
    auto *next = qobject_cast<CachedPicture *>(viewer->pager()->currentWidget());
    ASSERT_NE(next, nullptr);
    // Only the served photo is waited for; the failed page above must be known as such as soon as
    // the viewer is open.
    ASSERT_TRUE(waitUntil([&] { return next->state() != CachedPicture::State::Loading; }));
    EXPECT_EQ(next->state(), CachedPicture::State::Loaded);
    EXPECT_EQ(next->url(), urls.at(2));
}

TEST_F(PhotoViewerTest, SheetOpensAtNineTenthsAndCloses)
{
    PhotoViewer *viewer = open(photos(2), 0);
    ASSERT_NE(viewer, nullptr);
    EXPECT_DOUBLE_EQ(sheet->fraction(), 0.9);
    viewer->closeButton()->click();
    EXPECT_TRUE(waitUntil([&] { return sheet.isNull(); }));
}

TEST_F(PhotoViewerTest, EmptyListShowsNothing)
{
    EXPECT_EQ(openPhotoViewer(window.get(), {}, 0), nullptr);
    EXPECT_TRUE(window->findChildren<DraggableSheet *>().isEmpty());

    // Built directly, as openPhotoViewer() gives no sheet to take it from. The start index 3 has
    // no photo to be clamped to and ends as 0.
    PhotoViewer viewer({}, 3);
    EXPECT_EQ(viewer.title(), QString()) << "no counter such as 1/0";
    EXPECT_EQ(viewer.pager()->count(), 0);
    EXPECT_FALSE(backOn(&viewer));
    EXPECT_FALSE(forwardOn(&viewer));
    viewer.navigate(+1);
    viewer.navigate(-1);
    EXPECT_EQ(viewer.currentIndex(), 0);
}

} // namespace

} // namespace test_photo_viewer
