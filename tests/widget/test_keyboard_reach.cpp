// Controls that used to answer only the mouse, with the keyboard: Tab reaches
// each, Enter, Return and Space do what a click does, the focus mark shows
// only while it has the focus, and a screen reader sees a named button.

#include "controller/global_variables.h"
#include "generated/intl/messages_all.h"
#include "model/check.h"
#include "model/diet.h"
#include "model/training.h"
#include "model/user.h"
#include "page/home/today_card_parts.h"
#include "page/members/member_cards.h"
#include "routes/navigator.h"
#include "styles/app_theme.h"
#include "support/recording_server.h"
#include "support/video_link_recorder.h"
#include "ui/frame_support.h"
#include "widget/kit/avatar_widget.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/kit/video_player.h"
#include "widget/post/post_content_strips.h"
#include "widget/post/post_list_card.h"
#include "widget/widget_test_support.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace test_keyboard_reach {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// The video cases build their players from this id, and the still-play case compares the opened
// address with videoPageUrl of the same id, so the two must stay one constant.
constexpr const char *kVideoId = "dQw4w9WgXcQ";

// A day strip that keeps the day a tap would open.
class RecordingDays : public TrainingDayContainer {
public:
    // The strip gets no parent here; place() puts it into the page's layout, which hands it to the
    // host. The pointer must outlive the strip, and it does when it is the fixture's tapped,
    // because TearDown destroys the page first.
    RecordingDays(std::vector<TrainingDay> days, int *opened) : TrainingDayContainer(std::move(days), false), opened_(opened) {}
    // Overriding the dialog keeps the test free of a modal window and leaves the index behind as
    // proof that the tap reached the right tile.
    void showTrainingDayDialog(int index) override { *opened_ = index; }

private:
    int *opened_;
};

class RecordingMeals : public DietMealContainer {
public:
    RecordingMeals(std::vector<DietMeal> meals, int *opened) : DietMealContainer(std::move(meals)), opened_(opened) {}
    void showDietMealDialog(int index) override { *opened_ = index; }

private:
    int *opened_;
};

// Works as the two recorders above: the index lands in the fixture, so a tile that opens the wrong
// photo shows up as a wrong number.
class RecordingPhotos : public CheckImageContainer {
public:
    RecordingPhotos(QStringList urls, int *opened) : CheckImageContainer(std::move(urls)), opened_(opened) {}
    void showImageDialog(int index) override { *opened_ = index; }

private:
    int *opened_;
};

// A page in a navigator: a field, what the case builds, another field.
class ReachTest : public ::testing::Test {
public:
    void SetUp() override
    {
        intl::resetMessagesForTests();
        // The photos, avatars and video stills in the cases take their addresses from this server,
        // so each request is answered locally with a small valid PNG.
        server.setDefaultReply({.status = 200, .body = pngBytes(20, 20), .contentType = "image/png"});
        // The recorder writes into the fixture's opened list instead of starting a browser, so a
        // case can count the addresses and compare them.
        setVideoLinkOpener(std::make_unique<VideoLinkRecorder>(&opened));
        setVideoStillBase(QUrl(server.baseUrl() + QStringLiteral("/vi/")));
        setWebViewModulePath(QString());
        globalCurrentUser = User();
        globalCurrentUser.userUsername = QStringLiteral("ana");
        navigator = std::make_unique<Navigator>();
        navigator->resize(420, 800);
        host = new QWidget;
        column = new QVBoxLayout(host);
        before = new QLineEdit(host);
        before->setObjectName(QStringLiteral("before"));
        column->addWidget(before);
        // The page goes on screen with just the first field. A case adds its widgets later through
        // place(), which is why place() has to wait for another layout pass.
        navigator->push(host);
        navigator->show();
        navigator->activateWindow();
        // QApplication::focusWidget() is null while no window of the program is active, and
        // tabTo() takes null as a failure, so the navigator has to be the active window before a
        // case starts.
        QApplication::setActiveWindow(navigator.get());
    }

    void TearDown() override
    {
        // The page goes first, because its widgets may still use the opener, the still address and
        // the current user that are cleared below, and the recorders hold pointers into this
        // fixture.
        navigator.reset();
        // What the page left for later goes while the opener is still set.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setVideoLinkOpener(nullptr);
        setVideoStillBase({});
        globalCurrentUser = User();
    }

    // Puts the case's widgets on the page, then the closing field.
    void place(QWidget *widget)
    {
        column->addWidget(widget);
        // Qt's default Tab order follows the order in which widgets join the window. This field is
        // therefore made after the case's widget is in the layout, which gives before, widget,
        // after.
        after = new QLineEdit(host);
        after->setObjectName(QStringLiteral("after"));
        column->addWidget(after);
        // The stretch takes the spare height, so the widgets stay together at the top of the page
        // and are not spread over it.
        column->addStretch(1);
        // The layout shows and places the new widgets in a later pass.
        EXPECT_TRUE(waitUntil([&] {
            // Being visible is not enough: a new child can still sit at its starting position. The
            // rising y values show that the layout has really placed the three below one another.
            return widget->isVisible() && after->isVisible() && widget->y() > before->y() && after->y() > widget->y();
        })) << "the widgets show in their places";
    }

    // Tab from the first field until target or the last field has the focus.
    bool tabTo(QWidget *target)
    {
        before->setFocus(Qt::TabFocusReason);
        // The limit ends the walk if the focus circles or sticks somewhere without coming to the
        // last field. A case that puts more than eleven stops before its target would need a
        // higher one.
        for (int i = 0; i < 12; ++i) {
            QWidget *focused = QApplication::focusWidget();
            if (focused == target)
                return true;
            // The last field means that Tab has gone past the place where the target should have
            // been; no focus at all means that there is nothing left to send a key to.
            if (focused == after || !focused)
                return false;
            // The key goes to the widget that has the focus now, as the platform would deliver it,
            // so a control that swallows Tab makes the walk fail.
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        // The loop looks at the focus before each key, so where the twelfth key led is still
        // unchecked here.
        return QApplication::focusWidget() == target;
    }

    // Searches from the top-level window down, so a sheet counts wherever in that window it was
    // hung. It counts existing sheets, whether they are visible or not.
    int sheets() const { return int(navigator->window()->findChildren<DraggableSheet *>().size()); }

    RecordingServer server;
    std::vector<QUrl> opened;
    std::unique_ptr<Navigator> navigator;
    QWidget *host = nullptr;
    QVBoxLayout *column = nullptr;
    QLineEdit *before = nullptr;
    QLineEdit *after = nullptr;
    // Starts at -1 because 0 is a real answer: the photo case is done when tile 0 was opened, and
    // a start of 0 would pass before any key was pressed.
    int tapped = -1;
};

// One row describes a control for several tests. Both functions get the running fixture as an
// argument, so the rows hold no widgets or state and can be shared between tests.
struct ReachCase {
    const char *name;
    // Places the widgets and gives the one the keyboard must reach.
    std::function<QWidget *(ReachTest &)> make;
    // Whether what a click does has happened.
    std::function<bool(ReachTest &)> done;
    // The text that the accessible name must contain. A row that leaves it empty is skipped by
    // namedCases() and still takes part in the key and focus mark tests.
    QString accessibleName;
};

// Without this gtest would print the raw bytes of the struct in failure messages. It is found
// through the namespace of ReachCase, so it must stay beside it.
void PrintTo(const ReachCase &c, std::ostream *os) { *os << c.name; }

std::shared_ptr<const Post> training(const QString &title, const QString &image = {})
{
    std::vector<TrainingDay> days{TrainingDay(QStringLiteral("Pierna"), {})};
    return std::make_shared<Training>(
        Training::Args{.post = {.postTitle = title, .postImageUrl = image}, .trainingDays = days});
}

// The card is already placed on the page when it is returned, so callers can look for its children
// or tab to it at once, and they must not place it again.
PostCard *postCard(ReachTest &t, std::shared_ptr<const Post> post)
{
    auto *card = new PostCard(std::move(post), [] {}, t.host);
    t.place(card);
    return card;
}

// gtest asks for this table while it registers the parameterized tests, before a fixture exists.
// The rows must therefore not build widgets themselves; that happens when a test calls make.
const std::vector<ReachCase> &reachCases()
{
    static const std::vector<ReachCase> cases = {
        {"PostCard",
         [](ReachTest &t) -> QWidget * { return postCard(t, training(QStringLiteral("Push day"))); },
         [](ReachTest &t) {
             // The page name is checked along with the depth, so that a push of some other page
             // does not count as the card's click.
             return t.navigator->depth() == 2 && t.navigator->currentPage()->objectName() == "trainingPage";
         },
         QStringLiteral("Push day")},
        {"PostThumbnail",
         [](ReachTest &t) -> QWidget * {
             // The thumbnail is a control within a control. Its done check wants one sheet and a
             // navigator still at depth 1, so a key that falls through to the card and pushes the
             // training page fails the case.
             PostCard *card = postCard(t, training(QStringLiteral("Legs"), t.server.baseUrl() + "/featured.png"));
             return card->findChild<QWidget *>(QStringLiteral("postThumbnail"));
         },
         [](ReachTest &t) { return t.sheets() == 1 && t.navigator->depth() == 1; }, QStringLiteral("Legs")},
        {"TrainingDayTile",
         [](ReachTest &t) -> QWidget * {
             auto *days = new RecordingDays({TrainingDay(QStringLiteral("Pierna"), {}),
                                             TrainingDay(QStringLiteral("Torso"), {})},
                                            &t.tapped);
             t.place(days);
             // The second tile is the target, so Tab has to pass the first one, and the recorded
             // index must be 1. It is fetched after place() because the strip makes its tiles as
             // they come into view.
             return days->tile(1);
         },
         [](ReachTest &t) { return t.tapped == 1; }, QStringLiteral("Torso")},
        {"DietMealTile",
         [](ReachTest &t) -> QWidget * {
             auto *meals = new RecordingMeals({DietMeal(QStringLiteral("Desayuno")), DietMeal(QStringLiteral("Comida"))},
                                              &t.tapped);
             t.place(meals);
             return meals->tile(1);
         },
         [](ReachTest &t) { return t.tapped == 1; }, QStringLiteral("Comida")},
        {"CheckPhotoTile",
         [](ReachTest &t) -> QWidget * {
             auto *photos = new RecordingPhotos({t.server.baseUrl() + "/a.png", t.server.baseUrl() + "/b.png"},
                                                &t.tapped);
             t.place(photos);
             return photos->tile(0);
         },
         [](ReachTest &t) { return t.tapped == 0; }, QString()},
        {"MemberCard",
         [](ReachTest &t) -> QWidget * {
             User user;
             user.userUsername = QStringLiteral("bea");
             auto *card = new MemberGridCard(user, t.host);
             card->setFixedSize(100, 130);
             // The card is also the context object, so the connection ends with the card. The
             // value 1 merely differs from the starting -1.
             QObject::connect(card, &MemberCard::tapped, card, [&t] { t.tapped = 1; });
             t.place(card);
             return card;
         },
         [](ReachTest &t) { return t.tapped == 1; }, QStringLiteral("bea")},
        {"Avatar",
         [](ReachTest &t) -> QWidget * {
             auto *avatar = new AvatarWidget(t.server.baseUrl() + "/ana.png", QStringLiteral("ana"), t.host);
             t.place(avatar);
             return avatar;
         },
         [](ReachTest &t) { return t.sheets() == 1; }, QStringLiteral("ana")},
        {"TodayStrip",
         [](ReachTest &t) -> QWidget * {
             auto *strip = new today::TapFrame(today::TapFrame::Look::Strip, t.host);
             strip->setFixedHeight(60);
             // The tap handler is what makes the strip a control: the UntappableStrip case below
             // builds the same strip without one, and Tab must pass it by.
             strip->setOnTap([&t] { t.tapped = 1; });
             t.place(strip);
             return strip;
         },
         [](ReachTest &t) { return t.tapped == 1; }, QString()},
        {"VideoStillPlay",
         [](ReachTest &t) -> QWidget * {
             // With false the button hands the video's page address to the opener; with true, in
             // the VideoFullScreen case, it pushes a YoutubePlayerPage onto the navigator.
             auto *player = new YoutubePlayerWidget(QString::fromLatin1(kVideoId), false, t.host);
             t.place(player);
             return player->button();
         },
         [](ReachTest &t) { return t.opened.size() == 1 && t.opened[0] == videoPageUrl(QString::fromLatin1(kVideoId)); },
         QStringLiteral("Play")},
        {"VideoFullScreen",
         [](ReachTest &t) -> QWidget * {
             auto *player = new YoutubePlayerWidget(QString::fromLatin1(kVideoId), true, t.host);
             t.place(player);
             return player->button();
         },
         [](ReachTest &t) { return qobject_cast<YoutubePlayerPage *>(t.navigator->currentPage()) != nullptr; },
         QStringLiteral("Expand")},
    };
    return cases;
}

// The cases a screen reader reads by a text of their own.
std::vector<ReachCase> namedCases()
{
    std::vector<ReachCase> named;
    for (const ReachCase &c : reachCases()) {
        if (!c.accessibleName.isEmpty())
            named.push_back(c);
    }
    return named;
}

// The tests need different parameters from the same table, so each kind has a fixture class of its
// own with ReachTest underneath.
class ReachKeyTest : public ReachTest, public ::testing::WithParamInterface<std::tuple<ReachCase, Qt::Key>> {};

class ReachCaseTest : public ReachTest, public ::testing::WithParamInterface<ReachCase> {};

class ReachMarkTest : public ReachTest, public ::testing::WithParamInterface<std::tuple<ReachCase, bool>> {};

} // namespace

TEST_P(ReachKeyTest, TabReachesItAndTheKeyDoesWhatAClickDoes)
{
    const auto &[c, key] = GetParam();
    // What the key sets off may delete widgets, and a QPointer turns null then instead of
    // dangling.
    QPointer<QWidget> target = c.make(*this);
    ASSERT_TRUE(target);
    ASSERT_TRUE(tabTo(target)) << "Tab never reached it";
    // Reaching the control must not set it off by itself; without this check an action on focus
    // would look like a working key.
    EXPECT_FALSE(c.done(*this));
    QTest::keyClick(target, key);
    // A page or a sheet may appear some events after the key, so the result is polled and not read
    // at once.
    EXPECT_TRUE(waitUntil([&] { return c.done(*this); }));
}

// Ten rows with three keys give thirty tests, named like PostCardSpace. The names must be unique
// and made of letters, digits or underscores for gtest to accept them.
INSTANTIATE_TEST_SUITE_P(Table, ReachKeyTest,
                         ::testing::Combine(::testing::ValuesIn(reachCases()),
                                            ::testing::Values(Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space)),
                         [](const auto &info) {
                             const Qt::Key key = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param).name) +
                                    (key == Qt::Key_Space ? "Space" : key == Qt::Key_Enter ? "Enter" : "Return");
                         });

// The mark's pixels in the widget's picture, in the light and dark themes.
TEST_P(ReachMarkTest, TheFocusMarkShowsOnlyWhileItHasTheFocus)
{
    const auto &[c, dark] = GetParam();
    // The theme is set before the widget is made, so both the picture and the mark colour read
    // below belong to the same theme.
    applyTheme(dark ? darkTheme() : lightTheme());
    QPointer<QWidget> target = c.make(*this);
    ASSERT_TRUE(target);
    // The mask drops the alpha byte, so that 0xFF3366CC and 0x003366CC compare as the same colour.
    // The pixels below are masked in the same way.
    const QRgb mark = currentTheme().focusMarkColor.rgb() & 0xFFFFFF;
    const auto markPixels = [&] {
        const QImage shown = target->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int count = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                count += (shown.pixel(x, y) & 0xFFFFFF) == mark ? 1 : 0;
        return count;
    };
    // The widget may use the mark's colour elsewhere, so the test looks at the difference: 5 such
    // pixels before and 70 with the focus make 65, which passes the limit of 60.
    const int unfocused = markPixels();
    ASSERT_TRUE(tabTo(target));
    const int focused = markPixels();
    before->setFocus(Qt::TabFocusReason);
    const int left = markPixels();
    applyTheme(lightTheme());
    EXPECT_GT(focused - unfocused, 60) << "a ring around it";
    EXPECT_EQ(left, unfocused) << "gone with the focus";
}

INSTANTIATE_TEST_SUITE_P(Table, ReachMarkTest, ::testing::Combine(::testing::ValuesIn(reachCases()), ::testing::Bool()),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Dark" : "Light");
                         });

TEST_P(ReachCaseTest, AScreenReaderSeesANamedButtonThatPressesIt)
{
    const ReachCase &c = GetParam();
    QPointer<QWidget> target = c.make(*this);
    ASSERT_TRUE(target);
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(target);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->role(), QAccessible::Button);
    // The name has to contain the text, not equal it, so a control may announce more than its
    // title.
    EXPECT_TRUE(button->text(QAccessible::Name).contains(c.accessibleName)) << button->text(QAccessible::Name).toStdString();
    ASSERT_NE(button->actionInterface(), nullptr);
    ASSERT_TRUE(button->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // The press goes through the accessibility interface without Tab or focus, so this path must
    // work for a control that was never focused.
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(waitUntil([&] { return c.done(*this); }));
}

INSTANTIATE_TEST_SUITE_P(Table, ReachCaseTest, ::testing::ValuesIn(namedCases()),
                         [](const auto &info) { return std::string(info.param.name); });

struct UnreachableCase {
    const char *name;
    std::function<QWidget *(ReachTest &)> make;
};

void PrintTo(const UnreachableCase &c, std::ostream *os) { *os << c.name; }

class UnreachableTest : public ReachTest, public ::testing::WithParamInterface<UnreachableCase> {};

// What a click would not act on takes no Tab stop either.
TEST_P(UnreachableTest, TabPassesOverWhatHasNothingToDo)
{
    QPointer<QWidget> widget = GetParam().make(*this);
    ASSERT_TRUE(widget);
    EXPECT_FALSE(tabTo(widget));
    // tabTo() also returns false when the focus is lost or the key limit is reached. Ending on the
    // last field shows that Tab really went past the widget.
    EXPECT_EQ(QApplication::focusWidget(), after);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnreachableTest,
    ::testing::Values(
        UnreachableCase{"AvatarSilhouette",
                        [](ReachTest &t) -> QWidget * {
                            auto *avatar = new AvatarWidget(QString(), QStringLiteral("ana"), t.host);
                            t.place(avatar);
                            return avatar;
                        }},
        UnreachableCase{"StoredCheckPhoto",
                        [](ReachTest &t) -> QWidget * {
                            auto *photos = new RecordingPhotos({QStringLiteral("c3RvcmVk")}, &t.tapped);
                            t.place(photos);
                            return photos->tile(0);
                        }},
        UnreachableCase{"UntappableStrip",
                        [](ReachTest &t) -> QWidget * {
                            auto *strip = new today::TapFrame(today::TapFrame::Look::Strip, t.host);
                            strip->setFixedHeight(60);
                            t.place(strip);
                            return strip;
                        }},
        UnreachableCase{"NoVideo", [](ReachTest &t) -> QWidget * {
                            // The player itself is the target here, where the video rows above ask
                            // for its button().
                            auto *player = new YoutubePlayerWidget(QStringLiteral("not a video"), false, t.host);
                            t.place(player);
                            return player;
                        }}),
    [](const auto &info) { return std::string(info.param.name); });

// The tiles of a long strip are made as they come into view; Tab still goes
// through all of them in order, bringing each into view.
TEST_F(ReachTest, TabWalksALongStripInOrderAndScrollsEachTileIntoView)
{
    std::vector<TrainingDay> week;
    for (int i = 0; i < 9; ++i)
        week.push_back(TrainingDay(QStringLiteral("Día %1").arg(i + 1), {}));
    auto *days = new RecordingDays(week, &tapped);
    place(days);
    // A precondition: if all nine tiles were made at once, the walk below would prove nothing
    // about tiles made on the way.
    ASSERT_LT(days->madeCount(), 9) << "the strip is longer than the window";
    // A scroll to the end with the mouse wheel makes the last tiles first.
    days->horizontalScrollBar()->setValue(days->horizontalScrollBar()->maximum());
    // Suppose three tiles fit: 0 to 2 exist first, then 6 to 8, and 3 to 5 come last. A Tab order
    // that followed their making would jump from 2 to 6, which the walk below would catch.
    days->horizontalScrollBar()->setValue(0);

    before->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 9; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The tile is asked for after the key, since moving the focus there may be what brings it
        // into being.
        QWidget *tile = days->tile(i);
        ASSERT_NE(tile, nullptr) << i;
        ASSERT_EQ(QApplication::focusWidget(), tile) << "tile " << i;
        // The tile's corner is translated into viewport coordinates, so contains() demands the
        // whole tile in view and not just an edge of it.
        const QRect shown(tile->mapTo(days->viewport(), QPoint(0, 0)), tile->size());
        EXPECT_TRUE(days->viewport()->rect().contains(shown)) << "tile " << i << " in view";
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after) << "the strip itself is no stop";
    // Going backwards has to enter the strip at its last tile, which also shows that the order is
    // linked in both directions.
    QTest::keyClick(after, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), days->tile(8));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(tapped, 8);
}

} // namespace test_keyboard_reach

// Tab goes along a Today card's controls as they read: back, the action,
// forward.
TEST(TodayCardKeys, TabGoesBackActionForward)
{
    using namespace trevalo;
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    today::PlanCard parts = today::planCard(QStringLiteral("card"), QStringLiteral("day"), QString(),
                                            QStringLiteral("Training"), QStringLiteral("Strength"), QString());
    column->addWidget(parts.card);
    window.show();
    window.activateWindow();
    // This test has no navigator fixture, so it waits for the window to become active itself;
    // before that the focus checks would see null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 20000));
    parts.prev->setFocus(Qt::TabFocusReason);
    QTest::keyClick(parts.prev, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), parts.main);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), parts.next);
}

