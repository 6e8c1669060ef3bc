/*
 * Holds a diet as a tree: the diet owns its meals, a meal its options and an option its foods.
 * Everything is held by value, so a plain copy duplicates the whole tree. The meals of a diet and
 * the foods of an option can also be unset, which their has... methods report; the options of a
 * meal are a plain list without that state.
 */
#pragma once

#include "model/post.h"

#include <vector>

namespace trevalo {

// One food of a meal option: a catalogue food and its amount in grams as text.
class DietFood {
public:
    DietFood() = default;
    // Plain values convert to the optionals, so callers may pass an id and a text directly.
    DietFood(std::optional<qint64> id, std::optional<QString> amount) : foodId(id), foodAmount(std::move(amount)) {}

    static DietFood fromJson(const Json &object);

    std::optional<qint64> foodId;
    std::optional<QString> foodAmount;

    bool operator==(const DietFood &) const = default;
};

// One alternative of a meal.
class DietMealOption {
public:
    DietMealOption() = default;
    explicit DietMealOption(std::optional<std::vector<DietFood>> foods) : mealFoods_(std::move(foods)) {}

    static DietMealOption fromJson(const Json &object);

    // The stored foods, or an empty list that is not stored.
    const std::vector<DietFood> &mealFoods() const { return mealFoods_.get(); }
    // Tells a stored list from none, which mealFoods() alone cannot, as both may look empty.
    bool hasMealFoods() const { return mealFoods_.isSet(); }
    void setMealFoods(std::optional<std::vector<DietFood>> foods) { mealFoods_.set(std::move(foods)); }
    std::vector<DietFood> &mutableMealFoods() { return mealFoods_.mutableList(); }

    bool operator==(const DietMealOption &) const = default;

private:
    OptionalList<std::vector<DietFood>> mealFoods_;
};

class DietMeal {
public:
    DietMeal() = default;
    // Explicit, so that a lone text is not silently taken for a meal; without a second argument
    // the meal has no options.
    explicit DietMeal(std::optional<QString> name, std::vector<DietMealOption> options = {})
        : mealName(std::move(name)), mealOptions(std::move(options))
    {
    }

    static DietMeal fromJson(const Json &object);

    std::optional<QString> mealName;
    std::vector<DietMealOption> mealOptions;

    bool operator==(const DietMeal &) const = default;
};

class Diet final : public Post {
public:
    // Lets callers name the fields they set; the names must come in this order.
    struct Args {
        PostFields post;
        std::optional<QString> dietType;
        std::optional<std::vector<DietMeal>> dietMeals;
    };

    Diet() = default;
    explicit Diet(Args args);

    PostKind kind() const override { return PostKind::Diet; }

    std::optional<QString> dietType;

    const std::vector<DietMeal> &dietMeals() const { return dietMeals_.get(); }
    bool hasDietMeals() const { return dietMeals_.isSet(); }
    void setDietMeals(std::optional<std::vector<DietMeal>> meals) { dietMeals_.set(std::move(meals)); }
    std::vector<DietMeal> &mutableDietMeals() { return dietMeals_.mutableList(); }

    static Diet fromJson(const Json &object);
    static Json getDietMap(const Diet &diet);

    // Works downwards: copyDiet calls copyMeal for each meal, which calls copyMealOption for each
    // option.
    static Diet copyDiet(const Diet &diet);
    static DietMeal copyMeal(const DietMeal &meal);
    static DietMealOption copyMealOption(const DietMealOption &option);

    // Compares the base part as well as the meals. Unset and empty text differ, so a diet with an
    // unset title does not equal its copyDiet result.
    bool operator==(const Diet &) const = default;

private:
    OptionalList<std::vector<DietMeal>> dietMeals_;
};

} // namespace trevalo
