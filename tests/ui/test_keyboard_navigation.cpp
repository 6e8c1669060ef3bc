// Moving about with the keys: Enter on the sidebar and the side panel, the
// focus kept inside sheets and the panel and given back when they close, the
// menus' visible current entry, Escape back from a pushed page and Ctrl+F to
// a list's search.

#include "controller/app_config.h"
#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "generated/intl/messages_all.h"
#include "generated/l10n.h"
#include "model/diet.h"
#include "model/exercise.h"
#include "model/food.h"
#include "model/json.h"
#include "model/user.h"
#include "page/catalogue_page.h"
#include "page/exercises/lifted_weights_row.h"
#include "page/exercises/lifted_weights_sheet.h"
#include "page/home/menu_bar_page.h"
#include "page/home/shell_widgets.h"
#include "page/home/side_panel.h"
#include "routes/app_routes.h"
#include "routes/navigator.h"
#include "styles/app_theme.h"
#include "styles/focus_visibility.h"
#include "ui/finished_replies.h"
#include "ui/frame_fixture.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/kit/page_scaffold.h"
#include "widget/kit/paged_list.h"
#include "widget/kit/pager.h"
#include "widget/kit/user_popup_menu.h"
#include "widget/post/post_popup_menu.h"
#include "widget/post/tutorial_widget.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>

namespace test_keyboard_navigation {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Null when no widget of the application has the focus. Tests that press a key on the result
// without a fallback therefore count on an earlier step having put the focus somewhere.
QWidget *focused()
{
    return QApplication::focusWidget();
}

// Whether the keys are on `widget` or inside it.
bool holdsKeys(const QWidget *widget)
{
    // False when nothing has the focus or when `widget` is null. isAncestorOf looks no further
    // than one window, so a popup that is a window of its own does not count as inside.
    QWidget *f = focused();
    return f && widget && (f == widget || widget->isAncestorOf(f));
}

// Whether the page shows with its list loaded, which may build it anew.
bool listLoaded(const QWidget *page)
{
    // A hidden page counts as not loaded, so a wait on this cannot pass before the page is on
    // screen. The result holds for this moment only: a list may start loading again, so tests ask
    // for it anew at each poll.
    if (!page->isVisible())
        return false;
    for (const PagedListCore *list : page->findChildren<PagedListCore *>())
        if (list->isLoading() || list->isLoadingMore())
            return false;
    // Catalogue pages have a waiting state of their own besides that of their lists. On other
    // pages the cast gives null and the lists alone decide; a page with neither is loaded as soon
    // as it is visible.
    const auto *catalogue = qobject_cast<const CatalogueListPage *>(page);
    return !catalogue || !catalogue->isWaiting();
}

// For failure messages: class and object name, such as "QPushButton panelFaq". Null is allowed and
// reads "nothing", so a message can name the focus even when there is none.
std::string nameOf(const QWidget *w)
{
    return w ? std::string(w->metaObject()->className()) + " " + w->objectName().toStdString() : "nothing";
}

// A signed-in user, a routed backend answering little, and the app's routes
// on a navigator of its own, shown and active.
class KeysTest : public FrameTest {
protected:
    // The base fixture is set up first, since the backend routes go on its server. The user's name
    // matters later: the list tests answer paths ending in "/ana". The routes are on the navigator
    // before a test can push one by name.
    void SetUp() override
    {
        FrameTest::SetUp();
        setSnackSink([](const QString &) {});
        globalToken = QStringLiteral("tok");
        globalCurrentUser = User::fromJson(completeUser(QStringLiteral("ana")));
        server.route("/wp-json/trevalo/v2/unread_notifications_count", 200, R"({"unread_count":0})");
        navigator.setRoutes(AppRoutes::routes());
    }

    // A test that stopped at a failed ASSERT may leave a sheet open. Those are deleted here, ahead
    // of the base's tear-down; the navigator is a member and goes only after this, when the
    // fixture is destroyed.
    void TearDown() override
    {
        for (DraggableSheet *sheet : navigator.findChildren<DraggableSheet *>())
            delete sheet;
        setSnackSink({});
        FrameTest::TearDown();
    }

    // Qt reports a focus widget only for the active window, so the focus checks mean nothing until
    // the navigator is active; hence the long wait of up to 20 seconds. A failed ASSERT here
    // leaves only this helper: the calling test is marked failed but runs on.
    void showNavigator(int width, int height = 720)
    {
        navigator.resize(width, height);
        navigator.show();
        navigator.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&navigator, 20000));
    }

    // The shell on the navigator shown at that size, its header built; null
    // (a failure recorded) when it never shows.
    MenuBarPage *openShell(int width, int height = 720)
    {
        showNavigator(width, height);
        // Made before the push, so that the request the shell starts on opening cannot finish
        // unseen.
        FinishedReplies replies{server.baseUrl()};
        navigator.pushNamed(QStringLiteral("/menu"));
        auto *shell = qobject_cast<MenuBarPage *>(navigator.currentPage());
        // The shell is on the navigator before its header exists, and the user chip is null until
        // then. Waiting for it lets callers use userChip() straight away.
        if (!shell || !waitUntil([shell] { return shell->userChip() != nullptr; })) {
            ADD_FAILURE() << "the shell never showed";
            return nullptr;
        }
        // The unread count it asks for on opening has come and been shown.
        if (!waitUntil([&] { return replies.count() >= 1; })) {
            ADD_FAILURE() << "the shell's unread count never came";
            return nullptr;
        }
        return shell;
    }

    // The list at the route, loaded, with the keys taken to its search by
    // Ctrl+F and "press" typed there; null (a failure recorded) otherwise.
    QLineEdit *typeInListSearch(const char *route)
    {
        navigator.pushNamed(QString::fromLatin1(route));
        QWidget *page = navigator.currentPage();
        if (!page || !waitUntil([page] { return listLoaded(page); })) {
            ADD_FAILURE() << route << " never loaded";
            return nullptr;
        }
        // The keys are put on the page itself first, so that finding them in a line edit
        // afterwards is the work of Ctrl+F and not of where the page put the focus when it opened.
        page->setFocus();
        QTest::keyClick(focused(), Qt::Key_F, Qt::ControlModifier);
        auto *search = qobject_cast<QLineEdit *>(focused());
        // The cast gives null both when another kind of widget has the keys and when none has;
        // nameOf copes with either.
        if (!search) {
            ADD_FAILURE() << "the keys are on " << nameOf(focused());
            return nullptr;
        }
        typeInto(search, QStringLiteral("press"));
        return search;
    }

    Navigator navigator;
};

// ---- The shell ----------------------------------------------------------------------------------------------

TEST_F(KeysTest, EnterOnASidebarEntryOpensItsPageWithTheKeysInIt)
{
    MenuBarPage *shell = openShell(1000);
    ASSERT_NE(shell, nullptr);
    ASSERT_TRUE(waitUntil([&] { return shell->findChild<MenuEntryButton *>(QStringLiteral("menuEntry1")); }));
    // A QPointer, because the old content page may be deleted in the switch and a new one could be
    // given the same address. The wait below also asks for a page to be there, so a moment with
    // none does not pass for the new page.
    QPointer<QWidget> before = shell->contentPage();
    auto *entry = shell->findChild<MenuEntryButton *>(QStringLiteral("menuEntry1"));
    entry->setFocus(Qt::TabFocusReason);
    QTest::keyClick(entry, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shell->contentPage() && shell->contentPage() != before; }))
        << "Enter opened nothing";
    // The sidebar is built again, with the entry selected.
    MenuEntryButton *selected = nullptr;
    // The buttons are looked up again at each poll, since the rebuilt sidebar has new ones under
    // the same object name. Old and new may exist together for a while, so hidden ones are passed
    // over.
    EXPECT_TRUE(waitUntil([&] {
        for (MenuEntryButton *e : shell->findChildren<MenuEntryButton *>(QStringLiteral("menuEntry1")))
            if (e->isVisible())
                selected = e;
        return selected && selected->isSelected();
    }));
    EXPECT_TRUE(waitUntil([&] { return holdsKeys(shell->contentPage()); })) << "the keys are on " << nameOf(focused());
}

// Opens the panel with Space on the user chip, walks it with Tab, opens a page from it and comes
// back, then closes it with Escape. The panel has to outlive the page pushed over it and get the
// keys back, and only Escape ends it.
TEST_F(KeysTest, TheSidePanelKeepsTheKeysTakesEnterAndGivesThemBack)
{
    MenuBarPage *shell = openShell(1000);
    ASSERT_NE(shell, nullptr);
    QPointer<UserChip> chip = shell->userChip();
    chip->setFocus(Qt::TabFocusReason);
    QTest::keyClick(chip, Qt::Key_Space);
    // Read right after the key press with no wait: the panel is there, with the keys in it, by the
    // time the press returns. QPointer then tells when it has been deleted.
    QPointer<SidePanel> panel = shell->sidePanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(holdsKeys(panel->panel())) << "the keys are on " << nameOf(focused());

    // Round and round the panel, both ways: never the shell behind it.
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        // Checked after each press and not just at the end, so a trip out to the shell and back in
        // again is caught too. The Backtab round starts wherever the Tab round ended.
        for (int i = 0; i < 14; ++i) {
            QTest::keyClick(focused(), key);
            ASSERT_TRUE(holdsKeys(panel->panel())) << i << ": the keys went to " << nameOf(focused());
        }
    }

    auto *faq = panel->findChild<QPushButton *>(QStringLiteral("panelFaq"));
    ASSERT_NE(faq, nullptr);
    // Taken with the panel already open, so the rise by one after Enter can only be the page
    // pushed from it.
    const int depth = navigator.depth();
    faq->setFocus(Qt::TabFocusReason);
    QTest::keyClick(faq, Qt::Key_Return);
    ASSERT_EQ(navigator.depth(), depth + 1) << "Enter opened no page";
    navigator.pop();
    // Both halves are needed: the shell is the current page again, and the panel that was open
    // before the page was pushed is still alive and showing.
    ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() == shell && panel && panel->isVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return holdsKeys(panel->panel()); })) << "the keys are on " << nameOf(focused());

    QTest::keyClick(focused(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return panel.isNull(); }));
    // The chip must be the very widget that opened the panel, not a rebuilt one, for the
    // comparison below to say that the keys were given back.
    ASSERT_TRUE(chip);
    EXPECT_EQ(focused(), chip.data()) << "the keys are on " << nameOf(focused());
}

// Enter presses whatever button of a page has the keys: the shell's user
// chip opens the side panel, a title bar's tool button does its action.
TEST_F(KeysTest, EnterPressesTheFocusedButtonOfAnyPage)
{
    MenuBarPage *shell = openShell(1000);
    ASSERT_NE(shell, nullptr);
    shell->userChip()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(shell->userChip(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shell->sidePanel() != nullptr; })) << "Enter opened no panel";
    // Held before Escape, so that the panel's deletion is seen. It has to be gone before the next
    // page is pushed, or the keys would still belong to the panel.
    QPointer<SidePanel> panel = shell->sidePanel();
    QTest::keyClick(focused(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return panel.isNull(); }));

    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *tool = new QToolButton(page);
    column->addWidget(tool);
    int pressed = 0;
    QObject::connect(tool, &QToolButton::clicked, [&pressed] { ++pressed; });
    navigator.push(page);
    ASSERT_TRUE(waitUntil([&] { return tool->isVisible(); }));
    tool->setFocus(Qt::TabFocusReason);
    // The keypad's Enter has a key code of its own, Key_Enter, where the main key is Key_Return;
    // the first half of the test used the latter. The count must be exactly 1: a press handled
    // both by the button and by a page-wide rule would give 2.
    QTest::keyClick(tool, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(pressed, 1);
}

// ---- Sheets -------------------------------------------------------------------------------------------------

struct SheetCase {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
    const char *name;
    // Opens the sheet and returns it, or null if it could not, which ends the test. `opener` has
    // the focus at the time of the call and is where the keys must return; `page` has a column
    // layout that a case may add to.
    std::function<DraggableSheet *(QWidget *opener, QWidget *page)> open;
    // Where the keys start: the first field, else the first control.
    const char *firstStop;
};

// GoogleTest finds this by the argument's namespace and uses it in its output; without it the
// parameter would be printed as raw bytes.
void PrintTo(const SheetCase &c, std::ostream *os)
{
    *os << c.name;
}

// Climbs from the widget itself through its parents to the nearest sheet; null when there is none
// up to the top. Needed where opening a sheet hands back the body and not the sheet around it.
DraggableSheet *sheetAround(QWidget *inside)
{
    for (QWidget *w = inside; w; w = w->parentWidget()) {
        if (auto *sheet = qobject_cast<DraggableSheet *>(w))
            return sheet;
    }
    return nullptr;
}

class SheetKeys : public KeysTest, public ::testing::WithParamInterface<SheetCase> {};

TEST_P(SheetKeys, KeepTheKeysInsideAndGiveThemBackOnEscape)
{
    // Answers for exercise 1, the id the saved-weights case gives its row. It has to be in place
    // before that row is made; the tutorial case does not use it.
    server.route("/wp-json/custom/v1/lifted_weights/1", 200,
                 R"([{"id":"5","weight":"80","repetitions":5,"date":"2025-03-01T10:00:00"}])");
    showNavigator(480, 800);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    // A button the keys could wrongly reach while the sheet is open. Its click count stays at 0 if
    // no key pressed in the sheet goes through to the page.
    auto *behind = new QPushButton(QStringLiteral("Behind"), page);
    int behindPressed = 0;
    QObject::connect(behind, &QPushButton::clicked, [&] { ++behindPressed; });
    auto *opener = new QPushButton(QStringLiteral("Open"), page);
    column->addWidget(behind);
    column->addWidget(opener);
    column->addStretch(1);
    navigator.push(page);
    opener->setFocus(Qt::TabFocusReason);
    // The sheet can only give the keys back to what had them when it opened, so the opener must
    // really have them here or the last check would prove nothing.
    ASSERT_EQ(focused(), opener);

    QPointer<DraggableSheet> sheet = GetParam().open(opener, page);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
    ASSERT_NE(focused(), nullptr);
    EXPECT_EQ(focused()->objectName(), QLatin1String(GetParam().firstStop)) << "the keys are on " << nameOf(focused());
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        for (int i = 0; i < 16; ++i) {
            QTest::keyClick(focused(), key);
            ASSERT_TRUE(holdsKeys(sheet->panel())) << i << ": the keys went to " << nameOf(focused());
        }
    }
    // Space goes to what holds the keys, in the sheet: nothing behind it.
    EXPECT_EQ(behindPressed, 0);

    // After the two rounds the keys may be on any control of the sheet. Escape is pressed right
    // there, so it must work from wherever the walk ended and not only from the first stop.
    QWidget *inside = focused();
    QTest::keyClick(inside, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));
    EXPECT_EQ(focused(), opener) << "the keys are on " << nameOf(focused());
    // The Escape that closed the sheet must not go on to the navigator as well and take the page
    // away.
    EXPECT_EQ(navigator.currentPage(), page) << "Escape closed the sheet only";
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, SheetKeys,
    ::testing::Values(SheetCase{"SavedWeights",
                                [](QWidget *, QWidget *page) -> DraggableSheet * {
                                    // The explicit return type is required: the lambda returns
                                    // both nullptr and a sheet pointer, from which no single type
                                    // could be deduced.
                                    auto *row = new LiftedWeightsRow(1, page);
                                    page->layout()->addWidget(row);
                                    // The dialog is asked for only once the row has its saved
                                    // weights. If they never come, null is returned and the test
                                    // stops at its first check on the sheet.
                                    if (!waitUntil([row] { return !row->isLoading(); }))
                                        return nullptr;
                                    LiftedWeightsSheet *body = row->showLiftedWeightsDialog();
                                    return body ? sheetAround(body) : nullptr;
                                },
                                "liftedWeightsWeight"},
                      SheetCase{"Tutorial",
                                [](QWidget *opener, QWidget *) {
                                    return showTutorialWidget(opener, QStringLiteral("Lift slowly."), QString());
                                },
                                "sheetClose"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Menus --------------------------------------------------------------------------------------------------

QWidget *rowOf(QAction *action)
{
    // Menu rows are widgets wrapped in a QWidgetAction. A plain action, or null, gives null.
    auto *item = qobject_cast<QWidgetAction *>(action);
    return item ? item->defaultWidget() : nullptr;
}

// Reads the mark on the row itself and not the menu's active action, so that a menu whose choice
// moves while its look stays behind is caught. A row without the property counts as not current,
// since an unset property converts to false.
bool looksCurrent(QAction *action)
{
    QWidget *row = rowOf(action);
    return row && row->property("menuCurrent").toBool();
}

// Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted. Black
// gives 0 and white 1; a channel of 0.5 becomes about 0.214. Alpha is ignored.
double luminance(QColor c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The WCAG contrast ratio, from 1 for equal colours to 21 for black on white: (1 + 0.05) / (0 +
// 0.05). The lighter colour goes on top, so the order of the arguments does not matter.
double contrast(QColor a, QColor b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct MenuCase {
    const char *name;
    // The menu's button on `page`.
    std::function<QAbstractButton *(QWidget *page)> make;
    // Given the button that `make` of the same case returned. The cases cast it without checking
    // its type, so the two functions must stay matched.
    std::function<QMenu *(QAbstractButton *)> menuOf;
};

void PrintTo(const MenuCase &c, std::ostream *os)
{
    *os << c.name;
}

// A post written by and meant for "bea", who is not the user "ana" the fixture signs in, so its
// menu is the one shown for another user's post.
std::shared_ptr<const Post> diet(qint64 id)
{
    PostFields f;
    f.postId = id;
    f.postTitle = QStringLiteral("Plan");
    f.authorName = QStringLiteral("bea");
    f.userRecipientName = QStringLiteral("bea");
    return std::make_shared<Diet>(Diet::Args{.post = f, .dietType = QStringLiteral("Volumen")});
}

class MenuKeys : public KeysTest, public ::testing::WithParamInterface<MenuCase> {
protected:
    // The page has no layout, so it is sized and the button placed by hand. The check is an EXPECT
    // because an ASSERT returns without a value and cannot stand in a function that returns a
    // pointer.
    QAbstractButton *openOnPage()
    {
        showNavigator(480);
        auto *page = new QWidget;
        page->resize(480, 720);
        QAbstractButton *button = GetParam().make(page);
        button->move(200, 100);
        navigator.push(page);
        EXPECT_TRUE(waitUntil([&] { return navigator.currentPage() == page && button->isVisible(); }));
        return button;
    }
};

// The same steps serve a menu that opens and returns at once and one that blocks in its own event
// loop. They are queued before the key press, run while the menu is open, and what they find wrong
// is reported only after it has closed.
TEST_P(MenuKeys, TheCurrentEntryShowsAndFollowsTheArrows)
{
    QAbstractButton *button = openOnPage();
    QMenu *menu = GetParam().menuOf(button);
    ASSERT_NE(menu, nullptr);
    button->setFocus(Qt::TabFocusReason);
    // A menu of its own loop runs the steps from inside it.
    bool stepped = false;
    // An ASSERT in the lambda would leave only the lambda. Collecting the failures instead lets
    // the steps run to the Escape that closes the menu.
    std::vector<std::string> problems;
    auto check = [&](bool ok, const char *what) {
        if (!ok)
            problems.push_back(what);
    };
    // With a delay of 0 this runs at the next turn of whichever event loop is active: the menu's
    // own, if the press below blocks in it, otherwise that of the wait after it. The menu as
    // context drops the call if the menu is gone.
    QTimer::singleShot(0, menu, [&] {
        if (!waitUntil([&] { return menu->isVisible() && menu->activeAction(); })) {
            problems.push_back("no entry is current");
            // Without this a menu in its own loop would stay open and the key press that opened it
            // would never return.
            menu->close();
            stepped = true;
            return;
        }
        // value() gives null past the end, where at() would abort. A menu with a single entry thus
        // ends as a recorded problem, since a null action never looks current.
        const QList<QAction *> actions = menu->actions();
        check(menu->activeAction() == actions.value(0), "the first entry starts current");
        check(looksCurrent(actions.value(0)), "the first row looks current");
        QTest::keyClick(menu, Qt::Key_Down);
        check(menu->activeAction() == actions.value(1), "Down moves to the second entry");
        check(looksCurrent(actions.value(1)) && !looksCurrent(actions.value(0)), "the look follows Down");
        QTest::keyClick(menu, Qt::Key_Up);
        check(looksCurrent(actions.value(0)) && !looksCurrent(actions.value(1)), "the look follows Up");
        QTest::keyClick(menu, Qt::Key_Escape);
        stepped = true;
    });
    QTest::keyClick(button, Qt::Key_Space);
    // The steps hold references to locals of this test, so it waits for them to finish as well as
    // for the menu to close. When the menu does not block, the press above returns before any step
    // has run.
    ASSERT_TRUE(waitUntil([&] { return stepped && !menu->isVisible(); }));
    for (const std::string &problem : problems)
        ADD_FAILURE() << problem;
    EXPECT_TRUE(waitUntil([&] { return focused() == button; })) << "the keys are on " << nameOf(focused());
}

INSTANTIATE_TEST_SUITE_P(
    Menus, MenuKeys,
    ::testing::Values(
        MenuCase{"PostMenu",
                 [](QWidget *page) -> QAbstractButton * {
                     return new PostPopupMenu(page, diet(8), false, [] {}, page);
                 },
                 [](QAbstractButton *b) { return static_cast<PostPopupMenu *>(b)->itemsMenu(); }},
        MenuCase{"UserMenu",
                 [](QWidget *page) -> QAbstractButton * {
                     // Makes the signed-in user a trainer and the shown user a customer whose
                     // request to that trainer is pending. The change to the global lasts for this
                     // test only, as SetUp signs "ana" in again.
                     globalCurrentUser.userUsername = QStringLiteral("marta");
                     globalCurrentUser.userAccountType = QStringLiteral("PRO");
                     User customer;
                     customer.userUsername = QStringLiteral("pablo");
                     customer.userPersonalTrainerName = QStringLiteral("marta");
                     customer.userStatusPersonalTrainer = QStringLiteral("pending");
                     auto *menu = new UserPopupMenu(customer, false, [] {}, page);
                     // The popup menu is a widget around its tool button, and the button is what
                     // takes the keys and owns the menu, so the inner one is returned. The outer
                     // one belongs to the page.
                     return menu->findChild<QToolButton *>(QStringLiteral("userPopupMenuButton"));
                 },
                 [](QAbstractButton *b) { return static_cast<QToolButton *>(b)->menu(); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(KeysTest, EnterPicksTheEntryTheArrowsReached)
{
    showNavigator(480);
    auto *page = new QWidget;
    auto *button = new PostPopupMenu(page, diet(8), false, [] {}, page);
    navigator.push(page);
    QMenu *menu = button->itemsMenu();
    // Optional, so that an entry whose data is 0 can be told from no entry having been picked.
    std::optional<int> picked;
    QObject::connect(menu, &QMenu::triggered, [&](QAction *action) { picked = action->data().toInt(); });
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible() && menu->activeAction(); }));
    QTest::keyClick(menu, Qt::Key_Down);
    // Read while the menu is open and before Enter, so it does not depend on what the choice does
    // to the menu's entries.
    const QVariant second = menu->actions().value(1)->data();
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return picked.has_value(); }));
    EXPECT_EQ(*picked, second.toInt());
    // Picking the entry may ask for confirmation first. The question is cancelled, so nothing is
    // copied and no dialog is left over the navigator at tear-down.
    if (ConfirmDialog *question = waitForQuestion(navigator, "copyPostDialog"))
        question->cancelButton()->click();
}

TEST_F(KeysTest, TheCurrentEntrysRingStandsOutFromTheMenuInBothThemes)
{
    showNavigator(480);
    auto *page = new QWidget;
    auto *button = new PostPopupMenu(page, diet(8), false, [] {}, page);
    navigator.push(page);
    QMenu *menu = button->itemsMenu();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Applied before the menu opens, so that it is drawn in the theme being measured. The same
        // menu is used for both rounds, which also shows that it follows a change of theme.
        applyTheme(dark ? darkTheme() : lightTheme());
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return menu->isVisible() && menu->activeAction(); }));
        QWidget *row = rowOf(menu->activeAction());
        ASSERT_NE(row, nullptr);
        const QImage shot = menu->grab().toImage();
        // The left edge of the row at half its height, where the ring runs. It is far from the
        // corners, whose rounding could show the background instead.
        const QPoint at = row->mapTo(menu, QPoint(0, row->height() / 2));
        // The image is in device pixels while the point is in widget coordinates: at a ratio of 2,
        // the point (0, 20) is the pixel (0, 40).
        const QColor ring = shot.pixelColor(at * shot.devicePixelRatio());
        const QColor around = menu->palette().color(QPalette::Window);
        // A ratio of 3 is the WCAG minimum for parts of the interface that are not text. The ring
        // is measured against the theme's surface colour; the palette's window colour only appears
        // in the message.
        EXPECT_GE(contrast(ring, currentTheme().scheme.surface), 3.0)
            << ring.name().toStdString() << " on " << around.name().toStdString();
        menu->close();
        ASSERT_TRUE(waitUntil([&] { return !menu->isVisible(); }));
    }
    // The theme is shared by the whole application, so the light one is put back for the tests
    // that follow.
    applyTheme(lightTheme());
}

// ---- Escape and Ctrl+F --------------------------------------------------------------------------------------

TEST_F(KeysTest, EscapeGoesBackFromAPushedPageOnceNothingInItTakesTheKey)
{
    showNavigator(480);
    auto *first = new QWidget;
    navigator.push(first);
    EXPECT_TRUE(navigator.currentPage() == first);
    QTest::keyClick(focused(), Qt::Key_Escape);
    // That nothing happened can only be seen by letting time pass: a page on its way out might
    // still be the current one right after the key.
    nothingHappensFor(100);
    EXPECT_EQ(navigator.currentPage(), first) << "the first page stays";

    auto *second = new QWidget;
    auto *column = new QVBoxLayout(second);
    auto *field = new QLineEdit(second);
    auto *combo = new QComboBox(second);
    combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
    column->addWidget(field);
    column->addWidget(combo);
    // Watches the page itself, to see at the end that going back also deletes it; the navigator
    // owns what is pushed on it.
    QPointer<QWidget> pushed = second;
    navigator.push(second);

    // A sheet over the page takes Escape first, then the page's own popup.
    QPointer<DraggableSheet> sheet = showTutorialWidget(field, QStringLiteral("Lift slowly."), QString());
    ASSERT_TRUE(waitUntil([&] { return sheet && sheet->isVisible(); }));
    QTest::keyClick(focused(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));
    EXPECT_EQ(navigator.currentPage(), second);
    combo->setFocus(Qt::TabFocusReason);
    combo->showPopup();
    ASSERT_TRUE(waitUntil([&] { return combo->view()->isVisible(); }));
    // The open list of a combo box is a separate popup window, so the key goes to its view and not
    // to the combo box. Closing the list must not count as going back.
    QTest::keyClick(combo->view(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !combo->view()->isVisible(); }));
    EXPECT_EQ(navigator.currentPage(), second);

    // With the sheet and the popup both gone, nothing in the page has a use for Escape any more,
    // so this press is the one that goes back.
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() == first; })) << "Escape did not go back";
    EXPECT_TRUE(waitUntil([&] { return pushed.isNull(); }));
}

struct BackCase {
    const char *name;
    // Given the widget that has the keys, or the navigator when none has. It only sets off the way
    // back; the tests wait for the page to change themselves.
    std::function<void(QWidget *)> goBack;
};

// A first page of two buttons; the second opens a page over it.
class BackFocus : public KeysTest, public ::testing::WithParamInterface<BackCase> {
protected:
    // Leaves each test with an empty page open over the first one, opened by Enter so that the
    // opener had the keys at the time of the push. A failed ASSERT in SetUp keeps the test body
    // from running.
    void SetUp() override
    {
        KeysTest::SetUp();
        showNavigator(480);
        first = new QWidget;
        auto *column = new QVBoxLayout(first);
        // Comes before the opener on purpose: if the keys merely went to the page's first control
        // on return, they would land here and the test would fail.
        column->addWidget(new QPushButton(QStringLiteral("one"), first));
        opener = new QPushButton(QStringLiteral("two"), first);
        column->addWidget(opener);
        QObject::connect(opener, &QPushButton::clicked, &navigator, [this] { navigator.push(new QWidget); });
        navigator.push(first);
        opener->setFocus(Qt::TabFocusReason);
        QTest::keyClick(opener, Qt::Key_Return);
        ASSERT_NE(navigator.currentPage(), first) << "Enter opened nothing";
    }

    QWidget *first = nullptr;
    // A QPointer, because some of the tests delete the button while its page is covered.
    QPointer<QPushButton> opener;
};

TEST_P(BackFocus, TheKeysReturnToWhatOpenedThePage)
{
    // The pushed page is a bare widget with nothing to focus, so there may be no focus widget at
    // all; the navigator then takes the key.
    GetParam().goBack(focused() ? focused() : &navigator);
    ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() == first; })) << "did not go back";
    EXPECT_EQ(focused(), opener.data()) << "the keys are on " << nameOf(focused());
}

TEST_P(BackFocus, TheKeysGoToThePageWhenWhatOpenedItHasGone)
{
    delete opener.data();
    GetParam().goBack(focused() ? focused() : &navigator);
    ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() == first; })) << "did not go back";
    // Which widget gets the keys is left open. What counts is that they are somewhere on the page,
    // so that Tab goes on from there.
    EXPECT_TRUE(holdsKeys(first)) << "the keys are on " << nameOf(focused());
}

// The page was built again while another was over it: the keys go to the
// control of the opener's name.
TEST_P(BackFocus, TheKeysGoToTheOpenersNamesakeWhenThePageWasBuiltAgain)
{
    opener->setObjectName(QStringLiteral("openerButton"));
    // Pushed again, so that the name is the one recorded.
    QTest::keyClick(focused(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() == first; }));
    // The first visit was opened in SetUp, when the button had no name yet. This one is opened
    // with the name set, and then the button is replaced while its page is covered.
    QTest::keyClick(opener, Qt::Key_Return);
    ASSERT_NE(navigator.currentPage(), first);
    delete opener.data();
    auto *rebuilt = new QPushButton(QStringLiteral("two"), first);
    rebuilt->setObjectName(QStringLiteral("openerButton"));
    // The new button shares only the object name with the old one, and goes to the end of the
    // layout. The other button stays above it and must not get the keys.
    first->layout()->addWidget(rebuilt);
    GetParam().goBack(focused() ? focused() : &navigator);
    ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() == first; })) << "did not go back";
    EXPECT_EQ(focused(), rebuilt) << "the keys are on " << nameOf(focused());
}

// With a sheet open over a pushed page, going back closes the sheet, not the
// page under it.
TEST_P(BackFocus, ASheetOverThePageClosesFirst)
{
    QWidget *second = navigator.currentPage();
    QPointer<DraggableSheet> sheet = showTutorialWidget(second, QStringLiteral("Lift slowly."), QString());
    ASSERT_TRUE(waitUntil([&] { return sheet && sheet->isVisible(); }));
    ASSERT_TRUE(holdsKeys(sheet));
    GetParam().goBack(focused());
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); })) << "the sheet stayed";
    // The sheet closes first, so a page that followed it out would do so a little later; this
    // gives it the time to show.
    nothingHappensFor(100);
    EXPECT_EQ(navigator.currentPage(), second) << "the page under the sheet went too";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, BackFocus,
    ::testing::Values(BackCase{"Escape", [](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); }},
                      BackCase{"AltLeft", [](QWidget *w) { QTest::keyClick(w, Qt::Key_Left, Qt::AltModifier); }},
                      BackCase{"BackMouseButton",
                               [](QWidget *w) {
                                   // The click goes to the navigator around the widget and not to
                                   // the widget, so it works the same whether the keys are on a
                                   // page, in a sheet or on the navigator itself.
                                   QTest::mouseClick(Navigator::of(w), Qt::BackButton);
                               }}),
    [](const auto &info) { return std::string(info.param.name); });

// A list of the app whose cards open a page, with what the backend lists.
struct ListCase {
    // The route is what the app pushes; `path` is what the backend is asked for, here for the user
    // "ana" where the list belongs to a user. `cardName` is the object name shared by all cards of
    // the list.
    const char *route;
    const char *path;
    QByteArray reply;
    const char *cardName;
};

// Three posts on page 1 of 1, so the list has nothing more to fetch and comes to rest. Titles are
// the type and a number, such as "diet 2", which makes each card's item distinct.
QByteArray postPage(const char *type)
{
    Json posts = Json::array();
    for (int i = 1; i <= 3; ++i)
        posts.push_back(Json{{"post_id", i}, {"post_title", std::string(type) + " " + std::to_string(i)},
                             {"post_type", type}, {"training_days", Json::array()}});
    Json body{{"posts", posts}, {"pagination", {{"total", 3}, {"page", 1}, {"per_page", 10}, {"total_pages", 1}}}};
    return QByteArray::fromStdString(body.dump());
}

// The social feed is a plain array, without the object and pagination that wrap the other lists.
QByteArray feedPage()
{
    Json posts = Json::array();
    for (int i = 1; i <= 3; ++i)
        posts.push_back(Json{{"post_id", i}, {"post_title", "Training " + std::to_string(i)}, {"post_type", "training"},
                             {"training_days", Json::array()}});
    return QByteArray::fromStdString(posts.dump());
}

// Here the page number is under "current_page", where the post lists use "page". Three users out
// of 3 again leave nothing more to load.
QByteArray memberPage()
{
    Json users = Json::array();
    for (const char *name : {"bea", "carla", "dani"})
        users.push_back(completeUser(QString::fromLatin1(name)));
    Json body{{"users", users},
              {"pagination", {{"total", 3}, {"per_page", 48}, {"current_page", 1}, {"total_pages", 1}}}};
    return QByteArray::fromStdString(body.dump());
}

struct ListBack {
    ListCase list;
    BackCase back;
};

void PrintTo(const ListBack &c, std::ostream *out)
{
    *out << c.list.route << " " << c.back.name;
}

class CardFocusReturn : public KeysTest, public ::testing::WithParamInterface<ListBack> {};

// Back from a page a card opened, the keys are on that card again (or on the
// card of the same item when a reload built the list anew), and Tab goes on
// from there.
TEST_P(CardFocusReturn, TheKeysReturnToTheCardThatOpenedThePage)
{
    const ListCase &list = GetParam().list;
    // As the app follows the input: a press of the keys keeps the focus.
    installFocusVisibility();
    server.route(list.path, 200, list.reply);
    showNavigator(480, 900);
    navigator.pushNamed(QString::fromLatin1(list.route));
    QWidget *page = navigator.currentPage();
    ASSERT_NE(page, nullptr);
    // The cards are waited for as well as the list's idle state, because the second of them is
    // taken next and at(1) needs it to exist.
    ASSERT_TRUE(waitUntil([&] { return listLoaded(page) && page->findChildren<QWidget *>(list.cardName).size() >= 3; }));
    // The middle card of the three, so that keys falling back to the first or the last one are
    // told apart from a proper return.
    QWidget *card = page->findChildren<QWidget *>(list.cardName).at(1);
    // The item is known by its accessible name, not by the card's address: a reload may delete
    // this card and build another for the same item.
    const QString item = card->accessibleName();
    ASSERT_FALSE(item.isEmpty());
    card->setFocus(Qt::TabFocusReason);
    QTest::keyClick(card, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() != page; })) << "Enter opened nothing";
    QWidget *opened = navigator.currentPage();
    ASSERT_TRUE(waitUntil([&] { return holdsKeys(opened) || focused() == nullptr; }));

    GetParam().back.goBack(focused() ? focused() : opened);
    ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() == page; })) << "did not go back";
    // The list may load again: the keys end on the card of the same item.
    auto onCard = [&] {
        // Evaluated anew at each poll. It asks for a loaded list too, so a card about to be
        // replaced by a reload does not count.
        QWidget *f = focused();
        return f && f->objectName() == QLatin1String(list.cardName) && f->accessibleName() == item &&
               page->isAncestorOf(f) && f->isVisible() && listLoaded(page);
    };
    ASSERT_TRUE(waitUntil(onCard)) << "the keys are on " << nameOf(focused());
    // A reload that starts late could still replace the card and drop the focus, so the same
    // condition must hold again after a pause.
    nothingHappensFor(200);
    ASSERT_TRUE(onCard()) << "the keys moved to " << nameOf(focused());
    // A screen reader must be told the same: the interface of the focused widget says that it has
    // the focus and reads out the item's name.
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(focused());
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->state().focused);
    EXPECT_EQ(read->text(QAccessible::Name), item);

    QTest::keyClick(focused(), Qt::Key_Tab);
    ASSERT_NE(focused(), nullptr);
    EXPECT_TRUE(page->isAncestorOf(focused())) << "Tab left the list for " << nameOf(focused());
}

// The item is gone from the list loaded again: the keys wait on the list,
// and Tab goes on from there.
TEST_F(KeysTest, BackWhenTheOpenersItemIsGoneTheKeysStayOnTheList)
{
    installFocusVisibility();
    const QByteArray path = "/wp-json/trevalo/v2/trainings/ana";
    server.route(path, 200, postPage("training"));
    showNavigator(480, 900);
    navigator.pushNamed(QStringLiteral("/trainings"));
    QWidget *page = navigator.currentPage();
    ASSERT_TRUE(waitUntil([&] { return listLoaded(page) && page->findChildren<QWidget *>("postCard").size() >= 3; }));
    QWidget *card = page->findChildren<QWidget *>("postCard").at(1);
    const QString item = card->accessibleName();
    card->setFocus(Qt::TabFocusReason);
    QTest::keyClick(card, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() != page; }));

    // The list as it will be on return: post 7 alone, in place of posts 1 to 3, so the card that
    // opened the page has no counterpart in the reload.
    Json posts = Json::array({Json{{"post_id", 7}, {"post_title", "training 7"}, {"training_days", Json::array()}}});
    Json body{{"posts", posts}, {"pagination", {{"total", 1}, {"page", 1}, {"per_page", 10}, {"total_pages", 1}}}};
    // Set while the opened page covers the list, so the first load had the old answer and the one
    // made on coming back gets this.
    server.route(path, 200, QByteArray::fromStdString(body.dump()));
    QTest::keyClick(focused() ? focused() : navigator.currentPage(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() == page; }));
    // Exactly one card is the sign that the reload has come and the old cards are gone. Waiting
    // for an idle list alone could pass before the reload had begun.
    ASSERT_TRUE(waitUntil([&] {
        const QList<QWidget *> cards = page->findChildren<QWidget *>("postCard");
        return listLoaded(page) && cards.size() == 1 && cards.first()->isVisible();
    }));
    nothingHappensFor(100);
    ASSERT_NE(focused(), nullptr);
    auto *list = page->findChild<PagedListCore *>();
    ASSERT_NE(list, nullptr);
    // Either the list itself or something in it will do. What must not happen is that the keys
    // vanish with the deleted card.
    EXPECT_TRUE(list == focused() || list->isAncestorOf(focused())) << "the keys are on " << nameOf(focused());
    QTest::keyClick(focused(), Qt::Key_Tab);
    ASSERT_NE(focused(), nullptr);
    EXPECT_TRUE(page->isAncestorOf(focused())) << "Tab left the page for " << nameOf(focused());
}

// Built when the program starts, before main and so before there is a QApplication. The functions
// that make the replies must therefore not need one.
const ListCase kCardLists[] = {
    {"/trainings", "/wp-json/trevalo/v2/trainings/ana", postPage("training"), "postCard"},
    {"/diets", "/wp-json/trevalo/v2/diets/ana", postPage("diet"), "postCard"},
    {"/checks", "/wp-json/trevalo/v2/checks/ana", postPage("check"), "postCard"},
    {"/social", "/wp-json/trevalo/v2/social", feedPage(), "postCard"},
    {"/members", "/wp-json/trevalo/v2/getUserList", memberPage(), "memberGridCard"},
};

const BackCase kBackWays[] = {
    {"Escape", [](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); }},
    {"AltLeft", [](QWidget *w) { QTest::keyClick(w, Qt::Key_Left, Qt::AltModifier); }},
    {"BackButton",
     [](QWidget *w) {
         // The argument only leads to the navigator; the button is that of the page now on top,
         // which must be a scaffold. A failed ASSERT leaves just this lambda, and the test then
         // fails waiting for the page to change.
         auto *page = qobject_cast<PageScaffold *>(Navigator::of(w)->currentPage());
         ASSERT_NE(page, nullptr);
         // This moves the keys away from where the opened page had them, so the return must rest
         // on what was remembered when the page was pushed.
         page->backButton()->setFocus(Qt::TabFocusReason);
         QTest::keyClick(page->backButton(), Qt::Key_Space);
     }},
};

// Each list with each way back: 5 lists and 3 ways give 15 cases.
std::vector<ListBack> cardListCases()
{
    std::vector<ListBack> cases;
    for (const ListCase &list : kCardLists)
        for (const BackCase &back : kBackWays)
            cases.push_back({list, back});
    return cases;
}

// Skips the leading slash, which a test name may not hold: "/trainings" with Escape becomes
// "trainingsEscape".
INSTANTIATE_TEST_SUITE_P(Lists, CardFocusReturn, ::testing::ValuesIn(cardListCases()), [](const auto &info) {
    return std::string(info.param.list.route + 1) + info.param.back.name;
});

// ---- Containers on the way of Tab ------------------------------------------------------------------------------

// A container between two buttons, holding `inner` (or nothing to take
// the keys when it is null).
struct ContainerCase {
    const char *name;
    // Builds the container under `parent` and lays `inner` into it, which hands over its
    // ownership. `inner` is null when withInner is false.
    std::function<QWidget *(QWidget *parent, QWidget *inner)> make;
    bool withInner;
    // Whether Tab stops on the container itself.
    bool stops;
};

QWidget *scrollAreaOf(QWidget *parent, QWidget *inner, int contentHeight)
{
    auto *area = new QScrollArea(parent);
    // The fixed height decides whether there is anything to scroll: a content of at least 900
    // overflows 200 by about 700, while one of at least 50 fits, since a resizable area stretches
    // it to the viewport.
    area->setFixedHeight(200);
    area->setWidgetResizable(true);
    auto *content = new QWidget;
    content->setMinimumHeight(contentHeight);
    auto *column = new QVBoxLayout(content);
    if (inner)
        column->addWidget(inner);
    // Takes up the spare height, so the inner button stays at the top instead of being centred in
    // a tall content.
    column->addStretch(1);
    area->setWidget(content);
    return area;
}

QWidget *pagerOf(QWidget *parent, QWidget *inner)
{
    auto *pager = new Pager(parent);
    pager->setFixedHeight(200);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    if (inner)
        column->addWidget(inner);
    column->addStretch(1);
    pager->addWidget(page);
    return pager;
}

class ContainerStops : public KeysTest, public ::testing::WithParamInterface<ContainerCase> {};

TEST_P(ContainerStops, TabStopsOnAContainerOnlyWhenItHasKeysOfItsOwn)
{
    installFocusVisibility();
    showNavigator(480, 600);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *before = new QPushButton(QStringLiteral("Before"), page);
    // Has no parent until the case's `make` puts it in a layout, so it joins the page inside the
    // container.
    QPushButton *inner = GetParam().withInner ? new QPushButton(QStringLiteral("Inner")) : nullptr;
    QWidget *container = GetParam().make(page, inner);
    auto *after = new QPushButton(QStringLiteral("After"), page);
    column->addWidget(before);
    column->addWidget(container);
    column->addWidget(after);
    navigator.push(page);
    ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() == page && after->isVisible(); }));
    before->setFocus(Qt::TabFocusReason);

    // With a button inside and more to scroll, Tab from "Before" stops at the container first.
    // With nothing to scroll it goes straight to the button, and with text alone it stops at the
    // container, there being nothing else inside.
    QWidget *forward = GetParam().stops ? container : (inner ? static_cast<QWidget *>(inner) : after);
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_TRUE(waitUntil([&] { return focused() == forward; })) << "Tab went to " << nameOf(focused());

    // Starts the way back from a known place, whatever the forward step did.
    after->setFocus(Qt::TabFocusReason);
    // Backwards the order is reversed: the button inside comes before the container around it. For
    // the scroll area with both, Backtab from "After" gives the button, then the container; for
    // the pager with a button, the button, then "Before".
    QWidget *backward = inner ? static_cast<QWidget *>(inner) : (GetParam().stops ? container : before);
    QTest::keyClick(focused(), Qt::Key_Backtab);
    EXPECT_TRUE(waitUntil([&] { return focused() == backward; })) << "Backtab went to " << nameOf(focused());
    if (inner) {
        QWidget *beyond = GetParam().stops ? container : before;
        QTest::keyClick(focused(), Qt::Key_Backtab);
        EXPECT_TRUE(waitUntil([&] { return focused() == beyond; })) << "Backtab went to " << nameOf(focused());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ContainerStops,
    ::testing::Values(
        ContainerCase{"ScrollAreaWithTextToScroll", [](QWidget *p, QWidget *i) { return scrollAreaOf(p, i, 900); }, false,
                      true},
        ContainerCase{"ScrollAreaWithAButtonAndMoreToScroll",
                      [](QWidget *p, QWidget *i) { return scrollAreaOf(p, i, 900); }, true, true},
        ContainerCase{"ScrollAreaWithNothingToScroll", [](QWidget *p, QWidget *i) { return scrollAreaOf(p, i, 50); }, true,
                      false},
        ContainerCase{"PagerOfAPageWithAButton", pagerOf, true, false},
        ContainerCase{"PagerOfAPageWithoutStops", pagerOf, false, true}),
    [](const auto &info) { return std::string(info.param.name); });

void fillCatalogues()
{
    // The catalogues are global and outlast a test, so they are emptied first; otherwise each run
    // would add three more entries.
    globalListExercises.clear();
    globalListFoods.clear();
    for (int i = 1; i <= 3; ++i) {
        globalListExercises.push_back(
            Exercise::fromJson(Json{{"id", i}, {"title", "Press"}, {"content", ""}, {"exercise_difficulty", "1"}}));
        globalListFoods.push_back(
            Food::fromJson(Json{{"id", i}, {"title", "Arroz"}, {"content", ""}, {"alimento_calorias", "130"}}));
    }
}

class FindKey : public KeysTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(FindKey, CtrlFTakesTheKeysToTheSearchWithItsTextSelected)
{
    fillCatalogues();
    showNavigator(480);
    QLineEdit *search = typeInListSearch(GetParam());
    ASSERT_NE(search, nullptr);
    QWidget *page = navigator.currentPage();
    EXPECT_TRUE(search->isVisible());
    EXPECT_TRUE(page->isAncestorOf(search));
    // Only the end is compared, so a search that already held some text before the typing is
    // accepted.
    ASSERT_TRUE(search->text().endsWith(QStringLiteral("press")));

    page->setFocus();
    // Makes sure the keys have really left the search, or the second Ctrl+F would have nothing to
    // show.
    ASSERT_NE(focused(), search);
    QTest::keyClick(focused(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(focused(), search);
    EXPECT_EQ(search->selectedText(), search->text()) << "the text is selected, ready to be typed over";
    EXPECT_TRUE(search->text().endsWith(QStringLiteral("press"))) << "what was typed stays";
}

struct CaretCase {
    const char *route;
    bool keptAtEnd; // else the caret stays where the user typed
};

class SearchCaret : public KeysTest, public ::testing::WithParamInterface<CaretCase> {};

TEST_P(SearchCaret, EachChangeOfTheSearchPutsTheCaretWhereTheListSays)
{
    const CaretCase row = GetParam();
    showNavigator(480);
    QLineEdit *search = typeInListSearch(row.route);
    ASSERT_NE(search, nullptr);

    // A letter typed after the first one, then the first one deleted.
    QTest::keyClick(search, Qt::Key_Home);
    QTest::keyClick(search, Qt::Key_Right);
    QTest::keyClick(search, Qt::Key_X);
    EXPECT_EQ(search->text(), QStringLiteral("pxress"));
    EXPECT_EQ(search->cursorPosition(), row.keptAtEnd ? 6 : 2);
    QTest::keyClick(search, Qt::Key_Home);
    QTest::keyClick(search, Qt::Key_Delete);
    EXPECT_EQ(search->text(), QStringLiteral("xress"));
    EXPECT_EQ(search->cursorPosition(), row.keptAtEnd ? 5 : 0);
    // Moving the caret alone changes nothing.
    QTest::keyClick(search, Qt::Key_Left);
    // From 5 the caret goes to 4 and stays there: only a change of the text sends it to the end.
    // From 0 it cannot go further left.
    EXPECT_EQ(search->cursorPosition(), row.keptAtEnd ? 4 : 0);
}

INSTANTIATE_TEST_SUITE_P(Lists, SearchCaret,
                         ::testing::Values(CaretCase{"/trainings", true}, CaretCase{"/diets", true},
                                           CaretCase{"/checks", false}, CaretCase{"/members", true},
                                           CaretCase{"/social", true}),
                         [](const auto &info) { return std::string(info.param.route + 1); });

TEST_F(KeysTest, EscapeInAnOpenTitleSearchClosesItBeforeGoingBack)
{
    showNavigator(480);
    // A page below the list, so that the second Escape has somewhere to go back to; the first page
    // of a navigator stays.
    navigator.push(new QWidget);
    QLineEdit *search = typeInListSearch("/trainings");
    ASSERT_NE(search, nullptr);
    QWidget *page = navigator.currentPage();

    QTest::keyClick(search, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !search->isVisible(); })) << "Escape left the search open";
    // The same key press must not also take the page away a moment after the search has closed.
    nothingHappensFor(100);
    EXPECT_EQ(navigator.currentPage(), page) << "Escape closed the search only";
    EXPECT_FALSE(search->isVisible());
    ASSERT_NE(focused(), nullptr);
    // The search field is hidden now, so the keys go to the button that stands for it, from where
    // the next Escape is free to go back.
    EXPECT_EQ(focused()->objectName(), QStringLiteral("searchButton")) << "the keys are on " << nameOf(focused());

    QTest::keyClick(focused(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return navigator.currentPage() != page; })) << "a second Escape goes back";
}

// Tab walks the shell over what a user acts on, each in sight: the list
// holding the sidebar's entries is no stop of its own.
TEST_F(KeysTest, TabWalksTheShellOverItsControlsOnly)
{
    // A wide window, so that the sidebar and the header are walked together.
    MenuBarPage *shell = openShell(1280, 860);
    ASSERT_NE(shell, nullptr);
    // Collects names over the whole walk, because only the fact of being reached is checked and
    // not the order. Widgets without a name all share the empty entry.
    std::set<std::string> reached;
    // The 30 presses must be enough to pass every control named below, wherever the walk starts; a
    // shell with many more stops would need a higher number.
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        QWidget *f = focused();
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->isVisible()) << nameOf(f);
        EXPECT_EQ(f->objectName() == QStringLiteral("sidebarList"), false) << "stop " << i << " is the sidebar's list";
        reached.insert(f->objectName().toStdString());
    }
    for (const char *control : {"menuEntry0", "menuEntry5", "reloadButton", "notificationBell", "userChip"})
        EXPECT_TRUE(reached.count(control)) << control << " was never reached";
}

INSTANTIATE_TEST_SUITE_P(Lists, FindKey,
                         ::testing::Values("/exercises", "/foods", "/trainings", "/diets", "/checks", "/members",
                                           "/social"),
                         [](const auto &info) { return std::string(info.param + 1); });

} // namespace

} // namespace test_keyboard_navigation
