/*
 * Tests the diet record, which nests meals, meal options and foods: reading it from JSON, writing
 * the map that is sent, and copying it. Reading and writing use different keys. Options come in
 * under diet_meal_option and go out under diet_meal_options, and the title, description and
 * recipient are renamed too, so the written map is not meant to be read back by fromJson().
 * Reading leaves absent scalars unset at each level; "" and 0 take their place on writing or
 * copying. A type error names the full path down to the wrong value.
 */
#include "model/diet.h"

#include "record_test_support.h"

namespace test_diet {

using namespace trevalo;
using trevalo::test::json;
using trevalo::test::typeErrorAt;

namespace {

// The first meal has two options, with two foods and one food, and the second meal has no option
// key at all. The uneven sizes and distinct ids show a food or option that ends up under the wrong
// parent.
const char *const kFullDiet = R"({
    "post_id": 8,
    "is_private": false,
    "post_title": "Volumen",
    "featured_image": "https://img/d.jpg",
    "created_date": "2023-02-01",
    "modified_date": "2023-02-02",
    "author_name": "ana",
    "author_avatar": "https://img/ana.png",
    "user_recipient_name": "luis",
    "user_recipient_avatar": "https://img/luis.png",
    "post_description": "Drink water",
    "diet_type": "Volumen",
    "diet_meals": [
        {"diet_meal_name": "Desayuno",
         "diet_meal_option": [
             {"diet_meal_foods": [
                 {"diet_food_id": 1, "diet_food_amount": "100"},
                 {"diet_food_id": 2, "diet_food_amount": "30"}]},
             {"diet_meal_foods": [{"diet_food_id": 3, "diet_food_amount": "250"}]}]},
        {"diet_meal_name": "Cena"}
    ]
})";

} // namespace

TEST(DietRead, FullObjectReadsOptionsFromTheSingularKey)
{
    const Diet d = Diet::fromJson(json(kFullDiet));

    EXPECT_EQ(d.kind(), PostKind::Diet);
    EXPECT_EQ(d.postId, 8);
    EXPECT_EQ(d.isPrivate, false);
    EXPECT_EQ(d.postTitle, QString("Volumen"));
    EXPECT_EQ(d.postImageUrl, QString("https://img/d.jpg"));
    EXPECT_EQ(d.createdDate, QString("2023-02-01"));
    EXPECT_EQ(d.modifiedDate, QString("2023-02-02"));
    EXPECT_EQ(d.authorName, QString("ana"));
    EXPECT_EQ(d.authorAvatar, QString("https://img/ana.png"));
    EXPECT_EQ(d.userRecipientName, QString("luis"));
    EXPECT_EQ(d.userRecipientAvatar, QString("https://img/luis.png"));
    EXPECT_EQ(d.description, QString("Drink water"));
    EXPECT_EQ(d.dietType, QString("Volumen"));

    // ASSERT is used for the sizes because the lines that follow index into the list; going on
    // with a shorter one would read past its end.
    ASSERT_EQ(d.dietMeals().size(), 2u);
    const DietMeal &breakfast = d.dietMeals()[0];
    EXPECT_EQ(breakfast.mealName, QString("Desayuno"));
    ASSERT_EQ(breakfast.mealOptions.size(), 2u);
    EXPECT_EQ(breakfast.mealOptions[0].mealFoods(),
              (std::vector<DietFood>{{1, QString("100")}, {2, QString("30")}}));
    EXPECT_EQ(breakfast.mealOptions[1].mealFoods(), (std::vector<DietFood>{{3, QString("250")}}));
    EXPECT_EQ(d.dietMeals()[1].mealName, QString("Cena"));
    // A meal without the option key is valid and gets an empty list.
    EXPECT_TRUE(d.dietMeals()[1].mealOptions.empty());
}

// A diet leaves absent and null fields as std::nullopt, the id included, so a new diet can be told
// from one with id 0 until it is written or copied.
TEST(DietRead, AbsentAndNullGiveUnsetFieldsAndEmptyLists)
{
    struct Case {
        const char *json;
    } cases[] = {
        {R"({})"},
        {R"({"is_private": null, "post_id": null, "post_title": null, "featured_image": null,
             "created_date": null, "modified_date": null, "author_name": null, "author_avatar": null,
             "user_recipient_name": null, "user_recipient_avatar": null, "post_description": null,
             "diet_type": null, "diet_meals": null})"},
    };
    for (const Case &c : cases) {
        // Adds the input to each failure reported in this round of the loop, since the checks
        // below do not name the case themselves.
        SCOPED_TRACE(c.json);
        const Diet d = Diet::fromJson(json(c.json));
        EXPECT_EQ(d.postId, std::nullopt);
        EXPECT_EQ(d.isPrivate, std::nullopt);
        // The loop goes over pointers to the optionals, so the ten texts are checked in place
        // without being copied.
        for (const auto *text : {&d.postTitle, &d.postImageUrl, &d.createdDate, &d.modifiedDate, &d.authorName,
                                 &d.authorAvatar, &d.userRecipientName, &d.userRecipientAvatar, &d.description,
                                 &d.dietType})
            EXPECT_EQ(*text, std::nullopt);
        EXPECT_TRUE(d.dietMeals().empty());
    }

    // Nested records: absent or null lists are empty, scalars unset.
    const Diet nested = Diet::fromJson(json(R"({"diet_meals": [
        {"diet_meal_name": null, "diet_meal_option": null},
        {"diet_meal_option": [{}, {"diet_meal_foods": null}, {"diet_meal_foods": [{}]}]}]})"));
    ASSERT_EQ(nested.dietMeals().size(), 2u);
    EXPECT_EQ(nested.dietMeals()[0].mealName, std::nullopt);
    EXPECT_TRUE(nested.dietMeals()[0].mealOptions.empty());
    // The three options are an empty object, a null food list and a list with one empty food. The
    // last one must keep its food, with id and amount unset, rather than drop it.
    const auto &options = nested.dietMeals()[1].mealOptions;
    ASSERT_EQ(options.size(), 3u);
    EXPECT_TRUE(options[0].mealFoods().empty());
    EXPECT_TRUE(options[1].mealFoods().empty());
    ASSERT_EQ(options[2].mealFoods().size(), 1u);
    EXPECT_EQ(options[2].mealFoods()[0].foodId, std::nullopt);
    EXPECT_EQ(options[2].mealFoods()[0].foodAmount, std::nullopt);
}

// The path leads from the root to the wrong value, with indexes from 0. So
// diet_meals[0].diet_meal_option[1].diet_meal_foods[0].diet_food_amount is the amount of the first
// food in the second option of the first meal. Several cases put a valid {} before the wrong
// element, so an index stuck at 0 would fail.
TEST(DietRead, WrongTypesFailAtTheirPath)
{
    struct Case {
        const char *json;
        const char *path;
    } cases[] = {
        {R"({"post_id": "8"})", "post_id"},
        {R"({"is_private": "false"})", "is_private"},
        {R"({"post_title": 1})", "post_title"},
        {R"({"post_description": true})", "post_description"},
        {R"({"diet_type": 2})", "diet_type"},
        {R"({"diet_meals": {}})", "diet_meals"},
        {R"({"diet_meals": [{}, "Cena"]})", "diet_meals[1]"},
        {R"({"diet_meals": [{"diet_meal_name": 1}]})", "diet_meals[0].diet_meal_name"},
        {R"({"diet_meals": [{"diet_meal_option": {}}]})", "diet_meals[0].diet_meal_option"},
        {R"({"diet_meals": [{}, {"diet_meal_option": [{}, 7]}]})", "diet_meals[1].diet_meal_option[1]"},
        {R"({"diet_meals": [{"diet_meal_option": [{"diet_meal_foods": "x"}]}]})",
         "diet_meals[0].diet_meal_option[0].diet_meal_foods"},
        {R"({"diet_meals": [{"diet_meal_option": [{"diet_meal_foods": [{}, {"diet_food_id": "5"}]}]}]})",
         "diet_meals[0].diet_meal_option[0].diet_meal_foods[1].diet_food_id"},
        {R"({"diet_meals": [{"diet_meal_option": [{}, {"diet_meal_foods": [{"diet_food_amount": 100}]}]}]})",
         "diet_meals[0].diet_meal_option[1].diet_meal_foods[0].diet_food_amount"},
    };
    // The id and the amount of a food have opposite types: the id must be a JSON integer, so "5"
    // fails, and the amount must be a string, so 100 fails.
    for (const Case &c : cases) {
        const Json object = json(c.json);
        EXPECT_TRUE(typeErrorAt([&] { Diet::fromJson(object); }, c.path)) << c.json;
    }
}

// The title, description and recipient go out as diet_title, diet_instructions and
// diet_user_recipient. The privacy flag, image, dates and author are set in kFullDiet but are not
// sent. A meal without options is still written, with an empty array.
TEST(DietWrite, FullShapeSendsOptionsUnderThePluralKey)
{
    const Diet d = Diet::fromJson(json(kFullDiet));
    EXPECT_EQ(Diet::getDietMap(d).dump(),
              R"({"post_id":8,"diet_title":"Volumen","diet_instructions":"Drink water",)"
              R"("diet_user_recipient":"luis","diet_type":"Volumen","diet_meals":[)"
              R"({"diet_meal_name":"Desayuno","diet_meal_options":[)"
              R"({"diet_meal_foods":[{"diet_food_id":1,"diet_food_amount":"100"},)"
              R"({"diet_food_id":2,"diet_food_amount":"30"}]},)"
              R"({"diet_meal_foods":[{"diet_food_id":3,"diet_food_amount":"250"}]}]},)"
              R"({"diet_meal_name":"Cena","diet_meal_options":[]}]})");
}

// Unset values are not left out of the map: texts become "", ids 0 and lists [].
TEST(DietWrite, UnsetValuesGiveEmptyZeroAndEmptyArrays)
{
    EXPECT_EQ(Diet::getDietMap(Diet()).dump(),
              R"({"post_id":0,"diet_title":"","diet_instructions":"","diet_user_recipient":"",)"
              R"("diet_type":"","diet_meals":[]})");

    // A food without id, an option whose food list was never set, a meal without a name.
    const Diet d({.dietMeals = std::vector<DietMeal>{
                      DietMeal(std::nullopt, {DietMealOption(std::vector<DietFood>{DietFood()}), DietMealOption()}),
                  }});
    // The food with nothing set is kept and written with id 0 and amount "", while the option that
    // never got a list is written with [].
    EXPECT_EQ(Diet::getDietMap(d).dump(),
              R"({"post_id":0,"diet_title":"","diet_instructions":"","diet_user_recipient":"",)"
              R"("diet_type":"","diet_meals":[{"diet_meal_name":"","diet_meal_options":[)"
              R"({"diet_meal_foods":[{"diet_food_id":0,"diet_food_amount":""}]},{"diet_meal_foods":[]}]}]})");
}

// Asking for a list that was never set gives an empty one without storing it, so hasDietMeals()
// and hasMealFoods() stay false until a list is really put in.
TEST(DietModel, ConstructorsAndUnstoredEmptyLists)
{
    Diet d;
    EXPECT_FALSE(d.hasDietMeals());
    // This is a copy of the returned list, so push_back() cannot reach the diet.
    std::vector<DietMeal> meals = d.dietMeals();
    meals.push_back(DietMeal(QString("Cena")));
    EXPECT_FALSE(d.hasDietMeals());
    EXPECT_TRUE(d.dietMeals().empty());

    const DietMeal meal(QString("Comida"));
    EXPECT_TRUE(meal.mealOptions.empty());

    DietMealOption option;
    EXPECT_FALSE(option.hasMealFoods());
    std::vector<DietFood> foods = option.mealFoods();
    foods.push_back(DietFood(1, QString("10")));
    EXPECT_FALSE(option.hasMealFoods());
    EXPECT_TRUE(option.mealFoods().empty());
    // Only the setter puts the foods into the option. The local list is moved from here, which is
    // why the next check spells out the expected foods instead of using it.
    option.setMealFoods(std::move(foods));
    EXPECT_EQ(option.mealFoods(), (std::vector<DietFood>{{1, QString("10")}}));
}

// Copying fills in defaults at each level: "" for the texts and names, 0 for the ids of the diet
// and its foods, and an empty list for an option without foods.
TEST(DietCopy, UnsetFieldsBecomeEmptyAndZero)
{
    // The flag is set to true so that its absence from the copy shows it was dropped, not just
    // missing in the source.
    const Diet source({.post = {.isPrivate = true},
                       .dietMeals = std::vector<DietMeal>{
                           DietMeal(std::nullopt, {DietMealOption(std::vector<DietFood>{DietFood()}), DietMealOption()}),
                       }});
    const Diet copy = Diet::copyDiet(source);

    EXPECT_EQ(copy.postId, 0);
    for (const auto *text : {&copy.postTitle, &copy.createdDate, &copy.modifiedDate, &copy.authorName,
                             &copy.authorAvatar, &copy.userRecipientName, &copy.userRecipientAvatar,
                             &copy.description, &copy.dietType})
        EXPECT_EQ(*text, QString(""));
    EXPECT_EQ(copy.isPrivate, std::nullopt);

    ASSERT_EQ(copy.dietMeals().size(), 1u);
    const DietMeal &meal = copy.dietMeals()[0];
    EXPECT_EQ(meal.mealName, QString(""));
    ASSERT_EQ(meal.mealOptions.size(), 2u);
    EXPECT_EQ(meal.mealOptions[0].mealFoods(), (std::vector<DietFood>{{0, QString("")}}));
    EXPECT_TRUE(meal.mealOptions[1].mealFoods().empty());
}

// Edits the copy at each level, from a food's amount up to the list of meals, and then checks that
// the source is still equal to its earlier state.
TEST(DietCopy, KeepsValuesAndSharesNothing)
{
    const Diet source = Diet::fromJson(json(kFullDiet));
    const Diet before = source;
    Diet copy = Diet::copyDiet(source);

    EXPECT_EQ(copy.postId, 8);
    EXPECT_EQ(copy.postTitle, source.postTitle);
    EXPECT_EQ(copy.createdDate, source.createdDate);
    EXPECT_EQ(copy.authorAvatar, source.authorAvatar);
    EXPECT_EQ(copy.dietType, source.dietType);
    EXPECT_EQ(copy.isPrivate, std::nullopt);
    // Equal only because kFullDiet leaves no name, id or amount unset in its meals; an unset one
    // would be "" or 0 in the copy and the lists would differ.
    EXPECT_EQ(copy.dietMeals(), source.dietMeals());

    std::vector<DietMeal> &meals = copy.mutableDietMeals();
    meals[0].mealName->append(" 2");
    // Refers into the first option of the first meal, so that option must stay in place until the
    // last use of firstFoods. The erase() below comes after it for this reason.
    auto &firstFoods = meals[0].mealOptions[0].mutableMealFoods();
    firstFoods[0].foodAmount = QString("999");
    firstFoods[1].foodId = 77;
    firstFoods.pop_back();
    // The second option is changed while it is still at index 1; once the first is erased it moves
    // to index 0.
    meals[0].mealOptions[1].mutableMealFoods().push_back(DietFood(4, QString("5")));
    meals[0].mealOptions.erase(meals[0].mealOptions.begin());
    meals[1].mealOptions.push_back(DietMealOption());
    // Drops the second meal after it was given an option, so the list of meals itself changes too
    // and not only what is inside it.
    meals.pop_back();
    copy.dietType = QString("Definición");

    // Equality covers the whole tree, so one change that reached the source at any depth is enough
    // to fail.
    EXPECT_EQ(source, before);
}

} // namespace test_diet
