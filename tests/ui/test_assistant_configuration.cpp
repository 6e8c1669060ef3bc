// The set-up assistant against a routed backend: its page navigation, the
// exit question, the warning about what is still missing, the unit-system
// switch, the check of every page on save, and a save that gets no answer.

#include "controller/post_services.h"
#include "controller/validation.h"
#include "generated/l10n.h"
#include "page/fittools/tools_complexion_section.h"
#include "page/users/assistant_configuration.h"
#include "styles/app_theme.h"
#include "page/users/profile_fields.h"
#include "support/click_beside.h"
#include "support/real_dialogs.h"
#include "support/recording_server.h"
#include "ui/settings_page_fixture.h"
#include "widget/kit/choosers.h"
#include "widget/kit/custom_toggle_buttons.h"
#include "widget/kit/equipment_grid.h"
#include "widget/kit/outlined_field.h"
#include "widget/kit/pager.h"
#include "widget/kit/unit_field.h"

#include <QApplication>
#include <algorithm>
#include <QComboBox>
#include <QFile>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolButton>

namespace test_assistant_configuration {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// A complete record as the backend answers it after the update.
const QByteArray kComplete = R"({"user_username":"ana","user_email":"ana@example.org","user_birthdate":"03-07-1995",
  "user_sex":"Mujer","user_height":"165","user_weight":"66","user_body":"Endomorfo","user_goal_weight":"60",
  "user_goals":"Definición","user_training_level":"1","user_equipment":["Bandas"],
  "user_visibility_training":"Nadie","user_visibility_diets":"Nadie","user_visibility_checks":"Nadie",
  "user_unit_system":"Metrico"})";

// Gives the first field with that key, or the marker "<absent>" when there is none. The marker
// lets a test tell a field that was left out from one sent empty: an emptied height is expected as
// "", while an avatar that was not sent reads "<absent>".
QString valueOf(const Fields &fields, const QString &key)
{
    for (const auto &[name, value] : fields)
        if (name == key)
            return value;
    return QStringLiteral("<absent>");
}

// Stands in for the date dialog and answers at once with what the test put into `answer`. Left
// empty, it acts like a user who cancels. The three dates passed in are ignored; the first day of
// the week is kept for the test to read.
class NoDate final : public DateChooser {
public:
    std::optional<QDate> answer;
    QCoro::Task<std::optional<QDate>> chooseDate(QWidget *, QDate, QDate, QDate, Qt::DayOfWeek firstDay) override
    {
        // Noted before the answer is returned, so a test can wait for this value to learn that the
        // calendar was asked for, even when the answer is empty and nothing changes on the page.
        askedFirstDay = firstDay;
        co_return answer;
    }
    // Empty until the chooser is asked. A test that presses the field more than once resets it
    // first, or the wait would pass on the earlier call.
    std::optional<Qt::DayOfWeek> askedFirstDay;
};

// Stands in for the file dialog in the same way: `answer` is the path that gets picked, and an
// empty one means cancelled.
class OneImage final : public ImageFileChooser {
public:
    std::optional<QString> answer;
    // Counts the calls. After a cancelled choice the page looks as before, so the growing count is
    // what shows that the chooser was reached.
    int asked = 0;
    QCoro::Task<std::optional<QString>> chooseImage(QWidget *) override
    {
        ++asked;
        co_return answer;
    }
};

// Common ground for the assistant tests: a signed-in metric user of 180 cm and 80 kg with a goal
// of 75 kg, fake choosers for date and picture, and a backend that answers both the update and the
// reload. Tests change the global user before `open()` when the page should start from other
// values.
class AssistantTest : public SettingsPageTest {
protected:
    void SetUp() override
    {
        // Runs first because it saves the real choosers and sets the token and user name.
        // Replacing the choosers before it would save the fakes and leave them in place after the
        // test.
        SettingsPageTest::SetUp();
        // The fixture keeps its own share of both fakes, so a test can change `answer` long after
        // the page was built.
        choosers().date = dates;
        choosers().imageFile = images;
        User &user = globalCurrentUser;
        user.userEmail = QStringLiteral("ana@example.org");
        user.userUnitSystem = QStringLiteral("Metrico");
        user.userHeight = QStringLiteral("180");
        user.userWeight = QStringLiteral("80");
        user.userGoalWeight = QStringLiteral("75");
        // By default the record read back after a save is complete, so Finish closes without a
        // warning. A test that needs gaps routes the same path again, which replaces this reply.
        server.route(kGetUser, 200, kComplete);
        // The navigator has to be on screen before a page is pushed, since `dialog()` counts
        // visible dialogs and nothing inside a hidden window is visible.
        showNavigator();
    }

    // Closes dialogs a test left open and waits until they are destroyed, before the base class
    // removes the snack sink and puts the choosers back. Code that was waiting for an answer thus
    // finishes while the things it may use are still in place.
    void TearDown() override
    {
        // Closed dialogs go once their waiters have read the answer.
        QList<QPointer<AppDialog>> closed;
        for (AppDialog *open : nav.findChildren<AppDialog *>()) {
            closed << open;
            open->done(0);
        }
        // With no dialog left the list is empty and `all_of` is true at once, so a tidy test loses
        // no time here.
        EXPECT_TRUE(waitUntil([&] {
            return std::all_of(closed.begin(), closed.end(), [](const QPointer<AppDialog> &d) { return d.isNull(); });
        })) << "a closed dialog stays";
        SettingsPageTest::TearDown();
    }

    // Pushes the assistant and closes its welcome.
    AssistantConfiguration *open()
    {
        auto *page = new AssistantConfiguration;
        nav.push(page, QStringLiteral("/assistant"));
        QPointer<AppDialog> welcome;
        // The condition stores the dialog as it finds it. The QPointer turns null when the dialog
        // is destroyed, which is what the second wait below looks for.
        EXPECT_TRUE(waitUntil([&] { return (welcome = dialog("assistantWelcomeDialog")) != nullptr; }));
        // `ASSERT_` macros need a function that returns void, so a welcome that fails to show is
        // recorded by `EXPECT_` and this check avoids the null pointer.
        if (welcome)
            welcome->findChild<QPushButton *>(QStringLiteral("assistantWelcomeOk"))->click();
        EXPECT_TRUE(waitUntil([&] { return welcome.isNull(); })) << "the welcome stays";
        return page;
    }

    // Finds a dialog by object name among the visible ones, or gives null. The visibility test
    // matters because a closed dialog can remain as a hidden child for a while until its waiter
    // has read the answer.
    AppDialog *dialog(const char *name) const
    {
        for (AppDialog *d : nav.findChildren<AppDialog *>(QLatin1String(name)))
            if (d->isVisible())
                return d;
        return nullptr;
    }

    // Waits for the dialog and clicks one of its buttons, both given by object name. A failed
    // `ASSERT_` leaves this helper but not the test that called it, so the test runs on after the
    // failure is recorded.
    void press(const char *dialogName, const char *button)
    {
        AppDialog *d = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (d = dialog(dialogName)) != nullptr; })) << dialogName;
        d->findChild<QPushButton *>(QLatin1String(button))->click();
    }

    // Reads the first update the server received, not the latest. A test that saves twice still
    // sees the first one here; with no update at all the list is empty and `valueOf` gives
    // "<absent>".
    Fields sent() const { return firstUpdate(server); }

    // Compares addresses without touching the page, so it gives an answer even after the page was
    // closed.
    bool isOpen(AssistantConfiguration *page) { return nav.currentPage() == page; }

    // Sends a press and a release to the middle of the field. As in real Qt events, the pressed
    // buttons include the left one during the press and none at the release, because they describe
    // the state after the event.
    static void pressBirthdate(AssistantConfiguration *page)
    {
        QWidget *field = page->birthdateField();
        const QPointF at = field->rect().center();
        QMouseEvent press(QEvent::MouseButtonPress, at, field->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(field, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, field->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(field, &release);
    }

    std::shared_ptr<NoDate> dates = std::make_shared<NoDate>();
    std::shared_ptr<OneImage> images = std::make_shared<OneImage>();
};

// ---- Page navigation -------------------------------------------------------

struct StepCase {
    // One row for each page: its index from 0 to 3, and the English title and button texts
    // expected there.
    int page;
    const char *title;
    const char *left;
    const char *right;
};

class AssistantStepTest : public AssistantTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(AssistantStepTest, TitleButtonsAndStepLinesFollowThePage)
{
    const StepCase row = GetParam();
    AssistantConfiguration *page = open();
    page->stepIcons().at(row.page)->click();
    // Read straight after the click, with no wait: the page number, title and button texts must
    // change when the slide starts and not when it ends.
    EXPECT_EQ(page->currentPage(), row.page);
    EXPECT_EQ(page->pager()->currentIndex(), row.page);
    EXPECT_EQ(page->title(), QString::fromUtf8(row.title));
    EXPECT_EQ(page->leftButton()->text(), QString::fromUtf8(row.left));
    EXPECT_EQ(page->rightButton()->text(), QString::fromUtf8(row.right));
    for (int i = 0; i < page->stepLines().size(); ++i)
        EXPECT_EQ(page->stepLines().at(i)->property("highlighted").toBool(), i < row.page) << "line " << i;
    // "Next" and "Previous" move one page; "Skip" and "Finish" do not.
    if (row.page < 3) {
        page->rightButton()->click();
        EXPECT_EQ(page->currentPage(), row.page + 1);
        // Visibility is checked after the slide has ended, since both pages can be in view while
        // it runs.
        EXPECT_TRUE(waitUntil([&] { return !page->pager()->isSliding(); }));
        EXPECT_TRUE(page->pager()->widget(row.page + 1)->isVisible());
        EXPECT_FALSE(page->pager()->widget(row.page)->isVisible());
        // Returns to the page of this row, so that "Previous" is measured from there. For row 1
        // the path is 1, 2, back to 1, then 0.
        page->stepIcons().at(row.page)->click();
    }
    if (row.page > 0) {
        page->leftButton()->click();
        EXPECT_EQ(page->currentPage(), row.page - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, AssistantStepTest,
                         ::testing::Values(StepCase{0, "General settings", "Skip", "Next"},
                                           StepCase{1, "Account and Profile", "Previous", "Next"},
                                           StepCase{2, "Plan and goals", "Previous", "Next"},
                                           StepCase{3, "Privacy", "Previous", "Finish"}));

// With the program's style, both buttons read alike and stand as large on
// every page, going forward and back.
TEST_F(AssistantTest, BothButtonsKeepOneFontAndSizeOnEveryPage)
{
    // The theme acts on the whole application, so the style sheet and palette are kept here and
    // put back at the end. The checks in between are `EXPECT_`, which do not leave the test early,
    // so a failed one does not skip the restoring.
    const QString sheet = qApp->styleSheet();
    const QPalette palette = QApplication::palette();
    applyTheme(lightTheme());
    AssistantConfiguration *page = open();
    // Goes up and down again, so the inner pages are reached from both sides and a size that
    // depends on the previous page would show.
    for (const int step : {0, 1, 2, 3, 2, 1, 0}) {
        SCOPED_TRACE(step);
        page->stepIcons().at(step)->click();
        QPushButton *left = page->leftButton();
        QPushButton *right = page->rightButton();
        // Gives the layout time to settle. The same sizes are compared again below because those
        // checks print the actual numbers when they fail.
        EXPECT_TRUE(waitUntil([&] {
            return !page->pager()->isSliding() && left->height() == right->height() && left->width() == right->width();
        }));
        EXPECT_EQ(QFontInfo(left->font()).pixelSize(), QFontInfo(right->font()).pixelSize());
        EXPECT_EQ(QFontInfo(left->font()).pixelSize(), 16);
        EXPECT_EQ(left->height(), right->height());
        EXPECT_EQ(left->width(), right->width());
    }
    qApp->setStyleSheet(sheet);
    QApplication::setPalette(palette);
    resetThemeInForce();
}

TEST_F(AssistantTest, DraggingThePageSidewaysTurnsItAndTheTitleFollows)
{
    AssistantConfiguration *page = open();
    Pager *pager = page->pager();
    // `button` is the one that caused the event and `buttons` those held down. A move therefore
    // passes `NoButton` with the left button still held, which is what makes it a drag.
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, pager->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(pager, &event);
    };
    const qreal y = pager->height() / 2.0;
    const qreal right = pager->width() - 10;
    send(QEvent::MouseButtonPress, {right, y}, Qt::LeftButton, Qt::LeftButton);
    // Moves in steps of 40 from near the right edge to near the left. With a pager 420 wide that
    // is 410, 370 and so on down to 50, and the release follows at 10: a drag across nearly the
    // full width.
    for (qreal x = right; x > 10; x -= 40)
        send(QEvent::MouseMove, {x, y}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {10, y}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(page->currentPage(), 1);
    EXPECT_EQ(page->title(), QStringLiteral("Account and Profile"));
    EXPECT_EQ(page->leftButton()->text(), QStringLiteral("Previous"));
}

TEST_F(AssistantTest, WelcomeTextDependsOnTheTrainerRole)
{
    globalCurrentUser.userAccountType = QStringLiteral("PRO");
    // Pushed by hand instead of through `open()`, which would close the welcome before its text
    // could be read. The account type is set first, so the page starts with the trainer role.
    nav.push(new AssistantConfiguration);
    AppDialog *welcome = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (welcome = dialog("assistantWelcomeDialog")) != nullptr; }));
    bool found = false;
    for (QLabel *label : welcome->findChildren<QLabel *>())
        found = found || label->text() == S::current().guidedConfigurationTextPro();
    EXPECT_TRUE(found);
    // The welcome must be answered by its button, unlike the exit question, which a click beside
    // it dismisses.
    EXPECT_FALSE(welcome->isDismissible());
}

// ---- Exit question ---------------------------------------------------------

struct ExitCase {
    // One way to answer the question: the button pressed, whether the assistant closes, and how
    // many updates the server must have received by then.
    const char *button; // null: dismissed beside the dialog
    bool closes;
    int updates;
};

class AssistantExitTest : public AssistantTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(AssistantExitTest, SkipAsksAndActsOnTheAnswer)
{
    const ExitCase row = GetParam();
    AssistantConfiguration *page = open();
    // Turns null if the page is destroyed. Comparing against it stays correct even if a new widget
    // were to get the old address.
    QPointer<AssistantConfiguration> guard(page);
    // On the first page this button is "Skip", which raises the exit question.
    page->leftButton()->click();
    AppDialog *question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = dialog("assistantExitDialog")) != nullptr; }));
    if (row.button)
        question->findChild<QPushButton *>(QLatin1String(row.button))->click();
    else
        clickBeside(question);
    // A closing page can be waited for, but staying open has no event of its own. That branch
    // waits for the dialogs to go and then lets some time pass, so a late close or request would
    // still be caught.
    if (row.closes) {
        ASSERT_TRUE(waitUntil([&] { return nav.currentPage() != guard.data(); }));
    } else {
        ASSERT_TRUE(waitUntil([&] { return !dialog("assistantExitDialog") && !dialog("loadingDialog"); }));
        nothingHappensFor(100); // the assistant stays, and nothing is sent
    }
    EXPECT_EQ(nav.currentPage() != guard.data(), row.closes);
    EXPECT_EQ(server.count(kUpdate), row.updates);
}

// Continuing and dismissing give the same result: the page stays and nothing is sent. Of the two
// answers that leave, the one with saving sends an update.
INSTANTIATE_TEST_SUITE_P(Answers, AssistantExitTest,
                         ::testing::Values(ExitCase{"assistantExitContinue", false, 0},
                                           ExitCase{nullptr, false, 0},
                                           ExitCase{"assistantExitWithoutSave", true, 0},
                                           ExitCase{"assistantExitWithSave", true, 1}));

TEST_F(AssistantTest, RefusedSaveAndExitKeepsTheAssistantOpen)
{
    // Replaces the 200 set up by the fixture, so the save reaches the backend and is refused.
    server.route(kUpdate, 500, "{}");
    AssistantConfiguration *page = open();
    page->leftButton()->click();
    press("assistantExitDialog", "assistantExitWithSave");
    // Waits for the question, the progress dialog and the message together, because the check on
    // the last snack below needs at least one to be there.
    ASSERT_TRUE(waitUntil([&] { return !dialog("assistantExitDialog") && !dialog("loadingDialog") && !snacks.empty(); }));
    nothingHappensFor(100); // the assistant stays
    EXPECT_TRUE(isOpen(page));
    EXPECT_EQ(snacks.back(), S::current().messageUpdateError());
}

// ---- Missing-field warning after Finish ------------------------------------

struct MissingCase {
    // `name` becomes the suffix of the test name, `reloaded` is the body the backend gives when
    // the user is read back, and `missing` is the text the warning must list.
    const char *name;
    QByteArray reloaded;
    const char *missing; // null: closes without a warning
};

class AssistantMissingTest : public AssistantTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(AssistantMissingTest, FinishWarnsAboutWhatTheReloadedRecordLacks)
{
    const MissingCase row = GetParam();
    server.route(kGetUser, 200, row.reloaded);
    AssistantConfiguration *page = open();
    QPointer<AssistantConfiguration> guard(page);
    // Finish is offered on the last page, index 3, so the test goes there first.
    page->stepIcons().at(3)->click();
    page->rightButton()->click();
    // The count must be exactly one: the record is read once for this Finish, and opening the
    // assistant has not read it before.
    ASSERT_TRUE(waitUntil([&] { return server.count(kGetUser) == 1; }));
    if (!row.missing) {
        EXPECT_TRUE(waitUntil([&] { return nav.currentPage() != guard.data(); }));
        EXPECT_EQ(dialog("assistantIncompleteDialog"), nullptr);
        return;
    }
    AppDialog *warning = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (warning = dialog("assistantIncompleteDialog")) != nullptr; }));
    bool found = false;
    // The labels are searched by their text. The expected sentence is built from the same message
    // with the missing names put in, so a wrong name or a different order fails.
    for (QLabel *label : warning->findChildren<QLabel *>())
        found = found || label->text() == S::current().guidedConfigurationIncompleteData(QString::fromUtf8(row.missing));
    EXPECT_TRUE(found) << "the warning names " << row.missing;
    // "No" stays on the last page; the next Finish sends again; "Yes" closes.
    warning->findChild<QPushButton *>(QStringLiteral("assistantIncompleteNo"))->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog("assistantIncompleteDialog"); }));
    nothingHappensFor(100);
    EXPECT_TRUE(isOpen(page));
    EXPECT_EQ(page->currentPage(), 3);
    page->rightButton()->click();
    press("assistantIncompleteDialog", "assistantIncompleteYes");
    EXPECT_TRUE(waitUntil([&] { return nav.currentPage() != guard.data(); }));
    // Two presses of Finish, two updates. "Yes" closes the page without sending a third.
    EXPECT_EQ(server.count(kUpdate), 2);
}

// Cuts one entry out of the complete record, from the quote before the key to the comma after its
// value. For `user_training_level` that removes `"user_training_level":"1",`. It works for keys
// whose value contains no comma and that are not the last entry, because it looks for the next
// comma.
QByteArray without(const QByteArray &key)
{
    QByteArray record = kComplete;
    const qsizetype at = record.indexOf("\"" + key + "\"");
    const qsizetype end = record.indexOf(",", record.indexOf(":", at));
    return record.remove(at, end - at + 1);
}

// The last row drops the level entirely and leaves the sex as an empty string: both count as
// missing. The warning lists them in its own order, sex before level.
INSTANTIATE_TEST_SUITE_P(Records, AssistantMissingTest,
                         ::testing::Values(MissingCase{"complete", kComplete, nullptr},
                                           MissingCase{"noEquipment",
                                                       QByteArray(kComplete).replace(R"(["Bandas"])", "[]"),
                                                       "Equipment / Material"},
                                           MissingCase{"noSexNoLevel",
                                                       without("user_training_level").replace(R"("Mujer")", R"("")"),
                                                       "Gender, Level/Experience"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AssistantTest, ComplexionInfoOpensTheCalculatorWithTheSexAndTheShownHeight)
{
    AssistantConfiguration *page = open();
    // The second button stands for "Mujer", so the calculator must open with the male choice off.
    page->sexGroup()->buttons().at(1)->click();
    page->complexionInfo()->click();
    ASSERT_TRUE(waitUntil([&] { return nav.currentPage() != page; }));
    auto *section = nav.currentPage()->findChild<ToolsComplexionSection *>();
    ASSERT_NE(section, nullptr);
    EXPECT_FALSE(section->isMale());
    // Compared as a number, because the field may write 180 with or without decimals.
    EXPECT_DOUBLE_EQ(section->heightField()->text().toDouble(), 180.0);
    nav.currentPage()->findChild<QToolButton *>(QStringLiteral("assistantComplexionClose"))->click();
    EXPECT_TRUE(waitUntil([&] { return nav.currentPage() == page; }));
}

// ---- The unit system -------------------------------------------------------

TEST_F(AssistantTest, SwitchingUnitsKeepsWhatTheFilledFieldsMean)
{
    AssistantConfiguration *page = open();
    // The stored "180" is shown with two decimals. This shown text differs from the stored one,
    // which matters for the save below.
    EXPECT_EQ(page->heightField()->text(), QStringLiteral("180.00"));
    EXPECT_EQ(page->unitGroup()->selection(), (QList<bool>{true, false}));

    // Switches to imperial: 180 cm becomes 70.87 in and 80 kg becomes 176.37 lb, both rounded for
    // display.
    page->unitGroup()->buttons().at(1)->click();
    EXPECT_EQ(globalCurrentUser.userUnitSystem, QStringLiteral("Imperial")) << "written at once";
    EXPECT_EQ(page->heightField()->text(), QStringLiteral("70.87"));
    EXPECT_EQ(page->heightField()->unitLabel(), QStringLiteral("in"));
    EXPECT_EQ(page->weightField()->text(), QStringLiteral("176.37"));
    EXPECT_EQ(page->goalWeightField()->unitLabel(), QStringLiteral("lb"));
    EXPECT_EQ(page->unitGroup()->selection(), (QList<bool>{false, true}));

    ASSERT_TRUE(runTask(page->saveUser()));
    const Fields fields = sent();
    EXPECT_EQ(valueOf(fields, "user_unit_system"), QStringLiteral("Imperial"));
    // The backend gets metric values whatever unit is shown. Converting the rounded 70.87 in back
    // would give 180.01 cm, so an untouched field has to send its stored text instead.
    EXPECT_EQ(valueOf(fields, "user_height"), QStringLiteral("180")) << "never 180 inches";
    EXPECT_EQ(valueOf(fields, "user_weight"), QStringLiteral("80"));
    EXPECT_EQ(valueOf(fields, "user_goal_weight"), QStringLiteral("75"));
}

TEST_F(AssistantTest, ValuesTypedBeforeASwitchAreConvertedWithTheUnitTheyWereTypedIn)
{
    AssistantConfiguration *page = open();
    // Typing adds to what is there, so the shown weight is removed first.
    page->weightField()->clear();
    // A comma is accepted as the decimal mark. The value is read as 72.5 kg and shown as 159.83
    // after the switch, and going back must restore 72.50 and not a slightly different number.
    typeInto(page->weightField(), QStringLiteral("72,5"));
    page->unitGroup()->buttons().at(1)->click();
    EXPECT_EQ(page->weightField()->text(), QStringLiteral("159.83"));
    page->unitGroup()->buttons().at(0)->click();
    EXPECT_EQ(page->weightField()->text(), QStringLiteral("72.50"));
    // An empty field has nothing to convert. It must stay empty through the switch and be sent as
    // empty, not as zero or as the old height.
    page->heightField()->clear();
    page->unitGroup()->buttons().at(1)->click();
    ASSERT_TRUE(runTask(page->saveUser()));
    EXPECT_EQ(valueOf(sent(), "user_weight"), QStringLiteral("72.50"));
    EXPECT_EQ(valueOf(sent(), "user_height"), QString()) << "an emptied field stays empty";
}

TEST_F(AssistantTest, ALanguageSwitchKeepsWhatWasEnteredAndItsPage)
{
    AssistantConfiguration *page = open();
    // Imperial is chosen before the weight is typed, so the 150 below means pounds. The height is
    // left alone to test an untouched value next to an edited one.
    page->unitGroup()->buttons().at(1)->click();
    page->emailField()->setText(QStringLiteral("neu@example.org"));
    page->weightField()->clear();
    typeInto(page->weightField(), QStringLiteral("150"));
    page->sexGroup()->buttons().at(1)->click();
    // The tile is found by its stored key and not by its caption, which changes with the language.
    for (EquipmentTile *tile : page->equipment()->grid()->tiles())
        if (tile->key() == QStringLiteral("Bandas"))
            tile->click();
    page->setCurrentPage(AssistantConfiguration::TrainingPlan);

    // The new texts are loaded before the event is sent, because the pages read them when they
    // react to it.
    S::load(AppLocale{QStringLiteral("de"), std::nullopt, std::nullopt});
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(qApp, &change);
    EXPECT_TRUE(waitUntil([&] { return page->heightField()->label() == S::current().textfieldUserHeightLabel(); }));

    EXPECT_EQ(page->currentPage(), AssistantConfiguration::TrainingPlan);
    EXPECT_EQ(page->heightField()->label(), S::current().textfieldUserHeightLabel());
    // Without this, the comparison above would also pass if loading had changed nothing and both
    // sides were still English.
    EXPECT_NE(page->heightField()->label(), QStringLiteral("Height")) << "the pages speak German now";
    EXPECT_EQ(page->emailField()->text(), QStringLiteral("neu@example.org"));
    EXPECT_EQ(page->heightField()->text(), QStringLiteral("70.87"));
    EXPECT_EQ(page->weightField()->text(), QStringLiteral("150"));
    EXPECT_EQ(page->sexGroup()->selection(), (QList<bool>{false, true}));
    EXPECT_EQ(page->selectedEquipment(), QStringList{QStringLiteral("Bandas")});

    ASSERT_TRUE(runTask(page->saveUser()));
    const Fields fields = sent();
    EXPECT_EQ(valueOf(fields, "user_height"), QStringLiteral("180")) << "an untouched value does not drift";
    // The edited weight is converted for the backend: 150 lb is 68.04 kg. The height was not
    // edited and goes out as the stored 180.
    EXPECT_EQ(valueOf(fields, "user_weight"), QStringLiteral("68.04"));
    EXPECT_EQ(valueOf(fields, "user_email"), QStringLiteral("neu@example.org"));
    // Stored words stay the same in any display language, so the German page still sends "Mujer".
    EXPECT_EQ(valueOf(fields, "user_sex"), QStringLiteral("Mujer"));
    EXPECT_EQ(valueOf(fields, "user_equipment"), QStringLiteral("Bandas"));
}

// ---- Checks on save --------------------------------------------------------

struct EmailCase {
    // An address and the message expected for it; an empty message means it is accepted.
    const char *email;
    const char *message; // "" passes
};

// Needs no page or server, since `emailError` works on the text alone.
class EmailCheckTest : public ::testing::TestWithParam<EmailCase> {};

TEST_P(EmailCheckTest, AcceptsWhatTheProfileFormsAccept)
{
    EXPECT_EQ(emailError(QString::fromUtf8(GetParam().email)), QString::fromUtf8(GetParam().message));
}

// Besides plain mistakes, the rows fix two narrower rules: the last part of the domain needs more
// than one letter, and a plus sign in the name is refused, although mail standards allow it.
INSTANTIATE_TEST_SUITE_P(Emails, EmailCheckTest,
                         ::testing::Values(EmailCase{"", "Enter an email"}, EmailCase{"a.b-c@x-y.org", ""},
                                           EmailCase{"ana_1@mail.example.com", ""},
                                           EmailCase{"ana@example", "Invalid email"},
                                           EmailCase{"ana@example.c", "Invalid email"},
                                           EmailCase{"ana example@x.org", "Invalid email"},
                                           EmailCase{"ana@@x.org", "Invalid email"},
                                           EmailCase{"ana+tag@x.org", "Invalid email"},
                                           EmailCase{"@x.org", "Invalid email"}));

TEST_F(AssistantTest, FinishChecksEveryPageAndShowsTheFirstThatFails)
{
    AssistantConfiguration *page = open();
    page->stepIcons().at(1)->click();
    page->emailField()->setText(QStringLiteral("not-an-address"));
    // Finish is pressed two pages after the faulty field, so the check has to look beyond the page
    // in view and then turn back to it.
    page->stepIcons().at(3)->click();
    page->rightButton()->click();
    EXPECT_TRUE(waitUntil([&] { return page->currentPage() == 1 && !snacks.empty(); }));
    nothingHappensFor(100); // nothing is sent
    EXPECT_EQ(page->currentPage(), 1) << "the account page, where the e-mail is";
    // `isVisibleTo` asks whether the message would show if the page did, so the result does not
    // depend on the state of the window around it.
    EXPECT_TRUE(page->emailMessage()->isVisibleTo(page));
    EXPECT_EQ(page->emailMessage()->text(), QStringLiteral("Invalid email"));
    // The whole list is compared, so a second message for the same failure would fail the test.
    EXPECT_EQ(snacks, std::vector<QString>{S::current().messageGeneralError()});
    EXPECT_EQ(server.count(kUpdate), 0) << "a bad e-mail never reaches the backend";

    // "Save and exit" from the first page: the same check, the question closes.
    page->stepIcons().at(0)->click();
    page->leftButton()->click();
    press("assistantExitDialog", "assistantExitWithSave");
    ASSERT_TRUE(waitUntil([&] { return !dialog("assistantExitDialog"); }));
    EXPECT_TRUE(isOpen(page));
    EXPECT_EQ(page->currentPage(), 1);
    EXPECT_EQ(server.count(kUpdate), 0);

    // A corrected address must clear the message as well as let the save through. `sent()` reads
    // the first update, so finding the new address there also shows that nothing went out earlier.
    page->emailField()->setText(QStringLiteral("a.b-c@x-y.org"));
    ASSERT_TRUE(runTask(page->saveUser()));
    EXPECT_FALSE(page->emailMessage()->isVisibleTo(page));
    EXPECT_EQ(valueOf(sent(), "user_email"), QStringLiteral("a.b-c@x-y.org"));
}

TEST_F(AssistantTest, SaveWithoutAnyAnswerClosesTheProgressAndKeepsTheEntries)
{
    AssistantConfiguration *page = open();
    page->descriptionField()->setText(QStringLiteral("Runner"));
    page->sexGroup()->buttons().at(1)->click();
    // Points the app at a local port where nothing listens, so the connection fails and there is
    // no HTTP status to go by. This is done after the entries are made, just before saving.
    setAppConfig(AppConfig{QStringLiteral("http://127.0.0.1:%1").arg(RecordingServer::closedPort()), {}});
    // The save reports failure as false and must come to an end by itself; the checks after it
    // cover what the user still sees.
    EXPECT_FALSE(runTask(page->saveUser()));
    EXPECT_TRUE(waitUntil([&] { return dialog("loadingDialog") == nullptr; }));
    EXPECT_EQ(snacks.back(), S::current().messageUpdateError());
    EXPECT_TRUE(isOpen(page));
    EXPECT_EQ(page->descriptionField()->text(), QStringLiteral("Runner"));
    EXPECT_EQ(page->textSex(), QStringLiteral("Mujer"));
}

// ---- What the pages change -------------------------------------------------

struct GoalCase {
    // Current weight, typed goal weight and the goal that must be chosen as a result.
    const char *weight;
    const char *goalWeight;
    const char *goal;
};

class AssistantGoalTest : public AssistantTest, public ::testing::WithParamInterface<GoalCase> {};

TEST_P(AssistantGoalTest, TypingTheGoalWeightChoosesTheGoal)
{
    // Starts from a goal that the comparison of weights does not choose in these rows, so a row
    // that expects "Tonificación" shows that the choice was left alone.
    globalCurrentUser.userGoals = QStringLiteral("Tonificación");
    AssistantConfiguration *page = open();
    page->weightField()->setText(QString::fromUtf8(GetParam().weight));
    page->goalWeightField()->clear();
    // Typed key by key, since it is the user's typing that sets the goal. For "72,5" the
    // intermediate texts "7", "72" and "72," are seen too, and the last one decides.
    typeInto(page->goalWeightField(), QString::fromUtf8(GetParam().goalWeight));
    EXPECT_EQ(page->textGoals(), QString::fromUtf8(GetParam().goal));
}

// A goal at or below the weight gives "Definición", and one above it gives "Musculación"; 80 and
// 80 is the boundary. With an empty weight or a lone comma there is no number to compare, so the
// stored goal stays.
INSTANTIATE_TEST_SUITE_P(Goals, AssistantGoalTest,
                         ::testing::Values(GoalCase{"80", "75", "Definición"}, GoalCase{"80", "85", "Musculación"},
                                           GoalCase{"80", "80", "Definición"}, GoalCase{"70", "72,5", "Musculación"},
                                           GoalCase{"", "90", "Tonificación"}, GoalCase{"80", ",", "Tonificación"}));

TEST_F(AssistantTest, RecordWithoutValuesSelectsNothingAndTrainersCannotChooseCoach)
{
    // Clears the values the fixture stored. The name is set again because the update address
    // contains it.
    globalCurrentUser = User();
    globalCurrentUser.userUsername = QStringLiteral("ana");
    globalCurrentUser.userAccountType = QStringLiteral("PRO");
    // Even with this value stored, no button of the diets group may be selected, as the loop below
    // checks.
    globalCurrentUser.userVisibilityDiets = QStringLiteral("Amigos");
    AssistantConfiguration *page = open();
    for (ToggleButtonGroup *group : {page->unitGroup(), page->weekGroup(), page->sexGroup(), page->complexionGroup(),
                                     page->goalGroup(), page->levelGroup(), page->visibilityGroup(0),
                                     page->visibilityGroup(1), page->visibilityGroup(2)})
        EXPECT_FALSE(group->selection().contains(true)) << group->objectName().toStdString();
    // Qt uses -1 for a combo box with no current item.
    EXPECT_EQ(page->dateFormatBox()->currentIndex(), -1);
    EXPECT_TRUE(page->heightField()->text().isEmpty());

    // Choosing "Nadie" first gives the group a known value, so the ignored click on Coach that
    // follows can be told from one that had an effect.
    page->visibilityGroup(1)->buttons().at(2)->click();
    page->visibilityGroup(1)->buttons().at(1)->click();
    EXPECT_EQ(page->visibilityDiets(), QStringLiteral("Nadie")) << "Coach does nothing for a trainer";
}

// The birth-date calendar starts its weeks on the day chosen on the first
// page, before anything is saved; the saved record says otherwise.
TEST_F(AssistantTest, TheBirthDateCalendarStartsWeeksOnTheChosenDay)
{
    // Each pair stores one day and chooses the other, so a calendar that followed the saved record
    // would fail in both passes.
    for (const auto &[saved, chosen, expected] :
         {std::tuple{"Lunes", 0, Qt::Sunday}, std::tuple{"Domingo", 1, Qt::Monday}}) {
        globalCurrentUser.userStartDayWeek = QString::fromLatin1(saved);
        AssistantConfiguration *page = open();
        page->weekGroup()->buttons().at(chosen)->click(); // Sunday, Monday
        // Emptied on each pass, or the second wait would end at once with the day from the first.
        dates->askedFirstDay.reset();
        pressBirthdate(page);
        ASSERT_TRUE(waitUntil([&] { return dates->askedFirstDay.has_value(); })) << saved;
        EXPECT_EQ(*dates->askedFirstDay, expected) << saved;
    }
}

TEST_F(AssistantTest, BirthDateAndEquipmentGoIntoTheUpdate)
{
    AssistantConfiguration *page = open();
    // 5 March has a single-digit day and month, so "05-03-1990" checks the zero padding and that
    // the day comes first.
    dates->answer = QDate(1990, 3, 5);
    pressBirthdate(page);
    ASSERT_TRUE(waitUntil([&] { return !page->birthdate().isEmpty(); }));
    EXPECT_EQ(page->birthdate(), QStringLiteral("05-03-1990"));
    EXPECT_EQ(page->birthdateField()->text(), QStringLiteral("05-03-1990"));
    // An empty answer now plays a cancelled calendar. The noted weekday is cleared too, so the
    // wait below proves that the chooser was asked a second time.
    dates->answer.reset();
    dates->askedFirstDay.reset();
    pressBirthdate(page);
    ASSERT_TRUE(waitUntil([&] { return dates->askedFirstDay.has_value(); })) << "the calendar is not asked";
    EXPECT_EQ(page->birthdate(), QStringLiteral("05-03-1990")) << "cancelling keeps the date";

    for (const QString &key : {QStringLiteral("Bandas"), QStringLiteral("Mancuernas")})
        for (EquipmentTile *tile : page->equipment()->grid()->tiles())
            if (tile->key() == key)
                tile->click();
    ASSERT_TRUE(runTask(page->saveUser()));
    const Fields fields = sent();
    // An assertion and not an expectation, because `front()` and `back()` below must not be called
    // on an empty list. Without a picture the update has 17 fields.
    ASSERT_EQ(fields.size(), 17u);
    EXPECT_EQ(fields.front().first, QStringLiteral("user_unit_system"));
    EXPECT_EQ(fields.back().first, QStringLiteral("user_visibility_checks"));
    EXPECT_EQ(valueOf(fields, "user_birthdate"), QStringLiteral("05-03-1990"));
    // Several pieces of equipment travel in one field, joined by commas without spaces.
    EXPECT_EQ(valueOf(fields, "user_equipment"), QStringLiteral("Bandas,Mancuernas"));
}

TEST_F(AssistantTest, PickedPictureGoesWithTheUpdateAndCancellingKeepsIt)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("me.png"));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(file));
    AssistantConfiguration *page = open();
    images->answer = file;
    page->avatarButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page->avatarFile().has_value(); }));
    images->answer.reset();
    // Taken before the click, so the wait below sees the second request for a picture even though
    // the page itself does not change.
    const int asked = images->asked;
    page->avatarButton()->click();
    ASSERT_TRUE(waitUntil([&] { return images->asked > asked; })) << "no picture is asked for";
    EXPECT_EQ(page->avatarFile(), file) << "cancelling changes nothing";
    EXPECT_FALSE(page->avatarButton()->icon().isNull());
    ASSERT_TRUE(runTask(page->saveUser()));
    // `sent()` keeps file parts, so the picture appears under its field name. Its bytes do not
    // survive as text, so the test checks that the part is there and not what it contains.
    EXPECT_NE(valueOf(sent(), "new_avatar"), QStringLiteral("<absent>")) << "the picture is the file part";
}


// ---- through the real dialogs ----

class AssistantRealDialogTest : public AssistantTest {
protected:
    void SetUp() override
    {
        AssistantTest::SetUp();
        // The parent has just put its fakes in place. The choosers saved before that are the app's
        // own, so from here on the real dialogs open.
        choosers() = savedChoosers;
        ASSERT_TRUE(folder.isValid());
    }

    QTemporaryDir folder;
};

TEST_F(AssistantRealDialogTest, APictureAndADateChosenInTheDialogsGoIntoTheUpdate)
{
    AssistantConfiguration *page = open();
    const QString me = savePicture(folder.path(), QStringLiteral("me.png"), Qt::darkGreen);
    page->avatarButton()->click();
    QPointer<QFileDialog> files = waitForFileDialog();
    ASSERT_NE(files, nullptr);
    // The path is entered into the dialog by keyboard, and the page takes up the file later, hence
    // the wait for `avatarFile`.
    openFilesWithKeyboard(files, {me});
    ASSERT_TRUE(waitUntil([&] { return page->avatarFile() == me; }));
    EXPECT_FALSE(page->avatarButton()->icon().isNull());

    pressBirthdate(page);
    AppDialog *picker = waitForAppDialog(*page, "datePickerDialog");
    // Day 30 cannot be a month, so the text expected below also shows that day and month are not
    // swapped.
    pickDateAndConfirm(picker, QDate(1992, 11, 30));
    ASSERT_TRUE(waitUntil([&] { return page->birthdate() == QStringLiteral("30-11-1992"); }));

    ASSERT_TRUE(runTask(page->saveUser()));
    EXPECT_EQ(valueOf(sent(), "user_birthdate"), QStringLiteral("30-11-1992"));
    EXPECT_NE(valueOf(sent(), "new_avatar"), QStringLiteral("<absent>"));
}

TEST_F(AssistantRealDialogTest, CancelledDialogsKeepWhatWasChosen)
{
    AssistantConfiguration *page = open();
    page->avatarButton()->click();
    QPointer<QFileDialog> files = waitForFileDialog();
    cancelWithEscape(files);
    // The file dialog must be gone before the birth date is pressed, so the two dialogs do not
    // overlap.
    ASSERT_TRUE(waitUntil([&] { return files.isNull(); }));
    pressBirthdate(page);
    QPointer<AppDialog> picker = waitForAppDialog(*page, "datePickerDialog");
    cancelWithEscape(picker);
    ASSERT_TRUE(waitUntil([&] { return picker.isNull(); }));
    EXPECT_FALSE(page->avatarFile().has_value());
    EXPECT_TRUE(page->birthdate().isEmpty());
    // Cancelling is no error, so no message may appear.
    EXPECT_TRUE(snacks.empty());
}

// A file that must be refused: either the given bytes, or a real picture made too large when
// `padded` is set. The message is a pointer to a member function, so its text is fetched when the
// test runs, in the language then in force.
struct BadAvatarCase {
    const char *name;
    QByteArray bytes;
    bool padded;
    QString (S::*message)() const;
};

// GoogleTest finds this through the namespace of its argument and prints the name in place of the
// raw bytes.
void PrintTo(const BadAvatarCase &c, std::ostream *os)
{
    *os << c.name;
}

class AssistantBadAvatar : public AssistantRealDialogTest, public ::testing::WithParamInterface<BadAvatarCase> {};

TEST_P(AssistantBadAvatar, IsRefusedWhenPickedAndNeverSent)
{
    const BadAvatarCase &c = GetParam();
    QString path;
    if (c.padded) {
        path = savePicture(folder.path(), QStringLiteral("big.png"), Qt::red);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        // Adds as many zero bytes as the limit allows, on top of a valid picture. The file is
        // therefore over the limit by the size of the picture, while its start still reads as a
        // proper image.
        file.write(QByteArray(account::kMaxAvatarBytes, '\0'));
    } else {
        path = folder.filePath(QStringLiteral("notes.png"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Plain text under a picture's file name, so the ending alone must not be enough to get it
        // accepted. The file object ends with this block, which closes the file before the dialog
        // opens it.
        file.write(c.bytes);
    }
    AssistantConfiguration *page = open();
    page->avatarButton()->click();
    openFilesWithKeyboard(waitForFileDialog(), {path});
    ASSERT_TRUE(waitUntil([&] { return !snacks.empty(); }));
    // Calls the message function stored in the row on the current texts. Exactly one message is
    // expected.
    EXPECT_EQ(snacks, std::vector<QString>{(S::current().*c.message)()});
    EXPECT_FALSE(page->avatarFile().has_value());
    // A refused file must not block the rest: the save succeeds and leaves the avatar out.
    ASSERT_TRUE(runTask(page->saveUser())) << "Finish still works";
    EXPECT_EQ(valueOf(sent(), "new_avatar"), QStringLiteral("<absent>"));
}

INSTANTIATE_TEST_SUITE_P(Files, AssistantBadAvatar,
                         ::testing::Values(BadAvatarCase{"NotAPicture", "just some text", false,
                                                         &S::messageGeneralError},
                                           BadAvatarCase{"TooLarge", {}, true, &S::messageMaxSizeUploadFiles}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace test_assistant_configuration
