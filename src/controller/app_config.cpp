#include "controller/app_config.h"

#include <QSettings>
#include <QStandardPaths>

namespace trevalo {

namespace {

QString withoutTrailingSlash(QString url)
{
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

AppConfig readConfig()
{
    const QString path =
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/trevalo.conf");
    QSettings file(path, QSettings::IniFormat);
    AppConfig config;
    config.backendBaseUrl =
        withoutTrailingSlash(file.value(QStringLiteral("backendBaseUrl"), QStringLiteral("http://127.0.0.1:8787")).toString());
    config.translationServiceUrl =
        file.value(QStringLiteral("translationServiceUrl"), config.backendBaseUrl + QStringLiteral("/translate"))
            .toString();
    return config;
}

} // namespace

static AppConfig &storedConfig()
{
    static AppConfig config = readConfig();
    return config;
}

const AppConfig &appConfig()
{
    return storedConfig();
}

void setAppConfig(AppConfig config)
{
    storedConfig() = std::move(config);
}

QString backendBaseUrl()
{
    return appConfig().backendBaseUrl;
}

} // namespace trevalo
