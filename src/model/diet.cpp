/*
 * Reads, writes and copies a diet as a tree of meals, options and foods. Reading goes top down,
 * each level handing the reader of the level below to the list reader. Writing nests one loop per
 * level and assembles the JSON from the innermost list outwards. Copying rebuilds each level and
 * replaces most unset values by 0 or empty text.
 */
#include "model/diet.h"

#include "model/json_read.h"

namespace trevalo {

using namespace jsonread;

// Both values stay unset when absent; the 0 for a missing id is put in only when writing or
// copying.
DietFood DietFood::fromJson(const Json &object)
{
    requireObject(object);
    return DietFood(optInt(object, "diet_food_id"), optString(object, "diet_food_amount"));
}

DietMealOption DietMealOption::fromJson(const Json &object)
{
    requireObject(object);
    return DietMealOption(objectList<DietFood>(object, "diet_meal_foods", DietFood::fromJson));
}

DietMeal DietMeal::fromJson(const Json &object)
{
    requireObject(object);
    auto name = optString(object, "diet_meal_name");
    // The backend names the options list in the singular.
    auto options = objectList<DietMealOption>(object, "diet_meal_option", DietMealOption::fromJson);
    return DietMeal(std::move(name), std::move(options));
}

// Takes its arguments by value and moves them on, so a temporary Args hands over its meal tree
// without copying it.
Diet::Diet(Args args)
    : Post(std::move(args.post))
    , dietType(std::move(args.dietType))
    , dietMeals_(std::move(args.dietMeals))
{
}

Diet Diet::fromJson(const Json &object)
{
    requireObject(object);
    Diet diet;
    diet.readPlanFields(object);
    // Stays unset when absent, whereas copyDiet turns an unset type into empty text.
    diet.dietType = optString(object, "diet_type");
    diet.setDietMeals(objectList<DietMeal>(object, "diet_meals", DietMeal::fromJson));
    return diet;
}

// The write shape differs from the read shape: the options go out under "diet_meal_options", but
// the reader takes "diet_meal_option". Dates, author and avatars are not written.
Json Diet::getDietMap(const Diet &diet)
{
    Json meals = Json::array();
    for (const DietMeal &meal : diet.dietMeals()) {
        // Declared inside the loop, so each meal starts with a fresh list after the previous one
        // was moved away.
        Json options = Json::array();
        for (const DietMealOption &option : meal.mealOptions) {
            Json foods = Json::array();
            for (const DietFood &food : option.mealFoods()) {
                foods.push_back(Json{
                    {"diet_food_id", food.foodId.value_or(0)},
                    {"diet_food_amount", toWire(food.foodAmount)},
                });
            }
            // The inner braces hold a text and a value, which the JSON library takes as a key and
            // its value, so this makes an object with one member.
            options.push_back(Json{{"diet_meal_foods", std::move(foods)}});
        }
        meals.push_back(Json{{"diet_meal_name", toWire(meal.mealName)}, {"diet_meal_options", std::move(options)}});
    }
    return Json{
        {"post_id", diet.postId.value_or(0)},
        {"diet_title", toWire(diet.postTitle)},
        {"diet_instructions", toWire(diet.description)},
        {"diet_user_recipient", toWire(diet.userRecipientName)},
        {"diet_type", toWire(diet.dietType)},
        {"diet_meals", std::move(meals)},
    };
}

// A food with id 7 and no amount is copied as id 7 with empty text; one with no id gets 0.
DietMealOption Diet::copyMealOption(const DietMealOption &option)
{
    std::vector<DietFood> foods;
    foods.reserve(option.mealFoods().size());
    for (const DietFood &food : option.mealFoods())
        foods.emplace_back(food.foodId.value_or(0), food.foodAmount.value_or(QString()));
    return DietMealOption(std::move(foods));
}

DietMeal Diet::copyMeal(const DietMeal &meal)
{
    std::vector<DietMealOption> options;
    options.reserve(meal.mealOptions.size());
    for (const DietMealOption &option : meal.mealOptions)
        options.push_back(copyMealOption(option));
    return DietMeal(meal.mealName.value_or(QString()), std::move(options));
}

// Gives the copy its own meal tree, so editing it leaves the source alone. The picture URL is
// passed on as it is and may stay unset; the private flag is dropped.
Diet Diet::copyDiet(const Diet &diet)
{
    std::vector<DietMeal> meals;
    meals.reserve(diet.dietMeals().size());
    for (const DietMeal &meal : diet.dietMeals())
        meals.push_back(copyMeal(meal));

    const QString none;
    // The named fields must keep the order in which the structs declare them, or this does not
    // compile.
    return Diet({
        .post = {
            .postId = diet.postId.value_or(0),
            .postTitle = diet.postTitle.value_or(none),
            .postImageUrl = diet.postImageUrl,
            .createdDate = diet.createdDate.value_or(none),
            .modifiedDate = diet.modifiedDate.value_or(none),
            .authorName = diet.authorName.value_or(none),
            .authorAvatar = diet.authorAvatar.value_or(none),
            .userRecipientName = diet.userRecipientName.value_or(none),
            .userRecipientAvatar = diet.userRecipientAvatar.value_or(none),
            .description = diet.description.value_or(none),
            .isPrivate = std::nullopt,
        },
        .dietType = diet.dietType.value_or(none),
        .dietMeals = std::move(meals),
    });
}

} // namespace trevalo
