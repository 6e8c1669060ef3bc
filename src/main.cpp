#include "start_app.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TreValo"));
    QApplication::setOrganizationName(QStringLiteral("TreValo"));
    QApplication::setApplicationVersion(QStringLiteral(TREVALO_VERSION));
    // The installed desktop entry's name, so the desktop matches the window to it.
    QGuiApplication::setDesktopFileName(QStringLiteral(TREVALO_APP_ID));

    const auto frame = trevalo::startProgram();
    return QApplication::exec();
}
