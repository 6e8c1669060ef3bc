// What a screen reader and a keyboard user get on the exercise and food
// catalogues and pages: the titles, names, descriptions and painted values
// read as labels, the pictures as images named by what they show, the amount
// slider named with its value in grams, Tab walking a page from Back in the
// order of the layout, the search fields named, a search without results
// saying so and the cards chosen read as checked.

#include "controller/app_config.h"
#include "controller/global_variables.h"
#include "generated/intl/messages_all.h"
#include "generated/l10n.h"
#include "model/user.h"
#include "page/exercises/exercise_list_page.h"
#include "page/exercises/exercise_page.h"
#include "page/foods/food_list_page.h"
#include "page/foods/food_page.h"
#include "routes/navigator.h"
#include "support/accessibility_events.h"
#include "support/reading_languages.h"
#include "support/recording_server.h"
#include "support/wait_until.h"
#include "widget/kit/accessible_roles.h"
#include "widget/kit/pager.h"
#include "widget/kit/picture_info_card.h"
#include "widget/post/nutrition_widgets.h"

#include <QAccessible>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <memory>
#include <sstream>
#include <vector>

namespace test_catalogue_reading {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// A role and a name together: a picture and a label may carry the same name, so the name alone
// would not tell them apart. States and values are not kept here, and the tests ask the interface
// itself for those.
struct Read {
    QAccessible::Role role;
    QString name;
};

bool operator==(const Read &a, const Read &b)
{
    return a.role == b.role && a.name == b.name;
}

// Lets gtest print an expected entry in a failure message. The role comes out as its number, and
// the quotes make an empty name or a stray blank visible.
std::ostream &operator<<(std::ostream &os, const Read &r)
{
    return os << int(r.role) << " \"" << r.name.toStdString() << '"';
}

// What a screen reader finds below the widget, in the tree's order, leaving
// out what is not on screen.
std::vector<Read> readBelow(QWidget *root)
{
    // Filled parent first, then its children, because an entry is added before the walk goes down
    // into it. The root itself is not in the list.
    std::vector<Read> found;
    // A std::function rather than plain auto, since the lambda has to capture itself by name to
    // call itself.
    std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *iface) {
        for (int i = 0; i < iface->childCount(); ++i) {
            QAccessibleInterface *child = iface->child(i);
            // Skipping comes before going down, so an invisible child hides its whole branch. That
            // is how the closed details panel stays out of the list until its button is pressed.
            if (!child || child->state().invisible)
                continue;
            found.push_back({child->role(), child->text(QAccessible::Name)});
            walk(child);
        }
    };
    walk(QAccessible::queryAccessibleInterface(root));
    return found;
}

// Role and name must both match in full. Neither the place in the tree nor the number of matches
// is looked at, so a text read twice passes as well.
bool contains(const std::vector<Read> &all, const Read &one)
{
    return std::find(all.begin(), all.end(), one) != all.end();
}

// Added to a failure so that the message shows what was read instead of the missing entry.
std::string listed(const std::vector<Read> &all)
{
    std::ostringstream out;
    for (const Read &r : all)
        out << r << '\n';
    return out.str();
}

// Long on purpose for the comparison: the details must read the text whole, so a label that
// shortens it in its name would not match.
const QString kCurlText = QStringLiteral(
    "Sit with the forearms on the thighs, a dumbbell in each hand, palms up. Curl the wrists up slowly, then lower "
    "them as far as they go. Keep the elbows still throughout.");
const QString kBreadText = QStringLiteral(
    "Bread baked from whole wheat flour, with the bran and germ kept in. More fibre than white bread, and it keeps "
    "you full for longer.");

// The type, muscle, level and equipment are stored as keys, not as shown words. The test expects
// their translations: "Fuerza" is to be read as exerciseTypeStrength(), and level "1" as
// dropdownUserLevelLow().
Exercise wristCurl()
{
    Exercise e;
    e.postId = 7;
    e.postTitle = QStringLiteral("Wrist Curl");
    e.description = kCurlText;
    e.typeExercise = QStringLiteral("Fuerza");
    e.mainMuscle = QStringLiteral("Pecho");
    e.level = QStringLiteral("1");
    e.setEquipment(QStringList{QStringLiteral("Mancuernas")});
    e.setAffectedMuscles(QStringList{QStringLiteral("Antebrazo")});
    return e;
}

// Starts from Food::empty(), so whatever is not set below keeps the value given there. The serving
// of 40 is what the button is later expected to name, while the nutrients are asked for an amount
// of 100.
Food wholeWheatBread()
{
    Food f = Food::empty();
    f.id = 3;
    f.title = QStringLiteral("Whole Wheat Bread");
    f.content = kBreadText;
    f.alimentoTipoDeAlimento = QStringLiteral("Cereales y Pasta");
    f.alimentoMarca = QStringLiteral("Horno");
    f.alimentoCalorias = 247;
    f.alimentoProteinas = 13;
    f.alimentoHidratosDeCarbono = 41;
    f.alimentoAzucares = 6;
    f.alimentoGrasasTotales = 3.4;
    f.alimentoGrasasSaturadas = 0.7;
    f.alimentoRacion = 40;
    return f;
}

// An exercise or food page pushed over a root page in a window.
class DetailReadingTest : public ::testing::Test {
protected:
    // Sets up everything the pages take from global state: the backend addresses, the messages and
    // the user. It has to come before a page is made, and TearDown puts the configuration back.
    void SetUp() override
    {
        // The lifted-weights row asks a local backend that knows nothing.
        server.setDefaultReply(RecordingServer::CannedReply{404, "{}"});
        // Saved before the next line replaces it; the other way round, TearDown would restore the
        // address of a server that is gone.
        savedConfig = appConfig();
        setAppConfig(AppConfig{server.baseUrl(), server.baseUrl() + QStringLiteral("/translate")});
        intl::resetMessagesForTests();
        globalCurrentUser = User();
    }

    void TearDown() override
    {
        // The window goes first, while the server and the test's configuration still stand, so
        // nothing on a page outlives what it talks to.
        navigator.reset();
        // Objects handed to deleteLater() wait for an event loop, which a test does not return to
        // by itself. Running their deletion here keeps them from reaching into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setAppConfig(savedConfig);
        intl::resetMessagesForTests();
    }

    // Shows the page as a user meets it, on top of another one in an active window. It returns
    // void because the ASSERT macros of gtest need that.
    void push(QWidget *page)
    {
        navigator = std::make_unique<Navigator>();
        // The checks of where things lie and in which order Tab goes down the page are made at
        // this narrow, upright size.
        navigator->resize(420, 900);
        // A plain root page, so that the tested page is not the first one and has something to go
        // back to.
        navigator->push(new QWidget);
        navigator->show();
        navigator->activateWindow();
        // Key focus depends on an active window. Setting it in the application avoids relying on
        // the window system to answer in time.
        QApplication::setActiveWindow(navigator.get());
        navigator->push(page);
        // The page has to be the current one and visible: readBelow leaves out invisible widgets,
        // so reading too early would find too little.
        ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == page && page->isVisible(); }));
        // Delivers what showing the page has queued, such as layout requests, before a test reads
        // names or positions.
        QCoreApplication::sendPostedEvents();
    }

    // Declared ahead of the navigator, so it is also destroyed after it.
    RecordingServer server;
    std::unique_ptr<Navigator> navigator;

private:
    AppConfig savedConfig;
};

class ExerciseReading : public DetailReadingTest, public ::testing::WithParamInterface<ReadingLanguage> {
protected:
    LanguageInForce language;
};

TEST_P(ExerciseReading, NamesPicturesLevelAndMusclesAreReadWithTheirMeaning)
{
    // Before both S::current() and the page, so that the expected words and the shown ones come
    // from the same language.
    language.use(GetParam());
    const S &s = S::current();
    auto *page = new ExercisePage({wristCurl()}, 0);
    push(page);
    PictureInfoCard *card = page->view(0)->pictureBlock();
    // The label and the word form one name, so the reader hears what "low" refers to. The same
    // string is expected again inside the details.
    const QString level = s.exerciseLevelLabel() + QStringLiteral(": ") + s.dropdownUserLevelLow();

    // A snapshot, not a live view: it has to be read again after the details open.
    std::vector<Read> read = readBelow(page);
    for (const Read &expected : {
             Read{QAccessible::StaticText, s.zudaziruExerciseLabel()},
             Read{QAccessible::Graphic, QStringLiteral("Wrist Curl")},
             Read{QAccessible::StaticText, QStringLiteral("Wrist Curl")},
             Read{QAccessible::StaticText, level},
             Read{QAccessible::Graphic, s.exerciseTypeStrength()},
             Read{QAccessible::Graphic, s.exerciseMainMuscleLabel() + QStringLiteral(": ") + s.exerciseTypeChest()},
             Read{QAccessible::Graphic, s.exerciseEquipmentDumbbells()},
             Read{QAccessible::Graphic, s.exerciseMuscleForearm()},
         })
        EXPECT_TRUE(contains(read, expected)) << expected << " in\n" << listed(read);
    // The counterpart of the check after the button press. Without it, a description that is read
    // all the time would pass too.
    EXPECT_FALSE(contains(read, Read{QAccessible::StaticText, kCurlText})) << "the description waits for the details";

    // The details, opened from the keyboard: the description whole, the
    // level in words.
    card->infoButton()->setFocus(Qt::TabFocusReason);
    // Space here and Return in the food test, so between them both keys that press a button are
    // tried.
    QTest::keyClick(card->infoButton(), Qt::Key_Space);
    ASSERT_TRUE(card->infoPanel()->isVisible());
    read = readBelow(page);
    for (const Read &expected : {Read{QAccessible::StaticText, QStringLiteral("Wrist Curl")},
                                 Read{QAccessible::StaticText, kCurlText}, Read{QAccessible::StaticText, level}})
        EXPECT_TRUE(contains(read, expected)) << expected << " in\n" << listed(read);
    // Each where it is drawn.
    for (QWidget *part : card->infoPanel()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(part);
        EXPECT_TRUE(card->infoPanel()->rect().contains(part->geometry()))
            << iface->text(QAccessible::Name).toStdString();
        // A label squeezed to no height would still be read aloud while nobody could see it.
        EXPECT_GT(part->height(), 0);
    }
}

// Runs the test once per reading language and puts the language in the test's name.
INSTANTIATE_TEST_SUITE_P(Languages, ExerciseReading, ::testing::ValuesIn(kReadingLanguages),
                         [](const auto &info) { return std::string(info.param.language); });

class FoodReading : public DetailReadingTest, public ::testing::WithParamInterface<ReadingLanguage> {
protected:
    LanguageInForce language;
};

// Follows one food through the page: first what is read at once, then the details behind the
// button, then the slider, whose value must agree with the view and the amount field however it is
// changed.
TEST_P(FoodReading, NamePictureDetailsAndNutrientsAreReadAndTheSliderSaysTheAmount)
{
    language.use(GetParam());
    const S &s = S::current();
    const Food bread = wholeWheatBread();
    auto *page = new FoodPage({bread}, 0);
    push(page);
    FoodDetailView *view = page->view(0);
    PictureInfoCard *card = view->pictureBlock();

    // The nutrient text is worked out for 100, the amount the slider is expected to start at
    // further down.
    std::vector<Read> read = readBelow(page);
    for (const Read &expected : {
             Read{QAccessible::StaticText, s.foodsSectionLabelSingular()},
             Read{QAccessible::Graphic, QStringLiteral("Whole Wheat Bread")},
             Read{QAccessible::StaticText, QStringLiteral("Whole Wheat Bread")},
             Read{QAccessible::StaticText,
                  nutrientSpokenText(food_amount::nutrientsFor(bread, 100), "proteins")},
             // The serving on one line.
             Read{QAccessible::Button, s.foodInformationRation() + QStringLiteral(" 40 ") + s.foodSufixGr()},
         })
        EXPECT_TRUE(contains(read, expected)) << expected << " in\n" << listed(read);

    card->infoButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(card->infoButton(), Qt::Key_Return);
    ASSERT_TRUE(card->infoPanel()->isVisible());
    // Read anew, since the type, brand and description belong to the details that have just
    // opened.
    read = readBelow(page);
    for (const Read &expected : {
             Read{QAccessible::StaticText, s.foodTypeLabel() + QStringLiteral(": ") + s.foodTypeCereals()},
             Read{QAccessible::StaticText, s.foodInformationBrand() + QStringLiteral(": ") + QStringLiteral("Horno")},
             Read{QAccessible::StaticText, kBreadText},
         })
        EXPECT_TRUE(contains(read, expected)) << expected << " in\n" << listed(read);

    // The slider: named by the amount's label, its value in grams, moved by
    // the arrows while the food stays in view.
    QSlider *slider = view->slider();
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(slider);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Slider);
    EXPECT_EQ(iface->text(QAccessible::Name), s.foodInformationAmount());
    // The unit with its leading space, as it follows the number: "100" and this give the whole
    // spoken value in the language in force.
    const QString grams = QLatin1Char(' ') + s.foodSufixGr();
    EXPECT_EQ(iface->text(QAccessible::Value), QStringLiteral("100") + grams);
    // Checked before it is used: a widget without a value interface gives null here, and the next
    // line would crash instead of failing.
    ASSERT_NE(iface->valueInterface(), nullptr);
    EXPECT_EQ(iface->valueInterface()->currentValue().toInt(), 100);
    slider->setFocus(Qt::TabFocusReason);
    // The arrow that raises the value points to the reading direction's end, so it is Left in a
    // right-to-left language. One press is expected to take 100 to 110.
    QTest::keyClick(slider, GetParam().direction == Qt::RightToLeft ? Qt::Key_Left : Qt::Key_Right);
    EXPECT_EQ(view->amount(), 110);
    EXPECT_EQ(iface->text(QAccessible::Value), QStringLiteral("110") + grams);
    // The page lies in a pager, so an arrow the slider failed to keep could turn to another food.
    EXPECT_EQ(page->currentIndex(), 0);
    // Set through the reader as by hand.
    iface->valueInterface()->setCurrentValue(250);
    // A value set by assistive technology takes the same way as a drag: 250 has to reach the view
    // and the text of the field, not just the slider.
    EXPECT_EQ(view->amount(), 250);
    EXPECT_EQ(view->amountField()->text(), QStringLiteral("250"));
}

INSTANTIATE_TEST_SUITE_P(Languages, FoodReading, ::testing::ValuesIn(kReadingLanguages),
                         [](const auto &info) { return std::string(info.param.language); });

// ---- Tab on the pages ----

struct TabCase {
    const char *name;
    // A function and not a ready page: parameters are made when tests are registered, which can be
    // before the QApplication that widgets need, and each test wants a page of its own.
    std::function<PageScaffold *()> make;
};

// Without this, gtest would print the parameter as raw bytes.
void PrintTo(const TabCase &c, std::ostream *os)
{
    *os << c.name;
}

class DetailTabOrder : public DetailReadingTest, public ::testing::WithParamInterface<TabCase> {
protected:
    // The stops one key after the other reaches from where the keys are,
    // until one comes round again.
    static QList<QWidget *> round(Qt::KeyboardModifiers modifiers)
    {
        // Starting on A in a chain A, B, C, the list becomes B, C, A: the start is added only when
        // the round comes back to it, and the next B ends the walk. Some widget must have the
        // focus on entry, as it takes the first key.
        QList<QWidget *> stops;
        // A limit for a chain that never repeats, so the test fails on its checks rather than
        // hanging.
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
            // A container passes the keys on in a posted call.
            QCoreApplication::sendPostedEvents();
            QWidget *now = QApplication::focusWidget();
            // Checked before adding, so each stop is listed once. Losing the focus also ends the
            // round, since the next key would have no widget to go to.
            if (!now || stops.contains(now))
                break;
            stops << now;
        }
        return stops;
    }
};

TEST_P(DetailTabOrder, TabReachesBackAndThenWalksThePageInTheOrderOfItsLayout)
{
    PageScaffold *page = GetParam().make();
    push(page);
    QList<QWidget *> forward = round(Qt::NoModifier);
    // The round begins wherever the focus was, so Back may be anywhere in it. With B, C, Back the
    // index is 2, and rotating gives Back, B, C. An index of -1 has to stop the test first, as
    // rotating by it would start before the list.
    const qsizetype back = forward.indexOf(page->backButton());
    ASSERT_GE(back, 0) << "Tab never reaches Back";
    // From Back, as the round goes on.
    std::rotate(forward.begin(), forward.begin() + back, forward.end());
    ASSERT_GE(forward.size(), 3);
    for (QWidget *stop : forward)
        EXPECT_TRUE(page->isAncestorOf(stop)) << stop->objectName().toStdString();
    // Down the page, and along a line from its reading side.
    for (qsizetype i = 1; i < forward.size(); ++i) {
        // Both rectangles are mapped to the page, because stops with different parents have
        // positions that cannot be compared directly.
        const QRect before(forward[i - 1]->mapTo(page, QPoint(0, 0)), forward[i - 1]->size());
        const QRect now(forward[i]->mapTo(page, QPoint(0, 0)), forward[i]->size());
        // Measured from the middle of the previous stop, which allows a small overlap. After a
        // stop with top 100 and height 40, whose centre is at 119, a top of 120 counts as below,
        // while 110 has to pass as being on the same line.
        const bool below = now.top() >= before.center().y();
        // The same line means that the two overlap in height, and the later one must then start
        // further right. This takes a left-to-right page; no reading language is set in this test.
        const bool along = now.top() < before.bottom() && now.bottom() > before.top() && now.left() > before.left();
        EXPECT_TRUE(below || along)
            << forward[i - 1]->objectName().toStdString() << " before " << forward[i]->objectName().toStdString();
    }
    // Shift+Tab walks the controls of the same round backwards (a pager or
    // a scroll area is a stop of its own only while it has keys to take).
    page->backButton()->setFocus(Qt::TabFocusReason);
    // Started from Back, Shift+Tab over Back, B, C gives C, B, Back. Reversed, that is Back, B, C
    // again, the same start as the rotated forward list.
    QList<QWidget *> backward = round(Qt::ShiftModifier);
    std::reverse(backward.begin(), backward.end());
    // Compares by object name, so a failure prints names that can be read instead of addresses.
    auto controls = [](const QList<QWidget *> &stops) {
        QStringList names;
        for (QWidget *stop : stops)
            if (!qobject_cast<QAbstractScrollArea *>(stop) && !qobject_cast<Pager *>(stop))
                names << stop->objectName();
        return names;
    };
    // Lists are compared, not sets, so a control that is missing or in another place fails as
    // well.
    EXPECT_EQ(controls(backward), controls(forward));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, DetailTabOrder,
    ::testing::Values(
        TabCase{"exercise", [] { return static_cast<PageScaffold *>(new ExercisePage({wristCurl()}, 0)); }},
        TabCase{"food", [] { return static_cast<PageScaffold *>(new FoodPage({wholeWheatBread()}, 0)); }}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- the catalogue lists ----

struct ListCase {
    const char *name;
    // Fills the catalogue and makes its page, choosing several or not.
    std::function<CatalogueListPage *(bool multi)> make;
    // A pointer to a member function of S and not a string, so the text is looked up in the
    // language of the running test.
    Message section;
    Message searchHint;
    // A plain string, since titles are data and stay the same in every language.
    QString shownTitle;
};

void PrintTo(const ListCase &c, std::ostream *os)
{
    *os << c.name;
}

// Each entry fills its global list before it makes the page, and with exactly one item. The titles
// ending in "(1)" and the single child of the list rest on that.
const ListCase kLists[] = {
    {"exercises",
     [](bool multi) {
         globalLoadingExercises = false;
         globalListExercises = {wristCurl()};
         return static_cast<CatalogueListPage *>(new ExerciseListPage(multi, false));
     },
     &S::exercisesSectionLabel, &S::textfieldExerciseSearchLabel, QStringLiteral("Wrist Curl")},
    {"foods",
     [](bool multi) {
         globalLoadingFoods = false;
         globalListFoods = {wholeWheatBread()};
         return static_cast<CatalogueListPage *>(new FoodListPage(multi, false));
     },
     &S::foodsSectionLabel, &S::textfieldFoodSearchLabel, QStringLiteral("Whole Wheat Bread")},
};

class CatalogueListReading : public DetailReadingTest,
                             public ::testing::WithParamInterface<std::tuple<ListCase, ReadingLanguage>> {
protected:
    // The page is destroyed first, in the base class, while the lists it was made from are still
    // filled. Clearing them afterwards leaves nothing behind for the next test.
    void TearDown() override
    {
        DetailReadingTest::TearDown();
        globalListExercises.clear();
        globalListFoods.clear();
    }

    LanguageInForce language;
};

// Walks one search from a result to none and back. At each step the visible text, the count in the
// title and what the list tells a reader have to change together.
TEST_P(CatalogueListReading, TheSearchIsNamedAndASearchWithoutResultsSaysSo)
{
    const auto &[c, reading] = GetParam();
    language.use(reading);
    const S &s = S::current();
    CatalogueListPage *page = c.make(false);
    push(page);
    const QString section = (s.*c.section)();
    // Asked anew at each call, as the count changes. The isolation marks are taken out so that the
    // title can be compared with a plainly joined string.
    auto title = [&] { return withoutIsolationMarks(page->title()); };

    QAccessibleInterface *search = QAccessible::queryAccessibleInterface(page->searchField());
    EXPECT_EQ(search->role(), QAccessible::EditableText);
    EXPECT_EQ(search->text(QAccessible::Name), (s.*c.searchHint)());

    QLabel *none = page->noResultsText();
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->isVisible()) << "not while a card shows";
    EXPECT_EQ(title(), section + QStringLiteral(" (1)"));

    // Made after the page is shown and before the first key, so it counts the alerts of the search
    // and not those of opening the page.
    AccessibilityEvents events;
    page->searchField()->setFocus(Qt::TabFocusReason);
    // Found in neither title, so both lists end up empty.
    QTest::keyClicks(page->searchField(), QStringLiteral("zzq"));
    ASSERT_TRUE(waitUntil([&] { return none->isVisible(); }));
    EXPECT_EQ(none->text(), s.messageSearchNoResults());
    EXPECT_EQ(title(), section + QStringLiteral(" (0)"));
    // In the cards' place, told once as it appears, and read on the empty list.
    EXPECT_TRUE(page->view()->geometry().contains(none->geometry().center()));
    QAccessibleInterface *told = QAccessible::queryAccessibleInterface(none);
    EXPECT_EQ(told->role(), QAccessible::AlertMessage);
    EXPECT_EQ(told->text(QAccessible::Name), s.messageSearchNoResults());
    // Three keys were typed and one alert is expected: a message repeated at each letter would
    // talk over the typing.
    EXPECT_EQ(events.alertsFor(none), 1);
    EXPECT_TRUE(contains(readBelow(page), Read{QAccessible::AlertMessage, s.messageSearchNoResults()}));
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(page->view());
    EXPECT_EQ(list->childCount(), 0);
    // The message is the list's description too, for someone who moves to the empty list after the
    // alert has passed.
    EXPECT_EQ(list->text(QAccessible::Description), s.messageSearchNoResults());

    // Typing on finds nothing new to say.
    QTest::keyClick(page->searchField(), Qt::Key_Z);
    // Still the same total since the start, so the fourth letter added none.
    EXPECT_EQ(events.alertsFor(none), 1);

    // Back to a result: the card, and nothing said of none.
    page->searchField()->clear();
    // Nothing is waited for here: clearing the field has to bring the card back at once.
    EXPECT_FALSE(none->isVisible());
    EXPECT_EQ(title(), section + QStringLiteral(" (1)"));
    // Stops the test if the card is missing, since child(0) is used straight after.
    ASSERT_EQ(list->childCount(), 1);
    EXPECT_EQ(list->child(0)->role(), QAccessible::ListItem);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), c.shownTitle);
    // A description left over from the empty search would claim no results beside a card that
    // shows.
    EXPECT_EQ(list->text(QAccessible::Description), QString());
    EXPECT_FALSE(list->child(0)->state().checkable) << "browsing chooses nothing";
}

// A suite of its own, because the parameters belong to the fixture's name: the choosing test can
// then run in one language while the reading test runs in all of them.
class CatalogueChoosing : public CatalogueListReading {};

// Choosing several, each card is read as checked while chosen.
TEST_P(CatalogueChoosing, ACardIsReadAsCheckedWhileChosen)
{
    const auto &[c, reading] = GetParam();
    language.use(reading);
    CatalogueListPage *page = c.make(true);
    push(page);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(page->view());
    ASSERT_EQ(list->childCount(), 1);
    // Fetched again for each check, so the state comes from the list as it is now and not from an
    // interface held since before the key press.
    auto card = [&] { return list->child(0); };
    EXPECT_TRUE(card()->state().checkable);
    EXPECT_FALSE(card()->state().checked);
    page->view()->setFocus(Qt::TabFocusReason);
    // Home makes the card the current one, which Space then acts on. Focus alone need not select a
    // current item in a list view.
    QTest::keyClick(page->view(), Qt::Key_Home);
    QTest::keyClick(page->view(), Qt::Key_Space);
    EXPECT_EQ(page->chosenIds().size(), 1);
    EXPECT_TRUE(card()->state().checked);
    EXPECT_EQ(card()->text(QAccessible::Name), c.shownTitle);
    // The same key again takes the choice back, and the reader's state has to follow in that
    // direction too.
    QTest::keyClick(page->view(), Qt::Key_Space);
    EXPECT_TRUE(page->chosenIds().isEmpty());
    EXPECT_FALSE(card()->state().checked);
}

// One language, so the list's name alone is enough to keep the test names apart.
INSTANTIATE_TEST_SUITE_P(Lists, CatalogueChoosing,
                         ::testing::Combine(::testing::ValuesIn(kLists), ::testing::Values(kReadingLanguages[0])),
                         [](const auto &info) { return std::string(std::get<0>(info.param).name); });

INSTANTIATE_TEST_SUITE_P(Lists, CatalogueListReading,
                         ::testing::Combine(::testing::ValuesIn(kLists), ::testing::ValuesIn(kReadingLanguages)),
                         [](const auto &info) {
                             // Both parts are needed: each list runs in several languages, and
                             // gtest wants the names within a suite to be unique.
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).language;
                         });

} // namespace

} // namespace test_catalogue_reading
