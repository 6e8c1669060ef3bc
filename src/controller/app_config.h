#pragma once

#include <QString>

namespace trevalo {

// Settings of the program, read from trevalo.conf in the user's
// configuration folder; every value has a default that points at the local
// stand-in backend.
struct AppConfig {
    QString backendBaseUrl;
    QString translationServiceUrl;
};

// Read once on first use.
const AppConfig &appConfig();
// Replaces the settings for the rest of the run (tests point it at their own server).
void setAppConfig(AppConfig config);
// The backend base URL, without a trailing "/".
QString backendBaseUrl();

} // namespace trevalo
