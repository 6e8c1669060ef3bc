/*
 * Builds the default filter state for a user and applies a state to a catalogue of exercises.
 * Filtering and sorting work on stored keys and raw text; the interface language affects just the
 * labels. filteredExerciseRows() runs the whole procedure: search text, then selections, then a
 * stable sort of row numbers. getFilteredExercises() copies the exercises those rows name. The
 * rows are positions in the span passed in, so they mean nothing for another catalogue.
 */
#include "page/exercises/exercise_filters.h"

#include "controller/formatting.h"
#include "generated/l10n.h"

#include <algorithm>
#include <string_view>

namespace trevalo {

namespace {

// The view points into the optional's own string, so the exercise must outlive it. A missing value
// gives an empty view, which a selection without an empty key rejects.
QStringView textOf(const std::optional<QString> &value)
{
    return value ? QStringView(*value) : QStringView();
}

bool anySelected(const QStringList &keys, const QStringList &selected)
{
    return std::any_of(keys.begin(), keys.end(), [&](const QString &key) { return selected.contains(key); });
}

// An exercise must pass every kind, but the kinds differ: type, main muscle and level need their
// one key selected, affected muscles need a single match, equipment needs all of its keys.
bool passesSelections(const Exercise &exercise, const ExerciseFilterState &state)
{
    if (!state.types.contains(textOf(exercise.typeExercise)))
        return false;
    // "Todos" is an ordinary stored main muscle here.
    if (!state.mainMuscles.contains(textOf(exercise.mainMuscle)))
        return false;
    const QStringList &muscles = exercise.affectedMuscles();
    if (muscles.isEmpty()) {
        if (!state.muscles.contains(QLatin1String("Todos")))
            return false;
    } else if (!anySelected(muscles, state.muscles)) {
        return false;
    }
    const QStringList &equipment = exercise.equipment();
    // With A and "Ninguno" selected, an exercise needing A passes and one needing A and B fails.
    // An empty list passes, as all_of is true for no elements.
    if (!std::all_of(equipment.begin(), equipment.end(),
                     [&](const QString &key) { return state.equipment.contains(key); }))
        return false;
    return state.levels.contains(textOf(exercise.level));
}

// The field a sort key compares, "" when missing; null for an unknown key.
using SortField = QStringView (*)(const Exercise &);

SortField sortField(const QString &orderBy, bool &descending)
{
    struct Key {
        const char *key;
        SortField field;
        bool descending;
    };
    static const Key keys[] = {
        {exercise_sort::kNameAsc, [](const Exercise &e) { return textOf(e.postTitle); }, false},
        {exercise_sort::kNameDesc, [](const Exercise &e) { return textOf(e.postTitle); }, true},
        {exercise_sort::kTypeAsc, [](const Exercise &e) { return textOf(e.typeExercise); }, false},
        {exercise_sort::kTypeDesc, [](const Exercise &e) { return textOf(e.typeExercise); }, true},
        {exercise_sort::kMuscleAsc, [](const Exercise &e) { return textOf(e.mainMuscle); }, false},
        {exercise_sort::kMuscleDesc, [](const Exercise &e) { return textOf(e.mainMuscle); }, true},
        {exercise_sort::kLevelAsc, [](const Exercise &e) { return textOf(e.level); }, false},
        {exercise_sort::kLevelDesc, [](const Exercise &e) { return textOf(e.level); }, true},
    };
    // For an unknown key descending stays as the caller set it, and the null result tells the
    // caller not to sort.
    for (const Key &key : keys) {
        if (orderBy == QLatin1String(key.key)) {
            descending = key.descending;
            return key.field;
        }
    }
    return nullptr;
}

} // namespace

std::vector<LabelMap::Entry> exerciseSortOptions()
{
    const S &s = S::current();
    using namespace exercise_sort;
    return {
        {kNameAsc, s.dropdownNameAsc()},
        {kNameDesc, s.dropdownNameDesc()},
        {kTypeAsc, s.dropdownExerciseTypeAsc()},
        {kTypeDesc, s.dropdownExerciseTypeDesc()},
        {kMuscleAsc, s.dropdownExerciseMainMuscleAsc()},
        {kMuscleDesc, s.dropdownExerciseMainMuscleDesc()},
        {kLevelAsc, s.dropdownExerciseLevelAsc()},
        {kLevelDesc, s.dropdownExerciseLevelDesc()},
    };
}

ExerciseFilterChoices ExerciseFilterChoices::current()
{
    return {mapGlobalExerciseType(), mapGlobalExerciseMainMuscles(), mapGlobalExerciseMuscles(),
            mapGlobalExerciseEquipment(), mapGlobalExerciseLevel()};
}

namespace {

// The same keys in the same order, named as `named` names them now.
LabelMap renamed(const LabelMap &map, const LabelMap &named)
{
    std::vector<LabelMap::Entry> entries;
    // A key that named lacks keeps its old label, so no entry is lost.
    for (const auto &[key, label] : map.entries())
        entries.emplace_back(key, named.labelOr(key, label));
    return LabelMap(std::move(entries));
}

} // namespace

ExerciseFilterChoices ExerciseFilterChoices::renamed() const
{
    const ExerciseFilterChoices now = current();
    // The trevalo:: prefix is needed: a plain renamed would find this member first, which hides
    // the two-map function.
    return {trevalo::renamed(types, now.types), trevalo::renamed(mainMuscles, now.mainMuscles),
            trevalo::renamed(muscles, now.muscles), trevalo::renamed(equipment, now.equipment),
            trevalo::renamed(levels, now.levels)};
}

ExerciseFilterState defaultExerciseFilters(const ExerciseFilterChoices &choices, const User &user)
{
    ExerciseFilterState state;
    state.orderBy = QString::fromLatin1(exercise_sort::kTypeAsc);
    state.types = choices.types.keys();
    state.mainMuscles = choices.mainMuscles.keys();
    state.muscles = choices.muscles.keys();
    if (user.equipment().isEmpty()) {
        state.equipment = choices.equipment.keys();
    } else {
        state.equipment = user.equipment();
        // Since equipment must match in full, exercises stored with "Ninguno" would be filtered
        // out without this extra key.
        state.equipment.append(QStringLiteral("Ninguno"));
    }
    // A missing level and an empty one both select all levels. "2" gives levels 1 and 2; anything
    // other than "2" or "3" gives level 1 alone.
    const QString level = user.userTrainingLevel.value_or(QString());
    if (level.isEmpty())
        state.levels = choices.levels.keys();
    else if (level == QLatin1String("2"))
        state.levels = {QStringLiteral("1"), QStringLiteral("2")};
    else if (level == QLatin1String("3"))
        state.levels = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    else
        state.levels = {QStringLiteral("1")};
    return state;
}

void loadOnlineFilters(ExerciseFilterState &state, const ExerciseFilterChoices &choices)
{
    // Replaces the whole state, sort key included, so earlier choices are lost.
    state = defaultExerciseFilters(choices, globalCurrentUser);
}

std::vector<int> filteredExerciseRows(std::span<const Exercise> catalogue, const QString &searchText,
                                      const ExerciseFilterState &state)
{
    const QString key = searchKey(searchText);
    std::vector<int> rows;
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        const Exercise &exercise = catalogue[i];
        if (!key.isEmpty()) {
            if (!matchesSearch(textOf(exercise.postTitle), key))
                continue;
        }
        if (passesSelections(exercise, state))
            rows.push_back(int(i));
    }

    bool descending = false;
    const SortField field = sortField(state.orderBy, descending);
    if (!field)
        return rows;
    // Plain UTF-16 code-unit order: no locale, case-sensitive.
    const auto units = [&](int row) {
        // A missing field compares as empty text: first when ascending, last when descending. "Z"
        // (0x5A) comes before "a" (0x61).
        const QStringView text = field(catalogue[std::size_t(row)]);
        return std::u16string_view(text.utf16(), std::size_t(text.size()));
    };
    // Descending swaps the operands instead of reversing the result, so equal texts keep catalogue
    // order both ways: titles b, a, b in rows 0, 1, 2 give 1, 0, 2 ascending and 0, 2, 1
    // descending.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](int a, int b) { return descending ? units(b) < units(a) : units(a) < units(b); });
    return rows;
}

std::vector<Exercise> getFilteredExercises(std::span<const Exercise> catalogue, const QString &searchText,
                                           const ExerciseFilterState &state)
{
    const std::vector<int> rows = filteredExerciseRows(catalogue, searchText, state);
    std::vector<Exercise> exercises;
    exercises.reserve(rows.size());
    for (const int row : rows)
        exercises.push_back(catalogue[std::size_t(row)]);
    return exercises;
}

} // namespace trevalo
