#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TreValo"));
    QApplication::setOrganizationName(QStringLiteral("TreValo"));
    QApplication::setApplicationVersion(QStringLiteral(TREVALO_VERSION));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("TreValo"));
    window.setMinimumSize(300, 600);
    auto *label = new QLabel(QStringLiteral("TreValo"), &window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.show();
    return QApplication::exec();
}
