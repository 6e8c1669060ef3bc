/*
 * Tests the exercise and food records of the catalogue: reading them from JSON, writing them back
 * as compact text with a fixed key order, building their placeholder entries and deriving the
 * small image address. The two readers follow different rules. An exercise fails on a missing or
 * wrong-typed id or difficulty, while a food turns a number it cannot read into 0 and fails on a
 * wrong-typed text. Tables that pair a JSON key with a member pointer drive many of the checks, so
 * one loop covers a group of keys and shows a value that lands in the wrong field. The tests share
 * only constant data, so they do not depend on their order.
 */
#include "model/exercise.h"
#include "model/food.h"

#include "record_test_support.h"

#include <array>

namespace test_catalogue {

using namespace trevalo;
using trevalo::test::json;
using trevalo::test::typeErrorAt;

namespace {

// The unknown key "extra" must be dropped on reading: kFullExerciseCache holds the same values
// without it.
const char *const kFullExercise = R"({
    "id": 12, "title": "Press banca", "created_date": "2022-01-01", "modified_date": "2022-01-02",
    "author_name": "admin", "author_avatar": "https://img/admin.png",
    "featured_image": "https://img/press.jpg", "content": "Lie down",
    "exercise_type": "Fuerza", "exercise_main_muscle": "Pecho",
    "exercise_muscles": ["Pecho", "Tríceps"], "exercise_difficulty": "Intermedio",
    "exercise_equipment": ["Banco", "Barra"], "exercise_video": "https://v/press.mp4",
    "extra": [1, 2]
})";

// The exact text toJson().dump() must give for kFullExercise. It is compared character by
// character, so the order of the keys and the lack of spaces count. The order is not alphabetical,
// so Json has to keep the order of insertion, and "Tríceps" must come out as it stands, not as an
// escape sequence.
const char *const kFullExerciseCache =
    R"({"id":12,"title":"Press banca","created_date":"2022-01-01","modified_date":"2022-01-02",)"
    R"("author_name":"admin","author_avatar":"https://img/admin.png","featured_image":"https://img/press.jpg",)"
    R"("content":"Lie down","exercise_type":"Fuerza","exercise_main_muscle":"Pecho",)"
    R"("exercise_muscles":["Pecho","Tríceps"],"exercise_difficulty":"Intermedio",)"
    R"("exercise_equipment":["Banco","Barra"],"exercise_video":"https://v/press.mp4"})";

// The text of a default-built Exercise. Its texts are unset, but the cache has no null for that
// and shows them as "".
const char *const kEmptyExerciseCache =
    R"({"id":0,"title":"","created_date":"","modified_date":"","author_name":"","author_avatar":"",)"
    R"("featured_image":"","content":"","exercise_type":"","exercise_main_muscle":"","exercise_muscles":[],)"
    R"("exercise_difficulty":"","exercise_equipment":[],"exercise_video":""})";

using ExerciseText = std::optional<QString> Exercise::*;

// Pairs a JSON key with the member it must fill. A loop can then read the field of whichever
// record it has as e.*text.field and name the key when a check fails.
struct ExerciseTextKey {
    const char *key;
    ExerciseText field;
};

// The text keys; all but the required "exercise_difficulty" default to "".
const std::array<ExerciseTextKey, 11> kExerciseTexts{{
    {"title", &Exercise::postTitle},
    {"created_date", &Exercise::createdDate},
    {"modified_date", &Exercise::modifiedDate},
    {"author_name", &Exercise::authorName},
    {"author_avatar", &Exercise::authorAvatar},
    {"featured_image", &Exercise::postImageUrl},
    {"content", &Exercise::description},
    {"exercise_type", &Exercise::typeExercise},
    {"exercise_main_muscle", &Exercise::mainMuscle},
    {"exercise_video", &Exercise::videoUrl},
    {"exercise_difficulty", &Exercise::level},
}};

Food readFood(const char *text)
{
    return Food::fromJson(json(text));
}

} // namespace

// Absent texts read as "", not as unset. The recipient fields and isPrivate differ: they stay
// std::nullopt, and they do not appear in the written text either.
TEST(ExerciseRead, OnlyRequiredKeysGiveEmptyTextsAndLists)
{
    const Exercise e = Exercise::fromJson(json(R"({"id": 3, "exercise_difficulty": "Principiante"})"));
    EXPECT_EQ(e.kind(), PostKind::Exercise);
    EXPECT_EQ(e.postId, 3);
    EXPECT_EQ(e.level, QString("Principiante"));
    for (const ExerciseTextKey &text : kExerciseTexts) {
        // The level is required and holds "Principiante" here, so the "" default does not apply to
        // it.
        if (text.field != &Exercise::level) {
            EXPECT_EQ(e.*text.field, QString("")) << text.key;
        }
    }
    EXPECT_TRUE(e.affectedMuscles().isEmpty());
    EXPECT_TRUE(e.equipment().isEmpty());
    EXPECT_EQ(e.userRecipientName, std::nullopt);
    EXPECT_EQ(e.userRecipientAvatar, std::nullopt);
    EXPECT_EQ(e.isPrivate, std::nullopt);

    // Two keys go in and the full set comes out: the writer puts a key for each field it knows,
    // whether or not the input had it.
    EXPECT_EQ(e.toJson().dump(),
              R"({"id":3,"title":"","created_date":"","modified_date":"","author_name":"","author_avatar":"",)"
              R"("featured_image":"","content":"","exercise_type":"","exercise_main_muscle":"",)"
              R"("exercise_muscles":[],"exercise_difficulty":"Principiante","exercise_equipment":[],)"
              R"("exercise_video":""})");
}

// Covers a complete object, list elements that are not strings, and null under the optional keys,
// which must read the same as an absent key.
TEST(ExerciseRead, FullObjectAndNulls)
{
    const Exercise e = Exercise::fromJson(json(kFullExercise));
    EXPECT_EQ(e.postId, 12);
    EXPECT_EQ(e.postTitle, QString("Press banca"));
    EXPECT_EQ(e.createdDate, QString("2022-01-01"));
    EXPECT_EQ(e.modifiedDate, QString("2022-01-02"));
    EXPECT_EQ(e.authorName, QString("admin"));
    EXPECT_EQ(e.authorAvatar, QString("https://img/admin.png"));
    EXPECT_EQ(e.postImageUrl, QString("https://img/press.jpg"));
    EXPECT_EQ(e.description, QString("Lie down"));
    EXPECT_EQ(e.typeExercise, QString("Fuerza"));
    EXPECT_EQ(e.mainMuscle, QString("Pecho"));
    // The order of the list is kept. The extra parentheses are needed because the preprocessor
    // would take the comma inside the braces as the start of another macro argument.
    EXPECT_EQ(e.affectedMuscles(), (QStringList{"Pecho", "Tríceps"}));
    EXPECT_EQ(e.level, QString("Intermedio"));
    EXPECT_EQ(e.equipment(), (QStringList{"Banco", "Barra"}));
    EXPECT_EQ(e.videoUrl, QString("https://v/press.mp4"));

    // List elements are taken in their text form.
    const Exercise numbers = Exercise::fromJson(
        json(R"({"id": 1, "exercise_difficulty": "x", "exercise_muscles": [5, "a"], "exercise_equipment": [true]})"));
    // The number 5 becomes "5" and, in the next line, true becomes "true". This leniency is for
    // the elements only; the list itself must be an array or null.
    EXPECT_EQ(numbers.affectedMuscles(), (QStringList{"5", "a"}));
    EXPECT_EQ(numbers.equipment(), QStringList{"true"});

    Json nulls = json(R"({"id": 1, "exercise_difficulty": "x", "exercise_muscles": null, "exercise_equipment": null})");
    for (const ExerciseTextKey &text : kExerciseTexts) {
        // The level keeps its "x", since null under a required key is an error and the read below
        // would fail.
        if (text.field != &Exercise::level)
            nulls[text.key] = nullptr;
    }
    const Exercise e2 = Exercise::fromJson(nulls);
    for (const ExerciseTextKey &text : kExerciseTexts) {
        if (text.field != &Exercise::level) {
            EXPECT_EQ(e2.*text.field, QString("")) << text.key;
        }
    }
    EXPECT_TRUE(e2.affectedMuscles().isEmpty());
    EXPECT_TRUE(e2.equipment().isEmpty());
}

// A bad object must fail at the key that is wrong, so each case names the path where the type
// error is expected. The id has to be a JSON integer: "3" is not converted, and 3.0 is refused
// although its value is whole.
TEST(ExerciseRead, RequiredAndWrongTypedKeysFail)
{
    struct Case {
        const char *json;
        const char *path;
    } cases[] = {
        {R"({"exercise_difficulty": "x"})", "id"},
        {R"({"id": null, "exercise_difficulty": "x"})", "id"},
        {R"({"id": "3", "exercise_difficulty": "x"})", "id"},
        {R"({"id": 3.0, "exercise_difficulty": "x"})", "id"},
        {R"({"id": 3})", "exercise_difficulty"},
        {R"({"id": 3, "exercise_difficulty": null})", "exercise_difficulty"},
        {R"({"id": 3, "exercise_difficulty": 2})", "exercise_difficulty"},
        {R"({"id": 3, "exercise_difficulty": "x", "exercise_muscles": {}})", "exercise_muscles"},
        {R"({"id": 3, "exercise_difficulty": "x", "exercise_equipment": "Banco"})", "exercise_equipment"},
    };
    for (const Case &c : cases) {
        // Parsed outside the lambda, so that only an error thrown by fromJson() can satisfy the
        // check.
        const Json object = json(c.json);
        EXPECT_TRUE(typeErrorAt([&] { Exercise::fromJson(object); }, c.path)) << c.json;
    }
    // Puts the number 1 under one text key at a time in an otherwise valid object, so the error
    // can come only from that key. For "exercise_difficulty" this replaces the valid "x".
    for (const ExerciseTextKey &text : kExerciseTexts) {
        Json object = json(R"({"id": 3, "exercise_difficulty": "x"})");
        object[text.key] = 1;
        EXPECT_TRUE(typeErrorAt([&] { Exercise::fromJson(object); }, text.key));
    }
}

// The record goes through text and back and is then compared as a whole, so a field that is
// written but not read, or read under another key, makes the test fail.
TEST(ExerciseCache, WritesAllKeysInOrderAndReadsBackEqual)
{
    const Exercise e = Exercise::fromJson(json(kFullExercise));
    EXPECT_EQ(e.toJson().dump(), kFullExerciseCache);
    EXPECT_EQ(Exercise::fromJson(Json::parse(e.toJson().dump())), e);

    // Unset texts are written as "" and come back as "".
    const Exercise sparse({.post = {.postId = 4}, .level = "Avanzado"});
    const Exercise back = Exercise::fromJson(Json::parse(sparse.toJson().dump()));
    EXPECT_EQ(back.postId, 4);
    EXPECT_EQ(back.level, QString("Avanzado"));
    EXPECT_EQ(back.postTitle, QString(""));
    EXPECT_EQ(back.videoUrl, QString(""));
    // The written forms are compared, not the records. The title is std::nullopt in sparse but ""
    // in back, so the records differ, while both are written as "".
    EXPECT_EQ(back.toJson(), sparse.toJson());

    // Building a record, unlike reading one, does not ask for a difficulty: the level stays unset
    // and is written as "".
    EXPECT_EQ(Exercise().toJson().dump(), kEmptyExerciseCache);
}

// A record built in code leaves its texts unset, where a record read from JSON has "" for absent
// ones. Code that handles both must expect either form.
TEST(ExerciseModel, ConstructorDefaults)
{
    const Exercise bare;
    EXPECT_EQ(bare.postId, 0);
    EXPECT_EQ(bare.postTitle, std::nullopt);
    EXPECT_EQ(bare.level, std::nullopt);
    EXPECT_TRUE(bare.affectedMuscles().isEmpty());
    EXPECT_TRUE(bare.equipment().isEmpty());

    // Only the named fields are set. Those common to posts go into the nested post part, and what
    // is not named keeps its default, such as id 0 and an unset type.
    const Exercise e({.post = {.postTitle = "Sentadilla"}, .affectedMuscles = QStringList{"Cuádriceps"}});
    EXPECT_EQ(e.postId, 0);
    EXPECT_EQ(e.postTitle, QString("Sentadilla"));
    EXPECT_EQ(e.affectedMuscles(), QStringList{"Cuádriceps"});
    EXPECT_EQ(e.typeExercise, std::nullopt);
    EXPECT_TRUE(e.equipment().isEmpty());
}

// The placeholder is not the same as a default-built record: it has a title, and its other texts
// are "" instead of std::nullopt.
TEST(ExerciseModel, EmptyEntry)
{
    Exercise first = Exercise::empty();
    EXPECT_EQ(first.postId, 0);
    EXPECT_EQ(first.postTitle, QString("Exercise not available"));
    EXPECT_EQ(first.toJson().dump(),
              R"({"id":0,"title":"Exercise not available","created_date":"","modified_date":"",)"
              R"("author_name":"","author_avatar":"","featured_image":"","content":"","exercise_type":"",)"
              R"("exercise_main_muscle":"","exercise_muscles":[],"exercise_difficulty":"",)"
              R"("exercise_equipment":[],"exercise_video":""})");
    // The text above cannot tell "" from unset, as both are written as "", so the fields
    // themselves are checked here.
    for (const ExerciseTextKey &text : kExerciseTexts) {
        if (text.field != &Exercise::postTitle) {
            EXPECT_EQ(first.*text.field, QString("")) << text.key;
        }
    }

    // Each call gives a new entry.
    first.postTitle->append("!");
    first.setEquipment(QStringList{"Barra"});
    // Both changes went into first alone. If entries shared their texts or lists, the "!" or
    // "Barra" would turn up in these new ones.
    EXPECT_EQ(Exercise::empty().postTitle, QString("Exercise not available"));
    EXPECT_TRUE(Exercise::empty().equipment().isEmpty());
}

// The small address is the full one with "-300x300" put in before the last dot, so "photo.min.png"
// gives "photo.min-300x300.png". Text without a dot comes back unchanged, and an unset address
// gives "".
TEST(CatalogueImage, SmallImageUrl)
{
    struct Case {
        std::optional<QString> url;
        const char *expected;
    } cases[] = {
        {QString("https://site.com/wp/photo.jpg"), "https://site.com/wp/photo-300x300.jpg"},
        {QString("photo.min.png"), "photo.min-300x300.png"},
        {QString("photo."), "photo-300x300."},
        {QString(".jpg"), "-300x300.jpg"},
        // The last "." of the whole text, wherever it is.
        {QString("https://site.com/wp/photo"), "https://site-300x300.com/wp/photo"},
        {QString("https://localhost/photo"), "https://localhost/photo"},
        {QString(""), ""},
        {std::nullopt, ""},
    };
    for (const Case &c : cases) {
        Exercise e;
        e.postImageUrl = c.url;
        // An unset address is printed as "<unset>", so a failure there can be told from one with
        // the empty text.
        EXPECT_EQ(e.postImageUrlMini(), QString(c.expected)) << c.url.value_or("<unset>").toStdString();
    }

    // A food keeps its address as a plain QString, not an optional one, but follows the same rule.
    Food food = readFood(R"({"featured_image": "https://site.com/f/apple.webp"})");
    EXPECT_EQ(food.imageUrlMini(), QString("https://site.com/f/apple-300x300.webp"));
    EXPECT_EQ(Food::empty().imageUrlMini(), QString(""));
}

// A whole number is read from the text form of the JSON value, so 250 and "250" both give 250.
// Text that is not a plain integer gives 0 instead of an error; this holds for 250.5, for true and
// even for 250.0. A 0 in a record can therefore mean zero, absent or unreadable.
TEST(FoodRead, WholeNumbersFromTheirTextForm)
{
    struct Case {
        const char *value; // JSON text, or nullptr for an absent key
        qint64 expected;
    } cases[] = {
        {"250", 250},
        {"\"250\"", 250},
        {"-4", -4},
        {"\"+4\"", 4},
        {"0", 0},
        {"250.5", 0},
        {"250.0", 0},
        {"2.5e2", 0},
        {"\"250.0\"", 0},
        {"\"250,5\"", 0},
        {"\"\"", 0},
        {"\"abc\"", 0},
        {"true", 0},
        {"[250]", 0},
        {"{}", 0},
        {"null", 0},
        {nullptr, 0},
    };
    const std::pair<const char *, qint64 Food::*> keys[] = {
        {"id", &Food::id},
        {"alimento_calorias", &Food::alimentoCalorias},
        {"alimento_racion", &Food::alimentoRacion},
    };
    for (const auto &[key, field] : keys) {
        for (const Case &c : cases) {
            // The other keys carry a value of their own, so a mixed-up key shows.
            Json object{{"id", 1}, {"alimento_calorias", 2}, {"alimento_racion", 3}};
            // The case text is parsed as JSON first, so 2.5e2 is already a floating value when the
            // food is read, and its text form is no longer a plain integer. A null pointer removes
            // the key, which is a different input from the JSON value null, though both give 0.
            if (c.value)
                object[key] = Json::parse(c.value);
            else
                object.erase(key);
            const Food food = Food::fromJson(object);
            EXPECT_EQ(food.*field, c.expected) << key << " = " << (c.value ? c.value : "<absent>");
            // Only the tested field may change. With "id" under test, the other two must still
            // hold 2 and 3.
            for (const auto &[otherKey, otherField] : keys) {
                if (otherField != field) {
                    EXPECT_EQ(food.*otherField, object[otherKey].get<qint64>()) << otherKey;
                }
            }
        }
    }
}

// Real numbers are read from the text form too, but may have a fraction, so 12.5 and "12.5" give
// the same value. The whole text must be a number with a decimal point: "12,5" and "12.5 g" give
// 0.0, not a partial 12 or 12.5.
TEST(FoodRead, RealNumbersFromTheirTextForm)
{
    struct Case {
        const char *value; // JSON text, or nullptr for an absent key
        double expected;
    } cases[] = {
        {"\"12.5\"", 12.5},
        {"12.5", 12.5},
        {"12", 12.0},
        {"\"12\"", 12.0},
        {"\"-0.25\"", -0.25},
        {"80.0", 80.0},
        {"\"12,5\"", 0.0},
        {"\"\"", 0.0},
        {"\"abc\"", 0.0},
        {"\"12.5 g\"", 0.0},
        {"true", 0.0},
        {"[1.5]", 0.0},
        {"null", 0.0},
        {nullptr, 0.0},
    };
    const std::pair<const char *, double Food::*> keys[] = {
        {"alimento_grasas_totales", &Food::alimentoGrasasTotales},
        {"alimento_grasas_saturadas", &Food::alimentoGrasasSaturadas},
        {"alimento_proteinas", &Food::alimentoProteinas},
        {"alimento_hidratos_de_carbono", &Food::alimentoHidratosDeCarbono},
        {"alimento_azucares", &Food::alimentoAzucares},
    };
    for (const auto &[key, field] : keys) {
        for (const Case &c : cases) {
            Json object = Json::object();
            // The keys get 1.0, 2.0 and so on in table order. Each field then has a value of its
            // own, and two swapped keys cannot pass.
            double other = 1.0;
            for (const auto &[otherKey, otherField] : keys)
                object[otherKey] = other++;
            // Has to come after the loop that fills all keys, as it replaces or removes the filler
            // of the tested one.
            if (c.value)
                object[key] = Json::parse(c.value);
            else
                object.erase(key);
            const Food food = Food::fromJson(object);
            // The doubles are compared exactly. That works here because the expected values, such
            // as 12.5 and -0.25, have an exact binary form.
            EXPECT_EQ(food.*field, c.expected) << key << " = " << (c.value ? c.value : "<absent>");
            for (const auto &[otherKey, otherField] : keys) {
                if (otherField != field) {
                    EXPECT_EQ(food.*otherField, object[otherKey].get<double>()) << otherKey;
                }
            }
        }
    }
}

// Texts are strict where numbers are lenient: a number, true, a list or an object under a text key
// is a type error. Only null is let through, and it reads as "".
TEST(FoodRead, TextsMustBeStrings)
{
    const std::pair<const char *, QString Food::*> keys[] = {
        {"title", &Food::title},
        {"content", &Food::content},
        {"featured_image", &Food::featuredImage},
        {"alimento_tipo_de_alimento", &Food::alimentoTipoDeAlimento},
        {"alimento_marca", &Food::alimentoMarca},
    };
    Json values = Json::object();
    Json nulls = Json::object();
    for (const auto &[key, field] : keys) {
        // Each value repeats its key, as in "v:title", so a field filled from another key is
        // caught.
        values[key] = std::string("v:") + key;
        nulls[key] = nullptr;
        for (const Json &wrong : {Json(1), Json(true), Json::array(), Json::object()}) {
            // A braced list with one pair of key and value makes an object with that single key,
            // not an array. No other key is needed, since a food has no required ones.
            const Json object{{key, wrong}};
            EXPECT_TRUE(typeErrorAt([&] { Food::fromJson(object); }, key)) << wrong.dump();
        }
    }
    const Food read = Food::fromJson(values);
    const Food unset = Food::fromJson(nulls);
    for (const auto &[key, field] : keys) {
        EXPECT_EQ(read.*field, QString("v:") + key);
        EXPECT_EQ(unset.*field, QString(""));
    }
}

// Numbers given as text are written as numbers: "52" becomes 52. The real fields keep a fraction
// even when whole, as in 80.0, but the whole-number fields must not get one, because 52.0 would be
// read back as 0.
TEST(FoodCache, ExactTextAndRoundTrip)
{
    const Food food = readFood(R"({"id": 7, "title": "Manzana", "content": "Fruta", "featured_image": "https://img/a.jpg",
        "alimento_tipo_de_alimento": "Fruta", "alimento_marca": "", "alimento_calorias": "52",
        "alimento_grasas_totales": "0.2", "alimento_grasas_saturadas": 0, "alimento_proteinas": "12.5",
        "alimento_hidratos_de_carbono": 80.0, "alimento_azucares": "10.333333333333334", "alimento_racion": 150})");
    EXPECT_EQ(food.toJson().dump(),
              R"({"id":7,"title":"Manzana","content":"Fruta","featured_image":"https://img/a.jpg",)"
              R"("alimento_tipo_de_alimento":"Fruta","alimento_marca":"","alimento_calorias":52,)"
              R"("alimento_grasas_totales":0.2,"alimento_grasas_saturadas":0.0,"alimento_proteinas":12.5,)"
              R"("alimento_hidratos_de_carbono":80.0,"alimento_azucares":10.333333333333334,"alimento_racion":150})");
    // Also shows that the long fraction of the sugar value survives: fewer written digits would
    // give another double, and the records would differ.
    EXPECT_EQ(Food::fromJson(Json::parse(food.toJson().dump())), food);

    const Food empty = Food::empty();
    EXPECT_EQ(Food::fromJson(Json::parse(empty.toJson().dump())), empty);
}

TEST(FoodModel, EmptyEntry)
{
    Food first = Food::empty();
    EXPECT_EQ(first.toJson().dump(),
              R"({"id":0,"title":"Food not available","content":"","featured_image":"",)"
              R"("alimento_tipo_de_alimento":"","alimento_marca":"","alimento_calorias":0,)"
              R"("alimento_grasas_totales":0.0,"alimento_grasas_saturadas":0.0,"alimento_proteinas":0.0,)"
              R"("alimento_hidratos_de_carbono":0.0,"alimento_azucares":0.0,"alimento_racion":0})");
    // The entry in first is its own, so the next call must still give the original title.
    first.title = "changed";
    EXPECT_EQ(Food::empty().title, QString("Food not available"));
}

// Doubles the amounts of a clone, as for a larger portion, and checks that the entry it came from
// keeps its values.
TEST(FoodModel, ScalingACloneLeavesTheEntry)
{
    const Food entry = readFood(R"({"id": 7, "title": "Arroz", "alimento_calorias": 350,
        "alimento_proteinas": 7.5, "alimento_azucares": "0.5", "alimento_racion": 80})");
    // The state to compare with at the end. Should this copy share data with entry, a stray change
    // could reach both and go unseen, so two values are also checked by number.
    const Food before = entry;
    Food scaled = entry.clone();
    EXPECT_EQ(scaled, entry);

    // Changes a whole number, two real ones and a text. The text is appended to in place, which
    // would write through to the entry if the two shared a string.
    scaled.alimentoCalorias = scaled.alimentoCalorias * 2;
    scaled.alimentoProteinas *= 2;
    scaled.alimentoAzucares *= 2;
    scaled.title.append(" x2");
    EXPECT_EQ(entry, before);
    EXPECT_EQ(entry.alimentoCalorias, 350);
    EXPECT_EQ(entry.alimentoProteinas, 7.5);
}

} // namespace test_catalogue
