/*
 * Reads the settings from an INI file and holds one copy of them for the run. readAppConfig builds
 * a fresh copy, storedConfig keeps the first one, appConfig and backendBaseUrl hand it out, and
 * setAppConfig overwrites it. The backend address has to be read first, because the default
 * translation address and example photos are built on it. A later edit of the file does not reach
 * the stored copy by itself.
 */
#include "controller/app_config.h"

#include <QCoreApplication>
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
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
           QCoreApplication::organizationName() + u'/' + QCoreApplication::applicationName().toLower() +
           QStringLiteral(".conf");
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
        {"videoEmbedBaseUrl", &AppConfig::videoEmbedBaseUrl},
        {"trainingTutorialVideoId", &AppConfig::trainingTutorialVideoId},
        {"dietTutorialVideoId", &AppConfig::dietTutorialVideoId},
        {"checkTutorialVideoId", &AppConfig::checkTutorialVideoId},
    };
    // The field's present value serves as the fallback, so a missing key leaves the default from
    // the struct's definition.
    for (const auto &[key, field] : links)
        config.*field = file.value(QLatin1String(key), config.*field).toString();
    // The stand-in backend draws these poses, in this order.
    const char *const poses[] = {"pose-front-double-biceps", "pose-front-spread",    "pose-side-chest",
                                 "pose-back-double-biceps",  "pose-back-lat-spread", "pose-side-triceps",
                                 "pose-front-abs-thigh"};
    for (int place = 1; place <= 7; ++place) {
        // Keys count from 1 and the array from 0: checkExamplePhoto1 falls back to poses[0].
        const QString fallback = config.backendBaseUrl + QStringLiteral("/uploads/catalogue/") +
                                 QLatin1String(poses[place - 1]) + QStringLiteral(".png");
        config.checkExamplePhotos.append(file.value(QStringLiteral("checkExamplePhoto%1").arg(place), fallback).toString());
    }
    return config;
}

static AppConfig &storedConfig()
{
    // The file is read on the first call, even when that call comes from setAppConfig.
    static AppConfig config = readAppConfig();
    return config;
}

const AppConfig &appConfig()
{
    return storedConfig();
}

void setAppConfig(AppConfig config)
{
    // Assigned in place, so references from appConfig stay valid but show the new values.
    storedConfig() = std::move(config);
}

QString backendBaseUrl()
{
    return appConfig().backendBaseUrl;
}

} // namespace trevalo
