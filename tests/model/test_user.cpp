/*
 * Checks the reading of a user record and the answers derived from it. Two tables tie each JSON
 * key to the field it fills, and the tests loop over them, so a key added there is covered by the
 * checks for values, nulls and wrong types at once. The equipment list is the one required key:
 * the JSON of a successful read carries it, if only as an empty list, while the keys in the tables
 * may be missing or null.
 */
#include "model/user.h"

#include "record_test_support.h"

#include <array>

namespace test_user {

using namespace trevalo;
using trevalo::test::json;
using trevalo::test::typeErrorAt;

namespace {

// The field is a pointer to a member, read as u.*text.field: the dot binds tighter than .*, so
// text.field is looked up first and then applied to u.
struct TextKey {
    const char *key;
    std::optional<QString> User::*field;
};

// The size is written out: a new row needs a higher number or it does not compile, and a number
// too high leaves entries with a null key that the loops would use. Height and weights are texts,
// not numbers. user_suscription fills userAccountType, the field behind isTrainer.
const std::array<TextKey, 26> kTexts{{
    {"user_username", &User::userUsername},
    {"user_avatar", &User::userAvatar},
    {"user_email", &User::userEmail},
    {"user_description", &User::userDescription},
    {"user_registered", &User::userRegistered},
    {"user_suscription", &User::userAccountType},
    {"user_birthdate", &User::userBirthdate},
    {"user_sex", &User::userSex},
    {"user_height", &User::userHeight},
    {"user_weight", &User::userWeight},
    {"user_body", &User::userBody},
    {"user_goal_weight", &User::userGoalWeight},
    {"user_goals", &User::userGoals},
    {"user_training_level", &User::userTrainingLevel},
    {"user_visibility_training", &User::userVisibilityTraining},
    {"user_visibility_diets", &User::userVisibilityDiets},
    {"user_visibility_checks", &User::userVisibilityChecks},
    {"user_status_personal_trainer", &User::userStatusPersonalTrainer},
    {"user_personal_trainer_name", &User::userPersonalTrainerName},
    {"user_current_training", &User::userCurrentTraining},
    {"user_current_training_day", &User::userCurrentTrainingDay},
    {"user_current_diet", &User::userCurrentDiet},
    {"user_current_diet_meal", &User::userCurrentDietMeal},
    {"user_unit_system", &User::userUnitSystem},
    {"user_date_format", &User::userDateFormat},
    {"user_start_day_week", &User::userStartDayWeek},
}};

struct CountKey {
    const char *key;
    std::optional<qint64> User::*field;
};

// The order matters to the test that numbers these keys 0, 1 and 2 and then checks each field by
// name.
const std::array<CountKey, 3> kCounts{{
    {"user_trainings_count", &User::userTrainingsCount},
    {"user_diets_count", &User::userDietsCount},
    {"user_checks_count", &User::userChecksCount},
}};

} // namespace

TEST(UserRead, NameAndEmptyEquipmentOnly)
{
    const User u = User::fromJson(json(R"({"user_username": "ana", "user_equipment": []})"));
    EXPECT_EQ(u.userUsername, QString("ana"));
    // An empty list in the JSON is stored as an empty list, which is not the same as the unset
    // list of a blank user.
    EXPECT_EQ(u.userEquipment, QStringList());
    EXPECT_TRUE(u.equipment().isEmpty());
    EXPECT_FALSE(u.isTrainer());
    for (const TextKey &text : kTexts) {
        if (text.field != &User::userUsername) {
            EXPECT_EQ(u.*text.field, std::nullopt) << text.key;
        }
    }
    for (const CountKey &count : kCounts)
        EXPECT_EQ(u.*count.field, std::nullopt) << count.key;
}

TEST(UserRead, EachKeyReachesItsField)
{
    Json object{{"user_equipment", {"Mancuernas", "Barra", ""}}};
    // Each value is built from its own key, as in "v:user_email", so a value that lands in the
    // wrong field is noticed.
    for (const TextKey &text : kTexts)
        object[text.key] = std::string("v:") + text.key;
    qint64 n = 0;
    // Counts get 0, 1 and 2. The 0 also shows that a zero count is kept and not taken for unset.
    for (const CountKey &count : kCounts)
        object[count.key] = n++;
    object["user_extra"] = 5;

    const User u = User::fromJson(object);
    for (const TextKey &text : kTexts)
        EXPECT_EQ(u.*text.field, QString("v:") + text.key);
    EXPECT_EQ(u.userTrainingsCount, 0);
    EXPECT_EQ(u.userDietsCount, 1);
    EXPECT_EQ(u.userChecksCount, 2);
    // Order is kept, and so is the empty entry at the end.
    EXPECT_EQ(u.equipment(), (QStringList{"Mancuernas", "Barra", ""}));
}

TEST(UserRead, NullsAndEmptyTextsStayDistinct)
{
    Json object{{"user_equipment", Json::array()}};
    for (const TextKey &text : kTexts)
        object[text.key] = nullptr;
    for (const CountKey &count : kCounts)
        object[count.key] = nullptr;
    // With each table key null, the record must equal one in which those keys are absent.
    EXPECT_EQ(User::fromJson(object), User::fromJson(json(R"({"user_equipment": []})")));

    // An empty name is accepted as it is.
    const User u = User::fromJson(json(R"({"user_username": "", "user_equipment": []})"));
    EXPECT_EQ(u.userUsername, QString(""));
}

TEST(UserRead, WrongTypesFail)
{
    // The first two rows show the exception among the keys: a missing or null equipment list is an
    // error at its own path, where the others would be left unset.
    struct Case {
        const char *json;
        const char *path;
    } cases[] = {
        {R"({"user_username": "ana"})", "user_equipment"},
        {R"({"user_equipment": null})", "user_equipment"},
        {R"({"user_equipment": "Barra"})", "user_equipment"},
        {R"({"user_equipment": {}})", "user_equipment"},
        {R"({"user_equipment": ["Barra", 3]})", "user_equipment[1]"},
        {R"({"user_equipment": [null]})", "user_equipment[0]"},
        {R"({"user_equipment": [], "user_height": 180})", "user_height"},
        {R"({"user_equipment": [], "user_suscription": true})", "user_suscription"},
        {R"({"user_equipment": [], "user_trainings_count": "3"})", "user_trainings_count"},
        {R"({"user_equipment": [], "user_diets_count": 3.0})", "user_diets_count"},
        {R"({"user_equipment": [], "user_checks_count": false})", "user_checks_count"},
    };
    for (const Case &c : cases) {
        const Json object = json(c.json);
        EXPECT_TRUE(typeErrorAt([&] { User::fromJson(object); }, c.path)) << c.json;
    }
    for (const TextKey &text : kTexts) {
        // The equipment list is valid here, so the number 1 under the text key is the only thing
        // that can fail.
        const Json object{{"user_equipment", Json::array()}, {text.key, 1}};
        EXPECT_TRUE(typeErrorAt([&] { User::fromJson(object); }, text.key));
    }
}

// The role depends on an exact match with "PRO"; case counts, so "pro" is not a trainer.
TEST(UserModel, TrainerRoleAndBlankRecord)
{
    struct Case {
        const char *json;
        bool trainer;
    } cases[] = {
        {R"({"user_equipment": [], "user_suscription": "PRO"})", true},
        {R"({"user_equipment": []})", false},
        {R"({"user_equipment": [], "user_suscription": null})", false},
        {R"({"user_equipment": [], "user_suscription": ""})", false},
        {R"({"user_equipment": [], "user_suscription": "pro"})", false},
        {R"({"user_equipment": [], "user_suscription": "FREE"})", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(User::fromJson(json(c.json)).isTrainer(), c.trainer) << c.json;

    User blank;
    EXPECT_FALSE(blank.isTrainer());
    EXPECT_EQ(blank.userEquipment, std::nullopt);
    // equipment() gives an empty list when none is stored. Appending to this local list must not
    // store one in the user.
    QStringList equipment = blank.equipment();
    equipment.append("Barra");
    EXPECT_TRUE(blank.equipment().isEmpty());
    EXPECT_EQ(blank.userEquipment, std::nullopt);
    for (const TextKey &text : kTexts)
        EXPECT_EQ(blank.*text.field, std::nullopt) << text.key;
    for (const CountKey &count : kCounts)
        EXPECT_EQ(blank.*count.field, std::nullopt) << count.key;

    // The answer follows the field as it stands now and is not fixed when the record is made.
    blank.userAccountType = QString("PRO");
    EXPECT_TRUE(blank.isTrainer());
}

} // namespace test_user
