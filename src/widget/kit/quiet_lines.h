#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace trevalo {

// While it lives, the log leaves out messages that are exactly one of the
// given lines and passes every other one on to the handler before it: for
// lines a library prints that are harmless here but would read as faults.
// Instances nest; they are made and destroyed on one thread.
class QuietLines {
public:
    explicit QuietLines(QStringList lines)
    {
        QMutexLocker lock(&state().mutex);
        outer_ = state().lines;
        state().lines += lines;
        previous_ = qInstallMessageHandler(&QuietLines::handle);
        // The first instance remembers where the rest goes.
        if (previous_ != &QuietLines::handle)
            state().next = previous_;
    }
    ~QuietLines()
    {
        QMutexLocker lock(&state().mutex);
        state().lines = outer_;
        qInstallMessageHandler(previous_);
    }
    QuietLines(const QuietLines &) = delete;
    QuietLines &operator=(const QuietLines &) = delete;

private:
    struct State {
        QMutex mutex;
        QStringList lines;
        QtMessageHandler next = nullptr;
    };
    static State &state()
    {
        static State s;
        return s;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        QtMessageHandler next = nullptr;
        {
            QMutexLocker lock(&state().mutex);
            if (state().lines.contains(message))
                return;
            next = state().next;
        }
        // Qt hands out its default handler as the previous one, never null.
        if (next)
            next(type, context, message);
    }

    QtMessageHandler previous_ = nullptr;
    QStringList outer_;
};

} // namespace trevalo
