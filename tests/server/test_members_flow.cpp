// The member directory paging through the stand-in backend's users.

#include "page/members/member_cards.h"
#include "page/members/members_list_page.h"

#include "controller/formatting.h"
#include "routes/navigator.h"
#include "server/server_fixture.h"
#include "support/painted_reading.h"
#include "ui/frame_support.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <ostream>

namespace test_members_flow {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Fills the backend's database with members, opens the directory in a window of a given height and
// counts the pages it loads, first by itself and then while scrolled near its end. addMembers()
// must come before signInAs(), because it stops and restarts the server and sets the new base URL.
// The list's pageShown signal drives the pagesShown counter, which the waits and the final checks
// share. A separate test calls the user list route directly for its customer, search and account
// type filters.
struct PagingCase {
    const char *name;
    int members; // seen by the trainer, the demo users included
    int height;  // of the window
    // Pages loaded before any scrolling, and in the end.
    int pagesUnscrolled;
    int pagesInTheEnd;
};

void PrintTo(const PagingCase &c, std::ostream *out)
{
    *out << c.name;
}

class MembersServerTest : public ServerTest {
protected:
    // The pages go while the server still runs, and ServerTest::TearDown() comes last. The loop
    // relies on a deleted page leaving the navigator, so that depth() falls with each pass.
    void TearDown() override
    {
        while (navigator.depth() > 0 && navigator.currentPage())
            delete navigator.currentPage();
        // What the pages left queued (deletions, ended tasks) is done now.
        QCoreApplication::sendPostedEvents();
        // Deferred deletions need this second call: a plain sendPostedEvents() holds back those
        // posted at the current event loop level, and naming the type delivers them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ServerTest::TearDown();
    }

    // Adds members straight into the stopped server's database.
    void addMembers(int count)
    {
        server_->stop();
        {
            // The inner scope destroys the database handle and the query before removeDatabase()
            // runs; Qt requires that no object still uses a connection when it is removed.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("members"));
            db.setDatabaseName(QDir(server_->dataDir()).filePath(QStringLiteral("trevalo.sqlite")));
            ASSERT_TRUE(db.open());
            QSqlQuery insert(db);
            // One transaction for all rows spares SQLite a separate commit for each insert.
            ASSERT_TRUE(db.transaction());
            ASSERT_TRUE(insert.prepare(QStringLiteral(
                "INSERT INTO users (username, email, password, token_stamp, registered, birthdate, height) "
                "VALUES (?, ?, 'x', 'x', '2025-01-01 10:00:00', ?, ?)")));
            for (int i = 0; i < count; ++i) {
                // Padded to three digits, so i = 7 gives "member007" and the names stay distinct;
                // the first row is the "member000" that the paging test looks up.
                const QString name = QStringLiteral("member%1").arg(i, 3, 10, QLatin1Char('0'));
                insert.addBindValue(name);
                insert.addBindValue(name + QStringLiteral("@example.org"));
                insert.addBindValue(QStringLiteral("15-06-1990"));
                insert.addBindValue(QStringLiteral("180.6"));
                ASSERT_TRUE(insert.exec());
            }
            ASSERT_TRUE(db.commit());
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("members"));
        ASSERT_TRUE(server_->start()) << server_->output().toStdString();
        // The base URL is read again after the restart, so that later requests go to where the
        // server listens now.
        AppConfig config = appConfig();
        config.backendBaseUrl = server_->baseUrl();
        setAppConfig(config);
    }

    MembersListPage *openDirectory(int height)
    {
        navigator.resize(1000, height);
        navigator.show();
        auto *page = new MembersListPage(false, false, false);
        // Connected before the push, so a page shown during the push is counted too.
        QObject::connect(page->list(), &PagedListCore::pageShown, page, [this] { ++pagesShown; });
        navigator.push(page);
        return page;
    }

    // Both flags are needed: one covers the list's loading, the other the loading of a further
    // page.
    static bool idle(const MembersListPage *page)
    {
        return !page->list()->isLoading() && !page->list()->isLoadingMore();
    }

    Navigator navigator;
    int pagesShown = 0;
};

class MembersFlow : public MembersServerTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(MembersFlow, LoadsUntilTheViewIsFilledAndTheRestNearTheEnd)
{
    const PagingCase &c = GetParam();
    // The demo trainer sees the three other demo users.
    addMembers(c.members - 3);
    // An ASSERT inside addMembers() leaves only that method, so the test has to stop itself here.
    if (HasFatalFailure())
        return;
    signInAs(QStringLiteral("trainer"));
    MembersListPage *page = openDirectory(c.height);
    // The pages that fill the view, then a pause in which no further one may start.
    ASSERT_TRUE(waitUntil([&] { return pagesShown >= c.pagesUnscrolled && idle(page); }));
    // The wait above accepts more pages than expected; after this pause the exact comparison
    // catches one that started without scrolling.
    nothingHappensFor(300);
    ASSERT_TRUE(idle(page));
    EXPECT_EQ(pagesShown, c.pagesUnscrolled);
    EXPECT_EQ(page->list()->currentPage(), c.pagesUnscrolled);
    // Pages hold 48 members: 100 members with two pages loaded give min(100, 96) = 96 cards, while
    // 30 members give 30 on a single page.
    EXPECT_EQ(page->list()->count(), std::min(c.members, 48 * c.pagesUnscrolled));
    EXPECT_EQ(page->title(), QStringLiteral("Members (%1)").arg(c.members));
    // Of the four cases only HundredShort expects the spinner here, as it has loaded 2 of its 3
    // pages.
    EXPECT_EQ(page->list()->moreSpinner()->isVisible(), c.pagesUnscrolled < c.pagesInTheEnd);

    // Scrolled to within 200 pixels of the end.
    QScrollBar *bar = page->list()->scrollArea()->verticalScrollBar();
    // Runs only where pages remain: for HundredShort it brings in the third page, with the last 4
    // members.
    while (page->list()->hasMore()) {
        // Held near the end as the cards come, until the next page shows.
        const int shown = pagesShown;
        ASSERT_TRUE(waitUntil([&] {
            // Set again on each poll, because the maximum grows as cards are laid out and an
            // earlier position would no longer be near the end.
            bar->setValue(bar->maximum() - 150);
            return pagesShown > shown && idle(page);
        }));
    }
    EXPECT_EQ(pagesShown, c.pagesInTheEnd);
    EXPECT_EQ(page->list()->count(), c.members);
    EXPECT_FALSE(page->list()->moreSpinner()->isVisible());

    // The members as they travel: the birth date "dd-MM-yyyy" gives an age.
    page->toggleViewMode();
    const MemberListCard *card = nullptr;
    for (const MemberCard *shown : page->cards()) {
        // The cast gives null for a card of another kind, so the assertion below also proves that
        // the view switched to list cards.
        if (shown->user().userUsername == QStringLiteral("member000"))
            card = qobject_cast<const MemberListCard *>(shown);
    }
    ASSERT_NE(card, nullptr);
    // The stored height "180.6" is shown rounded to whole centimetres.
    EXPECT_EQ(card->heightText(), isolated(QStringLiteral("181 cm")));
    EXPECT_TRUE(withoutIsolates(card->ageText()).endsWith(QStringLiteral(" years")));
    EXPECT_FALSE(card->ageText().startsWith(QString::fromUtf8("¿?"))) << card->ageText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Windows, MembersFlow,
                         ::testing::Values(PagingCase{"ThirtyShort", 30, 700, 1, 1},
                                           PagingCase{"ThirtyTall", 30, 2000, 1, 1},
                                           PagingCase{"HundredShort", 100, 700, 2, 3},
                                           PagingCase{"HundredTall", 100, 2000, 3, 3}),
                         [](const ::testing::TestParamInfo<PagingCase> &info) { return std::string(info.param.name); });

// What the stand-in answers for each mode, as the demo users see it.
TEST_F(MembersServerTest, TheStandInHonoursTheModesAndTheSearch)
{
    signInAs(QStringLiteral("trainer"));
    // Asks for page 1 as whoever is signed in at the time of the call. The total must equal the
    // number of names returned, so the answer has to fit on that one page.
    const auto names = [&](bool customers, std::optional<QString> search, std::optional<QString> type) {
        QStringList out;
        const UserListPage reply = runTask(client().wpGetListUsers(customers, QStringLiteral("asc"),
                                                                   QStringLiteral("name"), 1, search, type));
        for (const User &user : reply.users)
            out << user.userUsername.value_or(QString());
        EXPECT_EQ(reply.pagination.at("total").get<qint64>(), out.size());
        EXPECT_EQ(reply.pagination.at("currentPage").get<qint64>(), 1);
        return out;
    };
    const QString customer = user(QStringLiteral("customer"));
    const QString prospect = user(QStringLiteral("prospect"));
    const QString official = user(QStringLiteral("official"));
    QStringList customers{customer, prospect};
    // Sorted here in the order the request asks for, so the expected list does not depend on how
    // the demo users are named.
    customers.sort(Qt::CaseInsensitive);
    EXPECT_EQ(names(true, std::nullopt, std::nullopt), customers);
    EXPECT_EQ(names(false, customer, std::nullopt), QStringList{customer});
    // The coach picker of a customer lists trainer accounts only.
    signInAs(QStringLiteral("customer"));
    // Checked with contains() and not as a whole list, since other accounts of this type may be
    // listed too.
    const QStringList coaches = names(false, std::nullopt, QStringLiteral("PRO"));
    EXPECT_TRUE(coaches.contains(user(QStringLiteral("trainer"))));
    EXPECT_FALSE(coaches.contains(prospect));
}

} // namespace

} // namespace test_members_flow
