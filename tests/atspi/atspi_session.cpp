/*
 * Runs the processes an accessibility test needs and reads what they show. A test first brings up
 * a private Xvfb screen, then starts the program against that screen's display name, and then asks
 * for its application object and frame over the accessibility bus. Both processes go through the
 * same child wrapper, which gathers their output so that a failure can quote it. Starting only
 * means the process exists, so the later lookups poll until the tree appears or the process exits.
 * Failures come back as false, empty or null results, mostly with a text saying why.
 */
#include "atspi/atspi_session.h"

#include "support/wait_until.h"

#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QtEndian>

#include <csignal>
#include <sys/prctl.h>

namespace trevalo::testing {

// ---- child processes ----

ChildProcess::ChildProcess() : process_(std::make_unique<QProcess>())
{
    // The channels stay apart because the X server's display number is parsed from standard
    // output, and its messages on the error channel would get mixed into it. The modifier runs in
    // the child between fork and exec, and the death signal survives the exec. Linux ties it to
    // the thread that forked, so start() belongs on a thread that outlives the child.
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    // Gone with the test process, however that ends.
    process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

ChildProcess::~ChildProcess()
{
    stop();
}

// True only says that the program was executed within 20 seconds, not that it is ready for use;
// callers poll for their own sign of readiness.
bool ChildProcess::start(const QString &program, const QStringList &arguments,
                         const QProcessEnvironment &environment)
{
    process_->setProcessEnvironment(environment);
    process_->start(program, arguments);
    return process_->waitForStarted(20000);
}

void ChildProcess::stop()
{
    if (process_->state() == QProcess::NotRunning)
        return;
    // The polite request comes first so the child can clean up. One that ignores it for 5 seconds
    // is killed, so a stop takes about 10 seconds at worst.
    process_->terminate();
    if (!process_->waitForFinished(5000)) {
        process_->kill();
        process_->waitForFinished(5000);
    }
}

QByteArray ChildProcess::standardOutput()
{
    // Reading drains the process's buffer, so the pieces are collected here. Polling callers can
    // ask again and again and still see everything from the first byte on.
    output_ += process_->readAllStandardOutput();
    return output_;
}

QByteArray ChildProcess::output()
{
    // All of standard output comes first and then all errors, so the order in which the two were
    // printed is lost.
    errors_ += process_->readAllStandardError();
    return standardOutput() + errors_;
}

// ---- the X server ----

bool VirtualScreen::start(int width, int height)
{
    if (!folder_.isValid()) {
        error_ = QStringLiteral("no folder for the screen");
        return false;
    }
    // -displayfd: the server picks a free display and writes its number, so
    // tests started side by side never meet. -fbdir: the screen is a file.
    const QStringList arguments = {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                   QStringLiteral("-screen"), QStringLiteral("0"),
                                   QStringLiteral("%1x%2x24").arg(width).arg(height),
                                   QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                   QStringLiteral("-fbdir"), folder_.path()};
    if (!server_.start(QStringLiteral("Xvfb"), arguments, QProcessEnvironment::systemEnvironment())) {
        error_ = QStringLiteral("Xvfb could not be started (is the xvfb package installed?)");
        return false;
    }
    // Displays in use are reported on the error channel while it looks.
    const bool ready = waitUntil([&] { return server_.standardOutput().contains('\n') || !server_.running(); }, 30000);
    const QByteArray output = server_.standardOutput();
    // Only the first line counts: output "99\n" gives "99", which becomes display ":99" below.
    const QByteArray number = output.left(output.indexOf('\n')).trimmed();
    bool isNumber = false;
    number.toInt(&isNumber);
    // The wait also ends when the server exits, so its result alone proves nothing. A number must
    // have been read and the server must still be alive.
    if (!ready || !isNumber || !server_.running()) {
        error_ = QStringLiteral("Xvfb gave no display: ") + QString::fromUtf8(server_.output());
        return false;
    }
    display_ = QStringLiteral(":") + QString::fromLatin1(number);
    return true;
}

QImage VirtualScreen::grab() const
{
    // The screen file is an XWD dump: a header of 32-bit big-endian fields,
    // the window name, a colour map, then the pixels.
    QFile file(folder_.filePath(QStringLiteral("Xvfb_screen0")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    // 100 bytes hold 25 header fields, which covers the highest index read below, 19.
    if (data.size() < 100)
        return {};
    const auto field = [&](int index) { return qFromBigEndian<quint32>(data.constData() + 4 * index); };
    const quint32 headerSize = field(0);
    const int width = int(field(4));
    const int height = int(field(5));
    const quint32 bitsPerPixel = field(11);
    const int bytesPerLine = int(field(12));
    const quint32 colours = field(19);
    // The window name is counted in the header size, so only the colour map is added, at 12 bytes
    // an entry. A 160-byte header with 256 colours puts the first pixel at 160 + 3072 = 3232.
    const qsizetype start = qsizetype(headerSize) + qsizetype(colours) * 12;
    // The pixels are used in place as 32-bit values, so another depth or a file shorter than its
    // header promises gives a null image instead of a read past the buffer.
    if (bitsPerPixel != 32 || start + qsizetype(bytesPerLine) * height > data.size())
        return {};
    const QImage view(reinterpret_cast<const uchar *>(data.constData() + start), width, height, bytesPerLine,
                      QImage::Format_RGB32);
    // The view only borrows the bytes of the local array, so a deep copy must leave the function.
    return view.copy();
}

QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

bool nearColour(QRgb a, QRgb b)
{
    // The three channel differences are summed and alpha is ignored: 8 + 8 + 8 = 24 still passes,
    // while 25 in a single channel does not.
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) <= 24;
}

// Whether the drawn edges of a surface of one colour lie within `slack`
// device pixels of the reported rectangle: along the middle lines, the
// surface's colour runs from `slack` inside each edge and stops within
// `slack` outside it.
QString edgesMismatch(const QImage &screen, const QRect &reported, QRgb surface, int slack)
{
    // The outer probes lie `slack` pixels beyond the rectangle, and they must be on the screen
    // before pixel() may read them.
    if (!screen.rect().contains(reported.adjusted(-slack, -slack, slack, slack)))
        return QStringLiteral("reported %1, off the %2x%3 screen")
            .arg(rectText(reported))
            .arg(screen.width())
            .arg(screen.height());
    // Each edge gets two probes on a middle line. For x from 10 to 109 and slack 2, the leading
    // edge is probed at 12 and 8, the trailing one at 107 and 111. Slack must be at least 1: at 0
    // both probes are the same pixel and no edge could pass.
    const QPoint centre = reported.center();
    const struct Edge {
        const char *name;
        QPoint inside, outside;
    } edges[] = {
        {"leading", {reported.left() + slack, centre.y()}, {reported.left() - slack, centre.y()}},
        {"trailing", {reported.right() - slack, centre.y()}, {reported.right() + slack, centre.y()}},
        {"top", {centre.x(), reported.top() + slack}, {centre.x(), reported.top() - slack}},
        {"bottom", {centre.x(), reported.bottom() - slack}, {centre.x(), reported.bottom() + slack}},
    };
    QString wrong;
    for (const Edge &edge : edges) {
        // An edge is wrong when the surface ends too early or runs on too far. The surroundings
        // must therefore differ from the surface by more than nearColour() allows.
        if (!nearColour(screen.pixel(edge.inside), surface) || nearColour(screen.pixel(edge.outside), surface))
            wrong += QStringLiteral(" %1").arg(QLatin1String(edge.name));
    }
    if (wrong.isEmpty())
        return {};
    return QStringLiteral("reported %1; drawn edges elsewhere:%2").arg(rectText(reported), wrong);
}

// ---- the accessibility bus ----

QString accessibilityBusAddress(QString *error)
{
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) {
        *error = QStringLiteral("no D-Bus session bus (run the tests inside dbus-run-session)");
        return {};
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    // The call blocks for up to 30 seconds, since the bus service may first have to be started.
    // `error` is written without a check, so it must point to a string.
    const QDBusReply<QString> reply = session.call(call, QDBus::Block, 30000);
    if (!reply.isValid() || reply.value().isEmpty()) {
        *error = QStringLiteral("the session bus starts no accessibility bus (is at-spi2-core installed?): ") +
                 reply.error().message();
        return {};
    }
    return reply.value();
}

// ---- the program ----

ProgramUnderTest::~ProgramUnderTest()
{
    // The program goes before the connection that reads it. Without a successful start() there may
    // be no connection yet: the default one has an empty name and is left alone.
    process_.stop();
    if (!bus_.name().isEmpty())
        QDBusConnection::disconnectFromBus(bus_.name());
}

bool ProgramUnderTest::start(const VirtualScreen &screen, const QString &backendUrl, double scale)
{
    if (!home_.isValid()) {
        error_ = QStringLiteral("no folder for the program");
        return false;
    }
    const QString address = accessibilityBusAddress(&error_);
    if (address.isEmpty())
        return false;
    static int connections = 0;
    // Qt keeps connections by name for the whole process and hands out an existing one when a name
    // is reused. The counter gives each start its own, "atspi-reader-1", then "atspi-reader-2".
    bus_ = QDBusConnection::connectToBus(address, QStringLiteral("atspi-reader-%1").arg(++connections));
    if (!bus_.isConnected()) {
        error_ = QStringLiteral("the accessibility bus at %1 does not answer").arg(address);
        return false;
    }
    const QString config = home_.filePath(QStringLiteral("config"));
    const QString runtime = home_.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    // Owner-only rights are what programs expect of XDG_RUNTIME_DIR; Qt complains about wider
    // ones.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    {
        // The block matters: QSettings writes its file when destroyed, so both files are on disk
        // before the program is started. Added settings are written after the backend address and
        // so win over it for the same key.
        QSettings settings(config + QStringLiteral("/TreValo/trevalo.conf"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("backendBaseUrl"), backendUrl);
        for (const auto &[key, value] : settings_)
            settings.setValue(key, value);
        QSettings preferences(config + QStringLiteral("/TreValo/TreValo.conf"), QSettings::IniFormat);
        preferences.setValue(QStringLiteral("language"), QStringLiteral("en"));
    }
    // Starting from the inherited environment keeps a DBUS_SESSION_BUS_ADDRESS set there, through
    // which the program finds the same accessibility bus as the test.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home_.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home_.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("DISPLAY"), screen.display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Qt otherwise builds its accessibility tree only when the desktop reports an assistive tool
    // in use.
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
    // Scaling variables inherited from a developer's desktop would change the result of
    // QT_SCALE_FACTOR, so they are dropped.
    environment.remove(QStringLiteral("QT_SCREEN_SCALE_FACTORS"));
    environment.remove(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"));
    // Added variables go in last and override even those set above, such as QT_SCALE_FACTOR.
    for (const QString &name : environment_.keys())
        environment.insert(name, environment_.value(name));
    if (!process_.start(QStringLiteral(TREVALO_CLIENT_PATH), {}, environment)) {
        error_ = QStringLiteral("the program did not start");
        return false;
    }
    return true;
}

AtspiNode ProgramUnderTest::application()
{
    if (!service_.isEmpty())
        return AtspiNode(bus_, service_, QStringLiteral("/org/a11y/atspi/accessible/root"));
    // Its connection on the bus is the one of its process.
    const auto find = [&] {
        QDBusInterface daemon(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                              QStringLiteral("org.freedesktop.DBus"), bus_);
        const QDBusReply<QStringList> names = daemon.call(QStringLiteral("ListNames"));
        for (const QString &name : names.value()) {
            // Unique names such as ":1.7" stand for connections; well-known names are only further
            // names for the same ones.
            if (!name.startsWith(u':'))
                continue;
            const QDBusReply<uint> pid = daemon.call(QStringLiteral("GetConnectionUnixProcessID"), name);
            if (pid.isValid() && qint64(pid.value()) == process_.processId()) {
                const AtspiNode root(bus_, name, QStringLiteral("/org/a11y/atspi/accessible/root"));
                // The right process id is not enough: the root must already answer with children,
                // or the caller would get a tree that is still empty.
                if (!root.children().isEmpty()) {
                    service_ = name;
                    return true;
                }
            }
        }
        // A dead program ends the polling at once instead of using up the minute; service_ is then
        // still empty, which the check below takes as failure.
        return !process_.running();
    };
    if (!waitUntil(find, 60000) || service_.isEmpty()) {
        QDBusInterface daemon(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                              QStringLiteral("org.freedesktop.DBus"), bus_);
        QString seen;
        const QDBusReply<QStringList> names = daemon.call(QStringLiteral("ListNames"));
        for (const QString &name : names.value()) {
            const QDBusReply<uint> pid = daemon.call(QStringLiteral("GetConnectionUnixProcessID"), name);
            // Each name is listed with its process id, as in " :1.7(4242)"; an id of 0 means the
            // query failed.
            seen += QStringLiteral(" %1(%2)").arg(name).arg(pid.value());
        }
        error_ = QStringLiteral("the program (%1) shows no accessible application on the bus (%2); it printed:\n")
                     .arg(process_.processId())
                     .arg(seen) +
                 QString::fromUtf8(process_.output());
        return {};
    }
    return AtspiNode(bus_, service_, QStringLiteral("/org/a11y/atspi/accessible/root"));
}

AtspiNode ProgramUnderTest::frame()
{
    const AtspiNode root = application();
    // application() has already put its reason in error_, so it is not overwritten here.
    if (root.isNull())
        return {};
    AtspiNode found;
    waitUntil(
        [&] {
            for (const AtspiNode &child : root.children()) {
                if (child.roleName() == QStringLiteral("frame") && child.has(AtspiState::Visible))
                    found = child;
            }
            // Each poll reads the children afresh, because the window may appear long after the
            // root does. If one poll sees several visible frames, the last one is kept.
            return !found.isNull() || !process_.running();
        },
        60000);
    if (found.isNull())
        error_ = QStringLiteral("the program shows no window");
    return found;
}

} // namespace trevalo::testing
