/*
 * Turns a status reply into an AppServerStatus with all five fields set: an absent value becomes
 * empty text, 0 or false, so a reply without a status reads as 0.
 */
#include "model/app_server_status.h"

#include "model/json_read.h"

namespace trevalo {

using namespace jsonread;

AppServerStatus AppServerStatus::fromJson(const Json &object)
{
    requireObject(object);
    return AppServerStatus{
        .version = optString(object, "version").value_or(QString("")),
        .status = optInt(object, "status").value_or(0),
        .isAdmin = optBool(object, "isAdmin").value_or(false),
        .exerciseCount = optInt(object, "exercise_count").value_or(0),
        .foodCount = optInt(object, "food_count").value_or(0),
    };
}

} // namespace trevalo
