#pragma once

#include <QString>
#include <QStringList>

namespace trevalo {

// Settings of the program, read from TreValo/trevalo.conf in the user's
// configuration folder ($XDG_CONFIG_HOME, else ~/.config); every value has a
// default that points at the local stand-in backend.
struct AppConfig {
    QString backendBaseUrl;
    QString translationServiceUrl;

    // The service's support contacts and social accounts.
    QString supportMailAddress = QStringLiteral("soporte@trevalo.es");
    QString supportWhatsappPhone = QStringLiteral("+34600000000");
    QString supportTelegramHandle = QStringLiteral("trevalo_soporte");
    QString communityTelegramHandle = QStringLiteral("trevalo_comunidad");
    QString instagramPageUrl = QStringLiteral("https://www.instagram.com/trevalo.app");
    QString facebookPageUrl = QStringLiteral("https://www.facebook.com/trevalo.app");
    QString tiktokAccountUrl = QStringLiteral("https://www.tiktok.com/@trevalo.app");
    QString xAccountUrl = QStringLiteral("https://x.com/trevalo_app");
    QString youtubeChannelUrl = QStringLiteral("https://www.youtube.com/@trevalo.app");
    // The terms and conditions a new user accepts.
    QString termsAndConditionsUrl = QStringLiteral("https://trevalo.es/terminos-y-condiciones");
    // The service's web site and its privacy policy.
    QString webSiteUrl = QStringLiteral("https://trevalo.es");
    QString privacyPolicyUrl = QStringLiteral("https://trevalo.es/politica-de-privacidad");
    // The app's store pages, named in the download message.
    QString androidStoreUrl = QStringLiteral("https://play.google.com/store/apps/details?id=com.trevalo.app");
    QString iosStoreUrl = QStringLiteral("https://apps.apple.com/app/trevalo/id6450000000");
    // Where the embedded video player comes from, up to the video id.
    QString videoEmbedBaseUrl = QStringLiteral("https://www.youtube.com/embed/");
    // The video of the training editor's tutorial; none when empty.
    QString trainingTutorialVideoId;
    // The videos of the diet and check editors' tutorials; none when empty.
    QString dietTutorialVideoId;
    QString checkTutorialVideoId;
    // The seven example poses of the check photos (checkExamplePhoto1..7),
    // by default under the backend's uploads.
    QStringList checkExamplePhotos;
};

// Where the settings file is: <configuration folder>/<organisation>/<application
// in lower case>.conf, for the program <configuration folder>/TreValo/trevalo.conf.
// The program keeps its preferences in the same file.
QString appConfigPath();
// Reads the settings file afresh; a missing file or key gives the default.
AppConfig readAppConfig();
// Read once on first use.
const AppConfig &appConfig();
// Replaces the settings for the rest of the run (tests point it at their own server).
void setAppConfig(AppConfig config);
// The backend base URL, without a trailing "/".
QString backendBaseUrl();

} // namespace trevalo
