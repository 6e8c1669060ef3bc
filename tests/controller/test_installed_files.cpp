// What an install puts beside the program: where the web engine's module is
// looked for.

#include "widget/kit/video_player.h"

#include <QDir>

#include <gtest/gtest.h>

namespace test_installed_files {

using namespace trevalo;

namespace {

class WebPlayerModuleTest : public ::testing::TestWithParam<const char *> {};

TEST_P(WebPlayerModuleTest, IsLookedForRelativeToTheProgramOnly)
{
    const QString bin = QString::fromUtf8(GetParam());
    const QString prefix = QDir::cleanPath(bin + QStringLiteral("/.."));
    const QStringList candidates = webViewModuleCandidates(bin);
    ASSERT_EQ(candidates.size(), 2) << candidates.join(u' ').toStdString();
    // Where an install puts it: lib/.../trevalo beside bin.
    EXPECT_TRUE(candidates[0].startsWith(prefix + QStringLiteral("/lib"))) << candidates[0].toStdString();
    EXPECT_TRUE(candidates[0].endsWith(QStringLiteral("/trevalo/trevalo_web_player.so"))) << candidates[0].toStdString();
    // Beside the program, as in the build tree.
    EXPECT_EQ(candidates[1], bin + QStringLiteral("/trevalo_web_player.so"));
}

INSTANTIATE_TEST_SUITE_P(Places, WebPlayerModuleTest,
                         ::testing::Values("/usr/bin", "/opt/trevalo-check/bin", "/home/ana/.local/bin",
                                           "/tmp/some build/src"));

} // namespace

} // namespace test_installed_files
