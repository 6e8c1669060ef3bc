#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace trevalo {

// What the program asks of the desktop, each behind a small interface so that
// tests can hand in fakes. platform() holds the ones in force.

// The visible frames of the screens (without task bars and similar areas),
// the first screen first.
class ScreenService {
public:
    virtual ~ScreenService() = default;
    virtual QList<QRect> availableFrames() const = 0;
};

// Keeps the display from blanking for the rest of the run. Not awaited; a
// desktop without the facility simply has it off.
class KeepAwakeService {
public:
    virtual ~KeepAwakeService() = default;
    virtual void enable() = 0;
};

// Whether a network connection exists; an unknown state counts as connected.
class ConnectivityService {
public:
    virtual ~ConnectivityService() = default;
    virtual QCoro::Task<bool> isConnected() = 0;
};

// The user's desktop preferences, read at start.
class SystemSettingsService {
public:
    virtual ~SystemSettingsService() = default;
    // The first preferred interface language as a BCP 47 tag ("de-DE", "mo").
    virtual QString preferredLanguage() const = 0;
    virtual bool prefersDarkTheme() const = 0;
};

// Ends the program with an exit code once control is back in the event loop.
class ProcessService {
public:
    virtual ~ProcessService() = default;
    virtual void exit(int code) = 0;
};

struct Platform {
    std::shared_ptr<ScreenService> screens;
    std::shared_ptr<KeepAwakeService> keepAwake;
    std::shared_ptr<ConnectivityService> connectivity;
    std::shared_ptr<SystemSettingsService> systemSettings;
    std::shared_ptr<ProcessService> process;
};

// The real Linux forms: Qt's screen list, the org.freedesktop.ScreenSaver
// inhibit call on the session bus, QNetworkInformation, the system locale and
// palette, and QCoreApplication::exit.
Platform linuxPlatform();

// The services in force; the Linux forms until a test replaces them. Made on
// first use, which must come before the program sets a palette of its own
// (the system's brightness is read from the palette the desktop gave).
Platform &platform();

} // namespace trevalo
