#pragma once

#include "model/json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace trevalo {

// The profile record of any user, read from the backend's "user_" keys.
// Every field is unset when the backend leaves it out or sends null.
class User {
public:
    User() = default;

    std::optional<QString> userUsername;
    std::optional<QString> userAvatar;
    std::optional<QString> userEmail;
    std::optional<QString> userDescription;
    std::optional<QString> userRegistered;
    std::optional<QString> userAccountType; // "user_suscription"; "PRO" marks a trainer
    std::optional<QString> userBirthdate;
    std::optional<QString> userSex;
    std::optional<QString> userHeight;
    std::optional<QString> userWeight;
    std::optional<QString> userBody;
    std::optional<QString> userGoalWeight;
    std::optional<QString> userGoals;
    std::optional<QString> userTrainingLevel;
    std::optional<QStringList> userEquipment;
    std::optional<QString> userVisibilityTraining;
    std::optional<QString> userVisibilityDiets;
    std::optional<QString> userVisibilityChecks;
    std::optional<QString> userStatusPersonalTrainer;
    std::optional<QString> userPersonalTrainerName;
    std::optional<QString> userCurrentTraining;
    std::optional<QString> userCurrentTrainingDay;
    std::optional<QString> userCurrentDiet;
    std::optional<QString> userCurrentDietMeal;
    std::optional<QString> userUnitSystem;
    std::optional<QString> userDateFormat;
    std::optional<QString> userStartDayWeek;
    std::optional<qint64> userTrainingsCount;
    std::optional<qint64> userDietsCount;
    std::optional<qint64> userChecksCount;

    bool isTrainer() const;
    // The user's equipment, or an empty list that is not stored.
    const QStringList &equipment() const;

    // "user_equipment" is required: an array of strings.
    static User fromJson(const Json &object);

    bool operator==(const User &) const = default;
};

} // namespace trevalo
