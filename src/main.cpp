#include "start_app.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TreValo"));
    QApplication::setOrganizationName(QStringLiteral("TreValo"));
    QApplication::setApplicationVersion(QStringLiteral(TREVALO_VERSION));

    const auto frame = trevalo::startProgram();
    return QApplication::exec();
}
