#include "backend.h"
#include "lift_review.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStandardPaths>
#include <QTextStream>

#include <sys/stat.h>

int main(int argc, char *argv[])
{
    // Everything the server writes (database, key, settings, mail, uploads)
    // is for its owner only.
    umask(077);
    QCoreApplication app(argc, argv);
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
    parser.addOptions({listenOption, portOption, dataOption, unverifiedOption, verifyOption});
    parser.process(app);

    QTextStream err(stderr);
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
    const uint port = parser.value(portOption).toUInt(&portOk);
    const QHostAddress address(parser.value(listenOption));
    if (!portOk || port > 65535 || address.isNull()) {
        err << "trevalo-server: bad --listen or --port\n";
        return 2;
    }

    trevalo::server::Backend backend({address, quint16(port), parser.value(dataOption)});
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
