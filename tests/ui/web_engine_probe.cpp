// Starts the program as main.cpp does and, once its window has painted,
// prints whether the web engine's libraries are in the process; then makes
// a video player and prints it again.
#include "start_app.h"
#include "widget/kit/video_player.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>

namespace {

bool webEngineMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngine");
}

class AfterFirstPaint final : public QObject {
public:
    explicit AfterFirstPaint(QWidget *window) : window_(window) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !done_ && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == window_) {
            done_ = true;
            QTimer::singleShot(0, [this] {
                std::printf("after-start %d\n", int(webEngineMapped()));
                auto *player = new trevalo::YoutubePlayerWidget(QStringLiteral("dQw4w9WgXcQ"), false);
                std::printf("after-player %d\n", int(webEngineMapped()));
                std::fflush(stdout);
                delete player;
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *window_;
    bool done_ = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TreValo"));
    QApplication::setOrganizationName(QStringLiteral("TreValo"));
    const auto frame = trevalo::startProgram();
    AfterFirstPaint probe(frame.get());
    return QApplication::exec();
}
