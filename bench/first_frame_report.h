#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>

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

// Prints "first-frame <resident kB>" once a widget of the window has painted
// for the first time, then ends the program. The startup benchmark reads the line.
class FirstFrameReport : public QObject {
public:
    explicit FirstFrameReport(QWidget *window) : QObject(window), window_(window)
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
            // Report after this paint has been flushed to the window.
            QTimer::singleShot(0, [] {
                std::printf("first-frame %lld\n", residentKiB());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *window_;
    bool reported_ = false;
};
