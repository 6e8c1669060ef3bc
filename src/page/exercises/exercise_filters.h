#pragma once

#include "controller/global_variables.h"
#include "model/exercise.h"
#include "model/user.h"

#include <QString>
#include <QStringList>

#include <span>
#include <vector>

namespace trevalo {

// The sort keys of the exercise catalogue.
namespace exercise_sort {
inline constexpr char kNameAsc[] = "name_asc";
inline constexpr char kNameDesc[] = "name_desc";
inline constexpr char kTypeAsc[] = "type_asc";
inline constexpr char kTypeDesc[] = "type_desc";
inline constexpr char kMuscleAsc[] = "musc_asc";
inline constexpr char kMuscleDesc[] = "musc_desc";
inline constexpr char kLevelAsc[] = "level_asc";
inline constexpr char kLevelDesc[] = "level_desc";
} // namespace exercise_sort

// The sort entries in the order the drop-down lists them: key and label in
// the current interface language.
std::vector<LabelMap::Entry> exerciseSortOptions();

// The lookup maps the filters choose from, copied once so their labels stay
// in the language of that moment.
struct ExerciseFilterChoices {
    LabelMap types;
    LabelMap mainMuscles;
    LabelMap muscles;
    LabelMap equipment;
    LabelMap levels;

    // Copies of the global lookup maps in the current language.
    static ExerciseFilterChoices current();
    // These choices with their labels in the current language.
    ExerciseFilterChoices renamed() const;
};

// The sort key and the selected stored keys of each kind; the order of the
// keys does not matter to the filter.
struct ExerciseFilterState {
    QString orderBy = QString::fromLatin1(exercise_sort::kTypeAsc);
    QStringList types;
    QStringList mainMuscles;
    QStringList muscles;
    QStringList equipment;
    QStringList levels;

    bool operator==(const ExerciseFilterState &) const = default;
};

// The defaults for a user: every type, main muscle and muscle; the user's
// equipment followed by "Ninguno" (all equipment when the user has none);
// the levels up to the user's training level.
ExerciseFilterState defaultExerciseFilters(const ExerciseFilterChoices &choices, const User &user);
// Sets state to the defaults of the signed-in user.
void loadOnlineFilters(ExerciseFilterState &state, const ExerciseFilterChoices &choices);

// The positions in catalogue of the exercises that pass the search text and
// the filters, sorted by state.orderBy (catalogue order for an unknown key).
std::vector<int> filteredExerciseRows(std::span<const Exercise> catalogue, const QString &searchText,
                                      const ExerciseFilterState &state);

// Copies of the exercises that pass, in the same order.
std::vector<Exercise> getFilteredExercises(std::span<const Exercise> catalogue, const QString &searchText,
                                           const ExerciseFilterState &state);

} // namespace trevalo
