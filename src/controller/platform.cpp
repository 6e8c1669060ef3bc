/*
 * Backs the desktop service interfaces with Qt and D-Bus and hands them out as one shared set.
 * linuxPlatform() builds new service objects on each call, while platform() keeps a single set in
 * a static and returns it by reference, so a replaced member is seen by later callers. The palette
 * is read while the set is being built; the other services query Qt or the session bus when they
 * are called.
 */
#include "controller/platform.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QLocale>
#include <QLoggingCategory>
#include <QNetworkInformation>
#include <QPalette>
#include <QScreen>

namespace trevalo {

namespace {

Q_LOGGING_CATEGORY(lcPlatform, "trevalo.platform", QtInfoMsg)

class QtScreens final : public ScreenService {
public:
    QList<QRect> availableFrames() const override
    {
        // Qt lists the primary screen first.
        QList<QRect> frames;
        for (const QScreen *screen : QGuiApplication::screens())
            frames.append(screen->availableGeometry());
        return frames;
    }
};

// The freedesktop screensaver service keeps an inhibition until it is
// released or the asking connection closes, so one call covers the run.
class ScreenSaverInhibit final : public KeepAwakeService {
public:
    void enable() override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            qCDebug(lcPlatform) << "No session bus; the display may blank";
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
            QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("Inhibit"));
        call << QCoreApplication::applicationName() << QStringLiteral("Training in progress");
        // The application object is the parent, so the watcher outlives this function and enable()
        // returns without waiting for the answer. The handler uses deleteLater() because it runs
        // inside the watcher's own signal, where a direct delete would destroy the sender.
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [](QDBusPendingCallWatcher *done) {
            // The answer is a uint cookie, which is not stored: the inhibition is left to end with
            // the bus connection. A refusal only leaves a debug line.
            const QDBusPendingReply<uint> reply = *done;
            if (reply.isError())
                qCDebug(lcPlatform) << "Keep-awake request refused:" << reply.error().message();
            done->deleteLater();
        });
    }
};

class NetworkInformationConnectivity final : public ConnectivityService {
public:
    QCoro::Task<bool> isConnected() override
    {
        // The static remembers the first result for the whole process, so a failed load is not
        // tried again and later calls keep answering true.
        static const bool loaded = QNetworkInformation::loadDefaultBackend();
        QNetworkInformation *info = loaded ? QNetworkInformation::instance() : nullptr;
        if (!info)
            co_return true; // nothing to ask: unknown
        // Only Disconnected means offline; Unknown, Local and Site all count as connected.
        co_return info->reachability() != QNetworkInformation::Reachability::Disconnected;
    }
};

// Decides on dark or light once, at construction. Lightness runs from 0 to 255, so a window colour
// of 127 is dark and one of 128 is light; a later palette change has no effect.
class DesktopSettings final : public SystemSettingsService {
public:
    // The palette is the desktop's only until the program sets its own theme.
    DesktopSettings() : dark_(QGuiApplication::palette().color(QPalette::Window).lightness() < 128) {}

    QString preferredLanguage() const override
    {
        const QLocale system = QLocale::system();
        const QStringList languages = system.uiLanguages();
        // The list is in order of preference, so its first entry wins; the locale's name stands in
        // only for an empty list.
        return languages.isEmpty() ? system.name() : languages.first();
    }

    bool prefersDarkTheme() const override { return dark_; }

private:
    bool dark_;
};

class ApplicationExit final : public ProcessService {
public:
    void exit(int code) override { QCoreApplication::exit(code); }
};

} // namespace

Platform linuxPlatform()
{
    return Platform{
        .screens = std::make_shared<QtScreens>(),
        .keepAwake = std::make_shared<ScreenSaverInhibit>(),
        .connectivity = std::make_shared<NetworkInformationConnectivity>(),
        .systemSettings = std::make_shared<DesktopSettings>(),
        .process = std::make_shared<ApplicationExit>(),
    };
}

Platform &platform()
{
    static Platform services = linuxPlatform();
    return services;
}

} // namespace trevalo
