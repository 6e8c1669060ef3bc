/*
 * Runs the server executable as a child process on a loopback port and gives tests several ways to
 * talk to it. SetUp starts the process in a temporary folder, learns its address from its output
 * and points the application's settings there; TearDown undoes this. Requests go out through the
 * client's own http layer, through Qt's network manager for exact bodies, or over plain sockets
 * for exact request bytes. Other helpers look behind the server's back, reading its settings file,
 * database, upload folders and mail log in the data folder. Tokens fetched per role are kept in
 * tokens_ until forgetTokens, apart from the client's global sign-in state.
 */
#include "server/server_fixture.h"

#include "controller/app_config.h"
#include "controller/global_functions.h"
#include "controller/global_variables.h"
#include "generated/intl/messages_all.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace trevalo::testing {

// Launches the server and reads its output until the address appears, which is the only source of
// baseUrl_. After a failure process_ is kept, so its exit status can still be asked for until the
// next stop().
bool ServerProcess::start()
{
    // A running server is ended first, and the old output is dropped so that the address line of
    // an earlier run cannot match.
    stop();
    output_.clear();
    process_ = std::make_unique<QProcess>();
    process_->setProgram(QStringLiteral(TREVALO_SERVER_PATH));
    // Port 0 lets the system pick a free port, so the real one is known only from the server's
    // output and can differ from start to start.
    QStringList arguments{QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                          QStringLiteral("0"), QStringLiteral("--data"), dataDir_};
    if (steppedClock_)
        arguments << QStringLiteral("--stepped-clock");
    process_->setArguments(arguments);
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    if (!workingDirectory_.isEmpty())
        process_->setWorkingDirectory(workingDirectory_);
    process_->start();
    if (!process_->waitForStarted(10000))
        return false;
    static const QRegularExpression line(QStringLiteral("listening on (http://127\\.0\\.0\\.1:[0-9]+)"));
    QElapsedTimer timer;
    timer.start();
    // Seeding a fresh data folder takes a while under the sanitizers on a
    // busy machine; the wait ends as soon as the server says it listens.
    while (timer.elapsed() < 60000) {
        output_ += process_->readAllStandardOutput();
        const auto match = line.match(QString::fromUtf8(output_));
        if (match.hasMatch()) {
            baseUrl_ = match.captured(1);
            return true;
        }
        // A server that has exited will not print the line any more, so the wait ends here and its
        // error text joins the output for the test's message.
        if (process_->state() != QProcess::Running) {
            output_ += process_->readAllStandardError();
            return false;
        }
        // The short wait only paces the loop: it returns early when output comes, and otherwise
        // lets the exit and the deadline be checked again after 200 ms.
        process_->waitForReadyRead(200);
    }
    output_ += process_->readAllStandardError();
    return false;
}

// Asks the process to end and kills it only if it is still there after five seconds. Without a
// process it does nothing, so start() and the destructor can call it at any time.
void ServerProcess::stop()
{
    if (!process_)
        return;
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(5000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
    process_.reset();
}

// Sends a command line to the server's standard input: advanceClock(1500) writes "advance 1500".
// It needs a process and the stepped clock switched on. The wait covers only handing the bytes
// over, not the server acting on them.
void ServerProcess::advanceClock(qint64 ms)
{
    ASSERT_TRUE(process_ && steppedClock_);
    process_->write("advance " + QByteArray::number(ms) + '\n');
    process_->waitForBytesWritten(5000);
}

QString ServerProcess::setting(const QString &key) const
{
    // A relative data folder is the server's, in its working folder.
    const QString data = workingDirectory_.isEmpty() ? dataDir_ : QDir(workingDirectory_).filePath(dataDir_);
    // An absolute data folder stays as it is. With the working folder /tmp/w and the data folder
    // "data", the file read is /tmp/w/data/server.ini. A missing key gives an empty string.
    return QSettings(QDir(data).filePath(QStringLiteral("server.ini")), QSettings::IniFormat).value(key).toString();
}

Json RawReply::json() const
{
    return Json::parse(body.toStdString());
}

// The order matters: start values must be in the file before the server starts, and the client's
// settings can be pointed at it only afterwards, when the port is known. A failed assertion leaves
// just this function, so a derived SetUp has to check HasFatalFailure itself.
void ServerTest::SetUp()
{
    intl::resetMessagesForTests();
    // Catalogue texts stay as the backend sends them, whatever runs on the
    // default translation address.
    setTranslator(std::make_unique<IdentityTranslator>());
    // These globals outlive a test in the same process, so a sign-in left by an earlier one is
    // wiped first.
    globalToken.clear();
    globalCurrentUser = User();
    ASSERT_TRUE(dataDir_.isValid());
    server_ = std::make_unique<ServerProcess>(dataDir_.filePath(QStringLiteral("data")));
    if (const auto values = startSettings(); !values.empty()) {
        ASSERT_TRUE(QDir().mkpath(server_->dataDir()));
        // The settings object lives only in this block, because its destructor writes the file;
        // the server must find the values there when it starts below. The folder is made first,
        // since nothing has created it yet.
        QSettings ini(QDir(server_->dataDir()).filePath(QStringLiteral("server.ini")), QSettings::IniFormat);
        for (const auto &[key, value] : values)
            ini.setValue(QLatin1String(key), value);
    }
    ASSERT_TRUE(server_->start()) << server_->output().toStdString();
    // Pages build their own clients from the settings: they reach this server.
    savedConfig_ = appConfig();
    // Only the two addresses change in this copy; all other settings keep their values.
    AppConfig config = *savedConfig_;
    config.backendBaseUrl = server_->baseUrl();
    config.translationServiceUrl = server_->baseUrl() + QStringLiteral("/translate");
    setAppConfig(config);
}

// The test framework calls this even after SetUp failed half way, so each step must cope with a
// missing server or settings that were never saved.
void ServerTest::TearDown()
{
    if (savedConfig_)
        setAppConfig(*std::exchange(savedConfig_, std::nullopt));
    server_.reset();
    setTranslator(nullptr);
    globalToken.clear();
    globalCurrentUser = User();
}

// The names come from the server's settings file, for example demo/trainer_username, so a role
// without an entry there gives an empty string.
QString ServerTest::user(const QString &role) const
{
    return server_->setting(QStringLiteral("demo/%1_username").arg(role));
}

QString ServerTest::password(const QString &role) const
{
    return server_->setting(QStringLiteral("demo/%1_password").arg(role));
}

// Goes through the client's own login, so it also changes the global state that pages and client()
// calls use. To act as a role without that, use tokenOf.
void ServerTest::signInAs(const QString &role)
{
    ASSERT_TRUE(runTask(client().loginUser(user(role), password(role), false))) << role.toStdString();
    ASSERT_EQ(currentUserName(), user(role));
}

// Signs in over plain http the first time and then returns the same token for the role, even if
// the server has since stopped accepting it. Call forgetTokens when a new session is needed.
QByteArray ServerTest::tokenOf(const QString &role)
{
    if (const auto found = tokens_.find(role); found != tokens_.end())
        return found->second;
    http::Request r;
    r.verb = http::Verb::Post;
    r.url = url("/wp-json/jwt-auth/v1/token");
    r.bodyKind = http::Request::BodyKind::Form;
    r.fields = {{QStringLiteral("username"), user(role)}, {QStringLiteral("password"), password(role)}};
    const RawReply reply = rawRequest(std::move(r));
    EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
    const QByteArray token = QByteArray::fromStdString(reply.json().value("token", std::string()));
    tokens_[role] = token;
    return token;
}

// Asks again and again, for up to 20 seconds, until a notification has exactly this text. The time
// is checked after a round, so at least one request is made. Only the 100 notifications asked for
// per page are searched.
bool ServerTest::receivesNotification(const QString &role, const QString &message)
{
    QElapsedTimer timer;
    timer.start();
    do {
        const RawReply reply = raw(http::Verb::Get, "/wp-json/trevalo/v2/get_notifications?per_page=100", tokenOf(role));
        for (const Json &note : reply.json().value("notifications", Json::array())) {
            if (QString::fromStdString(note.value("message", std::string())) == message)
                return true;
        }
        // A nested event loop is used instead of a sleep, because requests the client has sent
        // without waiting make progress only while events are handled.
        QEventLoop pause;
        QTimer::singleShot(50, &pause, &QEventLoop::quit);
        pause.exec();
    } while (timer.elapsed() < 20000);
    return false;
}

int ServerTest::notificationsOf(const QString &role, const QString &message)
{
    const RawReply reply = raw(http::Verb::Get, "/wp-json/trevalo/v2/get_notifications?per_page=100", tokenOf(role));
    int count = 0;
    // The comparison is true or false and adds 1 or 0.
    for (const Json &note : reply.json().value("notifications", Json::array()))
        count += QString::fromStdString(note.value("message", std::string())) == message;
    return count;
}

// Only the path of the address is requested, on this server, and the port check catches an address
// that points elsewhere. A body that is no picture gives a null image. The common pixel format
// lets pictures be compared whatever format they were stored in.
QImage ServerTest::downloadPicture(const QString &address)
{
    const QUrl url(address);
    EXPECT_EQ(url.port(), QUrl(server_->baseUrl()).port()) << address.toStdString();
    // As the client asks: with the session token, when signed in.
    const RawReply reply = raw(http::Verb::Get, url.path(QUrl::FullyEncoded).toUtf8(),
                               globalToken.isEmpty() ? std::nullopt : std::optional(globalToken.toUtf8()));
    EXPECT_EQ(reply.status, 200) << address.toStdString();
    return QImage::fromData(reply.body).convertToFormat(QImage::Format_RGB32);
}

// Without a token no Authorization header is sent at all, which differs from an empty token: that
// one still sends "Bearer " with nothing after it.
RawReply ServerTest::raw(http::Verb verb, const QByteArray &pathAndQuery, std::optional<QByteArray> token,
                         std::optional<Json> json)
{
    http::Request r;
    r.verb = verb;
    r.url = url(pathAndQuery);
    if (token)
        r.headers.emplace_back("Authorization", "Bearer " + *token);
    if (json) {
        r.bodyKind = http::Request::BodyKind::Json;
        r.headers.emplace_back("Content-Type", "application/json");
        r.json = *json;
    }
    return rawRequest(std::move(r));
}

RawReply ServerTest::rawRequest(http::Request request)
{
    // Whatever the route, the whole answer is looked at, however long a
    // busy machine takes to give it.
    request.maxReplyBytes = http::kCatalogueReplyBytes;
    // A time limit chosen by the caller is kept, whereas the size limit above replaces whatever
    // the caller set.
    if (!request.timeout)
        request.timeout = std::chrono::minutes(5);
    const http::Reply reply = runTask(http::send(std::move(request)));
    return RawReply{reply.status, reply.body, reply.contentType};
}

// Bypasses the client's http layer so that the body and its declared type can disagree or be
// malformed. The status is 0 when no http answer came.
RawReply ServerTest::rawBytes(const QByteArray &verb, const QByteArray &pathAndQuery, std::optional<QByteArray> token,
                              const QByteArray &contentType, const QByteArray &body)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl::fromEncoded(url(pathAndQuery)));
    if (token)
        request.setRawHeader("Authorization", "Bearer " + *token);
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QNetworkReply *reply = manager.sendCustomRequest(request, verb, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished will not signal again, so entering the loop then would
    // wait for ever.
    if (!reply->isFinished())
        loop.exec();
    RawReply out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                 reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()};
    reply->deleteLater();
    return out;
}

// Writes the request line by hand so that the target reaches the server unchanged. Only the first
// line of the answer is needed: "HTTP/1.1 404 Not Found" split at blanks gives 404 as its second
// word. Fewer than two words give 0.
int ServerTest::rawTarget(const QByteArray &method, const QByteArray &target, std::optional<QByteArray> token)
{
    QTcpSocket socket;
    const QUrl base(server_->baseUrl());
    socket.connectToHost(base.host(), quint16(base.port()));
    if (!socket.waitForConnected(5000))
        return 0;
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: " + base.authority().toUtf8() +
                         "\r\nConnection: close\r\n";
    if (token)
        request += "Authorization: Bearer " + *token + "\r\n";
    socket.write(request + "\r\n");
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    while (!answer.contains("\r\n") && timer.elapsed() < 5000 && socket.state() == QAbstractSocket::ConnectedState) {
        socket.waitForReadyRead(100);
        answer += socket.readAll();
    }
    const QList<QByteArray> statusLine = answer.left(answer.indexOf("\r\n")).split(' ');
    return statusLine.size() >= 2 ? statusLine[1].toInt() : 0;
}

// Builds one text from the database and the upload folders, so that two snapshots can be compared
// as strings. Tables are ordered by name and rows by rowid to keep equal contents equal in text. A
// NULL and an empty string look the same in it.
QString ServerTest::snapshot() const
{
    QString out;
    {
        const QString name = QStringLiteral("snapshot");
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QDir(server_->dataDir()).filePath(QStringLiteral("trevalo.sqlite")));
        // Opened for reading only, since the running server is using the same file.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            return QStringLiteral("cannot open the database");
        QStringList tables;
        QSqlQuery list(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"), db);
        while (list.next())
            tables.append(list.value(0).toString());
        for (const QString &table : tables) {
            out += QStringLiteral("== %1\n").arg(table);
            QSqlQuery rows(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table), db);
            while (rows.next()) {
                QStringList values;
                for (int i = 0; i < rows.record().count(); ++i)
                    values.append(rows.value(i).toString());
                out += values.join(u'|') + u'\n';
            }
        }
        db.close();
    }
    // The connection may be removed only when no database or query object uses it any longer,
    // which is why they live in the block above. The name is then free for the next snapshot.
    QSqlDatabase::removeDatabase(QStringLiteral("snapshot"));
    for (const char *kind : {"avatars", "checks"}) {
        QDir dir(QDir(server_->dataDir()).filePath(QStringLiteral("uploads/") + QLatin1String(kind)));
        // Files are listed by name alone, so new contents under an old name do not show.
        out += QStringLiteral("== files %1: %2\n").arg(QLatin1String(kind), dir.entryList(QDir::Files, QDir::Name).join(u','));
    }
    return out;
}

// Walks through the log, remembering whether the latest "To: " line named this address. With codes
// 11 for a, 22 for b and 33 for a, the answer for a is 33, as later codes replace earlier ones. No
// log or no match gives an empty string.
QString ServerTest::mailedCode(const QString &email) const
{
    QFile file(QDir(server_->dataDir()).filePath(QStringLiteral("mail.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString code;
    bool forAddress = false;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(QLatin1String("To: ")))
            forAddress = line.mid(4) == email;
        else if (forAddress && line.startsWith(QLatin1String("Code: ")))
            code = line.mid(6).trimmed();
    }
    return code;
}

// The data folder stays but the port may change, so take client() and url() afresh afterwards
// instead of keeping an old address. Cached tokens are kept.
void ServerTest::restartServer()
{
    server_->stop();
    ASSERT_TRUE(server_->start()) << server_->output().toStdString();
}

// The boundary must stay the same as in kMultipartType. Names and contents are inserted without
// escaping, so they must not contain the boundary line themselves. With no parts at all, just the
// closing line remains.
QByteArray multipartBody(const std::vector<std::pair<QByteArray, QByteArray>> &fields,
                         const std::vector<std::pair<QByteArray, QByteArray>> &files)
{
    QByteArray body;
    for (const auto &[name, value] : fields)
        body += "--XyZ\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    for (const auto &[name, content] : files) {
        // Each file part claims a name that climbs out of its folder, so every upload built here
        // also confronts the server with such a name.
        body += "--XyZ\r\nContent-Disposition: form-data; name=\"" + name +
                "\"; filename=\"../../etc/passwd\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content +
                "\r\n";
    }
    return body + "--XyZ--\r\n";
}

bool writeCapitalsMode(const QString &folder)
{
    const QString script = QDir(folder).filePath(QStringLiteral("upper"));
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The script handles texts that end in a zero byte, one at a time, and ends each answer the
    // same way. The empty IFS and -r keep blanks and backslashes as they are; the capitals
    // expansion needs bash rather than a plain shell.
    file.write("#!/bin/bash\nwhile IFS= read -r -d '' t; do printf '%s\\0' \"${t^^}\"; done\n");
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile mode(QDir(folder).filePath(QStringLiteral("spa-eng.mode")));
    // The mode file holds a single line, the path of the script, which is why the script was made
    // executable.
    return mode.open(QIODevice::WriteOnly) && mode.write(script.toUtf8() + '\n') > 0;
}

// Steps the hue by 47 degrees per variant, so variants 0, 1 and 8 get hues 0, 47 and 16 (376 less
// 360). Hues repeat only after 360 variants. The variant should not be negative, as that would
// give a negative hue.
QByteArray pngBytes(int variant)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((variant * 47) % 360, 200, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// First connects and sends for each entry in turn, then polls all sockets from one loop. An entry
// is finished when its body has reached the announced length or its connection has closed; one
// still open at the timeout keeps arrived at -1 and closed at false.
void ServerTest::exchange(std::vector<Exchange> &exchanges, int timeoutMs, bool keepAnswers)
{
    const QUrl base(server_->baseUrl());
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    std::vector<QByteArray> heads(exchanges.size());
    // Here -1 means the head is not complete yet; afterwards it holds the number of body bytes to
    // wait for.
    std::vector<qint64> expected(exchanges.size(), -1);
    QElapsedTimer timer;
    timer.start();
    for (Exchange &e : exchanges) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        if (!e.from.isEmpty()) {
            // Binding has to come before connecting to fix the source address; port 0 leaves the
            // source port to the system.
            ASSERT_TRUE(sockets.back()->bind(QHostAddress(QString::fromLatin1(e.from)), 0)) << e.from.toStdString();
        }
        sockets.back()->connectToHost(base.host(), quint16(base.port()));
        ASSERT_TRUE(sockets.back()->waitForConnected(5000));
        e.sentMs = timer.elapsed();
        sockets.back()->write(e.request);
        sockets.back()->flush();
    }
    int arrived = 0;
    auto done = [](const Exchange &e) { return e.closed || e.arrived >= 0; };
    while (timer.elapsed() < timeoutMs && !std::all_of(exchanges.begin(), exchanges.end(), done)) {
        // The sockets receive data only while events are handled, so this call drives the
        // transfers as well as pacing the loop.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        for (std::size_t i = 0; i < exchanges.size(); ++i) {
            Exchange &e = exchanges[i];
            if (done(e))
                continue;
            const QByteArray bytes = sockets[i]->readAll();
            if (keepAnswers)
                e.answer += bytes;
            if (expected[i] < 0) {
                heads[i] += bytes;
                const qsizetype end = heads[i].indexOf("\r\n\r\n");
                if (end >= 0) {
                    e.status = heads[i].split(' ').value(1).toInt();
                    // The line break before the name keeps a longer header that merely ends in
                    // these words from matching.
                    static const QRegularExpression length(QStringLiteral("(?i)\r\ncontent-length: *([0-9]+)"));
                    const auto match = length.match(QString::fromLatin1(heads[i].left(end)));
                    expected[i] = match.hasMatch() ? match.captured(1).toLongLong() : -1;
                    // Body bytes can arrive together with the head: 154 bytes with the blank line
                    // found at 120 leave 154 - 120 - 4 = 30.
                    e.bodyBytes = heads[i].size() - end - 4;
                    heads[i].clear();
                    if (expected[i] < 0)
                        expected[i] = std::numeric_limits<qint64>::max();   // no length: not complete
                }
            } else {
                e.bodyBytes += bytes.size();
            }
            // Also true right after the head when the announced length is 0. The counter gives the
            // order of completion, as this loop notices it.
            if (expected[i] >= 0 && e.bodyBytes >= expected[i]) {
                e.arrived = arrived++;
                e.doneMs = timer.elapsed();
            }
            // Looked at after reading, so the last bytes of a closing connection are counted first
            // and a complete answer is not reported as closed.
            if (sockets[i]->state() == QAbstractSocket::UnconnectedState && e.arrived < 0)
                e.closed = true;
        }
    }
}

// Both outputs are collected before the exit is judged, so a run that hangs still hands over what
// it printed. A crash gives -1, like a run that does not start or finish.
int ServerTest::serverCommand(const QStringList &options, QByteArray *out, QByteArray *err)
{
    QProcess process;
    process.setProgram(QStringLiteral(TREVALO_SERVER_PATH));
    process.setArguments(QStringList{QStringLiteral("--data"), server_->dataDir()} + options);
    process.start();
    const bool finished = process.waitForStarted(10000) && process.waitForFinished(60000);
    if (out)
        *out = process.readAllStandardOutput();
    if (err)
        *err = process.readAllStandardError();
    if (!finished) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

std::vector<QStringList> ServerTest::unverifiedLifts(const QString &role)
{
    QByteArray out;
    EXPECT_EQ(serverCommand({QStringLiteral("--unverified-lifts")}, &out), 0);
    std::vector<QStringList> lifts;
    const QStringList lines = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
    // Starts at 1 because the first line is skipped as the heading. Rows count only with six
    // columns separated by tabs and the role's user name in the second.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList columns = lines[i].split(u'\t');
        if (columns.size() == 6 && columns[1] == user(role))
            lifts.push_back(columns);
    }
    return lifts;
}

// Compares the weight as text, so it must be written just as the server prints it: "100" does not
// find "100.0". The first match wins.
QString ServerTest::unverifiedLift(const QString &role, int exercise, const QString &kilograms)
{
    for (const QStringList &lift : unverifiedLifts(role)) {
        if (lift[2] == QString::number(exercise) && lift[3] == kilograms)
            return lift[0];
    }
    return QString();
}

// The inner block ends before the restart so that the values are in the file by then. Dropping the
// tokens makes the next tokenOf sign in again; the client's global sign-in state is left alone.
void ServerTest::restartWith(const std::vector<std::pair<const char *, qint64>> &values)
{
    {
        QSettings ini(QDir(server_->dataDir()).filePath(QStringLiteral("server.ini")), QSettings::IniFormat);
        for (const auto &[key, value] : values)
            ini.setValue(QLatin1String(key), value);
    }
    restartServer();
    forgetTokens();
}

} // namespace trevalo::testing
