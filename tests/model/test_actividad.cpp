/*
 * Checks how JSON objects turn into Actividad, Inscripcion and AppServerStatus records: which
 * values are accepted, what absent or null keys become, and which error arises at which key path.
 * Two tables, kTexts and kNumbers, tie JSON keys to Actividad members, so the default, number
 * format and wrong type tests can loop over them. The full-object test names its members one by
 * one instead, which also catches a table row pointing at the wrong member. Tests share only these
 * constant tables, so they can run in any order.
 */
#include "model/actividad.h"
#include "model/app_server_status.h"

#include "record_test_support.h"

#include <array>

namespace test_actividad {

using namespace trevalo;
using trevalo::test::failsAt;
using trevalo::test::json;
using trevalo::test::typeErrorAt;

namespace {

// Pairs a JSON key with a pointer to the QString member it fills; a.*t.field then reads that
// member from a given record.
struct TextKey {
    const char *key;
    QString Actividad::*field;
};

// The array size must match the rows. With a larger size the spare rows would hold a null key and
// a null member pointer, which the loops would then use; with a smaller one the code doesn't
// compile.
const std::array<TextKey, 9> kTexts{{
    {"fecha_creacion", &Actividad::fechaCreacion},
    {"author_username", &Actividad::authorUsername},
    {"avatar_author", &Actividad::avatarAuthor},
    {"nombre_actividad", &Actividad::nombreActividad},
    {"descripcion", &Actividad::descripcion},
    {"ubicacion", &Actividad::ubicacion},
    {"fecha", &Actividad::fecha},
    {"hora_inicio", &Actividad::horaInicio},
    {"hora_fin", &Actividad::horaFin},
}};

struct NumberKey {
    const char *key;
    qint64 Actividad::*field;
};

// These members are integers in the record but arrive as JSON strings, such as "15", so a bare
// JSON number under one of these keys is a type error.
const std::array<NumberKey, 4> kNumbers{{
    {"id_actividad", &Actividad::idActividad},
    {"activo", &Actividad::activo},
    {"aforo", &Actividad::aforo},
    {"antelacion", &Actividad::antelacion},
}};

} // namespace

TEST(ActividadRead, EmptyObjectGivesZerosAndEmptyTexts)
{
    for (const char *text : {"{}", R"({"inscripciones": null})"}) {
        const Actividad a = Actividad::fromJson(json(text));
        for (const NumberKey &number : kNumbers)
            EXPECT_EQ(a.*number.field, 0) << number.key;
        // QString's == treats a null string and an empty one as equal, so this accepts either.
        for (const TextKey &t : kTexts)
            EXPECT_EQ(a.*t.field, QString("")) << t.key;
        EXPECT_TRUE(a.usuariosInscritos.isEmpty());
        EXPECT_TRUE(a.inscripciones.empty());
    }

    // A null must read the same as a missing key. The sign-up list is in neither table, which is
    // why its null case is covered by the loop above.
    Json nulls = Json::object();
    for (const TextKey &t : kTexts)
        nulls[t.key] = nullptr;
    for (const NumberKey &number : kNumbers)
        nulls[number.key] = nullptr;
    EXPECT_EQ(Actividad::fromJson(nulls), Actividad::fromJson(json("{}")));
}

TEST(ActividadRead, FullObjectWithSignUpsInOrder)
{
    // The sign-ups are deliberately uneven: one is cancelled, only the first has a date and the
    // last has no username, so order and defaults are checked together.
    const Actividad a = Actividad::fromJson(json(R"({
        "id_actividad": "15", "fecha_creacion": "2023-04-01 10:00:00", "activo": "1",
        "author_username": "coach", "avatar_author": "https://img/coach.png",
        "nombre_actividad": "Spinning", "descripcion": "Bring water", "ubicacion": "Sala 2",
        "fecha": "2023-04-10", "hora_inicio": "18:00", "hora_fin": "19:00",
        "aforo": "20", "antelacion": "-2",
        "inscripciones": [
            {"username": "luis", "estado": "Cancelado", "fecha_creacion": "2023-04-02"},
            {"username": "ana", "estado": "Pagado"},
            {"estado": "Apuntado"}
        ]
    })"));
    EXPECT_EQ(a.idActividad, 15);
    EXPECT_EQ(a.fechaCreacion, QString("2023-04-01 10:00:00"));
    EXPECT_EQ(a.activo, 1);
    EXPECT_EQ(a.authorUsername, QString("coach"));
    EXPECT_EQ(a.avatarAuthor, QString("https://img/coach.png"));
    EXPECT_EQ(a.nombreActividad, QString("Spinning"));
    EXPECT_EQ(a.descripcion, QString("Bring water"));
    EXPECT_EQ(a.ubicacion, QString("Sala 2"));
    EXPECT_EQ(a.fecha, QString("2023-04-10"));
    EXPECT_EQ(a.horaInicio, QString("18:00"));
    EXPECT_EQ(a.horaFin, QString("19:00"));
    EXPECT_EQ(a.aforo, 20);
    EXPECT_EQ(a.antelacion, -2);

    // Every sign-up counts, a cancelled one too; one without a name gives "".
    EXPECT_EQ(a.usuariosInscritos, (QStringList{"luis", "ana", ""}));
    // The expected sign-ups carry only username and estado, although the first input also has a
    // date. The parentheses around the vector keep the preprocessor from splitting its commas into
    // extra macro arguments.
    EXPECT_EQ(a.inscripciones, (std::vector<Inscripcion>{
                                   {.username = "luis", .estado = "Cancelado"},
                                   {.username = "ana", .estado = "Pagado"},
                                   {.username = "", .estado = "Apuntado"},
                               }));
}

TEST(ActividadRead, NumbersAreDecimalTexts)
{
    struct Case {
        const char *value;
        // Holding the number in an optional keeps a valid 0 apart from a rejected text: "0"
        // expects 0, while "" expects an error rather than a default.
        std::optional<qint64> expected; // unset: a format error
    } cases[] = {
        {"0", 0},
        {"25", 25},
        {"-3", -3},
        {"+7", 7},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"2.5", std::nullopt},
        {"20.0", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"0x10", std::nullopt},
    };
    // Each number key meets each text, so a key read by a laxer rule shows up. A leading sign is
    // accepted, but spaces, fractions and hex are not: "+7" gives 7, while "20.0" fails even
    // though its value is whole.
    for (const NumberKey &number : kNumbers) {
        for (const Case &c : cases) {
            const Json object{{number.key, c.value}};
            if (c.expected) {
                EXPECT_EQ(Actividad::fromJson(object).*number.field, *c.expected) << object.dump();
            } else {
                // The value is a string, so its type is right and only its content is wrong; hence
                // JsonFormatError here, not the JsonTypeError used for bare numbers.
                EXPECT_TRUE(failsAt<JsonFormatError>([&] { Actividad::fromJson(object); }, number.key))
                    << object.dump();
            }
        }
    }
}

TEST(ActividadRead, WrongTypesFail)
{
    // Paths join member names with dots and give list positions from zero. In [{}, {"username":
    // 5}] the empty first entry is valid, so the failure is reported at inscripciones[1].username.
    struct Case {
        const char *json;
        const char *path;
    } cases[] = {
        {R"({"id_actividad": 15})", "id_actividad"},
        {R"({"aforo": 20.0})", "aforo"},
        {R"({"activo": true})", "activo"},
        {R"({"inscripciones": {}})", "inscripciones"},
        {R"({"inscripciones": "ana"})", "inscripciones"},
        {R"({"inscripciones": [{}, "ana"]})", "inscripciones[1]"},
        {R"({"inscripciones": [{}, {"username": 5}]})", "inscripciones[1].username"},
        {R"({"inscripciones": [{"estado": 1}]})", "inscripciones[0].estado"},
        {R"({"inscripciones": [{"username": "ana", "fecha_creacion": 20230402}]})", "inscripciones[0].fecha_creacion"},
    };
    for (const Case &c : cases) {
        // Parsing stays outside the lambda, so the checked call covers only the conversion to a
        // record.
        const Json object = json(c.json);
        EXPECT_TRUE(typeErrorAt([&] { Actividad::fromJson(object); }, c.path)) << c.json;
    }
    for (const TextKey &t : kTexts) {
        const Json object{{t.key, 1}};
        EXPECT_TRUE(typeErrorAt([&] { Actividad::fromJson(object); }, t.key));
    }
}

TEST(InscripcionRead, FieldsAndDefaults)
{
    struct Case {
        const char *json;
        const char *username;
        const char *estado;
    } cases[] = {
        {R"({"username": "ana", "estado": "Apuntado"})", "ana", "Apuntado"},
        {R"({"username": "ana", "estado": "Pagado", "fecha_creacion": "2023-04-02", "x": 1})", "ana", "Pagado"},
        {R"({})", "", ""},
        {R"({"username": null, "estado": null, "fecha_creacion": null})", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Inscripcion::fromJson(json(c.json)), (Inscripcion{.username = c.username, .estado = c.estado}))
            << c.json;
    }
    // The date has no place in the expected records above, yet its type is still checked: an
    // object under that key fails.
    EXPECT_TRUE(typeErrorAt([] { Inscripcion::fromJson(json(R"({"fecha_creacion": {}})")); }, "fecha_creacion"));
}

TEST(AppServerStatusRead, DefaultsAndValues)
{
    // A default-constructed status leaves its fields unset, whereas reading even "{}" sets them to
    // "", 0 or false, as the cases below expect.
    const AppServerStatus bare;
    EXPECT_EQ(bare.version, std::nullopt);
    EXPECT_EQ(bare.status, std::nullopt);
    EXPECT_EQ(bare.isAdmin, std::nullopt);
    EXPECT_EQ(bare.exerciseCount, std::nullopt);
    EXPECT_EQ(bare.foodCount, std::nullopt);

    struct Case {
        const char *json;
        AppServerStatus expected;
    } cases[] = {
        {"{}", {.version = "", .status = 0, .isAdmin = false, .exerciseCount = 0, .foodCount = 0}},
        {R"({"version": null, "status": null, "isAdmin": null, "exercise_count": null, "food_count": null})",
         {.version = "", .status = 0, .isAdmin = false, .exerciseCount = 0, .foodCount = 0}},
        {R"({"status": 1})", {.version = "", .status = 1, .isAdmin = false, .exerciseCount = 0, .foodCount = 0}},
        {R"({"version": "1.4.2", "status": 0, "isAdmin": true, "exercise_count": 812, "food_count": 1530, "x": "y"})",
         {.version = "1.4.2", .status = 0, .isAdmin = true, .exerciseCount = 812, .foodCount = 1530}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AppServerStatus::fromJson(json(c.json)), c.expected) << c.json;
}

TEST(AppServerStatusRead, WrongTypesFail)
{
    // Unlike Actividad, this record takes its numbers as JSON integers: "1" as a string fails, and
    // so does 1.0. Booleans are equally strict, so 1 doesn't stand for true.
    struct Case {
        const char *json;
        const char *path;
    } cases[] = {
        {R"({"version": 1.4})", "version"},
        {R"({"status": "1"})", "status"},
        {R"({"status": 1.0})", "status"},
        {R"({"isAdmin": 1})", "isAdmin"},
        {R"({"isAdmin": "true"})", "isAdmin"},
        {R"({"exercise_count": "812"})", "exercise_count"},
        {R"({"food_count": []})", "food_count"},
    };
    for (const Case &c : cases) {
        const Json object = json(c.json);
        EXPECT_TRUE(typeErrorAt([&] { AppServerStatus::fromJson(object); }, c.path)) << c.json;
    }
}

} // namespace test_actividad
