// What one user can learn or do about another's account: whether an
// address has an account, the profile of someone else, a lock-out by
// somebody else's failures, and a takeover through a changed address.
#include "server/aged_token.h"
#include "server/server_fixture.h"

#include "http.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QUrl>

#include <functional>

namespace test_server_account_guards {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

struct Mail {
    QString to, text;
};

class AccountGuards : public ServerTest {
protected:
    // A form POST from another loopback address: another client. The head
    // of the answer goes to `head` when given.
    RawReply formFrom(const char *source, const QByteArray &path, const QByteArray &body, QByteArray *head = nullptr)
    {
        QTcpSocket socket;
        EXPECT_TRUE(socket.bind(QHostAddress(QLatin1String(source)))) << source;
        const QUrl base(server_->baseUrl());
        socket.connectToHost(base.host(), quint16(base.port()));
        EXPECT_TRUE(socket.waitForConnected(5000));
        socket.write("POST " + path + " HTTP/1.1\r\nHost: x\r\n"
                     "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\n\r\n" + body);
        // Read until the head and as much body as it announces have come.
        static const QRegularExpression length(QStringLiteral("(?i)\r\ncontent-length: *([0-9]+)"));
        QByteArray answer;
        qsizetype headEnd = -1, total = -1;
        while ((total < 0 || answer.size() < total) && socket.waitForReadyRead(60000)) {
            answer += socket.readAll();
            headEnd = answer.indexOf("\r\n\r\n");
            if (headEnd >= 0 && total < 0)
                total = headEnd + 4 + length.match(QString::fromLatin1(answer.left(headEnd))).captured(1).toLongLong();
        }
        RawReply reply;
        reply.status = answer.split(' ').value(1).toInt();
        reply.body = answer.mid(headEnd + 4);
        if (head)
            *head = answer.left(headEnd);
        return reply;
    }
    // The seconds of the head's Retry-After; -1 when it has none.
    static qint64 retryAfterOf(const QByteArray &head)
    {
        static const QRegularExpression header(QStringLiteral("(?i)\r\nretry-after: *([0-9]+)"));
        const auto match = header.match(QString::fromLatin1(head));
        return match.hasMatch() ? match.captured(1).toLongLong() : -1;
    }
    static std::string errorCode(const RawReply &reply)
    {
        const Json body = Json::parse(reply.body.toStdString(), nullptr, false);
        return body.is_object() && body.contains("code") && body["code"].is_string() ? body["code"].get<std::string>()
                                                                                        : std::string();
    }
    // A request written as is, for exchange().
    static QByteArray post(const QByteArray &path, const QByteArray &type, const QByteArray &body)
    {
        return "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Type: " + type +
               "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }
    RawReply form(const QByteArray &path, const QByteArray &body)
    {
        return rawBytes("POST", path, std::nullopt, "application/x-www-form-urlencoded", body);
    }
    static QByteArray signInBody(const QString &name, const QString &password)
    {
        return "username=" + http::encode(name) + "&password=" + http::encode(password);
    }
    static QByteArray setPasswordBody(const QByteArray &email, const QString &code, const QByteArray &password)
    {
        return "email=" + email + "&code=" + code.toLatin1() + "&password=" + password;
    }

    RawReply registerUser(const char *name, const char *email)
    {
        return raw(http::Verb::Post, "/wp-json/trevalo/v2/user/register", std::nullopt,
                   Json{{"username", name}, {"email", email}, {"password", "secreto1"}});
    }

    RawReply changeEmail(const QString &role, const QByteArray &email)
    {
        return rawBytes("POST", "/wp-json/trevalo/v2/updateUser/" + user(role).toUtf8(), tokenOf(role), kMultipartType,
                        multipartBody({{"user_email", email}, {"user_weight", "64"}}));
    }

    std::vector<Mail> mails() const
    {
        QFile file(QDir(server_->dataDir()).filePath(QStringLiteral("mail.log")));
        std::vector<Mail> out;
        if (!file.open(QIODevice::ReadOnly))
            return out;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            if (line.startsWith(QLatin1String("To: ")))
                out.push_back({line.mid(4), {}});
            else if (!out.empty())
                out.back().text += line + u'\n';
        }
        return out;
    }
    std::vector<Mail> mailsTo(const QString &address) const
    {
        std::vector<Mail> out;
        for (const Mail &mail : mails()) {
            if (mail.to == address)
                out.push_back(mail);
        }
        return out;
    }

    // The value after "<label>: " in the latest mail to the address that has one.
    QString labelled(const QString &address, const QString &label) const
    {
        QString value;
        const QString head = label + QStringLiteral(": ");
        for (const Mail &mail : mailsTo(address)) {
            for (const QString &line : mail.text.split(u'\n')) {
                if (line.startsWith(head))
                    value = line.mid(head.size()).trimmed();
            }
        }
        return value;
    }
    int meStatus(const QByteArray &token) { return raw(http::Verb::Get, "/wp-json/wp/v2/users/me", token).status; }
    QByteArray freshToken(const QString &name, const QString &secret)
    {
        const RawReply reply = form("/wp-json/jwt-auth/v1/token", signInBody(name, secret));
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        return reply.status == 200 ? QByteArray::fromStdString(reply.json()["token"].get<std::string>()) : QByteArray();
    }

    // The live token with its claims changed, signed with the data folder's key.
    QByteArray withClaims(const QByteArray &live, const std::function<void(Json &)> &change) const
    {
        constexpr auto base64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
        const QList<QByteArray> parts = live.split('.');
        if (parts.size() != 3)
            return {};
        Json claims = Json::parse(QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding).toStdString());
        change(claims);
        const server::TokenSigner signer(
            server::loadOrCreateKey(QDir(server_->dataDir()).filePath(QStringLiteral("signing.key"))));
        const QByteArray input = parts[0] + '.' + QByteArray::fromStdString(claims.dump()).toBase64(base64);
        return input + '.' + signer.mac(input).toBase64(base64);
    }

    // Statements run on the stopped server's database, then it starts again.
    void changeDatabase(const QStringList &statements)
    {
        server_->stop();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("guards"));
            db.setDatabaseName(QDir(server_->dataDir()).filePath(QStringLiteral("trevalo.sqlite")));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            for (const QString &statement : statements)
                ASSERT_TRUE(q.exec(statement)) << statement.toStdString();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("guards"));
        ASSERT_TRUE(server_->start()) << server_->output().toStdString();
        forgetTokens();
    }
};

TEST_F(AccountGuards, ATakenAddressIsAnsweredLikeANewOneAndItsOwnerIsTold)
{
    restartWith({{"limits/registrations_per_client", 2}, {"limits/registration_window_seconds", 3600}});
    const QString before = snapshot().section(QStringLiteral("== users\n"), 1).section(QStringLiteral("== "), 0, 0);
    const RawReply taken = registerUser("recien_llegada", "cliente@example.org");
    EXPECT_EQ(snapshot().section(QStringLiteral("== users\n"), 1).section(QStringLiteral("== "), 0, 0), before);
    // The same name with a free address: the same answer, and now an account.
    const RawReply free = registerUser("recien_llegada", "libre@example.org");
    EXPECT_EQ(taken.status, 200) << taken.body.toStdString();
    EXPECT_EQ(taken.status, free.status);
    EXPECT_EQ(taken.body, free.body);
    EXPECT_EQ(rawBytes("POST", "/wp-json/jwt-auth/v1/token", std::nullopt, "application/x-www-form-urlencoded",
                       signInBody(QStringLiteral("recien_llegada"), QStringLiteral("secreto1")))
                  .status,
              200);

    // The owner of the taken address learns of it, with the account's name.
    const std::vector<Mail> told = mailsTo(QStringLiteral("cliente@example.org"));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].text.contains(QStringLiteral("\"%1\"").arg(user(QStringLiteral("customer"))))) << told[0].text.toStdString();
    EXPECT_TRUE(mailsTo(QStringLiteral("libre@example.org")).empty());

    // The limit comes before any look-up: taken, free and taken names alike.
    for (const auto &[name, email] : {std::pair{"otra_mas", "cliente@example.org"}, std::pair{"otra_mas", "nadie@example.org"},
                                      std::pair{"ana_demo", "nadie@example.org"}}) {
        const RawReply limited = registerUser(name, email);
        EXPECT_EQ(limited.status, 429) << name << " " << email << ": " << limited.body.toStdString();
    }
    EXPECT_EQ(mailsTo(QStringLiteral("cliente@example.org")).size(), 1u);
}

TEST_F(AccountGuards, AStrangersFailuresNeverLockTheOwnerOut)
{
    restartWith({{"limits/sign_in_failures_per_account", 3},
                 {"limits/sign_in_failures_per_client", 5},
                 {"limits/sign_in_window_seconds", 3600},
                 {"limits/reset_requests_per_address", 2},
                 {"limits/reset_requests_per_client", 6},
                 {"limits/reset_failures_per_address", 3},
                 {"limits/reset_failures_per_client", 5},
                 {"limits/codes_per_address", 10},
                 {"limits/reset_window_seconds", 3600}});
    const QString owner = user(QStringLiteral("customer"));
    const QString ownerPassword = password(QStringLiteral("customer"));
    const QByteArray address = "cliente@example.org";
    const QByteArray token = "/wp-json/jwt-auth/v1/token";
    const QByteArray resetPath = "/wp-json/bdpwr/v1/reset-password";
    const QByteArray setPath = "/wp-json/bdpwr/v1/set-password";
    const char *stranger = "127.0.0.2";

    // Wrong passwords: the stranger's own client is held back, the owner's is not.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(formFrom(stranger, token, signInBody(owner, QStringLiteral("adivina%1").arg(i))).status, 403);
    EXPECT_EQ(formFrom(stranger, token, signInBody(owner, ownerPassword)).status, 429);
    EXPECT_EQ(form(token, signInBody(owner, ownerPassword)).status, 200);

    // Wrong codes before any code was asked for, then the stranger's requests.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(formFrom(stranger, setPath, setPasswordBody(address, QStringLiteral("00000%1").arg(i), "robada123")).status,
                  400);
    EXPECT_EQ(formFrom(stranger, setPath, setPasswordBody(address, QStringLiteral("000009"), "robada123")).status, 429);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(formFrom(stranger, resetPath, "email=" + address).status, 200);
    EXPECT_EQ(formFrom(stranger, resetPath, "email=" + address).status, 429);

    // The owner still gets a code.
    const std::size_t mailed = mailsTo(QString::fromLatin1(address)).size();
    ASSERT_EQ(form(resetPath, "email=" + address).status, 200);
    ASSERT_EQ(mailsTo(QString::fromLatin1(address)).size(), mailed + 1);
    const QString code = mailedCode(QString::fromLatin1(address));
    ASSERT_EQ(code.size(), 6);
    const QString wrong = code == QLatin1String("000000") ? QStringLiteral("000001") : QStringLiteral("000000");

    // Strangers on several addresses spend the code; the owner's own
    // requests and tries are still there, and a new code works.
    for (const char *source : {"127.0.0.3", "127.0.0.4"}) {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(formFrom(source, setPath, setPasswordBody(address, wrong, "robada123")).status, 400) << source;
    }
    const RawReply late = formFrom("127.0.0.5", setPath, setPasswordBody(address, code, "robada123"));
    EXPECT_EQ(late.status, 400);
    EXPECT_EQ(errorCode(late), "code_spent");
    ASSERT_EQ(form(resetPath, "email=" + address).status, 200);
    const QString again = mailedCode(QString::fromLatin1(address));
    ASSERT_NE(again, code);
    const RawReply changed = form(setPath, setPasswordBody(address, again, "propia123"));
    EXPECT_EQ(changed.status, 200) << changed.body.toStdString();
    EXPECT_EQ(form(token, signInBody(owner, QStringLiteral("propia123"))).status, 200);
    EXPECT_EQ(form(token, signInBody(owner, QStringLiteral("robada123"))).status, 403);
}

TEST_F(AccountGuards, MailToOneAddressIsCappedWhateverTheClients)
{
    // Registrations with the owner's address and reset requests for it,
    // from 30 clients at once; a sign-in from another client meanwhile.
    const QString owner = QStringLiteral("cliente@example.org");
    std::vector<Exchange> flood;
    for (int c = 0; c < 30; ++c) {
        const QByteArray from = "127.0.1." + QByteArray::number(10 + c);
        for (int i = 0; i < 4; ++i) {
            const Json body{{"username", QStringLiteral("flood_%1_%2").arg(c).arg(i).toStdString()},
                            {"email", owner.toStdString()},
                            {"password", "secreto1"}};
            flood.push_back({post("/wp-json/trevalo/v2/user/register", "application/json",
                                  QByteArray::fromStdString(body.dump())),
                             from});
            flood.push_back({post("/wp-json/bdpwr/v1/reset-password", "application/x-www-form-urlencoded",
                                  "email=" + owner.toLatin1()),
                             from});
        }
    }
    flood.push_back({post("/wp-json/jwt-auth/v1/token", "application/x-www-form-urlencoded",
                          signInBody(user(QStringLiteral("trainer")), password(QStringLiteral("trainer")))),
                     "127.0.0.2"});
    exchange(flood, 120000);
    // Registrations past the few one address may have are refused; reset
    // requests get their usual answer.
    int registered = 0;
    for (std::size_t i = 0; i + 1 < flood.size(); ++i) {
        const bool registration = i % 2 == 0;
        if (registration && flood[i].status == 429)
            continue;
        registered += registration;
        ASSERT_EQ(flood[i].status, 200) << i << ": " << flood[i].answer.toStdString();
    }
    EXPECT_LE(registered, 3);
    const Exchange &signIn = flood.back();
    // Answered: how soon is measured in bench_server_load.
    EXPECT_EQ(signIn.status, 200);

    // One notice and a few codes reached the owner.
    int notices = 0, codes = 0;
    for (const Mail &mail : mailsTo(owner)) {
        notices += mail.text.contains(QStringLiteral("Someone tried to open a new account"));
        codes += mail.text.contains(QStringLiteral("Code: "));
    }
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(codes, 3);
    EXPECT_EQ(mailsTo(owner).size(), 4u);
}

TEST_F(AccountGuards, WrongCodesFromManyClientsSpendTheAccountsCodes)
{
    restartWith({{"limits/codes_per_address", 10}});
    const QByteArray address = "cliente@example.org";
    const QByteArray resetPath = "/wp-json/bdpwr/v1/reset-password";
    const QByteArray setPath = "/wp-json/bdpwr/v1/set-password";
    auto newCode = [&] {
        const QString before = mailedCode(QString::fromLatin1(address));
        EXPECT_EQ(form(resetPath, "email=" + address).status, 200);
        const QString code = mailedCode(QString::fromLatin1(address));
        EXPECT_EQ(code.size(), 6);
        EXPECT_NE(code, before);
        return code;
    };
    // A wrong code from a client of its own.
    int clients = 0;
    auto wrongFromElsewhere = [&](const QString &code) {
        const QString wrong = code == QLatin1String("000000") ? QStringLiteral("000001") : QStringLiteral("000000");
        const QByteArray from = "127.0.2." + QByteArray::number(10 + clients++);
        const RawReply reply = formFrom(from.constData(), setPath, setPasswordBody(address, wrong, "robada123"));
        EXPECT_EQ(reply.status, 400) << from.toStdString();
        EXPECT_EQ(errorCode(reply), "invalid_code") << from.toStdString();
    };

    // Three clients, one wrong code each: the code is spent, even for the
    // client that asked for it, which is told so.
    const QString first = newCode();
    for (int i = 0; i < 3; ++i)
        wrongFromElsewhere(first);
    const RawReply spent = form(setPath, setPasswordBody(address, first, "propia123"));
    EXPECT_EQ(spent.status, 400);
    EXPECT_EQ(errorCode(spent), "code_spent");

    // A code asked for later has tries of its own: the wrong codes counted
    // against an earlier one do not spend it.
    const QString second = newCode();
    for (int i = 0; i < 2; ++i)
        wrongFromElsewhere(second);
    const QString third = newCode();
    wrongFromElsewhere(third);
    EXPECT_EQ(errorCode(form(setPath, setPasswordBody(address, second, "propia123"))), "code_spent");
    const RawReply changed = form(setPath, setPasswordBody(address, third, "propia123"));
    EXPECT_EQ(changed.status, 200) << changed.body.toStdString();

    // Forty clients guessing: past the third guess none meets the code, not
    // even one that happens to be right.
    const QString fourth = newCode();
    for (int i = 0; i < 40; ++i)
        wrongFromElsewhere(fourth);
    const RawReply lucky = formFrom("127.0.3.99", setPath, setPasswordBody(address, fourth, "robada123"));
    EXPECT_EQ(lucky.status, 400);
    EXPECT_EQ(errorCode(lucky), "code_spent");
    EXPECT_EQ(form("/wp-json/jwt-auth/v1/token", signInBody(user(QStringLiteral("customer")), QStringLiteral("robada123")))
                  .status,
              403);
    EXPECT_EQ(form("/wp-json/jwt-auth/v1/token", signInBody(user(QStringLiteral("customer")), QStringLiteral("propia123")))
                  .status,
              200);
}

TEST_F(AccountGuards, AStrangersWrongCodesLeaveTheOwnerANewCodeAndAReason)
{
    // An older server.ini limits wrong codes per account from all clients;
    // one would lock the owner out at once. It loads, and the key goes.
    restartWith({{"limits/reset_failures_per_account", 1}});
    EXPECT_TRUE(server_->setting(QStringLiteral("limits/reset_failures_per_account")).isEmpty());
    const QString owner = user(QStringLiteral("customer"));
    const QString address = QStringLiteral("cliente@example.org");
    const QByteArray resetPath = "/wp-json/bdpwr/v1/reset-password";
    const QByteArray setPath = "/wp-json/bdpwr/v1/set-password";
    const QString notice = QStringLiteral("Someone entered wrong password reset codes for the account \"%1\"").arg(owner);
    auto notices = [&] {
        int count = 0;
        for (const Mail &mail : mailsTo(address))
            count += mail.text.contains(notice);
        return count;
    };

    ASSERT_EQ(formFrom("127.0.0.1", resetPath, "email=" + address.toLatin1()).status, 200);
    const QString code = mailedCode(address);
    ASSERT_EQ(code.size(), 6);
    const QString wrong = code == QLatin1String("000000") ? QStringLiteral("000001") : QStringLiteral("000000");
    EXPECT_EQ(notices(), 0);

    // A stranger sends twelve wrong codes: its own limit holds it back.
    int refused = 0, throttled = 0;
    for (int i = 0; i < 12; ++i) {
        const RawReply reply = formFrom("127.0.0.2", setPath, setPasswordBody(address.toLatin1(), wrong, "robada123"));
        refused += reply.status == 400 && errorCode(reply) == "invalid_code";
        throttled += reply.status == 429;
    }
    EXPECT_EQ(refused, 10);
    EXPECT_EQ(throttled, 2);

    // The owner's code was spent: the owner is told why, and that a new
    // code may be asked for now (no Retry-After), by the page and by mail.
    // Telling it is no wrong code: it never runs into a limit.
    for (int i = 0; i < 11; ++i) {
        QByteArray head;
        const RawReply told = formFrom("127.0.0.1", setPath, setPasswordBody(address.toLatin1(), code, "propia123"), &head);
        ASSERT_EQ(told.status, 400) << i << ": " << told.body.toStdString();
        const Json body = told.json();
        EXPECT_EQ(body["code"], "code_spent");
        EXPECT_EQ(body["message"], "the code was cancelled after wrong tries from elsewhere; ask for a new one");
        EXPECT_EQ(body["data"]["status"], 400);
        EXPECT_EQ(retryAfterOf(head), -1);
    }
    EXPECT_EQ(notices(), 1);

    // The owner's new code sets the password, which signs in.
    ASSERT_EQ(formFrom("127.0.0.1", resetPath, "email=" + address.toLatin1()).status, 200);
    const QString again = mailedCode(address);
    ASSERT_NE(again, code);
    const RawReply changed = formFrom("127.0.0.1", setPath, setPasswordBody(address.toLatin1(), again, "propia123"));
    EXPECT_EQ(changed.status, 200) << changed.body.toStdString();
    EXPECT_EQ(form("/wp-json/jwt-auth/v1/token", signInBody(owner, QStringLiteral("propia123"))).status, 200);
    // Used, a code is no spent one.
    EXPECT_EQ(errorCode(form(setPath, setPasswordBody(address.toLatin1(), code, "otra1234"))), "invalid_code");

    // With no code left to mail this window, the wait comes with the reason.
    restartWith({{"limits/codes_per_address", 1}});
    ASSERT_EQ(form(resetPath, "email=" + address.toLatin1()).status, 200);
    const QString last = mailedCode(address);
    ASSERT_NE(last, again);
    const QString miss = last == QLatin1String("000000") ? QStringLiteral("000001") : QStringLiteral("000000");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(formFrom("127.0.0.3", setPath, setPasswordBody(address.toLatin1(), miss, "robada123")).status, 400);
    QByteArray head;
    const RawReply waiting = formFrom("127.0.0.1", setPath, setPasswordBody(address.toLatin1(), last, "propia456"), &head);
    EXPECT_EQ(errorCode(waiting), "code_spent");
    EXPECT_GT(retryAfterOf(head), 0);
    EXPECT_LE(retryAfterOf(head), 3600);
    EXPECT_EQ(form("/wp-json/jwt-auth/v1/token", signInBody(owner, QStringLiteral("propia123"))).status, 200);
}

TEST(ClientKeys, AnIpv6ClientIsItsSlash64)
{
    const struct {
        const char *peer;
        const char *client;
    } cases[] = {
        {"192.0.2.7", "192.0.2.7"},
        {"::ffff:192.0.2.7", "192.0.2.7"},
        {"2001:db8:1:2::5", "2001:db8:1:2::/64"},
        {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::5", "2001:db8:1:3::/64"},
        {"::1", "::1"},
    };
    // Two addresses of one /64 are one client; the next /64 is another.
    for (const auto &c : cases)
        EXPECT_EQ(trevalo::server::clientOf(QHostAddress(QLatin1String(c.peer))), QLatin1String(c.client)) << c.peer;
}

TEST_F(AccountGuards, AStrangersRequestLeavesTheOwnersCodeGood)
{
    const QString address = QStringLiteral("cliente@example.org");
    const QByteArray body = "email=" + address.toLatin1();
    // The owner asks, then a stranger, then another: every code mailed works.
    ASSERT_EQ(form("/wp-json/bdpwr/v1/reset-password", body).status, 200);
    const QString owners = mailedCode(address);
    ASSERT_EQ(formFrom("127.0.0.2", "/wp-json/bdpwr/v1/reset-password", body).status, 200);
    const QString strangers = mailedCode(address);
    ASSERT_EQ(formFrom("127.0.0.3", "/wp-json/bdpwr/v1/reset-password", body).status, 200);
    ASSERT_EQ(mailsTo(address).size(), 3u);
    ASSERT_NE(owners, strangers);
    EXPECT_EQ(form("/wp-json/bdpwr/v1/set-password", setPasswordBody(address.toLatin1(), owners, "propia123")).status, 200);
    // Once one is used, the others are over.
    EXPECT_EQ(form("/wp-json/bdpwr/v1/set-password", setPasswordBody(address.toLatin1(), strangers, "otra1234")).status,
              400);
    EXPECT_EQ(form("/wp-json/jwt-auth/v1/token", signInBody(user(QStringLiteral("customer")), QStringLiteral("propia123")))
                  .status,
              200);
}

TEST_F(AccountGuards, AStolenTokenCannotKeepTheAccount)
{
    const QString owner = user(QStringLiteral("customer"));
    const QString old = QStringLiteral("cliente@example.org");
    const QString thiefs = QStringLiteral("ladron@example.org");
    const QByteArray ownersToken = freshToken(owner, password(QStringLiteral("customer")));
    const QByteArray stolen = agedToken(server_->dataDir(), ownersToken, 3600);
    ASSERT_FALSE(stolen.isEmpty());

    // The stolen token alone asks for no address: nothing changes, nobody
    // is mailed, and every session goes on.
    const QString before = snapshot();
    const RawReply refused = rawBytes("POST", "/wp-json/trevalo/v2/updateUser/" + owner.toUtf8(), stolen,
                                      kMultipartType, multipartBody({{"user_email", thiefs.toUtf8()}}));
    EXPECT_EQ(refused.status, 403) << refused.body.toStdString();
    EXPECT_EQ(refused.json().value("code", ""), "fresh_sign_in_required");
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(mails().empty());
    EXPECT_EQ(meStatus(stolen), 200);
    EXPECT_EQ(meStatus(ownersToken), 200);

    // With the password as well (a fresh sign-in), the address waits for its
    // confirmation, and till then no session ends.
    const QByteArray thiefSession = freshToken(owner, password(QStringLiteral("customer")));
    const RawReply changed =
        rawBytes("POST", "/wp-json/trevalo/v2/updateUser/" + owner.toUtf8(), thiefSession, kMultipartType,
                 multipartBody({{"user_email", thiefs.toUtf8()}}));
    ASSERT_EQ(changed.status, 200) << changed.body.toStdString();
    EXPECT_EQ(changed.json()["user_email"], thiefs.toStdString());
    for (const QByteArray &token : {thiefSession, ownersToken, stolen})
        EXPECT_EQ(meStatus(token), 200);

    // Until the new address is confirmed, it is not the account's: resets
    // go to the old one, and the new one signs nobody in.
    ASSERT_EQ(form("/wp-json/bdpwr/v1/reset-password", "email=" + thiefs.toLatin1()).status, 200);
    EXPECT_TRUE(mailedCode(thiefs).isEmpty());
    ASSERT_EQ(form("/wp-json/bdpwr/v1/reset-password", "email=" + old.toLatin1()).status, 200);
    EXPECT_EQ(mailedCode(old).size(), 6);
    const QString confirmation = labelled(thiefs, QStringLiteral("Confirmation code"));
    const QString restore = labelled(old, QStringLiteral("Restore code"));
    ASSERT_FALSE(confirmation.isEmpty());
    ASSERT_FALSE(restore.isEmpty());
    EXPECT_EQ(form("/wp-json/trevalo/v2/email/confirm", "code=" + restore.toLatin1()).status, 400);
    ASSERT_EQ(form("/wp-json/trevalo/v2/email/confirm", "code=" + confirmation.toLatin1()).status, 200);
    EXPECT_EQ(raw(http::Verb::Get, "/wp-json/trevalo/v2/getUser/" + owner.toUtf8(), thiefSession).json()["user_email"],
              thiefs.toStdString());
    // Confirmed: the session that asked stays, every other one ends.
    EXPECT_EQ(meStatus(thiefSession), 200);
    EXPECT_EQ(meStatus(ownersToken), 401);
    EXPECT_EQ(meStatus(stolen), 401);

    // The old address takes the account back: its address, a new password,
    // and no session left, the thief's included.
    EXPECT_EQ(form("/wp-json/trevalo/v2/email/restore", "code=" + confirmation.toLatin1() + "&password=propia123").status,
              400);
    const RawReply restored =
        form("/wp-json/trevalo/v2/email/restore", "code=" + restore.toLatin1() + "&password=propia123");
    ASSERT_EQ(restored.status, 200) << restored.body.toStdString();
    EXPECT_EQ(meStatus(thiefSession), 401);
    EXPECT_EQ(form("/wp-json/jwt-auth/v1/token", signInBody(owner, password(QStringLiteral("customer")))).status, 403);
    const QByteArray back = freshToken(old, QStringLiteral("propia123"));
    EXPECT_EQ(raw(http::Verb::Get, "/wp-json/trevalo/v2/getUser/" + owner.toUtf8(), back).json()["user_email"],
              old.toStdString());
    const std::size_t mailed = mailsTo(thiefs).size();
    ASSERT_EQ(form("/wp-json/bdpwr/v1/reset-password", "email=" + thiefs.toLatin1()).status, 200);
    EXPECT_EQ(mailsTo(thiefs).size(), mailed);
    // A restore code works once.
    EXPECT_EQ(form("/wp-json/trevalo/v2/email/restore", "code=" + restore.toLatin1() + "&password=otra1234").status, 400);
}

TEST_F(AccountGuards, OnlyAFreshSignInDeletesTheAccount)
{
    const QString owner = user(QStringLiteral("customer"));
    const QByteArray live = freshToken(owner, password(QStringLiteral("customer")));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Tokens the server signed, well within their lifetime, none of them
    // from a sign-in of the last five minutes.
    const struct {
        const char *what;
        QByteArray token;
    } cases[] = {
        {"issued an hour ago", agedToken(server_->dataDir(), live, 3600)},
        {"issued just over five minutes ago", agedToken(server_->dataDir(), live, 301)},
        {"issued in the future", agedToken(server_->dataDir(), live, -3600)},
        {"without an issue time", withClaims(live, [](Json &claims) { claims.erase("iat"); })},
        {"with an issue time in words", withClaims(live, [now](Json &claims) {
             claims["iat"] = std::to_string(now);
         })},
    };
    const QString before = snapshot();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.token.isEmpty());
        // It reads the account as any session does.
        EXPECT_EQ(meStatus(c.token), 200);
        EXPECT_EQ(raw(http::Verb::Get, "/wp-json/trevalo/v2/getUser/" + owner.toUtf8(), c.token).status, 200);
        const RawReply refused = raw(http::Verb::Delete, "/wp-json/trevalo/v2/deleteUser/" + owner.toUtf8(), c.token);
        EXPECT_EQ(refused.status, 403);
        EXPECT_EQ(refused.json(), Json::parse(R"({"code":"fresh_sign_in_required",)"
                                              R"("message":"sign in again to confirm it is you","data":{"status":403}})"));
    }
    // The account, its posts and pictures are all there; the owner signs in.
    EXPECT_EQ(snapshot(), before);
    const QByteArray again = freshToken(owner, password(QStringLiteral("customer")));
    ASSERT_FALSE(again.isEmpty());

    // A fresh sign-in deletes it.
    ASSERT_EQ(raw(http::Verb::Delete, "/wp-json/trevalo/v2/deleteUser/" + owner.toUtf8(), again).status, 200);
    EXPECT_EQ(raw(http::Verb::Get, "/wp-json/trevalo/v2/getUser/" + owner.toUtf8(), tokenOf(QStringLiteral("trainer")))
                  .status,
              404);
    EXPECT_EQ(meStatus(again), 401);
}

TEST_F(AccountGuards, OnlyANewAddressAsksForAFreshSignIn)
{
    const QString owner = user(QStringLiteral("customer"));
    const QByteArray live = freshToken(owner, password(QStringLiteral("customer")));
    const QByteArray old = agedToken(server_->dataDir(), live, 3600);
    auto save = [&](const QByteArray &token, const QByteArray &email, const QByteArray &weight, bool avatar = false) {
        return rawBytes("POST", "/wp-json/trevalo/v2/updateUser/" + owner.toUtf8(), token, kMultipartType,
                        multipartBody({{"user_email", email}, {"user_weight", weight}},
                                      avatar ? std::vector<std::pair<QByteArray, QByteArray>>{{"new_avatar", pngBytes(2)}}
                                             : std::vector<std::pair<QByteArray, QByteArray>>{}));
    };

    // A new address, with or without a new picture: refused before any work.
    const QString before = snapshot();
    for (const bool avatar : {false, true}) {
        const RawReply refused = save(old, "nueva@example.org", "61", avatar);
        EXPECT_EQ(refused.status, 403) << avatar;
        EXPECT_EQ(refused.json().value("code", ""), "fresh_sign_in_required") << avatar;
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(mails().empty());

    // The address it has, in any case, saves the rest as before.
    for (const QByteArray email : {"cliente@example.org", "Cliente@Example.org"}) {
        const RawReply saved = save(old, email, "62");
        ASSERT_EQ(saved.status, 200) << email.toStdString() << ": " << saved.body.toStdString();
        EXPECT_EQ(saved.json()["user_weight"], "62");
    }
    // So does the one waiting for its confirmation, mailing nobody again.
    ASSERT_EQ(save(live, "nueva@example.org", "63").status, 200);
    const std::size_t mailed = mails().size();
    const RawReply waiting = save(old, "nueva@example.org", "64");
    ASSERT_EQ(waiting.status, 200) << waiting.body.toStdString();
    EXPECT_EQ(waiting.json()["user_weight"], "64");
    EXPECT_EQ(waiting.json()["user_email"], "nueva@example.org");
    EXPECT_EQ(mails().size(), mailed);
    // Another new one is refused again.
    EXPECT_EQ(save(old, "otra@example.org", "65").status, 403);
    EXPECT_EQ(raw(http::Verb::Get, "/wp-json/trevalo/v2/getUser/" + owner.toUtf8(), old).json()["user_email"],
              "nueva@example.org");
}

TEST_F(AccountGuards, OtherSessionsEndOnlyOnceTheNewAddressIsConfirmed)
{
    restartWith({{"limits/codes_per_address", 20}});
    // A data folder of a server whose address requests kept no session.
    changeDatabase({QStringLiteral("DROP TABLE address_requests"),
                    QStringLiteral("CREATE TABLE address_requests (user_id INTEGER PRIMARY KEY REFERENCES users(id) "
                                   "ON DELETE CASCADE, email TEXT NOT NULL, code_mac BLOB, expires INTEGER NOT NULL)")});
    const QString owner = user(QStringLiteral("customer"));
    const QString secret = password(QStringLiteral("customer"));
    auto ask = [&](const QByteArray &token, const QByteArray &email) {
        return rawBytes("POST", "/wp-json/trevalo/v2/updateUser/" + owner.toUtf8(), token, kMultipartType,
                        multipartBody({{"user_email", email}}))
            .status;
    };
    auto confirm = [this](const QString &address) {
        return form("/wp-json/trevalo/v2/email/confirm",
                    "code=" + labelled(address, QStringLiteral("Confirmation code")).toLatin1())
            .status;
    };

    const QByteArray asking = freshToken(owner, secret);
    const QByteArray other = freshToken(owner, secret);
    const QByteArray older = agedToken(server_->dataDir(), other, 3600);
    ASSERT_EQ(ask(asking, "nueva@example.org"), 200);
    // Not confirmed: every session works on, writes included.
    for (const QByteArray &token : {asking, other, older})
        EXPECT_EQ(meStatus(token), 200);
    EXPECT_EQ(rawBytes("POST", "/wp-json/trevalo/v2/updateUser/" + owner.toUtf8(), other, kMultipartType,
                       multipartBody({{"user_weight", "60"}}))
                  .status,
              200);

    ASSERT_EQ(confirm(QStringLiteral("nueva@example.org")), 200);
    EXPECT_EQ(meStatus(asking), 200);
    EXPECT_EQ(meStatus(other), 401);
    EXPECT_EQ(meStatus(older), 401);
    // The kept session goes on asking and keeps its place after the next
    // confirmation too.
    ASSERT_EQ(ask(freshToken(owner, secret), "tercera@example.org"), 200);
    EXPECT_EQ(meStatus(asking), 200);

    // A session that a password reset ended meanwhile does not come back
    // with the confirmation of the address it asked for.
    const QByteArray ended = freshToken(owner, secret);
    ASSERT_EQ(ask(ended, "cuarta@example.org"), 200);
    // (Within the hour after a change, the code goes to the address before it.)
    ASSERT_EQ(form("/wp-json/bdpwr/v1/reset-password", "email=nueva@example.org").status, 200);
    ASSERT_EQ(form("/wp-json/bdpwr/v1/set-password",
                   setPasswordBody("nueva@example.org", mailedCode(QStringLiteral("cliente@example.org")), "propia123"))
                  .status,
              200);
    ASSERT_EQ(meStatus(ended), 401);
    ASSERT_EQ(confirm(QStringLiteral("cuarta@example.org")), 200);
    EXPECT_EQ(meStatus(ended), 401);
    EXPECT_EQ(meStatus(asking), 401);
    EXPECT_EQ(raw(http::Verb::Get, "/wp-json/trevalo/v2/getUser/" + owner.toUtf8(),
                  freshToken(owner, QStringLiteral("propia123")))
                  .json()["user_email"],
              "cuarta@example.org");
}

TEST_F(AccountGuards, ATakenAddressIsAskedForLikeAFreeOne)
{
    const QString owner = user(QStringLiteral("customer"));
    const QString taken = QStringLiteral("entrenadora@example.org");
    const QString free = QStringLiteral("libre@example.org");
    Json answers[2];
    const QString addresses[2] = {taken, free};
    for (int i = 0; i < 2; ++i) {
        const RawReply reply = changeEmail(QStringLiteral("customer"), addresses[i].toUtf8());
        ASSERT_EQ(reply.status, 200) << addresses[i].toStdString() << ": " << reply.body.toStdString();
        answers[i] = reply.json();
        EXPECT_EQ(answers[i]["user_email"], addresses[i].toStdString());
        EXPECT_EQ(raw(http::Verb::Get, "/wp-json/trevalo/v2/getUser/" + owner.toUtf8(), tokenOf(QStringLiteral("customer")))
                      .json()["user_email"],
                  addresses[i].toStdString());
        answers[i].erase("user_email");
    }
    EXPECT_EQ(answers[0], answers[1]);

    // The taken address's owner is told, with no code; the account keeps it.
    const std::vector<Mail> told = mailsTo(taken);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].text.contains(QStringLiteral("\"%1\"").arg(user(QStringLiteral("trainer"))))) << told[0].text.toStdString();
    EXPECT_FALSE(told[0].text.contains(QStringLiteral("code")));
    EXPECT_FALSE(labelled(free, QStringLiteral("Confirmation code")).isEmpty());
    EXPECT_EQ(raw(http::Verb::Get, "/wp-json/trevalo/v2/getUser/" + user(QStringLiteral("trainer")).toUtf8(),
                  tokenOf(QStringLiteral("trainer")))
                  .json()["user_email"],
              taken.toStdString());
    EXPECT_EQ(form("/wp-json/jwt-auth/v1/token", signInBody(taken, password(QStringLiteral("trainer")))).status, 200);
}

TEST_F(AccountGuards, OthersSeeWhatAProfileShowsEveryViewer)
{
    // Shown to the owner and the confirmed trainer only.
    const char *const privateKeys[] = {"user_email",           "user_registered",          "user_body",
                                       "user_goal_weight",     "user_goals",               "user_training_level",
                                       "user_current_training", "user_current_training_day", "user_current_diet",
                                       "user_current_diet_meal", "user_unit_system",         "user_date_format",
                                       "user_start_day_week"};
    const char *const trainerKeys[] = {"user_personal_trainer_name", "user_status_personal_trainer"};
    const char *const publicKeys[] = {"user_username",  "user_avatar", "user_description",         "user_suscription",
                                      "user_birthdate", "user_sex",    "user_height",              "user_weight",
                                      "user_equipment", "user_visibility_training", "user_visibility_diets",
                                      "user_visibility_checks"};
    const struct Case {
        const char *viewer, *viewed;
        bool whole;       // the private keys (the address: the owner only)
        bool relation;    // the trainer keys
        int trainings, diets, checks;
    } cases[] = {
        {"customer", "customer", true, true, 2, 1, 2},
        {"trainer", "customer", true, true, 2, 1, 2},   // the confirmed trainer
        {"prospect", "customer", false, false, 0, 0, 0}, // nothing of hers is open to him
        {"trainer", "prospect", false, true, 1, 0, 0},   // asked, not confirmed
        {"customer", "trainer", false, false, 2, 1, 0},  // her own plans from the trainer count
        {"official", "prospect", false, false, 1, 0, 0},
    };
    for (const Case &c : cases) {
        const QString what = QStringLiteral("%1 views %2").arg(QLatin1String(c.viewer), QLatin1String(c.viewed));
        const RawReply reply = raw(http::Verb::Get, "/wp-json/trevalo/v2/getUser/" + user(QLatin1String(c.viewed)).toUtf8(),
                                   tokenOf(QLatin1String(c.viewer)));
        ASSERT_EQ(reply.status, 200) << what.toStdString();
        const Json profile = reply.json();
        for (const char *key : publicKeys)
            EXPECT_TRUE(profile.contains(key)) << what.toStdString() << ": " << key;
        for (const char *key : privateKeys) {
            const bool expected = c.whole && (std::string_view(key) != "user_email" || c.viewer == std::string_view(c.viewed));
            EXPECT_EQ(profile.contains(key), expected) << what.toStdString() << ": " << key;
        }
        for (const char *key : trainerKeys)
            EXPECT_EQ(profile.contains(key), c.relation) << what.toStdString() << ": " << key;
        EXPECT_EQ(profile["user_equipment"].empty(), !c.whole) << what.toStdString();
        EXPECT_EQ(profile["user_trainings_count"], c.trainings) << what.toStdString();
        EXPECT_EQ(profile["user_diets_count"], c.diets) << what.toStdString();
        EXPECT_EQ(profile["user_checks_count"], c.checks) << what.toStdString();
    }

    // Member cards are the same answers; the client reads them as before.
    const Json list = raw(http::Verb::Get, "/wp-json/trevalo/v2/getUserList?search=ana", tokenOf(QStringLiteral("prospect")))
                          .json()["users"];
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0].contains("user_goal_weight"));
    EXPECT_EQ(list[0]["user_weight"], "66.5");
    signInAs(QStringLiteral("prospect"));
    const User ana = runTask(client().wpGetUser(user(QStringLiteral("customer"))));
    EXPECT_EQ(ana.userUsername, user(QStringLiteral("customer")));
    EXPECT_EQ(ana.userSex, QStringLiteral("Mujer"));
    EXPECT_FALSE(ana.userGoalWeight.has_value());
    EXPECT_FALSE(ana.userPersonalTrainerName.has_value());
}

TEST_F(AccountGuards, AChangedAddressIsToldToTheOldOneWhichConfirmsResets)
{
    restartWith({{"limits/codes_per_address", 20}});
    const QString old = QStringLiteral("cliente@example.org");
    auto confirm = [this](const QString &address) {
        const QString code = labelled(address, QStringLiteral("Confirmation code"));
        return form("/wp-json/trevalo/v2/email/confirm", "code=" + code.toLatin1()).status;
    };
    ASSERT_EQ(changeEmail(QStringLiteral("customer"), "nueva@example.org").status, 200);
    std::vector<Mail> notices = mailsTo(old);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].text.contains(QStringLiteral("nueva@example.org"))) << notices[0].text.toStdString();
    EXPECT_FALSE(notices[0].text.contains(QStringLiteral("Code: ")));
    // Saving the account page again with the same address tells nobody.
    ASSERT_EQ(changeEmail(QStringLiteral("customer"), "nueva@example.org").status, 200);
    EXPECT_EQ(mailsTo(old).size(), 1u);
    EXPECT_EQ(mailsTo(QStringLiteral("nueva@example.org")).size(), 1u);
    ASSERT_EQ(confirm(QStringLiteral("nueva@example.org")), 200);

    // A reset for the confirmed address: the usual answer, the code to the old one.
    const RawReply asked = form("/wp-json/bdpwr/v1/reset-password", "email=nueva@example.org");
    EXPECT_EQ(asked.status, 200);
    EXPECT_EQ(asked.body, form("/wp-json/bdpwr/v1/reset-password", "email=nadie@example.org").body);
    EXPECT_EQ(mailedCode(QStringLiteral("nueva@example.org")), QString());
    const QString code = mailedCode(old);
    ASSERT_EQ(code.size(), 6);
    EXPECT_TRUE(mailsTo(old).back().text.contains(QStringLiteral("nueva@example.org")));
    ASSERT_EQ(form("/wp-json/bdpwr/v1/set-password", setPasswordBody("nueva@example.org", code, "confirmada1")).status, 200);
    EXPECT_EQ(form("/wp-json/jwt-auth/v1/token", signInBody(QStringLiteral("nueva@example.org"), QStringLiteral("confirmada1")))
                  .status,
              200);

    // Changed twice within the hour: the address before the first change
    // confirms; changed back, the codes come home; past the hour, the new
    // address gets them.
    const QString first = QStringLiteral("entrenadora@example.org");
    ASSERT_EQ(changeEmail(QStringLiteral("trainer"), "a@example.org").status, 200);
    ASSERT_EQ(confirm(QStringLiteral("a@example.org")), 200);
    ASSERT_EQ(changeEmail(QStringLiteral("trainer"), "b@example.org").status, 200);
    ASSERT_EQ(confirm(QStringLiteral("b@example.org")), 200);
    EXPECT_EQ(mailsTo(first).size(), 1u);
    EXPECT_EQ(mailsTo(QStringLiteral("a@example.org")).size(), 2u); // its confirmation and the next change
    const struct {
        const char *step;
        QByteArray current;
        QString mailedTo;
    } steps[] = {
        {"twice", "b@example.org", first},
        {"back", "entrenadora@example.org", first},
        {"past the hour", "c@example.org", QStringLiteral("c@example.org")},
    };
    for (const auto &s : steps) {
        if (QByteArray(s.step) != "twice") {
            ASSERT_EQ(changeEmail(QStringLiteral("trainer"), s.current).status, 200);
            ASSERT_EQ(confirm(QString::fromLatin1(s.current)), 200) << s.step;
        }
        if (QByteArray(s.step) == "past the hour") {
            changeDatabase({QStringLiteral("UPDATE email_changes SET changed = %1")
                                .arg(QDateTime::currentSecsSinceEpoch() - 3601)});
        }
        const std::size_t before = mails().size();
        ASSERT_EQ(form("/wp-json/bdpwr/v1/reset-password", "email=" + s.current).status, 200) << s.step;
        const std::vector<Mail> all = mails();
        ASSERT_EQ(all.size(), before + 1) << s.step;
        EXPECT_EQ(all.back().to, s.mailedTo) << s.step;
        EXPECT_TRUE(all.back().text.contains(QStringLiteral("Code: "))) << s.step;
    }
}

} // namespace

} // namespace test_server_account_guards
