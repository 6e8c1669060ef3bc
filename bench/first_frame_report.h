#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>

// How long a program started by the start-up benchmark stays on after a
// moment it reports, before it reports its memory again.
constexpr int kSettleMs = 5000;

// The process's resident memory in KiB, -1 where it cannot be read.
inline long long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// One line for the benchmark: "<what> <resident KiB>[ <more>]".
inline void report(const char *what, const QByteArray &more = {})
{
    std::printf("%s %lld%s%s\n", what, residentKiB(), more.isEmpty() ? "" : " ", more.constData());
    std::fflush(stdout);
}

// Reports "first-frame" once a widget of the window has painted for the
// first time; then ends the program, or calls `then` instead.
class FirstFrameReport : public QObject {
public:
    explicit FirstFrameReport(QWidget *window, std::function<void()> then = {})
        : QObject(window), window_(window), then_(std::move(then))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The first paint of any widget of the window.
        if (event->type() == QEvent::Paint && !reported_ && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == window_) {
            reported_ = true;
            QCoreApplication::instance()->removeEventFilter(this);
            // Report after this paint has been flushed to the window.
            QTimer::singleShot(0, this, [this] {
                report("first-frame");
                if (then_)
                    then_();
                else
                    QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *window_;
    std::function<void()> then_;
    bool reported_ = false;
};
