// The pager: moves by call, key and mouse drag, clamping, pages made on
// demand, and the empty state.

#include "widget/widget_test_support.h"
#include "widget/kit/pager.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace test_pager {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

class PagerTest : public ::testing::Test {
protected:
    // The size matters to the drag tests, whose distances are read against a width of 400. The
    // pager is not shown yet, so tests can fill it and set it up first.
    void SetUp() override
    {
        pager = std::make_unique<Pager>();
        pager->resize(400, 300);
    }

    // Numbers start at 0 on each call, whatever the pager already holds: after one page added by
    // hand, label "0" sits at index 1.
    void addPages(int n)
    {
        for (int i = 0; i < n; ++i) {
            auto *page = new QLabel(QString::number(i));
            page->setObjectName(QStringLiteral("page%1").arg(i));
            pager->addWidget(page);
        }
    }

    void showPager() { pager->show(); }

    // The qualified name is needed because this method hides the free function of the same name.
    void drag(QPoint from, QPoint to) { trevalo::testing::drag(pager.get(), from, to); }

    // Goes straight to the pager, so it works without focus or an active window.
    void key(Qt::Key k)
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(pager.get(), &press);
    }

    // Until the strip is at rest.
    void waitForRest()
    {
        // A failed assertion leaves just this helper; the calling test goes on with its own
        // checks.
        ASSERT_TRUE(waitUntil([&] { return !pager->isSliding(); }));
    }

    std::unique_ptr<Pager> pager;
};

// `target` may lie outside the four pages; `expected` is the index after clamping.
struct MoveCase {
    const char *name;
    int start;
    int target;
    int expected;
};

class PagerMoveTest : public PagerTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(PagerMoveTest, LandsOnTheClampedPageAndShowsOnlyIt)
{
    addPages(4);
    showPager();
    // Jumps to the start page, so the slide that follows is the one movement under test.
    pager->setCurrentIndex(GetParam().start);
    pager->moveTo(GetParam().target, Pager::Move::Slide);
    waitForRest();
    EXPECT_EQ(pager->currentIndex(), GetParam().expected);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pager->widget(i)->isVisible(), i == GetParam().expected);
    }
    // At rest the current page fills the pager exactly, with no offset left from the slide.
    EXPECT_EQ(pager->currentWidget()->geometry(), pager->rect());
}

// With indexes 0 to 3, a target of -3 lands on 0 and 99 lands on 3.
INSTANTIATE_TEST_SUITE_P(Moves, PagerMoveTest,
                         ::testing::Values(MoveCase{"Forward", 0, 2, 2}, MoveCase{"Back", 3, 1, 1},
                                           MoveCase{"BelowFirst", 1, -3, 0}, MoveCase{"PastLast", 2, 99, 3},
                                           MoveCase{"SamePage", 2, 2, 2}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PagerTest, ReportsEachChangeOnceAndNotWhenItStays)
{
    addPages(3);
    showPager();
    QList<int> changes;
    // Connected after the pages are added, so a report made while filling the pager is not
    // recorded.
    QObject::connect(pager.get(), &Pager::currentChanged, [&](int index) { changes.append(index); });
    // The calls come without a wait between them. The index changes at once, so the second call
    // counts from 1 although the strip is still on its way there.
    pager->next();
    pager->next();
    pager->next(); // already on the last
    waitForRest();
    pager->setCurrentIndex(2);
    EXPECT_EQ(changes, (QList<int>{1, 2}));
}

TEST_F(PagerTest, SettlesOnceWhenTheStripComesToRestOnAnotherPage)
{
    addPages(3);
    showPager();
    QList<int> settled;
    QObject::connect(pager.get(), &Pager::settled, [&](int index) { settled.append(index); });
    pager->next();
    EXPECT_TRUE(settled.isEmpty()) << "not while sliding";
    waitForRest();
    EXPECT_EQ(settled, (QList<int>{1}));
    // 30 of 400 pixels. The strip moves and comes to rest on page 1 again, which is not reported
    // since that page was already settled.
    drag({200, 150}, {170, 150}); // too short: back to where it was
    waitForRest();
    EXPECT_EQ(settled, (QList<int>{1}));
    // A jump reports before it returns, so no wait is needed; the same call again adds nothing.
    pager->setCurrentIndex(2);
    EXPECT_EQ(settled, (QList<int>{1, 2}));
    pager->setCurrentIndex(2);
    EXPECT_EQ(settled, (QList<int>{1, 2}));
}

TEST_F(PagerTest, SlideTakesItsTimeAndJumpDoesNot)
{
    addPages(3);
    showPager();
    pager->next();
    EXPECT_TRUE(pager->isSliding());
    EXPECT_EQ(pager->currentIndex(), 1); // the index follows at once
    waitForRest();
    // The position is the strip's place measured in pages and ends exactly on a whole number.
    EXPECT_DOUBLE_EQ(pager->position(), 1.0);
    pager->setCurrentIndex(0);
    EXPECT_FALSE(pager->isSliding());
    EXPECT_DOUBLE_EQ(pager->position(), 0.0);
}

TEST_F(PagerTest, ArrowKeysTurnThePage)
{
    addPages(3);
    showPager();
    // Without a slide the keys take effect at once, and the test needs no waits.
    pager->setSlideDuration(0);
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    // Already on the last page, so this press changes nothing, and one press to the left then
    // leads to 1.
    key(Qt::Key_Right);
    EXPECT_EQ(pager->currentIndex(), 2);
    key(Qt::Key_Left);
    EXPECT_EQ(pager->currentIndex(), 1);
}

// Points are in the pager's own coordinates, within 400 by 300.
struct DragCase {
    const char *name;
    int start;
    QPoint from;
    QPoint to;
    int expected;
};

class PagerDragTest : public PagerTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(PagerDragTest, TurnsAtMostOnePageWhenDraggedFarEnoughSideways)
{
    addPages(3);
    showPager();
    pager->setCurrentIndex(GetParam().start);
    drag(GetParam().from, GetParam().to);
    waitForRest();
    EXPECT_EQ(pager->currentIndex(), GetParam().expected);
    // The index alone could be right while the strip is still off its page, so the resting place
    // is checked too.
    EXPECT_DOUBLE_EQ(pager->position(), GetParam().expected);
}

// Half the width (200 pixels) turns the page and a tenth (40) does not. 399 pixels still turn just
// one page. The last case moves 80 sideways but 270 down, so it does not count as a sideways drag.
INSTANTIATE_TEST_SUITE_P(
    Drags, PagerDragTest,
    ::testing::Values(DragCase{"LeftToNext", 0, {300, 150}, {100, 150}, 1},
                      DragCase{"RightToPrevious", 2, {100, 150}, {300, 150}, 1},
                      DragCase{"TooShortSnapsBack", 1, {200, 150}, {160, 150}, 1},
                      DragCase{"RightOnFirstStays", 0, {100, 150}, {390, 150}, 0},
                      DragCase{"LeftOnLastStays", 2, {390, 150}, {10, 150}, 2},
                      DragCase{"WholeWidthIsStillOnePage", 0, {399, 150}, {0, 150}, 1},
                      DragCase{"MostlyDownIsNoTurn", 0, {300, 20}, {220, 290}, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// Flick paging: the strip follows at half the pointer's pace and the
// pointer's speed at release picks the page.
struct FlickCase {
    const char *name;
    int start;
    int fromX;
    int toX;
    int moveMs; // from the press to the last move
    int restMs; // from the last move to the release
    int expected;
};

// Sends its own mouse events because the outcome depends on their times, which these tests need to
// set.
class PagerFlickTest : public PagerTest, public ::testing::WithParamInterface<FlickCase> {
protected:
    void send(QEvent::Type type, int x, quint64 time, Qt::MouseButtons buttons)
    {
        const QPointF at(x, 150);
        QMouseEvent event(type, at, pager->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        // The speed then comes from the case's numbers and not from how fast the test happens to
        // run.
        event.setTimestamp(time);
        QApplication::sendEvent(pager.get(), &event);
    }
};

TEST_P(PagerFlickTest, FollowsAtHalfPaceAndTurnsByTheSpeedAtRelease)
{
    const FlickCase &c = GetParam();
    addPages(3);
    pager->setFlickDrag(0.5);
    showPager();
    pager->setCurrentIndex(c.start);
    constexpr int kSteps = 6;
    quint64 time = 1000;
    send(QEvent::MouseButtonPress, c.fromX, time, Qt::LeftButton);
    // Evenly spread moves: from 100 to 160 in 60 ms is 10 pixels every 10 ms, a speed of 1 pixel
    // per ms.
    for (int i = 1; i <= kSteps; ++i)
        send(QEvent::MouseMove, c.fromX + (c.toX - c.fromX) * i / kSteps, time + quint64(c.moveMs * i / kSteps),
             Qt::LeftButton);
    // Moving right lowers the position. From page 1, 60 pixels at half pace give 1 - 0.5 * 60 /
    // 400 = 0.925. From page 0, 200 pixels would give -0.25, which is held at 0.
    const qreal followed = std::clamp(c.start - 0.5 * (c.toX - c.fromX) / 400.0, 0.0, 2.0);
    EXPECT_NEAR(pager->position(), followed, 1e-9);
    // Same place as the last move, just later, so a rest slows the pointer down without moving the
    // strip.
    send(QEvent::MouseButtonRelease, c.toX, time + quint64(c.moveMs + c.restMs), Qt::NoButton);
    waitForRest();
    EXPECT_EQ(pager->currentIndex(), c.expected);
    EXPECT_DOUBLE_EQ(pager->position(), c.expected);
}

// The quick flick moves the strip by 20 pixels at half pace, 0.025 of a page, and still turns, so
// speed decides there. The still pointer drags it to 1.475 but rests for 300 ms, so the nearest
// page, 1, wins. The slow one gets to 0.0125 and goes back to 0.
INSTANTIATE_TEST_SUITE_P(
    Flicks, PagerFlickTest,
    ::testing::Values(FlickCase{"RightTurnsBack", 1, 100, 160, 60, 0, 0},
                      FlickCase{"LeftTurnsOn", 1, 300, 240, 60, 0, 2},
                      FlickCase{"ShortQuickFlickTurns", 1, 200, 180, 30, 10, 2},
                      FlickCase{"RightOnFirstStays", 0, 100, 300, 60, 0, 0},
                      FlickCase{"LeftOnLastStays", 2, 390, 100, 60, 0, 2},
                      FlickCase{"StillPointerSettlesOnTheNearest", 1, 390, 10, 200, 300, 1},
                      FlickCase{"SlowPointerSettlesOnTheNearest", 0, 300, 290, 600, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PagerTest, ArrowKeysTurnThePageFromInsideAPageButNotFromATextField)
{
    // Each page scrolls and holds a text field, as the detail pages do.
    QList<QScrollArea *> scrolls;
    QList<QLineEdit *> fields;
    for (int i = 0; i < 3; ++i) {
        auto *scroll = new QScrollArea;
        auto *content = new QWidget;
        auto *field = new QLineEdit(QStringLiteral("text"), content);
        field->setGeometry(10, 10, 200, 30);
        // Narrower than the pager but taller, so the page scrolls up and down while left and right
        // are free for paging.
        content->resize(300, 600);
        scroll->setWidget(content);
        pager->addWidget(scroll);
        scrolls.append(scroll);
        fields.append(field);
    }
    pager->setSlideDuration(0);
    showPager();
    // Qt gives keyboard focus to widgets of the active window, so the test waits for that before
    // it sets focus.
    pager->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == pager.get(); }));

    scrolls.at(0)->setFocus();
    // The key goes to the focused scroll area, unlike key(), so this checks that it gets from
    // there to the pager.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(pager->currentIndex(), 1);
    scrolls.at(1)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_EQ(pager->currentIndex(), 0);

    fields.at(0)->setFocus();
    // In the middle of "text", so the cursor has room to move from 2 to 3.
    fields.at(0)->setCursorPosition(2);
    QTest::keyClick(fields.at(0), Qt::Key_Right);
    EXPECT_EQ(pager->currentIndex(), 0) << "the field moves its cursor instead";
    EXPECT_EQ(fields.at(0)->cursorPosition(), 3);
}

TEST_F(PagerTest, ButtonOnAPageKeepsItsPress)
{
    auto *page = new QWidget;
    auto *button = new QPushButton(QStringLiteral("Press"), page);
    // Covers x from 150 to 249 and y from 120 to 159, so the drag from (200, 140) starts on it and
    // ends outside.
    button->setGeometry(150, 120, 100, 40);
    pager->addWidget(page);
    // A second page gives the pager somewhere to go if it did take the drag.
    addPages(1);
    showPager();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    // The press lands on the button: the pager never sees the drag.
    drag({200, 140}, {20, 140});
    waitForRest();
    EXPECT_EQ(pager->currentIndex(), 0);
    EXPECT_DOUBLE_EQ(pager->position(), 0.0);
    trevalo::testing::click(button, button->rect().center());
    // One click from the call above; the drag let go outside the button and added none.
    EXPECT_EQ(clicks, 1);
}

TEST_F(PagerTest, MadePagesExistOnlyAroundTheView)
{
    // Records the pages asked for, to tell later which ones were never made.
    QList<int> madeIndexes;
    pager->setPageSource(
        1000,
        [&](int index) {
            madeIndexes.append(index);
            auto *page = new QLabel(QString::number(index));
            return page;
        },
        500);
    showPager();
    EXPECT_EQ(pager->currentIndex(), 500);
    EXPECT_EQ(qobject_cast<QLabel *>(pager->currentWidget())->text(), QStringLiteral("500"));
    // Besides the current page its two direct neighbours exist, and the next one out does not.
    EXPECT_NE(pager->widget(499), nullptr);
    EXPECT_NE(pager->widget(501), nullptr);
    EXPECT_EQ(pager->widget(502), nullptr);

    // The pager forgets the page first and the widget is destroyed later, so widget(499) is
    // checked directly while the destruction is waited for.
    QPointer<QWidget> leftBehind = pager->widget(499);
    pager->next();
    waitForRest();
    EXPECT_EQ(qobject_cast<QLabel *>(pager->currentWidget())->text(), QStringLiteral("501"));
    EXPECT_NE(pager->widget(502), nullptr);
    EXPECT_EQ(pager->widget(499), nullptr);
    EXPECT_TRUE(waitUntil([&] { return leftBehind.isNull(); }));

    pager->setCurrentIndex(0);
    EXPECT_EQ(pager->widget(500), nullptr);
    // An upper bound and not an exact number, since pages just dropped may still be children until
    // their deletion runs.
    EXPECT_LE(pager->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly).size(), 6);
    EXPECT_FALSE(madeIndexes.contains(250)); // nothing between was ever made
}

// Has no name field, so GoogleTest numbers these cases from 0.
struct StartCase {
    int count;
    int start;
    int expected;
};

class PagerStartTest : public PagerTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(PagerStartTest, StartIndexIsClamped)
{
    pager->setPageSource(GetParam().count, [](int index) { return new QLabel(QString::number(index)); },
                         GetParam().start);
    // The pager is never shown here: the start index is clamped and its page made by
    // setPageSource() itself.
    EXPECT_EQ(pager->currentIndex(), GetParam().expected);
    EXPECT_EQ(qobject_cast<QLabel *>(pager->currentWidget())->text(), QString::number(GetParam().expected));
}

// Below the first gives 0, one past the last of five gives 4, and with a single page any start
// gives 0.
INSTANTIATE_TEST_SUITE_P(Starts, PagerStartTest,
                         ::testing::Values(StartCase{5, -1, 0}, StartCase{5, 5, 4}, StartCase{5, 2, 2},
                                           StartCase{1, 7, 0}));

TEST_F(PagerTest, EmptyPagerShowsItsTextAndIgnoresMoves)
{
    pager->setEmptyText(QStringLiteral("Nothing here"));
    // With no pages a start of 3 comes down to index 0, where there is no widget, so an index of 0
    // alone does not mean that a page exists.
    pager->setPageSource(0, [](int) -> QWidget * { return new QLabel; }, 3);
    showPager();
    auto *empty = pager->findChild<QLabel *>(QStringLiteral("pagerEmpty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), QStringLiteral("Nothing here"));
    pager->next();
    key(Qt::Key_Right);
    EXPECT_EQ(pager->currentIndex(), 0);
    EXPECT_EQ(pager->currentWidget(), nullptr);

    // Giving the pager pages hides the same label, which stays alive, so the pointer found earlier
    // can still be used.
    pager->setPageSource(2, [](int index) { return new QLabel(QString::number(index)); });
    EXPECT_FALSE(empty->isVisible());
}

} // namespace

} // namespace test_pager
