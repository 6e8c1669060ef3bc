// The training editor against a routed backend: the repetition-text
// cleaner, who may edit, the header, validation, saving and discarding, the
// days and their exercise entries.

#include "controller/post_services.h"
#include "generated/l10n.h"
#include "page/exercises/exercise_list_page.h"
#include "page/members/members_list_page.h"
#include "page/trainings/training_days.h"
#include "page/trainings/training_page.h"
#include "routes/app_routes.h"
#include "styles/focus_visibility.h"
#include "support/post_editor_harness.h"
#include "support/tab_walk.h"
#include "ui/frame_fixture.h"
#include "widget/kit/display_support.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/kit/outlined_field.h"
#include "widget/post/training_info_item.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>

namespace test_training_page {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// The sign the cleaner writes for a strength part that is not a plain number; it also ends the
// default text of a strength exercise.
const QString kInf = QStringLiteral("\u221E");

// ---- the repetition-text cleaner ----

struct CleanCase {
    // Both texts are UTF-8 and are decoded before use, since some cases hold the infinity sign.
    const char *name;
    const char *typed;
    bool cardio;
    const char *shown;
    // Whether the field has to be given the cleaned text. In the cases it is true just where
    // `shown` differs from `typed`.
    bool rewrite;
};

void PrintTo(const CleanCase &c, std::ostream *os)
{
    *os << c.name;
}

// The cleaner is a free function of text and kind, so these cases need neither a page nor a
// server.
class RepetitionTextTest : public ::testing::TestWithParam<CleanCase> {};

TEST_P(RepetitionTextTest, CleansAsTyped)
{
    const CleanCase &c = GetParam();
    const CleanedReps cleaned = cleanRepetitionText(QString::fromUtf8(c.typed), c.cardio);
    EXPECT_EQ(cleaned.text, QString::fromUtf8(c.shown));
    EXPECT_EQ(cleaned.rewrite, c.rewrite);
}

// Strength text is cleaned part by part between dashes. A part with anything but digits becomes
// one infinity sign, so "12 10" is a single sign and not two numbers; a number keeps its first two
// digits, so "1234-567" gives "12-56". Empty parts go, except that a dash at the end stays, or
// "12-10" could not be typed. Cardio drops what is not a digit and then cuts: "1a2b3" becomes 123
// and then 12.
INSTANTIATE_TEST_SUITE_P(
    Cases, RepetitionTextTest,
    ::testing::Values(CleanCase{"LetterBecomesFailureSet", "12-10-8-x", false, "12-10-8-\u221E", true},
                      CleanCase{"ThreeDigitsCutToTwo", "123", false, "12", true},
                      CleanCase{"EveryLongRunCut", "1234-567", false, "12-56", true},
                      CleanCase{"DoubleDashFolded", "12--10", false, "12-10", true},
                      CleanCase{"LeadingDashDropped", "-12", false, "12", true},
                      CleanCase{"DigitWithInfinityIsInfinity", "1\u221E", false, "\u221E", true},
                      CleanCase{"TrailingDashKeptWhileTyping", "12-", false, "12-", false},
                      CleanCase{"CommaMakesThePartInfinity", "8,5", false, "\u221E", true},
                      CleanCase{"SpaceMakesThePartInfinity", "12 10", false, "\u221E", true},
                      CleanCase{"InfinityRunFolded", "10-xx", false, "10-\u221E", true},
                      CleanCase{"CleanStrengthTextUntouched", "12-10-8-\u221E", false, "12-10-8-\u221E", false},
                      CleanCase{"UpperCaseLetterIsInfinity", "10-X", false, "10-\u221E", true},
                      CleanCase{"CardioKeepsDigitsOnly", "1a2b3", true, "12", true},
                      CleanCase{"CardioDropsLetter", "5x", true, "5", true},
                      CleanCase{"CardioTwoDigitsUntouched", "10", true, "10", false},
                      CleanCase{"CardioDropsDash", "4-", true, "4", true},
                      CleanCase{"EmptyStrength", "", false, "", false},
                      CleanCase{"EmptyCardio", "", true, "", false}),
    [](const ::testing::TestParamInfo<CleanCase> &info) { return std::string(info.param.name); });

// ---- the page ----

const QByteArray kCreate = "/wp-json/custom/v1/training";
// Ends in the id storedTraining() gives its post. It also begins with kCreate, which lastBody()
// relies on to find both kinds of write with one test.
const QByteArray kUpdate = "/wp-json/custom/v1/training/7";

// One day with a strength entry, exercise 1, and a cardio entry, exercise 2. Many tests below
// depend on that order, on the day name "Lunes" and on the two dates being equal.
Training storedTraining(const QString &author, const QString &recipient, const QString &type = "Definición")
{
    // Designated initializers have to follow the order in which the members are declared.
    return Training({
        .post = {.postId = 7,
                 .postTitle = QStringLiteral("Fuerza"),
                 .createdDate = QStringLiteral("2024-01-05T10:00:00"),
                 .modifiedDate = QStringLiteral("2024-01-05T10:00:00"),
                 .authorName = author,
                 .userRecipientName = recipient,
                 .description = QStringLiteral("Calentar antes")},
        .trainingType = type,
        .trainingDays = std::vector<TrainingDay>{TrainingDay(QStringLiteral("Lunes"),
                                                             {TrainingExercise(1, QStringLiteral("10-10")),
                                                              TrainingExercise(2, QStringLiteral("7"))})},
    });
}

// Answers are routed by path here and not queued, so a test changes what saving returns by routing
// the same path again before it saves.
class TrainingPageTest : public PostEditorHarness<FrameTest> {
protected:
    void SetUp() override
    {
        PostEditorHarness::SetUp();
        // The catalogue the entries are looked up in. Exercise 1 is strength, 2 and 3 are cardio;
        // that type decides the label, the cleaning and the default text of an entry. Id 99, used
        // below, is left out of it.
        globalListExercises.push_back(Exercise::fromJson(
            {{"id", 1}, {"title", "Sentadilla"}, {"exercise_type", "Fuerza"}, {"exercise_difficulty", "1"}}));
        globalListExercises.push_back(Exercise::fromJson(
            {{"id", 2}, {"title", "Bicicleta"}, {"exercise_type", "Cardio"}, {"exercise_difficulty", "1"}}));
        globalListExercises.push_back(Exercise::fromJson(
            {{"id", 3}, {"title", "Remo"}, {"exercise_type", "Cardio"}, {"exercise_difficulty", "2"}}));
        signIn(QStringLiteral("ana"), false);
        globalToken = QStringLiteral("tok");
        server.route(kCreate, 200, R"({"success":true,"post_id":9})");
        server.route(kUpdate, 200, R"({"success":true,"post_id":7})");
        server.route("/wp-json/trevalo/v2/getUser/ana", 200, R"({"user_username":"ana"})");
        showNavigator(480);
    }

    // Starts from an empty user, so nothing of an earlier sign-in is left when a test signs in
    // someone else after SetUp().
    static void signIn(const QString &name, bool trainer)
    {
        globalCurrentUser = User();
        globalCurrentUser.userUsername = name;
        globalCurrentUser.userAccountType = trainer ? QStringLiteral("PRO") : QStringLiteral("FREE");
        // A count above zero keeps the tutorial from opening by itself over every new training the
        // tests make.
        globalCurrentUser.userTrainingsCount = 3;
    }

    // No training means a new one. The recipient matters for a new training made for someone else,
    // as when a trainer writes one for a customer.
    TrainingPage *open(std::optional<Training> training, std::optional<User> recipient = std::nullopt)
    {
        return openPage<TrainingPage>(std::move(training), std::move(recipient));
    }

    // The body of the last create or update.
    Json lastBody() const
    {
        // Goes from the newest request back, passing over those that are not writes, such as a
        // user lookup.
        for (auto it = server.requests().rbegin(); it != server.requests().rend(); ++it)
            if (it->target.startsWith(kCreate))
                return Json::parse(it->body.toStdString());
        // An ASSERT cannot be used in a function that returns a value. The failure is recorded,
        // and the empty object lets the caller go on.
        ADD_FAILURE() << "no training was sent";
        return Json::object();
    }
    int writes() const { return server.count(kCreate) + server.count(kUpdate); }
};

// ---- who may edit ----

class TrainingRightsTest : public TrainingPageTest, public ::testing::WithParamInterface<RightsCase> {};

TEST_P(TrainingRightsTest, EditButtonForTheRightfulEditorMenuForEveryone)
{
    const RightsCase &c = GetParam();
    signIn(QString::fromUtf8(c.me), c.trainer);
    TrainingPage *page = open(storedTraining(QString::fromUtf8(c.author), QString::fromUtf8(c.recipient)));
    EXPECT_FALSE(page->isEditing());
    EXPECT_EQ(page->canEdit(), c.mayEdit);
    // The rule and the button are compared with the same expected value, so neither can change
    // without the other.
    EXPECT_EQ(shown(page->editButton()), c.mayEdit);
    ASSERT_NE(page->postMenu(), nullptr);
    // The menu does not depend on the right to edit: it is there for a reader and even with nobody
    // signed in.
    EXPECT_TRUE(shown(page->postMenu()));
    EXPECT_TRUE(page->postMenu()->fromPostPage());
    EXPECT_EQ(page->postMenu()->post().postTitle, QStringLiteral("Fuerza"));
    EXPECT_FALSE(shown(page->helpButton()));
    // Having the right to edit is not enough; the form stays locked until the edit button is
    // pressed.
    EXPECT_FALSE(page->titleField()->isEnabled());
}

// The editor must be the author, and the trainer role is needed as well once the recipient is
// someone else. Receiving a training gives no right to it. In NobodySignedIn all three names are
// empty and so equal: comparing names alone would let it through.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrainingRightsTest,
    ::testing::Values(RightsCase{"OwnTraining", "ana", false, "ana", "ana", true},
                      RightsCase{"TrainerForCustomer", "tom", true, "tom", "bea", true},
                      RightsCase{"TrainerOwnTraining", "tom", true, "tom", "tom", true},
                      RightsCase{"AuthorForAnotherWithoutTrainerRole", "ana", false, "ana", "bea", false},
                      RightsCase{"WrittenByMyTrainer", "bea", false, "tom", "bea", false},
                      RightsCase{"AnotherTrainersTraining", "ana", true, "tom", "tom", false},
                      RightsCase{"SomeoneElsesForMe", "ana", true, "tom", "ana", false},
                      RightsCase{"NobodySignedIn", "", false, "", "", false}),
    [](const ::testing::TestParamInfo<RightsCase> &info) { return std::string(info.param.name); });

TEST_F(TrainingPageTest, ANewTrainingOpensInEditModeWithoutEditButtonOrMenu)
{
    TrainingPage *page = open(std::nullopt);
    EXPECT_TRUE(page->isNew());
    EXPECT_TRUE(page->isEditing());
    EXPECT_FALSE(shown(page->editButton()));
    // A new training has no menu at all, while its edit button exists and is only not shown; the
    // first needs a null check, the second does not.
    EXPECT_EQ(page->postMenu(), nullptr);
    EXPECT_TRUE(shown(page->helpButton()));
    EXPECT_TRUE(shown(page->confirmButton()));
    EXPECT_EQ(page->training().authorName, QStringLiteral("ana"));
    EXPECT_EQ(page->training().userRecipientName, QStringLiteral("ana"));
    EXPECT_EQ(page->typeField()->currentText(), QStringLiteral("- Select -"));
    EXPECT_EQ(page->dates()->findChild<SchemeText *>(), nullptr) << "a new training shows no dates";
}

// ---- the header ----

struct HeaderCase {
    const char *name;
    bool trainer;
    // Opens the new training for "bea"; otherwise no recipient is passed and the author is also
    // the recipient.
    bool forOther;
    bool arrow;
    bool picker;
    const char *recipient;
};

void PrintTo(const HeaderCase &c, std::ostream *os)
{
    *os << c.name;
}

class TrainingHeaderTest : public TrainingPageTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(TrainingHeaderTest, ShowsOneAvatarOrAuthorArrowAndRecipient)
{
    const HeaderCase &c = GetParam();
    signIn(QStringLiteral("tom"), c.trainer);
    std::optional<User> other;
    if (c.forOther) {
        other.emplace();
        other->userUsername = QStringLiteral("bea");
    }
    TrainingPage *page = open(std::nullopt, other);
    EXPECT_EQ(page->header()->findChild<QWidget *>(QStringLiteral("trainingHeaderArrow")) != nullptr, c.arrow);
    // Like the arrow, the picker is not made when it does not apply, so its absence reads as null.
    EXPECT_EQ(page->recipientPicker() != nullptr, c.picker);
    EXPECT_EQ(page->training().userRecipientName, QString::fromUtf8(c.recipient));
    EXPECT_EQ(page->training().authorName, QStringLiteral("tom"));
}

// The arrow follows the trainer role and not a difference between the two names: TrainerForSelf
// has tom on both sides and still shows it, since the trainer can pick someone else there.
INSTANTIATE_TEST_SUITE_P(Cases, TrainingHeaderTest,
                         ::testing::Values(HeaderCase{"UserForSelf", false, false, false, false, "tom"},
                                           HeaderCase{"TrainerForSelf", true, false, true, true, "tom"},
                                           HeaderCase{"TrainerForCustomer", true, true, true, true, "bea"}),
                         [](const ::testing::TestParamInfo<HeaderCase> &info) { return std::string(info.param.name); });

TEST_F(TrainingPageTest, TheRecipientPickerSetsTheRecipientAndLeavingItChangesNothing)
{
    signIn(QStringLiteral("tom"), true);
    TrainingPage *page = open(std::nullopt);
    ASSERT_NE(page->recipientPicker(), nullptr);

    // The cast is not checked at run time, so the picker has to remain a button of some kind.
    static_cast<QAbstractButton *>(page->recipientPicker())->click();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<MembersListPage *>(nav.currentPage()) != nullptr; }));
    EXPECT_TRUE(qobject_cast<MembersListPage *>(nav.currentPage())->isSelectUser());
    // Turns null once the popped page is deleted. Waiting for that reads the recipient after the
    // picker has gone, not while it is leaving.
    QPointer<QWidget> picker = nav.currentPage();
    // Popped without a value, which stands for leaving the list with no choice made.
    nav.pop();
    ASSERT_TRUE(waitUntil([&] { return picker.isNull(); }));
    EXPECT_EQ(page->training().userRecipientName, QStringLiteral("tom"));

    static_cast<QAbstractButton *>(page->recipientPicker())->click();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<MembersListPage *>(nav.currentPage()) != nullptr; }));
    User bea;
    bea.userUsername = QStringLiteral("bea");
    bea.userAvatar = QStringLiteral("https://example.org/bea.png");
    // The chosen user travels back as the result of the page, wrapped in a QVariant; the editor
    // takes it over a little later, hence the wait.
    nav.pop(QVariant::fromValue(bea));
    ASSERT_TRUE(waitUntil([&] { return page->training().userRecipientName == QStringLiteral("bea"); }));
    EXPECT_EQ(page->training().userRecipientAvatar, QStringLiteral("https://example.org/bea.png"));
    // Looked up only after the change, so that it is found even if choosing a recipient builds the
    // header again.
    auto *name = page->header()->findChild<SchemeText *>(QStringLiteral("trainingRecipientName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("bea"));
}

// ---- validation, saving, discarding ----

TEST_F(TrainingPageTest, InvalidFormShowsEveryMessageAndSendsNothing)
{
    TrainingPage *page = open(std::nullopt);
    page->days()->addPage();
    // A day gets a name when it is added, so the name has to be emptied to make the day invalid.
    retype(page->days()->nameField(0), QString());

    EXPECT_FALSE(runTask(page->saveChanges()));
    EXPECT_EQ(page->titleError()->text(), QStringLiteral("Enter the training title"));
    EXPECT_TRUE(shown(page->titleError()));
    EXPECT_EQ(page->typeError()->text(), QStringLiteral("Select training type"));
    EXPECT_TRUE(shown(page->typeError()));
    EXPECT_EQ(page->days()->nameError(0)->text(), QStringLiteral("Enter the day name"));
    // One message for the whole form, although three fields are wrong; the details stay at the
    // fields.
    EXPECT_EQ(snacks, std::vector<QString>{QStringLiteral("Incomplete or invalid data")});
    EXPECT_TRUE(page->isEditing());
    nothingHappensFor(50);
    // No request of any kind may have gone out, not just no create or update.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(TrainingPageTest, OnlyTheDayWithoutNameFailsAndIsShown)
{
    TrainingPage *page = open(storedTraining("ana", "ana"));
    page->editButton()->click();
    page->days()->addPage();
    page->days()->addPage();
    // Three days stand here, the stored one and two added. Only the middle one loses its name.
    retype(page->days()->nameField(1), QString());
    // Moves to the last day, so that the check below proves the failed save turned to the day at
    // fault and did not merely stay.
    page->days()->setCurrentPage(2);

    EXPECT_FALSE(runTask(page->saveChanges()));
    EXPECT_EQ(page->days()->currentPage(), 1);
    EXPECT_FALSE(shown(page->days()->nameError(0)));
    EXPECT_TRUE(shown(page->days()->nameError(1)));
    EXPECT_FALSE(shown(page->days()->nameError(2)));
    EXPECT_FALSE(shown(page->titleError()));
    EXPECT_EQ(writes(), 0);
}

// Saves once, edits again and answers No. Going back has to mean the last saved state and not the
// one the page was opened with, so a successful save must renew the copy that is restored.
TEST_F(TrainingPageTest, SaveEditCloseWithNoShowsTheSavedValues)
{
    TrainingPage *page = open(storedTraining("ana", "ana"));
    page->editButton()->click();
    retype(page->titleField(), QStringLiteral("Guardado"));
    page->days()->addPage();
    ASSERT_TRUE(runTask(page->saveChanges()));
    EXPECT_FALSE(page->isEditing());
    EXPECT_EQ(server.count(kUpdate), 1);
    EXPECT_EQ(lastBody()["training_title"], "Guardado");
    // "Lunes" and the day added before saving. Both are needed below, where one of them is removed
    // and has to come back.
    EXPECT_EQ(lastBody()["training_days"].size(), 2u);
    EXPECT_EQ(snacks.back(), QStringLiteral("Successfully updated"));

    page->editButton()->click();
    retype(page->titleField(), QStringLiteral("Sin guardar"));
    // Takes out "Lunes" after the save, so the restore must bring back a whole day and not only
    // the text of fields.
    page->days()->removePage(0);
    page->closeButton()->click();
    answerQuestion("confirmChangesNo");
    ASSERT_TRUE(waitUntil([&] { return !page->isEditing(); }));

    // "Sin guardar" would mean the edit survived, and "Fuerza" that the copy dates from the
    // opening.
    EXPECT_EQ(page->titleField()->text(), QStringLiteral("Guardado"));
    EXPECT_EQ(page->training().postTitle, QStringLiteral("Guardado"));
    ASSERT_EQ(page->days()->pageCount(), 2);
    EXPECT_EQ(page->days()->nameField(0)->text(), QStringLiteral("Lunes"));
    EXPECT_EQ(page->days()->nameField(1)->text(), QStringLiteral("Day 2"));
    EXPECT_EQ(server.count(kUpdate), 1) << "No sends nothing";
    EXPECT_TRUE(shown(page->editButton()));
}

TEST_F(TrainingPageTest, CloseWithNoOnANewTrainingKeepsWhatWasWritten)
{
    TrainingPage *page = open(std::nullopt);
    typeInto(page->titleField(), QStringLiteral("Borrador"));
    page->closeButton()->click();
    answerQuestion("confirmChangesNo");
    ASSERT_TRUE(waitUntil([&] { return !page->isEditing(); }));
    // Nothing was ever saved, so there is no earlier state to go back to; the page leaves edit
    // mode with the draft still in it.
    EXPECT_EQ(page->titleField()->text(), QStringLiteral("Borrador"));
    EXPECT_FALSE(shown(page->editButton()));
    EXPECT_EQ(writes(), 0);
}

TEST_F(TrainingPageTest, AFailedSaveKeepsEditModeAndTheEdits)
{
    // Replaces the good answer of SetUp() for this path.
    server.route(kUpdate, 500, "{}");
    TrainingPage *page = open(storedTraining("ana", "ana"));
    page->editButton()->click();
    retype(page->titleField(), QStringLiteral("Nuevo"));
    EXPECT_FALSE(runTask(page->saveChanges()));
    // Edit mode and the typed title must both outlive the failure, or the user would have to type
    // the changes again.
    EXPECT_TRUE(page->isEditing());
    EXPECT_EQ(page->titleField()->text(), QStringLiteral("Nuevo"));
    EXPECT_EQ(snacks.back(), QStringLiteral("Error updating"));
    // The loading dialog has to be closed on the failing path as well; left open it would stay
    // above the page.
    EXPECT_EQ(dialog("loadingDialog"), nullptr);
}

TEST_F(TrainingPageTest, ANewTrainingIsCreatedThenStaysInViewModeWithoutEditing)
{
    TrainingPage *page = open(std::nullopt);
    typeInto(page->titleField(), QStringLiteral("Nueva"));
    page->typeField()->setCurrentIndex(2);
    // setCurrentIndex() does not emit activated(), which Qt sends only when the user picks an
    // entry, so the test sends it itself.
    Q_EMIT page->typeField()->activated(2);
    ASSERT_TRUE(runTask(page->saveChanges()));
    EXPECT_EQ(server.count(kCreate), 1);
    EXPECT_EQ(lastBody()["training_type"], "Definición");
    // Zero marks a training that has no id yet.
    EXPECT_EQ(lastBody()["post_id"], 0);
    EXPECT_EQ(snacks.back(), QStringLiteral("Successfully created"));
    EXPECT_FALSE(page->isEditing());
    // The answer carries id 9, yet the page goes on counting as new, and that is why neither an
    // edit button nor a menu appears after the save.
    EXPECT_TRUE(page->isNew());
    EXPECT_FALSE(shown(page->editButton()));
    EXPECT_EQ(page->postMenu(), nullptr);
}

TEST_F(TrainingPageTest, AnUnknownStoredTypeIsShownAsItsOwnEntryAndKeptOnSave)
{
    TrainingPage *page = open(storedTraining("ana", "ana", QStringLiteral("Crossfit")));
    // The stored type is not among the usual choices and is counted here as an entry of its own.
    EXPECT_EQ(page->typeField()->count(), 6);
    EXPECT_EQ(page->typeField()->currentText(), QStringLiteral("Crossfit"));
    EXPECT_EQ(page->training().trainingType.value_or(QString()), QStringLiteral("Crossfit"));

    page->editButton()->click();
    // Saved without touching the type: the value must go back as it came, not as the placeholder
    // or a known type.
    ASSERT_TRUE(runTask(page->saveChanges()));
    EXPECT_EQ(lastBody()["training_type"], "Crossfit");
}

TEST_F(TrainingPageTest, DatesShowTheEditedDateOnlyWhenItDiffers)
{
    Training same = storedTraining("ana", "ana");
    TrainingPage *page = open(same);
    EXPECT_NE(page->dates()->findChild<SchemeText *>(QStringLiteral("trainingCreated")), nullptr);
    EXPECT_EQ(page->dates()->findChild<SchemeText *>(QStringLiteral("trainingModified")), nullptr);

    Training edited = storedTraining("ana", "ana");
    // Now later than the created date; with the two equal, as above, no edited date is made.
    edited.modifiedDate = QStringLiteral("2024-02-01T09:00:00");
    page = open(edited);
    auto *modified = page->dates()->findChild<SchemeText *>(QStringLiteral("trainingModified"));
    ASSERT_NE(modified, nullptr);
    // Only the start is compared, which keeps the test free of how the date itself is written.
    EXPECT_TRUE(modified->text().startsWith(QStringLiteral("Edited: ")));
}

class TrainingTutorialTest : public TrainingPageTest, public ::testing::WithParamInterface<TutorialCase> {};

TEST_P(TrainingTutorialTest, OpensByItselfOnlyForAFirstNewTraining)
{
    const TutorialCase &c = GetParam();
    // Set before opening and over the 3 from signIn(), which would keep the tutorial closed.
    globalCurrentUser.userTrainingsCount = c.count;
    open(c.isNew ? std::nullopt : std::optional<Training>(storedTraining("ana", "ana")));
    const auto opened = [&] { return !nav.findChildren<DraggableSheet *>().isEmpty(); };
    // An opening can be waited for, but its absence cannot, so the other cases leave it 50 ms to
    // appear by mistake.
    if (c.opens)
        ASSERT_TRUE(waitUntil(opened));
    else
        nothingHappensFor(50);
    EXPECT_EQ(opened(), c.opens);
}

// A missing count is treated like zero. For an existing training the count does not matter: that
// case has none either and the sheet stays closed.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrainingTutorialTest,
    ::testing::Values(TutorialCase{"NewWithoutCount", true, std::nullopt, true},
                      TutorialCase{"NewWithNone", true, 0, true}, TutorialCase{"NewWithSome", true, 2, false},
                      TutorialCase{"Existing", false, std::nullopt, false}),
    [](const ::testing::TestParamInfo<TutorialCase> &info) { return std::string(info.param.name); });

// ---- the keyboard and the screen reader ----

// The post menu is drawn at the end of the title bar and Tab reaches it
// there, before the form; the title is read as a label, the exercises'
// pictures as images of what they show.
TEST_F(TrainingPageTest, TheMenuComesWithTheTitleBarAndThePicturesAreNamed)
{
    TrainingPage *page = open(storedTraining(QStringLiteral("ana"), QStringLiteral("ana")));
    // Walks one stop more than is compared, since the scroll area may be among them and is taken
    // out next.
    QStringList objects = objectsOf(tabWalk(page->backButton(), 4));
    objects.removeAll(QStringLiteral("editorScroll"));
    EXPECT_EQ(objects.mid(0, 3), QStringList({"editorEdit", "trainingPostMenu", "trainingDayTabs"}));

    QAccessibleInterface *title = QAccessible::queryAccessibleInterface(page->findChild<QWidget *>("titleBarTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->role(), QAccessible::StaticText);
    EXPECT_EQ(title->text(QAccessible::Name), QStringLiteral("Training"));

    QStringList pictures;
    // entryCard() gives null past the last entry, which ends the loop.
    for (int entry = 0; page->days()->entryCard(0, entry); ++entry) {
        auto *picture = page->days()->entryCard(0, entry)->findChild<QWidget *>(QStringLiteral("trainingEntryPicture"));
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(picture);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->role(), QAccessible::Graphic);
        pictures << read->text(QAccessible::Name);
    }
    // The titles from the catalogue, in the order of the entries.
    EXPECT_EQ(pictures, QStringList({"Sentadilla", "Bicicleta"}));
}

struct RebuildKeysCase {
    const char *name;
    int days;
    int day;             // the day shown when the key is pressed
    const char *pressed; // the control pressed with the keyboard
    const char *keeps;   // what has the keys after the days are built anew
    int shownDay;
};

void PrintTo(const RebuildKeysCase &c, std::ostream *os)
{
    *os << c.name;
}

class TrainingRebuildKeysTest : public TrainingPageTest, public ::testing::WithParamInterface<RebuildKeysCase> {};

// A day moved, added or deleted from the keyboard builds the days anew; the
// keys stay there, on the control of the same name on the day shown, else on
// the tabs, and its mark shows at once.
TEST_P(TrainingRebuildKeysTest, TheKeysStayOnTheDaysWithTheirMark)
{
    const RebuildKeysCase &c = GetParam();
    installFocusVisibility();
    Training training = storedTraining("ana", "ana");
    // Starts at 1 because the stored training already has one day: three days add "Día 2" and "Día
    // 3".
    for (int i = 1; i < c.days; ++i)
        training.mutableTrainingDays().push_back(TrainingDay(QStringLiteral("Día %1").arg(i + 1), {}));
    TrainingPage *page = open(training);
    nav.activateWindow();
    QApplication::setActiveWindow(&nav);
    page->editButton()->click();
    TrainingDaysView *days = page->days();
    days->setCurrentPage(c.day);
    ASSERT_TRUE(waitUntil([&] { return days->tabBar() && days->tabBar()->isVisible(); }));
    QWidget *pressed = nullptr;
    for (QWidget *w : days->findChildren<QWidget *>(QLatin1String(c.pressed))) {
        // Each day page has a control of this name, and only the one on the page shown counts as
        // visible within the view.
        if (w->isVisibleTo(days))
            pressed = w;
    }
    ASSERT_NE(pressed, nullptr);
    // Focus given with a keyboard reason, since the mark is meant for those who move by keys.
    pressed->setFocus(Qt::TabFocusReason);
    // The pressed control goes away with its page. Its pointer turning null tells that the days
    // were replaced, so the focus read below belongs to the new widgets.
    QPointer<QWidget> old = pressed;
    QTest::keyClick(pressed, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return old.isNull(); })) << "the days were built anew";

    EXPECT_EQ(days->currentPage(), c.shownDay);
    QWidget *keys = QApplication::focusWidget();
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->objectName(), QString::fromLatin1(c.keeps));
    EXPECT_TRUE(days->isAncestorOf(keys) && keys->isVisible());
    EXPECT_TRUE(focusMarkVisible());
    // For the tabs the mark also depends on a property of the widget, so the global state alone
    // would not prove that it is drawn.
    if (keys == days->tabBar()) {
        EXPECT_TRUE(keys->property(kFocusVisible).toBool()) << "the tabs draw their mark";
    }
}

// With three days, day 0 moves to 1 and can still go right, so the same button keeps the keys.
// With two, it lands at the end, where that button has nowhere to go, and the tabs take them.
// Deleting day 1 shows day 0 with its own delete button; adding shows the new day at 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrainingRebuildKeysTest,
    ::testing::Values(RebuildKeysCase{"MovedLater", 3, 0, "trainingDayRight", "trainingDayRight", 1},
                      RebuildKeysCase{"MovedToTheEnd", 2, 0, "trainingDayRight", "trainingDayTabs", 1},
                      RebuildKeysCase{"Deleted", 2, 1, "trainingDayDelete", "trainingDayDelete", 0},
                      RebuildKeysCase{"Added", 1, 0, "trainingAddDay", "trainingAddDay", 1}),
    [](const ::testing::TestParamInfo<RebuildKeysCase> &info) { return std::string(info.param.name); });

// ---- days and entries ----

TEST_F(TrainingPageTest, DaysAreNamedByCountAndTabsByPosition)
{
    TrainingPage *page = open(std::nullopt);
    TrainingDaysView *days = page->days();
    // Without days there is no tab bar at all, so it must be checked for null before use.
    EXPECT_EQ(days->tabBar(), nullptr);
    days->addPage();
    days->addPage();
    days->addPage();
    EXPECT_EQ(days->currentPage(), 2);
    // Leaves "Day 2" and "Day 3". The next day is named by the new count, 3, and so "Day 3"
    // appears twice; names are kept as they are and not renumbered, while the tabs count
    // positions.
    days->removePage(0);
    days->addPage();
    ASSERT_EQ(days->pageCount(), 3);
    const QStringList names{days->nameField(0)->text(), days->nameField(1)->text(),
                            days->nameField(2)->text()};
    EXPECT_EQ(names, (QStringList{"Day 2", "Day 3", "Day 3"}));
    const QStringList tabs{days->tabBar()->tabText(0), days->tabBar()->tabText(1), days->tabBar()->tabText(2)};
    EXPECT_EQ(tabs, (QStringList{"Day 1", "Day 2", "Day 3"}));
}

TEST_F(TrainingPageTest, DayPagesShareTheHeightOfTheLongestDay)
{
    std::vector<TrainingExercise> three(3, TrainingExercise(1, QStringLiteral("10")));
    std::vector<TrainingExercise> five(5, TrainingExercise(2, QStringLiteral("4")));
    TrainingPage *page = open(Training({.post = {.postId = 7, .authorName = QStringLiteral("ana"),
                                                 .userRecipientName = QStringLiteral("ana")},
                                        .trainingDays = std::vector<TrainingDay>{TrainingDay(QStringLiteral("A"), three),
                                                                                 TrainingDay(QStringLiteral("B"), five)}}));
    // One height serves both pages, although the first has three entries and the second five.
    // Going into edit mode raises it by 50.
    EXPECT_EQ(page->days()->pagesHeight(), 770);
    page->editButton()->click();
    EXPECT_EQ(page->days()->pagesHeight(), 820);
}

TEST_F(TrainingPageTest, MovingDaysAndEntriesCarriesTheirFields)
{
    Training training = storedTraining("ana", "ana");
    training.mutableTrainingDays().push_back(TrainingDay(QStringLiteral("Martes"), {TrainingExercise(3, "9")}));
    TrainingPage *page = open(training);
    page->editButton()->click();
    TrainingDaysView *days = page->days();

    days->setCurrentPage(0);
    // Searched from the parent of the day's name field, since each day page has a button of the
    // same name.
    auto *right = days->nameField(0)->parentWidget()->findChild<QToolButton *>(QStringLiteral("trainingDayRight"));
    ASSERT_NE(right, nullptr);
    // Every move builds the day pages anew.
    QPointer<QWidget> old = days->page(0);
    right->click();
    ASSERT_TRUE(waitUntil([&] { return old.isNull(); }));
    // The view follows the day that was moved and does not stay on the old position.
    EXPECT_EQ(days->currentPage(), 1);
    EXPECT_EQ(days->nameField(0)->text(), QStringLiteral("Martes"));
    EXPECT_EQ(days->repsField(0, 0)->text(), QStringLiteral("9"));
    EXPECT_EQ(days->nameField(1)->text(), QStringLiteral("Lunes"));

    auto *down = days->entryCard(1, 0)->findChild<QToolButton *>(QStringLiteral("trainingEntryDown"));
    ASSERT_NE(down, nullptr);
    // Taken again, because the earlier pointer is null by now and the pages it stood for have been
    // replaced.
    old = days->page(0);
    down->click();
    ASSERT_TRUE(waitUntil([&] { return old.isNull(); }));
    EXPECT_EQ(days->repsField(1, 0)->text(), QStringLiteral("7"));
    EXPECT_EQ(days->repsField(1, 1)->text(), QStringLiteral("10-10"));
    // The stored training must move along with the fields; otherwise a save would send the old
    // order.
    EXPECT_EQ(page->training().trainingDays()[1].trainingDayExercises[0], TrainingExercise(2, QStringLiteral("7")));
    // The first entry has nothing above it to change places with.
    EXPECT_FALSE(days->entryCard(1, 0)->findChild<QToolButton *>(QStringLiteral("trainingEntryUp"))->isEnabled());
}

TEST_F(TrainingPageTest, TypedRepetitionsAreCleanedStoredAndCounted)
{
    TrainingPage *page = open(storedTraining("ana", "ana"));
    page->editButton()->click();
    OutlinedLineEdit *reps = page->days()->repsField(0, 0);
    EXPECT_EQ(reps->label(), QStringLiteral("Repetitions"));
    // The "x" is a part of its own and becomes the infinity sign; the other three parts stay as
    // typed.
    retype(reps, QStringLiteral("12-10-8-x"));
    EXPECT_EQ(reps->text(), QStringLiteral("12-10-8-") + kInf);
    // Setting the text again must leave the cursor at the end, or the next key would land inside
    // the text.
    EXPECT_EQ(reps->cursorPosition(), int(reps->text().size()));
    EXPECT_EQ(page->training().trainingDays()[0].trainingDayExercises[0].trainingExerciseReps,
              QStringLiteral("12-10-8-") + kInf);

    OutlinedLineEdit *cardio = page->days()->repsField(0, 1);
    EXPECT_EQ(cardio->label(), QStringLiteral("Intervals"));
    retype(cardio, QStringLiteral("1a2b3"));
    EXPECT_EQ(cardio->text(), QStringLiteral("12"));

    // Four sets of strength and one of cardio.
    const auto tile = [&](const char *name) {
        // Looked up anew on each call, so that the wait never holds a tile of a summary that has
        // been replaced.
        return page->days()->daySummary(0)->findChild<InfoTile *>(QLatin1String(name));
    };
    // The summary may follow the typing a little later. Until the tile is there the first half is
    // false and value() is not called.
    ASSERT_TRUE(waitUntil([&] { return tile("trainingDaySets") && tile("trainingDaySets")->value() == u"5"; }));
    auto *sets = tile("trainingDaySets");
    ASSERT_NE(sets, nullptr);
    EXPECT_EQ(sets->value(), QStringLiteral("5"));
    EXPECT_EQ(page->days()->daySummary(0)->findChild<InfoTile *>(QStringLiteral("trainingDayExercises"))->value(),
              QStringLiteral("2"));
}

TEST_F(TrainingPageTest, PickedExercisesGetTheDefaultTextOfTheirType)
{
    Training training = storedTraining("ana", "ana");
    // An entry whose exercise is not in the catalogue: it keeps its place and its text, and
    // without a known type it is labelled like strength.
    training.mutableTrainingDays()[0].trainingDayExercises.push_back(TrainingExercise(99, QStringLiteral("5-5")));
    TrainingPage *page = open(training);
    EXPECT_EQ(page->days()->entryCard(0, 2)->findChild<SchemeText *>(QStringLiteral("trainingEntryTitle"))->text(),
              QStringLiteral("Exercise not available"));
    EXPECT_EQ(page->days()->repsField(0, 2)->label(), QStringLiteral("Repetitions"));
    page->editButton()->click();

    // Leaving the catalogue without a choice changes nothing.
    page->days()->addExercisesButton(0)->click();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ExerciseListPage *>(nav.currentPage()) != nullptr; }));
    QPointer<QWidget> catalogue = nav.currentPage();
    nav.pop();
    ASSERT_TRUE(waitUntil([&] { return catalogue.isNull(); }));
    EXPECT_EQ(page->training().trainingDays()[0].trainingDayExercises.size(), 3u);

    page->days()->addExercisesButton(0)->click();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ExerciseListPage *>(nav.currentPage()) != nullptr; }));
    // Adding returns a list of ids, and the entries are appended in the order of the list:
    // exercise 3 becomes entry 3 and exercise 1 becomes entry 4.
    nav.pop(QVariant::fromValue(QList<int>{3, 1}));
    ASSERT_TRUE(waitUntil([&] { return page->training().trainingDays()[0].trainingDayExercises.size() == 5u; }));
    const auto &entries = page->training().trainingDays()[0].trainingDayExercises;
    EXPECT_EQ(entries[3], TrainingExercise(3, QStringLiteral("4")));
    // Strength starts with four parts and cardio with the single "4", as the type of each picked
    // exercise decides.
    EXPECT_EQ(entries[4], TrainingExercise(1, QStringLiteral("12-10-8-") + kInf));
    EXPECT_EQ(page->days()->repsField(0, 4)->text(), QStringLiteral("12-10-8-") + kInf);

    // A replaced exercise starts from its type's default, even of the same type.
    page->days()->entryCard(0, 1)->findChild<QToolButton *>(QStringLiteral("trainingEntryReplace"))->click();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ExerciseListPage *>(nav.currentPage()) != nullptr; }));
    // Replacing returns a single id and not a list, so the catalogue has two kinds of result and
    // the editor must read the one it asked for.
    nav.pop(QVariant(3));
    ASSERT_TRUE(waitUntil([&] {
        return page->training().trainingDays()[0].trainingDayExercises[1].trainingExerciseId == 3;
    }));
    // Exercise 2 had "7" here. Both exercises are cardio, so the old text would have been valid,
    // and yet "4" takes its place.
    EXPECT_EQ(page->training().trainingDays()[0].trainingDayExercises[1].trainingExerciseReps, QStringLiteral("4"));
    EXPECT_EQ(page->days()->repsField(0, 1)->text(), QStringLiteral("4"));
}

} // namespace

} // namespace test_training_page
