// The yardstick: a bare Qt Widgets window with one label, placed as the
// client places its window at a first start (its normal size, at most 9/10
// of the first screen, centred, and maximised), so that both paint as many
// pixels. With --settle it stays on after its first frame and reports its
// memory again kSettleMs later.
#include "first_frame_report.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const bool settle = QCoreApplication::arguments().contains(QStringLiteral("--settle"));
    QMainWindow window;
    window.setMinimumSize(300, 600);
    window.setCentralWidget(new QLabel(QStringLiteral("Trevalo")));
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect frame = screen->availableGeometry();
        QRect normal(QPoint(), QSize(1280, 860).boundedTo(frame.size() * 0.9).expandedTo(window.minimumSize()));
        normal.moveCenter(frame.center());
        window.setGeometry(normal);
    }
    window.setWindowState(Qt::WindowMaximized);
    std::function<void()> then;
    if (settle) {
        then = [] {
            QTimer::singleShot(kSettleMs, [] {
                report("settled");
                QCoreApplication::exit(0);
            });
        };
    }
    new FirstFrameReport(&window, then);
    window.show();
    return QApplication::exec();
}
