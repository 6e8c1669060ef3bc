// The lifted-weights row with its entry and ranking sheets against a
// recording backend: loading, saving in both unit systems, invalid input,
// deleting, requests without an answer, late replies and the ranking.

#include "api/http_client.h"
#include "controller/app_config.h"
#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "generated/l10n.h"
#include "generated/intl/messages_all.h"
#include "page/exercises/lifted_weights_ranking.h"
#include "page/exercises/lifted_weights_row.h"
#include "page/exercises/lifted_weights_sheet.h"
#include "page/fittools/calculator_kit.h"
#include "page/fittools/tools_1rm_section.h"
#include "page/users/user_profile_page.h"
#include "routes/app_routes.h"
#include "routes/navigator.h"
#include "support/painted_reading.h"
#include "styles/focus_visibility.h"
#include "support/warning_catcher.h"
#include "support/reading_languages.h"
#include "ui/finished_replies.h"
#include "ui/frame_support.h"
#include "widget/kit/app_dialog.h"
#include "widget/kit/draggable_sheet.h"

#include <QHttpServerRequest>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QToolButton>

#include <gtest/gtest.h>

#include <deque>
#include <map>

namespace test_lifted_weights {

using namespace trevalo;
using namespace trevalo::testing;
using namespace std::chrono_literals;

namespace {

// The constants are compared with the recorded target in count() and used as queue keys in
// LiftServer, so they hold the path exactly as it is requested. The log, ranking and delete paths
// end in an id, while a save names its exercise in the body.
const QByteArray kLog1 = "/wp-json/custom/v1/lifted_weights/1";
const QByteArray kLog2 = "/wp-json/custom/v1/lifted_weights/2";
const QByteArray kSave = "/wp-json/custom/v1/lifted_weight";
const QByteArray kTop1 = "/wp-json/custom/v1/top-lifted-weights/1";
const QByteArray kDelete5 = "/wp-json/custom/v1/delete_lifted_weight/5";

using Canned = RecordingServer::CannedReply;

// Answers each path from a queue of its own, then with its default reply,
// else 404.
class LiftServer : public RecordingServer {
public:
    // Replies for one path are used up in the order they were queued. A test that expects a first
    // load and a later reload therefore queues two lists for the same log path, the first one
    // first.
    void queue(const QByteArray &path, Canned canned) { queues_[path].push_back(std::move(canned)); }
    void queue(const QByteArray &path, int status, QByteArray body) { queue(path, Canned{status, std::move(body)}); }
    // Unlike a queued reply this one is not used up, and it is reached once the path's queue is
    // empty. A second call for the same path replaces the first.
    void answer(const QByteArray &path, int status, QByteArray body) { defaults_[path] = Canned{status, std::move(body)}; }
    // Counts what has been received so far, so a check for zero is only worth something after a
    // pause or a wait.
    int count(const QByteArray &path) const
    {
        int n = 0;
        for (const auto &r : requests())
            n += r.target == path;
        return n;
    }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        // The query is not part of the path, so it has no influence on which reply is chosen.
        const QByteArray path = request.url().path().toUtf8();
        // A queue that has been used up stays in the map as an empty deque. Without the empty()
        // test front() would be called on it, and the default reply could not take over.
        if (auto q = queues_.find(path); q != queues_.end() && !q->second.empty()) {
            reply(q->second.front());
            q->second.pop_front();
        } else if (auto d = defaults_.find(path); d != defaults_.end()) {
            reply(d->second);
        } else {
            reply(Canned{404, "{}"});
        }
        // The reply is set before the base class handles the request, so that it belongs to this
        // request and not to the next one.
        return RecordingServer::handleRequest(request, socket);
    }

private:
    std::map<QByteArray, std::deque<Canned>> queues_;
    std::map<QByteArray, Canned> defaults_;
};

// A lift as the row and the ranking show it: "80.5 kg (x5)" with the weight
// and the repetitions isolated.
QString lift(const char *plain)
{
    // For "80.5 kg (x5)" the bracket part starts at 7, so left(7) is "80.5 kg" and mid(10) is
    // "5)", which loses its last character and leaves "5". The text must contain " (x" and end in
    // one closing bracket.
    const QString text = QString::fromLatin1(plain);
    const qsizetype open = text.indexOf(QStringLiteral(" (x"));
    return isolated(text.left(open)) + QStringLiteral(" (x") + isolated(text.mid(open + 3).chopped(1)) + u')';
}

// The id and the weight are put in quotes, but the repetitions go in as they are: "5" gives a JSON
// number and "\"6\"" gives a JSON string. This lets a test send either form.
QByteArray entry(const char *id, const char *weight, const char *reps, const char *date = "2025-03-01T10:00:00")
{
    return QByteArray(R"({"id":")") + id + R"(","weight":")" + weight + R"(","repetitions":)" + reps +
           R"(,"date":")" + date + R"("})";
}

QByteArray list(std::initializer_list<QByteArray> entries)
{
    QByteArray out = "[";
    // While out holds just the opening bracket its size is 1, so the first entry gets no comma. An
    // empty list comes out as "[]".
    for (const QByteArray &e : entries)
        out += (out.size() > 1 ? "," : "") + e;
    return out + "]";
}

// The event is handed straight to the widget and is handled before the call returns. The widget
// need not have the focus, and no release follows the press.
void pressKey(QWidget *widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

class LiftedWeightsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { useTestFolders(); }

    void SetUp() override
    {
        // Kept so that TearDown() can put it back. The configuration is global and would otherwise
        // point later tests at a server that is gone.
        savedConfig = appConfig();
        // Both addresses lead to the recording server, so a translation request would also show up
        // among the recorded requests.
        setAppConfig(AppConfig{server.baseUrl(), server.baseUrl() + QStringLiteral("/translate")});
        intl::resetMessagesForTests();
        globalToken = QStringLiteral("tok");
        globalCurrentUser = User();
        globalCurrentUser.userUsername = QStringLiteral("ana");
        // The default is kilograms. A test for pounds changes this before it creates its row, so
        // that the first load is already shown in the right unit.
        globalCurrentUser.userUnitSystem = QStringLiteral("Metrico");
        globalCurrentUser.userDateFormat = QStringLiteral("dd/MM/yyyy");
        nav = new Navigator(&window);
        nav->setRoutes(AppRoutes::routes());
        window.resize(480, 800);
        nav->resize(480, 800);
        window.show();
        // Created without a parent and handed to the navigator by push(). The rows are made as its
        // children, and tests compare currentPage() with it to see that no route was opened or
        // closed.
        page = new QWidget;
        nav->push(page);
    }

    void TearDown() override
    {
        // Dialogs are ended through done() and not deleted here, so they may go a little later.
        // The wait further down covers that.
        for (AppDialog *dialog : window.findChildren<AppDialog *>())
            dialog->done(0);
        // findChildren() returns a list of its own, so deleting a sheet does not disturb the loop.
        for (DraggableSheet *sheet : window.findChildren<DraggableSheet *>())
            delete sheet;
        delete nav;
        // The closed dialogs are gone before the session they speak of.
        EXPECT_TRUE(waitUntil([this] { return window.findChildren<AppDialog *>().isEmpty(); }));
        // Several tests shorten the limit to 300 ms. Left in place, it could make a slow but good
        // answer in the next test count as no answer.
        http::setDefaultReplyLimit(30s);
        globalToken.clear();
        globalCurrentUser = User();
        setAppConfig(savedConfig);
    }

    // A row on the page, its first load answered.
    LiftedWeightsRow *loadedRow(int exerciseId = 1)
    {
        // The constructor already starts the load, so the reply has to be queued before this is
        // called. Whatever reply limit is in force applies to that load too, which is why tests
        // with a short limit set it afterwards.
        auto *row = new LiftedWeightsRow(exerciseId, page);
        row->show();
        EXPECT_TRUE(waitUntil([row] { return !row->isLoading(); }));
        return row;
    }

    // Whether the server has received at least n requests.
    bool requestsArrived(std::size_t n)
    {
        // Counts the requests for all paths together, so the row's first load is included: after
        // loadedRow() the next request is number 2.
        return waitUntil([this, n] { return server.requests().size() >= n; });
    }

    AppDialog *dialog(const char *name) const
    {
        // A dialog that was closed but not yet deleted is still a child of the window. Checking
        // for visibility makes nullptr mean that no such dialog is on the screen.
        for (AppDialog *d : window.findChildren<AppDialog *>(QLatin1String(name)))
            if (d->isVisible())
                return d;
        return nullptr;
    }

    // Members are built in this order and destroyed in reverse, so the window with its widgets
    // goes before the server, and the server before the fakes.
    FakePlatform fakes;
    LiftServer server;
    QWidget window;
    // A child of the window, but deleted by TearDown() first. Qt then takes it off the window's
    // child list, so the window does not delete it again.
    Navigator *nav = nullptr;
    QWidget *page = nullptr;
    AppConfig savedConfig;
};

// ---- The row ------------------------------------------------------------------------------------------------

struct LoadCase {
    const char *name;
    const char *unitSystem;
    // The fields are the status, the body, the content type and the delay in milliseconds. Leaving
    // out the last two means an answer without delay.
    Canned reply;
    QString lastWeight; // "" for "No saved weights"
};

class RowLoad : public LiftedWeightsTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(RowLoad, ShowsTheFirstEntryOrNothing)
{
    const LoadCase &c = GetParam();
    globalCurrentUser.userUnitSystem = QString::fromLatin1(c.unitSystem);
    // A short limit only where no answer comes in time: an answer on a busy
    // machine may take longer than that.
    http::setDefaultReplyLimit(c.reply.delayMs > 0 ? 300ms : 30s);
    server.queue(kLog1, c.reply);
    auto *row = new LiftedWeightsRow(1, page);
    row->show();
    // Nothing has waited for events since the row was created, so its request is still open here
    // whatever the reply will be.
    EXPECT_TRUE(row->isLoading());
    // isVisibleTo(row) tells whether the button would be seen with the row shown. The result does
    // not depend on the state of the window around it.
    EXPECT_FALSE(row->logButton()->isVisibleTo(row));
    ASSERT_TRUE(waitUntil([row] { return !row->isLoading(); }));
    EXPECT_EQ(row->lastWeightText(), c.lastWeight);
    EXPECT_TRUE(row->logButton()->isVisibleTo(row));
    // The empty notice and a last weight exclude each other: the notice must exist exactly when
    // the expected text is empty.
    EXPECT_EQ(row->findChild<QWidget *>(QStringLiteral("liftedWeightsEmpty")) != nullptr, c.lastWeight.isEmpty());
    EXPECT_EQ(server.requests().at(0).requestLine(), "GET " + kLog1);
    EXPECT_EQ(server.requests().at(0).header("Authorization"), "Bearer tok");
}

// 45.36 kg is 100.002 lb, shown as 100.0. A refused request, a body that is no list and a missing
// answer all end like an empty list, with the button back. The last case waits 1500 ms against a
// limit of 300 ms, so the limit ends it.
INSTANTIATE_TEST_SUITE_P(
    Replies, RowLoad,
    ::testing::Values(
        LoadCase{"metric", "Metrico", Canned{200, list({entry("5", "80.5", "5"), entry("4", "70.0", "8")})},
                 lift("80.5 kg (x5)")},
        LoadCase{"imperial", "Imperial", Canned{200, list({entry("5", "45.36", "10")})}, lift("100.0 lb (x10)")},
        LoadCase{"repetitions as text", "Metrico", Canned{200, list({entry("5", "60", "\"6\"")})},
                 lift("60.0 kg (x6)")},
        LoadCase{"empty", "Metrico", Canned{200, "[]"}, QString()},
        LoadCase{"refused", "Metrico", Canned{500, "{}"}, QString()},
        LoadCase{"not a list", "Metrico", Canned{200, "{}"}, QString()},
        LoadCase{"no answer", "Metrico", Canned{200, "[]", "application/json", 1500}, QString()}),
    [](const auto &info) {
        // Test names may hold only letters, digits and underscores, so "not a list" becomes
        // "not_a_list".
        std::string name = info.param.name;
        for (char &ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST_F(LiftedWeightsTest, LateReplyForAnotherExerciseIsDropped)
{
    // Set up before the row sends anything, so that the replies to both loads are counted.
    FinishedReplies replies{server.baseUrl()};
    // The delay of 400 ms puts this answer behind the one for exercise 2, although it was asked
    // for first.
    server.queue(kLog1, Canned{200, list({entry("5", "80.0", "5")}), "application/json", 400});
    server.queue(kLog2, 200, list({entry("9", "20.0", "12")}));
    auto *row = new LiftedWeightsRow(1, page);
    ASSERT_TRUE(requestsArrived(1));
    // Changed while the first load is still open. The row now waits for exercise 2, and the
    // earlier request must no longer decide what it shows or whether it is loading.
    row->setExerciseId(2);
    ASSERT_TRUE(waitUntil([row] { return !row->isLoading(); }));
    EXPECT_EQ(row->lastWeightText(), lift("20.0 kg (x12)"));
    // The slow reply for exercise 1 arrives and changes nothing.
    ASSERT_TRUE(requestsArrived(2));
    // Waiting for both replies to finish proves that the late one really came before the checks
    // below. Without it they could pass just because it was still on its way.
    ASSERT_TRUE(waitUntil([&] { return replies.count() == 2; })) << replies.count();
    EXPECT_EQ(row->exerciseId(), 2);
    EXPECT_EQ(row->lastWeightText(), lift("20.0 kg (x12)"));
    EXPECT_FALSE(row->isLoading());
    // The same id again does not reload.
    row->setExerciseId(2);
    // A reload would send its request within this pause and raise the count above the two made so
    // far.
    nothingHappensFor(100);
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(LiftedWeightsTest, RowGoneBeforeItsReplyIsHarmless)
{
    FinishedReplies replies{server.baseUrl()};
    // The delay leaves time to delete the row after its request has arrived but before it is
    // answered.
    server.queue(kLog1, Canned{200, list({entry("5", "80.0", "5")}), "application/json", 200});
    auto *row = new LiftedWeightsRow(1, page);
    ASSERT_TRUE(requestsArrived(1));
    delete row;
    // Starts after the deletion, so it collects what is logged from here on, while the reply comes
    // in.
    WarningCatcher warnings;
    // The reply comes for the row that is gone and is dropped without a word.
    ASSERT_TRUE(waitUntil([&] { return replies.count() == 1; })) << replies.count();
    EXPECT_TRUE(WarningCatcher::caught().isEmpty()) << WarningCatcher::caught().join(u'\n').toStdString();
    EXPECT_TRUE(page->findChildren<LiftedWeightsRow *>().isEmpty());
    EXPECT_EQ(nav->currentPage(), page);
    // One request in all: the dropped reply did not cause another load.
    EXPECT_EQ(server.requests().size(), 1u);
}

// ---- Saving -----------------------------------------------------------------------------------------------

struct SaveCase {
    const char *name;
    const char *unitSystem;
    QString weight, reps;
    QByteArray body;        // what the save sends
    // Kept apart from the body because the two differ in form: the save sends a JSON number, while
    // entry() returns the weight as text.
    QByteArray storedKg;    // what the reload answers
    QString shown;          // the row's text afterwards
};

class SaveWeight : public LiftedWeightsTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveWeight, SendsKilogramsAndShowsWhatWasTyped)
{
    const SaveCase &c = GetParam();
    globalCurrentUser.userUnitSystem = QString::fromLatin1(c.unitSystem);
    // The order of the queued lists matters: the first answers the row's load, the second the
    // reload that follows the save.
    server.queue(kLog1, 200, "[]");
    server.queue(kSave, 200, R"({"success":true})");
    server.queue(kLog1, 200, list({entry("7", c.storedKg.constData(), c.reps.toLatin1().constData())}));
    LiftedWeightsRow *row = loadedRow();
    LiftedWeightsSheet *sheet = row->showLiftedWeightsDialog();
    ASSERT_NE(sheet, nullptr);
    typeInto(sheet->weightField(), c.weight);
    typeInto(sheet->repsField(), c.reps);
    tap(sheet->saveButton());
    // The checks below read the new list at once, so this also relies on the banner appearing
    // after the reload has reached the sheet and the row.
    ASSERT_TRUE(waitUntil([&] { return !sheet->bannerMessage().isEmpty(); }));
    // Request 0 is the row's first load, request 1 the save and request 2 the reload.
    EXPECT_EQ(server.requests().at(1).requestLine(), "POST " + kSave);
    // Compared as bytes, so the order of the keys and the form of the numbers count as well: a
    // weight of zero must be sent as 0.0.
    EXPECT_EQ(server.requests().at(1).body, c.body);
    EXPECT_EQ(sheet->bannerMessage(), S::current().textLifterWeightSavedVerifiedSnack());
    EXPECT_TRUE(sheet->bannerSuccess());
    EXPECT_TRUE(sheet->weightField()->text().isEmpty());
    EXPECT_TRUE(sheet->repsField()->text().isEmpty());
    EXPECT_FALSE(sheet->isSaving());
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    EXPECT_EQ(sheet->entries().size(), 1u);
    // The number in the title is the count of entries, here the single one from the reload.
    EXPECT_EQ(sheet->title(), S::current().textSavedLiftedWeight() + " (" + isolated(QStringLiteral("1")) + u')');
    EXPECT_EQ(row->lastWeightText(), c.shown);
    // A save answered with 200 is no new record. SaveOutcome covers 201, which opens this dialog.
    EXPECT_EQ(dialog("newRecordDialog"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Units, SaveWeight,
    ::testing::Values(
        SaveCase{"imperial_100", "Imperial", "100", "5", R"({"exercise_id":1,"weight":45.36,"repetitions":5})", "45.36",
                 lift("100.0 lb (x5)")},
        SaveCase{"imperial_fraction", "Imperial", "135,5", "3", R"({"exercise_id":1,"weight":61.46,"repetitions":3})",
                 "61.46", lift("135.5 lb (x3)")},
        SaveCase{"metric_comma", "Metrico", "80,5", "8", R"({"exercise_id":1,"weight":80.5,"repetitions":8})", "80.5",
                 lift("80.5 kg (x8)")},
        SaveCase{"zero_weight", "Metrico", "0", "12", R"({"exercise_id":1,"weight":0.0,"repetitions":12})", "0.0",
                 lift("0.0 kg (x12)")},
        SaveCase{"zero_reps", "Metrico", "50", "0", R"({"exercise_id":1,"weight":50.0,"repetitions":0})", "50.0",
                 lift("50.0 kg (x0)")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LiftedWeightsTest, TypedPoundsComeBackAsTyped)
{
    // Every typed pound value with one decimal survives the trip through kilograms.
    globalCurrentUser.userUnitSystem = QStringLiteral("Imperial");
    // Counting whole tenths avoids the error that adding 0.1 again and again would build up. The
    // range is 0.0 to 500.0 lb. Rounding to 0.01 kg moves a value by at most 0.005 kg, about 0.011
    // lb, which is too little to change the first decimal.
    for (int tenths = 0; tenths <= 5000; ++tenths) {
        const QString typed = QString::number(tenths / 10.0, 'f', 1);
        // The unit is not passed in: it comes from the current user, which is why the test sets
        // Imperial first. An empty result means that the text is no weight.
        const auto kg = lifts::typedWeightInKg(typed);
        ASSERT_TRUE(kg.has_value()) << typed.toStdString();
        // The weight is stored as text, the form in which the backend's entries carry it.
        const Json stored = {{"weight", Json(*kg).dump()}};
        EXPECT_EQ(lifts::weightText(stored), isolated(typed + QStringLiteral(" lb")));
    }
}

struct InvalidCase {
    const char *name;
    QString weight, reps;
};

class InvalidInput : public LiftedWeightsTest, public ::testing::WithParamInterface<InvalidCase> {};

TEST_P(InvalidInput, NeverReachesTheBackend)
{
    const InvalidCase &c = GetParam();
    server.queue(kLog1, 200, "[]");
    LiftedWeightsSheet *sheet = loadedRow()->showLiftedWeightsDialog();
    // setText() is not checked by a field's validator, so any text gets in and the check made on
    // saving is what is tested.
    sheet->weightField()->setText(c.weight);
    sheet->repsField()->setText(c.reps);
    tap(sheet->saveButton());
    ASSERT_TRUE(waitUntil([&] { return !sheet->bannerMessage().isEmpty(); }));
    // The banner alone does not prove that nothing was sent. The pause gives a stray request time
    // to arrive before the count.
    nothingHappensFor(100);
    EXPECT_EQ(sheet->bannerMessage(), S::current().messageGeneralError());
    EXPECT_FALSE(sheet->bannerSuccess());
    EXPECT_FALSE(sheet->isSaving());
    EXPECT_EQ(server.count(kSave), 0);
}

// A missing value in either field is refused, and so is a separator without any digit, although it
// is not an empty text.
INSTANTIATE_TEST_SUITE_P(Texts, InvalidInput,
                         ::testing::Values(InvalidCase{"no_weight", "", "5"}, InvalidCase{"no_reps", "80", ""},
                                           InvalidCase{"comma_alone", ",", "5"}, InvalidCase{"point_alone", ".", "5"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(LiftedWeightsTest, FieldsKeepOnlyWhatTheirPatternsAllow)
{
    server.queue(kLog1, 200, "[]");
    LiftedWeightsSheet *sheet = loadedRow()->showLiftedWeightsDialog();
    // A character that does not fit is dropped and typing goes on, so "8a.5" ends as "8.5" and
    // "-3" as "3". Five digits and one decimal are kept: "123456" loses its 6 and "12.34" its 4.
    const struct {
        QString typed, kept;
    } weights[] = {{"123456", "12345"}, {"12.34", "12.3"}, {"7,25", "7,2"}, {"8a.5", "8.5"}, {"-3", "3"}};
    for (const auto &w : weights) {
        sheet->weightField()->clear();
        typeInto(sheet->weightField(), w.typed);
        EXPECT_EQ(sheet->weightField()->text(), w.kept) << w.typed.toStdString();
    }
    // The x is refused, then 3 is the third digit and 4 would be a fourth, so "123" remains.
    typeInto(sheet->repsField(), QStringLiteral("12x34"));
    EXPECT_EQ(sheet->repsField()->text(), QStringLiteral("123"));
    // Enter moves on: weight, repetitions, Save.
    sheet->weightField()->setFocus();
    pressKey(sheet->weightField(), Qt::Key_Return);
    EXPECT_TRUE(sheet->repsField()->hasFocus());
    pressKey(sheet->repsField(), Qt::Key_Return);
    EXPECT_TRUE(sheet->saveButton()->hasFocus());
}

struct OutcomeCase {
    const char *name;
    Canned reply;
    // A pointer to the text's method and not the text itself, because the cases are built before a
    // test has set up its language. The text is fetched when the banner is checked.
    QString (S::*banner)() const;
    bool success;
    bool dialog;
};

class SaveOutcome : public LiftedWeightsTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(SaveOutcome, BannerFieldsAndDialog)
{
    const OutcomeCase &c = GetParam();
    server.queue(kLog1, 200, "[]");
    server.queue(kSave, c.reply);
    // A default and not a queued reply, because the failing cases need no reload. The first load
    // still gets the queued empty list.
    server.answer(kLog1, 200, list({entry("7", "60.0", "5")}));
    LiftedWeightsRow *row = loadedRow();
    // A short limit only where no answer comes in time.
    http::setDefaultReplyLimit(c.reply.delayMs > 0 ? 300ms : 30s);
    LiftedWeightsSheet *sheet = row->showLiftedWeightsDialog();
    typeInto(sheet->weightField(), QStringLiteral("60"));
    typeInto(sheet->repsField(), QStringLiteral("5"));
    tap(sheet->saveButton());
    // Checked right after the press, without waiting: the saving state must start at once, or a
    // second press could send the weight again.
    EXPECT_TRUE(sheet->isSaving());
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    tap(sheet->saveButton()); // a second press while saving sends nothing
    ASSERT_TRUE(waitUntil([&] { return !sheet->isSaving(); }));
    // Counted after the save has ended, so a second save from the extra press would show here.
    EXPECT_EQ(server.count(kSave), 1);
    EXPECT_EQ(sheet->bannerMessage(), (S::current().*c.banner)());
    EXPECT_EQ(sheet->bannerSuccess(), c.success);
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    // A failed save keeps the typed values for another try.
    EXPECT_EQ(sheet->weightField()->text().isEmpty(), c.success);
    // After a failure the row still has the empty list of its first load. After a success it
    // already shows the reloaded entry.
    EXPECT_EQ(row->lastWeightText().isEmpty(), !c.success);
    EXPECT_EQ(dialog("newRecordDialog") != nullptr, c.dialog);
}

// 200 and 201 both count as saved, with different banners, and 201 also opens the record dialog. A
// refusal and a missing answer share the error text. The last case would be answered after 1500
// ms, but the limit ends it after 300 ms.
INSTANTIATE_TEST_SUITE_P(
    Statuses, SaveOutcome,
    ::testing::Values(
        OutcomeCase{"saved", Canned{200, "{}"}, &S::textLifterWeightSavedVerifiedSnack, true, false},
        OutcomeCase{"new_record", Canned{201, "{}"}, &S::textLifterWeightSavedNotVerifiedSnack, true, true},
        OutcomeCase{"refused", Canned{400, "{}"}, &S::textLifterWeightSavedErrorSnack, false, false},
        OutcomeCase{"no_answer", Canned{200, "{}", "application/json", 1500}, &S::textLifterWeightSavedErrorSnack, false,
                    false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LiftedWeightsTest, RowGetsTheSavedListAfterTheSheetCloses)
{
    server.queue(kLog1, 200, "[]");
    // The delay keeps the save open long enough to close the sheet in the meantime. The status 201
    // would open the record dialog if the sheet were still there.
    server.queue(kSave, Canned{201, "{}", "application/json", 200});
    server.queue(kLog1, 200, list({entry("7", "60.0", "5")}));
    LiftedWeightsRow *row = loadedRow();
    LiftedWeightsSheet *sheet = row->showLiftedWeightsDialog();
    typeInto(sheet->weightField(), QStringLiteral("60"));
    typeInto(sheet->repsField(), QStringLiteral("5"));
    tap(sheet->saveButton());
    // The second request is the save. Closing the sheet before it is sent would test something
    // else.
    ASSERT_TRUE(requestsArrived(2));
    delete window.findChild<DraggableSheet *>();
    // The row has to finish the save and load the new list without the sheet, so neither step may
    // depend on the sheet still existing.
    ASSERT_TRUE(waitUntil([row] { return !row->lastWeightText().isEmpty(); }));
    EXPECT_EQ(row->lastWeightText(), lift("60.0 kg (x5)"));
    EXPECT_EQ(dialog("newRecordDialog"), nullptr); // no sheet left to open it from
}

TEST_F(LiftedWeightsTest, NewRecordDialogShowsHowToVerify)
{
    // Opened directly, without a save, so that just the dialog's content and its Close button are
    // tested.
    AppDialog *shown = showNewRecordDialog(page);
    ASSERT_TRUE(waitUntil([shown] { return shown->isVisible(); }));
    EXPECT_EQ(shown->title(), S::current().textLifterWeightNewRecordTitle());
    auto *close = shown->findChild<QPushButton *>(QStringLiteral("newRecordClose"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), S::current().buttonClose());
    tap(close);
    EXPECT_TRUE(waitUntil([this] { return dialog("newRecordDialog") == nullptr; }));
}

// Saved by the keys only, a new record's dialog closed by Enter: the keys
// come back into the sheet, so Escape then closes the sheet and not the page
// under it.
TEST_F(LiftedWeightsTest, TheKeysStayInTheSheetThroughASaveAndItsDialog)
{
    server.queue(kLog1, 200, "[]");
    server.queue(kSave, Canned{201, "{}"});
    // Any number of reloads gets the same list, so this test does not depend on how often the row
    // asks.
    server.answer(kLog1, 200, list({entry("7", "60.0", "5")}));
    // The program follows the keys' use, as it does from its start.
    installFocusVisibility();
    // focusWidget() gives nothing while no window of the program is active, so every focus check
    // below needs this.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 20000));
    LiftedWeightsRow *row = loadedRow();
    LiftedWeightsSheet *body = row->showLiftedWeightsDialog();
    ASSERT_NE(body, nullptr);
    // Becomes null when the sheet is deleted, which the last wait uses and which keeps
    // keysInSheet() valid after that.
    QPointer<DraggableSheet> sheet = window.findChild<DraggableSheet *>();
    ASSERT_NE(sheet, nullptr);
    auto keysInSheet = [&] {
        QWidget *f = QApplication::focusWidget();
        return sheet && f && sheet->isAncestorOf(f);
    };
    auto focusName = [] {
        QWidget *f = QApplication::focusWidget();
        return f ? std::string(f->metaObject()->className()) + " " + f->objectName().toStdString() : std::string("nothing");
    };
    // The sheet opens with the keys in the weight field. From there Return leads to the
    // repetitions, then to Save, and there it presses the button.
    ASSERT_EQ(QApplication::focusWidget(), body->weightField());
    QTest::keyClicks(body->weightField(), QStringLiteral("60"));
    QTest::keyClick(body->weightField(), Qt::Key_Return);
    QTest::keyClicks(body->repsField(), QStringLiteral("5"));
    QTest::keyClick(body->repsField(), Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), body->saveButton());
    QTest::keyClick(body->saveButton(), Qt::Key_Return);
    // Save is disabled while saving, and Qt takes the focus off a widget that gets disabled. The
    // focus must land on something else inside the sheet, or later keys would go to the page
    // below.
    EXPECT_TRUE(keysInSheet()) << "while saving the keys are on " << focusName();

    ASSERT_TRUE(waitUntil([this] { return dialog("newRecordDialog") != nullptr; }));
    AppDialog *record = dialog("newRecordDialog");
    // The dialog may be visible before it has the focus. The wait is needed because the next
    // Return goes to whatever widget has the focus.
    ASSERT_TRUE(waitUntil([record] {
        QWidget *f = QApplication::focusWidget();
        return f && (f == record || record->isAncestorOf(f));
    })) << "the keys are on " << focusName();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return dialog("newRecordDialog") == nullptr; }));
    // The window comes back to the front, as the window manager brings it.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 20000));
    // Fatal, because the Escape below is sent to the focused widget and would say nothing about
    // the sheet if that lay outside it.
    ASSERT_TRUE(keysInSheet()) << "after the dialog the keys are on " << focusName();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // A null pointer means that the sheet was deleted and not merely hidden.
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));
    EXPECT_EQ(nav->currentPage(), page) << "Escape closed the sheet only";
}

// ---- Deleting ---------------------------------------------------------------------------------------------

class DeleteTest : public LiftedWeightsTest {
protected:
    // Keeps the row in a member, so that a test can look at its deletingIds() and its text after
    // using the sheet.
    LiftedWeightsSheet *openWith(const QByteArray &entries)
    {
        server.queue(kLog1, 200, entries);
        row = loadedRow();
        return row->showLiftedWeightsDialog();
    }

    // Presses the entry's delete button and answers the confirmation.
    void deleteAndAnswer(LiftedWeightsSheet *sheet, int index, bool confirm)
    {
        tap(sheet->deleteButton(index));
        // A fatal assertion needs a void function and leaves just this helper. The calling test
        // goes on, so its own waits must catch a dialog that did not open.
        ASSERT_TRUE(waitUntil([this] { return dialog("deleteLiftedWeightDialog") != nullptr; }));
        auto *button = dialog("deleteLiftedWeightDialog")
                           ->findChild<QPushButton *>(confirm ? QStringLiteral("deleteLiftedWeightConfirm")
                                                              : QStringLiteral("deleteLiftedWeightCancel"));
        tap(button);
    }

    LiftedWeightsRow *row = nullptr;
};

TEST_F(DeleteTest, CancelSendsNothing)
{
    LiftedWeightsSheet *sheet = openWith(list({entry("5", "80.0", "5")}));
    deleteAndAnswer(sheet, 0, false);
    ASSERT_TRUE(waitUntil([this] { return dialog("deleteLiftedWeightDialog") == nullptr; }));
    // Gives a delete sent despite the cancel time to reach the server before it is counted.
    nothingHappensFor(100);
    EXPECT_EQ(server.count(kDelete5), 0);
    ASSERT_NE(sheet->deleteButton(0), nullptr);
    EXPECT_TRUE(sheet->deleteButton(0)->isEnabled());
    EXPECT_TRUE(sheet->bannerMessage().isEmpty());
}

TEST_F(DeleteTest, ConfirmedDeleteReloadsSheetAndRow)
{
    LiftedWeightsSheet *sheet = openWith(list({entry("5", "80.0", "5"), entry("4", "70.0", "6")}));
    // The delay keeps the delete open long enough to see the state in between, where the entry has
    // no button.
    server.queue(kDelete5, Canned{200, R"({"success":true})", "application/json", 200});
    server.queue(kLog1, 200, list({entry("4", "70.0", "6")}));
    deleteAndAnswer(sheet, 0, true);
    // While it runs the entry shows progress instead of its button.
    ASSERT_TRUE(waitUntil([&] { return sheet->deleteButton(0) == nullptr; }));
    // The set belongs to the row and holds numbers: the entry's id "5" is in it as 5 until the
    // request has ended.
    EXPECT_TRUE(row->deletingIds()->count(5));
    ASSERT_TRUE(waitUntil([&] { return !sheet->bannerMessage().isEmpty(); }));
    EXPECT_EQ(server.requests().at(1).requestLine(), "DELETE " + kDelete5);
    EXPECT_EQ(sheet->bannerMessage(), S::current().messageRecordDeletedSuccess());
    // The reloaded list decides what is left, here entry 4 alone. The title and the row's last
    // weight follow from the same list.
    EXPECT_EQ(sheet->entries().size(), 1u);
    EXPECT_EQ(sheet->title(), S::current().textSavedLiftedWeight() + " (" + isolated(QStringLiteral("1")) + u')');
    EXPECT_TRUE(row->deletingIds()->empty());
    EXPECT_EQ(row->lastWeightText(), lift("70.0 kg (x6)"));
}

TEST_F(DeleteTest, FailuresKeepTheEntryAndFreeItsButton)
{
    // The first is a refusal, the second an answer that comes after the limit. Both must leave the
    // sheet in the same state.
    const Canned replies[] = {Canned{403, "{}"}, Canned{200, "{}", "application/json", 1500}};
    for (const Canned &reply : replies) {
        // Clears what the last round recorded, so the count of one delete holds for each round.
        // The queues belong to LiftServer and are not touched, but each round uses up its own
        // replies.
        server.clear();
        // Puts the long limit back after a round that shortened it, because openWith() waits for a
        // load of its own.
        http::setDefaultReplyLimit(30s);
        LiftedWeightsSheet *sheet = openWith(list({entry("5", "80.0", "5")}));
        // A short limit only where no answer comes in time.
        http::setDefaultReplyLimit(reply.delayMs > 0 ? 300ms : 30s);
        server.queue(kDelete5, reply);
        deleteAndAnswer(sheet, 0, true);
        ASSERT_TRUE(waitUntil([&] { return !sheet->bannerMessage().isEmpty(); }));
        EXPECT_EQ(sheet->bannerMessage(), S::current().messageRecordDeletedError());
        EXPECT_FALSE(sheet->bannerSuccess());
        EXPECT_EQ(sheet->entries().size(), 1u);
        ASSERT_NE(sheet->deleteButton(0), nullptr);
        EXPECT_TRUE(sheet->deleteButton(0)->isEnabled());
        EXPECT_TRUE(row->deletingIds()->empty());
        EXPECT_EQ(server.count(kDelete5), 1);
        // Removes this round's sheet, so that the next findChild() finds the new one.
        delete window.findChild<DraggableSheet *>();
    }
}

class UnreadableId : public DeleteTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(UnreadableId, NeverSendsADelete)
{
    // The parameter is a whole JSON member, so a case can change the type of the id or leave it
    // out. The first gives [{"id":"abc","weight":"80.0", and so on.
    const QByteArray bad = QByteArray("[{") + GetParam() + R"(,"weight":"80.0","repetitions":5,"date":"2025-03-01"}])";
    LiftedWeightsSheet *sheet = openWith(bad);
    // An entry without a usable id is still listed and has a delete button. It is refused when the
    // button is pressed, before any question is asked.
    ASSERT_EQ(sheet->entries().size(), 1u);
    tap(sheet->deleteButton(0));
    ASSERT_TRUE(waitUntil([&] { return !sheet->bannerMessage().isEmpty(); }));
    nothingHappensFor(100);
    EXPECT_EQ(dialog("deleteLiftedWeightDialog"), nullptr);
    EXPECT_EQ(sheet->bannerMessage(), S::current().messageRecordDeletedError());
    // Looks at the method and not at a path, since nobody can say which path an unreadable id
    // would lead to.
    for (const auto &r : server.requests())
        EXPECT_NE(r.method, "DELETE");
}

// The id must be text that holds a number other than zero. The number 5 without quotes is refused
// just like null, an empty text or a missing id.
INSTANTIATE_TEST_SUITE_P(Ids, UnreadableId,
                         ::testing::Values(R"("id":"abc")", R"("id":"0")", R"("id":"")", R"("id":5)", R"("id":null)",
                                           R"("other":1)"));

// ---- The 1RM page and the ranking ---------------------------------------------------------------------

TEST_F(LiftedWeightsTest, OneRepMaxPageOpensAboveTheHiddenSheet)
{
    server.queue(kLog1, 200, "[]");
    LiftedWeightsSheet *sheet = loadedRow()->showLiftedWeightsDialog();
    // The overlay is the frame around the sheet's content. It is hidden and not deleted while the
    // page is open, so the pointer still holds after pop().
    auto *overlay = window.findChild<DraggableSheet *>();
    tap(sheet->oneRepMaxButton());
    ASSERT_TRUE(waitUntil([this] { return nav->currentPage()->objectName() == QLatin1String("oneRepMaxPage"); }));
    EXPECT_NE(nav->currentPage()->findChild<Tools1rmSection *>(), nullptr);
    EXPECT_FALSE(overlay->isVisible());
    nav->pop();
    ASSERT_TRUE(waitUntil([overlay] { return overlay->isVisible(); }));
}

TEST_F(LiftedWeightsTest, RankingListsBothSexesAndOpensProfiles)
{
    server.queue(kLog1, 200, "[]");
    // The repetitions come once as a number and once as text, and both must be shown alike. The
    // empty list of women is there to bring up the empty notice.
    server.queue(kTop1, 200,
                 R"({"men":[{"avatar_url":"","username":"leo","weight":"100.0","repetitions":3,"date":"2025-03-01"},)"
                 R"({"avatar_url":"","username":"max","weight":"90.5","repetitions":"5","date":"2025-02-01"},)"
                 R"({"avatar_url":"http://127.0.0.1:1/a.png","username":"bo","weight":"80.0","repetitions":8,"date":"2025-01-01"}],"women":[]})");
    LiftedWeightsRankingSheet *ranking = loadedRow()->showRankingDialog();
    ASSERT_NE(ranking, nullptr);
    // Read before any event is handled, so the request cannot have been answered yet.
    EXPECT_EQ(ranking->shows(), LiftedWeightsRankingSheet::Shows::Loading);
    ASSERT_TRUE(waitUntil([ranking] { return ranking->shows() != LiftedWeightsRankingSheet::Shows::Loading; }));
    ASSERT_EQ(ranking->shows(), LiftedWeightsRankingSheet::Shows::Lists);
    QTabWidget *tabs = ranking->tabs();
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(tabs->tabText(0), S::current().dropdownUserSexMan());
    EXPECT_EQ(tabs->tabText(1), S::current().dropdownUserSexWoman());
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        auto *card = tabs->widget(0)->findChild<QWidget *>(QStringLiteral("rankingCard%1").arg(i));
        ASSERT_NE(card, nullptr);
        // The cast is not checked at run time: the widget named rankingName must be a SchemeText.
        names << static_cast<SchemeText *>(card->findChild<QWidget *>(QStringLiteral("rankingName")))->text();
    }
    // The place is the index plus one, so card 0 reads "1) leo". Place and name are isolated
    // separately, which keeps the bracket between them in right-to-left text.
    EXPECT_EQ(names, (QStringList{isolated("1") + ") " + isolated("leo"), isolated("2") + ") " + isolated("max"),
                                  isolated("3") + ") " + isolated("bo")}));
    auto *second = tabs->widget(0)->findChild<QWidget *>(QStringLiteral("rankingCard1"));
    EXPECT_EQ(static_cast<SchemeText *>(second->findChild<QWidget *>(QStringLiteral("rankingWeight")))->text(),
              lift("90.5 kg (x5)"));
    EXPECT_NE(tabs->widget(1)->findChild<QWidget *>(QStringLiteral("rankingEmpty")), nullptr);

    auto *overlay = window.findChild<DraggableSheet *>();
    tap(tabs->widget(0)->findChild<QWidget *>(QStringLiteral("rankingCard0")));
    // A tap on a card opens the profile of that card's user above the hidden sheet. Going back
    // shows the same sheet again.
    ASSERT_TRUE(waitUntil([this] { return nav->currentRouteName() == QLatin1String("/profile"); }));
    auto *profile = qobject_cast<UserProfilePage *>(nav->currentPage());
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->username(), QStringLiteral("leo"));
    EXPECT_FALSE(overlay->isVisible());
    nav->pop();
    EXPECT_TRUE(waitUntil([overlay] { return overlay->isVisible(); }));
}

TEST_F(LiftedWeightsTest, RankingFailures)
{
    server.queue(kLog1, 200, "[]");
    LiftedWeightsRow *row = loadedRow();

    // A refused request shows both lists empty.
    server.queue(kTop1, 500, "{}");
    LiftedWeightsRankingSheet *refused = row->showRankingDialog();
    // An answer with an error status still leads to the lists. The error view is kept for a
    // request that got no answer at all.
    ASSERT_TRUE(waitUntil([refused] { return refused->shows() == LiftedWeightsRankingSheet::Shows::Lists; }));
    EXPECT_NE(refused->tabs()->widget(0)->findChild<QWidget *>(QStringLiteral("rankingEmpty")), nullptr);
    EXPECT_NE(refused->tabs()->widget(1)->findChild<QWidget *>(QStringLiteral("rankingEmpty")), nullptr);
    delete window.findChild<DraggableSheet *>();

    // No answer: the error view, whose Close closes the sheet.
    http::setDefaultReplyLimit(300ms);
    // The answer would take 6000 ms, far beyond the limit of 300 ms set after the row had loaded.
    server.queue(kTop1, Canned{200, "{}", "application/json", 6000});
    LiftedWeightsRankingSheet *silent = row->showRankingDialog();
    ASSERT_TRUE(waitUntil([silent] { return silent->shows() == LiftedWeightsRankingSheet::Shows::Error; }));
    QPointer<DraggableSheet> overlay = window.findChild<DraggableSheet *>();
    tap(silent->findChild<QPushButton *>(QStringLiteral("rankingClose")));
    // The lambda holds a copy of the QPointer, and Qt sets that to null as well when the sheet is
    // deleted.
    EXPECT_TRUE(waitUntil([overlay] { return overlay.isNull(); }));
}

// ---- Values inside right-to-left text ---------------------------------------------------------------------

// Each painted line of `within` that holds the value shows it as typed.
void expectPaintedAsTyped(const QWidget *within, const QString &value)
{
    // Leaves just this helper when the widget was not found. The test goes on with its next value.
    ASSERT_NE(within, nullptr);
    int found = 0;
    for (const SchemeText *text : within->findChildren<SchemeText *>()) {
        // Looks for the value anywhere in the text, so "12" also matches a longer text around it.
        // Lines without the value are passed over.
        if (!text->text().contains(value))
            continue;
        ++found;
        // Laid out at its whole width.
        EXPECT_TRUE(waitUntil([text] { return text->width() >= text->sizeHint().width(); }))
            << text->width() << " " << text->text().toStdString();
        EXPECT_TRUE(paintsAsTyped(text, value)) << text->text().toStdString();
    }
    // Without this the check would pass when no line holds the value at all.
    EXPECT_GT(found, 0) << "nothing shows " << value.toStdString();
}

TEST_F(LiftedWeightsTest, WeightsRepetitionsDatesAndNamesReadAsTyped)
{
    LanguageInForce inForce;
    // Differs from the format in SetUp(), so 2025-03-01 must appear as 01-03-2025. The hyphens
    // make it a text that could be reordered when painted from right to left.
    globalCurrentUser.userDateFormat = QStringLiteral("dd-MM-yyyy");
    for (const ReadingLanguage &language : kReadingLanguages) {
        SCOPED_TRACE(language.language);
        inForce.use(language);
        // Queued anew in each round, because a round uses up one list for the row and one ranking.
        server.queue(kLog1, 200, list({entry("5", "80.5", "12", "2025-03-01T10:00:00")}));
        server.queue(kTop1, 200,
                     R"({"men":[{"avatar_url":"","username":"leo","weight":"102.5","repetitions":"10",)"
                     R"("date":"2025-02-14"}],"women":[]})");
        LiftedWeightsRow *row = loadedRow();
        // As wide as on the exercise page.
        row->resize(440, row->sizeHint().height());
        // Confirms that the row took over the language's direction. Otherwise the checks below
        // could pass without any right-to-left text.
        EXPECT_EQ(row->layoutDirection(), language.direction);
        const QWidget *last = row->findChild<QWidget *>(QStringLiteral("liftedWeightsLast"));
        for (const char *value : {"80.5", "12"})
            expectPaintedAsTyped(last, QString::fromLatin1(value));

        LiftedWeightsSheet *sheet = row->showLiftedWeightsDialog();
        ASSERT_NE(sheet, nullptr);
        const QWidget *card = sheet->findChild<QWidget *>(QStringLiteral("liftedWeightsCard0"));
        for (const char *value : {"80.5", "12", "01-03-2025"})
            expectPaintedAsTyped(card, QString::fromLatin1(value));
        delete window.findChild<DraggableSheet *>();

        LiftedWeightsRankingSheet *ranking = row->showRankingDialog();
        ASSERT_TRUE(waitUntil([ranking] { return ranking->shows() == LiftedWeightsRankingSheet::Shows::Lists; }));
        const QWidget *first = ranking->tabs()->widget(0)->findChild<QWidget *>(QStringLiteral("rankingCard0"));
        for (const char *value : {"leo", "102.5", "10", "14-02-2025"})
            expectPaintedAsTyped(first, QString::fromLatin1(value));
        // Sheet and row go at the end of the round, so the next language builds both anew and
        // finds no older sheet.
        delete window.findChild<DraggableSheet *>();
        delete row;
    }
}

TEST_F(LiftedWeightsTest, SheetGoneBeforeTheRankingArrivesIsHarmless)
{
    FinishedReplies replies{server.baseUrl()};
    server.queue(kLog1, 200, "[]");
    // The delay leaves time to delete the sheet between the request and its answer.
    server.queue(kTop1, Canned{200, R"({"men":[],"women":[]})", "application/json", 200});
    loadedRow()->showRankingDialog();
    // The second request is the ranking, so the sheet is deleted while its answer is on the way.
    ASSERT_TRUE(requestsArrived(2));
    delete window.findChild<DraggableSheet *>();
    WarningCatcher warnings;
    // The ranking comes for the sheet that is gone: nothing opens again.
    ASSERT_TRUE(waitUntil([&] { return replies.count() == 2; })) << replies.count();
    EXPECT_TRUE(WarningCatcher::caught().isEmpty()) << WarningCatcher::caught().join(u'\n').toStdString();
    EXPECT_EQ(window.findChild<DraggableSheet *>(), nullptr);
    EXPECT_TRUE(window.findChildren<LiftedWeightsRankingSheet *>().isEmpty());
    EXPECT_EQ(nav->currentPage(), page);
    EXPECT_EQ(server.requests().size(), 2u);
}

} // namespace

} // namespace test_lifted_weights
