/*
 * Gives UI tests a clean, repeatable process state and ways to wait on what a frame shows. The two
 * scope objects, one for platform services and one for the backend, each save a global while being
 * constructed and put it back when destroyed, so scopes of the same kind must end in reverse
 * order. Test folders have to be set up before anything resolves a storage path, since the backend
 * scope wipes stored settings and preferences. The dialog waits poll the widget tree until a
 * condition holds or time runs out.
 */
#include "ui/frame_support.h"

#include "controller/global_functions.h"
#include "controller/global_variables.h"
#include "controller/shared_preferences.h"
#include "generated/intl/messages_all.h"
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
    // The static initialiser runs once per process, so later calls only repeat the assertion.
    static const bool ready = [] {
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            qputenv(name, QFile::encodeName(root.path() + u'/' + QString::fromLatin1(name)));
        QStandardPaths::setTestModeEnabled(true);
        return root.isValid();
    }();
    ASSERT_TRUE(ready);
}

ConfirmDialog *waitForQuestion(const QWidget &root, const char *name)
{
    // Stays null if time runs out, so callers must check it; with several visible matches the last
    // one listed wins.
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
    // Succeeds at once if no dialog has opened yet, so wait for the expected one first.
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
        // The query is cut off before an exact comparison: "/a?p=2" counts for "/a", "/a/b" does
        // not.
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
    QSettings settings(appConfigPath(), QSettings::IniFormat);
    settings.clear();
    // Writes the cleared settings now; the destructor would do so only after the removals below.
    settings.sync();
    UserPreferences preferences;
    runTask(preferences.removeExerciseList());
    runTask(preferences.removeFoodList());
    runTask(preferences.removeToken());
}

TestBackendScope::TestBackendScope(const QString &baseUrl) : saved_(appConfig())
{
    setAppConfig(AppConfig{baseUrl, baseUrl + QStringLiteral("/translate")});
    setTranslator(std::make_unique<IdentityTranslator>());
    intl::resetMessagesForTests();
    clearStoredState();
    globalToken.clear();
    globalCurrentUser = User();
}

TestBackendScope::~TestBackendScope()
{
    // Only the config was saved, so the translator is dropped, not restored.
    setTranslator(nullptr);
    setAppConfig(saved_);
    intl::resetMessagesForTests();
}

Json completeUser(const QString &name, bool trainer)
{
    return Json{{"user_username", name.toStdString()},
                {"user_email", "x@example.org"},
                {"user_birthdate", "1990-01-01"},
                {"user_sex", "F"},
                {"user_height", "170"},
                {"user_weight", "60"},
                {"user_body", "meso"},
                {"user_goal_weight", "58"},
                {"user_goals", "fit"},
                {"user_training_level", "1"},
                {"user_visibility_training", "public"},
                {"user_visibility_diets", "public"},
                {"user_visibility_checks", "public"},
                {"user_equipment", Json::array({"none"})},
                {"user_suscription", trainer ? "PRO" : "FREE"},
                {"user_trainings_count", 3},
                {"user_diets_count", 2}};
}

} // namespace trevalo::testing
