// The program's start exactly as main.cpp does it, reporting its first frame.
#include "first_frame_report.h"
#include "start_app.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The embedded video player's web engine shares OpenGL contexts with
    // the window; this must be said before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TreValo"));
    QApplication::setOrganizationName(QStringLiteral("TreValo"));
    QApplication::setApplicationVersion(QStringLiteral(TREVALO_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(TREVALO_APP_ID));

    const auto frame = trevalo::startProgram();
    new FirstFrameReport(frame.get());
    return QApplication::exec();
}
