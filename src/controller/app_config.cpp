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

} // namespace

QString appConfigPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/TreValo/trevalo.conf");
}

AppConfig readAppConfig()
{
    QSettings file(appConfigPath(), QSettings::IniFormat);
    AppConfig config;
    config.backendBaseUrl =
        withoutTrailingSlash(file.value(QStringLiteral("backendBaseUrl"), QStringLiteral("http://127.0.0.1:8787")).toString());
    config.translationServiceUrl =
        file.value(QStringLiteral("translationServiceUrl"), config.backendBaseUrl + QStringLiteral("/translate"))
            .toString();
    const std::pair<const char *, QString AppConfig::*> links[] = {
        {"supportMailAddress", &AppConfig::supportMailAddress},
        {"supportWhatsappPhone", &AppConfig::supportWhatsappPhone},
        {"supportTelegramHandle", &AppConfig::supportTelegramHandle},
        {"communityTelegramHandle", &AppConfig::communityTelegramHandle},
        {"instagramPageUrl", &AppConfig::instagramPageUrl},
        {"facebookPageUrl", &AppConfig::facebookPageUrl},
        {"tiktokAccountUrl", &AppConfig::tiktokAccountUrl},
        {"xAccountUrl", &AppConfig::xAccountUrl},
        {"youtubeChannelUrl", &AppConfig::youtubeChannelUrl},
        {"termsAndConditionsUrl", &AppConfig::termsAndConditionsUrl},
        {"webSiteUrl", &AppConfig::webSiteUrl},
        {"privacyPolicyUrl", &AppConfig::privacyPolicyUrl},
        {"androidStoreUrl", &AppConfig::androidStoreUrl},
        {"iosStoreUrl", &AppConfig::iosStoreUrl},
        {"trainingTutorialVideoId", &AppConfig::trainingTutorialVideoId},
    };
    for (const auto &[key, field] : links)
        config.*field = file.value(QLatin1String(key), config.*field).toString();
    return config;
}

static AppConfig &storedConfig()
{
    static AppConfig config = readAppConfig();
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
