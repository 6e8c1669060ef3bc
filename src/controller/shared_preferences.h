#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace trevalo {

// The values kept between runs. Small values live in the program's settings
// file (appConfigPath); the two catalogue caches are files under the
// application data folder, written atomically; the session token lives only
// in the platform's credential store (never in plain text) and is simply not
// kept when no credential store is available or it does not answer.
//
// Make a fresh instance for each use; every operation is asynchronous and
// runs on the user-interface thread.
class UserPreferences {
public:
    UserPreferences() = default;

    QCoro::Task<std::optional<QString>> getPreviousVersion();
    QCoro::Task<void> setPreviousVersion(QString version);

    // A credential store that does not answer within the limit (20 seconds;
    // tests shorten it) counts as none: no session is read or kept.
    static void setStoreAnswerLimit(std::chrono::milliseconds limit);

    QCoro::Task<std::optional<QString>> getToken();
    QCoro::Task<void> setToken(QString token);
    QCoro::Task<void> removeToken();

    QCoro::Task<std::optional<bool>> getThemeApp();
    QCoro::Task<void> setThemeApp(bool isDark);

    QCoro::Task<std::optional<QString>> getLanguage();
    QCoro::Task<void> setLanguage(QString code);

    QCoro::Task<std::optional<QStringList>> getCronoConfig();
    QCoro::Task<void> setCronoConfig(QStringList values);

    QCoro::Task<std::optional<bool>> getVolumeApp();
    QCoro::Task<void> setVolumeApp(bool isOn);

    // Replace globalListExercises / globalListFoods with the cached entries
    // (an empty list when nothing is cached); throw when an entry cannot be read.
    QCoro::Task<void> getExerciseList();
    QCoro::Task<void> getFoodList();
    // Write the current process-wide catalogue; complete when written.
    QCoro::Task<void> setExerciseList();
    QCoro::Task<void> setFoodList();
    QCoro::Task<void> removeExerciseList();
    QCoro::Task<void> removeFoodList();
};

// Carries the preferences an earlier version kept in a file of their own
// (from) into the program's settings file (to): each key the settings file
// lacks, with its value as stored; a key it has keeps its value. The old file
// is removed once all is written; an unreadable one stays as it is, and
// nothing happens when both paths name the same file. True when carried.
bool carryOverPreferences(const QString &from, const QString &to);

// The main window's size and place as QWidget::saveGeometry gives them, in
// the same settings. Read before the window shows and written as it goes, so
// these two do their work at once; empty when nothing is kept.
QByteArray storedWindowGeometry();
void storeWindowGeometry(const QByteArray &geometry);

} // namespace trevalo
