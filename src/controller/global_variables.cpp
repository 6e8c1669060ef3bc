#include "controller/global_variables.h"

namespace trevalo {

User globalCurrentUser;
QString globalToken;
AppServerStatus globalServerAppStatus;
std::vector<Exercise> globalListExercises;
std::vector<Food> globalListFoods;
bool globalLoadingExercises = false;
bool globalLoadingFoods = false;
QString globalAppVersion;
const QStringList languageKeys{"ar", "ca", "de", "en", "es", "fr", "hi", "it", "ja", "ko",
                               "nl", "pl", "pt", "ro", "ru", "sv", "tr", "uk", "zh"};

QString currentUserName()
{
    return globalCurrentUser.userUsername.value_or(QString());
}

} // namespace trevalo
