#pragma once

#include "model/app_server_status.h"
#include "model/exercise.h"
#include "model/food.h"
#include "model/user.h"

#include <QString>
#include <QStringList>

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
// A catalogue download is running.
extern bool globalLoadingExercises;
extern bool globalLoadingFoods;
// The running application's version.
extern QString globalAppVersion;
// The interface languages, in the order the language choice offers them.
extern const QStringList languageKeys;

// The signed-in user's name, "" when there is none.
QString currentUserName();

} // namespace trevalo
