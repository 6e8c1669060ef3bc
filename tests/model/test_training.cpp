/*
 * Follows a training record through reading from JSON, writing to the map that is sent, editing in
 * memory and copying. One full sample feeds the read, write and copy tests, so a change to it has
 * to be carried into the expected values of all three. The thread through the tests is what
 * becomes of a missing value: reading keeps it unset, while writing and copying turn it into empty
 * text or zero. Failed reads are checked by the path of the offending value.
 */
#include "model/training.h"

#include "record_test_support.h"

namespace test_training {

using namespace trevalo;
using trevalo::test::json;
using trevalo::test::typeErrorAt;

namespace {

// The text values differ from each other, so two fields swapped by the reader cannot pass
// unnoticed. unknown_key holds an object to show that keys the reader does not know are skipped
// whatever their type. Martes has no exercise list, which has to read as an empty one.
const char *const kFullTraining = R"({
    "post_id": 42,
    "is_private": true,
    "post_title": "Push pull",
    "featured_image": "https://img/t.jpg",
    "created_date": "2023-01-02",
    "modified_date": "2023-01-03",
    "author_name": "ana",
    "author_avatar": "https://img/ana.png",
    "user_recipient_name": "luis",
    "user_recipient_avatar": "https://img/luis.png",
    "post_description": "Rest 90 s",
    "training_type": "Fuerza",
    "unknown_key": {"ignored": true},
    "training_days": [
        {"training_day_name": "Lunes",
         "training_day_exercises": [
             {"training_exercise_id": 10, "training_exercise_reps": "12-10-8"},
             {"training_exercise_id": 11, "training_exercise_reps": "15"}]},
        {"training_day_name": "Martes"}
    ]
})";

} // namespace

TEST(TrainingRead, FullObject)
{
    // Some keys and fields differ in name: featured_image is read into postImageUrl and
    // post_description into description.
    const Training t = Training::fromJson(json(kFullTraining));

    EXPECT_EQ(t.kind(), PostKind::Training);
    EXPECT_EQ(t.postId, 42);
    EXPECT_EQ(t.isPrivate, true);
    EXPECT_EQ(t.postTitle, QString("Push pull"));
    EXPECT_EQ(t.postImageUrl, QString("https://img/t.jpg"));
    EXPECT_EQ(t.createdDate, QString("2023-01-02"));
    EXPECT_EQ(t.modifiedDate, QString("2023-01-03"));
    EXPECT_EQ(t.authorName, QString("ana"));
    EXPECT_EQ(t.authorAvatar, QString("https://img/ana.png"));
    EXPECT_EQ(t.userRecipientName, QString("luis"));
    EXPECT_EQ(t.userRecipientAvatar, QString("https://img/luis.png"));
    EXPECT_EQ(t.description, QString("Rest 90 s"));
    EXPECT_EQ(t.trainingType, QString("Fuerza"));

    // An assertion that stops the test, since the lines below index into the list and would run
    // past its end if days were missing.
    ASSERT_EQ(t.trainingDays().size(), 2u);
    const TrainingDay &monday = t.trainingDays()[0];
    EXPECT_EQ(monday.trainingDayName, QString("Lunes"));
    EXPECT_EQ(monday.trainingDayExercises,
              (std::vector<TrainingExercise>{{10, QString("12-10-8")}, {11, QString("15")}}));
    EXPECT_EQ(t.trainingDays()[1].trainingDayName, QString("Martes"));
    EXPECT_TRUE(t.trainingDays()[1].trainingDayExercises.empty());
}

TEST(TrainingRead, AbsentAndNullLeaveFieldsUnset)
{
    // The two rows must give the same record: a key that is absent and a key that is null both
    // leave the field unset.
    struct Case {
        const char *json;
    } cases[] = {
        {R"({"post_id": 7})"},
        {R"({"post_id": 7, "is_private": null, "post_title": null, "featured_image": null,
             "created_date": null, "modified_date": null, "author_name": null, "author_avatar": null,
             "user_recipient_name": null, "user_recipient_avatar": null, "post_description": null,
             "training_type": null, "training_days": null})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const Training t = Training::fromJson(json(c.json));
        EXPECT_EQ(t.postId, 7);
        EXPECT_EQ(t.isPrivate, std::nullopt);
        EXPECT_EQ(t.postTitle, std::nullopt);
        EXPECT_EQ(t.postImageUrl, std::nullopt);
        EXPECT_EQ(t.createdDate, std::nullopt);
        EXPECT_EQ(t.modifiedDate, std::nullopt);
        EXPECT_EQ(t.authorName, std::nullopt);
        EXPECT_EQ(t.authorAvatar, std::nullopt);
        EXPECT_EQ(t.userRecipientName, std::nullopt);
        EXPECT_EQ(t.userRecipientAvatar, std::nullopt);
        EXPECT_EQ(t.description, std::nullopt);
        EXPECT_EQ(t.trainingType, std::nullopt);
        EXPECT_TRUE(t.trainingDays().empty());
        // Unset values do not drop their keys when written. Comparing the dump as text also fixes
        // the order of the keys, which a comparison by key would miss.
        EXPECT_EQ(Training::getTrainingMap(t).dump(),
                  R"({"post_id":7,"training_title":"","training_instructions":"",)"
                  R"("training_user_recipient":"","training_type":"","training_days":[]})");
    }
}

TEST(TrainingRead, EmptyValuesAreKeptNotUnset)
{
    const Training t = Training::fromJson(json(R"({"post_id": 0, "post_title": "", "is_private": false,
        "training_days": [{"training_day_name": "", "training_day_exercises": [{}]}]})"));
    // A zero, an empty text and false are values in their own right. Each is compared with the
    // optional field, so the check fails if the reader treats them as unset.
    EXPECT_EQ(t.postId, 0);
    EXPECT_EQ(t.postTitle, QString(""));
    EXPECT_EQ(t.isPrivate, false);
    ASSERT_EQ(t.trainingDays().size(), 1u);
    EXPECT_EQ(t.trainingDays()[0].trainingDayName, QString(""));
    // An exercise object with no keys: both fields unset.
    EXPECT_EQ(t.trainingDays()[0].trainingDayExercises, std::vector<TrainingExercise>{TrainingExercise()});

    // No validation beyond the JSON types.
    EXPECT_EQ(Training::fromJson(json(R"({"post_id": -3})")).postId, -3);
}

TEST(TrainingRead, WrongTypesFailAtTheirPath)
{
    // Paths join keys with dots and count list elements from zero, so a number as the reps of the
    // third day's first exercise is reported at
    // training_days[2].training_day_exercises[0].training_exercise_reps. Types are not converted:
    // 7.0 is no id and 1 is no flag. A null in place of the whole day list means no days, but a
    // null inside the list is an error.
    struct Case {
        const char *json;
        const char *path;
    } cases[] = {
        {R"({"post_id": "7"})", "post_id"},
        {R"({"post_id": 7.0})", "post_id"},
        {R"({"post_id": true})", "post_id"},
        {R"({"is_private": "true"})", "is_private"},
        {R"({"is_private": 1})", "is_private"},
        {R"({"post_title": 5})", "post_title"},
        {R"({"featured_image": false})", "featured_image"},
        {R"({"created_date": 20230102})", "created_date"},
        {R"({"modified_date": []})", "modified_date"},
        {R"({"author_name": {}})", "author_name"},
        {R"({"author_avatar": 1})", "author_avatar"},
        {R"({"user_recipient_name": 1})", "user_recipient_name"},
        {R"({"user_recipient_avatar": 1})", "user_recipient_avatar"},
        {R"({"post_description": 1})", "post_description"},
        {R"({"training_type": ["Fuerza"]})", "training_type"},
        {R"({"training_days": {}})", "training_days"},
        {R"({"training_days": "[]"})", "training_days"},
        {R"({"training_days": [{}, 1]})", "training_days[1]"},
        {R"({"training_days": [null]})", "training_days[0]"},
        {R"({"training_days": [{}, {"training_day_name": 3}]})", "training_days[1].training_day_name"},
        {R"({"training_days": [{"training_day_exercises": {}}]})", "training_days[0].training_day_exercises"},
        {R"({"training_days": [{"training_day_exercises": [{}, []]}]})", "training_days[0].training_day_exercises[1]"},
        {R"({"training_days": [{"training_day_exercises": [{"training_exercise_id": "4"}]}]})",
         "training_days[0].training_day_exercises[0].training_exercise_id"},
        {R"({"training_days": [{}, {}, {"training_day_exercises": [{"training_exercise_reps": 12}]}]})",
         "training_days[2].training_day_exercises[0].training_exercise_reps"},
    };
    for (const Case &c : cases) {
        // Parsed outside the lambda, so that only Training::fromJson runs inside the error check
        // and a bad test text cannot pass for a type error.
        const Json object = json(c.json);
        EXPECT_TRUE(typeErrorAt([&] { Training::fromJson(object); }, c.path)) << c.json;
    }
    // A top-level value of the wrong kind has no key to name, so its path is empty.
    EXPECT_TRUE(typeErrorAt([] { Training::fromJson(Json::array()); }, ""));
}

TEST(TrainingRead, NestedReadersOnTheirOwn)
{
    // A day can be read without a training around it, and its missing name or reps stay unset as
    // they do inside one.
    const TrainingDay day = TrainingDay::fromJson(json(R"({"training_day_exercises": [{"training_exercise_id": 3}]})"));
    EXPECT_EQ(day.trainingDayName, std::nullopt);
    ASSERT_EQ(day.trainingDayExercises.size(), 1u);
    EXPECT_EQ(day.trainingDayExercises[0].trainingExerciseId, 3);
    EXPECT_EQ(day.trainingDayExercises[0].trainingExerciseReps, std::nullopt);

    // The path starts at the value handed to the reader. Inside a training the same error would
    // carry the day and exercise in front.
    EXPECT_TRUE(typeErrorAt([] { TrainingExercise::fromJson(json(R"({"training_exercise_id": 1.5})")); },
                            "training_exercise_id"));
}

TEST(TrainingWrite, FullShapeInOrder)
{
    // Private flag, image, dates, author and recipient avatar are not sent.
    const Training t = Training::fromJson(json(kFullTraining));
    // The written keys are not the ones read: post_title goes out as training_title,
    // post_description as training_instructions and user_recipient_name as
    // training_user_recipient. Martes is written with an empty exercise list, not without one.
    EXPECT_EQ(Training::getTrainingMap(t).dump(),
              R"({"post_id":42,"training_title":"Push pull","training_instructions":"Rest 90 s",)"
              R"("training_user_recipient":"luis","training_type":"Fuerza","training_days":[)"
              R"({"day_name":"Lunes","exercises":[{"exercise_id":10,"reps":"12-10-8"},{"exercise_id":11,"reps":"15"}]},)"
              R"({"day_name":"Martes","exercises":[]}]})");
}

TEST(TrainingWrite, UnsetNestedValuesGiveEmptyAndZero)
{
    // An exercise with neither id nor reps is still written, as id 0 and empty reps, so the number
    // of exercises is kept. The title checks that quotes are escaped while accented letters go out
    // as they are.
    const Training t({
        .post = {.postTitle = "Ñandú \"A\""},
        .trainingDays = std::vector<TrainingDay>{
            TrainingDay(std::nullopt, {TrainingExercise(std::nullopt, std::nullopt)}),
        },
    });
    EXPECT_EQ(Training::getTrainingMap(t).dump(),
              R"({"post_id":0,"training_title":"Ñandú \"A\"","training_instructions":"",)"
              R"("training_user_recipient":"","training_type":"","training_days":[)"
              R"({"day_name":"","exercises":[{"exercise_id":0,"reps":""}]}]})");
}

// The maps are made in the opposite order to the objects, so a result kept from the latest object
// or from the previous call would give the wrong id.
TEST(TrainingWrite, UsesTheGivenTrainingNotAnother)
{
    const Training a({.post = {.postId = 1}});
    const Training b({.post = {.postId = 2}});
    EXPECT_EQ(Training::getTrainingMap(b)["post_id"], 2);
    EXPECT_EQ(Training::getTrainingMap(a)["post_id"], 1);
}

TEST(TrainingModel, EmptyTrainingHasAnUnstoredEmptyDayList)
{
    Training t;
    EXPECT_EQ(t.postId, std::nullopt);
    EXPECT_EQ(t.postTitle, std::nullopt);
    EXPECT_EQ(t.isPrivate, std::nullopt);
    EXPECT_FALSE(t.hasTrainingDays());

    // A copy of the list, so the push below changes the copy only. Reading the days must not store
    // a list in the training: hasTrainingDays stays false after it.
    std::vector<TrainingDay> days = t.trainingDays();
    EXPECT_TRUE(days.empty());
    days.push_back(TrainingDay(QString("Lunes"), {}));
    EXPECT_FALSE(t.hasTrainingDays());
    EXPECT_TRUE(t.trainingDays().empty());
    EXPECT_EQ(Training::getTrainingMap(t).dump(),
              R"({"post_id":0,"training_title":"","training_instructions":"",)"
              R"("training_user_recipient":"","training_type":"","training_days":[]})");

    // Editing through the mutable list stores it.
    t.mutableTrainingDays().push_back(TrainingDay(QString("Lunes"), {}));
    EXPECT_TRUE(t.hasTrainingDays());
    EXPECT_EQ(t.trainingDays().size(), 1u);
    // A new training is still empty after the edit above, so the empty list handed out for unset
    // days is not one that edits can reach.
    EXPECT_TRUE(Training().trainingDays().empty());
}

TEST(TrainingModel, ConstructorLeavesOmittedArgumentsUnset)
{
    // postTitle is left out of the same nested group that sets postId, which shows that naming
    // some members of the group leaves the rest unset.
    const Training t({.post = {.postId = 9, .description = "d"}, .trainingType = "Cardio"});
    EXPECT_EQ(t.postId, 9);
    EXPECT_EQ(t.description, QString("d"));
    EXPECT_EQ(t.trainingType, QString("Cardio"));
    EXPECT_EQ(t.postTitle, std::nullopt);
    EXPECT_EQ(t.userRecipientName, std::nullopt);
    EXPECT_EQ(t.isPrivate, std::nullopt);
    EXPECT_FALSE(t.hasTrainingDays());
}

TEST(TrainingCopy, UnsetFieldsBecomeEmptyAndPrivateFlagIsDropped)
{
    // The private flag is the one field set here, yet it is the one that comes out unset, since
    // copying does not carry it over. The other fields checked go from unset to empty text or
    // zero.
    Training source({.post = {.isPrivate = true}});
    const Training copy = Training::copyTraining(source);

    EXPECT_EQ(copy.postId, 0);
    // Pointers to the fields let one check cover them all without copying the optionals.
    for (const auto *text : {&copy.postTitle, &copy.createdDate, &copy.modifiedDate, &copy.authorName,
                             &copy.authorAvatar, &copy.userRecipientName, &copy.userRecipientAvatar,
                             &copy.description, &copy.trainingType})
        EXPECT_EQ(*text, QString(""));
    EXPECT_EQ(copy.isPrivate, std::nullopt);
    EXPECT_TRUE(copy.trainingDays().empty());

    // Copying a single day fills in its exercises too: an exercise with nothing set becomes id 0
    // with empty reps.
    const TrainingDay day = Training::copyTrainingDay(TrainingDay(std::nullopt, {TrainingExercise()}));
    EXPECT_EQ(day.trainingDayName, QString(""));
    EXPECT_EQ(day.trainingDayExercises, std::vector<TrainingExercise>{TrainingExercise(0, QString(""))});
}

TEST(TrainingCopy, KeepsValuesAndSharesNothing)
{
    const Training source = Training::fromJson(json(kFullTraining));
    // A second record to hold the source against at the end, because the edits below would go
    // unseen if the source were compared only with itself.
    const Training before = source;
    Training copy = Training::copyTraining(source);

    EXPECT_EQ(copy.postId, 42);
    EXPECT_EQ(copy.postTitle, source.postTitle);
    EXPECT_EQ(copy.createdDate, source.createdDate);
    EXPECT_EQ(copy.modifiedDate, source.modifiedDate);
    EXPECT_EQ(copy.authorName, source.authorName);
    EXPECT_EQ(copy.userRecipientAvatar, source.userRecipientAvatar);
    EXPECT_EQ(copy.trainingType, source.trainingType);
    EXPECT_EQ(copy.isPrivate, std::nullopt);
    EXPECT_EQ(copy.trainingDays(), source.trainingDays());

    // The edits touch each level of the copy: day list, day, exercise list, exercise and the texts
    // themselves. Any storage still shared with the source would show up in the final comparison.
    std::vector<TrainingDay> &days = copy.mutableTrainingDays();
    days[0].trainingDayName = QString("Changed");
    // Changes the text in place, from "12-10-8" to "12-10-8-6", where assigning a new text would
    // not reveal shared storage. It has to come before the erase below, which removes this
    // exercise.
    days[0].trainingDayExercises[0].trainingExerciseReps->append("-6");
    days[0].trainingDayExercises[1].trainingExerciseId = 99;
    days[0].trainingDayExercises.erase(days[0].trainingDayExercises.begin());
    days[1].trainingDayExercises.push_back(TrainingExercise(5, QString("10")));
    // After the swap Martes comes first and the edited Lunes last, so the pop removes Lunes and
    // the copy ends with one day.
    std::swap(days[0], days[1]);
    days.pop_back();
    copy.postTitle->append(" copy");
    copy.trainingType->replace("Fuerza", "Cardio");

    EXPECT_EQ(source, before);
}

} // namespace test_training
