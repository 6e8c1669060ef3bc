#include <QApplication>

#include <gtest/gtest.h>

#include "support/process_folders.h"
#include "support/thread_check.h"

#include <cstdio>

// The client code under test keeps caches and settings in the user's
// folders; here they all point into throw-away folders of this process.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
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
        // Settings and credential-store entries of this process alone.
        QCoreApplication::setOrganizationName(QStringLiteral("TreValoTests"));
        QCoreApplication::setApplicationName(folders.uniqueName(QStringLiteral("TreValoServerTests-%1-").arg(QCoreApplication::applicationPid())));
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
