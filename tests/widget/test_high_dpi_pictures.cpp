// Pictures at the screen's pixel density. The HighDpiPictures cases hold at
// any scale; HighDpiScales runs them again in a child process of this test
// program with QT_SCALE_FACTOR set, as on a 1.5x or 2x screen.

#include "controller/global_variables.h"
#include "page/exercises/exercise_page.h"
#include "page/foods/food_list_page.h"
#include "page/foods/food_page.h"
#include "page/login/login_page.h"
#include "support/catalogue_page_fixture.h"
#include "widget/kit/catalogue_view.h"
#include "widget/kit/picture_info_card.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QProcess>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace test_high_dpi_pictures {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

const QRgb kRed = qRgb(255, 0, 0);

// The runs of rows [first, last] in column x, between top and bottom, whose
// pixel is exactly `color`.
std::vector<std::pair<int, int>> runsOf(const QImage &image, int x, int top, int bottom, QRgb color)
{
    std::vector<std::pair<int, int>> runs;
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y) {
        if (image.pixel(x, y) != color)
            continue;
        if (!runs.empty() && runs.back().second == y - 1)
            runs.back().second = y;
        else
            runs.emplace_back(y, y);
    }
    return runs;
}

// How many pixels of `part` that are opaque in `ideal` differ from it by more
// than a little in some channel, with ideal's corner at `at` in `part`.
int differingPixels(const QImage &part, const QImage &ideal, QPoint at)
{
    int differing = 0;
    for (int y = 0; y < ideal.height(); ++y) {
        for (int x = 0; x < ideal.width(); ++x) {
            const QRgb want = ideal.pixel(x, y);
            if (qAlpha(want) != 255)
                continue;
            const QPoint p = at + QPoint(x, y);
            if (!part.rect().contains(p)) {
                ++differing;
                continue;
            }
            const QRgb got = part.pixel(p);
            if (std::abs(qRed(got) - qRed(want)) > 16 || std::abs(qGreen(got) - qGreen(want)) > 16 ||
                std::abs(qBlue(got) - qBlue(want)) > 16)
                ++differing;
        }
    }
    return differing;
}

class HighDpiPictures : public CataloguePageFixture<FoodListPage> {
protected:
    void SetUp() override { showNavigator(); }
    void TearDown() override
    {
        closeNavigator();
        globalListFoods.clear();
    }
};

TEST_F(HighDpiPictures, CataloguePicturesAreCopiedWholeOntoDevicePixelsWithoutSeams)
{
    for (int id = 1; id <= 8; ++id) {
        Food food = Food::empty();
        food.id = id;
        food.title = QStringLiteral("Alimento %1").arg(id);
        food.alimentoTipoDeAlimento = QStringLiteral("Otros");
        food.featuredImage = QStringLiteral("http://127.0.0.1:9/food%1.jpg").arg(id);
        globalListFoods.push_back(food);
    }
    auto *page = new FoodListPage(false, false);
    page->model()->setPictureFetch([](QString) -> QCoro::Task<QImage> {
        QImage red(240, 240, QImage::Format_RGB32);
        red.fill(kRed);
        co_return red;
    });
    navigator->push(page);
    CatalogueView *view = page->view();
    ASSERT_TRUE(waitUntil([&] {
        return view->model()->rowCount() == 8 &&
               page->model()->picture(0).state == CardPicture::State::Loaded &&
               page->model()->picture(view->columns()).state == CardPicture::State::Loaded;
    }));
    // The view lays its cells out later than the model fills.
    ASSERT_TRUE(waitUntil([&] {
        const QRect first = view->visualRect(view->model()->index(0, 0));
        const QRect second = view->visualRect(view->model()->index(view->columns(), 0));
        return !first.isEmpty() && !second.isEmpty() && second.top() > first.top();
    }));

    const QPixmap grabbed = view->viewport()->grab();
    const qreal ratio = view->devicePixelRatioF();
    EXPECT_EQ(grabbed.devicePixelRatio(), ratio);
    const QImage shown = grabbed.toImage().convertToFormat(QImage::Format_RGB32);
    // A card of the first row and one of the second: their tops lie on
    // different fractions of a device pixel at 1.5x.
    for (const int row : {0, view->columns()}) {
        const QRectF card = CatalogueView::cardRect(view->visualRect(view->model()->index(row, 0)));
        const int x = int(card.center().x() * ratio);
        const auto runs = runsOf(shown, x, int(card.top() * ratio), int(card.bottom() * ratio), kRed);
        ASSERT_EQ(runs.size(), 1u) << "row " << row << ": the picture is crossed by other colours";
        // Taller than one strip of the copy, so a joint lies inside.
        EXPECT_GT(runs.front().second - runs.front().first + 1, 64) << "row " << row;
    }
}

// The stand-in backend's pictures on the detail pages: at any window width
// the picture's box, which the picture covers, needs no more device pixels
// than the picture has, and the picture is true colour.
TEST_F(HighDpiPictures, DetailPagePicturesHaveAPixelForEveryDevicePixel)
{
    struct Case {
        const char *file;
        std::function<std::unique_ptr<QWidget>()> open;
        std::function<PictureInfoCard *(QWidget *)> card;
    };
    const Case cases[] = {
        {"food-fish.png",
         [] {
             Food food = Food::empty();
             food.id = 1;
             food.title = QStringLiteral("Salmón");
             return std::make_unique<FoodPage>(std::vector<Food>{food}, 0);
         },
         [](QWidget *page) {
             auto *foods = static_cast<FoodPage *>(page);
             return foods->view(foods->currentIndex())->pictureBlock();
         }},
        {"exercise-chest.png",
         [] {
             Exercise exercise = Exercise::empty();
             exercise.postId = 1;
             exercise.postTitle = QStringLiteral("Press de banca");
             return std::make_unique<ExercisePage>(std::vector<Exercise>{exercise}, 0);
         },
         [](QWidget *page) {
             auto *exercises = static_cast<ExercisePage *>(page);
             return exercises->view(exercises->currentIndex())->pictureBlock();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        QImageReader reader(QStringLiteral(TREVALO_SOURCE_DIR "/server/seed/pictures/") + QLatin1String(c.file));
        const QImage source = reader.read();
        ASSERT_FALSE(source.isNull()) << reader.errorString().toStdString();
        EXPECT_TRUE(source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32)
            << "a palette picture: " << source.format();
        const std::unique_ptr<QWidget> page = c.open();
        // Narrow, the widest single column, and two columns.
        for (const int width : {420, 700, 800, 824, 830, 1000, 1400}) {
            page->resize(width, 900);
            page->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get(), 20000));
            QCoreApplication::sendPostedEvents();
            const QWidget *picture = c.card(page.get())->picture();
            const qreal ratio = picture->devicePixelRatioF();
            const QSize box = picture->size();
            EXPECT_LE(std::max(box.width(), box.height()) * ratio, std::min(source.width(), source.height()))
                << width << " wide at " << ratio << "x: a box of " << box.width() << " by " << box.height();
        }
    }
}

TEST_F(HighDpiPictures, TheSignInLogoHasAPixelOfItsOwnForEveryDevicePixel)
{
    auto *page = new LoginPage;
    navigator->resize(420, 900);
    navigator->push(page);
    QWidget *logo = page->findChild<QWidget *>(QStringLiteral("authLogo"));
    ASSERT_NE(logo, nullptr);
    ASSERT_TRUE(waitUntil([&] { return logo->isVisible() && logo->width() >= 200; }));

    const qreal ratio = logo->devicePixelRatioF();
    const QImage shown = logo->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The logo 200 pixels wide, scaled once from its source to the device's pixels.
    const QImage source(QStringLiteral(":/assets/logo.png"));
    const QImage ideal = source.scaled((QSizeF(200, 200) * ratio).toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_ARGB32);
    const QPoint centred((shown.width() - ideal.width()) / 2, (shown.height() - ideal.height()) / 2);
    int best = ideal.width() * ideal.height();
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            best = std::min(best, differingPixels(shown, ideal, centred + QPoint(dx, dy)));
    EXPECT_LE(best, ideal.width() * ideal.height() / 1000) << "at " << ratio << "x";
}

// ---- the same at the scales of high-density screens ----

class HighDpiScales : public ::testing::TestWithParam<const char *> {};

TEST_P(HighDpiScales, PicturesAreDrawnAtTheScreensPixelRatio)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(GetParam()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=HighDpiPictures.*")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString out = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    for (const char *name : {"CataloguePicturesAreCopiedWholeOntoDevicePixelsWithoutSeams",
                             "DetailPagePicturesHaveAPixelForEveryDevicePixel",
                             "TheSignInLogoHasAPixelOfItsOwnForEveryDevicePixel"})
        EXPECT_TRUE(out.contains(QStringLiteral("[       OK ] HighDpiPictures.") + QLatin1String(name)))
            << name << "\n" << out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Scales, HighDpiScales, ::testing::Values("1.5", "2"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param[0] == '2' ? "Double" : "OneAndAHalf");
                         });

} // namespace

} // namespace test_high_dpi_pictures
