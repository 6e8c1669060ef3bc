#pragma once

#include <QObject>

#include "model/app_server_status.h"
#include "model/exercise.h"
#include "model/food.h"
#include "model/user.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace trevalo {

// State the whole client shares, read in place on the user-interface thread.

// The signed-in user's record; blank (every field unset) when signed out.
extern User globalCurrentUser;
// The session token; empty when signed out.
extern QString globalToken;
// The last status the backend reported; every field unset until then.
extern AppServerStatus globalServerAppStatus;
// The catalogues, in the backend's order.
extern std::vector<Exercise> globalListExercises;
extern std::vector<Food> globalListFoods;
// While a download of a catalogue runs, what its list held before (empty
// otherwise): lookups fall back to these, so pages keep showing the old
// entries until the new ones are in.
extern std::vector<Exercise> globalExercisesBeforeDownload;
extern std::vector<Food> globalFoodsBeforeDownload;
// A catalogue download is running.
extern bool globalLoadingExercises;
extern bool globalLoadingFoods;
// The running application's version.
extern QString globalAppVersion;
// The interface languages, in the order the language choice offers them.
extern const QStringList languageKeys;

// The signed-in user's name, "" when there is none.
QString currentUserName();

// Runs on the user-interface thread once the event loop is next free after
// a catalogue list was replaced (downloaded or restored from the cache):
// pages prepare their copies there rather than when they open.
void setCatalogueReplacedHandler(std::function<void()> handler);
// Schedules that run; calls made before it runs share one.
void catalogueReplaced();

// Tells the open pages that a catalogue list was replaced, right after the
// handler above has run.
class CatalogueEvents : public QObject {
    Q_OBJECT
public:
    // Owned by the application object; null without one.
    static CatalogueEvents *instance();

Q_SIGNALS:
    void replaced();

private:
    using QObject::QObject;
};

// Replaces the signed-in user's record and tells what shows it (the shell's
// menu counts and avatar).
void replaceCurrentUser(User user);

class CurrentUserEvents : public QObject {
    Q_OBJECT
public:
    // Owned by the application object; null without one.
    static CurrentUserEvents *instance();

Q_SIGNALS:
    void replaced();

private:
    using QObject::QObject;
};

} // namespace trevalo

namespace trevalo {

// Stored Spanish values and their labels in the current interface language,
// in the order drop-down lists show them. Built anew at every call.
class LabelMap {
public:
    using Entry = std::pair<QString, QString>;

    LabelMap(std::initializer_list<Entry> entries) : entries_(entries) {}
    explicit LabelMap(std::vector<Entry> entries) : entries_(std::move(entries)) {}

    // The label of a stored value (compared exactly), or none.
    std::optional<QString> label(const QString &stored) const;
    QString labelOr(const QString &stored, const QString &fallback) const { return label(stored).value_or(fallback); }
    bool contains(const QString &stored) const { return label(stored).has_value(); }
    QStringList keys() const;
    const std::vector<Entry> &entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

LabelMap mapGlobalUnitWeight();
LabelMap mapGlobalUnitHeight();
LabelMap mapGlobalTrainingType();
LabelMap mapGlobalDietype();
LabelMap mapGlobalUserGoals();
LabelMap mapGlobalUserLevel();
LabelMap mapGlobalExerciseLevel();
LabelMap mapGlobalExerciseType();
LabelMap mapGlobalVisibilityOptions();
LabelMap mapGlobalUserGenres();
LabelMap mapGlobalExerciseMainMuscles();
LabelMap mapGlobalExerciseMuscles();
LabelMap mapGlobalExerciseEquipment();
LabelMap globalMapFoodType();

// The date patterns a user may choose, in the order offered.
QStringList dateFormats();

} // namespace trevalo
