/*
 * Checks the tables that pair the words kept in stored data with labels in the interface language,
 * along with the lists of date formats and languages. A table is obtained by calling its function,
 * and its labels follow the language loaded at that time, while the keys stay the same. The
 * language is shared by the whole program, so the fixture resets it around each test.
 */
#include "controller/global_functions.h"
#include "controller/global_variables.h"
#include "generated/l10n.h"

#include <gtest/gtest.h>

namespace test_lookup_tables {

using namespace trevalo;

// Resets the messages afterwards as well as before, so a language loaded in one test does not
// reach tests outside this fixture.
class LookupTables : public ::testing::Test {
protected:
    void SetUp() override { intl::resetMessagesForTests(); }
    void TearDown() override { intl::resetMessagesForTests(); }
};

// Keys are compared as lists, so a renamed, added, missing or moved key fails. The order matters
// as much as the words.
TEST_F(LookupTables, StoredValuesAndOrder)
{
    // Holds the function and not a finished table, so the table is built inside the loop, after
    // the fixture has reset the language.
    struct Case {
        const char *name;
        LabelMap (*table)();
        QStringList keys;
    } cases[] = {
        {"unit weight", mapGlobalUnitWeight, {"Metrico", "Imperial"}},
        {"unit height", mapGlobalUnitHeight, {"Metrico", "Imperial"}},
        {"training type", mapGlobalTrainingType,
         {"", QString::fromUtf8("Iniciación"), QString::fromUtf8("Definición"), QString::fromUtf8("Tonificación"),
          QString::fromUtf8("Musculación")}},
        {"diet type", mapGlobalDietype,
         {"", QString::fromUtf8("Iniciación"), QString::fromUtf8("Definición"), "Mantenimiento", "Volumen"}},
        {"goals", mapGlobalUserGoals,
         {QString::fromUtf8("Definición"), QString::fromUtf8("Tonificación"), QString::fromUtf8("Musculación")}},
        {"user level", mapGlobalUserLevel, {"1", "2", "3"}},
        {"exercise level", mapGlobalExerciseLevel, {"1", "2", "3"}},
        {"exercise type", mapGlobalExerciseType, {"Fuerza", "Cardio", "Estiramiento"}},
        {"visibility", mapGlobalVisibilityOptions, {"Cualquiera", "Amigos", "Entrenador", "Nadie"}},
        {"sex", mapGlobalUserGenres, {"Hombre", "Mujer"}},
        {"main muscles", mapGlobalExerciseMainMuscles,
         {"Abdomen", "Antebrazo", QString::fromUtf8("Bíceps"), QString::fromUtf8("Tríceps"), "Cuello", "Hombro",
          "Espalda", "Pecho", "Pierna", "Todos"}},
        {"muscles", mapGlobalExerciseMuscles,
         {"Abdomen", "Oblicuos", "Antebrazo", QString::fromUtf8("Bíceps"), QString::fromUtf8("Tríceps"), "Cuello",
          "Trapecio", "Deltoides", "Pectoral", "Dorsal", "Lumbar", QString::fromUtf8("Glúteo"), "Aductor",
          QString::fromUtf8("Cuádriceps"), "Gemelo", "Todos"}},
        {"equipment", mapGlobalExerciseEquipment,
         {"Ninguno", "Banco Plano", "Banco Inclinable", "Banco Scott", "Fitball", "Mancuernas", "Pesa Rusa",
          "Barra Larga", "Barra Z", "Barra Romana", "Bandas", "Polea", QString::fromUtf8("Máquina"), "Otro"}},
        {"food type", globalMapFoodType,
         {"Todos", "Aceites y Grasas", "Bebidas y Refrescos", "Cereales y Pasta", "Carnes", "Frutas", "Frutos secos",
          "Pescados y Mariscos", QString::fromUtf8("Lácteos y Derivados"), "Legumbres", "Verduras y Hortalizas",
          "Suplementos", "Otros"}},
    };
    for (const Case &c : cases) {
        const LabelMap table = c.table();
        EXPECT_EQ(table.keys(), c.keys) << c.name;
        // Labels need only be present here; their wording depends on the language and is checked
        // in the tests below.
        for (const auto &[key, label] : table.entries())
            EXPECT_FALSE(label.isEmpty()) << c.name << " " << key.toStdString();
    }
}

TEST_F(LookupTables, LabelsFollowTheInterfaceLanguage)
{
    EXPECT_EQ(mapGlobalExerciseEquipment().label("Mancuernas"), "Dumbbells");
    // Only the language code is given; the two other parts of the locale stay unset.
    S::load({"es", std::nullopt, std::nullopt});
    // The first check ties the label to the loaded messages, the second shows that it really left
    // English. Either alone could pass with a table that ignores the language or with messages
    // that never changed.
    EXPECT_EQ(mapGlobalExerciseEquipment().label("Mancuernas"), S::current().exerciseEquipmentDumbbells());
    EXPECT_NE(mapGlobalExerciseEquipment().label("Mancuernas"), "Dumbbells");
    S::load({"en", std::nullopt, std::nullopt});
    EXPECT_EQ(mapGlobalExerciseEquipment().label("Mancuernas"), "Dumbbells");
}

// Trainings and diets show the same label for different stored words, so a label cannot be turned
// back into a key without knowing its table, and a key of one table may be unknown to the other.
TEST_F(LookupTables, SameLabelsStoredUnderDifferentWords)
{
    EXPECT_EQ(mapGlobalTrainingType().label(QString::fromUtf8("Tonificación")), "Toning / Maintenance");
    EXPECT_EQ(mapGlobalDietype().label("Mantenimiento"), "Toning / Maintenance");
    EXPECT_EQ(mapGlobalTrainingType().label(QString::fromUtf8("Musculación")), "Bodybuilding / Volume");
    EXPECT_EQ(mapGlobalDietype().label("Volumen"), "Bodybuilding / Volume");
    EXPECT_FALSE(mapGlobalDietype().contains(QString::fromUtf8("Tonificación")));
    // The empty string is a key of its own, standing for a choice not yet made.
    EXPECT_EQ(mapGlobalTrainingType().label(""), "- Select -");
    // Stretching borrows the equipment table's "Other".
    EXPECT_EQ(mapGlobalExerciseType().label("Estiramiento"), S::current().exerciseEquipmentOther());
    // Keys compare exactly: case and accents count.
    EXPECT_FALSE(mapGlobalExerciseMuscles().contains("biceps"));
    EXPECT_FALSE(mapGlobalExerciseMuscles().contains("Biceps"));
    // Levels are stored as digits in text form, so the key is "2" and not a number.
    EXPECT_EQ(mapGlobalUserLevel().label("2"), "Medium (Experienced)");
}

TEST_F(LookupTables, DateFormatsAndLanguages)
{
    // Three orders of day, month and year, each with a slash and then with a dash.
    EXPECT_EQ(dateFormats(),
              (QStringList{"dd/MM/yyyy", "dd-MM-yyyy", "MM/dd/yyyy", "MM-dd-yyyy", "yyyy/MM/dd", "yyyy-MM-dd"}));
    // Sorted by code, not by the name shown.
    EXPECT_EQ(languageKeys, (QStringList{"ar", "ca", "de", "en", "es", "fr", "hi", "it", "ja", "ko", "nl", "pl", "pt",
                                         "ro", "ru", "sv", "tr", "uk", "zh"}));
}

TEST_F(LookupTables, LanguageNames)
{
    // The language's own name comes first, then the English one in brackets.
    EXPECT_EQ(getLanguageName("es"), QString::fromUtf8("Español (Spanish)"));
    EXPECT_EQ(getLanguageName("uk"), QString::fromUtf8("Українська (Ukrainian)"));
    // An unknown code is returned unchanged. Codes are compared exactly, so "ES" is unknown
    // although "es" is not.
    EXPECT_EQ(getLanguageName("eu"), "eu");
    EXPECT_EQ(getLanguageName("ES"), "ES");
    // Since an unknown code comes back as itself, a result that differs from the code proves that
    // the language has a name. A code added to languageKeys without one fails here.
    for (const QString &code : languageKeys)
        EXPECT_NE(getLanguageName(code), code) << code.toStdString();
}

} // namespace test_lookup_tables
