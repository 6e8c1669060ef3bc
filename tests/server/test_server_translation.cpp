// The translation route against the real server with the Apertium engine,
// and the engine's pipelines on their own.
#include "server/server_fixture.h"

#include "translation_engine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <atomic>
#include <csignal>
#include <optional>
#include <thread>

namespace test_server_translation {

using namespace trevalo;
using namespace trevalo::testing;
using http::Verb;

namespace {

// Checks translation from Spanish at two levels: as HTTP requests to a running server, and by
// driving the engine and its pipe class directly. Route tests go through ask, which posts one
// body, and translated, which unwraps the answer to a single text. restartWithModes changes
// server.ini and restarts on the same data, so a test can take the pipelines away and see what the
// database alone still answers. Tests that compare real translations skip first when the program
// is absent; others use an empty modes folder, ordinary Unix commands or a fixed list of rows.
bool hasApertium()
{
    return !QStandardPaths::findExecutable(QStringLiteral("apertium")).isEmpty();
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: inside a
// helper it would leave only the helper and the test would run on. It has to come before the first
// step that needs the engine.
#define SKIP_WITHOUT_APERTIUM()                                                                                      \
    if (!hasApertium())                                                                                              \
    GTEST_SKIP() << "the apertium program is not installed"

// The engine's limits stretched for a machine busy with other work: these
// tests check what comes back, not how soon, and an engine that starts its
// pipelines slowly there is not stuck.
server::TranslationEngine::Options slowMachine(server::TranslationEngine::Options options)
{
    // Only the two time limits are overwritten. Whatever else the caller set, such as
    // pipesPerTarget, passes through. The stall limit stays below the reply limit, 2 against 3
    // minutes, so one stalled pipeline does not use up the whole reply time.
    options.replyLimit = std::chrono::minutes(3);
    options.stallLimit = std::chrono::minutes(2);
    return options;
}

class ServerTranslation : public ServerTest {
protected:
    std::vector<std::pair<const char *, qint64>> startSettings() const override
    {
        // The same limits slowMachine gives to engines built in a test: 180 s is 3 minutes and 120
        // s is 2. Keep the two places in step.
        return {{"translation/reply_limit_seconds", 180}, {"translation/stall_limit_seconds", 120}};
    }
    // q is JSON, so one text and a list go through the same call. The raw reply is handed back
    // unchecked, since some callers look at the list and others at the status. asker_ goes along
    // with each call, so setting it changes who asks from then on.
    RawReply ask(const Json &q, const char *target, const char *source = "es")
    {
        return raw(Verb::Post, "/translate", asker_, Json{{"q", q}, {"source", source}, {"target", target}});
    }
    // Works for a single text only: a list in the answer gives the marker text. The status check
    // is an EXPECT, because ASSERT cannot be used in a function that returns a value, and the
    // marker makes the caller's comparison fail instead of an exception ending the test.
    std::string translated(const std::string &text, const char *target, const char *source = "es")
    {
        const RawReply reply = ask(text, target, source);
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        const Json body = reply.json();
        return body.contains("translatedText") && body["translatedText"].is_string()
                   ? body["translatedText"].get<std::string>()
                   : std::string("<no text>");
    }
    // Restarts the server on the same data with the Apertium modes of this
    // folder; empty: the installed ones.
    void restartWithModes(const QString &folder)
    {
        {
            // The braces end the life of the settings object before the restart. QSettings may
            // hold changes back until it is destroyed, so without them the server could start with
            // the old modes folder.
            QSettings ini(QDir(server_->dataDir()).filePath(QStringLiteral("server.ini")), QSettings::IniFormat);
            if (folder.isEmpty())
                ini.remove(QStringLiteral("translation/modes_dir"));
            else
                ini.setValue(QStringLiteral("translation/modes_dir"), folder);
        }
        restartServer();
    }
    // A plain substring search, so it also finds a text that is part of a longer one. Ask only
    // about texts distinctive enough to occur nowhere else in the data.
    bool kept(const std::string &text) const { return snapshot().contains(QString::fromStdString(text)); }
    // Sent as the signed-in user's token when set: what a user asks for is
    // kept (texts of nobody's are not, unless the catalogues have them).
    std::optional<QByteArray> asker_;
};

// Counts bytes, which is right for ASCII characters such as the full stop and the line break: in
// UTF-8 they are never part of a longer character.
std::size_t countOf(const std::string &text, char c)
{
    return std::size_t(std::count(text.begin(), text.end(), c));
}

TEST_F(ServerTranslation, CatalogueTextsComeBackAsWholeSentencesOfTheTarget)
{
    SKIP_WITHOUT_APERTIUM();
    // Spanish words that must not survive, and words the target must have.
    const std::vector<std::string> spanishInEnglish = {" de ", " la ", " el ", " con ", " y ", " los ", " del ", " por "};
    // " de " and a bare " la " are missing here because they are French words too; "la barra"
    // still shows Spanish, as the French noun is "barre". The blanks around the short words keep
    // them from matching inside longer ones.
    const std::vector<std::string> spanishInFrench = {" la barra", " el ", " con ", " y ", " los ", " del ", " por "};
    const std::vector<std::string> englishInFrench = {" the ", " with ", " of ", " and "};
    // The required pieces are looked for as substrings with their case, so "protein" also accepts
    // "proteins", while "Oil" must have its capital. Numbers and units are listed to show that
    // they come through untouched.
    const struct {
        const char *text, *target;
        std::vector<std::string> present;
    } cases[] = {
        {"Baja la barra hasta el pecho y empuja hacia arriba.\nRepite 12 veces con 3 series.", "en",
         {"bar", "breast", "12", "3", "\n"}},
        {"El pollo es una carne magra, rica en proteínas. Contiene 23 g de proteína por cada 100 g.", "en",
         {"chicken", "protein", "23 g", "100 g"}},
        {"Aceite de oliva suave", "en", {"Oil", "olive"}},
        {"Baja la barra hasta el pecho y empuja hacia arriba.\nRepite 12 veces con 3 series.", "fr",
         {"barre", "poitrine", "12", "3", "\n"}},
        {"El pollo es una carne magra, rica en proteínas. Contiene 23 g de proteína por cada 100 g.", "fr",
         {"poulet", "protéine", "23 g", "100 g"}},
        {"Aceite de oliva suave", "fr", {"Huile d'olive"}},
    };
    for (const auto &c : cases) {
        const std::string text = c.text;
        const std::string out = translated(text, c.target);
        SCOPED_TRACE(text + " -> " + c.target + ": " + out);
        // An unchanged text is what the route answers when it cannot translate, so this tells a
        // missing translation from a poor one.
        EXPECT_NE(out, text);
        // Targets other than English get the list for French, so a case in a third language needs
        // a word list of its own.
        const auto &forbidden = std::string(c.target) == "en" ? spanishInEnglish : spanishInFrench;
        for (const std::string &word : forbidden)
            EXPECT_EQ(out.find(word), std::string::npos) << "Spanish left: " << word;
        if (std::string(c.target) == "fr") {
            for (const std::string &word : englishInFrench)
                EXPECT_EQ(out.find(word), std::string::npos) << "English in French: " << word;
        }
        for (const std::string &word : c.present)
            EXPECT_NE(out.find(word), std::string::npos) << "missing: " << word;
        // Sentences, lines and the closing full stop come through; no engine marks.
        EXPECT_EQ(countOf(out, '.'), countOf(text, '.'));
        EXPECT_EQ(countOf(out, '\n'), countOf(text, '\n'));
        // Apertium puts a star, a hash or an at sign before words it could not analyse, generate
        // or transfer. None of the source texts here holds one, so any found in the answer came
        // from the engine.
        EXPECT_EQ(out.find_first_of("*#@"), std::string::npos);
    }
}

TEST_F(ServerTranslation, CharactersOfTheEngineFormatAndBlanksRoundTrip)
{
    SKIP_WITHOUT_APERTIUM();
    const std::string out =
        translated("Come pan [con] {queso} <y> ^ $ @ / \\ 5 % #1 *2 «bien»\n\n  Bebe agua.  \n", "en");
    // The source ends with a full stop, two blanks and a line break, and the last four bytes of
    // the answer must be just those: blanks at the end are not trimmed.
    EXPECT_EQ(out.substr(out.size() - 4), ".  \n") << out;
    // The long run from the caret to "*2 " is looked for as one piece, so the order of its
    // characters and the single blanks between them are checked too. The last piece is the empty
    // line with the indent that follows it.
    for (const char *kept : {"[", "]", "{", "}", "<", ">", " ^ $ @ / \\ 5 % #1 *2 ", "«", "»", "\n\n  "})
        EXPECT_NE(out.find(kept), std::string::npos) << kept << " in " << out;
    EXPECT_NE(out.find("bread"), std::string::npos) << out;
    EXPECT_NE(out.find("water"), std::string::npos) << out;
}

TEST_F(ServerTranslation, WordsTheEngineDoesNotKnowLeaveNoMarkAndNoHalfSpanishName)
{
    SKIP_WITHOUT_APERTIUM();
    // Answers are compared in full, so they depend on the dictionaries of the installed language
    // pairs: other versions of those may word a sentence differently without any change in the
    // server.
    const struct {
        const char *text, *target, *expected;
    } cases[] = {
        // Names (not in the catalogues' memory) with a word the engine does
        // not know stay whole in Spanish.
        {"Estiramiento de tríceps con toalla", "en", "Estiramiento de tríceps con toalla"},
        {"Estiramiento en colchoneta", "fr", "Estiramiento en colchoneta"},
        {"Press de banca con pausa", "en", "Press de banca con pausa"},
        {"Press de banca con pausa", "fr", "Press de banca con pausa"},
        {"Crunch Abdominal", "en", "Crunch Abdominal"},
        {"*Estiramiento de muñeca", "en", "*Estiramiento de muñeca"},
        // A name it knows every word of is translated.
        {"Aceite de oliva suave", "fr", "Huile d'olive doux"},
        // A sentence led by a word the engine does not know: the next word
        // keeps the case it has in the source.
        {"Túmbate en el banco plano con los pies apoyados en el suelo.", "en",
         "Túmbate in the flat bank with the feet leaned in the soil."},
        {"Túmbate en el banco plano con los pies apoyados en el suelo.", "fr",
         "Túmbate dans le banc plat avec les pieds soutenus dans le sol."},
        // A known first word: the engine's own capital.
        {"Baja la barra.", "en", "It goes down the bar."},
        {"Baja la barra.", "fr", "Baisse la barre."},
        // An unknown word further on: no mark left.
        {"Come quesadillo y pan.", "en", "It eats quesadillo and bread."},
        {"Come quesadillo y pan.", "fr", "Il mange quesadillo et pain."},
        // Stars and hashes of the source are not marks, even on an unknown word.
        {"Come pan *2 #1 y agua.", "en", "It eats bread *2 #1 and water."},
        {"Nota: #hashtag y pan* con 5*3.", "fr", "Note: #hashtag et pain* avec 5*3."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(translated(c.text, c.target), c.expected) << c.text << " -> " << c.target;
    // The same from memory.
    EXPECT_EQ(translated("Come quesadillo y pan.", "en"), "It eats quesadillo and bread.");
}

// Needs no installed engine: each text here comes back as it was sent whether or not the program
// is there, so the test does not skip.
TEST_F(ServerTranslation, TextsWithoutAnEngineComeBackUnchanged)
{
    const std::string text = "Press de banca con barra. Baja la barra hasta el pecho.";
    const struct {
        const char *source, *target;
    } cases[] = {
        {"es", "ja"}, {"es", "ar"}, {"es", "de"}, {"es", "ro"}, {"es", "zh"}, {"auto", "ko"},
        {"es", "es"}, // nothing to do
        {"en", "fr"}, // only Spanish is translated
    };
    for (const auto &c : cases)
        EXPECT_EQ(translated(text, c.target, c.source), text) << c.source << " -> " << c.target;
    // English does have a pair, so it is the blank text that decides here: an empty one, blanks
    // and a lone line break come back exactly as sent.
    for (const char *blank : {"", "   ", "\n"})
        EXPECT_EQ(translated(blank, "en"), blank);
}

TEST_F(ServerTranslation, BatchesKeepTheirOrderAndLength)
{
    SKIP_WITHOUT_APERTIUM();
    Json q = Json::array();
    // The number in a text is its index plus one, so q[3] is "Come 4 manzanas.". That lets the
    // loop below tell which source an answer belongs to.
    for (int i = 1; i <= 300; ++i)
        q.push_back("Come " + std::to_string(i) + " manzanas.");
    q[5] = "";
    q[7] = q[3]; // the same text twice
    const RawReply reply = ask(q, "en");
    // These checks stop the test, because the loop below indexes the answer by the positions of
    // the question and a shorter list would be read past its end.
    ASSERT_EQ(reply.status, 200);
    const Json out = reply.json()["translatedText"];
    ASSERT_TRUE(out.is_array());
    ASSERT_EQ(out.size(), q.size());
    for (std::size_t i = 0; i < q.size(); ++i) {
        const std::string text = out[i].get<std::string>();
        if (i == 5) {
            EXPECT_EQ(text, "");
            continue;
        }
        // Index 7 holds the copy of q[3], so it must show 4 and not 8. An answer that dropped the
        // duplicate or the empty text at index 5 would shift the numbers after it.
        const int n = i == 7 ? 4 : int(i) + 1;
        // The blanks on both sides make the whole number match: " 3 " is not found in an answer
        // about 13 or 30.
        EXPECT_NE(text.find(" " + std::to_string(n) + " "), std::string::npos) << i << ": " << text;
        // The singular is the common part of "apple" and "apples", so it holds for the text with
        // the number 1 as well.
        EXPECT_NE(text.find("apple"), std::string::npos) << i << ": " << text;
    }
    // A list of one is translated as the text alone is.
    EXPECT_EQ(ask(Json{"Come 3 manzanas."}, "en").json()["translatedText"], Json{translated("Come 3 manzanas.", "en")});
    EXPECT_EQ(ask(Json::array(), "en").json()["translatedText"], Json::array());
    // Untranslated targets answer lists too.
    EXPECT_EQ(ask(Json{"uno", "", "dos"}, "ja").json()["translatedText"], (Json{"uno", "", "dos"}));
}

TEST_F(ServerTranslation, TranslationsOutliveARestartAndAnswerWithoutTheEngine)
{
    SKIP_WITHOUT_APERTIUM();
    // Set before the first request, because the user who asks decides whether a text is stored.
    // The requests after the restart carry the same token and so come from the same user.
    asker_ = tokenOf(QStringLiteral("customer"));
    const Json texts = {"Baja la barra hasta el pecho.", "Aceite de oliva suave", "Come 7 manzanas."};
    const Json english = ask(texts, "en").json()["translatedText"];
    ASSERT_EQ(english.size(), texts.size());
    // An answer equal to its source would make the checks after the restart pass without any
    // stored translation, since the route then gives texts back unchanged anyway.
    for (std::size_t i = 0; i < texts.size(); ++i)
        ASSERT_NE(english[i], texts[i]);
    const std::string drink = "Bebe agua con limón.";
    const std::string french = translated(drink, "fr");
    ASSERT_NE(french, drink);

    // Declared in the test's own scope, so that the empty folder exists until the test ends: the
    // server set up on the next line is pointed at it.
    QTemporaryDir noModes;
    restartWithModes(noModes.path());
    // From the database alone, as a list and one by one, per target.
    EXPECT_EQ(ask(texts, "en").json()["translatedText"], english);
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(translated(texts[i].get<std::string>(), "en"), english[i].get<std::string>());
    EXPECT_EQ(translated(drink, "fr"), french);
    // Nothing else is known: another target, a new text, both in one list.
    EXPECT_EQ(translated(drink, "en"), drink);
    // A mixed list is settled entry by entry: the stored third text comes back in English, while
    // the new one beside it stays Spanish, and neither affects the other.
    EXPECT_EQ(ask(Json{"Come 8 peras.", texts[2]}, "en").json()["translatedText"], (Json{"Come 8 peras.", english[2]}));
}

TEST_F(ServerTranslation, TextsAnsweredUnchangedAreNotKept)
{
    SKIP_WITHOUT_APERTIUM();
    asker_ = tokenOf(QStringLiteral("customer"));
    QTemporaryDir noModes, failing;
    {
        // A mode whose pipeline ends at once.
        QFile mode(QDir(failing.path()).filePath(QStringLiteral("spa-eng.mode")));
        ASSERT_TRUE(mode.open(QIODevice::WriteOnly));
        // The mode file holds the command line to run. "false" exits without reading its input or
        // writing an answer, so the pair counts as installed and yet gives no translation.
        mode.write("false");
    }
    const struct {
        const char *what;
        QString modes;
        std::string text;
    } cases[] = {
        {"no pair installed", noModes.path(), "Come 11 ciruelas con yogur."},
        {"a pipeline that fails", failing.path(), "Come 12 ciruelas con yogur."},
    };
    // Each case has a text of its own, with 11 and 12 in it, because the second half of a round
    // leaves the text translated and stored; a shared text would be answered from the database in
    // the next round.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        restartWithModes(c.modes);
        EXPECT_EQ(translated(c.text, "en"), c.text);
        EXPECT_EQ(translated(c.text, "ja"), c.text); // no pair at all
        // A source stored as its own translation would go on being answered in Spanish once the
        // engine works again. The last two checks of the round show that the working engine gets
        // the text and that its answer is then stored.
        EXPECT_FALSE(kept(c.text));
        restartWithModes({});
        EXPECT_NE(translated(c.text, "en"), c.text);
        EXPECT_TRUE(kept(c.text));
    }
}

TEST_F(ServerTranslation, MalformedBodiesAreRefusedWithAMessage)
{
    // Nested braces decide the JSON type: a pair inside another pair of braces becomes an object,
    // as in "q an object", while loose values become a list. So "no object" is a list of the two
    // strings "q" and "x", not an object with one key.
    const struct {
        const char *what;
        Json body;
    } cases[] = {
        {"no q", Json{{"source", "es"}, {"target", "en"}}},
        {"q a number", Json{{"q", 5}, {"source", "es"}, {"target", "en"}}},
        {"q an object", Json{{"q", {{"a", "b"}}}, {"source", "es"}, {"target", "en"}}},
        {"q null", Json{{"q", nullptr}, {"source", "es"}, {"target", "en"}}},
        {"a list item no text", Json{{"q", {"x", 5}}, {"source", "es"}, {"target", "en"}}},
        {"a list in a list", Json{{"q", {"x", {"y"}}}, {"source", "es"}, {"target", "en"}}},
        {"a control character", Json{{"q", "a\x01" "b"}, {"source", "es"}, {"target", "en"}}},
        {"a text too long", Json{{"q", {"x", std::string(10001, 'a')}}, {"target", "en"}}},
        {"too many texts", Json{{"q", Json(std::vector<std::string>(1001, "x"))}, {"target", "en"}}},
        {"no target", Json{{"q", "x"}, {"source", "es"}}},
        {"a target no code", Json{{"q", "x"}, {"source", "es"}, {"target", "../en"}}},
        {"target auto", Json{{"q", "x"}, {"target", "auto"}}},
        {"a source no code", Json{{"q", "x"}, {"source", 7}, {"target", "en"}}},
        {"no object", Json{"q", "x"}},
    };
    for (const auto &c : cases) {
        const RawReply reply = raw(Verb::Post, "/translate", std::nullopt, c.body);
        EXPECT_EQ(reply.status, 400) << c.what;
        // A reply without a message reads as an empty string and fails here, so a bare 400 is not
        // enough.
        EXPECT_FALSE(reply.json().value("message", std::string()).empty()) << c.what << ": " << reply.body.toStdString();
    }
    // Sent as raw bytes, because a body cut off after the colon cannot be built as a Json value.
    const RawReply notJson = rawBytes("POST", "/translate", std::nullopt, "application/json", "{\"q\": ");
    EXPECT_EQ(notJson.status, 400);
}

// A body written plainly (keys in the app's order, texts without escapes) is
// read a quicker way: it is answered exactly as the same body written
// otherwise, good or bad.
TEST_F(ServerTranslation, APlainBodyIsAnsweredAsAnyOther)
{
    // Copies the keys one by one with the target first and leaves out those a body lacks. The two
    // requests differ in their bytes only because Json keeps keys in the order they are added;
    // with sorted keys both would be the same and the comparison would show nothing.
    const auto reordered = [](const Json &plain) {
        Json other = Json::object();
        for (const char *key : {"target", "source", "q"}) {
            if (plain.contains(key))
                other[key] = plain[key];
        }
        return other;
    };
    const Json bodies[] = {
        Json{{"q", {"Pasas", "Mango", ""}}, {"source", "es"}, {"target", "fr"}},
        Json{{"q", "Pasas"}, {"source", "es"}, {"target", "fr"}},
        Json{{"q", Json::array()}, {"source", "es"}, {"target", "fr"}},
        Json{{"q", {"Judías verdes", "💪 fuerte"}}, {"source", "auto"}, {"target", "fr"}},
        Json{{"q", {"x", std::string(10001, 'a')}}, {"source", "es"}, {"target", "en"}},
        Json{{"q", Json(std::vector<std::string>(1001, "x"))}, {"source", "es"}, {"target", "en"}},
        Json{{"q", "x"}, {"source", "es"}, {"target", "../en"}},
        Json{{"q", "x"}, {"source", "e s"}, {"target", "en"}},
        Json{{"q", "x"}, {"source", "es-ES-long"}, {"target", "en"}},
        Json{{"q", "x"}, {"source", "es"}, {"target", "auto"}},
    };
    for (const Json &body : bodies) {
        // Cut to 80 bytes, since some bodies hold a text of 10001 characters or a list of 1001
        // entries, which would swamp a failure message.
        SCOPED_TRACE(body.dump().substr(0, 80));
        const RawReply plain = raw(Verb::Post, "/translate", std::nullopt, body);
        const RawReply other = raw(Verb::Post, "/translate", std::nullopt, reordered(body));
        EXPECT_EQ(plain.status, other.status);
        // Compared byte for byte, so refusals must carry the same message as well as the same
        // status.
        EXPECT_EQ(plain.body, other.body);
    }
}

TEST(TranslationEngine, APipelineThatDiesIsStartedAnew)
{
    SKIP_WITHOUT_APERTIUM();
    server::TranslationEngine engine(slowMachine({}));
    const QStringList texts = {QStringLiteral("Come pan."), QStringLiteral("Bebe agua.")};
    const QStringList first = engine.translate(texts, QStringLiteral("en"));
    ASSERT_NE(first, texts);
    // Taken after a first translation, which the check above shows to have worked, so there are
    // running pipelines to note and kill.
    const std::vector<pid_t> before = engine.processGroups(QStringLiteral("en"));
    ASSERT_FALSE(before.empty());
    // A negative number makes kill signal the whole process group. A pipeline is several programs,
    // and killing just the first could leave the others running.
    for (const pid_t group : before)
        ::kill(-group, SIGKILL);
    // New texts, so that the memory of translations does not answer them.
    const QStringList more = {QStringLiteral("Come arroz."), QStringLiteral("Bebe leche.")};
    const QStringList second = engine.translate(more, QStringLiteral("en"));
    EXPECT_NE(second[0], more[0]);
    EXPECT_NE(second[1], more[1]);
    const std::vector<pid_t> after = engine.processGroups(QStringLiteral("en"));
    ASSERT_FALSE(after.empty());
    // Other group numbers show that new processes gave the second answers, not survivors of the
    // kill.
    EXPECT_NE(after, before);
}

TEST(TranslationEngine, ThreadsAtOnceEachGetTheirOwnTranslations)
{
    SKIP_WITHOUT_APERTIUM();
    // Six threads split evenly over two targets, odd ones English and even ones French, so three
    // threads compete for two pipelines of each target and at least one has to share.
    server::TranslationEngine engine(slowMachine({.pipesPerTarget = 2}));
    constexpr int kThreads = 6;
    constexpr int kTexts = 40;
    // Sized before the threads start. Each thread writes its own element and the vector never
    // grows meanwhile, so no lock is needed; the elements are read only after every thread is
    // joined.
    std::vector<QStringList> answers(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while threads already run; by
        // reference, two threads could take the same slot.
        threads.emplace_back([&, t] {
            QStringList texts;
            for (int i = 0; i < kTexts; ++i)
                texts << QStringLiteral("Come %1 manzanas.").arg(t * 1000 + i);
            answers[std::size_t(t)] = engine.translate(texts, t % 2 ? QStringLiteral("en") : QStringLiteral("fr"));
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(answers[std::size_t(t)].size(), kTexts);
        for (int i = 0; i < kTexts; ++i) {
            const QString &answer = answers[std::size_t(t)][i];
            // Numbers are unique across threads: text 5 of thread 2 is 2005, that of thread 0 is
            // 5. With the blanks around it, 5 is not found in 2005, so an answer that went to the
            // wrong thread shows.
            EXPECT_TRUE(answer.contains(QStringLiteral(" %1 ").arg(t * 1000 + i))) << answer.toStdString();
            EXPECT_TRUE(answer.contains(t % 2 ? QStringLiteral("apple") : QStringLiteral("pomme")))
                << answer.toStdString();
        }
    }
}

// One long list is spread over all the target's pipelines at once, and its
// translations come back in its order.
TEST(TranslationEngine, ALongListIsSpreadOverThePipelines)
{
    SKIP_WITHOUT_APERTIUM();
    server::TranslationEngine engine(slowMachine({.pipesPerTarget = 3}));
    QStringList texts;
    for (int i = 0; i < 100; ++i)
        texts << QStringLiteral("Come %1 manzanas.").arg(i);
    const QStringList answers = engine.translate(texts, QStringLiteral("en"));
    ASSERT_EQ(answers.size(), texts.size());
    // The plural holds for every number, 1 included, because the source always says "manzanas".
    // The number equals the index, which makes this the check of the order too.
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(answers[i].contains(QStringLiteral(" %1 apples").arg(i))) << answers[i].toStdString();
    // A list handled by one pipeline after the other would also come back in order; that three
    // process groups exist shows that all the pipelines were started.
    EXPECT_EQ(engine.processGroups(QStringLiteral("en")).size(), 3u);
}

// Pipelines with a stand-in program for the cases the engine cannot show.
TEST(TranslationEngine, PipelinesThatFailOrHangAnswerNothingInBoundedTime)
{
    using namespace std::chrono_literals;
    // Chosen for what the pipe must escape or could lose: brackets and a backslash, an empty text,
    // a line break at the end, and the engine's own marks standing in the source.
    const QStringList texts = {QStringLiteral("uno [x] \\ y"), QString(), QStringLiteral("tres\n"),
                               QStringLiteral("*cuatro* #5 @ 6*7")};
    {
        // Echoes every text as it came: the escapes come off again.
        server::ApertiumPipe echo({QStringLiteral("cat")});
        // "cat" returns the bytes it was sent, so equality means that translate undoes exactly the
        // escaping it put on and keeps the empty text in its place.
        EXPECT_EQ(echo.translate(texts, std::chrono::steady_clock::now() + 5s), texts);
    }
    const struct {
        const char *what;
        QStringList command;
    } cases[] = {
        {"ends at once", {QStringLiteral("true")}},
        {"no such program", {QStringLiteral("/nonexistent/apertium")}},
        {"never answers", {QStringLiteral("sleep"), QStringLiteral("30")}},
        {"answers too little", {QStringLiteral("head"), QStringLiteral("-c"), QStringLiteral("3")}},
    };
    for (const auto &c : cases) {
        server::ApertiumPipe pipe(c.command);
        QElapsedTimer timer;
        timer.start();
        // No value at all is expected, not a shortened list: with "head -c 3" three bytes do
        // arrive, and they must not pass for an answer. A program that cannot be started shows up
        // here as well, not in the constructor.
        EXPECT_EQ(pipe.translate(texts, std::chrono::steady_clock::now() + 500ms), std::nullopt) << c.what;
        // Long before the 30 s the sleeping one would hold it.
        EXPECT_LT(timer.elapsed(), 20000) << c.what;
    }
}

// Everyone's translations, as a store holds them, without a database.
class ListedStore : public server::TranslationStore {
public:
    struct Row {
        QString target, text, translation;
    };
    explicit ListedStore(std::vector<Row> rows) : rows_(std::move(rows)) {}
    std::vector<std::optional<Kept>> find(const QString &, const QStringList &texts, std::optional<qint64>) override
    {
        // One empty entry for each text asked, keeping the length callers index by. As find knows
        // nothing, the rows can reach the engine through forEach alone.
        return std::vector<std::optional<Kept>>(std::size_t(texts.size()));
    }
    // Drops what it is given, so the rows stay those of the constructor for the whole test.
    void keep(const QString &, const QStringList &, const QStringList &, std::optional<qint64>) override {}
    void forEach(const std::function<void(const QString &, const QString &, const QString &)> &take) override
    {
        for (const Row &row : rows_)
            take(row.target, row.text, row.translation);
    }

private:
    std::vector<Row> rows_;
};

// What the engine keeps in memory answers the target it was worked out for
// only, a list and one text alike, in the list's order.
TEST(TranslationEngine, KeptTranslationsAnswerTheirOwnTargetOnly)
{
    QTemporaryDir empty;
    ListedStore store({{"en", "Come pan.", "Eat bread."},
                       {"fr", "Come pan.", "Mange du pain."},
                       {"en", "Bebe agua.", "Drink water."}});
    // The empty modes folder rules out new translations, so every answer must come from memory.
    // The engine holds a pointer to the store, which is declared before it and therefore destroyed
    // after it.
    server::TranslationEngine engine(server::TranslationEngine::Options{.modesDir = empty.path()}, &store);
    // Has to run before the first lookup: it is what brings the store's rows into memory.
    engine.preload();
    const QStringList texts = {QStringLiteral("Bebe agua."), QStringLiteral("  "), QStringLiteral("Come pan."),
                               QStringLiteral("Corre.")};
    using Answers = std::vector<std::optional<QString>>;
    // An empty optional means "not known", which differs from a text answered by itself. For
    // French "Bebe agua." is unknown although English has it, and the blank text is its own answer
    // in each target.
    const struct {
        const char *target;
        Answers answers;
    } cases[] = {
        {"en", {QStringLiteral("Drink water."), QStringLiteral("  "), QStringLiteral("Eat bread."), std::nullopt}},
        {"fr", {std::nullopt, QStringLiteral("  "), QStringLiteral("Mange du pain."), std::nullopt}},
        // Not one of the pairs: every text as it is.
        {"ja", {texts[0], texts[1], texts[2], texts[3]}},
    };
    for (const auto &c : cases) {
        const QString target = QString::fromLatin1(c.target);
        EXPECT_EQ(engine.known(texts, target), c.answers) << c.target;
        for (qsizetype i = 0; i < texts.size(); ++i)
            EXPECT_EQ(engine.known(texts[i], target), c.answers[std::size_t(i)]) << c.target << " " << i;
    }
}

TEST(TranslationEngine, MissingPairsLeaveTextsAsTheyAre)
{
    QTemporaryDir empty;
    server::TranslationEngine engine(server::TranslationEngine::Options{.modesDir = empty.path()});
    const QStringList texts = {QStringLiteral("Come pan."), QString()};
    EXPECT_EQ(engine.modeFor(QStringLiteral("en")), QString());
    EXPECT_EQ(engine.translate(texts, QStringLiteral("en")), texts);
    // Built with the default options, not the empty folder, so this holds with the installed pairs
    // too: Japanese has no mode in either case.
    EXPECT_EQ(server::TranslationEngine().modeFor(QStringLiteral("ja")), QString());
}

// The start-up translation takes no new work while a request runs, nor for
// a moment after it: the request has the processors. Then it goes on.
TEST(TranslationEngine, TheStartUpTranslationWaitsWhileRequestsRun)
{
    QTemporaryDir modes;
    ASSERT_TRUE(writeCapitalsMode(modes.path()));
    server::TranslationEngine engine(
        server::TranslationEngine::Options{.modesDir = modes.path(), .stallLimit = std::chrono::seconds(120)});
    const QString text = QStringLiteral("Remo propio");
    // An optional, so that the test can end the request in the middle with reset instead of at the
    // end of the scope. It is filled before the thread starts; otherwise the warming could take
    // the text before any request counts as running.
    std::optional<server::TranslationEngine::RequestScope> asking;
    asking.emplace(engine);
    std::atomic<bool> stop{false};
    // Stays at -1 until warm returns, which sets it apart from a finished run that translated
    // nothing and would give 0.
    std::atomic<qsizetype> made{-1};
    std::thread warming([&] { made = engine.warm({text}, 1, stop); });
    // Runs on every way out of the test, as destroying a thread that was not joined ends the
    // program. stop is set before the join so that warm can give up waiting. Declared last, it
    // runs before the engine and the flags the thread uses are destroyed.
    const auto stopWarming = qScopeGuard([&] {
        stop = true;
        warming.join();
    });
    // Time enough for the warming to have taken the text if the open request did not hold it back.
    // Both checks after it are needed: the first shows that warm has not returned, the second that
    // it has not stored the text on the way.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_EQ(made.load(), -1);
    EXPECT_FALSE(engine.known(text, QStringLiteral("en")));

    asking.reset();
    // An upper bound for a busy machine, not the expected time: the loop ends within about 20 ms
    // of warm returning. If the time runs out, made is still -1 and the next check fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (made.load() < 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(made.load(), 1);
    EXPECT_EQ(engine.known(text, QStringLiteral("en")), std::optional(QStringLiteral("REMO PROPIO")));
}

} // namespace

} // namespace test_server_translation
