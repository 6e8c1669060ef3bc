/*
 * Checks which exercises the filter functions let through, in what order, and which filters a
 * user's profile gives by default. The filter cases start from everything(), change parts of that
 * full selection and compare the ids that come back. The sorting cases vary the order key and
 * compare the sorted field. The defaults cases write a profile into globalCurrentUser, which
 * loadOnlineFilters() reads, and so have to put an empty user back afterwards.
 */
#include "page/exercises/exercise_filters.h"

#include "generated/intl/messages_all.h"

#include <gtest/gtest.h>

#include <functional>

namespace test_exercise_filters {

using namespace trevalo;

namespace {

Exercise exercise(qint64 id, std::optional<QString> title, std::optional<QString> type, std::optional<QString> main,
                  std::optional<QStringList> muscles, std::optional<QStringList> equipment,
                  std::optional<QString> level)
{
    // Designated initializers must follow the declaration order of the members, so reordering Args
    // breaks this call at compile time.
    return Exercise(Exercise::Args{.post = {.postId = id, .postTitle = std::move(title)},
                                   .typeExercise = std::move(type),
                                   .mainMuscle = std::move(main),
                                   .affectedMuscles = std::move(muscles),
                                   .level = std::move(level),
                                   .equipment = std::move(equipment)});
}

std::vector<Exercise> catalogue()
{
    return {
        exercise(1, "Press de banca", "Fuerza", "Pecho", QStringList{"Pectoral", "Tríceps"},
                 QStringList{"Banco Plano", "Barra Larga"}, "2"),
        exercise(2, "Curl de bíceps", "Fuerza", "Bíceps", QStringList{"Bíceps"}, QStringList{"Mancuernas"}, "1"),
        exercise(3, "Carrera", "Cardio", "Pierna", std::nullopt, std::nullopt, "1"),
        exercise(4, "Estiramiento total", "Estiramiento", "Todos", QStringList{"Todos"}, QStringList{"Ninguno"}, "1"),
        exercise(5, "Sentadilla búlgara", "Fuerza", "Pierna", QStringList{"Cuádriceps", "Glúteo"},
                 QStringList{"Mancuernas", "Banco Plano"}, "3"),
        exercise(6, "PRÉSS militar", "Fuerza", "Hombro", QStringList{"Deltoides"}, QStringList{"Barra Larga"}, "3"),
        exercise(7, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt),
    };
}

// A user without equipment or training level gets every choice selected, so a case takes keys away
// from a full selection.
ExerciseFilterState everything()
{
    User nobody;
    ExerciseFilterState state = defaultExerciseFilters(ExerciseFilterChoices::current(), nobody);
    // No sort option has this key, so the catalogue order stays. With the default "type_asc" the
    // Cardio exercise 3 would come first.
    state.orderBy = QStringLiteral("unknown");
    return state;
}

std::vector<qint64> ids(const std::vector<Exercise> &exercises)
{
    std::vector<qint64> out;
    for (const Exercise &e : exercises)
        out.push_back(e.postId.value_or(-1));
    return out;
}

struct FilterCase {
    const char *name;
    QString search;
    std::function<void(ExerciseFilterState &)> change;
    std::vector<qint64> expected;
};

// gtest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// FilterCase. Without it a failing case prints as raw bytes.
void PrintTo(const FilterCase &c, std::ostream *os) { *os << c.name; }

class FilterTable : public ::testing::TestWithParam<FilterCase> {
protected:
    void SetUp() override { intl::resetMessagesForTests(); }
};

} // namespace

TEST_P(FilterTable, PassesExactlyTheExpectedExercises)
{
    const FilterCase &c = GetParam();
    const std::vector<Exercise> list = catalogue();
    ExerciseFilterState state = everything();
    // Calling an empty std::function throws std::bad_function_call, and cases that pass {} hold
    // one.
    if (c.change)
        c.change(state);
    EXPECT_EQ(ids(getFilteredExercises(list, c.search, state)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    ExerciseFilters, FilterTable,
    ::testing::Values(
        FilterCase{"EverythingSelected", "", {}, {1, 2, 3, 4, 5, 6}},
        FilterCase{"AccentAndCaseIgnored", QString::fromUtf8("PRÉS"), {}, {1, 6}},
        FilterCase{"AccentedTitlePlainSearch", "BICEPS", {}, {2}},
        FilterCase{"SearchWithoutMatch", "xyz", {}, {}},
        FilterCase{"NoTypes", "", [](auto &s) { s.types.clear(); }, {}},
        FilterCase{"KeysAreCaseSensitive", "", [](auto &s) { s.types = {"fuerza", "Cardio"}; }, {3}},
        FilterCase{"MainMuscleTodosIsAPlainValue", "", [](auto &s) { s.mainMuscles.removeAll("Todos"); },
                   {1, 2, 3, 5, 6}},
        FilterCase{"NoMuscles", "", [](auto &s) { s.muscles.clear(); }, {}},
        FilterCase{"OnlyTodosMuscle", "", [](auto &s) { s.muscles = {"Todos"}; }, {3, 4}},
        FilterCase{"WithoutTodosNoMusclesFails", "", [](auto &s) { s.muscles = {QString::fromUtf8("Glúteo")}; },
                   {5}},
        FilterCase{"AnyMuscleSuffices", "", [](auto &s) { s.muscles = {QString::fromUtf8("Tríceps"), "Todos"}; },
                   {1, 3, 4}},
        FilterCase{"NoEquipmentKeepsThoseNeedingNone", "", [](auto &s) { s.equipment.clear(); }, {3}},
        FilterCase{"EveryEquipmentKeyMustBeSelected", "",
                   [](auto &s) { s.equipment = {"Mancuernas", "Ninguno"}; }, {2, 3, 4}},
        FilterCase{"NoLevels", "", [](auto &s) { s.levels.clear(); }, {}},
        FilterCase{"LevelThree", "", [](auto &s) { s.levels = {"3"}; }, {5, 6}},
        FilterCase{"AllTestsTogether", "a", [](auto &s) {
                       s.levels = {"1", "2"};
                       // Level 3 already drops 5 and 6. Exercise 2 needs Mancuernas, and its title
                       // has no "a", so 1, 3 and 4 remain.
                       s.equipment = {"Banco Plano", "Barra Larga", "Ninguno"};
                   },
                   {1, 3, 4}}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

struct SortCase {
    const char *orderBy;
    // The field the order is checked on.
    std::function<QString(const Exercise &)> field;
    // Values of that field in result order. Ties can swap unnoticed: type_asc expects "Cardio"
    // twice without telling 2 from 5.
    QStringList expected;
};

void PrintTo(const SortCase &c, std::ostream *os) { *os << c.orderBy; }

class SortTable : public ::testing::TestWithParam<SortCase> {};

std::vector<Exercise> sortCatalogue()
{
    return {
        exercise(1, "banana", "Fuerza", "Pierna", {}, {}, "2"),
        exercise(2, QString::fromUtf8("Ábaco"), "Cardio", "Abdomen", {}, {}, "1"),
        exercise(3, "Zeta", "Estiramiento", QString::fromUtf8("Bíceps"), {}, {}, "3"),
        exercise(4, "apple", "Fuerza", "Todos", {}, {}, "2"),
        exercise(5, "Apple", "Cardio", "Hombro", {}, {}, "1"),
        exercise(6, std::nullopt, "Fuerza", "Pecho", {}, {}, "3"),
    };
}

QString title(const Exercise &e) { return e.postTitle.value_or("-"); }
// This and the next three read the optional unchecked, so each row of sortCatalogue() must set
// type, main muscle, level and id.
QString type(const Exercise &e) { return *e.typeExercise; }
QString muscle(const Exercise &e) { return *e.mainMuscle; }
QString level(const Exercise &e) { return *e.level; }
QString id(const Exercise &e) { return QString::number(*e.postId); }

} // namespace

TEST_P(SortTable, OrdersByCodeUnits)
{
    const SortCase &c = GetParam();
    const std::vector<Exercise> list = sortCatalogue();
    ExerciseFilterState state = everything();
    // No row here has equipment, so the empty selection rejects none of them.
    state.equipment.clear();
    state.orderBy = c.orderBy;
    QStringList got;
    for (const Exercise &e : getFilteredExercises(list, "", state))
        got.append(c.field(e));
    EXPECT_EQ(got, c.expected);
}

// As code units "A" is 65, "Z" 90, "a" 97 and "Á" 193, so "Zeta" precedes "apple". The "nonsense"
// key must give back the catalogue order, hence the check on the id.
INSTANTIATE_TEST_SUITE_P(
    ExerciseFilters, SortTable,
    ::testing::Values(
        // A missing title counts as "" and comes first; upper case, then
        // lower case, then accented letters.
        SortCase{"name_asc", title, {"-", "Apple", "Zeta", "apple", "banana", QString::fromUtf8("Ábaco")}},
        SortCase{"name_desc", title, {QString::fromUtf8("Ábaco"), "banana", "apple", "Zeta", "Apple", "-"}},
        SortCase{"type_asc", type, {"Cardio", "Cardio", "Estiramiento", "Fuerza", "Fuerza", "Fuerza"}},
        SortCase{"type_desc", type, {"Fuerza", "Fuerza", "Fuerza", "Estiramiento", "Cardio", "Cardio"}},
        SortCase{"musc_asc", muscle,
                 {"Abdomen", QString::fromUtf8("Bíceps"), "Hombro", "Pecho", "Pierna", "Todos"}},
        SortCase{"musc_desc", muscle,
                 {"Todos", "Pierna", "Pecho", "Hombro", QString::fromUtf8("Bíceps"), "Abdomen"}},
        SortCase{"level_asc", level, {"1", "1", "2", "2", "3", "3"}},
        SortCase{"level_desc", level, {"3", "3", "2", "2", "1", "1"}},
        SortCase{"nonsense", id, {"1", "2", "3", "4", "5", "6"}}),
    [](const auto &info) { return std::string(info.param.orderBy); });

TEST(ExerciseFilters, RowsPointIntoTheCatalogueAndCopiesMatchThem)
{
    const std::vector<Exercise> list = catalogue();
    ExerciseFilterState state = everything();
    state.orderBy = QStringLiteral("name_desc");
    // Rows are indexes into list. Descending titles give the ids 5, 1, 6, 4, 2, 3, so the rows are
    // 4, 0, 5, 3, 1, 2.
    const std::vector<int> rows = filteredExerciseRows(list, "", state);
    const std::vector<Exercise> copies = getFilteredExercises(list, "", state);
    ASSERT_EQ(rows.size(), copies.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(list.at(std::size_t(rows[i])), copies[i]);
    EXPECT_TRUE(filteredExerciseRows({}, "x", state).empty());
}

namespace {

struct DefaultsCase {
    const char *name;
    std::optional<QStringList> equipment;
    std::optional<QString> trainingLevel;
    // Empty: every key of the map.
    QStringList expectedEquipment;
    QStringList expectedLevels;
};

void PrintTo(const DefaultsCase &c, std::ostream *os) { *os << c.name; }

class DefaultsTable : public ::testing::TestWithParam<DefaultsCase> {
protected:
    void SetUp() override { intl::resetMessagesForTests(); }
    // The global outlives the test, so a profile left in it would change the defaults later tests
    // see.
    void TearDown() override { globalCurrentUser = User(); }
};

} // namespace

TEST_P(DefaultsTable, FollowTheUsersProfile)
{
    const DefaultsCase &c = GetParam();
    const ExerciseFilterChoices choices = ExerciseFilterChoices::current();
    globalCurrentUser = User();
    globalCurrentUser.userEquipment = c.equipment;
    globalCurrentUser.userTrainingLevel = c.trainingLevel;

    // Whatever was chosen before is replaced.
    ExerciseFilterState state;
    // These presets differ from the expected defaults, so a field left untouched would show. The
    // repeated "1" would survive if levels were appended to.
    state.orderBy = QStringLiteral("name_desc");
    state.types = {"Cardio"};
    state.muscles.clear();
    state.levels = {"1", "1", "2"};
    loadOnlineFilters(state, choices);

    EXPECT_EQ(state.orderBy, "type_asc");
    EXPECT_EQ(state.types, QStringList({"Fuerza", "Cardio", "Estiramiento"}));
    EXPECT_EQ(state.mainMuscles, choices.mainMuscles.keys());
    EXPECT_EQ(state.mainMuscles.size(), 10);
    EXPECT_EQ(state.mainMuscles.last(), "Todos");
    EXPECT_EQ(state.muscles, choices.muscles.keys());
    EXPECT_EQ(state.muscles.size(), 16);
    EXPECT_EQ(state.equipment, c.expectedEquipment.isEmpty() ? choices.equipment.keys() : c.expectedEquipment);
    EXPECT_EQ(state.levels, c.expectedLevels);
    EXPECT_EQ(state, defaultExerciseFilters(choices, globalCurrentUser));
}

// Owned equipment keeps its order and gains "Ninguno" at the end; an empty list counts as none
// given and selects every key. Level "2" selects 1 and 2, the unknown "9" falls back to 1 alone,
// and a missing or empty level selects all three.
INSTANTIATE_TEST_SUITE_P(
    ExerciseFilters, DefaultsTable,
    ::testing::Values(DefaultsCase{"NoProfile", std::nullopt, std::nullopt, {}, {"1", "2", "3"}},
                      DefaultsCase{"EmptyLevel", QStringList{}, "", {}, {"1", "2", "3"}},
                      DefaultsCase{"DumbbellsLevelTwo", QStringList{"Mancuernas"}, "2",
                                   {"Mancuernas", "Ninguno"}, {"1", "2"}},
                      DefaultsCase{"LevelThree", std::nullopt, "3", {}, {"1", "2", "3"}},
                      DefaultsCase{"LevelOne", std::nullopt, "1", {}, {"1"}},
                      DefaultsCase{"UnknownLevel", QStringList{"Polea", "Barra Z"}, "9",
                                   {"Polea", "Barra Z", "Ninguno"}, {"1"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ExerciseFilters, DumbbellUserAtLevelTwoSeesWhatNeedsNoMore)
{
    User user;
    user.userEquipment = QStringList{"Mancuernas"};
    user.userTrainingLevel = "2";
    // This selects Mancuernas and Ninguno with levels 1 and 2. Exercise 1 fails on its equipment,
    // 5 and 6 on equipment and level.
    const ExerciseFilterState state = defaultExerciseFilters(ExerciseFilterChoices::current(), user);
    // Type order: Cardio, Estiramiento, Fuerza.
    EXPECT_EQ(ids(getFilteredExercises(catalogue(), "", state)), (std::vector<qint64>{3, 4, 2}));
}

TEST(ExerciseFilters, SortOptionsInDropDownOrder)
{
    intl::resetMessagesForTests();
    QStringList keys;
    for (const auto &[key, label] : exerciseSortOptions()) {
        keys.append(key);
        EXPECT_FALSE(label.isEmpty());
    }
    EXPECT_EQ(keys, QStringList({"name_asc", "name_desc", "type_asc", "type_desc", "musc_asc", "musc_desc",
                                 "level_asc", "level_desc"}));
}

} // namespace test_exercise_filters
