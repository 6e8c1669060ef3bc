#pragma once

#include "controller/app_config.h"
#include "controller/platform.h"
#include "model/json.h"
#include "support/recording_server.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHttpServerRequest>
#include <QKeyEvent>
#include <QList>
#include <QMouseEvent>
#include <QRect>
#include <QString>
#include <QWheelEvent>
#include <QWidget>

#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

namespace trevalo {
class ConfirmDialog;
}

namespace trevalo::testing {

// Points HOME and the XDG folders of this test process at a temporary folder
// before anything reads them, so no test touches the user's own files.
void useTestFolders();

// Waits until a question of that name shows below `root`: the last one
// found, or null when none shows in time.
ConfirmDialog *waitForQuestion(const QWidget &root, const char *name);
// Waits until no app dialog below `root` shows.
bool waitForNoDialog(const QWidget &root, int timeoutMs = 20000);

// Types the text key by key, as the user would.
inline void typeInto(QWidget *field, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
}

// A press and release of the left button at the widget's centre.
inline void tap(QWidget *widget)
{
    const QPointF at = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// One notch of the wheel (down when negative) at the widget's centre,
// delivered as Qt delivers one from the system: to the widget under the
// pointer, then to each parent in turn while the one before left it
// unaccepted, up to the window. Returns the widget that took it, or null.
inline QWidget *turnWheel(QWidget *target, int notches)
{
    const QPointF at = QRectF(target->rect()).center();
    const QPointF global = target->mapToGlobal(at);
    for (QWidget *w = target; w; w = w->parentWidget()) {
        const QPointF local = w->mapFromGlobal(global);
        QWheelEvent event(local, global, QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &event);
        if (event.isAccepted())
            return w;
        if (w->isWindow() || w->testAttribute(Qt::WA_NoMousePropagation))
            break;
    }
    return nullptr;
}

// Answers each request by its path (the query aside) with the reply set for
// that path, 404 for any other; records every request like RecordingServer.
class RoutedServer : public RecordingServer {
public:
    RoutedServer() { setDefaultReply(CannedReply{404, "{}"}); }

    void route(const QByteArray &path, CannedReply canned) { routes_[path] = std::move(canned); }
    void route(const QByteArray &path, int status, QByteArray body) { route(path, CannedReply{status, std::move(body)}); }
    // How many requests asked for this path.
    int count(const QByteArray &path) const;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        if (const auto it = routes_.find(request.url().path().toUtf8()); it != routes_.end())
            reply(it->second);
        return RecordingServer::handleRequest(request, socket);
    }

private:
    std::map<QByteArray, CannedReply> routes_;
};

class FakeScreens final : public ScreenService {
public:
    QList<QRect> frames;
    QList<QRect> availableFrames() const override { return frames; }
};

class CountingKeepAwake final : public KeepAwakeService {
public:
    int enabled = 0;
    void enable() override { ++enabled; }
};

class FakeConnectivity final : public ConnectivityService {
public:
    bool connected = true;
    bool fails = false;
    QCoro::Task<bool> isConnected() override
    {
        if (fails)
            throw std::runtime_error("connectivity state unreadable");
        co_return connected;
    }
};

class FakeSystemSettings final : public SystemSettingsService {
public:
    QString language = QStringLiteral("en-US");
    bool dark = false;
    QString preferredLanguage() const override { return language; }
    bool prefersDarkTheme() const override { return dark; }
};

class RecordingProcess final : public ProcessService {
public:
    std::vector<int> exitCodes;
    void exit(int code) override { exitCodes.push_back(code); }
};

// Fakes for every platform service, installed while the object lives.
class FakePlatform {
public:
    FakePlatform();
    ~FakePlatform();

    std::shared_ptr<FakeScreens> screens = std::make_shared<FakeScreens>();
    std::shared_ptr<CountingKeepAwake> keepAwake = std::make_shared<CountingKeepAwake>();
    std::shared_ptr<FakeConnectivity> connectivity = std::make_shared<FakeConnectivity>();
    std::shared_ptr<FakeSystemSettings> system = std::make_shared<FakeSystemSettings>();
    std::shared_ptr<RecordingProcess> process = std::make_shared<RecordingProcess>();

private:
    Platform saved_;
};

// Forgets every stored preference, cache and session token of this process.
void clearStoredState();

// The app pointed at a test backend (and the translation route beside it),
// with English messages, an identity translator, nothing stored and no one
// signed in; put back as it was when it goes.
class TestBackendScope {
public:
    explicit TestBackendScope(const QString &baseUrl);
    ~TestBackendScope();
    TestBackendScope(const TestBackendScope &) = delete;
    TestBackendScope &operator=(const TestBackendScope &) = delete;

private:
    AppConfig saved_;
};

// A user record with every profile field the set-up check asks for.
Json completeUser(const QString &name, bool trainer = false);

} // namespace trevalo::testing
