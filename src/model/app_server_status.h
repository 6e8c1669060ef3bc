#pragma once

#include "model/json.h"

#include <QString>

#include <optional>

namespace trevalo {

// What the status request reports. Unset only before the first successful
// status request; the reader fills every field.
struct AppServerStatus {
    std::optional<QString> version;
    std::optional<qint64> status; // 0: closed for maintenance
    std::optional<bool> isAdmin;
    std::optional<qint64> exerciseCount;
    std::optional<qint64> foodCount;

    static AppServerStatus fromJson(const Json &object);

    bool operator==(const AppServerStatus &) const = default;
};

} // namespace trevalo
