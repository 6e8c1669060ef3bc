#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

// One application object for the whole run: widget tests need it and the
// record tests don't mind it.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // No test needs a display; listing the tests must work without one too.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Each test process has settings and credential-store entries of its own,
    // so parallel tests never see each other's values or the user's.
    QCoreApplication::setOrganizationName(QStringLiteral("TreValoTests"));
    QCoreApplication::setApplicationName(QStringLiteral("TreValoTests-%1").arg(QCoreApplication::applicationPid()));
    QStandardPaths::setTestModeEnabled(true);
    return RUN_ALL_TESTS();
}
