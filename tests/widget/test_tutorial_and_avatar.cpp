/*
 * Checks the video player, the draggable sheet that shows a tutorial text with its video, and the
 * avatar, using real widgets and simulated input. The sheet fixture puts a recorder in place of
 * the video link opener, so playing a video just leaves an address in a list. A closed sheet
 * deletes itself, which the tests follow through a QPointer. Avatar pictures come from a local
 * server whose request list shows what was fetched. The last suite paints widgets into images and
 * compares them with the avatar's silhouette, so the theme has to be set before the widgets are
 * made.
 */
#include "page/exercises/lifted_weights_ranking.h"
#include "routes/navigator.h"
#include "styles/app_theme.h"
#include "widget/kit/avatar_widget.h"
#include "widget/kit/display_support.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/kit/video_player.h"
#include "widget/post/tutorial_widget.h"

#include "generated/intl/messages_all.h"
#include "generated/l10n.h"
#include "support/recording_server.h"
#include "support/video_link_recorder.h"
#include "widget/widget_test_support.h"

#include <QKeyEvent>
#include <QPointer>
#include <QToolButton>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace test_tutorial_and_avatar {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

class SheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        intl::resetMessagesForTests();
        // The recorder holds a pointer to opened, so TearDown has to remove it before the fixture
        // and its vector are destroyed.
        setVideoLinkOpener(std::make_unique<VideoLinkRecorder>(&opened));
        // Stills are fetched from nowhere here: the players show their frame.
        setVideoStillBase(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(RecordingServer::closedPort())));
        // The sheet tests count on this size: 90 % of 1000 is the panel height of 900 they expect,
        // and the panel then starts at y = 100.
        window.resize(800, 1000);
        window.show();
        page = new QWidget(&window);
        page->setGeometry(window.rect());
    }
    void TearDown() override
    {
        setVideoLinkOpener(nullptr);
        setVideoStillBase({});
    }

    // Runs the event loop until the sheet has deleted itself.
    static bool gone(const QPointer<DraggableSheet> &sheet)
    {
        // The QPointer turns null on destruction, so a sheet that is merely hidden does not count
        // as gone.
        return waitUntil([&] { return sheet.isNull(); });
    }

    std::vector<QUrl> opened;
    QWidget window;
    // The page that sheets are opened from. It fills window, which owns it.
    QWidget *page = nullptr;
};

} // namespace

TEST(EmbeddedPlayer, SettingsAndAddresses)
{
    // These settings reappear in the address below: autoPlay as autoplay=1, startSeconds as
    // start=0, quality as vq=hd720. endSeconds is unset, and the address has no parameter for an
    // end.
    const EmbeddedPlayerSettings &s = embeddedPlayerSettings();
    EXPECT_EQ(s.aspectWidth, 16);
    EXPECT_EQ(s.aspectHeight, 9);
    EXPECT_TRUE(s.autoPlay);
    EXPECT_EQ(s.hideControlsAfterMs, 3000);
    EXPECT_TRUE(s.progressBarWhileHidden);
    EXPECT_TRUE(s.captions);
    EXPECT_EQ(s.captionLanguage, "en");
    EXPECT_EQ(s.startSeconds, 0);
    EXPECT_FALSE(s.endSeconds.has_value());
    EXPECT_EQ(s.quality, "hd720");
    EXPECT_FALSE(s.loop);

    // Compared as one string, so the order of the parameters counts too. The origin is the host
    // page's address without its path, percent-encoded so that its colon and slashes stay inside
    // one value.
    EXPECT_EQ(embeddedPlayerUrl("dQw4w9WgXcQ").toString(QUrl::FullyEncoded),
              "https://www.youtube.com/embed/dQw4w9WgXcQ?autoplay=1&controls=1&cc_load_policy=1&cc_lang_pref=en"
              "&start=0&loop=0&vq=hd720&playsinline=1&enablejsapi=1&origin=" +
                  QUrl::toPercentEncoding(playerHostUrl().adjusted(QUrl::RemovePath).toString()));
    EXPECT_EQ(videoPageUrl("a_B-9").toString(QUrl::FullyEncoded), "https://www.youtube.com/watch?v=a_B-9");

    // An id from data stays one path segment or one query value.
    const QString hostile = QStringLiteral("x/../../evil?autoplay=0&y#z");
    // With / as %2F the dots are no steps up the path, with ? as %3F the id's own autoplay=0 stays
    // out of the query, where autoplay remains 1, and with # as %23 the fragment stays empty.
    const QUrl embed = embeddedPlayerUrl(hostile);
    EXPECT_EQ(embed.host(), "www.youtube.com");
    EXPECT_EQ(embed.path(QUrl::FullyEncoded), "/embed/x%2F..%2F..%2Fevil%3Fautoplay%3D0%26y%23z");
    EXPECT_EQ(QUrlQuery(embed).queryItemValue("autoplay"), "1");
    EXPECT_TRUE(embed.fragment().isEmpty());
    const QUrl page = videoPageUrl(hostile);
    EXPECT_EQ(page.host(), "www.youtube.com");
    // FullyDecoded gives back the id as it was passed in, where the default form may leave some
    // characters encoded. A single query item shows that the & in the id did not start a second
    // one.
    EXPECT_EQ(QUrlQuery(page).queryItemValue("v", QUrl::FullyDecoded), hostile);
    EXPECT_EQ(QUrlQuery(page).queryItems().size(), 1);
}

TEST_F(SheetTest, ExpandablePlayerPushesTheFullPageAboveItsSheet)
{
    Navigator navigator;
    navigator.resize(800, 1000);
    navigator.show();
    // The first page on the navigator: depth 1 means that it is on top, depth 2 that the full
    // player page lies above it.
    auto *below = new QWidget;
    navigator.push(below);
    QPointer<DraggableSheet> sheet = showTutorialWidget(below, "Step one", "abc123");
    ASSERT_TRUE(sheet);
    YoutubePlayerWidget *player = sheet->findChild<YoutubePlayerWidget *>();
    ASSERT_NE(player, nullptr);
    // The button's place follows from the player's size, which is known only after the sheet has
    // been laid out.
    ASSERT_TRUE(waitUntil([&] { return player->width() > 0; }));
    // At 16 to 9, a width of 320 gives 320 * 9 / 16 = 180.
    EXPECT_EQ(player->heightForWidth(320), 180);
    const QRectF button = player->fullScreenButtonRect();
    EXPECT_EQ(button.size(), QSizeF(38, 38));
    // QRectF::bottomRight() is the true corner, unlike QRect's, so the button ends one pixel short
    // of the player's right and bottom edges.
    EXPECT_EQ(button.bottomRight(), QPointF(player->width() - 1, player->height() - 1));

    // The button (or a tap on the box) pushes the full page; the sheet waits
    // hidden and comes back with the page below.
    for (const QPointF at : {button.center(), QPointF(player->rect().center())}) {
        // The second round also shows that the sheet's player still works after the full page has
        // been opened and left once.
        click(player, at);
        ASSERT_TRUE(waitUntil([&] { return navigator.depth() == 2; }));
        auto *full = qobject_cast<YoutubePlayerPage *>(navigator.currentPage());
        ASSERT_NE(full, nullptr);
        EXPECT_EQ(full->player()->videoId(), "abc123");
        // The full page has a player of its own with the same video; the one in the sheet is not
        // moved over.
        EXPECT_NE(full->player(), player);
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_TRUE(opened.empty()) << "nothing plays before the full page's player is tapped";
        click(full->player(), QPointF(full->player()->rect().center()));
        // Checked without waiting, so the tap has to reach the link opener directly. The list is
        // emptied afterwards because the next round again expects it to be empty before its tap.
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], videoPageUrl("abc123"));
        opened.clear();
        full->backButton()->click();
        // The sheet is tested for null before it is used: had it been deleted rather than hidden,
        // the QPointer would be empty and the wait would fail instead of crashing.
        ASSERT_TRUE(waitUntil([&] { return navigator.depth() == 1 && sheet && sheet->isVisible(); }));
    }

    // Built as not expandable, the player has no full screen button, which shows as an empty
    // rectangle.
    YoutubePlayerWidget plain("abc123", false);
    EXPECT_TRUE(plain.fullScreenButtonRect().isEmpty());
}

TEST_F(SheetTest, TutorialShowsTheTextAndTheVideoOnlyWithAnId)
{
    QPointer<DraggableSheet> withVideo = showTutorialWidget(page, "Step one\nStep two", "vid42");
    ASSERT_TRUE(withVideo);
    // The sheet is handed page but becomes a child of the window around it, so it can cover the
    // window and not just the page.
    EXPECT_EQ(withVideo->parentWidget(), &window);
    auto *panel = qobject_cast<TitledSheetPanel *>(withVideo->panel());
    ASSERT_NE(panel, nullptr);
    // Compared with the localised string and then with the literal words, since the first check
    // alone would pass with a wrong text in the message table.
    EXPECT_EQ(panel->titleText()->text(), S::current().tutorialTitle());
    EXPECT_EQ(panel->titleText()->text(), "Instructions");
    auto *text = panel->findChild<SchemeText *>("tutorialText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "Step one\nStep two");
    const auto players = panel->findChildren<YoutubePlayerWidget *>();
    ASSERT_EQ(players.size(), 1);
    EXPECT_EQ(players[0]->videoId(), "vid42");
    EXPECT_TRUE(players[0]->isExpandable());
    withVideo->dismiss();
    EXPECT_TRUE(gone(withVideo));

    // An empty id must leave out the player altogether, not show one without a video.
    QPointer<DraggableSheet> textOnly = showTutorialWidget(page, "Only text", "");
    ASSERT_TRUE(textOnly);
    EXPECT_TRUE(textOnly->findChildren<YoutubePlayerWidget *>().isEmpty());
    textOnly->dismiss();
    EXPECT_TRUE(gone(textOnly));
}

TEST_F(SheetTest, SheetOpensAtNinetyPercentAndCloses)
{
    QPointer<DraggableSheet> sheet = showTutorialWidget(page, "Text", "");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->geometry(), window.rect());
    EXPECT_DOUBLE_EQ(sheet->fraction(), 0.9);
    EXPECT_EQ(sheet->panel()->height(), 900);
    EXPECT_EQ(sheet->panel()->geometry().bottom(), window.rect().bottom());
    EXPECT_LE(sheet->panel()->width(), 640);
    EXPECT_EQ(sheet->panel()->geometry().center().x(), window.rect().center().x());

    // The window grows: the sheet follows.
    window.resize(800, 600);
    // Checked with no wait in between, so the sheet has to follow within the resize itself. 90 %
    // of the new height of 600 is 540.
    EXPECT_EQ(sheet->geometry(), window.rect());
    EXPECT_EQ(sheet->panel()->height(), 540);

    // Dragging the handle: never above 90 %, down to 50 % it stays open.
    auto *panel = qobject_cast<TitledSheetPanel *>(sheet->panel());
    QWidget *handle = panel->dragHandle();
    const QPointF grip = handle->rect().center();
    // Both moves count from this press and not from each other: 200 up is held at 0.9, and 180
    // down then gives 0.9 - 180 / 600 = 0.6. Adding up the steps would give 380 down and a much
    // lower sheet.
    press(handle, grip);
    move(handle, grip - QPointF(0, 200));
    EXPECT_DOUBLE_EQ(sheet->fraction(), 0.9);
    move(handle, grip + QPointF(0, 180)); // 30 % of 600 down
    EXPECT_NEAR(sheet->fraction(), 0.6, 1e-9);
    release(handle, grip + QPointF(0, 180));
    // Closing takes effect later, through the event loop, so the loop has to run for a while
    // before the sheet can be said to have stayed.
    nothingHappensFor(100);
    ASSERT_FALSE(sheet.isNull()) << "above 50 % it stays";
    EXPECT_NEAR(sheet->fraction(), 0.6, 1e-9);

    // Below 50 % it closes.
    press(handle, grip);
    // The sheet starts from 0.6 this time; 120 of 600 pixels take off 0.2 and leave 0.4, which is
    // under the limit of 0.5.
    move(handle, grip + QPointF(0, 120));
    release(handle, grip + QPointF(0, 120));
    EXPECT_TRUE(gone(sheet));
}

TEST_F(SheetTest, CloseButtonBackdropAndEscapeClose)
{
    QPointer<DraggableSheet> byButton = showTutorialWidget(page, "Text", "");
    auto *close = qobject_cast<QToolButton *>(qobject_cast<TitledSheetPanel *>(byButton->panel())->closeButton());
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_TRUE(gone(byButton));

    QPointer<DraggableSheet> byBackdrop = showTutorialWidget(page, "Text", "");
    // The panel covers the lower 900 of 1000 pixels, so y = 20 hits the backdrop, while y = 900 in
    // the next part lies well inside the panel.
    click(byBackdrop, QPointF(400, 20)); // above the panel
    EXPECT_TRUE(gone(byBackdrop));

    QPointer<DraggableSheet> inside = showTutorialWidget(page, "Text", "");
    click(inside, QPointF(400, 900)); // on the panel
    nothingHappensFor(100);
    ASSERT_FALSE(inside.isNull()) << "a click on the panel closes nothing";

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the sheet, so the result does not depend on which window has the keyboard
    // focus.
    QCoreApplication::sendEvent(inside, &escape);
    EXPECT_TRUE(gone(inside));
}

TEST_F(SheetTest, AvatarNeedsAnAddressAndATitle)
{
    RecordingServer server;
    server.setDefaultReply({.body = pngBytes(60, 30, Qt::green), .contentType = "image/png"});
    const QString address = server.baseUrl() + "/avatar.png";

    // An avatar shows a picture only with both a title and a web address. The file and ftp rows
    // have a title, so there the scheme alone must lead to the silhouette.
    struct Case {
        QString url, title;
        bool silhouette;
    } cases[] = {
        {address, "Ana", false},
        {address, "", true},
        {"", "Ana", true},
        {"", "", true},
        {"file:///etc/hostname", "Ana", true},
        {"ftp://127.0.0.1/a.png", "Ana", true},
    };
    for (const Case &c : cases) {
        AvatarWidget avatar(c.url, c.title, page);
        EXPECT_EQ(avatar.showsSilhouette(), c.silhouette) << c.url.toStdString() << " / " << c.title.toStdString();
        if (c.silhouette) {
            EXPECT_EQ(avatar.height(), 100);
            // The silhouette must not open a sheet. Looking at once is enough, because a tap on a
            // real avatar opens its sheet within the click, as the next test relies on.
            click(&avatar, QPointF(avatar.rect().center()));
            EXPECT_TRUE(window.findChildren<DraggableSheet *>().isEmpty());
        } else {
            EXPECT_EQ(avatar.size(), QSize(100, 100));
        }
    }
    // Only the one real avatar was fetched.
    EXPECT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
}

TEST_F(SheetTest, AvatarTapOpensTheEnlargedPicture)
{
    RecordingServer server;
    server.setDefaultReply({.body = pngBytes(60, 30, Qt::green), .contentType = "image/png"});
    const QString address = server.baseUrl() + "/avatar.png";

    // The title carries markup, so that the sheet's title can be checked for showing the tags as
    // they are.
    AvatarWidget avatar(address, "Ana <b>López</b>", page);
    int fetched = 0;
    // Connecting after the constructor is still in time: the reply can be handled only when the
    // event loop runs, which is in the wait below.
    QObject::connect(&avatar, &AvatarWidget::fetchFinished, [&] { ++fetched; });
    ASSERT_TRUE(waitUntil([&] { return fetched == 1; }));
    // The picture keeps the 60 by 30 of the served file; it is not cut to the avatar's square.
    EXPECT_EQ(avatar.picture().size(), QSize(60, 30));

    // Never through the disk cache: a second avatar asks again.
    AvatarWidget again(address, "Ana", page);
    EXPECT_TRUE(waitUntil([&] { return server.requests().size() == 2; }));

    click(&avatar, QPointF(50, 50));
    const auto sheets = window.findChildren<DraggableSheet *>();
    ASSERT_EQ(sheets.size(), 1);
    auto *panel = qobject_cast<TitledSheetPanel *>(sheets[0]->panel());
    ASSERT_NE(panel, nullptr);
    EXPECT_LE(panel->width(), 600);
    // The name is plain text.
    EXPECT_EQ(panel->titleText()->text(), "Ana <b>López</b>");
    auto *picture = panel->findChild<FittedPicture *>();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->picture().size(), QSize(60, 30));
    // Half the picture's width gives half its height, 30 * 30 / 60 = 15. At 500 the height stays
    // at the picture's own 30.
    EXPECT_EQ(picture->heightForWidth(30), 15);  // scaled down to the width
    EXPECT_EQ(picture->heightForWidth(500), 30); // never enlarged
}

namespace {

// What a widget paints, on a transparent ground, cut to its painted part and
// brought to one size.
QImage paintedShape(QWidget &widget, QSize to)
{
    // On a transparent ground, a pixel with some alpha is one the widget painted. The empty render
    // flags matter: the default ones would also draw the window background and so make the whole
    // area count as painted.
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    QRect painted;
    // Uniting single pixels gives the smallest box around all that was painted; the gaps inside
    // that box stay transparent.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                painted |= QRect(x, y, 1, 1);
    if (painted.isEmpty())
        return QImage(to, QImage::Format_ARGB32_Premultiplied);
    // Cropping and stretching bring shapes from places of different sizes onto one grid. The
    // aspect ratio is given up for the reference and the tested place alike, so proportions are
    // not compared.
    return image.copy(painted)
        .scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

// Mean difference per channel (0 to 255) of two images of one size.
double meanDifference(const QImage &a, const QImage &b)
{
    // Reads b at the coordinates of a, so both must have the same size. Alpha counts as a fourth
    // channel, hence the 4 in the divisor: one pixel that differs by 40 in red alone gives 40 / 4
    // = 10.
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) +
                   std::abs(qAlpha(p) - qAlpha(q));
        }
    return sum / (4.0 * a.width() * a.height());
}

// Holds a function that makes the widget instead of the widget itself, because GoogleTest builds
// the parameters when it registers the tests, before the test body has applied its theme.
struct PlaceholderCase {
    const char *name;
    bool dark;
    std::function<std::unique_ptr<QWidget>()> make;
};

class MissingUserPictureTest : public ::testing::TestWithParam<PlaceholderCase> {
protected:
    // The theme is set for the whole process, so the cases that switch to light must not leave it
    // behind; dark is put back after each one.
    void TearDown() override { applyTheme(darkTheme()); }
};

TEST_P(MissingUserPictureTest, EveryPlaceWithoutAPictureShowsTheSameSilhouette)
{
    // Applied before either widget is made, so that the reference and the tested place are drawn
    // under the same theme.
    applyTheme(GetParam().dark ? darkTheme() : lightTheme());
    AvatarWidget reference(QString(), QStringLiteral("Ana"));
    // The comparison means nothing unless the reference really is the silhouette, so the test
    // stops here if it is not.
    ASSERT_TRUE(reference.showsSilhouette());
    const QSize size(24, 40);
    const QImage expected = paintedShape(reference, size);

    std::unique_ptr<QWidget> place = GetParam().make();
    const QImage shown = paintedShape(*place, size);
    // 12 of 255 is a little under 5 %. Some difference is to be expected, since scaling from
    // unequal sizes smooths the edges differently.
    EXPECT_LT(meanDifference(shown, expected), 12.0);
}

// The cases reach the silhouette by different ways: no address, an ftp address that is not
// fetched, and a web address without a title. The ranking without an address runs in both themes.
// The lambda at the end turns each name into the last part of the test's name.
INSTANTIATE_TEST_SUITE_P(
    Places, MissingUserPictureTest,
    ::testing::Values(
        PlaceholderCase{"RankingWithoutAddressLight", false, [] { return std::make_unique<RankingAvatar>(QString()); }},
        PlaceholderCase{"RankingWithoutAddressDark", true, [] { return std::make_unique<RankingAvatar>(QString()); }},
        PlaceholderCase{"RankingWithAnAddressNeverFetched", false,
                        [] { return std::make_unique<RankingAvatar>(QStringLiteral("ftp://127.0.0.1/a.png")); }},
        PlaceholderCase{"AvatarWithoutTitleDark", true,
                        [] { return std::make_unique<AvatarWidget>(QStringLiteral("http://127.0.0.1:1/a.png"), QString()); }}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace test_tutorial_and_avatar
