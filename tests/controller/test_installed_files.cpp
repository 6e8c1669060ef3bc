// What an install puts beside the program: where the web engine's and the
// sound modules are looked for, and the icon drawn as the logo is.

#include "controller/sound_player.h"
#include "widget/kit/video_player.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <tuple>

namespace test_installed_files {

using namespace trevalo;

namespace {

// A module the program loads when it first needs it, and where it looks.
struct Module {
    const char *file;
    QStringList (*candidates)(const QString &programDir);
};

const Module kModules[] = {
    {"trevalo_web_player.so", webViewModuleCandidates},
    {"trevalo_sound_player.so", soundModuleCandidates},
};

void PrintTo(const Module &module, std::ostream *out)
{
    *out << module.file;
}

class ModuleTest : public ::testing::TestWithParam<std::tuple<Module, std::string>> {};

TEST_P(ModuleTest, IsLookedForRelativeToTheProgramOnly)
{
    const auto [module, place] = GetParam();
    const QString file = QString::fromUtf8(module.file);
    const QString bin = QString::fromStdString(place);
    const QString prefix = QDir::cleanPath(bin + QStringLiteral("/.."));
    const QStringList candidates = module.candidates(bin);
    ASSERT_EQ(candidates.size(), 2) << candidates.join(u' ').toStdString();
    // Where an install puts it: lib/.../trevalo beside bin.
    EXPECT_TRUE(candidates[0].startsWith(prefix + QStringLiteral("/lib"))) << candidates[0].toStdString();
    EXPECT_TRUE(candidates[0].endsWith(QStringLiteral("/trevalo/") + file)) << candidates[0].toStdString();
    // Beside the program, as in the build tree.
    EXPECT_EQ(candidates[1], bin + u'/' + file);
}

INSTANTIATE_TEST_SUITE_P(Places, ModuleTest,
                         ::testing::Combine(::testing::ValuesIn(kModules),
                                            ::testing::Values(std::string("/usr/bin"), std::string("/opt/trevalo-check/bin"),
                                                              std::string("/home/ana/.local/bin"),
                                                              std::string("/tmp/some build/src"))));

// The scalable icon is the logo: rendered at the logo's size, it shows the
// same picture.
TEST(AppIcon, TheScalableIconDrawsTheLogo)
{
    QSvgRenderer svg(QStringLiteral(TREVALO_APP_ICON_SVG));
    ASSERT_TRUE(svg.isValid());
    const QImage logo = QImage(QStringLiteral(":/assets/logo.png")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(logo.isNull());
    QImage drawn(logo.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter, QRectF(QPointF(0, 0), logo.size()));
    painter.end();
    drawn = drawn.convertToFormat(QImage::Format_ARGB32);

    int differing = 0;
    for (int y = 0; y < logo.height(); ++y) {
        for (int x = 0; x < logo.width(); ++x) {
            const QRgb a = logo.pixel(x, y);
            const QRgb b = drawn.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > 24 || std::abs(qGreen(a) - qGreen(b)) > 24 ||
                std::abs(qBlue(a) - qBlue(b)) > 24 || std::abs(qAlpha(a) - qAlpha(b)) > 24)
                ++differing;
        }
    }
    // Edges may fall a little differently.
    EXPECT_LT(differing, logo.width() * logo.height() / 200);
}

} // namespace

} // namespace test_installed_files
