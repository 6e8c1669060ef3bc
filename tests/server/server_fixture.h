#pragma once

#include "api/http_client.h"
#include "controller/app_config.h"
#include "api/wordpress_connection.h"
#include "support/run_task.h"

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace trevalo::testing {

// The real trevalo-server executable on a free loopback port.
class ServerProcess {
public:
    explicit ServerProcess(QString dataDir) : dataDir_(std::move(dataDir)) {}
    ~ServerProcess() { stop(); }

    // Starts it and waits for its "listening on" line; false (with the
    // output in output()) when it does not come.
    bool start();
    void stop();

    QString baseUrl() const { return baseUrl_; }
    qint64 processId() const { return process_ ? process_->processId() : 0; }
    // How it ended (after start() failed or stop()).
    QProcess::ExitStatus exitStatus() const { return process_ ? process_->exitStatus() : QProcess::NormalExit; }
    // The working folder it starts in; the test's own when empty.
    void setWorkingDirectory(QString folder) { workingDirectory_ = std::move(folder); }
    const QString &dataDir() const { return dataDir_; }
    QByteArray output() const { return output_; }
    // A value of server.ini, e.g. "demo/trainer_password".
    QString setting(const QString &key) const;
    // From its next start, its rate limits' clock moves only by advanceClock.
    void setSteppedClock(bool stepped) { steppedClock_ = stepped; }
    void advanceClock(qint64 ms);

private:
    QString dataDir_;
    QString workingDirectory_;
    bool steppedClock_ = false;
    std::unique_ptr<QProcess> process_;
    QString baseUrl_;
    QByteArray output_;
};

// A raw reply of the server.
struct RawReply {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    Json json() const;
};

// A request written byte for byte on a connection of its own, and what came back.
struct Exchange {
    QByteArray request;
    QByteArray from;                 // the loopback address it comes from; empty: any
    int status = 0;                  // 0: no answer
    QByteArray answer;               // head and body, when kept
    qint64 bodyBytes = -1;           // once the answer is complete
    int arrived = -1;                // the order in which the answers completed
    bool closed = false;             // the server closed the connection first
    qint64 sentMs = -1, doneMs = -1; // since the exchange began
};

// A fresh server with its demo data for every test, and a signed-out client
// state. The demo roles are "trainer", "customer" (the trainer's confirmed
// customer), "prospect" (whose request is pending) and "official".
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Values written to server.ini before the server first starts.
    virtual std::vector<std::pair<const char *, qint64>> startSettings() const { return {}; }

    WordpressConnection client() const { return WordpressConnection(server_->baseUrl()); }
    QString user(const QString &role) const;
    QString password(const QString &role) const;

    // Signs the role in through the client (globalToken and
    // globalCurrentUser are set); fails the test when it does not work.
    void signInAs(const QString &role);
    // A token of the role, fetched once without touching the client's state.
    QByteArray tokenOf(const QString &role);
    void forgetTokens() { tokens_.clear(); }
    // Sends every request on its own connection at once, then reads until
    // each is answered in full or closed, or timeoutMs passes. Large answers
    // may be counted rather than kept.
    void exchange(std::vector<Exchange> &exchanges, int timeoutMs = 10000, bool keepAnswers = true);
    // Writes these values to server.ini and restarts the server with them, signed out.
    void restartWith(const std::vector<std::pair<const char *, qint64>> &values);
    // Waits (up to 5 s, the event loop running) until the role has a
    // notification with this text; the notifications the client sends
    // without waiting arrive this way.
    bool receivesNotification(const QString &role, const QString &message);
    // How many of the role's notifications carry this text, now.
    int notificationsOf(const QString &role, const QString &message);

    // One request as given; the token, when given, goes as a bearer.
    RawReply raw(http::Verb verb, const QByteArray &pathAndQuery, std::optional<QByteArray> token = std::nullopt,
                 std::optional<Json> json = std::nullopt);
    RawReply rawRequest(http::Request request);
    // A request with a body of exactly these bytes (for malformed bodies).
    RawReply rawBytes(const QByteArray &verb, const QByteArray &pathAndQuery, std::optional<QByteArray> token,
                      const QByteArray &contentType, const QByteArray &body);
    QByteArray url(const QByteArray &pathAndQuery) const { return server_->baseUrl().toUtf8() + pathAndQuery; }

    // The status of a request written byte for byte on a socket, for
    // targets that HTTP clients would normalise ("/a/../b"); 0 when the
    // connection closes without an answer.
    int rawTarget(const QByteArray &method, const QByteArray &target, std::optional<QByteArray> token);

    // A stored picture (a photo, an avatar) as the server serves it at its
    // address to the signed-in user, in 32-bit RGB; null when it is not
    // served.
    QImage downloadPicture(const QString &address);

    // Every row of every table, and the stored files: for "nothing changed".
    QString snapshot() const;
    // The last reset code the mail sink holds for an address.
    QString mailedCode(const QString &email) const;

    // Stops the server and starts it again on the same data folder.
    void restartServer();

    // Runs trevalo-server once more on the same data folder with these
    // options (the served one keeps running); its exit code, -1 when it does
    // not finish, and what it printed.
    int serverCommand(const QStringList &options, QByteArray *out = nullptr, QByteArray *err = nullptr);
    // The role's lifts that wait for verification as the service lists
    // them: id, user, exercise, kilograms, repetitions, date.
    std::vector<QStringList> unverifiedLifts(const QString &role);
    // The id of the role's waiting lift of that exercise and weight ("" if none).
    QString unverifiedLift(const QString &role, int exercise, const QString &kilograms);

    QTemporaryDir dataDir_;
    std::unique_ptr<ServerProcess> server_;
    std::optional<AppConfig> savedConfig_;
    std::map<QString, QByteArray> tokens_;
};

// A multipart/form-data body with the boundary "XyZ": text fields, then
// file parts (field name, content).
QByteArray multipartBody(const std::vector<std::pair<QByteArray, QByteArray>> &fields,
                         const std::vector<std::pair<QByteArray, QByteArray>> &files = {});
inline const QByteArray kMultipartType = "multipart/form-data; boundary=XyZ";

// Small picture contents that pass the server's picture check.
QByteArray pngBytes(int variant = 0);

// Puts in the folder an Apertium mode for Spanish to English whose pipeline
// answers each text in capitals; false when it cannot be written.
bool writeCapitalsMode(const QString &folder);

} // namespace trevalo::testing
