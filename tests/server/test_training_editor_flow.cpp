// The training editor against the real stand-in backend: a trainer writes
// a training for a customer, who is told and finds it stored as written;
// deleting a day and an entry keeps every other field with its own entry.

#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "generated/l10n.h"
#include "page/exercises/exercise_list_page.h"
#include "page/trainings/training_days.h"
#include "page/trainings/training_page.h"
#include "routes/navigator.h"
#include "server/server_fixture.h"
#include "support/post_flow_harness.h"
#include "ui/frame_support.h"
#include "widget/kit/outlined_field.h"

#include <QComboBox>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace test_training_editor_flow {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// The repetitions use this sign for a set without a fixed number, as in "12-10-8-∞".
const QString kInf = QStringLiteral("\u221E");

// Drives the editor through its own widgets and then reads the result back from the backend, so
// what is compared is the stored training and not the page's state.
class TrainingEditorFlowTest : public PostFlowHarness {
protected:
    void SetUp() override
    {
        PostFlowHarness::SetUp();
        if (HasFatalFailure())
            return;
        showNavigator(600);
    }

    void TearDown() override
    {
        // The exercise list is a global that outlives the fixture; clearing it keeps one test's
        // catalogue from reaching the next.
        globalListExercises.clear();
        PostFlowHarness::TearDown();
    }

    // The role's trainings as the role itself reads them.
    std::vector<Training> trainingsOf(const QString &role)
    {
        return postsOf(role, &WordpressConnection::wpGetTrainingsUser);
    }

    std::optional<Training> named(const QString &role, const QString &title)
    {
        return postNamed(role, title, &WordpressConnection::wpGetTrainingsUser);
    }

    TrainingPage *open(std::optional<Training> training, std::optional<User> recipient = std::nullopt)
    {
        // Without a training the page opens as a new one, already in editing; with a stored one
        // the test has to press the edit button first.
        return openPage<TrainingPage>(std::move(training), std::move(recipient));
    }

    // Answers the catalogue the day's add button opens; waits until the
    // picked exercises join the day.
    void pickExercises(TrainingDaysView *days, int day, const QList<int> &ids)
    {
        // Counts the entries the day already has by asking for cards until none comes back. With 0
        // entries and two ids picked, the wait at the end is for card 0 + 2 - 1 = 1, the last of
        // the new ones.
        int before = 0;
        while (days->entryCard(day, before))
            ++before;
        days->addExercisesButton(day)->click();
        ASSERT_TRUE(waitUntil([&] { return qobject_cast<ExerciseListPage *>(nav.currentPage()) != nullptr; }));
        // The picked ids are the route's result, so popping with them answers the page just as a
        // choice in the catalogue would. The catalogue must be the current page by then, hence the
        // wait above.
        nav.pop(QVariant::fromValue(ids));
        ASSERT_TRUE(waitUntil([&] { return days->entryCard(day, before + int(ids.size()) - 1) != nullptr; }));
    }

    static QStringList repsShown(TrainingDaysView *days, int day)
    {
        QStringList texts;
        // The loop ends at the first index without a field, so the list's length is also the
        // number of entries shown.
        for (int k = 0; OutlinedLineEdit *field = days->repsField(day, k); ++k)
            texts.append(field->text());
        return texts;
    }
};

qint64 firstOfType(const QString &type)
{
    for (const Exercise &exercise : globalListExercises)
        if (exercise.typeExercise == type)
            return exercise.postId.value_or(0);
    // Zero means that no exercise has the type; the caller asserts that the ids are above zero
    // before using them.
    return 0;
}

} // namespace

TEST_F(TrainingEditorFlowTest, ATrainerWritesATrainingForACustomerWhoIsNotified)
{
    signInAs(QStringLiteral("trainer"));
    // The result is dropped on purpose: the call fills globalListExercises, which firstOfType
    // searches next.
    runTask(client().wpGetExercises());
    const qint64 strength = firstOfType(QStringLiteral("Fuerza"));
    const qint64 cardio = firstOfType(QStringLiteral("Cardio"));
    ASSERT_GT(strength, 0);
    ASSERT_GT(cardio, 0);
    const User customer = runTask(client().wpGetUser(user(QStringLiteral("customer"))));

    TrainingPage *page = open(std::nullopt, customer);
    ASSERT_TRUE(page->isEditing());
    typeInto(page->titleField(), QStringLiteral("Plan de prueba"));
    const int building = page->typeField()->findData(QStringLiteral("Musculación"));
    ASSERT_GE(building, 0);
    page->typeField()->setCurrentIndex(building);
    // QComboBox sends activated only when a user chooses an item, not on setCurrentIndex, so the
    // signal is emitted by hand for the page to take the new type.
    Q_EMIT page->typeField()->activated(building);

    TrainingDaysView *days = page->days();
    days->addButton()->click();
    retype(days->nameField(0), QStringLiteral("Lunes"));
    ASSERT_NO_FATAL_FAILURE(pickExercises(days, 0, {int(strength), int(cardio)}));
    // Newly picked exercises come with repetitions filled in by type: "12-10-8-∞" for strength and
    // "4" for cardio.
    ASSERT_EQ(repsShown(days, 0), (QStringList{QStringLiteral("12-10-8-") + kInf, "4"}));
    // The typed x ends up as the infinity sign: "10-8-x" is expected back as "10-8-∞".
    retype(days->repsField(0, 0), QStringLiteral("10-8-x"));
    retype(days->repsField(0, 1), QStringLiteral("6"));
    // The second day's name and repetitions are left untouched, so the stored training must hold
    // the defaults "Day 2" and "4".
    days->addButton()->click();
    ASSERT_NO_FATAL_FAILURE(pickExercises(days, 1, {int(cardio)}));

    page->confirmButton()->click();
    ASSERT_TRUE(waitForSnack(QStringLiteral("Successfully created")));
    ASSERT_TRUE(waitUntil([&] { return !page->isEditing(); }));

    const QString trainer = user(QStringLiteral("trainer"));
    EXPECT_TRUE(receivesNotification(QStringLiteral("customer"),
                                     S::current().notificationTrainerNewTraining(trainer, "Plan de prueba")));
    // Read as the customer, which shows that the recipient can find the training and not just its
    // author.
    const std::optional<Training> stored = named(QStringLiteral("customer"), QStringLiteral("Plan de prueba"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->authorName, trainer);
    EXPECT_EQ(stored->userRecipientName, user(QStringLiteral("customer")));
    EXPECT_EQ(stored->trainingType, QStringLiteral("Musculación"));
    const std::vector<TrainingDay> expected{
        TrainingDay(QStringLiteral("Lunes"),
                    {TrainingExercise(strength, QStringLiteral("10-8-") + kInf), TrainingExercise(cardio, "6")}),
        TrainingDay(QStringLiteral("Day 2"), {TrainingExercise(cardio, "4")})};
    EXPECT_EQ(stored->trainingDays(), expected);
}

TEST_F(TrainingEditorFlowTest, DeletingTheFirstDayAndEntryKeepsEachFieldWithItsOwnEntry)
{
    signInAs(QStringLiteral("customer"));
    const QStringList names{"Lunes", "Martes", "Jueves"};
    std::vector<TrainingDay> written;
    for (int d = 0; d < 3; ++d) {
        std::vector<TrainingExercise> entries;
        // The repetitions encode where an entry came from: day d and entry k give (d + 1) * 10 + k
        // + 1, so the first is 11 and the last 33. After a deletion the value alone tells whether
        // a field still belongs to its entry.
        for (int k = 0; k < 3; ++k)
            entries.emplace_back(qint64(k + 1), QString::number((d + 1) * 10 + k + 1));
        written.emplace_back(names[d], std::move(entries));
    }
    ASSERT_TRUE(runTask(client().wpCreateTraining(Training({.post = {.postTitle = QStringLiteral("Tres días")},
                                                              .trainingType = QStringLiteral("Definición"),
                                                              .trainingDays = written}))));
    const std::optional<Training> stored = named(QStringLiteral("customer"), QStringLiteral("Tres días"));
    ASSERT_TRUE(stored);

    TrainingPage *page = open(stored);
    ASSERT_TRUE(page->canEdit());
    page->editButton()->click();
    TrainingDaysView *days = page->days();

    // The delete button is searched for within the name field's parent, which ties it to day 0
    // rather than to whichever day comes first in the page.
    days->nameField(0)->parentWidget()->findChild<QToolButton *>(QStringLiteral("trainingDayDelete"))->click();
    ASSERT_TRUE(waitUntil([&] { return days->pageCount() == 2; }));
    // Repeats the awaited condition as a fatal check, since the lines below index both remaining
    // days.
    ASSERT_EQ(days->pageCount(), 2);
    EXPECT_EQ(days->nameField(0)->text(), QStringLiteral("Martes"));
    // Martes has moved from index 1 to index 0 and brought its own values 21 to 23 along; 11 to 13
    // went with Lunes.
    EXPECT_EQ(repsShown(days, 0), (QStringList{"21", "22", "23"}));
    EXPECT_EQ(days->nameField(1)->text(), QStringLiteral("Jueves"));
    EXPECT_EQ(repsShown(days, 1), (QStringList{"31", "32", "33"}));

    days->entryCard(0, 0)->findChild<QToolButton *>(QStringLiteral("trainingEntryDelete"))->click();
    // With 21 deleted the values 22 and 23 move up by one, while the other day must not change at
    // all.
    EXPECT_TRUE(waitUntil([&] { return repsShown(days, 0) == QStringList{"22", "23"}; }));
    EXPECT_EQ(repsShown(days, 0), (QStringList{"22", "23"}));
    EXPECT_EQ(repsShown(days, 1), (QStringList{"31", "32", "33"}));

    // The fields still write into their own entries.
    retype(days->repsField(0, 1), QStringLiteral("8-8"));
    // After the deletions, field (0, 1) belongs to the entry that held 23 and field (1, 0) to the
    // one that held 31. A field still bound to its earlier index would write into the wrong entry.
    retype(days->repsField(1, 0), QStringLiteral("5"));
    page->confirmButton()->click();
    ASSERT_TRUE(waitForSnack(QStringLiteral("Successfully updated")));

    const std::optional<Training> saved = named(QStringLiteral("customer"), QStringLiteral("Tres días"));
    ASSERT_TRUE(saved);
    // The same id shows that saving changed the stored training instead of creating a second one.
    EXPECT_EQ(saved->postId, stored->postId);
    // The exercise ids have to move with the repetitions: Martes keeps exercises 2 and 3, so "8-8"
    // lands on exercise 3, and "5" lands on exercise 1 of Jueves.
    const std::vector<TrainingDay> expected{
        TrainingDay(QStringLiteral("Martes"), {TrainingExercise(2, "22"), TrainingExercise(3, "8-8")}),
        TrainingDay(QStringLiteral("Jueves"),
                    {TrainingExercise(1, "5"), TrainingExercise(2, "32"), TrainingExercise(3, "33")})};
    EXPECT_EQ(saved->trainingDays(), expected);
}

} // namespace test_training_editor_flow
