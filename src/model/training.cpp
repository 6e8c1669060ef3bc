/*
 * Reads trainings from JSON, writes them as a request body and copies them for editing. Reading
 * goes down from training to day to exercise through objectList, which adds the key and index to
 * an error on its way up. Writing and copying walk the same three levels, and both replace most
 * unset values with 0 or an empty text.
 */
#include "model/training.h"

#include "model/json_read.h"

namespace trevalo {

using namespace jsonread;

TrainingExercise TrainingExercise::fromJson(const Json &object)
{
    requireObject(object);
    return TrainingExercise(optInt(object, "training_exercise_id"), optString(object, "training_exercise_reps"));
}

TrainingDay TrainingDay::fromJson(const Json &object)
{
    requireObject(object);
    auto name = optString(object, "training_day_name");
    // A bad id in the second exercise of the first day is reported as
    // "training_days[0].training_day_exercises[1].training_exercise_id": each objectList level
    // puts its own part in front.
    auto exercises = objectList<TrainingExercise>(object, "training_day_exercises", TrainingExercise::fromJson);
    return TrainingDay(std::move(name), std::move(exercises));
}

Training::Training(Args args)
    : Post(std::move(args.post))
    , trainingType(std::move(args.trainingType))
    , trainingDays_(std::move(args.trainingDays))
{
}

Training Training::fromJson(const Json &object)
{
    requireObject(object);
    Training training;
    training.readPlanFields(object);
    training.trainingType = optString(object, "training_type");
    // objectList returns a plain vector, empty when the key is absent or null, so
    // hasTrainingDays() is true after every successful read.
    training.setTrainingDays(objectList<TrainingDay>(object, "training_days", TrainingDay::fromJson));
    return training;
}

// The keys written differ from those fromJson reads ("exercise_id" here, "training_exercise_id"
// there), so the result cannot be read back by it. An unset id is written as 0 and an unset text
// as "".
Json Training::getTrainingMap(const Training &training)
{
    Json days = Json::array();
    for (const TrainingDay &day : training.trainingDays()) {
        Json exercises = Json::array();
        for (const TrainingExercise &exercise : day.trainingDayExercises) {
            exercises.push_back(Json{
                {"exercise_id", exercise.trainingExerciseId.value_or(0)},
                {"reps", toWire(exercise.trainingExerciseReps)},
            });
        }
        days.push_back(Json{{"day_name", toWire(day.trainingDayName)}, {"exercises", std::move(exercises)}});
    }
    return Json{
        {"post_id", training.postId.value_or(0)},
        {"training_title", toWire(training.postTitle)},
        {"training_instructions", toWire(training.description)},
        {"training_user_recipient", toWire(training.userRecipientName)},
        {"training_type", toWire(training.trainingType)},
        {"training_days", std::move(days)},
    };
}

// Unset fields become set ones, 0 and an empty text, so a copy of an incomplete exercise does not
// compare equal to its source.
TrainingExercise Training::copyTrainingExercise(const TrainingExercise &exercise)
{
    return TrainingExercise(exercise.trainingExerciseId.value_or(0), exercise.trainingExerciseReps.value_or(QString()));
}

TrainingDay Training::copyTrainingDay(const TrainingDay &day)
{
    std::vector<TrainingExercise> exercises;
    exercises.reserve(day.trainingDayExercises.size());
    for (const TrainingExercise &exercise : day.trainingDayExercises)
        exercises.push_back(copyTrainingExercise(exercise));
    return TrainingDay(day.trainingDayName.value_or(QString()), std::move(exercises));
}

// Fills unset fields as the copies of days and exercises do, with two exceptions: postImageUrl
// stays unset if it was, and isPrivate is dropped even when set. The days are always stored, as an
// empty list when the source has none.
Training Training::copyTraining(const Training &training)
{
    std::vector<TrainingDay> days;
    days.reserve(training.trainingDays().size());
    for (const TrainingDay &day : training.trainingDays())
        days.push_back(copyTrainingDay(day));

    // QString copies are implicitly shared but copy on write, so the copy's
    // texts can never change the source's.
    const QString none;
    return Training({
        .post = {
            .postId = training.postId.value_or(0),
            .postTitle = training.postTitle.value_or(none),
            .postImageUrl = training.postImageUrl,
            .createdDate = training.createdDate.value_or(none),
            .modifiedDate = training.modifiedDate.value_or(none),
            .authorName = training.authorName.value_or(none),
            .authorAvatar = training.authorAvatar.value_or(none),
            .userRecipientName = training.userRecipientName.value_or(none),
            .userRecipientAvatar = training.userRecipientAvatar.value_or(none),
            .description = training.description.value_or(none),
            .isPrivate = std::nullopt,
        },
        .trainingType = training.trainingType.value_or(none),
        .trainingDays = std::move(days),
    });
}

} // namespace trevalo
