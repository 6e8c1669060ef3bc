// The yardstick: a bare Qt Widgets window with one label.
#include "first_frame_report.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setMinimumSize(300, 600);
    window.setCentralWidget(new QLabel(QStringLiteral("Trevalo")));
    new FirstFrameReport(&window);
    window.show();
    return QApplication::exec();
}
