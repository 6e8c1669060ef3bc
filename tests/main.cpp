#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "support/process_folders.h"
#include "support/thread_check.h"
#include "widget/kit/video_player.h"

#include <cstdio>

// One application object for the whole run: widget tests need it and the
// record tests don't mind it.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // No test needs a display; listing the tests must work without one too.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const trevalo::testing::ProcessFolders folders;
    if (!folders.isValid()) {
        std::fputs("The test process's own folders could not be made\n", stderr);
        return 1;
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        // Each test process has settings and credential-store entries of its own,
        // so parallel tests never see each other's values or the user's.
        QCoreApplication::setOrganizationName(QStringLiteral("TreValoTests"));
        QCoreApplication::setApplicationName(
            folders.uniqueName(QStringLiteral("TreValoTests-%1-").arg(QCoreApplication::applicationPid())));
        QStandardPaths::setTestModeEnabled(true);
        // Players show their still unless a test asks for the web engine.
        trevalo::setWebViewModulePath(QString());
        result = RUN_ALL_TESTS();
    }
    // A thread still running here crashes the process at exit, after every
    // test has passed.
    if (!trevalo::testing::networkThreadsEnded()) {
        std::fputs("A network thread outlived the application object\n", stderr);
        return 1;
    }
    return result;
}
