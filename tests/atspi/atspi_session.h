#pragma once

#include "atspi/atspi_tree.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QImage>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace trevalo::testing {

// A child process that is killed when this object goes, and by the kernel
// when the test process dies first.
class ChildProcess {
public:
    ChildProcess();
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    bool start(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment);
    void stop();
    bool running() const { return process_->state() == QProcess::Running; }
    qint64 processId() const { return process_->processId(); }
    // What it printed so far: on its output channel, and on both.
    QByteArray standardOutput();
    QByteArray output();

private:
    std::unique_ptr<QProcess> process_;
    QByteArray output_;
    QByteArray errors_;
};

// An X server of its own on a display nobody else uses, its screen readable
// as a picture of what is drawn.
class VirtualScreen {
public:
    // False, with the reason in error(), when it does not come up.
    bool start(int width, int height);
    QString display() const { return display_; }
    // The screen as drawn, in device pixels.
    QImage grab() const;
    QString error() const { return error_; }

private:
    QTemporaryDir folder_;
    ChildProcess server_;
    QString display_;
    QString error_;
};

// "x,y wxh", for messages.
QString rectText(const QRect &rect);
// Colours alike but for rounding.
bool nearColour(QRgb a, QRgb b);
// Empty when a surface of one colour is drawn where it is reported: along
// its middle lines the colour runs from `slack` device pixels inside each
// edge and stops within `slack` outside it; else what is off.
QString edgesMismatch(const QImage &screen, const QRect &reported, QRgb surface, int slack);

// The session's accessibility bus (the session bus starts it on demand);
// an empty address, with the reason, when there is none.
QString accessibilityBusAddress(QString *error);

// The real program on a screen, with folders of its own, its accessibility
// tree on the session's accessibility bus.
class ProgramUnderTest {
public:
    ProgramUnderTest() = default;
    ~ProgramUnderTest();
    ProgramUnderTest(const ProgramUnderTest &) = delete;
    ProgramUnderTest &operator=(const ProgramUnderTest &) = delete;

    // Further settings for its trevalo.conf and variables for its
    // environment; given before start().
    void addSetting(const QString &key, const QString &value) { settings_.append({key, value}); }
    void addEnvironment(const QString &name, const QString &value) { environment_.insert(name, value); }
    // Starts it against the backend with the interface scaled by `scale`.
    bool start(const VirtualScreen &screen, const QString &backendUrl, double scale = 1.0);
    // Its application object once it is on the bus (within the time limit);
    // null otherwise, with the reason in error().
    AtspiNode application();
    // Its only top-level frame, once it shows one.
    AtspiNode frame();
    bool running() const { return process_.running(); }
    qint64 processId() const { return process_.processId(); }
    QByteArray output() { return process_.output(); }
    QString error() const { return error_; }

private:
    QList<QPair<QString, QString>> settings_;
    QProcessEnvironment environment_;
    QTemporaryDir home_;
    ChildProcess process_;
    QDBusConnection bus_{QString()};
    QString service_;
    QString error_;
};

} // namespace trevalo::testing
