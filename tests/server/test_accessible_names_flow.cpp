// Every button, field, slider, box and picture a screen reader meets on the
// program's screens has a name,
// and every control the keys reach shows a mark while it has them: each
// screen is opened against the stand-in backend, signed in as its demo
// users, its accessible tree is walked as a reader walks it, and each of its
// Tab stops is given the focus as Tab gives it.

#include "controller/global_variables.h"
#include "crono/crono_test_support.h"
#include "model/diet.h"
#include "model/training.h"
#include "page/crono/crono_form.h"
#include "page/crono/crono_page.h"
#include "page/exercises/exercise_page.h"
#include "page/exercises/lifted_weights_row.h"
#include "page/exercises/lifted_weights_sheet.h"
#include "page/foods/food_page.h"
#include "page/home/menu_bar_page.h"
#include "page/users/notifications_page.h"
#include "page/users/user_settings_account.h"
#include "page/users/user_settings_general.h"
#include "page/users/user_settings_support.h"
#include "page/users/user_settings_training_plan.h"
#include "routes/app_routes.h"
#include "routes/navigator.h"
#include "routes/page_opener.h"
#include "server/server_fixture.h"
#include "styles/app_theme.h"
#include "support/theme_restorer.h"
#include "ui/frame_support.h"
#include "widget/kit/circular_progress.h"
#include "widget/kit/editor_kit.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFocusFrame>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QToolButton>

#include <functional>

namespace test_accessible_names_flow {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

bool buttonLike(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
        return true;
    default:
        return false;
    }
}

// A field, slider, spin box, drop-down box or picture read without a name of
// its own: a drop-down box whose name is only its chosen text is read by its
// value, not by what it chooses.
bool unnamedValueControl(QAccessibleInterface *iface)
{
    const QString name = iface->text(QAccessible::Name).trimmed();
    switch (iface->role()) {
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Graphic:
        return name.isEmpty();
    case QAccessible::ComboBox:
        return name.isEmpty() || name == iface->text(QAccessible::Value).trimmed();
    default:
        return false;
    }
}

// The buttons, fields, boxes and pictures below iface that show and have no
// name: "objectName (Class)";
// `seen` counts the buttons that show.
void collectUnnamed(QAccessibleInterface *iface, QStringList &unnamed, int &seen, int depth = 0)
{
    if (!iface || !iface->isValid() || iface->state().invisible || depth > 80)
        return;
    const bool toolButton = qobject_cast<QToolButton *>(iface->object()) != nullptr;
    if (buttonLike(iface->role()) || toolButton)
        ++seen;
    if (((buttonLike(iface->role()) || toolButton) && iface->text(QAccessible::Name).trimmed().isEmpty()) ||
        unnamedValueControl(iface)) {
        const QObject *object = iface->object();
        unnamed << QStringLiteral("%1 (%2)").arg(object ? object->objectName() : QStringLiteral("?"),
                                                 object ? QString::fromLatin1(object->metaObject()->className())
                                                        : QStringLiteral("?"));
    }
    for (int i = 0; i < iface->childCount(); ++i)
        collectUnnamed(iface->child(i), unnamed, seen, depth + 1);
}

// Every window that shows: the navigator, and the dialogs and menus over it.
// The navigator reads as a stack of pages only, so the sheets and panels it
// holds over its pages (a main window's children in the program) are walked
// on their own.
QStringList unnamedButtonsOnScreen(int &seen)
{
    QStringList unnamed;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        if (auto *navigator = qobject_cast<Navigator *>(window)) {
            for (QWidget *child : navigator->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (child->isVisible() && navigator->indexOf(child) < 0)
                    collectUnnamed(QAccessible::queryAccessibleInterface(child), unnamed, seen);
        }
        collectUnnamed(QAccessible::queryAccessibleInterface(window), unnamed, seen);
    }
    return unnamed;
}

// "objectName (Class)", in the nearest named parent when it has no name.
QString describe(const QObject *object)
{
    QString text = QStringLiteral("%1 (%2)").arg(object->objectName(), QString::fromLatin1(object->metaObject()->className()));
    if (object->objectName().isEmpty()) {
        for (const QObject *parent = object->parent(); parent; parent = parent->parent()) {
            if (!parent->objectName().isEmpty()) {
                text += QStringLiteral(" in ") + parent->objectName();
                break;
            }
        }
    }
    return text;
}

// Whether the whole widget lies inside each of its ancestors (a stop half
// scrolled out of its view could have its mark in the hidden half).
bool wholeInSight(const QWidget *widget)
{
    const QWidget *window = widget->window();
    const QRect own(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget *w = widget->parentWidget(); w && w != window; w = w->parentWidget()) {
        if (!QRect(w->mapTo(window, QPoint(0, 0)), w->size()).contains(own))
            return false;
    }
    return QRect(QPoint(0, 0), window->size()).contains(own);
}

// Whether nothing lies over the widget's centre (a panel's dimmed backdrop
// over the page behind it).
bool onTop(const QWidget *widget)
{
    QWidget *window = widget->window();
    const QWidget *hit = window->childAt(widget->mapTo(window, widget->rect().center()));
    return !hit || hit == widget || widget->isAncestorOf(hit);
}

QImage grabAround(const QWidget *widget, QWidget *window)
{
    // 4 around it: a ring outside it would show there.
    const QRect area(widget->mapTo(window, QPoint(-4, -4)), widget->size() + QSize(8, 8));
    return window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

// What the keys work on now: a sheet or panel over the pages, else the top
// page; a dialog over the navigator.
QWidget *keysScope()
{
    QWidget *window = QApplication::activeWindow();
    auto *navigator = qobject_cast<Navigator *>(window);
    if (!navigator)
        return window;
    QWidget *scope = navigator->currentPage();
    for (QWidget *child : navigator->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child->isVisible() && navigator->indexOf(child) < 0 && !qobject_cast<QFocusFrame *>(child))
            scope = child;
    return scope;
}

// The Tab stops of the screen in sight that show no change while they have
// the focus; `seen` counts the stops tried.
QStringList unmarkedStopsOnScreen(int &seen)
{
    QStringList unmarked;
    QWidget *scope = keysScope();
    if (!scope)
        return unmarked;
    QWidget *window = scope->window();
    QList<QPointer<QWidget>> stops;
    for (QWidget *w : scope->findChildren<QWidget *>()) {
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() &&
            !qobject_cast<QFocusFrame *>(w) && wholeInSight(w) && onTop(w))
            stops << w;
    }
    for (const QPointer<QWidget> &stop : stops) {
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        QApplication::processEvents();
        if (!stop || !stop->isVisible() || QApplication::activeWindow() != window)
            continue;
        const QImage before = grabAround(stop, window);
        stop->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        if (!stop || !stop->hasFocus())
            continue;
        ++seen;
        if (grabAround(stop, window) == before)
            unmarked << describe(stop);
    }
    return unmarked;
}

// What still moves or loads on screen: a running slide, fade or easing
// (the spinners' endless turn aside) and each spinner that shows. Empty
// once the screen is at rest.
QStringList stillMoving()
{
    QStringList moving;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        for (const QAbstractAnimation *animation : window->findChildren<QAbstractAnimation *>()) {
            if (animation->state() == QAbstractAnimation::Running && animation->loopCount() >= 0)
                moving << describe(animation);
        }
        for (const CircularProgress *spinner : window->findChildren<CircularProgress *>()) {
            if (spinner->isVisible())
                moving << describe(spinner);
        }
    }
    return moving;
}

// The sheet of that type that shows, if any.
template <typename Sheet>
Sheet *shownSheet()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        for (Sheet *sheet : window->findChildren<Sheet *>())
            if (sheet->isVisible())
                return sheet;
    return nullptr;
}

class AccessibleNamesFlow;

struct ScreenCase {
    const char *name;
    const char *role; // the demo user signed in; null for none
    // Opens the screen; it may check each of several states with `check`.
    std::function<void(AccessibleNamesFlow &test)> open;
};

void PrintTo(const ScreenCase &c, std::ostream *os)
{
    *os << c.name;
}

class AccessibleNamesFlow : public ServerTest, public ::testing::WithParamInterface<ScreenCase> {
public:
    using ServerTest::client;

    // Fails on every unnamed button and every unmarked Tab stop on the
    // screen, naming the screen.
    void check(const QString &screen)
    {
        // Looked at once the screen shows (its buttons reached) and nothing
        // slides, fades or loads any more, the work queued for later (a
        // rebuild, the show of a part built anew) done first.
        QStringList moving;
        int reached = 0;
        ASSERT_TRUE(waitUntil([&] {
            for (int pass = 0; pass < 3; ++pass)
                QCoreApplication::sendPostedEvents();
            reached = 0;
            unnamedButtonsOnScreen(reached);
            return (moving = stillMoving()).isEmpty() && reached >= 2;
        }))
            << "on " << screen.toStdString() << ": " << reached << " buttons; moving "
            << moving.join(QStringLiteral(", ")).toStdString();
        int seen = 0;
        EXPECT_EQ(unnamedButtonsOnScreen(seen), QStringList()) << "on " << screen.toStdString();
        // The walk reached the screen's buttons (a back arrow or a title-bar
        // action at least).
        EXPECT_GE(seen, 2) << "on " << screen.toStdString();
        int stops = 0;
        EXPECT_EQ(unmarkedStopsOnScreen(stops), QStringList()) << "on " << screen.toStdString();
        EXPECT_GE(stops, 1) << "on " << screen.toStdString();
    }

    template <typename Page>
    Page *push(Page *page)
    {
        navigator.push(page);
        EXPECT_TRUE(waitUntil([page] { return page->isVisible(); }));
        return page;
    }

    MenuBarPage *openShell()
    {
        navigator.pushNamed(QStringLiteral("/menu"));
        auto *shell = qobject_cast<MenuBarPage *>(navigator.currentPage());
        EXPECT_NE(shell, nullptr);
        if (shell) {
            EXPECT_TRUE(waitUntil([shell] { return shell->isVisible(); }));
        }
        return shell;
    }

    // Each entry of the sidebar in turn, and the side panel.
    void walkShell()
    {
        MenuBarPage *shell = openShell();
        if (!shell)
            return;
        check(QStringLiteral("the shell"));
        const int entries = int(shell->menuOptions().size());
        for (int i = 0; i < entries; ++i) {
            shell->onMenuItemTap(i);
            // The entry's page in the content area (check waits for it to load).
            EXPECT_TRUE(waitUntil([shell] { return shell->contentPage() && shell->contentPage()->isVisible(); }))
                << shell->menuOptions().at(std::size_t(i)).title.toStdString();
            check(shell->menuOptions().at(std::size_t(i)).title);
        }
        SidePanel *panel = shell->openSidePanel();
        ASSERT_NE(panel, nullptr);
        // Slid in whole (check waits for the slide to end as well).
        ASSERT_TRUE(waitUntil([panel] {
            return panel->isVisible() && panel->panel()->geometry().right() == panel->rect().right();
        }));
        check(QStringLiteral("the side panel"));
    }

    // The customer's pinned training and diet, with their days and meals.
    Training firstTraining()
    {
        const TodayData today = runTask(client().wpGetTodayData());
        EXPECT_TRUE(today.training && !today.training->trainingDays().empty());
        return today.training.value_or(Training());
    }

    Diet firstDiet()
    {
        const TodayData today = runTask(client().wpGetTodayData());
        EXPECT_TRUE(today.diet && !today.diet->dietMeals().empty());
        return today.diet.value_or(Diet());
    }

    // Presses the page's edit action, for the editing tools.
    void startEditing(QWidget *page)
    {
        if (auto *edit = page->findChild<QToolButton *>(QStringLiteral("editorEdit"))) {
            edit->click();
            if (auto *editor = dynamic_cast<EditorPage *>(page)) {
                EXPECT_TRUE(waitUntil([editor] { return editor->isEditing(); }));
            }
        }
    }

    ThemeRestorer restorer;
    CronoSeams seams;
    Navigator navigator;
    FakePlatform fakes;

protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        if (HasFatalFailure())
            return;
        // The program's look, marks included.
        applyTheme(lightTheme());
        setSnackSink([](const QString &) {});
        navigator.setRoutes(AppRoutes::routes());
        navigator.resize(1100, 800);
        navigator.show();
        navigator.activateWindow();
        ASSERT_TRUE(waitUntil([this] { return QApplication::activeWindow() == &navigator; }));
        if (GetParam().role)
            signInAs(QString::fromLatin1(GetParam().role));
    }

    void TearDown() override
    {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window != &navigator && window->isVisible() && window->inherits("QDialog"))
                window->hide();
        while (navigator.depth() > 0 && navigator.currentPage())
            delete navigator.currentPage();
        // What the pages left queued (deletions, ended tasks) is done now.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setSnackSink({});
        globalListExercises.clear();
        globalListFoods.clear();
        ServerTest::TearDown();
    }
};

} // namespace

TEST_P(AccessibleNamesFlow, EveryButtonHasANameAndEveryTabStopAMark)
{
    GetParam().open(*this);
}

namespace {

const ScreenCase kScreens[] = {
    {"signIn", nullptr,
     [](AccessibleNamesFlow &t) {
         t.navigator.pushNamed(QStringLiteral("/login"));
         t.check(QStringLiteral("the sign-in page"));
     }},
    {"customerShell", "customer", [](AccessibleNamesFlow &t) { t.walkShell(); }},
    {"trainerShell", "trainer", [](AccessibleNamesFlow &t) { t.walkShell(); }},
    {"training", "customer",
     [](AccessibleNamesFlow &t) {
         runTask(t.client().wpGetExercises());
         QWidget *page = t.push(pages::trainingPage(t.firstTraining()));
         t.check(QStringLiteral("a training"));
         t.startEditing(page);
         t.check(QStringLiteral("a training being edited"));
     }},
    {"trainingDay", "customer",
     [](AccessibleNamesFlow &t) {
         runTask(t.client().wpGetExercises());
         QWidget *page = t.push(new QWidget);
         pages::openTrainingDayViewer(page, t.firstTraining().trainingDays(), 0, true);
         t.check(QStringLiteral("a training day"));
     }},
    {"diet", "customer",
     [](AccessibleNamesFlow &t) {
         runTask(t.client().wpGetFoods());
         QWidget *page = t.push(pages::dietPage(t.firstDiet()));
         t.check(QStringLiteral("a diet"));
         t.startEditing(page);
         t.check(QStringLiteral("a diet being edited"));
     }},
    {"meal", "customer",
     [](AccessibleNamesFlow &t) {
         runTask(t.client().wpGetFoods());
         QWidget *page = t.push(new QWidget);
         pages::openDietMealViewer(page, t.firstDiet().dietMeals(), 0);
         t.check(QStringLiteral("a meal"));
     }},
    {"exerciseAndLiftedWeights", "customer",
     [](AccessibleNamesFlow &t) {
         runTask(t.client().wpGetExercises());
         std::vector<Exercise> exercises(globalListExercises.begin(), globalListExercises.end());
         ASSERT_FALSE(exercises.empty());
         auto *page = t.push(new ExercisePage(exercises, 0));
         t.check(QStringLiteral("an exercise"));
         if (auto *lifts = page->findChild<LiftedWeightsRow *>(); lifts && lifts->isVisible()) {
             lifts->logButton()->click();
             ASSERT_TRUE(waitUntil([] { return shownSheet<LiftedWeightsSheet>() != nullptr; }));
             t.check(QStringLiteral("the lifted weights"));
         }
     }},
    {"food", "customer",
     [](AccessibleNamesFlow &t) {
         runTask(t.client().wpGetFoods());
         std::vector<Food> foods(globalListFoods.begin(), globalListFoods.end());
         ASSERT_FALSE(foods.empty());
         t.push(new FoodPage(foods, 0));
         t.check(QStringLiteral("a food"));
     }},
    {"settings", "customer",
     [](AccessibleNamesFlow &t) {
         t.push(new UserSettingsGeneral);
         t.check(QStringLiteral("the general settings"));
         t.push(new UserSettingsAccount);
         t.check(QStringLiteral("the account settings"));
         t.push(new UserSettingsTrainingPlan);
         t.check(QStringLiteral("the plan settings"));
         t.push(new UserSettingsSupport);
         t.check(QStringLiteral("the contact page"));
     }},
    {"notifications", "trainer",
     [](AccessibleNamesFlow &t) {
         auto *page = t.push(new NotificationsPage);
         ASSERT_TRUE(waitUntil([page] { return !page->list()->isLoading(); }));
         t.check(QStringLiteral("the notifications"));
     }},
    {"stopwatch", "customer",
     [](AccessibleNamesFlow &t) {
         runTask(t.client().wpGetExercises());
         const Training training = t.firstTraining();
         ASSERT_FALSE(training.trainingDays().empty());
         auto *crono = qobject_cast<CronoPage *>(t.push(pages::cronoPage(training.trainingDays().front(), false, std::nullopt)));
         ASSERT_NE(crono, nullptr);
         ASSERT_TRUE(waitUntil([crono] { return !crono->isLoading(); }));
         t.check(QStringLiteral("the stopwatch's settings"));
         crono->form()->startButton()->click();
         ASSERT_TRUE(waitUntil([crono] { return crono->isStarted(); }));
         t.check(QStringLiteral("the running stopwatch"));
     }},
};

INSTANTIATE_TEST_SUITE_P(Screens, AccessibleNamesFlow, ::testing::ValuesIn(kScreens),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace test_accessible_names_flow
