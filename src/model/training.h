#pragma once

#include "model/post.h"

#include <vector>

namespace trevalo {

// One exercise of a training day: a catalogue exercise and its repetition
// scheme (series separated by "-").
class TrainingExercise {
public:
    TrainingExercise() = default;
    TrainingExercise(std::optional<qint64> id, std::optional<QString> reps)
        : trainingExerciseId(id), trainingExerciseReps(std::move(reps))
    {
    }

    static TrainingExercise fromJson(const Json &object);

    std::optional<qint64> trainingExerciseId;
    std::optional<QString> trainingExerciseReps;

    bool operator==(const TrainingExercise &) const = default;
};

class TrainingDay {
public:
    TrainingDay() = default;
    TrainingDay(std::optional<QString> name, std::vector<TrainingExercise> exercises)
        : trainingDayName(std::move(name)), trainingDayExercises(std::move(exercises))
    {
    }

    static TrainingDay fromJson(const Json &object);

    std::optional<QString> trainingDayName;
    std::vector<TrainingExercise> trainingDayExercises;

    bool operator==(const TrainingDay &) const = default;
};

class Training final : public Post {
public:
    struct Args {
        PostFields post;
        std::optional<QString> trainingType;
        std::optional<std::vector<TrainingDay>> trainingDays;
    };

    Training() = default;
    explicit Training(Args args);

    PostKind kind() const override { return PostKind::Training; }

    std::optional<QString> trainingType;

    // The stored days, or an empty list that is not stored.
    const std::vector<TrainingDay> &trainingDays() const { return trainingDays_.get(); }
    bool hasTrainingDays() const { return trainingDays_.isSet(); }
    void setTrainingDays(std::optional<std::vector<TrainingDay>> days) { trainingDays_.set(std::move(days)); }
    // The stored days for editing; stores an empty list when none is set.
    std::vector<TrainingDay> &mutableTrainingDays() { return trainingDays_.mutableList(); }

    static Training fromJson(const Json &object);

    // The body of the create and update requests.
    static Json getTrainingMap(const Training &training);

    // Deep copies on which the editors work.
    static Training copyTraining(const Training &training);
    static TrainingDay copyTrainingDay(const TrainingDay &day);
    static TrainingExercise copyTrainingExercise(const TrainingExercise &exercise);

    bool operator==(const Training &) const = default;

private:
    OptionalList<std::vector<TrainingDay>> trainingDays_;
};

} // namespace trevalo
