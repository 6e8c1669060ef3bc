/*
 * Turns a user's JSON object into a User. One loop over a table of keys and member pointers fills
 * the string fields; the equipment list and the three counts follow separately because they have
 * other types. Equipment of the wrong shape throws JsonTypeError, so the caller then gets no
 * half-filled User.
 */
#include "model/user.h"

#include "model/json_read.h"

#include <array>

namespace trevalo {

using namespace jsonread;

namespace {

struct TextKey {
    const char *key;
    std::optional<QString> User::*field;
};

// The size is written by hand. A row too many does not compile; a number larger than the rows
// leaves a null key and a null member pointer for fromJson to use.
const std::array<TextKey, 26> kTextKeys{{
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

} // namespace

// An unset account type counts as no trainer, and the comparison is case-sensitive.
bool User::isTrainer() const
{
    return userAccountType.value_or(QString()) == QLatin1String("PRO");
}

const QStringList &User::equipment() const
{
    // Static, so that the returned reference outlives the call. The other reference points into
    // this User and lasts no longer than its list.
    static const QStringList none;
    return userEquipment ? *userEquipment : none;
}

User User::fromJson(const Json &object)
{
    requireObject(object);
    User user;
    for (const TextKey &text : kTextKeys)
        user.*text.field = optString(object, text.key);

    const Json *equipment = optArray(object, "user_equipment");
    if (!equipment)
        throw JsonTypeError("user_equipment", "expected an array of strings, found nothing");
    QStringList items;
    items.reserve(qsizetype(equipment->size()));
    std::size_t index = 0;
    for (const Json &item : *equipment) {
        // The index names the bad element: ["mat", 3] fails at user_equipment[1]. An empty array
        // passes and gives a set but empty list.
        if (!item.is_string())
            throw JsonTypeError("user_equipment[" + std::to_string(index) + "]",
                                "expected a string, found " + typeName(item));
        items.append(QString::fromStdString(item.get<std::string>()));
        ++index;
    }
    user.userEquipment = std::move(items);

    user.userTrainingsCount = optInt(object, "user_trainings_count");
    user.userDietsCount = optInt(object, "user_diets_count");
    user.userChecksCount = optInt(object, "user_checks_count");
    return user;
}

} // namespace trevalo
