// The user profile page against the stand-in backend's demo users.

#include "page/users/user_profile_page.h"

#include "controller/app_config.h"
#include "controller/global_variables.h"
#include "page/checks/check_list_page.h"
#include "page/diets/diet_list_page.h"
#include "page/trainings/training_list_page.h"
#include "routes/app_routes.h"
#include "routes/navigator.h"
#include "server/server_fixture.h"
#include "support/painted_reading.h"
#include "support/recording_server.h"
#include "ui/frame_support.h"
#include "widget/kit/app_dialog.h"
#include "widget/kit/user_popup_menu.h"
#include "widget/kit/user_spinner_menu.h"

#include <QDate>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <ostream>

namespace test_profile_flow {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// What a tap on a section does and whether its item shows the lock.
enum class Outcome { Open, OpenLocked, Denied };

// One row of the access table. The visibility words are written to the viewed user's columns, and
// the three outcomes state what the viewer must then meet, section by section.
struct AccessCase {
    // Doubles as the GoogleTest parameter name, so it has to be unique and made of letters, digits
    // and underscores.
    const char *name;
    // Roles such as "trainer" or "customer", not usernames: user() turns them into the names the
    // server knows.
    const char *viewer;
    const char *viewed;
    // Visibility words set before the test (null: as seeded).
    const char *training;
    const char *diets;
    const char *checks;
    // The viewed user's confirmed trainer becomes the viewer (the viewer
    // may lack the trainer role).
    bool viewerBecomesTrainer;
    // OpenLocked is the in-between case: the item is marked as not accessible, yet a tap still
    // opens the list.
    Outcome trainings, dietsOutcome, checksOutcome;
    // The visibility label the denials name.
    const char *deniedLabel;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AccessCase. Without it a failing row is printed as raw bytes.
void PrintTo(const AccessCase &c, std::ostream *out)
{
    *out << c.name;
}

// Shared ground for the profile tests: a running server, a visible navigator and helpers that
// change stored users before anyone signs in.
class ProfileFlowTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // A fatal failure in the base only returns from the base's own SetUp, so it has to be
        // asked about here before going on.
        if (HasFatalFailure())
            return;
        navigator.setRoutes(AppRoutes::routes());
        navigator.resize(900, 800);
        navigator.show();
    }

    void TearDown() override
    {
        // Dialogs are windows of their own, so emptying the navigator is not relied on to close
        // them.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QDialog *>(window); dialog && dialog->isVisible())
                dialog->close();
        }
        // Pages are deleted rather than popped because pop() leaves the last one in place. Each
        // deletion lowers the depth, which ends the loop.
        while (navigator.depth() > 0 && navigator.currentPage())
            delete navigator.currentPage();
        // What the pages left queued (deletions, ended tasks) is done now.
        QCoreApplication::sendPostedEvents();
        // Outside an event loop the plain call above leaves deleteLater() requests waiting; naming
        // the event type gets them carried out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ServerTest::TearDown();
    }

    // Statements run on the stopped server's database, then it starts again.
    void changeDatabase(const QStringList &statements)
    {
        // Callers must check HasFatalFailure() afterwards: a failed ASSERT in here leaves only
        // this function, possibly with the server still stopped.
        server_->stop();
        {
            // The inner block makes the connection handle and its queries go out of scope before
            // removeDatabase(), which must not be called while any of them is alive.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("profile"));
            db.setDatabaseName(QDir(server_->dataDir()).filePath(QStringLiteral("trevalo.sqlite")));
            ASSERT_TRUE(db.open());
            for (const QString &statement : statements) {
                QSqlQuery query(db);
                ASSERT_TRUE(query.exec(statement)) << statement.toStdString();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("profile"));
        ASSERT_TRUE(server_->start()) << server_->output().toStdString();
        // The base URL is read again after the restart and put into a copy of the current
        // configuration, so the other settings stay as they were.
        AppConfig config = appConfig();
        config.backendBaseUrl = server_->baseUrl();
        setAppConfig(config);
    }

    // Takes a role and gives one UPDATE for that user, e.g. "prospect", "weight", "80" gives SET
    // weight = '80'. The value is pasted between single quotes, so it must not contain one itself.
    // The single arg() call fills all three places at once, so a % in a value is not expanded
    // again.
    QString setColumn(const QString &role, const char *column, const char *value)
    {
        return QStringLiteral("UPDATE users SET %1 = '%2' WHERE username = '%3'")
            .arg(QLatin1String(column), QString::fromUtf8(value), user(role));
    }

    // Takes a username, not a role. It returns once loading has ended, well or badly, so callers
    // check hasError() themselves; after a timeout the test is marked failed but still gets the
    // page.
    UserProfilePage *openProfile(const QString &name)
    {
        auto *page = new UserProfilePage(name);
        navigator.push(page, QStringLiteral("/profile"));
        EXPECT_TRUE(waitUntil([&] { return !page->isLoading(); }));
        return page;
    }

    // Needs a page whose menu() is not null, which callers assert first. The result refers to the
    // menu's own entry, so it is fetched anew for each use and not kept across a reload.
    static const SpinnerMenuOption &option(UserProfilePage *page, ProfileSection section)
    {
        // Diets, Checks, Trainings.
        const int index = section == ProfileSection::Diets ? 0 : section == ProfileSection::Checks ? 1 : 2;
        return page->menu()->options().at(std::size_t(index));
    }

    // Gathers the labels at every depth into one string to search in. A sentence split over two
    // labels would have a | in the middle and not be found.
    QString dialogText(AppDialog *dialog)
    {
        QStringList texts;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            texts << label->text();
        return texts.join(u'|');
    }

    // Declared before the navigator, so the fakes are built first and destroyed last, outliving
    // the navigator.
    FakePlatform fakes;
    Navigator navigator;
};

class ProfileAccessFlow : public ProfileFlowTest, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(ProfileAccessFlow, EachSectionOpensOrExplainsWhoMaySeeIt)
{
    const AccessCase &c = GetParam();
    const QString viewed = QString::fromLatin1(c.viewed);
    QStringList statements;
    if (c.training)
        statements << setColumn(viewed, "visibility_training", c.training);
    if (c.diets)
        statements << setColumn(viewed, "visibility_diets", c.diets);
    if (c.checks)
        statements << setColumn(viewed, "visibility_checks", c.checks);
    // The subquery looks up the viewer's id, and only the viewed user's row changes. The viewer's
    // own role stays as seeded, which is what the row about a viewer without the trainer role
    // depends on.
    if (c.viewerBecomesTrainer)
        statements << QStringLiteral("UPDATE users SET trainer_id = (SELECT id FROM users WHERE username = '%1'), "
                                     "trainer_status = 'confirmed' WHERE username = '%2'")
                          .arg(user(QString::fromLatin1(c.viewer)), user(viewed));
    // Rows that keep the seeded data skip the server restart.
    if (!statements.isEmpty()) {
        changeDatabase(statements);
        if (HasFatalFailure())
            return;
    }
    signInAs(QString::fromLatin1(c.viewer));
    UserProfilePage *page = openProfile(user(viewed));
    ASSERT_FALSE(page->hasError());
    ASSERT_NE(page->menu(), nullptr);
    EXPECT_EQ(page->title(), user(viewed));

    // The label is the word the denial sentence uses for the section. The order here is that of
    // the taps and differs from the menu's order, which option() takes care of.
    const struct {
        ProfileSection section;
        Outcome outcome;
        const char *lowerLabel;
    } sections[] = {
        {ProfileSection::Trainings, c.trainings, "trainings"},
        {ProfileSection::Diets, c.dietsOutcome, "diets"},
        {ProfileSection::Checks, c.checksOutcome, "checks"},
    };
    for (const auto &s : sections) {
        SCOPED_TRACE(s.lowerLabel);
        // False for both OpenLocked and Denied; what the tap does below tells these two apart.
        EXPECT_EQ(option(page, s.section).accessible, s.outcome == Outcome::Open);
        // Read before the tap, so that the load caused by coming back can be told from the earlier
        // ones.
        const quint64 loadsBefore = page->loadCount();
        option(page, s.section).onTap();
        if (s.outcome == Outcome::Denied) {
            ASSERT_TRUE(waitUntil([&] { return page->denialDialog() != nullptr; }));
            EXPECT_EQ(navigator.currentPage(), page);
            EXPECT_TRUE(dialogText(page->denialDialog())
                            .contains(QStringLiteral("You do not have permission to view this content")));
            // The stored word is not what is shown: with checks set to "Nadie", the sentence must
            // end in "their checks to: 'Nobody'".
            EXPECT_TRUE(withoutIsolates(dialogText(page->denialDialog()))
                            .contains(QStringLiteral("%1 allows viewing of their %2 to: '%3'")
                                          .arg(user(viewed), QLatin1String(s.lowerLabel),
                                               QLatin1String(c.deniedLabel))))
                << dialogText(page->denialDialog()).toStdString();
            // The wait after closing matters for the next section too: a dialog still there would
            // pass for the new denial.
            page->denialDialog()->close();
            // Closed, it goes.
            ASSERT_TRUE(waitUntil([&] { return page->denialDialog() == nullptr; }));
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() != page; }));
        QWidget *list = navigator.currentPage();
        switch (s.section) {
        case ProfileSection::Trainings:
            EXPECT_NE(qobject_cast<TrainingListPage *>(list), nullptr);
            break;
        case ProfileSection::Diets:
            EXPECT_NE(qobject_cast<DietListPage *>(list), nullptr);
            break;
        case ProfileSection::Checks:
            EXPECT_NE(qobject_cast<CheckListPage *>(list), nullptr);
            break;
        }
        // Closing the list loads the profile again.
        navigator.pop();
        // Both conditions are needed. Just after the pop the reload may not have begun, so
        // isLoading() alone could be false too early; with one load before, the count must reach
        // two and that load must end before the menu is used again.
        ASSERT_TRUE(waitUntil([&] { return page->loadCount() > loadsBefore && !page->isLoading(); }));
        ASSERT_NE(page->menu(), nullptr);
    }
}

// A row has one deniedLabel, so all its denied sections must share the same visibility. In the
// second row the confirmed trainer gets past "Nadie" for trainings and "Amigos" for diets, but not
// past "Nadie" for checks. Rows without a denial leave the label empty.
INSTANTIATE_TEST_SUITE_P(
    DemoAccounts, ProfileAccessFlow,
    ::testing::Values(
        AccessCase{"coach_sees_sections_set_to_coach", "trainer", "customer", nullptr, nullptr, nullptr, false,
                   Outcome::Open, Outcome::Open, Outcome::Open, ""},
        AccessCase{"coach_opens_hidden_trainings_and_diets_not_checks", "trainer", "customer", "Nadie", "Amigos",
                   "Nadie", false, Outcome::OpenLocked, Outcome::OpenLocked, Outcome::Denied, "Nobody"},
        AccessCase{"pending_prospect_gives_no_coach_view", "trainer", "prospect", "Entrenador", "Entrenador",
                   "Entrenador", false, Outcome::Denied, Outcome::Denied, Outcome::Denied, "Coach"},
        AccessCase{"friends_only_is_denied_to_others", "customer", "trainer", "Cualquiera", "Amigos", "Amigos",
                   false, Outcome::Open, Outcome::Denied, Outcome::Denied, "Friends"},
        AccessCase{"viewer_without_trainer_role_never_coaches", "customer", "prospect", "Entrenador",
                   "Entrenador", "Entrenador", true, Outcome::Denied, Outcome::Denied, Outcome::Denied, "Coach"},
        AccessCase{"own_profile_opens_everything", "customer", "customer", "Nadie", "Amigos", "Entrenador",
                   false, Outcome::Open, Outcome::Open, Outcome::Open, ""}),
    [](const ::testing::TestParamInfo<AccessCase> &info) { return std::string(info.param.name); });

TEST_F(ProfileFlowTest, ForeignProfileShowsTheMenuOwnProfileShowsNone)
{
    signInAs(QStringLiteral("trainer"));
    UserProfilePage *customer = openProfile(user(QStringLiteral("customer")));
    ASSERT_NE(customer->userMenu(), nullptr);
    EXPECT_NE(customer->userMenu()->button(), nullptr);
    EXPECT_FALSE(customer->isMyProfile());
    EXPECT_TRUE(customer->isCoachView());
    // The only page cannot be popped: it is closed.
    delete customer;
    // The next profile is then pushed onto an empty navigator, as the first was.
    ASSERT_EQ(navigator.depth(), 0);

    UserProfilePage *own = openProfile(user(QStringLiteral("trainer")));
    EXPECT_TRUE(own->isMyProfile());
    // On one's own profile the menu object still exists; only its button is missing.
    ASSERT_NE(own->userMenu(), nullptr);
    EXPECT_EQ(own->userMenu()->button(), nullptr);
}

// Pairs the unit word stored for the viewer with the size line that viewer must read.
struct UnitsCase {
    const char *name;
    const char *viewerUnits;
    const char *sizeLine;
};

void PrintTo(const UnitsCase &c, std::ostream *out)
{
    *out << c.name;
}

class ProfileUnitsFlow : public ProfileFlowTest, public ::testing::WithParamInterface<UnitsCase> {};

TEST_P(ProfileUnitsFlow, SizeInTheViewersUnitsAndAgeFromTheTravellingBirthDate)
{
    const UnitsCase &c = GetParam();
    // The unit system is set on the viewer and the measures on the viewed user, so the line can
    // only follow the viewer's choice. 180 cm / 2.54 is 70.9, shown as 71 in; 80 kg is 176.4 lb,
    // shown as 176. The birth date is stored day first.
    changeDatabase({setColumn(QStringLiteral("trainer"), "unit_system", c.viewerUnits),
                    setColumn(QStringLiteral("prospect"), "weight", "80"),
                    setColumn(QStringLiteral("prospect"), "height", "180"),
                    setColumn(QStringLiteral("prospect"), "birthdate", "21-11-1990")});
    if (HasFatalFailure())
        return;
    signInAs(QStringLiteral("trainer"));
    UserProfilePage *page = openProfile(user(QStringLiteral("prospect")));
    ASSERT_FALSE(page->hasError());
    EXPECT_EQ(withoutIsolates(page->sizeLine()), QString::fromUtf8(c.sizeLine));

    const QDate born(1990, 11, 21);
    const QDate today = QDate::currentDate();
    int years = today.year() - born.year();
    // The year difference counts one too many until this year's birthday: on 20 November 2025 it
    // is 35 and becomes 34, on the 21st it stays 35.
    if (today < QDate(today.year(), born.month(), born.day()))
        --years;
    EXPECT_EQ(withoutIsolates(page->ageLine()), QStringLiteral("Male | %1 years").arg(years));
}

INSTANTIATE_TEST_SUITE_P(Viewers, ProfileUnitsFlow,
                         ::testing::Values(UnitsCase{"metric", "Metrico", "180 cm | 80 kg"},
                                           UnitsCase{"imperial", "Imperial", "71 in | 176 lb"}),
                         [](const ::testing::TestParamInfo<UnitsCase> &info) { return std::string(info.param.name); });

TEST_F(ProfileFlowTest, UnknownUserGivesABlankProfileWithEverySectionDenied)
{
    signInAs(QStringLiteral("trainer"));
    UserProfilePage *page = openProfile(QStringLiteral("nobody_of_that_name"));
    // A name without an account is not a load error: the page gets an empty record, and the viewer
    // counts neither as owner nor as coach.
    ASSERT_FALSE(page->hasError());
    EXPECT_EQ(page->title(), QString());
    EXPECT_FALSE(page->isMyProfile());
    EXPECT_FALSE(page->isCoachView());
    EXPECT_EQ(page->ageLine(), QString());
    EXPECT_EQ(page->sizeLine(), QString());
    ASSERT_NE(page->menu(), nullptr);
    for (const SpinnerMenuOption &item : page->menu()->options()) {
        EXPECT_FALSE(item.accessible);
        EXPECT_EQ(item.value, QStringLiteral("0"));
    }
    option(page, ProfileSection::Trainings).onTap();
    // Checked without waiting, so here the dialog must already exist when onTap() returns.
    EXPECT_NE(page->denialDialog(), nullptr);
    EXPECT_EQ(navigator.currentPage(), page);
}

TEST_F(ProfileFlowTest, UnreachableBackendShowsTheErrorAndRetryLoads)
{
    signInAs(QStringLiteral("customer"));
    // Kept so that the same server can be put back after the configuration has pointed to a port
    // that refuses connections.
    const QString working = server_->baseUrl();
    AppConfig config = appConfig();
    config.backendBaseUrl = QStringLiteral("http://127.0.0.1:%1").arg(RecordingServer::closedPort());
    setAppConfig(config);

    UserProfilePage *page = openProfile(user(QStringLiteral("trainer")));
    EXPECT_TRUE(page->hasError());
    // No record has arrived yet, so the title can only come from the name the page was opened
    // with.
    EXPECT_EQ(page->title(), user(QStringLiteral("trainer")));
    EXPECT_EQ(page->userMenu(), nullptr);
    EXPECT_TRUE(page->retryButton()->isVisible());

    config.backendBaseUrl = working;
    setAppConfig(config);
    page->retryButton()->click();
    // Right after the click the old error may still stand while loading has not begun, so the wait
    // asks for the error to be gone as well.
    ASSERT_TRUE(waitUntil([&] { return !page->isLoading() && !page->hasError(); }));
    EXPECT_EQ(page->title(), user(QStringLiteral("trainer")));
    EXPECT_FALSE(page->ageLine().isEmpty());

    // A failed reload keeps the name of the record loaded before.
    config.backendBaseUrl = QStringLiteral("http://127.0.0.1:%1").arg(RecordingServer::closedPort());
    setAppConfig(config);
    // Calls the load directly, since the page is showing a good record at this point, and returns
    // when the task has ended.
    runTask(page->loadUserData());
    EXPECT_TRUE(page->hasError());
    EXPECT_EQ(page->title(), user(QStringLiteral("trainer")));
}

} // namespace

} // namespace test_profile_flow
