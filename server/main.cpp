/*
 * Starts the server process, or runs one of the two lift review commands and exits without
 * creating a backend. For serving, main() checks the address and port, installs the stepped clock
 * if asked, starts the backend, prints the bound port and enters the event loop. The stepped clock
 * is driven from that same loop: a notifier on the standard input collects bytes into lines and
 * advances the clock the rate limits read. Bad arguments exit with 2, a backend that cannot start
 * with 1.
 */
#include "backend.h"
#include "controller/clock.h"
#include "lift_review.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTextStream>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>

namespace {

// Moves only when told to.
class SteppedClock final : public trevalo::Clock {
public:
    qint64 nowMs() const override { return now_.load(); }
    void advance(qint64 ms) { now_ += ms; }

private:
    // Atomic, so that a reader on another thread gets a whole value while the input handler adds
    // to it.
    std::atomic<qint64> now_{0};
};

// The rate limits' clock moves only by what the standard input asks, a line
// "advance <milliseconds>" at a time: tests step past a window at once.
void stepClockFromInput()
{
    auto clock = std::make_shared<SteppedClock>();
    trevalo::setMonotonicClock(clock);
    // The application object is the parent, so it must exist before this function is called, and
    // it deletes the notifier along with the handler.
    auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, QCoreApplication::instance());
    auto pending = std::make_shared<QByteArray>();
    QObject::connect(input, &QSocketNotifier::activated, input, [input, clock, pending] {
        char chunk[256];
        // One read for each activation: a second could block the event loop when no more input is
        // there. Bytes left over activate the notifier again.
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            // A closed input stays readable for good, so an enabled notifier would fire without
            // end.
            input->setEnabled(false); // closed: the clock stays where it is
            return;
        }
        // A read may end in the middle of a line or hold several: "adv" waits here until "ance
        // 500\n" completes it, and the loop then takes out each finished line.
        pending->append(chunk, qsizetype(got));
        for (qsizetype end; (end = pending->indexOf('\n')) >= 0;) {
            const QByteArray line = pending->left(end).trimmed();
            pending->remove(0, end + 1);
            bool ok = false;
            // The prefix is 8 characters long, so "advance 1500" gives 1500. Zero, negative and
            // unreadable numbers are refused, which keeps the clock from running backwards.
            const qint64 ms = line.startsWith("advance ") ? line.mid(8).trimmed().toLongLong(&ok) : 0;
            if (ok && ms > 0)
                clock->advance(ms);
            else
                QTextStream(stderr) << "trevalo-server: not a clock step: " << line << Qt::endl;
        }
        // Finished lines are already gone here, so only an unfinished one is dropped and the
        // buffer stays bounded.
        if (pending->size() > 256)
            pending->clear(); // no line that long is a step
    });
}

} // namespace

int main(int argc, char *argv[])
{
    // Everything the server writes (database, key, settings, mail, uploads)
    // is for its owner only.
    umask(077);
    QCoreApplication app(argc, argv);
    // Set before the options are built, because the default data folder below comes from
    // AppDataLocation, whose path contains the application name.
    QCoreApplication::setApplicationName(QStringLiteral("trevalo-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in backend for the TreValo client."));
    parser.addHelpOption();
    const QCommandLineOption listenOption(QStringLiteral("listen"), QStringLiteral("Address to listen on."),
                                          QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port; 0 picks a free one."),
                                        QStringLiteral("port"), QStringLiteral("8787"));
    const QCommandLineOption dataOption(
        QStringLiteral("data"), QStringLiteral("Data folder (database, signing key, mail sink)."),
        QStringLiteral("folder"), QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    const QCommandLineOption unverifiedOption(
        QStringLiteral("unverified-lifts"),
        QStringLiteral("List the lifted weights that wait for verification, then exit."));
    const QCommandLineOption verifyOption(QStringLiteral("verify-lift"),
                                          QStringLiteral("Verify the lifted weight with this id, then exit."),
                                          QStringLiteral("id"));
    const QCommandLineOption steppedClockOption(
        QStringLiteral("stepped-clock"),
        QStringLiteral("For tests: the rate limits' time moves only by the \"advance <milliseconds>\" lines read on "
                       "the standard input."));
    parser.addOptions({listenOption, portOption, dataOption, unverifiedOption, verifyOption, steppedClockOption});
    // Exits the process itself after --help or on an unknown option.
    parser.process(app);

    QTextStream err(stderr);
    // The review commands come before the checks of --listen and --port, so those two values do
    // not matter to them.
    if (parser.isSet(unverifiedOption) || parser.isSet(verifyOption)) {
        QTextStream out(stdout);
        if (parser.isSet(unverifiedOption) && parser.isSet(verifyOption)) {
            err << "trevalo-server: --unverified-lifts or --verify-lift, not both\n";
            return 2;
        }
        return parser.isSet(verifyOption)
                   ? trevalo::server::verifyLift(parser.value(dataOption), parser.value(verifyOption), out, err)
                   : trevalo::server::listUnverifiedLifts(parser.value(dataOption), out, err);
    }
    bool portOk = false;
    // "abc" and "-1" fail to convert, 70000 converts but is above 65535, and 0 passes.
    // QHostAddress reads numeric addresses only, so a host name such as "localhost" is null and
    // refused.
    const uint port = parser.value(portOption).toUInt(&portOk);
    const QHostAddress address(parser.value(listenOption));
    if (!portOk || port > 65535 || address.isNull()) {
        err << "trevalo-server: bad --listen or --port\n";
        return 2;
    }

    // Installed before the backend exists, so that no event is timed by one clock and judged by
    // the other.
    if (parser.isSet(steppedClockOption))
        stepClockFromInput();
    trevalo::server::Backend backend({address, quint16(port), parser.value(dataOption)});
    // Returns the port really in use, which differs from the one asked for when that was 0; a
    // result of 0 means failure.
    const quint16 bound = backend.start();
    if (bound == 0) {
        err << "trevalo-server: " << backend.errorString() << '\n';
        return 1;
    }
    if (backend.seededNow())
        QTextStream(stdout) << "demo accounts created; their user names and passwords are in "
                            << backend.settingsPath() << Qt::endl;
    // Scripts and tests read the bound port from this line.
    QTextStream(stdout) << "listening on http://" << address.toString() << ':' << bound << Qt::endl;
    return QCoreApplication::exec();
}
