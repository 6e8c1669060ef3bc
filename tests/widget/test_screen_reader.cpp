// What a screen reader is told: icon buttons named after their action in the
// interface language, snack messages and form errors announced as alerts,
// exclusive choices as radio buttons, nutrient values with their names.

#include "controller/nutrition.h"
#include "generated/l10n.h"
#include "model/actividad.h"
#include "page/activities/activity_popup_menu.h"
#include "page/login/auth_form.h"
#include "page/login/login_page.h"
#include "page/users/profile_fields.h"
#include "page/users/user_settings_general.h"
#include "providers/language_provider.h"
#include "support/accessibility_events.h"
#include "ui/frame_fixture.h"
#include "widget/kit/custom_snack_bar.h"
#include "widget/kit/custom_toggle_buttons.h"
#include "widget/kit/editor_widgets.h"
#include "widget/kit/page_scaffold.h"
#include "widget/kit/picture_info_card.h"
#include "widget/post/nutrition_widgets.h"
#include "widget/post/training_info_item.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace test_screen_reader {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Returns an empty string when the object has no accessible interface, so a comparison with an
// expected name fails instead of a null pointer being read.
QString accessibleName(QObject *object)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// The button a line edit shows for one of its actions.
QToolButton *buttonOf(QLineEdit *edit, QAction *action)
{
    // A line edit makes its own tool button for an action that is added to it. The button is not
    // handed out, so it is found by the action set as its default.
    for (QToolButton *button : edit->findChildren<QToolButton *>())
        if (button->defaultAction() == action)
            return button;
    return nullptr;
}

// Each test starts with a page of its own, pushed on the frame's navigator and already visible.
// That matters because a child widget counts as visible only while its ancestors are.
class ScreenReaderTest : public FrameTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, then the frame, and only then is there a navigator to
        // push the page on.
        FrameTest::SetUp();
        makeQuietFrame({700, 800});
        page = new QWidget;
        navigator().push(page);
        // A failed ASSERT in SetUp keeps the test body from running, so the tests may use the page
        // without checking it.
        ASSERT_TRUE(waitUntil([&] { return navigator().currentPage() == page && page->isVisible(); }));
    }

    void switchTo(const char *language)
    {
        // The language is compared right after the task, so a change that did not take is reported
        // here and not only as a wrong label later. Widgets may still show their old texts on
        // return, so callers that look at existing ones have to wait.
        runTask(frame->languageProvider()->changeLanguage(QString::fromLatin1(language)));
        EXPECT_EQ(frame->languageProvider()->currentLanguage(), QString::fromLatin1(language));
    }

    QWidget *page = nullptr;
};

// ---- icon buttons ----

struct NamedButtonCase {
    // Doubles as the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char *name;
    // Makes the button on the page, in the state under test.
    std::function<QWidget *(QWidget *page)> make;
    const char *english;
    const char *spanish;
};

// GoogleTest finds this by the argument's type and prints the case's name in failures instead of
// its raw bytes.
void PrintTo(const NamedButtonCase &c, std::ostream *os)
{
    *os << c.name;
}

class IconButtonNames : public ScreenReaderTest, public ::testing::WithParamInterface<NamedButtonCase> {};

// One and the same button is checked in English and again after the switch to Spanish, so it must
// retranslate itself in place. A button that took its text only when it was built would fail the
// second half.
TEST_P(IconButtonNames, NameAndTooltipSayTheActionInTheInterfaceLanguage)
{
    const NamedButtonCase &c = GetParam();
    // The maker runs here and not while the table is built, because the page exists only after
    // SetUp.
    QWidget *button = c.make(page);
    ASSERT_NE(button, nullptr);
    // Polls until name and tooltip match in the same look, and gives false if they do not in time.
    const auto named = [&](const char *text) {
        return waitUntil([&] {
            return accessibleName(button) == QString::fromUtf8(text) && button->toolTip() == QString::fromUtf8(text);
        });
    };
    EXPECT_TRUE(named(c.english));
    // The wait above yields only true or false; these comparisons print the text actually found
    // when it differs.
    EXPECT_EQ(accessibleName(button), QString::fromUtf8(c.english));
    EXPECT_EQ(button->toolTip(), QString::fromUtf8(c.english));
    switchTo("es");
    // The widgets hear of the new language through a posted event.
    EXPECT_TRUE(named(c.spanish));
    EXPECT_EQ(accessibleName(button), QString::fromUtf8(c.spanish));
    EXPECT_EQ(button->toolTip(), QString::fromUtf8(c.spanish));
}

// Waits for the page to be current and visible, so callers can click in it at once. The check is
// an EXPECT because GoogleTest's ASSERT macros cannot be used in a function that returns a value.
LoginPage *pushLogin(QWidget *page)
{
    auto *login = new LoginPage;
    Navigator *navigator = Navigator::of(page);
    navigator->push(login);
    EXPECT_TRUE(waitUntil([&] { return navigator->currentPage() == login && login->isVisible(); }));
    return login;
}

QToolButton *passwordEye(LoginPage *login)
{
    // The eye's action is looked up by the password edit's object name with "Eye" appended, then
    // matched to its button. Renaming either object breaks the lookup.
    QLineEdit *edit = login->passwordField()->edit();
    return buttonOf(edit, login->findChild<QAction *>(edit->objectName() + QStringLiteral("Eye")));
}

// The English text must hold as soon as the maker returns, before any language switch, so these
// cases rely on the frame starting in English.
const NamedButtonCase kIconButtons[] = {
    {"titleBarButton",
     [](QWidget *page) { return titleBarButton(QStringLiteral("refresh"), QStringLiteral("reload"), &S::buttonReload, page); },
     "Reload", "Recargar"},
    {"flatIconButton",
     [](QWidget *page) { return flatIconButton("remove", QStringLiteral("delete"), &S::buttonDelete, page); },
     "Delete", "Borrar"},
    {"passwordEyeWhileHidden", [](QWidget *page) -> QWidget * { return passwordEye(pushLogin(page)); },
     "Show password", "Mostrar contraseña"},
    {"passwordEyeWhileShown",
     [](QWidget *page) -> QWidget * {
         // The name tells what the next click will do, not the present state: after one click the
         // password shows and the button offers to hide it.
         LoginPage *login = pushLogin(page);
         QToolButton *eye = passwordEye(login);
         // A missing eye is passed on as null, for the test's own assertion to report.
         if (eye)
             eye->click();
         return eye;
     },
     "Hide password", "Ocultar contraseña"},
    {"activityMenu",
     [](QWidget *page) { return new ActivityPopupMenu(page, Actividad(), true, {}, page); }, "More options",
     "Más opciones"},
    {"pictureDetailsClosed",
     [](QWidget *page) -> QWidget * {
         // The card is left as built, so this case also pins that its details start out closed.
         auto *card = new PictureInfoCard(QString(), page);
         return card->findChild<QToolButton *>(QStringLiteral("infoButton"));
     },
     "Show details", "Mostrar detalles"},
    {"pictureDetailsOpen",
     [](QWidget *page) -> QWidget * {
         auto *card = new PictureInfoCard(QString(), page);
         // Opened through the setter and not by a click, so the button's name must follow the
         // card's state however it was changed.
         card->setInfoShown(true);
         return card->findChild<QToolButton *>(QStringLiteral("infoButton"));
     },
     "Hide details", "Ocultar detalles"},
};

INSTANTIATE_TEST_SUITE_P(Buttons, IconButtonNames, ::testing::ValuesIn(kIconButtons),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- alerts ----

struct AlertCase {
    const char *name;
    // Brings the message up on the page: the label that shows it and the
    // field it belongs to (null for none).
    std::function<std::pair<QLabel *, QWidget *>(QWidget *page)> show;
    const char *text;
};

void PrintTo(const AlertCase &c, std::ostream *os)
{
    *os << c.name;
}

class Alerts : public ScreenReaderTest, public ::testing::WithParamInterface<AlertCase> {};

// Follows one message from its appearance to the reader: the label becomes visible, raises one
// alert, carries the alert role and its text as name, and the field it belongs to, if any, takes
// the same text as its description.
TEST_P(Alerts, AMessageIsAnnouncedAsItAppearsAndItsFieldDescribesIt)
{
    const AlertCase &c = GetParam();
    // Created before the message is brought up, since the alert may be raised while `show` is
    // still running.
    AccessibilityEvents events;
    ASSERT_TRUE(AccessibilityEvents::active());
    const auto [label, field] = c.show(page);
    ASSERT_NE(label, nullptr);
    // Waits for at least one alert; the exact count is compared further down, so a message
    // announced twice still fails.
    EXPECT_TRUE(waitUntil([&] { return label->isVisible() && events.alertsFor(label) > 0; }));
    const QString text = QString::fromUtf8(c.text);
    ASSERT_TRUE(label->isVisible());
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(label);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::AlertMessage);
    EXPECT_EQ(iface->text(QAccessible::Name), text);
    EXPECT_EQ(events.alertsFor(label), 1);
    EXPECT_TRUE(events.alerts().contains(text)) << events.alerts().join(u'|').toStdString();
    // A snack message belongs to no field, so its case gives null and skips this part.
    if (field) {
        EXPECT_EQ(field->accessibleDescription(), text);
        // The widget's property alone is not enough: a reader asks the accessible interface, which
        // must pass the same text on.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Description), text);
    }
}

// Serves both as a maker in the alert table and as the starting point of the test on repeated
// errors.
std::pair<QLabel *, QWidget *> formError(QWidget *page)
{
    auto *edit = new QLineEdit(page);
    QLabel *label = fieldErrorLabel(QStringLiteral("titleError"), page);
    // A child added to a parent that is already visible stays hidden until it is shown itself.
    edit->show();
    setFieldError(edit, label, S::current().textfieldTrainingTitleError());
    return {label, edit};
}

const AlertCase kAlerts[] = {
    {"snackMessage",
     [](QWidget *page) -> std::pair<QLabel *, QWidget *> {
         auto *messenger = new ScaffoldMessenger(page);
         messenger->showSnackBar(QStringLiteral("Saved"));
         return {messenger->findChild<QLabel *>(QStringLiteral("snackBarText")), nullptr};
     },
     "Saved"},
    {"formError", formError, "Enter the training title"},
    {"signInFieldLeftEmpty",
     [](QWidget *page) -> std::pair<QLabel *, QWidget *> {
         LoginPage *login = pushLogin(page);
         // Clicked with nothing typed in, which is what brings up the message at the user field.
         login->signInButton()->click();
         return {login->findChild<QLabel *>(login->userField()->objectName() + QStringLiteral("Message")),
                 login->userField()->edit()};
     },
     "Enter your username or email"},
};

INSTANTIATE_TEST_SUITE_P(Messages, Alerts, ::testing::ValuesIn(kAlerts),
                         [](const auto &info) { return std::string(info.param.name); });

// Takes one label through four steps and counts its alerts: 1 for the first error, still 1 for the
// same error again, 2 for a different one, and still 2 once the error is cleared.
TEST_F(ScreenReaderTest, AFormErrorIsAnnouncedAgainOnlyWhenItChangesAndLeavesWithItsDescription)
{
    AccessibilityEvents events;
    const auto [label, field] = formError(page);
    EXPECT_TRUE(waitUntil([&] { return events.alertsFor(label) > 0; }));
    ASSERT_EQ(events.alertsFor(label), 1);
    // The same error again says nothing new.
    setFieldError(field, label, S::current().textfieldTrainingTitleError());
    EXPECT_EQ(events.alertsFor(label), 1);
    // Another error in its place is read.
    setFieldError(field, label, S::current().textfieldErrorData());
    // Read without waiting, so the new alert must be raised within the call itself.
    EXPECT_EQ(events.alertsFor(label), 2);
    EXPECT_EQ(field->accessibleDescription(), S::current().textfieldErrorData());
    // Put right, the field no longer describes an error.
    setFieldError(field, label, QString());
    EXPECT_FALSE(label->isVisible());
    EXPECT_EQ(field->accessibleDescription(), QString());
    // Clearing the error hides the label silently; an empty text must not be announced as a third
    // alert.
    EXPECT_EQ(events.alertsFor(label), 2);
}

// ---- exclusive choices ----

struct ChoiceCase {
    const char *name;
    std::function<ToggleButtonGroup *(QWidget *page, std::function<void(int)> pressed)> make;
    QAccessible::Role role;
    // When false, the test checks role, state and name but leaves out the press, as `pressed`
    // would stay empty.
    bool reportsPresses = true; // the group calls `pressed`, not a page's own handler
};

void PrintTo(const ChoiceCase &c, std::ostream *os)
{
    *os << c.name;
}

class Choices : public ScreenReaderTest, public ::testing::WithParamInterface<ChoiceCase> {};

// Every group must report role, checked state and a name for its first two buttons; only radio
// groups that call `pressed` are then pressed through the accessible interface.
TEST_P(Choices, ReadAsTheirKindWithTheirCheckedStateAndPressable)
{
    const ChoiceCase &c = GetParam();
    std::vector<int> pressed;
    ToggleButtonGroup *group = c.make(page, [&pressed](int index) { pressed.push_back(index); });
    ASSERT_NE(group, nullptr);
    ASSERT_GE(group->buttons().size(), 2);
    // Checks the second button only, so the first is off and pressing it below is a real change of
    // choice.
    group->setSelection({false, true});
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(group->buttons().at(i));
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), c.role);
        EXPECT_TRUE(iface->state().checkable);
        // The state's flags are one-bit fields, so the value is turned into a bool before it is
        // compared with one.
        EXPECT_EQ(bool(iface->state().checked), i == 1);
        EXPECT_FALSE(iface->text(QAccessible::Name).isEmpty());
    }
    if (c.role != QAccessible::RadioButton || !c.reportsPresses)
        return;
    // Pressed through the reader, the choice goes to the page as a click would.
    QAccessibleActionInterface *actions = QAccessible::queryAccessibleInterface(group->buttons().at(0))->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    // Exactly one call with index 0: neither a second report of the same press nor one for the
    // button that gets unchecked.
    EXPECT_EQ(pressed, std::vector<int>{0});
}

// The two kit cases differ in `exclusive` alone, so that option by itself decides between radio
// buttons and check boxes.
ToggleButtonGroup *kitGroup(QWidget *page, std::function<void(int)> pressed, bool exclusive)
{
    return customToggleButtons(page, QIcon(), {}, std::move(pressed), {QStringLiteral("A"), QStringLiteral("B")},
                               QStringLiteral("Title"), ToggleButtonGroup::Options{.exclusive = exclusive});
}

const ChoiceCase kChoices[] = {
    {"exclusiveKitGroup", [](QWidget *page, auto pressed) { return kitGroup(page, std::move(pressed), true); },
     QAccessible::RadioButton},
    {"filterKitGroup", [](QWidget *page, auto pressed) { return kitGroup(page, std::move(pressed), false); },
     QAccessible::CheckBox},
    {"sex",
     [](QWidget *page, auto pressed) { return profileSexGroup(page, QStringLiteral("sexGroup"), std::move(pressed)); },
     QAccessible::RadioButton},
    {"themeOfTheSettings",
     [](QWidget *page, auto) {
         // The settings page handles its theme choice itself, which is why the callback is ignored
         // here and the case ends with false.
         auto *settings = new UserSettingsGeneral;
         Navigator::of(page)->push(settings);
         return settings->themeGroup();
     },
     QAccessible::RadioButton, false},
    {"unitsOfTheSettings",
     [](QWidget *page, auto) {
         auto *settings = new UserSettingsGeneral;
         Navigator::of(page)->push(settings);
         return settings->unitGroup();
     },
     QAccessible::RadioButton, false},
};

INSTANTIATE_TEST_SUITE_P(Groups, Choices, ::testing::ValuesIn(kChoices),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- nutrient values ----

struct NutrientCase {
    const char *language;
    const char *key;
    const char *spoken;
};

void PrintTo(const NutrientCase &c, std::ostream *os)
{
    *os << c.language << '_' << c.key;
}

class NutrientNames : public ScreenReaderTest, public ::testing::WithParamInterface<NutrientCase> {};

// The language is switched before the widgets are built, so this covers the text they start with.
// The same sentence is expected from the compact row and from the expanded tiles.
TEST_P(NutrientNames, AValueIsReadWithItsNutrient)
{
    const NutrientCase &c = GetParam();
    switchTo(c.language);
    // The six amounts all differ, so a value read under the wrong nutrient's name cannot pass
    // unnoticed.
    const NutrientMap nutrients{.calories = 350, .proteins = 12, .carbohydrates = 40, .sugarCarbohydrates = 3.5,
                                .totalFats = 9.25, .saturedFats = 1};
    QWidget *row = totalNutritionsDiet(page, {}, {.compact = true, .nutrients = nutrients});
    QWidget *tiles = totalNutritionsDietExpanded(page, nutrients);
    const QString key = QString::fromLatin1(c.key);
    const QString spoken = QString::fromUtf8(c.spoken);
    // The key is the object name in both layouts, but the row's item carries the spoken text
    // itself, while a tile carries it on its value widget.
    QWidget *item = row->findChild<QWidget *>(key);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(accessibleName(item), spoken);
    auto *tile = tiles->findChild<InfoTile *>(key);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(accessibleName(tile->valueWidget()), spoken);
}

// Grams are read with two decimals, so 3.5 becomes 3.50. Energy is given in both units: 350 Kcal
// at 4.184 kJ each is 1464.4, read as 1464. Colon, spacing and unit follow the language, as in
// French " : " with "g" and the full-width Japanese colon.
const NutrientCase kNutrients[] = {
    {"en", "proteins", "Proteins: 12.00 gr"},
    {"en", "calories", "Calories: 1464 kJ / 350 Kcal"},
    {"en", "saturedFats", "Saturated Fats: 1.00 gr"},
    {"es", "carbohydrates", "Hidratos de Carbono: 40.00 gr"},
    {"fr", "totalFats", "Lipides totaux : 9.25 g"},
    {"ja", "sugarCarbohydrates", "糖質：3.50 g"},
};

// Language and key together make the name, as in en_proteins, because the language alone repeats.
INSTANTIATE_TEST_SUITE_P(Values, NutrientNames, ::testing::ValuesIn(kNutrients),
                         [](const auto &info) { return std::string(info.param.language) + '_' + info.param.key; });

} // namespace

} // namespace test_screen_reader
