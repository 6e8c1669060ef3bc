// The profile page's rules (sections, header lines) and its loads.

#include "page/users/user_profile_page.h"

#include "api/http_client.h"
#include "controller/app_config.h"
#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "routes/navigator.h"
#include "support/pull_gestures.h"
#include "support/recording_server.h"
#include "support/run_task.h"
#include "ui/finished_replies.h"
#include "ui/frame_support.h"
#include "widget/kit/pull_to_refresh.h"
#include "widget/kit/user_spinner_menu.h"

#include <QDate>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace test_profile_page {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// One row of the access table: the four values passed to profileSectionAccess and the two flags it
// must answer. The visibility is the stored Spanish word and is matched exactly: "Cualquiera" lets
// a stranger in, while "cualquiera" is denied like an unknown word.
struct AccessRule {
    const char *name;
    ProfileSection section;
    const char *visibility;
    bool isMyProfile;
    bool isCoachView;
    // Kept apart from opens because the two can differ: a coach looking at diets set to "Amigos"
    // gets visible false but opens true.
    bool visible;
    bool opens;
};

// GoogleTest finds this by the argument's namespace, so it has to stay beside AccessRule. Without
// it a failing case would be printed as raw bytes.
void PrintTo(const AccessRule &c, std::ostream *out)
{
    *out << c.name;
}

class SectionAccessRules : public ::testing::TestWithParam<AccessRule> {};

TEST_P(SectionAccessRules, LockAndTapFollowTheVisibility)
{
    const AccessRule &c = GetParam();
    const SectionAccess access =
        profileSectionAccess(c.section, QString::fromUtf8(c.visibility), c.isMyProfile, c.isCoachView);
    EXPECT_EQ(access.visible, c.visible);
    EXPECT_EQ(access.opens, c.opens);
}

constexpr auto T = ProfileSection::Trainings;
constexpr auto D = ProfileSection::Diets;
constexpr auto C = ProfileSection::Checks;

// The same word gives different answers by viewer: "Nadie" on checks is denied to a coach (false,
// false) and open to the owner (true, true). The lambda turns each row's name into the test's
// name, so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rules, SectionAccessRules,
    ::testing::Values(AccessRule{"anyone_sees_any", C, "Cualquiera", false, false, true, true},
                      AccessRule{"stranger_denied_coach_only", T, "Entrenador", false, false, false, false},
                      AccessRule{"coach_sees_coach_only", C, "Entrenador", false, true, true, true},
                      AccessRule{"coach_opens_hidden_diets_locked", D, "Amigos", false, true, false, true},
                      AccessRule{"coach_denied_hidden_checks", C, "Nadie", false, true, false, false},
                      AccessRule{"empty_value_denied", T, "", false, false, false, false},
                      AccessRule{"unknown_value_denied", T, "cualquiera", false, false, false, false},
                      AccessRule{"owner_sees_nobody", C, "Nadie", true, false, true, true}),
    [](const ::testing::TestParamInfo<AccessRule> &info) { return std::string(info.param.name); });

// One stored sex and birth date with the line expected from them. When line is false the test
// returns before it reads years, so the 0 in those rows means nothing.
struct AgeCase {
    const char *name;
    const char *sex;
    const char *birthdate;
    // Years expected (-1: the unknown age), or an empty line.
    int years;
    bool line;
};

void PrintTo(const AgeCase &c, std::ostream *out)
{
    *out << c.name;
}

class ProfileAgeLine : public ::testing::TestWithParam<AgeCase> {};

// Full years lived up to today, so that the expected ages don't go stale as time passes. The day
// and month of born must exist in the current year too; the rows use 3 July, which always does.
int yearsSince(const QDate &born)
{
    const QDate today = QDate::currentDate();
    int years = today.year() - born.year();
    // The birthday is still ahead this year, so the year difference is one too many. Born on 3
    // July 1995, the result on 2 July 2025 is 30 - 1 = 29, and on 3 July it is 30.
    if (today < QDate(today.year(), born.month(), born.day()))
        --years;
    return years;
}

TEST_P(ProfileAgeLine, ReadsTheTravellingFormFirstThenIso)
{
    const AgeCase &c = GetParam();
    User user;
    user.userSex = QString::fromUtf8(c.sex);
    user.userBirthdate = QString::fromUtf8(c.birthdate);
    const QString line = profileAgeLine(user);
    // A missing sex or birth date leaves no line at all, unlike a date that can't be read, which
    // still gives a line with the unknown age.
    if (!c.line) {
        EXPECT_EQ(line, QString());
        return;
    }
    // The stored "Mujer" is shown as "Female", and only the age with its unit goes through
    // isolated(). For -1 the expected text is "Female | " followed by the isolated "¿? years".
    const QString age = c.years < 0 ? QString::fromUtf8("¿?") : QString::number(c.years);
    EXPECT_EQ(line, QStringLiteral("Female | ") + isolated(age + QStringLiteral(" years")));
}

// Day-first "03-07-1995" and ISO "1995-07-03" must both be read as 3 July 1995. "31-02-1995" has
// the right shape but names no real day, so it counts as unknown instead of rolling over into
// March.
INSTANTIATE_TEST_SUITE_P(
    BirthDates, ProfileAgeLine,
    ::testing::Values(AgeCase{"travelling_form", "Mujer", "03-07-1995", yearsSince(QDate(1995, 7, 3)), true},
                      AgeCase{"iso_form", "Mujer", "1995-07-03", yearsSince(QDate(1995, 7, 3)), true},
                      AgeCase{"unreadable", "Mujer", "someday", -1, true},
                      AgeCase{"impossible_day", "Mujer", "31-02-1995", -1, true},
                      AgeCase{"no_sex", "", "03-07-1995", 0, false},
                      AgeCase{"no_birth_date", "Mujer", "", 0, false}),
    [](const ::testing::TestParamInfo<AgeCase> &info) { return std::string(info.param.name); });

TEST(ProfileLines, SizeNeedsBothValuesAndDenialNamesAnUnlabelledWordAsItIs)
{
    const User saved = globalCurrentUser;
    // The viewer is global state that both texts may depend on, so a blank user stands in for it
    // here and the saved one goes back at the end.
    globalCurrentUser = User();
    User user;
    user.userUsername = QStringLiteral("ana");
    user.userWeight = QStringLiteral("80");
    // Weight alone gives no line; the height set next completes the pair.
    EXPECT_EQ(profileSizeLine(user), QString());
    user.userHeight = QStringLiteral("180");
    // A viewer without a unit system sees metric units.
    EXPECT_EQ(profileSizeLine(user),
              isolated(QStringLiteral("180 cm")) + QStringLiteral(" | ") + isolated(QStringLiteral("80 kg")));

    // This word has no label for the viewer's language, so the denial text quotes it unchanged.
    user.userVisibilityChecks = QStringLiteral("Solo yo");
    EXPECT_EQ(profileDenialText(user, ProfileSection::Checks),
              QStringLiteral("You do not have permission to view this content\n") + isolated(QStringLiteral("ana")) +
                  QStringLiteral(" allows viewing of their checks to: 'Solo yo'"));
    // The checks above are EXPECTs, which carry on after a failure, so this line is reached even
    // when one of them fails.
    globalCurrentUser = saved;
}

// The JSON body of a user record with just a name, a description and an empty equipment list. The
// description is what lets a test tell one answer from another.
QByteArray userReply(const char *name, const char *description)
{
    return QByteArray::fromStdString(
        Json{{"user_username", name}, {"user_description", description}, {"user_equipment", Json::array()}}.dump());
}

// Points the program's configuration at a local server and shows a navigator for the pages. Each
// test sets its replies first and then pushes a page, since the push is enough to start the load.
class ProfileLoads : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Dereferenced on the next line, so a configuration must already be set when a test
        // starts.
        saved = appConfig();
        AppConfig config = *saved;
        config.backendBaseUrl = server.baseUrl();
        setAppConfig(config);
        savedUser = globalCurrentUser;
        // The menu test counts on this height: half of 700 is the 350 it expects.
        navigator.resize(900, 700);
        navigator.show();
    }
    void TearDown() override
    {
        // Pages go first, while the server and the configuration they use are still in place. The
        // loop ends because deleting a page lowers the navigator's depth.
        while (navigator.depth() > 0 && navigator.currentPage())
            delete navigator.currentPage();
        // No answer of this test is still on its way.
        EXPECT_TRUE(waitUntil([this] { return replies.count() >= int(server.requests().size()); }));
        // Put back only after the wait above, so that no reply is handled under the restored user
        // or configuration.
        globalCurrentUser = savedUser;
        if (saved)
            setAppConfig(*saved);
    }

    RecordingServer server;
    // Must stay below server: members are built in declaration order and this one reads the
    // server's address.
    FinishedReplies replies{server.baseUrl()};
    Navigator navigator;
    std::optional<AppConfig> saved;
    User savedUser;
};

TEST_F(ProfileLoads, TheNewestLoadWinsOverAnOlderLateOne)
{
    // The opening load answers late; the retry answers at once.
    server.reply(RecordingServer::CannedReply{200, userReply("ana", "old"), "application/json", 800});
    // Replies are handed out in order of request: the first gets "old" after 800 ms, the second
    // gets "new" at once.
    server.reply(200, userReply("ana", "new"));
    auto *page = new UserProfilePage(QStringLiteral("ana"));
    navigator.push(page);
    // The opening request has to reach the server before the retry is sent, or the two could swap
    // their replies.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    // The retry ends in here while the first answer is still held back, which is why the checks
    // below need no further waiting.
    runTask(page->loadUserData());
    ASSERT_FALSE(page->isLoading());
    ASSERT_TRUE(page->user());
    EXPECT_EQ(page->user()->userDescription, QStringLiteral("new"));

    // The late answer comes and is dropped.
    ASSERT_TRUE(waitUntil([&] { return replies.count() == 2; }));
    // With both replies finished, the older one must neither set the loading state again nor
    // overwrite the newer record.
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(page->user()->userDescription, QStringLiteral("new"));
    EXPECT_EQ(page->title(), QStringLiteral("ana"));
}

TEST_F(ProfileLoads, RequestWithNoAnswerEndsInTheErrorView)
{
    const auto limit = http::defaultReplyLimit();
    // Set before the page is made, so that its opening load runs under it. The server holds its
    // answer for 5000 ms, so the 300 ms limit runs out first.
    http::setDefaultReplyLimit(std::chrono::milliseconds(300));
    // A scope guard: a shared_ptr calls its deleter even for a null pointer, so the old limit
    // comes back however the test ends.
    const std::shared_ptr<void> restore(nullptr, [limit](void *) { http::setDefaultReplyLimit(limit); });
    server.setDefaultReply(RecordingServer::CannedReply{200, userReply("ana", "late"), "application/json", 5000});
    auto *page = new UserProfilePage(QStringLiteral("ana"));
    navigator.push(page);
    EXPECT_TRUE(waitUntil([&] { return !page->isLoading(); }));
    EXPECT_TRUE(page->hasError());
    // No record was read, so the title can only come from the name the page was made with.
    EXPECT_EQ(page->title(), QStringLiteral("ana"));
}

// The loaded profile pulled down past its top loads the record again.
TEST_F(ProfileLoads, ADragDownOnTheProfileReloadsIt)
{
    // A default reply serves both the opening load and the reload.
    server.setDefaultReply({200, userReply("ana", "about me")});
    auto *page = new UserProfilePage(QStringLiteral("ana"));
    navigator.push(page);
    ASSERT_TRUE(waitUntil([&] { return !page->isLoading() && page->user(); }));
    auto *content = page->findChild<QScrollArea *>(QStringLiteral("profileContent"));
    ASSERT_TRUE(content && content->isVisible());
    const std::size_t before = server.requests().size();
    // The drag goes 20 pixels past the trigger distance, so it counts as a pull and not as a short
    // scroll.
    dragDown(content->viewport(), QPoint(20, 20), PullToRefresh::kTrigger + 20);
    // Exactly one more request is allowed. Waiting for the load to end as well keeps the reload
    // from running on into TearDown.
    EXPECT_TRUE(waitUntil([&] { return server.requests().size() == before + 1 && !page->isLoading(); }));
}

// The circular menu is built after the load, inside a column that has no
// width yet: it must still take half the window's height (within the
// page's width), and follow a narrower window.
TEST_F(ProfileLoads, MenuTakesHalfTheWindowHeightOnceLoadedAndFollowsTheWidth)
{
    server.reply(200, userReply("ana", "about me"));
    auto *page = new UserProfilePage(QStringLiteral("ana"));
    navigator.push(page);
    ASSERT_TRUE(waitUntil([&] { return !page->isLoading() && page->menu(); }));
    // Half of the 700 high window is 350, which fits in the 900 wide one, so the height decides.
    // The size settles only after some layout passes, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return page->menu()->size() == QSize(350, 350); }));
    EXPECT_EQ(page->menu()->size(), QSize(350, 350));

    navigator.resize(300, 700);
    // Now the width decides: a page 300 wide leaves 300 - 32 = 268, less than the 350 that the
    // unchanged height would allow.
    EXPECT_TRUE(waitUntil([&] { return page->menu()->width() == page->width() - 32; }));
    EXPECT_EQ(page->menu()->width(), page->width() - 32);
    EXPECT_EQ(page->menu()->height(), page->menu()->width());
}

} // namespace

} // namespace test_profile_page
