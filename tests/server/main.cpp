#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/thread_check.h"

#include <cstdio>

// The client code under test keeps caches and settings in the user's
// folders; here they all point into one throw-away folder.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString path = home.filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(path);
        qputenv(name, QFile::encodeName(path));
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        // Settings and credential-store entries of this process alone.
        QCoreApplication::setOrganizationName(QStringLiteral("TreValoTests"));
        QCoreApplication::setApplicationName(QStringLiteral("TreValoServerTests-%1").arg(QCoreApplication::applicationPid()));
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
