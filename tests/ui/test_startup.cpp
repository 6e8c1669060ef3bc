/*
 * Runs the program's whole start-up against a faked platform and a local server with prepared
 * answers, and checks where it ends: on the sign-in page, in the shell, or in an error dialog that
 * closes the program. The order within a frame test matters: stored preferences, server answers
 * and platform state are set first, then the frame is made, and only then does the event loop run
 * until the route leaves "/" or a dialog opens. The outcome is read from the route, the dialogs,
 * the global lists and token, the stored preferences and the server's request counts. Version
 * comparison is also tested directly, without a frame.
 */
#include "ui/frame_fixture.h"

#include "controller/formatting.h"
#include "controller/shared_preferences.h"
#include "generated/l10n.h"
#include "model/exercise.h"
#include "model/food.h"
#include "page/home/splash_screen.h"
#include "page/users/version_change_log_page.h"
#include "providers/language_provider.h"
#include "styles/app_theme.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QPushButton>
#include <QSettings>

namespace test_startup {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// The same constants key the prepared answers and the request counts, so an answer and its count
// cannot drift apart.
const QByteArray kStatus = "/wp-json/custom/v1/status";
const QByteArray kExercises = "/wp-json/custom/v1/exercises";
const QByteArray kFoods = "/wp-json/custom/v1/foods";
const QByteArray kTokenCheck = "/wp-json/wp/v2/users/me";
const QByteArray kUserAna = "/wp-json/trevalo/v2/getUser/ana";

// The defaults describe a start that succeeds: status 1 and one entry per catalogue, which matches
// the single exercise and single food that StartupTest serves. Changing a default count alone
// would make a cache of one entry look out of date in tests that expect no download.
QByteArray statusBody(const QString &version, int status = 1, bool isAdmin = false, int exercises = 1, int foods = 1)
{
    // isAdmin goes in as text so that the JSON holds a bare true or false. For example,
    // statusBody("2.1.0") gives version "2.1.0", status 1, isAdmin false and both counts 1.
    return QStringLiteral(R"({"version":"%1","status":%2,"isAdmin":%3,"exercise_count":%4,"food_count":%5})")
        .arg(version)
        .arg(status)
        .arg(isAdmin ? "true" : "false")
        .arg(exercises)
        .arg(foods)
        .toUtf8();
}

// Used both for the list the server sends and for the cached one, so a cached entry with id 1 is
// the same exercise that a download would bring.
Json exerciseJson(qint64 id)
{
    return Json{{"id", id}, {"title", "Press banca"}, {"content", "Tumbado"}, {"exercise_difficulty", "1"}};
}

Json foodJson(qint64 id)
{
    return Json{{"id", id}, {"title", "Arroz"}, {"content", "Cocido"}, {"alimento_calorias", "130"}};
}

// Fills the catalogue caches as an earlier start would have left them.
void cacheCatalogues(int exercises, int foods)
{
    // The preference setters take no list and store what the globals hold, so leftovers from an
    // earlier test must go first or the cached count would be too high.
    globalListExercises.clear();
    globalListFoods.clear();
    // Ids run from 1, so a count of 2 caches the exercises 1 and 2, while the server by default
    // offers only 1.
    for (int i = 0; i < exercises; ++i)
        globalListExercises.push_back(Exercise::fromJson(exerciseJson(i + 1)));
    for (int i = 0; i < foods; ++i)
        globalListFoods.push_back(Food::fromJson(foodJson(i + 1)));
    UserPreferences preferences;
    runTask(preferences.setExerciseList());
    runTask(preferences.setFoodList());
    // Emptied again so that entries found here after a start can only come from the cache or from
    // a download, not from this helper.
    globalListExercises.clear();
    globalListFoods.clear();
}

// With no value nothing is written at all, which keeps "never stored" distinct from a stored empty
// string. PreviousVersionCase has a case for each.
void storePreviousVersion(const std::optional<QString> &version)
{
    if (version)
        runTask(UserPreferences().setPreviousVersion(*version));
}

std::optional<QString> storedPreviousVersion()
{
    return runTask(UserPreferences().getPreviousVersion());
}

// The last status text the splash showed ("" when none).
class StatusLog {
public:
    // Hears only changes made after it is constructed, so create it straight after makeFrame() and
    // before anything runs the event loop. The splash must still exist at that point.
    explicit StatusLog(StartApp &frame)
    {
        auto *splash = frame.findChild<SplashScreen *>();
        // A fatal ASSERT cannot be used in a constructor, so the failure is recorded here and the
        // null pointer is then stepped over.
        EXPECT_NE(splash, nullptr);
        // The lambda holds its own share of the string, so the connection stays valid if this
        // object goes first, and the last text stays readable after the splash has been replaced.
        if (splash)
            QObject::connect(splash, &SplashScreen::statusTextChanged, [last = last_](const QString &text) { *last = text; });
    }
    QString last() const { return *last_; }

private:
    std::shared_ptr<QString> last_ = std::make_shared<QString>();
};

// Gives an empty string when the dialog has no message label, so a missing label shows up as a
// failed text comparison. The dialog itself must not be null.
QString messageOf(const AppDialog *dialog)
{
    const auto *label = dialog->findChild<QLabel *>(QStringLiteral("dialogMessage"));
    return label ? label->text() : QString();
}

// Prepares a backend that lets a start succeed. A test then routes a path again, or changes a
// fake, to bring about the one condition it is about.
class StartupTest : public FrameTest {
protected:
    void SetUp() override
    {
        // Must come first: the routes below are added to the server that the base fixture has set
        // up.
        FrameTest::SetUp();
        // Equal to the running version the tests expect, so the version check passes unless a test
        // changes one side.
        server.route(kStatus, 200, statusBody("2.0.1"));
        server.route(kExercises, 200, QByteArray::fromStdString(Json::array({exerciseJson(1)}).dump()));
        server.route(kFoods, 200, QByteArray::fromStdString(Json::array({foodJson(1)}).dump()));
    }

    // Starts the frame and waits until the splash has given way to a page
    // or to an error dialog.
    void start()
    {
        makeFrame();
        // A failure here leaves only start(), not the calling test, which is why callers check the
        // route or the dialog again. The change log dialog meets neither condition, so a test that
        // expects it has to wait for it itself.
        ASSERT_TRUE(waitUntil([&] { return route() != QStringLiteral("/") || openDialog("startErrorDialog"); }))
            << "start-up did not end";
    }

    // Expects the dialog to be open already and finishes by pressing its button, so it belongs at
    // the end of a test.
    void expectErrorDialog(const QString &title, const QString &message)
    {
        AppDialog *dialog = openDialog("startErrorDialog");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title(), title);
        EXPECT_EQ(messageOf(dialog), message);
        EXPECT_EQ(route(), QStringLiteral("/")) << "the splash stays beneath the dialog";

        // Neither Escape nor a close request ends it; its one button does,
        // and the program ends with exit code 0.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog, &escape);
        dialog->close();
        // Lets the event loop run, so that a close or an exit that was merely queued would have
        // happened before the checks below.
        nothingHappensFor(100);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(fakes.process->exitCodes.empty());

        const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
        // Fatal because first() must not be called on an empty list. It also proves that the
        // dialog offers no other way on.
        ASSERT_EQ(buttons.size(), 1);
        EXPECT_EQ(buttons.first()->text(), S::current().buttonClose());
        buttons.first()->click();
        ASSERT_TRUE(waitUntil([&] { return !fakes.process->exitCodes.empty(); }));
        // Comparing the whole list checks two things: the code is 0, and the exit was asked for
        // exactly once.
        EXPECT_EQ(fakes.process->exitCodes, std::vector<int>{0});
    }
};

TEST_F(StartupTest, WithEverythingInOrderTheSignInPageReplacesTheSplash)
{
    // The same version and full caches rule out the change log, the first-run text and the
    // downloads, which leaves the shortest path to sign-in.
    storePreviousVersion(QStringLiteral("2.0.1"));
    cacheCatalogues(1, 1);
    start();

    EXPECT_EQ(route(), QStringLiteral("/login"));
    // A depth of 1 means that the splash was replaced and does not lie beneath the sign-in page.
    EXPECT_EQ(navigator().depth(), 1);
    EXPECT_EQ(globalAppVersion, QStringLiteral("2.0.1"));
    EXPECT_EQ(globalListExercises.size(), 1u) << "cached catalogue restored";
    EXPECT_EQ(server.count(kStatus), 1);
    EXPECT_FALSE(server.last().hasHeader("Authorization")) << "no token is set at this point";
    EXPECT_EQ(server.count(kTokenCheck), 0) << "no stored session to check";
    EXPECT_TRUE(fakes.process->exitCodes.empty());
}

// One case per way a start can fail.
struct FailureCase {
    const char *name;
    // Runs after SetUp and before the frame is made, so whatever it sets replaces the defaults in
    // time for the first check.
    std::function<void(FakePlatform &, RoutedServer &)> arrange;
    // A function, not a string, because the case table is built when the suite is registered,
    // while the translated text has to be read when the test runs. The same holds for the message.
    QString (*title)();
    // The exact message, or, when `withError` is set, the connection message
    // followed by a blank line and an error text containing this.
    std::function<QString()> message;
    // Its content picks the check: when empty, the message function is called and must be set;
    // when not empty, that function is never called and may be left out.
    QString errorTextPart;
    // The catalogue downloads have started when the dialog shows.
    bool afterDownloads = false;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the type. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const FailureCase &c, std::ostream *os) { *os << c.name; }

class StartupFailure : public StartupTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StartupFailure, ShowsItsDialogWhoseButtonEndsTheProgramWithCodeZero)
{
    const FailureCase &c = GetParam();
    c.arrange(fakes, server);
    start();
    AppDialog *dialog = openDialog("startErrorDialog");
    ASSERT_NE(dialog, nullptr);
    if (c.afterDownloads) {
        // The dialog can show before the requests have reached the server, hence the wait. Nothing
        // is cached in these cases, so both catalogues are asked for, once each.
        EXPECT_TRUE(waitUntil([&] { return server.count(kExercises) == 1 && server.count(kFoods) == 1; }));
    }
    if (c.errorTextPart.isEmpty()) {
        expectErrorDialog(c.title(), c.message());
    } else {
        const QString prefix = S::current().dialogErrorServerConnection() + QStringLiteral("\n\n");
        // Only part of the error text is known in advance, so the prefix and that part are checked
        // here. The message just read is then passed on, so that the shared helper adds the title
        // and closing checks.
        const QString message = messageOf(dialog);
        EXPECT_TRUE(message.startsWith(prefix)) << message.toStdString();
        EXPECT_TRUE(message.mid(prefix.size()).contains(c.errorTextPart)) << message.toStdString();
        expectErrorDialog(c.title(), message);
    }
}

QString errorTitle() { return S::current().dialogErrorTitle(); }
QString warningTitle() { return S::current().dialogWarningTitle(); }

// A network check that reports no connection has its own message. An error status, an unreadable
// body and an unreachable backend share the plain connection message, while a failing network
// check and a missing version add their error text to it. Only the outdated and maintenance cases
// expect the downloads to have begun.
INSTANTIATE_TEST_SUITE_P(
    EveryFailure, StartupFailure,
    ::testing::Values(
        FailureCase{"NoNetwork", [](FakePlatform &fakes, RoutedServer &server) { fakes.connectivity->connected = false; }, errorTitle,
                    [] { return S::current().dialogErrorNetConnection(); }, {}},
        FailureCase{"StatusAnswersAnError", [](FakePlatform &fakes, RoutedServer &server) { server.route(kStatus, 500, "{}"); }, errorTitle,
                    [] { return S::current().dialogErrorServerConnection(); }, {}},
        FailureCase{"StatusUnreadable", [](FakePlatform &fakes, RoutedServer &server) { server.route(kStatus, 200, "<html>busy</html>"); },
                    errorTitle, [] { return S::current().dialogErrorServerConnection(); }, {}},
        FailureCase{"BackendUnreachable",
                    [](FakePlatform &, RoutedServer &) {
                        // Points the program away from the fixture's server, so that the request
                        // gets no HTTP answer at all, unlike the 500 case above.
                        setAppConfig(AppConfig{QStringLiteral("http://127.0.0.1:%1").arg(RecordingServer::closedPort()),
                                               QString()});
                    },
                    errorTitle, [] { return S::current().dialogErrorServerConnection(); }, {}},
        FailureCase{"NetworkCheckFails", [](FakePlatform &fakes, RoutedServer &server) { fakes.connectivity->fails = true; }, errorTitle, {},
                    QStringLiteral("connectivity state unreadable")},
        FailureCase{"StatusWithoutVersion",
                    [](FakePlatform &fakes, RoutedServer &server) { server.route(kStatus, 200, R"({"status":1,"isAdmin":false})"); },
                    errorTitle, {}, QStringLiteral("Invalid version")},
        FailureCase{"OutdatedProgram", [](FakePlatform &fakes, RoutedServer &server) { server.route(kStatus, 200, statusBody("2.1.0")); },
                    warningTitle,
                    [] {
                        // The expected text is the warning, a blank line, then one line per
                        // version: the running 2.0.1 first and the server's 2.1.0 second.
                        const S &s = S::current();
                        return s.dialogErrorAppVersion() + "\n\n" + s.currentAppVersionText() + ": " +
                               isolated(QStringLiteral("2.0.1")) + "\n" + s.currentServerVersionText() + ": " +
                               isolated(QStringLiteral("2.1.0"));
                    },
                    {}, true},
        FailureCase{"ServerUnderMaintenance",
                    [](FakePlatform &fakes, RoutedServer &server) { server.route(kStatus, 200, statusBody("2.0.1", 0, false)); }, errorTitle,
                    [] { return S::current().dialogErrorServerMaintenance(); }, {}, true}),
    [](const auto &info) { return std::string(info.param.name); });

// Fixes the order of the first two steps: the network check comes before the status request, and
// its failure stops the start there.
TEST_F(StartupTest, WithoutNetworkNothingIsAskedOfTheBackend)
{
    fakes.connectivity->connected = false;
    start();
    ASSERT_NE(openDialog("startErrorDialog"), nullptr);
    EXPECT_TRUE(server.requests().empty());
}

// The colour a dialog paints its own surface with, inside its border.
QColor paintedSurface(QWidget *dialog)
{
    // Reads a rendered pixel because a style sheet can paint something other than what the palette
    // says. The palette is checked separately.
    return dialog->grab().toImage().pixelColor(4, 4);
}

// The error dialog takes the colours of the theme the frame shows, as every
// later dialog does.
struct DialogThemeCase {
    const char *name;
    // No value means that the user never chose a theme, so the desktop's setting decides. A stored
    // value wins over the desktop.
    std::optional<bool> storedDark;
    bool desktopDark;
    bool expectDark;
};

void PrintTo(const DialogThemeCase &c, std::ostream *os) { *os << c.name; }

class StartupDialogTheme : public StartupTest, public ::testing::WithParamInterface<DialogThemeCase> {};

TEST_P(StartupDialogTheme, TheErrorDialogShowsInTheFramesScheme)
{
    const DialogThemeCase &c = GetParam();
    if (c.storedDark)
        runTask(UserPreferences().setThemeApp(*c.storedDark));
    fakes.system->dark = c.desktopDark;
    // The quickest way to the error dialog: the start stops before any request is sent.
    fakes.connectivity->connected = false;
    start();
    AppDialog *dialog = openDialog("startErrorDialog");
    ASSERT_NE(dialog, nullptr);

    const AppTheme expected = c.expectDark ? darkTheme() : lightTheme();
    EXPECT_EQ(currentTheme().scheme.dark, c.expectDark);
    // The style sheet belongs to the application, not to the dialog, so this shows that the
    // expected theme was applied as a whole.
    EXPECT_EQ(qApp->styleSheet(), expected.styleSheet);
    EXPECT_EQ(dialog->palette().color(QPalette::Window), frame->palette().color(QPalette::Window));
    EXPECT_EQ(dialog->palette().color(QPalette::Window), expected.scheme.surface);
    EXPECT_EQ(paintedSurface(dialog), expected.scheme.surface);
}

// The last two cases set the stored choice against the desktop. With light stored on a dark
// desktop, for example, the dialog must be light.
INSTANTIATE_TEST_SUITE_P(Themes, StartupDialogTheme,
                         ::testing::Values(DialogThemeCase{"NothingStoredDarkDesktop", std::nullopt, true, true},
                                           DialogThemeCase{"NothingStoredLightDesktop", std::nullopt, false, false},
                                           DialogThemeCase{"StoredDarkLightDesktop", true, false, true},
                                           DialogThemeCase{"StoredLightDarkDesktop", false, true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(StartupTest, ADialogOpenedBeforeTheHoldersHaveLoadedIsDarkThenFollowsThem)
{
    // As in a fresh process: nothing of ours applied yet.
    qApp->setStyleSheet(QString());
    // The style sheet and the palette are application-wide and outlive a frame, so an earlier
    // test's theme would otherwise hide what this one looks for.
    QApplication::setPalette(QPalette());
    fakes.system->dark = false;
    // Keeps the start from reaching the sign-in page, so the splash that the dialog is opened from
    // stays in place during the test.
    fakes.connectivity->connected = false;
    makeFrame();
    ASSERT_FALSE(frame->isLookApplied()) << "nothing has run since the frame was made";

    // Opened from the splash as the start-up does, before any event.
    auto *splash = frame->findChild<SplashScreen *>();
    ASSERT_NE(splash, nullptr);
    auto *dialog = new AppDialog(splash, S::current().dialogErrorTitle());
    dialog->addMessage(S::current().dialogErrorNetConnection());
    dialog->addWideButton(S::current().buttonClose(), "outlined");
    // open() returns at once, unlike exec(), so the checks below see the state before the event
    // loop has run.
    dialog->open();
    // Opening the dialog must itself bring in a look, since none was applied before. It is the
    // dark one, although the desktop is light.
    EXPECT_EQ(qApp->styleSheet(), darkTheme().styleSheet);
    EXPECT_EQ(dialog->palette().color(QPalette::Window), frame->palette().color(QPalette::Window));
    EXPECT_EQ(paintedSurface(dialog), darkColorScheme().surface);

    // The light desktop wins once the theme holder has loaded.
    ASSERT_TRUE(waitUntil([&] { return !currentTheme().scheme.dark; }));
    EXPECT_EQ(qApp->styleSheet(), lightTheme().styleSheet);
    EXPECT_EQ(paintedSurface(dialog), lightColorScheme().surface);
    dialog->accept();
}

// Versions compare part by part as numbers.
struct VersionCase {
    const char *running;
    const char *server;
    bool refused;
};

void PrintTo(const VersionCase &c, std::ostream *os) { *os << c.running << " vs " << c.server; }

class StartupVersion : public StartupTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(StartupVersion, OnlyALowerRunningVersionIsRefused)
{
    // Set after SetUp and before the frame is made, since the start compares this value with the
    // server's.
    QCoreApplication::setApplicationVersion(QString::fromLatin1(GetParam().running));
    server.route(kStatus, 200, statusBody(QString::fromLatin1(GetParam().server)));
    start();
    if (GetParam().refused) {
        AppDialog *dialog = openDialog("startErrorDialog");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title(), S::current().dialogWarningTitle());
    } else {
        // No previous version is stored here, so the start counts as a first run and reaches
        // sign-in without a change log on the way.
        EXPECT_EQ(route(), QStringLiteral("/login"));
    }
}

// "2.0.10" against "2.0.9" passes because 10 is greater than 9, though a text comparison would say
// the opposite. "1.9.9" against "1.10" is refused because 9 is less than 10 in the second part.
// "2.0" equals "2.0.0": a missing part counts as 0.
INSTANTIATE_TEST_SUITE_P(Versions, StartupVersion,
                         ::testing::Values(VersionCase{"2.0.1", "2.0.1", false}, VersionCase{"2.0.1", "2.1.0", true},
                                           VersionCase{"1.10.0", "2.0.1", true}, VersionCase{"2.0.1", "1.10.0", false},
                                           VersionCase{"2.0.10", "2.0.9", false}, VersionCase{"2.0", "2.0.0", false},
                                           VersionCase{"1.9.9", "1.10", true}));

// The result is expected to be exactly -1, 0 or 1. A leading "v" is ignored and "01" equals "1".
// In the last case the first parts are too large for a signed 64-bit integer, yet they must
// compare as equal so that 1 against 2 decides.
TEST(CompareVersions, ComparesPartByPartAsNumbers)
{
    struct Case {
        const char *a, *b;
        int order;
    } cases[] = {
        {"2.0.1", "2.0.1", 0}, {"2.0.1", "2.1.0", -1}, {"2.1.0", "2.0.1", 1},   {"1.10.0", "2.0.1", -1},
        {"1.10.0", "1.9.9", 1}, {"2.0", "2.0.0", 0},   {"2.0.0.1", "2.0", 1},   {"v2.0.1", "2.0.1", 0},
        {"2.01", "2.1", 0},     {"10", "9", 1},        {"99999999999999999999.1", "99999999999999999999.2", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplashScreen::compareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.order)
            << c.a << " vs " << c.b;
}

// A bad version fails on either side: the empty one is the second argument, "beta" the first. The
// exception matters because a return value of 0 would let such a version pass as equal.
TEST(CompareVersions, AVersionWithoutDigitsFails)
{
    EXPECT_THROW(SplashScreen::compareVersions(QStringLiteral("2.0.1"), QString()), VersionFormatError);
    EXPECT_THROW(SplashScreen::compareVersions(QStringLiteral("beta"), QStringLiteral("2.0.1")), VersionFormatError);
}

struct MaintenanceCase {
    int status;
    bool isAdmin;
    bool refused;
};

void PrintTo(const MaintenanceCase &c, std::ostream *os)
{
    *os << "status " << c.status << (c.isAdmin ? " admin" : "");
}

class StartupMaintenance : public StartupTest, public ::testing::WithParamInterface<MaintenanceCase> {};

TEST_P(StartupMaintenance, OnlyAClosedServerWithoutTheAdministratorFlagIsRefused)
{
    // The version stays at 2.0.1, so the version check cannot refuse the start before the status
    // is looked at.
    server.route(kStatus, 200, statusBody("2.0.1", GetParam().status, GetParam().isAdmin));
    start();
    if (GetParam().refused) {
        AppDialog *dialog = openDialog("startErrorDialog");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(messageOf(dialog), S::current().dialogErrorServerMaintenance());
    } else {
        EXPECT_EQ(route(), QStringLiteral("/login"));
    }
}

// Status 0 is refused without the flag and accepted with it, so the flag alone decides between the
// first two cases.
INSTANTIATE_TEST_SUITE_P(Statuses, StartupMaintenance,
                         ::testing::Values(MaintenanceCase{0, false, true}, MaintenanceCase{0, true, false},
                                           MaintenanceCase{1, false, false}, MaintenanceCase{2, true, false}));

// What the stored previous version leads to.
struct PreviousVersionCase {
    const char *name;
    // No value means nothing was ever stored. An empty string is a separate case, but must lead to
    // the same first-run behaviour.
    std::optional<QString> stored;
    bool changeLog;
    bool firstRunText;
};

void PrintTo(const PreviousVersionCase &c, std::ostream *os) { *os << c.name; }

class StartupPreviousVersion : public StartupTest, public ::testing::WithParamInterface<PreviousVersionCase> {};

TEST_P(StartupPreviousVersion, ShowsTheChangeLogOrTheWelcomeAndStoresTheRunningVersion)
{
    const PreviousVersionCase &c = GetParam();
    storePreviousVersion(c.stored);
    // With full caches no download text is shown. StatusLog keeps only the latest text, so a
    // download could otherwise replace the first-run one.
    cacheCatalogues(1, 1);
    // start() is not used because the log has to be attached between making the frame and running
    // the event loop.
    makeFrame();
    StatusLog status(*frame);
    ASSERT_TRUE(waitUntil([&] { return route() != QStringLiteral("/") || openDialog("changeLogDialog"); }));

    if (c.changeLog) {
        AppDialog *dialog = openDialog("changeLogDialog");
        ASSERT_NE(dialog, nullptr);
        EXPECT_NE(dialog->findChild<VersionChangeLogPage *>(), nullptr);
        // The sequence waits for it.
        nothingHappensFor(200);
        EXPECT_EQ(route(), QStringLiteral("/"));
        // The running version is stored only after the dialog is closed, so a start broken off
        // while it is open would show the change log again.
        EXPECT_EQ(storedPreviousVersion(), c.stored);
        dialog->accept();
        ASSERT_TRUE(waitUntil([&] { return route() == QStringLiteral("/login"); }));
    } else {
        EXPECT_EQ(route(), QStringLiteral("/login"));
    }
    EXPECT_EQ(status.last(), c.firstRunText ? S::current().infoSplashFirstTime() : QString());
    EXPECT_EQ(storedPreviousVersion(), QStringLiteral("2.0.1"));
    // The first frame has to be gone before the second start. The stored preferences remain, and
    // they are what the second start is meant to read.
    frame.reset();

    // The next start shows neither.
    makeFrame();
    StatusLog again(*frame);
    ASSERT_TRUE(waitUntil([&] { return route() == QStringLiteral("/login") || openDialog("changeLogDialog"); }));
    EXPECT_EQ(route(), QStringLiteral("/login"));
    EXPECT_EQ(again.last(), QString());
}

// The change log appears for a different version in either direction, so 2.1.0 stored under a
// running 2.0.1 shows it just as 2.0.0 does.
INSTANTIATE_TEST_SUITE_P(
    StoredVersions, StartupPreviousVersion,
    ::testing::Values(PreviousVersionCase{"FirstStart", std::nullopt, false, true},
                      PreviousVersionCase{"EmptyStored", QString(""), false, true},
                      PreviousVersionCase{"SameVersion", QStringLiteral("2.0.1"), false, false},
                      PreviousVersionCase{"Update", QStringLiteral("2.0.0"), true, false},
                      PreviousVersionCase{"Downgrade", QStringLiteral("2.1.0"), true, false}),
    [](const auto &info) { return std::string(info.param.name); });

// Which catalogues are downloaded again.
struct CatalogueCase {
    const char *name;
    int cachedExercises;
    int cachedFoods;
    bool downloadsExercises;
    bool downloadsFoods;
};

void PrintTo(const CatalogueCase &c, std::ostream *os) { *os << c.name; }

class StartupCatalogues : public StartupTest, public ::testing::WithParamInterface<CatalogueCase> {};

TEST_P(StartupCatalogues, DownloadsOnlyWhatIsMissingOrOutOfDate)
{
    const CatalogueCase &c = GetParam();
    // Rules out the change log and the first-run text, so a status text seen here can only come
    // from the downloads.
    storePreviousVersion(QStringLiteral("2.0.1"));
    cacheCatalogues(c.cachedExercises, c.cachedFoods);
    makeFrame();
    StatusLog status(*frame);
    ASSERT_TRUE(waitUntil([&] { return route() == QStringLiteral("/login"); }));
    // Sign-in does not wait for the downloads, so the requests may arrive after the page has
    // changed.
    EXPECT_TRUE(waitUntil([&] {
        // The flags turn into the exact counts 0 or 1, so a needless download fails the test as
        // surely as a missing one.
        return server.count(kExercises) == int(c.downloadsExercises) && server.count(kFoods) == int(c.downloadsFoods);
    }));
    // Nor is anything downloaded a second time.
    nothingHappensFor(100);
    EXPECT_EQ(server.count(kExercises), int(c.downloadsExercises));
    EXPECT_EQ(server.count(kFoods), int(c.downloadsFoods));
    const bool downloading = c.downloadsExercises || c.downloadsFoods;
    EXPECT_EQ(status.last(), downloading ? S::current().infoSplashDownloadingData() : QString());
    if (downloading) {
        // The downloaded list must replace the cached one, not extend it: with two exercises
        // cached and one served, one must remain.
        EXPECT_TRUE(waitUntil([] { return globalListExercises.size() == 1 && globalListFoods.size() == 1; }));
    }
}

// A catalogue is downloaded when its cached count differs from the count in the status answer,
// which is 1 here. Two cached exercises therefore trigger a download although more are cached than
// served.
INSTANTIATE_TEST_SUITE_P(Caches, StartupCatalogues,
                         ::testing::Values(CatalogueCase{"UpToDate", 1, 1, false, false},
                                           CatalogueCase{"NoCachedFoods", 1, 0, false, true},
                                           CatalogueCase{"ExerciseCountDiffers", 2, 1, true, false},
                                           CatalogueCase{"NothingCached", 0, 0, true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// The stored session. The token lives in the credential store; where none
// runs, the session cannot be kept and these cases do not apply.
class StartupSession : public StartupTest {
protected:
    // Settles the version and the catalogues beforehand, so that only the session decides which
    // page opens.
    void SetUp() override
    {
        StartupTest::SetUp();
        storePreviousVersion(QStringLiteral("2.0.1"));
        cacheCatalogues(1, 1);
    }

    // Returns true only if the token can be read back, which is how a system without a credential
    // store is noticed. The skip itself stays in the tests, since GTEST_SKIP leaves only the
    // function it stands in.
    bool storeToken(const QString &token)
    {
        runTask(UserPreferences().setToken(token));
        return runTask(UserPreferences().getToken()) == token;
    }
};

TEST_F(StartupSession, WithoutAStoredTokenTheSessionIsClearedAndSignInOpens)
{
    // Set on purpose, so that the check below proves the start clears the token and not merely
    // that it was never set.
    globalToken = QStringLiteral("left-over");
    start();
    EXPECT_EQ(route(), QStringLiteral("/login"));
    EXPECT_TRUE(globalToken.isEmpty());
    EXPECT_EQ(server.count(kTokenCheck), 0);
}

TEST_F(StartupSession, AnAcceptedTokenOpensTheShell)
{
    if (!storeToken(QStringLiteral("jwt-kept")))
        GTEST_SKIP() << "no credential store on this system";
    // The name in this answer matches the end of the profile path routed next. The two have to be
    // changed together.
    server.route(kTokenCheck, 200, R"({"username":"ana"})");
    // A complete profile: the shell opens without the set-up assistant.
    server.route(kUserAna, 200,
                 R"({"user_username":"ana","user_email":"a@example.org","user_birthdate":"1990-01-01","user_sex":"F",)"
                 R"("user_height":"170","user_weight":"60","user_body":"meso","user_goal_weight":"58","user_goals":"fit",)"
                 R"("user_training_level":"1","user_visibility_training":"public","user_visibility_diets":"public",)"
                 R"("user_visibility_checks":"public","user_equipment":["none"]})");
    start();
    EXPECT_EQ(route(), QStringLiteral("/menu"));
    // The profile check, just after the shell shows, opens no set-up assistant.
    nothingHappensFor(100);
    EXPECT_EQ(route(), QStringLiteral("/menu"));
    // The token was only put into the credential store, so its presence here shows that the start
    // loaded it for later requests.
    EXPECT_EQ(globalToken, QStringLiteral("jwt-kept"));
    EXPECT_EQ(currentUserName(), QStringLiteral("ana"));
}

TEST_F(StartupSession, ARefusedTokenIsForgottenAndSignInOpens)
{
    if (!storeToken(QStringLiteral("jwt-expired")))
        GTEST_SKIP() << "no credential store on this system";
    server.route(kTokenCheck, 401, R"({"code":"jwt_auth_invalid_token"})");
    start();
    EXPECT_EQ(route(), QStringLiteral("/login"));
    EXPECT_TRUE(globalToken.isEmpty());
    // The stored copy must go too, or the next start would try the refused token again. The
    // removal may finish after the page has changed, hence the wait.
    EXPECT_TRUE(waitUntil([] { return !runTask(UserPreferences().getToken()).has_value(); }));
}

TEST_F(StartupSession, AFailingSessionCheckShowsTheConnectionErrorWithItsText)
{
    if (!storeToken(QStringLiteral("jwt-kept")))
        GTEST_SKIP() << "no credential store on this system";
    // A success code with an unreadable body neither accepts nor refuses the token, so the start
    // must end in the error dialog and not on the sign-in page.
    server.route(kTokenCheck, 200, "not json at all");
    start();
    AppDialog *dialog = openDialog("startErrorDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(messageOf(dialog).startsWith(S::current().dialogErrorServerConnection() + QStringLiteral("\n\n")));
    // The 2 stands for the two line breaks after the connection message. Being longer than that
    // proves some error text follows, without depending on its wording.
    EXPECT_GT(messageOf(dialog).size(), S::current().dialogErrorServerConnection().size() + 2);
}

// The window reads in the language's direction, at start and after a change.
struct DirectionCase {
    const char *name;
    const char *stored;
    Qt::LayoutDirection atStart;
    const char *changedTo;
    Qt::LayoutDirection afterChange;
};

void PrintTo(const DirectionCase &c, std::ostream *os) { *os << c.name; }

class StartupDirection : public StartupTest, public ::testing::WithParamInterface<DirectionCase> {};

TEST_P(StartupDirection, TheLayoutFollowsTheLanguagesWritingDirection)
{
    const DirectionCase &c = GetParam();
    // The direction is application-wide and would carry over into later tests. A destructor resets
    // it even when a failed ASSERT leaves the test early.
    struct Restore {
        ~Restore() { QGuiApplication::setLayoutDirection(Qt::LeftToRight); }
    } restore;
    runTask(UserPreferences().setLanguage(QString::fromLatin1(c.stored)));
    start();
    ASSERT_EQ(route(), QStringLiteral("/login"));
    EXPECT_EQ(QGuiApplication::layoutDirection(), c.atStart);
    EXPECT_EQ(frame->layoutDirection(), c.atStart);
    // The same button is examined again after the language change, so an open page has to turn
    // round in place.
    auto *button = frame->findChild<QPushButton *>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->layoutDirection(), c.atStart) << "the pages inherit it";
    // Widgets format with the language's locale, in the digits 0 to 9.
    EXPECT_EQ(QLocale().textDirection(), c.atStart);
    // Arabic locales can bring their own digits, so a correct direction does not by itself show
    // that numbers use 0 to 9.
    EXPECT_EQ(QLocale().zeroDigit(), QStringLiteral("0"));

    runTask(frame->languageProvider()->changeLanguage(QString::fromLatin1(c.changedTo)));
    // The application, the frame and the page's button are awaited together, because widgets may
    // take on the new direction only after the change itself is done.
    ASSERT_TRUE(waitUntil([&] {
        return QGuiApplication::layoutDirection() == c.afterChange && frame->layoutDirection() == c.afterChange &&
               button->layoutDirection() == c.afterChange;
    }));
    EXPECT_EQ(QGuiApplication::layoutDirection(), c.afterChange);
    EXPECT_EQ(frame->layoutDirection(), c.afterChange);
    EXPECT_EQ(button->layoutDirection(), c.afterChange);
    EXPECT_EQ(QLocale().textDirection(), c.afterChange);
    EXPECT_EQ(QLocale().zeroDigit(), QStringLiteral("0"));
}

// Covers both ways across the change of direction. Russian adds a second left-to-right language,
// so the start is not tested with English alone.
INSTANTIATE_TEST_SUITE_P(
    Languages, StartupDirection,
    ::testing::Values(DirectionCase{"ArabicThenEnglish", "ar", Qt::RightToLeft, "en", Qt::LeftToRight},
                      DirectionCase{"EnglishThenArabic", "en", Qt::LeftToRight, "ar", Qt::RightToLeft},
                      DirectionCase{"RussianThenArabic", "ru", Qt::LeftToRight, "ar", Qt::RightToLeft}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace test_startup
