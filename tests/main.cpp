#include <QApplication>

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
    return RUN_ALL_TESTS();
}
