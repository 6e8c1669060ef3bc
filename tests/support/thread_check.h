#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QThread>

namespace trevalo::testing {

// Names of this process's threads that are called `name` (as the kernel
// keeps it: at most 15 characters).
inline QStringList threadsNamed(const QByteArray &name)
{
    QStringList found;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name.left(15))
            found << task;
    }
    return found;
}

// Once the application object is gone no network thread may run on: its
// event loop would deliver into a destroyed application. A thread that has
// just finished may take a moment to leave the process list.
inline bool networkThreadsEnded(int waitMs = 2000)
{
    QElapsedTimer clock;
    clock.start();
    while (!threadsNamed("QNetworkAccessManager thread").isEmpty()) {
        if (clock.elapsed() > waitMs)
            return false;
        QThread::msleep(5);
    }
    return true;
}

} // namespace trevalo::testing
