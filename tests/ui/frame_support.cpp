#include "ui/frame_support.h"

#include "controller/shared_preferences.h"
#include "support/run_task.h"
#include "widget/kit/app_dialog.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace trevalo::testing {

void useTestFolders()
{
    static QTemporaryDir root;
    static const bool ready = [] {
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            qputenv(name, QFile::encodeName(root.path() + u'/' + QString::fromLatin1(name)));
        QStandardPaths::setTestModeEnabled(true);
        return root.isValid();
    }();
    ASSERT_TRUE(ready);
}

void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

ConfirmDialog *waitForQuestion(const QWidget &root, const char *name)
{
    ConfirmDialog *found = nullptr;
    waitUntil([&] {
        for (ConfirmDialog *d : root.findChildren<ConfirmDialog *>(QLatin1String(name)))
            if (d->isVisible())
                found = d;
        return found != nullptr;
    });
    return found;
}

bool waitForNoDialog(const QWidget &root, int timeoutMs)
{
    return waitUntil(
        [&root] {
            for (AppDialog *d : root.findChildren<AppDialog *>())
                if (d->isVisible())
                    return false;
            return true;
        },
        timeoutMs);
}

int RoutedServer::count(const QByteArray &path) const
{
    int n = 0;
    for (const Recorded &request : requests()) {
        const qsizetype query = request.target.indexOf('?');
        if ((query < 0 ? request.target : request.target.left(query)) == path)
            ++n;
    }
    return n;
}

FakePlatform::FakePlatform() : saved_(platform())
{
    platform() = Platform{screens, keepAwake, connectivity, system, process};
}

FakePlatform::~FakePlatform()
{
    platform() = saved_;
}

void clearStoredState()
{
    QSettings settings;
    settings.clear();
    settings.sync();
    UserPreferences preferences;
    runTask(preferences.removeExerciseList());
    runTask(preferences.removeFoodList());
    runTask(preferences.removeToken());
}

} // namespace trevalo::testing
