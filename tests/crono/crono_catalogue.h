/*
 * Gives the stopwatch tests a known set of exercises in the global list and puts the earlier list
 * back afterwards. Run lists made with entry() refer to these exercises by id, so a CronoCatalogue
 * has to be alive while they are used.
 */
#pragma once

// A small exercise catalogue for the stopwatch tests.

#include "controller/global_variables.h"
#include "page/crono/crono_plan.h"

namespace trevalo::testing {

inline constexpr qint64 kStrengthId = 1;
inline constexpr qint64 kCardioId = 2;
inline constexpr qint64 kStretchId = 3;
// Has no entry in the catalogue below, so a look-up with it finds nothing.
inline constexpr qint64 kMissingId = 404;

inline Exercise catalogueExercise(qint64 id, const char *title, const char *type, const char *level = "1")
{
    Exercise e;
    e.postId = id;
    e.postTitle = QString::fromUtf8(title);
    e.typeExercise = QString::fromUtf8(type);
    e.level = QString::fromLatin1(level);
    e.description = QStringLiteral("Description of %1").arg(QString::fromUtf8(title));
    return e;
}

// Installs the catalogue for the life of the object.
class CronoCatalogue {
public:
    // Saves the whole list before replacing it. The warm-up and final stretching entries use the
    // ids the stopwatch's plan reserves for them.
    CronoCatalogue()
    {
        saved_ = globalListExercises;
        globalListExercises = {
            catalogueExercise(kStrengthId, "Press de banca", "Fuerza", "2"),
            catalogueExercise(kCardioId, "Carrera", "Cardio", "1"),
            catalogueExercise(kStretchId, "Estiramiento de pectoral", "Estiramiento", "1"),
            catalogueExercise(warmUpExerciseId, "Calentamiento", "Estiramiento", "1"),
            catalogueExercise(stretchingExerciseId, "Estiramientos finales", "Estiramiento", "1"),
        };
    }
    ~CronoCatalogue() { globalListExercises = saved_; }
    // A copy would restore the saved list a second time, at the end of its own life.
    CronoCatalogue(const CronoCatalogue &) = delete;
    CronoCatalogue &operator=(const CronoCatalogue &) = delete;

private:
    std::vector<Exercise> saved_;
};

inline TrainingExercise entry(qint64 id, const char *reps)
{
    return TrainingExercise(id, QString::fromUtf8(reps));
}

} // namespace trevalo::testing
