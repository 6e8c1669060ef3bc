// Sign-in, tokens, registration, password reset, account update and
// deletion, and a restart, against the real server.
#include "server/server_fixture.h"

#include "controller/global_functions.h"
#include "controller/global_variables.h"
#include "generated/intl/messages_all.h"
#include "model/exercise.h"
#include "model/food.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

namespace test_server_accounts {

using namespace trevalo;
using namespace trevalo::testing;
using http::Verb;

namespace {

// Holds what these account tests need beyond the shared fixture: paths into the running server's
// data folder, its signing key, and tokens built by hand. The tests drive the server mostly
// through client(), whose results land in globals such as globalCurrentUser and globalToken, and
// drop to raw() where a request or a status code must be seen as it is on the wire.
class ServerAccounts : public ServerTest {
protected:
    // The name may hold a subfolder, as with "uploads/avatars". The path is worked out anew on
    // each call from the server's current data folder.
    QString dataFile(const QString &name) const { return QDir(server_->dataDir()).filePath(name); }

    // A token of the server's form with the given parts.
    QByteArray craftToken(const QByteArray &header, const Json &claims, const QByteArray &key) const
    {
        // Base64url without padding, as a JWT has it. The signature covers the encoded text
        // "header.payload", not the JSON before encoding, so the same input string has to be both
        // signed and sent. The signature is HMAC-SHA256 whatever the header says, which lets a
        // test pair any header with any key.
        const auto b64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
        const QByteArray input = header.toBase64(b64) + '.' + QByteArray::fromStdString(claims.dump()).toBase64(b64);
        return input + '.' + QMessageAuthenticationCode::hash(input, key, QCryptographicHash::Sha256).toBase64(b64);
    }

    // Keeps the text up to and including the last dot, so the token still has three parts with the
    // third one empty: "h.p.s" becomes "h.p.".
    static QByteArray unsigned_(const QByteArray &token) { return token.left(token.lastIndexOf('.') + 1); }

    // Reads the raw key bytes from the running server's folder, so that craftToken can sign as the
    // server does. If the file can't be opened, the test is marked as failed and the returned key
    // is empty.
    QByteArray serverKey() const
    {
        QFile file(dataFile(QStringLiteral("signing.key")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    QString tempFile(const QString &name, const QByteArray &content)
    {
        // The file goes into the test's dataDir_, and a second call with the same name overwrites
        // it. The QFile closes when the function returns, so the content is on disk before the
        // client opens the path to upload it.
        const QString path = dataDir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
};

TEST_F(ServerAccounts, DataFolderIsOwnerOnlyAndStatusReportsTheCatalogues)
{
    const auto ownerRw = QFile::ReadOwner | QFile::WriteOwner;
    // Qt reports the current user's rights (ReadUser and so on) next to the owner's. They depend
    // on who runs the test, so they are masked out; what is left must be exactly the owner's bits,
    // and a single group or other bit makes the comparison fail.
    EXPECT_EQ(QFileInfo(server_->dataDir()).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              ownerRw | QFile::ExeOwner);
    for (const char *name : {"signing.key", "server.ini", "trevalo.sqlite"}) {
        // The files get the same mask without the execute bit: owner read and write must be all
        // that remains, so an executable file would fail as well.
        EXPECT_EQ(QFileInfo(dataFile(QLatin1String(name))).permissions() & ~(QFile::ReadUser | QFile::WriteUser), ownerRw)
            << name;
    }
    // The key file holds 32 bare bytes, as long as a SHA-256 digest, with no line break or text
    // encoding around them.
    EXPECT_EQ(QFileInfo(dataFile(QStringLiteral("signing.key"))).size(), 32);

    // Must succeed before the rest means anything, because the checks below read the global that
    // this call fills.
    ASSERT_TRUE(runTask(client().wpGetAppStatus()));
    EXPECT_EQ(globalServerAppStatus.status, 1);
    EXPECT_EQ(globalServerAppStatus.isAdmin, false);
    runTask(client().wpGetExercises());
    runTask(client().wpGetFoods());
    // A count missing from the status becomes -1, which no list size can equal, so an absent field
    // fails here instead of passing by chance. The lists have to be loaded first, since their
    // sizes are the other half of the comparison.
    EXPECT_EQ(qint64(globalListExercises.size()), globalServerAppStatus.exerciseCount.value_or(-1));
    EXPECT_EQ(qint64(globalListFoods.size()), globalServerAppStatus.foodCount.value_or(-1));
    EXPECT_GE(globalListExercises.size(), 30u);
    EXPECT_GE(globalListFoods.size(), 100u);
    // Spanish texts and nutrients per 100 g.
    const auto oil = std::find_if(globalListFoods.begin(), globalListFoods.end(),
                                  [](const Food &f) { return f.title == QStringLiteral("Aceite de oliva virgen extra"); });
    // Stops the test if the food is missing, because the lines below dereference the iterator.
    ASSERT_NE(oil, globalListFoods.end());
    EXPECT_EQ(oil->alimentoCalorias, 884);
    EXPECT_DOUBLE_EQ(oil->alimentoGrasasTotales, 100.0);
    EXPECT_EQ(oil->alimentoTipoDeAlimento, QStringLiteral("Aceites y Grasas"));
}

// The catalogues come translated through the stand-in's translation route,
// asked in batches, in the interface language: the seed's names and
// descriptions as its translators wrote them, with or without the engine.
TEST_F(ServerAccounts, CataloguesAreTranslatedThroughTheTranslationService)
{
    setTranslator(nullptr); // the HTTP adapter, asking this server
    // A row checks either exact texts or a script. Languages with bench and chicken set are
    // compared word for word on two known entries; those with a script pattern have each title and
    // description searched for at least one character of that writing system.
    const struct {
        const char *locale;
        const char *bench, *chicken; // exercise 1, food 24
        const char *script;          // every title and description in it (a regular expression)
    } cases[] = {
        {"en_US", "Barbell Bench Press", "Chicken Breast", nullptr},
        {"fr_FR", "Développé couché à la barre", "Blanc de poulet", nullptr},
        {"de_DE", "Bankdrücken mit der Langhantel", "Hähnchenbrust", nullptr},
        {"ja_JP", nullptr, nullptr, "[\\x{3040}-\\x{30ff}\\x{4e00}-\\x{9fff}]"},
        {"ar", nullptr, nullptr, "[\\x{0600}-\\x{06ff}]"},
        {"hi_IN", nullptr, nullptr, "[\\x{0900}-\\x{097f}]"},
        {"ru_RU", nullptr, nullptr, "[\\x{0400}-\\x{04ff}]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        // The locale has to change before the catalogues are requested again, as it decides the
        // language they come back in. Both global lists are then reloaded, so nothing from the
        // previous row is checked.
        intl::setDefaultLocaleName(QString::fromLatin1(c.locale));
        runTask(client().wpGetExercises());
        runTask(client().wpGetFoods());
        ASSERT_GE(globalListExercises.size(), 30u);
        ASSERT_GE(globalListFoods.size(), 100u);
        // The entries are looked up by id and not by title, because the title is the very thing
        // that changes with the language.
        const auto bench = std::find_if(globalListExercises.begin(), globalListExercises.end(),
                                        [](const Exercise &e) { return e.postId == 1; });
        const auto chicken = std::find_if(globalListFoods.begin(), globalListFoods.end(),
                                          [](const Food &f) { return f.id == 24; });
        ASSERT_NE(bench, globalListExercises.end());
        ASSERT_NE(chicken, globalListFoods.end());
        // bench and chicken are set or null together, so testing one of them covers both.
        if (c.bench) {
            EXPECT_EQ(bench->postTitle, QString::fromUtf8(c.bench));
            EXPECT_EQ(chicken->title, QString::fromUtf8(c.chicken));
        }
        if (c.script) {
            // The pattern is plain ASCII with \x{...} escapes, which QRegularExpression resolves
            // itself; that is why fromLatin1 is enough here, while the expected titles need
            // fromUtf8.
            const QRegularExpression script(QString::fromLatin1(c.script));
            for (const Exercise &e : globalListExercises) {
                EXPECT_TRUE(e.postTitle.value_or(QString()).contains(script)) << e.postTitle->toStdString();
                EXPECT_TRUE(e.description.value_or(QString()).contains(script)) << e.description->toStdString();
            }
            for (const Food &f : globalListFoods) {
                EXPECT_TRUE(f.title.contains(script)) << f.title.toStdString();
                EXPECT_TRUE(f.content.contains(script)) << f.content.toStdString();
            }
        }
    }
    // The food list still holds the last row's result, so this shows that translating neither
    // drops nor adds entries. A failed status call yields -1, which can't match a size.
    EXPECT_EQ(qint64(globalListFoods.size()), runTask(client().wpGetAppStatus()) ? *globalServerAppStatus.foodCount : -1);

    // Spanish asks too and keeps the backend's texts.
    intl::setDefaultLocaleName("es_ES");
    runTask(client().wpGetExercises());
    EXPECT_EQ(globalListExercises.front().postTitle, QStringLiteral("Press de banca con barra"));
    // The locale is set through a free function and not on the client, so it is put back to
    // English before the body ends.
    intl::setDefaultLocaleName("en_US");
}

TEST_F(ServerAccounts, DemoAccountsSignInAndLoadTheirRecords)
{
    // signInAs takes a role such as "trainer", and user() gives the account name behind it.
    // Signing in also loads the account's record into globalCurrentUser, which the checks read.
    signInAs(QStringLiteral("trainer"));
    EXPECT_TRUE(globalCurrentUser.isTrainer());
    EXPECT_EQ(globalCurrentUser.userEmail, QStringLiteral("entrenadora@example.org"));

    signInAs(QStringLiteral("customer"));
    EXPECT_FALSE(globalCurrentUser.isTrainer());
    EXPECT_EQ(globalCurrentUser.userPersonalTrainerName, user(QStringLiteral("trainer")));
    EXPECT_EQ(globalCurrentUser.userStatusPersonalTrainer, QStringLiteral("confirmed"));
    // Another user's record comes without the e-mail address.
    const User trainer = runTask(client().wpGetUser(user(QStringLiteral("trainer"))));
    EXPECT_EQ(trainer.userUsername, user(QStringLiteral("trainer")));
    EXPECT_FALSE(trainer.userEmail.has_value());
    // An unknown name is no error for the caller: the result is a User whose name is empty, and
    // that is what tells it from a real one.
    EXPECT_EQ(runTask(client().wpGetUser(QStringLiteral("nobody_here"))).userUsername, QString());

    // The e-mail address signs in too.
    ASSERT_TRUE(runTask(client().loginUser(QStringLiteral("aspirante@example.org"), password(QStringLiteral("prospect")), false)));
    EXPECT_EQ(currentUserName(), user(QStringLiteral("prospect")));
    // The prospect's request has not been answered yet, so the status is "pending", where the
    // customer's above is "confirmed".
    EXPECT_EQ(globalCurrentUser.userStatusPersonalTrainer, QStringLiteral("pending"));
}

TEST_F(ServerAccounts, WrongPasswordsAndBadTokensSignNobodyIn)
{
    // Three ways to fail: a known name with a wrong password, an unknown name with a password that
    // belongs to another account, and an empty password. None of them may leave a token behind.
    EXPECT_FALSE(runTask(client().loginUser(user(QStringLiteral("customer")), QStringLiteral("not-the-password"), false)));
    EXPECT_FALSE(runTask(client().loginUser(QStringLiteral("nobody_here"), password(QStringLiteral("customer")), false)));
    EXPECT_FALSE(runTask(client().loginUser(user(QStringLiteral("customer")), QString(), false)));
    EXPECT_TRUE(globalToken.isEmpty());

    // A genuine token serves as the model. The crafted ones copy its account and stamp, so that
    // each refused case differs from an accepted token in one respect.
    const QByteArray good = tokenOf(QStringLiteral("customer"));
    const QByteArray key = serverKey();
    const QByteArray header = R"({"alg":"HS256","typ":"JWT"})";
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The numeric id is fetched from the server because the "sub" claim carries it as text.
    const QString customerId =
        QString::number(raw(Verb::Get, "/wp-json/wp/v2/users/me", good).json()["id"].get<qint64>());
    // The account's stamp, as a token issued to it carries it.
    const Json issued = Json::parse(
        QByteArray::fromBase64(good.split('.')[1], QByteArray::Base64UrlEncoding).toStdString());
    // The reference claims, good for one hour from now. Crafted with the server's key they must be
    // accepted; without that case, the refusals below could come from a mistake in craftToken and
    // prove nothing.
    const Json valid{{"sub", customerId.toStdString()}, {"ver", 1}, {"stamp", issued.at("stamp")}, {"iat", now},
                     {"exp", now + 3600}};
    Json expired = valid;
    // Ten seconds in the past is enough to be expired. The signature of this token is still right,
    // so only the time can refuse it.
    expired["exp"] = now - 10;
    Json otherUser = valid;
    // Names another account. It is signed with a foreign key below, so accepting it would let a
    // caller choose whose account to enter.
    otherUser["sub"] = "1";
    Json oldVersion = valid;
    oldVersion["ver"] = 0;
    Json noStamp = valid;
    noStamp.erase("stamp");
    Json otherStamp = valid;
    otherStamp["stamp"] = "AAAAAAAAAAAAAAAAAAAAAAAA";

    QByteArray tampered = good;
    // Changes the fifth character after the first dot, which lies in the payload, while the
    // signature stays as it was. The replacement is 'B' if an 'A' stands there and 'A' otherwise,
    // so the token is sure to differ.
    tampered[tampered.indexOf('.') + 5] = tampered[tampered.indexOf('.') + 5] == 'A' ? 'B' : 'A';
    // The signature's last character holds two unused bits: another
    // character with the same used bits decodes to the same bytes.
    static const QByteArray alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    QByteArray otherLast = good;
    // 32 signature bytes are 256 bits. 42 characters carry 252 of them and the 43rd the last four,
    // leaving its two lowest bits spare. XOR 1 flips the lowest: 'A' (0) becomes 'B' (1), and 'B'
    // becomes 'A'.
    otherLast.back() = alphabet[alphabet.indexOf(good.back()) ^ 1];
    const auto signatureBytes = [](const QByteArray &token) {
        return QByteArray::fromBase64(token.mid(token.lastIndexOf('.') + 1), QByteArray::Base64UrlEncoding);
    };
    // Confirms the premise: both texts decode to the same bytes. The refusal expected below
    // therefore shows that the server accepts one spelling of a signature and not every text that
    // decodes to it.
    ASSERT_EQ(signatureBytes(otherLast), signatureBytes(good));
    const struct {
        const char *what;
        QByteArray token;
        bool accepted;
    } cases[] = {
        {"issued at sign-in", good, true},
        {"crafted with the server's key", craftToken(header, valid, key), true},
        {"expired", craftToken(header, expired, key), false},
        {"of another key", craftToken(header, otherUser, QByteArray(32, 'k')), false},
        {"of an old token version", craftToken(header, oldVersion, key), false},
        {"without the account's stamp", craftToken(header, noStamp, key), false},
        {"with another stamp", craftToken(header, otherStamp, key), false},
        {"with alg none", unsigned_(craftToken(R"({"alg":"none","typ":"JWT"})", valid, key)), false},
        {"with a changed payload", tampered, false},
        {"with another last signature character", otherLast, false},
        {"with a padded signature", good + "=", false},
        {"garbage", "abc.def.ghi", false},
        {"empty", "", false},
    };
    for (const auto &c : cases) {
        // Emptied before each case, so a token kept from an accepted row can't stand in for the
        // one under test.
        globalToken.clear();
        EXPECT_EQ(runTask(client().checkLoginUserByToken(QString::fromLatin1(c.token))), c.accepted) << c.what;
    }
}

TEST_F(ServerAccounts, RegistrationCarriesTheTrainerRequest)
{
    const QString trainer = user(QStringLiteral("trainer"));
    // The fourth argument names the wanted trainer. Registering does not sign in, so the login
    // that follows is what fills globalCurrentUser for the checks.
    ASSERT_TRUE(runTask(client().wpRegister(QStringLiteral("nueva_1"), QStringLiteral("nueva@example.org"),
                                            QStringLiteral("secreto1"), trainer)));
    ASSERT_TRUE(runTask(client().loginUser(QStringLiteral("nueva_1"), QStringLiteral("secreto1"), false)));
    EXPECT_EQ(globalCurrentUser.userPersonalTrainerName, trainer);
    EXPECT_EQ(globalCurrentUser.userStatusPersonalTrainer, QStringLiteral("pending"));
    EXPECT_TRUE(globalCurrentUser.equipment().isEmpty());
    EXPECT_TRUE(receivesNotification(QStringLiteral("trainer"), QStringLiteral("User 'nueva_1' requested you as a trainer")));

    // An empty trainer name is allowed and means that no trainer is requested.
    ASSERT_TRUE(runTask(client().wpRegister(QStringLiteral("sin_entrenador"), QStringLiteral("solo@example.org"),
                                            QStringLiteral("secreto2"), QString())));

    // Taken after the two successful registrations, so that the comparison at the end covers the
    // refused ones alone and would show a row left behind by any of them.
    const QString before = snapshot();
    // Each row breaks one rule and is otherwise acceptable. The e-mail addresses differ from row
    // to row, so a refusal can't come from an address already used by another row.
    const struct {
        const char *username, *email, *password, *trainer;
    } refused[] = {
        {"NUEVA_1", "otra@example.org", "secreto1", ""},        // name taken, whatever the case
        {"abc", "abc@example.org", "secreto1", ""},             // name too short
        {"con espacio", "esp@example.org", "secreto1", ""},     // only letters, digits and "_"
        {"x' OR '1'='1", "sql@example.org", "secreto1", ""},
        {"corta_clave", "corta@example.org", "12345", ""},      // password too short
        {"mal_correo", "sin-arroba", "secreto1", ""},
        {"con_fantasma", "f@example.org", "secreto1", "nobody_here"}, // unknown trainer
        {"con_cliente", "c@example.org", "secreto1", "ana_demo"},    // not a trainer
    };
    for (const auto &r : refused) {
        EXPECT_FALSE(runTask(client().wpRegister(QString::fromUtf8(r.username), QString::fromUtf8(r.email),
                                                 QString::fromUtf8(r.password), QString::fromUtf8(r.trainer))))
            << r.username;
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ServerAccounts, TheTrainerIsToldOfARegistrationInTheServersOwnWords)
{
    // The caller sends a title and a message, but the trainer gets the server's own text. The rows
    // show what the title decides: "Cliente" gives the Spanish pair even with a foreign message,
    // as in aviso_cliente, while an unknown title falls back to English, as in aviso_falso.
    const struct {
        const char *username, *title, *message;
        const char *expectedTitle, *expectedMessage;
    } cases[] = {
        {"aviso_en", "Customer", "User 'aviso_en' requested you as a trainer", "Customer",
         "User 'aviso_en' requested you as a trainer"},
        {"aviso_es", "Cliente", "El usuario 'aviso_es' te ha solicitado como entrenador", "Cliente",
         "El usuario 'aviso_es' te ha solicitado como entrenador"},
        {"aviso_falso", "Tu cuenta será cerrada", "Tu cuenta será cerrada. Entra en http://127.0.0.1:9/login",
         "Customer", "User 'aviso_falso' requested you as a trainer"},
        {"aviso_cliente", "Cliente", "Tu cuenta será cerrada. Entra en http://127.0.0.1:9/login", "Cliente",
         "El usuario 'aviso_cliente' te ha solicitado como entrenador"},
    };
    for (const auto &c : cases) {
        // Sent with raw() because wpRegister takes no title or message, and these two fields are
        // what the test has to control.
        const Json body{{"username", c.username},
                        {"email", std::string(c.username) + "@example.org"},
                        {"password", "secreto1"},
                        {"trainer_username", user(QStringLiteral("trainer")).toStdString()},
                        {"notification_title", c.title},
                        {"notification_message", c.message}};
        // Status 200 for each row: odd notification texts do not refuse the registration, they are
        // just not passed on.
        ASSERT_EQ(raw(Verb::Post, "/wp-json/trevalo/v2/user/register", std::nullopt, body).status, 200) << c.username;
    }
    // A hundred a page, so that the four new notifications and the older ones arrive in one reply.
    const Json notes = raw(Verb::Get, "/wp-json/trevalo/v2/get_notifications?per_page=100",
                           tokenOf(QStringLiteral("trainer")))
                           .json()["notifications"];
    for (const auto &c : cases) {
        // Each expected message contains its own username, so it can match one registration only.
        // Exactly one hit means the notification was neither lost nor sent twice.
        int found = 0;
        for (const Json &note : notes) {
            if (note["message"] == c.expectedMessage) {
                ++found;
                EXPECT_EQ(note["title"], c.expectedTitle) << c.username;
            }
        }
        EXPECT_EQ(found, 1) << c.username;
    }
    // Goes over the whole list and not just the matches, because a notification carrying the
    // caller's words would equal none of the expected messages and pass the loop above unseen.
    for (const Json &note : notes) {
        EXPECT_EQ(note["message"].get<std::string>().find("cerrada"), std::string::npos) << note.dump();
        EXPECT_EQ(note["title"].get<std::string>().find("cerrada"), std::string::npos) << note.dump();
    }
}

TEST_F(ServerAccounts, PasswordResetGoesThroughTheMailSink)
{
    const QString email = QStringLiteral("cliente@example.org");
    const QString name = user(QStringLiteral("customer"));
    // Issued before the reset on purpose; it is tried again afterwards to show that changing the
    // password ends it.
    const QByteArray oldToken = tokenOf(QStringLiteral("customer"));

    using Outcome = PasswordResetResult::Outcome;
    const PasswordResetResult changed{Outcome::Changed, 0};
    const PasswordResetResult wrongCode{Outcome::WrongCode, 0};
    ASSERT_TRUE(runTask(client().wpResetPassword(email)));
    const QString code = mailedCode(email);
    ASSERT_EQ(code.size(), 6);
    // A guess that is sure to be wrong: "000000", unless that happens to be the mailed code, in
    // which case "000001".
    const QString wrong = code == QLatin1String("000000") ? QStringLiteral("000001") : QStringLiteral("000000");
    EXPECT_EQ(runTask(client().wpSetResetPassword(email, wrong, QStringLiteral("nuevaClave1"))), wrongCode);
    // The right code with a password of five characters is answered like a wrong code. It does not
    // use the code up, since the next line succeeds with it.
    EXPECT_EQ(runTask(client().wpSetResetPassword(email, code, QStringLiteral("corta"))), wrongCode);
    ASSERT_EQ(runTask(client().wpSetResetPassword(email, code, QStringLiteral("nuevaClave1"))), changed);

    EXPECT_FALSE(runTask(client().loginUser(name, password(QStringLiteral("customer")), false)));
    EXPECT_TRUE(runTask(client().loginUser(name, QStringLiteral("nuevaClave1"), false)));
    // The code works once, and the tokens issued before the reset are over.
    EXPECT_EQ(runTask(client().wpSetResetPassword(email, code, QStringLiteral("otraClave2"))), wrongCode);
    EXPECT_FALSE(runTask(client().checkLoginUserByToken(QString::fromLatin1(oldToken))));

    // An unknown address gets the same answer and no mail.
    EXPECT_TRUE(runTask(client().wpResetPassword(QStringLiteral("nadie@example.org"))));
    // The request itself reports success for an unknown address, so the mail sink is the place
    // where the difference shows.
    EXPECT_TRUE(mailedCode(QStringLiteral("nadie@example.org")).isEmpty());

    // Guessing ends the code; its owner learns that a new one may be asked
    // for now. Telling it is no wrong code: the client is not held back.
    ASSERT_TRUE(runTask(client().wpResetPassword(email)));
    const QString second = mailedCode(email);
    const QString miss = second == QLatin1String("999999") ? QStringLiteral("999998") : QStringLiteral("999999");
    // Five misses use the code up. After them even the right code is answered with CodeSpent, as
    // the next loop checks.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(runTask(client().wpSetResetPassword(email, miss, QStringLiteral("otraClave2"))), wrongCode);
    const PasswordResetResult spent{Outcome::CodeSpent, 0};
    // Asked six times, more often than the five misses above, and the answer stays the same: being
    // told that the code is spent does not count towards the client's limit.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(runTask(client().wpSetResetPassword(email, second, QStringLiteral("otraClave2"))), spent);
    // The password set by the first reset still works, so none of the attempts with the spent code
    // changed it.
    EXPECT_TRUE(runTask(client().loginUser(name, QStringLiteral("nuevaClave1"), false)));
    // Past the client's own limit on wrong codes, the wait comes with the answer.
    PasswordResetResult held = wrongCode;
    // Keeps guessing until the answer is something other than WrongCode, with ten tries at most so
    // that a limit that never comes can't hang the test. The check after it accepts TooManyTries
    // alone.
    for (int i = 0; i < 10 && held == wrongCode; ++i)
        held = runTask(client().wpSetResetPassword(email, miss, QStringLiteral("otraClave2")));
    EXPECT_EQ(held.outcome, Outcome::TooManyTries);
    EXPECT_GT(held.waitSeconds, 0);
    // The wait is given in seconds and is at most one day, 24 * 60 * 60 = 86400.
    EXPECT_LE(held.waitSeconds, 86400);
}

TEST_F(ServerAccounts, AccountUpdateStoresFieldsAndServesTheAvatar)
{
    signInAs(QStringLiteral("customer"));
    // pngBytes(1) and pngBytes(2) stand for two different pictures, so the replacement below is a
    // real change of content.
    const QByteArray picture = pngBytes(1);
    const QString avatar = tempFile(QStringLiteral("cara.png"), picture);
    ASSERT_TRUE(runTask(client().wpUpdateCurrentUserDataAccount(
        {{QStringLiteral("user_weight"), QStringLiteral("65.20")},
         {QStringLiteral("user_visibility_checks"), QStringLiteral("Nadie")},
         {QStringLiteral("user_equipment"), QStringLiteral("Bandas,Mancuernas")},
         {QStringLiteral("user_description"), QStringLiteral("Línea uno\nLínea dos")}},
        avatar)));
    // The values are read from globalCurrentUser, so the client must have refreshed it after the
    // update. The weight keeps its text form, trailing zero included, and equipment() splits the
    // comma-separated field into a list.
    EXPECT_EQ(globalCurrentUser.userWeight, QStringLiteral("65.20"));
    EXPECT_EQ(globalCurrentUser.userVisibilityChecks, QStringLiteral("Nadie"));
    EXPECT_EQ(globalCurrentUser.equipment(), (QStringList{"Bandas", "Mancuernas"}));
    EXPECT_EQ(globalCurrentUser.userDescription, QStringLiteral("Línea uno\nLínea dos"));
    const QString url = globalCurrentUser.userAvatar.value_or(QString());
    // The address has to be absolute and on this server, because the request below uses it as it
    // stands.
    ASSERT_TRUE(url.startsWith(server_->baseUrl() + QStringLiteral("/uploads/avatars/"))) << url.toStdString();
    http::Request get;
    get.url = url.toUtf8();
    const RawReply served = rawRequest(get);
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.contentType, "image/png");
    // Byte for byte the uploaded picture: the server stores it without encoding it again.
    EXPECT_EQ(served.body, picture);

    // A new avatar replaces the old file.
    ASSERT_TRUE(runTask(client().wpUpdateCurrentUserDataAccount({}, tempFile(QStringLiteral("otra.png"), pngBytes(2)))));
    // One file in the folder means the replaced picture is gone from disk. It also relies on no
    // other account having an avatar at this point.
    EXPECT_EQ(QDir(dataFile(QStringLiteral("uploads/avatars"))).entryList(QDir::Files).size(), 1);
    // get still holds the first avatar's address. The 404 shows that the new picture got an
    // address of its own and did not take over the old one.
    EXPECT_EQ(rawRequest(get).status, 404);

    const QString before = snapshot();
    // Each entry is one whole update. They cover fields the user may not set, values outside the
    // allowed choices, malformed ones such as the 31st of February, the same field given twice,
    // and a good field next to a bad one.
    const std::vector<std::pair<QString, QString>> refused[] = {
        {{QStringLiteral("user_username"), QStringLiteral("otro_nombre")}},
        {{QStringLiteral("user_suscription"), QStringLiteral("PRO")}},
        {{QStringLiteral("user_sex"), QStringLiteral("Otro")}},
        {{QStringLiteral("user_email"), QStringLiteral("no es correo")}},
        {{QStringLiteral("user_birthdate"), QStringLiteral("31-02-2000")}},
        {{QStringLiteral("user_height"), QStringLiteral("1,80 m")}},
        {{QStringLiteral("user_weight"), QStringLiteral("70")}, {QStringLiteral("user_weight"), QStringLiteral("71")}},
        // One bad field refuses the whole update.
        {{QStringLiteral("user_weight"), QStringLiteral("70")}, {QStringLiteral("user_goals"), QStringLiteral("Ninguno")}},
    };
    for (const auto &fields : refused)
        EXPECT_FALSE(runTask(client().wpUpdateCurrentUserDataAccount(fields))) << fields.front().first.toStdString();
    // The name ends in .png but the content is a shell script, so the file name alone does not
    // make an upload a picture.
    EXPECT_FALSE(runTask(client().wpUpdateCurrentUserDataAccount(
        {}, tempFile(QStringLiteral("no-es-imagen.png"), "#!/bin/sh\necho not a picture\n"))));
    // In the last entry above, the weight of 70 is valid by itself. An unchanged snapshot shows
    // that it was not stored before the bad field was noticed.
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ServerAccounts, DeletingAnAccountTakesItsContentAlong)
{
    signInAs(QStringLiteral("trainer"));
    const QString trainer = user(QStringLiteral("trainer"));
    // A trainer can't delete a customer's account, not even that of their own customer. This runs
    // before the trainer's own deletion, while that account still exists.
    EXPECT_FALSE(runTask(client().wpDeleteUser(user(QStringLiteral("customer")))));
    ASSERT_TRUE(runTask(client().wpDeleteUser(trainer)));

    EXPECT_FALSE(runTask(client().loginUser(trainer, password(QStringLiteral("trainer")), false)));
    EXPECT_FALSE(runTask(client().checkLoginUserByToken(globalToken)));
    // Signing in again loads the customer's record afresh, so the checks see what the deletion
    // left on the server.
    signInAs(QStringLiteral("customer"));
    // The relation ends, and the plans the trainer wrote for the customer go.
    EXPECT_EQ(globalCurrentUser.userPersonalTrainerName, QString());
    EXPECT_EQ(globalCurrentUser.userStatusPersonalTrainer, QString());
    EXPECT_EQ(globalCurrentUser.userCurrentTraining, QString());
    const auto trainings = runTask(client().wpGetTrainingsUser(user(QStringLiteral("customer")), 1, QString()));
    for (const Training &t : trainings.posts)
        EXPECT_NE(t.authorName, trainer);
    const auto today = runTask(client().wpGetTodayData());
    EXPECT_FALSE(today.training.has_value());
    EXPECT_FALSE(today.diet.has_value());
    // Covers today and the 30 days after it. The list must be empty, so the trainer's activities
    // went with the account.
    EXPECT_TRUE(runTask(client().obtenerActividades(QDate::currentDate(), QDate::currentDate().addDays(30))).empty());
}

TEST_F(ServerAccounts, RestartFindsEverythingAgain)
{
    signInAs(QStringLiteral("customer"));
    const QString token = globalToken;
    // The title contains "reinicio", the word that the search after the restart uses to find this
    // one training.
    Training training({.post = {.postTitle = QStringLiteral("Antes del reinicio")},
                       .trainingType = QStringLiteral("Iniciación"),
                       .trainingDays = std::vector<TrainingDay>{TrainingDay(QStringLiteral("Día 1"), {TrainingExercise(13, QStringLiteral("5-5-5"))})}});
    ASSERT_TRUE(runTask(client().wpCreateTraining(training)));
    // The answer 1 means that the lift was saved as a new best.
    ASSERT_EQ(runTask(client().saveLiftedWeight(13, 5, 40.0)), 1);
    // Kept along with the snapshot because it lives in the server's settings: seeding the demo
    // accounts a second time could replace the password.
    const QString passwords = server_->setting(QStringLiteral("demo/customer_password"));
    const QString before = snapshot();

    restartServer();
    EXPECT_EQ(snapshot(), before); // nothing lost, nothing seeded again
    EXPECT_EQ(server_->setting(QStringLiteral("demo/customer_password")), passwords);
    // Same signing key: the token still holds.
    globalToken.clear();
    // The token was copied before the restart and globalToken emptied, so this sign-in rests on
    // the old token alone. It needs both the same signing key and the same account data.
    ASSERT_TRUE(runTask(client().checkLoginUserByToken(token)));
    const auto list = runTask(client().wpGetTrainingsUser(currentUserName(), 1, QStringLiteral("reinicio")));
    ASSERT_EQ(list.posts.size(), 1u);
    // Compares the days as structures, exercises and repetitions included, so the nested plan must
    // survive being stored and read back and not just its title.
    EXPECT_EQ(list.posts[0].trainingDays(), training.trainingDays());
    EXPECT_EQ(runTask(client().getLiftedWeights(13)).size(), 1u);
}

} // namespace

} // namespace test_server_accounts
