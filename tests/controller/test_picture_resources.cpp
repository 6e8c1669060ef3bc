/*
 * Checks that the picture paths returned for exercise types and materials lead to images that load
 * from the program's resources. One parameterised test serves both look-ups: each case carries its
 * key, the look-up to call and whether the placeholder is expected. A new key needs just one more
 * case in the matching list.
 */
#include "controller/formatting.h"

#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace test_picture_resources {

using namespace trevalo;

namespace {

struct PictureCase {
    const char *key;
    std::function<QString(const QString &)> lookup;
    bool placeholder = false; // an unknown key gets the placeholder
};

// GoogleTest finds this by argument-dependent look-up, so it has to stay in the namespace of
// PictureCase. It makes failures show the key instead of the raw bytes of the struct.
void PrintTo(const PictureCase &c, std::ostream *os) { *os << c.key; }

class PictureResource : public ::testing::TestWithParam<PictureCase> {};

// Every path the picture look-ups hand out names a picture built into the program.
TEST_P(PictureResource, LoadsFromTheResources)
{
    const PictureCase &c = GetParam();
    // Keys such as "Bíceps" hold non-ASCII letters, so they have to be decoded as UTF-8 to match.
    const QString path = c.lookup(QString::fromUtf8(c.key));
    // Works in both directions: a known key that falls back to the placeholder fails, and so does
    // an unknown key that gets another picture.
    EXPECT_EQ(path == QStringLiteral("assets/no-photo.svg"), c.placeholder) << path.toStdString();
    // The ":/" prefix makes Qt read from the compiled-in resources. The image is null if the path
    // is absent there or if no image plugin can decode its format.
    const QImage image(QStringLiteral(":/") + path);
    EXPECT_FALSE(image.isNull()) << path.toStdString();
}

// These wrappers give both look-ups the one signature that PictureCase stores.
const auto exerciseType = [](const QString &key) { return loadTypeExerciseImage(key); };
const auto material = [](const QString &key) { return loadMaterialImage(key); };

INSTANTIATE_TEST_SUITE_P(
    ExerciseTypes, PictureResource,
    ::testing::Values(PictureCase{"Abdomen", exerciseType}, PictureCase{"Oblicuos", exerciseType},
                      PictureCase{"Antebrazo", exerciseType}, PictureCase{"Bíceps", exerciseType},
                      PictureCase{"Tríceps", exerciseType}, PictureCase{"Cuello", exerciseType},
                      PictureCase{"Trapecio", exerciseType}, PictureCase{"Deltoides", exerciseType},
                      PictureCase{"Hombro", exerciseType}, PictureCase{"Dorsal", exerciseType},
                      PictureCase{"Espalda", exerciseType}, PictureCase{"Lumbar", exerciseType},
                      PictureCase{"Pectoral", exerciseType}, PictureCase{"Pecho", exerciseType},
                      PictureCase{"Pierna", exerciseType}, PictureCase{"Glúteo", exerciseType},
                      PictureCase{"Aductor", exerciseType}, PictureCase{"Cuádriceps", exerciseType},
                      PictureCase{"Gemelo", exerciseType}, PictureCase{"Fuerza", exerciseType},
                      PictureCase{"Cardio", exerciseType}, PictureCase{"Estiramiento", exerciseType},
                      PictureCase{"Todos", exerciseType}, PictureCase{"unknown type", exerciseType, true}));

// As in the list above, the last case is a key the look-up does not know, and it alone expects the
// placeholder.
INSTANTIATE_TEST_SUITE_P(
    Materials, PictureResource,
    ::testing::Values(PictureCase{"Ninguno", material}, PictureCase{"Banco Plano", material},
                      PictureCase{"Banco Inclinable", material}, PictureCase{"Banco Scott", material},
                      PictureCase{"Fitball", material}, PictureCase{"Mancuernas", material},
                      PictureCase{"Pesa Rusa", material}, PictureCase{"Barra Larga", material},
                      PictureCase{"Barra Z", material}, PictureCase{"Barra Romana", material},
                      PictureCase{"Bandas", material}, PictureCase{"Polea", material},
                      PictureCase{"Máquina", material}, PictureCase{"Otro", material},
                      PictureCase{"unknown material", material, true}));

} // namespace

} // namespace test_picture_resources
