// The program's start exactly as main.cpp does it, reporting its first frame.
// With --signed-in (a kept session, a backend that takes it) it goes on: the
// Today page shown ("today"), kSettleMs later ("today-settled"), a video's
// full page opened and playing ("video-open ... ready|still"), closed and
// settled ("video-closed"), and the window painting again ("usable").
#include "first_frame_report.h"
#include "controller/detached.h"
#include "controller/signal_waiter.h"
#include "page/home/today_page.h"
#include "routes/navigator.h"
#include "start_app.h"
#include "widget/kit/video_player.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <chrono>

namespace {

using namespace std::chrono_literals;
using trevalo::StartApp;
using trevalo::TodayPage;
using trevalo::YoutubePlayerPage;
using trevalo::YoutubePlayerWidget;
using trevalo::waitFor;

constexpr auto kPoll = 20ms;
constexpr auto kVideoLimit = 30s;
constexpr auto kPlaying = 3s;

bool todayShown(const StartApp &frame)
{
    const QList<TodayPage *> pages = frame.findChildren<TodayPage *>();
    return std::any_of(pages.begin(), pages.end(),
                       [](const TodayPage *page) { return page->isVisible() && page->view() == TodayPage::View::Loaded; });
}

// Waits for the window's next paint after asking for one.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget *window) : window_(window) { qApp->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == window_)
            painted = true;
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *window_;
};

QCoro::Task<> signedInWalk(StartApp *frame)
{
    QPointer<StartApp> guard(frame);
    while (guard && !todayShown(*guard))
        co_await waitFor(kPoll);
    if (!guard)
        co_return;
    report("today");
    co_await waitFor(std::chrono::milliseconds(kSettleMs));
    report("today-settled");

    // A tutorial video on a page of its own, as its full-screen button opens it.
    auto *page = new YoutubePlayerPage(QStringLiteral("dQw4w9WgXcQ"));
    QPointer<YoutubePlayerWidget> player = page->player();
    QPointer<YoutubePlayerPage> opened = page;
    trevalo::startDetached(guard->navigator()->push(page), "Opening the video page");
    QElapsedTimer waited;
    waited.start();
    while (player && !player->isPlayerReady() && player->mode() == YoutubePlayerWidget::Mode::Web &&
           waited.elapsed() < std::chrono::milliseconds(kVideoLimit).count())
        co_await waitFor(kPoll);
    const char *how = player && player->isPlayerReady() ? "ready" : "still";
    co_await waitFor(kPlaying);
    report("video-open", how);

    if (!guard)
        co_return;
    guard->navigator()->pop();
    while (opened)
        co_await waitFor(kPoll);
    co_await waitFor(std::chrono::milliseconds(kSettleMs));
    report("video-closed");

    // Still drawing: a repaint asked for comes.
    if (!guard)
        co_return;
    PaintWatch watch(guard);
    QElapsedTimer repaint;
    repaint.start();
    guard->update();
    while (!watch.painted && repaint.elapsed() < 5000)
        co_await waitFor(1ms);
    report("usable", QByteArray::number(watch.painted ? repaint.elapsed() : -1));
    QCoreApplication::exit(0);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TreValo"));
    QApplication::setOrganizationName(QStringLiteral("TreValo"));
    QApplication::setApplicationVersion(QStringLiteral(TREVALO_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(TREVALO_APP_ID));

    const auto frame = trevalo::startProgram();
    std::function<void()> then;
    if (QCoreApplication::arguments().contains(QStringLiteral("--signed-in")))
        then = [&] { trevalo::startDetached(signedInWalk(frame.get()), "The signed-in walk"); };
    new FirstFrameReport(frame.get(), then);
    return QApplication::exec();
}
